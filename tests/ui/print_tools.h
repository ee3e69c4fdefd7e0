// Helpers of the printing tests that look at PDF documents with the PDF
// tools (poppler-utils).
#pragma once

#include <cstdio>
#include <string>

namespace serwis::ui::testing {

// Runs a shell command and returns what it printed (standard output).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool HaveTool(const std::string& tool) {
  return !CommandOutput("command -v " + tool + " 2>/dev/null").empty();
}

}  // namespace serwis::ui::testing
