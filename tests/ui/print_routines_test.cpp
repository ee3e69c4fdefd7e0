// The printing routines: copies for partial and padded printing, line
// lookup, printer preparation, printing a file raw or drawn, the viewer's
// print keys, and printing a routine's output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "runtime/call_registry.h"
#include "runtime/runtime_error.h"
#include "runtime/printer.h"
#include "runtime/variables.h"
#include "ui/print/print_routines.h"
#include "ui/text_viewer.h"
#include "ui/print/windows_print.h"
#include "print_fixture.h"

namespace serwis::ui {
namespace {

namespace k = platform::keys;
using runtime::Value;
using testing::FakePrintHost;
using testing::kEpson;
using testing::kPcl20;
using testing::kReport;
using testing::PrintRoutinesTest;

TEST_F(PrintRoutinesTest, CopyTxtBetweenTwoTexts) {
  struct Case {
    std::string from, to, expected;
  };
  // Matching ignores case and finds the text anywhere in a line; the copy runs from the line of
  // the first text to the line of the second, or to the end when the second text is not found, and
  // starts with the EPSON setup string.
  const std::vector<Case> cases = {
      {"FAKTURA", "SUMA", kEpson + "  faktura 12\r\npozycja a\r\nSUMA 10,00\r\n"},
      {"  faktura", "suma", kEpson + "  faktura 12\r\npozycja a\r\nSUMA 10,00\r\n"},
      // An empty second text ends the copy at the first line.
      {"FAKTURA", "", kEpson + "  faktura 12\r\n"},
      {"POZYCJA", "BRAK", kEpson + "pozycja a\r\nSUMA 10,00\r\npo sumie\r\n"},
      {"BRAK", "SUMA", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(COPY_TXT("rob\\wydruk01.prn", "rob\\kopia.pr", c.from, c.to));
    EXPECT_EQ(ReadFile("rob/kopia.pr"), c.expected) << c.from << "/" << c.to;
  }
  // A source file that does not exist gives false.
  EXPECT_FALSE(COPY_TXT("rob\\brak.prn", "rob\\kopia.pr", "A", "B"));
}

TEST_F(PrintRoutinesTest, CopyTxtWithCountPutsSetupAndEmptyLinesFirst) {
  const std::string body =
      "\r\nNAGLOWEK\r\n  faktura 12\r\npozycja a\r\nSUMA 10,00\r\npo sumie\r\n";
  Set("M_DRUKARKA", Value("EPSON"));
  // M_DRUKARKA picks the setup string, then come the counted empty lines and the whole file; with
  // PACKARD and 0 there are no empty lines.
  ASSERT_TRUE(COPY_TXT("rob\\wydruk01.prn", "rob\\kopia.pr", 3));
  EXPECT_EQ(ReadFile("rob/kopia.pr"), kEpson + "\r\n\r\n\r\n" + body);
  Set("M_DRUKARKA", Value("PACKARD"));
  ASSERT_TRUE(COPY_TXT("rob\\wydruk01.prn", "rob\\kopia.pr", 0));
  EXPECT_EQ(ReadFile("rob/kopia.pr"), kPcl20 + body);
}

TEST_F(PrintRoutinesTest, CzytTxtFindsTheLineNumbers) {
  struct Case {
    std::string from, to, expected;
  };
  const std::vector<Case> cases = {
      {"FAKTURA", "SUMA", "     3     5"},
      {"FAKTURA", "", "     3999999"},
      {"BRAK", "SUMA", "     1     5"},
      {"SUMA", "NAGLOWEK", "     5999999"},  // only later lines count
      {"pozycja", "po", "     4     6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CZYT_TXT_("rob\\wydruk01.prn", c.from, c.to), c.expected) << c.from << "/" << c.to;
  // A first text found nowhere stands for line 1, so the second text is
  // looked for from line 2 on.
  WriteFile("rob/wydruk02.prn", "SUMA dnia 1\r\npozycja\r\nSUMA dnia 2\r\n");
  EXPECT_EQ(CZYT_TXT_("rob\\wydruk02.prn", "BRAK", "SUMA"), "     1     3");
  EXPECT_EQ(CZYT_TXT_("rob\\wydruk02.prn", "", "SUMA"), "     1     3");
}

TEST_F(PrintRoutinesTest, FileToPrinterSendsRawLinesToThePortQueue) {
  Printer("", "");
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn"));
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].destination, "lpt1queue");
  EXPECT_EQ(host_->jobs[0].format, platform::JobFormat::kRaw);
  EXPECT_EQ(host_->jobs[0].bytes, std::string("\r\n") + kReport);

  // Line numbers are taken as padded strings, as CZYT_TXT_ returns them; each job starts with
  // "\r\n".
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn", "     3", "     4"));
  ASSERT_EQ(host_->jobs.size(), 2u);
  EXPECT_EQ(host_->jobs[1].bytes, "\r\n  faktura 12\r\npozycja a\r\n");

  // A range given as "5", "5" returns false and submits no job.
  EXPECT_FALSE(FILETOPRINTER("rob\\wydruk01.prn", "5", "5"));
  EXPECT_EQ(host_->jobs.size(), 2u);
  // The print output is back on the screen afterwards.
  EXPECT_FALSE(runtime::PrinterChannel::Global().IsOpen());
  EXPECT_TRUE(runtime::PrinterChannel::Global().Console());
}

TEST_F(PrintRoutinesTest, FileToPrinterNamesTheDestination) {
  struct Case {
    std::string name, destination;
  };
  // An empty name gives the port queue of M_LPT, any name starting with "default" the host's
  // default, and any other name is used as is.
  const std::vector<Case> cases = {
      {"", "lpt1queue"},
      {"LPT2", "lpt2queue"},
      {"DEFAULT", "office-default"},
      {"default printer", "office-default"},
      {"Biuro", "Biuro"},
  };
  for (const Case& c : cases) {
    Printer(c.name, "TEXT");
    host_->jobs.clear();
    ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn"));
    ASSERT_EQ(host_->jobs.size(), 1u) << c.name;
    EXPECT_EQ(host_->jobs[0].destination, c.destination) << c.name;
  }
}

TEST_F(PrintRoutinesTest, FileToPrinterAfterEscPrintsNothing) {
  Printer("", "");
  // Esc as the last key read stops printing before any job is made.
  LastKey(k::kEsc);
  EXPECT_FALSE(FILETOPRINTER("rob\\wydruk01.prn"));
  EXPECT_TRUE(host_->jobs.empty());
}

TEST_F(PrintRoutinesTest, LabelFilesGoUnchangedToTheLabelPrinter) {
  Printer("Biuro", "WIN32");
  // Files whose names start with ELTRON or Zebra, in any case, go raw and unchanged to "ELTRON",
  // even with printer type WIN32.
  const std::vector<std::string> names = {"ELTRON1.prn", "eltron2.prn", "Zebra.txt"};
  for (const std::string& name : names) {
    WriteFile(name, "^XA^FDlabel^XZ");
    host_->jobs.clear();
    ASSERT_TRUE(FILETOPRINTER(name));
    ASSERT_EQ(host_->jobs.size(), 1u) << name;
    EXPECT_EQ(host_->jobs[0].destination, "ELTRON");
    EXPECT_EQ(host_->jobs[0].format, platform::JobFormat::kRaw);
    EXPECT_EQ(host_->jobs[0].bytes, "^XA^FDlabel^XZ");
  }
}

TEST_F(PrintRoutinesTest, Win32TypeDrawsAPdfForTheNamedPrinter) {
  Printer("Biuro", "WIN32");
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn"));
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].destination, "Biuro");
  EXPECT_EQ(host_->jobs[0].format, platform::JobFormat::kPdf);
  EXPECT_EQ(host_->jobs[0].bytes.rfind("%PDF", 0), 0u);
}

TEST_F(PrintRoutinesTest, Win32TypeOnAMissingPrinterSaysSo) {
  Printer("Nieznana", "WIN32");
  // Once the printer is reported missing, no job is made and the message is shown, yet the call
  // still returns true.
  host_->missing["Nieznana"] = true;
  auto& screens = CaptureScreens("pause");
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn"));
  EXPECT_TRUE(host_->jobs.empty());
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.front().find("Cannot Create Printer"), std::string::npos);
}

