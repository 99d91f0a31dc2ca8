/*
 * Small formatters for building payloads and texts. Out-of-range values are masked or clamped,
 * never rejected.
 */
#include "engine/text_format.h"

#include <algorithm>

namespace zmr {

std::string HexByteText(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low 8 bits are used: 0x1AB gives "AB".
  return {kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F]};
}

std::string ZeroPadded(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string DecimalText(unsigned value, size_t width) { return ZeroPadded(std::to_string(value), width); }

std::string TwoDigits(int n) {
  // Out-of-range input is clamped, not rejected: -3 gives "00" and 150 gives "99".
  n = std::clamp(n, 0, 99);
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace zmr
