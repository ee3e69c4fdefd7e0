/*
 * Carries out a Replacement in journalled steps. Read folds the journal's entries into a
 * JournalState. ReplaceDocuments first records "B" with the counts of the lines and headers tables
 * and the base number, then deletes the kind's records past those counts, imports, commits and
 * records "I" with the number of documents, then deletes the kind's records up to the counts. Stop
 * points after each document and between phases mark where a run may be cut. The caller removes
 * the journal with FinishReplacement.
 */
#include "repair/document_replacement.h"

#include <map>

#include "platform/test_stop.h"
#include "repair/change_journal.h"
#include "repair/document_transfer.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"

namespace serwis::repair {
namespace {

runtime::Table* TableAt(int area) { return runtime::WorkAreas::Global().TableAt(area); }

struct JournalState {
  // begun comes from a "B" entry and imported from an "I" entry; a later entry of the same letter
  // overrides an earlier one.
  bool begun = false, imported = false;
  uint32_t lines = 0, headers = 0;
  double base = 0;
  long documents = 0;
};

JournalState Read(const ChangeJournal& journal) {
  JournalState s;
  for (const auto& e : journal.Load()) {
    // Entries with too few words are ignored.
    if (e[0] == "B" && e.size() >= 4) {
      s.begun = true;
      s.lines = static_cast<uint32_t>(std::stoul(e[1]));
      s.headers = static_cast<uint32_t>(std::stoul(e[2]));
      s.base = runtime::Val(e[3]);
    } else if (e[0] == "I" && e.size() >= 2) {
      s.imported = true;
      s.documents = std::stol(e[1]);
    }
  }
  return s;
}

// Deletes the kind's live records of `area` whose record number is past
// `count` (after == true) or up to it (after == false).
bool DeleteKind(int area, const std::string& kind, uint32_t count, bool after, SkippedWrites& skipped) {
  runtime::Table* t = TableAt(area);
  bool all = true;
  for (uint32_t rec : RecordsWhere(area, [&](const Record& r) { return r.Raw("RD") == kind; })) {
    // With a count of 100, after == true deletes records 101 and up (a stopped import), and after
    // == false deletes 1 to 100 (the old documents).
    if ((rec > count) != after) continue;
    if (!t->GoTo(rec).ok() || t->Eof()) continue;
    const Record r(t);
    // Deleting goes on after a failure, so as many records as possible go, and the result is false
    // if any failed.
    all = DeleteLocked(area, skipped, area == kLinesArea ? LineName(r) : HeaderName(r)) && all;
  }
  return all;
}

// Appends every taken source document; false when a record could not be added.
bool Import(const Replacement& plan, double base, long* documents, SkippedWrites& skipped) {
  // Lines are grouped by their source key once, so each header finds its lines without another
  // scan.
  std::multimap<std::string, uint32_t> lines_of;  // source RD+NRD -> line records
  runtime::Table* src_lines = TableAt(plan.source_lines);
  runtime::Table* src_headers = TableAt(plan.source_headers);
  for (uint32_t rec : RecordsWhere(plan.source_lines, [](const Record&) { return true; })) {
    (void)src_lines->GoTo(rec);
    const Record l(src_lines);
    lines_of.emplace(l.Raw("RD") + l.Raw("NRD"), rec);
  }
  long n = 0;
  for (uint32_t rec : RecordsWhere(plan.source_headers, plan.take)) {
    (void)src_headers->GoTo(rec);
    const Record h(src_headers);
    // n counts only fully imported documents, so together with the journalled base a rerun gives
    // the same numbers.
    const std::string number = plan.number(h, n, base);
    const auto range = lines_of.equal_range(h.Raw("RD") + h.Raw("NRD"));
    for (auto it = range.first; it != range.second; ++it) {
      (void)src_lines->GoTo(it->second);
      const Record l(src_lines);
      // The lines are appended before their header; on a failed append the import stops, and the
      // next run deletes the partial document as records past the counts.
      if (!AppendLocked(kLinesArea, 15, skipped, "dow " + plan.kind + number + " poz." + l.Raw("LP"), "dopisanie",
                        [&](const Record& added) {
                          CopyCommonFields(l, added);
                          plan.line(l, added, number);
                        }))
        return false;
    }
    if (!AppendLocked(kHeadersArea, 15, skipped, "dowod " + plan.kind + number, "dopisanie", [&](const Record& added) {
          CopyCommonFields(h, added);
          plan.header(h, added, number);
        }))
      return false;
    ++n;
    platform::stop_point(plan.job + ":document");
  }
  *documents = n;
  return true;
}

}  // namespace

bool ReplacementUnderWay(const Replacement& plan) { return Read(ChangeJournal(plan.journal)).begun; }

ReplacementResult ReplaceDocuments(const Replacement& plan, SkippedWrites& skipped) {
  ReplacementResult result;
  ChangeJournal journal(plan.journal);
  JournalState s = Read(journal);
  // On the first run the counts are taken before any append, and the "B" entry must be on the disk
  // before importing starts, or the job throws.
  if (!s.begun) {
    s.lines = TableAt(kLinesArea)->RecCount();
    s.headers = TableAt(kHeadersArea)->RecCount();
    // The base is 0 when the plan has no begin_number.
    s.base = plan.begin_number ? plan.begin_number() : 0;
    if (!journal.Write({"B", std::to_string(s.lines), std::to_string(s.headers), JournalNumber(s.base)}))
      throw runtime::RuntimeError("zapis dziennika " + plan.journal);
    s.begun = true;
  }
  result.base = s.base;
  if (!s.imported) {
    // What a stopped run added is taken away before importing again.
    if (!DeleteKind(kLinesArea, plan.kind, s.lines, true, skipped) ||
        !DeleteKind(kHeadersArea, plan.kind, s.headers, true, skipped))
      return result;
    if (!Import(plan, s.base, &s.documents, skipped)) return result;
    // The imported records are committed before "I" is written, so the journal never claims an
    // import that is not on the disk.
    CommitTables({kLinesArea, kHeadersArea});
    if (!journal.Write({"I", std::to_string(s.documents)}))
      throw runtime::RuntimeError("zapis dziennika " + plan.journal);
    platform::stop_point(plan.job + ":imported");
  }
  result.documents = s.documents;
  // Old lines are deleted before old headers, with a stop point between.
  const bool lines = DeleteKind(kLinesArea, plan.kind, s.lines, false, skipped);
  platform::stop_point(plan.job + ":old-lines-deleted");
  const bool headers = DeleteKind(kHeadersArea, plan.kind, s.headers, false, skipped);
  CommitTables({kLinesArea, kHeadersArea});
  // The replacement is complete only when both deletions went through.
  result.complete = lines && headers;
  return result;
}

void FinishReplacement(const Replacement& plan) { ChangeJournal(plan.journal).Remove(); }

}  // namespace serwis::repair
