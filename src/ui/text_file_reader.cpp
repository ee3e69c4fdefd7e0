#include "ui/text_file_reader.h"

#include <cstring>

namespace serwis::ui {

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Open(const std::string& host_path) {
  Close();
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> file;
  if (!platform::Files().Open(host_path, read_only, &file).ok()) return false;
  std::uint64_t size = 0;
  if (!file->Size(&size).ok()) return false;
  file_ = std::move(file);
  size_ = static_cast<int64_t>(size);
  buf_.assign(kBlock, 0);
  buf_start_ = 0;
  buf_len_ = 0;
  return true;
}

void TextFileReader::Close() {
  file_.reset();
  size_ = 0;
  buf_len_ = 0;
  buf_.clear();
  buf_.shrink_to_fit();
}

bool TextFileReader::Load(int64_t pos) {
  if (!file_ || pos < 0 || pos >= size_) return false;
  int64_t start = pos - pos % static_cast<int64_t>(kBlock);
  size_t got = 0;
  if (!file_->ReadAt(static_cast<std::uint64_t>(start), buf_.data(), kBlock, &got).ok()) got = 0;
  buf_start_ = start;
  buf_len_ = got;
  return pos < start + static_cast<int64_t>(got);
}

int64_t TextFileReader::ReadLine(int64_t offset, std::string* text, size_t max_text) {
  text->clear();
  int64_t pos = offset;
  int64_t length = 0;  // bytes of the line before its LF
  while (pos < size_ && ByteAt(pos) >= 0) {
    // Scans the rest of the buffered block for the line end.
    const char* begin = buf_.data() + (pos - buf_start_);
    size_t avail = buf_len_ - static_cast<size_t>(pos - buf_start_);
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
    size_t take = lf ? static_cast<size_t>(lf - begin) : avail;
    if (text->size() < max_text) text->append(begin, std::min(take, max_text - text->size()));
    length += static_cast<int64_t>(take);
    pos += static_cast<int64_t>(take);
    if (lf) {
      ++pos;
      break;
    }
  }
  // The CR of a CR LF pair (or of a last line ending in CR) is not text.
  int64_t last = offset + length - 1;
  if (length > 0 && length <= static_cast<int64_t>(max_text) && ByteAt(last) == '\r')
    text->pop_back();
  return pos;
}

int64_t TextFileReader::Rewind(int64_t offset, int n) {
  int64_t p = offset < size_ ? offset : size_;
  for (int i = 0; i < n && p > 0; ++i) {
    // The byte before p ends the previous line; its start follows the LF
    // before that.
    int64_t q = p - 2;
    while (q >= 0 && ByteAt(q) != '\n') --q;
    p = q + 1;
  }
  return p;
}

}  // namespace serwis::ui
