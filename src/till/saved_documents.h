// Saved station working documents: tables "ROB0\DD*.DBF" that a station
// left when it could not post its working document, read back and posted
// by the job the trigger file "CZYTROB0.TXT" starts.
//
// A saved document is posted once and never lost. It is erased only after
// its posting (and, for documents on credit, its receivable) is written. A
// marker "ROB0\<name>.ZKS" is forced to the disk as soon as the posting
// returns, holding the document's number and its contractor's totals from
// before the receivable, so a run stopped between the posting and the
// erasing does not post the document again; it finishes what the marker
// says is left, raising the totals only while they still show those values.
#pragma once

namespace serwis::till {

// CZYT_ROB0: every saved document dated 31.12.2013 or later is loaded into
// the emptied working document, posted and erased; older ones are left.
// At the end the working document is emptied and the entry variables are
// reset. False when the tables are not open or a document could not be
// posted (its table is kept for the next run).
bool CZYT_ROB0();

// ZAPISZ_ROB0: posts the working document as loaded: its kind and
// contractor made when missing, the kind's counter raised to its number,
// payment "G" for receipts ("SD...") else "T" with a receivable recorded.
// True when there was nothing to post or the posting wrote everything.
bool ZAPISZ_ROB0();

}  // namespace serwis::till
