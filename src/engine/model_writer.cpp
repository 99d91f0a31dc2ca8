/*
 * Keeps the console's view model: control states per window keyed by control name, the title,
 * window logs, the footer line and the message window. Each writer stores its value and calls
 * Announce with the section and window index. The control setters and SetTitle skip both when the
 * stored value already equals the new one. The footer and the message window carry deadlines on
 * ConsoleTick, which ExpireStatusMessage and ExpireMessageWindow check each time they are called.
 */
#include "engine/model_writer.h"

#include <cstdio>

#include "engine/console.h"
#include "engine/zmr_record.h"
#include "link/console_tick.h"

namespace zmr {
namespace {

// Creates an empty entry the first time a control is named, so writers accept any name. Readers
// use Control instead, which never inserts.
ControlState& Slot(Console& c, WindowId w, std::string_view control) {
  ControlMap& map = c.model.window(w);
  auto it = map.find(control);
  if (it == map.end()) it = map.emplace(std::string(control), ControlState{}).first;
  return it->second;
}

// Shared by every control setter. field points to one optional member, so only that member is
// compared and replaced. An unset optional always counts as a change, so the first write announces
// even a default-looking value.
template <typename T, typename V>
void Write(Console& c, WindowId w, std::string_view control, std::optional<T> ControlState::*field,
           V&& value) {
  std::optional<T>& current = Slot(c, w, control).*field;
  if (current && *current == value) return;
  current = std::forward<V>(value);
  Announce(c, ModelSection::Window, static_cast<int>(w));
}

}  // namespace

// With no listener attached, changes are stored without notice.
void Announce(Console& c, ModelSection section, int index) {
  if (c.modelChanged) c.modelChanged(section, index);
}

void SetText(Console& c, WindowId w, std::string_view control, std::string text) {
  Write(c, w, control, &ControlState::text, std::move(text));
}
void SetHint(Console& c, WindowId w, std::string_view control, std::string hint) {
  Write(c, w, control, &ControlState::hint, std::move(hint));
}
void SetPicture(Console& c, WindowId w, std::string_view control, std::string picture) {
  Write(c, w, control, &ControlState::picture, std::move(picture));
}
void SetColour(Console& c, WindowId w, std::string_view control, Colour colour) {
  Write(c, w, control, &ControlState::colour, colour);
}
void SetVisible(Console& c, WindowId w, std::string_view control, bool visible) {
  Write(c, w, control, &ControlState::visible, visible);
}
void SetEnabled(Console& c, WindowId w, std::string_view control, bool enabled) {
  Write(c, w, control, &ControlState::enabled, enabled);
}
void SetChecked(Console& c, WindowId w, std::string_view control, bool checked) {
  Write(c, w, control, &ControlState::checked, checked);
}
void SetValue(Console& c, WindowId w, std::string_view control, int value) {
  Write(c, w, control, &ControlState::value, value);
}
void SetFontSize(Console& c, WindowId w, std::string_view control, int size) {
  Write(c, w, control, &ControlState::fontSize, size);
}
// These are two separate writes, so a label whose text and colour both change announces its window
// twice.
void SetLabel(Console& c, WindowId w, std::string_view control, std::string text, Colour colour) {
  SetText(c, w, control, std::move(text));
  SetColour(c, w, control, colour);
}

// An unknown control yields one shared state with every optional unset, and no entry is added.
const ControlState& Control(const Console& c, WindowId w, std::string_view control) {
  static const ControlState kEmpty;
  const ControlMap& map = c.model.window(w);
  const auto it = map.find(control);
  return it == map.end() ? kEmpty : it->second;
}

std::string ControlText(const Console& c, WindowId w, std::string_view control) {
  return Control(c, w, control).text.value_or(std::string());
}

// The title is a plain string, so an equal title is skipped by direct comparison.
void SetTitle(Console& c, std::string title) {
  if (c.model.title == title) return;
  c.model.title = std::move(title);
  Announce(c, ModelSection::Title);
}

// Every append announces, even for repeated text; nothing here removes lines.
void AppendWindowLog(Console& c, WindowId w, std::string text, Colour colour) {
  c.model.logs[static_cast<size_t>(w)].push_back(WindowLogLine{std::move(text), colour});
  Announce(c, ModelSection::WindowLog, static_cast<int>(w));
}

// Day first, then month and a four-digit year, each zero-padded. Ordinary values give 19
// characters, well inside the 32-byte buffer.
std::string DateTimeText(const Console& c) {
  const LocalTime t = c.clock.localTime();
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                t.minute, t.second);
  return text;
}

