/*
 * Assembles one outgoing command at a time in the transmit buffer of the link that COM_HW.kind
 * selects, wraps it in the envelope that COM_HW.appMode asks for, hands it to that link's
 * transport and copies it into the traffic log. Calls go in this order: BeginFrame, any number of
 * Put* calls, then EndFrameAndSend. BeginFrame also empties the receive side, so the next bytes
 * parsed belong to this command's answer. Every byte goes through Append, which keeps the running
 * checksum and stops silently at kLinkBufferSize instead of failing.
 */
#include "link/frame.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/console.h"
#include "engine/cp1252.h"

namespace zmr {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Uses the same switch as ActiveLink, so the transport returned belongs to the buffer being sent;
// SendBuffer calls it only after IsLinkUp, and IsLinkUp is false whenever the transport for either
// link kind is null.
Transport* ActiveTransport(const Console& c) {
  switch (c.COM_HW.kind) {
    case ConnectionKind::Serial:
      return c.serialTransport;
    case ConnectionKind::Ethernet:
      return c.ethernetTransport;
    default:
      return nullptr;
  }
}

// Gives a fixed-width day/month/year stamp with milliseconds: 25 characters for in-range fields,
// well inside the 40 bytes; snprintf truncates larger values instead of overflowing.
std::string StampText(const LocalTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d - %02d:%02d:%02d:%03d", t.day, t.month, t.year,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

// Appends one byte to the open frame and to the running checksum; a full buffer drops it.
void Append(LinkBuffer& link, uint8_t b) {
  // A dropped byte leaves the checksum untouched too, so a frame that overflowed goes out short,
  // with a sum over the bytes it holds.
  if (link.txLength >= kLinkBufferSize) return;
  link.txData[static_cast<size_t>(link.txLength++)] = b;
  // The checksum is a plain byte sum that wraps modulo 256: 0xF0 plus 0x20 gives 0x10.
  link.txChecksum = static_cast<uint8_t>(link.txChecksum + b);
}

void AppendHex(LinkBuffer& link, uint8_t b) {
  // Both digits fit or neither is written, so the buffer never ends on half a hex pair.
  if (kLinkBufferSize - link.txLength < 2) return;
  // High nibble first: 0x3A appends '3' then 'A'.
  Append(link, static_cast<uint8_t>(kHexDigits[b >> 4]));
  Append(link, static_cast<uint8_t>(kHexDigits[b & 0x0F]));
}

// Checks the body that follows the length digits; false when the frame is too short to hold the
// prefix.
bool BodyStartsWith(const LinkBuffer& link, std::string_view prefix) {
  const size_t at = 6;  // after ">?" and the four length digits
  if (static_cast<size_t>(link.txLength) < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), link.txData.begin() + at);
}

}  // namespace

// Returns nullptr when no link kind is selected; every Put* and Reset call below then does
// nothing.
LinkBuffer* ActiveLink(Console& c) {
  switch (c.COM_HW.kind) {
    case ConnectionKind::Serial:
      return &c.serialLink;
    case ConnectionKind::Ethernet:
      return &c.ethernetLink;
    default:
      return nullptr;
  }
}

// A serial link counts as up from the recorded open flag, without asking the port; an Ethernet
// link asks its transport.
bool IsLinkUp(const Console& c) {
  switch (c.COM_HW.kind) {
    case ConnectionKind::Serial:
      return c.COM_HW.serialOpen == 1 && c.serialTransport != nullptr;
    case ConnectionKind::Ethernet:
      return c.ethernetTransport != nullptr && c.ethernetTransport->isUp();
    default:
      return false;
  }
}

// Free bytes left in the transmit buffer, or 0 when there is no active link.
int TxRoom(Console& c) {
  const LinkBuffer* link = ActiveLink(c);
  return link ? kLinkBufferSize - link->txLength : 0;
}

void ResetTransmit(Console& c) {
  if (LinkBuffer* link = ActiveLink(c)) {
    link->txLength = 0;
    link->bodyStart = 0;
  }
}

