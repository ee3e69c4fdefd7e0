/*
 * Exports the sales and purchase VAT register of a period to a text file. REJ_FVKSG declares the
 * form's private variables with their defaults, then takes the range and switches from the form or
 * from the caller's arguments. Kinds starting with KP or KW go to the cash export; any other kind
 * must pass checks on the kind, the lines of the period and the target folder before anything is
 * written. The form, its validators and the writers share their state through global M_* and J_*
 * variables. The settings file is saved at several points through SaveExportSettings, so a
 * conversion mode held as "7" during the run is stored as "5". The new register can keep the
 * earlier file's contents in front and can then be split into one file per day, and EndJob undoes
 * the soft seek and line order on every path past the form.
 */
#include "export/rej_fvksg.h"

#include <memory>

#include "export/cash_export.h"
#include "export/contractor_nip.h"
#include "export/export_text.h"
#include "export/ksg_panwa.h"
#include "export/table_fields.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/keys.h"
#include "runtime/settings.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "opening/catalog_rule.h"
#include "opening/init_dbf.h"
#include "opening/store_area_numbers.h"
#include "store/mem_file.h"
#include "store/net_routines.h"
#include "ui/entry_form.h"
#include "ui/menu.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::export_ {
namespace {

using runtime::Value;
using runtime::Variables;

using store::kKindsArea;
using store::kLinesArea;

// Reads a global variable as text; a missing or non-text variable gives `fallback`.
std::string V(std::string_view name, std::string_view fallback = "") {
  return VarText(name, fallback);
}
void Set(std::string_view name, Value v) { runtime::set_var(name, std::move(v)); }

// Today's date from the platform clock, built as a runtime date so it can be compared with the
// form's dates.
runtime::Date Today() {
  platform::DateTime t = platform::now();
  return runtime::MakeDate(t.year, t.month, t.day);
}

// "yy\mm" of a date.
std::string MonthCode(runtime::Date d) {
  int y = 0, m = 0, day = 0;
  // A date that cannot be split gives an empty code.
  if (!runtime::SplitDate(d, &y, &m, &day)) return {};
  return runtime::STR2(y % 100) + "\\" + runtime::STR2(m);
}

// Joins the two name fields of the table in area 1 and upper-cases the result before the word
// checks, which look for upper-case names.
std::string FirmName() {
  runtime::Table* firm = AreaTable(1);
  return runtime::Upper(Text(firm, "NODB") + Text(firm, "NODB1"));
}

void Message(const std::string& text) { ui::OKNO_(text); }

// The settings file re-read, keeping this station's fiscal printer name.
void ReloadSettings() {
  // The value is copied before LoadSettings and put back afterwards. When the variable was missing
  // or nil, whatever the reload set stays.
  const Value* keep = Variables::Global().Find("J_DF_NAZWA");
  Value saved = keep != nullptr ? *keep : Value();
  (void)store::LoadSettings();
  if (!saved.is_nil()) Set("J_DF_NAZWA", saved);
}

// Builds and reads the options form and returns false when the form reports it was escaped. Each
// GetVar stores into the global variable it names, so callers read the results from there.
bool ShowForm() {
  platform::Screen& scr = platform::screen();
  scr.clear();
  ui::Form form;
  form.Say(0, 0, "EXPORT REJESTROW DO PROGRAMU KSG-KP/KH", platform::make_attr(15, 0));
  form.Say(1, 0, std::string(38, '\xC4'));
  form.Say(2, 0, "Pominac indeks:");
  form.Say(3, 0, "       np. OPA");
  form.Say(2, 21, "Pominac gr.");
  form.Say(3, 21, "        np. KAUCJA");
  form.Say(2, 43, "Pominac slowo w nazwie:");
  form.Say(3, 43, "          np. ZALICZKA");
  form.GetVar(2, 16, "M_OPA", "!!!");
  form.GetVar(2, 33, "M_T_W_O_K", "!!!!!!!!");
  form.GetVar(2, 67, "M_NAZWA", "@S13 " + std::string(30, '!'));
  form.Say(4, 0, "Okres od - do  (dd.mm.rr):");
  form.Say(4, 37, " -");
  // Both date fields run RR_DATA. A non-date value is passed as an empty date and is refused.
  form.GetVar(4, 27, "M_OD_DNIA").Valid([](Value& v) {
    return RR_DATA(v.is_date() ? v.date() : runtime::Date{}, false) ? ui::Verdict::kAccept
                                                                     : ui::Verdict::kRefuse;
  });
  form.GetVar(4, 40, "M_DO_DNIA").Valid([](Value& v) {
    return RR_DATA(v.is_date() ? v.date() : runtime::Date{}, true) ? ui::Verdict::kAccept
                                                                   : ui::Verdict::kRefuse;
  });
  form.Say(6, 0, "Rodzaj dowodu            :");
  form.GetVar(6, 27, "M_RD", "!!!");
  form.Say(8, 0, "Nazwa rejestru VAT (KSG) :");
  form.GetVar(8, 27, "M_GRUPA", "!!!!!!!!");
  form.Say(9, 0, std::string(80, '\xC4'));
  form.Say(10, 0, "Export do pliku VAT_R.TXT KSG-KP/KH w katalogu");
  form.GetVar(10, 47, "J_KSG", std::string(25, '!'));
  form.Say(11, 0, "--||-- -- KASABUF.TXT lub KASADOKH.TXT dla KP,KW");
  form.Say(12, 0, "(KASADOKH.TXT gdy jest parametr w postaci pliku KASADOKH.KSG)");
  form.Say(14, 0, "Skasowac poprzednie transmisje ?");
  // Only T or N. N keeps the earlier register file and appends the new lines to it, as
  // WriteRegisterKeepingEarlier does.
  form.GetVar(14, 33, "M_KASOWAC", "!").Valid([](Value& v) {
    const std::string s = v.is_char() ? v.str() : "";
    return s == "T" || s == "N" ? ui::Verdict::kAccept : ui::Verdict::kRefuse;
  });
  form.Say(16, 0, "Konwertowac polskie zn.[01234?]:");
  // USUN_PL_HELP both validates and saves the mode, so the settings file is written while the form
  // is still open.
  form.GetVar(16, 33, "J_USUN_PL", "!").Valid([](Value& v) {
    if (!USUN_PL_HELP(v)) return ui::Verdict::kRefuse;
    // FUN_GR_KSG: a typed register name replaces naming by kind.
    if (!IsBlank(V("M_GRUPA"))) {
      Set("J_KSG_RD", "N");
      // When the group parameter file is missing, kEndForm ends the form at once instead of
      // refusing the value.
      if (!store::FILE_X("GRUPA.KSG")) return ui::Verdict::kEndForm;
    }
    return ui::Verdict::kAccept;
  });
  form.Say(17, 0,
           "0-nie konweruj, 1-Maz->brak, 2-Lat->brak, 3-Maz->Lat, 4-Lat->Maz, 5-Lat->Win, ?-pomoc");
  form.Say(18, 0, std::string(80, '\xC4'));
  form.Say(19, 0, "Exportowac grupy zgodnie z rodzajami dowodow FV,FD,SD,PZ itp. [T/N]:");
  form.GetVar(19, 69, "J_KSG_RD", "!").Valid([](Value& v) {
    const std::string s = v.is_char() ? v.str() : "";
    if (s != "T" && s != "N") return ui::Verdict::kRefuse;
    // Choosing T needs the same group parameter file; without it the form ends instead of staying
    // on the field.
    if (s == "T" && !store::FILE_X("GRUPA.KSG")) return ui::Verdict::kEndForm;
    return ui::Verdict::kAccept;
  });
  form.Say(20, 0, "czy exportowac grupy:");
  struct Sw {
    int row, col;
    const char* label;
    const char* var;
  };
  // The eight side switches. Each input sits 37 columns right of where its 36-character label
  // starts, just after the label.
  const Sw switches[] = {
      {21, 0, "  SPRZE - faktury sprzedazy         ", "M_SPRZE"},
      {22, 0, "  K_SPR - korekty faktur sprzedazy  ", "M_K_SPR"},
      {23, 0, "  ZAKUP - faktury zakupu            ", "M_ZAKUP"},
      {24, 0, "  K_ZAK - korekty faktur zakupu     ", "M_K_ZAK"},
      {21, 40, "  FISKA - sprz.na paragony (SD,FD..)", "M_FISKA"},
      {22, 40, "  K_FIS - korekta sprz.na paragony  ", "M_K_FIS"},
      {23, 40, "  KOSZT - faktury kosztowe          ", "M_KOSZT"},
      {24, 40, "  K_KOS - korekty faktur kosztowych ", "M_K_KOS"},
  };
  for (const Sw& s : switches) {
    form.Say(s.row, s.col, s.label);
    form.GetVar(s.row, s.col + 37, s.var, "!").Valid([](Value& v) {
      const std::string t = v.is_char() ? v.str() : "";
      // A blank or empty switch is accepted as well as T and N.
      return t == "T" || t == "N" || t == " " || t.empty() ? ui::Verdict::kAccept
                                                          : ui::Verdict::kRefuse;
    });
  }
  form.Read();
  return !form.escaped();
}

// Kind check and, for purchases, the basis menu. False stops the job.
bool CheckKind(const std::string& kind) {
  // Blank and the bare S and Z kinds pass without a lookup in the kinds table.
  if (IsBlank(kind) || kind == "S  " || kind == "Z  ") return true;
  runtime::Table* kinds = AreaTable(kKindsArea);
  if (kinds == nullptr || !kinds->Seek(Value(kind), false).ok() || !kinds->Found()) {
    Message("BRAK " + kind + " W PARAMETRACH DOWODOW");
    return false;
  }
  // The class joins R_P and S_Z. Only RS, KS, PZ and KZ are accepted as sales or purchase kinds.
  const std::string cls = Text(kinds, "R_P") + Text(kinds, "S_Z");
  if (cls != "RS" && cls != "KS" && cls != "PZ" && cls != "KZ") {
    Message(kind + " NIE DOTYCZY ZAKUPOW - SPRZEDAZY");
    return false;
  }
  if (cls == "PZ") {
    ui::Menu menu;
    menu.Box(10, 20, 15, 55).Caption(11, 22, "Rejestr zakupow na podstawie :");
    menu.Item(12, 22, " FAKTUR      ").Item(13, 22, " WZ          ").Item(14, 22, " FAKTUR i WZ ");
    // A zero choice from the basis menu stops the job.
    if (menu.Choose(1) == 0) return false;
  }
  return true;
}

// Writes the register file (through the report service, or for the second
// accounting program as UTF-16).
void WriteRegister(const std::string& file) {
  // Without the marker file the register goes through the report viewer. With it, the register is
  // printed to a fixed work file, then either copied when ZOREN.--- exists or converted by
  // ULECZ_ZOREN.
  if (!store::FILE_X("TAVIO.TXT")) {
    ui::VIEW_DRUK("KSG_Panwa", [] { KSG_PANWA(); }, file);
    return;
  }
  ui::OKNO_("Czekac. Tworze " + file, "...");
  const std::string work = "rob\\vat_r_.txt";
  ui::INITDRUK(work);
  KSG_PANWA();
  ui::CLOSEDRUK();
  if (store::FILE_X("ZOREN.---")) (void)platform::copy_file(work, file);
  else ULECZ_ZOREN(work, file);
}

// Undoes what the run changed: the line table goes back to order 1 at its top, and the soft seek
// switched on in SetFormDefaults is switched off.
void EndJob() {
  platform::screen().set_cursor_visible(false);
  if (runtime::Table* lines = AreaTable(kLinesArea)) {
    (void)lines->SetOrder(1);
    (void)lines->GoTop();
  }
  runtime::Settings().soft_seek = false;
}

}  // namespace

