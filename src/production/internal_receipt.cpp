#include "production/internal_receipt.h"

#include <vector>

#include "maintenance/rep_dow_with_d.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "production/norm_copy.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/working_document.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::Contains;
using maintenance::PadRight;
using maintenance::Trim;
using runtime::NEWROUND;
using runtime::Value;

const std::string kPw = "PW ";

// Present from the moment a receipt is filled until its posting is done:
// the product, the quantity, the date and the number the receipt took. The
// index rebuild that follows a stopped run empties the "rob" folder, so the
// marker lives in the data folder; the working document itself may be gone
// and is then made again from the marker under the same number.
std::string MarkerName() { return "zrob_pw" + Station2() + ".txt"; }

struct Pending {
  std::string mag, indeks, nrd;
  double quantity = 0;
  runtime::Date date;
};

bool WriteMarker(const Pending& p) {
  const std::string text = p.mag + p.indeks + "|" + runtime::Str(p.quantity, 12, 3) + "|" + runtime::Dtos(p.date) +
                           "|" + p.nrd + "\r\n";
  return platform::replace_file(MarkerName(), text).ok();
}

bool ReadMarker(Pending* p) {
  std::string text;
  if (!platform::read_file(MarkerName(), &text)) return false;
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    parts.push_back(text.substr(from, bar - from));
  parts.push_back(text.substr(from));
  if (parts.size() != 4 || parts[0].size() != 9) return false;
  p->mag = parts[0].substr(0, 1);
  p->indeks = parts[0].substr(1, 8);
  p->quantity = runtime::Val(parts[1]);
  p->date = runtime::Stod(Trim(parts[2]));
  p->nrd = runtime::Str(runtime::Val(parts[3]), 8);
  return p->quantity > 0 && runtime::Val(p->nrd) > 0;
}

// The posting's inputs of receipt `nrd` dated `date` in warehouse `mag`:
// the number taken by the receipt is kept by the posting (DRUK_F).
void ReceiptInputs(const std::string& mag, runtime::Date date, const std::string& nrd) {
  SetVar("M_RD", Value(kPw));
  SetVar("M_NRD", Value(nrd));
  SetVar("KLUCZ", Value(0));
  SetVar("DRUK_F", Value(true));
  SetVar("M_DATA", Value(date));
  SetVar("M_MAG", Value(mag));
  SetVar("M_ODB", Value(std::string(8, ' ')));
  SetVar("M_REGON", Value(""));
  SetVar("M_NODB", Value(""));
  SetVar("M_ODBIORCA", Value("PW gen. z RTP"));
  SetVar("M_SPZ", Value("B"));
  SetVar("M_TEZ", Value(0));
  SetVar("M_WPLATA", Value(0));
  SetVar("M_NB", Value("N"));
}

// Posts what the working document holds, then empties it and drops the
// marker.
bool Post(const Pending& p, ChangeReport& report) {
  ReceiptInputs(p.mag, p.date, p.nrd);
  const bool posted = maintenance::REP_DOW_WITH_D();
  platform::stop_point("ZROB_PW:posted");
  if (posted) (void)ClearWorkingDocument(report);
  if (posted) (void)platform::delete_file(MarkerName());
  return posted;
}

// The document header of receipt `nrd`, once its posting has written it.
bool Posted(const std::string& nrd) {
  runtime::Table* headers = TableIn(kHeadersArea);
  if (headers == nullptr) return false;
  (void)headers->SetOrder(1);
  return SeekIn(kHeadersArea, kPw + nrd);
}

