// Documents of another installation brought into this period in place of
// one kind's documents: TIRA2_REP / TIRA_REP (the other installation's
// documents of one kind, re-kinded) and TORVEX_REP (a branch's transfers to
// us as receipts, renumbered from the kind's counter).
#include "platform/paths.h"
#include "repair/document_replacement.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

constexpr int kSourceHeaders = kWorkArea, kSourceLines = kWorkArea2;

// Both source tables, or "Brak " + the missing one's path (5 s).
bool OpenSources(const std::string& lines, const std::string& headers) {
  // Both files are checked before either is opened, so nothing is left open when one is missing.
  for (const std::string& path : {lines, headers}) {
    if (!platform::file_exists(path + ".DBF")) {
      ui::OKNO_("Brak " + path + ".DBF", 5);
      return false;
    }
  }
  return OpenShared(kSourceLines, lines, "dow_x") && OpenShared(kSourceHeaders, headers, "dowod_x");
}

void CloseSources() {
  CloseArea(kSourceLines);
  CloseArea(kSourceHeaders);
}

}  // namespace

bool TIRA2_REP(std::string& first, std::string& second) {
  SkippedWrites skipped("TIRA2_REP");
  const std::string hh = runtime::cvar("HH");
  ui::OKNO_("TIRA2_REP " + hh, 5);
  // The caller's strings are padded or cut to 3 characters in place; for example, "PT" becomes "PT
  // ".
  first = (first + "   ").substr(0, 3);
  second = (second + "   ").substr(0, 3);
  // A kind that is blank after padding is rejected before any table is opened.
  if (Trim(first).empty() || Trim(second).empty()) {
    ui::OKNO_("TIRA2_REP: podaj dwa rodzaje dokumentow", 3);
    return false;
  }
  const std::string folder = "..\\VAT\\" + hh;
  if (!OpenDocumentTables() || !OpenSources(folder + "\\DOW", folder + "\\DOWOD")) return false;
  const std::string from = first, to = second;
  // A target kind containing '-' gets the direction "R"; any other kind gets "P".
  const std::string direction = to.find('-') != std::string::npos ? "R" : "P";
  // The same function fills headers and lines: after the shared fields are copied, RD, R_P, KTO
  // and ODB are overwritten, and NRD stays the source's, since plan.number returns the source NRD.
  auto rekind = [to, direction](const Record&, const Record& target, const std::string&) {
    target.Put("RD", runtime::Value(to));
    target.Put("R_P", runtime::Value(direction));
    target.Put("KTO", runtime::Value("F"));
    target.Put("ODB", runtime::Value("N-MAG"));
  };
  Replacement plan;
  plan.job = "TIRA2_REP";
  plan.kind = to;
  plan.journal = PeriodFile("tira_rep.jrn");
  plan.source_headers = kSourceHeaders;
  plan.source_lines = kSourceLines;
  // Only source headers whose RD equals the first kind exactly are imported.
  plan.take = [from](const Record& h) { return h.Raw("RD") == from; };
  plan.header = rekind;
  plan.line = rekind;
  plan.number = [](const Record& h, long, double) { return h.Raw("NRD"); };
  const ReplacementResult result = ReplaceDocuments(plan, skipped);
  CloseSources();
  // The journal is removed only when the replacement finished with no skipped write; otherwise the
  // next run picks it up and resumes.
  if (result.complete && skipped.none()) FinishReplacement(plan);
  // An unfinished replacement returns false even when Finish reports no skipped writes.
  return Finish(skipped, "", 0) && result.complete;
}

bool TIRA_REP() {
  ui::OKNO_("TIRA_REP " + runtime::cvar("HH"), 3);
  std::string first = "PT ", second = "PN ";
  return TIRA2_REP(first, second);
}

