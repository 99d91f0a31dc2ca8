// The Ethernet link on a QTcpSocket: a non-blocking client whose events report into the engine,
// event-driven receiving into ethernetLink and sending after stale input is dropped.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <cstdint>
#include <span>
#include <string>

#include "engine/interfaces.h"
#include "link/link_devices.h"

class QTcpSocket;

namespace zmr {

class Console;

// The Windows Sockets error number that the console's error texts are keyed on, for each of Qt's
// socket errors (refused 10061, timed out 10060, host not found 11001, ...).
int WinsockErrorNumber(QAbstractSocket::SocketError error);

class EthernetLink : public QObject, public EthernetSocket, public Transport {
  Q_OBJECT

 public:
  explicit EthernetLink(Console& console, QObject* parent = nullptr);
  ~EthernetLink() override;

  // EthernetSocket
  void open(const std::string& host, int port) override;
  bool isActive() const override;
  bool isConnected() const override;
  void deactivate() override;
  void recreate() override;

  // Transport
  bool isUp() const override;
  void send(std::span<const uint8_t> bytes) override;

  // Bytes that arrived and wait in the socket because ethernetLink had no room for them.
  qint64 bytesWaiting() const;

 private:
  void createSocket();
  void onStateChanged(QAbstractSocket::SocketState state);
  void onConnected();
  void onDisconnected();
  void onError(QAbstractSocket::SocketError error);
  void onReadyRead();

  Console& console_;
  QTcpSocket* socket_ = nullptr;
  bool active_ = false;
  bool connectingReported_ = false;
};

}  // namespace zmr
