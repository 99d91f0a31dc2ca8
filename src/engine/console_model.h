// What the user sees, as data: the engine decides every text, colour, visibility and enabled state
// here, announces what changed, and the windows only draw it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zmr {

enum class Colour : uint8_t { Black, Red, Green, Blue, Orange, DarkGrey, Grey, White, Navy };

// One control of a window, by its objectName. Unset attributes are left as the window made them.
struct ControlState {
  std::optional<std::string> text;
  std::optional<std::string> hint;
  std::optional<std::string> picture;  // resource name
  std::optional<Colour> colour;
  std::optional<bool> visible;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<int> value;  // bar position, selected index
  std::optional<int> fontSize;
};
using ControlMap = std::map<std::string, ControlState, std::less<>>;

enum class WindowId : uint8_t {
  Main,
  Connect,
  Terminal,
  Info,
  InfoPellion,
  InfoMqtt,
  Firmware,
  Wireless,
  Diagnostics,
  Configuration,
  Identifiers,
  Fuelings,
  Files,
  NozzleInfo,
  Price,
  Preset,
  Certificate,
  Library,
  About,
  Downloads,
  RemoteServer,
  Pam,
  JumpSupplyPointer,
  Count
};
inline constexpr size_t kWindowCount = static_cast<size_t>(WindowId::Count);

// Nozzle states as the panel stores them.
enum NozzleState : uint8_t {
  NotConfigured = 0,
  Blocked = 1,
  Failed = 2,
  Finished = 3,
  Free = 4,
  Ready = 5,
  Fuelling = 6,
  Waiting = 7,
};

// One cell of the nozzle panel (nozzle n at index n - 1).
struct Beak {
  uint8_t state = NotConfigured;  // the state picture's tag
  std::string picture = "SNCONFIG";
  std::string hint;  // "Bico " + n + ": " + state text
  bool wirelessVisible = false;
  std::string wirelessHint;
  bool sensorVisible = false;
  std::string sensorPicture = "IMGVTG";
  std::string sensorHint;
  bool cardVisible = false;
  std::string cardHint = "Cartão VTG: ????????????????";
  std::string numberHint;  // the number label repeats the cell's hint
  bool valueVisible = false;
  std::string valueText = "0000,00";
  uint8_t stateLetter = 0;  // the last state letter received; 0 at creation
  std::string cardText;     // the identifier last seen on the nozzle
};
inline constexpr int kNozzleCount = 99;

// A row of the live view grid ("Bico", "Valor", "Identificador").
struct ViewRow {
  std::string nozzle;
  std::string value;
  std::string card;
};
inline constexpr int kViewRows = 40;

// A line of a window's own log (the identifiers log, the configuration results, ...).
struct WindowLogLine {
  std::string text;
  Colour colour = Colour::Black;
};

struct Footer {
  std::string message;  // the timed status line
  Colour colour = Colour::Black;
  int fontSize = 8;
  std::string portLabel = "Porta: ";
};

// The three menu and toolbar states.
enum class MenuMode : uint8_t { Disconnected, ReadOnly, Edit };

// Pages of the connection window.
enum class ConnectPage : uint8_t { Home, Serial, Ethernet, Start, Finish };

// Actions a message window button can run.
enum class MessageAction : uint8_t { None, CloseMessage, OpenFirmwareWindow, StartConsoleUpdate, RequestNetworkId };

// The modeless message window: one instance, shown on top, closing itself after a time.
struct MessageWindow {
  bool visible = false;
  std::string title;
  std::string text;
  int kind = 0;  // 0 warning, 1 error, 2 information, other confirmation
  std::string button1Caption;
  MessageAction button1Action = MessageAction::None;
  bool button2Visible = false;
  std::string button2Caption;
  MessageAction button2Action = MessageAction::None;
  bool autoClose = false;
  uint32_t closeDeadline = 0;
};

enum class ModelSection : uint8_t {
  Title,
  Footer,
  Nozzle,    // index: nozzle number - 1
  ViewGrid,  // index: row, or -1 for the whole grid
  Window,    // index: WindowId
  Menus,
  ConnectPage,
  Message,
  WindowLog,  // index: WindowId; a line was appended to that window's log
};

struct ConsoleModel {
  std::string title;
  Footer footer;
  std::array<Beak, kNozzleCount> BEAK;
  std::array<ViewRow, kViewRows> viewGrid;
  std::array<ControlMap, kWindowCount> windows;
  MenuMode menus = MenuMode::Disconnected;
  ConnectPage connectPage = ConnectPage::Ethernet;
  MessageWindow message;
  std::array<std::vector<WindowLogLine>, kWindowCount> logs;
  bool pamControlsShown = false;

  ControlMap& window(WindowId id) { return windows[static_cast<size_t>(id)]; }
  const ControlMap& window(WindowId id) const { return windows[static_cast<size_t>(id)]; }
};

}  // namespace zmr
