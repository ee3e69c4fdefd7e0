/*
 * Decides which delivery-note records of a closed month move into the next month, and carries them
 * over as separate steps. LoadCarryRule builds a CarryRule from three sources: an optional kinds
 * file, an optional list table for the month and a global setting. Carries first checks a record's
 * RD kind, then asks CarryRuleSelects about its party and number. The copy steps write the chosen
 * lines and headers of the closed folder's dow/dowod into the new folder as dow_wz/dowod_wz, and
 * the delete steps mark the same records deleted in the closed month. ReturnCarriedStock then
 * gives the carried quantities back to the closed month's items, working from a stock snapshot
 * that is written only once.
 */
#include "close/carried_notes.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "close/close_tables.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::close {
namespace {

using maintenance::RecordFields;
using maintenance::Trim;
using runtime::Value;

// Two digits of n modulo 100 with a leading zero, e.g. 2024 gives "24" and 7 gives "07".
std::string Two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

// Cuts s or fills it with spaces to exactly w characters, so keys built from it compare at a fixed
// width.
std::string Pad(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}

runtime::Date FirstDay(const Period& p) { return runtime::MakeDate(p.FullYear(), p.month, 1); }

std::string Setting(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_char() ? Trim(v->str()) : std::string();
}

// One MAG character plus eight INDEKS characters; the same key is built from dow_wz lines and from
// item records so the two can be matched.
std::string ItemKey(const RecordFields& r) { return Pad(r.Text("MAG"), 1) + Pad(r.Text("INDEKS"), 8); }

}  // namespace

bool CarryRule::Carries(const RecordFields& r) const {
  // Padding to three characters makes a stored "WR" compare equal to "WR ".
  const std::string rd = Pad(r.Text("RD"), 3);
  const bool kind = rd.starts_with("WZ") || (rd == "WR " && store::FILE_X("WR.WZ")) ||
                    (!extra_kinds.empty() && extra_kinds.find("," + Trim(rd) + ",") != std::string::npos);
  return kind && CarryRuleSelects(*this, r.Text("ODB"), r.Text("NRD"));
}

bool CarryRuleSelects(const CarryRule& rule, const std::string& party, const std::string& number) {
  if (rule.all) return true;
  if (!rule.list_present) return false;
  // A listed party with a blank number selects every note of that party: a key of Pad("ABC",8)
  // plus eight spaces matches ABC with any number.
  return rule.list.count(Pad(party, 8) + Pad(number, 8)) > 0 || rule.list.count(Pad(party, 8) + Pad("", 8)) > 0;
}

CarryRule LoadCarryRule(const Period& closed) {
  CarryRule rule;
  // Further kinds treated as delivery notes, when the file is not newer
  // than the closed month.
  platform::DateTime stamp;
  std::string plus;
  if (platform::file_date("WZ_PLUS.WZ", &stamp) && platform::read_file("WZ_PLUS.WZ", &plus) &&
      (stamp.year % 100) * 100 + stamp.month <= closed.year * 100 + closed.month) {
    std::string kinds;
    // Carriage returns, line feeds and spaces are dropped, so "K1, K2\r\n" becomes extra_kinds
    // ",K1,K2,".
    for (char c : plus)
      if (c != '\r' && c != '\n' && c != ' ') kinds += c;
    if (!kinds.empty()) rule.extra_kinds = "," + kinds + ",";
  }
  // E.g. a closed 24/03 looks for table "WZ_24_03".
  const std::string list = "WZ_" + Two(closed.year) + "_" + Two(closed.month);
  if (Exists(list)) {
    // Set as soon as the table exists, even if it cannot be opened or is empty, so the rule is
    // active but selects only the entries it actually read.
    rule.list_present = true;
    if (auto t = OpenDbf(list, false)) {
      RecordFields r(t.get());
      for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1))
        rule.list.insert(Pad(r.Text("ODB"), 8) + Pad(r.Text("NRD"), 8));
    }
  }
  rule.all = Setting("J_WZ_PRZEN") == "T" && !store::FILE_X("KELNER.TXT");
  return rule;
}

bool CopyCarriedLines(const CarryRule& rule, const Period& closed, const Period& next) {
  const std::string work = next.Folder() + "\\dow_wz_t";
  const long n = CopyRecords(closed.Folder() + "\\dow", work, [&](const RecordFields& r) { return rule.Carries(r); });
  if (n < 0) return false;
  const runtime::Date first = FirstDay(next);
  // DATA of every copied line is restamped to the first day of the new month before the work table
  // is renamed over dow_wz.
  if (!ForEachRecord(work, [&](const RecordFields& r) { r.Put("DATA", Value(first)); })) return false;
  ui::OKNO_("Dow - skopiowalem" + runtime::Str(double(n), 4) + " rekordy", 1.0);
  return Replace(work, next.Folder() + "\\dow_wz");
}

