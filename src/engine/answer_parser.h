// Recognises complete, intact answers (">!" + length + payload + checksum + CR) in a link's
// received bytes and hands each one on: to the wireless-server engine when the concentrator relays
// it, otherwise to the concentrator state machine.
#pragma once

namespace zmr {

class Console;
struct LinkBuffer;

// Consumes the link's bytes from rxReadIndex to rxLength (at most 10001 per call).
void AnswerParser(Console& c, LinkBuffer& link);

// The receive path's entry point: appends up to the buffer's room of `bytes` to the link's receive
// side and, in concentrator mode, runs the parser. Returns how many bytes were taken.
int ReceiveBytes(Console& c, LinkBuffer& link, const unsigned char* bytes, int n);

}  // namespace zmr
