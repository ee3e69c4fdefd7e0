// The store rebuild (INIT_NTX): with every table held exclusively, clears old
// work files, finds the period, re-creates the tables whose layout is out of
// date (keeping every record), repairs a few known faults, builds every
// index of the index catalogue and, unless asked not to, opens the store.
#pragma once

#include <string_view>

namespace serwis::store {

// Without a mode: rebuild, then open the store (INIT_DBF); true when it is
// open. A mode beginning with "BEZ_INIT_DBF": rebuild only and leave the
// tables closed for the caller. Notices and questions are message windows;
// the routines of other parts of the system (recount, production indexes,
// reconciliations) are reached by name and skipped when nobody registered
// them. `ended` (when given) is set
// when the opening ended the program itself (it signed out already).
bool INIT_NTX(std::string_view mode = {}, bool* ended = nullptr);

// The caller's part after a rebuild in mode "BEZ_INIT_DBF": the contractor
// lists of the period `HH` (suppliers, producers, firms, and the working
// folder's list) made present and indexed, each held exclusively while it
// is indexed. False after the notice "Plik <file> niedostepny".
bool INDEX_CONTRACTOR_LISTS();

// Total of the stock on MAG+INDEKS: one record per key, the quantities and
// values summed, the other fields from the first record of the key. `hh` is
// the period folder; the table must not be open. Used by the rebuild under
// argument "3".
bool MergeDuplicateStock(std::string_view hh);

// Packs the files of `dos_folder` matching `pattern` into the ZIP archive
// `dos_archive` (created), then deletes them. False when the archive could
// not be written (the files are then kept).
bool ZipAndRemove(std::string_view dos_folder, std::string_view pattern,
                  std::string_view dos_archive);

}  // namespace serwis::store
