// The commands the machine sends on its own while it polls, and what it does with each answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zmr {

class Console;
struct LinkBuffer;

// Runs the current state when it is a polling send or reply state; false when it is none of them.
bool RunPollingState(Console& c);

// The answer's data, frame positions 8 onwards, as far as the announced length and what arrived.
std::string_view AnswerData(const LinkBuffer& link);
// Received characters [from, from + n) as far as they arrived, converted to UTF-8.
std::string FrameText(const LinkBuffer& link, int from, int n);
// The data character at data position p, or 0 past the end of the data.
uint8_t DataChar(const LinkBuffer& link, int p);

// The ReadConfiguration payload for slot i: "1A", '0', channel, pump letter, position.
std::string ConfigurationPayload(int slot);

// Diagnostics window control names of position r (0-47): "Diag_Status__01", "Pump_Mac__01", ...
std::string DiagControl(std::string_view kind, int r);

enum class Diag : uint8_t {
  Status, Wifi, Mac, Signal, SignalBar, Quality, QualityBar, Type, State, Nozzles, Ident, Pam,
  Number, Mapping, Count
};
// Shows or hides the CPI/PAM mapping controls of all 48 diagnostics positions.
void SetPamControls(Console& c, bool shown);

// The same names, built once.
const std::string& DiagName(Diag kind, int r);

}  // namespace zmr
