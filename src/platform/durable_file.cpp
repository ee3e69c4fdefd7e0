/*
 * Replaces shared files by writing a temporary file, forcing it to the disk and renaming it over
 * the target, and forces existing files and their folder entries to the disk. Every operation goes
 * through Files(), so a test's fault-injecting file system sees each step. DOS paths are mapped by
 * to_host_path, and the temporary name joins the DOS path, a tag made from the computer name and
 * the process number.
 */
#include "platform/durable_file.h"

#include <unistd.h>

#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace serwis::platform {
namespace {

// Letters and digits of the computer name only: it becomes part of a name.
std::string station_tag() {
  std::string tag;
  for (char c : computer_name())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) tag.push_back(c);
  // An empty tag becomes "station"; a long one is cut to 24 characters.
  return tag.empty() ? "station" : tag.substr(0, 24);
}

}  // namespace

std::string temporary_name(std::string_view dos_path) {
  // For example "A.CFG" on computer PC1 as process 42 gives "A.CFG.PC1-42.tmp".
  return std::string(dos_path) + "." + station_tag() + "-" + std::to_string(::getpid()) + ".tmp";
}

Status replace_file(std::string_view dos_path, std::string_view bytes) {
  const std::string target = to_host_path(dos_path);
  const std::string temp = to_host_path(temporary_name(dos_path));
  FileSystem& files = Files();
  OpenOptions create;
  create.create = true;
  create.truncate = true;
  std::unique_ptr<File> file;
  Status s = files.Open(temp, create, &file);
  if (!s.ok()) return Status::IoError("cannot create " + temp + ": " + s.message());
  s = file->WriteAt(0, bytes.data(), bytes.size());
  // The data is forced to the disk before the rename, so the name never points at content still
  // only in memory.
  if (s.ok()) s = file->Sync();
  // The temporary file is closed before it is removed or renamed.
  file.reset();
  if (!s.ok()) {
    (void)files.Remove(temp);
    return Status::IoError("cannot write " + target + ": " + s.message());
  }
  s = files.Rename(temp, target);
  if (!s.ok()) {
    (void)files.Remove(temp);
    return Status::IoError("cannot replace " + target + ": " + s.message());
  }
  // The rename is forced to the disk as well; if this fails, the new content is already in place.
  return files.SyncFolder(target);
}

Status sync_file(std::string_view dos_path) {
  const std::string path = to_host_path(dos_path);
  FileSystem& files = Files();
  OpenOptions read_only;
  read_only.write = false;
  std::unique_ptr<File> file;
  Status s = files.Open(path, read_only, &file);
  if (s.ok()) s = file->Sync();
  if (!s.ok()) return s;
  return files.SyncFolder(path);
}

}  // namespace serwis::platform
