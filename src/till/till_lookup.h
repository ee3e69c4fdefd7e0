// Look-ups the till import makes for every file, kept cheap per file: the
// period's tables hold hundreds of thousands of records, so each one goes
// through an index order where the tables have one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/work_area.h"

namespace serwis::till {

// The order of `table` whose key expression begins with `prefix`
// (case-insensitive, blanks ignored), or 0.
int OrderStartingWith(const runtime::Table* table, const std::string& prefix);

// True when the area's table holds a record (not deleted) of kind `rd` and
// number `nrd`; by the "rd+nrd" order when the table has one. The area's
// order and record are kept.
bool HasDocument(int area, const std::string& rd, const std::string& nrd);

// The sales documents (kind + number, in record order) dated `date` whose
// second receiver line is `path`: by the receiver order when it is open,
// else by reading every header. (The date keeps out the documents of an
// earlier file of the same name from another day.)
std::vector<std::string> PostedDocuments(int headers_area, const std::string& path, runtime::Date date);

// The contractor with a tax number, as SPR_NIP_PELMO finds it. A number
// with "-" goes through the tax-number order when it is open. Otherwise the
// search compares the digits of every stored number; that comparison is made
// against a map of digits to the first record holding them, read once per
// pass and extended by the records appended since, so a contractor another
// station adds between files or passes is found. A record found is read
// again before it is taken, and a stale map is read afresh.
class TaxNumberLookup {
 public:
  explicit TaxNumberLookup(int area) : area_(area) {}
  // The code (ODB) of the contractor, or "" when none has the number.
  std::string Find(const std::string& nip);

 private:
  std::string ByIndex(const std::string& nip, const std::string& digits);
  void ReadFrom(uint32_t first);
  // The code at record `recno` when it still holds `digits`.
  bool Confirm(uint32_t recno, const std::string& digits, std::string* code);

  int area_;
  bool read_ = false;
  uint32_t count_ = 0;
  std::unordered_map<std::string, uint32_t> first_;
};

}  // namespace serwis::till
