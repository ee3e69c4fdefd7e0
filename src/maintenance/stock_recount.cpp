// KOREKTA_AS: the recount's entry state (the firm held alone when it runs on
// its own, the tables it writes held, the balances prepared once per pass
// sequence) and its steps in the order of the algorithm.
#include "maintenance/stock_recount.h"

#include <vector>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "opening/recount_entry.h"
#include "opening/table_steps.h"
#include "platform/paths.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "store/net_routines.h"

namespace serwis::maintenance {
namespace {

using namespace recount;
using runtime::Value;
namespace sd = store::init_dbf;

constexpr double kTableLockWait = 10;

// The tables the recount works on, as the caller left them: a table the
// caller has open is locked whole for the run; one it left closed (the
// rebuild closes every table) is opened here, exclusively when it is
// written, and closed again at the end.
class TablesHeld {
 public:
  ~TablesHeld() {
    auto& areas = runtime::WorkAreas::Global();
    for (int area : locked_) {
      (void)areas.Select(area);
      store::UNLOCK();
    }
    for (int area : opened_) areas.Close(area);
    if (firm_taken_) {
      areas.Close(kFirmArea);
      (void)sd::OpenInArea(kFirmArea, "firma", "firma", false, 5);
    }
    (void)areas.Select(current_);
  }

  // The firm table exclusively: the test that no other station works.
  bool Alone() {
    store::DbfTable* firm = store::DbfAt(kFirmArea);
    if (firm != nullptr && firm->exclusive()) return true;
    auto& areas = runtime::WorkAreas::Global();
    areas.Close(kFirmArea);
    if (sd::OpenInArea(kFirmArea, "firma", "firma", true, 1).ok()) {
      firm_taken_ = true;
      return true;
    }
    (void)sd::OpenInArea(kFirmArea, "firma", "firma", false, 5);
    return false;
  }

  bool Written(const char* table, int area) {
    if (store::DbfAt(area) == nullptr) return Open(table, area, true);
    (void)runtime::WorkAreas::Global().Select(area);
    if (!store::DbfAt(area)->exclusive() && !store::FIL_LOCK(kTableLockWait)) return false;
    locked_.push_back(area);
    return true;
  }

  bool Read(const char* table, int area) { return store::DbfAt(area) != nullptr || Open(table, area, false); }

 private:
  bool Open(const char* table, int area, bool exclusive) {
    if (!store::OpenPeriodTable(table, exclusive)) return false;
    opened_.push_back(area);
    return true;
  }

