/*
 * Finds intact answers in a link's received bytes with a byte-at-a-time state machine. An answer
 * is '>' and '!', four hex length digits, that many payload characters taken as hex pairs into
 * decodedData, two checksum hex digits, then CR. ReceiveBytes appends incoming bytes and, in
 * concentrator mode, runs AnswerParser. The parser's position (rxReadIndex) and state
 * (rxParseState) live in the link, so an answer split across calls resumes where it stopped.
 * Complete sends relayed answers to the wireless side, or acknowledges them; it drops the one
 * answer flagged for dropping; all other answers are logged and drive one step of runStateMachine.
 */
#include "engine/answer_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/answer_fields.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "link/frame.h"

namespace zmr {
namespace {

// Values 8 and 9 are not used; any state outside this list falls to the default case and restarts
// at WaitGreater.
enum ParseState : int32_t {
  WaitGreater = 0,
  WaitBang = 1,
  LengthDigit1 = 2,
  LengthDigit2 = 3,
  LengthDigit3 = 4,
  LengthDigit4 = 5,
  DataHigh = 6,
  DataLow = 7,
  ChecksumHigh = 10,
  ChecksumLow = 11,
  Terminator = 12,
};

// Bounds one call's work; bytes left over stay after rxReadIndex and are parsed on the next call.
constexpr int kMaxBytesPerCall = 10001;
// Set from the tick when a '>' starts an answer; each later byte inside the answer adds one more
// to rxParseDeadline.
constexpr uint32_t kAnswerWindowMs = 500;

// Positions at or past decodedCount read as 0, so the relay tests below can probe fixed offsets of
// a short answer without reading leftover bytes.
uint8_t DecodedByte(const LinkBuffer& link, int i) {
  return i < link.decodedCount ? link.decodedData[static_cast<size_t>(i)] : 0;
}

// The answer's text for the log: from its '>' up to, not including, the CR just consumed.
std::string AnswerText(const LinkBuffer& link) {
  // rxReadIndex is already one past the CR, so rxReadIndex - 1 is the CR's position and the
  // exclusive end. Example: '>' at 5 and CR at 20 give rxReadIndex 21, end 20, and text from bytes
  // 5 to 19. An invalid frameStart falls back to the buffer's start.
  const int end = std::min(link.rxReadIndex - 1, link.rxLength);
  const int start = (link.frameStart >= 0 && link.frameStart < end) ? link.frameStart : 0;
  if (end <= start) return {};
  const auto* bytes = reinterpret_cast<const char*>(link.rxData.data());
  return Cp1252ToUtf8(std::string_view(bytes + start, static_cast<size_t>(end - start)));
}

// Sends a fixed acknowledgement frame with traffic logging cleared while it is built and sent; the
// flag is set again afterwards, whatever its state before.
void AcknowledgeWirelessEvent(Console& c) {
  static constexpr uint8_t kAck[] = {0x23, 0x5C, 0x10, 0xFE, 0x01, 0xAA};
  c.COM_HW.flags &= static_cast<uint8_t>(~LinkFlag::LogTraffic);
  BeginFrame(c);
  PutHexBytes(c, kAck, sizeof kAck);
  EndFrameAndSend(c);
  c.COM_HW.flags |= LinkFlag::LogTraffic;
}

// Copies the decoded payload after its first two bytes into the tunnel link, wrapped between 0x02
// and 0x03, and rewinds that link for reading. Example: decodedCount 10 gives n 8, ten tunnel
// bytes and rxLength 10. With no wirelessFrames sink the tunnel is filled but nobody reads it.
void HandToWirelessEngine(Console& c, const LinkBuffer& link) {
  LinkBuffer& tunnel = c.tunnelLink;
  const int n = std::max(0, link.decodedCount - 2);  // at most half the receive buffer
  tunnel.rxData[0] = 0x02;
  std::memcpy(tunnel.rxData.data() + 1, link.decodedData.data() + 2, static_cast<size_t>(n));
  tunnel.rxData[static_cast<size_t>(n + 1)] = 0x03;
  tunnel.rxLength = n + 2;
  tunnel.rxReadIndex = 0;
  if (c.wirelessFrames) c.wirelessFrames->parseTunnelFrame(tunnel);
}

// An intact answer has arrived. Everything here may send a command, and sending empties the
// receive side, so nothing of the link is kept in locals across these calls.
void Complete(Console& c, LinkBuffer& link) {
  // Set before any routing, so ReplyArrived sees an answer even when this one is dropped below.
  link.status |= LinkStatus::AnswerPresent;

  // Relayed answers start with two fixed bytes; byte 4 must differ from 0xB1, unless bytes 5 and 6
  // are 0x04 and 0x05.
  const bool relayed = link.decodedCount > 2 && DecodedByte(link, 0) == 0x1B &&
                       DecodedByte(link, 1) == 0x5F &&
                       (DecodedByte(link, 4) != 0xB1 ||
                        (DecodedByte(link, 5) == 0x04 && DecodedByte(link, 6) == 0x05));
  if (relayed) {
    // This event is always logged, whatever the logging flags, and is acknowledged here instead of
    // being passed on.
    if (DecodedByte(link, 3) == 0x20 && DecodedByte(link, 4) == 0xFE && DecodedByte(link, 5) >= 2) {
      // The wireless server waits for this acknowledgement before it goes on.
      LogTrafficLine(c, "RX: " + AnswerText(link));
      AcknowledgeWirelessEvent(c);
      return;
    }
    const uint8_t flags = c.COM_HW.flags;
    // Relayed traffic is logged only when both traffic logging and the debug view are on.
    if ((flags & LinkFlag::LogTraffic) && (flags & LinkFlag::DebugView)) {
      LogTrafficLine(c, "RX: " + AnswerText(link));
    }
    if (DecodedByte(link, 4) == 0x6B) {
      LogTrafficLine(c, std::string(29, '-'));
      LogTrafficLine(c, std::string(29, '-'));
    }
    HandToWirelessEngine(c, link);
    return;
  }

  // A one-shot skip: the flag is cleared and this answer reaches neither the log nor the state
  // machine.
  if (c.COM_HW.flags & LinkFlag::DropNextAnswer) {
    c.COM_HW.flags &= static_cast<uint8_t>(~LinkFlag::DropNextAnswer);
    return;
  }
  if (c.COM_HW.flags & LinkFlag::LogTraffic) {
    LogTrafficLine(c, "RX: " + AnswerText(link));
    if (c.trafficLog) c.trafficLog->scrollToEnd();
  }
  if (c.runStateMachine) c.runStateMachine();
}

}  // namespace

void AnswerParser(Console& c, LinkBuffer& link) {
  // The fields are read afresh on every byte: a completed answer may have sent a command, which
  // empties this receive side.
  for (int budget = kMaxBytesPerCall; budget > 0; --budget) {
    // Clamped again on every byte, because a Complete call on the previous byte may have reset the
    // receive side.
    link.rxLength = std::clamp(link.rxLength, 0, kLinkBufferSize);
    // Returns once every received byte is consumed, or when the read index is out of range.
    if (link.rxReadIndex < 0 || link.rxReadIndex >= link.rxLength) return;
    const int position = link.rxReadIndex++;
    const uint8_t ch = link.rxData[static_cast<size_t>(position)];
    RxAnswer& answer = link.rxAnswer;
    if (link.rxParseState != WaitGreater) ++link.rxParseDeadline;

    switch (link.rxParseState) {
      case WaitGreater:
        // Bytes before a '>' are discarded; frameStart remembers where the answer began, for
        // AnswerText.
        if (ch == '>') {
          link.frameStart = position;
          link.rxParseDeadline = c.tick + kAnswerWindowMs;
          link.rxParseState = WaitBang;
        }
        break;
      case WaitBang:
        if (ch == '!') {
          // The check starts as '!' and adds every length and payload character modulo 256.
          answer.check = '!';
          link.rxParseState = LengthDigit1;
        } else {
          link.rxParseState = WaitGreater;
        }
        break;
      case LengthDigit1:
      case LengthDigit2:
      case LengthDigit3:
        answer.check = static_cast<uint8_t>(answer.check + ch);
        // States 2 to 4 store their digit in hexPair[0] to hexPair[2].
        link.hexPair[static_cast<size_t>(link.rxParseState - LengthDigit1)] = ch;
        ++link.rxParseState;
        break;
      case LengthDigit4:
        answer.check = static_cast<uint8_t>(answer.check + ch);
        link.hexPair[3] = ch;
        // The length counts payload characters, not bytes. Example: "0010" gives 0x00 * 256 + 0x10
        // = 16 characters, which is 8 decoded bytes. A zero length goes straight to the checksum.
        answer.length = static_cast<uint16_t>(HexPairToByte(link.hexPair[0], link.hexPair[1]) * 256 +
                                              HexPairToByte(link.hexPair[2], link.hexPair[3]));
        answer.count = 0;
        link.decodedCount = 0;
        link.rxParseState = answer.length > 0 ? DataHigh : ChecksumHigh;
        break;
      case DataHigh:
        answer.check = static_cast<uint8_t>(answer.check + ch);
        // hexPair[4] holds the high character until its low partner arrives; with an odd length
        // the last high character is summed but never decoded.
        link.hexPair[4] = ch;
        ++answer.count;
        link.rxParseState = answer.count >= answer.length ? ChecksumHigh : DataLow;
        break;
      case DataLow:
        answer.check = static_cast<uint8_t>(answer.check + ch);
        // Characters beyond the buffer's room still count and enter the check, but are not stored.
        if (link.decodedCount >= 0 && link.decodedCount < kLinkBufferSize) {
          link.decodedData[static_cast<size_t>(link.decodedCount++)] =
              HexPairToByte(link.hexPair[4], ch);
        }
        ++answer.count;
        link.rxParseState = answer.count >= answer.length ? ChecksumHigh : DataHigh;
        break;
      case ChecksumHigh:
        link.hexPair[4] = ch;
        link.rxParseState = ChecksumLow;
        break;
      case ChecksumLow:
        // The XOR is zero only when the checksum byte equals the 8-bit sum of the characters.
        answer.check ^= HexPairToByte(link.hexPair[4], ch);
        link.rxParseState = Terminator;
        break;
      case Terminator:
        // The state is reset before Complete, so the next answer is parsed afresh even if Complete
        // sends a command.
        link.rxParseState = WaitGreater;
        if (ch == '\r' && answer.check == 0) {
          Complete(c, link);
        } else {
          answer.length = 0;  // dropped without a word: the command times out and is sent again
        }
        break;
      default:
        link.rxParseState = WaitGreater;
        break;
    }
  }
}

int ReceiveBytes(Console& c, LinkBuffer& link, const unsigned char* bytes, int n) {
  link.rxLength = std::clamp(link.rxLength, 0, kLinkBufferSize);
  // Takes only what fits. Example: with 3 bytes of room and n = 10, 3 bytes are taken and 3 is
  // returned; the rest are not stored. In other modes the bytes are only buffered.
  const int taken = std::clamp(n, 0, kLinkBufferSize - link.rxLength);
  if (taken > 0) std::memcpy(link.rxData.data() + link.rxLength, bytes, static_cast<size_t>(taken));
  link.rxLength += taken;
  if (c.COM_HW.appMode == AppMode::Concentrator) AnswerParser(c, link);
  return taken;
}

}  // namespace zmr
