/*
 * Converts a print file into a PDF without any PDF library. Lines are read with FREADLINE, sixty
 * to a page. One LineCoder, shared by every page, turns each line into PDF string bytes and accent
 * markers, so the print size carries from line to line and from page to page. DrawLine then
 * appends text objects for the line to the page's content stream. Writer builds the whole file in
 * memory and records each object's byte offset as the object begins, so objects may be written in
 * any order; Finish must come last to build the cross-reference table from those offsets.
 */
#include "formats/pdf_document.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>

#include "formats/line_reader.h"
#include "formats/pdf_line.h"

namespace serwis::formats {
namespace {

// The baseline of line k on a page is kTopY - kLineStep * k: 820 for the first line and 820 - 13 *
// 59 = 53 for the sixtieth.
constexpr int kTopY = 820;
constexpr int kLineStep = 13;
constexpr double kLeftX = 22;
constexpr double kBuyerRestX = 167;
// Number of characters of a buyer-block line drawn at kLeftX in the line's own size; the rest
// starts at kBuyerRestX in small print.
constexpr size_t kBuyerLabel = 12;
constexpr const char* kDocumentId = "60D5E4C31CFA81ACB478908C755CBA6A";

// A number as PDF text: no blanks, no trailing zeros.
std::string Num(double v) {
  // Whole values print as integers (22 gives "22"). Other values go through three decimals, then
  // lose their trailing zeros and a bare point (1.5 gives "1.500", then "1.5").
  if (v == static_cast<int>(v)) return std::to_string(static_cast<int>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Right-aligned in ten characters.
std::string Str10(size_t v) {
  char buf[32];
  // It is appended right after "/Length", so the left padding also supplies the separating blank
  // for any value under ten digits: 123 gives "/Length       123".
  std::snprintf(buf, sizeof buf, "%10zu", v);
  return buf;
}

struct Font {
  const char* name;
  int size;
};
constexpr Font kLargeFont = {"/F1", 16};
constexpr Font kSmallFont = {"/F2", 8};

// Each call emits a self-contained BT ... ET block that selects the font and moves from the origin
// to (x, y), so no text object depends on another's position. The text goes between the
// parentheses unescaped; KODUJ has already replaced parentheses and doubled backslashes.
void TextObject(std::string& c, const Font& font, double x, double y,
                std::string_view text) {
  c += "\n  BT\n    ";
  c += font.name;
  c += ' ';
  c += std::to_string(font.size);
  c += " Tf\n     ";
  c += Num(x);
  c += ' ';
  c += Num(y);
  c += " Td\n (";
  c += text;
  c += ") Tj\n  ET";
}

// Accent rows: glyph in the standard encoding and offset from the text.
struct OverlayStyle {
  Overlay row;
  char glyph;
  double dx, dy;
};
constexpr OverlayStyle kOverlays[] = {
    {Overlay::kUpperAcute, '\xC2', 0, 1},
    {Overlay::kLowerAcute, '\xC2', 0, 0},
    {Overlay::kOgonek, '\xCE', 1.5, 0},
    {Overlay::kUpperDot, '\xC7', 0, 1},
    {Overlay::kLowerDot, '\xC7', 0, 0},
};

// Draws one string for each overlay row that has any marker. The string is blank except at marked
// positions, which get the row's glyph, so in the monospaced font each glyph falls over the letter
// at the same position, shifted by the row's dx and dy. `first` is the marker position drawn at x;
// for the buyer rest it is 13, so the string is 400 - 13 + 1 = 388 characters long.
void Overlays(std::string& c, const LineCoder& coder, const Font& font,
              double x, double y, size_t first) {
  for (const OverlayStyle& o : kOverlays) {
    if (!coder.any(o.row)) continue;
    const auto& marks = coder.row(o.row);
    std::string glyphs(kMarkerPositions - first + 1, ' ');
    for (size_t p = first; p <= kMarkerPositions; ++p) {
      if (marks.test(p - 1)) glyphs[p - first] = o.glyph;
    }
    TextObject(c, font, x + o.dx, y + o.dy, glyphs);
  }
}

// Content of one line at height y.
void DrawLine(std::string& c, LineCoder& coder, std::string line, int y) {
  // A line that begins with ESC "I;" is drawn empty. It still goes through the coder, which clears
  // its markers and keeps the carried print size.
  if (line.compare(0, 3, "\x1bI;") == 0) line.clear();
  line = ZMIEN_CIAG(line, " (100 ", " (100)");
  const std::string text = coder.KODUJ(line);
  // The font follows the size the line starts in; size changes inside the line only affect the
  // next line.
  const Font& font =
      coder.line_size() == PrintSize::kLarge ? kLargeFont : kSmallFont;
  if (coder.buyer_block()) {
    // The label in the line's size, the rest in small print further right;
    // the accents follow the rest.
    TextObject(c, font, kLeftX, y, text.substr(0, kBuyerLabel));
    TextObject(c, kSmallFont, kBuyerRestX, y,
               text.size() > kBuyerLabel ? text.substr(kBuyerLabel) : "");
    Overlays(c, coder, kSmallFont, kBuyerRestX, y, kBuyerLabel + 1);
    return;
  }
  // An overprint line (parts separated by CR: bold, underline, accents
  // struck over) draws every part from the same point.
  const std::string_view all(text);
  // Example: "abc\rdef" gives two text objects, "abc" and "def", both at (22, y). With no CR the
  // whole text is drawn once, because find returns npos and substr then takes the rest.
  for (size_t start = 0;;) {
    const size_t cr = all.find('\r', start);
    TextObject(c, font, kLeftX, y, all.substr(start, cr - start));
    if (cr == std::string_view::npos) break;
    start = cr + 1;
  }
  // Accent strings are drawn once, after all parts. KODUJ restarts positions at each CR, so the
  // markers of every part share the same columns.
  Overlays(c, coder, font, kLeftX, y, 1);
}

// Builds the PDF in one string. A second Begin with the same number would replace the offset
// recorded for the first.
class Writer {
 public:
  void Begin(int number) {
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
  }
  void Line(std::string_view text) {
    out_ += text;
    out_ += '\n';
  }
  void End() { Line("endobj"); }
  std::string& out() { return out_; }

  // Cross-reference table of every object written, then the trailer.
  void Finish() {
    // Byte offset of the "xref" keyword, printed again after startxref.
    const size_t xref = out_.size();
    Line("xref");
    // Object 0 heads the free list; the written objects follow in runs of
    // consecutive numbers, one subsection per run.
    std::map<int, size_t> entries = offsets_;
    entries[0] = 0;
    char entry[32];
    for (auto it = entries.begin(); it != entries.end();) {
      auto run_end = it;
      int count = 0;
      // A run continues while the numbers are consecutive. For example, objects 0 to 3 form the
      // subsection "0 4"; with a logo, 5 to 9 form "5 5", and 11 alone forms "11 1".
      while (run_end != entries.end() && run_end->first == it->first + count) {
        ++run_end;
        ++count;
      }
      Line(std::to_string(it->first) + " " + std::to_string(count));
      for (; it != run_end; ++it) {
        if (it->first == 0) {
          // Every entry is exactly 20 bytes (ten digits, blank, five digits, blank, type letter,
          // CR LF), as the PDF cross-reference format requires.
          out_ += "0000000000 65535 f\r\n";
        } else {
          std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", it->second);
          out_ += entry;
        }
      }
    }
    Line("trailer");
    Line("<<");
    // One more than the highest object number written: 4000 + pages when there is at least one
    // page, otherwise 701.
    Line("/Size " + std::to_string(offsets_.rbegin()->first + 1));
    Line("/Info 1 0 R");
    Line("/Root 2 0 R");
    Line(std::string("/ID [<") + kDocumentId + "><" + kDocumentId + ">]");
    Line(">>");
    Line("startxref");
    Line(std::to_string(xref));
    Line("%%EOF");
  }

 private:
  std::string out_;
  std::map<int, size_t> offsets_;
};

// The 14 rows of 16 equal widths make 224 entries, one for each code from 32 to 255. Every code
// therefore has the same advance, which the accent overlays depend on.
void FontObject(Writer& w, int number, const char* name, int width,
                int descriptor) {
  w.Begin(number);
  w.Line("<<");
  w.Line("/Type /Font");
  w.Line("/Subtype /Type1");
  w.Line(std::string("/Name ") + name);
  w.Line("/BaseFont /CourierNew");
  w.Line("/FirstChar 32");
  w.Line("/LastChar 255");
  w.Line("/Widths [");
  const std::string w16 = [width] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += (i ? " " : "") + std::to_string(width);
    return s;
  }();
  for (int row = 0; row < 14; ++row) w.Line(w16);
  w.Line("]");
  w.Line("/Encoding /StandardEncoding");
  w.Line("/FontDescriptor " + std::to_string(descriptor) + " 0 R");
  w.Line(">>");
  w.End();
}

void FontDescriptor(Writer& w, int number) {
  w.Begin(number);
  w.Line("<<");
  w.Line("/Type /FontDescriptor");
  w.Line("/FontName /CourierNew");
  w.Line("/Flags 35");
  w.Line("/FontBBox [0 -211 603 789]");
  w.Line("/StemV 301");
  w.Line("/ItalicAngle 0");
  w.Line("/CapHeight 789");
  w.Line("/Ascent 789");
  w.Line("/Descent -211");
  w.Line(">>");
  w.End();
}

}  // namespace

runtime::Status WritePdfDocument(const std::string& source,
                                 const std::string& target,
                                 const PdfOptions& options, int* pages_out) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> in;
  std::uint64_t size = 0;
  // A source that cannot be opened or sized gives NotFound, and an unreadable logo gives IoError,
  // both before any output is built.
  if (!platform::Files().Open(source, read_only, &in).ok() || !in->Size(&size).ok())
    return runtime::Status::NotFound("Brak " + source);

