/*
 * Routines used beside the posting, most of them acting on the global work areas, on run variables
 * or on files under the HH period folder. The numbering and counter routines position a record in
 * a shared area, lock it, change it and release it within the same call. The table routines close
 * and reopen work areas, or rename and delete kept copies. The scrambler and the pseudo-random
 * generator only transform text and numbers.
 */
#include "maintenance/posting_helpers.h"

#include <cmath>

#include "maintenance/posting_internal.h"
#include "opening/table_steps.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "ui/calculator.h"

namespace serwis::maintenance {
namespace {

using runtime::Value;
namespace sd = store::init_dbf;

// The scrambler's key, stored with every byte turned by this mask and in
// reverse order, so it never stands in the program in clear.
constexpr unsigned char kKeyMask = 0xA7;
constexpr unsigned char kScrambledKey[10] = {0xE2, 0x8A, 0xF2, 0x95, 0xC9, 0xD4, 0x9E, 0xEE, 0x9F, 0xF4};

// Rebuilds the key on every call by walking the stored bytes from last to first and undoing the
// mask, so stored index 9 yields the key's first character and the result is 10 characters long.
std::string Key() {
  std::string key;
  for (int i = 9; i >= 0; --i) key += char(kScrambledKey[i] ^ kKeyMask);
  return key;
}

// XOR is its own inverse, so applying this twice gives the input back. Position i uses key
// character i mod 10, so the 11th character reuses the first. A character equal to its key
// character becomes a zero byte, so the output must not be treated as a C string.
std::string Xor(std::string_view text) {
  const std::string key = Key();
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ key[i % key.size()]);
  return out;
}

// Seeks with deleted records included, so a number held only by a deleted header still counts as
// taken.
bool HeaderExists(const std::string& kind, const std::string& number) {
  return posting::SeekIn(posting::kHeadersArea, kind + number, true);
}

}  // namespace

// Trace: kind "FV" and number "12" give rd padded to three characters and nrd as 12 in an 8-wide
// field; if that header exists, 13 is tried next, and so on. The free number is returned even when
// the kind record cannot be found or locked; only the counter raise is skipped then. The counter
// is never lowered.
std::string MERTA_NRD(const std::string& kind, const std::string& number) {
  const std::string rd = PadRight(kind, 3);
  double n = runtime::Val(number);
  std::string nrd = runtime::Str(n, 8);
  for (int tries = 0; tries < 90000000 && HeaderExists(rd, nrd); ++tries) nrd = runtime::Str(++n, 8);
  if (posting::SeekIn(posting::kKindsArea, rd) && posting::LockIn(posting::kKindsArea, 1)) {
    RecordFields k(runtime::WorkAreas::Global().TableAt(posting::kKindsArea));
    if (k.Num("NRD") < n) k.Put("NRD", Value(n));
    posting::ReleaseIn(posting::kKindsArea);
  }
  return nrd;
}

// The base path is the name alone when folder is empty, so the kept copy is then looked for
// relative to the current folder.
bool ZMIEN_ZBIOR(const std::string& folder, const std::string& name) {
  const std::string base = folder.empty() ? name : folder + "\\" + name;
  if (!store::FILE_X(base + "_.DBF")) return false;
  // The rename replaces the table in one step: a stop leaves the table or
  // the restored copy, never neither.
  return platform::rename_file(base + "_.dbf", base + ".dbf").ok();
}

// Failed deletions are ignored, so a copy that cannot be deleted stays behind without any report.
void KASUJ_AS_() {
  const std::string hh = posting::Var("HH");
  for (const char* table : {"as_", "zo_", "zd_", "zp_", "zf_", "fa_n_", "fa_r_"})
    if (store::FILE_X(hh + "\\" + table + ".dbf")) (void)platform::delete_file(hh + "\\" + table + ".dbf");
  for (const char* index : {"as_", "zo_", "zd_", "zp_", "zf_", "fa_r_"})
    if (store::FILE_X(hh + "\\" + index + ".ntx")) (void)platform::delete_file(hh + "\\" + index + ".ntx");
}

namespace {

constexpr std::pair<const char*, const char*> kCounters[] = {
    {"KW", "JF_KW"}, {"KP", "JF_KP"}, {"NO", "JF_NO"}, {"WE", "JF_WE"}, {"KP_KW", "JF_KP_KW"}, {"KP_", "JF_KP_"}};

// Moves to the first record before locking, so the counters are read from and written to the top
// firm record. Returns false when the firm area has no table or the lock is not had.
bool LockFirm() {
  runtime::Table* firm = runtime::WorkAreas::Global().TableAt(posting::kFirmArea);
  if (firm == nullptr) return false;
  (void)firm->GoTop();
  return posting::LockIn(posting::kFirmArea, 30);
}

}  // namespace

