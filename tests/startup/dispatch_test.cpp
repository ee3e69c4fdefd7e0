/*
 * Tests the start-up dispatch, which picks at most one job from trigger files in the data folder,
 * the firm name, the executable name and the program arguments. FakeContext stands in for the
 * folder: file names sit in a set and are matched without regard to case, and every side effect
 * Dispatch asks for (call, delete, notice, close all, mkdir, reset screen) is appended to a log in
 * order. Tests then compare that exact sequence. Dispatch returns the name of the routine it
 * selected, or an empty string when none was selected. Routines listed in failing report false, so
 * tests can check which trigger files survive a failed job.
 */
#include "startup/dispatch.h"

#include <gtest/gtest.h>

#include <set>

namespace serwis::startup {
namespace {

// A data folder reduced to a set of file names, recording what the dispatch
// does to it.
class FakeContext : public DispatchContext {
 public:
  // Names keep the case they were inserted with; lookups and deletes upper-case both sides, so
  // "pack_as.txt" answers a query for "PACK_AS.TXT".
  std::set<std::string> files;  // stored names, any case
  // Matched exactly, case included; only StockFieldRowsNeedTheField fills it, with "KOD_CN".
  std::set<std::string> stock_fields;
  std::string firm_name;
  // A plain name that no executable-name row reacts to, so only RegisterExportByExecutableName
  // reaches the register export.
  std::string exe = "SERWIS";
  std::vector<std::string> args;
  // Tests compare this whole vector, so both the order of the actions and their count are
  // asserted.
  std::vector<std::string> log;  // every action, in order

