#include "platform/paths.h"

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/link_guard.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace serwis::platform {
namespace {

bool exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names of one folder by their lower-case spelling, kept between lookups so
// that a name in the wrong case does not cost a folder scan every time. A
// folder's modification time changes whenever an entry is added, removed or
// renamed, so an entry is reused only while that time is unchanged and was
// already some seconds old when the folder was scanned (a change within the
// same clock tick would not show).
struct FolderIndex {
  struct timespec mtime{};
  bool settled = false;
  std::unordered_map<std::string, std::string> by_lower;
};

// Keyed by device and inode, so that a change of working folder cannot make
// one folder's names stand for another's.
using FolderKey = std::pair<dev_t, ino_t>;
struct FolderKeyHash {
  size_t operator()(const FolderKey& k) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(k.first) * 1000003u ^
                                           static_cast<unsigned long long>(k.second));
  }
};

std::unordered_map<FolderKey, FolderIndex, FolderKeyHash>& folder_cache() {
  static std::unordered_map<FolderKey, FolderIndex, FolderKeyHash> cache;
  return cache;
}

const FolderIndex* folder_index(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto& cache = folder_cache();
  const FolderKey key{st.st_dev, st.st_ino};
  auto it = cache.find(key);
  if (it != cache.end() && it->second.settled &&
      it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;

  DIR* d = ::opendir(folder.c_str());
  if (!d) return nullptr;
  if (cache.size() > 512) cache.clear();
  FolderIndex& idx = cache[key];
  idx.by_lower.clear();
  idx.mtime = st.st_mtim;
  idx.settled = std::time(nullptr) - st.st_mtim.tv_sec > 2;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    auto [pos, inserted] = idx.by_lower.emplace(lowered(n), n);
    if (!inserted && n < pos->second) pos->second = n;
  }
  ::closedir(d);
  return &idx;
}

// The entry of `folder` that is `name` regardless of case: the exact spelling
// when it exists, else the first match in name order; "" when none.
std::string find_entry(const std::string& folder, const std::string& name) {
  std::string exact = folder.empty() ? name : folder + "/" + name;
  if (exists(exact)) return name;
  const FolderIndex* idx = folder_index(folder.empty() ? "." : folder);
  if (!idx) return "";
  auto it = idx->by_lower.find(lowered(name));
  if (it == idx->by_lower.end()) return "";
  // The cache may lag behind a removal in the same second; check the name.
  std::string found = folder.empty() ? it->second : folder + "/" + it->second;
  return exists(found) ? it->second : "";
}

// The listed entry of `folder` that is `name` regardless of case, whether or
// not it leads anywhere; "" when none.
std::string listed_entry(const std::string& folder, const std::string& name) {
  const FolderIndex* idx = folder_index(folder.empty() ? "." : folder);
  if (!idx) return "";
  auto it = idx->by_lower.find(lowered(name));
  return it == idx->by_lower.end() ? "" : it->second;
}

std::string errno_text(const char* what, std::string_view path) {
  return std::string(what) + " " + std::string(path) + ": " + std::strerror(errno);
}

DateTime to_datetime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace

