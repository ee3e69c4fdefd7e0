/*
 * Gathers every contractor with a tax number from the tables of areas 3, 103 and 203. It gives all
 * contractors sharing the same digits the code of the first one met, and writes them into a work
 * table kept open in kUnifiedArea, indexed on odb+o_d. NIP_ODB looks codes up in that table and
 * OLD_NEW_NIP prints the codes that changed, so both need ODB_PO_NIPIE to have run first.
 * USTAL_ODB_PO_NIPIE stands apart: it rewrites the codes of the table in area 66 from the codes
 * table it opens in kKsgCodesArea.
 */
#include "export/contractor_nip.h"

#include <algorithm>
#include <map>
#include <vector>

#include "export/export_text.h"
#include "export/table_fields.h"
#include "export/work_table.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::export_ {
namespace {

runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }

// One contractor row of the unified table: its code, the source digit of its table, REGON as
// stored, that REGON's digits (the grouping key) and the code it ends up with.
struct Entry {
  std::string odb, o_d, regon, nip, new_odb;
};

// The contractors of one table with a tax number, in natural order.
void AddContractors(int area, const char* source, std::vector<Entry>* out) {
  // An area with no table open adds nothing.
  runtime::Table* t = AreaTable(area);
  if (t == nullptr) return;
  // Order and position are saved and restored around the walk, so the caller's position in each
  // contractor table survives.
  const int order = t->Order();
  const uint32_t recno = t->RecNo();
  (void)t->SetOrder(0);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) {
    std::string regon = Text(t, "REGON");
    if (IsBlank(regon)) continue;
    // The key is the digits of the trimmed REGON, so "123-456-78-90" and "1234567890" group
    // together.
    out->push_back({Text(t, "ODB"), source, regon, CYFRY(AllTrim(regon)), ""});
  }
  (void)t->SetOrder(order);
  (void)t->GoTo(recno);
}

}  // namespace

bool ODB_PO_NIPIE() {
  const int caller = Areas().Current();
  // A table left from an earlier run is closed before the new one is created in the same area.
  Areas().Close(kUnifiedArea);
  std::vector<Entry> entries;
  AddContractors(3, "1", &entries);
  AddContractors(103, "2", &entries);
  AddContractors(203, "3", &entries);
  // The earliest added contractor of each tax number gives the code.
  std::map<std::string, std::string> first;
  // emplace keeps the first code per key: with "1234567890" met first as A1 in area 3 and later as
  // B7 in area 103, both rows get NEW_ODB A1.
  for (const Entry& e : entries) first.emplace(e.nip, e.odb);
  for (Entry& e : entries) e.new_odb = first[e.nip];

  const std::string file = StationFile("zooo_");
  auto fields = Fields({"ODB,C,8", "O_D,C,1", "REGON,C,13", "NIP,C,13", "NIP1,C,1",
                        "NEW_ODB,C,8", "X_X,C,1"});
  // NIP1 and X_X stay blank. When creation fails the area stays empty, and NIP_ODB then returns
  // codes as given.
  if (CreateWorkTable(kUnifiedArea, file, "zooo", fields, 1)) {
    runtime::Table* t = AreaTable(kUnifiedArea);
    for (const Entry& e : entries) {
      // A failed append stops the filling and keeps the rows written so far.
      if (!t->AppendBlank().ok()) break;
      PutField(t, "ODB", e.odb);
      PutField(t, "O_D", e.o_d);
      PutField(t, "REGON", e.regon);
      PutField(t, "NIP", e.nip);
      PutField(t, "NEW_ODB", e.new_odb);
    }
    // Without the index the table is closed, because NIP_ODB seeks by code.
    if (store::IndexOn("odb+o_d", file).ok()) (void)t->GoTop();
    else Areas().Close(kUnifiedArea);
  }
  (void)Areas().Select(caller);
  return true;
}

std::string NIP_ODB(std::string_view code) {
  runtime::Table* t = AreaTable(kUnifiedArea);
  // A blank code or a missing table returns the code as given.
  if (t == nullptr || IsBlank(code)) return std::string(code);
  // A failed or unmatched seek also returns the code unchanged; a match returns that row's
  // NEW_ODB.
  if (!t->Seek(runtime::Value(std::string(code)), false).ok() || !t->Found())
    return std::string(code);
  return Text(t, "NEW_ODB");
}

