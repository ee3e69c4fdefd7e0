/*
 * Runs the month close, building the next month's folder from the closed month. It copies and
 * rolls tables, carries selected delivery notes, records the new period in the firm record and
 * rebuilds indexes and settlements. M_CLOSE resumes a stopped close or asks for confirmation,
 * requires this station to be alone in the firm, writes the marker and closes work areas from 2
 * up. It then hands the Steps list to RunSteps, which skips steps the journal lists as done and
 * marks each step after it succeeds. The start step records had_* and renumber, so later steps and
 * reruns act as on the first run.
 */
#include "close/month_close.h"

#include <functional>
#include <vector>

#include "close/carried_notes.h"
#include "close/close_tables.h"
#include "maintenance/posting_helpers.h"
#include "runtime/call_registry.h"
#include "opening/init_dbf.h"
#include "opening/init_ntx.h"
#include "opening/recount_entry.h"
#include "opening/store_area_numbers.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/test_stop.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "settlement/entry_state.h"
#include "settlement/settlement_routines.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::close {
namespace {

using maintenance::RecordFields;
using maintenance::Trim;
using runtime::Value;

using store::kFirmArea;

std::string Setting(const char* name, const char* fallback = "") {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_char() ? Trim(v->str()) : std::string(fallback);
}

// Assigns an existing variable, or declares it public when missing.
void SetVar(const char* name, Value value) {
  auto& vars = runtime::Variables::Global();
  if (vars.Exists(name))
    runtime::set_var(name, std::move(value));
  else
    vars.DeclarePublic(name, std::move(value));
}

// Writes fields of the firm record under its lock.
bool PutFirm(const std::function<void(const RecordFields&)>& change) {
  auto& areas = runtime::WorkAreas::Global();
  runtime::Table* firm = areas.TableAt(kFirmArea);
  if (firm == nullptr) return false;
  const int previous = areas.Current();
  (void)areas.Select(kFirmArea);
  (void)firm->GoTop();
  const bool locked = store::REC_LOCK(5);
  if (locked) {
    change(RecordFields(firm));
    store::UNLOCK();
  }
  (void)areas.Select(previous);
  if (!locked) ui::OKNO_("Plik firma.dbf niedostepny", 3.0);
  return locked;
}

bool Failed(const std::string& file) {
  ui::OKNO_("Plik " + file + " niedostepny", 3.0);
  return false;
}

// What the close needs to know in every step.
struct Close {
  Period closed, next;
  bool silent = false;
  CloseJournal journal;
  CarryRule rule;
  std::string Old(const char* t) const { return closed.Folder() + "\\" + t; }
  std::string New(const char* t) const { return next.Folder() + "\\" + t; }
  // Reads the state recorded by the start step rather than the disk, so a rerun after the close
  // wrote the table still sees whether it existed before.
  bool Existed(const char* t) const { return journal.Value(std::string("had_") + t) == "1"; }
  bool NewYear() const { return next.month == 1; }
};

// The state of the new period before the close wrote anything: which of
// its tables existed (a repeated close keeps them), and whether carried
// notes must be renumbered (decided once, for lines and headers alike).
bool RecordStartState(Close& c) {
  std::map<std::string, std::string> v;
  for (const char* t : {"as", "zo", "zd", "zp", "zf", "fa_N", "dow", "dowod", "slow", "p23", "AKC", "pk"})
    v[std::string("had_") + t] = Exists(c.New(t)) ? "1" : "0";
  // Carried notes get renumbered only when the new month already held lines or headers.
  v["renumber"] = CountRecords(c.New("dow")) > 0 || CountRecords(c.New("dowod")) > 0 ? "1" : "0";
  return c.journal.SetValues(v);
}

bool ResetYearCounters(Close& c) {
  // Counters are reset only in a January and only when the new item table did not exist before, so
  // repeating a close leaves them alone.
  if (!c.NewYear() || c.Existed("as")) return true;
  return PutFirm([](const RecordFields& f) {
    for (const char* n : {"KW", "KP", "NO", "WE"}) f.Put(n, Value(0.0));
  });
}

// The item table of the new month: the closed month's items (pruned when
// asked) with the month's balances rolled.
bool CarryItems(Close& c) {
  // A repeated close first keeps the new month's existing item table as "as_".
  if (c.Existed("as") && !KeepOldCopy(c.New("as"))) return Failed(c.New("as"));
  bool prune = true;
  // Silent and resumed closes, and runs with KASA.EXE present, prune without asking.
  if (!c.silent && !store::FILE_X("KASA.EXE")) {
    if (c.Existed("as")) {
      ui::OKNO_("Proponuje dac T", 1.0);
      ui::OKNO_("N - przywroci skasowane kartoteki", 1.0);
    }
    prune = ui::OKNO("Czy usunac kartoteki o stanach 0 ?", "T");
  }
  const std::string keep_index = Trim(Setting("J_INDEKS00"));
  const std::string keep_mag = Trim(Setting("J_MAG00"));
  const std::string work = c.New("as_t");
  // When pruning, an item is kept if it has stock, an INDEKS starting with J_INDEKS00, a MAG
  // contained in J_MAG00, or a positive PMIN.
  const long n = CopyRecords(c.Old("as"), work, [&](const RecordFields& r) {
    if (!prune) return true;
    return r.Num("ILOSC") != 0 || (!keep_index.empty() && Trim(r.Text("INDEKS")).starts_with(keep_index)) ||
           (!keep_mag.empty() && keep_mag.find(Trim(r.Text("MAG"))) != std::string::npos && !Trim(r.Text("MAG")).empty()) ||
           (r.Has("PMIN") && r.Num("PMIN") > 0);
  });
  if (n < 0) return Failed(c.New("as"));
  const std::string zero_u = Setting("J_MAG_U"), zero_k = Setting("J_MAG_K");
  const bool zero_a_z = store::FILE_X("ZER_A_Z.TXT");
  const bool zero_all = c.NewYear() && store::FILE_X("ZER_AS01.TXT");
  auto in = [](const std::string& list, const std::string& mag) {
    return !Trim(mag).empty() && list.find(Trim(mag)) != std::string::npos;
  };
  if (!ForEachRecord(work, [&](const RecordFields& r) {
        const std::string mag = r.Text("MAG");
        const bool zero_cost = in(zero_k, mag) || in(zero_u, mag);
        if (zero_cost) r.Put("CENA0", Value(0.0)), r.Put("CENA_PZ", Value(0.0));
        // Clearing ILOSC before the balances below makes every quantity-based balance zero too.
        if (zero_all) r.Put("ILOSC", Value(0.0));
        const double q = r.Num("ILOSC"), cost = r.Num("CENA0");
        r.Put("CENA_01", Value(cost));
        if (c.NewYear()) {
          r.Put("N_BO_I", Value(q));
          r.Put("N_BO_W", Value(q * cost));
          r.Put("N_P_I", Value(0.0));
          r.Put("N_R_I", Value(0.0));
          // Falls back to CENA_PZ when CENA0 is zero: ILOSC 4, CENA0 0, CENA_PZ 2.5 gives B_BO_W
          // 10 and N_BO_W 0.
          r.Put("B_BO_W", Value(q * (cost != 0 ? cost : r.Num("CENA_PZ"))));
        } else {
          // The month's receipts and issues are added into the N_ totals before they are zeroed
          // below; swapping the order would lose them.
          r.Put("N_P_I", Value(r.Num("N_P_I") + r.Num("B_P_I")));
          r.Put("N_R_I", Value(r.Num("N_R_I") + r.Num("B_R_I")));
          r.Put("B_BO_W", Value(q * cost));
        }
        r.Put("B_P_I", Value(0.0));
        r.Put("B_R_I", Value(0.0));
        r.Put("B_BO_I", Value(q));
        const bool outside = zero_a_z && !(mag >= "1" && mag <= "9");
        if (zero_cost || outside)
          for (const char* f : {"N_BO_I", "N_BO_W", "N_P_I", "N_R_I", "B_BO_I", "B_BO_W"}) r.Put(f, Value(0.0));
        r.Put("B_R_I_SD", Value(0.0));
      }))
    return Failed(c.New("as"));
  // Failed shows its message and returns false, so this yields false when the rename fails.
  return Replace(work, c.New("as")) || Failed(c.New("as"));
}

bool CarryParty(Close& c, const char* table) {
  if (!Exists(c.Old(table))) return true;
  if (c.Existed(table) && !KeepOldCopy(c.New(table))) return Failed(c.New(table));
  const std::string work = c.New(table) + "_t";
  if (CopyRecords(c.Old(table), work) < 0) return Failed(c.New(table));
  if (std::string(table) == "zo") {
    const bool clear_skl = c.NewYear() && (store::FILE_X("PELCAR.TXT") || store::FILE_X("ZER_SKL.TXT"));
    if (!ForEachRecord(work, [&](const RecordFields& r) {
          if (r.Has("S_BM") && r.Has("R_BO") && r.Has("R_BM") && r.Has("X_BM")) {
            // E.g. R_BO 10, R_BM 5, X_BM 20 gives −5, which is stored as 0.
            const double bo = r.Num("R_BO") + r.Num("R_BM") - r.Num("X_BM");
            r.Put("R_BO", Value(bo > 0 ? bo : 0.0));
            for (const char* f : {"S_BM", "R_BM", "X_BM"}) r.Put(f, Value(0.0));
          }
          const std::string odb = r.Text("ODB") + " ";
          // The appended space makes odb[3] exist for a three-character ODB; "SKL" followed by a
          // space or digit matches, so "SKL7" does and "SKLEP" does not.
          if (clear_skl && odb.starts_with("SKL") && (odb[3] == ' ' || (odb[3] >= '0' && odb[3] <= '9')))
            r.Put("BOWN", Value(0.0)), r.Put("BOMA", Value(0.0));
        }))
      return Failed(c.New(table));
  }
  return Replace(work, c.New(table)) || Failed(c.New(table));
}

bool CarryExciseCounter(Close& c) {
  // Runs only with AKCYZANR.TXT present, when the old AKC exists and the new one did not exist at
  // start.
  if (!store::FILE_X("AKCYZANR.TXT") || c.Existed("AKC") || !Exists(c.Old("AKC"))) return true;
  double last = 0;
  if (auto akc = OpenDbf(c.Old("AKC"), false)) {
    (void)akc->GoBottom();
    // The counter comes from the last record; an empty table leaves 0.
    if (!akc->Eof()) last = RecordFields(akc.get()).Num("LICZNIK");
  }
  if (c.NewYear()) last = 0;
  const std::string work = c.New("AKC_t");
  // A keep that rejects every record yields an empty table with the old fields.
  if (CopyRecords(c.Old("AKC"), work, [](const RecordFields&) { return false; }) < 0) return Failed(c.New("AKC"));
  {
    auto t = OpenDbf(work, true);
    if (!t || !t->AppendBlank().ok()) return Failed(c.New("AKC"));
    RecordFields r(t.get());
    const platform::DateTime now = platform::now();
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    r.Put("RD", Value(std::string("BO")));
    r.Put("NRD", Value(runtime::Str(0, 8)));
    r.Put("LICZNIK", Value(last));
    r.Put("R_DATA", Value(runtime::MakeDate(now.year, now.month, now.day)));
    r.Put("R_CZAS", Value(std::string(time)));
    (void)t->Close();
  }
  return Replace(work, c.New("AKC"));
}

// Lines or headers of the new month: its own records and the carried
// ones (renumbered 10000000 + number when the month held documents),
// written under a work name; the carried copy goes only after the new
// table is in place.
bool MoveCarried(Close& c, const char* table, const char* carried) {
  // Works in two phases. The first builds the work table and marks the "<table>_built" sub-step;
  // the second renames it over the target. A stop between them resumes at the rename, and once the
  // rename is done no work table remains, so nothing is repeated.
  const std::string target = c.New(table), copy = c.New(carried), work = c.New(table) + "_t";
  const std::string built = std::string(table) + "_built";
  if (!c.journal.Done(built)) {
    if (Exists(target)) {
      if (CopyRecords(target, work) < 0) return Failed(target);
    } else {
      // Without a target, an empty table with the closed month's fields is the base.
      if (CopyRecords(c.Old(table), work, [](const RecordFields&) { return false; }) < 0) return Failed(target);
    }
    if (Exists(copy)) {
      auto dst = OpenDbf(work, true);
      auto src = OpenDbf(copy, false);
      if (!dst || !src) return Failed(target);
      const bool renumber = c.journal.Value("renumber") == "1";
      RecordFields in(src.get()), out(dst.get());
      for (auto s = src->GoTop(); s.ok() && !src->Eof(); s = src->Skip(1)) {
        if (!dst->AppendBlank().ok()) return Failed(target);
        for (int i = 0; i < src->FieldCount(); ++i) {
          const int j = dst->FieldIndex(src->Field(i).name);
          // Fields are matched by name and type, so carried fields the base lacks are dropped.
          if (j >= 0 && dst->Field(j).type == src->Field(i).type) (void)dst->Put(j, src->Get(i));
        }
        if (renumber) {
          const double nrd = runtime::Val(Trim(in.Text("NRD")));
          // E.g. NRD "123" becomes "10000123".
          out.Put("NRD", Value(runtime::Str(10000000 + nrd, 8)));
        }
      }
      // The work table is closed before the sub-step is marked, so a marked build is complete on
      // disk.
      if (!dst->Close().ok()) return Failed(target);
    }
    if (!c.journal.Mark(built)) return false;
    platform::stop_point(std::string("M_CLOSE:") + built);
  }
  if (Exists(work) && !Replace(work, target)) return Failed(target);
  return true;
}

bool DropCarriedCopy(Close& c, const char* carried) {
  (void)platform::delete_file(c.New(carried) + ".dbf");
  return true;
}

bool CopyP23(Close& c) {
  // Copied only when the new month had no p23 at start.
  if (!Exists(c.Old("p23")) || c.Existed("p23")) return true;
  if (CopyRecords(c.Old("p23"), c.New("p23_t")) < 0) return Failed(c.New("p23"));
  return Replace(c.New("p23_t"), c.New("p23"));
}

bool RollCash(Close& c) {
  double lk_wn = 0;
  if (Setting("J_TOCZ_KAS", "T") == "T") lk_wn = NEW_KASA(c.closed.Folder());
  // The balance is stored as text in the journal because CarryAccounts reads it in a later step,
  // possibly in a later run.
  return c.journal.SetValues({{"lk_wn", runtime::Str(lk_wn, 18, 2)}});
}

bool CarrySettlements(Close& c) {
  if (!Exists(c.Old("fa_N"))) return true;
  if (c.Existed("fa_N") && !KeepOldCopy(c.New("fa_n"))) return Failed(c.New("fa_N"));
  // The settlement rebuild's kept entry state belongs to the settlements
  // being replaced.
  for (const std::string& f : {settlement::EntrySettlementsFile(c.next.Folder()),
                               settlement::EntryTotalsFile(c.next.Folder())})
    (void)platform::delete_file(f);
  // Only in a January with PELCAR.TXT are SKL-party records with KTO other than "O" dropped.
  const bool pelcar = c.NewYear() && store::FILE_X("PELCAR.TXT");
  const std::string work = c.New("fa_n_t");
  if (CopyRecords(c.Old("fa_N"), work, [&](const RecordFields& r) {
        // Records with OBWN + OBMA equal to zero are not carried.
        if (r.Num("OBWN") + r.Num("OBMA") == 0) return false;
        const std::string odb = r.Text("ODB") + " ";
        if (pelcar && r.Text("KTO") != "O" && odb.starts_with("SKL") &&
            (odb[3] == ' ' || (odb[3] >= '0' && odb[3] <= '9')))
          return false;
        return true;
      }) < 0)
    return Failed(c.New("fa_N"));
  return Replace(work, c.New("fa_N")) || Failed(c.New("fa_N"));
}

bool CarryDictionary(Close& c) {
  const bool zer_nrd = Setting("J_ZER_NRD") == "T";
  // Rebuilt when the new dictionary did not exist, or when the new month has no headers and
  // J_ZER_NRD is off; otherwise the existing one is kept.
  if (c.Existed("slow") && !(CountRecords(c.New("dowod")) == 0 && !zer_nrd)) return true;
  const std::string work = c.New("slow_t");
  if (CopyRecords(c.Old("slow"), work) < 0) return Failed(c.New("slow"));
  const bool wz_kept = Setting("J_WZ_PRZEN") == "T";
  const bool zeruj1 = store::FILE_X("ZERUJ1.NRD");
  if (!ForEachRecord(work, [&](const RecordFields& r) {
        const std::string rd = r.Text("RD"), opis = r.Text("OPIS");
        bool reset = c.NewYear();
        // J_ZER_NRD resets all numbers except ZAM kinds, ZALICZKOWA descriptions, and WZ/WR kinds
        // when J_WZ_PRZEN is "T"; a January resets all of them.
        if (zer_nrd && !(wz_kept && (rd.starts_with("WZ") || rd == "WR ")) && !rd.starts_with("ZAM") &&
            opis.find("ZALICZKOWA ") == std::string::npos)
          reset = true;
        if (zeruj1 && opis.find("ZERUJ1.NRD") != std::string::npos) reset = true;
        if (reset) r.Put("NRD", Value(0.0));
      }))
    return Failed(c.New("slow"));
  // Outside January and without J_ZER_NRD, the old dictionary is also kept as slow_old.
  if (!c.NewYear() && !zer_nrd && CopyRecords(c.Old("slow"), c.New("slow_old")) < 0) return Failed(c.New("slow"));
  return Replace(work, c.New("slow")) || Failed(c.New("slow"));
}

bool CarryAccounts(Close& c) {
  if (!Exists(c.Old("pk"))) return true;
  const std::string work = c.New("pk_t");
  if (CopyRecords(c.Old("pk"), work) < 0) return Failed(c.New("pk"));
  const bool roll = Setting("J_TOCZ_KAS", "T") == "T";
  const double lk_wn = runtime::Val(c.journal.Value("lk_wn"));
  bool first = true;
  if (!ForEachRecord(work, [&](const RecordFields& r) {
        if (roll) {
          // With SK_WN in the table, every record opens with OBWN equal to its own SK_WN; without
          // it, only the first record gets lk_wn.
          const bool all = r.Has("SK_WN");
          if (all || first) {
            for (const char* f : {"BOWN", "BOMA", "OBNAWN", "OBNAMA", "OBMA"}) r.Put(f, Value(0.0));
            r.Put("OBWN", Value(all ? r.Num("SK_WN") : lk_wn));
          }
        } else {
          if (c.NewYear()) {
            // E.g. OBNAWN 100, OBWN 20, OBNAMA 30 and OBMA 10 give OBNAWN 80 and OBNAMA 0.
            r.Put("OBNAWN", Value(r.Num("OBNAWN") + r.Num("OBWN") - (r.Num("OBNAMA") + r.Num("OBMA"))));
            r.Put("OBNAMA", Value(0.0));
          } else {
            r.Put("OBNAWN", Value(r.Num("OBNAWN") + r.Num("OBWN")));
            r.Put("OBNAMA", Value(r.Num("OBNAMA") + r.Num("OBMA")));
          }
          r.Put("OBWN", Value(r.Num("POWN")));
          r.Put("OBMA", Value(r.Num("POMA")));
          r.Put("POWN", Value(0.0));
          r.Put("POMA", Value(0.0));
          r.Put("SK_WN", Value(0.0));
        }
        first = false;
      }))
    return Failed(c.New("pk"));
  return Replace(work, c.New("pk")) || Failed(c.New("pk"));
}

bool RecordNewPeriod(Close& c) {
  // HH is set back to the closed folder before BMR is written with the next period.
  SetVar("HH", Value(c.closed.Folder()));
  maintenance::KASUJ_AS_();
  return PutFirm([&](const RecordFields& f) { f.Put("BMR", Value(c.next.Bmr())); });
}

// The tables of the new period are open from here on; the firm table stays
// this station's alone.
bool OpenNewPeriod() {
  // Any INIT_DBF result other than kOpen fails the step.
  if (store::INIT_DBF() != store::InitDbfResult::kOpen) return false;
  runtime::WorkAreas::Global().Close(kFirmArea);
  return store::UseTable(kFirmArea, "firma", "firma", true).ok() || Failed("firma.dbf");
}

bool RebuildNewPeriod(Close& c) {
  SetVar("KOREKTA__AS", Value(false));
  for (int a = 2; a <= runtime::WorkAreas::kMaxArea; ++a) runtime::WorkAreas::Global().Close(a);
  if (!store::INIT_NTX("BEZ_INIT_DBF") || !store::INDEX_CONTRACTOR_LISTS()) return false;
  // Recount passes run only when the new item table existed before or J_WZ_PRZEN is "T".
  if (c.Existed("as") || Setting("J_WZ_PRZEN") == "T") {
    if (!OpenNewPeriod()) return false;
    return store::RunRecountPasses(store::RebuildRecountPasses());
  }
  return true;
}

bool RebuildSettlements(Close&) {
  if (!OpenNewPeriod()) return false;
  const bool ok = settlement::ZO_FN_KOR();
  SetVar("KOREKTA__AS", Value(false));
  return ok;
}

struct Step {
  const char* name;
  std::function<bool(Close&)> run;
};

// Order matters. Lines are copied before they are deleted, and stock is returned to the closed
// items from dow_wz before "items" copies them forward. "lines" merges dow_wz before it is
// dropped, and "cash" stores lk_wn before "accounts" reads it.
std::vector<Step> Steps() {
  return {
      {"start", RecordStartState},
      {"year_counters", ResetYearCounters},
      {"cop_dow", [](Close& c) { return !c.rule.Active() || CopyCarriedLines(c.rule, c.closed, c.next); }},
      {"dow_deleted", [](Close& c) { return !c.rule.Active() || DeleteCarriedLines(c.rule, c.closed); }},
      {"stock_returned",
       [](Close& c) { return !c.rule.Active() || ReturnCarriedStock(c.journal, c.closed, c.next); }},
      {"cop_dowod", [](Close& c) { return !c.rule.Active() || CopyCarriedHeaders(c.rule, c.closed, c.next); }},
      {"dowod_deleted", [](Close& c) { return !c.rule.Active() || DeleteCarriedHeaders(c.rule, c.closed); }},
      {"items", CarryItems},
      {"party_zo", [](Close& c) { return CarryParty(c, "zo"); }},
      {"party_zd", [](Close& c) { return CarryParty(c, "zd"); }},
      {"party_zp", [](Close& c) { return CarryParty(c, "zp"); }},
      {"party_zf", [](Close& c) { return CarryParty(c, "zf"); }},
      {"excise", CarryExciseCounter},
      {"lines", [](Close& c) { return MoveCarried(c, "dow", "dow_wz"); }},
      {"dow_wz_dropped", [](Close& c) { return DropCarriedCopy(c, "dow_wz"); }},
      {"p23", CopyP23},
      {"cash", RollCash},
      {"headers", [](Close& c) { return MoveCarried(c, "dowod", "dowod_wz"); }},
      {"dowod_wz_dropped", [](Close& c) { return DropCarriedCopy(c, "dowod_wz"); }},
      {"settlements", CarrySettlements},
      {"dictionary", CarryDictionary},
      {"accounts", CarryAccounts},
      {"period", RecordNewPeriod},
      {"rebuilt", RebuildNewPeriod},
      {"settled", RebuildSettlements},
  };
}

// Runs the steps not yet recorded as done, each recorded before the next.
bool RunSteps(Close& c, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (c.journal.Done(s.name)) continue;
    // The global HH is set for each step: the new folder for "rebuilt" and "settled", the closed
    // folder otherwise.
    if (std::string(s.name) == "settled" || std::string(s.name) == "rebuilt") SetVar("HH", Value(c.next.Folder()));
    else SetVar("HH", Value(c.closed.Folder()));
    if (!s.run(c)) return false;
    // A step is marked only after it succeeds, so a stop during a step reruns that whole step.
    if (!c.journal.Mark(s.name)) return Failed(c.journal.JournalFile());
    platform::stop_point(std::string("M_CLOSE:") + s.name);
  }
  return true;
}