// Joins a folder and a file name with one backslash. "C:\EXP  " gives "C:\EXP\VAT_R.TXT", "D:\"
// gives "D:\VAT_R.TXT", and a blank folder gives the bare name.
std::string RegisterFileName(std::string_view folder, std::string_view name) {
  std::string f = RTrim(folder);
  if (f.empty()) return std::string(name);
  if (f.back() == '\\') return f + std::string(name);
  return f + "\\" + std::string(name);
}

void SaveExportSettings() {
  // AskForRange and LinesInPeriod turn mode 5 into 7 for the run. Here 7 is written as 5 and
  // restored straight after the save, so the saved file holds 5 while the run still sees 7.
  const bool held = V("J_USUN_PL") == "7";
  if (held) Set("J_USUN_PL", "5");
  (void)store::SaveSettings();
  if (held) Set("J_USUN_PL", "7");
}

std::string SLOW_SYMBO() {
  std::string suffix;
  runtime::Table* kinds = AreaTable(kKindsArea);
  if (kinds != nullptr && kinds->Seek(Value("FV "), false).ok() && kinds->Found()) {
    const std::string opis = Text(kinds, "OPIS");
    size_t at = opis.find('\xB1');
    if (at != std::string::npos) {
      std::string rest = opis.substr(at + 1);
      rest = rest.substr(0, rest.find(' '));
      rest = rest.substr(0, 10);
      if (!rest.empty()) suffix = "/" + rest;
    }
  }
  if (suffix.empty()) {
    // The five-character default gives blanks for month and year when HH is not set as text.
    const std::string hh = V("HH", "  \\  ");
    if (V("J_ZER_NRD") == "T") suffix = "/" + hh.substr(3, 2);
    const std::string sym = V("J_FV_SYMBO");
    if (!IsBlank(sym)) suffix += "/" + (sym.rfind("??", 0) == 0 ? hh.substr(0, 2) : AllTrim(sym));
  }
  return suffix;
}

