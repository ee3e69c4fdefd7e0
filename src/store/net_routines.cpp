/*
 * Provides shared-access table routines over the global work areas: opening tables with retries,
 * record and file locks and appends with timed retries, opening and creating indexes, creating a
 * table from a structure text, copying records between areas, and small text-file helpers. Retry
 * loops wait through Wait, which SetRetryWait can replace with a hook. Notices go to the
 * StoreNotices hooks, or else to row 17 of the screen. NET_USE and ADD_REC set the flag that
 * NETERR reads: true after a busy failure, false after success. Most routines act on the current
 * work area, so callers select it first, while LockIn, AppendIn, ReleaseIn and KeepArea select an
 * area and restore the previous one around the call.
 */
#include "store/net_routines.h"

#include <time.h>

#include <cstdlib>
#include <sstream>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"

namespace serwis::store {
namespace {

// Set true by NET_USE or ADD_REC when the table or record was busy, and false when they succeed.
// Lock calls leave it alone.
bool g_net_err = false;
StoreNotices g_notices;
// When this hook is set, it replaces every retry pause.
std::function<void(double)> g_wait;

runtime::WorkAreas& Areas() { return runtime::WorkAreas::Global(); }

// Without a hook, an interactive screen pauses through the platform, and a headless run sleeps.
// For example, 0.5 seconds becomes 0 seconds and 500000000 nanoseconds.
void Wait(double seconds) {
  if (g_wait) return g_wait(seconds);
  if (!platform::screen().headless()) {
    platform::pause(seconds);
    return;
  }
  struct timespec ts;
  ts.tv_sec = time_t(seconds);
  ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
  nanosleep(&ts, nullptr);
}

void ShowOnNoticeRow(std::string_view text) {
  platform::Screen& s = platform::screen();
  // Centres the text in a 41-column band starting at column 31. A 21-character text starts at
  // (20/2)+31=41, and a text longer than 103 characters is clamped to column 0.
  int col = int((41 - int(text.size())) / 2) + 31;
  if (col < 0) col = 0;
  s.put(17, col, text);
  s.flush();
}

void Progress(std::string_view text) {
  if (g_notices.progress) g_notices.progress(text);
  else ShowOnNoticeRow(text);
}

void Notice(std::string_view text) {
  if (g_notices.notice) g_notices.notice(text);
  else ShowOnNoticeRow(text);
}

std::string WithExtension(std::string_view file, const char* ext) {
  std::string f(file);
  size_t slash = f.find_last_of("\\/");
  size_t dot = f.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) f += ext;
  return f;
}

// Takes the part after the last \, / or :, cuts it at its first dot, and upper-cases it.
// "dane\\klienci.dbf" gives "KLIENCI".
std::string BaseName(std::string_view file) {
  size_t slash = file.find_last_of("\\/:");
  std::string_view b = slash == std::string_view::npos ? file : file.substr(slash + 1);
  size_t dot = b.find('.');
  return runtime::Upper(b.substr(0, dot));
}

// Trims spaces only, not tabs. A string of nothing but spaces gives an empty string.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

bool NETERR() { return g_net_err; }
void SetNetErr(bool value) { g_net_err = value; }
void SetStoreNotices(StoreNotices notices) { g_notices = std::move(notices); }
void SetRetryWait(std::function<void(double)> wait) { g_wait = std::move(wait); }
void RetryWait(double seconds) { Wait(seconds); }

DbfTable* DbfAt(int area) { return dynamic_cast<DbfTable*>(Areas().TableAt(area)); }
DbfTable* CurrentDbf() { return DbfAt(Areas().Current()); }

Status UseTable(int area, std::string_view file, std::string_view alias, bool exclusive) {
  std::string dos = WithExtension(file, ".dbf");
  std::string path = platform::to_host_path(dos);
  std::unique_ptr<DbfTable> t;
  // The area's own table goes first, so that its locks do not stand in the way.
  if (Areas().Used(area)) Areas().Close(area);
  Status s = DbfTable::Open(path, exclusive, &t);
  if (!s.ok()) return s;
  // Without an alias, the area is named after the file's base name.
  std::string name = alias.empty() ? BaseName(file) : runtime::Upper(alias);
  return Areas().Open(area, std::move(t), name);
}

Status SetIndex(const std::vector<std::string>& files) {
  DbfTable* t = CurrentDbf();
  if (!t) return Status::Invalid("no table open in the current work area");
  // Existing orders are closed even when the list is empty, which leaves the table in natural
  // order with its pointer where it was.
  t->CloseIndexes();
  for (const std::string& f : files) {
    Status s = t->OpenIndex(platform::to_host_path(WithExtension(f, ".ntx")));
    // The first file that fails stops the loop, and the files opened before it stay open.
    if (!s.ok()) return s;
  }
  // The pointer moves to the first record only after all orders are open, so it is positioned by
  // the first index.
  if (!files.empty()) return t->GoTop();
  return Status::Ok();
}

// Builds the index for the table in the current area. The file name gets ".ntx" when it has no
// extension.
Status IndexOn(std::string_view expression, std::string_view file) {
  DbfTable* t = CurrentDbf();
  if (!t) return Status::Invalid("no table open in the current work area");
  return t->CreateIndex(platform::to_host_path(WithExtension(file, ".ntx")), expression);
}

namespace {

// Maps a failed open to the Polish message shown to the user: missing, damaged, or unreadable for
// any other code.
std::string OpenFailure(std::string_view file, const Status& status) {
  const std::string name = "Plik " + std::string(file);
  switch (status.code()) {
    case Status::Code::kNotFound:
      return name + " nie istnieje";
    case Status::Code::kDamaged:
      return name + " uszkodzony (" + status.message() + ")";
    default:
      return name + " nieczytelny (" + status.message() + ")";
  }
}

}  // namespace

TableOpenError::TableOpenError(std::string_view file, const Status& status)
    : runtime::RuntimeError(OpenFailure(file, status)), status_(status) {}

bool NET_USE(std::string_view file, std::string_view alias, bool exclusive, int tries) {
  platform::Screen& scr = platform::screen();
  // The region saved here covers row 17, where notices are shown, so the progress text disappears
  // when the region is restored.
  platform::SavedRegion region = scr.save(15, 30, 20, 72);
  std::string up = runtime::Upper(file);
  if (exclusive && up.rfind("ROB\\", 0) != 0 && up.rfind("STRUKT", 0) != 0)
    Progress("Otwieram plik " + std::string(file) + ".dbf");
  // A `tries` of 0 retries without end. Only a busy table is retried, once a second, and any other
  // failure throws TableOpenError.
  const bool forever = tries == 0;
  while (forever || tries > 0) {
    Status s = UseTable(Areas().Current(), file, alias, exclusive);
    if (s.ok()) {
      g_net_err = false;
      scr.restore(region);
      return true;
    }
    if (s.code() != Status::Code::kBusy) {
      scr.restore(region);
      throw TableOpenError(file, s);
    }
    g_net_err = true;
    Wait(1.0);
    if (!forever) --tries;
  }
  scr.restore(region);
  return false;
}

bool REC_LOCK() {
  DbfTable* t = CurrentDbf();
  return t && !t->Eof() && t->LockRecord().ok();
}

// The first attempt is made without waiting. A `seconds` of 0 retries without end. For 2 seconds
// there are 5 attempts in all, with 0.5-second pauses after the last four, and a negative value
// allows only the first attempt.
bool REC_LOCK(double seconds) {
  DbfTable* t = CurrentDbf();
  if (!t || t->Eof()) return false;
  if (t->LockRecord().ok()) return true;
  const bool forever = seconds == 0;
  while (forever || seconds > 0) {
    if (t->LockRecord().ok()) return true;
    Wait(0.5);
    seconds -= 0.5;
  }
  return false;
}

// Unlike REC_LOCK, each retry here comes after its pause. For 2 seconds this gives 1 immediate
// attempt and 4 after pauses.
bool FIL_LOCK(double seconds) {
  DbfTable* t = CurrentDbf();
  if (!t) return false;
  if (t->LockFile().ok()) return true;
  const bool forever = seconds == 0;
  while (forever || seconds > 0) {
    Wait(0.5);
    seconds -= 0.5;
    if (t->LockFile().ok()) return true;
  }
  return false;
}

bool ADD_REC(double seconds) {
  DbfTable* t = CurrentDbf();
  if (!t) return false;
  // One append per call: once the blank record is in the table and only its
  // lock is held by another station, the retries lock that record.
  std::uint32_t added = 0;
  // `added` stays 0 until an append leaves a blank record that this station could not lock. From
  // then on, each retry locks that record number instead of appending again.
  auto attempt = [&] {
    Status s = added != 0 ? t->LockRecord(added) : t->AppendBlank();
    if (s.ok()) {
      g_net_err = false;
      return true;
    }
    // Only a busy table is retried. Any other failure throws.
    if (s.code() != Status::Code::kBusy) throw runtime::RuntimeError("append failed: " + s.message());
    if (added == 0 && t->NewRecordUnlocked()) added = t->RecNo();
    g_net_err = true;
    return false;
  };
  if (attempt()) return true;
  const bool forever = seconds == 0;
  while (forever || seconds > 0) {
    if (attempt()) return true;
    Wait(0.5);
    seconds -= 0.5;
  }
  return false;
}

// Does nothing when the current area holds no store table, and throws when the unlock fails.
void UNLOCK() {
  if (DbfTable* t = CurrentDbf()) {
    Status s = t->Unlock();
    if (!s.ok()) throw runtime::RuntimeError("unlock failed: " + s.message());
  }
}

namespace {

// Runs a shared-access routine with `area` selected, then selects the area
// that was current again.
template <typename Step>
auto InArea(int area, Step step) {
  auto& areas = runtime::WorkAreas::Global();
  const int current = areas.Current();
  (void)areas.Select(area);
  // The restore runs from a destructor, so the previous area comes back even when `step` throws,
  // as ADD_REC can. Selection failures are ignored.
  struct Back {
    runtime::WorkAreas& areas;
    int current;
    ~Back() { (void)areas.Select(current); }
  } back{areas, current};
  return step();
}

}  // namespace

bool LockIn(int area, double seconds) {
  return InArea(area, [&] { return REC_LOCK(seconds); });
}

bool AppendIn(int area, double seconds) {
  return InArea(area, [&] { return ADD_REC(seconds); });
}

void ReleaseIn(int area) {
  InArea(area, [] { UNLOCK(); });
}

std::string USUN_SPACJE(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

bool FileInUse(std::string_view file) {
  return platform::FileInUse(platform::to_host_path(file).c_str());
}

// Tests the name with every space removed and the name upper-cased.
bool FILE_X(std::string_view name) {
  // Lookups ignore case, so the upper- and lower-case spellings are one test.
  return platform::file_exists(USUN_SPACJE(name)) || platform::file_exists(runtime::Upper(name));
}

bool DOKLEJ_TXT(std::string_view file, std::string_view line) {
  const std::string bytes = std::string(line) + "\r\n";
  platform::Status s = platform::AppendToFile(platform::to_host_path(file), bytes);
  if (s.code() != platform::Status::Code::kNotFound) return s.ok();
  // A file in a folder not made yet: the folder is made and the file begun.
  size_t bs = file.find('\\', 1);
  // Only the first folder level is made: for "LOG\\a.txt", the folder "LOG" is made. The search
  // starts at index 1, so a leading backslash is not taken as that separator.
  if (bs != std::string_view::npos) (void)platform::make_folder(file.substr(0, bs));
  return platform::AppendToFile(platform::to_host_path(file), bytes).ok();
}

// Appends the non-empty lines of `source` to `target` with CRLF endings, at most `limit` of them
// when `limit` is positive. Nothing happens when `target` does not exist or `source` cannot be
// read.
void FDOKLEJ(std::string_view target, std::string_view source, int limit) {
  if (!platform::file_exists(target)) return;
  std::string in;
  if (!platform::ReadWholeFile(platform::to_host_path(source), &in).ok()) return;
  std::string out;
  int written = 0;
  for (size_t start = 0; start < in.size();) {
    size_t lf = in.find('\n', start);
    if (lf == std::string::npos) lf = in.size();
    std::string_view line(in.data() + start, lf - start);
    start = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (limit > 0 && written >= limit) break;
    out.append(line.data(), line.size());
    out += "\r\n";
    ++written;
  }
  (void)platform::AppendToFile(platform::to_host_path(target), out);
}

// The text is the file name followed by groups of name, type, width and decimals, split at every
// comma. "X,NAZWA,C,30" gives file X and one field NAZWA C 30 with 0 decimals.
bool ParseStructure(std::string_view text, std::string* file, std::vector<DbfField>* fields) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    parts.emplace_back(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  *file = Trim(parts[0]);
  fields->clear();
  // A group needs at least its name, type and width, and its decimals may be missing only in the
  // last group.
  for (size_t i = 1; i + 3 < parts.size() + 1 && i + 2 < parts.size(); i += 4) {
    DbfField f;
    f.name = runtime::Upper(Trim(parts[i]));
    std::string type = Trim(parts[i + 1]);
    // An empty type becomes 'C', and otherwise only its first letter, upper-cased, is used.
    f.type = type.empty() ? 'C' : runtime::Upper(type)[0];
    f.width = int(runtime::Val(parts[i + 2]));
    f.decimals = i + 3 < parts.size() ? int(runtime::Val(parts[i + 3])) : 0;
    // Groups with an empty name are skipped. The result is false when no field remains.
    if (f.name.empty()) continue;
    fields->push_back(f);
  }
  return !fields->empty();
}

namespace {

// Keeps DOWOD.LOG newest first. The old log is renamed aside, the new entry is written, and then
// at most 10 non-empty lines of the old log are appended after it.
void AuditDowodLog(const std::string& table) {
  std::string up = runtime::Upper(table);
  // Only tables whose path contains \DOWOD, and not ROB\DOWOD, are logged.
  if (up.find("\\DOWOD") == std::string::npos || up.find("ROB\\DOWOD") != std::string::npos) return;
  platform::DateTime now = platform::now();
  std::string caller = runtime::CurrentRoutine();
  std::string line = runtime::Dtoc(runtime::MakeDate(now.year, now.month, now.day)) + "," +
                     platform::time_text() + ", plik: " + table + ", " + caller + "(0), ";
  (void)platform::rename_file("DOWOD.LOG", "dowod_.txt");
  (void)platform::WriteWholeFile(platform::to_host_path("DOWOD.LOG"), line + "\r\n\r\n");
  FDOKLEJ("DOWOD.LOG", "dowod_.txt", 10);
}

}  // namespace

bool TWORZ(std::string_view structure, bool replace, int n) {
  (void)replace;  // every caller replaces; an existing table is always deleted
  runtime::WorkAreas& areas = Areas();
  const int previous = areas.Current();
  // Without a given number, the current second seeds the work file name.
  if (n <= 0) n = platform::now().second;
  auto close_current = [&] {
    if (areas.Used(areas.Current())) areas.Close(areas.Current());
  };
  std::string work;
  // Up to 100 names are tried. A leftover work file that no station holds is deleted and its name
  // reused. A file that another station has open is skipped for the next number.
  for (int attempt = 0; attempt < 100; ++attempt, ++n) {
    work = "strukt" + runtime::STR2(n);
    std::string dos = work + ".dbf";
    if (!platform::file_exists(dos)) break;
    close_current();
    // Deleting an open file succeeds here; ask the lock layer whether
    // another station has it instead.
    if (FileInUse(dos)) continue;
    (void)platform::delete_file(dos);
    break;
  }
  std::string table;
  std::vector<DbfField> fields;
  ParseStructure(structure, &table, &fields);
  std::string table_dos = WithExtension(table, ".dbf");
  if (platform::file_exists(table_dos)) {
    close_current();
    // Deleting an open file succeeds here and the other station would go on
    // writing into a file that is gone: a table in use is not replaced.
    if (FileInUse(table_dos)) {
      Notice("Plik " + table + " niedostepny");
      (void)areas.Select(previous);
      return false;
    }
    (void)platform::delete_file(table_dos);
  }
  int area = 0;
  // The work table goes into the first free area from 88 to 98, or into 98 when all of them are
  // used.
  for (int a = 88; a <= 98; ++a)
    if (!areas.Used(a)) {
      area = a;
      break;
    }
  if (area == 0) area = 98;
  (void)areas.Select(area);
  std::string work_path = platform::to_host_path(work + ".dbf");
  Status s = DbfTable::Create(work_path, {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0},
                                          {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 3, 0}});
  // NET_USE throws for failures other than busy. The notice and false cover a failed create and a
  // table that stayed busy for all 5 tries.
  if (!s.ok() || !NET_USE(work, "STRUKT", true, 5)) {
    Notice("Plik strukt.dbf niedostepny");
    (void)areas.Select(previous);
    return false;
  }
  DbfTable* st = CurrentDbf();
  // Each field becomes one row of the work table. Writing stops at the first append that fails.
  for (const DbfField& f : fields) {
    if (!st->AppendBlank().ok()) break;
    (void)st->Put(0, runtime::Value(f.name));
    (void)st->Put(1, runtime::Value(std::string(1, f.type)));
    (void)st->Put(2, runtime::Value(f.width));
    (void)st->Put(3, runtime::Value(f.decimals));
  }
  // The work table is closed before the target is created from the parsed fields, and is then
  // deleted.
  areas.Close(area);
  s = DbfTable::Create(platform::to_host_path(table_dos), fields);
  (void)platform::delete_file(work + ".dbf");
  (void)areas.Select(previous);
  // The previous area is already selected again when this throws.
  if (!s.ok()) throw runtime::RuntimeError("cannot create " + table_dos + ": " + s.message());
  // Only a table that was created successfully is logged.
  AuditDowodLog(table);
  return true;
}

namespace {

// Restores the current work area when a routine ends.
class KeepArea {
 public:
  KeepArea() : area_(Areas().Current()) {}
  ~KeepArea() { (void)Areas().Select(area_); }

