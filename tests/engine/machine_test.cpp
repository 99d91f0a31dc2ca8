/*
 * Drives the concentrator state machine against a simulated device (TestStation) and checks which
 * payloads go out, in what order and with what timing. It also checks how wrong echoes, silence,
 * user requests, read-only mode and connection failures are handled. Connected routes every
 * outgoing payload to the station. Tests advance simulated time with run or runUntil, or call
 * RunConcentratorMachine directly to step one state at a time. Frames are read back from
 * links.sent, which records payload, frame and send time.
 */
#include "engine/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/user_commands.h"
#include "support/engine_harness.h"
#include "support/test_station.h"

namespace zmr {
namespace {

using test::EngineHarness;
using test::TestStation;

struct Connected : EngineHarness {
  TestStation station;
  Connected() {
    // Every payload the engine sends is answered by the station, whose fields (silent, wrongEcho,
    // certificateDate) change how it replies.
    links.device = [this](const std::string& p) { return station(p); };
  }
  void connectEthernet() {
    ConnectEthernet(c, "10.0.0.9", 1771);
    // Connecting counts as done once the first frame has gone out, within 2000 ms.
    ASSERT_TRUE(runUntil([&] { return !links.sent.empty(); }, 2000));
  }
  // The payloads sent from index `from` on.
  std::vector<std::string> payloadsFrom(size_t from) const {
    const auto all = links.payloads();
    // from is clamped to the number of payloads, so an index past the end gives an empty list
    // instead of an invalid range.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
};

std::vector<std::string> Take(const std::vector<std::string>& v, size_t n) {
  // Returns at most n leading elements; a shorter vector is returned whole.
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

TEST(ConcentratorMachine, NotLoggedInDevicePollsInformationCalendarServerAndStatus) {
  Connected h;
  h.connectEthernet();
  h.run(3000);
  using V = std::vector<std::string>;
  // Without a login the cycle is only information, calendar, server and status, repeated.
  EXPECT_EQ(Take(h.links.payloads(), 8), (V{"12", "0B", "332", "01", "12", "0B", "332", "01"}));
  // The four digits after the leading marker give the payload length: 0002 for 12 here, 0006 for
  // 130503 further down.
  EXPECT_EQ(h.links.sent[0].frame, ">?00021264");
  // The nozzle panel shows the device's eight free nozzles and nothing else.
  EXPECT_EQ(h.c.model.BEAK[0].picture, "SLIVRE");
  EXPECT_EQ(h.c.model.BEAK[7].hint, "Bico 8: Livre");
  // Only the first eight cells hold nozzles; cell index 8 shows the unconfigured picture.
  EXPECT_EQ(h.c.model.BEAK[8].picture, "SNCONFIG");
  // Engine ticks: 100 ms while connecting, 1 ms until the first calendar answer, then 10 ms.
  EXPECT_EQ(h.timers.engineIntervals, (std::vector<int>{100, 1, 10}));
}

TEST(ConcentratorMachine, LoggedInDeviceRunsTheWholeCycle) {
  Connected h;
  // A certificate date makes the station answer as a logged-in device, which adds the
  // configuration and wireless commands to the cycle.
  h.station.certificateDate = "31/12/27";
  h.connectEthernet();
  h.run(4000);
  using V = std::vector<std::string>;
  const V expected = {"12",     "0B",     "332",    "01",   "1B5A", "1CAD", "1A01A1", "1A01A2",
                      "28",     "1B5E",   "1B5B",   "1B5C", "1B5D", "25",   "12",     "0B",
                      "332",    "01",     "1B5A",   "28"};
  EXPECT_EQ(Take(h.links.payloads(), expected.size()), expected);
  // The wireless start-up goes out once per connection, its answer swallowed.
  const auto all = h.links.payloads();
  // 1CAD appears once in the whole run, not once per cycle.
  EXPECT_EQ(std::count(all.begin(), all.end(), "1CAD"), 1);
  // Configuration slots were read.
  EXPECT_EQ(h.c.ZMR.pumps[0].protocol, 0x01);
  EXPECT_EQ(h.c.ZMR.pumps[0].nozzles[1].number, 2);
  // Nozzle numbers come from the configuration answer as they are, so numbers above the nozzle
  // count, such as 100, are possible.
  EXPECT_EQ(h.c.ZMR.pumps[0].nozzles[2].number, 100);
  EXPECT_EQ(h.c.ZMR.pumps[1].configured, 1);
  EXPECT_EQ(h.c.ZMR.pumps[2].configured, 0);
}

TEST(ConcentratorMachine, CycleRestartsAfterTheIdleInterval) {
  for (int idle : {10, 5000}) {
    Connected h;
    h.connectEthernet();
    SetIdleInterval(h.c, idle);
    // Runs long enough for at least three information commands, so the gap can be measured after
    // the first cycle, which does extra work.
    h.run(2000 + static_cast<uint64_t>(idle) * 5);
    // Find two consecutive information commands and measure the gap between the status command
    // before the second and the second.
    const auto& sent = h.links.sent;
    std::vector<uint32_t> infos;
    for (const auto& f : sent) {
      if (f.payload == "12") infos.push_back(f.at);
    }
    ASSERT_GE(infos.size(), 3u) << idle;
    const uint32_t gap = infos[2] - infos[1];
    // Two pauses (before and after the wireless turn) plus four exchanges.
    EXPECT_GE(gap, static_cast<uint32_t>(2 * idle)) << idle;
    // For idle = 5000 the gap must be 10000 to 10300 ms; the extra 300 ms covers the exchanges
    // between the two pauses.
    EXPECT_LE(gap, static_cast<uint32_t>(2 * idle + 300)) << idle;
  }
}

TEST(ConcentratorMachine, CycleCostsOneTickPerCommandPlusThePause) {
  Connected h;
  h.station.certificateDate = "31/12/27";
  h.connectEthernet();
  h.run(3000);
  // Two whole cycles after the first (which also scans the configuration and starts the wireless).
  std::vector<uint64_t> starts;
  std::vector<size_t> index;
  for (size_t i = 0; i < h.links.sent.size(); ++i) {
    if (h.links.sent[i].payload == "12") {
      starts.push_back(h.links.sent[i].clock);
      index.push_back(i);
    }
  }
  ASSERT_GE(starts.size(), 4u);
  // Counts the frames sent between the third and fourth information commands. At 6 frames the
  // expected gap is 60 ms plus IdleInterval, with up to 10 ms of slack.
  const uint64_t commands = index[3] - index[2];
  const uint64_t bound = commands * 10 + h.c.ZMR.IdleInterval;
  EXPECT_GE(starts[3] - starts[2], bound);
  EXPECT_LE(starts[3] - starts[2], bound + 10);
}

TEST(ConcentratorMachine, SilentDeviceGetsFourStatusCommandsThenReconnects) {
  for (const bool serial : {false, true}) {
    Connected h;
    // The station ignores every status command, so only the status timeout drives the machine.
    h.station.silent.insert("01");
    if (serial) {
      ConnectSerial(h.c, false, 0);
    } else {
      h.connectEthernet();
    }
    ASSERT_TRUE(h.runUntil([&] { return !h.links.sent.empty(); }, 3000));
    ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Status'.") != std::string::npos; }, 10000));
    std::vector<uint32_t> sends;
    for (const auto& f : h.links.sent) {
      if (f.payload == "01") sends.push_back(f.at);
    }
    ASSERT_EQ(sends.size(), 4u) << serial;
    // Retries are spaced by the link's timeout: 500 ms on Ethernet, 1000 ms on serial, each with
    // up to 100 ms of slack.
    const uint32_t timeout = serial ? 1000 : 500;
    for (size_t i = 1; i < sends.size(); ++i) {
      EXPECT_GE(sends[i] - sends[i - 1], timeout) << serial;
      EXPECT_LE(sends[i] - sends[i - 1], timeout + 100) << serial;
    }
    EXPECT_NE(h.footer().find(" - Erro: ZelMarion não respondeu ao comando de 'Status'."),
              std::string::npos);
    EXPECT_EQ(h.c.model.footer.colour, Colour::Red);
    EXPECT_EQ(h.c.ZMR.state, State::Wait);
    // After the fourth miss the machine waits, then goes back to connecting instead of continuing
    // the cycle.
    EXPECT_EQ(h.c.ZMR.ReturnState, State::Connect);
    h.run(h.c.ZMR.IdleInterval + 100);
    EXPECT_NE(h.c.ZMR.state, State::Wait);
    // The footer message goes after 2500 ms.
    h.run(2600);
    EXPECT_EQ(h.footer(), "");
  }
}

TEST(ConcentratorMachine, WrongCalendarEchoIsReportedAndAskedAgainWithoutCounting) {
  Connected h;
  // The calendar command gets an answer echoing another command's header.
  h.station.wrongEcho["0B"] = "01LL";
  h.connectEthernet();
  ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Calendário") != std::string::npos; }, 3000));
  EXPECT_NE(h.footer().find("Erro: Cabeçalho do comando de 'Calendário' é inválido..."),
            std::string::npos);
  EXPECT_EQ(h.c.ZMR.state, State::Wait);
  EXPECT_EQ(h.c.ZMR.ReturnState, State::ReadCalendar);
  // A bad calendar header is reported and the command is sent again after the pause, without
  // counting a retry.
  EXPECT_EQ(h.c.ZMR.RetryCounter, 0);
  const size_t before = h.links.sent.size();
  h.run(h.c.ZMR.IdleInterval + 100);
  ASSERT_GT(h.links.sent.size(), before);
  EXPECT_EQ(h.links.sent[before].payload, "0B");
}

TEST(ConcentratorMachine, WrongInformationEchoCountsAttemptsThenGivesUp) {
  Connected h;
  h.connectEthernet();
  // Within the cycle: each wrong echo continues where the previous pause would have continued,
  // which is the information command again.
  ASSERT_TRUE(h.runUntil([&] { return h.c.ZMR.ReturnState == State::ReadInformation; }, 3000));
  h.station.wrongEcho["12"] = "0B00";
  const auto before = h.links.payloads();
  ASSERT_TRUE(
      h.runUntil([&] { return h.footer().find("Informações") != std::string::npos; }, 20000));
  const auto all = h.links.payloads();
  // Four transmissions in all, then the message and a reconnection.
  EXPECT_EQ(std::count(all.begin(), all.end(), "12") - std::count(before.begin(), before.end(), "12"),
            4);
  EXPECT_NE(h.footer().find("Erro: Cabeçalho do comando de 'Informações' é inválido..."),
            std::string::npos);
  EXPECT_EQ(h.c.ZMR.ReturnState, State::Connect);
}

TEST(ConcentratorMachine, WaitServesARequestBeforeItsPauseEnds) {
  Connected h;
  h.connectEthernet();
  // With a 5000 ms pause, a send within 30 ms shows that a request cuts the pause short.
  SetIdleInterval(h.c, 5000);
  ASSERT_TRUE(h.runUntil([&] { return h.c.ZMR.state == State::Wait; }, 3000));
  UserCommandRecord& u = h.c.ZMR.userCommand;
  u.userCommandCode = 0x13;
  u.userCommandPayload = {'0', '5', '0', '3'};
  u.userCommandLength = 4;
  u.userCommandLabel = "Modo Bloqueado";
  h.c.ZMR.RequestFlags |= Request::UserCommand;
  const size_t before = h.links.sent.size();
  h.run(30);
  ASSERT_GT(h.links.sent.size(), before);
  // The payload is the command code in hex followed by the stored payload bytes, up to
  // userCommandLength.
  EXPECT_EQ(h.links.sent[before].payload, "130503");
  EXPECT_EQ(h.links.sent[before].frame, ">?0006130503" + h.links.sent[before].frame.substr(12));
  // The result goes to the footer, blue for success; the command block is cleared.
  ASSERT_TRUE(h.runUntil([&] { return h.footer().find("Modo Bloqueado") != std::string::npos; }, 100));
  EXPECT_NE(h.footer().find("Configuração do usuário 'Modo Bloqueado': "), std::string::npos);
  EXPECT_EQ(h.c.model.footer.colour, Colour::Blue);
  EXPECT_EQ(u.userCommandCode, 0);
  EXPECT_EQ(u.userCommandLabel, "");
  // The traffic log shows the green header, the labelled line and the separator.
  const auto texts = h.log.texts();
  const auto line = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("[Modo Bloqueado]") != std::string::npos;
  });
  ASSERT_NE(line, texts.end());
  // The line just before the labelled entry is the header, and its first segment must be green.
  EXPECT_EQ(h.log.lines[static_cast<size_t>(line - texts.begin()) - 1][0].colour, LogColour::Green);
  // The separator is a log line of fifteen tab characters.
  EXPECT_TRUE(std::find(texts.begin(), texts.end(), std::string(15, '\t')) != texts.end());
}

TEST(ConcentratorMachine, RequestSetBeforeStatusIsServedFirst) {
  Connected h;
  h.connectEthernet();
  ASSERT_TRUE(h.runUntil([&] { return h.c.ZMR.state == State::ReadStatus; }, 3000));
  h.c.ZMR.userCommand.userCommandCode = 0x16;
  h.c.ZMR.userCommand.userCommandLabel = "Limpar Configuração";
  h.c.ZMR.RequestFlags |= Request::UserCommand;
  const size_t before = h.links.sent.size();
  // From ReadStatus, the first step only switches to the request's state.
  RunConcentratorMachine(h.c);  // the dispatch point: the request's state, nothing sent
  EXPECT_EQ(h.c.ZMR.state, State::UserCommand);
  EXPECT_EQ(h.links.sent.size(), before);
  RunConcentratorMachine(h.c);
  ASSERT_EQ(h.links.sent.size(), before + 1);
  EXPECT_EQ(h.links.sent.back().payload, "16");
}

TEST(ConcentratorMachine, DispatcherTakesTheFirstRequestInItsOrder) {
  Connected h;
  h.connectEthernet();
  ASSERT_TRUE(h.runUntil([&] { return h.c.ZMR.state == State::Wait; }, 3000));
  h.c.ZMR.userCommand.userCommandCode = 0x16;
  // Two requests at once: the user command is served first, the remote server read next, then
  // nothing is left.
  h.c.ZMR.RequestFlags |= Request::ReadRemoteServer | Request::UserCommand;
  h.c.ZMR.RetryCounter = 2;
  EXPECT_TRUE(RequestDispatcher(h.c));
  EXPECT_EQ(h.c.ZMR.state, State::UserCommand);
  // Dispatching a request resets the retry count and clears that request's flag.
  EXPECT_EQ(h.c.ZMR.RetryCounter, 0);
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::UserCommand);
  EXPECT_TRUE(RequestDispatcher(h.c));
  EXPECT_EQ(h.c.ZMR.state, State::ReadRemoteServer);
  EXPECT_FALSE(RequestDispatcher(h.c));
}

TEST(ConcentratorMachine, ReadOnlyModeRefusesAllButTheReadingCommands) {
  struct Case {
    uint8_t code;
    const char* payload;
    bool sent;
  };
  // In read-only mode 0x13 and 0x1C are refused; 0x05, 0x17 and 0x27 go out.
  for (const Case k : {Case{0x13, "0301", false}, Case{0x05, "0307", true}, Case{0x17, "5C00", true},
                       Case{0x1C, "5A", false}, Case{0x27, "000001", true}}) {
    Connected h;
    h.connectEthernet();
    h.c.consoleState.AccessMode = Access::ReadOnly;
    ASSERT_TRUE(h.runUntil([&] { return h.c.ZMR.state == State::Wait; }, 3000));
    UserCommandRecord& u = h.c.ZMR.userCommand;
    u.userCommandCode = k.code;
    std::copy_n(k.payload, std::strlen(k.payload), u.userCommandPayload.begin());
    u.userCommandLength = static_cast<uint8_t>(std::strlen(k.payload));
    u.userCommandLabel = "Modo Livre";
    h.c.ZMR.RequestFlags |= Request::UserCommand;
    const size_t before = h.links.sent.size();
    RunConcentratorMachine(h.c);
    // Two steps: the first dispatches the request, the second sends it or refuses it.
    RunConcentratorMachine(h.c);
    const bool wentOut = h.links.sent.size() > before;
    EXPECT_EQ(wentOut, k.sent) << int(k.code);
    if (!k.sent) {
      EXPECT_NE(h.footer().find("No modo somente leitura você não possui permissão para executar "
                                "o comando 'Modo Livre'..."),
                std::string::npos);
      // A refusal reports the command's label, clears the command block and leaves the pause
      // returning to ConnectWait.
      EXPECT_EQ(h.c.ZMR.ReturnState, State::ConnectWait);
      EXPECT_EQ(u.userCommandCode, 0);
    }
  }
}

TEST(ConcentratorMachine, WaitReturningToWaitEndsInRestart) {
  Connected h;
  h.connectEthernet();
  // A pause whose return state is itself Wait restarts the cycle, leaving ReturnState at 0.
  GoWait(h.c, State::Wait, 100);
  h.run(200);
  EXPECT_NE(h.c.ZMR.state, State::Wait);
  EXPECT_EQ(h.c.ZMR.ReturnState, 0);
}

TEST(ConcentratorMachine, EthernetProcedureMakesThreeAttemptsOfSixSecondsThenFails) {
  Connected h;
  // The link refuses every connection, so only the attempt and failure timing is seen.
  h.links.acceptConnections = false;
  ConnectEthernet(h.c, "10.0.0.99", 1771);
  std::vector<std::string> infos;
  std::vector<uint64_t> opens;
  int lastOpens = 0;
  // Steps 1 ms at a time for 25 s so each new open is recorded at its exact time along with the
  // text shown then.
  for (int i = 0; i < 25000; ++i) {
    h.run(1);
    if (h.links.opens != lastOpens) {
      lastOpens = h.links.opens;
      opens.push_back(h.clock.now);
      infos.push_back(ControlText(h.c, WindowId::Connect, "Lbl_ConnectionInfo"));
    }
  }
  ASSERT_EQ(opens.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(infos[i].find("Tentativa: " + std::to_string(i + 1)), std::string::npos) << infos[i];
  }
  // Attempts are about 6 s apart (up to 300 ms of slack), and there are three of them before the
  // failure.
  EXPECT_GE(opens[1] - opens[0], 6000u);
  EXPECT_LE(opens[1] - opens[0], 6300u);
  EXPECT_EQ(infos[0].rfind("Conectando.\r\nIp: 10.0.0.99 Porta: 1771 Tentativa: 1", 0), 0u);
  // After the third attempt: the failure text for two seconds, then the Ethernet page.
  EXPECT_EQ(h.c.model.connectPage, ConnectPage::Ethernet);
  EXPECT_EQ(ControlText(h.c, WindowId::Connect, "Lbl_ConnectionInfo"), "Falha de Conexão...\r\n");
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::PollingEnabled);
  EXPECT_EQ(h.c.model.menus, MenuMode::Disconnected);
}

