// Building a command in the active link's transmit buffer, its envelope, and sending it.
// Every operation acts on the active link and does nothing when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zmr {

class Console;
struct LinkBuffer;

LinkBuffer* ActiveLink(Console& c);
bool IsLinkUp(const Console& c);
int TxRoom(Console& c);

void ResetTransmit(Console& c);
void ResetReceive(Console& c);
void ResetReceive(LinkBuffer& link);

void BeginFrame(Console& c);
void PutByte(Console& c, uint8_t b);
void PutBytes(Console& c, const uint8_t* bytes, size_t n);
// Appends wire bytes up to the first NUL or until the buffer is full.
void PutText(Console& c, std::string_view text);
void PutDecimal(Console& c, uint16_t value, uint8_t width);
void PutHexByte(Console& c, uint8_t b);
void PutHexBytes(Console& c, const uint8_t* bytes, size_t n);
void EndFrameAndSend(Console& c);
void SendBuffer(Console& c);

void SaveLinkFlags(Console& c);
void RestoreLinkFlags(Console& c);

// Appends a line to the traffic log, when there is one.
void LogTrafficLine(Console& c, std::string text);

}  // namespace zmr
