/*
 * Decides whether a symbolic link met while mapping DOS paths resolves outside the working folder
 * and the drive folders, and gives the host path a refused DOS path maps to. The allowed folders
 * are worked out again with realpath on every check, so changes of working folder or drive
 * variables take effect at once. refuse reports each DOS path once only, through the notice set by
 * set_link_refusal_notice or else on stderr.
 */
#include "platform/link_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "platform/paths.h"

namespace serwis::platform {
namespace {

std::function<void(const std::string&)>& notice() {
  static std::function<void(const std::string&)> n;
  return n;
}

std::string resolved(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The data folder (the working folder) and every drive folder that exists,
// each as its real path.
std::vector<std::string> allowed_folders() {
  std::vector<std::string> out;
  if (std::string cwd = resolved("."); !cwd.empty()) out.push_back(cwd);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (std::string root = resolved(drive_root(letter)); !root.empty()) out.push_back(root);
  return out;
}

bool inside(const std::string& path, const std::string& folder) {
  // Every real path lies under the root folder.
  if (folder == "/") return true;
  // The check for '/' after the prefix keeps /data from counting as inside /dat.
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

}  // namespace

void set_link_refusal_notice(std::function<void(const std::string& dos_path)> n) {
  notice() = std::move(n);
}

namespace link_guard {

bool leaves_allowed_folders(const std::string& candidate) {
  struct stat st;
  if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  const std::string target = resolved(candidate);
  if (target.empty()) return true;  // dangling, or a loop
  for (const std::string& folder : allowed_folders())
    if (inside(target, folder)) return false;
  return true;
}

std::string refuse(const std::string& dos_path) {
  static std::mutex m;
  static std::set<std::string> told;
  bool first;
  {
    std::lock_guard<std::mutex> lock(m);
    // insert reports false for a path already told, so repeats stay silent.
    first = told.insert(dos_path).second;
  }
  if (first) {
    if (notice()) notice()(dos_path);
    else std::fprintf(stderr, "%s: link outside the data folder, not used\n", dos_path.c_str());
  }
  // /dev/null is not a folder, so any open or stat of a path below it fails.
  return "/dev/null/" + dos_path;
}

}  // namespace link_guard
}  // namespace serwis::platform
