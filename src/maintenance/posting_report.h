// What a posting could not do. A write whose lock was not had within its
// wait is skipped and the posting goes on, as the system does, but never
// without a trace: each is shown on the screen and appended to "error.log"
// with the document's kind and number, the line and what was not written,
// and the posting then ends incomplete.
#pragma once

#include <string>

namespace serwis::maintenance {

class PostingReport {
 public:
  // The document the writes belong to ("FV " + number).
  void SetDocument(const std::string& kind, const std::string& number);

  // A write skipped for a lock not had; `line` is the line number ("" for
  // the header or the counter). The next posting run repeats such a write.
  void Skipped(const std::string& what, const std::string& line = "");
  // Something the posting cannot do at all (an item missing from the
  // stock): reported the same way; repeating would not help.
  void Problem(const std::string& what, const std::string& line = "");

  bool skipped() const { return skipped_ > 0; }
  bool complete() const { return skipped_ == 0 && problems_ == 0; }

 private:
  void Tell(const std::string& text);

  std::string document_;
  int skipped_ = 0;
  int problems_ = 0;
};

}  // namespace serwis::maintenance
