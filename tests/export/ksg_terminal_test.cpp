// KSG.EXE in a real terminal: a detached tmux session runs the program on
// the sample month; the test types a period, a register name and a
// conversion mode into the options form and checks the register written.
#include <gtest/gtest.h>

#include "export/job_fixture.h"

#include "support/tmux_session.h"

namespace serwis::export_ {
namespace {

using testing_support::TmuxAvailable;

// KSG.EXE on the job folder's sample month, with the demo's date and the
// export drive inside the folder.
class KsgSession : public testing_support::TmuxSession {
 public:
  KsgSession() : TmuxSession("ksg") {}
  bool Start(const std::string& folder) {
    return TmuxSession::Start(std::string(SERWIS_BIN_DIR) + "/KSG.EXE", folder,
                              "SERWIS_TODAY=2024-12-02 SERWIS_NOW=12:00:00 SERWIS_DRIVE_C=" +
                                  folder + "/C");
  }
};

TEST(KsgTerminal, TypedPeriodRegisterNameAndConversionMode) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  testing::JobFolder f;
  KsgSession tmux;
  ASSERT_TRUE(tmux.Start(f.path().string()));
  ASSERT_TRUE(tmux.WaitFor("Okres od - do  (dd.mm.rr): 01.11.2024 - 30.11.2024"));
  ASSERT_NE(tmux.Screen().find("EXPORT REJESTROW DO PROGRAMU KSG-KP/KH"), std::string::npos)
      << tmux.Screen();
  // The cursor waits on the period: 5 to 12 November, no kind, register
  // REJ1, folder and overwrite as they are, conversion 2 (852 to plain
  // letters). A typed register name ends the form after the conversion.
  tmux.Keys("05112024 Enter 12112024 Enter Enter REJ1 Enter Enter Enter 2 Enter");
  ASSERT_TRUE(tmux.WaitFor("\"REJ1\""));  // the viewer shows the file
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("EXIT="));
  EXPECT_NE(tmux.Screen().find("EXIT=0"), std::string::npos) << tmux.Screen();
  std::vector<std::string> l = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(l.size(), 7u);
  const char* numbers[] = {"\"FV 2\"", "\"FIS 24/11/05\"", "\"FV 3\"", "\"FK 1\"",
                           "\"FV 123/2024\"", "\"E/11/2024\"", "\"FIS 24/11/12\""};
  for (size_t i = 0; i < l.size(); ++i) {
    EXPECT_EQ(l[i].substr(0, 9), "0,\"REJ1\",") << l[i];
    EXPECT_NE(l[i].find(numbers[i]), std::string::npos) << l[i];
  }
  EXPECT_NE(l[0].find("\"Sklep *ZOLw*; LOdZ\""), std::string::npos) << l[0];
  // The typed name and mode are kept in the settings file.
  const std::string mem = f.Read("parametr.mem");
  EXPECT_NE(mem.find("REJ1"), std::string::npos);
}

// The refusals of the job are shown in the message window for a second, and
// the program ends with the exit code of a refusal.
TEST(KsgTerminal, RefusalMessages) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"Enter Enter XX PageDown", "BRAK XX  W PARAMETRACH DOWODOW"},
      {"Enter Enter MM PageDown", "MM  NIE DOTYCZY ZAKUPOW - SPRZEDAZY"},
      {"27112024 Enter PageDown", "Brak     w okresie 27.11.2024-30.11.2024"},
  };
  for (const Case& c : cases) {
    testing::JobFolder f;
    KsgSession tmux;
    ASSERT_TRUE(tmux.Start(f.path().string()));
    ASSERT_TRUE(tmux.WaitFor("Okres od - do"));
    tmux.Keys(c.keys);
    EXPECT_TRUE(tmux.WaitForBrief(c.message));  // up for a second
    ASSERT_TRUE(tmux.WaitFor("EXIT="));
    EXPECT_NE(tmux.Screen().find("EXIT=3"), std::string::npos) << "a refusal has its own exit code\n" << tmux.Screen();
    EXPECT_FALSE(f.Exists("C/VAT/VAT_R.TXT")) << c.message;
  }
}

}  // namespace
}  // namespace serwis::export_
