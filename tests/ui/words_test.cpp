/*
 * Checks that SLOWNIE spells an amount in Polish words and that USUN_CHR8 strips the overstrikes
 * that form Polish letters. Expected words are written as readable UTF-8 and passed through
 * Overstrike, so each case compares against the letter-backspace-mark form that SLOWNIE returns
 * unless plain letters are asked for. The cases cover the group names after thousands and
 * millions, the " N/100" fraction, the refund prefix, and amounts written in digits or asterisks.
 * Plain letters come from a true second argument or from a borlik.edi file in the current
 * directory.
 */
#include "ui/words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace serwis::ui {
namespace {

// Turns readable Polish (UTF-8) into the stored overstrike form: a and e with
// ogonek become letter, backspace, comma; c, s, o with acute become letter,
// backspace, apostrophe.
std::string Overstrike(const std::string& utf8) {
  // Each source is a two-byte UTF-8 sequence and no source is a prefix of another, so the order of
  // the pairs does not change the result.
  struct Pair { const char* from; const char* to; };
  static const Pair kPairs[] = {{"ą", "a\b,"}, {"ę", "e\b,"}, {"ć", "c\b'"},
                                {"ś", "s\b'"}, {"ó", "o\b'"}};
  std::string out;
  // The index moves past a whole matched sequence or by one byte. For example, "pięć " becomes
  // "pie\b,c\b' ", the form checked directly in the overstrike test.
  for (size_t i = 0; i < utf8.size();) {
    bool done = false;
    for (const Pair& p : kPairs) {
      const std::string from = p.from;
      // Near the end of the input, compare counts only the bytes that remain, so a cut-off tail
      // never matches.
      if (utf8.compare(i, from.size(), from) == 0) {
        out += p.to;
        i += from.size();
        done = true;
        break;
      }
    }
    // Any byte not in the table, including other non-ASCII letters, is copied unchanged.
    if (!done) out += utf8[i++];
  }
  return out;
}

struct Case {
  double amount;
  const char* words;  // readable form; every word ends with a blank
};

// The group name follows the last digits of the group: 2000 and 22000 take "tysiące", while 5000,
// 12000 and 25000 take "tysięcy". The last case ends "dziewięć  99/100" with two blanks, the
// word's own blank followed by the fraction's leading blank.
TEST(Slownie, SpellsAmountsAcrossGroupNameRules) {
  const Case cases[] = {
      {0, ""},
      {1, "jeden "},
      {2, "dwa "},
      {5, "pięć "},
      {10, "dziesięć "},
      {12, "dwanaście "},
      {19, "dziewiętnaście "},
      {21, "dwadzieścia jeden "},
      {22, "dwadzieścia dwa "},
      {25, "dwadzieścia pięć "},
      {70, "siedemdziesiąt "},
      {101, "sto jeden "},
      {111, "sto jedenaście "},
      {215, "dwieście piętnaście "},
      {666, "sześćset sześćdziesiąt sześć "},
      {999, "dziewięćset dziewięćdziesiąt dziewięć "},
      {1000, "jeden tysiąc "},
      {1001, "jeden tysiąc jeden "},
      {2000, "dwa tysiące "},
      {2002, "dwa tysiące dwa "},
      {5000, "pięć tysięcy "},
      {5005, "pięć tysięcy pięć "},
      {11000, "jedenaście tysięcy "},
      {21000, "dwadzieścia jeden tysięcy "},
      {22000, "dwadzieścia dwa tysiące "},
      {25000, "dwadzieścia pięć tysięcy "},
      {101000, "sto jeden tysięcy "},
      {102000, "sto dwa tysiące "},
      {110000, "sto dziesięć tysięcy "},
      {1000000, "jeden milion "},
      {2000000, "dwa miliony "},
      {5000000, "pięć milionów "},
      {12000000, "dwanaście milionów "},
      {21000000, "dwadzieścia jeden milionów "},
      {24000000, "dwadzieścia cztery miliony "},
      {100000000, "sto milionów "},
      {101000000, "sto jeden milion "},
      {1001001, "jeden milion jeden tysiąc jeden "},
      {2003004, "dwa miliony trzy tysiące cztery "},
      {999999999.99,
       "dziewięćset dziewięćdziesiąt dziewięć milionów "
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy "
       "dziewięćset dziewięćdziesiąt dziewięć  99/100"},
  };
  // Streaming the amount labels a failing case with its input.
  for (const Case& c : cases) {
    EXPECT_EQ(SLOWNIE(c.amount, false), Overstrike(c.words)) << c.amount;
  }
}

TEST(Slownie, StoresPolishLettersAsBackspaceOverstrikes) {
  EXPECT_EQ(SLOWNIE(5, false), std::string("pie\x08,c\x08' "));
  EXPECT_EQ(SLOWNIE(1000, false), std::string("jeden tysia\x08,c "));
  EXPECT_EQ(SLOWNIE(5000000, false), std::string("pie\x08,c\x08' miliono\x08'w "));
}

// The fraction has no leading zero (" 1/100"). An amount that rounds to 0.00 gives an empty
// string. Negative amounts gain the "KWOTA DO ZWROTU " prefix and are then spelled from their
// absolute value.
TEST(Slownie, FractionsAndRefunds) {
  const Case cases[] = {
      {0.01, " 1/100"},
      {0.05, " 5/100"},
      {0.5, " 50/100"},
      {0.99, " 99/100"},
      {0.004, ""},  // shows as 0.00: no fraction
      {12.30, "dwanaście  30/100"},
      {1.01, "jeden  1/100"},
      {-15, "KWOTA DO ZWROTU piętnaście "},
      {-0.5, "KWOTA DO ZWROTU  50/100"},
      {-2002.02, "KWOTA DO ZWROTU dwa tysiące dwa  2/100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SLOWNIE(c.amount, false), Overstrike(c.words)) << c.amount;
  }
}

// From 1,000,000,000 on, the whole part is written in digits, with the same fraction and prefix
// rules. The eleven-digit amount gives ten asterisks instead.
TEST(Slownie, AmountsBeyondWordsAreWrittenInDigits) {
  EXPECT_EQ(SLOWNIE(1234567890.50, false), "1234567890 50/100");
  EXPECT_EQ(SLOWNIE(1000000000, false), "1000000000");
  EXPECT_EQ(SLOWNIE(-1000000000.07, false), "KWOTA DO ZWROTU 1000000000 7/100");
  EXPECT_EQ(SLOWNIE(12345678901.0, false), "**********");
}

TEST(Slownie, PlainLettersDropTheOverstrikes) {
  EXPECT_EQ(SLOWNIE(5, true), "piec ");
  EXPECT_EQ(SLOWNIE(-6015.5, true), "KWOTA DO ZWROTU szesc tysiecy pietnascie  50/100");
}

// The call with one argument starts with overstrikes in an empty folder and switches to plain
// letters once the empty marker file exists. The folder name includes the random seed, and any
// leftover copy is removed before the test starts.
TEST(Slownie, MarkerFileSwitchesToPlainLetters) {
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() /
                   ("words_marker_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  EXPECT_EQ(SLOWNIE(5), std::string("pie\b,c\b' "));
  std::ofstream("borlik.edi").close();
  EXPECT_EQ(SLOWNIE(5), "piec ");
  // The working directory is restored before the scratch folder is removed.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

// A backspace removes itself and the character after it. A backspace at the end goes alone, and
// "\b\bx" leaves "x" because the first backspace consumes the second.
TEST(UsunChr8, RemovesBackspaceWithTheFollowingCharacter) {
  EXPECT_EQ(USUN_CHR8("dziesie\b,c\b' "), "dziesiec ");
  EXPECT_EQ(USUN_CHR8("abc"), "abc");
  EXPECT_EQ(USUN_CHR8("a\b"), "a");        // trailing backspace alone
  EXPECT_EQ(USUN_CHR8("\b\bx"), "x");      // backspace eats a backspace
  EXPECT_EQ(USUN_CHR8(""), "");
}

}  // namespace
}  // namespace serwis::ui
