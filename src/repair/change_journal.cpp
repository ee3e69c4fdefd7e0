/*
 * Keeps a job's journal as lines of blank-separated words, each closed by ';'. Each entry is
 * appended and forced to the disk one at a time, and on reading back any line without the closing
 * mark is skipped. JournalNumber writes numbers into entries as fixed six-decimal text.
 */
#include "repair/change_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/durable_file.h"
#include "platform/paths.h"

namespace serwis::repair {

ChangeJournal::ChangeJournal(std::string dos_path) : dos_path_(std::move(dos_path)) {}

std::vector<std::vector<std::string>> ChangeJournal::Load() const {
  std::vector<std::vector<std::string>> entries;
  std::string text;
  if (!platform::read_file(dos_path_, &text)) return entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A last line cut short by a stop has no end mark and never counted.
    if (line.empty() || line.back() != ';') continue;
    line.pop_back();
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty()) entries.push_back(std::move(words));
  }
  return entries;
}

bool ChangeJournal::Write(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  line += ";\n";
  const std::string path = platform::to_host_path(dos_path_);
  // O_APPEND puts every entry after those of an earlier stopped run, and O_CREAT makes the file on
  // the first write.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // An entry counts as written only when the whole line went out and fsync succeeded.
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void ChangeJournal::Remove() {
  if (platform::file_exists(dos_path_)) (void)platform::delete_file(dos_path_);
}

std::string JournalNumber(double value) {
  char buf[64];
  // For example, 1234.5 is written as "1234.500000", which Val reads back unchanged.
  std::snprintf(buf, sizeof buf, "%.6f", value);
  return buf;
}

}  // namespace serwis::repair
