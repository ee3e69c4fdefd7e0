#pragma once

#include <string>
#include <vector>

namespace serwis::startup {

// What the dispatch needs to know about the run and to do on its behalf. The
// entry routine implements it over the store, the file layer and the
// call-by-name registry; tests implement it with plain data.
class DispatchContext {
 public:
  virtual ~DispatchContext() = default;

  // Marker-file test that ignores the case of the name.
  virtual bool FileExists(const std::string& name) = 0;
  // Whether the stock table (alias AS) has a field of this name.
  virtual bool StockHasField(const std::string& field) = 0;
  // The firm's name as stored in the firm record (FIRMA->NODB).
  virtual std::string FirmName() = 0;
  // The executable's name, upper-cased.
  virtual std::string ExeName() = 0;
  // The command-line arguments after the program name.
  virtual const std::vector<std::string>& Arguments() = 0;

  virtual void DeleteFile(const std::string& name) = 0;
  virtual void ShowNotice(const std::string& text, int seconds) = 0;
  // Closes every table and selects work area 1.
  virtual void CloseAllTables() = 0;
  // Creates a folder when it is missing.
  virtual void MakeFolder(const std::string& name) = 0;
  // Default colour, clear screen, cursor home, pending entry fields dropped.
  virtual void ResetScreen() = 0;
  // Calls a routine by name; a name that no routine bears is a runtime error.
  // Returns false when the routine returned false (refused or incomplete).
  virtual bool CallRoutine(const std::string& name,
                           const std::vector<std::string>& args) = 0;
};

// Runs the one job that the trigger files, the arguments, the executable's
// name and the firm's name select, in the fixed order of the dispatch table.
// Returns the name of the routine that was selected ("" when none).
std::string Dispatch(DispatchContext& ctx);

// The routines the rows of the dispatch table call, in table order.
std::vector<std::string> DispatchRoutines();

// The register export as started by the executable name: with "TAVIO.TXT"
// present, the sales/purchase registers and then the cash documents, each
// once; otherwise one run with no document kind.
void RunRegisterExport(DispatchContext& ctx);

}  // namespace serwis::startup
