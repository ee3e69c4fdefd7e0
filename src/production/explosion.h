// The explosion of the station's working document: its products turned
// into their raw-material lines (an "RT " issue, or the same receipt in the
// in-place mode), and the check that the stock covers them.
#pragma once

namespace serwis::production {

// False when the production files are missing or the tables cannot be
// opened (or a change was skipped: the result is then incomplete).
bool ROZLICZ_RTP();
// True when a shortage was found and shown ("Braki_RTP"); sets SA_BRAKI.
bool SA_BRAKI_RTP();
// The shortage list of the last check, printed to the printer channel.
void BRAKI_RTP();

}  // namespace serwis::production
