/*
 * Fixed-width number and text formatting, strict parsing of numbers, and conversion from UTF-8 to
 * Windows-1252 bytes. The formatters never fail: Dec clamps negatives to zero and keeps only the
 * lowest digits that fit, and Fit cuts or pads to the exact width. The parsers return nullopt,
 * never a partial value, on a stray character or an overlong input.
 */
#include "text.h"

#include "frame.h"

namespace zsim {

// Dec(7, 3) is "007", Dec(1234, 2) is "34" and Dec(-5, 2) is "00".
std::string Dec(int64_t value, int width) {
  uint64_t v = value < 0 ? 0 : static_cast<uint64_t>(value);
  std::string digits(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return digits;
}

// Fit("AB", 4, '0') is "AB00"; Fit("ABCDEF", 3) is "ABC".
std::string Fit(std::string_view text, size_t width, char fill) {
  std::string out(text.substr(0, width));
  out.resize(width, fill);
  return out;
}

std::optional<int64_t> ParseDigits(std::string_view text) {
  // The 18-digit limit keeps the value below 10^18, well inside int64_t.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<uint32_t> ParseHexText(std::string_view text) {
  // Eight hexadecimal digits are exactly 32 bits, so the value cannot overflow.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// Scales to whole units of 10^-decimals, with '.' or ',' as the separator. With 2 decimals, "12.5"
// gives 1250, ",5" gives 50 and "3" gives 300. "1.234" is rejected, and so is a sign.
std::optional<int64_t> ParseFixed(std::string_view text, int decimals) {
  const size_t sep = text.find_first_of(".,");
  std::string_view whole = text.substr(0, sep);
  std::string_view fraction = sep == std::string_view::npos ? std::string_view() : text.substr(sep + 1);
  if (fraction.size() > static_cast<size_t>(decimals)) return std::nullopt;
  if (whole.empty() && fraction.empty()) return std::nullopt;
  auto w = whole.empty() ? std::optional<int64_t>(0) : ParseDigits(whole);
  auto f = fraction.empty() ? std::optional<int64_t>(0) : ParseDigits(fraction);
  if (!w || !f || *w > 999'999'999) return std::nullopt;
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  int64_t frac = *f;
  // Pads a short fraction to full precision: "5" becomes 50 when there are 2 decimals.
  for (size_t i = fraction.size(); i < static_cast<size_t>(decimals); ++i) frac *= 10;
  return *w * scale + frac;
}

namespace {

// Code points of Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToCp1252(char32_t cp) {
  // Below 0x80 and from 0xA0 to 0xFF, the code point and the byte are the same; anything else is
  // looked up in the table, and '?' is used when it is not found.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

// Decodes by lead byte. A bad lead byte, a truncated sequence or a bad continuation byte emits '?'
// and moves on by only one byte, so decoding picks up again at the next byte. "é" (C3 A9) decodes
// to U+00E9 and is written as byte 0xE9.
std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // Checks that every continuation byte lies inside the input before any of them is read.
    bool ok = i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += ToCp1252(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace zsim
