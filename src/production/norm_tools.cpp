/*
 * Computes a product's norm from its dimensions, and marks the stock items that are products with
 * the subgroup "W". FunNorma is the formula alone and FUN_NORMA applies it to the current record.
 * ZROB_RTP_W walks the stock in order 1 and seeks each item's mag+indeks among the norms.
 */
#include "production/norm_tools.h"

#include "production/production_support.h"
#include "production/production_tables.h"
#include "runtime/runtime_error.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::production {

using runtime::Value;

double FunNorma(double x, double y, double z, double count, double old_norma) {
  // When all three dimensions are 0 or less, the old norm comes back unchanged.
  if (x <= 0 && y <= 0 && z <= 0) return old_norma;
  auto one = [](double v) { return v <= 0 ? 1 : v; };
  // Example: x 2, y 0, z 3 and count 0 give 2*1*3*1 = 6.
  return one(x) * one(y) * one(z) * one(count);
}

bool FUN_NORMA() {
  RecordFields r(runtime::WorkAreas::Global().CurrentTable());
  // With no table or no X field nothing is written and false is returned.
  if (r.table() == nullptr || !r.Has("X")) return false;
  r.Put("NORMA", Value(FunNorma(r.Num("X"), r.Num("Y"), r.Num("Z"), r.Num("ILOSC_XYZ"), r.Num("NORMA"))));
  return true;
}

bool ZROB_RTP_W() {
  runtime::RoutineFrame frame("ZROB_RTP_W");
  if (!ProductionTablesOpen()) return true;  // nothing happens without the tables
  AreaKeeper keep({kStockArea, kNormArea});
  ui::OKNO_PROGRESS("RTP_W.TXT");
  ChangeReport report("ZROB_RTP_W");
  runtime::Table* stock = TableIn(kStockArea);
  RecordFields item(stock);
  (void)stock->SetOrder(1);
  (void)TableIn(kNormArea)->SetOrder(1);
  for (runtime::Status s = stock->GoTop(); s.ok() && !stock->Eof(); s = stock->Skip(1)) {
    const std::string sub = item.Text("PODGRUPA");
    // For subgroup "P" the norms are not sought, so such an item is never a product here.
    const bool product = sub != "P" && SeekIn(kNormArea, item.Text("MAG") + item.Text("INDEKS"));
    // Only "W" is this routine's own mark; other subgroups ("U") belong to
    // the recount and the till import.
    if (!product && sub != "W") continue;
    // A product already marked "W" with both costs at 0 needs no write, so no lock is taken for
    // it.
    if (product && sub == "W" && item.Num("CENA0") == 0 && item.Num("CENA_01") == 0) continue;
    if (!LockIn(kStockArea, 1)) {
      report.Skipped("podgrupa " + item.Text("MAG") + " " + item.Text("INDEKS") + " w as");
      continue;
    }
    if (product) {
      item.Put("PODGRUPA", Value("W"));
      item.Put("CENA0", Value(0));
      item.Put("CENA_01", Value(0));
    } else {
      // Only a "W" item without norm lines gets here, and its mark becomes a blank.
      item.Put("PODGRUPA", Value(" "));
    }
    ReleaseIn(kStockArea);
  }
  runtime::WorkAreas::Global().Close(kNormArea);
  runtime::WorkAreas::Global().Close(kProductArea);
  return report.complete();
}

}  // namespace serwis::production
