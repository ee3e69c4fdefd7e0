// The posting's pure pieces: line numbers past 999, the digits of a text,
// the pseudo-random number, the scrambler, the journal read back after a
// stop, and the kept-copy restore.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "maintenance/posting_helpers.h"
#include "maintenance/posting_internal.h"
#include "maintenance/posting_journal.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "support/temp_folder.h"

namespace serwis::maintenance {
namespace {

// Up to 999, line numbers are right-aligned digits. After that, the last byte keeps rising past
// '9' through ':' and ';' up to 0xFF, then wraps to '0' and carries: "99\xFF" becomes "9:0", and
// "9\xFF\xFF" becomes ":00".
TEST(LineNumbers, OdometerPastNineHundredNinetyNine) {
  struct Case {
    int k;
    std::string previous, expected;
  };
  const std::vector<Case> cases = {
      {1, "", "  1"},       {42, " 41", " 42"},      {999, "998", "999"},
      {1000, "999", "99:"}, {1001, "99:", "99;"},    {1200, "99\xFE", "99\xFF"},
      // The last position wraps to "0" and carries into the one before.
      {1300, "99\xFF", "9:0"}, {5000, "9\xFF\xFF", ":00"},
  };
  for (const Case& c : cases) EXPECT_EQ(posting::NextLp(c.k, c.previous), c.expected) << c.k;
}

// Strict increase over the first 1200 numbers, each exactly three bytes long.
TEST(LineNumbers, TwelveHundredKeepIncreasingInByteOrder) {
  std::string lp;
  std::string previous;
  for (int k = 1; k <= 1200; ++k) {
    lp = posting::NextLp(k, previous);
    ASSERT_EQ(lp.size(), 3u);
    if (k > 1) ASSERT_LT(previous, lp) << k;  // std::string compares bytes as unsigned
    previous = lp;
  }
}

TEST(PostingHelpers, Digits) {
  // The second argument keeps only that many digits (3 gives "525"); the third pads the result
  // with blanks to that width. Both cases with a 0 or absent second argument keep every digit, and
  // text without digits gives an empty string.
  EXPECT_EQ(CYFRY("PL 525-000-12-34"), "5250001234");
  EXPECT_EQ(CYFRY("PL 525-000-12-34", 3), "525");
  EXPECT_EQ(CYFRY("a1b2", 0, 5), "12   ");
  EXPECT_EQ(CYFRY("12345", 2, 4), "12  ");
  EXPECT_EQ(CYFRY("bez cyfr"), "");
}

TEST(PostingHelpers, RandomNumberFromAKnownState) {
  // s = (1000 * 31415621 + 1) mod 10^8 = 15621001 -> 999 * s / 10^8 = 156.05
  EXPECT_EQ(C_RANDOM(999, 1000), "156");
  // s0 = 0: s = 1, 99 * 1e-8 gives 0 -> " 0" begins with a blank; the next
  // draw s = 31415622 gives 31.
  EXPECT_EQ(C_RANDOM(99, 0), "31");
}

TEST(PostingHelpers, ScramblerIsItsOwnInverseAndChangesText) {
  const std::string text = "Haslo operatora 123";
  // Encoding keeps the length and changes the text, and decoding restores it.
  const std::string coded = MOJ_ENCODE(text);
  EXPECT_NE(coded, text);
  EXPECT_EQ(coded.size(), text.size());
  EXPECT_EQ(MOJ_DECODE(coded), text);
}

TEST(PostingHelpers, KeptCopyReplacesTheTable) {
  formats::testing::TempFolder dir;
  dir.Write("24/11/as.dbf", "old");
  dir.Write("24/11/as_.dbf", "kept");
  // The backslash folder names the same directory the test writes as 24/11. The kept copy as_.dbf
  // replaces as.dbf and is removed; without a copy, the call returns false and leaves the table as
  // it is.
  EXPECT_TRUE(ZMIEN_ZBIOR("24\\11", "as"));
  EXPECT_EQ(dir.Read("24/11/as.dbf"), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "24/11/as_.dbf"));
  EXPECT_FALSE(ZMIEN_ZBIOR("24\\11", "as")) << "no copy, nothing done";
  EXPECT_EQ(dir.Read("24/11/as.dbf"), "kept");
}

class Journal : public ::testing::Test {
 protected:
  // The journal files are written into this folder, so it must exist before Begin.
  void SetUp() override { std::filesystem::create_directories(dir_.path() / "24/11"); }
  formats::testing::TempFolder dir_;
};

TEST_F(Journal, ReadBackAfterAStop) {
  {
    PostingJournal j;
    ASSERT_TRUE(j.Begin("24\\11\\dpost03", 3, "print", {{"M_RD", runtime::Value("FV ")},
                                                        {"M_TEZ", runtime::Value(14.0)},
                                                        {"DRUK_F", runtime::Value(true)}})
                    .ok());
    j.NumberIntended("       9");
    j.NumberTaken("       9");
    j.MoveIntended("L1S", 10, 7);
    j.MoveDone("L1S");
    j.MoveIntended("L2S", 4, 2);
  }
  // A stop in the middle of a line leaves a part without its end.
  std::ofstream(dir_.path() / "24/11/dpost03.txt", std::ios::app) << "D L2";
  // Found lists the journal by its path without the .txt extension.
  EXPECT_EQ(PostingJournal::Found("24\\11"), std::vector<std::string>{"24\\11\\dpost03"});
  PostingJournal j;
  ASSERT_TRUE(j.Resume("24\\11\\dpost03").ok());
  EXPECT_TRUE(j.ready());
  EXPECT_EQ(j.station(), 3);
  EXPECT_EQ(j.buffer_print(), "print");
  ASSERT_EQ(j.inputs().size(), 3u);
  // The inputs come back in their original order, each with its own type: text, number and
  // logical.
  EXPECT_EQ(j.inputs()[0].second.str(), "FV ");
  EXPECT_EQ(j.inputs()[1].second.num(), 14);
  EXPECT_TRUE(j.inputs()[2].second.logical());
  EXPECT_EQ(*j.number(), "       9");
  double before = 0, after = 0;
  EXPECT_EQ(j.StateOf("L1S", &before, &after), MoveState::kDone);
  EXPECT_EQ(j.StateOf("L2S", &before, &after), MoveState::kUnsure) << "the cut line does not count";
  // An unsure move still reports the before and after values from its intent, 4 and 2.
  EXPECT_EQ(before, 4);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(j.StateOf("L3S", &before, &after), MoveState::kNotStarted);
  EXPECT_FALSE(j.committed());
}

// Resume is refused while another PostingJournal still holds the same journal; after Remove, no
// journal is found in the folder.
TEST_F(Journal, ALivePostingIsNotTakenOver) {
  PostingJournal live;
  ASSERT_TRUE(live.Begin("24\\11\\dpost01", 1, "p", {}).ok());
  PostingJournal other;
  EXPECT_FALSE(other.Resume("24\\11\\dpost01").ok());
  live.Remove();
  EXPECT_TRUE(PostingJournal::Found("24\\11").empty());
}

}  // namespace
}  // namespace serwis::maintenance
