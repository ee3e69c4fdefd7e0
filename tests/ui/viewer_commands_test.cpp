/*
 * These tests check the command keys of the report viewer: copying, printing, copying the current
 * table, mail and the editor. Each one runs READTEXT on a small report with a key script. A read
 * observer records the message row at each "pause" read. It pushes Esc when the viewer waits with
 * the script used up, so every run ends. Routines registered by Record stand in for the printing
 * routines and log each call with its arguments. MailTest adds an executable named BLAT.EXE that
 * writes its arguments to args.txt, plus a PDF routine whose result a static member controls.
 */
#include "ui/viewer_commands.h"

#include <sys/stat.h>

#include <functional>
#include <map>

#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/memory_table.h"
#include "runtime/runtime_error.h"
#include "store/dbf_format.h"
#include "ui/text_viewer.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

using runtime::Value;
namespace k = platform::keys;

class ViewerCommandsTest : public testing::UiFolderTest {
 protected:
  // STACJA is numbered: Alt+P with 7 expects PDF07.TXT. The report starts with CR LF and its last
  // line has no line end, and the copies checked below gain a final CR LF.
  void SetUp() override {
    UiFolderTest::SetUp();
    runtime::Variables::Global().DeclarePublic("STACJA", Value(1.0));
    WriteFile("rob/wydruk01.prn", "\r\nRAPORT\r\nwiersz 2");
  }

  // Runs the viewer on the report with the script. Every notice shown is
  // recorded (its message row); when the viewer waits with the script used
  // up, Esc is given. Returns whether the viewer ever waited (false when a
  // key left it).
  bool View(std::string_view script, const std::string& file = "rob\\wydruk01.prn") {
    Keys(script);
    bool waited = false;
    // The lambda captures `waited` by reference, so the observer is cleared before returning.
    // `waited` stays false when a key such as Alt+P or a sent mail leaves the viewer first.
    platform::set_read_observer([&](const char* kind, double) {
      std::string what = kind;
      // Row 17 holds the notice's message inside its frame.
      if (what == "pause") notices_.push_back(Trim(platform::screen().row_text(17)));
      if (what == "wait" && platform::script_keys_left() == 0) {
        waited = true;
        platform::keyboard_push_code(k::kEsc);
      }
    });
    READTEXT(file);
    platform::set_read_observer({});
    return waited;
  }

  // Registers a routine that records its calls and returns `result`.
  void Record(const std::string& name, Value result = Value(true)) {
    // Character arguments are logged as their text and numbers are cut to int. An empty trailing
    // argument leaves a trailing comma, as in "CZYT_TXT_(rob\wydruk01.prn,RAPORT,)".
    runtime::RegisterRoutine(name, [this, name, result](const std::vector<Value>& args) {
      std::string call = name + "(";
      for (size_t i = 0; i < args.size(); ++i) {
        if (i) call += ",";
        call += args[i].is_char() ? args[i].str() : std::to_string(static_cast<int>(args[i].num()));
      }
      calls_.push_back(call + ")");
      return result;
    });
  }

  // "║" is several UTF-8 bytes, and find_first_not_of treats each byte as a separate character to
  // skip. A row of only blanks and frame gives an empty string.
  static std::string Trim(std::string s) {
    // The frame characters and blanks around the message.
    size_t b = s.find_first_not_of(" ║");
    size_t e = s.find_last_not_of(" ║");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  }

  std::vector<std::string> notices_;
  std::vector<std::string> calls_;
};