// Replaces any footer text and sets FooterTimed with a deadline ms ahead, so the latest call
// decides when ExpireStatusMessage clears it. Example: ms 2500 at tick 10000 gives a deadline of
// 12500.
void ShowStatusMessage(Console& c, std::string_view text, Colour colour, int ms, int fontSize) {
  Footer& footer = c.model.footer;
  footer.message = DateTimeText(c) + " - " + std::string(text);
  footer.colour = colour;
  footer.fontSize = fontSize;
  c.consoleState.uiFlags |= UiFlag::FooterTimed;
  c.consoleState.footerDeadline = ConsoleTick(c) + static_cast<uint32_t>(ms);
  Announce(c, ModelSection::Footer);
}

// Acts only while ProgressMessage is set and clears that flag. A timed footer shown without the
// flag is left to its deadline.
void ClearStatusMessage(Console& c) {
  if (!(c.ZMR.RequestFlags & Request::ProgressMessage)) return;
  c.ZMR.RequestFlags &= ~Request::ProgressMessage;
  c.model.footer.message.clear();
  c.model.footer.colour = Colour::Black;
  Announce(c, ModelSection::Footer);
}

// Clears FooterTimed first so later checks return at once. The font size goes back to 8 along with
// the text.
void ExpireStatusMessage(Console& c) {
  if (!(c.consoleState.uiFlags & UiFlag::FooterTimed)) return;
  if (!DeadlinePassed(ConsoleTick(c), c.consoleState.footerDeadline)) return;
  c.consoleState.uiFlags &= static_cast<uint8_t>(~UiFlag::FooterTimed);
  Footer& footer = c.model.footer;
  footer.message.clear();
  footer.colour = Colour::Black;
  footer.fontSize = 8;
  Announce(c, ModelSection::Footer);
}

// A button2Caption of "0" hides the second button and leaves its earlier caption and action
// untouched. autoClose sets a close deadline closeAfterMs from now.
void ShowMessageWindow(Console& c, std::string title, std::string text, int closeAfterMs,
                       bool autoClose, MessageAction button2Action, std::string button2Caption,
                       MessageAction button1Action, std::string button1Caption, int kind) {
  MessageWindow& m = c.model.message;
  if (m.visible) return;  // a message arriving while another is shown is lost
  m.title = std::move(title);
  m.text = std::move(text);
  m.kind = kind;
  m.button1Caption = std::move(button1Caption);
  m.button1Action = button1Action;
  m.button2Visible = button2Caption != "0";
  if (m.button2Visible) {
    m.button2Caption = std::move(button2Caption);
    m.button2Action = button2Action;
  }
  m.autoClose = autoClose;
  if (autoClose) m.closeDeadline = ConsoleTick(c) + static_cast<uint32_t>(closeAfterMs);
  m.visible = true;
  Announce(c, ModelSection::Message);
}

void ShowWarningBox(Console& c, std::string text) {
  ShowMessageWindow(c, "Aviso!", std::move(text), 2500, true, MessageAction::None, "0",
                    MessageAction::CloseMessage, "Ok", 2);
}

// Returns early only when the window is neither visible nor set to close itself, so a pending
// auto-close is cancelled even on a hidden window.
void CloseMessageWindow(Console& c) {
  MessageWindow& m = c.model.message;
  if (!m.visible && !m.autoClose) return;
  m.visible = false;
  m.autoClose = false;
  Announce(c, ModelSection::Message);
}

// Only an auto-closing window whose deadline has passed is closed.
void ExpireMessageWindow(Console& c) {
  const MessageWindow& m = c.model.message;
  if (m.autoClose && DeadlinePassed(ConsoleTick(c), m.closeDeadline)) CloseMessageWindow(c);
}

}  // namespace zmr
