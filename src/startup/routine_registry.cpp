#include "startup/routine_registry.h"

#include <string>

#include "export/export_routines.h"
#include "formats/pdf_zorena.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "store/net_routines.h"
#include "startup/settings_steps.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"
#include "ui/print_routines.h"
#include "ui/report_routines.h"

namespace serwis::startup {
namespace {

// The PDF writer's questions and notices on the program's screen.
class ScreenPdfDialog : public formats::PdfScreen {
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
    return runtime::Value(formats::PDF_ZORENA(args, formats::PdfCaller::kOther, dialog));
  });
}

// The message windows, for code that reaches them by name (the store's
// opening steps report through _OKNO_).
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

}  // namespace

void RegisterAllRoutines() {
  RegisterMessageWindows();
  // The store reports opening progress and short notices through the
  // program's message windows.
  store::SetStoreNotices({[](std::string_view text) { ui::OKNO_PROGRESS(text); },
                          [](std::string_view text) { ui::OKNO_(text); }});
  ui::RegisterReportRoutines();
  ui::RegisterPrintRoutines();
  RegisterPdfWriter();
  export_::RegisterExportRoutines();
  RegisterStoreRoutines();
}

}  // namespace serwis::startup
