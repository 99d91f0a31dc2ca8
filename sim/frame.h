// The concentrator's side of the wire format: it reads command frames and writes answer frames.
// Written apart from the console's framing on purpose, so that each side checks the other.
//
//   command: '>' '?' LLLL payload SS          (no terminator)
//   answer:  '>' '!' LLLL payload SS CR
//
// LLLL is the payload length in four hexadecimal digits; SS is the 8-bit sum of every byte from
// the character after '>' through the last payload byte, in two upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zsim {

// The 8-bit wrapping sum of the bytes.
uint8_t ByteSum(std::string_view bytes);

// Value of one hexadecimal digit of either case, or -1.
int HexDigitValue(char c);

// Two upper-case hexadecimal digits.
std::string Hex2(unsigned byte);

// The answer frame that carries this payload (echoed code first), CR included.
std::string AnswerFrame(std::string_view payload);

// The command frame that carries this payload, as the console builds it. The simulator itself
// never sends commands; tests and the fuzz target use this to speak to it.
std::string CommandFrame(std::string_view payload);

// Finds command frames in a byte stream that may arrive in pieces. A frame whose length digits are
// not hexadecimal or whose checksum is wrong is dropped without a word, as the device does; so is a
// frame left unfinished when the line goes quiet for longer than the pause.
class FrameReader {
 public:
  static constexpr uint32_t kDefaultPauseMs = 250;

  explicit FrameReader(uint32_t pauseMs = kDefaultPauseMs) : pauseMs_(pauseMs) {}

  // Consumes the bytes received at nowMs and appends the payload of every intact frame to out.
  void feed(std::string_view bytes, uint64_t nowMs, std::vector<std::string>& out);

  // Drops an unfinished frame whose pause has run out. feed() does this by itself too.
  void expire(uint64_t nowMs);

  // When an unfinished frame will be dropped, if one is open.
  std::optional<uint64_t> deadline() const;

  bool inFrame() const { return state_ != State::Idle; }
  uint64_t droppedFrames() const { return dropped_; }

 private:
  enum class State { Idle, Question, Length, Payload, Checksum };

  void drop();
  void take(char c, std::vector<std::string>& out);

  uint32_t pauseMs_;
  State state_ = State::Idle;
  uint64_t lastByteMs_ = 0;
  unsigned length_ = 0;
  int digits_ = 0;
  uint8_t sum_ = 0;
  unsigned checksum_ = 0;
  std::string payload_;
  uint64_t dropped_ = 0;
};

}  // namespace zsim