// The extension is added unless the typed name already ends in it, whatever the letter case:
// "RAPORT.PRN" becomes "RAPORT.PRN.TXT". Blanks around the name are trimmed and the typed case is
// kept. EditCopyName drops the folder and the extension. PartialCopyName drops the last character.
TEST_F(ViewerCommandsTest, CopyNames) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* target;
  } cases[] = {
      {"ABC", ".TXT", "TXT\\ABC.TXT"},
      {"ABC.TXT", ".TXT", "TXT\\ABC.TXT"},
      {"  abc.txt  ", ".TXT", "TXT\\abc.txt"},
      {"RAPORT.PRN", ".TXT", "TXT\\RAPORT.PRN.TXT"},
      {"KOPIA", ".DBF", "TXT\\KOPIA.DBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyTarget(c.typed, c.extension), c.target) << c.typed;
  EXPECT_EQ(EditCopyName("rob\\wydruk1.prn"), "wydruk1");
  EXPECT_EQ(PartialCopyName("rob\\wydruk01.prn"), "rob\\wydruk01.pr");
}

TEST_F(ViewerCommandsTest, AltTCopiesUnderTheTypedName) {
  for (const char* typed : {"abc", "ABC.TXT"}) {
    SCOPED_TRACE(typed);
    // Removing TXT makes each pass create the copy itself rather than find the previous one.
    std::filesystem::remove_all("TXT");
    notices_.clear();
    EXPECT_TRUE(View(std::string("{ALT_T}") + typed + "{ENTER}"));
    ASSERT_TRUE(Exists("TXT/ABC.TXT"));
    EXPECT_EQ(ReadFile("TXT/ABC.TXT"), "\r\nRAPORT\r\nwiersz 2\r\n");
    EXPECT_EQ(notices_, (std::vector<std::string>{"Skopiowano do TXT\\ABC.TXT"}));
  }
}

TEST_F(ViewerCommandsTest, AltTWithoutANameCopiesNothing) {
  struct Case {
    const char* keys;
    const char* notice;
  } cases[] = {
      {"{ALT_T}{ENTER}", "Nie kopiuje (nie podano pliku)"},
      {"{ALT_T}{ESC}", "Nie kopiuje (brak Enter)"},
      {"{ALT_T}abc{ESC}", "Nie kopiuje (brak Enter)"},
  };
  // Each case must end with the notice and no copy.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    notices_.clear();
    EXPECT_TRUE(View(c.keys));
    EXPECT_EQ(notices_, (std::vector<std::string>{c.notice}));
    EXPECT_FALSE(Exists("TXT/ABC.TXT"));
  }
}

TEST_F(ViewerCommandsTest, AltPMakesThePdfRequestCopyAndLeaves) {
  runtime::set_var("STACJA", Value(7.0));
  // Alt+P leaves the viewer, so View returns false.
  EXPECT_FALSE(View("{ALT_P}"));
  EXPECT_EQ(ReadFile("PDF07.TXT"), "\r\nRAPORT\r\nwiersz 2\r\n");
}

// The printer name in M_DRUKARKA chooses the Alt+F5 road. The PCL road splits CZYT_TXT_'s result
// after six characters: "     2999999" becomes "     2" and "999999". The search text typed as
// "raport" reaches the routines as "RAPORT".
TEST_F(ViewerCommandsTest, PrintKeysCallThePrintingRoutinesByName) {
  Record("DRUKOWAC");
  Record("FILETOPRINTER");
  Record("COPY_TXT");
  Record("CZYT_TXT_", Value("     2999999"));
  runtime::Variables::Global().DeclarePublic("M_DRUKARKA", Value("EPSON"));
  struct Case {
    const char* printer;
    const char* keys;
    std::vector<std::string> calls;
  } cases[] = {
      {"EPSON", "{F5}", {"DRUKOWAC()", "FILETOPRINTER(rob\\wydruk01.prn)"}},
      // Part of the file: an Epson prints a partial copy ...
      {"EPSON", "{ALT_F5}raport{ENTER}{ENTER}",
       {"DRUKOWAC()", "COPY_TXT(rob\\wydruk01.prn,rob\\wydruk01.pr,RAPORT,)",
        "FILETOPRINTER(rob\\wydruk01.pr)"}},
      // ... a PCL printer prints the line numbers that were found.
      {"PACKARD", "{ALT_F5}raport{ENTER}{ENTER}",
       {"DRUKOWAC()", "CZYT_TXT_(rob\\wydruk01.prn,RAPORT,)",
        "FILETOPRINTER(rob\\wydruk01.prn,     2,999999)"}},
      {"EPSON", "{ALT_F5}{ENTER}{ENTER}", {}},  // both texts empty
      {"EPSON", "{ALT_F5}abc{ESC}", {}},
      {"EPSON", "{CTRL_F5}3{ENTER}",
       {"DRUKOWAC()", "COPY_TXT(rob\\wydruk01.prn,rob\\wydruk01.pr,3)",
        "FILETOPRINTER(rob\\wydruk01.pr)"}},
      {"EPSON", "{CTRL_F5}{ESC}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    runtime::set_var("M_DRUKARKA", Value(c.printer));
    calls_.clear();
    EXPECT_TRUE(View(c.keys));
    EXPECT_EQ(calls_, c.calls);
  }
}

// A false result from DRUKOWAC stops the print before FILETOPRINTER.
TEST_F(ViewerCommandsTest, RefusedPrinterPreparationPrintsNothing) {
  Record("DRUKOWAC", Value(false));
  Record("FILETOPRINTER");
  EXPECT_TRUE(View("{F5}"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"DRUKOWAC()"}));
}

