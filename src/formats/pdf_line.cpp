/*
 * Turns one print-file line into PDF string text for the page fonts. KODUJ trims trailing blanks,
 * decides whether the line belongs to the buyer block, and strips the leading print-size sequences
 * to find the size the line is drawn in. It then walks the rest byte by byte. Printer sequences
 * are dropped, some bytes map to other glyph codes, and characters special in PDF strings are
 * replaced. An accented letter becomes its base letter plus a marker in one of five rows. Markers
 * and the buyer flag describe only the last line coded; the size in force at the end starts the
 * next call.
 */
#include "formats/pdf_line.h"

namespace serwis::formats {

const std::string kLargePrint =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s6H\x1b(s14V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";
const std::string kSmallPrint =
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";

std::string ZMIEN_CIAG(std::string_view text, std::string_view old_text,
                       std::string_view new_text) {
  // An empty pattern returns the text unchanged, because find would match at every position and
  // never advance. Matches never overlap: replacing "aa" in "aaa" by "b" gives "ba".
  if (old_text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(old_text, start)) != std::string_view::npos;
       start = at + old_text.size()) {
    out.append(text, start, at - start).append(new_text);
  }
  out.append(text.substr(start));
  return out;
}

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBs = '\b';
constexpr char kFf = '\f';

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

bool IsBuyerBlock(std::string_view line, bool by_sequences) {
  // The label must sit directly between a large-print and a small-print sequence.
  for (const char* label : {"Nabywca   : ", "Odbiorca  : ", "            "}) {
    if (Contains(line, kLargePrint + label + kSmallPrint)) return true;
  }
  // The looser rule accepts any line that holds both sequences anywhere, unless it contains
  // "FAKTURA".
  return by_sequences && Contains(line, kLargePrint) &&
         Contains(line, kSmallPrint) && !Contains(line, "FAKTURA");
}

// Removes the print-size sequences at the start of the line and returns the
// size they leave.
PrintSize StripLeadingSequences(std::string_view& line, PrintSize size) {
  // Several sequences may follow one another, and the last one decides. With none, the size passed
  // in (the one carried from the previous line) is returned.
  for (;;) {
    if (StartsWith(line, kLargePrint)) {
      line.remove_prefix(kLargePrint.size());
      size = PrintSize::kLarge;
    } else if (StartsWith(line, kSmallPrint)) {
      line.remove_prefix(kSmallPrint.size());
      size = PrintSize::kSmall;
    } else if (line.size() >= 3 && line[0] == kEsc &&
               ((line[1] == '3' && (line[2] == ' ' || line[2] == '\x1c')) ||
                (line[1] == '!' && (line[2] == '!' || line[2] == '\x11' ||
                                    line[2] == '\x01')))) {
      line.remove_prefix(3);
      size = PrintSize::kLarge;
    } else if (StartsWith(line, "\x1b!\x05")) {
      line.remove_prefix(3);
      size = PrintSize::kSmall;
    } else {
      return size;
    }
  }
}

struct Accented {
  unsigned char code;
  char base;
  Overlay row;
};

// A byte found here is replaced by the base letter and marked in the given row; the lookup is
// linear over these 16 entries.
constexpr Accented kAccented[] = {
    {0xA4, 'A', Overlay::kOgonek},     {0xA5, 'a', Overlay::kOgonek},
    {0xA8, 'E', Overlay::kOgonek},     {0xA9, 'e', Overlay::kOgonek},
    {0x8F, 'C', Overlay::kUpperAcute}, {0xE3, 'N', Overlay::kUpperAcute},
    {0xE0, 'O', Overlay::kUpperAcute}, {0x97, 'S', Overlay::kUpperAcute},
    {0x8D, 'Z', Overlay::kUpperAcute}, {0x86, 'c', Overlay::kLowerAcute},
    {0xE4, 'n', Overlay::kLowerAcute}, {0xA2, 'o', Overlay::kLowerAcute},
    {0x98, 's', Overlay::kLowerAcute}, {0xAB, 'z', Overlay::kLowerAcute},
    {0xBD, 'Z', Overlay::kUpperDot},   {0xBE, 'z', Overlay::kLowerDot},
};

}  // namespace

LineCoder::LineCoder(bool buyer_by_sequences)
    : buyer_by_sequences_(buyer_by_sequences) {}

