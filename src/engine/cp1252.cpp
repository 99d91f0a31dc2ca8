/*
 * Converts between Windows-1252 bytes and Unicode through one 256-entry table built at compile
 * time. The table is the identity except at 0x80–0x9F, where the 32 entries of kHighControls
 * replace it. Cp1252ToUtf8 looks each byte up and encodes the code point as UTF-8. Utf8ToCp1252
 * decodes UTF-8 by hand and maps each code point back by searching those same 32 entries, writing
 * '?' for anything that cannot be mapped.
 */
#include "engine/cp1252.h"

#include <array>

namespace zmr {
namespace {

// Code points for bytes 0x80–0x9F, indexed by the byte minus 0x80; UnicodeToCp1252 searches this
// same array to go back.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char32_t, 256> MakeTable() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char32_t>(i);
  // For example, byte 0x80 becomes 0x20AC and byte 0x81 stays 0x0081.
  for (int i = 0; i < 32; ++i) t[0x80 + i] = kHighControls[i];
  return t;
}

constexpr std::array<char32_t, 256> kTable = MakeTable();

// Writes only one to three bytes, which is enough because the largest entry in the table is
// 0x2122.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char UnicodeToCp1252(char32_t cp) {
  // Code points 0x80–0x9F fall through to the search, so U+0081 matches entry 1 and returns byte
  // 0x81, while U+0080 returns '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) { return kTable[byte]; }

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) AppendUtf8(out, kTable[static_cast<uint8_t>(c)]);
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    size_t extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
      extra = 3;
      cp = lead & 0x07;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0x80) {
      out.push_back('?');  // a stray continuation byte or an invalid lead byte
      ++i;
      continue;
    }
    size_t used = 1;
    // Stops at the end of input or at a byte that is not a continuation byte. If the sequence ends
    // short, used is smaller than extra + 1 and '?' is written. For example, C3 41 gives '?' and
    // then 'A', because i only advances past the lead byte.
    while (used <= extra && i + used < utf8.size() &&
           (static_cast<uint8_t>(utf8[i + used]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + used]) & 0x3F);
      ++used;
    }
    // Four-byte sequences decode to values above 0xFFFF, which UnicodeToCp1252 never finds, so
    // they become '?'.
    out.push_back(used == extra + 1 ? UnicodeToCp1252(cp) : '?');
    i += used;
  }
  return out;
}

}  // namespace zmr
