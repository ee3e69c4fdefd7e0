// Whole-table sweeps: every record of one store table for which a test
// holds gets the same change. The test is made again under the lock, so a
// record another station changed meanwhile is judged as it is now.
#include <cmath>
#include <functional>

#include "repair/repair_jobs.h"
#include "repair/repair_support.h"
#include "runtime/conversions.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

// One sweep: the job name, the area walked, the written fields named in skip traces, the test, and
// the change; the change runs only under the lock, after the test holds again.
struct Sweep {
  const char* job;
  int area;
  const char* what;  // the fields written, for the trace
  std::function<bool(const Record&)> applies;
  std::function<void(const Record&)> change;
};

// Walks the area once from the top and locks each record that passes the test for up to one
// second. Returns how many records were changed, leaving out writes that were skipped and records
// that no longer match under the lock. The area's table is committed at the end whether or not any
// write was skipped.
long Run(const Sweep& sweep, SkippedWrites& skipped) {
  long changed = 0;
  // Only the stock and party areas are swept, so any area other than stock is named as the party
  // table "zo" in the trace.
  const char* table = sweep.area == kStockArea ? "as" : "zo";
  EachRecord(sweep.area, [&](const Record& r) {
    if (!sweep.applies(r)) return true;
    const std::string name = std::string(table) + " rekord " + std::to_string(r.table()->RecNo());
    WriteLocked(sweep.area, 1, skipped, name, sweep.what, [&](const Record& locked) {
      // Another station may have changed the record between the walk's test and the lock; judging
      // it again keeps such a record from being changed or counted.
      if (!sweep.applies(locked)) return;
      sweep.change(locked);
      ++changed;
    });
    // Returning true keeps the walk going past a skipped write.
    return true;
  });
  CommitTables({sweep.area});
  return changed;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

bool REP_SWW() {
  SkippedWrites skipped("REP_SWW");
  Run({"REP_SWW", kStockArea, "SWW",
       [](const Record& r) { return Contains(r.Raw("T_W_O_K"), "HURT") && r.Text("SWW") != "HURT"; },
       [](const Record& r) { r.Put("SWW", runtime::Value("HURT")); }},
      skipped);
  return Finish(skipped, "", 0);
}

// The level price: cost or last purchase price, whichever is higher, plus
// 10 %, when the current level price is below it.
bool REP_CENAM() {
  SkippedWrites skipped("REP_CENAM");
  auto target = [](const Record& r) {
    // Example: CENA0 10.00 and CENA_PZ 12.00 give 12.00 × 1.1 = 13.20; an item with CENAM 13.00 is
    // raised, one with 13.20 or more is left alone.
    return runtime::NEWROUND(std::max(r.Num("CENA0"), r.Num("CENA_PZ")) * 1.1, 2);
  };
  const long n = Run({"REP_CENAM", kStockArea, "CENAM,CENA2M",
                      [&](const Record& r) { return r.Num("CENAM") < target(r); },
                      [&](const Record& r) {
                        const double cenam = target(r);
                        // PODATEK0 is read as a percentage: a CENAM of 13.20 with 23 gives a
                        // CENA2M of 13.20 × 1.23 = 16.236, rounded to 16.24.
                        const double rate = runtime::Val(r.Raw("PODATEK0"));
                        r.Put("CENAM", runtime::Value(cenam));
                        r.Put("CENA2M", runtime::Value(runtime::NEWROUND(cenam * (1 + rate / 100), 2)));
                      }},
                     skipped);
  return Finish(skipped, "Zrobilem " + Count(n) + " zmian CENAM", 10);
}

bool AS_CENAM() {
  SkippedWrites skipped("AS_CENAM");
  Run({"AS_CENAM", kStockArea, "CENAM,CENA2M",
       [](const Record& r) { return r.Num("CENAM") != 0 || r.Num("CENA2M") != 0; },
       [](const Record& r) {
         r.Put("CENAM", runtime::Value(0));
         r.Put("CENA2M", runtime::Value(0));
       }},
      skipped);
  // The trigger file is removed only when every write was made; otherwise it stays on the disk.
  if (skipped.none()) RemoveFile("cenam.txt");
  return Finish(skipped, "", 0);
}

// The parties' bank line: the first "WP" in double quotes becomes "WB".
bool WP_NA_WB() {
  SkippedWrites skipped("WP_NA_WB");
  // The check comes before the walk, so a table without the field is left untouched.
  if (!NeedFields(kCustomerArea, {"BODB"}, "Brak pola BODB w zo.dbf")) return false;
  const long n = Run({"WP_NA_WB", kCustomerArea, "BODB",
                      [](const Record& r) { return Contains(r.Raw("BODB"), "\"WP\""); },
                      [](const Record& r) {
                        std::string bodb = r.Raw("BODB");
                        // Only the first quoted WP of a record is replaced; a record holding two
                        // keeps the second until a later run, whose test still finds it.
                        bodb.replace(bodb.find("\"WP\""), 4, "\"WB\"");
                        r.Put("BODB", runtime::Value(bodb));
                      }},
                     skipped);
  return Finish(skipped, Count(n), 5);
}

bool CZYSC_SWW() {
  SkippedWrites skipped("CZYSC_SWW");
  if (!NeedFields(kStockArea, {"SWW"}, "Brak pola SWW w as.dbf")) return false;
  const long n = Run({"CZYSC_SWW", kStockArea, "SWW", [](const Record& r) { return !r.Text("SWW").empty(); },
                      [](const Record& r) { r.Put("SWW", runtime::Value("")); }},
                     skipped);
  return Finish(skipped, "Usunalem SWW w " + Count(n) + " pozycjach", 5);
}

bool CZYSC_NIP_KRAJ() {
  SkippedWrites skipped("CZYSC_NIP_KRAJ");
  if (!NeedFields(kCustomerArea, {"NIP_KRAJ"}, "Brak pola NIP_KRAJ w zo.dbf")) return false;
  const long n = Run({"CZYSC_NIP_KRAJ", kCustomerArea, "NIP_KRAJ",
                      [](const Record& r) { return r.Raw("NIP_KRAJ") == "IE"; },
                      [](const Record& r) { r.Put("NIP_KRAJ", runtime::Value("")); }},
                     skipped);
  return Finish(skipped, "Usunalem IE w " + Count(n) + " pozycjach", 5);
}

bool ZERUJ_SPZ() {
  SkippedWrites skipped("ZERUJ_SPZ");
  const Record party = Record::InArea(kCustomerArea);
  // Both fields must exist; otherwise nothing is walked and the job reports that it did nothing.
  if (!party.Has("SPZ") || !party.Has("TEZ")) {
    ui::OKNO_("NIC nie zrobilem", 3);
    return false;
  }
  const long n = Run({"ZERUJ_SPZ", kCustomerArea, "SPZ,TEZ",
                      [](const Record& r) { return !r.Text("SPZ").empty() || r.Num("TEZ") != 0; },
                      [](const Record& r) {
                        r.Put("SPZ", runtime::Value(""));
                        r.Put("TEZ", runtime::Value(0));
                      }},
                     skipped);
  return Finish(skipped, "Spz, tez - zrobilem " + Count(n) + " zmian", 3);
}

}  // namespace serwis::repair
