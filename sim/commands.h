// One small language for scenario files, the control channel on standard input and the fault
// flags of the command line: one command per line, words separated by blanks, '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "device.h"
#include "session.h"

namespace zsim {

struct CommandResult {
  bool ok = true;
  std::string text;  // the error, or what a query command reports
  bool quit = false;
};

// Runs one line against the device and the faults at time nowMs. Text values are given in UTF-8
// and kept in the device's character set, Windows-1252.
CommandResult RunCommand(Device& device, Faults& faults, std::string_view line, uint64_t nowMs);

// Runs every line of a scenario; the first failing line stops it and is reported with its number.
CommandResult RunScenario(Device& device, Faults& faults, std::string_view text, uint64_t nowMs);

// The reference of every command, for --help and the README.
std::string CommandReference();

}  // namespace zsim
