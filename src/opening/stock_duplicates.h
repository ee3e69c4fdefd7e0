// The rebuild's check of the stock for duplicates: two records of the stock
// table with the same warehouse and item code (MAG + INDEKS) make every
// stock figure of that item ambiguous. The check changes nothing; the merge
// under argument "3" is what removes them.
#pragma once

namespace serwis::store {

// AS_DUBLOWANE: counts the keys held by more than one record of the stock
// table (the one open under alias AS, else the period's HH\as read shared);
// when there are any, shows an alert naming the count and the first such
// key, and returns false. True when every key is single or there is no
// stock table. The position of an open table is kept.
bool AS_DUBLOWANE();

}  // namespace serwis::store
