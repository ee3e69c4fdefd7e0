// ZO_FN_KOR: the period's receivables and payables rebuilt from its
// document headers, and the settlements that matching transactions closed
// taken off their parties.
#include "runtime/runtime_error.h"
#include "settlement/entry_state.h"
#include "settlement/rebuild_steps.h"
#include "settlement/table_mode.h"
#include "settlement/settlement_routines.h"
#include "ui/message_window.h"

namespace serwis::settlement {

bool ZO_FN_KOR() {
  runtime::RoutineFrame frame("ZO_FN_KOR");
  // The rebuild writes every party and settlement of the period: nobody
  // else may work meanwhile.
  AloneInFirm firm;
  if (!firm.alone()) {
    ui::OKNO_("Wszyscy musza wyjsc z programu", 3.0);
    return false;
  }
  RunReport report("ZO_FN_KOR");
  KeptPartyCopies(report);                                 // 1
  if (!PrepareEntryState(Period(), report)) return false;  // the period's entry state
  // Alone in the firm, the tables it writes are held exclusively: no
  // record locks, cached index pages.
  ExclusiveTables held({kLedgerArea, kMatchesArea, kHeadersArea, 3, 103, 104, 203});
  BookDocuments(report);                                   // 2
  if (!BuildOpenItemIndexes(Period(), report)) return false;  // the settlements' indexes in one pass
  ResetMarks(report);                                      // 3
  if (CheckPackages(report)) SettleMatched(report);        // 4-6
  return report.complete();
}

}  // namespace serwis::settlement
