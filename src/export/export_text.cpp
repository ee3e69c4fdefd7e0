/*
 * Converts Polish letters between byte encodings by building, once per mode, a 256-entry byte map
 * from parallel letter tables. It also turns Windows-1250 text into UTF-16 with a byte-order mark.
 * The other functions are independent helpers: character filters and replacement, blank trimming
 * and padding, a fixed-point formatter that rounds half away from zero, date and line forms for
 * export files, a receipt-kind list test and a day count for the cash files.
 */
#include "export/export_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "runtime/conversions.h"

namespace serwis::export_ {
namespace {

// The eighteen letters in the order A a C c E e L l N n O o S s Z. z. Z' z'.
constexpr int kLetters = 18;
// The five tables are parallel: position i of each holds the same letter, so converting is a
// lookup by position.
constexpr std::array<unsigned char, kLetters> kMazovia = {
    0x8F, 0x86, 0x95, 0x8D, 0x90, 0x91, 0x9C, 0x92, 0xA5,
    0xA4, 0xA3, 0xA2, 0x98, 0x9E, 0xA1, 0xA7, 0xA0, 0xA6};
constexpr std::array<unsigned char, kLetters> kLatin2 = {
    0xA4, 0xA5, 0x8F, 0x86, 0xA8, 0xA9, 0x9D, 0x88, 0xE3,
    0xE4, 0xE0, 0xA2, 0x97, 0x98, 0xBD, 0xBE, 0x8D, 0xAB};
constexpr std::array<unsigned char, kLetters> kWindows = {
    0xA5, 0xB9, 0xC6, 0xE6, 0xCA, 0xEA, 0xA3, 0xB3, 0xD1,
    0xF1, 0xD3, 0xF3, 0x8C, 0x9C, 0xAF, 0xBF, 0x8F, 0x9F};
constexpr std::array<char, kLetters> kPlain = {
    'A', 'A', 'C', 'C', 'E', 'E', 'L', 'L', 'N', 'N', 'O', 'O', 'S', 'S', 'Z', 'Z', 'Z', 'Z'};
constexpr std::array<unsigned short, kLetters> kUnicode = {
    0x0104, 0x0105, 0x0106, 0x0107, 0x0118, 0x0119, 0x0141, 0x0142, 0x0143,
    0x0144, 0x00D3, 0x00F3, 0x015A, 0x015B, 0x017B, 0x017C, 0x0179, 0x017A};

using ByteMap = std::array<unsigned char, 256>;

// Every byte maps to itself until Build overwrites the letter positions.
ByteMap Identity() {
  ByteMap m{};
  for (int i = 0; i < 256; ++i) m[size_t(i)] = static_cast<unsigned char>(i);
  return m;
}

// Letter i of `from` becomes letter `to_index(i)` of `to` (or a plain letter).
template <typename To>
ByteMap Build(const std::array<unsigned char, kLetters>& from, const To& to, bool upper) {
  ByteMap m = Identity();
  for (int i = 0; i < kLetters; ++i) {
    // With upper set, lower-case position 1 takes target 0, so small letters become capitals.
    int target = upper ? (i & ~1) : i;  // even positions hold the capitals
    // Bytes not listed in `from` keep their value.
    m[from[size_t(i)]] = static_cast<unsigned char>(to[size_t(target)]);
  }
  return m;
}

const ByteMap* MapFor(int mode) {
  // Built once on the first call; modes 5 and 6 share one map.
  static const ByteMap maps[] = {
      Build(kMazovia, kPlain, true),    // 1
      Build(kLatin2, kPlain, true),     // 2
      Build(kMazovia, kLatin2, true),   // 3
      Build(kLatin2, kMazovia, true),   // 4
      Build(kLatin2, kWindows, false),  // 5 and 6
  };
  switch (mode) {
    case 1: return &maps[0];
    case 2: return &maps[1];
    case 3: return &maps[2];
    case 4: return &maps[3];
    case 5:
    case 6: return &maps[4];
    // Mode 0 and any mode outside 1 to 6 give no map, so the text returns unchanged.
    default: return nullptr;
  }
}

}  // namespace

std::string USUN_PL_CCC(std::string_view text, int mode) {
  const ByteMap* map = MapFor(mode);
  std::string out(text);
  if (map == nullptr) return out;
  for (char& c : out) c = static_cast<char>((*map)[static_cast<unsigned char>(c)]);
  return out;
}

std::string USUN_PL_CCC(std::string_view text, std::string_view mode) {
  // The mode text goes through runtime::Val and is truncated to an int.
  return USUN_PL_CCC(text, static_cast<int>(runtime::Val(mode)));
}

std::string Utf16FromWindows1250(std::string_view text) {
  // Built once: every byte maps to its own value, then the Windows positions of the eighteen
  // letters take their code points.
  static const std::array<unsigned short, 256> table = [] {
    std::array<unsigned short, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = static_cast<unsigned short>(i);
    for (int i = 0; i < kLetters; ++i) t[kWindows[size_t(i)]] = kUnicode[size_t(i)];
    return t;
  }();
  std::string out;
  out.reserve(2 + text.size() * 2);
  out.push_back(char(0xFE));
  out.push_back(char(0xFF));
  for (char c : text) {
    unsigned short u = table[static_cast<unsigned char>(c)];
    // High byte first: 0x41 gives 00 41.
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  return out;
}

bool ULECZ_ZOREN(std::string_view source, std::string_view target) {
  std::string bytes;
  if (!platform::read_file(source, &bytes)) return false;
  // The whole source is read into memory, and the target is written in one piece to its host path.
  return platform::WriteWholeFile(platform::to_host_path(target), Utf16FromWindows1250(bytes)).ok();
}

std::string TYLKO_CYFRY(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out.push_back(c);
  return out;
}

std::string ZMIEN_ZN(std::string_view text, char a, char b) {
  std::string out(text);
  for (char& c : out)
    if (c == a) c = b;
  return out;
}

std::string USUN_ZN(std::string_view text, std::string_view set) {
  std::string out;
  for (char c : text)
    if (set.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

bool PLUSMINUS(double x, double y, double tol) {
  const double eps = 1e-9;
  // eps widens both bounds, so x=10.005, y=10, tol=0.005 counts as inside even when the binary sum
  // lands a hair above.
  return y - tol - eps <= x && x <= y + tol + eps;
}

std::string RTrim(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string LTrim(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

std::string AllTrim(std::string_view text) { return LTrim(RTrim(text)); }

// Empty text counts as blank.
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string PadRight(std::string_view text, size_t width) {
  // Longer text is cut: ("ABCDE", 3) gives "ABC", while ("AB", 4) gives "AB  ".
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

std::string Fixed(double value, int width, int decimals) {
  static const double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  // decimals must lie in 0 to 9, the range of kScale.
  const double scaled = std::fabs(value) * kScale[decimals];
  // NaN also fails this test and takes the printf path.
  if (!(scaled < 9e17)) {  // beyond what an integer holds: the slow way
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, runtime::RoundHalfAway(value, decimals));
    return buf;
  }
  // Half away from zero, as the runtime rounds.
  unsigned long long n = static_cast<unsigned long long>(std::round(scaled));
  char digits[32];
  int len = 0;
  do {
    digits[len++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0 || len <= decimals);
  std::string out;
  // A value that rounds to zero loses its sign: -0.001 gives "0.00".
  const bool negative = value < 0 && std::any_of(digits, digits + len, [](char c) { return c != '0'; });
  out.reserve(size_t(std::max(width, len + 2)));
  if (negative) out.push_back('-');
  for (int i = len - 1; i >= 0; --i) {
    out.push_back(digits[i]);
    if (i == decimals && decimals > 0) out.push_back('.');
  }
  if (width > 0) {
    // Fixed(12345.6, 6, 2) would be "12345.60", eight characters, so it prints "******".
    if (int(out.size()) > width) return std::string(size_t(width), '*');
    out.insert(0, size_t(width) - out.size(), ' ');
  }
  return out;
}

std::string Amount(double value) { return Fixed(value, 0, 2); }

std::string YyMmDd(runtime::Date date) {
  int y = 0, m = 0, d = 0;
  // A date that SplitDate cannot split prints as blanks between slashes.
  if (!runtime::SplitDate(date, &y, &m, &d)) return "  /  /  ";
  char buf[16];
  // Only the last two year digits are kept: 1999 gives 99.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", y % 100, m, d);
  return buf;
}

std::string ExportLine(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  // The byte is compared unsigned, so bytes above 0x7F stay.
  for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
  out += "\r\n";
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

bool IsListedReceiptKind(std::string_view kind, std::string_view receipt_kinds) {
  // The untrimmed kind must start with S, so a leading blank fails.
  if (kind.empty() || kind[0] != 'S') return false;
  std::string framed = "," + AllTrim(kind) + ",";
  // Kind "SP " against list "SP, SD" compares ",SP," with ",SP,SD,", so it is listed.
  std::string list = "," + USUN_ZN(receipt_kinds, " ") + ",";
  return list.find(framed) != std::string::npos;
}

long DayNumber(runtime::Date date) {
  // The empty date gives 0, the same number as the base day itself.
  if (date.empty()) return 0;
  return long(runtime::ToJulianDayNumber(date) -
              runtime::ToJulianDayNumber(runtime::MakeDate(1800, 12, 28)));
}

}  // namespace serwis::export_
