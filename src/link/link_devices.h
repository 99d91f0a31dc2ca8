// The two physical links as the connection procedure drives them. The Qt adapters implement them
// with QSerialPort and QTcpSocket; tests use scripted fakes.
#pragma once

#include <string>
#include <vector>

namespace zmr {

struct SerialPortInfo {
  std::string name;  // what the user picks: "ttyS0", "ttyUSB0", "/dev/pts/3"
  std::string kind;  // "Ser" for a built-in UART, otherwise the adapter's kind ("USB", "ACM", "pts")
};

// Result codes of SerialPorts::open.
namespace OpenResult {
inline constexpr int Ok = 0;
inline constexpr int Failed = 1;
inline constexpr int Busy = 5;  // the port is locked or in use by another program
}  // namespace OpenResult

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  virtual std::vector<SerialPortInfo> enumerate() = 0;
  // Opens the port at baud, 8N1, DTR on, RTS off, no flow control: 0, 1 or 5.
  virtual int open(const std::string& name, int baud) = 0;
  virtual bool isOpen() const = 0;
  // Drops whatever the line holds; returns the number of non-empty reads.
  virtual int drain() = 0;
  // Closes the open port; false when closing failed.
  virtual bool close() = 0;
};

class EthernetSocket {
 public:
  virtual ~EthernetSocket() = default;
  // Starts connecting without blocking; the outcome arrives as socket events.
  virtual void open(const std::string& host, int port) = 0;
  // Opened and not deactivated since.
  virtual bool isActive() const = 0;
  virtual bool isConnected() const = 0;
  virtual void deactivate() = 0;
  // A fresh socket after an error, with the same event handlers.
  virtual void recreate() = 0;
};

}  // namespace zmr
