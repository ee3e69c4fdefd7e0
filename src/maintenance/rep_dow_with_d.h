// Document posting: the station buffer (work area 4) becomes a numbered
// document in the period's lines and headers, with the stock moved.
#pragma once

namespace serwis::maintenance {

// Posts the station buffer. First finishes any posting a stop cut short
// (its journal in the period folder), then posts the buffer once: the
// buffer is emptied in the step that ends the posting. True when every
// write was made; false when the posting was refused (no kind, the kind's
// counter not to be had) or a write was skipped or impossible (each one
// reported on the screen and in "error.log").
bool REP_DOW_WITH_D();

}  // namespace serwis::maintenance