  int current_ = runtime::WorkAreas::Global().Current();
  bool firm_taken_ = false;
  std::vector<int> locked_, opened_;
};

bool TakeTables(TablesHeld& held) {
  const std::pair<const char*, int> written[] = {{"as", kStockArea}, {"dow", kLinesArea}, {"dowod", kHeadersArea}};
  for (auto [table, area] : written)
    if (!held.Written(table, area)) {
      Notice("Plik " + Var("HH") + "\\" + table + " niedostepny", 2);
      return false;
    }
  if (!held.Read("slow", kKindsArea)) {
    Notice("Plik " + Var("HH") + "\\slow niedostepny", 2);
    return false;
  }
  // The party lists name a re-created header's party; a missing list
  // leaves the name blank.
  const std::pair<const char*, int> parties[] = {{"zo", kCustomerArea}, {"zd", 103}, {"zp", 104}, {"zf", 203}};
  for (auto [table, area] : parties) (void)held.Read(table, area);
  return true;
}

void Bind(Recount& r) {
  auto& areas = runtime::WorkAreas::Global();
  r.firm = Fields(areas.TableAt(kFirmArea));
  r.as = Fields(areas.TableAt(kStockArea));
  r.dow = Fields(areas.TableAt(kLinesArea));
  r.dowod = Fields(areas.TableAt(kHeadersArea));
  r.slow = Fields(areas.TableAt(kKindsArea));
  r.li.Resolve(r.dow);
  r.ii.Resolve(r.as);
  r.hh = Var("HH");
  r.year = r.hh.size() >= 5 ? 2000 + std::atoi(r.hh.substr(0, 2).c_str()) : 0;
  if (r.hh.size() >= 5 && r.hh[0] == '9') r.year -= 100;
  r.month = r.hh.size() >= 5 ? std::atoi(r.hh.substr(3, 2).c_str()) : 0;
  for (int area : {kStockArea, kHeadersArea, kKindsArea}) (void)areas.TableAt(area)->SetOrder(1);
}

// Products are marked in the stock (subgroup "W") only where the firm asks
// for it ("RTP_W.TXT"), keeps norms with their index and the stock table
// has the subgroup field.
bool ProductsMarked(const Recount& r) {
  return store::FILE_X("RTP_W.TXT") && store::FILE_X("NOR.DBF") && store::FILE_X("NOR.NTX") &&
         r.as.Of("PODGRUPA") >= 0;
}

// The balances the pass sequence starts from: items from the opening
// balance, header totals zeroed, the production items cleared.
void PrepareBalances(const Recount& r) {
  Progress("BO miesiaca na as");
  store::PrepareStockBalances(*store::DbfAt(kStockArea), store::KeepCostAtOpening(r.hh));
  store::ZeroHeaderTotals(*store::DbfAt(kHeadersArea));
  if (ProductsMarked(r) && runtime::HasRoutine("ZROB_RTP_W")) (void)runtime::CallByName("ZROB_RTP_W", {});
}

// The lines' own orders after a pass read in the temporary order.
void RestoreLineOrders(const Recount& r) {
  if (r.mode != "T" || r.order == 0) return;
  store::DbfTable* dow = store::DbfAt(kLinesArea);
  dow->CloseIndexes();
  for (int n = 1; n <= 3; ++n) (void)dow->OpenIndex(sd::IndexPath(r.hh + "\\dow" + std::to_string(n)));
  (void)platform::delete_file(r.hh + "\\dow4.ntx");
}

bool Run(Recount& r) {
  const store::RecountSequenceState& sequence = store::CurrentRecountSequence();
  r.first_pass = !sequence.open || sequence.pass == 0;
  r.last_pass = !sequence.open || sequence.pass + 1 >= sequence.passes;
  TablesHeld held;
  if (!sequence.open && !held.Alone()) {
    Notice("Wszyscy musza wyjsc z programu", 3);
    return false;
  }
  if (!TakeTables(held)) return false;
  Bind(r);
  DecideSwitches(r);
  if (r.first_pass) PrepareBalances(r);
  Start(r);             // 1
  CleanItems(r);        // 2
  MergeKeptCopy(r);     // 3
  LinkDeliveryNotes(r);
  if (!ChooseLineOrder(r)) {  // 4
    End(r);
    return false;
  }
  MainPass(r);          // 5
  RestoreLineOrders(r);
  HeaderPass(r);        // 6
  if (r.last_pass) RebuildToOpeningBalance(r);
  ValueBasedCost(r);    // 7
  End(r);               // 8
  if (r.skipped > 0) {
    Report("Reorganizacja niepelna: pominieto " + std::to_string(r.skipped) + " pozycji");
    return false;
  }
  return true;
}

bool RunPass(bool second, bool with_arguments, const std::string& kinds, bool exclude) {
  runtime::RoutineFrame frame(second ? "KOREKTA_AS2" : "KOREKTA_AS");
  recount::Recount r;
  r.second = second;
  r.with_arguments = with_arguments;
  r.kinds = kinds;
  r.exclude = exclude;
  return Run(r);
}

std::string TextArg(const std::vector<Value>& a, size_t i) {
  return i < a.size() && a[i].is_char() ? a[i].str() : std::string();
}
bool LogicalArg(const std::vector<Value>& a, size_t i) {
  return i < a.size() && a[i].is_logical() && a[i].logical();
}

}  // namespace

bool KOREKTA_AS(bool with_arguments, const std::string& kinds, bool exclude) {
  if (Var("J_ODCH") == "T") return KOREKTA_AS2(with_arguments, kinds, exclude);
  return RunPass(false, with_arguments, kinds, exclude);
}

bool KOREKTA_AS2(bool with_arguments, const std::string& kinds, bool exclude) {
  return RunPass(true, with_arguments, kinds, exclude);
}

void RegisterStockRecountRoutines() {
  using runtime::RegisterRoutine;
  using Args = std::vector<Value>;
  RegisterRoutine("KOREKTA_AS", [](const Args& a) {
    return Value(KOREKTA_AS(!a.empty() && a[0].is_char(), TextArg(a, 0), LogicalArg(a, 1)));
  });
  RegisterRoutine("KOREKTA_AS2", [](const Args& a) {
    return Value(KOREKTA_AS2(!a.empty() && a[0].is_char(), TextArg(a, 0), LogicalArg(a, 1)));
  });
  RegisterRoutine("SKOK", [](const Args& a) { return Value(SKOK(TextArg(a, 0))); });
  RegisterRoutine("DROSEL_SD", [](const Args&) {
    DROSEL_SD();
    return Value(true);
  });
  RegisterRoutine("RD_CENA0", [](const Args& a) {
    RD_CENA0(TextArg(a, 0));
    return Value(true);
  });
  RegisterRoutine("IS_VIEW", [](const Args& a) {
    auto num = [&](size_t i) { return i < a.size() && a[i].is_num() ? a[i].num() : 0.0; };
    IS_VIEW(TextArg(a, 0), int(num(1)), long(num(2)), TextArg(a, 3), TextArg(a, 4), num(5));
    return Value(true);
  });
}

}  // namespace serwis::maintenance
