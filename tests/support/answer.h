// Building answer frames as the concentrator sends them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zmr::test {

// ">!" + length + payload + checksum + CR.
inline std::string Answer(const std::string& payload) {
  char head[8];
  std::snprintf(head, sizeof head, "%04X", static_cast<unsigned>(payload.size()));
  uint8_t sum = '!';
  for (char ch : std::string(head) + payload) sum = static_cast<uint8_t>(sum + ch);
  char tail[4];
  std::snprintf(tail, sizeof tail, "%02X", sum);
  return ">!" + std::string(head) + payload + tail + "\r";
}

// The payload of a command frame (">?" + length + payload + checksum), or "" when it is not one.
inline std::string CommandPayload(const std::string& frame) {
  if (frame.size() < 8 || frame.compare(0, 2, ">?") != 0) return {};
  return frame.substr(6, frame.size() - 8);
}

}  // namespace zmr::test