// The close of a month whose marker and journal say it was stopped: the
// period being closed, or the new one when the close recorded it already.
bool FindUnfinished(const Period& current, Period* closed) {
  // Markers are checked oldest first and the first match wins.
  for (const Period& p : UnfinishedCloses()) {
    // A marker without a journal: the close stopped before its first step.
    CloseJournal j(p);
    const bool recorded = j.Load();
    const bool same = p.year == current.year && p.month == current.month;
    const Period n = p.Next();
    // Besides the current month itself, a close is resumed when its journal shows "period" done
    // and its next month equals the current HH.
    if (same || (recorded && j.Done("period") && n.year == current.year && n.month == current.month)) {
      *closed = p;
      return true;
    }
  }
  return false;
}

bool ConfirmClose(const Period& p) {
  const std::string hh = p.Folder();
  const runtime::Date last = runtime::Ctod(runtime::K_MIES_FK(hh));
  const platform::DateTime t = platform::now();
  const runtime::Date today = runtime::MakeDate(t.year, t.month, t.day);
  // Only days of the month are compared: last day 31 and today 20 gives the default "N" (31 ≥ 25),
  // while today 28 gives " ".
  const std::string def = last.day >= today.day + 5 ? "N" : " ";
  const std::string mm = hh.substr(3, 2), yy = hh.substr(0, 2);
  return ui::OKNO("CZY ZAMKNAC  " + ui::MIESIAC(mm, yy) + "  ?", def);
}

