/*
 * Converts text between single-byte code pages, UTF-8 and UTF-16 by way of Unicode code points.
 * Each single-byte page is a 256-entry table built on first use: its upper half is asked of iconv
 * and, for Mazovia, patched with Polish letters, and a reverse map is built from the table.
 * convert decodes the source into code points, then encodes them, writing '?' for anything the
 * target cannot hold.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace serwis::platform {
namespace {

using ByteTable = std::array<char32_t, 256>;

// Marks a byte with no Unicode meaning and each malformed input sequence; it never enters a
// reverse map.
constexpr char32_t kUnmapped = 0xFFFD;

// The upper half of a single-byte code page, asked of iconv one byte at a
// time; the lower half is ASCII.
ByteTable table_from_iconv(const char* name) {
  ByteTable t{};
  // The lower half is filled without iconv, so it is ASCII even when the page cannot be opened.
  for (int b = 0; b < 0x80; ++b) t[b] = static_cast<char32_t>(b);
  iconv_t cd = iconv_open("UTF-32LE", name);
  for (int b = 0x80; b < 0x100; ++b) {
    t[b] = kUnmapped;
    // When iconv does not know the page, every upper byte stays unmapped instead of the build
    // failing.
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* pin = &in;
    char* pout = reinterpret_cast<char*>(out);
    size_t inleft = 1, outleft = sizeof out;
    // Resets the converter's state before each byte, so a failed byte cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only a result of exactly one UTF-32 unit (4 of the 8 output bytes used) is accepted; the
    // unit is assembled little-endian to match UTF-32LE.
    if (iconv(cd, &pin, &inleft, &pout, &outleft) != static_cast<size_t>(-1) &&
        outleft == 4) {
      t[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

ByteTable mazovia_table() {
  ByteTable t = table_from_iconv("CP437");
  // The Polish letters replace code page 437 characters at these places.
  const std::pair<unsigned char, char32_t> polish[] = {
      {0x86, U'ą'}, {0x8F, U'Ą'}, {0x8D, U'ć'}, {0x95, U'Ć'}, {0x91, U'ę'},
      {0x90, U'Ę'}, {0x92, U'ł'}, {0x9C, U'Ł'}, {0xA4, U'ń'}, {0xA5, U'Ń'},
      {0xA2, U'ó'}, {0xA3, U'Ó'}, {0x9E, U'ś'}, {0x98, U'Ś'}, {0xA6, U'ź'},
      {0xA0, U'Ź'}, {0xA7, U'ż'}, {0xA1, U'Ż'}};
  // These entries overwrite the CP437 ones; the other upper bytes keep their CP437 meaning.
  for (auto [b, cp] : polish) t[b] = cp;
  return t;
}

struct SingleByte {
  ByteTable to_unicode;
  std::unordered_map<char32_t, unsigned char> from_unicode;
  explicit SingleByte(ByteTable t) : to_unicode(t) {
    // emplace keeps the first byte found for a code point, so when two bytes decode alike,
    // encoding writes the lower byte.
    for (int b = 0; b < 256; ++b)
      if (t[b] != kUnmapped) from_unicode.emplace(t[b], static_cast<unsigned char>(b));
  }
};

const SingleByte& single_byte(CodePage cp) {
  // Function-local statics are initialised once, on first call, even with concurrent callers.
  static const SingleByte cp852(table_from_iconv("CP852"));
  static const SingleByte cp1250(table_from_iconv("CP1250"));
  static const SingleByte mazovia(mazovia_table());
  switch (cp) {
    case CodePage::Cp1250: return cp1250;
    case CodePage::Mazovia: return mazovia;
    default: return cp852;
  }
}

bool is_single_byte(CodePage cp) {
  return cp == CodePage::Cp852 || cp == CodePage::Cp1250 || cp == CodePage::Mazovia;
}

void decode_utf8(std::string_view s, std::vector<char32_t>* out) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // The length comes from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
    // 11110xxx 4, and any other pattern 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A bad lead byte or a sequence cut off by the end gives one replacement and moves on a single
    // byte, so decoding resumes at the next byte.
    if (len == 0 || i + len > s.size()) {
      out->push_back(kUnmapped);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits. For length 2 the mask is 0x1F, so 0xC4 0x85 gives
    // (0x04<<6)|0x05 = 0x105.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out->push_back(kUnmapped);
      ++i;
      continue;
    }
    out->push_back(cp);
    i += len;
  }
}

void encode_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void decode_utf16(std::string_view s, bool little, std::vector<char32_t>* out) {
  auto unit = [&](size_t i) -> char32_t {
    unsigned char a = s[i], b = s[i + 1];
    return little ? (a | (b << 8)) : ((a << 8) | b);
  };
  size_t i = 0;
  // Only whole 16-bit units are read; a final odd byte is ignored.
  while (i + 1 < s.size()) {
    char32_t u = unit(i);
    i += 2;
    // A high surrogate followed by a low one is combined: 0xD83D 0xDE00 gives 0x10000 + (0x3D<<10)
    // + 0x200 = 0x1F600. An unpaired surrogate is passed on as it is.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size()) {
      char32_t lo = unit(i);
      if (lo >= 0xDC00 && lo < 0xE000) {
        out->push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    out->push_back(u);
  }
}

void encode_utf16(char32_t cp, bool little, std::string* out) {
  auto put = [&](char32_t u) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>((u >> 8) & 0xFF);
    if (little) { out->push_back(lo); out->push_back(hi); }
    else { out->push_back(hi); out->push_back(lo); }
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    put(0xD800 + (cp >> 10));
    put(0xDC00 + (cp & 0x3FF));
  } else {
    put(cp);
  }
}

}  // namespace

std::string convert(std::string_view bytes, CodePage from, CodePage to) {
  if (from == to) return std::string(bytes);
  std::vector<char32_t> cps;
  cps.reserve(bytes.size());
  if (is_single_byte(from)) {
    const auto& t = single_byte(from).to_unicode;
    for (unsigned char c : bytes) cps.push_back(t[c]);
  } else if (from == CodePage::Utf8) {
    decode_utf8(bytes, &cps);
  } else {
    // Any other source page is read as UTF-16, little-endian only for Utf16LE.
    decode_utf16(bytes, from == CodePage::Utf16LE, &cps);
  }
  std::string out;
  out.reserve(bytes.size() * (to == CodePage::Utf8 ? 2 : 1));
  if (is_single_byte(to)) {
    const auto& m = single_byte(to).from_unicode;
    for (char32_t cp : cps) {
      auto it = m.find(cp);
      // Code points the target page lacks, kUnmapped included, are written as '?'.
      out.push_back(it == m.end() ? '?' : static_cast<char>(it->second));
    }
  } else {
    for (char32_t cp : cps) {
      // Malformed or unmapped input is written as '?' instead of U+FFFD.
      if (cp == kUnmapped) cp = U'?';
      if (to == CodePage::Utf8) encode_utf8(cp, &out);
      else encode_utf16(cp, to == CodePage::Utf16LE, &out);
    }
  }
  return out;
}

std::string cp852_to_utf8(std::string_view bytes) {
  return convert(bytes, CodePage::Cp852, CodePage::Utf8);
}

std::string utf8_to_cp852(std::string_view utf8) {
  return convert(utf8, CodePage::Utf8, CodePage::Cp852);
}

char32_t cp852_to_unicode(unsigned char byte) {
  // Control bytes are shown as the DOS screen shows them.
  static const char32_t kLow[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
      U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
      U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
  // Bytes below 0x20, and 0x7F, get display glyphs instead of control characters.
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return U'⌂';
  char32_t cp = single_byte(CodePage::Cp852).to_unicode[byte];
  return cp == kUnmapped ? U'?' : cp;
}

unsigned char unicode_to_cp852(char32_t code_point) {
  const auto& m = single_byte(CodePage::Cp852).from_unicode;
  auto it = m.find(code_point);
  return it == m.end() ? 0 : it->second;
}

}  // namespace serwis::platform
