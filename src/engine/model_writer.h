// Writing the model: every setter compares with what is there and announces only real changes, so
// windows redraw what changed and rules such as "written only when the text changes" hold.
#pragma once

#include <string>
#include <string_view>

#include "engine/console_model.h"

namespace zmr {

class Console;

void Announce(Console& c, ModelSection section, int index = 0);

void SetText(Console& c, WindowId w, std::string_view control, std::string text);
void SetHint(Console& c, WindowId w, std::string_view control, std::string hint);
void SetPicture(Console& c, WindowId w, std::string_view control, std::string picture);
void SetColour(Console& c, WindowId w, std::string_view control, Colour colour);
void SetVisible(Console& c, WindowId w, std::string_view control, bool visible);
void SetEnabled(Console& c, WindowId w, std::string_view control, bool enabled);
void SetChecked(Console& c, WindowId w, std::string_view control, bool checked);
void SetValue(Console& c, WindowId w, std::string_view control, int value);
void SetFontSize(Console& c, WindowId w, std::string_view control, int size);
// Text and colour together, as most labels are written.
void SetLabel(Console& c, WindowId w, std::string_view control, std::string text, Colour colour);

// What a control currently holds in the model (empty when never written).
const ControlState& Control(const Console& c, WindowId w, std::string_view control);
std::string ControlText(const Console& c, WindowId w, std::string_view control);

void SetTitle(Console& c, std::string title);

// Appends a line to a window's own log.
void AppendWindowLog(Console& c, WindowId w, std::string text, Colour colour);

// The main window's timed footer line: date and time, " - ", the text.
void ShowStatusMessage(Console& c, std::string_view text, Colour colour, int ms, int fontSize = 8);
// Empties the footer line when a progress message is shown (RequestFlags bit 0.1).
void ClearStatusMessage(Console& c);
// The footer line's 50 ms check: empties it once its deadline has passed.
void ExpireStatusMessage(Console& c);

// The modeless message window. A request while it is visible is dropped.
void ShowMessageWindow(Console& c, std::string title, std::string text, int closeAfterMs,
                       bool autoClose, MessageAction button2Action, std::string button2Caption,
                       MessageAction button1Action, std::string button1Caption, int kind);
// "Aviso!" with one "Ok" button, closing itself after 2500 ms.
void ShowWarningBox(Console& c, std::string text);
void CloseMessageWindow(Console& c);
// The message window's close timer: closes it once its deadline has passed.
void ExpireMessageWindow(Console& c);

// Local date and time as the console shows it in front of messages: "15/12/2026 09:05:07".
std::string DateTimeText(const Console& c);

}  // namespace zmr