bool Archive() {
  // A non-empty HH_ARC blocks the close.
  if (Setting("HH_ARC").empty()) return false;
  ui::OKNO_("Praca w archiwum - blokada", 3.0);
  return true;
}

void RunAutoGg(const Period& p) {
  if (!store::FILE_X("AUTO_GG.TXT") || !runtime::HasRoutine("AUTO_GG")) return;
  const platform::DateTime t = platform::now();
  // Runs only when today falls in the period being closed.
  if (t.year % 100 != p.year || t.month != p.month) return;
  for (const char* mag : {"1", "3", "4", "5", "6", "7", "8", "9"}) {
    runtime::CallHook("AUTO_GG", {Value(std::string(mag))});
    runtime::CallHook("REP_DOW_WITH_D");
  }
}

}  // namespace

bool CREATE_M_NEW(const std::string& hh) {
  if (Archive()) return false;
  Period p;
  if (!Period::FromFolder(hh, &p)) return false;
  const Period n = p.Next();
  const std::string folder = n.Folder();
  (void)platform::make_folder(folder.substr(0, 2));
  if (!platform::make_folder(folder).ok()) return false;
  SetVar("HH_NEW", Value(folder));
  return true;
}

bool M_CLOSE(bool silent) {
  runtime::RoutineFrame frame("M_CLOSE");
  Period current;
  if (!Period::FromFolder(Setting("HH"), &current)) return false;
  Period closed = current;
  // Looked up before the archive check and the prompt, so a resumed close skips both the hooks and
  // the confirmation.
  const bool resuming = FindUnfinished(current, &closed);
  if (Archive()) return false;
  if (resuming) {
    ui::OKNO_("Koncze przerwane zamkniecie miesiaca " + closed.Bmr() + " (nowy okres " + closed.Next().Bmr() + ")",
              2.0);
  } else {
    RunAutoGg(closed);
    if (!silent && !ConfirmClose(closed)) return false;
  }
  (void)platform::copy_file("parametr.mem", "KONIEC.TXT");
  settlement::AloneInFirm firm;
  if (!firm.alone()) {
    ui::OKNO_("Wszyscy musza wyjsc z programu", 3.0);
    (void)platform::delete_file("KONIEC.TXT");
    return false;
  }
  ui::OKNO_("Zamykam biezacy miesiac", 1.0);
  // A resumed close runs silently, so the pruning question is not asked again.
  Close c{closed, closed.Next(), silent || resuming, CloseJournal(closed), {}};
  (void)platform::make_folder("ZAMKNIJ");
  // The marker is written only once, so a rerun keeps the settings copy made by the first run.
  if (!store::FILE_X(c.journal.MarkerFile())) (void)platform::copy_file("parametr.mem", c.journal.MarkerFile());
  (void)c.journal.Load();
  platform::stop_point("M_CLOSE:marker");
  if (!CREATE_M_NEW(closed.Folder())) return false;
  // Only before the first step must the new item table open exclusively.
  if (!c.journal.Done("start") && Exists(c.New("as"))) {
    auto held = OpenDbf(c.New("as"), true);
    if (!held) {
      ui::OKNO_("Wykonac DOWN na serverze", 2.0);
      (void)platform::delete_file("KONIEC.TXT");
      return false;
    }
  }
  // The close works on the table files themselves: the store's open
  // tables (all but the firm) are closed until the new period is opened.
  for (int a = 2; a <= runtime::WorkAreas::kMaxArea; ++a) runtime::WorkAreas::Global().Close(a);
  // The rule is rebuilt from the files on every run, including resumed ones.
  c.rule = LoadCarryRule(closed);
  if (!RunSteps(c, Steps())) {
    (void)platform::delete_file("KONIEC.TXT");
    return false;
  }
  maintenance::KASUJ_AS_();
  // The marker, journal and stock snapshot are removed only after every step has succeeded.
  c.journal.Remove();
  (void)platform::delete_file("KONIEC.TXT");
  return true;
}

