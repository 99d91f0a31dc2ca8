// The few ways the console writes numbers into payloads and texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zmr {

// Two upper-case hexadecimal digits: 0x0A gives "0A".
std::string HexByteText(unsigned value);

// The text left-padded with '0' to width; a longer text is kept whole.
std::string ZeroPadded(std::string_view text, size_t width);

// Decimal digits left-padded with '0' to width: 7 and 3 give "007".
std::string DecimalText(unsigned value, size_t width);

// Two decimal digits of 0-99: nozzle 7 is "07".
std::string TwoDigits(int n);

}  // namespace zmr
