// The real zmr-simulator binary over TCP and over its pseudo-terminal. Only plain POSIX here, no
// code from the simulator or the console: these tests see the device as any client would.
// Waits use poll with generous time-outs; no timing is asserted except a lower bound on the line
// speed of the pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kTimeoutMs = 10000;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command frame for a payload, written out here independently of any project code.
std::string Command(const std::string& payload) {
  char head[8];
  std::snprintf(head, sizeof head, "?%04X", static_cast<unsigned>(payload.size()));
  unsigned sum = 0;
  for (char c : std::string(head) + payload) sum += static_cast<unsigned char>(c);
  char tail[4];
  std::snprintf(tail, sizeof tail, "%02X", sum & 0xFF);
  return ">" + std::string(head) + payload + tail;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    closeStdin();
    if (stdout_ >= 0) close(stdout_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  // One line of standard output without its LF; empty at end of file or time-out.
  std::string readLine() {
    for (;;) {
      const size_t eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 1);
        return line;
      }
      if (!WaitReadable(stdout_, kTimeoutMs)) return {};
      char chunk[512];
      const ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) {
        eof_ = true;
        return {};
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  void send(const std::string& text) { ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void closeStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }
  bool reachedEof() const { return eof_; }
  pid_t pid() const { return pid_; }
  void forget() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
  bool eof_ = false;
};

std::vector<std::string> Simulator(std::vector<std::string> args) {
  args.insert(args.begin(), ZMR_SIMULATOR_PATH);
  return args;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads up to and including the answer's CR; empty on time-out or when the peer closes first.
std::string ReadAnswer(int fd) {
  std::string got;
  char c;
  while (WaitReadable(fd, kTimeoutMs) && read(fd, &c, 1) == 1) {
    got += c;
    if (c == '\r') return got;
  }
  return {};
}

bool ClosedByPeer(int fd) {
  char c;
  return WaitReadable(fd, kTimeoutMs) && read(fd, &c, 1) == 0;
}

int PortOf(Child& sim) {
  const std::string line = sim.readLine();
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
  return line.empty() ? 0 : std::stoi(line);
}

TEST(SimProcess, PortZeroAndTheInformationAnswerOverTcp) {
  Child sim(Simulator({"--port", "0"}));
  const int port = PortOf(sim);
  ASSERT_GT(port, 0);
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  SendAll(fd, ">?00021264");
  EXPECT_EQ(ReadAnswer(fd), Fixture("zelmarion_08.05.answer"));
  SendAll(fd, Command("01"));
  EXPECT_EQ(ReadAnswer(fd), ">!000A01LLLLLLLLB3\r");
  close(fd);
}

TEST(SimProcess, ANewConnectionReplacesTheOldOne) {
  Child sim(Simulator({"--port", "0", "--firmware", "05.07"}));
  const int port = PortOf(sim);
  const int first = Connect(port);
  ASSERT_GE(first, 0);
  SendAll(first, Command("12"));
  EXPECT_EQ(ReadAnswer(first), Fixture("zelmarion_05.07.answer"));
  const int second = Connect(port);
  ASSERT_GE(second, 0);
  EXPECT_TRUE(ClosedByPeer(first));
  SendAll(second, Command("12"));
  EXPECT_EQ(ReadAnswer(second), Fixture("zelmarion_05.07.answer"));
  close(first);
  close(second);
}

TEST(SimProcess, ControlChannelAndFaultFlags) {
  Child sim(Simulator({"--port", "0", "--close-after", "3", "--silent", "0B"}));
  const int port = PortOf(sim);
  sim.send("state 2 B\n");
  EXPECT_EQ(sim.readLine(), "ok");
  sim.send("no-such-command\n");
  EXPECT_EQ(sim.readLine(), "error: unknown command 'no-such-command'");
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  SendAll(fd, Command("0B") + Command("01"));  // the calendar is never answered
  EXPECT_EQ(ReadAnswer(fd), ">!000A01LBLLLLLLA9\r");
  sim.send("fault wrong-echo 01\n");
  EXPECT_EQ(sim.readLine(), "ok");
  SendAll(fd, Command("01"));
  EXPECT_EQ(ReadAnswer(fd).substr(0, 8), ">!000A02");
  SendAll(fd, Command("06"));
  EXPECT_EQ(ReadAnswer(fd), ">!0008060000006F\r");
  EXPECT_TRUE(ClosedByPeer(fd));  // after the third answer
  close(fd);
}

TEST(SimProcess, ThePseudoTerminalIsRawAndPacedAt9600Baud) {
  Child sim(Simulator({"--no-tcp", "--pty"}));
  const std::string path = sim.readLine();
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  // A serial client sets its own line up anyway.
  cfmakeraw(&t);
  cfsetspeed(&t, B9600);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

  SendAll(fd, Command("12"));
  EXPECT_EQ(ReadAnswer(fd), Fixture("zelmarion_08.05.answer"));

  const auto start = std::chrono::steady_clock::now();
  SendAll(fd, ">?00041B5AEC");
  const std::string answer = ReadAnswer(fd);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(answer.size(), 253u);
  EXPECT_EQ(answer.substr(0, 10), ">!00F41B5A");
  // Ten bit times a byte at 9600 baud is about 1.04 ms; only a lower bound is asserted.
  const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
  EXPECT_GE(ms, 0.8 * 253 * 1.04);
  close(fd);
}

TEST(SimProcess, ASerialPortIsSetUpAndServed) {
  // The test's own pseudo-terminal stands in for a serial port: the simulator opens its slave.
  const int port = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(port, 0);
  ASSERT_EQ(grantpt(port), 0);
  ASSERT_EQ(unlockpt(port), 0);
  const std::string path = ptsname(port);
  Child sim(Simulator({"--no-tcp", "--serial", path, "--model", "P"}));
  sim.send("status\n");  // answered once the port is open
  EXPECT_EQ(sim.readLine().rfind("nozzles 1:L", 0), 0u);
  // Were the line not raw, the command would come back as an echo before the answer.
  SendAll(port, Command("36"));
  EXPECT_EQ(ReadAnswer(port), Fixture("pellion_36.answer"));
  close(port);
}

TEST(SimProcess, ExitsWhenItsParentDies) {
  // A shell starts the simulator in the background, says its pid and waits for a line on its
  // standard input. The two lines arrive in either order.
  Child shell({"/bin/sh", "-c", "\"$0\" --port 0 & echo pid $!; read line", ZMR_SIMULATOR_PATH});
  pid_t simulator = -1;
  bool up = false;
  for (int i = 0; i < 2; ++i) {
    const std::string line = shell.readLine();
    if (line.rfind("pid ", 0) == 0) simulator = std::stoi(line.substr(4));
    else up = !line.empty();
  }
  ASSERT_GT(simulator, 0);
  ASSERT_TRUE(up);  // the simulator printed its port: it is running
  shell.closeStdin();  // the shell ends; the simulator's output must follow
  EXPECT_TRUE(shell.readLine().empty());
  EXPECT_TRUE(shell.reachedEof());
  if (!shell.reachedEof()) kill(simulator, SIGKILL);  // do not leave it behind
}

}  // namespace