TEST_F(ViewerCommandsTest, MissingPrintingRoutineIsARuntimeError) {
  // SetUp cleared every routine and no observer is set, so the exception thrown for the missing
  // DRUKOWAC is what ends READTEXT.
  Keys("{F5}");
  EXPECT_THROW(READTEXT("rob\\wydruk01.prn"), runtime::RuntimeError);
}

TEST_F(ViewerCommandsTest, AltBWithoutAnOpenTableSaysSo) {
  // SetUp closed every work area, so no table is current.
  EXPECT_TRUE(View("{ALT_B}kopia{ENTER}"));
  EXPECT_EQ(notices_, (std::vector<std::string>{"Brak bazy"}));
  EXPECT_FALSE(Exists("TXT/KOPIA.DBF"));
}

// The second record is deleted and is left out of the copy. The record length is one deletion flag
// plus the field widths 8, 10, 8 and 1. In the copied records, numbers are right-aligned with
// three decimals, dates are eight digits or eight blanks when empty, logicals are T or F, and a
// 0x1A byte ends the records.
TEST_F(ViewerCommandsTest, AltBCopiesTheRecordsOfTheCurrentTable) {
  auto table = std::make_unique<runtime::MemoryTable>(std::vector<runtime::FieldInfo>{
      {"INDEKS", 'C', 8, 0}, {"ILOSC", 'N', 10, 3}, {"DATA", 'D', 8, 0}, {"OK", 'L', 1, 0}});
  runtime::MemoryTable* t = table.get();
  EXPECT_TRUE(t->AppendRecord({Value("A1"), Value(1.5), Value(runtime::MakeDate(2024, 11, 5)), Value(true)}).ok());
  EXPECT_TRUE(t->AppendRecord({Value("SKASOWANY"), Value(2.0)}).ok());
  EXPECT_TRUE(t->Delete().ok());
  EXPECT_TRUE(t->AppendRecord({Value("C3"), Value(-3.25), Value(runtime::Date{}), Value(false)}).ok());
  ASSERT_TRUE(runtime::WorkAreas::Global().Open(20, std::move(table), "as").ok());
  ASSERT_TRUE(runtime::WorkAreas::Global().Select(20).ok());
  EXPECT_TRUE(t->GoTo(3).ok());

  EXPECT_TRUE(View("{ALT_B}kopia{ENTER}"));
  EXPECT_EQ(notices_, (std::vector<std::string>{"Skopiowano do TXT\\KOPIA.DBF"}));
  EXPECT_EQ(t->RecNo(), 3u);  // the record position is kept
  std::string bytes = ReadFile("TXT/KOPIA.DBF");
  store::DbfHeader header;
  ASSERT_TRUE(store::DecodeHeader(bytes, &header).ok());
  EXPECT_EQ(header.record_count, 2u);
  ASSERT_EQ(header.fields.size(), 4u);
  EXPECT_EQ(header.fields[1].name, "ILOSC");
  EXPECT_EQ(header.record_length, 1 + 8 + 10 + 8 + 1);
  std::string records = bytes.substr(header.header_length);
  EXPECT_EQ(records, std::string(" A1           1.50020241105T") +
                         " C3          -3.250        F" + "\x1A");
}

