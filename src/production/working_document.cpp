/*
 * Keeps the station's working document in the buffer area: a kind from the dictionary, material
 * quantities added line by line, lines finished for posting, and totals. A line is identified by
 * MAG+INDEKS, found by walking the document in record order past deleted records. Adding a
 * material reads the stock record in area 2, so the stock record is restored after the document
 * moves. Every write goes under a record or file lock; when the lock is not had, the write is
 * skipped and reported to the caller's ChangeReport.
 */
#include "production/working_document.h"

#include "runtime/conversions.h"
#include "store/net_routines.h"

namespace serwis::production {
namespace {

using maintenance::Trim;
using runtime::NEWROUND;
using runtime::Value;

// The working document in record order: its index holds the fields the
// lines are written in (mag+indeks+lp).
runtime::Table* Document() {
  runtime::Table* doc = TableIn(kBufferArea);
  // Record order is forced on every call, so each walk below runs in the order the lines were
  // written.
  if (doc != nullptr && doc->Order() != 0) (void)doc->SetOrder(0);
  return doc;
}

// The working document's line of the stock item mag+indeks, or false.
bool FindLine(const std::string& mag, const std::string& indeks) {
  runtime::Table* doc = Document();
  RecordFields line(doc);
  // The walk stops on the first live match and leaves the document there, which AddMaterial relies
  // on to lock that line; a miss ends past the end.
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1))
    if (!doc->Deleted() && line.Text("MAG") == mag && line.Text("INDEKS") == indeks) return true;
  return false;
}

// A new line from the stock record under the cursor of area 2: every
// character field the two share, and its cost, price and discount.
void FillFromStock(const RecordFields& item, const RecordFields& line) {
  CopyCharacterFields(item, line);
  // When the KELNER.TXT marker is present, a zero cost or price takes a positive CENA_PZ instead:
  // CENA0 0 with CENA_PZ 12.5 gives 12.5.
  const bool till = Marker("KELNER.TXT");
  const double last = item.Num("CENA_PZ");
  for (const char* f : {"CENA0", "CENA"}) {
    double v = item.Num(f);
    if (till && v == 0 && last > 0) v = last;
    line.Put(f, Value(v));
  }
  // Discount copied only when the stock has the field.
  if (item.Has("UPUST0")) line.Put("UPUST0", item.Get("UPUST0"));
}

}  // namespace

void CopyCharacterFields(const RecordFields& item, const RecordFields& line) {
  runtime::Table* stock = item.table();
  runtime::Table* doc = line.table();
  for (int i = 0; i < doc->FieldCount(); ++i) {
    // Only character fields present on both sides with the same name are copied; all others stay
    // untouched.
    if (doc->Field(i).type != 'C') continue;
    const int from = stock->FieldIndex(doc->Field(i).name);
    if (from >= 0 && stock->Field(from).type == 'C') (void)doc->Put(i, stock->Get(from));
  }
}

void ReturnToStockRecord(uint32_t recno) {
  runtime::Table* stock = TableIn(kStockArea);
  // Moves only when the stock stands elsewhere.
  if (stock != nullptr && stock->RecNo() != recno) (void)stock->GoTo(recno);
}

bool PrepareKind(const std::string& rd, const std::string& opis, const std::string& r_p, const std::string& mag,
                 bool take_number, bool renew_text, ChangeReport& report, double* number) {
  RecordFields k = FieldsIn(kKindsArea);
  (void)TableIn(kKindsArea)->SetOrder(1);
  if (SeekIn(kKindsArea, rd)) {
    // An existing kind is changed only under its lock; a new one comes through the append.
    if (!LockIn(kKindsArea, kKindWait)) {
      report.Skipped("rodzaj " + rd + " w slowniku");
      return false;
    }
    // Without renew_text the existing description is kept.
    if (renew_text) k.Put("OPIS", Value(opis));
  } else {
    if (!AppendIn(kKindsArea, kKindWait)) {
      report.Skipped("nowy rodzaj " + rd + " w slowniku");
      return false;
    }
    k.Put("RD", Value(rd));
    k.Put("OPIS", Value(opis));
    k.Put("R_P", Value(r_p));
    k.Put("S_Z", Value("D"));
    k.Put("CUV", Value("C"));
    k.Put("NRD", Value(0));
    k.Put("KTO", Value("F"));
    k.Put("MAG", Value(mag));
  }
  k.Put("UZGODNIC", Value("N"));
  if (take_number) {
    // Counter taken under the lock: NRD 41 becomes 42, which is returned in number.
    k.Put("NRD", Value(k.Num("NRD") + 1));
    k.Put("NB", Value("N"));
    if (number != nullptr) *number = k.Num("NRD");
  }
  ReleaseIn(kKindsArea);
  return true;
}

KindFields ReadKind(const std::string& rd) {
  KindFields kind;
  kind.rd = rd;
  (void)TableIn(kKindsArea)->SetOrder(1);
  // An unknown kind returns the KindFields defaults with found false.
  if (!SeekIn(kKindsArea, rd)) return kind;
  RecordFields k = FieldsIn(kKindsArea);
  kind.found = true;
  kind.r_p = k.Text("R_P");
  kind.s_z = k.Text("S_Z");
  kind.kto = k.Text("KTO");
  // NB defaults to "N" when the dictionary has no such field.
  kind.nb = k.Has("NB") ? k.Text("NB") : "N";
  kind.opis = k.Text("OPIS");
  return kind;
}

