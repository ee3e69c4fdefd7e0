/*
 * Tests the settings catalogue and the declaration of the program's shared variables with their
 * defaults, along with argument normalisation and the set of search characters. The catalogue and
 * the declared variables are checked to hold the same count, 149 names with the J_ prefix. Tests
 * that declare into the global variable store clear it first and last, so no values carry into
 * other tests.
 */
#include "startup/shared_variables.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/variables.h"
#include "startup/settings_catalog.h"

namespace serwis::startup {
namespace {

TEST(SettingsCatalog, HasTheSavedSettingsOnceEach) {
  std::set<std::string> names;
  for (const auto& s : SettingDefaults()) {
    std::string name = s.name;
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(name.rfind("J_", 0), 0u) << name;
    EXPECT_LE(name.size(), 10u) << name;  // the settings file stores 10 characters
    // insert reports false in .second when the name is already in the set.
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  EXPECT_EQ(names.size(), 149u);
  // J_NODB1 is set by LoadStartupSettings and is not part of the catalogue.
  EXPECT_EQ(names.count("J_NODB1"), 0u);  // created after loading, not declared
}

TEST(SharedVariables, DefaultsAsDeclared) {
  runtime::Variables::Global().Clear();
  DeclareSharedVariables();
  struct Case {
    const char* name;
    std::string value;
  };
  // Character defaults carry their full width: "C:\VAT" is 6 characters plus 19 spaces, and
  // "C:\CEBRANT" is 10 plus 15, both 25.
  const std::vector<Case> cases = {
      {"J_DRUKARKA", "N"},     {"J_KSEF", "T"},          {"J_VAT", "23"},
      {"J_PTUA", "--"},        {"J_PTUB", " 7"},         {"J_PTUZ", "ZW"},
      {"J_KSG", "C:\\VAT" + std::string(19, ' ')},
      {"J_KP_R", "C:\\CEBRANT" + std::string(15, ' ')},
      {"J_RAPORTY", std::string(60, ' ')}, {"J_DF_NAZWA", "DF-300  "},
      {"J_KOD13_F5", "131313131313 "},     {"J_MAG_KOMI", "\xB3"},
      {"PLIK", "rob\\wydruk01.prn"},       {"M_PRAWA1", std::string(20, 'N')},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::cvar(c.name), c.value) << c.name;
  EXPECT_EQ(runtime::nvar("J_PAPIER"), 10);
  EXPECT_EQ(runtime::nvar("J_TEZ"), 14);
  EXPECT_EQ(runtime::nvar("STACJA"), 1);
  EXPECT_FALSE(runtime::lvar("J_ZAOKRAGL"));  // declared without a value
  EXPECT_EQ(runtime::nvar("ESC"), 27);        // key codes are declared too
  // The same count as the catalogue, so no J_ variable is declared beyond the 149.
  EXPECT_EQ(runtime::Variables::Global().NamesMatching("J_*").size(), 149u);
  runtime::Variables::Global().Clear();
}

TEST(SharedVariables, ArgumentsNormalised) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // Only a single "cdrom" becomes "CD"; with exactly two arguments both are upper-cased; other
  // single arguments and three or more are passed through unchanged.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"cdrom"}, {"CD"}},
      {{"CD"}, {"CD"}},
      {{"Cd"}, {"Cd"}},  // only lower-case cd
      {{"rep_cena"}, {"rep_cena"}},
      {{"ab", "c"}, {"AB", "C"}},
      {{"cd", "x"}, {"CD", "X"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseArguments(c.in), c.out);
}

TEST(SharedVariables, SearchCharactersHaveLettersDigitsAndPolishLetters) {
  std::string chars = SearchCharacters();
  // The backslash, the quote and the space are checked as well as letters, digits and the two high
  // bytes.
  for (char c : std::string("Az09-/\\.\" \xA5\xBD")) EXPECT_NE(chars.find(c), std::string::npos) << c;
  // '*' and ',' must stay out of the set.
  EXPECT_EQ(chars.find('*'), std::string::npos);
  EXPECT_EQ(chars.find(','), std::string::npos);
}

}  // namespace
}  // namespace serwis::startup