 private:
  int area_;
};

runtime::Table* AreaTable(std::string_view alias_or_number, int* area) {
  runtime::WorkAreas& a = Areas();
  // Selects the named area and leaves it current. An unknown alias throws, and KeepArea in the
  // caller then restores the first area.
  if (!a.Select(alias_or_number).ok()) throw runtime::RuntimeError("alias " + std::string(alias_or_number) + " does not exist");
  *area = a.Current();
  return a.CurrentTable();
}

}  // namespace

bool APPEND_X_FROM_Y(std::string_view target, std::string_view source, const runtime::Value& key,
                     std::string_view condition, bool keep) {
  KeepArea keep_area;
  int ta = 0, sa = 0;
  runtime::Table* t = AreaTable(target, &ta);
  runtime::Table* s = AreaTable(source, &sa);
  // Without `keep`, the target is emptied before anything else happens, even if the key is not
  // found afterwards.
  if (!keep) {
    if (DbfTable* td = DbfAt(ta)) {
      Status z = td->Zap();
      if (!z.ok()) throw runtime::RuntimeError("cannot empty " + std::string(target) + ": " + z.message());
    }
  }
  runtime::Expression cond;
  Status c = runtime::Expression::Compile(condition, &cond);
  if (!c.ok()) throw runtime::RuntimeError("condition " + std::string(condition) + ": " + c.message());
  (void)cond.Bind(sa);
  // Pairs of (source field, target field) with the same name and type.
  std::vector<std::pair<int, int>> pairs;
  // Fields are paired when the name matches and the type is the same. Other fields of the target
  // stay blank.
  for (int i = 0; i < s->FieldCount(); ++i) {
    int j = t->FieldIndex(s->Field(i).name);
    if (j >= 0 && t->Field(j).type == s->Field(i).type) pairs.emplace_back(i, j);
  }
  int recno_y = t->FieldIndex("RECNO_Y");
  (void)Areas().Select(sa);
  Status st = s->Seek(key, false);
  // A key that is not found, or a failed seek, copies nothing but still returns true.
  if (!st.ok() || !s->Found()) return true;
  // Copying runs from the found record for as long as the condition holds. The condition is bound
  // to the source area.
  while (!s->Eof() && cond.EvaluateCondition()) {
    (void)Areas().Select(ta);
    // Each copy appends with up to 10 seconds of retries. If an append still fails, copying stops,
    // and the result is still true.
    if (!ADD_REC(10)) break;
    for (auto [i, j] : pairs) (void)t->Put(j, s->Get(i));
    // When the target has a RECNO_Y field, it records the source record number of each copy.
    if (recno_y >= 0) (void)t->Put(recno_y, runtime::Value(double(s->RecNo())));
    if (DbfTable* td = DbfAt(ta)) (void)td->Unlock();
    (void)Areas().Select(sa);
    if (!s->Skip(1).ok()) break;
  }
  return true;
}

bool UPDATE_X_FROM_Y(std::string_view target, std::string_view source, std::string_view key) {
  KeepArea keep_area;
  int ta = 0, sa = 0;
  runtime::Table* t = AreaTable(target, &ta);
  runtime::Table* s = AreaTable(source, &sa);
  runtime::Expression k;
  Status c = runtime::Expression::Compile(key, &k);
  if (!c.ok()) throw runtime::RuntimeError("key " + std::string(key) + ": " + c.message());
  (void)k.Bind(sa);
  // Here fields are paired by name alone, and each value's type is checked when it is written.
  std::vector<std::pair<int, int>> pairs;  // (target field, source field)
  for (int j = 0; j < t->FieldCount(); ++j) {
    int i = s->FieldIndex(t->Field(j).name);
    if (i >= 0) pairs.emplace_back(j, i);
  }
  (void)Areas().Select(sa);
  // Every source record is matched by its key, through order 1 of the target. A match is
  // overwritten, and a missing one is appended first.
  for (Status st = s->GoTop(); st.ok() && !s->Eof(); st = s->Skip(1)) {
    runtime::Value kv = k.Evaluate();
    (void)Areas().Select(ta);
    (void)t->SetOrder(1);
    (void)t->Seek(kv, false);
    bool have = t->Found();
    if (!have) have = ADD_REC(10);
    if (have) {
      // Writes happen with no controlling order, at the record that was found or appended. Order 1
      // is set again afterwards for the next seek.
      std::uint32_t rec = t->RecNo();
      (void)t->SetOrder(0);
      (void)t->GoTo(rec);
      // A record just appended by ADD_REC is already locked by this station. A found record is
      // locked here, with up to 10 seconds of retries, or else left unchanged.
      if (REC_LOCK(10)) {
        for (auto [j, i] : pairs) {
          runtime::Value v = s->Get(i);
          // A value is written only when its type letter equals the field's type, or when the
          // field is a memo and the value is text.
          if (v.type_letter() == t->Field(j).type || (t->Field(j).type == 'M' && v.is_char()))
            (void)t->Put(j, v);
        }
        UNLOCK();
      }
      (void)t->SetOrder(1);
    }
    (void)Areas().Select(sa);
  }
  return true;
}

}  // namespace serwis::store
