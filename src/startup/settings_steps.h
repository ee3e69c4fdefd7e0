// The start-up steps that work on the settings file and the shared store,
// as MAIN runs them in the program: settings loaded (the file created with
// the defaults on a first run, the VAT rates filled in when it never had
// them), the station signed in, the store opened or rebuilt, the station
// signed out.
#pragma once

namespace serwis::startup {

// Restores "parametr.mem" by the station-local fiscal printer rule, creates
// it with the defaults when it is missing, applies the "3" rule for J_I3 and
// the VAT-rate rewrite, then forces the values every run starts with.
void LoadStartupSettings();

// Opens the store: the rebuild when `rebuild`, or when the firm's period has
// no stock table yet (a first run), else the ordinary opening. False when a
// table could not be had; throws ProgramEnd when the opening ended the
// program itself (it has signed out already).
bool OpenStore(bool rebuild);

// Installs the steps above, IN_NET and OUT_NET as MAIN's store steps.
void InstallStoreSteps();

// Registers the rebuild, the opening and the installation hooks that have no
// job of their own in this program, by name.
void RegisterStoreRoutines();

}  // namespace serwis::startup