bool M_CLOSE_FA_N() {
  runtime::RoutineFrame frame("M_CLOSE_FA_N");
  Period closed;
  if (!Period::FromFolder(Setting("HH"), &closed) || Archive()) return false;
  if (!ConfirmClose(closed)) return false;
  settlement::AloneInFirm firm;
  if (!firm.alone()) {
    ui::OKNO_("Wszyscy musza wyjsc z programu", 3.0);
    return false;
  }
  if (!CREATE_M_NEW(closed.Folder())) return false;
  // The journal is not loaded, so every step here runs; it is removed at the end whether the steps
  // succeeded or not.
  Close c{closed, closed.Next(), true, CloseJournal(closed), {}};
  // A reduced close into a month never opened would be undone by the next
  // rebuild: the new month's item table must exist.
  if (!Exists(c.New("as"))) {
    ui::OKNO_("Brak kartotek w " + c.next.Folder() + " - najpierw zamknij miesiac", 3.0);
    return false;
  }
  for (int a = 2; a <= runtime::WorkAreas::kMaxArea; ++a) runtime::WorkAreas::Global().Close(a);
  std::map<std::string, std::string> had;
  // The had_ values are recorded afresh on every run of this reduced close.
  for (const char* t : {"zo", "zd", "zp", "zf", "fa_N"}) had[std::string("had_") + t] = Exists(c.New(t)) ? "1" : "0";
  (void)c.journal.SetValues(had);
  const std::vector<Step> steps = {
      {"party_zo", [](Close& c) { return CarryParty(c, "zo"); }},
      {"party_zd", [](Close& c) { return CarryParty(c, "zd"); }},
      {"party_zp", [](Close& c) { return CarryParty(c, "zp"); }},
      {"party_zf", [](Close& c) { return CarryParty(c, "zf"); }},
      {"settlements", CarrySettlements},
      {"period", [](Close& c) { return PutFirm([&](const RecordFields& f) { f.Put("BMR", Value(c.next.Bmr())); }); }},
      {"rebuilt", [](Close&) {
         for (int a = 2; a <= runtime::WorkAreas::kMaxArea; ++a) runtime::WorkAreas::Global().Close(a);
         return store::INIT_NTX("BEZ_INIT_DBF") && store::INDEX_CONTRACTOR_LISTS();
       }},
      {"settled", RebuildSettlements},
  };
  const bool ok = RunSteps(c, steps);
  c.journal.Remove();
  return ok;
}

