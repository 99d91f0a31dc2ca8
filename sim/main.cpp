// zmr-simulator: a Zelmarion concentrator for tests, demonstrations and training.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "commands.h"
#include "io_loop.h"
#include "text.h"

namespace {

// The text printed by --version.
constexpr const char* kVersion = "zmr-simulator 0.1";

// The command reference is passed as an argument for %s rather than as part of the format, so any
// '%' in it is printed as it stands.
void PrintHelp() {
  std::printf(
      "Usage: zmr-simulator [options]\n"
      "\n"
      "Plays a Zelmarion forecourt concentrator: answers the console's command frames over TCP,\n"
      "a pseudo-terminal or a serial port. It exits when the process that started it ends.\n"
      "\n"
      "Links:\n"
      "  --bind ADDR         IPv4 address to listen on (default 127.0.0.1)\n"
      "  --port N            TCP port (default 1771); 0 picks a free one\n"
      "  --no-tcp            no TCP listener\n"
      "  --pty               create a pseudo-terminal for the serial link (paced at 9600 baud)\n"
      "  --serial DEVICE     use a real serial port at 9600 baud, 8N1\n"
      "Device:\n"
      "  --scenario FILE     load a scenario file (commands below, one per line)\n"
      "  --seed N            seed of every random choice (default 1)\n"
      "  --auto-sell         nozzles go free, ready, fuelling, finished and free by themselves\n"
      "  --firmware MM.mm    firmware version reported (default 08.05)\n"
      "  --model LETTER      Z (default), P (the Pellion model) or another letter (H4 board)\n"
      "Faults:\n"
      "  --silent CODE       never answer command CODE (two hex digits, or 'all'); repeatable\n"
      "  --wrong-echo CODE   answer CODE with a wrong echoed code (or 'all'); repeatable\n"
      "  --bad-checksum N    corrupt the checksum of every Nth answer\n"
      "  --stray N           send N junk bytes before every answer\n"
      "  --delay MS          send every answer MS milliseconds late\n"
      "  --split N           write answers in pieces of N bytes, 2 ms apart\n"
      "  --close-after N     close the TCP connection after N answers\n"
      "Other:\n"
      "  --verbose           log the traffic on standard error\n"
      "  --help, --version\n"
      "\n"
      "Standard output: first line the TCP port, then the pseudo-terminal's path (with --pty);\n"
      "then one line per control command: 'ok', 'error: ...', or what the command reports.\n"
      "\n"
      "Control commands (standard input) and scenario lines; '#' starts a comment:\n"
      "%s",
      zsim::CommandReference().c_str());
}

// Usage errors exit with status 2, apart from status 1, which run() returns for failures at run
// time.
int Usage(const std::string& message) {
  std::fprintf(stderr, "zmr-simulator: %s (see --help)\n", message.c_str());
  return 2;
}

}  // namespace

// Flags that stand for control commands become command lines in argument order; setUp runs them
// after the scenario, so a flag overrides what the scenario set.
int main(int argc, char** argv) {
  zsim::Options o;
  // Flags that stand for a command line of the control language.
  static const std::map<std::string, std::string> kCommandFlags = {
      {"--firmware", "firmware"},        {"--model", "model"},
      {"--silent", "fault silent"},      {"--wrong-echo", "fault wrong-echo"},
      {"--bad-checksum", "fault bad-checksum"}, {"--stray", "fault stray"},
      {"--delay", "fault delay"},        {"--split", "fault split"},
      {"--close-after", "fault close-after"}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    // The "--name=value" form is only split for arguments that start with "--": "--port=0" gives
    // arg "--port" and value "0".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    // Takes the inline value if there is one, otherwise consumes the next argument; returns false
    // when none is left.
    auto next = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    // Help and version stop parsing at once with status 0; later arguments are not checked.
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", kVersion);
      return 0;
    }
    // A switch given as "--pty=x" also lands here; its value is ignored.
    if (arg == "--no-tcp") {
      o.tcp = false;
    } else if (arg == "--pty") {
      o.pty = true;
    } else if (arg == "--auto-sell") {
      // The same command a scenario line "auto-sell on" would run.
      o.commands.push_back("auto-sell on");
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--bind" || arg == "--port" || arg == "--serial" || arg == "--scenario" ||
               arg == "--seed" || kCommandFlags.count(arg)) {
      if (!next()) return Usage(arg + " needs a value");
      if (arg == "--bind") {
        o.bind = value;
      } else if (arg == "--port") {
        // ParseDigits takes decimal digits only, so a sign or a negative port is rejected. 0 is
        // accepted and lets the kernel choose.
        const auto port = zsim::ParseDigits(value);
        if (!port || *port > 65535) return Usage("bad port '" + value + "'");
        o.port = static_cast<int>(*port);
      } else if (arg == "--serial") {
        o.serial = value;
      } else if (arg == "--scenario") {
        o.scenario = value;
      } else if (arg == "--seed") {
        // ParseDigits allows at most 18 digits, so every value it accepts fits in the seed.
        const auto seed = zsim::ParseDigits(value);
        if (!seed) return Usage("bad seed '" + value + "'");
        o.seed = static_cast<uint64_t>(*seed);
      } else {
        // "--delay 50" becomes "fault delay 50". Every occurrence adds a line, which is what makes
        // --silent and --wrong-echo repeatable.
        o.commands.push_back(kCommandFlags.at(arg) + " " + value);
      }
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }
  // A run needs at least one link; --no-tcp alone is refused before anything starts.
  if (!o.tcp && !o.pty && o.serial.empty()) return Usage("no link left: give --pty or --serial");
  return zsim::RunSimulator(o);
}
