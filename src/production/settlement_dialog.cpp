// ROZLICZ: the settlement's settings file, its form and its menu.
#include "platform/clock.h"
#include "platform/screen.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/settlement.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/mem_file.h"
#include "store/net_routines.h"
#include "ui/entry_form.h"
#include "ui/menu.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using runtime::Value;

// The proposed range: the open month from its first day to today, or to
// its last day when today lies outside it.
void ProposeRange(SettlementOptions& o) {
  // HH names the open month, and P_MIES and K_MIES_FK give its first and last day as text.
  // Example: with March open and today 10 April, today lies outside, so the range is 1 to 31
  // March; with today 10 March it ends on 10 March.
  const std::string hh = TextVar("HH");
  o.from = runtime::Ctod(runtime::P_MIES(hh));
  const runtime::Date last = runtime::Ctod(runtime::K_MIES_FK(hh));
  const runtime::Date today = runtime::dvar("M_DATA");
  o.to = today >= o.from && today <= last ? today : last;
}

bool AskOptions(SettlementOptions& o) {
  auto& scr = platform::screen();
  scr.clear();
  scr.put(2, 27, "ROZLICZENIE TECHNOLOGICZNE", scr.colour().enhanced);
  // The basis starts from the saved JJ_P_S rather than from the options, and falls back to "2"
  // when the saved value is neither "1" nor "2".
  Value from(o.from), to(o.to), basis(TextVar("JJ_P_S")), mag(o.mag), indeks(o.indeks);
  if (!basis.is_char() || (basis.str() != "1" && basis.str() != "2")) basis = Value("2");
  ui::Form form;
  form.Say(5, 5, "Rozliczyc produkcje za okres od");
  form.Get(5, 38, &from);
  form.Say(5, 49, "-");
  form.Get(5, 51, &to);
  scr.box(7, 5, 12, 60, platform::BoxStyle::Single, scr.colour().standard, true);
  form.Say(8, 7, "Rozliczac mozna na podstawie :");
  form.Say(9, 7, "   1. dowodow przyjecia PW");
  form.Say(10, 7, "   2. dowodow sprzedazy FV,RU,SD itp.");
  form.Say(11, 7, "Wybieram wariant          [ 1 / 2 ] :");
  // The valid clause keeps the cursor in the basis field until 1 or 2 is typed.
  form.Get(11, 46, &basis, "9").Valid([](Value& v) {
    return v.str() == "1" || v.str() == "2" ? ui::Verdict::kAccept : ui::Verdict::kRefuse;
  });
  form.Say(14, 5, "Wybrac wyrob do rozliczenia, mag =");
  form.Get(14, 40, &mag, "!");
  form.Say(14, 43, "indeks =");
  form.Get(14, 52, &indeks, "@!");
  // Read returns false on Esc, and the options and JJ_P_S are then left as they were.
  if (!form.Read()) return false;
  o.from = from.date();
  o.to = to.date();
  o.basis = basis.str();
  // Mag and indeks are padded to 1 and 8 characters, so mag+indeks compares with the 9-character
  // product keys; a blank indeks means all products.
  o.mag = PadRight(mag.str(), 1);
  o.indeks = PadRight(indeks.str(), 8);
  SetVar("JJ_P_S", Value(o.basis));
  return true;
}

// Scans from the top and stops at the first non-zero value, leaving the record pointer there or at
// end of file.
bool AnyNonZero(int area, const char* field) {
  runtime::Table* t = TableIn(area);
  RecordFields r(t);
  for (runtime::Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1))
    if (r.Num(field) != 0) return true;
  return false;
}

// The report body writes to the printer channel, and VIEW_DRUK takes it into the station's print
// file and shows it; the menu ignores the result.
bool Report(const char* name, void (*body)()) {
  return ui::VIEW_DRUK(name, [body] { body(); }, "rob\\wydruk" + Station2() + ".prn");
}

bool IssueDocument() {
  if (!AnyNonZero(kMaterialArea, "ZUZYCIE")) {
    ui::OKNO_("BRAK ZUZYCIA", 3.0);
    return true;
  }
  // The proposal is N; answering no counts as complete, so only a refused or incomplete posting
  // gives false.
  return !ui::OKNO("ZROBIC RT ?", "N") || ROZLICZENIE();
}

