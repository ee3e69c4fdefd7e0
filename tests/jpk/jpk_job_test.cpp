// The tax file job run as the JPK.EXE program runs it, on the sample firm's
// March 2026 (today fixed at 5 April 2026), headless with scripted keys.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>

#include "sample/sample_firm.h"
#include "store/dbf_table.h"
#include "support/child_process.h"

namespace serwis::jpk {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder holding the sample firm for March 2026, with a C subfolder that
// the program uses as drive C. The destructor deletes the whole folder.
class JpkFolder {
 public:
  JpkFolder() {
    // The counter keeps names apart within one test process, and the pid keeps them apart between
    // processes running at the same time.
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("jpk_job_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // Clears any leftover folder of the same name before the sample firm is written.
    fs::remove_all(path_);
    sample::SampleOptions o;
    o.folder = path_.string();
    o.year = 2026, o.month = 3;
    auto s = sample::WriteSampleFirm(o);
    // A throw from the constructor makes gtest fail the test before any run.
    if (!s.ok()) throw std::runtime_error("sample firm: " + s.message());
    fs::create_directories(path_ / "C");
  }
  ~JpkFolder() { fs::remove_all(path_); }

  // Runs the program in a child process with the folder as its current directory and the scripted
  // keys, date and time passed through the environment. The exit codes 126 (chdir failed) and 127
  // (exec failed) stay clear of the 0 and 3 that the tests expect from the program.
  int Run(const std::string& keys, const std::string& program = "JPK.EXE",
          const std::vector<std::string>& args = {}) const {
    const std::string exe = std::string(SERWIS_BIN_DIR) + "/" + program;
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(path_.c_str()) != 0) ::_exit(126);
      ::setenv("SERWIS_SCREEN", "headless", 1);
      ::setenv("SERWIS_TODAY", "2026-04-05", 1);
      ::setenv("SERWIS_NOW", "12:00:00", 1);
      ::setenv("SERWIS_KEYS", keys.c_str(), 1);
      ::setenv("SERWIS_DRIVE_C", (path_ / "C").c_str(), 1);
      // argv[0] is the program path, the arguments follow, and the list ends with the null pointer
      // that execv requires; the strings outlive the exec call.
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    return testing_support::WaitForExit(pid);
  }

  // A missing file gives an empty string, so the find checks that follow simply see npos.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Binary mode keeps the CRLF line ends of kOffice byte for byte.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const { return fs::exists(path_ / name); }
  const fs::path& path() const { return path_; }

  // Stores a field of the firm record, as the firm's own program would.
  void SetFirm(const std::string& field, const std::string& value) const {
    std::unique_ptr<store::DbfTable> t;
    // Writes to the first record, found with GoTop. A failing ASSERT returns from this void
    // helper, and the test continues.
    ASSERT_TRUE(store::DbfTable::Open((path_ / "firma.dbf").string(), true, &t).ok());
    ASSERT_TRUE(t->GoTop().ok());
    ASSERT_TRUE(t->Put(t->FieldIndex(field), runtime::Value(value)).ok());
    ASSERT_TRUE(t->Close().ok());
  }

