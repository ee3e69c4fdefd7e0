// The close marker and the record of the close's progress beside it.
//
// The close marker "ZAMKNIJ\Ryyyy" + "M" + "mm.TXT" (a copy of the settings
// file) says a close of that month is under way. Beside it the journal
// "ZAMKNIJ\Ryyyy" + "M" + "mm.KRK" lists the steps already done and the few
// values a later step needs (one "name" or "name=value" per line). Every
// change rewrites the journal whole and forces it to the disk, so a crash
// leaves the last complete state. A close started again reads the journal
// and goes on with the first step not listed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace serwis::close {

// A period: two-digit year and month, as in the folder name "yy\mm".
struct Period {
  int year = 0;   // two-digit code, 0..99
  int month = 0;  // 1..12
  std::string Folder() const;        // "yy\mm"
  std::string Bmr() const;           // "mm.yy"
  int FullYear() const;              // codes from "9" are 19xx
  Period Next() const;               // the year code wraps from 99 to 00
  static bool FromFolder(const std::string& hh, Period* out);
};

class CloseJournal {
 public:
  explicit CloseJournal(const Period& closed);
  std::string MarkerFile() const;   // ZAMKNIJ\Ryyyy Mmm.TXT
  std::string JournalFile() const;  // ZAMKNIJ\Ryyyy Mmm.KRK
  std::string StockFile() const;    // ZAMKNIJ\Ryyyy Mmm.STN (stock before the carry)

  // Reads the journal; false when there is none.
  bool Load();
  bool Done(const std::string& step) const;
  // Records a step as done (forced to the disk); false when it cannot be written.
  bool Mark(const std::string& step);
  std::string Value(const std::string& name) const;
  bool SetValues(const std::map<std::string, std::string>& values);
  // Removes the marker, the journal and the stock record.
  void Remove() const;

 private:
  bool Write() const;
  Period closed_;
  std::vector<std::string> done_;
  std::map<std::string, std::string> values_;
};

// The unfinished closes found in "ZAMKNIJ" (by their markers), oldest first.
std::vector<Period> UnfinishedCloses();

}  // namespace serwis::close
