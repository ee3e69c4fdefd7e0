#pragma once
// The aggregation of the register export: document lines of the period into
// one work record per document with its VAT buckets, the day's receipts
// merged, the work table totalled and every record written as a line.

#include <string>
#include <string_view>
#include <vector>

#include "export/register_line.h"

namespace serwis::export_ {

inline constexpr int kRegisterWorkArea = 55;  // alias ddd

// The register's documents of the period, as the export selects and sums
// them: the document lines (area 5) from the current position to the end,
// with the period, kind and exclusion filters of the job's variables
// (M_OD_DNIA, M_DO_DNIA, M_RD, M_OPA, M_T_W_O_K, M_NAZWA) and the month of
// run.settings.hh. `records` holds one record per day and document with the
// day's receipts marked for merging; `documents` the same totalled into one
// record per document (a merged day of receipts with its VAT recomputed from
// gross), in date, kind and number order. Simplified bills met on the way
// are repaired in the store (KOR_RU); run.header_recno learns where each
// document's header is.
struct RegisterSelection {
  std::vector<WorkRecord> records;
  std::vector<WorkRecord> documents;
};
RegisterSelection SelectRegisterDocuments(RegisterRun& run);

// KSG_PANWA: walks the document lines (area 5) from the current position to
// the end, with the period, kind and exclusion filters of the job's
// variables, builds "rob\ddd" + NN and its totalled copy "rob\ddd_t" + NN,
// and writes every record through L0KSG_DRUKUJ to the print output. False
// (with "Plik ... niedostepny") when a work table cannot be opened.
bool KSG_PANWA();

// The preconditions of the aggregation, checked before it changes stored
// data (KOR_RU) and before the export touches its output file: the work
// tables "rob\ddd" + NN and "rob\ddd_t" + NN are made afresh, empty, and
// the totalled one can be opened exclusively. False with *unavailable
// naming the table that cannot be had.
bool RegisterWorkTablesReady(std::string* unavailable);

// KOR_RU: a simplified bill of kind "RU " (description with "%RACHUNEK%",
// not "KOMIS") becomes not subject to VAT: the current document line gets
// code "NP" and no VAT; its header moves the VAT into the net.
void KOR_RU(std::string_view kind_number);

}  // namespace serwis::export_
