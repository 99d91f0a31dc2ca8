// Scenario files and control commands.
#include "commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "frame.h"

namespace zsim {
namespace {

// Each test gets its own Device built with 1 and an empty Faults, shared by Run and Ask, so
// whatever one command changes is seen by every later call in the same test.
struct CommandsTest : ::testing::Test {
  CommandResult Run(const std::string& line) { return RunCommand(device, faults, line, 0); }
  std::string Ask(const std::string& payload) { return device.answer(payload, 0).value_or("<none>"); }

  Device device{1};
  Faults faults;
};

using SimCommands = CommandsTest;

TEST_F(SimCommands, AScenarioWithThreeFuelingsYieldsThreeThenTheEmptyAnswer) {
  // The text mixes a whole-line comment, a trailing comment, a blank line and both comma and dot
  // decimals; RunScenario must accept all of them for ok to hold, and "station empty" leaves only
  // nozzles 1 and 12.
  const char* scenario =
      "# a two-pump station\n"
      "station empty\n"
      "pump 1A1 01 1 233\n"
      "pump 2B2 02\n"
      "nozzle 1 1A1 A 1 1 5,899\n"
      "nozzle 12 2B2 C 3 10 6.19   # diesel\n"
      "fueling 1 10,000\n"
      "fueling 12 20,5 00000000CAFE0001\n"
      "fueling 1 1\n"
      "\n"
      "firmware 06.08\n";
  ASSERT_TRUE(RunScenario(device, faults, scenario, 0).ok);
  Session session(device, faults, 1);
  std::string answers;
  // Three 02/06 pairs read and skip the three stored fuelings; the fourth 02 meets the empty
  // memory and gets the bare echo.
  for (int i = 0; i < 4; ++i) {
    session.receive(CommandFrame("02"), 0);
    session.receive(CommandFrame("06"), 0);
  }
  for (const Chunk& c : session.output()) answers += c.bytes;
  // Reg and nozzle of each short-form fueling answer, then the bare echo.
  size_t at = 0;
  std::vector<std::string> fuelings;
  // ">!006B02" is an answer header with payload length 0x6B = 107 and the echo 02; the eight bytes
  // after it are the six-digit Reg and the two-digit nozzle, so "00000112" is Reg 000001 from
  // nozzle 12.
  while ((at = answers.find(">!006B02", at)) != std::string::npos) {
    fuelings.push_back(answers.substr(at + 8, 8));
    at += 8;
  }
  EXPECT_EQ(fuelings, (std::vector<std::string>{"00000001", "00000112", "00000201"}));
  EXPECT_NE(answers.find(AnswerFrame("02")), std::string::npos);
  // Nozzles 2 to 11 are gaps and show as N between the two configured nozzles.
  EXPECT_EQ(Ask("01"), "01LNNNNNNNNNNL");
  EXPECT_EQ(Ask("1A02B2").substr(0, 13), "1A020102B2233");
}

TEST_F(SimCommands, ErrorsNameTheLine) {
  const CommandResult r = RunScenario(device, faults, "firmware 08.05\nnozzle 1 1A1 E\n", 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text.rfind("line 2: usage: nozzle", 0), 0u) << r.text;
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"frobnicate", "unknown command 'frobnicate'"},
      {"firmware 8", "firmware version like 08.05 expected"},
      {"state 1", "usage: state N L|P|A|C|B|E|F"},
      {"state 9 L", "usage: state 3 A (a configured nozzle; L P A C B E F)"},
      {"fault silent 0G", "a command code in two hexadecimal digits, 'all' or 'off' expected"},
      {"fault tickle 3", "unknown fault 'tickle'"},
      {"serial 12345678901", "at most 10 characters"},
      {"pellion 15 x", "field 1-14 expected"},
  };
  // A single command reports its error bare, with no line prefix, and the whole text must match.
  for (const Case& c : cases) {
    const CommandResult r = Run(c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_EQ(r.text, c.error) << c.line;
  }
}

TEST_F(SimCommands, ControlCommandsDriveTheDevice) {
  EXPECT_TRUE(Run("state 2 B").ok);
  EXPECT_TRUE(Run("firmware 05.07").ok);
  EXPECT_TRUE(Run("login 01/02/27").ok);
  EXPECT_TRUE(Run("card 1234ABCD 4").ok);
  EXPECT_TRUE(Run("emulation cpi").ok);
  EXPECT_TRUE(Run("feature 6 on").ok);
  EXPECT_TRUE(Run("ip 10.1.2.3").ok);
  EXPECT_EQ(Ask("01"), "01LBLLLLLL");
  const std::string info = AnswerFrame(Ask("12"));
  EXPECT_EQ(info.substr(16, 5), "05.07");
  EXPECT_EQ(info.substr(93, 28), "010.001.002.003;01/02/27 E P");
  EXPECT_EQ(Ask("0C").substr(16), "000000001234ABCD");
  // Read as hexadecimal the eight digits are 0x2040: 0x2000 is bit 13 and 0x40 is bit 6.
  EXPECT_EQ(Ask("050010"), "050010" "0000" "2" "0" "4" "0");  // bits 13 (CPI) and 6
  const CommandResult status = Run("status");
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.text,
            "nozzles 1:L 2:B 3:L 4:L 5:L 6:L 7:L 8:L; fuelings 0 (read 0, write 0); cards 1; "
            "firmware 5.07; logged in");
  EXPECT_TRUE(Run("quit").quit);
}