TEST_F(PrintRoutinesTest, FileThatCannotBeOpenedOffersRetry) {
  Printer("", "");
  // Declined: nothing printed.
  Keys("N");
  std::vector<std::string> questions;
  platform::set_read_observer([&](const char* kind, double) {
    // Row 17 holds the retry question at the time of the wait.
    if (std::string(kind) == "wait") questions.push_back(Row(17));
  });
  EXPECT_FALSE(PRNTYPEFILE("rob\\brak.prn", 0, 0, 999999));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Open Error: rob\\brak.prn"), std::string::npos) << questions[0];

  // Retried after the file has appeared: printed.
  Keys("T");
  platform::set_read_observer([&](const char* kind, double) {
    // The file appears while the question waits, so the retry after "T" finds it.
    if (std::string(kind) == "wait") WriteFile("rob/brak.prn", "jest\r\n");
  });
  ASSERT_TRUE(W32TYPEFILE("rob\\brak.prn", "", 0, 0, 999999));
  platform::set_read_observer({});
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].format, platform::JobFormat::kPdf);
}

TEST_F(PrintRoutinesTest, MarginIsAskedAfterF5WhenAMarginProgramIsPresent) {
  Printer("", "");
  WriteFile("PROG.EXE", "");
  SetMarginPrograms({"PROG.EXE"});
  LastKey(k::f(5));
  Keys("3{ENTER}");
  // F5 together with a margin program makes the routine ask for a margin; 3 blanks then go before
  // each printed line, but not before the leading "\r\n".
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn", "2", "3"));
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n   NAGLOWEK\r\n     faktura 12\r\n");
}