// The product's own line: its stock record's character fields, cost as
// price, quantity/b.
bool AddProductLine(const RecordFields& product, double quantity, ChangeReport& report) {
  if (!SeekIn(kStockArea, product.Text("MAG") + product.Text("INDEKS"))) return true;
  const uint32_t stock_record = TableIn(kStockArea)->RecNo();
  if (!AppendIn(kBufferArea, kRecordWait)) {
    report.Skipped("pozycja wyrobu " + product.Text("MAG") + " " + product.Text("INDEKS"));
    return false;
  }
  ReturnToStockRecord(stock_record);
  RecordFields item = FieldsIn(kStockArea), line = FieldsIn(kBufferArea);
  (void)line.table()->SetOrder(0);
  CopyCharacterFields(item, line);
  line.Put("CENA0", Value(item.Num("CENA0")));
  line.Put("CENA", Value(item.Num("CENA0")));
  line.Put("ILOSC", Value(NEWROUND(quantity / BatchSize(product), 3)));
  ReleaseIn(kBufferArea);
  return true;
}

// The first line (the product) takes the document's total off its value,
// so that it carries its materials' cost and the document balances to 0.
void Balance(ChangeReport& report) {
  const double total = DocumentTotal();
  if (total == 0) return;
  runtime::Table* doc = TableIn(kBufferArea);
  RecordFields line(doc);
  (void)doc->SetOrder(0);
  (void)doc->GoTop();
  if (doc->Eof() || !LockIn(kBufferArea, kRecordWait)) {
    report.Skipped("wartosc pierwszej pozycji dokumentu PW");
    return;
  }
  const double brutto = line.Num("BRUTTO") - total;
  const double qty = line.Num("ILOSC");
  line.Put("BRUTTO", Value(brutto));
  if (qty != 0) line.Put("CENA0", Value(NEWROUND(brutto / qty, 4)));
  line.Put("CENA", line.Get("CENA0"));
  line.Put("WARTOSC", Value(brutto));
  ReleaseIn(kBufferArea);
}

bool Printed(const KindFields& kind) { return !Marker("KELNER.TXT") && !Contains(kind.opis, "-DRUK"); }

// Fills the working document with the receipt of `quantity` of the product
// and posts it. A blank `nrd` takes the next number of the kind; a receipt
// made again after a stop keeps the number it had.
bool MakeReceipt(const std::string& mag, const std::string& indeks, double quantity, runtime::Date date,
                 std::string nrd, ChangeReport& report) {
  runtime::Table* products = TableIn(kProductArea);
  (void)products->SetOrder(1);
  if (!SeekIn(kProductArea, mag + indeks)) {
    ui::OKNO_("Brak wyrobu " + mag + " " + indeks, 3.0);
    return false;
  }
  RecordFields product(products), norm = FieldsIn(kNormArea);
  const bool take_number = Trim(nrd).empty();
  double number = 0;
  if (!PrepareKind(kPw, "PRZYJECIE WYROBOW [RTP]", "P", "1", take_number, false, report, &number)) return false;
  if (take_number) nrd = runtime::Str(number, 8);
  const KindFields kind = ReadKind(kPw);
  if (!ClearWorkingDocument(report)) return false;
  (void)TableIn(kStockArea)->SetOrder(1);
  if (!AddProductLine(product, quantity, report)) return false;
  const double b = BatchSize(product);
  runtime::Table* norms = norm.table();
  (void)norms->SetOrder(1);
  for ((void)norms->Seek(Value(mag + indeks), true);
       !norms->Eof() && norm.Text("MAG") == mag && norm.Text("INDEKS") == indeks; (void)norms->Skip(1)) {
    if (!EnsureStockItem(norm.Text("MAGS"), norm.Text("INDEKSS"), norm.Text("NAZWAS"), norm.Text("JMS"), report))
      continue;
    (void)AddMaterial(NEWROUND(quantity * norm.Num("NORMA") / b, 3), kind.r_p, report);
  }
  FinishLines({kind, nrd, date, 3, false}, report);
  Balance(report);
  if (!report.complete()) {
    // A receipt missing lines is not posted; the working document is left
    // as it is for inspection and recreated by the next receipt.
    ui::OKNO_("Przyjecie PW niepelne - nie zaksiegowane", 3.0);
    return false;
  }
  const Pending pending{mag, indeks, nrd, quantity, date};
  if (!WriteMarker(pending)) {
    report.Skipped("znacznik przyjecia " + MarkerName());
    return false;
  }
  (void)store::CopyTo(*store::DbfAt(kBufferArea), "rob\\xx" + Station2());
  if (Printed(kind) && runtime::HasRoutine("DOWOD_MM")) (void)runtime::CallByName("DOWOD_MM", {});
  platform::stop_point("ZROB_PW:filled");
  return Post(pending, report);
}

