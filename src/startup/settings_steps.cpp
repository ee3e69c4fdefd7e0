#include "startup/settings_steps.h"

#include <string>
#include <vector>

#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "startup/command_line.h"
#include "startup/entry.h"
#include "startup/sign_in.h"
#include "opening/stock_duplicates.h"
#include "opening/init_dbf.h"
#include "opening/table_steps.h"
#include "opening/init_ntx.h"
#include "store/mem_file.h"
#include "store/net_routines.h"

namespace serwis::startup {
namespace {

using runtime::Value;
namespace sd = store::init_dbf;

void Save() { (void)store::SaveSettings(); }

void Set(const char* name, Value value) { sd::SetRunVar(name, std::move(value)); }

// The period folder of the firm record open in work area 1 ("" when none).
std::string FirmPeriod() {
  runtime::Table* firm = runtime::WorkAreas::Global().TableAt(1);
  if (firm == nullptr) return {};
  (void)firm->GoTop();
  const int bmr = firm->FieldIndex("BMR");
  const std::string text = bmr >= 0 ? firm->Get(bmr).str() : std::string();
  return text.size() >= 5 ? text.substr(3, 2) + "\\" + text.substr(0, 2) : std::string();
}

// The exit code of a run that the opening ended itself: the hand-held export
// ends there when it is done; otherwise the opening could not go on ("Musisz
// zaczekac").
int OpeningEndCode() {
  return runtime::UpperName(sd::TextVar("WWW")).starts_with("888") ? exit_code::kDone : exit_code::kNotStarted;
}

bool Rebuild(std::string_view mode) {
  bool ended = false;
  const bool done = store::INIT_NTX(mode, &ended);
  if (ended) throw ProgramEnd{OpeningEndCode()};
  return done;
}

// A hook that belongs to no job of this program: it is reached with the
// store open, touches nothing and reports success.
void RegisterHarmless(const char* name) {
  runtime::RegisterRoutine(name, [](const std::vector<Value>&) { return Value(true); });
}

}  // namespace

// Settings the jobs read that the start-up does not declare among its 149:
// a settings file that holds them keeps its value, others get the default
// that a fresh installation needs (sales move stock).
static void DeclareJobSettingDefaults() {
  runtime::Variables::Global().DeclarePublic("J_FVZMIENI", Value("T"));
  runtime::Variables::Global().DeclarePublic("J_WZ_PRZEN", Value("N"));
}

void LoadStartupSettings() {
  // 7. The shared settings file, created with the defaults on a first run.
  if (store::FILE_X("parametr.mem")) {
    // A file that stays unreadable is never saved over; an unattended run
    // (the failure is in error.log) has no settings to work with and ends.
    if (!store::LoadSettings().ok() && runtime::RequestedExitCode() != 0) throw ProgramEnd{1};
    if (sd::TextVar("WWW").starts_with("3") && sd::NumVar("STACJA") == 1 &&
        !sd::TextVar("J_DF_NAZWA").starts_with("PANDEX")) {
      Set("J_I3", Value("3"));
      Save();
    }
  } else {
    Save();
  }
  // 8. A file that never had VAT rates gets the current ones.
  if (sd::TextVar("J_PTUA").starts_with("--")) {
    Set("J_PTUA", Value("23"));
    Set("J_PTUB", Value(" 8"));
    Set("J_PTUC", Value(" 0"));
    Set("J_PTUD", Value(" 5"));
    Set("J_PTUE", Value(" 0"));
    Set("J_PTUF", Value(" 0"));
    Set("J_PTUZ", Value("ZW"));
    Save();
  }
  // 9. Forced for this run, not saved.
  Set("J_RABAT_ZB", Value("N"));
  Set("J_ZAOKRAGL", Value("N"));
  Set("J_NODB1", Value("N"));
  Set("J_ZAKUPU", Value("T"));
  Set("PODSTAWA_CENA0", Value(true));
  Set("DOW_BLOKUJ", Value(false));
  if (sd::TextVar("J_WALUTA").starts_with("N")) Set("JEST_WALUTA", Value("N"));
  Set("J_PTUZ", Value("ZW"));
  Set("M_SPZ", Value(sd::TextVar("J_SPZ")));
  DeclareJobSettingDefaults();
}

bool OpenStore(bool rebuild) {
  // A period without a stock table (the first run in an empty folder, or a
  // period folder removed) cannot be opened; the rebuild finds or makes it.
  const std::string period = FirmPeriod();
  if (rebuild || period.empty() || !store::FILE_X(period + "\\as.dbf")) return Rebuild({});
  switch (store::INIT_DBF()) {
    case store::InitDbfResult::kOpen: return true;
    case store::InitDbfResult::kFailed: return false;
    case store::InitDbfResult::kEndProgram: throw ProgramEnd{OpeningEndCode()};
  }
  return false;
}

void InstallStoreSteps() {
  StoreSteps& steps = InstalledStoreSteps();
  steps.load_settings = LoadStartupSettings;
  steps.sign_in = [] { return IN_NET(true); };
  steps.open_store = OpenStore;
  steps.sign_out = [] { (void)OUT_NET(); };
}

void RegisterStoreRoutines() {
  RegisterSignInRoutines();
  runtime::RegisterRoutine("INIT_NTX", [](const std::vector<Value>& args) {
    const std::string mode = !args.empty() && args[0].is_char() ? args[0].str() : "";
    return Value(Rebuild(mode));
  });
  runtime::RegisterRoutine("INIT_DBF", [](const std::vector<Value>& args) {
    const std::string period = !args.empty() && args[0].is_char() ? args[0].str() : "";
    switch (store::INIT_DBF(period)) {
      case store::InitDbfResult::kOpen: return Value(true);
      case store::InitDbfResult::kFailed: return Value(false);
      case store::InitDbfResult::kEndProgram: throw ProgramEnd{OpeningEndCode()};
    }
    return Value(false);
  });
  runtime::RegisterRoutine("AS_DUBLOWANE", [](const std::vector<Value>&) { return Value(store::AS_DUBLOWANE()); });
  for (const char* name : {"WZ_WEDAK", "RR_KROWA", "INIT_DBF_AKC", "OTB_RWZ_N", "HELVAN_ZAM", "MIESIAC_WAL",
                           "UZGODNIJ_FA_N", "GAZETKA1"})
    RegisterHarmless(name);
}

}  // namespace serwis::startup
