/*
 * Parses and runs the simulator's text commands, which change a Device's identity, station and
 * operation or a Faults record. RunCommand drops the text after '#' and splits the rest into
 * words. It looks up the first word in a sorted table built once, checks the argument count
 * against that entry's bounds, advances the device to the given time and calls the entry's action.
 * RunScenario feeds a multi-line text to RunCommand line by line and stops at the first failure;
 * earlier lines keep their effects. CommandReference prints the same table alphabetically, with a
 * description beside each usage.
 */
#include "commands.h"

#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "text.h"

namespace zsim {
namespace {

// One parsed input line: its blank-separated words, plus the raw remainder that free-text commands
// read so that inner spaces survive.
struct Line {
  std::vector<std::string> words;
  std::string rest;  // everything after the first two words, as typed (for free text)
};

// Words are split on space, tab, CR and LF, and runs of separators give no empty words. The
// remainder is captured while exactly one word has been collected, so it holds everything after
// the command name, with leading blanks and trailing whitespace cut. For example, "serial  AB 12 "
// gives the words serial, AB and 12 and the rest "AB 12".
Line Split(std::string_view text) {
  Line line;
  std::string current;
  size_t i = 0;
  // Moving out of current leaves it unspecified, so it is cleared explicitly before the next word
  // is built.
  auto flush = [&] {
    if (!current.empty()) line.words.push_back(std::move(current));
    current.clear();
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
      if (line.words.size() == 1) {
        size_t start = i;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        size_t end = text.size();
        while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        line.rest = std::string(text.substr(start, end - start));
      }
    } else {
      current += c;
    }
  }
  // Flushes the last word when the text does not end in a separator.
  flush();
  return line;
}

// A failure result: the first field is false and the text is the message; the third field stays
// false.
CommandResult Error(std::string text) { return {false, std::move(text), false}; }

// Accepts on/yes/1 and off/no/0 exactly as typed, so case matters; any other word gives no value,
// which the caller reports.
std::optional<bool> OnOff(const std::string& w) {
  if (w == "on" || w == "yes" || w == "1") return true;
  if (w == "off" || w == "no" || w == "0") return false;
  return std::nullopt;
}

// Reads digits through ParseDigits with an inclusive upper bound. For example, Number("255", 255)
// gives 255 and Number("256", 255) gives nothing.
std::optional<unsigned> Number(const std::string& w, unsigned max) {
  auto v = ParseDigits(w);
  if (!v || *v > max) return std::nullopt;
  return static_cast<unsigned>(*v);
}

// Dotted IPv4 text must have exactly four dot-separated parts, each accepted by ParseDigits and at
// most 255. "1.2.3" fails the final count, and "1.2.3.4.5" fails as soon as a fifth part arrives.
std::optional<std::array<uint8_t, 4>> Address(const std::string& w) {
  std::array<uint8_t, 4> out{};
  std::istringstream in(w);
  std::string part;
  size_t i = 0;
  while (std::getline(in, part, '.')) {
    auto v = ParseDigits(part);
    if (i >= 4 || !v || *v > 255) return std::nullopt;
    out[i++] = static_cast<uint8_t>(*v);
  }
  if (i != 4) return std::nullopt;
  return out;
}

// "1A1": channel 1-3, pump letter A-D, address digit 1-4.
std::optional<int> Slot(const std::string& w) {
  // Each channel takes 16 slots and each pump letter 4, giving 0 to 47. For example, "2B3" maps to
  // 1*16 + 1*4 + 2 = 22.
  if (w.size() != 3 || w[0] < '1' || w[0] > '3' || w[1] < 'A' || w[1] > 'D' || w[2] < '1' ||
      w[2] > '4')
    return std::nullopt;
  return (w[0] - '1') * 16 + (w[1] - 'A') * 4 + (w[2] - '1');
}

// Only a two-character word is handed to ParseHexText, so "1" or "001" is rejected.
std::optional<unsigned> Code(const std::string& w) {
  auto v = w.size() == 2 ? ParseHexText(w) : std::nullopt;
  if (!v) return std::nullopt;
  return *v;
}

// '\0' doubles as the failure value, which callers test with ! before they read the character.
char OneChar(const std::string& w) { return w.size() == 1 ? w[0] : '\0'; }

using Words = std::vector<std::string>;

// Holds what an action may read or change. RunCommand builds one per command, and it refers to
// that caller's objects, so it must not outlive the call.
struct Context {
  Device& device;
  Faults& faults;
  uint64_t nowMs;
  const Line& line;
};

using Action = std::function<CommandResult(Context&, const Words&)>;

// minWords and maxWords are inclusive bounds on the words after the name; 99 serves free-text
// commands whose text spans many words. usage is both the error text and the CommandReference
// entry.
struct Command {
  int minWords;  // words after the command name
  int maxWords;
  const char* usage;
  Action run;
};

CommandResult Ok() { return {}; }

// A field of fixed width kept as given (converted to the device's character set).
Command TextField(const char* usage, std::string Identity::*field, size_t width) {
  // Reads the raw remainder rather than the split words, so spaces inside the text are kept. The
  // length limit is checked after conversion to the device's character set, and a width of 0 means
  // no limit.
  return {1, 99, usage, [field, width](Context& c, const Words&) {
            if (c.line.rest.empty()) return Error("missing text");
            std::string text = Utf8ToCp1252(c.line.rest);
            if (width && text.size() > width) return Error("at most " + std::to_string(width) + " characters");
            c.device.identity.*field = text;
            return Ok();
          }};
}

Command CharField(const char* usage, char Identity::*field) {
  // Needs exactly one argument of exactly one character, which is stored as it is.
  return {1, 1, usage, [field](Context& c, const Words& w) {
            if (!OneChar(w[0])) return Error("one character expected");
            c.device.identity.*field = w[0][0];
            return Ok();
          }};
}

// w[1] is the value after the fault kind. "off" empties the list and clears the all flag; "all"
// sets the flag but keeps the listed codes. A code is added to the list, so codes accumulate and
// duplicates are harmless.
CommandResult CodeSet(const Words& w, std::set<unsigned>& codes, bool& all) {
  if (w[1] == "off") {
    codes.clear();
    all = false;
  } else if (w[1] == "all") {
    all = true;
  } else if (auto code = Code(w[1])) {
    codes.insert(*code);
  } else {
    return Error("a command code in two hexadecimal digits, 'all' or 'off' expected");
  }
  return Ok();
}

// "fault off" resets every fault to a default-constructed Faults. Otherwise the kind selects
// either a code list or one numeric field reached through a member pointer.
CommandResult SetFault(Context& c, const Words& w) {
  Faults& f = c.faults;
  const std::string& kind = w[0];
  if (kind == "off") {
    f = Faults{};
    return Ok();
  }
  // This check is needed because the entry allows a single word, for "fault off".
  if (w.size() < 2) return Error("usage: fault KIND VALUE");
  if (kind == "silent") return CodeSet(w, f.silent, f.silentAll);
  if (kind == "wrong-echo") return CodeSet(w, f.wrongEcho, f.wrongEchoAll);
  static const std::map<std::string, unsigned Faults::*> kCounts = {
      {"bad-checksum", &Faults::badChecksumEvery}, {"stray", &Faults::strayBytes},
      {"delay", &Faults::delayMs},                 {"split", &Faults::splitBytes},
      {"close-after", &Faults::closeAfter}};
  auto it = kCounts.find(kind);
  if (it == kCounts.end()) return Error("unknown fault '" + kind + "'");
  // A value of off stores 0, which ends that fault; numbers above 600000 are rejected.
  auto n = w[1] == "off" ? std::optional<unsigned>(0) : Number(w[1], 600000);
  if (!n) return Error("a number expected");
  f.*(it->second) = *n;
  return Ok();
}

// Only configured nozzles appear: each number from 1 to kMaxNozzle is listed only when nozzle()
// returns a pointer. The lock and auto-sell parts are added only when set.
std::string StatusLine(const Device& d) {
  std::string out = "nozzles";
  for (int n = 1; n <= kMaxNozzle; ++n) {
    if (const Nozzle* z = d.nozzle(n)) out += ' ' + std::to_string(n) + ':' + z->state;
  }
  out += "; fuelings " + std::to_string(d.storedFuelings()) + " (read " +
         std::to_string(d.readPointer()) + ", write " + std::to_string(d.writePointer()) + ")";
  out += "; cards " + std::to_string(d.waitingCards());
  out += std::string("; firmware ") + std::to_string(d.identity.firmwareMajor) + '.' +
         Dec(d.identity.firmwareMinor, 2);
  out += d.loggedIn() ? "; logged in" : "; nobody logged in";
  if (d.locked()) out += "; locked";
  if (d.autoSell()) out += "; auto-sell";
  return out;
}

// Built once, on first use, as a function-local static. Being a std::map, it is ordered by name,
// which gives CommandReference its alphabetical order.
const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> kCommands = {
      // Identity
      {"firmware", {1, 1, "firmware MM.mm", [](Context& c, const Words& w) {
         // Without a dot, the major part is the whole word and the minor part is missing, so "8"
         // fails; "08.05" gives major 8 and minor 5.
         const size_t dot = w[0].find('.');
         auto major = Number(w[0].substr(0, dot), 255);
         auto minor = dot == std::string::npos ? std::nullopt : Number(w[0].substr(dot + 1), 99);
         if (!major || !minor) return Error("firmware version like 08.05 expected");
         c.device.identity.firmwareMajor = static_cast<int>(*major);
         c.device.identity.firmwareMinor = static_cast<int>(*minor);
         return Ok();
       }}},
      {"firmware-date", TextField("firmware-date dd/mm/yy", &Identity::firmwareDate, 8)},
      {"boot-version", TextField("boot-version TEXT", &Identity::bootVersion, 5)},
      {"revision", CharField("revision C", &Identity::revision)},
      {"model", CharField("model Z|P|LETTER", &Identity::model)},
      {"serial", TextField("serial TEXT", &Identity::serial, 10)},
      {"manufactured", TextField("manufactured dd/mm/yy", &Identity::manufactured, 8)},
      {"lvd", TextField("lvd TEXT", &Identity::lvd, 8)},
      {"mac", {1, 1, "mac XX:XX:XX:XX:XX:XX", [](Context& c, const Words& w) {
         // Seventeen characters hold six pairs and five separators. Pairs start at 0, 3, … 15 and
         // separators sit at 2, 5, … 14; the i < 5 test keeps the last pair from reading past the
         // end.
         if (w[0].size() != 17) return Error("six hexadecimal pairs expected");
         std::array<uint8_t, 6> mac{};
         for (size_t i = 0; i < 6; ++i) {
           auto v = ParseHexText(std::string_view(w[0]).substr(3 * i, 2));
           if (!v || (i < 5 && w[0][3 * i + 2] != ':')) return Error("six hexadecimal pairs expected");
           mac[i] = static_cast<uint8_t>(*v);
         }
         c.device.identity.mac = mac;
         return Ok();
       }}},
      {"ip", {1, 1, "ip A.B.C.D", [](Context& c, const Words& w) {
         auto a = Address(w[0]);
         if (!a) return Error("IPv4 address expected");
         c.device.identity.ip = *a;
         return Ok();
       }}},
      {"dhcp", {1, 1, "dhcp on|off", [](Context& c, const Words& w) {
         auto on = OnOff(w[0]);
         if (!on) return Error("on or off expected");
         c.device.identity.dhcp = *on;
         return Ok();
       }}},
      {"emulation", {1, 1, "emulation quenvaltor|cbc|cpi|off", [](Context& c, const Words& w) {
         // Each name maps to the single letter stored in the identity; any other name is rejected.
         static const std::map<std::string, char> kNames = {
             {"quenvaltor", 'D'}, {"cbc", 'C'}, {"cpi", 'P'}, {"off", 'c'}};
         auto it = kNames.find(w[0]);
         if (it == kNames.end()) return Error("quenvaltor, cbc, cpi or off expected");
         c.device.identity.emulation = it->second;
         return Ok();
       }}},
      {"battery", {2, 2, "battery STATE VOLTS", [](Context& c, const Words& w) {
         // The voltage stays text, so its decimal comma is stored as typed; only its length, at
         // most 5, is checked.
         if (!OneChar(w[0]) || w[1].size() > 5) return Error("usage: battery 0 13,52");
         c.device.identity.batteryState = w[0][0];
         c.device.identity.batteryVolts = w[1];
         return Ok();
       }}},
      {"mains", {2, 2, "mains STATE VOLTS", [](Context& c, const Words& w) {
         if (!OneChar(w[0]) || w[1].size() > 3) return Error("usage: mains 2 220");
         c.device.identity.mainsState = w[0][0];
         c.device.identity.mainsVolts = w[1];
         return Ok();
       }}},
      {"ports", TextField("ports NN", &Identity::ports, 2)},
      {"flash", CharField("flash C", &Identity::flash)},
      {"power-source", CharField("power-source LETTER", &Identity::powerSource)},
      {"power-status", CharField("power-status C", &Identity::powerStatus)},
      {"icom", TextField("icom XYZ", &Identity::icom, 3)},
      {"feature", {2, 2, "feature BIT on|off", [](Context& c, const Words& w) {
         // The bit number and the state select one entry of the two tables below. A zero entry
         // marks a bit without a switch and is refused.
         auto bit = Number(w[0], 17);
         auto on = OnOff(w[1]);
         if (!bit || !on) return Error("usage: feature 0-17 on|off");
         // The same sub-codes the console sends, so both ways agree.
         static constexpr unsigned kOn[18] = {0xCD, 0, 0, 0xCA, 0xB9, 0xBC, 0xB7, 0xB5, 0xB4,
                                              0xAD, 0xAA, 0xA7, 0xA2, 0xA3, 0xA1, 0xB1, 0, 0xC9};
         static constexpr unsigned kOff[18] = {0xCC, 0, 0, 0xCB, 0xBA, 0xBD, 0xB8, 0xB6, 0xB2,
                                               0xAC, 0xAB, 0xA6, 0xA0, 0xA0, 0xA0, 0xB0, 0, 0xC8};
         const unsigned sub = *on ? kOn[*bit] : kOff[*bit];
         if (!sub) return Error("bit " + w[0] + " has no switch");
         // Instead of editing the identity, the command passes "1C" followed by the Hex2 form of
         // the sub-code to device.answer at the current time.
         c.device.answer("1C" + Hex2(sub), c.nowMs);
         return Ok();
       }}},
      {"remote-server", {3, 3, "remote-server A.B.C.D PORT STATE", [](Context& c, const Words& w) {
         // The port is limited to 65535 and the state must be one character; the three values are
         // stored together.
         auto a = Address(w[0]);
         auto port = Number(w[1], 65535);
         if (!a || !port || !OneChar(w[2])) return Error("usage: remote-server 192.168.1.200 2001 1");
         c.device.identity.remote = {*a, *port, w[2][0]};
         return Ok();
       }}},
      {"mqtt-server", {3, 3, "mqtt-server A.B.C.D PORT STATE", [](Context& c, const Words& w) {
         auto a = Address(w[0]);
         auto port = Number(w[1], 65535);
         if (!a || !port || !OneChar(w[2])) return Error("usage: mqtt-server 34.95.187.12 1883 F");
         c.device.identity.mqtt = {*a, *port, w[2][0]};
         return Ok();
       }}},
      {"server-url", TextField("server-url TEXT", &Identity::serverUrl, 64)},
      {"cloud-url", TextField("cloud-url TEXT", &Identity::cloudUrl, 64)},
      {"certificate-date", TextField("certificate-date dd/mm/yy", &Identity::certificateDate, 8)},
      {"certificate-id", TextField("certificate-id XXXXXXXX", &Identity::certificateId, 8)},
      {"partner", TextField("partner TEXT", &Identity::partner, 60)},
      {"certificates", {1, 1, "certificates accept|refuse", [](Context& c, const Words& w) {
         if (w[0] != "accept" && w[0] != "refuse") return Error("accept or refuse expected");
         c.device.identity.refuseCertificates = w[0] == "refuse";
         return Ok();
       }}},
      {"pellion", {2, 99, "pellion FIELD TEXT", [](Context& c, const Words& w) {
         // Field 0 is refused, so the stored fields are 1 to 14.
         auto field = Number(w[0], 14);
         if (!field || *field == 0) return Error("field 1-14 expected");
         const std::string& rest = c.line.rest;
         // The text starts after the first blank or tab of the remainder, which skips the field
         // number, and leading blanks are then trimmed.
         std::string text = Utf8ToCp1252(rest.substr(rest.find_first_of(" \t") + 1));
         text.erase(0, text.find_first_not_of(" \t"));
         if (text.find(';') != std::string::npos) return Error("no ';' inside a field");
         c.device.identity.pellion[*field] = text;
         return Ok();
       }}},
      // Station
      {"station", {1, 1, "station empty", [](Context& c, const Words& w) {
         if (w[0] != "empty") return Error("usage: station empty");
         c.device.clearStation();
         return Ok();
       }}},
      {"pump", {2, 4, "pump SLOT PROTOCOL [HARDWARE] [DECIMALS]", [](Context& c, const Words& w) {
         // Missing optional words default to hardware 1 and decimals "233". A refusal by addPump
         // gives the same usage error as bad input.
         auto slot = Slot(w[0]);
         auto protocol = Code(w[1]);
         auto hardware = w.size() > 2 ? Number(w[2], 255) : std::optional<unsigned>(1);
         const std::string decimals = w.size() > 3 ? w[3] : "233";
         if (!slot || !protocol || !hardware ||
             !c.device.addPump(*slot, static_cast<int>(*protocol), static_cast<int>(*hardware), decimals))
           return Error("usage: pump 1A1 01 [1] [233]");
         return Ok();
       }}},
      {"nozzle", {3, 6, "nozzle N SLOT POSITION [TANK] [FUEL] [PRICE]", [](Context& c, const Words& w) {
         auto number = Number(w[0], 99);
         auto slot = Slot(w[1]);
         // Position A-D becomes 0-3. Tank and fuel default to 1 and the price to 5000; a given
         // price is read by ParseFixed with three decimals.
         const char pos = OneChar(w[2]);
         auto tank = w.size() > 3 ? Number(w[3], 99) : std::optional<unsigned>(1);
         auto fuel = w.size() > 4 ? Number(w[4], 99) : std::optional<unsigned>(1);
         auto price = w.size() > 5 ? ParseFixed(w[5], 3) : std::optional<int64_t>(5000);
         if (!number || !slot || pos < 'A' || pos > 'D' || !tank || !fuel || !price ||
             !c.device.addNozzle(static_cast<int>(*number), *slot, pos - 'A', static_cast<int>(*tank),
                                 static_cast<int>(*fuel), *price))
           return Error("usage: nozzle 9 1B1 A [1] [1] [5,899] (on a pump already defined)");
         return Ok();
       }}},
      {"reader", {4, 4, "reader SLOT CODE MODE SECONDS", [](Context& c, const Words& w) {
         auto slot = Slot(w[0]);
         auto mode = Code(w[2]);
         auto seconds = Number(w[3], 99);
         // The code word goes to setReader unchecked; the mode must be two hex characters and the
         // seconds at most 99.
         if (!slot || !mode || !seconds ||
             !c.device.setReader(*slot, w[1], static_cast<int>(*mode), static_cast<int>(*seconds)))
           return Error("usage: reader 1A1 15 01 20 (on a pump already defined)");
         return Ok();
       }}},
      // Operation
      {"state", {2, 2, "state N L|P|A|C|B|E|F", [](Context& c, const Words& w) {
         // The state letter is passed through, so setNozzleState decides which letters and nozzles
         // it accepts.
         auto number = Number(w[0], 99);
         if (!number || !OneChar(w[1]) || !c.device.setNozzleState(static_cast<int>(*number), w[1][0], c.nowMs))
           return Error("usage: state 3 A (a configured nozzle; L P A C B E F)");
         return Ok();
       }}},
      {"fueling", {2, 3, "fueling N LITRES [CARD]", [](Context& c, const Words& w) {
         auto number = Number(w[0], 99);
         // The litres are read by ParseFixed with three decimals. The card code is optional and is
         // passed empty when absent.
         auto ml = ParseFixed(w[1], 3);
         if (!number || !ml || !c.device.storeFueling(static_cast<int>(*number), *ml, w.size() > 2 ? w[2] : ""))
           return Error("usage: fueling 3 12,500 [CARDCODE]");
         return Ok();
       }}},
      {"memory-start", {1, 1, "memory-start POSITION", [](Context& c, const Words& w) {
         // Positions run from 0 to kMemorySize - 1.
         auto p = Number(w[0], kMemorySize - 1);
         if (!p) return Error("a position 0-9999 expected");
         c.device.setMemoryStart(static_cast<int>(*p));
         return Ok();
       }}},
      {"card", {1, 2, "card CODE [N]", [](Context& c, const Words& w) {
         // Without a nozzle word, the card is queued with nozzle 0.
         auto number = w.size() > 1 ? Number(w[1], 99) : std::optional<unsigned>(0);
         if (!number || !c.device.queueCard(w[0], static_cast<int>(*number)))
           return Error("usage: card 00000000ABCD1234 [nozzle]");
         return Ok();
       }}},
      {"auto-sell", {1, 1, "auto-sell on|off", [](Context& c, const Words& w) {
         auto on = OnOff(w[0]);
         if (!on) return Error("on or off expected");
         c.device.setAutoSell(*on, c.nowMs);
         return Ok();
       }}},
      {"seed", {1, 1, "seed N", [](Context& c, const Words& w) {
         // Any value ParseDigits accepts is used; there is no upper bound here.
         auto v = ParseDigits(w[0]);
         if (!v) return Error("a number expected");
         c.device.reseed(static_cast<uint64_t>(*v));
         return Ok();
       }}},
      {"login", {0, 1, "login [dd/mm/yy]", [](Context& c, const Words& w) {
         // A given date must be eight characters and is stored as the certificate date before the
         // login.
         if (!w.empty()) {
           if (w[0].size() != 8) return Error("date dd/mm/yy expected");
           c.device.identity.certificateDate = w[0];
         }
         c.device.login();
         return Ok();
       }}},
      {"logout", {0, 0, "logout", [](Context& c, const Words&) {
         c.device.logout();
         return Ok();
       }}},
      {"lock", {1, 1, "lock CODE", [](Context& c, const Words& w) {
         // Only the length of the code is checked.
         if (w[0].size() != 8) return Error("an 8-character code expected");
         c.device.lock(w[0]);
         return Ok();
       }}},
      {"unlock", {0, 0, "unlock", [](Context& c, const Words&) {
         c.device.unlock();
         return Ok();
       }}},
      {"fault", {1, 2, "fault KIND VALUE", [](Context& c, const Words& w) { return SetFault(c, w); }}},
      // Control channel only
      {"status", {0, 0, "status", [](Context& c, const Words&) {
         // Unlike Ok(), these results carry text, and among all commands only quit sets the third
         // field.
         return CommandResult{true, StatusLine(c.device), false};
       }}},
      {"help", {0, 0, "help", [](Context&, const Words&) {
         return CommandResult{true, "commands: see zmr-simulator --help", false};
       }}},
      {"quit", {0, 0, "quit", [](Context&, const Words&) { return CommandResult{true, "", true}; }}},
  };
  return kCommands;
}

}  // namespace