// A receipt a stopped run left: a posting the stop cut short is finished
// from its journal; a receipt whose posting never wrote its header is made
// again under its number and posted.
bool FinishStopped(ChangeReport& report) {
  ui::OKNO_("Dokanczam przerwane przyjecie PW", 1.0);
  Pending p;
  if (!ReadMarker(&p)) {
    runtime::AppendErrorLog("znacznik " + MarkerName() + " nieczytelny - usuniety", "ZROB_PW");
    (void)platform::delete_file(MarkerName());
    return false;
  }
  // With the working document empty the posting only finishes what a stop
  // cut short.
  if (!ClearWorkingDocument(report)) return false;
  ReceiptInputs(p.mag, p.date, p.nrd);
  if (!maintenance::REP_DOW_WITH_D()) return false;
  if (Posted(p.nrd)) {
    (void)platform::delete_file(MarkerName());
    return true;
  }
  return MakeReceipt(p.mag, p.indeks, p.quantity, p.date, p.nrd, report);
}

}  // namespace

bool ZROB_PW_CD(const std::string& mag_in, const std::string& indeks_in, double quantity) {
  runtime::RoutineFrame frame("ZROB_PW_CD");
  if (!ProductionTablesOpen()) return false;
  AreaKeeper keep({kProductArea, kNormArea, kStockArea, kKindsArea, kHeadersArea, kBufferArea});
  ChangeReport report("ZROB_PW");
  const std::string saved_rd = TextVar("J_RD");
  SetVar("J_RD", Value(kPw));
  bool ok;
  if (store::FILE_X(MarkerName())) {
    ok = FinishStopped(report);
  } else {
    ok = MakeReceipt(PadRight(mag_in, 1), PadRight(indeks_in, 8), quantity, runtime::dvar("M_DATA"), "", report);
  }
  SetVar("J_RD", Value(saved_rd));
  return ok && report.complete();
}

bool ZROB_PW(const std::string& mag_in, const std::string& indeks_in) {
  runtime::RoutineFrame frame("ZROB_PW");
  if (!ProductionTablesOpen()) return false;
  // A receipt a stop cut short is finished before anything is asked.
  if (store::FILE_X(MarkerName())) return ZROB_PW_CD("", "", 0);
  const KindFields kind = ReadKind(kPw);
  if (kind.found && kind.r_p != "P") {
    ui::OKNO_("U Ciebie PW nie jest dow. przyjecia", 3.0);
    return false;
  }
  runtime::Table* products = TableIn(kProductArea);
  RecordFields product(products);
  std::string mag = mag_in, indeks = indeks_in;
  if (Trim(indeks).empty()) {
    // Run as a job: the product is asked, the one under the cursor proposed.
    mag = product.Text("MAG");
    indeks = product.Text("INDEKS");
    if (!AskProduct("PW wyrobu mag indeks:", &mag, &indeks)) return true;
  }
  (void)products->SetOrder(1);
  if (!SeekIn(kProductArea, PadRight(mag, 1) + PadRight(indeks, 8))) {
    ui::OKNO_("Brak wyrobu " + mag + " " + Trim(indeks), 3.0);
    return false;
  }
  const std::string jm = product.Text("JM");
  Value answer(0.0);
  if (!ui::Prompt(22, 10, "PW ILOSC " + jm + ":", &answer, Trim(jm) == "SZT" ? "9999" : "9999.99")) return true;
  const double quantity = answer.is_num() ? answer.num() : 0;
  if (quantity <= 0) return true;
  if (!ui::OKNO("Przyjac " + Trim(runtime::Str(quantity, 10, 2)) + " " + jm + "?", "N")) return true;
  return ZROB_PW_CD(product.Text("MAG"), product.Text("INDEKS"), quantity);
}

}  // namespace serwis::production
