#pragma once
// What the jobs that bring documents from another table share: copying the
// fields two records have in common, deleting a record under its lock,
// reopening the period's document tables, and a report line on the console.

#include <functional>
#include <string>
#include <vector>

#include "repair/record.h"
#include "repair/repair_support.h"

namespace serwis::repair {

// Copies every field that `to` has with the same name and type as in
// `from`, except those named (field-by-field copy of two layouts).
void CopyCommonFields(const Record& from, const Record& to, const std::vector<std::string>& except = {});

// Marks the current record of `area` deleted under its lock (1 second);
// reported as `record` when the lock cannot be had.
bool DeleteLocked(int area, SkippedWrites& skipped, const std::string& record);

// Opens the period's lines (dow1-dow3), headers (dowod1, dowod2) and the
// kind dictionary (slow) shared in their work areas, each in order 1, after
// the dispatch closed every table. False with "Plik ... niedostepny".
bool OpenDocumentTables();

// One line of a console report: on the screen (and printer channel) and,
// in an unattended run, on standard output.
void ConsoleLine(const std::string& text);
// The form feed that ends a console report.
void ConsoleFormFeed();

// The record numbers of `area` in record order whose record passes `take`.
std::vector<uint32_t> RecordsWhere(int area, const std::function<bool(const Record&)>& take);

// "dow FV 00000012 poz.  1" / "dowod FV 00000012": how a document record is
// named in the trace of skipped writes.
std::string LineName(const Record& line);
std::string HeaderName(const Record& header);

}  // namespace serwis::repair
