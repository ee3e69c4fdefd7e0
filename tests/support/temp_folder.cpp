/*
 * Implements TempFolder: the constructor remembers the current folder, creates a uniquely named
 * folder under the system temporary directory and switches into it, and the destructor switches
 * back before deleting the whole tree.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace serwis::formats::testing {

TempFolder::TempFolder() : old_(std::filesystem::current_path()) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "serwis_formats_XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer; on
  // failure nothing has changed yet.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing; the old folder is restored before
  // the tree is removed.
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / name;
  // Missing subfolders in `name` are created first; an existing file is overwritten.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::string& name) const {
  // A missing file leaves the stream failed, so the iterators read nothing and the result is
  // empty.
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

}  // namespace serwis::formats::testing
