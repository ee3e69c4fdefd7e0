/*
 * Tests that the store layout context answers marker, firm, stock and variable questions. A
 * fixture runs each test inside a fresh temporary directory, so a marker exists exactly when a
 * test has created its file there with Touch. StoreLayoutContext is built over a period path and
 * the runtime's work areas and variables. In the second test the firm and stock tables are opened
 * into those areas only after the context exists, yet the context then reports them, so it reads
 * the areas when asked rather than copying them at construction.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/memory_table.h"
#include "opening/catalog_context.h"
#include "opening/catalog_layout.h"

namespace serwis::store {
namespace {

namespace fs = std::filesystem;

// Runs the test inside a fresh data folder.
class CatalogContext : public ::testing::Test {
 protected:
  // Saves the working directory so TearDown can return to it. mkdtemp replaces the XXXXXX in place
  // and returns null on failure, and the assertion stops the test before changing into an unset
  // directory.
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/catalog_ctx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  // Leaves the temporary directory before deleting it, so the process never keeps a deleted folder
  // as its working directory.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // A bare file name has an empty parent path, so "." is created instead and create_directories is
  // never given an empty path. One newline is written so that the file exists on disk.
  static void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path().empty() ? "."
                                                               : fs::path(path).parent_path());
    std::ofstream(path).put('\n');
  }
  fs::path old_, dir_;
};

// The files are created in lower, upper and mixed case, and the lookups use other cases. A space
// inside the asked name ("KOD 20.TXT") is ignored, and a backslash path finds the file in the
// slash-separated period folder.
TEST_F(CatalogContext, MarkersAreFoundWhateverTheCaseAndWithoutSpaces) {
  Touch("pelcar.txt");
  Touch("KOD20.TXT");
  Touch("24/11/P23.dbf");
  runtime::WorkAreas areas;
  runtime::Variables vars;
  // "24\\11" is the period; it is the folder that holds P23.dbf.
  StoreLayoutContext ctx("24\\11", areas, vars);
  EXPECT_TRUE(ctx.HasMarker("PELCAR.TXT"));
  EXPECT_TRUE(ctx.HasMarker("Pelcar.Txt"));
  EXPECT_TRUE(ctx.HasMarker("KOD 20.TXT"));
  EXPECT_TRUE(ctx.HasMarker("24\\11\\p23.DBF"));
  EXPECT_FALSE(ctx.HasMarker("KOD18.TXT"));
  // A longer name that only begins like an existing marker is not matched.
  EXPECT_FALSE(ctx.HasMarker("PELCAR2.TXT"));
  // The marker drives the width of a real layout.
  EXPECT_EQ(BarcodeWidth(ctx), 20);
  // {HH} in a marker name stands for the period, so "{HH}\\p23.dbf" finds 24/11/P23.dbf.
  EXPECT_TRUE(Marker("{HH}\\p23.dbf").Holds({ctx, nullptr}));
}

// With nothing open in areas 1 and 2 and no variable declared, the context gives an empty firm
// name, no stock fields and a nil variable, rather than failing.
TEST_F(CatalogContext, FirmStockAndVariablesComeFromTheOpenStore) {
  runtime::WorkAreas areas;
  runtime::Variables vars;
  StoreLayoutContext ctx("24\\11", areas, vars);
  EXPECT_EQ(ctx.Firm().name, "");
  EXPECT_TRUE(ctx.StockFields().empty());
  EXPECT_TRUE(ctx.Variable("J_NAZWA").is_nil());

  auto firm = std::make_unique<runtime::MemoryTable>(std::vector<runtime::FieldInfo>{
      {"ODB", 'C', 8, 0}, {"NODB", 'C', 30, 0}, {"NODB1", 'C', 30, 0},
      {"NODB2", 'C', 30, 0}, {"UODB", 'C', 25, 0}});
  ASSERT_TRUE(firm->AppendRecord({runtime::Value("1"), runtime::Value("Hurt P E L C A R"),
                                  runtime::Value("Oddzial"), runtime::Value(""),
                                  runtime::Value("Zielarska 2")})
                  .ok());
  ASSERT_TRUE(areas.Open(1, std::move(firm), "firma").ok());
  auto stock = std::make_unique<runtime::MemoryTable>(
      std::vector<runtime::FieldInfo>{{"MAG", 'C', 1, 0}, {"KOD13", 'C', 18, 0}});
  ASSERT_TRUE(areas.Open(2, std::move(stock), "as").ok());
  vars.DeclarePublic("J_NAZWA", runtime::Value("OPAKOWANIA"));

  const FirmNames names = ctx.Firm();
  EXPECT_EQ(names.name.substr(0, 16), "Hurt P E L C A R");
  EXPECT_EQ(names.street.substr(0, 11), "Zielarska 2");
  // The variant is recognised from the letter-spaced firm name in NODB.
  EXPECT_TRUE(IsPelcarVariant(ctx));
  EXPECT_EQ(ctx.StockFields(),
            (std::vector<FieldSpec>{{"MAG", 'C', 1, 0}, {"KOD13", 'C', 18, 0}}));
  EXPECT_EQ(ctx.Variable("j_nazwa").str(), "OPAKOWANIA");

  // The document lines get the bar code because the stock table has it, and
  // the firm variant adds the packaging-return fields to a new stock table.
  const auto dow = ResolveFields(*FindStoreTable("dow"), ctx);
  bool has_kod = false;
  for (const auto& f : dow) has_kod = has_kod || f.name == "KOD13";
  EXPECT_TRUE(has_kod);
  const auto as = ResolveFields(*FindStoreTable("as"), ctx);
  bool has_komu_wo = false;
  for (const auto& f : as) has_komu_wo = has_komu_wo || f.name == "KOMU_WO";
  EXPECT_TRUE(has_komu_wo);
}

}  // namespace
// Firm-name words count the same written plainly or letter-spaced, in any
// case, anywhere in the text; a spaced-out word is not found by its halves.
TEST(FirmTextHasWord, PlainAndLetterSpacedSpellings) {
  const struct {
    const char* text;
    const char* word;
    bool found;
  } cases[] = {
      {"HURTOWNIA KELSAN SP. Z O.O.", "KELSAN", true},
      {"Hurtownia K E L S A N", "KELSAN", true},
      {"k e l s a n", "KELSAN", true},
      {"T O R V E X  S.A.", "TORVEX", true},
      {"HURTOWNIA TELMAR", "TELMAR", true},
      {"KELS AN", "KELSAN", false},
      {"K E L S A", "KELSAN", false},
      {"HURTOWNIA", "OMIKA", false},
  };
  // The streamed text and word show which case failed.
  for (const auto& c : cases) EXPECT_EQ(FirmTextHasWord(c.text, c.word), c.found) << c.text << " / " << c.word;
}

}  // namespace serwis::store
