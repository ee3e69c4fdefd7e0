// The register export's viewer asked for a PDF: KSG.EXE with the marker
// "PDF.TXT", the form accepted, Alt+P in the viewer and Enter at the name
// prompt. The PDF is made from the register file after the viewer closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "export/job_fixture.h"

namespace serwis::export_ {
namespace {

using testing::JobFolder;

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(KsgPdf, AltPInTheViewerWritesThePdfOfTheRegister) {
  JobFolder f;
  f.Touch("PDF.TXT");
  EXPECT_EQ(f.Run("{PGDN}{ALT_P}{ENTER}"), 0);
  const std::vector<std::string> lines = f.Lines("C/VAT/VAT_R.TXT");
  ASSERT_EQ(lines.size(), 15u);
  // The proposal is the register's plain name; the request file is used up.
  const std::string pdf = (f.path() / "PDF" / "VAT_R.PDF").string();
  ASSERT_TRUE(f.Exists("PDF/VAT_R.PDF"));
  EXPECT_FALSE(f.Exists("PDF01.TXT"));
  EXPECT_FALSE(f.Exists("error.log")) << f.Read("error.log");
  const std::string check = Output("qpdf --check '" + pdf + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

  // Every register line, in file order, as far as the page shows it: the
  // kind, dates, number and contractor of each document. The comparison
  // stops before the first Polish letter, which the PDF draws as a base
  // letter with its accent over it.
  const std::string text = Output("pdftotext -layout '" + pdf + "' -");
  size_t at = 0;
  for (const std::string& line : lines) {
    std::string shown = line.substr(0, 100);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (static_cast<unsigned char>(shown[i]) >= 0x80) shown.resize(i);
    }
    ASSERT_GE(shown.size(), 60u) << line;
    const size_t found = text.find(shown, at);
    ASSERT_NE(found, std::string::npos) << shown << "\n--- PDF text:\n" << text;
    at = found + shown.size();
  }
}

TEST(KsgPdf, TypedNameKeepsItsCase) {
  JobFolder f;
  f.Touch("PDF.TXT");
  // Ctrl+Y clears the proposal; typing would otherwise insert before it.
  f.Run("{PGDN}{ALT_P}{CTRL_Y}Rejestr_11{ENTER}");
  EXPECT_TRUE(f.Exists("PDF/Rejestr_11.PDF"));
  EXPECT_FALSE(f.Exists("PDF/REJESTR_11.PDF"));
}

TEST(KsgPdf, PdfThatCannotBeWrittenIsInTheErrorLog) {
  JobFolder f;
  f.Touch("PDF.TXT");
  f.Write("PDF", "a file where the PDF folder should be");
  f.Run("{PGDN}{ALT_P}{ENTER}");
  EXPECT_EQ(f.Lines("C/VAT/VAT_R.TXT").size(), 15u);
  EXPECT_NE(f.Read("error.log").find("Nie utworzono folderu PDF"), std::string::npos)
      << f.Read("error.log");
}

}  // namespace
}  // namespace serwis::export_
