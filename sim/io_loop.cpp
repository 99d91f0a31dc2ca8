/*
 * Runs the simulator as one single-threaded poll loop over the TCP listener, standard input and up
 * to three links: a TCP client, a pseudo-terminal master and a serial port. Each link owns a
 * Session that turns received bytes into queued output chunks. After every poll, each open link
 * first expires half-received frames and then writes whatever chunks are due. Pseudo-terminal
 * output is paced at one byte per kByteTimeNs, and timeoutMs() wakes the loop in time for paced
 * bytes, session deadlines and split-answer gaps. setUp() applies the scenario and the flag
 * commands to the shared Device and Faults before any link is opened.
 */
#include "io_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ctime>

#include "commands.h"
#include "device.h"
#include "session.h"

namespace zsim {
namespace {

// CLOCK_MONOTONIC is unaffected by wall-clock changes, so deadlines do not jump; only differences
// between readings mean anything.
uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The same clock in milliseconds. Session and chunk times use this scale; only pseudo-terminal
// pacing needs nanoseconds.
uint64_t NowMs() { return NowNs() / 1'000'000; }

// Keeps the existing flags and adds O_NONBLOCK, so a read or write after poll() returns EAGAIN
// instead of stalling the whole loop.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Raw 8-bit line at 9600 baud, 8N1, no echo and no line editing.
bool SetRawLine(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  // cfmakeraw already clears parity; clearing CSTOPB and CRTSCTS as well gives exactly one stop
  // bit and no hardware flow control.
  t.c_cflag &= static_cast<tcflag_t>(~(CSTOPB | PARENB | CRTSCTS));
  // CLOCAL makes the port ignore modem control lines, so no carrier is needed; CREAD turns the
  // receiver on.
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  // A read returns as soon as one byte is there, with no inter-byte timer; frame timing is left to
  // the session's reader.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Printable ASCII passes through unchanged and every other byte becomes <XX>, so a CR (0x0D) is
// logged as "<0D>". The 8-byte buffer holds the four characters and the terminator.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

enum class LinkKind { Tcp, Pty, Serial };

// One endpoint together with its session. fd -1 means closed. pending holds the part of the
// current chunk that the kernel has not yet accepted, and it is finished before the next chunk is
// taken.
struct Link {
  explicit Link(LinkKind k) : kind(k) {}
  LinkKind kind;
  int fd = -1;
  std::unique_ptr<Session> session;
  std::string pending;          // bytes of the chunk being written
  bool closeWhenWritten = false;
  uint64_t lineFreeNs = 0;      // paced links: when the line has sent everything so far
  uint64_t lastChunkMs = 0;
  const char* name() const { return kind == LinkKind::Tcp ? "tcp" : kind == LinkKind::Pty ? "pty" : "serial"; }
};

// Every session holds references to device_ and faults_. The links are declared after them, so
// they are destroyed first and no session outlives what it refers to.
class Simulator {
 public:
  explicit Simulator(const Options& o) : options_(o), device_(o.seed) {}

  int run();

 private:
  bool setUp();
  bool openListener();
  bool openPty();
  bool openSerial();
  void acceptClient();
  void readLink(Link& link);
  void writeLink(Link& link);
  void closeLink(Link& link);
  void readControl();
  void controlLine(const std::string& line);
  int timeoutMs() const;
  // Each new session gets seed plus its ordinal: with --seed 1, the first session gets 2 and the
  // second 3, so a run repeats the same junk bytes connection by connection.
  std::unique_ptr<Session> newSession() {
    return std::make_unique<Session>(device_, faults_, options_.seed + ++sessions_);
  }

  Options options_;
  Device device_;
  Faults faults_;
  int listener_ = -1;
  int ptySlave_ = -1;  // held open so that the line survives its clients
  Link tcp_{LinkKind::Tcp};
  Link pty_{LinkKind::Pty};
  Link serial_{LinkKind::Serial};
  bool stdinOpen_ = true;
  std::string controlBuffer_;
  pid_t parent_ = 0;
  uint64_t sessions_ = 0;
  bool quit_ = false;
};

bool Simulator::openListener() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  const int one = 1;
  // SO_REUSEADDR lets a restarted simulator bind a port whose earlier connections are still in
  // TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(options_.port));
  // inet_pton only accepts a dotted IPv4 address, so a host name is rejected here.
  if (inet_pton(AF_INET, options_.bind.c_str(), &a.sin_addr) != 1) {
    std::fprintf(stderr, "zmr-simulator: bad --bind address '%s'\n", options_.bind.c_str());
    return false;
  }
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) {
    std::fprintf(stderr, "zmr-simulator: cannot listen on %s:%d: %s\n", options_.bind.c_str(),
                 options_.port, std::strerror(errno));
    return false;
  }
  socklen_t len = sizeof a;
  // Reads back the port that was actually bound, which is how --port 0 reports the one the kernel
  // chose. It is flushed at once because a parent reading the pipe waits for this line.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  SetNonBlocking(listener_);
  std::printf("%u\n", ntohs(a.sin_port));
  std::fflush(stdout);
  return true;
}

bool Simulator::openPty() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // grantpt and unlockpt must both succeed before the slave side can be opened.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "zmr-simulator: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return false;
  }
  const char* path = ptsname(master);
  if (!path) return false;
  const std::string slavePath = path;
  // Setting raw 9600 mode on the slave here means a client that opens the printed path finds the
  // line already configured.
  ptySlave_ = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ptySlave_ < 0 || !SetRawLine(ptySlave_)) {
    std::fprintf(stderr, "zmr-simulator: cannot set up %s: %s\n", slavePath.c_str(), std::strerror(errno));
    return false;
  }
  SetNonBlocking(master);
  pty_.fd = master;
  // The pseudo-terminal link exists for the whole run, so its session is created now rather than
  // when a client appears.
  pty_.session = newSession();
  std::printf("%s\n", slavePath.c_str());
  std::fflush(stdout);
  return true;
}