// Escape accepts whatever the field holds, so leaving the form is never blocked. An empty date is
// refused, and so is a date whose month INIT_DBF cannot open. Equal start and end dates pass.
bool RR_DATA(runtime::Date date, bool end_field) {
  if (platform::last_key() == runtime::key::kEsc) return true;
  if (date.empty()) return false;
  const std::string code = MonthCode(date);
  // Comparing month codes means any day of HH's month needs no re-open.
  if (code != V("HH")) {
    if (store::INIT_DBF(code) != store::InitDbfResult::kOpen) return false;
  }
  if (end_field && date < VarDate("M_OD_DNIA")) return false;
  return true;
}

bool USUN_PL_HELP(Value& mode) {
  std::string m = mode.is_char() ? mode.str() : "";
  // Refuses an empty value, a value of more than one character, and any character outside 0 to 5
  // and "?".
  if (m.size() != 1 || std::string_view("012345?").find(m[0]) == std::string_view::npos)
    return false;
  if (m == "?") {
    // The source characters shown on every menu line; the targets of items 3 to 5 come from
    // USUN_PL_CCC, given the item's number.
    const std::string src = "\xA5\xA4\x86\x8F\xA9\xA8\x88\x9D\xE4\xE3\x98\x97\xA2\xE0\xBE\xBD\xAB\x8D";
    ui::Menu menu;
    menu.Box(15, 15, 22, 63);
    menu.Item(16, 17, "1. Mazovia  : " + src + " -> ACELNSOZZ");
    menu.Item(17, 17, "2. Latin    : " + src + " -> ACELNSOZZ");
    menu.Caption(18, 16, std::string(47, '\xC4'));
    menu.Item(19, 17, "3. Maz->Lat : " + src + " -> " + USUN_PL_CCC("\x8F\x95\x90\x9C\xA5\x98\xA3\xA1\xA0", 3));
    menu.Item(20, 17, "4. Lat->Maz : " + src + " -> " + USUN_PL_CCC("\xA4\x8F\xA8\x9D\xE3\x97\xE0\xBD\x8D", 4));
    menu.Item(21, 17, "5. Lat->Win : " + src + " -> " + USUN_PL_CCC("\xA4\x8F\xA8\x9D\xE3\x97\xE0\xBD\x8D", 5));
    int choice = menu.Choose(4);
    // The number Choose returns is stored as the mode text.
    m = std::to_string(choice);
  }
  // The mode goes back into the field, into J_USUN_PL and into the settings file before the form
  // is finished.
  mode = Value(m);
  Set("J_USUN_PL", m);
  SaveExportSettings();
  return true;
}

