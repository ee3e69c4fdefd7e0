/*
 * Builds the index catalogue once as data and turns it into what one installation gets.
 * PlanIndexes walks the catalogue in order for one table (names compared case-insensitively). It
 * drops entries whose built_when rule fails, takes each entry's first key candidate whose rule
 * holds, and numbers kept numbered entries by position before resolving "{HH}" and "{NN}".
 * OpeningOrders calls PlanIndexes to learn which files are planned, then walks the non-numbered
 * entries again. It keeps the planned ones, or, for entries marked by WhenPresent, those whose
 * ".ntx" file exists.
 */
#include "opening/catalog_indexes.h"

#include <algorithm>
#include <cctype>

#include "opening/catalog_layout.h"
#include "runtime/conversions.h"

namespace serwis::store {
namespace {

// Firm-name fragments that are not documented anywhere else: the bar-code
// order of one more customer and the price-bearing buffer key of another.
constexpr const char* kBarcodeCustomerWord = "MERKON";
constexpr const char* kBufferPriceCustomerWord = "TRAFIX";

// ExistingHas fails when no layout is passed, so this order is never planned for a table being
// created without one.
Rule SurOrder() { return All({Marker("SUR.TXT"), ExistingHas("SUR")}); }

Rule GroupOrder() {
  // Excluding SurOrder makes the sur and group entries of "as" mutually exclusive; the price entry
  // below excludes both, so at most one of the three is built.
  return All({Marker("AS_GRUPA.TXT"), ExistingHas("T_W_O_K"), Not(SurOrder())});
}

// Installations whose bar-code order also carries the warehouse inside the
// descending part.
Rule BarcodeWithWarehouse() {
  // One matching test is enough; firm words match plain or letter-spaced, in upper case, on the
  // line set each test names.
  return Any({FirmWord(FirmText::kName, "BORLAN"), FirmWord(FirmText::kNameLines, "WERANT"),
              FirmWord(FirmText::kNameLines, "ZEWIR"), FirmWord(FirmText::kNameLines, "SORDAN"),
              FirmWord(FirmText::kNameLines, "TOLBEX"),
              FirmWord(FirmText::kNameLines, kBarcodeCustomerWord),
              FirmWord(FirmText::kThreeLines, "KELSAN"), VariableContains("J_NAZWA", "KOD13"),
              Marker("BORLAN.TXT")});
}

// Installations whose station buffer is ordered by price within an item.
Rule BufferByPrice() {
  // VariableBegins reads a non-character or missing variable as empty text, so that test then
  // fails rather than erroring.
  return Any({FirmWord(FirmText::kName, "RUX"), FirmWord(FirmText::kName, kBufferPriceCustomerWord),
              FirmWord(FirmText::kNameLines, "WERANT"),
              AnyMarker({"DUSKO.TXT", "TALBEN.TXT", "DD_CENA.TXT"}),
              VariableBegins("J_RABAT_AS", "N")});
}

// Aggregate order is table, area, file, numbered (false), built_when, keys; a default `when`
// always holds, and opened_when_present stays false.
IndexEntry Plain(std::string table, int area, std::string file, std::string key,
                 Rule when = Rule()) {
  return IndexEntry{std::move(table), area, std::move(file), false, std::move(when),
                    {IndexKey{Rule(), std::move(key)}}};
}

// An order the opening takes only when its file is there.
IndexEntry WhenPresent(IndexEntry entry) {
  // Only OpeningOrders reads this flag; PlanIndexes still plans the entry by its rules.
  entry.opened_when_present = true;
  return entry;
}

using runtime::Upper;

}  // namespace

const std::vector<IndexEntry>& IndexCatalogue() {
  // The function-local static is built on the first call and shared afterwards. Entry order is the
  // rebuild order and also sets the numbering: with KOD13 in the existing layout and no sur, group
  // or price rule holding, the kept "as" entries become as, as2 (bar code) and as3 (name). Without
  // KOD13 the name order becomes as2.
  static const std::vector<IndexEntry> catalogue = {
      // Stock: as, then the optional orders numbered as2, as3 ... in the
      // order they are built.
      {"as", 2, "{HH}\\as", true, Rule(), {{Rule(), "mag+indeks"}}},
      {"as", 2, "{HH}\\as", true, ExistingHas("KOD13"),
       {{BarcodeWithWarehouse(), "DESCEND(kod13+mag)"},
        {Marker("KOD13.PIC"), "DESCEND(kod13)+mag+indeks"},
        {Rule(), "DESCEND(kod13)"}}},
      {"as", 2, "{HH}\\as", true, Rule(),
       {{Marker("BUTY.TXT"), "indeks+mag"}, {Rule(), "nazwa"}}},
      {"as", 2, "{HH}\\as", true, SurOrder(),
       {{Marker("SUR_MAG.TXT"), "sur+mag+indeks"},
        {Rule(), "mag+sur+DTOS(data_pz)+STR(RECNO(),6)"}}},
      {"as", 2, "{HH}\\as", true, GroupOrder(),
       {{Marker("QUARDEN.TXT"), "t_w_o_k+nazwa+mag+indeks"}, {Rule(), "t_w_o_k+mag+indeks"}}},
      {"as", 2, "{HH}\\as", true, All({GroupOrder(), Marker("AS_ATEST.TXT")}),
       {{Rule(), "atest+mag+indeks"}}},
      {"as", 2, "{HH}\\as", true,
       All({Marker("AS_CENA.TXT"), Not(SurOrder()), Not(GroupOrder())}),
       {{Rule(), "mag+STR(cena2,7,2)"}}},
      // Customers and the other contractor lists.
      Plain("zo", 3, "{HH}\\zo", "odb"),
      Plain("zo", 3, "{HH}\\zo_nip", "regon+STR(RECNO(),4)"),
      Plain("zd", 103, "{HH}\\zd", "odb"),
      Plain("zp", 104, "{HH}\\zp", "odb"),
      Plain("zf", 203, "{HH}\\zf", "odb"),
      Plain("zn", 204, "zn", "odb"),
      // Station document buffer and its QR codes.
      WhenPresent({"dd", 4, "rob\\d{NN}", false, Rule(),
                   {{BufferByPrice(), "mag+indeks+STR(cena,10,2)+lp"}, {Rule(), "mag+indeks+lp"}}}),
      Plain("dd_qr", 14, "rob\\dd_qr{NN}", "mag+indeks+STR(RECNO(),4)", Marker("KOD_QR.TXT")),
      // Documents.
      Plain("dow", 5, "{HH}\\dow1", "rd+nrd+lp"),
      Plain("dow", 5, "{HH}\\dow2", "DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z+rd+nrd+lp"),
      Plain("dow", 5, "{HH}\\dow3", "DTOS(data)+mag+indeks"),
      Plain("dow_qr", 15, "{HH}\\dow_qr1", "rd+nrd+mag+indeks+STR(RECNO(),6)"),
      Plain("dowod", 6, "{HH}\\dowod1", "rd+nrd+STR(RECNO(),6)"),
      Plain("dowod", 6, "{HH}\\dowod2", "DTOS(data)+r_p+s_z+rd+nrd+STR(RECNO(),6)"),
      WhenPresent(Plain("dowod", 6, "{HH}\\dowod3", "UPPER(odbiorc1)+STR(RECNO(),5)", Marker("KELNER.TXT"))),
      // Settlements.
      Plain("fa_n", 7, "{HH}\\fa_N", "rd+nrd+STR(RECNO(),6)"),
      Plain("fa_n", 7, "{HH}\\fa_N_",
            "kto+odb+IIF(mag<>\"0\",rd+\"-\"+nrd,SUBSTR(tresc,1,12))+STR(obwn+obma,15,2)+"
            "STR(RECNO(),6)"),
      Plain("fa_nx", 8, "{HH}\\fa_nx", "DTOS(r_data)+r_czas+fa_nx->zap+STR(RECNO(),6)"),
      // Dictionaries, accounts, currencies.
      Plain("slow", 9, "{HH}\\slow", "rd"),
      Plain("slow_old", 59, "{HH}\\slow_old", "rd",
            All({Marker("{HH}\\slow_old.dbf"), Not(VariableIs("J_ZER_NRD", "T"))})),
      Plain("pk", 10, "{HH}\\pk", "nrkon"),
      Plain("p23", 12, "{HH}\\p23", "waluta", Marker("{HH}\\p23.dbf")),
      Plain("rob_wal", 132, "rob\\wal{NN}", "waluta+DESCEND(DTOS(data))"),
      Plain("wal", 32, "wal", "waluta+DESCEND(DTOS(data))"),
      Plain("wal", 32, "wal2", "DESCEND(DTOS(data))+waluta"),
      // Optional tables of the working folder.
      Plain("opak", 19, "opak", "mag", Marker("OPAK.DBF")),
      Plain("as_zb", 22, "as_zb", "kod13disp", Marker("as_zb.dbf")),
      Plain("as_zb", 22, "as_zb2", "kod13", Marker("as_zb.dbf")),
      Plain("dostawcy", 232, "dostawcy", "DESCEND(DTOS(data))", Marker("dostawcy.dbf")),
      Plain("as_ex0", 126, "as_ex0", "jezyk", Marker("AS_EX.TXT")),
      Plain("as_ex", 125, "as_ex", "jezyk+mag+indeks", Marker("AS_EX.TXT")),
      Plain("partia20", 202, "partia20",
            "mag+indeks+x+DESCEND(DTOS(data_p))+STR(RECNO(),6)", Marker("PARTIA20.TXT")),
      Plain("partia20", 202, "partia21", "mag+indeks+partia", Marker("PARTIA20.TXT")),
      // Orders and advance invoices, when their folders hold the tables.
      {"dowzam", 165, "fv_zam\\dow1", false, Marker("fv_zam\\dow.dbf"),
       {{Marker("PELCAR.TXT"), "odb+rd+nrd+DTOS(data)+lp"}, {Rule(), "odb+rd+nrd+lp"}}},
      {"dowodzam", 166, "fv_zam\\dowod1", false, Marker("fv_zam\\dowod.dbf"),
       {{Marker("PELCAR.TXT"), "odb+rd+nrd+DTOS(data)"}, {Rule(), "odb+rd+nrd"}}},
      {"dowodzam", 166, "fv_zam\\dowod2", false, Marker("fv_zam\\dowod.dbf"),
       {{ExistingHas("KIER"), "ww+kier+odb+rd+nrd"}, {Rule(), "ww+odb+rd+nrd"}}},
      Plain("dowodzal", 167, "fv_zal\\dowod1", "rd+nrd+odb+DTOS(data)", Marker("fv_zal\\dowod.dbf")),
      Plain("dowodzal", 167, "fv_zal\\dowod2", "odb+zam_rd+zam_nrd+DTOS(zam_data)",
            Marker("fv_zal\\dowod.dbf")),
      Plain("dowodzal", 167, "fv_zal\\dowod3", "DTOS(data)+rd+nrd", Marker("fv_zal\\dowod.dbf")),
      // Discounts.
      Plain("rabat", 88, "hlp\\rabat", "odb+mag+indeks", Marker("hlp\\rabat.dbf")),
  };
  return catalogue;
}

std::vector<IndexPlan> PlanIndexes(std::string_view table, const LayoutContext& context,
                                   const std::vector<FieldSpec>* existing, int station) {
  // `existing` may be null; rules that look at it then fail instead of dereferencing it.
  const RuleInput input{context, existing};
  const std::string wanted = Upper(table);
  std::vector<IndexPlan> plans;
  // Counts only numbered entries that were kept, so a skipped entry does not leave a gap in the
  // names.
  int numbered = 0;
  for (const IndexEntry& entry : IndexCatalogue()) {
    if (Upper(entry.table) != wanted || !entry.built_when.Holds(input)) continue;
    // The first candidate whose rule holds wins, so a default Rule() placed last acts as the
    // fallback; an entry whose candidates all fail is skipped below before it can take a number.
    const IndexKey* key = nullptr;
    for (const IndexKey& candidate : entry.keys)
      if (candidate.when.Holds(input)) { key = &candidate; break; }
    if (key == nullptr) continue;
    std::string file = entry.file;
    // The first kept numbered entry keeps the base name, the n-th gets n appended: "{HH}\as"
    // becomes "{HH}\as2", then the placeholders are resolved.
    if (entry.numbered && ++numbered > 1) file += std::to_string(numbered);
    plans.push_back(IndexPlan{entry.table, entry.area,
                              ResolveFileName(file, context.Period(), station), key->expression});
  }
  return plans;
}

std::vector<std::string> OpeningOrders(std::string_view table, const LayoutContext& context,
                                       const std::vector<FieldSpec>* existing, int station) {
  const std::string wanted = Upper(table);
  std::vector<std::string> planned;
  // Planned names are resolved with the same period and station as below, so the exact string
  // comparison can match.
  for (const IndexPlan& plan : PlanIndexes(table, context, existing, station)) planned.push_back(plan.file);
  std::vector<std::string> files;
  for (const IndexEntry& entry : IndexCatalogue()) {
    // Numbered entries are left out entirely; the result keeps catalogue order.
    if (Upper(entry.table) != wanted || entry.numbered) continue;
    const std::string file = ResolveFileName(entry.file, context.Period(), station);
    // A WhenPresent entry is taken by its file alone: for the buffer on station 3 the pattern
    // "rob\d{NN}" resolves to "rob\d03", taken when "rob\d03.ntx" exists, whatever its rules say.
    const bool wanted_here = entry.opened_when_present
                                 ? context.HasMarker(file + ".ntx")
                                 : std::find(planned.begin(), planned.end(), file) != planned.end();
    if (wanted_here) files.push_back(file);
  }
  return files;
}

}  // namespace serwis::store
