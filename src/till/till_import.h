// The till sales import: files of the folder "pelmo" turned into sales
// documents, payment documents and settlement entries.
//
// A file is imported once and never lost. Before any document of it is
// posted it is moved to the in-progress folder "PELMO_W"; it leaves that
// folder only after every document and payment of it is written. A run
// that finds a file there (a stop cut its import short) finishes it: the
// sales documents already posted are found by the file's path in their
// second receiver line and are not posted again, and the receivables
// (ILE_WPLACA) and payments of each document are finished from the file's
// journal ("PELMO_W\<name>.JRN"): each is journalled, with the contractor
// totals it finds, before its first write, and each of its writes is made
// again only when it is not there yet.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"
#include "till/till_file.h"

namespace serwis::till {

// WZ_KELNER: with `once` one pass over "pelmo"; without, passes every 20
// seconds until Esc or "KONIEC.TXT". False when it cannot start.
bool WZ_KELNER(bool once);

// FNIP: the digits among the first 13 characters.
std::string FNIP(const std::string& text);

// The contractor code an unknown tax number gives an invoice: its last 8
// digits (all of them, padded, when fewer).
std::string CodeFromTaxNumber(const std::string& nip);

}  // namespace serwis::till
