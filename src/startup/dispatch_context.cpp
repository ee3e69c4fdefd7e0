/*
 * Implements DispatchContext for a real run over the working folder's files, the global work
 * areas, the screen and the call-by-name registry. The file tests, the field test and the firm
 * name feed the dispatch table's row tests; the other methods do the rows' work. CallRoutine
 * records kRefused in exit_code_ when a job returns logical false, and the start-up returns that
 * code after sign-out.
 */
#include "startup/dispatch_context.h"

#include <filesystem>

#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "startup/command_line.h"
#include "ui/message_window.h"

namespace serwis::startup {

ProgramDispatchContext::ProgramDispatchContext(std::vector<std::string> args, std::string exe_path)
    : args_(std::move(args)),
      exe_name_(runtime::Upper(std::filesystem::path(exe_path).filename().string())) {}

bool ProgramDispatchContext::FileExists(const std::string& name) { return platform::file_exists(name); }

bool ProgramDispatchContext::StockHasField(const std::string& field) {
  auto& areas = runtime::WorkAreas::Global();
  int area = areas.FindAlias("AS");
  // FindAlias gives 0 when no area carries the alias; then there is no stock table to test.
  if (area == 0) return false;
  runtime::Table* table = areas.TableAt(area);
  return table != nullptr && table->FieldIndex(field) >= 0;
}

std::string ProgramDispatchContext::FirmName() {
  auto& areas = runtime::WorkAreas::Global();
  int area = areas.FindAlias("FIRMA");
  runtime::Table* table = area == 0 ? nullptr : areas.TableAt(area);
  if (table == nullptr) return "";
  int field = table->FieldIndex("NODB");
  if (field < 0) return "";
  runtime::Value name = table->Get(field);
  // A missing table, field or a non-character value all read as an empty name.
  return name.is_char() ? name.str() : "";
}

std::string ProgramDispatchContext::ExeName() { return exe_name_; }

const std::vector<std::string>& ProgramDispatchContext::Arguments() { return args_; }

void ProgramDispatchContext::DeleteFile(const std::string& name) { (void)platform::delete_file(name); }

void ProgramDispatchContext::ShowNotice(const std::string& text, int seconds) { ui::OKNO_(text, seconds); }

void ProgramDispatchContext::CloseAllTables() {
  runtime::WorkAreas::Global().CloseAll();
  (void)runtime::WorkAreas::Global().Select(1);
}

void ProgramDispatchContext::MakeFolder(const std::string& name) { (void)platform::make_folder(name); }

void ProgramDispatchContext::ResetScreen() {
  auto& scr = platform::screen();
  scr.set_colour("W/N");
  scr.clear();
  scr.set_cursor(0, 0);
}

bool ProgramDispatchContext::CallRoutine(const std::string& name, const std::vector<std::string>& args) {
  std::vector<runtime::Value> values(args.begin(), args.end());
  // Jobs return false when they refused or could not finish.
  const runtime::Value result = runtime::CallByName(name, values);
  // Only a logical false counts as a refusal; a routine returning nothing or another type counts
  // as done. Once set, kRefused stays for the rest of the run.
  if (result.is_logical() && !result.logical()) {
    exit_code_ = exit_code::kRefused;
    return false;
  }
  return true;
}

}  // namespace serwis::startup
