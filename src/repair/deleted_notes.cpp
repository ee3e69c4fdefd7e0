// DELETE_WZ: the deleted delivery-note headers listed beside the live ones
// that carry the same number. The deleted headers are copied to the
// station's work table rob\del_wzNN and recalled there; the period's
// tables are only read.
#include "platform/paths.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "store/table_utilities.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

constexpr int kDeletedArea = kWorkArea;

std::string DateAndParty(const Record& h) { return runtime::Dtoc(h.DateOf("DATA")) + " " + h.Raw("ODB"); }

}  // namespace

bool DELETE_WZ() {
  // The copy's name carries the station code, so each station works in its own file.
  const std::string copy = "rob\\del_wz" + StationCode();
  store::DbfTable* headers = store::DbfAt(kHeadersArea);
  if (headers == nullptr) return false;
  // The headers' order is saved here and restored once the deleted copy is closed.
  const int order = headers->Order();
  (void)headers->SetOrder(0);
  headers->SetDeletedHidden(false);
  const runtime::Status copied =
      store::CopyTo(*headers, platform::to_host_path(copy + ".dbf"), "DELETED() .AND. rd = \"WZ\"");
  headers->SetDeletedHidden(true);
  (void)headers->SetOrder(1);
  if (!copied.ok() || !OpenShared(kDeletedArea, copy, "del_wz")) {
    ui::OKNO_("Problem z " + copy + ".dbf", 3);
    return false;
  }
  store::DbfTable* deleted = store::DbfAt(kDeletedArea);
  // Deleted records must be visible in the copy, or the loop would not reach them to recall them.
  deleted->SetDeletedHidden(false);
  long count = 0, twins = 0;
  SkippedWrites skipped("DELETE_WZ");
  for (uint32_t rec = 1; rec <= deleted->RecCount(); ++rec) {
    (void)deleted->GoTo(rec);
    // The recall happens only in the station's copy; the period's headers are never written.
    WriteLocked(kDeletedArea, 1, skipped, copy + " " + std::to_string(rec), "przywrocenie",
                [](const Record& r) { (void)r.table()->Recall(); });
    ++count;
    const Record gone(deleted);
    // Only deleted headers whose RD+NRD also exists among the live headers are printed.
    if (!SeekIn(kHeadersArea, gone.Raw("RD") + gone.Raw("NRD"))) continue;
    const Record live = Record::InArea(kHeadersArea);
    ++twins;
    ConsoleLine(gone.Raw("RD") + gone.Raw("NRD") + " skasowany: " + DateAndParty(gone) + ",  istnieje: " +
                DateAndParty(live));
  }
  CloseArea(kDeletedArea);
  (void)headers->SetOrder(order);
  // The final message tells "no deleted notes" apart from "deleted notes with no live twin".
  if (count == 0)
    ConsoleLine("Brak skasowanych WZ");
  else if (twins == 0)
    ConsoleLine("Skasowane WZ nie maja odpowiednikow wsrod nieskasowanych");
  return Finish(skipped, "", 0);
}

}  // namespace serwis::repair
