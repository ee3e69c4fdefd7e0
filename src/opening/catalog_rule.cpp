/*
 * Implements rules as predicates shared through a pointer, plus the plain tests on firm names and
 * periods they use. Each factory moves its arguments into a lambda wrapped in a Rule, and
 * evaluation reads only the LayoutContext and the optional existing layout carried by RuleInput.
 * Firm-word rules and job code both go through FirmTextHasWord, so they match alike. Variable
 * tests upper-case both sides and treat a non-character value as empty text.
 */
#include "opening/catalog_rule.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/conversions.h"

namespace serwis::store {
namespace {

// Words of the firm's name lines that mark the two single firms with fields of
// their own. Kept here so that every test of the two variants agrees.
constexpr const char* kFirstSpecialFirmWord = "NORDIS";
constexpr const char* kSecondSpecialFirmWord = "GALMAR";

using runtime::Upper;

// "PELCAR" -> "P E L C A R".
std::string LetterSpaced(std::string_view word) {
  // A space goes between every two characters, none before the first or after the last.
  std::string out;
  for (char c : word) {
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}


// Case-insensitive; the first field with the name is returned, null when none.
const FieldSpec* FindField(const std::vector<FieldSpec>& fields, std::string_view name) {
  const std::string wanted = Upper(name);
  for (const FieldSpec& f : fields)
    if (Upper(f.name) == wanted) return &f;
  return nullptr;
}

// Only the first "{HH}" is replaced, at evaluation time, so one rule serves every period.
std::string ResolvePeriod(std::string_view file, const LayoutContext& context) {
  std::string out(file);
  const auto at = out.find("{HH}");
  if (at != std::string::npos) out.replace(at, 4, context.Period());
  return out;
}

// A NIL or non-character variable reads as empty text.
std::string VariableText(const RuleInput& in, std::string_view name) {
  const runtime::Value v = in.context.Variable(name);
  return v.is_char() ? Upper(v.str()) : std::string();
}

}  // namespace

// An empty word always matches. The letter-spaced form is tried only for words of two or more
// letters: "abc" is found in "X A B C" as "A B C".
bool FirmTextHasWord(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  const std::string hay = Upper(text);
  const std::string needle = Upper(word);
  return hay.find(needle) != std::string::npos ||
         (needle.size() > 1 && hay.find(LetterSpaced(needle)) != std::string::npos);
}

// A default Rule has no test and holds for every input.
Rule Always() { return Rule(); }

Rule Not(Rule rule) {
  return Rule([rule = std::move(rule)](const RuleInput& in) { return !rule.Holds(in); });
}

// Stops at the first rule that holds; an empty list never holds, while an empty All below always
// holds.
Rule Any(std::vector<Rule> rules) {
  return Rule([rules = std::move(rules)](const RuleInput& in) {
    return std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.Holds(in); });
  });
}

Rule All(std::vector<Rule> rules) {
  return Rule([rules = std::move(rules)](const RuleInput& in) {
    return std::all_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.Holds(in); });
  });
}

Rule Marker(std::string file) {
  return Rule([file = std::move(file)](const RuleInput& in) {
    return in.context.HasMarker(ResolvePeriod(file, in.context));
  });
}

Rule AnyMarker(std::initializer_list<const char*> files) {
  std::vector<Rule> rules;
  for (const char* f : files) rules.push_back(Marker(f));
  return Any(std::move(rules));
}

Rule FirmWord(FirmText where, std::string word) {
  return Rule([where, word = std::move(word)](const RuleInput& in) {
    return FirmTextContains(in.context.Firm(), where, word);
  });
}

Rule ExistingHas(std::string field) {
  return Rule([field = std::move(field)](const RuleInput& in) {
    // Without an existing layout this fails, so fields or orders tied to it are left out of a
    // first creation.
    return in.existing != nullptr && FindField(*in.existing, field) != nullptr;
  });
}

Rule ExistingNarrower(std::string field, int width) {
  return Rule([field = std::move(field), width](const RuleInput& in) {
    if (in.existing == nullptr) return false;
    const FieldSpec* f = FindField(*in.existing, field);
    // Strictly narrower; a missing field does not count as narrower.
    return f != nullptr && f->width < width;
  });
}

