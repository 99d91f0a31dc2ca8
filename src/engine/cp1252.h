// Windows-1252 is what the concentrator and its files speak; the program works in UTF-8.
// One table converts at those edges, byte for byte, so every byte round-trips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zmr {

// The Unicode code point of a Windows-1252 byte. The five bytes Windows leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
char32_t Cp1252ToUnicode(uint8_t byte);

std::string Cp1252ToUtf8(std::string_view bytes);

// Characters Windows-1252 cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace zmr
