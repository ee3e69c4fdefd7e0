// The shared settings file "parametr.mem": read whole or not at all, written
// whole or not at all, and failures named to the operator (or, in an
// unattended run, to error.log and the exit code).
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"
#include "store/mem_file.h"
#include "store/net_routines.h"

namespace serwis::store {
namespace {

// Another program writing the file in place is done well within this.
constexpr int kReadAttempts = 10;
constexpr double kReadPause = 0.3;

std::string WithExtension(std::string_view file) {
  std::string f(file);
  const size_t slash = f.find_last_of("\\/");
  const size_t dot = f.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) f += ".mem";
  return f;
}

// Files this run could not read: their content is not in memory, so nothing
// is saved over them.
std::set<std::string>& Unreadable() {
  static std::set<std::string> files;
  return files;
}

std::string Key(std::string_view file) { return platform::to_host_path(WithExtension(file)); }

// The records of a settings file, when it reads complete (up to its end
// byte). A missing file is NotFound; one that cannot be read or ends short,
// after the retries, is IoError.
Status ReadComplete(const std::string& dos, std::vector<MemRecord>* out) {
  std::string why;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (attempt > 0) RetryWait(kReadPause);
    std::string bytes;
    if (!platform::read_file(dos, &bytes)) {
      if (!platform::file_exists(dos)) return Status::NotFound("no file " + dos);
      why = "cannot be read";
      continue;
    }
    std::string note;
    std::vector<MemRecord> records = DecodeMemFile(bytes, &note);
    if (note.empty()) {
      *out = std::move(records);
      return Status::Ok();
    }
    why = note;
  }
  return Status::IoError(dos + ": " + why);
}

// Names the failure and asks whether to try again. Nobody to answer (no
// question window, or an unattended run whose keys are used up): the
// failure goes to error.log, the run's exit code becomes 1, and no retry.
bool AskRetry(const std::string& message) {
  if (runtime::HasRoutine("OKNO")) {
    try {
      const runtime::Value yes = runtime::CallByName("OKNO", {runtime::Value(message + " - ponowic ?"),
                                                                runtime::Value("T")});
      return yes.is_logical() && yes.logical();
    } catch (const platform::KeyScriptExhausted&) {
    }
  }
  runtime::AppendErrorLog(message);
  runtime::RequestExitCode(1);
  return false;
}

std::string LocalFiscalPrinter(runtime::Variables& vars) {
  const runtime::Value* v = vars.Find("LJ_DF_NAZWA");
  if (!v || !v->is_char()) return {};
  std::string s = v->str();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Applies the records under the fiscal printer rule.
void Apply(std::vector<MemRecord> records, runtime::Variables& vars) {
  if (LocalFiscalPrinter(vars).empty()) {
    ApplyRecords(std::move(records), vars);
    return;
  }
  const runtime::Value* cur = vars.Find("J_DF_NAZWA");
  runtime::Value kept = cur ? *cur : runtime::Value();
  ApplyRecords(std::move(records), vars);
  if (const runtime::Value* restored = vars.Find("J_DF_NAZWA")) vars.Set("LJ_DF_NAZWA", *restored);
  vars.Set("J_DF_NAZWA", kept);
}

Status Save(std::string_view file, runtime::Variables& vars) {
  if (LocalFiscalPrinter(vars).empty()) return SaveMem(file, "J_*", true, vars);
  const runtime::Value* cur = vars.Find("J_DF_NAZWA");
  runtime::Value kept = cur ? *cur : runtime::Value();
  vars.Set("J_DF_NAZWA", vars.Get("LJ_DF_NAZWA"));
  Status s = SaveMem(file, "J_*", true, vars);
  vars.Set("J_DF_NAZWA", kept);
  return s;
}

std::string FileName(std::string_view file) { return WithExtension(file); }

}  // namespace

Status LoadSettings(std::string_view file, runtime::Variables& vars) {
  const std::string dos = WithExtension(file);
  for (;;) {
    std::vector<MemRecord> records;
    const Status s = ReadComplete(dos, &records);
    if (s.ok()) {
      Unreadable().erase(Key(file));
      Apply(std::move(records), vars);
      return s;
    }
    if (s.code() == Status::Code::kNotFound) return s;
    if (!AskRetry("Nie moge odczytac pliku " + FileName(file))) {
      Unreadable().insert(Key(file));
      return s;
    }
  }
}

Status SaveSettings(std::string_view file, runtime::Variables& vars) {
  if (Unreadable().count(Key(file)) != 0)
    return Status::Invalid(FileName(file) + " could not be read this run; not written over");
  for (;;) {
    const Status s = Save(file, vars);
    if (s.ok()) return s;
    if (!AskRetry("Nie moge zapisac pliku " + FileName(file))) return s;
  }
}

bool SettingsUnreadable(std::string_view file) { return Unreadable().count(Key(file)) != 0; }

}  // namespace serwis::store