void OLD_NEW_NIP() {
  runtime::Table* t = AreaTable(kUnifiedArea);
  if (t == nullptr) return;
  runtime::PrinterChannel& p = runtime::PrinterChannel::Global();
  // Every laser model ("PACKARD", "PACKARDL", a padded name) takes PCL.
  if (runtime::Upper(AllTrim(VarText("M_DRUKARKA"))).rfind("PACKARD", 0) == 0) {
    p.Raw("\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q");
  } else {
    p.Raw(std::string("\x1b" "3\x1e\x1b!\x05"));
  }
  const char* rule = "---------|----------|--------------";
  for (const char* l : {"", "WYDRUK ZMIAN KODOW KONTRAHENTOW", "", rule,
                        "STARY KOD| NOWY KOD | NIP          ", rule})
    p.Line(l);
  std::string last_pair, last_new;
  bool any = false;
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) {
    std::string odb = Text(t, "ODB"), now = Text(t, "NEW_ODB");
    // Contractors whose code did not change are left out.
    if (now == odb) continue;
    // A repeated old+new pair directly after the same pair prints only once.
    if (any && odb + now == last_pair) continue;
    // A blank row opens each group: before the first printed line and whenever the new code
    // differs from the one printed last.
    if (!any || now != last_new) p.Line("         |          |              ");
    p.Line(odb + " | " + now + " | " + Text(t, "REGON"));
    last_pair = odb + now;
    last_new = now;
    any = true;
  }
  p.Line(rule);
  // Fifteen blank lines and a form feed end the page.
  for (int i = 0; i < 15; ++i) p.Line("");
  p.Line("\x0c");
  p.Line("");
}

bool USTAL_ODB_PO_NIPIE() {
  const int caller = Areas().Current();
  // Closing and selecting the area first makes the codes table open in kKsgCodesArea.
  Areas().Close(kKsgCodesArea);
  (void)Areas().Select(kKsgCodesArea);
  // The codes table is supplied from outside: it may be missing or damaged,
  // and the export then goes on with the contractors' own codes.
  std::string failure;
  try {
    if (!store::NET_USE("vat_ksg\\vat_ksg", "vat_ksg", true, 5)) failure = "Plik vat_ksg\\vat_ksg niedostepny";
  } catch (const store::TableOpenError& e) {
    failure = e.description();
  }
  // Both a false return and a TableOpenError end in a message window and false, with the caller's
  // area selected again.
  if (!failure.empty()) {
    ui::OKNO_(failure);
    (void)Areas().Select(caller);
    return false;
  }
  runtime::Table* k = AreaTable(kKsgCodesArea);
  if (!HasField(k, "ODB") || !HasField(k, "ODB_KSG") || !HasField(k, "NIP")) {
    Areas().Close(kKsgCodesArea);
    (void)Areas().Select(caller);
    return false;
  }
  // NIP values are written back left-trimmed so that they lead the index key nip+STR(RECNO(),4).
  for ((void)k->GoTop(); !k->Eof(); (void)k->Skip(1)) PutField(k, "NIP", LTrim(Text(k, "NIP")));
  (void)store::IndexOn("nip+STR(RECNO(),4)", "vat_ksg\\vat_ksgn");

  runtime::Table* w = AreaTable(66);
  if (w != nullptr) {
    const uint32_t recno = w->RecNo();
    for ((void)w->GoTop(); !w->Eof(); (void)w->Skip(1)) {
      std::string regon = Text(w, "REGON");
      // REGON texts starting with ". " or shorter than five characters once trimmed are blanked
      // and not looked up.
      if (regon.rfind(". ", 0) == 0 || AllTrim(regon).size() < 5) {
        PutField(w, "REGON", std::string());
        continue;
      }
      // Digits and capitals are kept: "PL 123-456-78-90" gives "PL1234567890", padded with one
      // blank to thirteen.
      std::string key = PadRight(TYLKO_CYFRY(regon), 13);
      if (k->Seek(runtime::Value(key), false).ok() && k->Found()) {
        std::string code = Text(k, "ODB_KSG");
        // A blank ODB_KSG keeps the row's own code.
        if (!IsBlank(code)) PutField(w, "ODB", LTrim(code));
      }
    }
    (void)w->GoTo(recno);
  }
  Areas().Close(kKsgCodesArea);
  (void)Areas().Select(caller);
  return true;
}

}  // namespace serwis::export_
