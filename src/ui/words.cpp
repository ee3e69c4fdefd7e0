#include "ui/words.h"

#include <cmath>
#include <cstdio>

#include "platform/paths.h"

namespace serwis::ui {
namespace {

// Word tables as stored: every word ends with one blank, Polish letters are
// overstrikes (letter, backspace, accent). Index 0 is unused.
constexpr const char* kUnits[10] = {
    "",           "jeden ", "dwa ",    "trzy ",  "cztery ",
    "pie\b,c\b' ", "szes\b'c\b' ", "siedem ", "osiem ", "dziewie\b,c\b' "};

constexpr const char* kTeens[10] = {
    "",
    "jedenas\b'cie ",
    "dwanas\b'cie ",
    "trzynas\b'cie ",
    "czternas\b'cie ",
    "pie\b,tnas\b'cie ",
    "szesnas\b'cie ",
    "siedemnas\b'cie ",
    "osiemnas\b'cie ",
    "dziewie\b,tnas\b'cie "};

constexpr const char* kTens[10] = {
    "",
    "dziesie\b,c\b' ",
    "dwadzies\b'cia ",
    "trzydzies\b'ci ",
    "czterdzies\b'ci ",
    "pie\b,c\b'dziesia\b,t ",
    "szes\b'c\b'dziesia\b,t ",
    "siedemdziesia\b,t ",
    "osiemdziesia\b,t ",
    "dziewie\b,c\b'dziesia\b,t "};

constexpr const char* kHundreds[10] = {
    "",
    "sto ",
    "dwies\b'cie ",
    "trzysta ",
    "czterysta ",
    "pie\b,c\b'set ",
    "szes\b'c\b'set ",
    "siedemset ",
    "osiemset ",
    "dziewie\b,c\b'set "};

struct GroupNames {
  const char* singular;
  const char* plural;
  const char* genitive_plural;
};

constexpr GroupNames kMillions = {"milion ", "miliony ", "miliono\b'w "};
constexpr GroupNames kThousands = {"tysia\b,c ", "tysia\b,ce ", "tysie\b,cy "};

// Words of one group of three digits (hundreds, tens, units).
std::string GroupWords(int h, int t, int u) {
  std::string out = kHundreds[h];
  if (t >= 2) {
    out += kTens[t];
    out += kUnits[u];
  } else if (t == 1) {
    out += u == 0 ? kTens[1] : kTeens[u];
  } else {
    out += kUnits[u];
  }
  return out;
}

// The name that follows a non-zero millions or thousands group. A lone 1
// after hundreds ("sto jeden") keeps "milion" but takes "tysiecy".
const char* GroupName(const GroupNames& names, bool millions, int h, int t,
                      int u) {
  const bool few = u >= 2 && u <= 4;
  if (t == 1) return names.genitive_plural;
  if (t >= 2) return few ? names.plural : names.genitive_plural;
  if (few) return names.plural;
  if (u != 1) return names.genitive_plural;
  if (h == 0 || millions) return names.singular;
  return names.genitive_plural;
}

}  // namespace

std::string USUN_CHR8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\b') {
      ++i;  // the backspace and the accent after it
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string SLOWNIE(double amount, bool plain_letters) {
  const bool refund = amount < 0;
  if (refund) amount = -amount;

  const double whole = std::floor(amount);
  const double hundredths = std::round((amount - whole) * 100.0);
  std::string fraction;
  if (hundredths != 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.0f/100", hundredths);
    fraction = buf;
  }
  const std::string prefix = refund ? "KWOTA DO ZWROTU " : "";

  std::string result;
  if (whole > 999999999.0) {
    // Too large for words: the digits in ten positions (asterisks when even
    // that is too narrow), a blank and the fraction.
    char digits[32];
    if (whole >= 1e10) {
      std::snprintf(digits, sizeof digits, "**********");
    } else {
      std::snprintf(digits, sizeof digits, "%10.0f", whole);
    }
    std::string text = std::string(digits) + " " +
                       (fraction.empty() ? "" : fraction.substr(1));
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    result = prefix + text;
  } else {
    const long n = static_cast<long>(whole);
    const int groups[3] = {static_cast<int>(n / 1000000),
                           static_cast<int>(n / 1000 % 1000),
                           static_cast<int>(n % 1000)};
    std::string words;
    for (int g = 0; g < 3; ++g) {
      const int value = groups[g];
      if (value == 0) continue;
      const int h = value / 100, t = value / 10 % 10, u = value % 10;
      words += GroupWords(h, t, u);
      if (g == 0) words += GroupName(kMillions, true, h, t, u);
      if (g == 1) words += GroupName(kThousands, false, h, t, u);
    }
    result = prefix + words + fraction;
  }
  return plain_letters ? USUN_CHR8(result) : result;
}

std::string SLOWNIE(double amount) {
  return SLOWNIE(amount, platform::file_exists("BORLIK.EDI"));
}

}  // namespace serwis::ui