// Reads the whole file and writes each line, with CRLF endings, to the file of the day last seen.
// A line holding `prefix` sets the day to the prefix plus the next two characters. The output name
// is the input name without its last four characters, plus those two characters and ".TXT". With
// prefix "24/03/", a line holding "24/03/15" goes to VAT_R15.TXT. Lines before the first dated
// line are dropped, and an unreadable input writes nothing.
void DZIEL_VAT_R(std::string_view file, std::string_view prefix) {
  std::string bytes;
  if (!platform::read_file(file, &bytes)) return;
  const std::string base(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
  // One file per day; a day whose file cannot be made is left out.
  std::unique_ptr<platform::OutputFile> out;
  std::string current;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    // The CR before each LF is removed, so every line is written back with exactly one CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find(prefix);
    if (at != std::string::npos) {
      std::string date = line.substr(at, prefix.size() + 2);
      if (date != current) {
        current = date;
        if (out) (void)out->Close();
        out.reset();
        std::string name = base + line.substr(at + prefix.size(), 2) + ".TXT";
        // A failed open leaves `out` empty, so that day's lines are skipped until the next day
        // starts.
        if (!platform::OutputFile::Open(platform::to_host_path(name), platform::OutputFile::Mode::kReplace, &out).ok())
          out.reset();
      }
    }
    if (current.empty() || !out) continue;
    (void)out->Write(line + "\r\n");
  }
}

