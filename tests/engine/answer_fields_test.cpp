#include "engine/answer_fields.h"

#include <gtest/gtest.h>

namespace zmr {
namespace {

TEST(HexPairToByte, ReadsEitherCase) {
  EXPECT_EQ(HexPairToByte('0', 'A'), 0x0A);
  EXPECT_EQ(HexPairToByte('0', 'a'), 0x0A);
  EXPECT_EQ(HexPairToByte('f', 'F'), 0xFF);
  EXPECT_EQ(HexPairToByte('9', '9'), 0x99);
  // Not checked: other characters still give a byte.
  EXPECT_EQ(HexPairToByte('G', '0'), 0x70);  // 'G' - 32 is below ':', so -9; -9 * 16 wraps
}

struct FixedCase {
  const char* digits;
  int decimals;
  const char* text;
};

TEST(FixedPointText, Examples) {
  const FixedCase cases[] = {
      {"000123", 2, "0001,23"},
      {"1500", 3, "1,500"},  // already one longer than the input
      {"001500", 3, "001,500"},
      {"9", 1, "0,9"},
      {"", 2, "err dec"},
      {"12345678901", 2, "err dec"},
      {"1234567890", 2, "err dec"},
      {"12a", 2, "err"},
      {"-5", 1, "err"},
      {"123", 0, "0123"},
      {"000000", 3, "000,000"},
      // Every digit survives: no rounding to eight significant digits.
      {"999999999", 2, "9999999,99"},
      {"999999999", 0, "0999999999"},
      {"5", 3, "0,005"},
      {"12", 4, "12,0000"},
  };
  for (const FixedCase& k : cases) {
    EXPECT_EQ(FixedPointText(k.digits, k.decimals), k.text) << k.digits << " / " << k.decimals;
  }
  EXPECT_EQ(FixedPointText("000123", 2, '.'), "0001.23");
}

TEST(FieldEnd, PositionOfTheNthSeparator) {
  EXPECT_EQ(FieldEnd("a;bc;d", 1), 2u);
  EXPECT_EQ(FieldEnd("a;bc;d", 2), 5u);
  EXPECT_EQ(FieldEnd("a;bc;d", 3), 5u);  // fewer separators: the last one
  EXPECT_EQ(FieldEnd("abc", 1), 0u);
  EXPECT_EQ(std::string("a;bc;d").substr(FieldEnd("a;bc;d", 2)), "d");
}

TEST(SplitFields, SkipsEmptyFieldsAndStopsAtMax) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitFields("a;;b;c;", ';', 10), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitFields("a;b;c", ';', 2), (V{"a", "b"}));
  EXPECT_EQ(SplitFields("", ';', 5), V{});
  EXPECT_EQ(SplitFields(";;", ';', 5), V{});
}

}  // namespace
}  // namespace zmr