// SocketError survives this reset. Only the answer and tunnel acknowledgement bits are cleared, so
// a socket failure stays visible across commands.
void ResetReceive(LinkBuffer& link) {
  link.rxLength = 0;
  link.rxReadIndex = 0;
  link.decodedCount = 0;
  link.status &= static_cast<uint8_t>(
      ~(LinkStatus::AnswerPresent | LinkStatus::TunnelAck | LinkStatus::TunnelNak));
}

void ResetReceive(Console& c) {
  if (LinkBuffer* link = ActiveLink(c)) ResetReceive(*link);
}

// In Concentrator mode the buffer afterwards holds '>' '?' and four zero bytes: txLength 6,
// bodyStart 2, and a checksum that already counts '?'. Any other mode leaves both buffers
// untouched.
void BeginFrame(Console& c) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  switch (c.COM_HW.appMode) {
    case AppMode::Concentrator:
      ResetTransmit(c);
      ResetReceive(*link);
      Append(*link, '>');
      link->txChecksum = 0;  // the checksum starts at '?'
      Append(*link, '?');
      // EndFrameAndSend later writes the four length digits here, over the zero placeholders.
      link->bodyStart = link->txLength;
      for (int i = 0; i < 4; ++i) Append(*link, 0);  // length placeholders
      break;
    case AppMode::Envelope:
      ResetTransmit(c);
      ResetReceive(*link);
      Append(*link, '(');
      // In Envelope mode the checksum covers '&' and the body, not '('.
      link->txChecksum = 0;
      Append(*link, '&');
      break;
    default:
      break;
  }
}

void PutByte(Console& c, uint8_t b) {
  if (LinkBuffer* link = ActiveLink(c)) Append(*link, b);
}

void PutBytes(Console& c, const uint8_t* bytes, size_t n) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  for (size_t i = 0; i < n; ++i) Append(*link, bytes[i]);
}

void PutText(Console& c, std::string_view text) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  for (char ch : text) {
    if (ch == '\0') break;
    Append(*link, static_cast<uint8_t>(ch));
  }
}

void PutDecimal(Console& c, uint16_t value, uint8_t width) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  // Padding never goes past five digits, which is all a uint16_t needs: value 42 with width 4
  // gives "0042", and a number longer than width is written whole.
  const int w = std::min<int>(width, 5);
  if (kLinkBufferSize - link->txLength < w) return;
  const std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()); i < w; ++i) Append(*link, '0');
  for (char ch : digits) Append(*link, static_cast<uint8_t>(ch));
}

void PutHexByte(Console& c, uint8_t b) {
  if (LinkBuffer* link = ActiveLink(c)) AppendHex(*link, b);
}

void PutHexBytes(Console& c, const uint8_t* bytes, size_t n) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  for (size_t i = 0; i < n; ++i) AppendHex(*link, bytes[i]);
}

void EndFrameAndSend(Console& c) {
  LinkBuffer* link = ActiveLink(c);
  if (!link) return;
  switch (c.COM_HW.appMode) {
    case AppMode::Concentrator: {
      // Everything after the six header bytes counts: '>?' + four placeholders + "ABC" gives
      // txLength 9 and a body length of 3.
      const int bodyLength = link->txLength - 6;
      if (bodyLength < 0) return;
      // Keeps the four-byte write below inside the buffer.
      if (link->bodyStart < 0 || link->bodyStart > kLinkBufferSize - 4) return;
      // Writes four upper-case hex digits, high first: a 300-byte body (0x012C) gives "012C". They
      // replace zero placeholders, so adding their values brings the checksum to its final sum.
      for (int i = 0; i < 4; ++i) {
        const auto digit =
            static_cast<uint8_t>(kHexDigits[(bodyLength >> (12 - 4 * i)) & 0x0F]);
        link->txData[static_cast<size_t>(link->bodyStart + i)] = digit;
        link->txChecksum = static_cast<uint8_t>(link->txChecksum + digit);
      }
      // The two digits appended next also change txChecksum, but the value sent is the one
      // captured here.
      const uint8_t sum = link->txChecksum;
      Append(*link, static_cast<uint8_t>(kHexDigits[sum >> 4]));
      Append(*link, static_cast<uint8_t>(kHexDigits[sum & 0x0F]));
      // A new command to the wireless server: its acknowledgement is still to come.
      if (BodyStartsWith(*link, "235C") || BodyStartsWith(*link, "1B5F")) {
        c.tunnelLink.status &= static_cast<uint8_t>(~LinkStatus::AnswerPresent);
      }
      break;
    }
    case AppMode::Envelope:
      AppendHex(*link, link->txChecksum);
      Append(*link, ')');
      break;
    default:
      break;
  }
  // Sends in every mode, so in Idle the buffer goes out with no envelope.
  SendBuffer(c);
}

