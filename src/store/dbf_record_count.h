// Whether a table file holds the records its header counts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "store/dbf_format.h"

namespace serwis::store {

// Compares the header's record count with the complete records the file
// holds. A count the file does not bear out, in either direction, is damage
// (Damaged, naming the file and both counts): reading on would silently drop
// records or show another record's data in their place. Not damage:
//  - an append in progress on another station (it holds the append lock
//    between writing the record and the count);
//  - one blank record past the count (an append cut off before its count
//    was written; the next append takes its place);
//  - anything after an end-of-file mark right behind the counted records.
// `exclusive`: the file is open by this descriptor alone, so no other
// station can be appending.
Status CheckRecordCount(platform::File& fd, const std::string& path, const DbfHeader& header, bool exclusive);

// The rebuild's repair of a count the file does not bear out: with the table
// held exclusively, the header's count is set to the complete records the
// file holds (records written past an old count are kept; a record cut short
// at the end is left out, as no reader could use it). Only the four count
// bytes change. Sets *repaired and *note ("... licznik rekordow 18 -> 17")
// when it changed the count; a table another station holds, a missing file
// or a header it cannot read is left alone (its opening reports it).
Status RepairRecordCount(const std::string& path, bool* repaired, std::string* note);

}  // namespace serwis::store
