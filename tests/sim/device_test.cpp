// The device model on injected time: every answer is read back at the positions the console
// decodes, so that a field in the wrong place fails here.
#include "device.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame.h"

namespace zsim {
namespace {

// 15/12/2026 09:05:07 local time, a Tuesday.
std::time_t FixedWallClock() {
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give December 2026; tm_isdst -1 lets
  // mktime decide daylight saving.
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct DeviceTest : ::testing::Test {
  // The device reads the calendar through wallClock, so a test moves it by changing wall.
  DeviceTest() { d.wallClock = [this] { return wall; }; }

  // A missing answer fails the test here and comes back as an empty string, so the caller's
  // comparison fails too.
  std::string Ask(const std::string& payload, uint64_t nowMs = 0) {
    auto a = d.answer(payload, nowMs);
    EXPECT_TRUE(a.has_value()) << payload;
    return a.value_or("");
  }
  // The answer as the console sees it: frame positions, 0 being '>'.
  std::string Frame(const std::string& payload, uint64_t nowMs = 0) {
    return AnswerFrame(Ask(payload, nowMs));
  }

  Device d{7};
  std::time_t wall = FixedWallClock();
};

using SimDevice = DeviceTest;

TEST_F(SimDevice, StatusAndViewOfTheDefaultStation) {
  EXPECT_EQ(Ask("01"), "01LLLLLLLL");
  const std::string view = Ask("28");
  // The view is the two-character echo followed by one 24-character record per nozzle of the
  // eight-nozzle default station.
  ASSERT_EQ(view.size(), 2u + 8 * 24);
  EXPECT_EQ(view.substr(2, 24), "01000000" + std::string(16, '0'));
  EXPECT_EQ(view.substr(2 + 7 * 24, 2), "08");
}

TEST_F(SimDevice, StatusLettersCoverGapsAndEveryState) {
  // E and C are reached only after A at an earlier time, so each of those nozzles is set twice in
  // order.
  d.removeNozzle(2);
  ASSERT_TRUE(d.setNozzleState(3, 'B', 0));
  ASSERT_TRUE(d.setNozzleState(4, 'F', 0));
  ASSERT_TRUE(d.setNozzleState(5, 'A', 0));
  ASSERT_TRUE(d.setNozzleState(5, 'E', 100));
  ASSERT_TRUE(d.setNozzleState(6, 'P', 0));
  ASSERT_TRUE(d.setNozzleState(7, 'A', 0));
  ASSERT_TRUE(d.setNozzleState(7, 'C', 100));
  // One letter per nozzle 1 to 8: the removed nozzle 2 shows N and the untouched nozzle 8 keeps L.
  EXPECT_EQ(Ask("01"), "01LNBFEPCL");
  // A removed nozzle and an unknown letter are both refused.
  EXPECT_FALSE(d.setNozzleState(2, 'L', 0));
  EXPECT_FALSE(d.setNozzleState(1, 'X', 0));
}

TEST_F(SimDevice, AFuelingGrowsInTheViewAndIsStoredWhenItEnds) {
  ASSERT_TRUE(d.setNozzleState(3, 'A', 1000));
  auto value = [&](uint64_t now) {
    const std::string v = Ask("28", now);
    return std::stoi(v.substr(2 + 2 * 24 + 2, 6));  // nozzle 3: 4 + 2 digits of value
  };
  // The amount grows with the time since fuelling began at 1000 ms, so the reading at 6000 exceeds
  // the one at 2000.
  const int early = value(2000);
  const int later = value(6000);
  EXPECT_GT(early, 0);
  EXPECT_GT(later, early);
  EXPECT_EQ(d.storedFuelings(), 0);
  // Only the change to C stores the sale; until then the memory stays empty.
  ASSERT_TRUE(d.setNozzleState(3, 'C', 6000));
  EXPECT_EQ(d.storedFuelings(), 1);
  EXPECT_EQ(value(60000), later);  // a finished sale keeps showing its amount
  ASSERT_TRUE(d.setNozzleState(3, 'L', 61000));
  EXPECT_EQ(value(61000), 0);
}

TEST_F(SimDevice, FuelingRecordFieldsSitWhereTheConsoleReadsThem) {
  d.identity.firmwareMajor = 8;
  // Reg counts from the memory start, so the first stored fueling shows 000041.
  ASSERT_TRUE(d.setMemoryStart(41));
  ASSERT_TRUE(d.storeFueling(3, 12'500, "ABCD1234"));  // 12,500 l at 3,999
  struct Field {
    const char* name;
    size_t shortAt, longAt, shortLen, longLen;
    const char* shortText;
    const char* longText;
  } fields[] = {
      {"Reg", 8, 9, 6, 6, "000041", "000041"},
      {"Bico", 14, 15, 2, 2, "03", "03"},
      {"Total", 20, 21, 6, 8, "004998", "00004998"},  // 12,5 x 3,999 = 49,98
      {"Volume", 26, 29, 6, 8, "012500", "00012500"},
      {"Preço", 32, 37, 4, 6, "3999", "003999"},
      {"C.V.", 36, 43, 3, 3, "233", "233"},
      {"Tempo", 39, 46, 4, 4, "0025", "0025"},
      {"Data", 43, 50, 6, 6, "151226", "151226"},
      {"Hora", 49, 56, 4, 4, "0905", "0905"},
      {"Enc Inicial", 53, 62, 10, 10, "0001370368", "0001370368"},
      {"Enc Final", 63, 72, 10, 10, "0001371618", "0001371618"},
      {"ID Frentista", 73, 82, 16, 16, "0000000000000000", "0000000000000000"},
      {"ID Cliente", 89, 98, 16, 16, "00000000ABCD1234", "00000000ABCD1234"},
      {"Odômetro", 105, 114, 8, 8, "00000000", "00000000"},
  };
  const std::string shortForm = Frame("02");
  // "02A1" asks for the long form, whose fields sit further right and are partly wider than in the
  // short form.
  const std::string longForm = Frame("02A1");
  EXPECT_EQ(shortForm.size(), 113u + 3);  // data ends at position 112, then checksum and CR
  EXPECT_EQ(longForm.size(), 124u + 3);   // the long form ends with the integrity field
  EXPECT_EQ(longForm.substr(122, 2), "00");
  // Total is 12,5 x 3,999 = 49,9875 shown as 49,98, dropping digits past the cents; the totaliser
  // advances 1371618 - 1370368 = 1250, the same 12,50 l in two decimals; date 151226 and time 0905
  // come from the fixed clock.
  for (const Field& f : fields) {
    EXPECT_EQ(shortForm.substr(f.shortAt, f.shortLen), f.shortText) << f.name;
    EXPECT_EQ(longForm.substr(f.longAt, f.longLen), f.longText) << f.name;
  }
}

TEST_F(SimDevice, ThreeFuelingsAreReadThenTheMemoryIsEmpty) {
  for (int n : {1, 2, 3}) ASSERT_TRUE(d.storeFueling(n, 5000, ""));
  std::vector<std::string> regs;
  for (int i = 0; i < 3; ++i) {
    const std::string f = Ask("02A1");
    ASSERT_GT(f.size(), 4u);
    // In the long-form payload Reg starts at offset 3, with the nozzle at offset 9.
    regs.push_back(f.substr(3, 6));
    EXPECT_EQ(f.substr(9, 2), "0" + std::to_string(i + 1));
    EXPECT_EQ(Ask("06"), "06" + std::string("00000") + std::to_string(i + 1));  // Reg + 1
  }
  EXPECT_EQ(regs, (std::vector<std::string>{"000000", "000001", "000002"}));
  EXPECT_EQ(Ask("02"), "02");    // the empty memory: the bare echo
  EXPECT_EQ(Ask("06"), "06000003");  // nothing to skip
  // The two six-digit pointers are the next Reg to read and the next to write; both at 3 means
  // nothing is left.
  EXPECT_EQ(Ask("050006"), "050006000003000003");
}

TEST_F(SimDevice, PointersWrapAfter9999AndCanBeMoved) {
  ASSERT_TRUE(d.setMemoryStart(9999));
  ASSERT_TRUE(d.storeFueling(1, 1000, ""));
  ASSERT_TRUE(d.storeFueling(2, 1000, ""));
  // Storing at 9999 then at 0 leaves the read pointer at 9999 and the write pointer wrapped to 1.
  EXPECT_EQ(Ask("050006"), "050006009999000001");
  EXPECT_EQ(Ask("02").substr(2, 6), "009999");
  EXPECT_EQ(Ask("06"), "06000000");  // the console reads 0 - 1 as 9999: no mismatch warning
  EXPECT_EQ(Ask("02").substr(2, 6), "000000");
  EXPECT_EQ(Ask("06"), "06000001");
  EXPECT_EQ(Ask("02"), "02");

  // Back to a fueling already read: it is read again.
  EXPECT_EQ(Ask("1CD300999901"), "1C00");
  EXPECT_EQ(Ask("02").substr(2, 6), "009999");
  EXPECT_EQ(Ask("1CD300500001"), "1C1C");  // never written
  EXPECT_EQ(Ask("1CD300999903"), "1C1C");  // no such port
  EXPECT_EQ(Ask("1CD3009999"), "1C1C");
  // Synchronising leaves only new fuelings to read.
  EXPECT_EQ(Ask("1CE0"), "1C00");
  EXPECT_EQ(Ask("02"), "02");
}

TEST_F(SimDevice, NozzleModesChangeTheStateAsTheDeviceDoes) {
  struct Case {
    char before;
    const char* mode;
    const char* answer;
    char after;
  } cases[] = {
      {'B', "01", "1300", 'L'}, {'C', "01", "1300", 'L'}, {'A', "01", "1318", 'A'},
      {'L', "02", "1300", 'P'}, {'E', "02", "1300", 'A'}, {'A', "02", "1318", 'A'},
      {'L', "03", "1300", 'B'}, {'E', "03", "1318", 'E'}, {'A', "04", "1300", 'C'},
      {'E', "04", "1300", 'C'}, {'L', "04", "1319", 'L'}, {'A', "05", "1300", 'E'},
      {'P', "05", "1319", 'P'}, {'F', "01", "1315", 'F'}, {'L', "06", "1300", 'L'},
      {'L', "11", "1300", 'L'}, {'L', "09", "1319", 'L'},
  };
  // Each case uses a fresh device and nozzle 4, so no state leaks between cases; 1300 applies the
  // mode, and every other code leaves the state as it was.
  for (const Case& c : cases) {
    Device dev(1);
    dev.wallClock = [this] { return wall; };
    // E can only follow A, so that case passes through A first.
    if (c.before == 'E') dev.setNozzleState(4, 'A', 0);
    ASSERT_TRUE(dev.setNozzleState(4, c.before, 0));
    EXPECT_EQ(dev.answer(std::string("1304") + c.mode, 1000), c.answer) << c.before << c.mode;
    EXPECT_EQ(dev.nozzle(4)->state, c.after) << c.before << c.mode;
  }
  // 17 answers an unknown nozzle, 1C a command cut short.
  EXPECT_EQ(Ask("135001"), "1317");  // no nozzle 50
  EXPECT_EQ(Ask("1304"), "131C");
}

TEST_F(SimDevice, AutoSellRunsTheWholeCycleFromTheSeed) {
  // run polls for ten simulated minutes and returns the letters nozzle 1 passed through and every
  // fueling left in memory; pollEveryMs sets how often the console asks.
  auto run = [this](uint64_t seed, uint64_t pollEveryMs = 100) {
    Device dev(seed);
    dev.wallClock = [this] { return wall; };
    dev.setAutoSell(true, 0);
    std::string trail;  // the letters nozzle 1 went through
    char last = 0;
    bool grew = false;
    int previous = -1;
    for (uint64_t now = 0; now <= 600'000; now += pollEveryMs) {
      const std::string status = *dev.answer("01", now);
      // The assignment updates last before appending, so trail gains a letter only when the status
      // changes.
      if (status[2] != last) trail += last = status[2];
      if (last == 'A') {
        // Offset 4 skips the echo and nozzle 1's two-digit number in the view.
        const int value = std::stoi(dev.answer("28", now)->substr(4, 6));
        grew = grew || (previous >= 0 && value > previous);
        previous = value;
      } else {
        previous = -1;
      }
    }
    std::string memory;
    // The memory is drained by asking 02 until only the echo comes back, skipping each record with
    // 06.
    for (std::string f; (f = *dev.answer("02", 600'000)) != "02"; dev.answer("06", 600'000)) memory += f;
    EXPECT_TRUE(grew);
    return std::make_pair(trail, memory);
  };
  const auto [trail, memory] = run(11);
  ASSERT_GE(trail.size(), 9u);
  EXPECT_EQ(trail.substr(0, 9), "LPACLPACL");
  EXPECT_FALSE(memory.empty());
  EXPECT_EQ(run(11), std::make_pair(trail, memory));  // the same seed, the same day
  // Polling every 700 ms instead of 100 must leave the same fuelings, so the sales depend on the
  // seed and time, not on the polls.
  EXPECT_EQ(run(11, 700).second, memory);  // however often the console polls
  EXPECT_NE(run(12).second, memory);
}

TEST_F(SimDevice, CardsWaitUntilIncremented) {
  EXPECT_EQ(Ask("0C"), "0C");
  ASSERT_TRUE(d.queueCard("ABCD1234", 5));
  const std::string frame = Frame("0C");
  EXPECT_GT(frame.size(), 11u);
  // Frame positions 8 to 21 hold nozzle 05, the date 151226 and the time 090507 from the fixed
  // clock.
  EXPECT_EQ(frame.substr(8, 14), "05151226090507");  // nozzle, date, time
  EXPECT_EQ(frame.substr(22, 16), "00000000ABCD1234");
  EXPECT_EQ(Ask("0C").substr(16), "00000000ABCD1234");  // still there until incremented
  // 18 removes the card, so the next 0C is empty; 18 on an empty queue still answers 1800.
  EXPECT_EQ(Ask("18"), "1800");
  EXPECT_EQ(Ask("0C"), "0C");
  EXPECT_EQ(Ask("18"), "1800");
}

TEST_F(SimDevice, CalendarFollowsTheHostClockAndCanBeSet) {
  // The answer is the echo, then yy mm dd, weekday, hh mm ss: 26 12 15 03 09 05 07.
  EXPECT_EQ(Ask("0B"), "0B26121503090507");  // weekday 03: Tuesday, Sunday being 01
  // Sets 29 February 2024, weekday 07, 23:59:59; the calendar then runs on with the host clock
  // from there.
  EXPECT_EQ(Ask("0A24022907235959"), "0A00");
  wall += 2;
  EXPECT_EQ(Ask("0B"), "0B24030106000001");  // two seconds later: Friday 1 March 2024
  // Thirteen digits, fifteen digits, month 13 and hour 25 are each refused with 1C.
  for (const char* bad : {"0A2413010100000", "0A241301010000000", "0A24130101000000", "0A24010101250000"}) {
    EXPECT_EQ(Ask(bad), "0A1C") << bad;
  }
}

TEST_F(SimDevice, NozzleInformationAndPriceReads) {
  struct Case {
    int firmware;
    const char* command;
    const char* answer;
  } cases[] = {
      // nozzle, sub-code, volume totaliser (8+2), money totaliser (8+2), prices
      {805, "050308", "050308" "0001370368" "0005480101" "003999" "003999" "003999"},
      {805, "050304", "050304" "0001370368" "0005480101" "003999"},
      {608, "050304", "050304" "0001370368" "0005480101" "3999"},
      {805, "050307", "050307" "003999" "003999" "003999"},
      {608, "050303", "0503033999"},
      {805, "050303", "050303003999"},
      {805, "055008", "05500817"},  // no nozzle 50
      {805, "050399", "0503991E"},
      {805, "0503", "051C"},
  };
  for (const Case& c : cases) {
    // 805 gives firmware 8.05 and 608 gives 6.08, which switch prices between six and four digits;
    // the last case leaves d at 8.05 for the frame read below.
    d.identity.firmwareMajor = c.firmware / 100;
    d.identity.firmwareMinor = c.firmware % 100;
    EXPECT_EQ(Ask(c.command), c.answer) << c.firmware << " " << c.command;
  }
  // Frame positions of the nozzle information window: 12-21, 22-31, 32-37, 38-43, 44-49.
  const std::string frame = Frame("050308");
  EXPECT_EQ(frame.substr(12, 10), "0001370368");
  EXPECT_EQ(frame.substr(44, 6), "003999");
}

TEST_F(SimDevice, PricesAndPresets) {
  EXPECT_EQ(Ask("32071000459"), "3200");  // nozzle 07, level 1, 0,459
  // Only level 1 of nozzle 7 changed; levels 0 and 2 keep 003999.
  EXPECT_EQ(Ask("050707").substr(6), "003999000459003999");
  EXPECT_EQ(Ask("0707001234"), "0700");  // price of level 0, 6 digits
  EXPECT_EQ(Ask("07071234"), "0700");    // the same in 4 digits (firmware 6.08 and older)
  EXPECT_EQ(Ask("050707").substr(6, 6), "001234");
  // With nozzle 2 fuelling, commands 31 and 09 refuse it with 18.
  d.setNozzleState(2, 'A', 0);
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"3203200000", "321C"},       // level 3 does not exist
      {"32991000459", "3217"},      {"3207", "321C"},
      {"0703001234", "0700"},       {"07990012", "0717"},        {"0703", "071C"},
      {"31030000255000", "3100"},   {"310200002500", "3118"},  // nozzle 2 is fuelling
      {"31990000255000", "3117"},   {"310300002590", "311C"},  // kind 9
      {"09030005000030", "0900"},   {"090200050001", "0918"},    {"0903", "091C"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.command), c.answer) << c.command;
}

TEST_F(SimDevice, DiagnosticsMapsAndConfigurationFollowTheStation) {
  const std::string diag = Frame("1B5A");
  // Ten frame characters, then 48 slots of five characters each, then checksum and CR.
  ASSERT_EQ(diag.size(), 10u + 48 * 5 + 3);
  EXPECT_EQ(diag.substr(10, 5), "R0001");  // slot 0: cable, idle, protocol 01
  EXPECT_EQ(diag.substr(10 + 4 * 5, 5), "00000");  // slot 4: nothing configured

  // Mode 11 moves nozzle 3's slot to radio, so diagnostics slot 1 turns lower-case; later state
  // changes of nozzles 4 and 3 show in the same slot.
  EXPECT_EQ(Ask("130311"), "1300");  // nozzle 3 (slot 1) over radio
  d.setNozzleState(4, 'A', 0);
  EXPECT_EQ(Frame("1B5A").substr(15, 5), "r0201");
  const std::string radio = Frame("25");
  EXPECT_EQ(radio.substr(8, 3), "000");
  EXPECT_EQ(radio.substr(11, 3), "rCE");  // slot 1: quality C, signal E
  d.setNozzleState(3, 'F', 0);
  EXPECT_EQ(Frame("1B5A").substr(15, 5), "f0501");

  const std::string map1 = Frame("1B5B");
  // Map 1 holds 16 entries of 8 digits; each slot lists its nozzle numbers in pairs, zero-filled.
  ASSERT_EQ(map1.size(), 10u + 16 * 8 + 3);
  EXPECT_EQ(map1.substr(10, 32), "01020000" "03040000" "05060000" "07080000");
  EXPECT_EQ(Ask("1B5C"), "1B5C" + std::string(16 * 8, '0'));

  // Slot 21 (channel 2, letter B, address 2) is empty; slot 0 holds nozzles 1 and 2.
  EXPECT_EQ(Ask("1A02B2"), "1A0000" "02" "B2" "000" "A0000000" "B0000000" "C0000000" "D0000000");
  EXPECT_EQ(Ask("1A01A1"), "1A0101" "01" "A1" "233" "A0010101" "B0020202" "C0000000" "D0000000");
  // 1D adds an identification reader, appended as R150120 to the slot answer; 1E removes it again,
  // back to 45 characters.
  EXPECT_EQ(Ask("1D01A1150120"), "1D00");  // identification reader on slot 0
  EXPECT_EQ(Ask("1A01A1").substr(45), "R150120");
  EXPECT_EQ(Frame("1B5E").substr(10, 10), "R0015" "00000");
  EXPECT_EQ(Ask("1E01A1"), "1E00");
  EXPECT_EQ(Ask("1A01A1").size(), 45u);
  // Each malformed or out-of-range slot command answers its echo and 1C.
  for (const char* bad : {"1A01E1", "1A04A1", "1A01A5", "1A1A1", "1D01A11501", "1E05A1"}) {
    EXPECT_EQ(Ask(bad).substr(2), "1C") << bad;
  }

  const std::string cpi = Ask("290000");
  ASSERT_EQ(cpi.size(), 6u + 48 * 4);
  // Nozzles 1 to 3 give 0100, 0201 and 0302; the fifth entry reads 0099.
  EXPECT_EQ(cpi.substr(6, 12), "0100" "0201" "0302");
  EXPECT_EQ(cpi.substr(6 + 4 * 4, 4), "0099");
  EXPECT_EQ(Ask("290100").substr(6, 8), "1200" "1200");
}

TEST_F(SimDevice, UserAndMenuCommandsAnswerWithTheirResultCodes) {
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"1C5A", "1C00"}, {"1C5B", "1C00"}, {"1CAD", "1C00"}, {"1CA8", "1C00"}, {"1CA9", "1C00"},
      {"1CB3", "1C00"}, {"1CD0", "1C00"}, {"1CFF", "1C1E"}, {"1C", "1C1C"},   {"1CZZ", "1C1C"},
      {"1D01A1150120", "1D00"}, {"1E01A1", "1E00"}, {"1E01A9", "1E1C"},
      {"1905060708", "191C"},   {"190599", "1917"},
      {"235A0070000001234", "2300"}, {"235B0070000000010", "2300"}, {"235A0990000001234", "2317"},
      {"235D000C0A800C807D1", "2300"}, {"235C10010105", "231E"},
      {"20099", "2000"},  // nozzle 99 is not configured: already done
      {"20001", "2000"},  {"200", "201C"},
      {"33" "1\"srv.example.com\"", "3300"}, {"332", "330\"srv.example.com\""},
      {"333\"x", "331C"}, {"334", "33A\"\""}, {"339", "331E"},
      {"35segredo", "3500"}, {"35", "351C"},
      {"5F", "5F1E"},  // a code the device does not know: echo and 'E'
      {"16", "1600"},  // clear configuration: the station is gone
      {"01", "01"},
  };
  // The cases run in order on one device: 16 clears the configuration, so the final 01 answers
  // only its echo.
  for (const Case& c : cases) EXPECT_EQ(Ask(c.command), c.answer) << c.command;
  // An empty, non-hexadecimal or one-character payload gets no answer at all, not an error code.
  EXPECT_FALSE(d.answer("", 0).has_value());
  EXPECT_FALSE(d.answer("X1", 0).has_value());
  EXPECT_FALSE(d.answer("1", 0).has_value());
}

TEST_F(SimDevice, InvertingSwapsTheNozzleNumbersBetweenPositions) {
  // 19 01 07 swaps nozzle numbers 1 and 7, so map 1 now starts with 07 and shows 01 where 07 was.
  EXPECT_EQ(Ask("190107"), "1900");
  EXPECT_EQ(Ask("1B5B").substr(4, 32), "07020000" "03040000" "05060000" "01080000");
  // Each number takes its tank and fuel along.
  EXPECT_EQ(Ask("1A01A1").substr(13, 8), "A0070319");
  EXPECT_EQ(Ask("1A01A4").substr(13, 8), "A0010101");
  EXPECT_EQ(Ask("190199"), "1917");
}

TEST_F(SimDevice, SettingsWrittenAreReadBack) {
  // Tank gauge server 192.168.12.200 port 2001 (0x07D1), MQTT server 10.0.0.1 port 443.
  EXPECT_EQ(Ask("235D000C0A80CC807D1"), "2300");
  EXPECT_EQ(Ask("235F0000A00000101BB"), "2300");
  // The same write one digit short, or with 111 in place of 000, is refused with 1C.
  EXPECT_EQ(Ask("235D000C0A80CC807D"), "231C");
  EXPECT_EQ(Ask("235D111C0A80CC807D1"), "231C");
  const std::string info = Ask("12");
  // Written addresses read back in decimal with three-digit octets, ports in five digits.
  EXPECT_NE(info.find(";192.168.012.200;02001;1;0;010.000.000.001;00443;F"), std::string::npos);
  // The volume totaliser written for nozzle 7.
  EXPECT_EQ(Ask("235A0070000001234"), "2300");
  EXPECT_EQ(Ask("050708").substr(6, 10), "0000001234");
}

}  // namespace
}  // namespace zsim