TEST_F(SimCommands, FaultLinesSetAndClearTheFaults) {
  for (const char* line : {"fault silent 0B", "fault silent 12", "fault wrong-echo all",
                           "fault bad-checksum 4", "fault stray 3", "fault delay 250",
                           "fault split 8", "fault close-after 10"}) {
    EXPECT_TRUE(Run(line).ok) << line;
  }
  // Codes are parsed as hexadecimal and kept as a set, so "12" means 0x12.
  EXPECT_EQ(faults.silent, (std::set<unsigned>{0x0B, 0x12}));
  EXPECT_TRUE(faults.wrongEchoAll);
  // The sum checks all five numeric faults in one expectation; a wrong one shows only as a wrong
  // total.
  EXPECT_EQ(faults.badChecksumEvery + faults.strayBytes + faults.delayMs + faults.splitBytes +
                faults.closeAfter,
            4u + 3 + 250 + 8 + 10);
  // Clearing the silent set alone leaves the other faults; "fault off" then resets the rest.
  EXPECT_TRUE(Run("fault silent off").ok);
  EXPECT_TRUE(faults.silent.empty());
  EXPECT_TRUE(Run("fault off").ok);
  EXPECT_FALSE(faults.wrongEchoAll);
  EXPECT_EQ(faults.delayMs, 0u);
}

TEST_F(SimCommands, TextGoesOnTheWireInWindows1252) {
  EXPECT_TRUE(Run("model P").ok);
  // The command text is UTF-8; on the wire ã becomes 0xE3, ç 0xE7 and € 0x80, their Windows-1252
  // codes.
  EXPECT_TRUE(Run("partner Posto São João").ok);
  EXPECT_TRUE(Run("pellion 9 Ação €").ok);
  EXPECT_TRUE(Run("login").ok);
  const std::string answer = Ask("36");
  EXPECT_NE(answer.find(";Posto S\xE3o Jo\xE3o;"), std::string::npos);
  EXPECT_NE(answer.find(";A\xE7\xE3o \x80;"), std::string::npos);
}

TEST_F(SimCommands, TheExampleScenarioLoads) {
  std::ifstream in(std::string(ZMR_SCENARIOS_DIR) + "/training.scn");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that failed to open yields empty text, which would otherwise load as an empty scenario
  // and pass.
  ASSERT_FALSE(text.empty());
  const CommandResult r = RunScenario(device, faults, text, 0);
  EXPECT_TRUE(r.ok) << r.text;
  EXPECT_EQ(device.storedFuelings(), 3);
  EXPECT_TRUE(device.autoSell());
}

}  // namespace
}  // namespace zsim
