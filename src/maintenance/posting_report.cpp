/*
 * Counts the skipped writes and problems of one document. Tell shows each report with the
 * document's kind and trimmed number in a message window and appends it to the error log under
 * REP_DOW_WITH_D.
 */
#include "maintenance/posting_report.h"

#include "maintenance/record_fields.h"
#include "runtime/runtime_error.h"
#include "ui/message_window.h"

namespace serwis::maintenance {

void PostingReport::SetDocument(const std::string& kind, const std::string& number) {
  // Only the number is trimmed, so kind "FV " with number " 12" gives "FV 12".
  document_ = kind + Trim(number);
}

void PostingReport::Skipped(const std::string& what, const std::string& line) {
  ++skipped_;
  Tell("Nie zapisano: " + what + (line.empty() ? "" : ", pozycja " + Trim(line)));
}

void PostingReport::Problem(const std::string& what, const std::string& line) {
  ++problems_;
  Tell(what + (line.empty() ? "" : ", pozycja " + Trim(line)));
}

void PostingReport::Tell(const std::string& text) {
  const std::string full = "Dokument " + document_ + ": " + text;
  ui::OKNO_(full, 2.0);
  runtime::AppendErrorLog(full, "REP_DOW_WITH_D");
}

}  // namespace serwis::maintenance
