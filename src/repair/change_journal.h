#pragma once
// A job's journal of changes that must not be made twice: a text file of
// entries, each forced to the disk before the change it announces is made.
// A run stopped halfway finds the entries at its next start and finishes
// what they announce; the file is removed when the job is complete.

#include <string>
#include <vector>

namespace serwis::repair {

class ChangeJournal {
 public:
  explicit ChangeJournal(std::string dos_path);

  // The entries written by an earlier run that did not finish ([] when none).
  std::vector<std::vector<std::string>> Load() const;
  // Appends one entry (words separated by blanks) and forces it to the disk.
  bool Write(const std::vector<std::string>& words);
  // Removes the journal (the job is complete).
  void Remove();

 private:
  std::string dos_path_;
};

// A number written into a journal entry so that it reads back exactly.
std::string JournalNumber(double value);

}  // namespace serwis::repair
