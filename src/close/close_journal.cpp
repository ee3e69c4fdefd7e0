/*
 * Implements Period and CloseJournal. Period is a two-digit year code with a month, mapped to the
 * folder "yy\mm", the label "mm.yy" and a full year. CloseJournal keeps, for one month's close,
 * the list of done steps and name=value pairs in a text file under ZAMKNIJ. Load replaces the
 * in-memory state from that file. Mark and SetValues change memory and then rewrite the whole file
 * through Write, while Done and Value read memory only, so a resumed close must call Load first.
 * UnfinishedCloses finds marker files by name.
 */
#include "close/close_journal.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/durable_file.h"
#include "platform/paths.h"

namespace serwis::close {
namespace {

std::string Two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

}  // namespace

std::string Period::Folder() const { return Two(year) + "\\" + Two(month); }
std::string Period::Bmr() const { return Two(month) + "." + Two(year); }
// Codes 90..99 are 19xx and the rest 20xx: 95 gives 1995 and 24 gives 2024.
int Period::FullYear() const { return (year >= 90 ? 1900 : 2000) + year; }

Period Period::Next() const {
  if (month < 12) return {year, month + 1};
  // December rolls to January of the next code, and 99 rolls to 0.
  return {(year + 1) % 100, 1};
}

bool Period::FromFolder(const std::string& hh, Period* out) {
  // Only the exact form "dd\dd" is accepted; the year may be any 00..99 but the month must be
  // 1..12.
  if (hh.size() != 5 || hh[2] != '\\') return false;
  for (int i : {0, 1, 3, 4})
    if (hh[size_t(i)] < '0' || hh[size_t(i)] > '9') return false;
  out->year = std::stoi(hh.substr(0, 2));
  out->month = std::stoi(hh.substr(3, 2));
  return out->month >= 1 && out->month <= 12;
}

CloseJournal::CloseJournal(const Period& closed) : closed_(closed) {}

static std::string Base(const Period& p) {
  return "ZAMKNIJ\\R" + std::to_string(p.FullYear()) + "M" + Two(p.month);
}
std::string CloseJournal::MarkerFile() const { return Base(closed_) + ".TXT"; }
std::string CloseJournal::JournalFile() const { return Base(closed_) + ".KRK"; }
std::string CloseJournal::StockFile() const { return Base(closed_) + ".STN"; }

bool CloseJournal::Load() {
  // Cleared first, so a missing file leaves empty state and every step runs.
  done_.clear();
  values_.clear();
  std::string text;
  if (!platform::read_file(JournalFile(), &text)) return false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    // A line without '=' is a step name; a line with one is split at its first '=' into a value.
    if (eq == std::string::npos)
      done_.push_back(line);
    else
      values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return true;
}

bool CloseJournal::Done(const std::string& step) const {
  return std::find(done_.begin(), done_.end(), step) != done_.end();
}

bool CloseJournal::Mark(const std::string& step) {
  // Marking a step already done adds no duplicate but still rewrites the file.
  if (!Done(step)) done_.push_back(step);
  return Write();
}

std::string CloseJournal::Value(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

bool CloseJournal::SetValues(const std::map<std::string, std::string>& values) {
  for (const auto& [k, v] : values) values_[k] = v;
  return Write();
}

bool CloseJournal::Write() const {
  std::string text;
  // Values are written first, sorted by name, and the step names follow in the order they were
  // done.
  for (const auto& [k, v] : values_) text += k + "=" + v + "\n";
  for (const auto& s : done_) text += s + "\n";
  (void)platform::make_folder("ZAMKNIJ");
  return platform::replace_file(JournalFile(), text).ok();
}

void CloseJournal::Remove() const {
  (void)platform::delete_file(StockFile());
  (void)platform::delete_file(JournalFile());
  (void)platform::delete_file(MarkerFile());
}

std::vector<Period> UnfinishedCloses() {
  std::vector<Period> out;
  for (const auto& e : platform::list_folder("ZAMKNIJ", "R*.TXT")) {
    // "R" + yyyy + "M" + mm + ".TXT"
    if (e.is_folder || e.name.size() != 12) continue;
    const std::string n = e.name;
    if ((n[5] != 'M' && n[5] != 'm')) continue;
    try {
      const int full = std::stoi(n.substr(1, 4));
      const int month = std::stoi(n.substr(6, 2));
      if (month < 1 || month > 12) continue;
      out.push_back({full % 100, month});
    } catch (...) {
    }
  }
  // Sorting by full year puts 1999 before 2000 even though its code 99 is larger.
  std::sort(out.begin(), out.end(), [](const Period& a, const Period& b) {
    return a.FullYear() != b.FullYear() ? a.FullYear() < b.FullYear() : a.month < b.month;
  });
  return out;
}

}  // namespace serwis::close