Rule StockHas(std::string field) {
  return Rule([field = std::move(field)](const RuleInput& in) {
    return FindField(in.context.StockFields(), field) != nullptr;
  });
}

Rule VariableTrue(std::string name) {
  return Rule([name = std::move(name)](const RuleInput& in) {
    const runtime::Value v = in.context.Variable(name);
    return v.is_logical() && v.logical();
  });
}

Rule VariableIs(std::string name, std::string text) {
  return Rule([name = std::move(name), text = Upper(text)](const RuleInput& in) {
    std::string value = VariableText(in, name);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value == text;
  });
}

Rule VariableBegins(std::string name, std::string text) {
  return Rule([name = std::move(name), text = Upper(text)](const RuleInput& in) {
    return VariableText(in, name).starts_with(text);
  });
}

Rule VariableContains(std::string name, std::string text) {
  return Rule([name = std::move(name), text = Upper(text)](const RuleInput& in) {
    return VariableText(in, name).find(text) != std::string::npos;
  });
}

Rule VariableAbove(std::string name, double limit) {
  return Rule([name = std::move(name), limit](const RuleInput& in) {
    const runtime::Value v = in.context.Variable(name);
    // Only a numeric value can pass; any other type fails.
    return v.is_num() && v.num() > limit;
  });
}

Rule PeriodAfter(int year2, int month) {
  // Year 95 means 1995 and 24 means 2024; PeriodAfter(24, 11) sets the limit to 2024*12+10 =
  // 24298, so "24\12" (24299) holds and "24\11" does not.
  const int year = year2 / 10 == 9 ? 1900 + year2 : 2000 + year2;
  const int limit = year * 12 + (month - 1);
  return Rule([limit](const RuleInput& in) {
    // A text that is not a period gives -1 and never passes.
    return PeriodMonths(in.context.Period()) > limit;
  });
}

Rule PelcarVariant() {
  return Rule([](const RuleInput& in) { return IsPelcarVariant(in.context); });
}

Rule FirstSpecialFirm() {
  return Rule([](const RuleInput& in) { return IsFirstSpecialFirm(in.context); });
}

Rule SecondSpecialFirm() {
  return Rule([](const RuleInput& in) { return IsSecondSpecialFirm(in.context); });
}

bool FirmTextContains(const FirmNames& firm, FirmText where, std::string_view word) {
  switch (where) {
    case FirmText::kName:
      return FirmTextHasWord(firm.name, word);
    case FirmText::kSecondLine:
      return FirmTextHasWord(firm.second_line, word);
    case FirmText::kNameLines:
      return FirmTextHasWord(firm.name, word) || FirmTextHasWord(firm.second_line, word);
    case FirmText::kThreeLines:
      return FirmTextHasWord(firm.name, word) || FirmTextHasWord(firm.second_line, word) ||
             FirmTextHasWord(firm.third_line, word);
    case FirmText::kStreet:
      return FirmTextHasWord(firm.street, word);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

bool IsPelcarVariant(const LayoutContext& context) {
  // Either a name-line word or the marker file is enough.
  return FirmTextContains(context.Firm(), FirmText::kNameLines, "PELCAR") ||
         context.HasMarker("PELCAR2.TXT");
}

bool IsFirstSpecialFirm(const LayoutContext& context) {
  return FirmTextContains(context.Firm(), FirmText::kNameLines, kFirstSpecialFirmWord);
}

bool IsSecondSpecialFirm(const LayoutContext& context) {
  return FirmTextContains(context.Firm(), FirmText::kNameLines, kSecondSpecialFirmWord);
}

int PeriodMonths(std::string_view period) {
  // Exactly "dd\dd": five characters, a backslash in the middle and digits around it.
  if (period.size() != 5 || period[2] != '\\') return -1;
  for (int i : {0, 1, 3, 4})
    if (!std::isdigit(static_cast<unsigned char>(period[i]))) return -1;
  const int yy = (period[0] - '0') * 10 + (period[1] - '0');
  const int mm = (period[3] - '0') * 10 + (period[4] - '0');
  const int year = period[0] == '9' ? 1900 + yy : 2000 + yy;
  // "24\11" gives 2024*12 + 10 = 24298, one more for each later month.
  return year * 12 + (mm - 1);
}

}  // namespace serwis::store
