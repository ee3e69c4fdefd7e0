/*
 * Implements the JobFolder fixture: the constructor writes a sample firm into a fresh temporary
 * folder, Run forks a child that enters the folder, sets the SERWIS_ environment variables and
 * execs KSG.EXE, and the file helpers read and write paths relative to the folder. Field and Edit
 * open a month table under the folder's year/month directory, match records by kind plus number,
 * and Edit rebuilds that table's planned indexes afterwards.
 */
#include "export/job_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "runtime/conversions.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "store/dbf_table.h"
#include "support/child_process.h"

namespace serwis::export_::testing {

namespace fs = std::filesystem;

JobFolder::JobFolder(int documents, int year, int month) : year_(year), month_(month) {
  // The process id together with a per-process counter keeps folders apart across test processes
  // and across fixtures in one process.
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          ("ksg_job_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
  // Clears anything left under the same name before the sample firm is written.
  fs::remove_all(path_);
  sample::SampleOptions o;
  o.folder = path_.string();
  o.documents = documents;
  o.year = year, o.month = month;
  auto s = sample::WriteSampleFirm(o);
  if (!s.ok()) throw std::runtime_error("sample firm: " + s.message());
  // Remembered so the destructor can restore it: if Edit throws after changing directory, the
  // process would otherwise stay inside the folder being removed.
  old_ = fs::current_path();
  // The child's SERWIS_DRIVE_C points here, so drive C: files land under the folder.
  fs::create_directories(path_ / "C");
}

JobFolder::~JobFolder() {
  fs::current_path(old_);
  fs::remove_all(path_);
}

int JobFolder::Run(const std::string& keys, const std::string& today,
                   const std::vector<std::string>& args) {
  const std::string program = std::string(SERWIS_BIN_DIR) + "/KSG.EXE";
  pid_t pid = ::fork();
  if (pid == 0) {
    // The exit codes 126 for a failed chdir and 127 for a failed execv let a test tell set-up
    // failures from the program's own codes; _exit skips the parent's exit handlers in the child.
    if (::chdir(path_.c_str()) != 0) ::_exit(126);
    ::setenv("SERWIS_SCREEN", "headless", 1);
    ::setenv("SERWIS_TODAY", today.c_str(), 1);
    ::setenv("SERWIS_NOW", "12:00:00", 1);
    ::setenv("SERWIS_KEYS", keys.c_str(), 1);
    ::setenv("SERWIS_DRIVE_C", (path_ / "C").c_str(), 1);
    // execv needs a null-terminated argument list that starts with the program path.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return testing_support::WaitForExit(pid);
}

// Creates the file or truncates an existing one, leaving a single newline.
void JobFolder::Touch(const std::string& name) const { std::ofstream(path_ / name).put('\n'); }

void JobFolder::Write(const std::string& name, const std::string& bytes) const {
  fs::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string JobFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool JobFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

// Splits only on CR LF: a lone LF stays inside a line, a final CR LF adds no empty line, and a
// last line without CR LF is still returned.
std::vector<std::string> JobFolder::Lines(const std::string& name) const {
  std::string text = Read(name);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find("\r\n", pos);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 2;
  }
  return out;
}

std::string JobFolder::Period() const {
  // OpenMonthTable relies on the separator at index 2, so both parts are expected to be two
  // characters long.
  return runtime::STR2(year_ % 100) + "\\" + runtime::STR2(month_);
}

namespace {

std::unique_ptr<store::DbfTable> OpenMonthTable(const fs::path& folder, const std::string& period,
                                                const std::string& table, bool exclusive) {
  std::string dir = period;
  // Turns the backslash period into a POSIX directory, e.g. "24\\11" into "24/11".
  dir[2] = '/';
  std::unique_ptr<store::DbfTable> t;
  const runtime::Status s =
      store::DbfTable::Open((folder / dir / (table + ".dbf")).string(), exclusive, &t);
  if (!s.ok()) throw std::runtime_error(table + ": " + s.message());
  return t;
}

bool KindNumberIs(store::DbfTable& t, const std::string& kind_number) {
  const runtime::Value rd = t.Get(t.FieldIndex("RD")), nrd = t.Get(t.FieldIndex("NRD"));
  // The comparison is exact on the strings the fields return, so kind_number must carry the
  // fields' padding.
  return rd.str() + nrd.str() == kind_number;
}

}  // namespace

runtime::Value JobFolder::Field(const std::string& table, const std::string& kind_number,
                                const std::string& field) const {
  auto t = OpenMonthTable(path_, Period(), table, false);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) {
    if (KindNumberIs(*t, kind_number)) return t->Get(t->FieldIndex(field));
  }
  return runtime::Value();
}

void JobFolder::Edit(const std::string& table, const std::string& kind_number,
                     const std::map<std::string, runtime::Value>& values) const {
  // Exclusive so that the indexes can be rebuilt after the writes.
  auto t = OpenMonthTable(path_, Period(), table, true);
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1)) {
    if (!KindNumberIs(*t, kind_number)) continue;
    for (const auto& [name, value] : values) {
      const runtime::Status s = t->Put(t->FieldIndex(name), value);
      if (!s.ok()) throw std::runtime_error(name + ": " + s.message());
    }
  }
  (void)t->Unlock();
  // The indexes as the catalogue plans them, built again over the changes.
  const fs::path was = fs::current_path();
  // The current directory stays changed until the end of Edit; on an exception only the destructor
  // restores it.
  fs::current_path(path_);
  store::StoreLayoutContext ctx(Period());
  const store::TableLayout* layout = store::FindStoreTable(table);
  std::vector<store::FieldSpec> fields = store::ResolveFields(*layout, ctx);
  for (const store::IndexPlan& p : store::PlanIndexes(table, ctx, &fields, 1)) {
    std::string file = p.file;
    // Plan file names use DOS separators and are joined to the folder as POSIX paths.
    for (char& c : file)
      if (c == '\\') c = '/';
    const runtime::Status s = t->CreateIndex((path_ / (file + ".ntx")).string(), p.expression);
    if (!s.ok()) throw std::runtime_error(p.file + ": " + s.message());
  }
  (void)t->Close();
  fs::current_path(was);
}

}  // namespace serwis::export_::testing