bool POMIN_WZ(const std::string& party, const std::string& number) {
  Period p;
  if (!Period::FromFolder(Setting("HH"), &p)) return false;
  // True when the note with this party and number would be carried out of the month in HH.
  return CarryRuleSelects(LoadCarryRule(p), party, number);
}

bool COP_DOW() {
  Period p;
  if (!Period::FromFolder(Setting("HH"), &p) || !CREATE_M_NEW(p.Folder())) return false;
  // Writes dow_wz for the next month without deleting anything from the closed one.
  return CopyCarriedLines(LoadCarryRule(p), p, p.Next());
}

bool COP_DOWOD() {
  Period p;
  if (!Period::FromFolder(Setting("HH"), &p) || !CREATE_M_NEW(p.Folder())) return false;
  return CopyCarriedHeaders(LoadCarryRule(p), p, p.Next());
}

void RegisterCloseRoutines() {
  using Args = std::vector<Value>;
  // Argument i as text, or empty when it is absent or not character.
  auto text = [](const Args& a, size_t i) { return i < a.size() && a[i].is_char() ? a[i].str() : std::string(); };
  runtime::RegisterRoutine("M_CLOSE", [](const Args& a) {
    // Silent when the first argument is logical true or the text ".T." or "T".
    const bool silent = !a.empty() && ((a[0].is_logical() && a[0].logical()) ||
                                       (a[0].is_char() && (Trim(a[0].str()) == ".T." || Trim(a[0].str()) == "T")));
    return Value(M_CLOSE(silent));
  });
  runtime::RegisterRoutine("M_CLOSE_FA_N", [](const Args&) { return Value(M_CLOSE_FA_N()); });
  runtime::RegisterRoutine("CREATE_M_NEW", [text](const Args& a) {
    // An empty or missing first argument falls back to the current HH.
    const std::string hh = text(a, 0).empty() ? Setting("HH") : text(a, 0);
    return Value(CREATE_M_NEW(hh));
  });
  runtime::RegisterRoutine("NEW_KASA", [](const Args&) { return Value(NEW_KASA(Setting("HH"))); });
  runtime::RegisterRoutine("POMIN_WZ", [text](const Args& a) { return Value(POMIN_WZ(text(a, 0), text(a, 1))); });
  runtime::RegisterRoutine("COP_DOW", [](const Args&) { return Value(COP_DOW()); });
  runtime::RegisterRoutine("COP_DOWOD", [](const Args&) { return Value(COP_DOWOD()); });
}

}  // namespace serwis::close
