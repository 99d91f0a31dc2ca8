/*
 * Turns a link's received bytes into timed answer chunks. The FrameReader extracts whole command
 * frames, the shared Device answers each one, and the shared Faults then silence, corrupt, pad,
 * delay or split the answer before it is queued. The I/O loop drains output() and uses expire()
 * and nextDeadline() to keep the reader's pause and the chunk times.
 */
#include "session.h"

#include <algorithm>
#include <vector>

namespace zsim {

// "1A..." gives 26; a payload shorter than two characters has no code.
std::optional<unsigned> CommandCode(std::string_view payload) {
  if (payload.size() < 2) return std::nullopt;
  const int hi = HexDigitValue(payload[0]);
  const int lo = HexDigitValue(payload[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<unsigned>(hi * 16 + lo);
}

Session::Session(Device& device, const Faults& faults, uint64_t seed)
    : device_(device), faults_(faults), rng_(seed) {}

void Session::receive(std::string_view bytes, uint64_t nowMs) {
  std::vector<std::string> commands;
  reader_.feed(bytes, nowMs, commands);
  for (const std::string& c : commands) {
    ++commands_;
    if (!closing_) respond(c, nowMs);
  }
}

void Session::expire(uint64_t nowMs) { reader_.expire(nowMs); }

std::optional<uint64_t> Session::nextDeadline() const {
  std::optional<uint64_t> next = reader_.deadline();
  if (!output_.empty() && (!next || output_.front().atMs < *next)) next = output_.front().atMs;
  return next;
}

void Session::respond(const std::string& command, uint64_t nowMs) {
  const std::optional<unsigned> code = CommandCode(command);
  // A silenced command still counts in commands_ but not in answers_, so it advances neither the
  // bad-checksum nor the close-after count.
  if (code && (faults_.silentAll || faults_.silent.count(*code))) return;
  if (output_.size() >= kMaxQueuedChunks) return;
  std::optional<std::string> payload = device_.answer(command, nowMs);
  if (!payload) return;

  if (code && (faults_.wrongEchoAll || faults_.wrongEcho.count(*code))) {
    // Code 0xFF is masked and echoes as "00".
    payload->replace(0, 2, Hex2((*code + 1) & 0xFF));  // the neighbouring code
  }
  std::string frame = AnswerFrame(*payload);
  ++answers_;
  if (faults_.badChecksumEvery && answers_ % faults_.badChecksumEvery == 0) {
    // This relies on the frame ending in two checksum digits and a CR.
    const size_t at = frame.size() - 3;  // the checksum's two digits precede the CR
    const unsigned wrong = (static_cast<unsigned>(HexDigitValue(frame[at]) * 16 +
                                                  HexDigitValue(frame[at + 1])) + 1) & 0xFF;
    frame.replace(at, 2, Hex2(wrong));
  }
  if (faults_.strayBytes) {
    static constexpr char kJunk[] = "0123456789ABCDEF?!#*~ ";
    std::string junk;
    // sizeof kJunk - 2 leaves out the terminating NUL, so only the visible junk characters are
    // drawn.
    for (unsigned i = 0; i < faults_.strayBytes; ++i) junk += kJunk[rng_.between(0, sizeof kJunk - 2)];
    frame = junk + frame;
  }

  // Taking the larger value with lastQueuedMs_ keeps chunk times in order: if the delay is lowered
  // from 100 to 0, a new answer cannot overtake one still waiting.
  uint64_t at = std::max(nowMs + faults_.delayMs, lastQueuedMs_);
  const size_t piece = faults_.splitBytes ? faults_.splitBytes : frame.size();
  for (size_t pos = 0; pos < frame.size(); pos += piece) {
    output_.push_back({at, frame.substr(pos, piece), false});
    // A 10-byte frame split by 4 goes out at t, t+2 and t+4 ms.
    if (pos + piece < frame.size()) at += Faults::kSplitGapMs;
  }
  lastQueuedMs_ = at;
  if (faults_.closeAfter && answers_ >= faults_.closeAfter) {
    output_.back().closeAfter = true;
    closing_ = true;
  }
}

}  // namespace zsim