// One run of DRUKOWAC: the keys typed, the scripted conditions of the lpt1 queue, the port in
// M_LPT, whether DRUKUJ.TXT exists, the expected result, and whether the not-ready box must
// appear.
struct ReadyCase {
  const char* what;
  std::string keys;
  std::vector<platform::PrinterCondition> lpt1;
  const char* m_lpt;
  bool drukuj_marker;
  bool expected;
  bool not_ready_shown;
};

TEST_F(PrintRoutinesTest, DrukowacChecksThatThePrinterIsReady) {
  using C = platform::PrinterCondition;
  const std::vector<ReadyCase> cases = {
      {"ready", "{ENTER}", {}, "LPT1", false, true, false},
      {"esc", "{ESC}", {}, "LPT1", false, false, false},
      {"off-line then a key", "{ENTER}{ENTER}", {C::kOffLine}, "LPT1", false, false, true},
      {"off-line then esc", "{ENTER}{ESC}", {C::kOffLine}, "LPT1", false, false, true},
      {"ready after the key", "{ENTER}{ENTER}", {C::kOffLine, C::kReady}, "LPT1", false, true,
       true},
      {"second port", "{ENTER}", {C::kOffLine}, "LPT2", false, true, false},
      {"marker file", "{ENTER}", {C::kOffLine}, "LPT1", true, true, false},
  };
  for (const ReadyCase& c : cases) {
    Set("M_LPT", Value(c.m_lpt));
    // Conditions are replaced in each case; an empty list leaves the queue ready.
    host_->conditions["lpt1queue"] = {c.lpt1.begin(), c.lpt1.end()};
    // With DRUKUJ.TXT present, an off-line lpt1 queue still passes.
    if (c.drukuj_marker) WriteFile("DRUKUJ.TXT", "");
    else std::filesystem::remove("DRUKUJ.TXT");
    Keys(c.keys);
    bool not_ready_shown = false, prepare_shown = false;
    platform::set_read_observer([&](const char*, double) {
      std::string screen = platform::screen().text();
      if (screen.find("DRUKARKA NIE JEST GOTOWA") != std::string::npos) not_ready_shown = true;
      if (screen.find("PRZYGOTUJ  DRUKARKE") != std::string::npos &&
          screen.find("Wcisnij dowolny klawisz") != std::string::npos)
        prepare_shown = true;
    });
    EXPECT_EQ(DRUKOWAC(), c.expected) << c.what;
    platform::set_read_observer({});
    EXPECT_EQ(not_ready_shown, c.not_ready_shown) << c.what;
    // The preparation prompt appears in every case, even when the result is false.
    EXPECT_TRUE(prepare_shown) << c.what;
    EXPECT_EQ(platform::script_keys_left(), 0u) << c.what;
    // The not-ready box must be cleared from row 17 when DRUKOWAC returns.
    EXPECT_EQ(Row(17).find("DRUKARKA"), std::string::npos) << "box left on screen: " << c.what;
  }
}

