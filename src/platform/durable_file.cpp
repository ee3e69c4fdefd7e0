#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host.h"
#include "platform/paths.h"

namespace serwis::platform {
namespace {

std::string folder_of(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

Status sync_folder(const std::string& host_path) {
  const int fd = ::open(folder_of(host_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::IoError("cannot open the folder of " + host_path + ": " + std::strerror(errno));
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok ? Status::Ok() : Status::IoError("cannot force the folder of " + host_path + " to the disk");
}

// Letters and digits of the computer name only: it becomes part of a name.
std::string station_tag() {
  std::string tag;
  for (char c : computer_name())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) tag.push_back(c);
  return tag.empty() ? "station" : tag.substr(0, 24);
}

}  // namespace

std::string temporary_name(std::string_view dos_path) {
  return std::string(dos_path) + "." + station_tag() + "-" + std::to_string(::getpid()) + ".tmp";
}

Status replace_file(std::string_view dos_path, std::string_view bytes) {
  const std::string target = to_host_path(dos_path);
  const std::string temp = to_host_path(temporary_name(dos_path));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::IoError("cannot create " + temp + ": " + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  const std::string why = ok ? "" : std::strerror(errno);
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return Status::IoError("cannot write " + temp + (why.empty() ? "" : ": " + why));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return Status::IoError("cannot replace " + target + ": " + reason);
  }
  return sync_folder(target);
}

Status sync_file(std::string_view dos_path) {
  const std::string path = to_host_path(dos_path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::IoError("cannot open " + path + ": " + std::strerror(errno));
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return Status::IoError("cannot force " + path + " to the disk");
  return sync_folder(path);
}

}  // namespace serwis::platform
