// The engine's working record. Each subsystem adds its parameters here as it arrives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zmr {

// What a window asks the concentrator to do; the engine frames it and reports the result.
struct UserCommandRecord {
  uint8_t userCommandCode = 0;
  std::array<uint8_t, 200> userCommandPayload{};
  uint8_t userCommandLength = 0;
  uint16_t userCommandNumber1 = 0;
  uint16_t userCommandNumber2 = 0;
  std::string userCommandText1;
  std::string userCommandText2;
  std::string userCommandLabel;  // UTF-8; shown in messages and in the traffic log
};

// In the device's documentation this record is "_ZMR_"; a leading underscore followed by a capital
// is reserved in C++, so the type and its instance drop the underscores.
struct ZmrRecord {
  uint32_t RequestFlags = 0;
  UserCommandRecord userCommand;
};

}  // namespace zmr