TEST_F(PrintRoutinesTest, DrukowacTakesNoKeyAfterSpace) {
  LastKey(' ');
  // No keys are scripted: Space as the last key lets the preparation pass without reading one.
  Keys("");
  EXPECT_TRUE(DRUKOWAC());
}

TEST_F(PrintRoutinesTest, DrukowacUsesUpASpaceTypedAhead) {
  // A Space typed ahead lets the preparation pass and is not left for the
  // next read, whatever the last key was; other keys typed ahead stay.
  for (int last : {int{' '}, k::kEnter}) {
    SCOPED_TRACE(last);
    LastKey(last);
    platform::keyboard_push(" ");
    Keys("{ESC}");
    EXPECT_TRUE(DRUKOWAC());
    // The Esc typed after the Space is still there for the next read.
    EXPECT_EQ(platform::poll_key(0), k::kEsc);
  }
  LastKey(' ');
  platform::keyboard_push_code(k::f(5));
  EXPECT_TRUE(DRUKOWAC());
  EXPECT_EQ(platform::poll_key(0), k::f(5));
}

TEST_F(PrintRoutinesTest, TabChoosesThePortWhenTheMarkerFileExists) {
  // With LPT.TXT present, Tab followed by a digit picks the port, which is stored in M_LPT and
  // becomes the station's port.
  WriteFile("LPT.TXT", "");
  Keys("{TAB}2");
  EXPECT_TRUE(DRUKOWAC());
  EXPECT_EQ(runtime::Variables::Global().Get("M_LPT").str(), "LPT2");
  EXPECT_EQ(StationPort(), "LPT2");
  Keys("{TAB}1");
  // lpt1 is scripted ready so that the switch back to LPT1 prints.
  host_->conditions["lpt1queue"] = {platform::PrinterCondition::kReady};
  EXPECT_TRUE(DRUKOWAC());
  EXPECT_EQ(StationPort(), "LPT1");
}

// The viewer's print keys, through the routines registered by name.
class ViewerPrintTest : public PrintRoutinesTest {
 protected:
  void View(std::string_view script) {
    Keys(script);
    // Once the script is used up, Esc is pushed at the next wait so that READTEXT returns.
    platform::set_read_observer([](const char* kind, double) {
      if (std::string(kind) == "wait" && platform::script_keys_left() == 0)
        platform::keyboard_push_code(k::kEsc);
    });
    READTEXT("rob\\wydruk01.prn");
    platform::set_read_observer({});
  }
};

TEST_F(ViewerPrintTest, AltF5WithEmptySecondTextOnEpsonPrintsOneLine) {
  Printer("", "");
  Set("M_DRUKARKA", Value("EPSON"));
  // The trailing Space answers the printer preparation; on EPSON an empty second text prints only
  // the found line, after the setup string.
  View("{ALT_F5}faktura{ENTER}{ENTER} ");
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n" + kEpson + "  faktura 12\r\n");
}

