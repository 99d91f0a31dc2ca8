// Small text helpers for fixed-width answer fields and the device's 8-bit character set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zsim {

// The value in decimal, left-padded with '0' to width. A value too long for its field keeps its
// low digits, as a fixed-width counter on the device does. Negative values count as 0.
std::string Dec(int64_t value, int width);

// The text cut or right-padded with fill to exactly width characters.
std::string Fit(std::string_view text, size_t width, char fill = ' ');

// A whole string of decimal digits as a number; nothing for empty, signed or other text.
std::optional<int64_t> ParseDigits(std::string_view text);

// A whole string of hexadecimal digits as a number.
std::optional<uint32_t> ParseHexText(std::string_view text);

// A decimal number written with at most `decimals` digits after '.' or ',', as an integer in
// units of 10^-decimals ("5,899" with 3 gives 5899).
std::optional<int64_t> ParseFixed(std::string_view text, int decimals);

// UTF-8 (scenario files, the control channel) to Windows-1252 (the wire). Characters the code page
// cannot hold, and malformed sequences, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace zsim
