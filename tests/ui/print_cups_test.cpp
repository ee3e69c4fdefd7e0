// End to end through a real print server: a private cupsd with a PDF
// printer queue (the cups-pdf backend) receives a drawn job and a raw job,
// and the PDF files it writes are read back with pdftotext.
//
// The server needs root (the backend refuses to run otherwise); without it,
// or without the packages, the tests are skipped and say why.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "platform/printer.h"
#include "ui/print/print_routines.h"
#include "print_tools.h"
#include "ui_fixture.h"

namespace serwis::ui {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::HaveTool;

constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// One private print server for the whole suite.
class CupsServer {
 public:
  // Starts the server; on failure `why` says what is missing.
  bool Start(std::string* why) {
    if (::geteuid() != 0) return Fail(why, "the PDF printer backend runs only as root");
    for (const char* path : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", kPpd})
      if (!fs::exists(path)) return Fail(why, std::string(path) + " is not installed");
    if (!HaveTool("lpadmin") || !HaveTool("pdftotext"))
      return Fail(why, "lpadmin or pdftotext is not installed");
    char tmpl[] = "/tmp/serwis_cups_XXXXXX";
    if (!::mkdtemp(tmpl)) return Fail(why, "no temporary folder");
    dir_ = tmpl;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "out"})
      fs::create_directories(dir_ / sub);
    // Filters run as an unprivileged user and keep their temporary files here.
    fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    queue_ = "serwis" + std::to_string(::getpid());
    socket_ = (dir_ / "cups.sock").string();
    std::ofstream(dir_ / "cupsd.conf")
        << "Listen " << socket_ << "\nLogLevel info\nErrorPolicy abort-job\nWebInterface No\nBrowsing No\n"
        << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
        << "</Policy>\n";
    std::ofstream(dir_ / "cups-files.conf")
        << "ServerRoot " << (dir_ / "etc").string() << "\nRequestRoot "
        << (dir_ / "spool").string() << "\nCacheDir " << (dir_ / "cache").string()
        << "\nStateDir " << (dir_ / "state").string() << "\nTempDir "
        << (dir_ / "tmp").string() << "\nErrorLog " << (dir_ / "log/error_log").string()
        << "\nAccessLog " << (dir_ / "log/access_log").string() << "\nPageLog "
        << (dir_ / "log/page_log").string()
        << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n"
        << "FileDevice No\n";
    // The backend reads the settings of a queue "cups-pdf:/NAME" from this file.
    backend_conf_ = "/etc/cups/cups-pdf-" + queue_ + ".conf";
    std::ofstream(backend_conf_) << "Out " << (dir_ / "out").string() << "\nAnonDirName "
                                 << (dir_ / "out").string() << "\nLog "
                                 << (dir_ / "log").string() << "\n";
    if (!fs::exists(backend_conf_)) return Fail(why, "cannot write " + backend_conf_);

