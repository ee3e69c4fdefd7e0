/*
 * Tests WritePdfDocument, which turns a printer report of CR-ended lines with print control
 * sequences into a PDF with fixed object numbers. These are info 1, catalog 2, pages tree 3, page
 * objects from 101, content streams from 4001, fonts from 7, an optional logo image 6 and viewer
 * preferences 701. The fixture writes the source into a temporary folder and converts it with a
 * fixed creation time. Tests compare objects byte for byte, check the cross-reference table, and
 * run external PDF tools to validate the file, count pages, extract page text and render pages.
 */
#include "formats/pdf_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "formats/pdf_line.h"
#include "support/pdf_objects.h"
#include "support/temp_folder.h"

namespace serwis::formats {
namespace {

using testing::CheckCrossReference;
using testing::ObjectOf;
using testing::PageText;
using testing::RunCommand;
using testing::StreamOf;
using testing::TempFolder;

// A report file as the printer channel writes it: CR LF before every line,
// none after the last.
std::string Report(const std::vector<std::string>& lines) {
  // Because of the leading CR LF, the first line read is empty, which moves every given line down
  // one position.
  std::string s;
  for (const std::string& l : lines) s += "\r\n" + l;
  return s;
}

// "Linia 1" to "Linia n" make it easy to see which page and position each line landed on.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("Linia " + std::to_string(i));
  return lines;
}

class PdfDocumentTest : public ::testing::Test {
 protected:
  // Converts `source` and returns the PDF bytes.
  std::string Convert(const std::string& source, PdfOptions options = {}) {
    dir_.Write("source.prn", source);
    // A fixed creation time keeps the output comparable byte for byte from run to run.
    if (options.creation_time.empty()) options.creation_time = "20241105143000";
    int pages = -1;
    const runtime::Status st = WritePdfDocument(
        path("source.prn"), path("out.pdf"), options, &pages);
    EXPECT_TRUE(st.ok()) << st.message();
    pages_ = pages;
    return dir_.Read("out.pdf");
  }
  std::string path(const std::string& name) const {
    return (dir_.path() / name).string();
  }
  void ExpectValid() {
    // The file passes only if the checker exits with 0 and prints no warning.
    const auto check = RunCommand("qpdf --check '" + path("out.pdf") + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  }
  int ReaderPageCount() {
    const auto info = RunCommand("pdfinfo '" + path("out.pdf") + "'");
    std::smatch m;
    const std::regex pages("Pages:\\s+(\\d+)");
    // Returns -1 when the tool's output has no Pages line.
    return std::regex_search(info.output, m, pages) ? std::stoi(m[1]) : -1;
  }

  TempFolder dir_;
  int pages_ = -1;
};

// A two-line source gives one page. Lines start at y 820 and step down 13 points, with a text
// object for each of the 60 positions even when it is empty: 820 - 59 * 13 = 53 is the last.
TEST_F(PdfDocumentTest, FixedLayoutObjectByObject) {
  const std::string pdf = Convert("Pierwsza\r\nDruga\r\n");
  EXPECT_EQ(pages_, 1);
  EXPECT_TRUE(pdf.starts_with("%PDF-1.4\n%\xC0\xC8\xCC\xD2\r\n1 0 obj\n"));
  EXPECT_EQ(ObjectOf(pdf, 1),
            "1 0 obj\n<<\n/Title (Faktura w formacie PDF)\n/Author (ANEK)\n"
            "/Creator (ANEK)\n/Producer (VELNO TO PDF)\n"
            "/CreationDate (D:20241105143000+01'00')\n>>\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 101),
            "101 0 obj\n<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 595 842]\n"
            "/Resources\n<<\n/ProcSet [/PDF/Text]\n/Font\n<<\n/F1 7 0 R\n"
            "/F2 9 0 R\n>>\n>>\n/Contents 4001 0 R\n>>\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 5), "5 0 obj\n106\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 3),
            "3 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [101 0 R]\n>>\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 2),
            "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n"
            "/ViewerPreferences 701 0 R\n>>\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 701),
            "701 0 obj\n<<\n/Type /ViewerPreferences\n>>\nendobj\n");
  EXPECT_EQ(ObjectOf(pdf, 6), "");  // no logo

