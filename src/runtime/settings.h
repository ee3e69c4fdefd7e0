#pragma once
// Execution settings that the entry routine fixes at start and a few jobs
// change (soft seek for the register export). The store and the output code
// read them instead of taking flags on every call.

namespace serwis::runtime {

struct ExecutionSettings {
  bool exclusive = false;       // tables are opened shared unless asked otherwise
  bool deleted_hidden = true;   // records marked deleted are invisible to navigation
  bool soft_seek = false;       // a failed seek lands on the next greater key
  bool century = true;          // dates print with four-digit years
  bool confirm = true;          // entry fields are left with Enter
  bool insert = true;           // typing in entry fields inserts
  bool cursor_wrap = true;      // menus wrap from the last choice to the first
};

// The program's settings, one instance for the run.
ExecutionSettings& Settings();

}  // namespace serwis::runtime
