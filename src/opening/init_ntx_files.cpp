// The rebuild's steps on files and small tables: unfinished month closes,
// the period search, clearing old work files, the day's archive of till
// files, the operator names, the transfer-order archive, dictionary numbers
// and the empty-warehouse repair.
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/colour.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "opening/init_dbf_internal.h"
#include "opening/init_ntx.h"
#include "opening/init_ntx_internal.h"
#include "opening/store_area_numbers.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::store::init_ntx {

using runtime::Status;
using runtime::Value;
using namespace init_dbf;

namespace {

std::string Two(int n) { return runtime::STR2(n % 100); }

using runtime::Upper;

long DayOf(const platform::DateTime& d) {
  return static_cast<long>(runtime::MakeDate(d.year, d.month, d.day).day);
}

bool SameDay(const platform::DateTime& a, const platform::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Deletes a file unless another station has it open through the store (the
// delete would succeed here and that station would write into a file that
// is gone); then it says so and keeps the file.
bool DeleteUnlessInUse(const std::string& file) {
  if (FileInUse(file)) {
    Unavailable(file);
    return false;
  }
  (void)platform::delete_file(file);
  return true;
}

// Deletes the files of a folder (not its sub-folders) for which `drop` holds;
// stops at the first file in use. False when it stopped.
bool DeleteFiles(const std::string& folder, const std::string& pattern,
                 const std::function<bool(const platform::FolderEntry&)>& drop) {
  for (const auto& e : platform::list_folder(folder.empty() ? "." : folder, pattern)) {
    if (e.is_folder || !drop(e)) continue;
    if (!DeleteUnlessInUse(folder.empty() ? e.name : folder + "\\" + e.name)) return false;
  }
  return true;
}

void Progress(const std::string& text) { ui::OKNO_PROGRESS(text); }

}  // namespace

long TodayDay() { return DayOf(platform::now()); }

void ShowUnfinishedCloses() {
  // One line per month: only the markers (".TXT"); the close keeps its
  // journal and stock record beside them under the same name.
  std::vector<platform::FolderEntry> files;
  for (const auto& e : platform::list_folder("ZAMKNIJ")) {
    if (e.is_folder || e.name.size() < 4) continue;
    std::string ext = e.name.substr(e.name.size() - 4);
    for (char& ch : ext) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (ext == ".TXT") files.push_back(e);
  }
  if (files.empty()) return;
  auto& scr = platform::screen();
  scr.clear();
  // Blinking: the background bit, as the DOS screen shows it.
  scr.put(5, 10, "MASZ ZLE ZAMKNIETY MIESIAC", platform::parse_colour("W+/N*").standard);
  scr.put(6, 10, std::string(26, '='));
  int row = 8;
  for (const auto& f : files) {
    const std::string name = f.name + std::string(8, ' ');
    scr.put(row++, 19, "Rok " + name.substr(1, 4) + "  miesiac " + name.substr(6, 2));
  }
  scr.put(row + 1, 19, "Zmien biezacy okres i jeszcze raz zamknij");
  (void)platform::poll_key(10);
}

std::string FindPeriod(const std::string& hh) {
  if (FILE_X(hh + "\\as.dbf")) return hh;
  const platform::DateTime today = platform::now();
  const std::string this_month = Two(today.year) + "\\" + Two(today.month);
  if (FILE_X(this_month + "\\as.dbf")) return this_month;
  Progress("szukam danych");
  int month = today.month;
  for (int year = today.year % 100; year >= 1; --year, month = 12) {
    for (; month >= 1; --month) {
      const std::string folder = Two(year) + "\\" + Two(month);
      Progress("szukam " + folder + "\\as.dbf");
      if (FILE_X(folder + "\\as.dbf")) return folder;
    }
  }
  // Nothing found: the period of the firm record stays, and the rebuild
  // creates its tables.
  return hh;
}

void ClearOldWorkFiles(const std::string& hh) {
  const platform::DateTime today = platform::now();
  const long day = DayOf(today);
  (void)DeleteFiles("PRN_W", "*", [&](const auto& e) { return !SameDay(e.modified, today); });
  auto older_than_30 = [&](const platform::FolderEntry& e) { return DayOf(e.modified) < day - 30; };
  (void)DeleteFiles("PDF", "*", older_than_30);
  (void)DeleteFiles("", "201*.WF", older_than_30);
  (void)DeleteFiles("DATA_WF", "*", older_than_30);
  if (FILE_X("ROB0_DBF.TXT")) {
    (void)platform::make_folder("ROB0");
    for (const auto& e : platform::list_folder(".", "ROB0_*.DBF"))
      if (!e.is_folder) (void)platform::rename_file(e.name, "ROB0\\" + e.name);
    (void)platform::delete_file("rob0_dbf.txt");
  }
  if (platform::list_folder(hh).size() > 1) (void)DeleteFiles(hh, "*.NTX", [](const auto&) { return true; });
  (void)DeleteFiles("ROB", "*", [](const auto& e) { return Upper(e.name).find("WYDRUK") == std::string::npos; });
  if (!platform::folder_exists("ROB")) (void)platform::make_folder("rob");
  std::vector<std::string> bare;
  for (const auto& e : platform::list_folder("."))
    if (!e.is_folder && e.name.find('.') == std::string::npos) bare.push_back(e.name);
  if (bare.size() > 1)
    for (const auto& name : bare) (void)platform::delete_file(name);
  if (FILE_X("C:\\ROB.TXT"))
    (void)DeleteFiles("C:\\ROB", "*", [](const auto& e) { return Upper(e.name).find("WYDRUK") == std::string::npos; });
  if (FILE_X("PELMO_O.TXT")) {
    const std::string archive = "PELMO_O\\" + std::to_string(today.year) + Two(today.month) +
                                Two(today.day) + ".ZIP";
    if (!FILE_X(archive)) (void)ZipAndRemove("PELMO_O", "*.TXT", archive);
  }
}

void TrimOperatorNames() {
  if (!FILE_X("prawa.dbf")) return;
  if (!OpenInArea(kOperatorArea, "prawa", "prawa", true, 20).ok()) {
    Unavailable("prawa");
    return;
  }
  DbfTable* t = TableIn(kOperatorArea);
  const int name = t->FieldIndex("NAZWISKO");
  if (name >= 0) {
    (void)t->SetOrder(0);
    for (Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
      const std::string text = t->Get(name).str();
      const size_t first = text.find_first_not_of(' ');
      if (first != 0 && first != std::string::npos) (void)t->Put(name, Value(text.substr(first)));
    }
  }
  runtime::WorkAreas::Global().Close(kOperatorArea);
}

namespace {

// A record's content over the fields both tables share, as comparable text
// (so an order already in the archive is recognised).
std::string Signature(const runtime::Table& t, const std::vector<std::pair<int, int>>& pairs, bool source) {
  std::string out;
  for (const auto& [from, to] : pairs) {
    const Value v = t.Get(source ? from : to);
    std::string text;
    if (v.is_char()) {
      text = v.str();
      while (!text.empty() && text.back() == ' ') text.pop_back();
    } else if (v.is_num()) {
      text = runtime::Str(v.num(), 20, 6);
    } else if (v.is_date()) {
      text = runtime::Dtos(v.date());
    } else if (v.is_logical()) {
      text = v.logical() ? "T" : "F";
    }
    out += text;
    out.push_back('\x1f');
  }
  return out;
}

// Appends the records `recnos` of `pp` to the year archive `name` (created
// with the orders' layout when missing), skipping those it already holds
// (a run stopped after the archive was written repeats this step), then
// commits, closes and forces the archive to the disk.
bool WriteArchive(DbfTable& pp, const std::string& name, const std::vector<std::uint32_t>& recnos) {
  if (!FILE_X(name + ".dbf") && !DbfTable::Create(TablePath(name), pp.header().fields).ok()) return false;
  std::unique_ptr<DbfTable> archive;
  if (!DbfTable::Open(TablePath(name), true, &archive).ok()) return false;
  std::vector<std::pair<int, int>> pairs;  // (order field, archive field)
  for (int f = 0; f < pp.FieldCount(); ++f) {
    const int to = archive->FieldIndex(pp.Field(f).name);
    if (to >= 0 && archive->Field(to).type == pp.Field(f).type) pairs.emplace_back(f, to);
  }
  std::set<std::string> held;
  for (Status s = archive->GoTop(); s.ok() && !archive->Eof(); s = archive->Skip(1))
    held.insert(Signature(*archive, pairs, false));
  for (std::uint32_t r : recnos) {
    if (!pp.GoTo(r).ok()) return false;
    const std::string signature = Signature(pp, pairs, true);
    if (held.count(signature) != 0) continue;
    if (!archive->AppendBlank().ok()) return false;
    for (const auto& [from, to] : pairs)
      if (!archive->Put(to, pp.Get(from)).ok()) return false;
    if (!archive->Unlock().ok()) return false;
    held.insert(signature);
  }
  if (!archive->Close().ok()) return false;
  return platform::sync_file(name + ".dbf").ok();
}

}  // namespace

bool ArchiveTransferOrders() {
  if (!FILE_X("PP.DBF") || Upper(TextVar("J_PP_PLIK")).starts_with("PACZKA")) return true;
  constexpr int kArea = 19;
  if (!OpenInArea(kArea, "pp", "PP", true, 20).ok()) {
    Unavailable("pp");
    return false;
  }
  DbfTable* pp = TableIn(kArea);
  if (pp->RecCount() > 200) {
    const int data_dr = pp->FieldIndex("DATA_DR");
    const int data = pp->FieldIndex("DATA");
    const long limit = TodayDay() - 30;
    // Orders older than 30 days, by the year archive they go to.
    std::map<std::string, std::vector<std::uint32_t>> moves;
    (void)pp->SetOrder(0);
    for (Status s = pp->GoTop(); s.ok() && !pp->Eof(); s = pp->Skip(1)) {
      runtime::Date d;
      if (data_dr >= 0) d = pp->Get(data_dr).date();
      if (d.day == 0 && data >= 0) d = pp->Get(data).date();
      if (d.day == 0 || d.day >= limit) continue;
      int y = 0, m = 0, dd = 0;
      runtime::SplitDate(d, &y, &m, &dd);
      moves["PP20" + Two(y)].push_back(pp->RecNo());
    }
    // The orders leave the table only once every archive holds them.
    for (const auto& [name, recnos] : moves) {
      if (!WriteArchive(*pp, name, recnos)) {
        runtime::WorkAreas::Global().Close(kArea);
        Unavailable(name);
        return false;
      }
    }
    UpgradeReached("archived", "pp");
    if (!moves.empty()) {
      bool removed = true;
      for (const auto& [name, recnos] : moves)
        for (std::uint32_t r : recnos) removed = removed && pp->GoTo(r).ok() && pp->Delete().ok();
      if (!removed || !pp->Pack().ok()) {
        runtime::WorkAreas::Global().Close(kArea);
        Unavailable("pp");
        return false;
      }
    }
  }
  runtime::WorkAreas::Global().Close(kArea);
  return true;
}

void RaiseNumbersFromOldDictionary(const std::string& hh) {
  if (!FILE_X(hh + "\\slow_old.dbf") || TextVar("J_ZER_NRD") == "T") return;
  Notice("Sprawdzam nrd w slow", 5);
  std::unique_ptr<DbfTable> old_table, slow;
  if (!DbfTable::Open(TablePath(hh + "\\slow_old"), true, &old_table).ok()) return;
  if (!DbfTable::Open(TablePath(hh + "\\slow"), true, &slow).ok()) return;
  std::map<std::string, double> last;
  const int ord = old_table->FieldIndex("RD"), onr = old_table->FieldIndex("NRD");
  const int rd = slow->FieldIndex("RD"), nrd = slow->FieldIndex("NRD"), opis = slow->FieldIndex("OPIS");
  if (ord < 0 || onr < 0 || rd < 0 || nrd < 0) return;
  for (Status s = old_table->GoTop(); s.ok() && !old_table->Eof(); s = old_table->Skip(1))
    last[old_table->Get(ord).str()] = std::max(last[old_table->Get(ord).str()], old_table->Get(onr).num());
  for (Status s = slow->GoTop(); s.ok() && !slow->Eof(); s = slow->Skip(1)) {
    if (opis >= 0 && slow->Get(opis).str().find("ZERUJ1.NRD") != std::string::npos) continue;
    auto it = last.find(slow->Get(rd).str());
    if (it != last.end() && slow->Get(nrd).num() < it->second) (void)slow->Put(nrd, Value(it->second));
  }
  (void)slow->Close();
}

void FillEmptyWarehouse(const std::string& hh) {
  if (!FILE_X("MAGPUSTY.TXT")) return;
  Notice("magpusty.txt", 1);
  for (const char* table : {"as", "dow", "dowod"}) {
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::Open(TablePath(hh + "\\" + table), true, &t).ok()) continue;
    const int mag = t->FieldIndex("MAG");
    if (mag < 0) continue;
    for (Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1))
      if (t->Get(mag).str().find_first_not_of(' ') == std::string::npos) (void)t->Put(mag, Value("1"));
    (void)t->Close();
  }
  (void)platform::delete_file("magpusty.txt");
}

}  // namespace serwis::store::init_ntx

namespace serwis::store {

bool ZipAndRemove(std::string_view dos_folder, std::string_view pattern,
                  std::string_view dos_archive) {
  const std::string folder(dos_folder);
  std::vector<std::string> names;
  for (const auto& e : platform::list_folder(folder, pattern))
    if (!e.is_folder) names.push_back(e.name);
  if (names.empty()) return true;
  int error = 0;
  const std::string archive_path = platform::to_host_path(dos_archive);
  zip_t* zip = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) return false;
  for (const std::string& name : names) {
    const std::string path = platform::to_host_path(folder + "\\" + name);
    zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
    if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
      if (source != nullptr) zip_source_free(source);
      zip_discard(zip);
      return false;
    }
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return false;
  }
  for (const std::string& name : names) (void)platform::delete_file(folder + "\\" + name);
  return true;
}

}  // namespace serwis::store
