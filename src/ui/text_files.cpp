#include "ui/text_files.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/paths.h"

namespace serwis::ui {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenHost(std::string_view dos_path, const char* mode) {
  return File(std::fopen(platform::to_host_path(dos_path).c_str(), mode));
}

}  // namespace

bool CopyTextWithCrLf(std::string_view source, std::string_view target) {
  File in = OpenHost(source, "rb");
  if (!in) return false;
  File out = OpenHost(target, "wb");
  if (!out) return false;
  // Streams the source in blocks; a CR is held back until it is known
  // whether an LF follows it.
  std::vector<char> block(64 * 1024);
  std::string pending;  // bytes of the current line not yet written
  bool ok = true;
  size_t n;
  bool any_open_line = false;
  while ((n = std::fread(block.data(), 1, block.size(), in.get())) > 0) {
    std::string chunk;
    chunk.reserve(n + 16);
    for (size_t i = 0; i < n; ++i) {
      char c = block[i];
      if (c == '\n') {
        if (!pending.empty() && pending.back() == '\r') pending.pop_back();
        chunk += pending;
        chunk += "\r\n";
        pending.clear();
        any_open_line = false;
      } else {
        pending.push_back(c);
        any_open_line = true;
        if (pending.size() > 4096 && pending.back() != '\r') {
          chunk += pending;
          pending.clear();
        }
      }
    }
    if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), out.get()) != chunk.size())
      ok = false;
  }
  if (any_open_line) {
    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
    pending += "\r\n";
    if (std::fwrite(pending.data(), 1, pending.size(), out.get()) != pending.size()) ok = false;
  }
  if (std::ferror(in.get())) ok = false;
  return ok;
}

bool TWORZ_TXT(std::string_view text, std::string_view file) {
  File out = OpenHost(file, "wb");
  if (!out) return false;
  std::string data(text);
  data += "\r\n";
  return std::fwrite(data.data(), 1, data.size(), out.get()) == data.size();
}

}  // namespace serwis::ui
