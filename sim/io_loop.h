// The simulator's input and output: a TCP listener, a pseudo-terminal or a serial port, and the
// control channel on standard input, all served by one poll loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zsim {

struct Options {
  std::string bind = "127.0.0.1";
  int port = 1771;
  bool tcp = true;
  bool pty = false;
  std::string serial;
  std::string scenario;
  uint64_t seed = 1;
  bool verbose = false;
  // Command lines the flags stand for (auto-sell, firmware, faults, ...), run after the scenario.
  std::vector<std::string> commands;
};

// Runs until the parent process dies, a "quit" arrives on standard input or a fatal error.
// Returns the process exit status.
int RunSimulator(const Options& options);

// 9600 baud, 8 data bits, no parity, 1 stop bit: ten bit times per byte.
constexpr uint64_t kByteTimeNs = 10ull * 1'000'000'000ull / 9600;

}  // namespace zsim
