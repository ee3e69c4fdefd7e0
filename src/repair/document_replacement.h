#pragma once
// One kind's documents of the period replaced by documents built from
// another table (another installation's lines and headers).
//
// The replacement is built first and the old documents are deleted after:
// the journal in the period folder records the record counts of dow and
// dowod before the first new record ("B"), then that the new documents are
// all in ("I"). A run stopped while importing is undone by the next run
// (the kind's records past the recorded counts are deleted) and imported
// again; a run stopped while deleting the old documents goes on deleting
// them. So a stop at any moment neither loses the old documents before the
// new ones are whole, nor leaves both, nor imports twice.

#include <functional>
#include <string>
#include <vector>

#include "repair/record.h"
#include "repair/repair_support.h"

namespace serwis::repair {

struct Replacement {
  std::string job;          // for the trace, the journal and the stop points
  std::string kind;         // the kind replaced (3 characters)
  std::string journal;      // DOS path of the journal in the period folder
  int source_headers = 0;   // areas of the source tables, open
  int source_lines = 0;
  // Which source headers become documents.
  std::function<bool(const Record& header)> take;
  // Fills a new header / line after the fields both layouts share were
  // copied; `number` is the document's number.
  std::function<void(const Record& source, const Record& target, const std::string& number)> header;
  std::function<void(const Record& source, const Record& target, const std::string& number)> line;
  // The number of the n-th document (0-based) from its source header;
  // `base` is the number recorded in the journal by `begin_number`.
  std::function<std::string(const Record& source, long n, double base)> number;
  // A number recorded with the start of the replacement (a counter), read
  // once so that a run started again numbers alike.
  std::function<double()> begin_number;
};

struct ReplacementResult {
  bool complete = false;  // imported, old documents deleted
  long documents = 0;     // documents imported
  double base = 0;        // the number recorded at the start
};

// Runs (or finishes) the replacement. The journal stays until the caller
// calls FinishReplacement after its own last step.
ReplacementResult ReplaceDocuments(const Replacement& plan, SkippedWrites& skipped);
void FinishReplacement(const Replacement& plan);
// Whether an earlier run left the journal (the replacement is under way).
bool ReplacementUnderWay(const Replacement& plan);

}  // namespace serwis::repair