  const std::string f1 = ObjectOf(pdf, 7);
  EXPECT_NE(f1.find("/Name /F1\n/BaseFont /CourierNew\n/FirstChar 32\n/LastChar 255\n"),
            std::string::npos);
  EXPECT_NE(f1.find("/Encoding /StandardEncoding\n/FontDescriptor 8 0 R\n"),
            std::string::npos);
  size_t widths = 0;
  for (size_t at = 0; (at = f1.find("775", at)) != std::string::npos; at += 3) ++widths;
  // Every code from 32 to 255 has width 775, which gives 255 - 32 + 1 = 224 widths.
  EXPECT_EQ(widths, 224u);
  const std::string f2 = ObjectOf(pdf, 9);
  EXPECT_NE(f2.find("/FontDescriptor 11 0 R"), std::string::npos);
  EXPECT_NE(f2.find("467 467"), std::string::npos);
  EXPECT_NE(ObjectOf(pdf, 8).find("/FontBBox [0 -211 603 789]\n/StemV 301\n"),
            std::string::npos);

  // Content: one text object per line position, the first two with text.
  const std::string content = StreamOf(pdf, 4001);
  EXPECT_TRUE(content.starts_with(
      "  BT\n    /F2 8 Tf\n     22 820 Td\n (Pierwsza) Tj\n  ET\n  BT\n"));
  EXPECT_NE(content.find("     22 807 Td\n (Druga) Tj\n"), std::string::npos);
  EXPECT_NE(content.find("     22 53 Td\n () Tj\n  ET"), std::string::npos);
  // A 61st position would sit at 40, so its absence shows that a page holds 60 lines.
  EXPECT_EQ(content.find("22 40 Td"), std::string::npos);
  const std::string obj = ObjectOf(pdf, 4001);
  EXPECT_EQ(obj.find("4001 0 obj\n<< \n/Length"), 0u);
  EXPECT_NE(obj.find("  ET\r\nendstream\nendobj\n"), std::string::npos);

