// Any answer in any reply state: the decoders, the device model and the machine must take what a
// device (or a broken line) sends without crashing or reading outside a buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/answer_parser.h"
#include "engine/machine.h"
#include "support/answer.h"
#include "support/engine_harness.h"

namespace {

constexpr uint8_t kReplyStates[] = {
    zmr::State::ReadInformationReply,     zmr::State::PellionReadInformationReply,
    zmr::State::ReadCalendarReply,        zmr::State::ReadRemoteServerReply,
    zmr::State::ReadStatusReply,          zmr::State::ReadDiagnosticsReply,
    zmr::State::ReadConfigurationReply,   zmr::State::ReadViewReply,
    zmr::State::ReadCardsReply,           zmr::State::IncrementCardsReply,
    zmr::State::ReadVtgDiagnosticsReply,  zmr::State::ReadNozzleMap1Reply,
    zmr::State::ReadNozzleMap2Reply,      zmr::State::ReadNozzleMap3Reply,
    zmr::State::ReadWirelessDiagnosticsReply, zmr::State::ReadCpiMapReply,
    zmr::State::ReadPamMapReply,          zmr::State::UserCommandReply,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zmr;
  if (size < 3) return 0;
  test::EngineHarness h;
  Console& c = h.c;
  c.COM_HW.kind = ConnectionKind::Ethernet;
  c.COM_HW.appMode = AppMode::Concentrator;
  h.links.connected = true;
  c.ZMR.firmwareVersion = data[0] * 4;
  c.ZMR.scanIndex = data[1] % 60;  // also out of range
  c.ZMR.userCommand.userCommandCode = data[1];
  const uint8_t state = kReplyStates[data[2] % (sizeof kReplyStates)];
  c.ZMR.state = state;
  c.ZMR.AnswerDeadline = ConsoleTick(c) + 500;
  // The rest is the answer's payload, framed intact so that it reaches the decoders.
  const std::string payload(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string frame = test::Answer(payload);
  ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(frame.data()),
               static_cast<int>(frame.size()));
  // And a few steps of the machine after it.
  h.run(30);
  return 0;
}
