#include "startup/routine_registry.h"

#include <set>
#include <sstream>
#include <string>

#include "close/month_close.h"
#include "export/export_routines.h"
#include "formats/config.h"
#include "jpk/jpk_vat.h"
#include "maintenance/maintenance_routines.h"
#include "production/production_routines.h"
#include "repair/repair_jobs.h"
#include "settlement/settlement_routines.h"
#include "ui/print/pdf_zorena.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/printer.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"
#include "startup/command_line.h"
#include "till/till_routines.h"
#include "startup/entry.h"
#include "store/net_routines.h"
#include "startup/settings_steps.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"
#include "ui/print/print_routines.h"
#include "ui/print/report_routines.h"

namespace serwis::startup {
namespace {

// The PDF writer's questions and notices on the program's screen.
class ScreenPdfDialog : public ui::PdfScreen {
 public:
  ScreenPdfDialog() : saved_(platform::screen().save(0, 0, 24, 79)) {}

  std::string AskName(const std::string& proposal) override {
    auto& scr = platform::screen();
    scr.box(9, 10, 11, 69, platform::BoxStyle::Single, scr.colour().standard, true);
    runtime::Value name((proposal + std::string(30, ' ')).substr(0, 30));
    if (!ui::Prompt(10, 12, "nazwa pliku PDF: ", &name)) return "";  // typed case kept
    return name.str();
  }
  void Notice(const std::string& text, int seconds) override { ui::OKNO_(text, seconds); }
  void Restore() override { platform::screen().restore(saved_); }

 private:
  platform::SavedRegion saved_;
};

void RegisterPdfWriter() {
  runtime::RegisterRoutine("PDF_ZORENA", [](const std::vector<runtime::Value>& args) {
    ScreenPdfDialog dialog;
    return runtime::Value(ui::PDF_ZORENA(args, ui::PdfCaller::kOther, dialog));
  });
}

// The message windows, for code that reaches them by name.
void RegisterMessageWindows() {
  runtime::RegisterRoutine("_OKNO_", [](const std::vector<runtime::Value>& args) {
    std::string text = !args.empty() && args[0].is_char() ? args[0].str() : "";
    if (args.size() < 2 || args[1].is_nil()) return runtime::Value(ui::OKNO_(text));
    if (args[1].is_num()) return runtime::Value(ui::OKNO_(text, args[1].num()));
    return runtime::Value(ui::OKNO_(text, args[1].is_char() ? args[1].str() : "..."));
  });
  runtime::RegisterRoutine("OKNO", [](const std::vector<runtime::Value>& args) {
    auto text = [&](size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : ""; };
    if (args.size() >= 3) return runtime::Value(ui::OKNO(text(0), text(1), text(2)));
    return runtime::Value(ui::OKNO(text(0), text(1)));
  });
}

// The configuration store's diagnostic job, and its stop on a setting name
// that it does not know, shown in a message window where the full-screen
// terminal cannot hide it.
void RegisterConfigurationStore() {
  runtime::RegisterRoutine("TEST", [](const std::vector<runtime::Value>&) {
    std::ostringstream report;
    formats::TEST(report);
    std::istringstream lines(report.str());
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      runtime::PrinterChannel::Global().Line(line);
    }
    return runtime::Value(true);
  });
  formats::SetUnknownSettingHandler([](const std::string& name) {
    ui::OKNO_("Testerze sprawdz parametr " + name, 0);
    runtime::WorkAreas::Global().CloseAll();
    throw ProgramEnd{exit_code::kRuntimeError};
  });
}

// A routine that the start-up, the store opening or the sign-out runs as a
// step by name and that this program does not hold is written to
// "error.log", once a run, with the routine whose step it was.
void ReportMissingHooks() {
  runtime::SetMissingRoutineReport([](const std::string& name) {
    static std::set<std::string> reported;
    if (!reported.insert(name).second) return;
    runtime::AppendErrorLog("Brak procedury " + name + " - krok pominiety", runtime::CurrentRoutine());
  });
}

}  // namespace

void RegisterAllRoutines() {
  RegisterMessageWindows();
  // The store reports opening progress and short notices through the
  // program's message windows.
  store::SetStoreNotices({[](std::string_view text) { ui::OKNO_PROGRESS(text); },
                          [](std::string_view text) { ui::OKNO_(text); }});
  // A file refused for a link that leaves the data folder is named.
  platform::set_link_refusal_notice([](const std::string& file) {
    ui::OKNO_("Plik " + file + " - dowiazanie poza folder danych", 3.0);
  });
  ui::RegisterReportRoutines();
  ui::RegisterPrintRoutines();
  RegisterPdfWriter();
  export_::RegisterExportRoutines();
  jpk::RegisterJpkRoutines();
  // AWARIA$ has closed every table; the run ends there, as a refused job.
  maintenance::RegisterMaintenanceRoutines([] { throw ProgramEnd{exit_code::kRefused}; });
  repair::RegisterRepairRoutines();
  settlement::RegisterSettlementRoutines();
  production::RegisterProductionRoutines();
  till::RegisterTillRoutines();
  close::RegisterCloseRoutines();
  RegisterStoreRoutines();
  RegisterConfigurationStore();
  ReportMissingHooks();
}

}  // namespace serwis::startup
