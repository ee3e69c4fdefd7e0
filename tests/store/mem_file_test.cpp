/*
 * Tests the encoding of mem records into bytes, their decoding, and saving and restoring variables
 * through such files. Header and Double build the expected bytes by hand: a 32-byte record head
 * holding the name, a type byte and two size bytes, followed by the value bytes. Every encoded
 * file in these cases ends in one 0x1A byte. The later tests check that decoding survives
 * truncated or odd input, that a name mask picks which variables are saved, that restore is
 * additive, and that settings files keep a station's own printer name out of the shared file.
 */
#include "store/mem_file.h"

#include <gtest/gtest.h>

#include "runtime/conversions.h"
#include "store/store_test_helpers.h"

namespace serwis::store {
namespace {

using runtime::Value;

// Builds a 32-byte record head with the name zero-padded from offset 0 and the type at byte 11.
// For text, bytes 16 and 17 hold length plus one, low byte first: 300 characters give 301 = 0x12D,
// so 0x2D and 1. For numbers they hold width and decimals, as 10,0 for 1 and 12,1 for 12.5.
std::string Header(const std::string& name, unsigned char type, int b16, int b17) {
  std::string h(32, '\0');
  h.replace(0, name.size(), name);
  h[11] = char(type);
  h[16] = char(b16);
  h[17] = char(b17);
  return h;
}

std::string Double(double v) {
  std::string s(8, '\0');
  memcpy(s.data(), &v, 8);  // the test machine is little-endian, as the file is
  return s;
}

TEST(MemFile, BytesOfEachKind) {
  struct Case {
    const char* what;
    MemRecord record;
    std::string bytes;
  };
  // Text is stored with a trailing zero byte, logicals in one byte, and numbers and dates as
  // 8-byte doubles, a date as the day number 2451545.0 for 2000-01-01 and 0.0 when empty. Names
  // are cut to 10 characters. NIL and text of 32767 bytes produce no record at all, leaving only
  // the end byte.
  std::vector<Case> cases = {
      {"text", {"J_VAT", Value("23")}, Header("J_VAT", 0xC3, 3, 0) + std::string("23\0", 3)},
      {"whole number", {"J_PP", Value(1)}, Header("J_PP", 0xCE, 10, 0) + Double(1.0)},
      {"number with decimals", {"J_MARZA", Value(12.5)}, Header("J_MARZA", 0xCE, 12, 1) + Double(12.5)},
      {"false", {"J_ZAOKRAGL", Value(false)}, Header("J_ZAOKRAGL", 0xCC, 1, 0) + std::string(1, '\0')},
      {"true", {"J_X", Value(true)}, Header("J_X", 0xCC, 1, 0) + std::string(1, '\1')},
      {"date", {"J_D", Value(runtime::MakeDate(2000, 1, 1))}, Header("J_D", 0xC4, 1, 0) + Double(2451545.0)},
      {"empty date", {"J_E", Value(runtime::Date{})}, Header("J_E", 0xC4, 1, 0) + Double(0.0)},
      {"long name cut to 10", {"J_ABCDEFGHIJK", Value("")}, Header("J_ABCDEFGH", 0xC3, 1, 0) + std::string(1, '\0')},
      {"text of 300 bytes: length in two bytes", {"J_T", Value(std::string(300, 'a'))},
       Header("J_T", 0xC3, 301 & 0xFF, 1) + std::string(300, 'a') + std::string(1, '\0')},
      {"NIL left out", {"J_NIL", Value()}, ""},
      {"text of 32767 left out", {"J_BIG", Value(std::string(32767, 'x'))}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeMemFile({c.record}), c.bytes + "\x1A") << c.what;
  }
}

TEST(MemFile, RecordsInByteOrderOfNames) {
  // Names are upper-cased and sorted by byte, so '1' (0x31) sorts before 'A' (0x41). Each record
  // with one character of text takes 32 + 2 = 34 bytes, which puts the second name at 34 and the
  // third at 68.
  std::string b = EncodeMemFile({{"J_ARCHIWUM", Value("a")}, {"j_1_komput", Value("b")}, {"J_Z", Value("c")}});
  EXPECT_EQ(b.substr(0, 10), "J_1_KOMPUT");
  EXPECT_EQ(b.substr(34, 10), "J_ARCHIWUM");
  EXPECT_EQ(b.substr(68, 3), "J_Z");
}

TEST(MemFile, DecodeRoundTripsAndStopsAtDamage) {
  std::vector<MemRecord> in = {{"J_A", Value("x y")}, {"J_B", Value(-3.25)}, {"J_C", Value(runtime::MakeDate(2024, 2, 29))},
                               {"J_D", Value(true)}, {"J_E", Value("")}};
  std::string good = EncodeMemFile(in);
  std::string note;
  std::vector<MemRecord> out = DecodeMemFile(good, &note);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_TRUE(note.empty());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_TRUE(runtime::ExactEquals(out[i].value, in[i].value)) << in[i].name;
  }
  // The width and decimals stored for -3.25 come back on the decoded record.
  EXPECT_EQ(out[1].width, 13);
  EXPECT_EQ(out[1].decimals, 2);

