#include "link/ethernet_link.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>
#include <array>

#include "engine/answer_parser.h"
#include "engine/console.h"
#include "link/connect_procedure.h"
#include "link/stale_input.h"

namespace zmr {
namespace {

constexpr qint64 kMaxRead = kLinkBufferSize;  // one read never takes more than a link buffer

using E = QAbstractSocket;

struct WinsockNumber {
  E::SocketError error;
  int number;
};

// Every error Qt can report, with the Windows Sockets error of the same meaning.
constexpr WinsockNumber kWinsockNumbers[] = {
    {E::ConnectionRefusedError, 10061},  // WSAECONNREFUSED
    {E::RemoteHostClosedError, 10054},   // WSAECONNRESET
    {E::HostNotFoundError, 11001},       // WSAHOST_NOT_FOUND
    {E::SocketAccessError, 10013},       // WSAEACCES
    {E::SocketResourceError, 10055},     // WSAENOBUFS
    {E::SocketTimeoutError, 10060},      // WSAETIMEDOUT
    {E::DatagramTooLargeError, 10040},   // WSAEMSGSIZE
    // Qt folds "host unreachable" and "network unreachable" into one error; a concentrator
    // that is switched off or on another segment is by far the usual cause.
    {E::NetworkError, 10065},                      // WSAEHOSTUNREACH
    {E::AddressInUseError, 10048},                 // WSAEADDRINUSE
    {E::SocketAddressNotAvailableError, 10049},    // WSAEADDRNOTAVAIL
    {E::UnsupportedSocketOperationError, 10045},   // WSAEOPNOTSUPP
    {E::UnfinishedSocketOperationError, 10036},    // WSAEINPROGRESS
    {E::ProxyAuthenticationRequiredError, 10013},  // WSAEACCES
    {E::SslHandshakeFailedError, 10053},           // WSAECONNABORTED
    {E::ProxyConnectionRefusedError, 10061},       // WSAECONNREFUSED
    {E::ProxyConnectionClosedError, 10054},        // WSAECONNRESET
    {E::ProxyConnectionTimeoutError, 10060},       // WSAETIMEDOUT
    {E::ProxyNotFoundError, 11001},                // WSAHOST_NOT_FOUND
    {E::ProxyProtocolError, 10053},                // WSAECONNABORTED
    {E::OperationError, 10022},                    // WSAEINVAL
    {E::SslInternalError, 10053},                  // WSAECONNABORTED
    {E::SslInvalidUserDataError, 10022},           // WSAEINVAL
    {E::TemporaryError, 10035},                    // WSAEWOULDBLOCK
    {E::UnknownSocketError, 10107},                // WSASYSCALLFAILURE
};

}  // namespace

int WinsockErrorNumber(QAbstractSocket::SocketError error) {
  for (const WinsockNumber& row : kWinsockNumbers) {
    if (row.error == error) return row.number;
  }
  return 10107;  // WSASYSCALLFAILURE: an error this table does not know
}

EthernetLink::EthernetLink(Console& console, QObject* parent) : QObject(parent), console_(console) {
  createSocket();
}

EthernetLink::~EthernetLink() {
  // The console may go before the socket's last signals: nothing may reach it from here on.
  socket_->disconnect(this);
  socket_->abort();
}

void EthernetLink::createSocket() {
  socket_ = new QTcpSocket(this);
  // The concentrator sits on the local network: never go through a proxy configured elsewhere.
  socket_->setProxy(QNetworkProxy::NoProxy);
  connect(socket_, &QAbstractSocket::stateChanged, this, &EthernetLink::onStateChanged);
  connect(socket_, &QAbstractSocket::connected, this, &EthernetLink::onConnected);
  connect(socket_, &QAbstractSocket::disconnected, this, &EthernetLink::onDisconnected);
  connect(socket_, &QAbstractSocket::errorOccurred, this, &EthernetLink::onError);
  connect(socket_, &QIODevice::readyRead, this, &EthernetLink::onReadyRead);
}

void EthernetLink::open(const std::string& host, int port) {
  active_ = true;
  connectingReported_ = false;
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
  socket_->connectToHost(QString::fromStdString(host),
                         static_cast<quint16>(std::clamp(port, 0, 65535)));
}

bool EthernetLink::isActive() const { return active_; }

bool EthernetLink::isConnected() const {
  return socket_->state() == QAbstractSocket::ConnectedState;
}

void EthernetLink::deactivate() {
  active_ = false;
  socket_->abort();
}

void EthernetLink::recreate() {
  active_ = false;
  socket_->disconnect(this);
  socket_->abort();
  // Later: the old socket may be the one whose signal is being delivered right now.
  socket_->deleteLater();
  createSocket();
}

bool EthernetLink::isUp() const { return isConnected(); }

void EthernetLink::send(std::span<const uint8_t> bytes) {
  if (!isConnected() || bytes.empty()) return;
  // Whatever came in unasked belongs to no command; the next bytes read must be this one's answer.
  DiscardStaleInput(
      [this] { return static_cast<size_t>(std::max<qint64>(socket_->bytesAvailable(), 0)); },
      [this](uint8_t* into, size_t max) {
        const qint64 got = socket_->read(reinterpret_cast<char*>(into), static_cast<qint64>(max));
        return got > 0 ? static_cast<size_t>(got) : size_t{0};
      });
  socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // To the system now rather than on the next turn of the loop; failures arrive as error events.
  socket_->flush();
}

qint64 EthernetLink::bytesWaiting() const { return socket_->bytesAvailable(); }

void EthernetLink::onStateChanged(QAbstractSocket::SocketState state) {
  // Looking up the host and connecting are one "connecting" for the engine, once per attempt.
  if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState)
    return;
  if (connectingReported_) return;
  connectingReported_ = true;
  OnSocketConnecting(console_);
}

void EthernetLink::onConnected() { OnSocketConnected(console_, socket_->peerPort()); }

void EthernetLink::onDisconnected() { OnSocketDisconnected(console_); }

void EthernetLink::onError(QAbstractSocket::SocketError error) {
  // The peer closing the connection is a plain disconnect; the disconnected signal reports it.
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  OnSocketError(console_, WinsockErrorNumber(error));
}

void EthernetLink::onReadyRead() {
  std::array<char, kMaxRead> chunk;
  if (console_.COM_HW.kind != ConnectionKind::Ethernet) {
    // Not the link in use: what arrives is read and dropped.
    while (socket_->bytesAvailable() > 0) {
      if (socket_->read(chunk.data(), kMaxRead) <= 0) return;
    }
    return;
  }
  // The answer parser may run the engine, which may send (dropping what waits) or close the link:
  // re-read everything per round.
  for (;;) {
    LinkBuffer& link = console_.ethernetLink;
    const qint64 room = kLinkBufferSize - std::clamp(link.rxLength, 0, kLinkBufferSize);
    const qint64 n = std::min(socket_->bytesAvailable(), room);
    if (n <= 0) return;  // full: the rest waits in the socket; the next send drops it
    const qint64 got = socket_->read(chunk.data(), n);
    if (got <= 0) return;
    ReceiveBytes(console_, link, reinterpret_cast<const unsigned char*>(chunk.data()),
                 static_cast<int>(got));
  }
}

}  // namespace zmr
