#pragma once

#include <string>
#include <vector>

#include "startup/dispatch.h"

namespace serwis::startup {

// The dispatch context of a real run: files of the working folder, tables in
// the runtime's work areas, routines from the call-by-name registry.
class ProgramDispatchContext : public DispatchContext {
 public:
  ProgramDispatchContext(std::vector<std::string> args, std::string exe_path);

  bool FileExists(const std::string& name) override;
  bool StockHasField(const std::string& field) override;
  std::string FirmName() override;
  std::string ExeName() override;
  const std::vector<std::string>& Arguments() override;
  void DeleteFile(const std::string& name) override;
  void ShowNotice(const std::string& text, int seconds) override;
  void CloseAllTables() override;
  void MakeFolder(const std::string& name) override;
  void ResetScreen() override;
  bool CallRoutine(const std::string& name, const std::vector<std::string>& args) override;

  // The exit code the jobs left: 0, or kRefused when a job returned false.
  int exit_code() const { return exit_code_; }

 private:
  std::vector<std::string> args_;
  std::string exe_name_;
  int exit_code_ = 0;
};

}  // namespace serwis::startup
