/*
 * Gives PDF tests shell command runs with output and exit code, object text and stream bytes
 * looked up by object number in the raw file, a cross-reference check that returns an empty string
 * on success or a description of the first problem, and a page's text as printed by pdftotext.
 */
#include "support/pdf_objects.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace serwis::formats::testing {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  // stderr is merged into the captured output.
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
  const int status = pclose(pipe);
  // A command ended by a signal reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ObjectOf(const std::string& pdf, int number) {
  // The leading newline makes the match start a line, so object 2 is not found inside "12 0 obj".
  const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
  const size_t start = pdf.find(head);
  if (start == std::string::npos) return "";
  const size_t end = pdf.find("\nendobj\n", start + 1);
  if (end == std::string::npos) return "";
  // Returns text from the object number through "endobj" and the newline after it.
  return pdf.substr(start + 1, end + 7 - start);
}

std::string StreamOf(const std::string& pdf, int number) {
  const std::string object = ObjectOf(pdf, number);
  const size_t length_at = object.find("/Length");
  const size_t stream_at = object.find("stream");
  if (length_at == std::string::npos || stream_at == std::string::npos) return "";
  // Reads the decimal number that follows "/Length".
  const long length = std::strtol(object.c_str() + length_at + 7, nullptr, 10);
  size_t data = stream_at + 6;
  // Stream data begins after the end of line that follows "stream", either CR LF or LF alone.
  if (object.compare(data, 2, "\r\n") == 0) {
    data += 2;
  } else if (object[data] == '\n') {
    data += 1;
  }
  return object.substr(data, static_cast<size_t>(length));
}

std::string CheckCrossReference(const std::string& pdf) {
  // The last startxref in the file is the one read.
  const size_t startxref = pdf.rfind("startxref\n");
  if (startxref == std::string::npos) return "no startxref";
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  if (pdf.compare(xref, 5, "xref\n") != 0) return "startxref does not point at xref";
  std::istringstream in(pdf.substr(xref + 5));
  std::string line;
  while (std::getline(in, line) && line != "trailer") {
    int first = 0, count = 0;
    if (std::sscanf(line.c_str(), "%d %d", &first, &count) != 2) {
      return "bad subsection line: " + line;
    }
    for (int i = 0; i < count; ++i) {
      std::string entry;
      std::getline(in, entry);
      // getline removes the LF, so a 20-byte entry ending in CR LF is 19 characters ending in
      // '\r'.
      if (entry.size() != 19 || entry.back() != '\r') {
        return "entry is not 20 bytes with CR LF: " + entry;
      }
      const size_t offset = std::stoul(entry.substr(0, 10));
      const int number = first + i;
      if (number == 0) {
        // Object 0 must be the head of the free list.
        if (entry != "0000000000 65535 f\r") return "bad free head";
        continue;
      }
      const std::string head = std::to_string(number) + " 0 obj\n";
      // The offset of each in-use entry must point exactly at "N 0 obj" followed by a newline.
      if (pdf.compare(offset, head.size(), head) != 0) {
        return "offset of object " + std::to_string(number) + " is wrong";
      }
    }
  }
  return "";
}

std::vector<std::string> PageText(const std::string& pdf_path, int page) {
  const std::string p = std::to_string(page);
  const CommandResult r = RunCommand("pdftotext -layout -f " + p + " -l " + p +
                                     " '" + pdf_path + "' -");
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line, '\n')) {
    for (char& c : line) {
      // Form feeds between pages become spaces. Lines that are then blank are dropped, and
      // trailing spaces are trimmed.
      if (c == '\f') c = ' ';
    }
    const size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    lines.push_back(line.substr(0, end + 1));
  }
  return lines;
}

}  // namespace serwis::formats::testing