  std::string logo;
  const bool has_logo = !options.logo_path.empty();
  if (has_logo) {
    if (!platform::ReadWholeFile(options.logo_path, &logo).ok())
      return runtime::Status::IoError("cannot read " + options.logo_path);
  }

  Writer w;
  w.out() += "%PDF-1.4\n%\xC0\xC8\xCC\xD2\r\n";
  w.Begin(1);
  w.Line("<<");
  w.Line("/Title (Faktura w formacie PDF)");
  w.Line("/Author (ANEK)");
  w.Line("/Creator (ANEK)");
  w.Line("/Producer (VELNO TO PDF)");
  // creation_time is inserted as given; the time-zone suffix is fixed.
  w.Line("/CreationDate (D:" + options.creation_time + "+01'00')");
  w.Line(">>");
  w.End();

  // One coder serves the whole document, so the print size at the end of a line, or of a page,
  // carries into the next.
  LineCoder coder(options.buyer_by_sequences);
  int pages = 0;
  std::string content;
  std::string line;
  std::uint64_t position = 0;
  // An empty source writes no page; the page tree then has /Count 0 and an empty /Kids.
  while (position < size) {
    ++pages;
    content.clear();
    // Every page gets all 60 lines. Once the source is exhausted, the remaining lines are drawn
    // empty, each still as text objects.
    for (int k = 0; k < kLinesPerPage; ++k) {
      line.clear();
      // A read failure ends the document where it stopped.
      if (position < size && !FREADLINE(*in, &position, &line)) position = size;
      DrawLine(content, coder, line, kTopY - kLineStep * k);
    }
    // The logo follows the first page's text: the image's unit square is scaled to 580 by 127
    // points, with its lower-left corner at (10, 714), that is 684 + 30.
    if (pages == 1 && has_logo) {
      content +=
          "\n1. 0. 0. 1. 10. 684. cm\nq\n1 0 0 1 0 30 cm\n"
          "580 0 0 127 0 0 cm\n/X2 Do\nQ\n";
    }
    // The content starts with its own LF, the end of the "stream" line;
    // the stream data proper is what follows it.
    w.Begin(4000 + pages);
    w.Line("<< ");
    // The length leaves out the leading LF, which ends the "stream" line, and also the CR LF
    // written after the data.
    w.Line("/Length" + Str10(content.size() - 1));
    w.Line(">>");
    w.out() += "stream";
    w.out() += content;
    w.out() += "\r\n";
    w.Line("endstream");
    w.End();

    w.Begin(100 + pages);
    w.Line("<<");
    w.Line("/Type /Page");
    w.Line("/Parent 3 0 R");
    w.Line("/MediaBox [0 0 595 842]");
    w.Line("/Resources");
    w.Line("<<");
    // The XObject resource is listed only when there is a logo, just as object 6 is written only
    // then.
    if (has_logo) {
      w.Line("/XObject");
      w.Line("<<");
      w.Line("/X2 6 0 R");
      w.Line(">>");
    }
    w.Line("/ProcSet [/PDF/Text]");
    w.Line("/Font");
    w.Line("<<");
    w.Line("/F1 7 0 R");
    w.Line("/F2 9 0 R");
    w.Line(">>");
    w.Line(">>");
    w.Line("/Contents " + std::to_string(4000 + pages) + " 0 R");
    w.Line(">>");
    w.End();
  }

