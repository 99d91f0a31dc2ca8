/*
 * Drives a real EthernetLink against a QTcpServer on the loopback interface, with the socket the
 * server accepts playing the concentrator. The fixture points the console's socket and transport
 * at the link and records each distinct text the terminal's Label7 shows. Tests read their results
 * back from the console's ethernetLink buffer and model. Each test connects first with
 * connectLink, then has the server send or receive bytes and waits on the Qt event loop until the
 * link has reacted. One separate test checks how Qt socket errors map to Winsock-style numbers.
 */
#include "link/ethernet_link.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model_writer.h"
#include "link/connect_procedure.h"
#include "link/frame.h"
#include "support/fakes.h"
#include "support/qt_app.h"

namespace zmr {
namespace {

using test::ConsoleFixture;

constexpr int kWaitMs = 10000;  // generous: only a broken link ever waits this long
const std::string kAnswer = ">!00020144\r";

// Spins the Qt event loop until the condition holds or kWaitMs passes, so socket signals are
// delivered while the test waits; it returns false on timeout.
bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

std::string RxText(const LinkBuffer& link, int from = 0) {
  // Returns the received text from offset from up to rxLength, so a test can look only at the
  // bytes appended after a preset fill level.
  return std::string(link.rxData.begin() + from, link.rxData.begin() + link.rxLength);
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class EthernetLinkTest : public ::testing::Test {
 protected:
  EthernetLinkTest() {
    Console& c = *f.console;
    c.ethernetSocket = &link;
    c.ethernetTransport = &link;
    // Every value the terminal's Label7 takes, in order.
    c.modelChanged = [this](ModelSection, int) {
      const std::string text = ControlText(*f.console, WindowId::Terminal, "Label7");
      if (label7.empty() || label7.back() != text) label7.push_back(text);
    };
  }

  // Port 0 lets the system pick a free port, which connectLink and the refused-connection test
  // read back with serverPort.
  void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

  void connectLink() {
    link.open("127.0.0.1", server.serverPort());
    // Both sides must be ready: the server needs a pending connection to hand out as peer, and the
    // link must report connected before the test sends anything.
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections() && link.isConnected(); }));
    peer = server.nextPendingConnection();
  }

  void serverSends(std::string_view bytes) {
    peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    peer->flush();
  }

  std::string serverReceives(qint64 n) {
    // On timeout this returns an empty string, so the caller's comparison fails instead of reading
    // a short result.
    if (!WaitFor([&] { return peer->bytesAvailable() >= n; })) return {};
    return peer->read(n).toStdString();
  }

  // ethernetLink with 4990 bytes in it, and 100 more sent by the concentrator.
  std::string fillToTheBrim() {
    f.console->COM_HW.appMode = AppMode::Idle;  // bytes only, no parsing
    // With 4990 bytes already held and the buffer filling at 5000, only 10 of the 100 bytes fit;
    // the other 90 must stay unread in the socket.
    rx().rxLength = 4990;
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
    serverSends(hundred);
    return hundred;
  }

  LinkBuffer& rx() { return f.console->ethernetLink; }
  std::string errorLabel() {
    return ControlText(*f.console, WindowId::Connect, "Lbl_TcpErrorCode");
  }

  // Members are built in declaration order: the Qt application exists before the server and the
  // link, and link comes after f because it takes the fixture's console.
  QCoreApplication& app = test::QtApp();
  ConsoleFixture f;
  std::vector<std::string> label7;
  QTcpServer server;
  EthernetLink link{*f.console};
  QTcpSocket* peer = nullptr;  // the server's side, owned by the server
};

