// NEW_KASA: the cash balance carried into the new month. Every account's
// SK_WN is set afresh from its balances and the month's cash documents, so
// the roll can be run again with the same result.
#include <cmath>
#include <map>

#include "close/close_tables.h"
#include "close/month_close.h"
#include "platform/paths.h"
#include "runtime/variables.h"
#include "store/dbf_format.h"

namespace serwis::close {
namespace {

using maintenance::RecordFields;
using maintenance::Trim;
using maintenance::TrimLeft;
using runtime::Value;

// Field layout used both when pk is created and when it is rebuilt to gain SK_WN; all nine money
// fields are numeric 15.2.
std::vector<store::DbfField> AccountLayout() {
  std::vector<store::DbfField> f = {{"NRKON", 'C', 16, 0}, {"CZLON", 'N', 1, 0},  {"POZIOM", 'N', 1, 0},
                                     {"NAZWA", 'C', 32, 0}, {"KONTYP", 'N', 1, 0}, {"MAJWYN", 'C', 1, 0}};
  for (const char* n : {"BOWN", "BOMA", "OBNAWN", "OBNAMA", "OBWN", "OBMA", "POWN", "POMA", "SK_WN"})
    f.push_back({n, 'N', 15, 2});
  return f;
}

// The account table gets SK_WN: re-created with the layout above under a
// work name, refilled and renamed over.
bool EnsureCashField(const std::string& pk) {
  if (!Exists(pk)) {
    return store::DbfTable::Create(Dbf(pk), AccountLayout()).ok();
  }
  {
    auto t = OpenDbf(pk, false);
    if (!t) return false;
    // A table that already has SK_WN is left alone; the inner scope closes this handle before the
    // exclusive opens below.
    if (t->FieldIndex("SK_WN") >= 0) return true;
  }
  const std::string work = pk + "_k";
  if (!store::DbfTable::Create(Dbf(work), AccountLayout()).ok()) return false;
  auto src = OpenDbf(pk, true);
  auto dst = OpenDbf(work, true);
  if (!src || !dst) return false;
  for (auto s = src->GoTop(); s.ok() && !src->Eof(); s = src->Skip(1)) {
    if (!dst->AppendBlank().ok()) return false;
    for (int i = 0; i < src->FieldCount(); ++i) {
      const int j = dst->FieldIndex(src->Field(i).name);
      // Fields are matched by name, and a value is copied only when the types agree; fields
      // missing from the layout are dropped.
      if (j >= 0 && dst->Field(j).type == src->Field(i).type) (void)dst->Put(j, src->Get(i));
    }
  }
  (void)dst->Close();
  (void)src->Close();
  return Replace(work, pk);
}

// Sum of each debit/credit pair's difference, e.g. BOWN 100 and BOMA 30 with the rest zero gives
// 70.
double Balance(const RecordFields& a) {
  return a.Num("BOWN") - a.Num("BOMA") + a.Num("OBNAWN") - a.Num("OBNAMA") + a.Num("OBWN") - a.Num("OBMA") +
         a.Num("POWN") - a.Num("POMA");
}

bool Skipped(const std::string& rd) {
  const Value* v = runtime::Variables::Global().Find("M_RD_POMIN");
  const std::string list = v != nullptr && v->is_char() ? v->str() : std::string();
  // A blank RD is never skipped; otherwise any substring match in M_RD_POMIN skips the document.
  return !Trim(rd).empty() && list.find(Trim(rd)) != std::string::npos;
}

}  // namespace

// Every account's SK_WN is first set to its own Balance; each qualifying cash document then adds
// its cash to account "100" and to a per-operator account. The result is account 100's starting
// balance plus issues minus receipts.
double NEW_KASA(const std::string& hh) {
  const std::string pk = hh + "\\pk";
  if (!EnsureCashField(pk)) return 0;
  auto accounts = OpenDbf(pk, true);
  if (!accounts) return 0;
  RecordFields a(accounts.get());
  double start = 0;
  std::map<std::string, uint32_t> by_number;
  for (auto s = accounts->GoTop(); s.ok() && !accounts->Eof(); s = accounts->Skip(1)) {
    std::string nr = TrimLeft(a.Text("NRKON"));
    // A blank account number is stored and treated as "100".
    if (Trim(nr).empty()) nr = "100";
    a.Put("NRKON", Value(nr));
    a.Put("SK_WN", Value(Balance(a)));
    if (Trim(nr) == "100") start = Balance(a);
    // Keys are trimmed numbers; when numbers repeat, the last record wins both here and in start.
    by_number[Trim(nr)] = accounts->RecNo();
  }
  // An empty table gets an account 100 so the additions below have a target.
  if (by_number.empty()) {
    (void)accounts->AppendBlank();
    a.Put("NRKON", Value(std::string("100")));
    by_number["100"] = accounts->RecNo();
  }
  // Positions on the account, appending it when missing, and adds the amount to its SK_WN.
  auto add_to = [&](const std::string& nr, double amount) {
    auto it = by_number.find(nr);
    if (it == by_number.end()) {
      (void)accounts->AppendBlank();
      a.Put("NRKON", Value(nr));
      by_number[nr] = accounts->RecNo();
    } else {
      (void)accounts->GoTo(it->second);
    }
    a.Put("SK_WN", Value(a.Num("SK_WN") + amount));
  };
  double issues = 0, receipts = 0;
  auto headers = OpenDbf(hh + "\\dowod", false);
  if (headers) {
    RecordFields h(headers.get());
    const bool notes = h.Has("B100");
    for (auto s = headers->GoTop(); s.ok() && !headers->Eof(); s = headers->Skip(1)) {
      if (Skipped(h.Text("RD"))) continue;
      const std::string spz = h.Text("SPZ"), rp = h.Text("R_P"), sz = h.Text("S_Z");
      // Documents with MAG "0" count only when SPZ is "G".
      if (h.Text("MAG") == "0" && spz != "G") continue;
      const std::string waluta = Trim(h.Text("WALUTA"));
      // Only a blank currency or one starting with "PL" counts.
      if (!waluta.empty() && !waluta.starts_with("PL")) continue;
      const double kwota = h.Num("KWOTA");
      double cash = 0;
      if (rp == "R" || (rp == "K" && sz == "S")) {
        issues += kwota;
        double paid_in_notes = 0;
        if (notes)
          paid_in_notes = 100 * h.Num("B100") + 50 * h.Num("B50") + 20 * h.Num("B20") + 10 * h.Num("B10") +
                          5 * h.Num("B05");
        if (spz == "G") issues -= paid_in_notes;
        // Example: KWOTA 180 with one B100 and one B50 gives cash 30; with SPZ "G" issues also
        // grow by only 30 (180 − 150).
        cash = kwota - paid_in_notes;
      } else if (rp == "P" || (rp == "K" && sz == "Z")) {
        receipts += kwota;
        cash = -kwota;
      }
      // Amounts under half a cent are skipped, which includes every document whose R_P/S_Z matched
      // neither branch.
      if (std::fabs(cash) < 0.005) continue;
      add_to("100", cash);
      // The per-operator account key is char(254), then the trimmed OPERATOR, then "100".
      add_to(std::string(1, char(254)) + Trim(h.Text("OPERATOR")) + "100", cash);
    }
  }
  (void)accounts->Close();
  return start + issues - receipts;
}

}  // namespace serwis::close