TEST(ConcentratorMachine, SerialSearchSkipsBusyAndFailingPortsUntilOneOpens) {
  Connected h;
  h.links.serialPorts.ports = {{"ttyS0", "Ser"}, {"ttyUSB0", "USB"}, {"ttyUSB1", "USB"}};
  // Ports are tried in list order: a failed port and a busy port are skipped, and the first that
  // opens is used.
  h.links.serialPorts.openResult["ttyS0"] = OpenResult::Failed;
  h.links.serialPorts.openResult["ttyUSB0"] = OpenResult::Busy;
  ConnectSerial(h.c, false, 0);
  ASSERT_TRUE(h.runUntil([&] { return !h.links.sent.empty(); }, 20000));
  EXPECT_EQ(h.links.serialPorts.opened, "ttyUSB1");
  EXPECT_EQ(h.c.model.footer.portLabel, "Porta: ttyUSB1");
  EXPECT_EQ(h.links.sent[0].payload, "12");
}

TEST(ConcentratorMachine, SwitchingToEthernetClosesTheOpenSerialPort) {
  Connected h;
  ConnectSerial(h.c, false, 0);
  ASSERT_TRUE(h.runUntil([&] { return !h.links.sent.empty(); }, 5000));
  ASSERT_TRUE(h.links.serialPorts.open_);
  ConnectEthernet(h.c, "10.0.0.9", 1771);
  // The serial port is already closed when ConnectEthernet returns, before any time passes.
  EXPECT_FALSE(h.links.serialPorts.open_);
  EXPECT_EQ(h.c.COM_HW.serialOpen, 0);
  ASSERT_TRUE(h.runUntil([&] { return h.links.connected; }, 5000));
}

