#include "ui/text_files.h"

#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace serwis::ui {

bool CopyTextWithCrLf(std::string_view source, std::string_view target) {
  platform::OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<platform::File> in;
  if (!platform::Files().Open(platform::to_host_path(source), read_only, &in).ok()) return false;
  std::unique_ptr<platform::OutputFile> out;
  if (!platform::OutputFile::Open(platform::to_host_path(target), platform::OutputFile::Mode::kReplace, &out).ok())
    return false;
  // Streams the source in blocks; a CR is held back until it is known
  // whether an LF follows it.
  std::vector<char> block(64 * 1024);
  std::string pending;  // bytes of the current line not yet written
  bool ok = true;
  size_t n = 0;
  bool any_open_line = false;
  for (std::uint64_t at = 0;; at += n) {
    if (!in->ReadAt(at, block.data(), block.size(), &n).ok()) {
      ok = false;
      break;
    }
    if (n == 0) break;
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
    (void)out->Write(chunk);  // a failure is kept and told by Close
  }
  if (any_open_line) {
    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
    pending += "\r\n";
    (void)out->Write(pending);
  }
  return out->Close().ok() && ok;
}

bool TWORZ_TXT(std::string_view text, std::string_view file) {
  std::string data(text);
  data += "\r\n";
  return platform::WriteWholeFile(platform::to_host_path(file), data).ok();
}

}  // namespace serwis::ui
