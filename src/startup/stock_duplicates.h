// The rebuild's check of the stock for duplicates: two records of the stock
// table with the same warehouse and item code (MAG + INDEKS) make every
// stock figure of that item ambiguous. The check changes nothing; the merge
// under argument "3" is what removes them.
#pragma once

namespace serwis::startup {

// AS_DUBLOWANE: counts the keys held by more than one record of the stock
// table open under alias AS; when there are any, shows an alert naming the
// count and the first such key, and returns false. True when every key is
// single or no stock table is open. The table's position is kept.
bool AS_DUBLOWANE();

}  // namespace serwis::startup