  w.Begin(5);
  w.Line("106");
  w.End();
  FontObject(w, 7, "/F1", 775, 8);
  FontObject(w, 9, "/F2", 467, 11);
  // Both fonts share one descriptor text; the small-print font names its
  // own object 11, written right after 8 so that the reference resolves.
  FontDescriptor(w, 8);
  FontDescriptor(w, 11);
  if (has_logo) {
    w.Begin(6);
    w.Line("<<");
    w.Line("/Type /XObject");
    w.Line("/Subtype /Image");
    w.Line("/ColorSpace /DeviceRGB");
    // The bytes go into the stream unchanged. Since the dimensions are fixed, the file must hold
    // 659 * 144 * 3 = 284688 bytes for the image to match.
    w.Line("/Length" + Str10(logo.size()));
    w.Line("/Width 659");
    w.Line("/Height 144");
    w.Line("/BitsPerComponent 8");
    w.Line(">>");
    w.Line("stream");
    w.Line(logo);
    w.Line("endstream");
    w.End();
  }
  // The page tree lists page objects 101 to 100 + pages, in order.
  w.Begin(3);
  w.Line("<<");
  w.Line("/Type /Pages");
  w.Line("/Count " + std::to_string(pages));
  std::string kids = "/Kids [";
  for (int n = 1; n <= pages; ++n) {
    kids += (n > 1 ? " " : "") + std::to_string(100 + n) + " 0 R";
  }
  w.Line(kids + "]");
  w.Line(">>");
  w.End();
  w.Begin(2);
  w.Line("<<");
  w.Line("/Type /Catalog");
  w.Line("/Pages 3 0 R");
  w.Line("/ViewerPreferences 701 0 R");
  w.Line(">>");
  w.End();
  w.Begin(701);
  w.Line("<<");
  w.Line("/Type /ViewerPreferences");
  w.Line(">>");
  w.End();
  // Must come last: it reads every recorded offset and appends the trailer.
  w.Finish();

  // The target is written in one piece, only after the whole document is built; `pages_out` is
  // left untouched on any failure.
  if (!platform::WriteWholeFile(target, w.out()).ok()) return runtime::Status::IoError("cannot write " + target);
  if (pages_out) *pages_out = pages;
  return runtime::Status::Ok();
}

}  // namespace serwis::formats