bool CopyCarriedHeaders(const CarryRule& rule, const Period& closed, const Period& next) {
  const std::string work = next.Folder() + "\\dowod_wz_t";
  const long n =
      CopyRecords(closed.Folder() + "\\dowod", work, [&](const RecordFields& r) { return rule.Carries(r); });
  if (n < 0) return false;
  const runtime::Date first = FirstDay(next);
  if (!ForEachRecord(work, [&](const RecordFields& r) {
        // The original DATA is saved into an empty DATA_WYD before the next line overwrites DATA;
        // swapping the two lines would store the new date.
        if (r.Has("DATA_WYD") && r.Date("DATA_WYD").empty()) r.Put("DATA_WYD", Value(r.Date("DATA")));
        r.Put("DATA", Value(first));
      }))
    return false;
  ui::OKNO_("Dowod - skopiowalem" + runtime::Str(double(n), 4) + " rekordy", 1.0);
  return Replace(work, next.Folder() + "\\dowod_wz");
}

bool DeleteCarriedLines(const CarryRule& rule, const Period& closed) {
  return ForEachRecord(closed.Folder() + "\\dow", [&](const RecordFields& r) {
    // Must select the same records as the copy step, so it relies on the rule and the closed dow
    // being unchanged between the two steps.
    if (rule.Carries(r)) (void)r.table()->Delete();
  });
}

bool DeleteCarriedHeaders(const CarryRule& rule, const Period& closed) {
  const runtime::Date stamp = runtime::MakeDate(2000, 1, 1);
  return ForEachRecord(closed.Folder() + "\\dowod", [&](const RecordFields& r) {
    if (!rule.Carries(r)) return;
    // Each deleted header gets the fixed stamp 2000-01-01 00:00:00 in R_DATA/R_CZAS before it is
    // marked deleted.
    r.Put("R_DATA", Value(stamp));
    r.Put("R_CZAS", Value(std::string("00:00:00")));
    (void)r.table()->Delete();
  });
}

// The stock of the items the carried lines touch is recorded once, before
// the first change ("recno;ILOSC;B_R_I" per line); the quantities are then
// set from that record, so a run started again sets the same values.
bool ReturnCarriedStock(const CloseJournal& journal, const Period& closed, const Period& next) {
  // Total carried quantity per item key; lines with ILOSC 0 add nothing.
  std::map<std::string, double> moved;
  if (auto wz = OpenDbf(next.Folder() + "\\dow_wz", false)) {
    RecordFields r(wz.get());
    for (auto s = wz->GoTop(); s.ok() && !wz->Eof(); s = wz->Skip(1))
      if (r.Num("ILOSC") != 0) moved[ItemKey(r)] += r.Num("ILOSC");
  }
  // With nothing carried, no snapshot is written and the closed month's items stay as they are.
  if (moved.empty()) return true;
  std::string record;
  // The snapshot is taken only when its file is missing, so a rerun reads the one written before
  // the first change.
  if (!platform::read_file(journal.StockFile(), &record)) {
    auto as = OpenDbf(closed.Folder() + "\\as", false);
    if (!as) return false;
    RecordFields r(as.get());
    std::ostringstream out;
    // Seventeen digits let each double be read back exactly, so every run sets identical values.
    out.precision(17);
    for (auto s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1))
      if (moved.count(ItemKey(r)))
        out << as->RecNo() << ';' << r.Num("ILOSC") << ';' << r.Num("B_R_I") << '\n';
    record = out.str();
    if (!platform::replace_file(journal.StockFile(), record).ok()) return false;
  }
  auto as = OpenDbf(closed.Folder() + "\\as", true);
  if (!as) return false;
  RecordFields r(as.get());
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    unsigned long recno = 0;
    double ilosc = 0, b_r_i = 0;
    if (std::sscanf(line.c_str(), "%lu;%lf;%lf", &recno, &ilosc, &b_r_i) != 3) continue;
    if (!as->GoTo(uint32_t(recno)).ok() || as->Eof()) continue;
    // Example: snapshot ILOSC 5, B_R_I 12, carried 3 gives ILOSC 8 and B_R_I 9; a rerun gives 8
    // and 9 again, not 11 and 6.
    const double q = moved[ItemKey(r)];
    r.Put("B_R_I", Value(b_r_i - q));
    r.Put("ILOSC", Value(ilosc + q));
  }
  return as->Commit().ok() && as->Close().ok();
}

}  // namespace serwis::close
