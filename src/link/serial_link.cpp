#include "link/serial_link.h"

#include <poll.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "engine/answer_parser.h"
#include "engine/console.h"

namespace zmr {
namespace {

constexpr int kBaudRates[] = {110,   300,   600,   1200,   2400,   4800,  9600,
                              19200, 38400, 57600, 115200, 128000, 256000};
constexpr qint64 kMaxRead = 4096;  // one read into serialLink never takes more
constexpr qint64 kIdleRead = 500;  // a port the console is not listening to is emptied this way
constexpr qint64 kDrainChunk = 50;

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the device file of a port lives: "/dev/ttyUSB0" for "ttyUSB0"; a path stays as given.
QString SystemLocation(const std::string& nameOrPath) {
  const QString text = QString::fromStdString(nameOrPath);
  if (text.startsWith('/') || text.startsWith("./") || text.startsWith("../")) return text;
  return "/dev/" + text;
}

// The texts go to standard error only: they help a technician, the user never sees them.
void Diagnose(const char* text) { std::fputs(text, stderr); }

}  // namespace

std::string SerialPortKind(const std::string& nameOrPath) {
  if (nameOrPath.find("pts/") != std::string::npos) return "pts";
  std::string name = FileName(nameOrPath);
  if (name.rfind("ttyS", 0) == 0) return "Ser";
  if (name.rfind("tty", 0) == 0 && name.size() > 3) name.erase(0, 3);
  return name.substr(0, 3);
}

bool IsSupportedBaudRate(int baud) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) != std::end(kBaudRates);
}

