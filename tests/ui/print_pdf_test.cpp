// The PDF drawing surface: what the PDF tools read back from a drawn report.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "ui/print/pdf_surface.h"
#include "ui/print/windows_print.h"
#include "print_tools.h"
#include "ui_fixture.h"

namespace serwis::ui {
namespace {

using testing::CommandOutput;
using testing::HaveTool;

// The PDF is checked with the poppler command-line tools, so each test is skipped when any of them
// is missing.
class PdfSurfaceTest : public testing::UiFolderTest {
 protected:
  void SetUp() override {
    UiFolderTest::SetUp();
    if (!HaveTool("pdftotext") || !HaveTool("pdfinfo") || !HaveTool("pdffonts"))
      GTEST_SKIP() << "poppler-utils are not installed";
  }
  std::string Render(std::string_view report) {
    WriteFile("r.prn", report);
    std::string error;
    {
      PdfSurface surface((dir_ / "r.pdf").string());
      EXPECT_TRUE(DrawTextFile("r.prn", surface, "Raport", 0, 0, 999999, &error)) << error;
    }
    return (dir_ / "r.pdf").string();
  }
};

// A 2 x 2 bitmap, 24 bits per pixel, bottom-up.
std::string TinyBitmap() {
  std::string b = "BM";
  // Appends v as `bytes` little-endian bytes, the byte order of bitmap header fields.
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(70, 4); le(0, 4); le(54, 4);                // file size, reserved, data offset
  le(40, 4); le(2, 4); le(2, 4); le(1, 2); le(24, 2);
  le(0, 4); le(16, 4); le(2835, 4); le(2835, 4); le(0, 4); le(0, 4);
  const char rows[] = "\x00\x00\xFF\xFF\xFF\xFF\x00\x00" "\x00\xFF\x00\x00\x00\xFF\x00\x00";
  b.append(rows, 16);
  return b;
}

TEST_F(PdfSurfaceTest, TextWithPolishLettersBoldAndPagesReadsBack) {
  std::string pdf = Render(
      "\r\nZaz\b.o\b'l\b/c\b' ge\b,s\b'la\b, jaz\b'n\b'\r\n"
      "\x1B(s3BPOGRUBIONY\x1B(s0B zwykly\r\n"
      "\x0C\x1B&l1Ostrona druga w poziomie\r\n");
  // -layout keeps the words of a line in their drawn order, so each line can be searched for as
  // one string.
  std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("Zażółć gęślą jaźń"), std::string::npos) << text;
  EXPECT_NE(text.find("POGRUBIONY zwykly"), std::string::npos) << text;
  EXPECT_NE(text.find("strona druga w poziomie"), std::string::npos) << text;

  std::string info = CommandOutput("pdfinfo -f 1 -l 2 '" + pdf + "'");
  // Page 1 is portrait and page 2, after the form feed and the landscape escape, is the same size
  // turned.
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595.2 x 841.8"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  841.8 x 595.2"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Raport"), std::string::npos) << info;

  std::string fonts = CommandOutput("pdffonts '" + pdf + "'");
  // The weight escape must select a bold font that is embedded in the file.
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

TEST_F(PdfSurfaceTest, PitchSetsTheCharacterSpacing) {
  // At 10 pitch a 20-character line is two inches wide, at 20 pitch one.
  std::string pdf = Render("\x1B(s10HAAAAAAAAAAAAAAAAAAAA\r\n\x1B(s20HBBBBBBBBBBBBBBBBBBBB\r\n");
  std::string box = CommandOutput("pdftotext -bbox '" + pdf + "' -");
  // Finds the word's element in the -bbox output, goes back to its opening tag and reads its xMin
  // and xMax attributes.
  auto width_of = [&](const std::string& word) {
    size_t at = box.find(">" + word + "<");
    if (at == std::string::npos) return -1.0;
    size_t line = box.rfind("<word", at);
    double x0 = 0, x1 = 0;
    std::sscanf(box.c_str() + box.find("xMin=\"", line) + 6, "%lf", &x0);
    std::sscanf(box.c_str() + box.find("xMax=\"", line) + 6, "%lf", &x1);
    return x1 - x0;
  };
  double a = width_of(std::string(20, 'A')), b = width_of(std::string(20, 'B'));
  // At 72 points to the inch, 20 characters at 10 pitch are 2 inches, or 144 points, and at 20
  // pitch 72 points.
  EXPECT_NEAR(a, 144.0, 3.0) << box;
  EXPECT_NEAR(b, 72.0, 3.0) << box;
}

TEST_F(PdfSurfaceTest, BitmapPicturesLoad) {
  WriteFile("logo.bmp", TinyBitmap());
  std::string pdf = Render("\x1BI;logo.bmp;0;0;240;240\r\npod obrazkiem\r\n");
  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' -").find("pod obrazkiem"), std::string::npos);
  std::string images = CommandOutput("pdfimages -list '" + pdf + "'");
  // pdfimages lists the image with its width and height of 2 pixels.
  EXPECT_NE(images.find("    2     2"), std::string::npos) << images;

  // LoadPicture returns a cairo surface that the caller must destroy, or nullptr for a file it
  // cannot read.
  cairo_surface_t* png_or_bmp = LoadPicture((dir_ / "logo.bmp").string());
  ASSERT_NE(png_or_bmp, nullptr);
  cairo_surface_destroy(png_or_bmp);
  WriteFile("bad.bmp", "BM too short");
  EXPECT_EQ(LoadPicture((dir_ / "bad.bmp").string()), nullptr);
}

}  // namespace
}  // namespace serwis::ui
