#pragma once
// A file written from start to end through a buffer: report files, the
// printer channel's file, export texts. Writes are gathered and go to the
// file system in blocks; the first failure is kept and returned by Close.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace serwis::platform {

class OutputFile {
 public:
  enum class Mode { kReplace, kAppend };

  // Opens host file `path`, created when missing; kReplace empties it,
  // kAppend writes after what it holds.
  static Status Open(const std::string& path, Mode mode, std::unique_ptr<OutputFile>* out);
  // Writes what is still gathered (a failure there is lost: call Close).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Gathers `bytes`; a full buffer is written out.
  Status Write(std::string_view bytes);
  // Writes what is gathered.
  Status Flush();
  // Writes what is gathered and closes the file; the first failure of the
  // file's writes, if any.
  Status Close();

 private:
  OutputFile() = default;

  std::string path_;
  std::unique_ptr<File> file_;
  std::string buffer_;
  std::uint64_t at_ = 0;
  Status failure_ = Status::Ok();
};

}  // namespace serwis::platform