void LineCoder::Reset() {
  // Apart from construction, only Reset puts the carried size back to small; KODUJ never calls it.
  line_size_ = carried_ = PrintSize::kSmall;
  buyer_block_ = false;
  for (auto& row : markers_) row.reset();
}

bool LineCoder::marked(Overlay row, size_t position) const {
  // Positions outside 1 to 400 read as unmarked and Mark ignores them, so letters beyond the 400th
  // position lose their accents.
  return position >= 1 && position <= kMarkerPositions &&
         markers_[static_cast<int>(row)].test(position - 1);
}

bool LineCoder::any(Overlay row) const {
  return markers_[static_cast<int>(row)].any();
}

void LineCoder::Mark(Overlay row, size_t position) {
  if (position >= 1 && position <= kMarkerPositions) {
    markers_[static_cast<int>(row)].set(position - 1);
  }
}

std::string LineCoder::KODUJ(std::string_view line) {
  for (auto& row : markers_) row.reset();
  // A line of blanks becomes empty.
  const size_t end = line.find_last_not_of(' ');
  line = end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);

  // Buyer detection sees the trimmed line with its leading sequences still in place.
  buyer_block_ = IsBuyerBlock(line, buyer_by_sequences_);
  line_size_ = StripLeadingSequences(line, carried_);
  PrintSize size = line_size_;

  std::string out;
  out.reserve(line.size() + 8);
  const size_t n = line.size();
  // Bytes past the end read as NUL, so the look-ahead tests below never read out of range.
  auto at = [&](size_t i) -> char { return i < n ? line[i] : '\0'; };
  size_t drawn = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = line[i];
    const auto u = static_cast<unsigned char>(c);
    // Marker positions count the glyphs drawn (an escaped backslash is one),
    // so that each accent lands over its letter.
    const size_t before = out.size();
    const size_t position = drawn + 1;
    // A whole set-up sequence inside the line is recognised only by ESC and a 'Q' at its last
    // offset, then skipped in one step: offset 49 for the 50-byte small-print sequence, 48 for the
    // 49-byte large one. Any size change is kept in `size` for the next line.
    if (c == kEsc && at(i + 49) == 'Q') {  // small-print sequence
      i += 49;
      size = PrintSize::kSmall;
    } else if (c == kEsc && at(i + 48) == 'Q') {  // large-print sequence
      i += 48;
      size = PrintSize::kSmall;
    } else if (c == kBs && at(i + 1) == '\'') {
      i += 1;
    } else if (c == kBs && at(i + 1) == ',') {
      i += at(i + 2) == kFf ? 2 : 1;
    } else if (c == kEsc && at(i + 1) == '!' && at(i + 2) == '\x05') {
      i += 2;
      size = PrintSize::kSmall;
    } else if ((c == 'L' || c == 'l') && at(i + 1) == kBs && at(i + 2) == '/') {
      out += c == 'L' ? '\xE8' : '\xF8';  // Lslash / lslash
      i += 2;
    } else if (u == 0x9D) {
      out += '\xE8';
    } else if (u == 0x88) {
      out += '\xF8';
    } else if (u == 0xC4) {
      out += '\xD0';  // box line as em dash
    } else if (u == 0xAF || u == 0xAE || c == kFf) {
      // dropped
    } else if (c == '(') {
      out += '{';
    } else if (c == ')') {
      out += '}';
    } else if (c == '\\') {
      out += "\\\\";
    } else if (u == 0xFF) {
      out += ' ';
    } else if (c == '\r') {
      // Overprint: the part after the CR is drawn again from the start of
      // the line, so its accents count from the first position again.
      out += c;
      drawn = 0;
      continue;
    } else {
      bool accented = false;
      for (const Accented& a : kAccented) {
        if (a.code == u) {
          out += a.base;
          Mark(a.row, position);
          accented = true;
          break;
        }
      }
      if (!accented) out += c;
    }
    // One position counts for each input step that produced output: the doubled backslash counts
    // once and dropped bytes count none. Example: "\xA5b" gives "ab" with an ogonek marker at
    // position 1.
    if (out.size() != before) ++drawn;
  }
  // This becomes the starting size of the next line.
  carried_ = size;
  return out;
}

}  // namespace serwis::formats
