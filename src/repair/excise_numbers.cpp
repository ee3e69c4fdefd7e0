// REP0_AKCYZA: numbers of excise exemptions for the sales that need one.
// Every sale ("RS", warehouse not "0") from 01.01.2012 of a kind (or to a
// party) marked "AKCYZA", with a line of an item that has a CN code, gets a
// record in the excise register HH\AKC with the next number, unless it has
// one already. The number and the document go into one appended record, so
// a stopped run leaves whole records and the next run numbers only the
// rest; "AKCYZABO.TXT" goes when every sale is numbered.
#include <algorithm>
#include <cstdio>
#include <set>

#include "opening/catalog_layout.h"
#include "opening/table_steps.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

constexpr int kExciseArea = 60;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The register, created from its layout when missing.
bool OpenRegister() {
  namespace sd = store::init_dbf;
  const std::string file = PeriodFile("AKC");
  if (runtime::WorkAreas::Global().TableAt(kExciseArea) != nullptr) return true;
  if (!platform::file_exists(file + ".dbf")) {
    const store::TableLayout* layout = store::FindWorkTable("akc");
    std::vector<store::FieldSpec> fields;
    if (layout != nullptr)
      for (const store::FieldEntry& f : layout->fields) fields.push_back(f);
    if (fields.empty() || !sd::CreateTable(file, fields).ok()) {
      sd::Unavailable(file);
      return false;
    }
  }
  if (!sd::OpenInArea(kExciseArea, file, "akc", false, 5).ok()) {
    sd::Unavailable(file);
    return false;
  }
  return true;
}

// Whether the sale needs an exemption number: its kind or its party is
// marked, and one of its lines is an item with a CN code.
bool NeedsNumber(const Record& sale) {
  const std::string kind = sale.Raw("RD");
  bool marked = SeekIn(kKindsArea, kind) && Contains(Record::InArea(kKindsArea).Raw("OPIS"), "AKCYZA");
  if (!marked)
    marked = SeekIn(kCustomerArea, sale.Raw("ODB")) && Contains(Record::InArea(kCustomerArea).Raw("NOTES"), "AKCYZA");
  if (!marked) return false;
  bool coded = false;
  EachUnderKey(kLinesArea, kind + sale.Raw("NRD"), [&](const Record& line) {
    coded = coded || (SeekIn(kStockArea, StockKey(line)) && !Record::InArea(kStockArea).Text("KOD_CN").empty());
  });
  return coded;
}

// The register's number: 8 digits with leading zeros.
std::string Eight(double number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08.0f", number);
  return buf;
}

}  // namespace

bool REP0_AKCYZA() {
  SkippedWrites skipped("REP0_AKCYZA");
  const bool files[3] = {store::FILE_X("AKCYZA.TXT"), store::FILE_X("AKCYZANR.TXT"), store::FILE_X("AKCYZABO.TXT")};
  if (!(files[0] && files[1] && files[2])) {
    std::string mask;
    for (bool f : files) mask += f ? "1" : "0";
    ui::OKNO_("Brak jakiegos pliku AKCYZA*.TXT " + mask, 3);
    return false;
  }
  if (!Record::InArea(kStockArea).Has("KOD_CN")) {
    ui::OKNO_("as.dbf nie ma pola kod_cn", 3);
    return false;
  }
  ui::OKNO_("Robie nr zwolnien z akcyzy", 1);
  if (!OpenRegister()) return false;
  for (int area : {kHeadersArea, kLinesArea, kKindsArea, kCustomerArea, kStockArea})
    (void)runtime::WorkAreas::Global().TableAt(area)->SetOrder(1);

  // The numbers given so far; the next is above the highest.
  std::set<std::string> numbered;
  double last = 0;
  EachRecord(kExciseArea, [&](const Record& r) {
    numbered.insert(r.Raw("RD") + r.Raw("NRD"));
    last = std::max(last, runtime::Val(r.Raw("LICZNIK")));
    return true;
  });
  const runtime::Date from = runtime::MakeDate(2012, 1, 1);
  runtime::Table* headers = runtime::WorkAreas::Global().TableAt(kHeadersArea);
  const auto sales = RecordsWhere(kHeadersArea, [&](const Record& h) {
    return h.Raw("R_P") + h.Raw("S_Z") == "RS" && h.Raw("MAG") != "0" && h.DateOf("DATA") >= from &&
           !numbered.count(h.Raw("RD") + h.Raw("NRD"));
  });
  for (uint32_t rec : sales) {
    (void)headers->GoTo(rec);
    const Record sale(headers);
    const std::string rd = sale.Raw("RD"), nrd = sale.Raw("NRD");
    if (!NeedsNumber(sale)) continue;
    const double number = last + 1;
    if (!AppendLocked(kExciseArea, 15, skipped, "AKC " + rd + nrd, "dopisanie", [&](const Record& a) {
          a.Put("RD", runtime::Value(rd));
          a.Put("NRD", runtime::Value(nrd));
          a.Put("LICZNIK", runtime::Value(Eight(number)));
          a.Put("R_DATA", runtime::Value(runtime::dvar("M_DATA")));
          a.Put("R_CZAS", runtime::Value(platform::time_text()));
        }))
      continue;
    last = number;
    platform::stop_point("REP0_AKCYZA:numbered");
  }
  CommitTables({kExciseArea});
  if (skipped.none()) RemoveFile("AKCYZABO.TXT");
  return Finish(skipped, "", 0);
}

}  // namespace serwis::repair
