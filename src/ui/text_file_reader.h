// Random-access reading of a text file by lines, for the report viewer.
//
// The viewer never loads a report whole: it reads a window of lines from a
// byte offset and walks backwards from an offset to earlier line starts.
// Reads go through one block buffer, so memory stays the same whatever the
// size of the file. A line ends with LF; a CR before the LF is not part of
// the text (reports end their lines with CR LF).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace serwis::ui {

class TextFileReader {
 public:
  // Text kept of one line: enough for the widest horizontal offset of the
  // viewer plus a screen width.
  static constexpr size_t kMaxLineText = 1024;

  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens a host path for reading; false when it cannot be opened.
  bool Open(const std::string& host_path);
  void Close();
  bool is_open() const { return file_ != nullptr; }
  int64_t size() const { return size_; }

  // Reads the line starting at `offset` into *text (at most `max_text`
  // bytes of it) and returns the offset where the next line starts (the file
  // size after the last line).
  int64_t ReadLine(int64_t offset, std::string* text, size_t max_text = kMaxLineText);

  // The start of the line `n` lines before the line that starts at
  // `offset`; stops at 0. From the file size, one line back is the start of
  // the last line.
  int64_t Rewind(int64_t offset, int n);

 private:
  // Makes the byte at pos available in the buffer; false past the end.
  bool Load(int64_t pos);
  int ByteAt(int64_t pos) {
    if (pos < buf_start_ || pos >= buf_start_ + static_cast<int64_t>(buf_len_)) {
      if (!Load(pos)) return -1;
    }
    return static_cast<unsigned char>(buf_[pos - buf_start_]);
  }

  static constexpr size_t kBlock = 64 * 1024;
  std::unique_ptr<platform::File> file_;
  int64_t size_ = 0;
  std::vector<char> buf_;
  int64_t buf_start_ = 0;
  size_t buf_len_ = 0;
};

}  // namespace serwis::ui
