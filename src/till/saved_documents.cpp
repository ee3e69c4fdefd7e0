#include "till/saved_documents.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/posting_helpers.h"
#include "maintenance/rep_dow_with_d.h"
#include "opening/store_area_numbers.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/test_stop.h"
#include "production/production_support.h"
#include "production/working_document.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "till/receivable.h"
#include "ui/message_window.h"

namespace serwis::till {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using production::AppendIn;
using production::ChangeReport;
using production::FieldsIn;
using production::LockIn;
using production::RecordFields;
using production::ReleaseIn;
using production::SeekIn;
using production::SetVar;
using runtime::Value;

using store::kBufferArea;
using store::kCustomerArea;
using store::kHeadersArea;
using store::kKindsArea;
constexpr double kWait = 15;
const char* kFolder = "ROB0";

// --- Messages ----------------------------------------------------------------

void Say(const std::string& text) {
  ui::LogStatusLine(text);
  platform::screen().put(12, 1, PadRight(text, 78));
  platform::screen().flush();
}

// --- The saved tables ----------------------------------------------------------

struct Saved {
  std::string name;  // host spelling, "DD01.DBF"
  platform::DateTime modified;
  std::string Stem() const { return name.substr(0, name.size() - 4); }
  std::string Host() const { return platform::to_host_path(kFolder) + "/" + name; }
  // The marker that the document is posted and what is left to do.
  std::string Marker() const { return std::string(kFolder) + "\\" + Stem() + ".ZKS"; }
};

std::vector<Saved> SavedDocuments() {
  std::vector<Saved> out;
  for (const platform::FolderEntry& e : platform::list_folder(kFolder, "DD*.DBF"))
    if (!e.is_folder) out.push_back({e.name, e.modified});
  std::sort(out.begin(), out.end(), [](const Saved& a, const Saved& b) { return a.name < b.name; });
  return out;
}

// Documents saved before the current rules of the working document.
bool TooOld(const platform::DateTime& t) {
  return std::tuple(t.year, t.month, t.day) < std::tuple(2013, 12, 31);
}

// --- Marker of a posted document -------------------------------------------------

// "P" + kind + number: posted under that number, its receivable not yet
// recorded; "K": nothing left but the erasing.
std::string MarkerText(const Saved& s) {
  std::string text;
  if (!platform::ReadWholeFile(platform::to_host_path(s.Marker()), &text).ok()) return "";
  return text.substr(0, text.find('\r'));
}

bool SetMarker(const Saved& s, const std::string& state) {
  const platform::Status st = platform::replace_file(s.Marker(), state + "\r\n");
  if (!st.ok()) runtime::AppendErrorLog("znacznik " + s.Marker() + ": " + st.message(), "CZYT_ROB0");
  return st.ok();
}

bool Erase(const Saved& s) {
  const platform::Status st = platform::Files().Remove(s.Host());
  if (!st.ok()) {
    runtime::AppendErrorLog("nie skasowany " + std::string(kFolder) + "\\" + s.name + ": " + st.message(),
                            "CZYT_ROB0");
    return false;
  }
  (void)platform::Files().SyncFolder(s.Host());
  return platform::Files().Remove(platform::to_host_path(s.Marker())).ok() || !platform::file_exists(s.Marker());
}

// --- The working document --------------------------------------------------------

bool Load(const Saved& s, ChangeReport& report) {
  if (!production::ClearWorkingDocument(report)) return false;
  const int current = runtime::WorkAreas::Global().Current();
  (void)runtime::WorkAreas::Global().Select(kBufferArea);
  bool ok = store::FIL_LOCK(5);
  if (ok) {
    const platform::Status st = store::AppendFrom(*store::DbfAt(kBufferArea), s.Host());
    if (!st.ok()) runtime::AppendErrorLog(std::string(kFolder) + "\\" + s.name + ": " + st.message(), "CZYT_ROB0");
    ok = st.ok();
    store::UNLOCK();
  } else {
    report.Skipped("dokument roboczy stacji");
  }
  (void)runtime::WorkAreas::Global().Select(current);
  return ok;
}

struct FirstLine {
  std::string rd, nrd, mag, odb, nb, r_p, s_z;
  runtime::Date data;
  bool payment = false;
};

bool ReadFirstLine(FirstLine* first) {
  runtime::Table* doc = production::TableIn(kBufferArea);
  (void)doc->SetOrder(0);
  (void)doc->GoTop();
  if (doc->Eof()) return false;
  RecordFields line(doc);
  first->rd = PadRight(line.Text("RD"), 3);
  first->nrd = PadRight(line.Text("NRD"), 8);
  first->mag = line.Text("MAG");
  first->odb = PadRight(line.Text("ODB"), 8);
  first->nb = line.Text("NB");
  first->r_p = line.Text("R_P");
  first->s_z = line.Text("S_Z");
  first->data = line.Date("DATA");
  first->payment = line.Text("INDEKS").rfind("SPZ_", 0) == 0;
  return true;
}

// The kind in the dictionary, added when missing ("DOWOD"), its counter
// raised to the document's number when smaller.
bool PrepareKind(const FirstLine& first, ChangeReport& report) {
  production::AreaKeeper keep({kKindsArea});
  (void)production::TableIn(kKindsArea)->SetOrder(1);
  RecordFields k = FieldsIn(kKindsArea);
  const double number = runtime::Val(first.nrd);
  if (!SeekIn(kKindsArea, first.rd)) {
    if (!AppendIn(kKindsArea, kWait)) {
      report.Skipped("rodzaj " + first.rd + " w slowniku");
      return false;
    }
    k.Put("RD", Value(first.rd));
    k.Put("OPIS", Value("DOWOD"));
    k.Put("CUV", Value("U"));
    k.Put("KTO", Value("O"));
    k.Put("MAG", Value(first.mag));
    k.Put("NB", Value(first.nb));
    // The kind's direction as its lines carry it, so that a kind made here
    // moves stock as the document did on the station that saved it.
    if (!Trim(first.r_p).empty()) k.Put("R_P", Value(first.r_p));
    if (!Trim(first.s_z).empty()) k.Put("S_Z", Value(first.s_z));
    k.Put("NRD", Value(number));
    ReleaseIn(kKindsArea);
    return true;
  }
  if (k.Num("NRD") >= number) return true;
  if (!LockIn(kKindsArea, kWait)) {
    report.Skipped("licznik rodzaju " + first.rd);
    return false;
  }
  if (k.Num("NRD") < number) k.Put("NRD", Value(number));
  ReleaseIn(kKindsArea);
  return true;
}

void PrepareContractor(const FirstLine& first, ChangeReport& report) {
  if (Trim(first.odb).empty()) return;
  production::AreaKeeper keep({kCustomerArea});
  (void)production::TableIn(kCustomerArea)->SetOrder(1);
  if (SeekIn(kCustomerArea, first.odb)) return;
  if (!AppendIn(kCustomerArea, kWait)) {
    report.Skipped("nowy kontrahent " + Trim(first.odb) + " w zo");
    return;
  }
  RecordFields c = FieldsIn(kCustomerArea);
  c.Put("ODB", Value(first.odb));
  c.Put("NODB", Value(Trim(first.odb)));
  ReleaseIn(kCustomerArea);
}

std::string PaymentKind(const FirstLine& first) { return first.rd.rfind("SD", 0) == 0 ? "G" : "T"; }

// The posting's inputs: the document the lines describe, posted again when
// its number is already in the headers.
void SetPostingInputs(const FirstLine& first) {
  SetVar("M_RD", Value(first.rd));
  SetVar("M_NRD", Value(first.nrd));
  if (!first.data.empty()) SetVar("M_DATA", Value(first.data));
  SetVar("M_MAG", Value(first.mag));
  SetVar("M_ODB", Value(first.odb));
  for (const char* f : {"M_NODB", "M_NODB1", "M_NODB2", "M_KODB", "M_MODB", "M_UODB", "M_REGON", "M_NIP_KRAJ",
                        "M_KIER", "M_ODBIORCA", "M_ODBIORC1"})
    SetVar(f, Value(""));
  SetVar("M_SPZ", Value(PaymentKind(first)));
  SetVar("M_TEZ", Value(0.0));
  SetVar("M_NB", Value(first.nb));
  for (const char* f : {"M_WPLATA", "M_RESZTA", "M_RESZTA_P", "M_SRAB"}) SetVar(f, Value(0.0));
  production::AreaKeeper keep({kHeadersArea});
  (void)production::TableIn(kHeadersArea)->SetOrder(1);
  const bool exists = !Trim(first.nrd).empty() && SeekIn(kHeadersArea, first.rd + first.nrd);
  SetVar("KLUCZ", Value(exists ? 2.0 : 0.0));
  SetVar("DRUK_F", Value(!exists));
}

// ILE_WPLACA by name for the posted document, its header positioned.
bool RecordReceivable(const FirstLine& first) {
  if (!runtime::HasRoutine("ILE_WPLACA")) {
    runtime::AppendErrorLog("brak ILE_WPLACA - naleznosc " + first.rd + Trim(first.nrd) + " nie zapisana",
                            "ZAPISZ_ROB0");
    return false;
  }
  (void)production::TableIn(kHeadersArea)->SetOrder(1);
  (void)SeekIn(kHeadersArea, first.rd + PadRight(production::TextVar("M_NRD"), 8));
  const Value v = runtime::CallByName("ILE_WPLACA");
  return !v.is_logical() || v.logical();
}

// The receivable of a posted document as its header gives it, so that a
// run finishing a stopped one records the same values.
ReceivablePlan PlanFor(const std::string& rd, const std::string& nrd) {
  production::AreaKeeper keep({kHeadersArea});
  (void)production::TableIn(kHeadersArea)->SetOrder(1);
  if (!SeekIn(kHeadersArea, rd + nrd)) return {};
  return PlanReceivable(DocumentFromHeader(), false, "", "", "");
}

// The entry variables as a new document begins.
void ResetEntry() {
  SetVar("M_RD", Value(std::string(3, ' ')));
  SetVar("M_NRD", Value(std::string(8, ' ')));
  SetVar("M_SPZ", Value("G"));
  SetVar("M_TEZ", Value(0.0));
  const platform::DateTime now = platform::now();
  SetVar("M_DATA", Value(runtime::MakeDate(now.year, now.month, now.day)));
}

enum class Posted { kNothing, kPosted, kFailed };

// The loaded working document's kind and contractor made ready and the
// document posted. kNothing for an empty document or one that begins with
// a payment line.
Posted PostLoaded(FirstLine* first) {
  if (!ReadFirstLine(first)) return Posted::kNothing;
  ChangeReport report("ZAPISZ_ROB0");
  if (!PrepareKind(*first, report)) return Posted::kFailed;
  PrepareContractor(*first, report);
  if (first->payment) return report.complete() ? Posted::kNothing : Posted::kFailed;
  SetPostingInputs(*first);
  if (!maintenance::REP_DOW_WITH_D() || !report.complete()) return Posted::kFailed;
  return Posted::kPosted;
}

bool NeedsReceivable(const FirstLine& first) { return PaymentKind(first) == "T"; }

// The marker of a posted document: "P", kind, number, and its contractor's
// totals before the receivable ("-" when it records none).
std::string PostedMarker(const std::string& doc, const ReceivablePlan& plan, double obwn, double obma) {
  char totals[64];
  std::snprintf(totals, sizeof totals, " %.2f %.2f", obwn, obma);
  return "P" + doc + (plan.record ? std::string(totals) : std::string(" -"));
}

// One saved document: loaded, posted, its receivable recorded, erased. The
// marker, forced to the disk after each of those steps, tells a later run
// what a stopped one already wrote: "P" posted (with the contractor's
// totals from before the receivable), "K" receivable recorded.
bool ReadBack(const Saved& s) {
  const std::string marker = MarkerText(s);
  const std::string done = marker.substr(0, 1);
  ChangeReport report("CZYT_ROB0");
  if (done.empty()) {
    if (!Load(s, report)) return false;
    platform::stop_point("CZYT_ROB0:loaded");
    FirstLine first;
    const Posted posted = PostLoaded(&first);
    if (posted == Posted::kFailed) return false;
    if (posted == Posted::kNothing) return Erase(s);
    platform::stop_point("CZYT_ROB0:posted");
    const std::string doc = first.rd + PadRight(production::TextVar("M_NRD"), 8);
    ReceivablePlan plan;
    if (NeedsReceivable(first)) plan = PlanFor(first.rd, doc.substr(3));
    double obwn = 0, obma = 0;
    if (plan.record) (void)ContractorTotals(plan, &obwn, &obma);
    if (!SetMarker(s, PostedMarker(doc, plan, obwn, obma))) return false;
    if (plan.record && !WriteReceivable(plan, false, obwn, obma)) return false;
  } else if (done == "P" && marker.size() >= 12) {
    // Posted by a stopped run: only the receivable can be left, written
    // only when the contractor still shows its totals from before it.
    std::istringstream totals(marker.substr(12));
    double obwn = 0, obma = 0;
    if (totals >> obwn >> obma) {
      const ReceivablePlan plan = PlanFor(marker.substr(1, 3), marker.substr(4, 8));
      if (plan.record && !WriteReceivable(plan, true, obwn, obma)) return false;
    }
  }
  platform::stop_point("CZYT_ROB0:receivable");
  if (done != "K" && !SetMarker(s, "K")) return false;
  return Erase(s);
}

}  // namespace

