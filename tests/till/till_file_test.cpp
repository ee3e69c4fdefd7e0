// The till file reader against well-formed and hostile files, and the rule
// that picks the date of a file's documents.
#include <gtest/gtest.h>

#include <string>

#include "runtime/conversions.h"
#include "till/till_file.h"

namespace serwis::till {
namespace {

using runtime::MakeDate;

// Header lines with no item lines; tests append item lines to it, and one test reads it alone as a
// file with nothing to import.
const char* kHeader = "1234567890123\tSklep Ala\t00-001\tWarszawa\tPolna 1\r\n\r\nKLIENT\r\n";

// Builds one CRLF-ended item line of 19 tab-separated fields in the order listed below; CENA and
// CENA2 both get `gross`, and the other fixed fields hold constant values the tests do not vary.
std::string Line(const std::string& date, const std::string& nr, const std::string& indeks, const std::string& qty,
                 const std::string& gross, const std::string& fp = "P", const std::string& spz = "G") {
  // DATA_ZAM ODB Nr_Zam LP INDEKS ILOSC CENA CENA2 KOD13 RABAT F_P NA_KIEDY SPZ
  // TEZ Rabat_C Ilosc_LP AKWIZYTOR MIEJSCE_D UWAGI
  return date + "\tK1\t" + nr + "\t1\t" + indeks + "\t" + qty + "\t" + gross + "\t" + gross + "\t590\t0\t" + fp +
         "\t\t" + spz + "\t0\t0\t1\tJAN\t\t\r\n";
}

// The input mixes the dotted and ISO date forms, pads header fields with spaces and puts a blank
// line between the items, so the expectations cover trimming, column widths and skipping empty
// lines.
TEST(TillFile, ReadsHeadersAndItemLines) {
  const std::string text = std::string("01.12.2024 export\r\n") + "   5260250274\tFirma \t 00-950\t Radom\t Lipowa 2\r\n" +
                           "  KONTRAHENT_DLUGI\r\n" + Line("14.11.2024", "123456789012", "1PIWO", "2", "7.50") +
                           "\r\n" + Line("2024-11-14", "5", "1SPZ_G", "1", "7.5");
  // x_x is expected to be the part of the path after the last backslash.
  const TillFile f = ParseTillText(text, "pelmo\\A.TXT", MakeDate(2024, 11, 14));
  ASSERT_EQ(f.problem, "");
  // The tax number loses its leading spaces and is padded back to 13 characters, while the
  // contractor line is trimmed and cut to 8.
  EXPECT_EQ(f.nip, "5260250274   ");
  EXPECT_EQ(f.name, "Firma");
  EXPECT_EQ(f.city, "Radom");
  EXPECT_EQ(f.contractor, "KONTRAHE");
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0].nr_zam, 56789012) << "the last 8 characters of the number";
  // INDEKS "1PIWO" splits into its first character as the store and the rest as the item.
  EXPECT_EQ(f.lines[0].Mag(), "1");
  EXPECT_EQ(f.lines[0].Item(), "PIWO");
  EXPECT_FALSE(f.lines[0].Payment());
  EXPECT_TRUE(f.lines[1].Payment());
  EXPECT_EQ(f.lines[1].data_zam, MakeDate(2024, 11, 14));
  EXPECT_DOUBLE_EQ(f.lines[0].cena2, 7.5);
  EXPECT_EQ(f.lines[0].akwizytor, "JAN");
  EXPECT_EQ(f.x_x, "A.TXT");
}

TEST(TillFile, EmptyFileHasNoLinesAndNoProblem) {
  // An empty text, blank lines only, a short first line and the header alone: none holds an item
  // line and none is an error.
  for (const std::string& text : {std::string(), std::string("\r\n\r\n"), std::string("01.12 x\r\n"), std::string(kHeader)}) {
    const TillFile f = ParseTillText(text, "pelmo\\E.TXT", MakeDate(2024, 11, 14));
    EXPECT_TRUE(f.lines.empty()) << text;
    EXPECT_EQ(f.problem, "") << text;
  }
}