  // Cut at every length: whole records before the cut come back, nothing else.
  for (size_t len = 0; len < good.size(); ++len) {
    std::vector<MemRecord> part = DecodeMemFile(good.substr(0, len), &note);
    size_t whole = 0, at = 0;
    for (const MemRecord& r : in) {
      // A record takes its 32-byte head plus the text and a zero byte, or 1 byte for a logical, or
      // 8 bytes otherwise: "x y" takes 36.
      size_t size = 32 + (r.value.is_char() ? r.value.str().size() + 1 : r.value.is_logical() ? 1 : 8);
      if (at + size > len) break;
      at += size;
      ++whole;
    }
    EXPECT_EQ(part.size(), whole) << "cut at " << len;
    // The loop never reaches the full length, so the end byte is always missing and every cut
    // leaves a note, even one that falls on a record boundary.
    EXPECT_FALSE(note.empty()) << "cut at " << len;
  }
  EXPECT_TRUE(DecodeMemFile("\x1A").empty());
  EXPECT_TRUE(DecodeMemFile("").empty());

  // An unknown type gives NIL and reading goes on with the next record.
  std::string odd = Header("J_ODD", 0xC1, 4, 0) + "abcd" + EncodeMemFile({{"J_NEXT", Value("n")}});
  out = DecodeMemFile(odd);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].value.is_nil());
  EXPECT_EQ(out[1].value.str(), "n");
}

TEST(MemFile, SaveWithMaskAndAdditiveRestore) {
  testing::ScratchDir dir;
  runtime::Variables vars;
  vars.DeclarePublic("J_VAT", Value("23"));
  vars.DeclarePublic("J_PP", Value(1));
  vars.DeclarePublic("JJ_X", Value("prod"));
  vars.DeclarePublic("M_DATA", Value(runtime::MakeDate(2024, 5, 1)));
  std::string file = dir.File("parametr");
  // The name without an extension is saved as parametr.mem. With true only names matching J_* are
  // saved; JJ_X does not match because its second character is J.
  ASSERT_TRUE(SaveMem(file, "J_*", true, vars).ok());
  std::string b = testing::ReadFileBytes(file + ".mem");
  EXPECT_EQ(b, EncodeMemFile({{"J_PP", Value(1)}, {"J_VAT", Value("23")}}));

  ASSERT_TRUE(SaveMem(dir.File("rest.mem"), "J_*", false, vars).ok());
  std::vector<MemRecord> rest = DecodeMemFile(testing::ReadFileBytes(dir.File("rest.mem")));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].name, "JJ_X");
  EXPECT_EQ(rest[1].name, "M_DATA");

  // Restore replaces visible variables and adds the file's others, whatever
  // their names, as private variables of the innermost scope.
  std::string extra = EncodeMemFile({{"J_VAT", Value("8")}, {"OTHER_VAR", Value(5)}});
  testing::WriteFileBytes(dir.File("x.mem"), extra);
  {
    runtime::PrivateScope scope(vars);
    // Restoring inside the private scope makes OTHER_VAR private to that scope, so it disappears
    // once the scope closes.
    ASSERT_TRUE(RestoreMem(dir.File("x.mem"), true, vars).ok());
    EXPECT_EQ(vars.Get("J_VAT").str(), "8");
    EXPECT_EQ(vars.Get("OTHER_VAR").num(), 5.0);
    EXPECT_EQ(vars.Get("J_PP").num(), 1.0) << "additive: the rest stays";
  }
  EXPECT_FALSE(vars.Exists("OTHER_VAR")) << "created private, gone with its routine";
  EXPECT_EQ(RestoreMem(dir.File("missing"), true, vars).code(), Status::Code::kNotFound);
}

TEST(MemFile, StationFiscalPrinterNeverReachesTheSharedFile) {
  testing::ScratchDir dir;
  runtime::Variables vars;
  std::string file = dir.File("parametr.mem");
  vars.DeclarePublic("J_DF_NAZWA", Value("SHARED  "));
  vars.DeclarePublic("LJ_DF_NAZWA", Value(""));
  // The file ends up with a single record that holds the shared value, never the station's own
  // value of J_DF_NAZWA.
  ASSERT_TRUE(SaveSettings(file, vars).ok());
  vars.Set("LJ_DF_NAZWA", Value("LOCAL   "));
  vars.Set("J_DF_NAZWA", Value("LOCAL   "));
  ASSERT_TRUE(LoadSettings(file, vars).ok());
  EXPECT_EQ(vars.Get("J_DF_NAZWA").str(), "LOCAL   ") << "the station keeps its own";
  EXPECT_EQ(vars.Get("LJ_DF_NAZWA").str(), "SHARED  ") << "the shared value kept aside";
  ASSERT_TRUE(SaveSettings(file, vars).ok());
  std::vector<MemRecord> saved = DecodeMemFile(testing::ReadFileBytes(file));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].value.str(), "SHARED  ");
  EXPECT_EQ(vars.Get("J_DF_NAZWA").str(), "LOCAL   ");
}

}  // namespace
}  // namespace serwis::store