bool ZAPISZ_ROB0() {
  runtime::RoutineFrame frame("ZAPISZ_ROB0");
  FirstLine first;
  const Posted posted = PostLoaded(&first);
  if (posted != Posted::kPosted) return posted == Posted::kNothing;
  return !NeedsReceivable(first) || RecordReceivable(first);
}

bool CZYT_ROB0() {
  runtime::RoutineFrame frame("CZYT_ROB0");
  for (int area : {kCustomerArea, kBufferArea, kHeadersArea, kKindsArea})
    if (store::DbfAt(area) == nullptr) {
      ui::OKNO_("Zbiory nie sa otwarte - dokumenty ROB0 nie beda czytane", 3.0);
      return false;
    }
  bool ok = true;
  for (const Saved& s : SavedDocuments()) {
    if (TooOld(s.modified)) {
      Say("Pomijam " + s.name);
      continue;
    }
    Say("Czytam " + s.name);
    if (!ReadBack(s)) {
      ok = false;
      ui::OKNO_("Dokument " + s.name + " nie zaksiegowany - zostaje w " + kFolder, 3.0);
      runtime::AppendErrorLog("dokument " + std::string(kFolder) + "\\" + s.name + " nie zaksiegowany", "CZYT_ROB0");
    }
  }
  ChangeReport report("CZYT_ROB0");
  (void)production::ClearWorkingDocument(report);
  ResetEntry();
  return ok;
}

}  // namespace serwis::till
