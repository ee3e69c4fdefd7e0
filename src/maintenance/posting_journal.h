// The record of a posting under way, kept so that a posting stopped at any
// moment (kill, power loss) is finished by the next run under the number it
// took, with every stock move applied once.
//
// Two files in the period folder, named after the station that posts:
// "dpostNN.txt" (this journal) and "dpostNN.dbf" (the station buffer's lines
// as they were when the posting began, in posting order). They live outside
// "rob" because the sign-in of a station that finds a badly left slot clears
// "rob" before the next run could finish the posting.
//
// The journal is a text file written by appending lines. Its head (station,
// the buffer's fingerprint, the posting inputs, "READY") is forced to the
// disk before the first shared write; later lines are appended without
// waiting for the disk (a killed process keeps its written pages, and they
// reach the file in order) and forced at phase boundaries. The posting holds
// the journal open exclusively while it runs, so another station's recovery
// never takes a posting that is alive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "runtime/status.h"
#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::maintenance {

// The state of one item write as the journal knows it.
enum class MoveState { kNotStarted, kDone, kUnsure };

class PostingJournal {
 public:
  PostingJournal() = default;
  ~PostingJournal();
  PostingJournal(const PostingJournal&) = delete;
  PostingJournal& operator=(const PostingJournal&) = delete;

  // "24\11\dpost03": the journal and buffer-copy names without extension.
  static std::string Stem(const std::string& period, int station);
  // The stems of every journal in the period folder (any station).
  static std::vector<std::string> Found(const std::string& period);

  // Creates the journal (the buffer copy is already written and forced to
  // the disk), writes its head and forces it to the disk.
  runtime::Status Begin(const std::string& stem, int station, const std::string& buffer_print,
                        const std::vector<std::pair<std::string, runtime::Value>>& inputs);
  // Takes over a journal left by a stopped posting: Busy while the posting
  // that wrote it is still running.
  runtime::Status Resume(const std::string& stem);

  const std::string& stem() const { return stem_; }
  std::string CopyName() const { return stem_; }  // the buffer copy (table name)
  bool ready() const { return ready_; }           // the head was written whole
  int station() const { return station_; }
  const std::string& buffer_print() const { return buffer_print_; }
  const std::vector<std::pair<std::string, runtime::Value>>& inputs() const { return inputs_; }

  // Numbering: the number about to be taken from the counter (forced to the
  // disk before the counter is written), and the number taken.
  void NumberIntended(const std::string& number);
  void NumberTaken(const std::string& number);
  const std::optional<std::string>& intended_number() const { return intended_; }
  const std::optional<std::string>& number() const { return number_; }

  // Item writes, keyed by a short text (role and line): the quantity before
  // and after, written before the item's record is written; then done.
  void MoveIntended(const std::string& key, double before, double after);
  void MoveDone(const std::string& key);
  MoveState StateOf(const std::string& key, double* before, double* after) const;

  // Marks a phase (for example "RETURNED" after a re-post took its old
  // lines' stock back) and tells whether it was reached.
  void Phase(const std::string& name);
  bool Reached(const std::string& name) const { return phases_.count(name) > 0; }

  // The document is complete; forced to the disk.
  void Committed();
  bool committed() const { return Reached("COMMITTED"); }

  runtime::Status Sync();
  // Removes the journal and the buffer copy (the posting is over).
  void Remove();

 private:
  void Append(const std::string& line);
  void Parse(const std::string& text);

  std::string stem_;
  std::unique_ptr<platform::File> file_;
  std::uint64_t end_ = 0;
  bool ready_ = false;
  int station_ = 0;
  std::string buffer_print_;
  std::vector<std::pair<std::string, runtime::Value>> inputs_;
  std::optional<std::string> intended_, number_;
  std::map<std::string, std::pair<double, double>> intents_;
  std::set<std::string> done_;
  std::set<std::string> phases_;
};

// A fingerprint of a table's visible records (record order, every byte of
// every field), to tell whether a station buffer still holds what a posting
// copied from it.
std::string TablePrint(runtime::Table& table);

}  // namespace serwis::maintenance
