// Printer destinations, the spool folder and the print server's answers
// when there is no server.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "temp_folder.h"

namespace serwis::platform {
namespace {

namespace fs = std::filesystem;

// A host whose default destination is fixed and which counts its queries.
class DefaultOnlyHost : public PrintHost {
 public:
  explicit DefaultOnlyHost(std::string d) : default_(std::move(d)) {}
  std::string DefaultDestination() override { return default_; }
  // Only the destination named "stopped" is off-line; every other name, the empty one included, is
  // ready.
  PrinterState State(std::string_view d) override {
    return {d == "stopped" ? PrinterCondition::kOffLine : PrinterCondition::kReady, ""};
  }
  // Accepts any job and does nothing with it, so no test reaches a print server.
  Status SubmitFile(std::string_view, std::string_view, JobFormat, const std::string&) override {
    return Status::Ok();
  }

 private:
  std::string default_;
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the variables so values set in the shell running the tests cannot change the resolved
    // destinations.
    for (const char* v : {"SERWIS_SPOOL_DIR", "SERWIS_LPT1", "SERWIS_LPT2"}) ::unsetenv(v);
  }
  void TearDown() override {
    // Removes the test host so it does not carry over into the next test.
    set_print_host(nullptr);
    for (const char* v : {"SERWIS_SPOOL_DIR", "SERWIS_LPT1", "SERWIS_LPT2", "CUPS_SERVER"})
      ::unsetenv(v);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    // Sorted because directory_iterator gives no fixed order.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PrinterTest, PrinterNamesResolveToQueues) {
  set_print_host(std::make_unique<DefaultOnlyHost>("biuro"));
  struct Case {
    const char* name;
    const char* lpt1;  // SERWIS_LPT1, nullptr = unset
    const char* lpt2;
    std::string destination;
  };
  // The cases show the following. A blank name uses SERWIS_LPT1 if set, otherwise the host's
  // default. LPT1 and LPT2 map to their variables in any case, falling back to the default when
  // unset. Names beginning with "DEFAULT" give the default. Any other name is trimmed and used as
  // given.
  const std::vector<Case> cases = {
      {"", nullptr, nullptr, "biuro"},
      {"", "igla", nullptr, "igla"},
      {"  ", "igla", nullptr, "igla"},
      {"LPT1", "igla", "laser", "igla"},
      {"lpt2", "igla", "laser", "laser"},
      {"LPT2", "igla", nullptr, "biuro"},
      {"DEFAULT", "igla", nullptr, "biuro"},
      {"defaultowa", "igla", nullptr, "biuro"},
      {" Kadry ", "igla", nullptr, "Kadry"},
      {"ELTRON", nullptr, nullptr, "ELTRON"},
  };
  for (const Case& c : cases) {
    // Every case sets or clears both variables, so nothing carries over from the previous case.
    if (c.lpt1) ::setenv("SERWIS_LPT1", c.lpt1, 1); else ::unsetenv("SERWIS_LPT1");
    if (c.lpt2) ::setenv("SERWIS_LPT2", c.lpt2, 1); else ::unsetenv("SERWIS_LPT2");
    EXPECT_EQ(resolve_destination(c.name), c.destination) << "'" << c.name << "'";
  }
  EXPECT_EQ(printer_state("stopped").condition, PrinterCondition::kOffLine);
  // The test host reports every name except "stopped" as ready, so the empty name is ready.
  EXPECT_TRUE(printer_state("").ready());
}

TEST_F(PrinterTest, SpoolFolderTurnsJobsIntoNumberedFiles) {
  testing::TempFolder tmp;
  // This is relative to the working folder, which TempFolder set to tmp, so it is the folder the
  // variable names.
  fs::create_directory("spool");
  ::setenv("SERWIS_SPOOL_DIR", (fs::path(tmp.path()) / "spool").c_str(), 1);
  ::setenv("SERWIS_LPT1", "igla", 1);
  // The explicit length of 10 keeps the embedded NUL byte; the file read back must match byte for
  // byte.
  ASSERT_TRUE(print_raw("", "raport", std::string("A\r\n\x1B(s3B\0B", 10)).ok());
  std::ofstream("doc.pdf") << "%PDF-1.5 body";
  ASSERT_TRUE(print_file("Kadry/2 piętro", "doc", JobFormat::kPdf,
                         (fs::path(tmp.path()) / "doc.pdf").string())
                  .ok());
  // "LPT1" resolves to "igla" through SERWIS_LPT1; numbering continues across destinations and
  // formats.
  ASSERT_TRUE(print_raw("LPT1", "raport", "second").ok());
  std::vector<std::string> files = Files("spool");
  ASSERT_EQ(files.size(), 3u);
  // Jobs become files numbered with four digits in submission order and named after the
  // destination, with ".prn" for raw data and ".pdf" for PDF.
  EXPECT_EQ(files[0], "0001-igla.prn");
  EXPECT_EQ(files[1].substr(0, 11), "0002-Kadry_");
  EXPECT_EQ(files[1].substr(files[1].size() - 4), ".pdf");
  EXPECT_EQ(files[2], "0003-igla.prn");
  EXPECT_EQ(Read("spool/0001-igla.prn"), std::string("A\r\n\x1B(s3B\0B", 10));
  EXPECT_EQ(Read("spool/" + files[1]), "%PDF-1.5 body");
  EXPECT_TRUE(printer_state("igla").ready());

  // Without the folder nothing is ready and jobs fail.
  ::setenv("SERWIS_SPOOL_DIR", (fs::path(tmp.path()) / "missing").c_str(), 1);
  // Once the folder named by the variable is missing, the destination reports not selected rather
  // than ready.
  EXPECT_EQ(printer_state("igla").condition, PrinterCondition::kNotSelected);
  EXPECT_FALSE(print_raw("igla", "raport", "x").ok());
}

TEST_F(PrinterTest, WithoutAPrintServerDestinationsAreNotSelected) {
  testing::TempFolder tmp;
  ::setenv("CUPS_SERVER", (fs::path(tmp.path()) / "no-server.sock").c_str(), 1);
  std::unique_ptr<PrintHost> cups = make_cups_host();
  EXPECT_EQ(cups->State("biuro").condition, PrinterCondition::kNotSelected);
  // With no server, the default destination is empty and a submit fails with a non-empty message.
  EXPECT_EQ(cups->DefaultDestination(), "");
  std::ofstream("job.prn") << "x";
  Status s = cups->SubmitFile("biuro", "t", JobFormat::kRaw,
                              (fs::path(tmp.path()) / "job.prn").string());
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.message().empty());
}

}  // namespace
}  // namespace serwis::platform
