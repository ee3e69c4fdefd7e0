/*
 * Tests the table layouts of the store and work catalogues. ResolveFields turns a TableLayout into
 * a concrete field list from the context's markers, firm lines, variables and stock fields, and
 * from the fields of the table being replaced. Small helpers look a layout up and resolve it. The
 * tests check that every layout can be created, that each file is declared once, and that the
 * structure text round-trips. They also cover lookup, exact field lists, widths chosen by markers,
 * the rules that add or keep optional fields, file-name placeholders, and the field utilities.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opening/catalog_layout.h"
#include "opening/catalog_test_context.h"
#include "store/net_routines.h"

namespace serwis::store {
namespace {

using testing::FakeContext;

// Keeps only names, for tests that check order and presence without widths.
std::vector<std::string> Names(const std::vector<FieldSpec>& fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) out.push_back(f.name);
  return out;
}

// Returns the first field with exactly this name, or nullptr. The match is case-sensitive, so
// resolved names are compared upper-case.
const FieldSpec* Field(const std::vector<FieldSpec>& fields, const std::string& name) {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// A missing layout is recorded as a test failure and yields an empty list, so the caller never
// dereferences a null layout. A null `existing` means a brand-new table with no old fields to
// keep.
std::vector<FieldSpec> Store(const std::string& id, const LayoutContext& ctx,
                             const std::vector<FieldSpec>* existing = nullptr) {
  const TableLayout* layout = FindStoreTable(id);
  EXPECT_NE(layout, nullptr) << id;
  return layout ? ResolveFields(*layout, ctx, existing) : std::vector<FieldSpec>{};
}

// Same as Store, but for the work catalogue.
std::vector<FieldSpec> Work(const std::string& id, const LayoutContext& ctx,
                            const std::vector<FieldSpec>* existing = nullptr) {
  const TableLayout* layout = FindWorkTable(id);
  EXPECT_NE(layout, nullptr) << id;
  return layout ? ResolveFields(*layout, ctx, existing) : std::vector<FieldSpec>{};
}

// Every layout, in the plainest installation and in one where every marker
// exists and the firm is every variant at once, must be a table that can be
// created: valid unique names, sane widths, within the format's limits.
void ExpectCreatable(const TableLayout& layout, const LayoutContext& ctx,
                     const std::string& label) {
  // These are the DBF creation limits checked here: at most 128 fields and a record of at most
  // 4000 bytes. Names have 1 to 10 characters from A-Z, 0-9 and _, do not start with a digit and
  // are not repeated. C fields are 1 to 254 wide. N fields are 1 to 19 wide with decimals 0 or at
  // most width minus 2, so N 12,6 passes and N 6,5 fails. D fields are 8 wide and L fields 1 wide.
  const std::vector<FieldSpec> fields = ResolveFields(layout, ctx);
  SCOPED_TRACE(layout.id + " (" + label + ")");
  ASSERT_FALSE(fields.empty());
  EXPECT_LE(fields.size(), 128u);
  EXPECT_LE(RecordLength(fields), 4000);
  std::set<std::string> seen;
  for (const FieldSpec& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(f.name.empty());
    EXPECT_LE(f.name.size(), 10u);
    EXPECT_TRUE(std::all_of(f.name.begin(), f.name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }));
    EXPECT_FALSE(f.name[0] >= '0' && f.name[0] <= '9');
    EXPECT_TRUE(seen.insert(f.name).second) << "duplicate field";
    switch (f.type) {
      case 'C': EXPECT_TRUE(f.width >= 1 && f.width <= 254 && f.decimals == 0); break;
      case 'N': EXPECT_TRUE(f.width >= 1 && f.width <= 19 && f.decimals >= 0 &&
                            (f.decimals == 0 || f.decimals <= f.width - 2)); break;
      case 'D': EXPECT_TRUE(f.width == 8 && f.decimals == 0); break;
      case 'L': EXPECT_TRUE(f.width == 1 && f.decimals == 0); break;
      default: ADD_FAILURE() << "type " << f.type;
    }
  }
}

// `full` sets every marker, a firm name holding several variant words at once, and every setting
// variable, so all optional fields appear together and must still fit. `old_period` is the same
// with an earlier period, for the fields that depend on it. Ids must be unique within each
// catalogue.
TEST(CatalogLayout, EveryLayoutIsCreatableInPlainAndFullInstallations) {
  FakeContext plain;
  FakeContext full;
  full.every_marker = true;
  full.firm.name = "PELCAR NORDIS GALMAR MIRDAN WARNOTY ZEWIR KORVID";
  full.firm.second_line = "RADNIK";
  full.firm.street = "ZIELARSKA";
  full.variables["J_NAZWA"] = runtime::Value("OPAKOWANIA");
  full.variables["JEST_WAGA"] = runtime::Value(true);
  full.variables["JEST_SUR"] = runtime::Value("T");
  full.variables["ILE_KSG"] = runtime::Value(3);
  full.stock = {{"KOD13", 'C', 20, 0}, {"NAZWA1", 'C', 40, 0}};
  FakeContext old_period = full;
  old_period.period = "03\\05";
  for (const auto* tables : {&StoreTables(), &WorkTables()}) {
    std::set<std::string> ids;
    for (const TableLayout& layout : *tables) {
      EXPECT_TRUE(ids.insert(layout.id).second) << "duplicate id " << layout.id;
      ExpectCreatable(layout, plain, "plain");
      ExpectCreatable(layout, full, "full");
      ExpectCreatable(layout, old_period, "full, old period");
    }
  }
}

// A table is declared once: a second declaration of the same file (in the
// same catalogue or in the other) would let creation and upgrade drift apart.
TEST(CatalogLayout, EveryFileIsDeclaredByOneLayout) {
  // Files are upper-cased before insertion, so names that differ only in case count as one file. A
  // failed emplace returns the earlier entry, so the message names both ids.
  std::map<std::string, std::string> declared;  // upper-case file -> id
  for (const auto* tables : {&StoreTables(), &WorkTables()}) {
    for (const TableLayout& layout : *tables) {
      std::string file = layout.file;
      for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const auto [at, fresh] = declared.emplace(file, layout.id);
      EXPECT_TRUE(fresh) << layout.file << " declared by " << at->second << " and " << layout.id;
    }
  }
}

// Tables are created through the structure text: every layout must come back
// from it unchanged.
TEST(CatalogLayout, StructureTextOfEveryLayoutParsesBackToTheSameFields) {
  FakeContext full;
  full.every_marker = true;
  for (const auto* tables : {&StoreTables(), &WorkTables()}) {
    for (const TableLayout& layout : *tables) {
      SCOPED_TRACE(layout.id);
      // The file is resolved with period 24\11 and station 3. The round trip must give back the
      // same file and the same names, types, widths and decimals in the same order.
      const std::string file = ResolveFileName(layout.file, "24\\11", 3);
      const std::vector<FieldSpec> fields = ResolveFields(layout, full);
      std::string parsed_file;
      std::vector<DbfField> parsed;
      ASSERT_TRUE(ParseStructure(StructureText(file, fields), &parsed_file, &parsed));
      EXPECT_EQ(parsed_file, file);
      ASSERT_EQ(parsed.size(), fields.size());
      for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].name, fields[i].name);
        EXPECT_EQ(parsed[i].type, fields[i].type);
        EXPECT_EQ(parsed[i].width, fields[i].width);
        EXPECT_EQ(parsed[i].decimals, fields[i].decimals);
      }
    }
  }
}

TEST(CatalogLayout, LookupIsCaseInsensitiveAndKnowsBothCatalogues) {
  // Ids are found in any case. The declared file keeps its {HH} and {NN} placeholders, which are
  // only filled by ResolveFileName. "ddd" exists only in the work catalogue.
  ASSERT_NE(FindStoreTable("AS"), nullptr);
  EXPECT_EQ(FindStoreTable("AS")->area, 2);
  EXPECT_EQ(FindStoreTable("fa_N")->file, "{HH}\\fa_N");
  EXPECT_EQ(FindStoreTable("firma")->area, 1);
  EXPECT_EQ(FindStoreTable("dd")->file, "rob\\d{NN}");
  EXPECT_EQ(FindWorkTable("ddd")->file, "rob\\ddd{NN}");
  EXPECT_EQ(FindWorkTable("dow_wz")->area, 100);
  EXPECT_EQ(FindStoreTable("ddd"), nullptr);
  EXPECT_EQ(FindWorkTable("nothing"), nullptr);
}

// Whole field lists of small tables, so that order, widths and the optional
// fields are all checked at once.
TEST(CatalogLayout, SmallTablesResolveToTheirExactFieldLists) {
  FakeContext ctx;
  // A plain context gives four fields. The lower-case marker opak_gal.txt inserts MAG_OPA and
  // INDEKS before the trailing X.
  EXPECT_EQ(Store("opak", ctx),
            (std::vector<FieldSpec>{{"MAG", 'C', 1, 0}, {"NAZWA", 'C', 30, 0},
                                    {"CENA", 'N', 6, 2}, {"X", 'C', 1, 0}}));
  ctx.With("opak_gal.txt");
  EXPECT_EQ(Store("opak", ctx),
            (std::vector<FieldSpec>{{"MAG", 'C', 1, 0}, {"NAZWA", 'C', 30, 0},
                                    {"CENA", 'N', 6, 2}, {"MAG_OPA", 'C', 1, 0},
                                    {"INDEKS", 'C', 8, 0}, {"X", 'C', 1, 0}}));
  FakeContext batches;
  // PARTIA10.TXT makes PARTIA 10 characters wide.
  batches.With("PARTIA10.TXT");
  EXPECT_EQ(Store("partia20", batches),
            (std::vector<FieldSpec>{{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0},
                                    {"DATA_P", 'D', 8, 0}, {"PARTIA", 'C', 10, 0},
                                    {"TPS_P", 'D', 8, 0}, {"ILOSC_P", 'N', 10, 3},
                                    {"ILOSC_WYD", 'N', 10, 3}, {"X", 'C', 1, 0}}));
  FakeContext kod;
  // KOD16.TXT widens both bar-code fields of as_zb to 16.
  kod.With("KOD16.TXT");
  EXPECT_EQ(Store("as_zb", kod),
            (std::vector<FieldSpec>{{"KOD13DISP", 'C', 16, 0}, {"KOD13", 'C', 16, 0},
                                    {"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0},
                                    {"NAZWA", 'C', 30, 0}, {"JM", 'C', 3, 0},
                                    {"ILOSC", 'N', 6, 0}}));
  EXPECT_EQ(Names(Work("nor", FakeContext())),
            (std::vector<std::string>{"MAG", "INDEKS", "MAGS", "INDEKSS", "LP", "NAZWAS",
                                      "JMS", "NORMA", "ZUZYCIE", "CENA0", "CENA"}));
  // DUNAR.TXT inserts X, Y, Z, ILOSC_XYZ and UPUST0 after NORMA and makes NORMA N 12,6.
  FakeContext dunar;
  dunar.With("DUNAR.TXT");
  const auto nor = Work("nor", dunar);
  EXPECT_EQ(Names(nor), (std::vector<std::string>{"MAG", "INDEKS", "MAGS", "INDEKSS", "LP",
                                                  "NAZWAS", "JMS", "NORMA", "X", "Y", "Z",
                                                  "ILOSC_XYZ", "UPUST0", "ZUZYCIE", "CENA0",
                                                  "CENA"}));
  EXPECT_EQ(*Field(nor, "NORMA"), (FieldSpec{"NORMA", 'N', 12, 6}));
  // Mixed-case names of a work layout are created upper-case.
  EXPECT_NE(Field(Work("wz1", FakeContext()), "NR_ZAM"), nullptr);
}

// When several KODnn markers exist the widest wins: KOD14, KOD20 and KOD18 together give 20, and
// lower-case kod16.txt counts. The batch width is 5, or 10 with PARTIA10.TXT. The slot count ST is
// 30 by default, 2 with ST2.TXT, and 99 when ST99.TXT is also present.
TEST(CatalogLayout, VariableWidthsFollowTheirMarkers) {
  struct Case {
    std::vector<std::string> markers;
    int barcode, batch, slots;
  };
  const Case cases[] = {
      {{}, 13, 5, 30},
      {{"KOD14.TXT"}, 14, 5, 30},
      {{"kod16.txt", "KOD14.TXT"}, 16, 5, 30},
      {{"KOD18.TXT", "KOD16.TXT"}, 18, 5, 30},
      {{"KOD14.TXT", "KOD20.TXT", "KOD18.TXT"}, 20, 5, 30},
      {{"PARTIA10.TXT", "ST2.TXT"}, 13, 10, 2},
      {{"ST99.TXT", "ST2.TXT"}, 13, 5, 99},
  };
  for (const Case& c : cases) {
    FakeContext ctx;
    for (const auto& m : c.markers) ctx.With(m);
    // The checked fields are dereferenced, so every case adds PARTIA.TXT and a KOD13 stock field
    // as well as its own markers.
    ctx.With("PARTIA.TXT");
    SCOPED_TRACE(::testing::PrintToString(c.markers));
    ctx.stock = {{"KOD13", 'C', 13, 0}};
    EXPECT_EQ(Field(Store("dow", ctx), "KOD13")->width, c.barcode);
    EXPECT_EQ(Field(Store("dd", ctx), "KOD13")->width, c.barcode);
    EXPECT_EQ(Field(Store("as", ctx), "PARTIA4")->width, c.batch);
    EXPECT_EQ(Field(Store("firma", ctx), "ST")->width, c.slots);
  }
}

// A plain stock table has OFERTA and a 2-wide PODATEK0, but none of the optional fields named
// here. It starts with MAG and ends with DATA.
TEST(CatalogLayout, StockOptionalFieldsByMarkerFirmAndOldTable) {
  FakeContext plain;
  const auto base = Store("as", plain);
  EXPECT_EQ(Field(base, "NAZWA1"), nullptr);
  EXPECT_EQ(Field(base, "KOD13"), nullptr);
  EXPECT_EQ(Field(base, "CENA3"), nullptr);
  EXPECT_EQ(Field(base, "KOMU_WO"), nullptr);
  EXPECT_NE(Field(base, "OFERTA"), nullptr);
  EXPECT_EQ(*Field(base, "PODATEK0"), (FieldSpec{"PODATEK0", 'C', 2, 0}));
  EXPECT_EQ(base.front().name, "MAG");
  EXPECT_EQ(base.back().name, "DATA");

  // NAZWA1 comes right after NAZWA, by marker, by the second name line, or
  // because the old table has it; a match on the first line does not count.
  struct Case {
    const char* marker;
    const char* line1;
    const char* line2;
    bool old_has;
    bool expected;
  };
  // NAZWA1.AS adds NAZWA1 and NAZWA1.TXT does not. "Hurtownia Radnik" as the second firm line adds
  // it, while RADNIK as the first line does not. An old table that has it keeps it. Whenever
  // present it is the fourth field, fields[3].
  const Case cases[] = {
      {"NAZWA1.AS", "", "", false, true},   {"", "", "Hurtownia Radnik", false, true},
      {"", "", "", true, true},             {"", "RADNIK", "", false, false},
      {"NAZWA1.TXT", "", "", false, false},
  };
  for (const Case& c : cases) {
    FakeContext ctx;
    if (*c.marker) ctx.With(c.marker);
    ctx.firm.name = c.line1;
    ctx.firm.second_line = c.line2;
    const std::vector<FieldSpec> old = {{"MAG", 'C', 1, 0}, {"NAZWA1", 'C', 40, 0}};
    const auto fields = Store("as", ctx, c.old_has ? &old : nullptr);
    SCOPED_TRACE(std::string(c.marker) + "|" + c.line1 + "|" + c.line2);
    EXPECT_EQ(Field(fields, "NAZWA1") != nullptr, c.expected);
    if (c.expected) {
      EXPECT_EQ(fields[3].name, "NAZWA1");
    }
  }

  // Letter-spaced names on both firm lines with VAT_13_5.TXT together add CENA3, drop OFERTA and
  // widen PODATEK0 to 4.
  FakeContext firm;
  firm.firm.name = "Firma W E R A N T";
  firm.firm.second_line = "D R O S E L";
  firm.With("VAT_13_5.TXT");
  const auto variant = Store("as", firm);
  EXPECT_NE(Field(variant, "CENA3"), nullptr);
  EXPECT_EQ(Field(variant, "OFERTA"), nullptr);
  EXPECT_EQ(Field(variant, "PODATEK0")->width, 4);
}

// The raw-material code is there when the opening found it in the stock
// (JEST_SUR), when the table being replaced has it, or when "SUR.TXT" asks
// for it.
TEST(CatalogLayout, StockRawMaterialCode) {
  // JEST_SUR equal to "N" and the SUR_MAG.TXT marker do not add SUR. When present it is always C
  // 8.
  const struct {
    const char* name;
    const char* marker;
    const char* jest_sur;
    bool old_has;
    bool expected;
  } cases[] = {
      {"plain", "", "", false, false},
      {"opening found it", "", "T", false, true},
      {"opening did not find it", "", "N", false, false},
      {"marker asks for it", "SUR.TXT", "", false, true},
      {"old table has it", "", "", true, true},
      {"other marker", "SUR_MAG.TXT", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeContext ctx;
    if (*c.marker) ctx.With(c.marker);
    if (*c.jest_sur) ctx.variables["JEST_SUR"] = runtime::Value(c.jest_sur);
    const std::vector<FieldSpec> old = {{"MAG", 'C', 1, 0}, {"SUR", 'C', 8, 0}};
    const std::vector<FieldSpec> old_without = {{"MAG", 'C', 1, 0}};
    // An old table without SUR is passed instead of none, so only the cases that should keep the
    // field have it in the old table.
    const auto fields = Store("as", ctx, c.old_has ? &old : &old_without);
    const FieldSpec* sur = Field(fields, "SUR");
    ASSERT_EQ(sur != nullptr, c.expected);
    if (sur) {
      EXPECT_EQ(*sur, (FieldSpec{"SUR", 'C', 8, 0}));
    }
  }
}

// The stock's weight fields follow JEST_WAGA, the table being replaced, or the
// marker "WAGA.TXT" that the rebuild treats as asking for them.
TEST(CatalogLayout, StockWeightFields) {
  // WAGA and WAGA_OPA must appear or vanish together, and WAGA is N 8,3. WAGA_FV.TXT does not add
  // them.
  const struct {
    const char* name;
    const char* marker;
    bool jest_waga;
    bool old_has;
    bool expected;
  } cases[] = {
      {"plain", "", false, false, false},
      {"variable set", "", true, false, true},
      {"marker asks for them", "WAGA.TXT", false, false, true},
      {"old table has them", "", false, true, true},
      {"other marker", "WAGA_FV.TXT", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeContext ctx;
    if (*c.marker) ctx.With(c.marker);
    if (c.jest_waga) ctx.variables["JEST_WAGA"] = runtime::Value(true);
    const std::vector<FieldSpec> old = {{"MAG", 'C', 1, 0}, {"WAGA", 'N', 8, 3}, {"WAGA_OPA", 'C', 1, 0}};
    const std::vector<FieldSpec> old_without = {{"MAG", 'C', 1, 0}};
    const auto fields = Store("as", ctx, c.old_has ? &old : &old_without);
    const FieldSpec* waga = Field(fields, "WAGA");
    const FieldSpec* opa = Field(fields, "WAGA_OPA");
    ASSERT_EQ(waga != nullptr, c.expected);
    ASSERT_EQ(opa != nullptr, c.expected);
    if (waga) {
      EXPECT_EQ(*waga, (FieldSpec{"WAGA", 'N', 8, 3}));
    }
  }
}

TEST(CatalogLayout, PackagingReturnFieldsNeedThePelcarVariantAndTheSetting) {
  const std::vector<std::string> group = {"KIER_WO", "KOMU_WO", "DATA_WO",
                                          "RD_WO",   "NRD_WO",  "ILOSC_WO"};
  // Also fails when only part of the group is present, so the six fields are all-or-nothing.
  auto has_group = [&](const std::vector<FieldSpec>& fields) {
    size_t found = 0;
    for (const auto& name : group) found += Field(fields, name) != nullptr;
    EXPECT_TRUE(found == 0 || found == group.size());
    return found == group.size();
  };
  // The second firm line spelled letter-spaced and lower-case, plus a J_NAZWA that contains the
  // word OPAKOWANIA among others, is enough for the group.
  FakeContext spaced;
  spaced.firm.second_line = "p e l c a r sp. z o.o.";
  spaced.variables["J_NAZWA"] = runtime::Value("magazyn opakowania");
  EXPECT_TRUE(has_group(Store("as", spaced)));

  FakeContext by_marker;
  by_marker.With("PELCAR2.TXT");
  by_marker.variables["J_NAZWA"] = runtime::Value("OPAKOWANIA");
  EXPECT_TRUE(has_group(Store("as", by_marker)));

  // Clearing the variables removes J_NAZWA, and with it the group.
  FakeContext no_setting = spaced;
  no_setting.variables.clear();
  EXPECT_FALSE(has_group(Store("as", no_setting)));

  // PELCAR.TXT alone is a different switch from the variant.
  FakeContext plain_marker;
  plain_marker.With("PELCAR.TXT");
  plain_marker.variables["J_NAZWA"] = runtime::Value("OPAKOWANIA");
  EXPECT_FALSE(has_group(Store("as", plain_marker)));

  // Added while the table does not carry them yet, and kept (with their
  // data) while it does, whatever the settings say now.
  std::vector<FieldSpec> old;
  for (const FieldSpec& f : Store("as", spaced))
    if (std::find(group.begin(), group.end(), f.name) != group.end()) old.push_back(f);
  ASSERT_EQ(old.size(), group.size());
  EXPECT_TRUE(has_group(Store("as", spaced, &old)));
  EXPECT_TRUE(has_group(Store("as", no_setting, &old)));
  const std::vector<FieldSpec> without = {{"MAG", 'C', 1, 0}};
  EXPECT_FALSE(has_group(Store("as", no_setting, &without)));
}

// The plain header has ODBIORC1 50 wide, UODB 25 wide and none of the optional fields listed.
TEST(CatalogLayout, DocumentHeaderVariants) {
  FakeContext plain;
  const auto base = Store("dowod", plain);
  EXPECT_EQ(Field(base, "ODBIORC1")->width, 50);
  EXPECT_EQ(Field(base, "UODB")->width, 25);
  for (const char* absent : {"ADRES", "NR_ZAM", "TRANSPORT", "NR_SAM", "B100", "KOMU_ZAM",
                             "WAGA", "W_DATA", "ODBIORC_"})
    EXPECT_EQ(Field(base, absent), nullptr) << absent;

  struct Case {
    const char* marker;
    const char* name;
    const char* street;
    std::vector<std::string> present;
  };
  // Each case adds its listed fields. For example, the street "ul. Zielarska 5" adds ADRES and
  // NR_ZAM, and BONY.TXT or the name GALMAR adds the same five B fields.
  const Case cases[] = {
      {"TALBEN.TXT", "", "", {"ODBIORC1"}},
      {"PELMO.TXT", "", "", {"NR_ZAM"}},
      {"", "", "ul. Zielarska 5", {"ADRES", "NR_ZAM"}},
      {"", "WARNOTY", "", {"ADRES", "NR_ZAM", "TRANSPORT"}},
      {"", "K O R V I D", "", {"NR_SAM"}},
      {"BONY.TXT", "", "", {"B100", "B50", "B20", "B10", "B05"}},
      {"", "GALMAR", "", {"B100", "B50", "B20", "B10", "B05"}},
      {"", "NORDIS", "", {"KOMU_ZAM", "KOMU_WYK", "KOMU_PLA"}},
      {"WAL.DBF", "", "", {"WAGA"}},
      {"WZ_LONG.TXT", "", "", {"ODBIORC_", "ODBIOR__", "ODBIO___"}},
  };
  for (const Case& c : cases) {
    FakeContext ctx;
    if (*c.marker) ctx.With(c.marker);
    ctx.firm.name = c.name;
    ctx.firm.street = c.street;
    SCOPED_TRACE(std::string(c.marker) + "|" + c.name + "|" + c.street);
    const auto fields = Store("dowod", ctx);
    for (const auto& name : c.present) EXPECT_NE(Field(fields, name), nullptr) << name;
    // Nothing else changes: without the fields of the case, both lists are
    // the plain one.
    auto without = [&](const std::vector<FieldSpec>& list) {
      std::vector<std::string> out;
      for (const auto& f : list)
        if (std::find(c.present.begin(), c.present.end(), f.name) == c.present.end())
          out.push_back(f.name);
      return out;
    };
    EXPECT_EQ(without(fields), without(base));
  }
  FakeContext talben;
  talben.With("TALBEN.TXT");
  // TALBEN.TXT does not add ODBIORC1 but widens it to 254.
  EXPECT_EQ(Field(Store("dowod", talben), "ODBIORC1")->width, 254);
  // The weight is kept when the old table has it.
  const std::vector<FieldSpec> old = {{"WAGA", 'N', 12, 3}};
  EXPECT_NE(Field(Store("dowod", plain, &old), "WAGA"), nullptr);
}

TEST(CatalogLayout, DictionaryExportDescriptionsAndPeriodDependentFields) {
  FakeContext ctx;
  // KSG_OPIS is in a new dictionary and is kept when the old one has it 40 wide. It is left out
  // when the old one has it 50 wide, unless ILE_KSG is 2.
  auto has_ksg = [&](const std::vector<FieldSpec>* old) {
    return Field(Store("slow", ctx, old), "KSG_OPIS") != nullptr;
  };
  EXPECT_TRUE(has_ksg(nullptr));  // a new dictionary
  const std::vector<FieldSpec> wide = {{"KSG_OPIS", 'C', 50, 0}};
  const std::vector<FieldSpec> narrow = {{"KSG_OPIS", 'C', 40, 0}};
  EXPECT_FALSE(has_ksg(&wide));
  EXPECT_TRUE(has_ksg(&narrow));
  ctx.variables["ILE_KSG"] = runtime::Value(2);
  EXPECT_TRUE(has_ksg(&wide));

  // Copied delivery-note headers of the first special firm: counters of one
  // form up to 04\08, of another after it. Years 9x are the 1900s.
  FakeContext firm;
  firm.firm.name = "NORDIS";
  // For firm NORDIS, NR1 is always present and H_NR only up to period 04\08. 99\12 counts as 1999
  // and so is earlier, while 04\09 and 24\01 are later. Another firm gets no NR1.
  for (const auto& [period, with_h] :
       std::vector<std::pair<std::string, bool>>{{"04\\08", true}, {"99\\12", true},
                                                 {"04\\09", false}, {"24\\01", false}}) {
    firm.period = period;
    const auto fields = Work("dowod_wz", firm);
    EXPECT_NE(Field(fields, "NR1"), nullptr) << period;
    EXPECT_EQ(Field(fields, "H_NR") != nullptr, with_h) << period;
  }
  FakeContext other;
  EXPECT_EQ(Field(Work("dowod_wz", other), "NR1"), nullptr);
}

TEST(CatalogLayout, CustomerAndSecondaryListsOptionalFields) {
  FakeContext ctx;
  // The plain customer list has UODB 25 wide and no NODB2.
  const auto zo = Store("zo", ctx);
  EXPECT_EQ(Field(zo, "UODB")->width, 25);
  EXPECT_EQ(Field(zo, "NODB2"), nullptr);
  // Together these four markers widen UODB to 35 and add exactly five fields.
  ctx.With("UODB35.TXT").With("NODB2.TXT").With("RABAT2ZO.TXT").With("PELCAR.TXT");
  const auto wide = Store("zo", ctx);
  EXPECT_EQ(Field(wide, "UODB")->width, 35);
  for (const char* name : {"NODB2", "RABAT2", "RABAT3", "DOSTAWA", "KOMU_ZAM"})
    EXPECT_NE(Field(wide, name), nullptr) << name;
  EXPECT_EQ(wide.size(), zo.size() + 5);
  // The other lists do not widen the street.
  EXPECT_EQ(Field(Store("zd", ctx), "UODB")->width, 25);
  FakeContext urlop;
  urlop.With("URLOP.TXT");
  // URLOP.TXT adds URLOP to zp but not to zd.
  EXPECT_NE(Field(Store("zp", urlop), "URLOP"), nullptr);
  EXPECT_EQ(Field(Store("zd", urlop), "URLOP"), nullptr);
}

TEST(CatalogLayout, FileNamesResolvePeriodAndStation) {
  // {HH} becomes the period and {NN} the station as two digits. A station of 0 or one above 99
  // (123 here) gives "00", and a name without placeholders is unchanged.
  EXPECT_EQ(ResolveFileName("{HH}\\as", "24\\11", 3), "24\\11\\as");
  EXPECT_EQ(ResolveFileName("rob\\d{NN}", "24\\11", 7), "rob\\d07");
  EXPECT_EQ(ResolveFileName("rob\\zooo_{NN}", "", 42), "rob\\zooo_42");
  EXPECT_EQ(ResolveFileName("rob\\d{NN}", "", 0), "rob\\d00");
  EXPECT_EQ(ResolveFileName("rob\\d{NN}", "", 123), "rob\\d00");
  EXPECT_EQ(ResolveFileName("firma", "24\\11", 1), "firma");
}

TEST(CatalogLayout, MissingFieldsStructureTextAndRecordLength) {
  const std::vector<FieldSpec> required = {
      {"ODB", 'C', 8, 0}, {"NRBO", 'C', 40, 0}, {"KOMU", 'C', 8, 0}, {"BOWN", 'N', 15, 2}};
  const std::vector<FieldSpec> existing = {{"odb", 'C', 8, 0}, {"BOWN", 'N', 15, 2}};
  // MissingFields lists, in required order, the required names that have no field in `existing`,
  // ignoring case: "odb" satisfies ODB. Extra existing fields are not reported.
  EXPECT_EQ(MissingFields(required, existing), (std::vector<std::string>{"NRBO", "KOMU"}));
  EXPECT_TRUE(MissingFields(existing, required).empty());
  // The record length is the sum of the widths plus one leading byte, the DBF deletion flag:
  // 1+8+40+8+15 = 72.
  EXPECT_EQ(RecordLength(required), 1 + 8 + 40 + 8 + 15);
  // The structure text is the file, then each field as its name padded to 10 characters, its type,
  // its width and its decimals, all separated by commas.
  EXPECT_EQ(StructureText("24\\11\\x", {{"ODB", 'C', 8, 0}, {"BOWN", 'N', 15, 2}}),
            "24\\11\\x,ODB       ,C,8,0,BOWN      ,N,15,2");
}

}  // namespace
}  // namespace serwis::store