void SendBuffer(Console& c) {
  LinkBuffer* link = ActiveLink(c);
  // Nothing is sent for an empty buffer or a link that is down, and framesSent counts only frames
  // handed to a transport.
  if (!link || !IsLinkUp(c) || link->txLength == 0) return;
  // Write errors and short writes are not checked here: the command then times out and is retried.
  ActiveTransport(c)->send(
      std::span<const uint8_t>(link->txData.data(), static_cast<size_t>(link->txLength)));
  ++c.framesSent;

  const uint8_t flags = c.COM_HW.flags;
  // An exchange whose answer will be swallowed leaves no TX line.
  if (flags & LinkFlag::DropNextAnswer) return;
  // Background polling is logged only in the debug view; any other exchange needs just LogTraffic.
  const bool logIt = (flags & LinkFlag::LogTraffic) &&
                     ((flags & LinkFlag::DebugView) || !(flags & LinkFlag::QuietPoll));
  if (!logIt || !c.trafficLog) return;

  const UserCommandRecord& command = c.ZMR.userCommand;
  // Green marks a user's command, blue marks background polling seen in the debug view, and red
  // marks everything else.
  LogColour headerColour = LogColour::Red;
  if (command.userCommandCode != 0) {
    headerColour = LogColour::Green;
  } else if ((flags & LinkFlag::DebugView) && (flags & LinkFlag::QuietPoll)) {
    headerColour = LogColour::Blue;
  }
  std::string header = "LOG \t\t" + StampText(c.clock.localTime());
  header += c.COM_HW.kind == ConnectionKind::Serial ? "\t\t\t[" + c.COM_HW.serialPortName + "]"
                                                    : std::string("\t\t\t[ETH]");
  c.trafficLog->appendLine({});
  c.trafficLog->appendLine({LogSegment{header, headerColour, true, true}});

  // The line shows the buffer as a C string would: up to the first NUL.
  const auto* begin = reinterpret_cast<const char*>(link->txData.data());
  std::string_view sent(begin, static_cast<size_t>(link->txLength));
  sent = sent.substr(0, sent.find('\0'));
  std::string shown(sent);
  if (c.maskTxLogFrom > 0) {
    // Everything after the command's head, up to the two checksum digits.
    const size_t from = static_cast<size_t>(c.maskTxLogFrom);
    // A 20-character frame with maskTxLogFrom 10 shows indices 10 to 17 as '*' and keeps the
    // checksum digits at 18 and 19.
    for (size_t i = from; i + 2 < shown.size(); ++i) shown[i] = '*';
  }
  std::string line = "TX: " + Cp1252ToUtf8(shown);
  if (command.userCommandCode != 0) {
    // A user command's line ends with its label and a run of 33 '<'.
    line += " \t[" + command.userCommandLabel + "] " + std::string(33, '<');
  }
  c.trafficLog->appendLine({LogSegment{line}});
  c.trafficLog->scrollToEnd();
}

// Only one copy is saved, so a second save overwrites the first.
void SaveLinkFlags(Console& c) { c.COM_HW.flagsSaved = c.COM_HW.flags; }

void RestoreLinkFlags(Console& c) { c.COM_HW.flags = c.COM_HW.flagsSaved; }

void LogTrafficLine(Console& c, std::string text) {
  if (c.trafficLog) c.trafficLog->appendLine({LogSegment{std::move(text)}});
}

}  // namespace zmr
