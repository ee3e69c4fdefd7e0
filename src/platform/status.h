#pragma once
// Result of a platform operation: ok, or a failure with a message that can be
// shown to the operator or written to a log.
#include <string>
#include <utility>

namespace serwis::platform {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), true); }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  Status(std::string message, bool failed) : message_(std::move(message)), failed_(failed) {}
  std::string message_;
  bool failed_ = false;
};

}  // namespace serwis::platform
