// serwis: the service and export executable. Everything happens in the entry
// routine; main only hands it the command line.
#include "startup/entry.h"

int main(int argc, char** argv) { return serwis::startup::RunProgram(argc, argv); }