bool ReceiptDocument() {
  if (!AnyNonZero(kPeriodProductArea, "ILOSC")) {
    ui::OKNO_("BRAK SPRZEDAZY", 3.0);
    return true;
  }
  return !ui::OKNO("ZROBIC PW ?", "N") || PRZYJECIE();
}

bool RunMenu(const std::string& basis) {
  // Complete turns false once any document attempt fails and stays false for the rest of the menu;
  // Esc returns it.
  bool complete = true;
  int choice = 1;
  for (;;) {
    ui::Menu menu;
    // Basis 1 has three items. Basis 2 has the margin report and two documents under a caption,
    // and the caption is not counted, so a) and b) come back as choices 4 and 5.
    menu.Box(8, 15, basis == "1" ? 12 : 15, 62);
    menu.Item(9, 17, "1. Arkusz rozliczenia technologicznego     ");
    menu.Item(10, 17, "2. Zbiorcze zuzycie surowcow               ");
    if (basis == "1") {
      menu.Item(11, 17, "3. Rozliczenie technologiczne ( dowod RT ) ");
    } else {
      menu.Item(11, 17, "3. Marza                                   ");
      menu.Caption(12, 17, "4. Rozliczenie technologiczne              ");
      menu.Item(13, 17, "   a) wygenerowanie dowodu PW              ");
      menu.Item(14, 17, "   b) wygenerowanie dowodu RT  /RW/        ");
    }
    // The last choice is passed back in each time the menu is rebuilt.
    choice = menu.Choose(choice);
    switch (choice) {
      case 0: return complete;
      case 1: Report("ARKUSZ", ARKUSZ); break;
      case 2: Report("SUROWCE", SUROWCE); break;
      case 3:
        if (basis == "1") complete = IssueDocument() && complete;
        else Report("ZYSK", ZYSK);
        break;
      case 4: complete = ReceiptDocument() && complete; break;
      case 5: complete = IssueDocument() && complete; break;
    }
  }
}

}  // namespace

void LoadSettlementSettings() {
  auto& vars = runtime::Variables::Global();
  // Defaults are declared only for variables that do not exist yet; a found param_rt.mem then
  // overrides them, and a missing one is written from them.
  if (!vars.Exists("JJ_P_S")) vars.DeclarePublic("JJ_P_S", Value("2"));
  if (!vars.Exists("JJ_UBYTEK")) vars.DeclarePublic("JJ_UBYTEK", Value(0));
  if (store::FILE_X("param_rt.mem")) (void)store::RestoreMem("param_rt.mem", true);
  else (void)SaveSettlementSettings();
}

// Saves every variable whose name starts with JJ_, JJ_P_S and JJ_UBYTEK among them.
bool SaveSettlementSettings() { return store::SaveMem("param_rt.mem", "JJ_*", true).ok(); }

bool ROZLICZ(bool propose_current) {
  runtime::RoutineFrame frame("ROZLICZ");
  if (!ProductionTablesOpen()) return false;
  LoadSettlementSettings();
  SettlementOptions o;
  ProposeRange(o);
  if (propose_current) {
    RecordFields product = FieldsIn(kProductArea);
    o.mag = PadRight(product.Text("MAG"), 1);
    o.indeks = PadRight(product.Text("INDEKS"), 8);
  }
  auto& scr = platform::screen();
  // The whole screen is saved and then restored on every exit path: after Esc, after a failed
  // settlement and after the menu.
  const platform::SavedRegion saved = scr.save(0, 0, 24, 79);
  const bool asked = AskOptions(o);
  // Settings are saved only after the form is accepted, which keeps the chosen basis for the next
  // run.
  if (asked) (void)SaveSettlementSettings();
  if (!asked) {
    scr.restore(saved);
    return false;
  }
  // The form does not ask for the loss percent; it comes from param_rt.mem or its default 0.
  o.loss = NumVar("JJ_UBYTEK");
  ui::OKNO_PROGRESS("Prosze czekac...");
  if (!SettlePeriod(o)) {
    // The work areas are closed on failure too, since SettlePeriod may already have opened some of
    // them.
    CloseSettlement();
    scr.restore(saved);
    return false;
  }
  const bool complete = RunMenu(o.basis);
  CloseSettlement();
  scr.restore(saved);
  return complete;
}

}  // namespace serwis::production