namespace zsim {
namespace {

// Loads a 256-byte certificate body in the sixteen blocks the console sends; byte i is i + salt.
void LoadCertificate(Device& d, int salt, int blocks = 16) {
  // Block b goes to offset 16*b as two hexadecimal digits, then 16 byte values; fewer blocks leave
  // the tail unsent, and another salt gives another body.
  for (int b = 0; b < blocks; ++b) {
    std::string payload = "22" + Hex2(static_cast<unsigned>(16 * b));
    for (int i = 0; i < 16; ++i) payload += Hex2(static_cast<unsigned>(16 * b + i + salt) & 0xFF);
    ASSERT_EQ(d.answer(payload, 0), "2200") << payload;
  }
}

// The 23 characters from frame position 109 hold the certificate date, three single letters and an
// eight-digit number.
std::string CertificateFields(Device& d) { return AnswerFrame(*d.answer("12", 0)).substr(109, 23); }

TEST(SimCertificate, LoginShowsInTheInformationAndLogoffClearsIt) {
  Device d;
  EXPECT_EQ(CertificateFields(d), "00/00/00 E D F 00000000");
  LoadCertificate(d, 1);
  EXPECT_EQ(d.answer("215B", 0), "2100");
  EXPECT_EQ(CertificateFields(d), "31/12/30 E D F 00000000");
  // Logoff: one block of 'U' at offset 0, then 21 5D.
  ASSERT_EQ(d.answer("2200" + std::string(32, '5'), 0), "2200");
  EXPECT_EQ(d.answer("215D", 0), "2100");
  EXPECT_EQ(CertificateFields(d), "00/00/00 E D F 00000000");
}

TEST(SimCertificate, BadCertificatesAreRefusedWithTheCertificateCode) {
  struct Case {
    const char* why;
    std::function<void(Device&)> load;
  } cases[] = {
      {"nothing loaded", [](Device&) {}},
      {"a block missing", [](Device& d) { LoadCertificate(d, 1, 15); }},
      {"an erased body", [](Device& d) {
         for (int b = 0; b < 16; ++b) d.answer("22" + Hex2(static_cast<unsigned>(16 * b)) + std::string(32, '5'), 0);
       }},
      {"the device refuses every certificate", [](Device& d) {
         d.identity.refuseCertificates = true;
         LoadCertificate(d, 1);
       }},
      {"locked to another certificate", [](Device& d) {
         d.lock("87654321");
         LoadCertificate(d, 1);
       }},
  };
  // Each case starts from a fresh device; 215B must answer 1D and leave it logged out.
  for (const Case& c : cases) {
    Device d;
    c.load(d);
    EXPECT_EQ(d.answer("215B", 0), "211D") << c.why;
    EXPECT_FALSE(d.loggedIn()) << c.why;
  }
  Device d;
  // A missing block, a short block, a non-hexadecimal byte and a one-byte block each answer 1C.
  for (const char* bad : {"2208", "22000102", "2200" "0102030405060708090A0B0C0D0E0FXX", "2210" "00"}) {
    EXPECT_EQ(d.answer(bad, 0), "221C") << bad;
  }
  EXPECT_EQ(d.answer("2159", 0), "211E");
  // A password (the other model's text certificate) is enough to log in.
  EXPECT_EQ(d.answer("35chave", 0), "3500");
  EXPECT_EQ(d.answer("215B", 0), "2100");
}

TEST(SimCertificate, LockTiesTheDeviceToTheLoggedInCertificate) {
  Device d;
  EXPECT_EQ(d.answer("215A", 0), "211D");  // nobody logged in
  LoadCertificate(d, 1);
  ASSERT_EQ(d.answer("215B", 0), "2100");
  // 215A locks only once logged in; the fields then show T and 00012345 in place of F and zeros.
  EXPECT_EQ(d.answer("215A", 0), "2100");
  EXPECT_EQ(CertificateFields(d), "31/12/30 E D T 00012345");
  d.answer("215D", 0);
  LoadCertificate(d, 2);
  // While locked, a body loaded with another salt is refused, and the first one is accepted again.
  EXPECT_EQ(d.answer("215B", 0), "211D");
  LoadCertificate(d, 1);
  EXPECT_EQ(d.answer("215B", 0), "2100");
  // 215C undoes the lock, restoring F and zeros.
  EXPECT_EQ(d.answer("215C", 0), "2100");
  EXPECT_EQ(CertificateFields(d), "31/12/30 E D F 00000000");
}

}  // namespace
}  // namespace zsim