// Unknown commands and wrong argument counts return before device.advance, so they change nothing,
// not even the device's time.
CommandResult RunCommand(Device& device, Faults& faults, std::string_view text, uint64_t nowMs) {
  // A '#' starts a comment anywhere on the line. A line that is empty, or holds only a comment,
  // succeeds and does nothing.
  const size_t hash = text.find('#');
  const Line line = Split(text.substr(0, hash));
  if (line.words.empty()) return Ok();
  const auto& commands = Commands();
  auto it = commands.find(line.words[0]);
  if (it == commands.end()) return Error("unknown command '" + line.words[0] + "'");
  const Command& cmd = it->second;
  const Words args(line.words.begin() + 1, line.words.end());
  if (static_cast<int>(args.size()) < cmd.minWords || static_cast<int>(args.size()) > cmd.maxWords)
    return Error(std::string("usage: ") + cmd.usage);
  device.advance(nowMs);  // what the command sees or changes is the device as it is now
  Context context{device, faults, nowMs, line};
  return cmd.run(context, args);
}

CommandResult RunScenario(Device& device, Faults& faults, std::string_view text, uint64_t nowMs) {
  size_t number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    CommandResult r = RunCommand(device, faults, text.substr(start, end - start), nowMs);
    if (!r.ok) return Error("line " + std::to_string(number) + ": " + r.text);
    start = end + 1;
  }
  return Ok();
}