TEST_F(ViewerPrintTest, AltF5WithEmptySecondTextOnPackardPrintsToTheEnd) {
  Printer("", "");
  Set("M_DRUKARKA", Value("PACKARD"));
  // On PACKARD the same keys print from the found line to the end, with no setup string.
  View("{ALT_F5}faktura{ENTER}{ENTER} ");
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n  faktura 12\r\npozycja a\r\nSUMA 10,00\r\npo sumie\r\n");
}

TEST_F(ViewerPrintTest, AltF5BetweenTwoTextsOnPackard) {
  Printer("", "");
  Set("M_DRUKARKA", Value("PACKARD"));
  View("{ALT_F5}faktura{ENTER}suma{ENTER} ");
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n  faktura 12\r\npozycja a\r\nSUMA 10,00\r\n");
}

TEST_F(ViewerPrintTest, CtrlF5WithThreeGivesSetupThreeEmptyLinesAndTheWholeFile) {
  Printer("", "");
  Set("M_DRUKARKA", Value("EPSON"));
  // The count 3 gives the setup string, three empty lines and the whole file.
  View("{CTRL_F5}3{ENTER} ");
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n" + kEpson + "\r\n\r\n\r\n" + std::string(kReport));
}

TEST_F(ViewerPrintTest, F5PrintsTheWholeFile) {
  Printer("", "");
  View("{F5} ");
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, std::string("\r\n") + kReport);
}

TEST_F(PrintRoutinesTest, DrukujPrintsTheRoutinesOutputAndRemovesTheFile) {
  Printer("", "");
  std::vector<std::string> seen;
  runtime::RegisterRoutine("RAPORT_X", [&](const std::vector<Value>& args) {
    seen.push_back(args.empty() ? "" : args[0].str());
    runtime::PrinterChannel::Global().Line("wiersz raportu");
    return Value(true);
  });
  Keys(" ");
  // The routine's arguments are passed on, what it prints goes to rob\druk01.prn, that file is
  // submitted, and it is removed afterwards.
  EXPECT_TRUE(DRUKUJ("RAPORT_X", {Value("arg")}));
  EXPECT_EQ(seen, std::vector<std::string>{"arg"});
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n\r\nwiersz raportu");
  EXPECT_FALSE(Exists("rob/druk01.prn"));

  // Space as the last key would let the preparation pass without a key.
  LastKey(k::kEnter);
  // Esc at the preparation returns false before the routine is called.
  Keys("{ESC}");
  EXPECT_FALSE(DRUKUJ("RAPORT_X"));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(PrintRoutinesTest, RoutinesAreCalledByName) {
  Printer("", "");
  // Through the registry the same routines take numeric line numbers as well as strings.
  EXPECT_EQ(runtime::CallByName("CZYT_TXT_", {Value("rob\\wydruk01.prn"), Value("SUMA"),
                                              Value("")}).str(),
            "     5999999");
  ASSERT_TRUE(runtime::CallByName("COPY_TXT", {Value("rob\\wydruk01.prn"), Value("rob\\k.pr"),
                                               Value(2.0)}).logical());
  EXPECT_EQ(ReadFile("rob/k.pr").substr(0, kEpson.size() + 4), kEpson + "\r\n\r\n");
  EXPECT_TRUE(runtime::CallByName("FILETOPRINTER", {Value("rob\\wydruk01.prn"), Value(3.0),
                                                    Value(4.0)}).logical());
  ASSERT_EQ(host_->jobs.size(), 1u);
  EXPECT_EQ(host_->jobs[0].bytes, "\r\n  faktura 12\r\npozycja a\r\n");
  // W32TYPEFILE called with the wrong arguments throws a RuntimeError.
  EXPECT_THROW(runtime::CallByName("W32TYPEFILE", {Value(1.0)}), runtime::RuntimeError);
  // The result is the single cp852 byte of ł, as in the overstrike table.
  EXPECT_EQ(runtime::CallByName("POLSKIE", {Value("l\b/")}).str(), "\x88");
}

}  // namespace
}  // namespace serwis::ui
