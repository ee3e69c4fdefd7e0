/*
 * Tests the index catalogue and the planning built on it. PlanIndexes picks, for each table, the
 * order files and key expressions from the marker files, firm name, variables and the fields the
 * table already has, and the station number fills {NN}. The tests compare whole plans and check
 * that every catalogue key names only fields its layout resolves to. They also check which order
 * files OpeningOrders makes the opening take, and that StoreAreas agrees with the layouts and with
 * the plans. FakeContext carries the markers (added with With), the firm names and the variables.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "opening/catalog_areas.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"

namespace serwis::store {
namespace {

using testing::FakeContext;
using Orders = std::vector<std::pair<std::string, std::string>>;  // file, key

// Flattens each IndexPlan to a (file, expression) pair so a whole plan is checked with one
// EXPECT_EQ. `existing` holds the fields of the table already on disk, and station defaults to 1.
Orders Plan(const std::string& table, const FakeContext& ctx,
            const std::vector<FieldSpec>& existing, int station = 1) {
  Orders out;
  for (const IndexPlan& p : PlanIndexes(table, ctx, &existing, station))
    out.emplace_back(p.file, p.expression);
  return out;
}

// Stock orders are files as, as2, as3 and so on, numbered in build order. An optional order that
// drops out shifts the later ones down. For example, "nazwa" is as2 without a bar code but as3
// when KOD13 exists and DESCEND(kod13) takes as2.
TEST(CatalogIndexes, StockOrdersAreNumberedInTheOrderTheyAreBuilt) {
  const std::vector<FieldSpec> plain = {{"MAG", 'C', 1, 0}, {"SUR", 'C', 8, 0},
                                        {"T_W_O_K", 'C', 8, 0}};
  std::vector<FieldSpec> with_kod = plain;
  with_kod.push_back({"KOD13", 'C', 13, 0});
  struct Case {
    const char* label;
    std::vector<std::string> markers;
    std::string firm;
    bool kod13;
    Orders expected;
  };
  // From the cases: KOD13.PIC adds mag+indeks to the bar-code key, and with the letter-spaced firm
  // name it becomes DESCEND(kod13+mag). With SUR.TXT and the SUR field, the raw-material key takes
  // the fourth place instead of the group or certificate key. AS_GRUPA with AS_ATEST gives both
  // the group and certificate orders. AS_CENA with AS_ATEST but no group gives only the price
  // order.
  const Case cases[] = {
      {"no bar code, no markers", {}, "", false,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "nazwa"}}},
      {"shoe shop name order", {"BUTY.TXT"}, "", false,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "indeks+mag"}}},
      {"bar code", {}, "", true,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "DESCEND(kod13)"},
        {"24\\11\\as3", "nazwa"}}},
      {"bar code with picture marker", {"KOD13.PIC"}, "", true,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "DESCEND(kod13)+mag+indeks"},
        {"24\\11\\as3", "nazwa"}}},
      {"bar code with warehouse, by firm", {"KOD13.PIC"}, "T O L B E X", true,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "DESCEND(kod13+mag)"},
        {"24\\11\\as3", "nazwa"}}},
      {"raw material wins over group", {"SUR.TXT", "AS_GRUPA.TXT", "AS_ATEST.TXT"}, "", true,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "DESCEND(kod13)"},
        {"24\\11\\as3", "nazwa"}, {"24\\11\\as4", "mag+sur+DTOS(data_pz)+STR(RECNO(),6)"}}},
      {"raw material by warehouse", {"SUR.TXT", "SUR_MAG.TXT"}, "", false,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "nazwa"},
        {"24\\11\\as3", "sur+mag+indeks"}}},
      {"group and certificate", {"AS_GRUPA.TXT", "AS_ATEST.TXT", "AS_CENA.TXT"}, "", false,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "nazwa"},
        {"24\\11\\as3", "t_w_o_k+mag+indeks"}, {"24\\11\\as4", "atest+mag+indeks"}}},
      {"group by name", {"AS_GRUPA.TXT", "QUARDEN.TXT"}, "", true,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "DESCEND(kod13)"},
        {"24\\11\\as3", "nazwa"}, {"24\\11\\as4", "t_w_o_k+nazwa+mag+indeks"}}},
      {"price order", {"AS_CENA.TXT", "AS_ATEST.TXT"}, "", false,
       {{"24\\11\\as", "mag+indeks"}, {"24\\11\\as2", "nazwa"},
        {"24\\11\\as3", "mag+STR(cena2,7,2)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeContext ctx;
    for (const auto& m : c.markers) ctx.With(m);
    ctx.firm.name = c.firm;
    EXPECT_EQ(Plan("as", ctx, c.kod13 ? with_kod : plain), c.expected);
  }
  // The raw-material order needs the field as well as the marker.
  FakeContext sur;
  sur.With("SUR.TXT").With("AS_GRUPA.TXT");
  const std::vector<FieldSpec> no_sur = {{"T_W_O_K", 'C', 8, 0}};
  EXPECT_EQ(Plan("as", sur, no_sur).back().second, "t_w_o_k+mag+indeks");
}

// In a plain context these tables get fixed keys. dd takes its file from the station (7 gives
// rob\d07), and dd_qr, p23, partia20 and dowzam get no orders at all until their markers exist.
TEST(CatalogIndexes, KeysAndConditionsOfTheOtherTables) {
  FakeContext ctx;
  const std::vector<FieldSpec> none;
  EXPECT_EQ(Plan("dow", ctx, none),
            (Orders{{"24\\11\\dow1", "rd+nrd+lp"},
                    {"24\\11\\dow2", "DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z+rd+nrd+lp"},
                    {"24\\11\\dow3", "DTOS(data)+mag+indeks"}}));
  EXPECT_EQ(Plan("dowod", ctx, none).size(), 2u);
  EXPECT_EQ(Plan("fa_nx", ctx, none),
            (Orders{{"24\\11\\fa_nx", "DTOS(r_data)+r_czas+fa_nx->zap+STR(RECNO(),6)"}}));
  EXPECT_EQ(Plan("dd", ctx, none, 7), (Orders{{"rob\\d07", "mag+indeks+lp"}}));
  EXPECT_TRUE(Plan("dd_qr", ctx, none).empty());
  EXPECT_TRUE(Plan("p23", ctx, none).empty());
  EXPECT_TRUE(Plan("partia20", ctx, none).empty());
  EXPECT_TRUE(Plan("dowzam", ctx, none).empty());
  EXPECT_EQ(Plan("zn", ctx, none), (Orders{{"zn", "odb"}}));

  // These markers turn on the third header order, the QR buffer, the currency table (its file in
  // the period folder) and the batch orders.
  ctx.With("KELNER.TXT").With("KOD_QR.TXT").With("24\\11\\p23.dbf").With("PARTIA20.TXT");
  EXPECT_EQ(Plan("dowod", ctx, none).back(),
            (std::pair<std::string, std::string>{"24\\11\\dowod3",
                                                 "UPPER(odbiorc1)+STR(RECNO(),5)"}));
  // Station 12 gives the two-digit file suffix 12, and the key ends in the record number.
  EXPECT_EQ(Plan("dd_qr", ctx, none, 12),
            (Orders{{"rob\\dd_qr12", "mag+indeks+STR(RECNO(),4)"}}));
  EXPECT_EQ(Plan("p23", ctx, none), (Orders{{"24\\11\\p23", "waluta"}}));
  EXPECT_EQ(Plan("partia20", ctx, none).size(), 2u);

  // The station buffer is ordered by price for some installations.
  struct Case {
    const char* marker;
    const char* name;
    const char* rabat;
    bool by_price;
  };
  // The buffer is ordered by price with DD_CENA.TXT, with DUSKO.TXT, with the spaced firm name "R
  // U X", or when J_RABAT_AS is "Nie". J_RABAT_AS equal to "T" keeps the plain key.
  const Case cases[] = {{"", "", "", false},         {"DD_CENA.TXT", "", "", true},
                        {"", "R U X", "", true},      {"", "", "Nie", true},
                        {"", "", "T", false},         {"DUSKO.TXT", "", "", true}};
  for (const Case& c : cases) {
    FakeContext buffer;
    // An empty marker string in a case means no marker file.
    if (*c.marker) buffer.With(c.marker);
    buffer.firm.name = c.name;
    if (*c.rabat) buffer.variables["J_RABAT_AS"] = runtime::Value(c.rabat);
    SCOPED_TRACE(std::string(c.marker) + "|" + c.name + "|" + c.rabat);
    EXPECT_EQ(Plan("dd", buffer, none)[0].second,
              c.by_price ? "mag+indeks+STR(cena,10,2)+lp" : "mag+indeks+lp");
  }

  // Order headers: the driver key carries KIER when the table has it.
  FakeContext orders;
  orders.With("fv_zam\\dowod.dbf").With("PELCAR.TXT");
  const std::vector<FieldSpec> kier = {{"KIER", 'C', 3, 0}};
  EXPECT_EQ(Plan("dowodzam", orders, kier),
            (Orders{{"fv_zam\\dowod1", "odb+rd+nrd+DTOS(data)"},
                    {"fv_zam\\dowod2", "ww+kier+odb+rd+nrd"}}));
  EXPECT_EQ(Plan("dowodzam", orders, none)[1].second, "ww+odb+rd+nrd");
}

// Lower-case names in a key that are not functions nor aliases: the fields.
std::vector<std::string> KeyFields(const std::string& key) {
  std::vector<std::string> out;
  for (size_t i = 0; i < key.size();) {
    const unsigned char c = key[i];
    if (c == '"') {
      i = key.find('"', i + 1) + 1;
      continue;
    }
    if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < key.size() && (std::isalnum(static_cast<unsigned char>(key[j])) || key[j] == '_'))
        ++j;
      const std::string word = key.substr(i, j - i);
      const bool call = j < key.size() && key[j] == '(';
      // j may equal the key's length; compare at that position sees an empty substring and gives
      // no match instead of throwing.
      const bool alias = key.compare(j, 2, "->") == 0;
      if (!call && !alias) out.push_back(FakeContext::Upper(word));
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}

// Every marker, the weight and raw-material variables and a 13-wide KOD13 make every optional
// field exist, so a key that names any of them can be checked. 255 characters is the length limit
// each key expression must keep.
TEST(CatalogIndexes, EveryKeyNamesFieldsOfItsTableInItsArea) {
  FakeContext full;
  full.every_marker = true;
  full.variables["JEST_WAGA"] = runtime::Value(true);
  full.variables["JEST_SUR"] = runtime::Value("T");
  full.stock = {{"KOD13", 'C', 13, 0}};
  // These two tables have no layout, so only the default-key rule is checked for them.
  const std::set<std::string> without_layout = {"p23", "rabat"};
  for (const IndexEntry& entry : IndexCatalogue()) {
    SCOPED_TRACE(entry.file);
    ASSERT_FALSE(entry.keys.empty());
    EXPECT_TRUE(entry.keys.back().when.always()) << "the last candidate key must be the default";
    if (without_layout.count(entry.table)) continue;
    // slow_old is checked against the slow layout, but its area is not compared with that layout's
    // area.
    const std::string id = entry.table == "slow_old" ? "slow" : entry.table;
    const TableLayout* layout = FindStoreTable(id);
    ASSERT_NE(layout, nullptr) << entry.table;
    if (entry.table != "slow_old") {
      EXPECT_EQ(layout->area, entry.area);
    }
    const std::vector<FieldSpec> fields = ResolveFields(*layout, full);
    for (const IndexKey& key : entry.keys) {
      EXPECT_LE(key.expression.size(), 255u);
      for (const std::string& name : KeyFields(key.expression)) {
        bool found = false;
        for (const FieldSpec& f : fields) found = found || f.name == name;
        EXPECT_TRUE(found) << name << " in " << key.expression;
      }
    }
  }
}

// The opening takes a table's planned orders; an order it takes only when
// present goes by its file, not by its rule, and the others are taken
// whether their files are there or not (a missing one fails the opening).
TEST(CatalogIndexes, OpeningTakesThePlannedOrdersAndOptionalOnesByTheirFiles) {
  using Files = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string table;
    std::vector<std::string> markers;
    Files orders;
  };
  const Case cases[] = {
      {"documents", "dow", {}, {"24\\11\\dow1", "24\\11\\dow2", "24\\11\\dow3"}},
      {"headers without the third order", "dowod", {}, {"24\\11\\dowod1", "24\\11\\dowod2"}},
      {"headers: marker but no file", "dowod", {"KELNER.TXT"}, {"24\\11\\dowod1", "24\\11\\dowod2"}},
      {"headers: file left without its marker", "dowod", {"24\\11\\dowod3.ntx"},
       {"24\\11\\dowod1", "24\\11\\dowod2", "24\\11\\dowod3"}},
      {"settlements, upper-case file name kept", "fa_n", {}, {"24\\11\\fa_N", "24\\11\\fa_N_"}},
      {"history", "fa_nx", {}, {"24\\11\\fa_nx"}},
      {"buffer without its order file", "dd", {}, {}},
      {"buffer with it", "dd", {"rob\\d03.ntx"}, {"rob\\d03"}},
      {"QR buffer without the marker", "dd_qr", {}, {}},
      {"QR buffer with it", "dd_qr", {"KOD_QR.TXT"}, {"rob\\dd_qr03"}},
      {"batches", "partia20", {"PARTIA20.TXT"}, {"partia20", "partia21"}},
      {"currencies", "p23", {"24\\11\\p23.dbf"}, {"24\\11\\p23"}},
      {"stock is numbered and run by the opening itself", "as", {}, {}},
  };
  for (const Case& c : cases) {
    FakeContext ctx;
    for (const std::string& m : c.markers) ctx.With(m);
    // nullptr means no existing field list is given.
    EXPECT_EQ(OpeningOrders(c.table, ctx, nullptr, 3), c.orders) << c.what;
  }
}

// Area numbers must be unique. Each area except p23 must match its layout's area, alias and file,
// and in a plain context exactly the five listed aliases plan no index.
TEST(CatalogAreas, AreasAgreeWithLayoutsAndIndexes) {
  FakeContext ctx;
  const std::vector<FieldSpec> none;
  std::set<int> numbers;
  for (const StoreArea& area : StoreAreas()) {
    SCOPED_TRACE(area.alias);
    EXPECT_TRUE(numbers.insert(area.area).second);
    // The currency table is only ever opened, never created here.
    const TableLayout* layout = FindStoreTable(area.table);
    if (area.alias != "p23") {
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->area, area.area);
      EXPECT_EQ(layout->alias, area.alias);
      EXPECT_EQ(layout->file, area.file);
    }
    // Without marker files only these areas have no index.
    const bool unindexed = area.alias == "firma" || area.alias == "program" ||
                           area.alias == "dd_qr" || area.alias == "partia20" ||
                           area.alias == "p23";
    EXPECT_EQ(PlanIndexes(area.table, ctx, &none, 1).empty(), unindexed);
  }
  ASSERT_NE(FindStoreArea(kProgramArea), nullptr);
  EXPECT_EQ(FindStoreArea(kProgramArea)->file, "C:\\VAT_ROB\\PROGRAM");
  // Area 11 has no entry.
  EXPECT_EQ(FindStoreArea(11), nullptr);

  FakeContext currency;
  // Area 12 is the currency table: J_WALUTA "T" alone does not open it, and adding the P23.DBF
  // file in the period folder does. The marker matches the lower-case .dbf name used elsewhere.
  const StoreArea* p23 = FindStoreArea(12);
  EXPECT_FALSE(p23->opened_when.Holds({currency, nullptr}));
  currency.variables["J_WALUTA"] = runtime::Value("T");
  EXPECT_FALSE(p23->opened_when.Holds({currency, nullptr}));
  currency.With("24\\11\\P23.DBF");
  EXPECT_TRUE(p23->opened_when.Holds({currency, nullptr}));
}

}  // namespace
}  // namespace serwis::store