// Lists every command in table order with its usage. A command without a description gets its
// usage alone.
std::string CommandReference() {
  static const std::map<std::string, const char*> kWhat = {
      {"auto-sell", "nozzles sell by themselves (free, ready, fuelling, finished, free)"},
      {"battery", "battery state (0 normal, 1 low, 2 critical) and voltage, e.g. 0 13,52"},
      {"boot-version", "boot loader version, e.g. 02.01"},
      {"card", "an identifier card waits to be read (0x0C), shown at nozzle N"},
      {"certificate-date", "validity date reported once a user is logged in"},
      {"certificate-id", "code the device reports when a user locks it to a certificate"},
      {"certificates", "accept or refuse every certificate loaded by the console"},
      {"cloud-url", "cloud server name (0x33 3/4)"},
      {"dhcp", "address from DHCP or static"},
      {"emulation", "emulated protocol"},
      {"fault", "silent CODE|all|off, wrong-echo CODE|all|off, bad-checksum N, stray N,\n"
                "                          delay MS, split N, close-after N (0 or off ends it); fault off"},
      {"feature", "switch feature bit 0-17 as the 0x1C sub-codes do"},
      {"firmware", "firmware version reported; the answers follow it"},
      {"firmware-date", "firmware date (default: the date of the version)"},
      {"flash", "serial flash memory indicator (S or N)"},
      {"fueling", "store a finished fueling of nozzle N, e.g. 12,500 litres"},
      {"help", "point to this text"},
      {"icom", "interface letters of ICOM 1-3 (9 ISO SW, 5 ISO 24, 6 ISO 12)"},
      {"ip", "IP address reported"},
      {"lock", "the device is locked to another user's certificate with this code"},
      {"login", "a user is logged in (optionally with this certificate date)"},
      {"logout", "nobody is logged in"},
      {"lvd", "last low-voltage detection, dd/mm/yy"},
      {"mac", "MAC address"},
      {"mains", "mains state (0 off, 1 low, 2 normal, 3 high) and voltage, e.g. 2 220"},
      {"manufactured", "manufacturing date"},
      {"memory-start", "empty the fueling memory with both pointers at POSITION (0-9999)"},
      {"model", "Z this concentrator, P the Pellion model, any other letter the H4 board"},
      {"mqtt-server", "MQTT server reported (firmware 8.03 and later)"},
      {"nozzle", "nozzle N at POSITION A-D of pump SLOT, with tank, fuel code and price"},
      {"partner", "certificate partner reported by the Pellion model"},
      {"pellion", "text of field 1-14 of the Pellion information answer"},
      {"ports", "available ports (default 03, or 01 on the H4 board)"},
      {"power-source", "power source letter (firmware 6.04 and later)"},
      {"power-status", "0 charged, 1 charging, 2 no battery, 3 reversed (firmware 8.00 and later)"},
      {"pump", "configure SLOT (channel 1-3, letter A-D, address 1-4, e.g. 1A1): pump\n"
               "                          protocol (hex), hardware, decimals of amount, volume, price"},
      {"quit", "end the simulator"},
      {"reader", "identification reader on pump SLOT: code, mode (hex), time in seconds"},
      {"remote-server", "tank gauge server reported (firmware 8.03 and later)"},
      {"revision", "firmware revision letter"},
      {"seed", "restart the random choices from this seed"},
      {"serial", "serial number (10 characters)"},
      {"server-url", "remote server name (0x33 1/2)"},
      {"state", "set nozzle N's state: L free, P ready, A fuelling, C finished, B blocked,\n"
                "                          E waiting (paused), F failing"},
      {"station", "remove every pump and nozzle"},
      {"status", "one line: nozzle states, fuelings and pointers, cards, firmware, login"},
      {"unlock", "the device is no longer locked"},
  };
  std::string out;
  for (const auto& [name, cmd] : Commands()) {
    std::string line = std::string("  ") + cmd.usage;
    auto it = kWhat.find(name);
    if (it != kWhat.end()) {
      // Descriptions start at column 27. A usage of up to 25 characters, e.g. "  firmware MM.mm"
      // (16), is padded to 26. A longer one gets a newline and then 26 spaces, the same indent the
      // continuation lines in kWhat use.
      if (line.size() > 25) line += "\n";  // a long usage gets its text on the next line
      line.resize(line.size() > 25 ? line.size() + 26 : 26, ' ');
      line += it->second;
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace zsim