bool Simulator::openSerial() {
  // O_NONBLOCK keeps open() from waiting for a carrier. If the line cannot be configured, the
  // descriptor is closed before failing.
  const int fd = open(options_.serial.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || !SetRawLine(fd)) {
    std::fprintf(stderr, "zmr-simulator: cannot open %s at 9600 8N1: %s\n", options_.serial.c_str(),
                 std::strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  serial_.fd = fd;
  serial_.session = newSession();
  return true;
}

bool Simulator::setUp() {
  // One timestamp serves all set-up commands, so they all act as if they ran at the same instant.
  const uint64_t now = NowMs();
  if (!options_.scenario.empty()) {
    std::ifstream in(options_.scenario, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zmr-simulator: cannot read scenario %s\n", options_.scenario.c_str());
      return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file goes to RunScenario in one piece, and a failing scenario stops start-up with
    // status 1.
    const CommandResult r = RunScenario(device_, faults_, text, now);
    if (!r.ok) {
      std::fprintf(stderr, "zmr-simulator: %s: %s\n", options_.scenario.c_str(), r.text.c_str());
      return false;
    }
  }
  for (const std::string& line : options_.commands) {
    const CommandResult r = RunCommand(device_, faults_, line, now);
    if (!r.ok) {
      std::fprintf(stderr, "zmr-simulator: %s: %s\n", line.c_str(), r.text.c_str());
      return false;
    }
  }
  // The listener is opened before the pseudo-terminal, so the port line comes before the pty path
  // on standard output, as the help text promises.
  if (options_.tcp && !openListener()) return false;
  if (options_.pty && !openPty()) return false;
  if (!options_.serial.empty() && !openSerial()) return false;
  return true;
}

void Simulator::acceptClient() {
  // If the pending connection has already gone, accept4 fails and the current client stays.
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  closeLink(tcp_);  // one client at a time: the newcomer replaces the old one
  const int one = 1;
  // TCP_NODELAY sends short answers at once instead of holding them back, which keeps split pieces
  // apart by their 2 ms gap.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  tcp_.fd = fd;
  // A fresh session restarts the frame reader and the answer count, so close-after and
  // bad-checksum count per connection.
  tcp_.session = newSession();
  if (options_.verbose) std::fprintf(stderr, "zmr-simulator: tcp client connected\n");
}

void Simulator::closeLink(Link& link) {
  // Only a TCP link is ever closed here; for the pseudo-terminal and the serial port the call does
  // nothing.
  if (link.kind != LinkKind::Tcp || link.fd < 0) return;
  close(link.fd);
  link.fd = -1;
  // Resetting the session discards its unsent chunks and any half-read frame.
  link.session.reset();
  link.pending.clear();
  link.closeWhenWritten = false;
  if (options_.verbose) std::fprintf(stderr, "zmr-simulator: tcp client closed\n");
}

void Simulator::readLink(Link& link) {
  char buffer[4096];
  // At most 4096 bytes per readiness; anything more stays in the kernel for the next pass.
  const ssize_t n = read(link.fd, buffer, sizeof buffer);
  if (n > 0) {
    const std::string_view bytes(buffer, static_cast<size_t>(n));
    if (options_.verbose) std::fprintf(stderr, "%s RX %s\n", link.name(), Printable(bytes).c_str());
    link.session->receive(bytes, NowMs());
    return;
  }
  // n == 0 is end of file. EAGAIN and EINTR are transient and leave the link as it is.
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    if (link.kind == LinkKind::Tcp) {
      closeLink(link);
    } else if (link.kind == LinkKind::Serial) {  // the port went away (an adapter unplugged)
      std::fprintf(stderr, "zmr-simulator: %s: %s\n", options_.serial.c_str(),
                   n == 0 ? "hung up" : std::strerror(errno));
      close(link.fd);
      // Once the serial fd is -1, the loop skips this link, and the process ends if no listener
      // and no pseudo-terminal are left.
      link.fd = -1;
    }
    // The pseudo-terminal cannot hang up: this process keeps its other end open.
  }
}

void Simulator::writeLink(Link& link) {
  // Drains the chunks that are due, one at a time. A partly written chunk blocks the ones behind
  // it, and on the pseudo-terminal only the bytes a 9600-baud line could have sent by now go out.
  const uint64_t nowMs = NowMs();
  for (;;) {
    if (link.pending.empty()) {
      // Closing waits until the final chunk has been written in full.
      if (link.closeWhenWritten) {
        closeLink(link);
        return;
      }
      auto& out = link.session->output();
      // Chunk times never decrease (the session keeps them in order), so if the front chunk is not
      // due, none is.
      if (out.empty() || out.front().atMs > nowMs) return;
      // Pieces of a split answer go out in writes of their own, a short pause apart.
      if (faults_.splitBytes && nowMs < link.lastChunkMs + Faults::kSplitGapMs) return;
      link.pending = std::move(out.front().bytes);
      // closeAfter is only honoured on TCP; on the other links the chunk is written and the link
      // stays open.
      link.closeWhenWritten = out.front().closeAfter && link.kind == LinkKind::Tcp;
      out.pop_front();
      link.lastChunkMs = nowMs;
      // Raising lineFreeNs to now stops idle time from building up as credit; without it, a chunk
      // after a long silence would go out in one burst.
      if (link.kind == LinkKind::Pty) link.lineFreeNs = std::max(link.lineFreeNs, NowNs());
    }
    size_t allowed = link.pending.size();
    if (link.kind == LinkKind::Pty) {  // the line's own speed: one byte per byte time
      const uint64_t now = NowNs();
      allowed = 0;
      // Counts the byte slots from lineFreeNs up to now. kByteTimeNs is 1,041,666 ns, so if
      // lineFreeNs was 2.5 ms ago, the slots at 0, 1.04 and 2.08 ms give allowed = 3.
      for (uint64_t t = link.lineFreeNs; t <= now && allowed < link.pending.size(); t += kByteTimeNs) ++allowed;
      if (allowed == 0) return;
    }
    // MSG_NOSIGNAL turns a write to a vanished TCP peer into an EPIPE error rather than a signal.
    const ssize_t n = link.kind == LinkKind::Tcp
                          ? send(link.fd, link.pending.data(), allowed, MSG_NOSIGNAL)
                          : write(link.fd, link.pending.data(), allowed);
    if (n <= 0) {
      // Zero bytes, EAGAIN and EINTR count as a busy line; any other error closes a TCP link.
      const bool busy = n == 0 || errno == EAGAIN || errno == EINTR;
      if (!busy && link.kind == LinkKind::Tcp) closeLink(link);
      // A full pseudo-terminal (nobody reading) is tried again a little later.
      if (link.kind == LinkKind::Pty) link.lineFreeNs = NowNs() + 10 * kByteTimeNs;
      return;
    }
    if (options_.verbose) {
      std::fprintf(stderr, "%s TX %s\n", link.name(),
                   Printable(std::string_view(link.pending).substr(0, static_cast<size_t>(n))).c_str());
    }
    // Advancing by the bytes actually written makes the next byte slot follow on from the last one
    // sent.
    if (link.kind == LinkKind::Pty) link.lineFreeNs += static_cast<uint64_t>(n) * kByteTimeNs;
    link.pending.erase(0, static_cast<size_t>(n));
    // What is left of a partly written chunk is retried on a later pass, after POLLOUT or when the
    // pacing timer runs out.
    if (!link.pending.empty()) return;
  }
}

// Prints exactly one line per command ("error: ...", the command's text, or "ok") and flushes it,
// so a driver that reads line by line is never left waiting. A quit ends the loop after the
// current pass.
void Simulator::controlLine(const std::string& line) {
  const CommandResult r = RunCommand(device_, faults_, line, NowMs());
  if (!r.ok) {
    std::printf("error: %s\n", r.text.c_str());
  } else if (!r.text.empty()) {
    std::printf("%s\n", r.text.c_str());
  } else {
    std::printf("ok\n");
  }
  std::fflush(stdout);
  if (r.quit) quit_ = true;
}

void Simulator::readControl() {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) {
    // At end of file, standard input is no longer polled, but the links keep being served.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) stdinOpen_ = false;  // keep running
    return;
  }
  controlBuffer_.append(buffer, static_cast<size_t>(n));
  size_t eol;
  // Handles several lines from one read; a trailing partial line stays buffered until its newline
  // arrives.
  while ((eol = controlBuffer_.find('\n')) != std::string::npos) {
    std::string line = controlBuffer_.substr(0, eol);
    controlBuffer_.erase(0, eol + 1);
    controlLine(line);
  }
  if (controlBuffer_.size() > 65536) controlBuffer_.clear();  // no line is that long
}

// Takes the earliest of 250 ms and each link's next need: pseudo-terminal pacing, a session
// deadline or a split-piece gap. A need that is already due gives 0, so poll() returns at once.
int Simulator::timeoutMs() const {
  uint64_t wait = 250;  // also how often the parent is checked
  const uint64_t now = NowMs();
  for (const Link* link : {&tcp_, &pty_, &serial_}) {
    if (link->fd < 0 || !link->session) continue;
    // Only the pseudo-terminal is paced by time; pending output on TCP or serial waits for POLLOUT
    // instead.
    if (!link->pending.empty() && link->kind == LinkKind::Pty) {
      const uint64_t nowNs = NowNs();
      const uint64_t ns = link->lineFreeNs > nowNs ? link->lineFreeNs - nowNs : 0;
      // Rounded up, so 1.2 ms left becomes 2 ms. Waking before the byte slot would give allowed ==
      // 0 and spin.
      wait = std::min<uint64_t>(wait, (ns + 999'999) / 1'000'000);
    }
    if (auto d = link->session->nextDeadline()) wait = std::min(wait, *d > now ? *d - now : 0);
    if (faults_.splitBytes && link->pending.empty() && !link->session->output().empty()) {
      const uint64_t next = link->lastChunkMs + Faults::kSplitGapMs;
      wait = std::min(wait, next > now ? next - now : 0);
    }
  }
  return static_cast<int>(wait);
}

int Simulator::run() {
  std::signal(SIGPIPE, SIG_IGN);
  parent_ = getppid();
  // The kernel sends SIGTERM when the parent exits. The check that follows covers a parent that
  // exited before this request was made.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent_) return 0;  // the parent died before we could ask to be told
  if (!setUp()) return 1;
  // Standard input stays blocking: it may be the terminal of the shell that started us, and it is
  // only read after poll() said it has something.

  while (!quit_) {
    // A second guard, checked at least every 250 ms, since the poll timeout never exceeds that.
    if (getppid() != parent_) return 0;
    // The poll set is rebuilt on every pass because links open and close between passes.
    std::vector<pollfd> fds;
    std::vector<Link*> owners;
    auto add = [&](int fd, short events, Link* owner) {
      fds.push_back({fd, events, 0});
      owners.push_back(owner);
    };
    if (listener_ >= 0) add(listener_, POLLIN, nullptr);
    if (stdinOpen_) add(STDIN_FILENO, POLLIN, nullptr);
    for (Link* link : {&tcp_, &pty_, &serial_}) {
      if (link->fd < 0) continue;
      short events = POLLIN;
      // POLLOUT is not asked for on the pseudo-terminal: it is nearly always writable, and its
      // pacing is driven by the timeout.
      if (!link->pending.empty() && link->kind != LinkKind::Pty) events |= POLLOUT;
      add(link->fd, events, link);
    }
    const int ready = poll(fds.data(), fds.size(), timeoutMs());
    if (ready < 0 && errno != EINTR) {
      std::perror("zmr-simulator: poll");
      return 1;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == listener_ && !owners[i]) {
        acceptClient();
      } else if (fds[i].fd == STDIN_FILENO && !owners[i]) {
        readControl();
      } else if (Link* link = owners[i]; link && link->fd == fds[i].fd) {
        // POLLHUP and POLLERR go through readLink, whose read returns 0 or an error and closes the
        // link. POLLOUT needs nothing here, since writeLink runs for every link below.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readLink(*link);
      }
    }
    const uint64_t now = NowMs();
    for (Link* link : {&tcp_, &pty_, &serial_}) {
      if (link->fd < 0 || !link->session) continue;
      // Expiry runs on every pass, whether or not bytes arrived, so a stalled half-frame is
      // dropped on time.
      link->session->expire(now);
      writeLink(*link);
    }
    // With no listener, no pseudo-terminal and no serial port left, no client can ever reach the
    // simulator again.
    if (listener_ < 0 && pty_.fd < 0 && serial_.fd < 0) return 1;  // nothing left to serve
  }
  return 0;
}

}  // namespace

// The return value of run() becomes the process exit status.
int RunSimulator(const Options& options) {
  Simulator simulator(options);
  return simulator.run();
}

}  // namespace zsim