  const std::string tail = pdf.substr(pdf.find("trailer\n"));
  // /Size 4002 is one above the highest object number, 4001.
  EXPECT_EQ(tail.substr(0, tail.find("startxref")),
            "trailer\n<<\n/Size 4002\n/Info 1 0 R\n/Root 2 0 R\n"
            "/ID [<60D5E4C31CFA81ACB478908C755CBA6A>"
            "<60D5E4C31CFA81ACB478908C755CBA6A>]\n>>\n");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_EQ(CheckCrossReference(pdf), "");
  ExpectValid();
}

TEST_F(PdfDocumentTest, SixtyOneLinesGiveTwoPages) {
  const std::string pdf = Convert(Report(Numbered(61)) + "\r\n");
  // The leading empty line makes 62 positions, and at 60 per page that gives two page objects, 101
  // and 102.
  EXPECT_EQ(pages_, 2);
  EXPECT_NE(ObjectOf(pdf, 3).find("/Count 2\n/Kids [101 0 R 102 0 R]\n"),
            std::string::npos);
  EXPECT_EQ(CheckCrossReference(pdf), "");
  ExpectValid();
  EXPECT_EQ(ReaderPageCount(), 2);
  // The report starts with an empty line, so page 1 holds lines 1 to 59.
  const auto page1 = PageText(path("out.pdf"), 1);
  ASSERT_FALSE(page1.empty());
  EXPECT_EQ(page1.front(), "Linia 1");
  EXPECT_EQ(page1.back(), "Linia 59");
  EXPECT_EQ(PageText(path("out.pdf"), 2),
            (std::vector<std::string>{"Linia 60", "Linia 61"}));
}

// With no leading empty line, 60 lines exactly fill page 1, and no empty second page is added.
TEST_F(PdfDocumentTest, ExactlySixtyLinesFillOnePage) {
  std::string source;
  for (const std::string& l : Numbered(60)) source += l + "\r\n";
  Convert(source);
  EXPECT_EQ(pages_, 1);
  const auto text = PageText(path("out.pdf"), 1);
  ASSERT_EQ(text.size(), 60u);
  EXPECT_EQ(text.back(), "Linia 60");
}

TEST_F(PdfDocumentTest, OverprintLinesAreStruckOverInPlace) {
  // Sixty report lines, two of them struck over: a bold title (the text
  // twice) and an underlined total. Each stays one line, so the page holds
  // all sixty and the lines after them keep their heights.
  std::vector<std::string> lines = Numbered(60);
  lines[0] = "ZESTAWIENIE\rZESTAWIENIE";
  lines[29] = "Razem 100\r_________";
  std::string source;
  for (const std::string& l : lines) source += l + "\r\n";
  const std::string pdf = Convert(source);
  EXPECT_EQ(pages_, 1);
  const std::string content = StreamOf(pdf, 4001);
  const std::string title = "/F2 8 Tf\n     22 820 Td\n (ZESTAWIENIE) Tj\n  ET";
  const size_t first = content.find(title);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(content.find(title, first + 1), std::string::npos) << "struck twice";
  // Line 30 at 820 - 29 * 13 = 443: the total and its underline.
  EXPECT_NE(content.find("22 443 Td\n (Razem 100) Tj"), std::string::npos);
  EXPECT_NE(content.find("22 443 Td\n (_________) Tj"), std::string::npos);
  // Linia 31 sits one step lower at 430, so the struck-over line used only one position.
  EXPECT_NE(content.find("22 430 Td\n (Linia 31) Tj"), std::string::npos);
  // No CR reaches the stream: each CR-separated part is drawn as its own text at the same
  // position.
  EXPECT_EQ(content.find('\r'), std::string::npos);
  ExpectValid();
  const auto text = PageText(path("out.pdf"), 1);
  std::string all;
  for (const auto& l : text) all += l + "|";
  EXPECT_NE(all.find("Razem 100"), std::string::npos) << all;
  EXPECT_EQ(text.back(), "Linia 60");
}

// An empty source makes no page or content objects, so /Size drops to 702, one above object 701.
TEST_F(PdfDocumentTest, EmptySourceHasNoPages) {
  const std::string pdf = Convert("");
  EXPECT_EQ(pages_, 0);
  EXPECT_NE(pdf.find("/Count 0\n/Kids []\n"), std::string::npos);
  EXPECT_EQ(pdf.find(" 0 obj\n<<\n/Type /Page\n"), std::string::npos);
  EXPECT_EQ(ObjectOf(pdf, 4001), "");
  EXPECT_NE(pdf.find("/Size 702\n"), std::string::npos);
  EXPECT_EQ(CheckCrossReference(pdf), "");
  ExpectValid();
}

// Accented source bytes become a base letter in the text line, plus a separate line of marks one
// point higher with the marks in the same columns. Parentheses become braces instead of being
// escaped, and a backslash is doubled.
TEST_F(PdfDocumentTest, PolishLettersAndBracketsAsReadersShowThem) {
  const std::string pdf = Convert(
      "ZA\xBD\xE0\x9D\x8F\r\n"
      "(100 %)\r\n"
      "Suma (100 zl)\r\n"
      "Kolumna \\ 1\r\n");
  const std::string content = StreamOf(pdf, 4001);
  EXPECT_NE(content.find(" (ZAZO\xE8" "C) Tj"), std::string::npos);
  // Dot over position 3 and acutes over 4 and 6, raised one point.
  EXPECT_NE(content.find("     22 821 Td\n (  \xC7 "), std::string::npos);
  EXPECT_NE(content.find("     22 821 Td\n (   \xC2 \xC2 "), std::string::npos);
  EXPECT_NE(content.find(" ({100 %}) Tj"), std::string::npos);
  // " (100 " loses its blank: a known fix-up of one report layout.
  EXPECT_NE(content.find(" (Suma {100}zl}) Tj"), std::string::npos);
  // The doubled backslash comes back single when the text is extracted.
  EXPECT_NE(content.find(" (Kolumna \\\\ 1) Tj"), std::string::npos);
  ExpectValid();
  const auto text = PageText(path("out.pdf"), 1);
  auto has = [&text](const std::string& s) {
    for (const auto& l : text) {
      if (l.find(s) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("ZAZO\xC5\x81" "C")) << "Lslash as a reader extracts it";
  EXPECT_TRUE(has("{100 %}"));
  EXPECT_TRUE(has("Kolumna \\ 1"));
}

// A print size stays in force across lines until another sequence changes it. kLargePrint makes
// TYTUL F1 at 16 points, the sequence after it returns zwykly to F2 at 8, and the sequence before
// DUZY makes both DUZY and dalej large again.
TEST_F(PdfDocumentTest, PrintSizeCarriedAcrossLines) {
  const std::string pdf = Convert(kLargePrint + "TYTUL\x1b!\x05\r\n" +
                                  "zwykly\r\n" + "\x1b!!DUZY\r\n" + "dalej\r\n");
  const std::string content = StreamOf(pdf, 4001);
  EXPECT_NE(content.find("/F1 16 Tf\n     22 820 Td\n (TYTUL)"), std::string::npos);
  EXPECT_NE(content.find("/F2 8 Tf\n     22 807 Td\n (zwykly)"), std::string::npos);
  EXPECT_NE(content.find("/F1 16 Tf\n     22 794 Td\n (DUZY)"), std::string::npos);
  EXPECT_NE(content.find("/F1 16 Tf\n     22 781 Td\n (dalej)"), std::string::npos);
  ExpectValid();
}

// Switching to small print within a line starts a new text object on the same line at x 167. The
// rest of that line has its own accent lines, one at y 821 and one shifted to x 168.5.
TEST_F(PdfDocumentTest, BuyerBlockAndAccentsOfItsRest) {
  const std::string pdf = Convert(kLargePrint + "Nabywca   : " + kSmallPrint +
                                  "Firma \x97l\xA5sk\r\n");
  const std::string content = StreamOf(pdf, 4001);
  EXPECT_NE(content.find("/F1 16 Tf\n     22 820 Td\n (Nabywca   : ) Tj"),
            std::string::npos);
  EXPECT_NE(content.find("/F2 8 Tf\n     167 820 Td\n (Firma Slask) Tj"),
            std::string::npos);
  EXPECT_NE(content.find("/F2 8 Tf\n     167 821 Td\n (      \xC2 "), std::string::npos);
  EXPECT_NE(content.find("/F2 8 Tf\n     168.5 820 Td\n (        \xCE "),
            std::string::npos);
  ExpectValid();
  const auto text = PageText(path("out.pdf"), 1);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text[0].find("Nabywca"), std::string::npos);
  EXPECT_NE(text[0].find("Firma"), std::string::npos);
}

// The first line's control text never reaches the content, but the line still takes position 820.
// The 500-byte line therefore starts at 807 and is split 400 and 100 by the reader window, which
// pushes "koniec" to 781.
TEST_F(PdfDocumentTest, DroppedLinesAndSourceQuirks) {
  const std::string pdf = Convert("\x1bI;1;2\r\n" + std::string(500, 'x') +
                                  "\r\nkoniec");
  const std::string content = StreamOf(pdf, 4001);
  EXPECT_EQ(content.find("I;"), std::string::npos);
  // A line longer than the reader's 400 bytes is drawn in pieces.
  EXPECT_NE(content.find("     22 807 Td\n (" + std::string(400, 'x') + ") Tj"),
            std::string::npos);
  EXPECT_NE(content.find("     22 794 Td\n (" + std::string(100, 'x') + ") Tj"),
            std::string::npos);
  EXPECT_NE(content.find("     22 781 Td\n (koniec) Tj"), std::string::npos);
  ExpectValid();
}

// Random bytes must still produce a well-formed file with at least one page.
TEST_F(PdfDocumentTest, BinaryGarbageStillGivesAValidFile) {
  std::string junk;
  unsigned state = 99;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1664525u + 1013904223u;
    junk += static_cast<char>(state >> 24);
  }
  const std::string pdf = Convert(junk);
  EXPECT_GE(pages_, 1);
  EXPECT_EQ(CheckCrossReference(pdf), "");
  ExpectValid();
}

// The raw logo file is 659 by 144 pixels at 3 bytes each, so 284688 bytes. It becomes image object
// 6, is named X2 in page 1's resources only, and is drawn by commands at the very end of page 1's
// content.
TEST_F(PdfDocumentTest, LogoOnTheFirstPage) {
  // A logo of pure red pixels.
  std::string logo;
  for (int i = 0; i < 659 * 144; ++i) logo += std::string("\xFF\x00\x00", 3);
  dir_.Write("LOGO.data", logo);
  PdfOptions options;
  options.logo_path = path("LOGO.data");
  const std::string pdf = Convert(Report(Numbered(70)), options);
  ASSERT_EQ(pages_, 2);

  const std::string image = ObjectOf(pdf, 6);
  EXPECT_EQ(image.find("6 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n"
                       "/ColorSpace /DeviceRGB\n/Length    284688\n/Width 659\n"
                       "/Height 144\n/BitsPerComponent 8\n>>\nstream\n"),
            0u);
  // The image stream carries the file's bytes unchanged.
  EXPECT_EQ(StreamOf(pdf, 6), logo);
  EXPECT_NE(ObjectOf(pdf, 101).find("/Resources\n<<\n/XObject\n<<\n/X2 6 0 R\n>>\n"),
            std::string::npos);
  const std::string page1 = StreamOf(pdf, 4001);
  const std::string draw =
      "1. 0. 0. 1. 10. 684. cm\nq\n1 0 0 1 0 30 cm\n580 0 0 127 0 0 cm\n/X2 Do\nQ\n";
  EXPECT_EQ(page1.substr(page1.size() - draw.size()), draw);
  // Page 2's content never draws the logo.
  EXPECT_EQ(StreamOf(pdf, 4002).find("/X2 Do"), std::string::npos);
  EXPECT_EQ(CheckCrossReference(pdf), "");
  ExpectValid();

  // Rendered, the top of page 1 is red where the logo is and page 2 is not.
  ASSERT_EQ(RunCommand("pdftoppm -r 18 '" + path("out.pdf") + "' '" +
                       path("page") + "'").exit_code, 0);
  auto red_pixels = [this](const std::string& file) {
    const std::string ppm = dir_.Read(file);
    // Header "P6\nW H\n255\n", then RGB triples.
    size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {
      while (at < ppm.size() && isspace(static_cast<unsigned char>(ppm[at]))) ++at;
      while (at < ppm.size() && !isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    }
    // The loop skips the four header fields, and this skips the single whitespace byte before the
    // pixel data.
    ++at;
    int red = 0;
    auto byte = [&ppm](size_t i) { return static_cast<unsigned char>(ppm[i]); };
    for (; at + 2 < ppm.size(); at += 3) {
      // Loose thresholds count strongly red pixels even where scaling has blended the logo's
      // edges.
      if (byte(at) > 200 && byte(at + 1) < 50 && byte(at + 2) < 50) ++red;
    }
    return red;
  };
  EXPECT_GT(red_pixels("page-1.ppm"), 1000);
  EXPECT_EQ(red_pixels("page-2.ppm"), 0);
}

// A missing source yields an error status, and no output file is created.
TEST_F(PdfDocumentTest, MissingSourceIsReported) {
  const runtime::Status st = WritePdfDocument(path("none.prn"), path("out.pdf"), {});
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(std::filesystem::exists(path("out.pdf")));
}

}  // namespace
}  // namespace serwis::formats