// A field missing from the firm record leaves its variable untouched rather than setting it.
bool CZYT_KP_KW() {
  if (!LockFirm()) return false;
  RecordFields firm(runtime::WorkAreas::Global().TableAt(posting::kFirmArea));
  for (auto [field, variable] : kCounters)
    if (firm.Has(field)) posting::SetVar(variable, Value(firm.Num(field)));
  posting::ReleaseIn(posting::kFirmArea);
  return true;
}

// Writes a counter only when both the field and its variable exist, so a counter with no run
// variable keeps its stored value.
bool PISZ_KP_KW() {
  if (!LockFirm()) return false;
  RecordFields firm(runtime::WorkAreas::Global().TableAt(posting::kFirmArea));
  for (auto [field, variable] : kCounters)
    if (firm.Has(field) && runtime::Variables::Global().Exists(variable))
      firm.Put(field, Value(posting::NumVar(variable)));
  posting::ReleaseIn(posting::kFirmArea);  // commits
  return true;
}

// Width example: n = 500 gives 17 leading blanks in a 20-wide field, so digits is 3. With seed 0
// the first draw gives s = 1 and floor(500e-8) = 0, written with leading blanks, so it is drawn
// again; the second draw gives s = 31415622 and floor(157.07811) = 157, returned as "157". After
// 1000 draws the last text is returned even if it still begins with a blank.
std::string C_RANDOM(double n, long long seed) {
  const int width = int(runtime::Str(n, 20, 0).find_first_not_of(' '));
  const int digits = 20 - width;
  long long s = seed;
  std::string text;
  for (int draw = 0; draw < 1000; ++draw) {
    // s stays below 100000000, so the product stays below about 3.2e15 and fits in a long long.
    s = (s * 31415621LL + 1) % 100000000LL;
    text = runtime::Str(std::floor(n * double(s) / 100000000.0), digits, 0);
    if (text[0] != ' ') break;
  }
  return text;
}

std::string C_RANDOM(double n) { return C_RANDOM(n, (long long)platform::seconds_since_midnight()); }

bool PELCAR() { return posting::FirmHasWord("PELCAR") || store::FILE_X("PELCAR2.TXT"); }

void KALK() { ui::RunCalculator(); }

bool TWORZ_KANT() { return true; }

void ZROB_DEKRET() {}

namespace {

// Closes the area first, so on failure the area is left closed and the table is reported
// unavailable.
bool Reopen(int area, const std::string& table, const std::string& alias, const std::vector<std::string>& indexes,
            int tries) {
  runtime::WorkAreas::Global().Close(area);
  if (!sd::OpenInArea(area, table, alias, false, tries).ok() || !sd::OpenIndexes(area, indexes).ok()) {
    sd::Unavailable(table);
    return false;
  }
  return true;
}

}  // namespace

// The lines are reopened before the headers, and any failure returns at once. Area 7 is reopened
// only when it already holds a table with a MAG field; FK_BMR is preferred over M_EFKA as its
// folder, and the fa_N_d index is attached only when its file exists.
bool USE_567() {
  const std::string hh = posting::Var("HH");
  if (!Reopen(posting::kLinesArea, hh + "\\dow", "dow", {hh + "\\dow1", hh + "\\dow2", hh + "\\dow3"}, 20))
    return false;
  if (!Reopen(posting::kHeadersArea, hh + "\\dowod", "dowod", {hh + "\\dowod1", hh + "\\dowod2"}, 20)) return false;
  runtime::Table* settlements = runtime::WorkAreas::Global().TableAt(7);
  if (settlements == nullptr || settlements->FieldIndex("MAG") < 0) return true;
  std::string folder = Trim(posting::Var("FK_BMR"));
  if (folder.empty()) folder = Trim(posting::Var("M_EFKA"));
  if (folder.empty()) return true;  // no accounting folder named
  std::vector<std::string> indexes;
  if (store::FILE_X(folder + "\\fa_N_d.ntx")) indexes.push_back(folder + "\\fa_N_d");
  return Reopen(7, folder + "\\fa_N", "fa_N", indexes, 5);
}

// Both directions call the same XOR, so MOJ_DECODE(MOJ_ENCODE(t)) equals t for any t.
std::string MOJ_ENCODE(std::string_view text) { return Xor(text); }
std::string MOJ_DECODE(std::string_view text) { return Xor(text); }

}  // namespace serwis::maintenance