TEST(WinsockErrorNumber, QtErrorsBecomeTheNumbersTheTextsUse) {
  using E = QAbstractSocket;
  const struct {
    E::SocketError error;
    int number;
  } cases[] = {
      {E::ConnectionRefusedError, 10061}, {E::SocketTimeoutError, 10060},
      {E::HostNotFoundError, 11001},      {E::NetworkError, 10065},
      {E::SocketAccessError, 10013},      {E::SocketResourceError, 10055},
      {E::AddressInUseError, 10048},      {E::SocketAddressNotAvailableError, 10049},
      {E::UnknownSocketError, 10107},
  };
  for (const auto& c : cases) EXPECT_EQ(WinsockErrorNumber(c.error), c.number) << c.error;

  // No error Qt can report falls through to the catch-all number.
  const QMetaEnum all = QMetaEnum::fromType<E::SocketError>();
  // Walks every SocketError enumerator through Qt's meta-object data, so any error without a case
  // of its own would show up here as the catch-all 10107.
  for (int i = 0; i < all.keyCount(); ++i) {
    const auto error = static_cast<E::SocketError>(all.value(i));
    if (error == E::UnknownSocketError) continue;
    EXPECT_NE(WinsockErrorNumber(error), 10107) << all.key(i);
  }
}

TEST_F(EthernetLinkTest, ConnectingAndConnectedReachTheModel) {
  // The error bit is set beforehand so the test can show that a successful connection clears it.
  rx().status |= LinkStatus::SocketError;
  connectLink();
  EXPECT_EQ(label7, (std::vector<std::string>{"Conectando...", "Status."}));
  EXPECT_EQ(f.console->model.footer.portLabel, "Porta: Desconhecida");  // not one of the four
  EXPECT_FALSE(rx().status & LinkStatus::SocketError);
  EXPECT_TRUE(link.isActive());
  EXPECT_TRUE(link.isUp());
}

TEST_F(EthernetLinkTest, AnswerFromTheConcentratorRunsTheParser) {
  connectLink();
  serverSends(kAnswer);
  ASSERT_TRUE(WaitFor([&] { return f.machineRuns == 1; }));
  EXPECT_EQ(RxText(rx()), kAnswer);
  EXPECT_TRUE(rx().status & LinkStatus::AnswerPresent);
}

TEST_F(EthernetLinkTest, CommandReachesTheConcentrator) {
  connectLink();
  link.send(Bytes(">?0000FF"));
  EXPECT_EQ(serverReceives(8), ">?0000FF");
}

TEST_F(EthernetLinkTest, BytesAreDroppedWhileTheLinkInUseIsSerial) {
  connectLink();
  f.console->COM_HW.kind = ConnectionKind::Serial;
  QSignalSpy arrived(link.findChild<QTcpSocket*>(), &QIODevice::readyRead);
  serverSends("junk");
  // The link handles readyRead before the spy sees it.
  ASSERT_TRUE(WaitFor([&] { return arrived.count() > 0; }));
  // Both counts at 0 mean the link read the bytes out of the socket and threw them away, rather
  // than leaving them queued.
  EXPECT_EQ(link.bytesWaiting(), 0);
  EXPECT_EQ(rx().rxLength, 0);

  f.console->COM_HW.kind = ConnectionKind::Ethernet;
  serverSends(kAnswer);
  ASSERT_TRUE(WaitFor([&] { return f.machineRuns == 1; }));
  EXPECT_EQ(RxText(rx()), kAnswer);
}

TEST_F(EthernetLinkTest, TakesWhatFitsAndLeavesTheRestInTheSocket) {
  connectLink();
  const std::string hundred = fillToTheBrim();
  // 4990 + 10 = 5000 fills the buffer, and 100 - 10 = 90 bytes remain in the socket.
  ASSERT_TRUE(WaitFor([&] { return rx().rxLength == 5000 && link.bytesWaiting() == 90; }));
  EXPECT_EQ(RxText(rx(), 4990), hundred.substr(0, 10));
}

TEST_F(EthernetLinkTest, StaleInputIsDroppedBeforeTheCommandGoesOut) {
  connectLink();
  fillToTheBrim();
  ASSERT_TRUE(WaitFor([&] { return link.bytesWaiting() == 90; }));

  // As the engine does: the next command empties the receive side, then goes out.
  f.console->COM_HW.appMode = AppMode::Concentrator;
  // The reset makes room again, and the send that follows discards the 90 bytes still in the
  // socket, so the later answer arrives alone at offset 0.
  ResetReceive(rx());
  link.send(Bytes(">?0000FF"));
  EXPECT_EQ(link.bytesWaiting(), 0);
  EXPECT_EQ(serverReceives(8), ">?0000FF");

  serverSends(kAnswer);
  ASSERT_TRUE(WaitFor([&] { return f.machineRuns == 1; }));
  EXPECT_EQ(RxText(rx()), kAnswer);
}

