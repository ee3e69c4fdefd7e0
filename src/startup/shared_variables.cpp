/*
 * Declares the program's public variables at start-up. The saved settings come first, with their
 * catalogue defaults, then the run variables, which include the blank or zero inputs of the
 * document posting. It also builds the set of search characters, normalises the command line and
 * records how the program was called, including the executable's upper-case name and its
 * modification date.
 */
#include "startup/shared_variables.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/clock.h"
#include "runtime/conversions.h"
#include "runtime/keys.h"
#include "runtime/variables.h"
#include "startup/control_files.h"
#include "startup/settings_catalog.h"

namespace serwis::startup {
namespace {

using runtime::Value;

runtime::Date Today() {
  platform::DateTime now = platform::now();
  return runtime::MakeDate(now.year, now.month, now.day);
}

// A kNoValue setting is declared without an initial value; text and number settings take the
// default from the catalogue.
void DeclareSettings(runtime::Variables& vars) {
  for (const auto& [name, def] : SettingDefaults()) {
    switch (def.kind) {
      case SettingKind::kText: vars.DeclarePublic(name, Value(def.text)); break;
      case SettingKind::kNumber: vars.DeclarePublic(name, Value(def.number)); break;
      case SettingKind::kNoValue: vars.DeclarePublic(name); break;
    }
  }
}

// The inputs of the document posting, which its callers fill: blank of
// their field's width, 0 or false. A posting that finds the kind blank
// takes the document from the buffer's lines.
void DeclarePostingInputs(runtime::Variables& vars) {
  // Each text input is declared as blanks of its field's width. For example, M_RD becomes three
  // blanks and M_ODBIORCA becomes 254.
  const std::pair<const char*, int> texts[] = {
      {"M_RD", 3},      {"M_NRD", 8},      {"M_MAG", 1},      {"M_ODB", 8},        {"M_NODB", 50},
      {"M_NODB1", 50},  {"M_NODB2", 50},   {"M_KODB", 6},     {"M_MODB", 20},      {"M_UODB", 25},
      {"M_REGON", 13},  {"M_NIP_KRAJ", 2}, {"M_ODBIORCA", 254}, {"M_ODBIORC1", 50}, {"M_NB", 1},
      {"M_WAL", 3},     {"M_WALUTA", 3},   {"M_WALUTA_X", 1}, {"M_KIER", 3},       {"E_ADRES", 50},
      {"E_NR_ZAM", 30}, {"M_NR_SAM", 8},   {"M_TRANSPORT", 1}, {"M_OPERATOR", 1},  {"X_PODATEK0", 2}};
  for (const auto& [name, width] : texts) vars.DeclarePublic(name, Value(std::string(size_t(width), ' ')));
  for (const char* name : {"M_TEZ", "M_WPLATA", "M_RESZTA", "M_RESZTA_P", "M_SRAB", "M_KURS", "KLUCZ"})
    vars.DeclarePublic(name, Value(0));
  vars.DeclarePublic("DRUK_F", Value(false));
  // Read by the posting, declared nowhere else: SWW is not copied onto lines.
  vars.DeclarePublic("JEST_SWW", Value(""));
}

// M_SPZ copies J_SPZ through cvar, so the settings must already be declared when this runs.
void DeclareRunVariables(runtime::Variables& vars) {
  runtime::Date today = Today();
  vars.DeclarePublic("STACJA", Value(1));
  vars.DeclarePublic("PLIK", Value("rob\\wydruk" + runtime::STR2(1) + ".prn"));
  vars.DeclarePublic("HH", Value(""));
  vars.DeclarePublic("HH_OLD", Value(""));
  vars.DeclarePublic("M_DBF", Value(""));
  vars.DeclarePublic("INDEKSOWAC", Value(false));
  vars.DeclarePublic("KOREKTA__AS", Value(false));
  vars.DeclarePublic("M_DATA", Value(today));
  vars.DeclarePublic("M_DATA_RR", Value(runtime::MakeDate(2001, 1, 1)));
  vars.DeclarePublic("M_RD_POMIN", Value(POMIN_RD()));
  vars.DeclarePublic("M_SPZ", Value(runtime::cvar("J_SPZ")));
  vars.DeclarePublic("JEST_WALUTA", Value("T"));
  vars.DeclarePublic("PODSTAWA_CENA0", Value(true));
  vars.DeclarePublic("DOW_BLOKUJ", Value(false));
  vars.DeclarePublic("M_DATA_KURSU", Value(runtime::Date{today.day - 1}));
  vars.DeclarePublic("M_PRAWA", Value(std::string(20, ' ')));
  // Unlike M_PRAWA and M_PRAWA2, which start as 20 blanks, M_PRAWA1 starts as 20 'N' characters.
  vars.DeclarePublic("M_PRAWA1", Value(std::string(20, 'N')));
  vars.DeclarePublic("M_PRAWA2", Value(std::string(20, ' ')));
  vars.DeclarePublic("LJ_DF_NAZWA", Value(""));
  vars.DeclarePublic("DBF", Value(""));
  vars.DeclarePublic("ZNAKI", Value(SearchCharacters()));
  vars.DeclarePublic("K_GLOWNE", Value(1));
  DeclarePostingInputs(vars);
}

}  // namespace

// The result is 86 characters: 52 letters, 10 digits, 5 punctuation marks, 18 code-page bytes and
// a final blank.
std::string SearchCharacters() {
  std::string chars;
  for (char c = 'A'; c <= 'Z'; ++c) chars += c;
  for (char c = 'a'; c <= 'z'; ++c) chars += c;
  for (char c = '0'; c <= '9'; ++c) chars += c;
  chars += "-/\\.\"";
  // Polish letters in code page 852: a, c, e, l, n, o, s, z-acute, z-dot,
  // lower case then upper case.
  chars += "\xA5\x86\xA9\x88\xE4\xA2\x98\xAB\xBE";
  chars += "\xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD";
  // The trailing blank makes a space one of the accepted characters.
  chars += ' ';
  return chars;
}

// An argument that begins with lower-case "cd" is replaced whole by "CD", so "cd1" becomes "CD".
// All arguments are upper-cased only when there are exactly two. A single argument, or three or
// more, keeps its case.
std::vector<std::string> NormaliseArguments(std::vector<std::string> args) {
  if (!args.empty() && args[0].rfind("cd", 0) == 0) args[0] = "CD";
  if (args.size() == 2)
    for (auto& a : args) a = runtime::Upper(a);
  return args;
}

void DeclareInvocation(const std::vector<std::string>& args, const std::string& exe_path) {
  auto& vars = runtime::Variables::Global();
  // WEJSCIE and WEJSCIE2 are left without a value when the argument is missing. WWW gets an empty
  // string instead.
  vars.DeclarePublic("WEJSCIE", args.size() > 0 ? Value(args[0]) : Value());
  vars.DeclarePublic("WEJSCIE2", args.size() > 1 ? Value(args[1]) : Value());
  vars.DeclarePublic("WWW", Value(args.empty() ? std::string() : args[0]));
  std::filesystem::path exe(exe_path);
  vars.DeclarePublic("L_EXE", Value(runtime::Upper(exe.filename().string())));
  runtime::Date exe_date;
  struct stat info {};
  // If stat fails, D_EXE keeps a default-constructed Date. Otherwise it is the local calendar date
  // of the file's last modification.
  if (::stat(exe_path.c_str(), &info) == 0) {
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    exe_date = runtime::MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  vars.DeclarePublic("D_EXE", Value(exe_date));
}

// The settings are declared before the run variables because M_SPZ reads J_SPZ.
void DeclareSharedVariables() {
  auto& vars = runtime::Variables::Global();
  DeclareSettings(vars);
  DeclareRunVariables(vars);
  runtime::SLOWNIK();
}

}  // namespace serwis::startup
