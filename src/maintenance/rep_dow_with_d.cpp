#include "maintenance/rep_dow_with_d.h"

#include <optional>
#include <utility>
#include <vector>

#include "maintenance/posting_internal.h"
#include "opening/table_steps.h"
#include "platform/paths.h"
#include "platform/durable_file.h"
#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::maintenance {
namespace {

using namespace posting;
using runtime::Value;
namespace sd = store::init_dbf;

// The run variables the posting reads as its inputs; the journal keeps
// them so that a stopped posting is finished with the same ones.
constexpr const char* kInputs[] = {
    "M_RD",     "M_NRD",      "M_DATA",     "M_MAG",    "M_ODB",     "M_NODB",   "M_NODB1",   "M_NODB2",
    "M_KODB",   "M_MODB",     "M_UODB",     "M_REGON",  "M_NIP_KRAJ", "M_ODBIORCA", "M_ODBIORC1", "M_SPZ",
    "M_TEZ",    "M_WPLATA",   "M_RESZTA",   "M_RESZTA_P", "M_SRAB",  "M_NB",     "M_WAL",     "M_KURS",
    "M_KIER",   "E_ADRES",    "E_NR_ZAM",   "M_NR_SAM", "M_TRANSPORT", "KLUCZ",  "DRUK_F",    "M_OPERATOR"};

// Keeps the posting's input variables and puts them back when it ends, so
// that inputs taken from a buffer or a journal do not stay for the next
// posting of the same run.
class InputsKept {
 public:
  InputsKept() {
    for (const char* name : kInputs)
      if (const Value* v = runtime::Variables::Global().Find(name)) kept_.emplace_back(name, *v);
  }
  ~InputsKept() {
    for (auto& [name, value] : kept_) runtime::Variables::Global().Set(name, value);
  }
  InputsKept(const InputsKept&) = delete;
  InputsKept& operator=(const InputsKept&) = delete;

 private:
  std::vector<std::pair<std::string, Value>> kept_;
};

std::vector<std::pair<std::string, Value>> CurrentInputs() {
  std::vector<std::pair<std::string, Value>> inputs;
  for (const char* name : kInputs)
    if (const Value* v = runtime::Variables::Global().Find(name)) inputs.emplace_back(name, *v);
  return inputs;
}

// The areas' orders and the current area, put back when the posting ends.
class AreasKept {
 public:
  AreasKept() : current_(runtime::WorkAreas::Global().Current()) {
    for (int area : {kStockArea, kCustomerArea, kBufferArea, kLinesArea, kHeadersArea, kKindsArea})
      if (runtime::Table* t = runtime::WorkAreas::Global().TableAt(area)) {
        orders_.emplace_back(area, t->Order());
        (void)t->SetOrder(area == kBufferArea ? t->Order() : 1);
      }
  }
  ~AreasKept() {
    auto& areas = runtime::WorkAreas::Global();
    areas.Close(kCopyArea);
    for (auto [area, order] : orders_)
      if (runtime::Table* t = areas.TableAt(area)) (void)t->SetOrder(order);
    if (runtime::Table* buffer = areas.TableAt(kBufferArea)) {
      (void)buffer->SetOrder(0);  // the buffer is left in record order
      (void)buffer->GoTop();
    }
    (void)areas.Select(current_);
  }
  AreasKept(const AreasKept&) = delete;
  AreasKept& operator=(const AreasKept&) = delete;

