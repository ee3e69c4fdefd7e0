/*
 * Shows the tax file's options form, checks its fields and returns the accepted values as
 * JpkOptions. AskJpkOptions declares the form's M_JPK_ variables in a private scope and proposes
 * the current month and the saved office and e-mail. It then repeats ShowForm until the period,
 * office and e-mail pass their checks again. The same check functions serve as the fields' Valid
 * callbacks and as that second pass. After acceptance the office and e-mail are written to the
 * configuration store.
 */
#include "jpk/jpk_options.h"

#include "export/export_text.h"
#include "export/rej_fvksg.h"
#include "export/table_fields.h"
#include "formats/config.h"
#include "jpk/jpk_schema.h"
#include "jpk/jpk_vat.h"
#include "platform/screen.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"

namespace serwis::jpk {
namespace {

using runtime::Value;
using export_::AllTrim;

// These keys sit in the store's default section; AskJpkOptions reads them as defaults and writes
// the accepted values back.
constexpr const char* kOfficeSetting = "JPK_KODURZEDU";
constexpr const char* kEmailSetting = "JPK_EMAIL";

std::string Saved(const char* setting) {
  Value v = formats::GETCFGVALUE(setting, formats::Config::kDefaultSection);
  // A missing or non-text setting gives an empty string, so the field starts blank.
  return v.is_char() ? AllTrim(v.str()) : std::string();
}

std::string TextOf(const Value& v) { return v.is_char() ? v.str() : std::string(); }
double NumberOf(const Value& v) { return v.is_num() ? v.num() : 0; }

// "mm.yyyy" into month and year; false when it is no month.
bool ParsePeriod(const std::string& text, int* year, int* month) {
  // The text must be exactly "mm.yyyy": "02.2026" gives month 2 and year 2026, while "2.2026" and
  // "13.2026" are refused.
  if (text.size() != 7 || text[2] != '.') return false;
  for (size_t i : {0, 1, 3, 4, 5, 6})
    if (text[i] < '0' || text[i] > '9') return false;
  *month = std::stoi(text.substr(0, 2));
  *year = std::stoi(text.substr(3, 4));
  return *month >= 1 && *month <= 12;
}

// The month: one this variant of the file covers, and its period's tables
// opened (as the register export's period check does).
ui::Verdict CheckPeriod(Value& v) {
  int year = 0, month = 0;
  if (!ParsePeriod(TextOf(v), &year, &month)) return ui::Verdict::kRefuse;
  // Months before 02.2026 are refused with a message, because PeriodSupported needs year*100+month
  // to be 202602 or more.
  if (!PeriodSupported(year, month)) {
    ui::OKNO_("Okres " + TextOf(v) +
                  ": JPK_V7M (3) dotyczy okresow od 02.2026 - ten wariant nie jest obslugiwany",
              3.0);
    return ui::Verdict::kRefuse;
  }
  // The month is accepted only when RR_DATA succeeds for its first day.
  return export_::RR_DATA(runtime::MakeDate(year, month, 1), false) ? ui::Verdict::kAccept
                                                                     : ui::Verdict::kRefuse;
}

ui::Verdict CheckOffice(Value& v) {
  const std::string code = AllTrim(TextOf(v));
  if (IsTaxOfficeCode(code)) return ui::Verdict::kAccept;
  ui::OKNO_("Kod urzedu skarbowego " + code + " nie wystepuje w wykazie urzedow", 3.0);
  return ui::Verdict::kRefuse;
}

ui::Verdict CheckEmail(Value& v) {
  const std::string mail = AllTrim(TextOf(v));
  const size_t at = mail.find('@');
  // A blank address is accepted, and the firm's e-mail is used later. Otherwise the first '@'
  // needs text on both sides: "a@b" passes, "@b" and "a@" do not.
  if (mail.empty() || (at != std::string::npos && at > 0 && at + 1 < mail.size()))
    return ui::Verdict::kAccept;
  ui::OKNO_("Adres e-mail musi miec postac nazwa@domena", 3.0);
  return ui::Verdict::kRefuse;
}

ui::Verdict OneOf(Value& v, std::string_view allowed) {
  const std::string t = TextOf(v);
  // The field must hold exactly one character from allowed; an empty or longer field is refused.
  return t.size() == 1 && allowed.find(t[0]) != std::string_view::npos ? ui::Verdict::kAccept
                                                                        : ui::Verdict::kRefuse;
}

ui::Verdict NotNegative(Value& v) {
  // A value that is not a number reads as 0 and is accepted.
  return NumberOf(v) >= 0 ? ui::Verdict::kAccept : ui::Verdict::kRefuse;
}

bool ShowForm() {
  platform::Screen& scr = platform::screen();
  scr.clear();
  ui::Form form;
  form.Say(0, 0, "JPK_V7M - EWIDENCJA I DEKLARACJA VAT (JPK_V7M (3))", platform::make_attr(15, 0));
  form.Say(1, 0, std::string(50, '\xC4'));
  form.Say(2, 0, "Okres (mm.rrrr)                   :");
  form.GetVar(2, 36, "M_JPK_OKRES", "99.9999").Valid(CheckPeriod);
  form.Say(4, 0, "Cel zlozenia (1-zlozenie,2-korekta):");
  form.GetVar(4, 37, "M_JPK_CEL", "9").Valid([](Value& v) { return OneOf(v, "12"); });
  form.Say(6, 0, "Kod urzedu skarbowego             :");
  form.GetVar(6, 36, "M_JPK_US", "9999").Valid(CheckOffice);
  form.Say(8, 0, "E-mail (puste: e-mail firmy)      :");
  form.GetVar(8, 36, "M_JPK_EMAIL", "@S40 " + std::string(60, 'X')).Valid(CheckEmail);
  form.Say(9, 0, std::string(80, '\xC4'));
  form.Say(10, 0, "Nadwyzka z poprzedniej deklaracji (P_39):");
  form.GetVar(10, 42, "M_JPK_P39", "9999999999").Valid(NotNegative);
  form.Say(12, 0, "Zwrot na rachunek (P_54)          :");
  form.GetVar(12, 36, "M_JPK_P54", "9999999999").Valid(NotNegative);
  form.Say(13, 0, "Termin zwrotu [1-5]               :");
  form.GetVar(13, 36, "M_JPK_TERMIN", "9").Valid([](Value& v) { return OneOf(v, "12345"); });
  form.Say(14, 0, "1-15 dni, 2-25 dni rach.VAT, 3-25 dni, 4-40 dni, 5-180 dni");
  form.Say(15, 0, std::string(80, '\xC4'));
  form.Say(16, 0, "Plik JPK_V7M_rrrr-mm.xml w katalogu " + AllTrim(export_::VarText("J_KSG")));
  form.Read();
  // Returns false only when the form is left with Esc; a form ended any other way returns true
  // even if some field was never checked.
  return !form.escaped();
}

}  // namespace

bool AskJpkOptions(JpkOptions* o) {
  runtime::PrivateScope scope;
  const std::string hh = export_::VarText("HH", "  \\  ");
  // HH holds "yy\mm", so "26\02" proposes "02.2026"; the blank default gives a month that the
  // period check refuses.
  scope.Declare("M_JPK_OKRES", Value(hh.substr(3, 2) + ".20" + hh.substr(0, 2)));
  scope.Declare("M_JPK_CEL", Value("1"));
  // Values are padded to the pictures' widths of 4 and 60 characters.
  scope.Declare("M_JPK_US", Value(export_::PadRight(Saved(kOfficeSetting), 4)));
  scope.Declare("M_JPK_EMAIL", Value(export_::PadRight(Saved(kEmailSetting), 60)));
  scope.Declare("M_JPK_P39", Value(0.0));
  scope.Declare("M_JPK_P54", Value(0.0));
  scope.Declare("M_JPK_TERMIN", Value("4"));
  // A form accepted early (PgDn) has not been through every field's check:
  // the checks run again on what it holds, and a refused field reopens it.
  for (;;) {
    // Esc in any round ends with false, and no setting is saved.
    if (!ShowForm()) return false;
    Value period(export_::VarText("M_JPK_OKRES")), office(export_::VarText("M_JPK_US"));
    Value mail(export_::VarText("M_JPK_EMAIL"));
    if (CheckPeriod(period) == ui::Verdict::kAccept && CheckOffice(office) == ui::Verdict::kAccept &&
        CheckEmail(mail) == ui::Verdict::kAccept)
      break;
  }
  // After the loop the period has passed ParsePeriod inside CheckPeriod, so this call only fills
  // year and month.
  if (!ParsePeriod(export_::VarText("M_JPK_OKRES"), &o->year, &o->month)) return false;
  o->purpose = export_::VarText("M_JPK_CEL") == "2" ? 2 : 1;
  o->office = AllTrim(export_::VarText("M_JPK_US"));
  o->email = AllTrim(export_::VarText("M_JPK_EMAIL"));
  // The cast cuts fractions to whole złoty, so 120.9 gives 120.
  o->carried_excess = int64_t(NumberOf(*runtime::Variables::Global().Find("M_JPK_P39")));
  o->refund = int64_t(NumberOf(*runtime::Variables::Global().Find("M_JPK_P54")));
  // The leading "0" keeps stoi from failing on a blank field: blank gives 0, and "3" gives 3.
  o->refund_term = std::stoi("0" + AllTrim(export_::VarText("M_JPK_TERMIN")));
  (void)formats::SETCFGVALUE(kOfficeSetting, Value(o->office), formats::Config::kDefaultSection);
  (void)formats::SETCFGVALUE(kEmailSetting, Value(o->email), formats::Config::kDefaultSection);
  return true;
}

}  // namespace serwis::jpk
