/*
 * Runs the real program as a forked child in the data folder, with a headless environment, and
 * reports how it ended. The report says whether SIGKILL ended it, or gives its exit code.
 * RunProgramStoppedAt only adds SERWIS_TEST_STOP_AT to a RunSpec. The table readers open .dbf
 * files through store::DbfTable with deleted records visible, so tests see what a stopped run
 * marked deleted.
 */
#include "scenario/stop_helpers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "store/dbf_table.h"

namespace serwis::scenario {

StoppedRun RunProgramWith(const DataFolder& folder, const RunSpec& spec) {
  const std::string program = std::string(SERWIS_BIN_DIR) + "/" + spec.exe;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child, exit 126 means chdir failed and 127 means execv failed; both differ from the
    // program's own codes.
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::setenv("SERWIS_SCREEN", "headless", 1);
    ::setenv("SERWIS_TODAY", spec.today.c_str(), 1);
    ::setenv("SERWIS_KEYS", spec.keys.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (folder.path() / "_drive_c").c_str(), 1);
    // These are set after the fixed variables, so an entry with the same name overrides them.
    for (const auto& [name, value] : spec.env) ::setenv(name.c_str(), value.c_str(), 1);
    // This runs after chdir and the environment are set, so it runs in the data folder under the
    // child's own process number.
    if (spec.in_child) spec.in_child();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // exit_code stays -1 when a signal ended the child; any signal other than SIGKILL leaves killed
  // false as well.
  int status = 0;
  ::waitpid(pid, &status, 0);
  StoppedRun run;
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

StoppedRun RunProgramStoppedAt(const DataFolder& folder, const std::vector<std::string>& args,
                               const std::string& stop, const std::string& today) {
  RunSpec spec;
  spec.args = args;
  spec.today = today;
  spec.env["SERWIS_TEST_STOP_AT"] = stop;
  return RunProgramWith(folder, spec);
}

std::vector<StoredRecord> ReadAllRecords(const std::filesystem::path& table) {
  std::unique_ptr<store::DbfTable> t;
  const auto s = store::DbfTable::Open(table.string(), false, &t);
  if (!s.ok()) throw std::runtime_error(table.string() + ": " + s.message());
  // Without this, deleted records would be skipped and the deleted flag below would always be
  // false.
  t->SetDeletedHidden(false);
  std::vector<StoredRecord> out;
  // The walk stops quietly at the first failing GoTop or Skip, as well as at end of file.
  for (auto st = t->GoTop(); st.ok() && !t->Eof(); st = t->Skip(1)) {
    StoredRecord r;
    r.deleted = t->Deleted();
    for (int i = 0; i < t->FieldCount(); ++i) {
      // Only trailing spaces are trimmed, so "       1" keeps its leading spaces.
      std::string text(t->Raw(i));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      r.fields[t->Field(i).name] = text;
    }
    out.push_back(std::move(r));
  }
  return out;
}

void DeleteRecord(const std::filesystem::path& table, unsigned recno) {
  std::unique_ptr<store::DbfTable> t;
  // The table is opened writable; a failure at open, GoTo, Delete or Close throws.
  if (!store::DbfTable::Open(table.string(), true, &t).ok()) throw std::runtime_error("open " + table.string());
  t->SetDeletedHidden(false);
  if (!t->GoTo(recno).ok() || !t->Delete().ok() || !t->Close().ok())
    throw std::runtime_error("delete in " + table.string());
}

std::vector<std::string> Keys(const std::filesystem::path& table, const std::string& field) {
  std::vector<std::string> keys;
  // at() throws when the table has no such field.
  for (const StoredRecord& r : ReadAllRecords(table)) keys.push_back((r.deleted ? "*" : "") + r.fields.at(field));
  return keys;
}

}  // namespace serwis::scenario
