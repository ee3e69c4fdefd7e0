// The settlement rebuild's entry state: the period's open settlements and
// party totals as they stand before the period's documents are booked.
//
// The rebuild books every header of the period on top of that state, so it
// must start from it on every run: run twice, or run again after a stop at
// any step, it would otherwise book the documents twice. The first run in a
// period keeps the entry state beside the tables:
//   `HH`\fa_n0.dbf (+ fa_n0.ntx, fa_n0_.ntx)  the settlements, a copy of fa_N
//   `HH`\zo_fn0.dbf                            the totals of every party
// taken from the live tables less the bookings of the period's own
// documents (which stations' postings have made meanwhile). The copy is
// built under work names and named complete (fa_n0.dbf) last, so a stop
// while building it leaves nothing that a later run would trust. Every run
// then puts the kept state back before booking.
//
// A month close writes the period's settlements afresh and keeps the old
// ones as `HH`\fa_n_.dbf until the close ends; while that copy is there the
// kept entry state is taken again from the live tables.
#pragma once

#include <string>

#include "settlement/ledger.h"

namespace serwis::settlement {

// Brings the open settlements (work area 7) and the party totals to the
// period's entry state. False when that could not be done completely: the
// rebuild must not book then.
bool PrepareEntryState(const std::string& hh, RunReport& report);

// The settlements come back from the kept state without their indexes (the
// bookings are appended faster so); this builds them, in one pass each.
bool BuildOpenItemIndexes(const std::string& hh, RunReport& report);

// The files of the kept entry state (DOS names), for the month close and
// tests.
std::string EntrySettlementsFile(const std::string& hh);  // HH\fa_n0.dbf
std::string EntryTotalsFile(const std::string& hh);       // HH\zo_fn0.dbf

// Takes the firm table exclusively for the life of the object when this
// station does not hold it so already; the firm table is reopened shared
// at the end when it was taken here.
class AloneInFirm {
 public:
  AloneInFirm();
  ~AloneInFirm();
  AloneInFirm(const AloneInFirm&) = delete;
  AloneInFirm& operator=(const AloneInFirm&) = delete;
  bool alone() const { return alone_; }

 private:
  bool alone_ = false;
  bool taken_here_ = false;
};

}  // namespace serwis::settlement
