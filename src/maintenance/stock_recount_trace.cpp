// The recount's guarded seek (SKOK with its handler FUN_BLAD), its trace
// lines (RD_CENA0, IS_VIEW) and the tracking routine DROSEL_SD.
#include <exception>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount.h"
#include "maintenance/stock_recount_internal.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/screen_output.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::maintenance {

using runtime::Value;

namespace {

// The screen row where every trace line is written.
constexpr int kTraceRow = 24;
// The last trace text shown. RD_CENA0 and TraceStep share it to skip printing the same text twice
// in a row.
std::string g_last_trace;

// The error handler of a guarded step: the step is abandoned and its error
// described.
struct FunBlad {
  std::string description;
};

// Throwing unwinds straight to SKOK's handler, so the rest of the guarded step does not run.
void FUN_BLAD(const std::string& description) { throw FunBlad{description}; }

// The text is padded to 80 characters so it fully overwrites any longer trace left on the row.
void TraceLine(const std::string& text) { runtime::SayAt(kTraceRow, 0, PadRight(text, 80)); }

std::string Number(double v) { return runtime::Str(v, 11, 4); }

}  // namespace

// Seeks the key in the currently selected area. It returns false, after a 1-second notice, when no
// table is selected, the seek reports an error or any standard exception escapes. A key that is
// simply not found still returns true, because Found() is never checked.
bool SKOK(const std::string& key) {
  runtime::Table* t = runtime::WorkAreas::Global().CurrentTable();
  try {
    if (t == nullptr) FUN_BLAD("brak otwartego zbioru");
    const runtime::Status s = t->Seek(Value(key), false);
    if (!s.ok()) FUN_BLAD(s.message());
  } catch (const FunBlad& e) {
    ui::OKNO_(e.description + " " + key, 1.0);
    return false;
  } catch (const std::exception& e) {
    ui::OKNO_(std::string(e.what()) + " " + key, 1.0);
    return false;
  }
  return true;
}

// Traces the stored lines and stock records rather than worked values. An empty `where` always
// prints; a non-empty one is skipped when its text matches the last trace.
void RD_CENA0(const std::string& where) {
  auto& areas = runtime::WorkAreas::Global();
  const RecordFields line(areas.TableAt(recount::kLinesArea)), item(areas.TableAt(recount::kStockArea));
  const std::string text = where + "| " + line.Text("RD") + line.Text("NRD") + ", " + line.Text("MAG") +
                           line.Text("INDEKS") + ", dow_ilosc:" + Number(line.Num("ILOSC")) + ", dow_cena0:" +
                           Number(line.Num("CENA0")) + ", dow_cena:" + Number(line.Num("CENA")) + "| " +
                           item.Text("MAG") + item.Text("INDEKS") + " ,as_ilosc:" + Number(item.Num("ILOSC")) +
                           ", as_cena0:" + Number(item.Num("CENA0"));
  if (!where.empty() && text == g_last_trace) return;
  g_last_trace = text;
  TraceLine(text);
}

void IS_VIEW(const std::string& tag, int area, long recno, const std::string& mag, const std::string& indeks,
             double value) {
  // Prints only while the marker file AAA_KOR.TXT is present.
  if (!store::FILE_X("AAA_KOR.TXT")) return;
  const RecordFields line(runtime::WorkAreas::Global().TableAt(recount::kLinesArea));
  TraceLine("IS_View " + PadRight(tag, 4) + runtime::Str(area, 4) + runtime::Str(double(recno), 6) + "|" + mag +
            "|" + indeks + "|" + runtime::Str(value, 14, 5) + " " + line.Text("RD") + line.Text("NRD"));
}

namespace recount {

// Prints only when the trace switch is on. On the second pass it prints the IS_View form with
// CENA0 instead, without the repeat check and without updating the last trace.
void TraceStep(const Recount& r, const char* where, const Line& l, const Item& it) {
  if (!r.sw.trace) return;
  // The trace shows the values being worked out, not yet written.
  const std::string text = std::string(where) + "| " + l.rd + l.nrd + ", " + l.mag + l.indeks + ", dow_ilosc:" +
                           Number(l.ilosc) + ", dow_cena0:" + Number(l.cena0) + ", dow_cena:" + Number(l.cena) +
                           "| " + it.mag + it.indeks + " ,as_ilosc:" + Number(it.ilosc) + ", as_cena0:" +
                           Number(it.cena0);
  if (r.second) {
    TraceLine("IS_View " + PadRight(where, 4) + runtime::Str(kLinesArea, 4) + runtime::Str(double(l.recno), 6) +
              "|" + l.mag + "|" + l.indeks + "|" + runtime::Str(l.cena0, 14, 5) + " " + l.rd + l.nrd);
    return;
  }
  if (text == g_last_trace) return;
  g_last_trace = text;
  TraceLine(text);
}

}  // namespace recount

// Runs TrackLine for the one line current in the lines area, against the current stock record. It
// returns early when either table is not open; the headers table is optional. It restores the
// header record and the selected area afterwards.
void DROSEL_SD() {
  auto& areas = runtime::WorkAreas::Global();
  const int current = areas.Current();
  recount::Recount r;
  r.as = recount::Fields(areas.TableAt(recount::kStockArea));
  r.dow = recount::Fields(areas.TableAt(recount::kLinesArea));
  r.dowod = recount::Fields(areas.TableAt(recount::kHeadersArea));
  if (r.as.table() == nullptr || r.dow.table() == nullptr) return;
  r.li.Resolve(r.dow);
  r.ii.Resolve(r.as);
  r.sw.tracking = true;
  // Packaging tracking is switched on when the stock table has the KOMU_WO field.
  r.sw.packaging = r.as.Of("KOMU_WO") >= 0;
  const recount::Line l = recount::LoadLine(r);
  runtime::Table* h = r.dowod.table();
  const std::uint32_t header_record = h != nullptr ? h->RecNo() : 0;
  if (h != nullptr && h->Seek(Value(l.rd + l.nrd), false).ok() && h->Found()) {
    r.header = true;
    r.header_odbiorca = r.dowod.Text(r.dowod.Of("ODBIORCA"));
    r.header_tez = r.dowod.Num(r.dowod.Of("TEZ"));
    r.header_spz = r.dowod.Text(r.dowod.Of("SPZ"));
  }
  recount::TrackLine(r, l);
  // A saved record number of 0 means no header table, so nothing is restored.
  if (h != nullptr && header_record != 0) (void)h->GoTo(header_record);
  (void)areas.Select(current);
}

}  // namespace serwis::maintenance