 private:
  fs::path path_;
};

// A path relative to the test folder; it lies under C because SERWIS_DRIVE_C points there.
const char* kFile = "C/VAT/JPK_V7M_2026-03.xml";
// A saved office code, so that later runs need no office typed into the form.
const std::string kOffice = "[System]\r\nJPK_KodUrzedu=1471\r\n";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The next search starts one byte after the last match, so overlapping matches are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// xmllint's verdict with the project's copy of the schema, network off.
int Xmllint(const fs::path& file) {
  const std::string data = std::string(SERWIS_SOURCE_DIR) + "/data/jpk";
  const std::string command = "XML_CATALOG_FILES=" + data + "/catalog.xml xmllint --noout --nonet --schema " +
                              data + "/JPK_V7M_3_v1-0E.xsd " + file.string() + " 2>&1";
  const int status = std::system(command.c_str());
  // Returns xmllint's exit code, which is 0 when the file is valid, or -1 when the shell did not
  // exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JpkJob, SampleMonthGivesAFileTheSchemaAccepts) {
  JpkFolder f;
  // No saved office yet: it is typed in the form and kept for the next run.
  ASSERT_EQ(f.Run("{ENTER}{ENTER}1471{ENTER}{PGDN}{ESC}"), 0);
  ASSERT_TRUE(f.Exists(kFile));
  EXPECT_EQ(Xmllint(f.path() / kFile), 0);
  const std::string xml = f.Read(kFile);
  EXPECT_EQ(Count(xml, "<SprzedazWiersz>"), 13u);
  EXPECT_EQ(Count(xml, "<ZakupWiersz>"), 7u);
  // Hand-worked from the sample month: FV 1 with its KSeF number and both
  // rates; the acquisition on both sides; the fixed asset.
  EXPECT_NE(xml.find("<DowodSprzedazy>FV 1</DowodSprzedazy>\n      <DataWystawienia>2026-03-04"
                     "</DataWystawienia>\n      <NrKSeF>1112223344-20260304-0A1B2C-3D4E5F-A1</NrKSeF>"),
            std::string::npos);
  EXPECT_NE(xml.find("<K_23>2000.00</K_23>\n      <K_24>460.00</K_24>"), std::string::npos);
  EXPECT_NE(xml.find("<K_40>10000.00</K_40>\n      <K_41>2300.00</K_41>"), std::string::npos);
  EXPECT_NE(xml.find("<OFF>1</OFF>"), std::string::npos);  // FV 2 issued offline
  EXPECT_NE(xml.find("<TP>1</TP>"), std::string::npos);    // FV 4's procedure mark
  EXPECT_NE(xml.find("Kowalski &amp; Syn &lt;Hurt&gt; &apos;Zbyt&apos; &quot;żółw&quot;"),
            std::string::npos);
  // P_38 is built from whole-złoty positions, so it need not equal the control sum rounded as a
  // whole.
  EXPECT_NE(xml.find("<P_38>989</P_38>"), std::string::npos);
  EXPECT_NE(xml.find("<PodatekNalezny>989.58</PodatekNalezny>"), std::string::npos);
  // The summary was shown; the office is kept in the configuration store.
  EXPECT_NE(f.Read("rob/wydruk01.prn").find("Sprzedaz: wierszy 13, podatek nalezny 989.58"),
            std::string::npos);
  EXPECT_NE(f.Read("velno.ini").find("JPK_KodUrzedu=1471"), std::string::npos);
}

TEST(JpkJob, RunByNameToo) {
  JpkFolder f;
  f.Write("velno.ini", kOffice);
  // The same job is started through the serwis program with JPK_VAT as its argument; with the
  // office already saved, only the page-down and escape keys are needed.
  EXPECT_EQ(f.Run("{PGDN}{ESC}", "serwis", {"JPK_VAT"}), 0);
  EXPECT_TRUE(f.Exists(kFile));
}

TEST(JpkJob, PeriodBeforeFebruary2026IsRefused) {
  JpkFolder f;
  f.Write("velno.ini", kOffice);
  // The typed period is refused with exit code 3 before any output directory is made, and the
  // reason is written to serwis.log.
  EXPECT_EQ(f.Run("01.2026{ENTER}{ESC}"), 3);
  EXPECT_FALSE(f.Exists("C/VAT"));
  EXPECT_NE(f.Read("serwis.log").find("Okres 01.2026: JPK_V7M (3) dotyczy okresow od 02.2026"),
            std::string::npos);
}

TEST(JpkJob, InvalidDocumentIsNotWrittenAndTheErrorsAreListed) {
  JpkFolder f;
  f.Write("velno.ini", kOffice);
  // The firm's REGON field supplies the tax number in the file.
  f.SetFirm("REGON", "012-345-67-89");  // no tax number begins with 0
  EXPECT_EQ(f.Run("{PGDN}{ESC}"), 3);
  EXPECT_FALSE(f.Exists(kFile));
  // The temporary file is removed as well, so a refused document leaves nothing behind.
  EXPECT_FALSE(f.Exists(std::string(kFile) + ".tmp"));
  const std::string report = f.Read("rob/wydruk01.prn");
  EXPECT_NE(report.find("PLIK JPK_V7M NIE ZOSTAL ZAPISANY"), std::string::npos);
  // The report gives the schema error's line, the part it falls in and the number as written, with
  // the hyphens removed.
  EXPECT_TRUE(std::regex_search(report, std::regex(R"(wiersz \d+ \(Podmiot1\): .*NIP.*0123456789)")))
      << report;
}

TEST(JpkJob, FieldTheDataCannotGiveIsNamed) {
  JpkFolder f;
  f.Write("velno.ini", kOffice);
  // An empty e-mail address is named in the report, exit code 3, and no file is written.
  f.SetFirm("E_MAIL", "");
  EXPECT_EQ(f.Run("{PGDN}{ESC}"), 3);
  EXPECT_FALSE(f.Exists(kFile));
  EXPECT_NE(f.Read("rob/wydruk01.prn").find("firma: brak adresu e-mail"), std::string::npos);
}

}  // namespace
}  // namespace serwis::jpk
