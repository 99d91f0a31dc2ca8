// One link's conversation: bytes in, command frames found, the device's answers shaped by the
// configured faults, and what is to be written out and when.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "device.h"
#include "frame.h"
#include "rng.h"

namespace zsim {

// Misbehaviour on request, so that the console's error paths can be exercised.
struct Faults {
  std::set<unsigned> silent;     // command codes never answered
  bool silentAll = false;
  std::set<unsigned> wrongEcho;  // command codes answered with a wrong echoed code
  bool wrongEchoAll = false;
  unsigned badChecksumEvery = 0;  // corrupt the checksum of every Nth answer
  unsigned strayBytes = 0;        // junk bytes sent before every answer
  unsigned delayMs = 0;           // every answer this much later
  unsigned splitBytes = 0;        // answers written in pieces of this many bytes
  unsigned closeAfter = 0;        // the connection is closed after this many answers

  static constexpr unsigned kSplitGapMs = 2;  // pause between pieces, so that they stay apart
};

// A client that sends commands but never reads its answers gets no more once this many pieces
// wait to be written, as a device with a full transmit buffer would behave.
constexpr size_t kMaxQueuedChunks = 8192;

// A piece of output: its bytes go out at atMs or later; after it the link is to be closed.
struct Chunk {
  uint64_t atMs = 0;
  std::string bytes;
  bool closeAfter = false;
};

class Session {
 public:
  Session(Device& device, const Faults& faults, uint64_t seed);

  // Bytes received at nowMs: each intact command is answered (or not) by the device.
  void receive(std::string_view bytes, uint64_t nowMs);
  // Drops a half-received command whose pause has run out.
  void expire(uint64_t nowMs);

  // The output in the order it must be written.
  std::deque<Chunk>& output() { return output_; }
  // The earliest moment at which this session needs attention (a chunk or a frame deadline).
  std::optional<uint64_t> nextDeadline() const;

  uint64_t answersSent() const { return answers_; }
  uint64_t commandsReceived() const { return commands_; }
  // Set once the link is to close: after that nothing more is answered.
  bool closing() const { return closing_; }

 private:
  void respond(const std::string& command, uint64_t nowMs);

  Device& device_;
  const Faults& faults_;
  Rng rng_;
  FrameReader reader_;
  std::deque<Chunk> output_;
  uint64_t lastQueuedMs_ = 0;
  uint64_t answers_ = 0;
  uint64_t commands_ = 0;
  bool closing_ = false;
};

// The command code of a payload (its first hexadecimal pair), if it has one.
std::optional<unsigned> CommandCode(std::string_view payload);

}  // namespace zsim