std::string drive_root(char letter) {
  char up = platform::AsciiUpper(letter);
  std::string var = std::string("SERWIS_DRIVE_") + up;
  if (const char* v = std::getenv(var.c_str()); v && *v) {
    std::string root = v;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.serwis/" + up;
}

bool drive_ready(char letter) {
  struct stat st;
  return ::stat(drive_root(letter).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string to_host_path(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) return "";

  std::string base;  // host path resolved so far; "" = working folder
  size_t pos = 0;
  // Links are checked below the data folder and the drives' folders; an
  // absolute host path is the caller's own choice.
  bool guarded = true;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    base = drive_root(path[0]);
    pos = 2;
    while (pos < path.size() && path[pos] == '/') ++pos;
    if (pos >= path.size()) return base;
  } else if (path[0] == '/') {
    base = "/";
    guarded = false;
    while (pos < path.size() && path[pos] == '/') ++pos;
  }

  bool found_so_far = true;  // once a component is missing, the rest are new
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string comp = path.substr(pos, end - pos);
    pos = end;
    while (pos < path.size() && path[pos] == '/') ++pos;
    if (comp.empty()) continue;
    bool check = false;  // an entry that exists (or is a dangling link)
    if (found_so_far && comp != "." && comp != "..") {
      std::string hit = find_entry(base, comp);
      if (hit.empty()) {
        found_so_far = false;
        // A dangling link answers to the name in any case, like a file.
        if (guarded) {
          const std::string link = listed_entry(base, comp);
          if (!link.empty() && link_guard::leaves_allowed_folders(base.empty() ? link : base + "/" + link))
            return link_guard::refuse(std::string(dos_path));
        }
      } else {
        comp = hit;
      }
      check = true;
    }
    if (base.empty()) base = comp;
    else if (base == "/") base += comp;
    else base += "/" + comp;
    if (guarded && check && link_guard::leaves_allowed_folders(base))
      return link_guard::refuse(std::string(dos_path));
  }
  return base.empty() ? "." : base;
}

bool file_exists(std::string_view dos_path) {
  return !dos_path.empty() && exists(to_host_path(dos_path));
}

bool folder_exists(std::string_view dos_path) {
  struct stat st;
  return !dos_path.empty() && ::stat(to_host_path(dos_path).c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

Status delete_file(std::string_view dos_path) {
  Status s = Files().Remove(to_host_path(dos_path));
  if (s.ok() || s.code() == Status::Code::kIoError) return s;
  return Status::IoError(s.message());
}

Status rename_file(std::string_view from, std::string_view to) {
  return Files().Rename(to_host_path(from), to_host_path(to));
}

Status copy_file(std::string_view from, std::string_view to) {
  const Status s = CopyWholeFile(to_host_path(from), to_host_path(to));
  if (s.ok() || s.code() == Status::Code::kIoError) return s;
  return Status::IoError(s.message());
}

Status make_folder(std::string_view dos_path) {
  std::string host = to_host_path(dos_path);
  if (::mkdir(host.c_str(), 0777) == 0) return Status::Ok();
  if (errno == EEXIST && folder_exists(dos_path)) return Status::Ok();
  return Status::IoError(errno_text("cannot create folder", host));
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative match with back-tracking to the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' ||
         std::tolower(static_cast<unsigned char>(pattern[p])) ==
             std::tolower(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "NAME.*" also matches "NAME" without an extension, as on DOS.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

std::vector<FolderEntry> list_folder(std::string_view dos_folder, std::string_view pattern) {
  std::vector<FolderEntry> out;
  std::string host = dos_folder.empty() ? "." : to_host_path(dos_folder);
  DIR* d = ::opendir(host.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
    struct stat st;
    if (::stat((host + "/" + name).c_str(), &st) != 0) continue;
    FolderEntry fe;
    fe.name = name;
    fe.size = st.st_size;
    fe.modified = to_datetime(st.st_mtime);
    fe.is_folder = S_ISDIR(st.st_mode);
    out.push_back(std::move(fe));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return out;
}

bool file_date(std::string_view dos_path, DateTime* out) {
  struct stat st;
  if (dos_path.empty() || ::stat(to_host_path(dos_path).c_str(), &st) != 0) return false;
  *out = to_datetime(st.st_mtime);
  return true;
}

bool read_file(std::string_view dos_path, std::string* out) {
  out->clear();
  OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<File> file;
  if (!Files().Open(to_host_path(dos_path), read_only, &file).ok()) return false;
  char block[1 << 14];
  for (std::uint64_t at = 0;;) {
    std::size_t got = 0;
    if (!file->ReadAt(at, block, sizeof block, &got).ok()) return false;
    if (got == 0) return true;
    out->append(block, got);
    at += got;
  }
}

}  // namespace serwis::platform