 private:
  int current_;
  std::vector<std::pair<int, int>> orders_;
};

bool StoreOpen() {
  auto& areas = runtime::WorkAreas::Global();
  for (int area : {kFirmArea, kStockArea, kCustomerArea, kBufferArea, kLinesArea, kHeadersArea, kKindsArea})
    if (store::DbfAt(area) == nullptr) return false;
  return areas.TableAt(kLinesArea)->OrderCount() > 0 && areas.TableAt(kHeadersArea)->OrderCount() > 0 &&
         areas.TableAt(kStockArea)->OrderCount() > 0 && areas.TableAt(kKindsArea)->OrderCount() > 0;
}

void Bind(Posting& p) {
  auto& areas = runtime::WorkAreas::Global();
  p.copy = RecordFields(areas.TableAt(kCopyArea));
  p.stock = RecordFields(areas.TableAt(kStockArea));
  p.lines = RecordFields(areas.TableAt(kLinesArea));
  p.headers = RecordFields(areas.TableAt(kHeadersArea));
  p.kinds = RecordFields(areas.TableAt(kKindsArea));
  p.customers = RecordFields(areas.TableAt(kCustomerArea));
}

runtime::Table* Buffer() { return runtime::WorkAreas::Global().TableAt(kBufferArea); }

bool BufferHasLines() {
  runtime::Table* b = Buffer();
  (void)b->GoTop();
  return !b->Eof();
}

// The party list of a kind's party type, by work area.
int PartyArea(const std::string& kto) {
  if (kto == "D") return 103;
  if (kto == "P") return 104;
  if (kto == "F") return 203;
  return kCustomerArea;
}

// A buffer posted without a caller that set the inputs (by name, from the
// sign-out): the document is what its lines describe. Kind, date,
// warehouse, party, payment and basis come from the first line, the party's
// name and address from its party list.
void InputsFromBufferLine() {
  RecordFields line(Buffer());
  (void)Buffer()->GoTop();
  SetVar("M_RD", Value(PadRight(line.Text("RD"), 3)));
  if (!line.Date("DATA").empty()) SetVar("M_DATA", Value(line.Date("DATA")));
  SetVar("M_MAG", Value(line.Text("MAG")));
  SetVar("M_ODB", Value(line.Text("ODB")));
  if (!Trim(line.Text("SPZ")).empty()) SetVar("M_SPZ", Value(line.Text("SPZ")));
  SetVar("M_TEZ", Value(line.Num("TEZ")));
  SetVar("M_NB", Value(line.Text("NB")));
  // Lines that carry a number describe that document: an existing one is
  // posted again, a new one keeps its number.
  const std::string nrd = PadRight(line.Text("NRD"), 8);
  if (!Trim(nrd).empty()) {
    SetVar("M_NRD", Value(nrd));
    if (SeekIn(kHeadersArea, PadRight(line.Text("RD"), 3) + nrd))
      SetVar("KLUCZ", Value(2));
    else
      SetVar("DRUK_F", Value(true));
  }
}

void PartyFromList(const Kind& kind) {
  const int area = PartyArea(kind.kto);
  runtime::Table* list = runtime::WorkAreas::Global().TableAt(area);
  if (list == nullptr || list->OrderCount() == 0 || !SeekIn(area, PadRight(Var("M_ODB"), 8))) return;
  RecordFields party(list);
  for (const char* field : {"NODB", "NODB1", "NODB2", "UODB", "KODB", "MODB", "REGON", "NIP_KRAJ", "KIER"})
    if (party.Has(field)) SetVar((std::string("M_") + field).c_str(), Value(party.Text(field)));
}

// The station buffer of the journal's station, open for clearing: this
// station's area, or another station's file opened alone.
runtime::Table* BufferOf(int station) {
  if (station == int(NumVar("STACJA"))) return Buffer();
  const std::string name = "rob\\d" + runtime::STR2(station);
  if (!store::FILE_X(name + ".dbf") || !sd::OpenInArea(kOtherBufferArea, name, "dpost_dd", true, 1).ok())
    return nullptr;
  if (store::FILE_X(name + ".ntx")) (void)sd::OpenIndexes(kOtherBufferArea, {name});
  return runtime::WorkAreas::Global().TableAt(kOtherBufferArea);
}

// Empties the buffer the posting copied, when it still holds what was
// copied (a stop after the clearing, or a new document begun since, leaves
// it alone). The record count is written first, so the clearing is one
// step a stop cannot split.
void ClearPostedBuffer(const PostingJournal& journal) {
  auto& areas = runtime::WorkAreas::Global();
  runtime::Table* buffer = BufferOf(journal.station());
  if (buffer != nullptr && TablePrint(*buffer) == journal.buffer_print()) {
    const int area = buffer == Buffer() ? kBufferArea : kOtherBufferArea;
    (void)areas.Select(area);
    if (store::FIL_LOCK(5)) {
      if (Status s = store::DbfAt(area)->Zap(); !s.ok())
        runtime::AppendErrorLog("bufor nie wyczyszczony: " + s.message(), "REP_DOW_WITH_D");
      store::UNLOCK();
    }
  }
  areas.Close(kOtherBufferArea);
}

// The buffer's lines copied, in posting order, beside the journal; then the
// journal begins. Nothing shared is written before both are on the disk.
bool BeginJournal(const Kind& kind, PostingJournal& journal) {
  runtime::Table* buffer = Buffer();
  const std::string print = TablePrint(*buffer);
  const int station = int(NumVar("STACJA"));
  const std::string stem = PostingJournal::Stem(Var("HH"), station);
  (void)buffer->SetOrder(InIndexOrder(kind, *buffer) ? 1 : 0);
  Status s = store::CopyTo(*store::DbfAt(kBufferArea), sd::TablePath(stem));
  if (s.ok()) s = platform::sync_file(stem + ".dbf");
  if (s.ok()) s = journal.Begin(stem, station, print, CurrentInputs());
  (void)buffer->SetOrder(0);
  if (!s.ok()) {
    journal.Remove();
    ui::OKNO_("Nie moge zapisac " + stem + " - dokument nie zaksiegowany", 3.0);
    runtime::AppendErrorLog("dziennik ksiegowania " + stem + ": " + s.message(), "REP_DOW_WITH_D");
    return false;
  }
  platform::stop_point("REP_DOW_WITH_D:journal");
  return true;
}

bool OpenCopy(const PostingJournal& journal) {
  return sd::OpenInArea(kCopyArea, journal.CopyName(), "dpost", true, 1).ok();
}

// The steps of a posting, in order.
bool PostDocument(Posting& p) {
  Bind(p);
  ResolveCurrency();                                                      // 1
  ApplyCardParty(p);                                                      // 2
  SetVar("M_ODBIORCA", Value(SdTextRule(Var("M_ODBIORCA"), Var("M_NB"))));  // 3
  // 4: the line order is the copy's record order.
  if (!TakeNumber(p)) return false;                                       // 5
  PurchaseText(p);                                                        // 6
  ForceReturnWarehouse(p);                                                // 7
  (void)p.copy.table()->GoTop();
  p.doc.first_r_p = p.copy.Text("R_P");
  p.doc.first_s_z = p.copy.Text("S_Z");
  WriteHeader(p);                                                         // 8
  ReturnOldLines(p);
  PostLines(p);                                                           // 9
  DropSurplusOldLines(p);
  FinishHeader(p);                                                        // 10
  return true;
}

// After the steps: a document with every write made is committed and its
// buffer cleared, and the journal goes; a document with skipped writes
// keeps its journal, so the next posting run makes them.
bool Conclude(Posting& p, PostingJournal& journal, bool numbered) {
  runtime::WorkAreas::Global().Close(kCopyArea);
  if (!numbered) {
    if (!p.doc.recovering) journal.Remove();
    return false;
  }
  if (p.report.skipped()) {
    ui::OKNO_("Dokument " + p.doc.kind.rd + Trim(p.doc.number) + " niepelny - dokoncze go przy nastepnym ksiegowaniu",
              3.0);
    return false;
  }
  journal.Committed();
  platform::stop_point("REP_DOW_WITH_D:committed");
  ClearPostedBuffer(journal);
  platform::stop_point("REP_DOW_WITH_D:cleared");
  journal.Remove();
  return p.report.complete();
}

void RestoreInputs(const PostingJournal& journal) {
  for (const auto& [name, value] : journal.inputs()) SetVar(name.c_str(), value);
}

// A posting whose journal a stopped run left: finished under its number.
bool FinishStopped(PostingJournal& journal) {
  InputsKept kept;
  RestoreInputs(journal);
  if (journal.committed()) {
    ClearPostedBuffer(journal);
    journal.Remove();
    return true;
  }
  Posting p;
  p.journal = &journal;
  p.doc.recovering = true;
  p.doc.new_document = NumVar("KLUCZ") != 2;
  p.doc.kind.rd = PadRight(Var("M_RD"), 3);
  p.report.SetDocument(p.doc.kind.rd, Var("M_NRD"));
  Bind(p);
  if (!ReadKind(p) || !OpenCopy(journal)) {
    p.report.Problem("przerwane ksiegowanie " + journal.stem() + " - brak rodzaju lub kopii bufora");
    return false;
  }
  ui::OKNO_("Dokanczam przerwane ksiegowanie " + p.doc.kind.rd, 1.0);
  const bool numbered = PostDocument(p);
  return Conclude(p, journal, numbered);
}

bool FinishStoppedPostings() {
  bool ok = true;
  for (const std::string& stem : PostingJournal::Found(Var("HH"))) {
    PostingJournal journal;
    if (!journal.Resume(stem).ok()) continue;  // its posting is still running
    if (!journal.ready()) {
      journal.Remove();  // stopped before anything was written
      continue;
    }
    ok = FinishStopped(journal) && ok;
  }
  return ok;
}

bool PostBuffer() {
  // Inputs taken from the buffer are put back afterwards, so the next
  // posting of the run takes its own; a caller's inputs stay as the
  // posting left them (the number taken in M_NRD).
  std::optional<InputsKept> kept;
  if (Trim(Var("M_RD")).empty()) {
    kept.emplace();
    InputsFromBufferLine();
  }
  Posting p;
  p.doc.kind.rd = PadRight(Var("M_RD"), 3);
  p.doc.new_document = NumVar("KLUCZ") != 2;
  p.report.SetDocument(p.doc.kind.rd, Var("M_NRD"));
  Bind(p);
  if (!ReadKind(p)) {
    ui::OKNO_("Brak rodzaju dokumentu " + p.doc.kind.rd + " w slowniku - dokument nie zaksiegowany", 3.0);
    runtime::AppendErrorLog("brak rodzaju dokumentu " + p.doc.kind.rd + " w slowniku", "REP_DOW_WITH_D");
    return false;
  }
  if (Trim(Var("M_NODB")).empty()) PartyFromList(p.doc.kind);
  PostingJournal journal;
  p.journal = &journal;
  if (!BeginJournal(p.doc.kind, journal) || !OpenCopy(journal)) {
    journal.Remove();
    return false;
  }
  const bool numbered = PostDocument(p);
  return Conclude(p, journal, numbered);
}

}  // namespace

bool REP_DOW_WITH_D() {
  runtime::RoutineFrame frame("REP_DOW_WITH_D");
  if (!StoreOpen()) {
    ui::OKNO_("Zbiory nie sa otwarte - ksiegowanie niemozliwe", 3.0);
    return false;
  }
  AreasKept areas;
  const bool finished = FinishStoppedPostings();
  if (!BufferHasLines()) return finished;
  const bool posted = PostBuffer();
  return posted && finished;
}

}  // namespace serwis::maintenance
