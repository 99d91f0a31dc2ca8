// What the windows' commands prepare for the engine: the user command block filled and the request
// raised, or a refusal to show. Windows call these and only draw the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/interfaces.h"

namespace zmr {

class Console;

struct Prepared {
  bool requested = false;  // the user command request was raised
  std::string refusal;     // a plain message for the user, when refused
};

// Fills the user command block and raises the request.
void PrepareUserCommand(Console& c, uint8_t code, std::string_view payload, std::string label);

// ---- Nozzle popup ----

struct CellSelection {
  std::string nozzle;   // the text after the name's last '_'
  std::string element;  // the text between its first and second '_'
  bool operator==(const CellSelection&) const = default;
};
// What hovering a cell control selects: "Lbl_BSup__13" -> nozzle "13", element "BSup". A name
// without '_' selects nothing (both empty).
CellSelection SelectionFromControlName(std::string_view name);

// Hover: the selection into ConsoleState.selectedNozzle / selectedElement.
void SelectCellControl(Console& c, std::string_view controlName);

enum class NozzleItem {
  Free, Authorized, Blocked, StopFueling, PauseFueling, SensorOn, SensorOff, Wireless, Price,
  Information, ConfigureSensor, UnconfigureSensor, UnconfigureNozzle, Invert,
};

// Edit allowed: edit mode and a user logged in on the device.
bool EditAllowed(const Console& c);

struct PopupLook {
  std::string title;            // "===== Bico 07 =====" or "-" without a nozzle
  bool open = false;            // false: no popup (no nozzle selected)
  bool cardPopup = false;       // the card popup instead of the nozzle popup
  std::string wirelessCaption;  // "Habilitar Wireless" or "Desabilitar Wireless"
  bool wirelessEnabled = true;
  bool editItemsVisible = false;
};

// A click on a cell: completes a waiting inversion, refuses while a task is pending, or says
// how the popup looks. `refusal` is set when the click is refused.
PopupLook OpenNozzlePopup(Console& c, std::string_view controlName, Prepared& outcome);

Prepared PrepareNozzleItem(Console& c, NozzleItem item, const std::string& wirelessCaption = "");

// ---- Main menu ----

// The protocol items: "Desativar", "Quenvaltor", "CBC", "PAM".
Prepared PrepareEmulation(Console& c, std::string_view hint);
enum class DeviceSwitch { Shutdown, Restart, AllowShutdown, ForbidShutdown, MeterOn, MeterOff,
                          PriceByCardOn, PriceByCardOff };
Prepared PrepareDeviceSwitch(Console& c, DeviceSwitch item);
void PrepareCertificateLock(Console& c, bool lock);
void PrepareClearConfiguration(Console& c);

// "Copiar": the clipboard text of the certificate held, or empty when there is none.
std::string CertificateClipboardText(Console& c);
// "Colar": false when the text is not a copied certificate.
bool PasteCertificate(Console& c, std::string_view text);
inline constexpr char kClipboardMarker[] = "{ZELMA CLIPBOARD}";

// ---- Terminal ----

// The raw frame typed in "Comunicação Protocolo", with its checksum appended when asked:
// the sum of every character except '>' as two upper-case hexadecimal digits.
std::string CompleteRawCommand(std::string_view typed, bool addChecksum);
// Sends a typed frame as it is; refused when it does not begin with ">?".
Prepared PrepareRawCommand(Console& c, std::string_view frame);
// "Comando manual": the item's two-digit number and the parameters (trimmed).
Prepared PrepareListCommand(Console& c, std::string_view item, std::string_view parameters);
// "Sincroniza": year - 2000, month, day, weekday (1 = Sunday), hour, minute, second.
std::string CalendarPayload(const LocalTime& t);
void PrepareCalendar(Console& c, const LocalTime& t);
// "Fator multiplicador" and "Totalizadores".
void PrepareNozzleValue(Console& c, bool totalizer, std::string_view nozzle, std::string_view value);
// "Comando PRESET": volume presets carry the position digit.
void PreparePreset(Console& c, std::string_view nozzle, std::string_view value, bool volume,
                   std::string_view position);
// "(901ms)" below a second, "(1,50s)" from one second on.
std::string IdleIntervalLabel(int ms, char decimalSeparator);
// "Liberar": the debug view toggles when the code matches.
bool ToggleDebugView(Console& c, std::string_view typed, std::string_view accessCode);

}  // namespace zmr