// A mail program that writes its arguments, one per line, to args.txt.
class MailTest : public ViewerCommandsTest {
 protected:
  // E_POCZTA.TXT must exist and M_SMTP must be non-blank for a mail to go out; see
  // NothingIsSentWithoutItsConditions. chmod makes the script runnable.
  void SetUp() override {
    ViewerCommandsTest::SetUp();
    WriteFile("BLAT.EXE", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n");
    ::chmod("BLAT.EXE", 0755);
    WriteFile("E_POCZTA.TXT", "");
    runtime::Variables::Global().DeclarePublic("M_SMTP", Value("smtp.firma.pl"));
    // The PDF writer writes the file unless told to fail.
    pdf_result_ = "PDF\\wydruk01.PDF";
    // The statics let a capture-free lambda share state with the tests. The PDF file is written
    // only for the default result, so "PDF\brak.PDF" names a file that is not there.
    runtime::RegisterRoutine("PDF_ZORENA", [](const std::vector<Value>& args) {
      pdf_source_ = args.at(0).str();
      if (pdf_result_ == "PDF\\wydruk01.PDF") WriteFile("PDF/wydruk01.PDF", "%PDF-1.4\n");
      return Value(pdf_result_);
    });
  }
  static inline std::string pdf_source_;
  static inline std::string pdf_result_;
};

// The body goes to text.txt with CR LF. The subject uses the report name without folder or
// extension. The attachment path is converted with to_host_path.
TEST_F(MailTest, SendsThroughTheMailProgramAsArguments) {
  // Typing inserts: Ctrl+Y clears the offered greeting first.
  EXPECT_FALSE(View("{ALT_E}jan@firma.pl{ENTER}{CTRL_Y}Faktura w zalaczniku{ENTER}"));
  EXPECT_EQ(pdf_source_, "rob\\wydruk01.prn");
  EXPECT_EQ(ReadFile("text.txt"), "Faktura w zalaczniku\r\n");
  std::string args = ReadFile("args.txt");
  EXPECT_EQ(args,
            std::string("text.txt\n-to\njan@firma.pl\n-server\nsmtp.firma.pl\n-subject\n"
                        "Dowod wydruk01\n-attach\n") +
                platform::to_host_path("PDF\\wydruk01.PDF") + "\n");
}

TEST_F(MailTest, NothingIsSentWhenThePdfCouldNotBeMade) {
  struct Case {
    const char* why;
    std::string result;  // what the PDF writer returns
  } cases[] = {
      {"the writer wrote nothing", ""},
      {"the named file is not there", "PDF\\brak.PDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    pdf_result_ = c.result;
    notices_.clear();
    EXPECT_FALSE(View("{ALT_E}jan@firma.pl{ENTER}{ENTER}"));
    EXPECT_EQ(pdf_source_, "rob\\wydruk01.prn") << "the PDF was asked for";
    EXPECT_FALSE(Exists("args.txt")) << "the mail program was run";
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], "Nie mozna utworzyc pliku PDF - e-mail nie wyslany");
  }
}

TEST_F(MailTest, AddressFromTheCustomerRecordIsRefusedWhenNotPlain) {
  // Typed here; a customer record's field takes the same road.
  EXPECT_FALSE(View("{ALT_E}a@b.pl;touch x{ENTER}{ENTER}"));
  EXPECT_FALSE(Exists("args.txt"));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].rfind("Niepoprawny adres e-mail", 0), 0u) << notices_[0];
}

TEST_F(MailTest, EscInThePromptAbandonsTheMail) {
  // Esc at the address prompt or the text prompt still leaves the viewer, and makes no PDF and no
  // files.
  for (const char* keys : {"{ALT_E}jan@firma.pl{ESC}", "{ALT_E}jan@firma.pl{ENTER}{ESC}"}) {
    SCOPED_TRACE(keys);
    pdf_source_.clear();
    EXPECT_FALSE(View(keys));  // the viewer is left, as after a mail
    EXPECT_FALSE(Exists("args.txt"));
    EXPECT_FALSE(Exists("text.txt"));
    EXPECT_EQ(pdf_source_, "") << "no PDF is made for a mail not sent";
  }
}

TEST_F(MailTest, NothingIsSentWithoutItsConditions) {
  // Without the address marker file the prompt is shown but nothing is sent.
  std::filesystem::remove("E_POCZTA.TXT");
  EXPECT_FALSE(View("{ALT_E}jan@firma.pl{ENTER}{ENTER}"));
  EXPECT_FALSE(Exists("args.txt"));
  // Without a mail server the key is ignored and the viewer stays.
  runtime::set_var("M_SMTP", Value("   "));
  EXPECT_TRUE(View("{ALT_E}"));
  EXPECT_FALSE(Exists("args.txt"));
}

TEST_F(ViewerCommandsTest, AltWCopiesAndOpensTheUsersEditor) {
  // The editor appends a line to the file it is given.
  WriteFile("ed.sh", "#!/bin/sh\necho EDITED >> \"$1\"\n");
  ::chmod("ed.sh", 0755);
  // An absolute path is used because the viewer runs the editor by this name. VISUAL is unset
  // afterwards so later tests do not inherit it. The copy is named from EditCopyName plus ".TXT",
  // and the editor's line ends in LF only.
  std::string editor = (dir_ / "ed.sh").string();
  ::setenv("VISUAL", editor.c_str(), 1);
  EXPECT_TRUE(View("{ALT_W}"));
  ::unsetenv("VISUAL");
  EXPECT_EQ(ReadFile("TXT/wydruk01.TXT"), "\r\nRAPORT\r\nwiersz 2\r\nEDITED\n");
}

}  // namespace
}  // namespace serwis::ui
