/*
 * Builds answer and command frames and pulls command payloads back out of a byte stream. Frame()
 * writes '>', the kind byte and four hex length digits, then the payload, and appends the byte
 * sum. FrameReader reads one byte at a time through take(), going Idle, Question, Length, Payload,
 * Checksum and back to Idle, and hands out a payload only when its checksum matches. feed() first
 * drops a frame whose pause has run out, and drop() counts each abandoned frame.
 */
#include "frame.h"

#include <cstdio>

namespace zsim {

uint8_t ByteSum(std::string_view bytes) {
  uint8_t sum = 0;
  for (char c : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex2(unsigned byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(byte >> 4) & 0x0F], kDigits[byte & 0x0F]};
}

namespace {

std::string Frame(char kind, std::string_view payload, bool carriageReturn) {
  char length[8];
  // The length is masked to 16 bits so it always fills four digits: a 2-byte payload gives "0002",
  // and a 0x10000-byte payload gives "0000".
  std::snprintf(length, sizeof length, "%04X", static_cast<unsigned>(payload.size() & 0xFFFF));
  std::string frame;
  frame.reserve(payload.size() + 10);
  frame += '>';
  frame += kind;
  frame += length;
  frame += payload;
  // The sum skips '>'. For an empty command payload, '?' (0x3F) plus four '0' (0x30 each) is 0xFF,
  // so the frame is ">?0000FF".
  frame += Hex2(ByteSum(std::string_view(frame).substr(1)));
  if (carriageReturn) frame += '\r';
  return frame;
}

}  // namespace

std::string AnswerFrame(std::string_view payload) { return Frame('!', payload, true); }

std::string CommandFrame(std::string_view payload) { return Frame('?', payload, false); }

void FrameReader::feed(std::string_view bytes, uint64_t nowMs, std::vector<std::string>& out) {
  if (bytes.empty()) return;
  // Expiring before stamping lastByteMs_ measures the gap from the previous byte, not from this
  // one.
  expire(nowMs);
  lastByteMs_ = nowMs;
  for (char c : bytes) take(c, out);
}

void FrameReader::expire(uint64_t nowMs) {
  // The comparison is strict, so a byte exactly pauseMs later still continues the frame;
  // deadline() therefore adds one.
  if (state_ != State::Idle && nowMs > lastByteMs_ + pauseMs_) drop();
}

std::optional<uint64_t> FrameReader::deadline() const {
  if (state_ == State::Idle) return std::nullopt;
  return lastByteMs_ + pauseMs_ + 1;
}

void FrameReader::drop() {
  ++dropped_;
  state_ = State::Idle;
  payload_.clear();
}

void FrameReader::take(char c, std::vector<std::string>& out) {
  switch (state_) {
    case State::Idle:
      if (c == '>') state_ = State::Question;
      return;
    case State::Question:
      if (c == '?') {
        state_ = State::Length;
        // Seeding with '?' matches Frame(), which sums from the kind byte on.
        sum_ = static_cast<uint8_t>(c);
        length_ = 0;
        digits_ = 0;
        payload_.clear();
      } else {
        drop();
        // The '>' that broke the old frame opens a new one.
        if (c == '>') state_ = State::Question;  // a new frame starts here
      }
      return;
    case State::Length: {
      const int v = HexDigitValue(c);
      if (v < 0) {
        drop();
        if (c == '>') state_ = State::Question;
        return;
      }
      sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(c));
      length_ = length_ * 16 + static_cast<unsigned>(v);
      if (++digits_ == 4) {
        digits_ = 0;
        checksum_ = 0;
        // A zero length skips the payload and goes straight to the checksum digits.
        state_ = length_ > 0 ? State::Payload : State::Checksum;
      }
      return;
    }
    case State::Payload:
      sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(c));
      payload_ += c;
      if (payload_.size() >= length_) state_ = State::Checksum;
      return;
    case State::Checksum: {
      const int v = HexDigitValue(c);
      if (v < 0) {
        drop();
        if (c == '>') state_ = State::Question;
        return;
      }
      checksum_ = checksum_ * 16 + static_cast<unsigned>(v);
      if (++digits_ < 2) return;
      if (checksum_ == sum_) {
        out.push_back(std::move(payload_));
        payload_.clear();
        state_ = State::Idle;
      } else {
        drop();
      }
      return;
    }
  }
}

}  // namespace zsim
