// The information answers against the shared fixtures, and how they follow the device's state.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "device.h"
#include "frame.h"

namespace zsim {
namespace {

// Reads the fixture in binary mode so the trailing CR survives. A missing file records a failure
// but still returns an empty string, so the comparisons that follow fail instead of crashing.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Position of the n-th ';' (from 1), as the console counts them.
size_t NthSeparator(const std::string& text, int n) {
  // npos marks "nothing found yet", so the first search starts at 0 and each later one starts just
  // past the previous hit. With "a;b;c" and n = 2 the hits are 1, then 3. If there are fewer than
  // n separators, the result is npos.
  size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = text.find(';', at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) break;
  }
  return at;
}

// Splits a packed firmware number into its two parts. For example, 805 gives major 8 and minor 5,
// and 507 gives 5 and 7.
Device At(int firmware) {
  Device d;
  d.identity.firmwareMajor = firmware / 100;
  d.identity.firmwareMinor = firmware % 100;
  return d;
}

TEST(SimInformation, DefaultAnswersEqualTheFixtures) {
  for (int firmware : {507, 608, 805}) {
    char name[40];
    // %02d pads both parts, so 805 becomes "zelmarion_08.05.answer", matching the fixture file
    // names.
    std::snprintf(name, sizeof name, "zelmarion_%02d.%02d.answer", firmware / 100, firmware % 100);
    Device d = At(firmware);
    // AnswerFrame wraps the payload in the full frame so it can be compared byte for byte with the
    // stored file.
    EXPECT_EQ(AnswerFrame(*d.answer("12", 0)), Fixture(name)) << name;
  }
  Device pellion;
  pellion.identity.model = 'P';
  EXPECT_EQ(AnswerFrame(*pellion.answer("36", 0)), Fixture("pellion_36.answer"));
}

TEST(SimInformation, FixturesAreSoundFramesWithTheDocumentedFields) {
  struct Field {
    const char* file;
    size_t at;
    const char* text;
  } fields[] = {
      {"zelmarion_05.07.answer", 16, "05.07"},
      {"zelmarion_05.07.answer", 93, "192.168.001.100;00/00/00 E D F 00000000"},
      {"zelmarion_05.07.answer", 135, "Z"},
      {"zelmarion_05.07.answer", 190, "03 BS"},
      {"zelmarion_06.08.answer", 16, "06.08"},
      {"zelmarion_06.08.answer", 195, ";A956"},
      {"zelmarion_08.05.answer", 16, "08.05"},
      {"zelmarion_08.05.answer", 195, ";A956Z000;192.168.001.200;02001;1;0;034.095.187.012;01883;F"},
  };
  // Each entry compares only as many bytes as the expected text holds, starting at the frame
  // offset.
  for (const Field& f : fields) EXPECT_EQ(Fixture(f.file).substr(f.at, std::string(f.text).size()), f.text) << f.file << " @" << f.at;

  for (const char* name : {"zelmarion_05.07.answer", "zelmarion_06.08.answer",
                           "zelmarion_08.05.answer", "pellion_36.answer"}) {
    const std::string frame = Fixture(name);
    ASSERT_GT(frame.size(), 9u) << name;
    // Frame layout is ">!", four hex length digits at offset 2, the payload, two checksum digits
    // and CR, so the total is n + 9. The checksum covers n + 5 bytes: '!', the length digits and
    // the payload.
    const size_t n = std::stoul(frame.substr(2, 4), nullptr, 16);
    EXPECT_EQ(frame.size(), n + 9) << name;
    EXPECT_EQ(frame.back(), '\r') << name;
    EXPECT_EQ(frame.substr(frame.size() - 3, 2), Hex2(ByteSum(frame.substr(1, n + 5)))) << name;
  }
  // Only one ';' before the power-source field, and the ninth ';' before the MQTT state.
  const std::string latest = Fixture("zelmarion_08.05.answer");
  EXPECT_EQ(NthSeparator(latest, 1), 108u);
  EXPECT_EQ(NthSeparator(latest, 2), 195u);
  EXPECT_EQ(latest.substr(NthSeparator(latest, 7) + 1, 15), "034.095.187.012");
  EXPECT_EQ(latest.substr(NthSeparator(latest, 9) + 1, 1), "F");
}

TEST(SimInformation, TheSemicolonFieldsGrowWithTheFirmware) {
  struct Case {
    int firmware;
    const char* tail;  // everything from the second ';'
  } cases[] = {
      {603, ""},
      {604, ";A956"},
      {701, ";A956Z"},
      {800, ";A956Z0"},
      {802, ";A956Z000"},
      {803, ";A956Z000;192.168.001.200;02001;1;0;034.095.187.012;01883;F"},
  };
  for (const Case& c : cases) {
    Device d = At(c.firmware);
    const std::string payload = *d.answer("12", 0);
    // Payload offset 189 is frame offset 195 (the frame adds six leading bytes), which is the
    // second ';' checked above. At 603 the tail is empty, so the payload ends exactly there.
    EXPECT_EQ(payload.substr(189), c.tail) << c.firmware;
  }
}

TEST(SimInformation, FollowsLoginLockSwitchesAndModel) {
  Device d = At(805);
  d.identity.certificateDate = "30/06/27";
  d.login();
  EXPECT_EQ(d.answer("215A", 0), "2100");  // lock the device to this user's certificate
  EXPECT_EQ(d.answer("1CA2", 0), "1C00");  // emulate CBC
  EXPECT_EQ(d.answer("1CB7", 0), "1C00");  // price selection by identifier on
  EXPECT_EQ(d.answer("1CB4", 0), "1C00");  // meter reconciliation on
  d.identity.dhcp = true;
  std::string frame = AnswerFrame(*d.answer("12", 0));
  // Frame offset 109 is just past the first ';' at 108. It holds the certificate date set above,
  // followed by the letters that follow the switches.
  EXPECT_EQ(frame.substr(109, 23), "30/06/27 D C T 00012345");
  // Offset 196 is just past the second ';'. The default fixture has "A956Z000" here.
  EXPECT_EQ(frame.substr(196, 8), "A956Z011");
  EXPECT_EQ(d.answer("1CD0", 0), "1C00");  // DHCP off
  // Offset 118 is the letter after the date, which is "D" while DHCP is on.
  EXPECT_EQ(AnswerFrame(*d.answer("12", 0)).substr(118, 1), "E");

  d.identity.model = 'H';  // the H4 board
  frame = AnswerFrame(*d.answer("12", 0));
  // Offset 135 holds the model letter, the same place where the 05.07 fixture shows "Z".
  EXPECT_EQ(frame.substr(135, 1), "H");
  // Offset 190 is where the 05.07 fixture shows "03".
  EXPECT_EQ(frame.substr(190, 2), "01");
  EXPECT_EQ(frame.substr(200, 1), "H");
  EXPECT_EQ(d.answer("36", 0), "361E");  // only the other model answers 0x36
}

TEST(SimInformation, PellionReportsPartnerAndLockInItsFields) {
  Device d;
  d.identity.model = 'P';
  d.identity.partner = "Jos\xE9 Posto";  // Windows-1252, as on the wire
  d.login();
  d.lock("12345678");
  const std::string payload = *d.answer("36", 0);
  EXPECT_NE(payload.find(";CERT;Jos\xE9 Posto;N;"), std::string::npos);
  d.logout();
  d.unlock();
  const std::string after = *d.answer("36", 0);
  // After logout and unlock, the last ten bytes of the answer are the certificate field, "-" and
  // "L".
  EXPECT_EQ(after.substr(after.size() - 10), ";CERT;-;L;");
  // The 0x12 answer also carries the model letter at offset 135.
  EXPECT_EQ(AnswerFrame(*d.answer("12", 0)).substr(135, 1), "P");
}

}  // namespace
}  // namespace zsim
