#include "engine/cp1252.h"

#include <gtest/gtest.h>

namespace zmr {
namespace {

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, PortugueseTextAndTheHighControlRange) {
  EXPECT_EQ(Utf8ToCp1252("Configuração"), "Configura\xe7\xe3o");
  EXPECT_EQ(Cp1252ToUtf8("EDI\xc7\xc3O"), "EDIÇÃO");
  // 0x80-0x9F are not Latin-1: the euro sign and typographic quotes live there.
  EXPECT_EQ(Cp1252ToUtf8("\x80\x96\x99"), "€–™");
  EXPECT_EQ(Utf8ToCp1252("€"), "\x80");
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("a\xe4\xb8\xad" "b"), "a?b");     // a CJK character
  EXPECT_EQ(Utf8ToCp1252("a\xf0\x9f\x98\x80" "b"), "a?b");  // an emoji
  EXPECT_EQ(Utf8ToCp1252("a\xc3"), "a?");                   // truncated sequence
  EXPECT_EQ(Utf8ToCp1252("\x80x"), "?x");                   // stray continuation byte
  EXPECT_EQ(Utf8ToCp1252("\xc3x"), "?x");
}

}  // namespace
}  // namespace zmr
