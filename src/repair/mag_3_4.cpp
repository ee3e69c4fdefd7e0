// Sales of the items "B", "B1" and "B2" moved from warehouse 3 to 4: the
// line's warehouse becomes 4, item 3 gets the quantity back and item 4
// loses it.
//
// Each move is three writes to two tables. So that a run stopped anywhere
// neither doubles nor loses a move, the journal HH\mag_3_4.jrn announces
// the move (line record and quantity) before the line is touched, and the
// item's balances as they were (read under the item's lock) before each
// item is written. The next run finishes every announced move first: the
// line is moved when it still says 3, an item is changed when it still
// holds the announced balances, and is left alone when it holds them plus
// the change.
#include <cmath>
#include <map>

#include "platform/test_stop.h"
#include "repair/change_journal.h"
#include "repair/repair_jobs.h"
#include "repair/repair_support.h"
#include "repair/stock_key.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"

namespace serwis::repair {
namespace {

constexpr const char* kJob = "MAG_3_4";

struct Move {
  uint32_t line = 0;  // record number in dow
  double quantity = 0;
  std::string index;  // the item's INDEKS, blank-padded
  // Balances announced before an item was written: warehouse -> ILOSC, B_R_I.
  std::map<std::string, std::pair<double, double>> before;
  bool done = false;
};

bool MovedItem(const Record& line) {
  const std::string index = Trim(line.Raw("INDEKS"));
  return line.Raw("MAG") == "3" && line.Raw("S_Z") == "S" && (index == "B" || index == "B1" || index == "B2");
}

bool Near(double a, double b) { return std::fabs(a - b) < 0.0005; }

class Mover {
 public:
  explicit Mover(SkippedWrites& skipped) : journal_(PeriodFile("mag_3_4.jrn")), skipped_(skipped) {}

  // Moves announced by a run that did not finish, in the order announced.
  std::vector<Move> Interrupted() const {
    std::map<uint32_t, Move> moves;
    std::vector<uint32_t> order;
    for (const auto& e : journal_.Load()) {
      if (e.size() < 2) continue;
      const uint32_t line = static_cast<uint32_t>(std::stoul(e[1]));
      if (e[0] == "L" && e.size() >= 4) {
        moves[line] = Move{line, runtime::Val(e[2]), Fit(e[3], 8), {}, false};
        order.push_back(line);
      } else if (e[0] == "I" && e.size() >= 5) {
        moves[line].before[e[2]] = {runtime::Val(e[3]), runtime::Val(e[4])};
      } else if (e[0] == "D") {
        moves[line].done = true;
      }
    }
    std::vector<Move> open;
    for (uint32_t line : order)
      if (!moves[line].done) open.push_back(moves[line]);
    return open;
  }

  // Announces a move of the current line.
  bool Announce(Move& move) {
    return journal_.Write({"L", std::to_string(move.line), JournalNumber(move.quantity), Trim(move.index)});
  }

  // The three writes of a move, each made once.
  bool Finish(Move& move) {
    runtime::Table* lines = runtime::WorkAreas::Global().TableAt(kLinesArea);
    if (!lines->GoTo(move.line).ok() || lines->Eof()) return false;
    if (Record(lines).Raw("MAG") == "3") {
      const bool moved = WriteLocked(kLinesArea, 1, skipped_, LineName(), "MAG 4",
                                     [](const Record& l) { l.Put("MAG", runtime::Value("4")); });
      if (!moved) return false;
    }
    platform::stop_point("MAG_3_4:line");
    if (!ChangeItem(move, "3", move.quantity)) return false;
    platform::stop_point("MAG_3_4:item3");
    if (!ChangeItem(move, "4", -move.quantity)) return false;
    platform::stop_point("MAG_3_4:item4");
    return journal_.Write({"D", std::to_string(move.line)});
  }

  void Complete() { journal_.Remove(); }

 private:
  std::string LineName() const {
    const Record l = Record::InArea(kLinesArea);
    return "dow " + l.Raw("RD") + l.Raw("NRD") + " poz." + l.Raw("LP");
  }

  // Item `mag` of the move takes `quantity` back (ILOSC +, B_R_I -).
  bool ChangeItem(Move& move, const std::string& mag, double quantity) {
    const std::string name = "as " + mag + " " + Trim(move.index);
    if (!SeekIn(kStockArea, mag + move.index)) {
      skipped_.Add(name, "brak pozycji w as");
      return false;
    }
    bool written = false;
    WriteLocked(kStockArea, 1, skipped_, name, "ILOSC,B_R_I", [&](const Record& item) {
      const double ilosc = item.Num("ILOSC"), bri = item.Num("B_R_I");
      auto announced = move.before.find(mag);
      if (announced == move.before.end()) {
        if (!journal_.Write({"I", std::to_string(move.line), mag, JournalNumber(ilosc), JournalNumber(bri)}))
          throw runtime::RuntimeError("zapis dziennika " + PeriodFile("mag_3_4.jrn"));
        platform::stop_point("MAG_3_4:item" + mag + "-announced");
      } else if (!(Near(ilosc, announced->second.first) && Near(bri, announced->second.second))) {
        // Written before the stop. Balances that are neither the announced
        // ones nor those plus the change were changed since by another station.
        if (!(Near(ilosc, announced->second.first + quantity) && Near(bri, announced->second.second - quantity)))
          runtime::AppendErrorLog(std::string(kJob) + ": " + name + " zmieniona przez inna stacje - sprawdz", kJob);
        written = true;
        return;
      }
      item.Put("ILOSC", runtime::Value(ilosc + quantity));
      item.Put("B_R_I", runtime::Value(bri - quantity));
      written = true;
    });
    return written;
  }

  ChangeJournal journal_;
  SkippedWrites& skipped_;
};

}  // namespace

bool MAG_3_4() {
  SkippedWrites skipped(kJob);
  if (!StockByWarehouseAndIndex() || !SelectArea(kLinesArea)) return false;
  runtime::Table* lines = runtime::WorkAreas::Global().TableAt(kLinesArea);
  (void)lines->SetOrder(0);  // record order: the walk survives the key change
  Mover mover(skipped);
  bool complete = true;
  for (Move& move : mover.Interrupted()) complete = mover.Finish(move) && complete;

  std::vector<Move> found;
  EachRecord(kLinesArea, [&](const Record& line) {
    if (MovedItem(line)) found.push_back(Move{line.table()->RecNo(), line.Num("ILOSC"), Fit(line.Raw("INDEKS"), 8), {}, false});
    return true;
  });
  for (Move& move : found) {
    // Both items must be there before anything is moved.
    if (!SeekIn(kStockArea, "3" + move.index) || !SeekIn(kStockArea, "4" + move.index)) {
      skipped.Add("as 3/4 " + Trim(move.index), "brak pozycji - linia " + std::to_string(move.line) + " nie przeniesiona");
      complete = false;
      continue;
    }
    complete = mover.Announce(move) && mover.Finish(move) && complete;
  }
  (void)lines->SetOrder(1);
  CommitTables({kLinesArea, kStockArea});
  if (complete && skipped.none()) {
    mover.Complete();
    RemoveFile("mag_3_4.txt");
  }
  return repair::Finish(skipped, "Zrobi\x88" "em MAG_3_4", 3);
}

}  // namespace serwis::repair