// Every hostile file is refused whole with a reason, never partly read.
TEST(TillFile, HostileFilesAreBadWithAReason) {
  const std::string good = Line("14.11.2024", "1", "1PIWO", "1", "5");
  // The binary case passes an explicit length so the bytes after the embedded NUL stay in the
  // string.
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"number with exponent", Line("14.11.2024", "1", "1PIWO", "1e999", "5")},
      {"double sign", Line("14.11.2024", "1", "1PIWO", "--5", "5")},
      {"number wider than its column", Line("14.11.2024", "1", "1PIWO", "12345678901234567", "5")},
      {"impossible day", Line("31.02.2024", "1", "1PIWO", "1", "5")},
      {"date in no known form", Line("2024/11/14", "1", "1PIWO", "1", "5")},
      {"field longer than its column", Line("14.11.2024", "1", "1PIWO_BARDZO_DLUGI", "1", "5")},
      {"binary garbage", good + std::string("14.11.2024\tK1\t1\t1\t1P\0\x01\xff", 24) + "\r\n"},
      {"control characters in a text", Line("14.11.2024", "1", "1PI\x01WO", "1", "5")},
      {"many extra columns", good.substr(0, good.size() - 2) + "\t\t\t\t\tx\r\n"},
  };
  for (const Case& c : cases) {
    // Each hostile body follows a valid item line, so an empty result also shows that the good
    // line read earlier is dropped.
    const TillFile f = ParseTillText(kHeader + good + c.body, "pelmo\\B.TXT", MakeDate(2024, 11, 14));
    EXPECT_NE(f.problem, "") << c.what;
    EXPECT_TRUE(f.lines.empty()) << c.what;
  }
}

TEST(TillFile, OverLongLineIsReadInPiecesAndRefused) {
  // A single 5000-character line with no tabs after the header.
  const std::string longline(5000, 'A');
  const TillFile f = ParseTillText(kHeader + longline + "\r\n", "pelmo\\L.TXT", MakeDate(2024, 11, 14));
  EXPECT_NE(f.problem, "");
}

TEST(TillFile, SizeLineCountAndTimeAreBounded) {
  std::string many = kHeader;
  for (int i = 0; i < 20; ++i) many += Line("14.11.2024", "1", "1PIWO", "1", "5");
  ReadOptions small;
  small.max_lines = 10;
  // Twenty item lines exceed max_lines of 10, and the file is far larger than max_bytes of 100.
  EXPECT_NE(ParseTillText(many, "p", {}, small).problem, "");
  ReadOptions tiny;
  tiny.max_bytes = 100;
  EXPECT_NE(ParseTillText(many, "p", {}, tiny).problem, "");
  // A file that would take past the limit: the clock says time is up after
  // five lines.
  int calls = 0;
  ReadOptions timed;
  // The counter makes every call after the fifth report that time is up; the problem text is then
  // expected to contain "czasu".
  timed.expired = [&] { return ++calls > 5; };
  const TillFile f = ParseTillText(many, "p", {}, timed);
  EXPECT_NE(f.problem.find("czasu"), std::string::npos) << f.problem;
  EXPECT_TRUE(f.lines.empty());
  // Default options, with no clock set, so only the other bounds apply and none of them is
  // reached.
  EXPECT_EQ(ParseTillText(many, "p", {}).problem, "") << "the same file within every bound";
}