namespace {

// The form's variables, private to this run, with their first values: the
// month of the settings (up to today in the current month), every side
// switched on, and the filters that some installations preset.
void SetFormDefaults(runtime::PrivateScope* scope) {
  // Declared in the scope owned by REJ_FVKSG.
  for (const char* n : {"M_OD_DNIA", "M_DO_DNIA", "M_RD", "M_GRUPA", "L_GRUPA", "M_OPA",
                        "M_T_W_O_K", "M_NAZWA", "M_KASOWAC", "M_SPRZE", "M_K_SPR", "M_ZAKUP",
                        "M_K_ZAK", "M_FISKA", "M_K_FIS", "M_KOSZT", "M_K_KOS", "NR_REK",
                        "FF_SYMBO"})
    scope->Declare(n);
  // J_KSG_RD is declared public only when it is missing, and its value is reset to T on every run.
  if (!Variables::Global().Exists("J_KSG_RD")) Variables::Global().DeclarePublic("J_KSG_RD");
  Set("J_KSG_RD", "T");
  Set("NR_REK", 0);
  Set("FF_SYMBO", SLOW_SYMBO());

  // Soft seek stays on for the whole run; EndJob and the form-left path of REJ_FVKSG switch it
  // off.
  runtime::Settings().soft_seek = true;
  // The deposit group filter is preset only when KAUCJA.TXT exists; otherwise it gets eight
  // blanks, the field's width.
  Set("M_T_W_O_K", store::FILE_X("KAUCJA.TXT") ? "KAUCJA  " : "        ");
  const std::string firm = FirmName();
  // Certain firm names preset the name filter with ZALICZKA padded to the field's 30 characters.
  const bool telmar = store::FirmTextHasWord(firm, "TELMAR") || store::FirmTextHasWord(firm, "OMIKA");
  Set("M_NAZWA", telmar ? PadRight("ZALICZKA", 30) : std::string(30, ' '));
  Set("M_OPA", "   ");
  for (const char* sw : {"M_SPRZE", "M_K_SPR", "M_ZAKUP", "M_K_ZAK", "M_FISKA", "M_K_FIS",
                         "M_KOSZT", "M_K_KOS"})
    Set(sw, "T");
  Set("M_KASOWAC", "T");
  Set("M_RD", "   ");
  const std::string hh = V("HH");
  Set("M_OD_DNIA", runtime::Ctod(runtime::P_MIES(hh)));
  const runtime::Date today = Today();
  // With HH "24\03" and today in March 2024, the end date is today; in any other month it comes
  // from K_MIES_FK(HH).
  Set("M_DO_DNIA", MonthCode(today) == hh ? today : runtime::Ctod(runtime::K_MIES_FK(hh)));
  // Settings are re-read before the register name is taken, so M_GRUPA starts from the saved
  // J_GRUPAKSG, padded to 8.
  ReloadSettings();
  Set("M_GRUPA", PadRight(V("J_GRUPAKSG"), 8));
}

// The range and switches: from the form, or, when another program started
// the export with a kind and the program does not run as KSG.EXE, as preset.
// False when the form is left or the range is empty.
bool AskForRange(const std::vector<Value>& args) {
  // The executable marker file decides whether an export started with arguments still shows the
  // form, and whether FF_SYMBO is rebuilt below.
  const bool ksg_exe_file = store::FILE_X("KSG.EXE");
  bool show_form = true;
  if (!args.empty()) {
    // A non-text first argument counts as a blank kind, which shows the sales-purchase message;
    // any other kind shows the cash message.
    const std::string kind = args[0].is_char() ? PadRight(args[0].str(), 3) : "   ";
    Set("M_RD", kind);
    Set("J_KSG", PadRight("TAVIO", 24));
    ui::OKNO_(IsBlank(kind) ? "TAVIO. Export zakupow-sprzedazy. Czekac"
                            : "TAVIO. Export KP / KW. Czekac",
              "...");
    if (!ksg_exe_file) {
      (void)platform::pause(1);
      show_form = false;
    }
  }
  if (show_form) {
    // Three Enter keys are queued before the form's first read, ahead of its first three inputs,
    // the filters.
    for (int i = 0; i < 3; ++i) platform::keyboard_push_code(runtime::key::kEnter);
    const bool accepted = ShowForm();
    // The register name is copied out even when the form is left, but the settings are saved only
    // after the form is accepted.
    Set("J_GRUPAKSG", V("M_GRUPA"));
    Set("L_GRUPA", V("M_GRUPA"));
    if (!accepted) return false;
    SaveExportSettings();
  } else {
    Set("L_GRUPA", V("M_GRUPA"));
  }
  // Mode 5 is held as 7 for the rest of the run; SaveExportSettings writes it back as 5.
  if (V("J_USUN_PL") == "5") Set("J_USUN_PL", "7");
  if (ksg_exe_file && V("J_ZER_NRD") == "T") {
    int y = 0, m = 0, d = 0;
    runtime::SplitDate(VarDate("M_OD_DNIA"), &y, &m, &d);
    // With the marker file and J_ZER_NRD "T", the suffix becomes "/" plus the start date's month
    // through STR2.
    Set("FF_SYMBO", "/" + runtime::STR2(m));
  }
  // A start after the end is the empty range; equal dates make a one-day range.
  return VarDate("M_OD_DNIA") <= VarDate("M_DO_DNIA");
}

// Installations whose contractors may be entered twice export every
// contractor under the code of the first one with the same tax number: the
// map of codes is built first.
void MapContractorsByNip(const std::string& firm) {
  const bool tavio = store::FILE_X("TAVIO.TXT");
  // The marker file forces mode 5 before the mapping runs.
  if (tavio) Set("J_USUN_PL", "5");
  if (store::FirmTextHasWord(firm, "KELSAN") || tavio || store::FILE_X("NIP1.TXT")) ODB_PO_NIPIE();
}

// Positions the lines on the start date; false, with a message, when the
// period has no lines or their order is damaged (not an empty period: the
// job stops and says so).
bool LinesInPeriod(const std::string& kind) {
  runtime::Table* lines = AreaTable(kLinesArea);
  const runtime::Date from = VarDate("M_OD_DNIA"), to = VarDate("M_DO_DNIA");
  runtime::Status positioned = lines == nullptr ? runtime::Status::NotFound("no line table")
                                                : lines->SetOrder(2);
  if (positioned.ok()) positioned = lines->Seek(Value(runtime::Dtos(from)), true);
  // A failed order or seek is reported as a damaged index only when the table exists; a missing
  // table falls to the no-lines message.
  if (lines != nullptr && !positioned.ok()) {
    Message("Uszkodzony indeks: " + positioned.message());
    return false;
  }
  // After a soft seek on the start date, Eof means no line is dated on or after the start. The end
  // date is not checked here.
  if (lines == nullptr || lines->Eof()) {
    Message("Brak " + kind + " w okresie " + runtime::Dtoc(from) + "-" + runtime::Dtoc(to));
    return false;
  }
  // Saving turns a held 7 back into 5, so the 5-to-7 step runs again after it.
  SaveExportSettings();
  if (V("J_USUN_PL") == "5") Set("J_USUN_PL", "7");
  return true;
}

// Every precondition before the earlier file or any document changes: the
// work tables, then the folder of the file. `file` gets the file's name.
bool OutputReady(std::string* file) {
  std::string unavailable;
  // The work tables are checked before the name is built, so an unavailable table stops the job
  // before the folder prompt.
  if (!RegisterWorkTablesReady(&unavailable)) {
    Message("Plik " + unavailable + " niedostepny");
    return false;
  }
  *file = RegisterFileName(V("J_KSG"), "VAT_R.TXT");
  // The match ignores case because of Upper. A blank J_KSG gives the bare VAT_R.TXT with no
  // backslash and skips the folder checks. J_KSG "C:\EXP" gives the folder "C:\EXP".
  const size_t at = runtime::Upper(*file).find("\\VAT_R.");
  if (at == std::string::npos) return true;
  const std::string folder = file->substr(0, at);
  // FUN_FOLDER can stop the job before the existence check.
  if (!ui::FUN_FOLDER(folder)) return false;
  if (!platform::folder_exists(folder)) {
    Message("Brak katalogu " + folder);
    return false;
  }
  return true;
}

// Writes the register into `file`. Unless the form said to replace it, the
// earlier contents stay in front: the earlier file is set aside as .BAK and
// the new lines are appended to it.
void WriteRegisterKeepingEarlier(const std::string& file) {
  // The extension is swapped by cutting the last three characters: "C:\EXP\VAT_R.TXT" gives
  // "C:\EXP\VAT_R.BAK".
  const std::string backup = file.substr(0, file.size() - 3) + "BAK";
  std::string mode = V("M_KASOWAC", "T");
  if (platform::file_exists(file)) {
    if (mode == "N") {
      (void)platform::delete_file(backup);
      (void)platform::rename_file(file, backup);
    }
  } else {
    // With no earlier file there is nothing to keep, so N acts as T.
    mode = "T";
  }
  WriteRegister(file);
  // The new file is appended to the backup, which then takes the file's name back, so the earlier
  // lines come first.
  if (mode == "N") {
    store::FDOKLEJ(backup, file);
    (void)platform::delete_file(file);
    (void)platform::rename_file(backup, file);
  }
}

// Installations that file the register per day get it split into one file
// per day, the lines' dates taken after the start date's "yy/mm/".
void SplitByDay(const std::string& file) {
  ui::OKNO_("Bede dzielil " + file, 5);
  int y = 0, m = 0, d = 0;
  runtime::SplitDate(VarDate("M_OD_DNIA"), &y, &m, &d);
  // For a start date in March 2024 the prefix is STR2(24) + "/" + STR2(3) + "/". Only lines of the
  // start month begin a new day file.
  DZIEL_VAT_R(file, runtime::STR2(y % 100) + "/" + runtime::STR2(m) + "/");
}

}  // namespace