  // Each char goes through unsigned char before toupper, because passing a negative char value
  // (bytes above 127) is undefined behaviour.
  static std::string Up(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // A linear scan is needed because the set is ordered by the stored case, not by the upper-cased
  // name.
  bool FileExists(const std::string& name) override {
    for (const auto& f : files)
      if (Up(f) == Up(name)) return true;
    return false;
  }
  bool StockHasField(const std::string& field) override { return stock_fields.count(field) > 0; }
  std::string FirmName() override { return firm_name; }
  std::string ExeName() override { return exe; }
  const std::vector<std::string>& Arguments() override { return args; }
  void DeleteFile(const std::string& name) override {
    // Erases only the first name that matches; the break is required because erase invalidates the
    // iterator the loop would advance.
    for (auto it = files.begin(); it != files.end(); ++it)
      if (Up(*it) == Up(name)) {
        files.erase(it);
        break;
      }
    // Logged even when nothing matched, using the name Dispatch passed; the tests show that name
    // is lower case, e.g. stored "WP_NA_WB.TXT" logs "delete wp_na_wb.txt".
    log.push_back("delete " + name);
  }
  // The second argument is ignored; only the text reaches the log.
  void ShowNotice(const std::string& text, int) override { log.push_back("notice " + text); }
  void CloseAllTables() override { log.push_back("close all"); }
  void MakeFolder(const std::string& name) override { log.push_back("mkdir " + name); }
  void ResetScreen() override { log.push_back("reset screen"); }
  // Each argument is wrapped in brackets so that trailing padding shows, e.g. "call TIRA2_REP [AB
  // ] [C  ]".
  bool CallRoutine(const std::string& name, const std::vector<std::string>& a) override {
    std::string line = "call " + name;
    for (const auto& x : a) line += " [" + x + "]";
    log.push_back(line);
    // Reports success unless the test listed the routine in failing.
    return !failing.count(name);
  }
  std::set<std::string> failing;  // routines that return false
};

// The files to put in the folder and the single call entry the dispatch must log for them.
struct TriggerCase {
  std::vector<std::string> files;
  std::string expected_call;
};

// Each case runs in a fresh context, so one trigger file never sees another.
TEST(Dispatch, EachTriggerFileSelectsItsJob) {
  const std::vector<TriggerCase> cases = {
      {{"TAMBIRA.K13"}, "call TAMBIRA_KOD13"},
      {{"korekty.szu"}, "call KOREKTY_SZU"},
      {{"UZGODNIJ.FV"}, "call UZGODNIJ_FV"},
      {{"ASSS_VAT.DBF"}, "call REP_VAT"},
      {{"REP_SWW.TXT"}, "call REP_SWW"},
      {{"FV_ZAM\\XX1902XX.DBF", "FV_ZAM\\XX1902.DBF"}, "call ADD_FV_ZAM_XX"},
      {{"REPCENAM.TXT"}, "call REP_CENAM"},
      {{"zooo.dbf"}, "call REP_ZO_W_ZOOO"},
      {{"PACK_AS.TXT"}, "call MALENDA_AS"},
      {{"MAG_3_4.TXT"}, "call MAG_3_4"},
      {{"CZYTROB0.TXT"}, "call CZYT_ROB0"},
      {{"WP_NA_WB.TXT"}, "call WP_NA_WB"},
      {{"SWW.---"}, "call CZYSC_SWW"},
      {{"NIP_KRAJ.---"}, "call CZYSC_NIP_KRAJ"},
      {{"ASSS_BO.DBF"}, "call REP_CENABO"},
      {{"ASSS.DBF"}, "call REP_CENA"},
      {{"T9_RAP2.EXE"}, "call RAP_JAJA"},
  };
  for (const auto& c : cases) {
    FakeContext ctx;
    ctx.files.insert(c.files.begin(), c.files.end());
    Dispatch(ctx);
    std::vector<std::string> calls;
    // Only "call" entries are kept, so deletes and notices do not affect this comparison; the
    // rfind at position 0 is a starts-with test.
    for (const auto& entry : ctx.log)
      if (entry.rfind("call", 0) == 0) calls.push_back(entry);
    // Exactly one call is expected per case; the first file name labels a failing case.
    EXPECT_EQ(calls, std::vector<std::string>{c.expected_call}) << c.files[0];
  }
}

// The FV_ZAM row needs both files of its case above; with only "FV_ZAM\\XX1902.DBF" nothing is
// called or deleted and the result is empty.
TEST(Dispatch, OnlyOneOfTheTwoPlacesOfRowEightIsNotEnough) {
  FakeContext ctx;
  ctx.files = {"FV_ZAM\\XX1902.DBF"};
  EXPECT_EQ(Dispatch(ctx), "");
  EXPECT_TRUE(ctx.log.empty());
}

// PACK_AS.TXT comes before MAG_3_4.TXT in the table, so MALENDA_AS runs; mag_3_4.txt is left in
// place for a later start.
TEST(Dispatch, FirstTriggerInTableOrderWinsAndOnlyItsFileIsDeleted) {
  FakeContext ctx;
  ctx.files = {"mag_3_4.txt", "pack_as.txt"};
  EXPECT_EQ(Dispatch(ctx), "MALENDA_AS");
  EXPECT_EQ(ctx.log, (std::vector<std::string>{"call MALENDA_AS", "delete pack_as.txt"}));
  EXPECT_TRUE(ctx.FileExists("MAG_3_4.TXT"));
}

// A trigger is deleted only after its job did the work; a job that refused
// or ended incomplete keeps it, so that the next start runs it again.
TEST(Dispatch, TriggersOfJobsThatFailedStay) {
  // Each trigger runs twice in fresh contexts: once with its routine succeeding and once listed as
  // failing.
  for (const auto& [file, routine] : std::vector<std::pair<std::string, std::string>>{
           {"pack_as.txt", "MALENDA_AS"}, {"mag_3_4.txt", "MAG_3_4"}, {"wp_na_wb.txt", "WP_NA_WB"},
           {"sww.---", "CZYSC_SWW"}, {"nip_kraj.---", "CZYSC_NIP_KRAJ"}}) {
    FakeContext ok;
    ok.files = {file};
    Dispatch(ok);
    // The delete comes after the call, so the file goes only once the routine has returned.
    EXPECT_EQ(ok.log, (std::vector<std::string>{"call " + routine, "delete " + file}));
    FakeContext failed;
    failed.files = {file};
    failed.failing = {routine};
    Dispatch(failed);
    // After a failure only the call is logged, with no delete.
    EXPECT_EQ(failed.log, (std::vector<std::string>{"call " + routine}));
    EXPECT_TRUE(failed.FileExists(file));
  }
}

// A job named as the only argument runs instead of the row that reads the
// same correction table; other arguments leave the row in charge.
TEST(Dispatch, NamedJobWinsOverTheRowOfItsCorrectionTable) {
  // Without the argument ASSS.DBF would select REP_CENA and ZOOO.DBF REP_ZO_W_ZOOO; the returned
  // name keeps the argument's own case, e.g. "as_rep_pkwiu".
  for (const auto& [file, named] : std::vector<std::pair<std::string, std::string>>{
           {"ASSS.DBF", "as_rep_pkwiu"}, {"ASSS.DBF", "REP_KOD13"}, {"ZOOO.DBF", "rep_tez"},
           {"ZOOO.DBF", "REP_NIP1"}}) {
    FakeContext ctx;
    ctx.files = {file};
    ctx.args = {named};
    EXPECT_EQ(Dispatch(ctx), named);
  }
  // REP_CENA is not one of the jobs named for ZOOO.DBF, so the row's own routine runs.
  FakeContext other;
  other.files = {"ZOOO.DBF"};
  other.args = {"REP_CENA"};
  EXPECT_EQ(Dispatch(other), "REP_ZO_W_ZOOO");
}

TEST(Dispatch, FilesDeletedAfterJobForDirectRows) {
  FakeContext ctx;
  ctx.files = {"WP_NA_WB.TXT"};
  Dispatch(ctx);
  EXPECT_EQ(ctx.log, (std::vector<std::string>{"call WP_NA_WB", "delete wp_na_wb.txt"}));
}

TEST(Dispatch, SmallTxtGoesWithCzytrob0OnlyWhenPresent) {
  FakeContext with;
  with.files = {"CZYTROB0.TXT", "small.txt"};
  Dispatch(with);
  // small.txt is deleted after czytrob0.txt, and only when it exists; without it no second delete
  // is logged.
  EXPECT_EQ(with.log, (std::vector<std::string>{"call CZYT_ROB0", "delete czytrob0.txt", "delete small.txt"}));
  FakeContext without;
  without.files = {"CZYTROB0.TXT"};
  Dispatch(without);
  EXPECT_EQ(without.log, (std::vector<std::string>{"call CZYT_ROB0", "delete czytrob0.txt"}));
  // A run that did not finish keeps both for the next start.
  FakeContext failed;
  failed.files = {"CZYTROB0.TXT", "small.txt"};
  failed.failing = {"CZYT_ROB0"};
  Dispatch(failed);
  EXPECT_EQ(failed.log, (std::vector<std::string>{"call CZYT_ROB0"}));
  EXPECT_TRUE(failed.FileExists("czytrob0.txt"));
  EXPECT_TRUE(failed.FileExists("small.txt"));
}

TEST(Dispatch, StockFieldRowsNeedTheField) {
  FakeContext no_field;
  // Both trigger files are present, but without the KOD_CN stock field nothing is selected.
  no_field.files = {"ASSS_CN.DBF", "2_ALL.TXT"};
  EXPECT_EQ(Dispatch(no_field), "");
  FakeContext with_field;
  with_field.files = {"2_ALL.TXT"};
  with_field.stock_fields = {"KOD_CN"};
  EXPECT_EQ(Dispatch(with_field), "REP_2_ALL");
}

TEST(Dispatch, TwoArgumentsReachTheRepairJobPaddedToThree) {
  FakeContext ctx;
  ctx.args = {"ab", "c"};
  Dispatch(ctx);
  // Tables are closed before the repair, and each argument arrives upper-cased and padded on the
  // right to three characters: "ab" becomes "AB ", "c" becomes "C  ".
  EXPECT_EQ(ctx.log, (std::vector<std::string>{"close all", "call TIRA2_REP [AB ] [C  ]"}));
}

TEST(Dispatch, TriggerFileBeforeRowNineWinsOverTwoArguments) {
  FakeContext ctx;
  ctx.args = {"ab", "c"};
  ctx.files = {"REP_SWW.TXT"};
  // REP_SWW.TXT sits earlier in the table than the two-argument row, so its job runs instead.
  EXPECT_EQ(Dispatch(ctx), "REP_SWW");
}

TEST(Dispatch, RegisterExportByExecutableName) {
  FakeContext plain;
  plain.exe = "/SOME/DIR/KSG.EXE";
  // The executable is given with a directory, yet the row still matches, so the path in front of
  // KSG.EXE does not stop it.
  Dispatch(plain);
  EXPECT_EQ(plain.log, (std::vector<std::string>{"call REJ_FVKSG", "reset screen"}));

  FakeContext tavio;
  tavio.exe = "KSG.EXE";
  tavio.files = {"tavio.txt"};
  Dispatch(tavio);
  // With tavio.txt present, the folder is made first and the export runs twice, once with "   "
  // and once with "KP ", before the screen is reset.
  EXPECT_EQ(tavio.log, (std::vector<std::string>{"mkdir TAVIO", "call REJ_FVKSG [   ]",
                                                 "call REJ_FVKSG [KP ]", "reset screen"}));
}

TEST(Dispatch, FirmNameRowUsesTheFirmRecordAndNeedsNoAsssDbf) {
  FakeContext spaced;
  // The firm name has lower-case letters with spaces between them and still selects TIRA_REP.
  spaced.firm_name = "Hurtownia t i r a sp. z o.o.";
  EXPECT_EQ(Dispatch(spaced), "TIRA_REP");
  EXPECT_EQ(spaced.log.front(), "close all");

  FakeContext with_asss;
  with_asss.firm_name = "TIRA";
  with_asss.files = {"ASSS.DBF"};
  // ASSS.DBF selects REP_CENA ahead of the firm-name row.
  EXPECT_EQ(Dispatch(with_asss), "REP_CENA");

  // No firm name is set; the lone argument goes to the generic row that calls the routine it
  // names.
  FakeContext by_argument;
  by_argument.args = {"TIRA"};
  EXPECT_EQ(Dispatch(by_argument), "TIRA");  // row 24: the argument names a routine
}

TEST(Dispatch, FirstArgumentNamesTheRoutineAndNothingWithoutOne) {
  FakeContext named;
  named.args = {"rep_cena"};
  Dispatch(named);
  // The argument is called exactly as given, lower case kept.
  EXPECT_EQ(named.log, (std::vector<std::string>{"call rep_cena"}));

  FakeContext none;
  EXPECT_EQ(Dispatch(none), "");
  EXPECT_TRUE(none.log.empty());
}

// Arguments the start-up acts on name no routine: the run ends after
// start-up as a run without a job does. Only a real period is one of them.
TEST(Dispatch, StartUpArgumentsCallNoRoutine) {
  // Each of these arguments is left to the start-up, so no routine is called and nothing is
  // logged.
  for (const char* arg : {"3", "888", "CD", "10.24", "3ABC"}) {
    FakeContext ctx;
    ctx.args = {arg};
    EXPECT_EQ(Dispatch(ctx), "") << arg;
    EXPECT_TRUE(ctx.log.empty()) << arg;
  }
  FakeContext not_a_period;
  not_a_period.args = {"....."};
  // Five dots are not a period, so the argument is called as a routine name.
  EXPECT_EQ(Dispatch(not_a_period), ".....");
  // A trigger file still selects its job beside a start-up argument.
  FakeContext trigger;
  trigger.args = {"3"};
  trigger.files = {"ASSS.DBF"};
  // The start-up argument does not stop the ASSS.DBF row.
  EXPECT_EQ(Dispatch(trigger), "REP_CENA");
}

TEST(Dispatch, TambiraShowsItsNoticeFirst) {
  FakeContext ctx;
  ctx.files = {"TAMBIRA.K13"};
  Dispatch(ctx);
  // The notice is logged before the call, so it is shown before the job starts.
  EXPECT_EQ(ctx.log, (std::vector<std::string>{"notice Jest TAMBIRA.K13", "call TAMBIRA_KOD13"}));
}

}  // namespace
}  // namespace serwis::startup
