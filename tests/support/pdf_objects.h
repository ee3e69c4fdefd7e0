// Helpers for the PDF tests: running the PDF tools installed with the
// project's dependencies and picking a written PDF apart.
#pragma once

#include <string>
#include <vector>

namespace serwis::formats::testing {

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command line and collects its output.
CommandResult RunCommand(const std::string& command);

// The stream data of object `number` (between "stream" + EOL and the EOL
// before "endstream"), taken by its /Length; empty when missing.
std::string StreamOf(const std::string& pdf, int number);

// The text of object `number` from "N 0 obj" to "endobj".
std::string ObjectOf(const std::string& pdf, int number);

// Checks that every cross-reference entry points at its "N 0 obj" and that
// startxref points at "xref"; returns "" when all is well, else what failed.
std::string CheckCrossReference(const std::string& pdf);

// Lines of text that pdftotext finds on page `page` (1-based), trailing
// blanks removed, empty lines dropped.
std::vector<std::string> PageText(const std::string& pdf_path, int page);

}  // namespace serwis::formats::testing
