// Own-firm mode: the data folder is the firm's own books, where sales do
// not move stock (the posting and the recount share the test).
#pragma once

namespace serwis::maintenance {

// The firm record's tax number is the own firm's, or "NIP_NASZ.TXT" exists.
bool OwnFirmMode();

}  // namespace serwis::maintenance