TEST(ConcentratorMachine, DisconnectStopsPollingAndResetsTheCells) {
  Connected h;
  h.connectEthernet();
  h.run(1000);
  ASSERT_EQ(h.c.model.BEAK[0].picture, "SLIVRE");
  Disconnect(h.c);
  const size_t sent = h.links.sent.size();
  h.run(2000);
  // After Disconnect nothing more is sent, and every nozzle cell returns to the unconfigured
  // picture with no state letter.
  EXPECT_EQ(h.links.sent.size(), sent);
  EXPECT_EQ(h.c.model.BEAK[0].picture, "SNCONFIG");
  EXPECT_EQ(h.c.model.BEAK[0].stateLetter, 0);
  EXPECT_EQ(h.c.model.menus, MenuMode::Disconnected);
  EXPECT_FALSE(h.links.connected);
}

TEST(ConcentratorMachine, DroppedConnectionIsReconnected) {
  Connected h;
  h.connectEthernet();
  h.run(1000);
  h.links.deactivate();  // the peer went away
  const int opens = h.links.opens;
  // A new open must happen and connect, and frames must then keep going out.
  ASSERT_TRUE(h.runUntil([&] { return h.links.opens > opens && h.links.connected; }, 10000));
  const size_t sent = h.links.sent.size();
  h.run(1000);
  EXPECT_GT(h.links.sent.size(), sent);
}

}  // namespace
}  // namespace zmr
