// Reading answers: hexadecimal pairs, the answer's code and length, fixed-point amounts and
// ';'-separated fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zmr {

struct LinkBuffer;

// Converts two hexadecimal characters (either case) to a byte. Like the device's own firmware it
// checks nothing: other characters give some byte value, never an error.
uint8_t HexPairToByte(uint8_t high, uint8_t low);

// The received byte at position i, or 0 past the end of what was received, so that reading a
// short answer never looks at stale bytes of an earlier one.
uint8_t RxByte(const LinkBuffer& link, int i);

// The answer's code: the hexadecimal pair at positions 6 and 7.
uint8_t AnswerCode(const LinkBuffer& link);

// The announced payload length (positions 2 to 5) minus the two characters of the code.
int AnswerDataLength(const LinkBuffer& link);

// A decimal digit string from the device as an amount with `decimals` decimals: "000123", 2 gives
// "0001,23". Every digit sent is kept. Too long or empty: "err dec"; not a number: "err".
std::string FixedPointText(std::string_view digits, int decimals, char separator = ',');

// The 1-based position of the n-th ';' in text, or of the last one when there are fewer (0 when
// there is none). As a 0-based index it is the start of the text after that separator.
size_t FieldEnd(std::string_view text, int n);

// The text cut at every separator, empty fields skipped, at most `max` fields.
std::vector<std::string> SplitFields(std::string_view text, char separator, size_t max);

}  // namespace zmr
