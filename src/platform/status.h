#pragma once
// Status: the explicit result of an operation that may fail, from the host
// layer up to the jobs. Cheap when ok. A result that is dropped unread is a
// compile warning: where a failure would lose data the caller must look,
// and a result dropped on purpose is cast to void where it is dropped.
//
// Damaged is kept apart from Invalid: Invalid is a bad request (a wrong
// expression, a key that does not fit), Damaged is a file whose bytes cannot
// be trusted (a header that does not add up, an index page out of place), and
// the usual answer to it is a rebuild.
#include <string>
#include <utility>

namespace serwis {

class [[nodiscard]] Status {
 public:
  enum class Code { kOk, kNotFound, kInvalid, kDamaged, kIoError, kBusy, kNotSupported };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string msg) { return Status(Code::kNotFound, std::move(msg)); }
  static Status Invalid(std::string msg) { return Status(Code::kInvalid, std::move(msg)); }
  static Status Damaged(std::string msg) { return Status(Code::kDamaged, std::move(msg)); }
  static Status IoError(std::string msg) { return Status(Code::kIoError, std::move(msg)); }
  static Status Busy(std::string msg) { return Status(Code::kBusy, std::move(msg)); }
  static Status NotSupported(std::string msg) {
    return Status(Code::kNotSupported, std::move(msg));
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

namespace platform {
using serwis::Status;
}

}  // namespace serwis
