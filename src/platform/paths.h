#pragma once
// DOS-style paths on this host.
//
// The program names files the DOS way: "rob\wydruk01.prn", "24\11\as",
// "C:\VAT". to_host_path() turns such a name into a host path: backslashes
// become slashes, a drive letter X: maps to the folder named by the
// environment variable SERWIS_DRIVE_X (default ~/.serwis/X), and every
// component that already exists is found regardless of case, so "FIRMA.DBF"
// and "firma.dbf" name the same file. Components that do not exist yet keep
// the program's spelling, so new files are created as the program names them.
// Relative paths stay relative to the working folder (the firm's data folder).
//
// Symbolic links: a link met below the data folder or a drive's folder must
// lead back into the data folder or one of the drives' folders, and must
// lead somewhere. A path that passes through any other link is refused: it
// maps to a path under /dev/null that nothing can open, create, rename or
// remove, and the refusal notice (below) names the file once per run. So no
// file is ever written or created outside through a planted link, and a
// dangling link never creates its target.
//
// Every helper below takes a DOS path and maps it first.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/status.h"

namespace serwis::platform {

// Host folder that stands for drive `letter` (either case).
std::string drive_root(char letter);

// True when the host folder of drive `letter` exists.
bool drive_ready(char letter);

// Maps a DOS path to a host path (see above). An empty path gives "".
std::string to_host_path(std::string_view dos_path);

// Who is told when a path is refused for a link (the program shows a
// message window); without one the notice goes to the error stream.
void set_link_refusal_notice(std::function<void(const std::string& dos_path)> notice);

// File or folder exists (components looked up without regard to case).
bool file_exists(std::string_view dos_path);
bool folder_exists(std::string_view dos_path);

Status delete_file(std::string_view dos_path);
// Renames or moves; the target keeps the program's spelling of new components.
Status rename_file(std::string_view from, std::string_view to);
// Copies the bytes of `from` into `to`, replacing `to` when it exists.
Status copy_file(std::string_view from, std::string_view to);
// Reads the whole file into *out; false (and *out empty) when it cannot be
// opened.
bool read_file(std::string_view dos_path, std::string* out);
// Creates one folder; a folder that already exists is success.
Status make_folder(std::string_view dos_path);

struct FolderEntry {
  std::string name;    // host spelling
  std::int64_t size = 0;
  DateTime modified;   // local time
  bool is_folder = false;
};

// Lists the entries of `dos_folder` whose names match the DOS wildcard
// `pattern` ("*", "*.*", "*.TXT", "KASA??.TXT"; case does not matter).
// "." and ".." are not listed. Entries are sorted by name. A missing folder
// gives an empty list.
std::vector<FolderEntry> list_folder(std::string_view dos_folder,
                                     std::string_view pattern = "*");

// Modification date and time of a file; false when it does not exist.
bool file_date(std::string_view dos_path, DateTime* out);

// Case-insensitive DOS wildcard match of a single name ('*' and '?';
// "*.*" matches every name, with or without a dot).
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace serwis::platform