TEST_F(EthernetLinkTest, ConcentratorClosingIsADisconnectNotAnError) {
  connectLink();
  peer->close();
  ASSERT_TRUE(WaitFor([&] { return !link.isConnected(); }));
  // A close from the peer counts as an ordinary disconnect: the port label is emptied, and no
  // error code, footer message or SocketError bit appears.
  EXPECT_EQ(f.console->model.footer.portLabel, "Porta: ");
  EXPECT_EQ(label7.back(), "Status?");
  EXPECT_EQ(errorLabel(), "");
  EXPECT_EQ(f.console->model.footer.message, "");
  EXPECT_FALSE(rx().status & LinkStatus::SocketError);
  EXPECT_FALSE(link.isUp());
}

TEST_F(EthernetLinkTest, RefusedConnectionIsError10061) {
  const quint16 closedPort = server.serverPort();
  server.close();
  link.open("127.0.0.1", closedPort);
  ASSERT_TRUE(WaitFor([&] { return (rx().status & LinkStatus::SocketError) != 0; }));
  const std::string stamp = DateTimeText(*f.console);
  // 10061 has no text of its own: the text is the number, followed by the number.
  EXPECT_EQ(SocketErrorText(10061), "10061");
  // The label joins the error text and the number, so "10061" followed by "10061" gives
  // "1006110061"; the footer message carries only the text.
  EXPECT_EQ(errorLabel(), stamp + " - 1006110061");
  EXPECT_EQ(f.console->model.footer.message, stamp + " - 10061");
  EXPECT_FALSE(link.isConnected());
  EXPECT_TRUE(link.isActive());  // until the connection procedure deactivates it
}

TEST_F(EthernetLinkTest, DeactivateDropsTheConnection) {
  connectLink();
  link.deactivate();
  EXPECT_FALSE(link.isActive());
  EXPECT_FALSE(link.isConnected());
  EXPECT_EQ(f.console->model.footer.portLabel, "Porta: ");
  // The server side sees the close asynchronously, so the test waits for its socket to become
  // unconnected.
  ASSERT_TRUE(WaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(EthernetLinkTest, RecreatedSocketConnectsWithTheSameEvents) {
  connectLink();
  link.recreate();
  EXPECT_FALSE(link.isActive());
  EXPECT_FALSE(link.isConnected());
  // The recorded labels and the port label are reset so the checks below cover only the second
  // connection's events.
  label7.clear();
  f.console->model.footer.portLabel = "Porta: ";

  link.open("127.0.0.1", server.serverPort());
  ASSERT_TRUE(WaitFor([&] { return link.isConnected(); }));
  EXPECT_EQ(label7, (std::vector<std::string>{"Conectando...", "Status."}));
  EXPECT_EQ(f.console->model.footer.portLabel, "Porta: Desconhecida");
}

TEST_F(EthernetLinkTest, ConnectionProcedureBringsTheLinkUp) {
  Console& c = *f.console;
  ConnectEthernet(c, "127.0.0.1", server.serverPort());
  // Right after ConnectEthernet the socket is not yet connected, so the step returns false; once
  // connected, the next step returns true and reports success.
  EXPECT_FALSE(RunConnectStep(c));
  EXPECT_TRUE(link.isActive());
  ASSERT_TRUE(WaitFor([&] { return link.isConnected(); }));
  EXPECT_TRUE(RunConnectStep(c));
  EXPECT_EQ(ControlText(c, WindowId::Connect, "Lbl_ConnectionInfo"), "Conectado!");
  EXPECT_TRUE(IsLinkUp(c));
}

}  // namespace
}  // namespace zmr
