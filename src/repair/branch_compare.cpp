// REP_TENWAL: the period's "PS " documents compared with the "PT "
// documents of the other installation (..\VAT_KEM1\<period>) whose text
// holds "-" + the PS number; with "NAPRAW.PT" the PS document is made the
// same as its PT twin (NAPRAW_PT). Every write sets a value or appends a
// missing line by its number, so a repeated run changes nothing more.
#include <cmath>
#include <set>

#include "platform/paths.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

// The other installation's DOWOD and DOW tables occupy these two work areas for the whole of
// REP_TENWAL, and both are closed before the period's tables are committed.
constexpr int kOtherHeaders = kWorkArea, kOtherLines = kWorkArea2;

runtime::Table* TableAt(int area) { return runtime::WorkAreas::Global().TableAt(area); }

// The amount is given a width of 14 with 2 decimals, so the PS and PT NETTO columns of each
// console line stay aligned.
std::string Net(double value) { return runtime::Str(value, 14, 2); }

// Copies the PT document (other areas, positioned on its header) onto the
// PS document (header area, positioned).
void NAPRAW_PT(uint32_t ps_header, SkippedWrites& skipped) {
  runtime::Table* headers = TableAt(kHeadersArea);
  (void)headers->GoTo(ps_header);
  const Record pt(TableAt(kOtherHeaders));
  // The PS document's own RD, NRD and ODB are kept before anything is written, because every line
  // copied from the PT document must be stamped with them to stay filed under the PS document.
  const std::string rd = Record(headers).Raw("RD"), nrd = Record(headers).Raw("NRD"), odb = Record(headers).Raw("ODB");
  // The key and party fields are left out of the header copy, so the PS header keeps its own
  // number and recipient and takes only the other fields both headers share.
  WriteLocked(kHeadersArea, 1, skipped, HeaderName(Record(headers)), "naglowek", [&](const Record& ps) {
    CopyCommonFields(pt, ps, {"RD", "NRD", "ODBIORCA", "ODB", "NODB", "NODB1", "NODB2"});
  });

  runtime::Table* lines = TableAt(kLinesArea);
  runtime::Table* other = TableAt(kOtherLines);
  // PT lines are matched on RD and NRD exactly as stored, with padding, against the PT header's
  // key.
  const std::string pt_key = pt.Raw("RD") + pt.Raw("NRD");
  // Every LP seen on the PT document is collected here so that the second loop can drop PS lines
  // the PT document does not have.
  std::set<std::string> numbers;
  for (uint32_t rec : RecordsWhere(kOtherLines, [&](const Record& l) { return l.Raw("RD") + l.Raw("NRD") == pt_key; })) {
    (void)other->GoTo(rec);
    const Record from(other);
    numbers.insert(from.Raw("LP"));
    auto fill = [&](const Record& to) {
      CopyCommonFields(from, to, {"RD", "NRD", "ODB"});
      to.Put("RD", runtime::Value(rd));
      to.Put("NRD", runtime::Value(nrd));
      to.Put("ODB", runtime::Value(odb));
    };
    // A PS line with the same LP is overwritten in place and a missing one is appended, so a
    // repeated run finds its earlier lines and writes the same values again instead of adding them
    // twice.
    if (SeekIn(kLinesArea, rd + nrd + from.Raw("LP")))
      WriteLocked(kLinesArea, 1, skipped, LineName(Record(lines)), "pozycja", fill);
    else
      AppendLocked(kLinesArea, 15, skipped, "dow " + rd + nrd + " poz." + from.Raw("LP"), "dopisanie", fill);
  }
  // PS lines whose LP the PT document lacks are deleted, so afterwards the PS document carries
  // only the PT line numbers.
  for (uint32_t rec : RecordsWhere(kLinesArea, [&](const Record& l) {
         return l.Raw("RD") + l.Raw("NRD") == rd + nrd && !numbers.count(l.Raw("LP"));
       })) {
    (void)lines->GoTo(rec);
    const std::string name = LineName(Record(lines));
    // The deletion is printed only when DeleteLocked reports that it went through.
    if (DeleteLocked(kLinesArea, skipped, name)) ConsoleLine("usuwam " + name);
  }
}

}  // namespace

bool REP_TENWAL() {
  SkippedWrites skipped("REP_TENWAL");
  // The twin tables are read from the sibling installation's folder for the period named by HH.
  const std::string folder = "..\\VAT_KEM1\\" + runtime::cvar("HH");
  // Both tables are checked before either is opened, so a missing one ends the job with a 5-second
  // message and nothing left open.
  for (const char* t : {"\\DOWOD", "\\DOW"}) {
    if (!platform::file_exists(folder + t + ".DBF")) {
      ui::OKNO_("Brak " + folder + t + ".DBF", 5);
      return false;
    }
  }
  if (!OpenShared(kOtherHeaders, folder + "\\DOWOD", "dowod_x") || !OpenShared(kOtherLines, folder + "\\DOW", "dow_x"))
    return false;
  (void)TableAt(kLinesArea)->SetOrder(1);
  // Without a NAPRAW.PT file in the working folder the job only prints the comparison.
  const bool repair = platform::file_exists("NAPRAW.PT");
  runtime::Table* headers = TableAt(kHeadersArea);
  runtime::Table* other = TableAt(kOtherHeaders);
  for (uint32_t rec : RecordsWhere(kHeadersArea, [](const Record& h) { return h.Raw("RD") == "PS "; })) {
    (void)headers->GoTo(rec);
    const Record ps(headers);
    // For NRD "     123" the mark is "-123", and a PT header counts as a twin when its ODBIORCA
    // contains that text.
    const std::string mark = "-" + Trim(ps.Raw("NRD"));
    const auto twins = RecordsWhere(kOtherHeaders, [&](const Record& h) {
      return h.Raw("RD") == "PT " && h.Raw("ODBIORCA").find(mark) != std::string::npos;
    });
    if (twins.empty()) {
      ConsoleLine(ps.Raw("RD") + ps.Raw("NRD") + " brak PT");
      continue;
    }
    (void)other->GoTo(twins.front());
    const Record pt(other);
    // Amounts within half a cent count as equal; for example, 100.004 against 100.00 prints "
    // dobrze".
    const bool same = std::abs(ps.Num("NETTO") - pt.Num("NETTO")) < 0.005;
    ConsoleLine(ps.Raw("RD") + ps.Raw("NRD") + " " + pt.Raw("NRD") + Net(ps.Num("NETTO")) + Net(pt.Num("NETTO")) +
                (same ? " dobrze" : ""));
    // NAPRAW_PT gets the record number because it positions the headers area itself, while the
    // other headers area is already on the twin.
    if (repair) NAPRAW_PT(rec, skipped);
  }
  ConsoleFormFeed();
  CloseArea(kOtherHeaders);
  CloseArea(kOtherLines);
  CommitTables({kLinesArea, kHeadersArea});
  return Finish(skipped, "", 0);
}

}  // namespace serwis::repair