SerialLink::SerialLink(Console& console, QObject* parent)
    : QObject(parent), console_(console), port_(new QSerialPort(this)) {
  connect(port_, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
  connect(port_, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::~SerialLink() {
  // The console may go before the port's last signals: nothing may reach it from here on.
  port_->disconnect(this);
  if (port_->isOpen()) port_->close();
}

void SerialLink::addExtraPort(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return;
  if (std::find(extraPorts_.begin(), extraPorts_.end(), nameOrPath) != extraPorts_.end()) return;
  extraPorts_.push_back(nameOrPath);
}

std::vector<SerialPortInfo> SerialLink::enumerate() {
  std::vector<SerialPortInfo> ports;
  std::vector<QString> locations;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const std::string name = info.portName().toStdString();
    ports.push_back({name, SerialPortKind(name)});
    locations.push_back(info.systemLocation());
  }
  // A pseudo-terminal vanishes with its other end, so an extra port is listed only while its
  // device file exists: the connection procedure then skips it like an unplugged adapter.
  for (const std::string& extra : extraPorts_) {
    const QString location = SystemLocation(extra);
    if (!QFileInfo::exists(location)) continue;
    if (std::find(locations.begin(), locations.end(), location) != locations.end()) continue;
    ports.push_back({extra, SerialPortKind(extra)});
    locations.push_back(location);
  }
  return ports;
}

int SerialLink::open(const std::string& name, int baud) {
  if (!IsSupportedBaudRate(baud)) {
    Diagnose("invalid baudrate\n");
    return OpenResult::Failed;
  }
  // One port at a time: the search may open the next port without closing the previous one.
  if (port_->isOpen()) port_->close();
  port_->clearError();
  port_->setPortName(SystemLocation(name));

  if (!port_->open(QIODevice::ReadWrite)) {
    if (port_->error() == QSerialPort::PermissionError) {
      // Qt reports a lock file held by another program, an exclusively opened line (EBUSY) and
      // a device file we may not open (EACCES) alike. Only the last one is ours to fix.
      const QByteArray location = SystemLocation(name).toLocal8Bit();
      if (::access(location.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        Diagnose("unable to open comport\n");
        std::fprintf(stderr,
                     "no permission to use %s: add the user to the \"dialout\" group and log in "
                     "again\n",
                     location.constData());
        return OpenResult::Failed;
      }
      return OpenResult::Busy;
    }
    Diagnose("unable to open comport\n");
    return OpenResult::Failed;
  }

  const bool frameSet = port_->setBaudRate(baud) && port_->setDataBits(QSerialPort::Data8) &&
                        port_->setParity(QSerialPort::NoParity) &&
                        port_->setStopBits(QSerialPort::OneStop);
  if (!frameSet) {
    Diagnose("unable to set comport dcb settings\n");
    port_->close();
    return OpenResult::Failed;
  }
  if (!port_->setFlowControl(QSerialPort::NoFlowControl)) {
    Diagnose("unable to set comport cfg settings\n");
    port_->close();
    return OpenResult::Failed;
  }
  // The concentrator's interface wants DTR on and RTS off. A pseudo-terminal has no modem lines,
  // so failing to set them is no failure of the open.
  port_->setDataTerminalReady(true);
  port_->setRequestToSend(false);
  port_->clearError();
  return port_->isOpen() ? OpenResult::Ok : OpenResult::Failed;
}

bool SerialLink::isOpen() const { return port_->isOpen(); }

int SerialLink::drain() {
  if (!port_->isOpen()) return 0;
  std::array<char, kDrainChunk> chunk;
  int reads = 0;
  while (port_->read(chunk.data(), kDrainChunk) > 0) ++reads;
  // What the driver holds and the program has not fetched yet goes too.
  port_->clear(QSerialPort::Input);
  return reads;
}

bool SerialLink::close() {
  if (port_->isOpen()) port_->close();
  return !port_->isOpen();
}

bool SerialLink::isUp() const { return port_->isOpen(); }

void SerialLink::send(std::span<const uint8_t> bytes) {
  if (!port_->isOpen() || bytes.empty()) return;
  // Errors and short writes are not checked: the engine repeats a command that got no answer.
  port_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  port_->flush();
  // The engine empties the receive side just before it sends, so bytes that found no room
  // earlier can be taken now. Queued: the parser must not run inside the engine's own send.
  if (port_->bytesAvailable() > 0) {
    QMetaObject::invokeMethod(this, &SerialLink::readAvailable, Qt::QueuedConnection);
  }
}

qint64 SerialLink::bytesWaiting() const { return port_->isOpen() ? port_->bytesAvailable() : 0; }

void SerialLink::readAvailable() {
  std::array<char, kMaxRead> chunk;
  while (port_->isOpen() && port_->bytesAvailable() > 0) {
    if (console_.COM_HW.kind != ConnectionKind::Serial) {
      if (port_->read(chunk.data(), kIdleRead) <= 0) return;
      continue;
    }
    // The answer parser may run the engine, which may send or close: re-read everything per round.
    LinkBuffer& link = console_.serialLink;
    const qint64 room = kLinkBufferSize - std::clamp(link.rxLength, 0, kLinkBufferSize);
    const qint64 n = std::min({port_->bytesAvailable(), room, kMaxRead});
    if (n <= 0) return;  // full: the rest waits in the port until the engine empties the buffer
    const qint64 got = port_->read(chunk.data(), n);
    if (got <= 0) return;
    ReceiveBytes(console_, link, reinterpret_cast<const unsigned char*>(chunk.data()),
                 static_cast<int>(got));
  }
}

void SerialLink::onError(QSerialPort::SerialPortError error) {
  if (!port_->isOpen()) return;
  // Modem lines on a pseudo-terminal, time-outs and the like change nothing for the link.
  if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
      error != QSerialPort::WriteError) {
    return;
  }
  // Qt may be inside its own read handler: the decision is taken on the next turn of the loop.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!port_->isOpen()) return;
        if (lineHungUp()) {
          // Unplugged adapter or vanished other end: close instead of reading errors forever,
          // and the engine sees the link down.
          port_->close();
          console_.COM_HW.serialOpen = 0;
          return;
        }
        // A read that found nothing after a flush also reports a resource error and stops
        // reading; the line is fine, so reading starts again.
        port_->clearError();
        port_->setReadBufferSize(port_->readBufferSize());
      },
      Qt::QueuedConnection);
}

bool SerialLink::lineHungUp() const {
  const int fd = static_cast<int>(port_->handle());
  if (fd < 0) return true;
  pollfd line{fd, POLLIN, 0};
  if (::poll(&line, 1, 0) < 0) return false;
  return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace zmr
