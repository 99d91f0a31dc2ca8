/*
 * Reads fields from received answers and from decimal text. Positions in the receive buffer go
 * through RxByte, so a short answer reads as zeros. Hexadecimal pairs at fixed positions give the
 * answer's length and code.
 */
#include "engine/answer_fields.h"

#include <charconv>

#include "link/link_records.h"

namespace zmr {

uint8_t HexPairToByte(uint8_t high, uint8_t low) {
  auto nibble = [](int ch) {
    // Lowercase is folded by subtracting 32, so 'a' (97) becomes 'A' (65). Digits are then offset
    // by '0' and letters by 55, so 'A' gives 10.
    if (ch > 'F') ch -= 32;
    return ch < ':' ? ch - '0' : ch - 55;
  };
  return static_cast<uint8_t>(nibble(high) * 16 + nibble(low));
}

uint8_t RxByte(const LinkBuffer& link, int i) {
  // Checked against both the received length and the buffer's capacity.
  if (i < 0 || i >= link.rxLength || i >= kLinkBufferSize) return 0;
  return link.rxData[static_cast<size_t>(i)];
}

uint8_t AnswerCode(const LinkBuffer& link) { return HexPairToByte(RxByte(link, 6), RxByte(link, 7)); }

int AnswerDataLength(const LinkBuffer& link) {
  // Two pairs make a 16-bit count: "00" and "0A" give 10, so 8 after the code's two characters.
  const int n = HexPairToByte(RxByte(link, 2), RxByte(link, 3)) * 256 +
                HexPairToByte(RxByte(link, 4), RxByte(link, 5));
  return n - 2;
}

std::string FixedPointText(std::string_view digits, int decimals, char separator) {
  // At most 9 characters, so any value parsed always fits in uint32_t.
  if (digits.empty() || digits.size() > 9) return "err dec";
  std::string_view number = digits;
  bool negative = false;
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return "err";
  // A minus sign is accepted only for zero, so "-5" fails while "-0" gives an unsigned 0.
  if (negative && value != 0) return "err";

  // Only 1 to 3 decimals move the separator; any other count is shown as that many zeros after the
  // whole number, as the device's own software formats it.
  std::string text = std::to_string(value);
  if (decimals >= 1 && decimals <= 3) {
    const size_t d = static_cast<size_t>(decimals);
    // "5" with 2 decimals is padded to "005" and then becomes "0,05".
    if (text.size() <= d) text.insert(0, d + 1 - text.size(), '0');
    text.insert(text.size() - d, 1, separator);
  } else if (decimals > 3) {
    text += separator;
    // More than 18 decimals still gives only 18 zeros; 0 or fewer decimals adds no separator.
    text.append(static_cast<size_t>(decimals > 18 ? 18 : decimals), '0');
  }
  // Left-pads to one more character than the input: "000123" (6) with 2 decimals gives "1,23",
  // padded to "0001,23" (7).
  if (text.size() < digits.size() + 1) text.insert(0, digits.size() + 1 - text.size(), '0');
  return text;
}

size_t FieldEnd(std::string_view text, int n) {
  size_t position = 0;
  int found = 0;
  // For "a;b;c" with n = 2 the result is 4, the index where "c" starts.
  for (size_t i = 0; i < text.size() && found < n; ++i) {
    if (text[i] == ';') {
      position = i + 1;
      ++found;
    }
  }
  return position;
}

std::vector<std::string> SplitFields(std::string_view text, char separator, size_t max) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Using <= lets a trailing empty field be tried and skipped; "a;;b" gives {"a","b"}, and max
  // counts only the kept fields.
  while (start <= text.size() && fields.size() < max) {
    size_t stop = text.find(separator, start);
    if (stop == std::string_view::npos) stop = text.size();
    if (stop > start) fields.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return fields;
}

}  // namespace zmr