namespace {

constexpr const char* kTorvexKind = "PR ";
constexpr const char* kTorvexParty = "TORVEX";
// The receipt kind's description in the dictionary.
constexpr const char* kTorvexKindText = "PRZYJECIE Z FILII";

// The receipt kind, created when missing; its counter is the start of the
// numbering.
bool ReceiptKind(SkippedWrites& skipped) {
  // An existing receipt kind is left as it is; a new one starts with the counter at 0.
  if (SeekIn(kKindsArea, kTorvexKind)) return true;
  return AppendLocked(kKindsArea, 15, skipped, std::string("slow ") + kTorvexKind, "dopisanie", [](const Record& k) {
    k.Put("RD", runtime::Value(kTorvexKind));
    k.Put("OPIS", runtime::Value(kTorvexKindText));
    k.Put("R_P", runtime::Value("P"));
    k.Put("S_Z", runtime::Value("D"));
    k.Put("CUV", runtime::Value("C"));
    k.Put("KTO", runtime::Value("F"));
    k.Put("MAG", runtime::Value("1"));
    k.Put("UZGODNIC", runtime::Value("N"));
    k.Put("NRD", runtime::Value(0));
  });
}

}  // namespace

bool TORVEX_REP() {
  SkippedWrites skipped("TORVEX_REP");
  // The branch's lines (DDD) and headers (DDDDD) are expected in the period folder.
  const std::string lines = PeriodFile("DDD"), headers = PeriodFile("DDDDD");
  // "&& false" still lets Finish report the skipped writes while the job returns false.
  if (!OpenDocumentTables() || !ReceiptKind(skipped)) return Finish(skipped, "", 0) && false;
  auto receipt = [](const Record&, const Record& target, const std::string& number) {
    target.Put("RD", runtime::Value(kTorvexKind));
    target.Put("NRD", runtime::Value(number));
    target.Put("R_P", runtime::Value("P"));
    target.Put("S_Z", runtime::Value("D"));
    target.Put("KTO", runtime::Value("F"));
    target.Put("ODB", runtime::Value(kTorvexParty));
  };
  Replacement plan;
  plan.job = "TORVEX_REP";
  plan.kind = kTorvexKind;
  plan.journal = PeriodFile("torvex.jrn");
  plan.source_headers = kSourceHeaders;
  plan.source_lines = kSourceLines;
  // Only "MM " documents whose ODB is exactly "FILIA 3 " become receipts.
  plan.take = [](const Record& h) { return h.Raw("RD") == "MM " && h.Raw("ODB") == "FILIA 3 "; };
  plan.header = receipt;
  plan.line = receipt;
  // The n-th document (0-based) gets base+n+1, right-aligned in 8; for example, with the counter
  // at 40 the receipts are numbered 41, 42, 43.
  plan.number = [](const Record&, long n, double base) { return runtime::Str(base + n + 1, 8); };
  // The counter is read only when the journal has no B entry; a resumed run takes the base
  // recorded in the journal.
  plan.begin_number = [] {
    (void)SeekIn(kKindsArea, kTorvexKind);
    return Record::InArea(kKindsArea).Num("NRD");
  };
  // Sources are needed until the new documents are all in; a run that
  // stopped after that finishes without them.
  const bool under_way = ReplacementUnderWay(plan);
  const bool sources = platform::file_exists(lines + ".DBF") && platform::file_exists(headers + ".DBF");
  if (!sources && !under_way) {
    // When the lines file exists, the missing one is the headers file, and that one is named.
    ui::OKNO_("Brak " + (platform::file_exists(lines + ".DBF") ? headers : lines) + ".DBF", 5);
    return false;
  }
  // Without sources the sources are not opened, and ReplaceDocuments works from what the journal
  // records.
  if (sources && !OpenSources(lines, headers)) return false;
  const ReplacementResult result = ReplaceDocuments(plan, skipped);
  CloseSources();
  if (!result.complete) return Finish(skipped, "", 0) && false;
  // The counter follows the documents taken (set, not added: a repeated
  // step sets the same value).
  const double counter = result.base + result.documents;
  if (SeekIn(kKindsArea, kTorvexKind))
    WriteLocked(kKindsArea, 30, skipped, std::string("slow ") + kTorvexKind, "NRD", [&](const Record& k) {
      // The counter is only raised, never lowered, so a larger value set meanwhile is kept.
      if (k.Num("NRD") < counter) k.Put("NRD", runtime::Value(counter));
    });
  CommitTables({kKindsArea});
  // With skipped writes the sources and journal stay, so the next run repeats the missing steps.
  if (!skipped.none()) return Finish(skipped, "", 0);
  // The sources are removed before the journal; a stop in between leaves the journal, and the next
  // run finishes without the sources.
  for (const std::string& f : {lines + ".DBF", headers + ".DBF"}) RemoveFile(f);
  FinishReplacement(plan);
  return Finish(skipped, "", 0);
}

}  // namespace serwis::repair