    pid_ = ::fork();
    if (pid_ == 0) {
      std::string c = (dir_ / "cupsd.conf").string(), s = (dir_ / "cups-files.conf").string();
      std::freopen((dir_ / "log/stdout").c_str(), "w", stdout);
      std::freopen((dir_ / "log/stderr").c_str(), "w", stderr);
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return Fail(why, "cannot start cupsd");
    if (!WaitFor([&] { return fs::exists(socket_); }, 20))
      return Fail(why, "cupsd did not open its socket: " + Log());
    std::string add = "lpadmin -h '" + socket_ + "' -p " + queue_ + " -E -v cups-pdf:/" + queue_ +
                      " -P " + kPpd + " -o pdftops-renderer-default=pdftops 2>&1; echo rc=$?";
    std::string out = CommandOutput(add);
    if (out.find("rc=0") == std::string::npos) return Fail(why, "lpadmin failed: " + out);
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    return true;
  }

  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    ::unsetenv("CUPS_SERVER");
    if (!backend_conf_.empty()) fs::remove(backend_conf_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Waits for the next PDF file the backend writes; "" after `seconds`.
  std::string NextPdf(double seconds) {
    std::string found;
    WaitFor(
        [&] {
          for (const auto& e : fs::directory_iterator(dir_ / "out")) {
            std::string p = e.path().string();
            if (p.size() > 4 && p.substr(p.size() - 4) == ".pdf" && !seen_.count(p)) {
              found = p;
              return true;
            }
          }
          return false;
        },
        seconds);
    if (found.empty()) return found;
    seen_.insert(found);
    // The backend writes the file in place: wait until it is complete.
    WaitFor([&] { return EndsAsPdf(found); }, seconds);
    return found;
  }

  std::string Log() const {
    std::ifstream in(dir_ / "log/error_log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const std::string& queue() const { return queue_; }

 private:
  static bool EndsAsPdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t tail = bytes.size() > 64 ? bytes.size() - 64 : 0;
    return bytes.find("%%EOF", tail) != std::string::npos;
  }
  bool Fail(std::string* why, std::string reason) {
    *why = std::move(reason);
    return false;
  }
  template <typename F>
  static bool WaitFor(F done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }

  fs::path dir_;
  std::string queue_, socket_, backend_conf_;
  pid_t pid_ = -1;
  std::set<std::string> seen_;
};

class CupsPrintTest : public testing::UiFolderTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new CupsServer;
    if (!server_->Start(&why_not_)) {
      server_->Stop();
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (server_) server_->Stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "no private print server: " << why_not_;
    UiFolderTest::SetUp();
    ::unsetenv("SERWIS_SPOOL_DIR");
    ::setenv("COMPUTERNAME", "STACJA1", 1);
    platform::set_print_host(nullptr);
    RegisterPrintRoutines();
    runtime::Variables::Global().DeclarePublic("STACJA", runtime::Value(1.0));
  }

  static CupsServer* server_;
  static std::string why_not_;
};

CupsServer* CupsPrintTest::server_ = nullptr;
std::string CupsPrintTest::why_not_;

TEST_F(CupsPrintTest, DrawnReportComesOutOfThePdfPrinter) {
  EXPECT_TRUE(platform::printer_state(server_->queue()).ready())
      << platform::printer_state(server_->queue()).detail;
  EXPECT_EQ(platform::printer_state("brak_takiej").condition,
            platform::PrinterCondition::kNotSelected);
  WriteFile("velno.ini", "[System]\r\nPrinterName=" + server_->queue() +
                             "\r\nPrinterType=WIN32\r\n");
  WriteFile("rob/wydruk01.prn",
            "\r\n\x1B(s3BZESTAWIENIE SPRZEDAZY\x1B(s0B\r\n"
            "Zaz\b.o\b'l\b/c\b' ge\b,s\b'la\b, jaz\b'n\b'\r\n"
            "\x0C" "druga strona raportu\r\n");
  ASSERT_TRUE(FILETOPRINTER("rob\\wydruk01.prn"));
  std::string pdf = server_->NextPdf(25);
  ASSERT_FALSE(pdf.empty()) << server_->Log();
  std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("ZESTAWIENIE SPRZEDAZY"), std::string::npos) << text << server_->Log();
  EXPECT_NE(text.find("druga strona raportu"), std::string::npos) << text;
  // The server turns the document into PostScript for this printer, which
  // keeps the text of Latin-1 letters only; the other Polish letters are
  // read back from the document itself in the PDF surface tests. The line
  // is there, with its Latin-1 letter:
  EXPECT_NE(text.find("Za \xC3\xB3"), std::string::npos) << text;
  EXPECT_NE(CommandOutput("pdfinfo '" + pdf + "'").find("Pages:           2"),
            std::string::npos);
}

TEST_F(CupsPrintTest, RawJobReachesThePrinterUnchanged) {
  // The PDF printer understands PostScript, so a raw PostScript program
  // shows whether the bytes went through untouched.
  WriteFile("velno.ini", "[System]\r\nPrinterName=" + server_->queue() +
                             "\r\nPrinterType=RAW\r\n");
  WriteFile("rob/druk.ps",
            "%!PS\r\n/Courier findfont 14 scalefont setfont 72 720 moveto "
            "(SUROWY WYDRUK 123) show showpage\r\n");
  ASSERT_TRUE(FILETOPRINTER("rob\\druk.ps"));
  std::string pdf = server_->NextPdf(25);
  ASSERT_FALSE(pdf.empty()) << server_->Log();
  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' -").find("SUROWY WYDRUK 123"),
            std::string::npos);
}

}  // namespace
}  // namespace serwis::ui