TEST(TillFile, OptionalColumnsAndDiscountRule) {
  std::string line = Line("14.11.2024", "1", "1PIWO", "1", "5");
  // The CRLF is cut off and two extra columns are appended; with both options on they are read as
  // atrybut and producent.
  line = line.substr(0, line.size() - 2) + "\tWAGA\tPROD\r\n";
  ReadOptions both;
  both.weight_column = both.producer_column = true;
  TillFile f = ParseTillText(kHeader + line, "p", {}, both);
  ASSERT_EQ(f.lines.size(), 1u) << f.problem;
  EXPECT_EQ(f.lines[0].atrybut, "WAGA");
  EXPECT_EQ(f.lines[0].producent, "PROD");
  // RABAT above 99 or below -9 reads as 0.
  for (auto [text, want] : {std::pair{"150", 0.0}, {"-10", 0.0}, {"-9", -9.0}, {"12.5", 12.5}}) {
    // This line stops after F_P, with 11 fields and an empty KOD13, so trailing columns may be
    // left out; -9 is kept as the edge of the accepted range.
    std::string l = "14.11.2024\tK1\t1\t1\t1PIWO\t1\t5\t5\t\t" + std::string(text) + "\tP\r\n";
    f = ParseTillText(kHeader + l, "p", {});
    ASSERT_EQ(f.lines.size(), 1u) << f.problem;
    EXPECT_DOUBLE_EQ(f.lines[0].rabat, want) << text;
  }
}

TEST(TillFile, DateForms) {
  EXPECT_EQ(TillDate("14.11.2024"), MakeDate(2024, 11, 14));
  EXPECT_EQ(TillDate("14-11-2024"), MakeDate(2024, 11, 14));
  EXPECT_EQ(TillDate(" 2024-11-14"), MakeDate(2024, 11, 14));
  // Covers an impossible day, mixed separators, a year-first dotted form, a two-digit year, a
  // non-digit, an empty text and 29 February in 2023; each gives a date with day 0.
  for (const char* bad : {"31.02.2024", "14.11-2024", "2024.11.14", "14.11.24", "1a.11.2024", "", "29.02.2023"})
    EXPECT_EQ(TillDate(bad).day, 0) << bad;
  EXPECT_EQ(TillDate("29.02.2024"), MakeDate(2024, 2, 29));
}

TEST(TillFile, FileNames) {
  for (const char* ok : {"A.TXT", "20241114_1205-3.TXT", "kasa1.txt"}) EXPECT_TRUE(SafeFileName(ok)) << ok;
  // Refused: parent references with either slash, any separator, a drive prefix, an empty stem, a
  // space, a double dot, a tab and an empty name.
  for (const char* bad : {"..\\A.TXT", "../A.TXT", "a/b.TXT", "C:A.TXT", ".TXT", "a b.TXT", "a..TXT", "a\tb.TXT", ""})
    EXPECT_FALSE(SafeFileName(bad)) << bad;
}

TEST(TillFile, DocumentDateRule) {
  // Builds a TillFile in which only file_date and each line's data_zam are set.
  auto file = [](std::initializer_list<runtime::Date> dates, runtime::Date own) {
    TillFile f;
    f.file_date = own;
    for (runtime::Date d : dates) {
      TillLine l;
      l.data_zam = d;
      f.lines.push_back(l);
    }
    return f;
  };
  const auto d10 = MakeDate(2024, 11, 10), d14 = MakeDate(2024, 11, 14), oct = MakeDate(2024, 10, 30);
  struct Case {
    const char* what;
    TillFile f;
    std::string want;
  } cases[] = {
      {"all one date", file({d10, d10}, d14), "10.11.2024"},
      {"one date of another month", file({oct}, d14), "30.10.2024"},
      {"two dates, file date matches one", file({d14, d10}, d10), "10.11.2024"},
      {"two dates, file date matches none: the later", file({d10, oct}, MakeDate(2024, 11, 20)), "10.11.2024"},
      {"two dates, the later outside the month", file({oct, MakeDate(2024, 9, 1)}, d14), "11.11.2111"},
      {"an empty date", file({runtime::Date{}}, d14), "11.11.2111"},
      {"no lines", file({}, d14), "11.11.2111"},
  };
  // Expected rule: a single distinct date is used even outside month "11.24"; with several, the
  // file date if it is among them, else the later one if it falls in that month; otherwise, or
  // with an empty date or no lines, "11.11.2111".
  for (const Case& c : cases) EXPECT_EQ(DDDTOC(c.f, "11.24"), c.want) << c.what;
}

}  // namespace
}  // namespace serwis::till
