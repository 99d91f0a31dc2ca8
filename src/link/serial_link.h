// The serial link on a QSerialPort: the port list, opening with the concentrator's fixed line
// settings, event-driven receiving into serialLink, sending, draining and closing.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/interfaces.h"
#include "link/link_devices.h"

namespace zmr {

class Console;

// The kind shown next to a port in the connection window: "Ser" for a built-in UART (ttyS*),
// "pts" for a pseudo-terminal, otherwise the first three characters of the device name after its
// "tty" prefix ("USB", "ACM"). Takes a port name ("ttyUSB0") or a path ("/dev/pts/3").
std::string SerialPortKind(const std::string& nameOrPath);

// True for the rates the console offers: 110 to 256000 baud, thirteen in all.
bool IsSupportedBaudRate(int baud);

class SerialLink : public QObject, public SerialPorts, public Transport {
  Q_OBJECT

 public:
  explicit SerialLink(Console& console, QObject* parent = nullptr);
  ~SerialLink() override;

  // A port the system does not list (a pseudo-terminal, a port named on the command line) joins
  // the list for as long as its device file exists.
  void addExtraPort(const std::string& nameOrPath);

  // SerialPorts
  std::vector<SerialPortInfo> enumerate() override;
  int open(const std::string& name, int baud) override;
  bool isOpen() const override;
  int drain() override;
  bool close() override;

  // Transport
  bool isUp() const override;
  void send(std::span<const uint8_t> bytes) override;

  // Bytes that arrived and wait in the port object because serialLink had no room for them.
  qint64 bytesWaiting() const;

 private:
  void readAvailable();
  void onError(QSerialPort::SerialPortError error);
  bool lineHungUp() const;

  Console& console_;
  QSerialPort* port_;
  std::vector<std::string> extraPorts_;
};

}  // namespace zmr