bool ClearWorkingDocument(ChangeReport& report) {
  const int current = runtime::WorkAreas::Global().Current();
  (void)runtime::WorkAreas::Global().Select(kBufferArea);
  // Zap needs the whole file, so a file lock is used; the buffer area is selected first because
  // FIL_LOCK and UNLOCK take no area.
  bool ok = store::FIL_LOCK(5);
  if (ok) {
    ok = store::DbfAt(kBufferArea)->Zap().ok();
    store::UNLOCK();
  }
  (void)runtime::WorkAreas::Global().Select(current);
  if (!ok) report.Skipped("wyczyszczenie dokumentu roboczego stacji");
  return ok;
}

double AddMaterial(double q, const std::string& r_p, ChangeReport& report) {
  RecordFields item = FieldsIn(kStockArea), line(Document());
  const std::string mag = item.Text("MAG"), indeks = item.Text("INDEKS");
  const uint32_t stock_record = item.table()->RecNo();
  if (FindLine(mag, indeks)) {
    if (!LockIn(kBufferArea, kRecordWait)) {
      report.Skipped("ilosc " + mag + " " + indeks + " w dokumencie roboczym");
      return 0;
    }
  } else {
    if (!AppendIn(kBufferArea, kRecordWait)) {
      report.Skipped("pozycja " + mag + " " + indeks + " w dokumencie roboczym");
      return 0;
    }
    // Walking and appending to the document moved area 2 through the
    // relation (to the end of file for the new blank line).
    ReturnToStockRecord(stock_record);
    FillFromStock(item, line);
  }
  // The value uses the line's cost: 2.5 x 4.10 gives 10.25, rounded to 2 places.
  const double value = NEWROUND(q * line.Num("CENA0"), 2);
  const bool issue = r_p == "R";
  // "R" adds q; any other r_p subtracts it.
  line.Put("ILOSC", Value(line.Num("ILOSC") + (issue ? q : -q)));
  ReleaseIn(kBufferArea);
  return issue ? value : -value;
}

void FinishLines(const FinishOptions& o, ChangeReport& report) {
  runtime::Table* doc = Document();
  RecordFields line(doc), item = FieldsIn(kStockArea);
  (void)TableIn(kStockArea)->SetOrder(1);
  int lp = DocumentLineCount();
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1)) {
    if (doc->Deleted()) continue;
    const std::string what = line.Text("MAG") + " " + line.Text("INDEKS");
    // Reservation is independent of the line lock; a line without a stock record is passed over
    // without a report.
    if (o.reserve) {
      if (!SeekIn(kStockArea, line.Text("MAG") + line.Text("INDEKS"))) {
        // No stock record: nothing to reserve on.
      } else if (LockIn(kStockArea, kRecordWait)) {
        item.Put("REZERWA0", Value(item.Num("REZERWA0") + line.Num("ILOSC")));
        ReleaseIn(kStockArea);
      } else {
        report.Skipped("rezerwacja " + what + " w as");
      }
    }
    if (!LockIn(kBufferArea, kRecordWait)) {
      report.Skipped("pozycja " + what + " w dokumencie roboczym");
      // A line whose lock is not had stays unfinished, and the walk goes on.
      continue;
    }
    line.Put("R_P", Value(o.kind.r_p));
    line.Put("S_Z", Value(o.kind.s_z));
    line.Put("KTO", Value(o.kind.kto));
    line.Put("RD", Value(o.kind.rd));
    line.Put("NRD", Value(o.nrd));
    line.Put("DATA", Value(o.date));
    line.Put("LP", Value(runtime::Str(++lp, 3)));
    line.Put("SPZ", Value("B"));
    line.Put("NB", Value(o.kind.nb));
    // The price is replaced by the cost, so the line's value is taken at cost.
    line.Put("CENA", line.Get("CENA0"));
    // Rounded half away from zero: 1.2345 with 3 decimals gives 1.235.
    const double qty = runtime::RoundHalfAway(line.Num("ILOSC"), o.decimals);
    line.Put("ILOSC", Value(qty));
    const double value = NEWROUND(qty * line.Num("CENA"), 2);
    line.Put("WARTOSC", Value(value));
    line.Put("BRUTTO", Value(value));
    ReleaseIn(kBufferArea);
  }
}

double DocumentTotal() {
  runtime::Table* doc = Document();
  RecordFields line(doc);
  double total = 0;
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1))
    if (!doc->Deleted()) total += line.Num("WARTOSC");
  // Rounded once, after summing.
  return NEWROUND(total, 2);
}

int DocumentLineCount() {
  runtime::Table* doc = Document();
  int n = 0;
  for (runtime::Status s = doc->GoTop(); s.ok() && !doc->Eof(); s = doc->Skip(1))
    if (!doc->Deleted()) ++n;
  return n;
}

}  // namespace serwis::production
