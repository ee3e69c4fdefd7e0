#pragma once

#include <string>
#include <vector>

namespace serwis::startup {

// Declares, as public variables, the 149 saved settings with their defaults
// and the run variables every job reads (STACJA, PLIK, HH, M_DATA, ...).
// M_RD_POMIN is computed here from "POMINAC.TXT".
void DeclareSharedVariables();

// The characters accepted in typed search text: Latin letters of both cases,
// digits, "-", "/", "\", ".", the double quote, the Polish letters of both
// cases (code page 852) and space.
std::string SearchCharacters();

// The command line as the jobs see it: an argument beginning with lower-case
// "cd" becomes "CD"; with exactly two arguments both are upper-cased.
std::vector<std::string> NormaliseArguments(std::vector<std::string> args);

// Sets WWW, WEJSCIE, WEJSCIE2, L_EXE and D_EXE from the normalised command
// line and the executable's path.
void DeclareInvocation(const std::vector<std::string>& args, const std::string& exe_path);

}  // namespace serwis::startup
