/*
 * Tests the line reader and the laser print helpers. FREADLINE reads from an open file at a byte
 * position the caller keeps and advances. It ends a line at CR LF, or at a lone CR when no CR LF
 * lies within its 400-byte window, and hands longer lines out in 400-byte pieces. ZMIEN_CIAG
 * replaces every occurrence of a text in one left-to-right pass.
 */
#include "formats/line_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/pdf_line.h"
#include "support/temp_folder.h"

namespace serwis::formats {
namespace {

using testing::TempFolder;

// The status from Open is dropped, so callers test the returned pointer for null instead.
std::unique_ptr<platform::File> OpenToRead(const std::string& path) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> f;
  (void)platform::Files().Open(path, read_only, &f);
  return f;
}

// The fixed lengths and fragments make any change to the two sequences fail here.
TEST(LaserSequences, HaveTheirFixedLengths) {
  EXPECT_EQ(kLargePrint.size(), 49u);
  EXPECT_EQ(kSmallPrint.size(), 50u);
  EXPECT_EQ(kLargePrint.back(), 'Q');
  EXPECT_NE(kSmallPrint.find("\x1b(s20H\x1b(s10V"), std::string::npos);
  EXPECT_NE(kLargePrint.find("\x1b(s6H\x1b(s14V"), std::string::npos);
}

TEST(LaserSequences, ZmienCiagReplacesWithoutRescanning) {
  EXPECT_EQ(ZMIEN_CIAG("a--b--", "--", "+"), "a+b+");
  EXPECT_EQ(ZMIEN_CIAG("aaa", "aa", "a"), "aa");  // no rescanning of output
  // An empty search text leaves the input unchanged instead of matching at every position.
  EXPECT_EQ(ZMIEN_CIAG("abc", "", "x"), "abc");
}

struct ReadCase {
  const char* what;
  std::string file;
  std::vector<std::string> lines;
};

TEST(Freadline, LineEndsAndTolerance) {
  const std::string l398(398, 'a');
  const std::string l399(399, 'b');
  const std::string l500(500, 'c');
  // "bold\rbold" stays whole because its CR LF is within the window. In "x\r" plus 398 characters,
  // the first window covers bytes 0 to 399, and the CR LF at bytes 400 and 401 is out of reach, so
  // the lone CR ends "x".
  const ReadCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR only", "one\rtwo\r", {"one", "two"}},
      {"overprint: a CR before the CR LF stays in the line",
       "bold\rbold\r\nnext\r\n", {"bold\rbold", "next"}},
      {"underline struck over, then a line with two CRs",
       "Suma\r____\r\nA\rB\rC\r\n", {"Suma\r____", "A\rB\rC"}},
      {"lone CR ends the line when the window holds no CR LF",
       "x\r" + l398 + "\r\n", {"x", l398}},
      {"leading empty line", "\r\nx", {"", "x"}},
      {"last line without end", "one\r\nlast", {"one", "last"}},
      {"LF only is one line", "a\nb\n", {"a\nb\n"}},
      {"398 characters fit", l398 + "\r\nz\r\n", {l398, "z"}},
      {"399: a CR LF split by the window's end", l399 + "\r\nz\r\n", {l399, "z"}},
      {"longer than the window: read in pieces", "s\r\n" + l500 + "\r\nz\r\n",
       {"s", l500.substr(0, 400), l500.substr(400), "z"}},
      {"exactly one window, then its CR LF", l500.substr(0, 400) + "\r\nz",
       {l500.substr(0, 400), "z"}},
      {"long last line without an end", l500, {l500.substr(0, 400), l500.substr(400)}},
      {"empty file", "", {}},
  };
  for (const ReadCase& c : cases) {
    TempFolder dir;
    dir.Write("f.txt", c.file);
    std::unique_ptr<platform::File> f = OpenToRead("f.txt");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    std::string line;
    std::uint64_t position = 0;
    while (FREADLINE(*f, &position, &line) && got.size() < 100) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.what;
  }
}

// The pseudo-random bytes must still be read to the end. Each call has to move the position
// forward, no line may exceed kLineWindow, and the last position must equal the file size.
TEST(Freadline, BinaryGarbageEnds) {
  TempFolder dir;
  std::string junk;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    junk += static_cast<char>(state >> 24);
  }
  dir.Write("junk.bin", junk);
  std::unique_ptr<platform::File> f = OpenToRead("junk.bin");
  ASSERT_NE(f, nullptr);
  std::string line;
  size_t calls = 0;
  long last = -1;
  std::uint64_t position = 0;
  while (FREADLINE(*f, &position, &line)) {
    ++calls;
    const long pos = static_cast<long>(position);
    ASSERT_GT(pos, last) << "no progress";
    last = pos;
    ASSERT_LE(line.size(), kLineWindow);
  }
  EXPECT_EQ(last, static_cast<long>(junk.size()));
  EXPECT_GT(calls, 0u);
}

}  // namespace
}  // namespace serwis::formats
