// Station sign-in and sign-out, the alone test, the who-works display and the
// rights tests.
//
// Every program working on the shared tables holds a numbered slot of the
// slot string FIRMA->ST while it runs. The first program that can open the
// firm table exclusively is alone: it takes slot 1, resets the others and
// reports the slots that programs ended badly left taken ("bledy.txt"), which
// asks for the index rebuild. Other programs take the first free slot under
// the firm record's lock.
#pragma once

#include <string>
#include <string_view>

namespace serwis::startup {

// IN_NET: signs the station in; returns the station number, or 0 when the
// program must not go on (a notice was shown). `flag_given` false (called
// without an argument) also asks for the index rebuild. Sets INDEKSOWAC and
// KOREKTA__AS, and may switch the period to the one named by WWW ("MM.YY").
// Throws ProgramEnd when a second copy runs on this computer ("VATJEDEN.TXT").
int IN_NET(bool flag_given = true);

// OUT_NET: frees the station's slot and writes the settings copy
// "parametr.txt". Always true.
bool OUT_NET();

// JESTES_SAM: reopens the firm table in work area 1 exclusively (one try);
// true when this program is alone (and keeps it exclusively). Otherwise
// reopens it shared and returns false; when even that fails, signs out and
// throws ProgramEnd.
bool JESTES_SAM();

// The slot string as a marker list: free slots (" ", "0") left out, code 177
// written as "0", every other character kept.
std::string MarkerList(std::string_view slots);

// KTO_PRACUJE: the who-works display; PRAWA__NAZ: the names of the operators
// of a marker list on rows 6-14 (work area and record are restored).
void KTO_PRACUJE();
void PRAWA__NAZ(std::string_view markers);

// Rights: PRAWA(n) is granted unless character n of M_PRAWA is "N";
// PRAWA1(n) only when character n of M_PRAWA1 is "T".
bool PRAWA(int n);
bool PRAWA1(int n);

// Registers the routines above by name.
void RegisterSignInRoutines();

}  // namespace serwis::startup
