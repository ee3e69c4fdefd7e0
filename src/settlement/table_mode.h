// The period tables the settlement rebuild writes, held exclusively while
// it runs. The rebuild runs only while this station is alone in the firm,
// so no other station has them open; held exclusively they need no record
// locks and their index pages stay cached between writes.
#pragma once

#include <vector>

namespace serwis::settlement {

class ExclusiveTables {
 public:
  // Reopens the tables of `areas` exclusively (with the same indexes, order
  // and alias); a table that cannot be had so stays shared.
  explicit ExclusiveTables(std::vector<int> areas);
  // Reopens them shared again.
  ~ExclusiveTables();
  ExclusiveTables(const ExclusiveTables&) = delete;
  ExclusiveTables& operator=(const ExclusiveTables&) = delete;

 private:
  std::vector<int> areas_;
};

}  // namespace serwis::settlement