bool REJ_FVKSG(const std::vector<Value>& args) {
  runtime::PrivateScope scope;
  SetFormDefaults(&scope);
  if (!AskForRange(args)) {
    runtime::Settings().soft_seek = false;
    return false;
  }
  // The unified area is closed before the contractor mapping and again after each export that
  // finishes.
  runtime::WorkAreas::Global().Close(kUnifiedArea);
  const std::string firm = FirmName();
  MapContractorsByNip(firm);

  const std::string kind = PadRight(V("M_RD"), 3);
  // Kinds starting with KP or KW go to the cash export; whether a second argument was given is
  // passed on as a flag.
  if (kind.rfind("KP", 0) == 0 || kind.rfind("KW", 0) == 0) {
    RunCashExport(args.size() >= 2);
    runtime::WorkAreas::Global().Close(kUnifiedArea);
    EndJob();
    return true;
  }
  std::string file;
  // The order matters: the kind is checked first, then the lines are positioned, and the folder
  // comes last. No file is touched unless all three pass.
  if (!CheckKind(kind) || !LinesInPeriod(kind) || !OutputReady(&file)) {
    EndJob();
    return false;
  }
  WriteRegisterKeepingEarlier(file);
  if (store::FILE_X("VAT_R_DD.TXT")) SplitByDay(file);
  EndJob();
  // For the firm-name and NIP1.TXT cases that ran the mapping, the report of changed tax numbers
  // is printed to a per-station file after EndJob.
  if (store::FirmTextHasWord(firm, "KELSAN") || store::FILE_X("NIP1.TXT"))
    ui::VIEW_DRUK("OLD_NEW_NIP", [] { OLD_NEW_NIP(); }, "rob\\wydruk" + ui::StationCode() + ".prn");
  runtime::WorkAreas::Global().Close(kUnifiedArea);
  return true;
}

}  // namespace serwis::export_
