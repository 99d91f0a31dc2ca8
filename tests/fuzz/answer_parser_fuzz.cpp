// Feeds arbitrary bytes to the answer parser in arbitrary pieces, with time passing between pieces
// and a state machine that sometimes sends a command from inside the completion step.
#include <cstddef>
#include <cstdint>

#include "engine/answer_fields.h"
#include "engine/answer_parser.h"
#include "link/console_tick.h"
#include "link/frame.h"
#include "support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zmr;
  if (size < 2) return 0;
  test::ConsoleFixture f;
  Console& c = *f.console;
  const uint8_t control = data[0];
  c.COM_HW.flags = static_cast<uint8_t>(data[1] & 0x1E);
  data += 2;
  size -= 2;

  unsigned long sink = 0;
  c.runStateMachine = [&] {
    LinkBuffer& link = c.ethernetLink;
    sink += AnswerCode(link) + static_cast<unsigned>(AnswerDataLength(link));
    if (control & 0x80) {
      BeginFrame(c);
      PutHexByte(c, AnswerCode(link));
      EndFrameAndSend(c);
    }
  };

  const size_t piece = 1 + (control & 0x3F);
  while (size > 0) {
    const size_t n = size < piece ? size : piece;
    ReceiveBytes(c, c.ethernetLink, data, static_cast<int>(n));
    data += n;
    size -= n;
    if (control & 0x40) {
      f.advance(300);
      ExpireReceiveParsers(c);
    }
    // Keep reading after the receive buffer fills, as the next command would make room.
    if (c.ethernetLink.rxLength == kLinkBufferSize) ResetReceive(c.ethernetLink);
  }
  return static_cast<int>(sink & 0);
}
