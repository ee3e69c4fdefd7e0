#pragma once
// Writes of shared files that no reader and no crash may see half done.
//
// A file that other stations read at any moment (the settings file, the
// configuration file, the record of a table's copy) is written whole under a
// temporary name in its own folder, forced to the disk and renamed over the
// old one: a reader sees the old file or the new one, never a part. The
// temporary name is unique to this station and process, so two stations
// writing at once never write into each other's temporary file.
#include <string>
#include <string_view>

#include "platform/status.h"

namespace serwis::platform {

// The temporary name used for `dos_path`: same folder, the file's name
// followed by the computer name, the process number and ".tmp".
std::string temporary_name(std::string_view dos_path);

// Writes `bytes` as the whole new content of `dos_path` (temporary file,
// forced to the disk, renamed over). On failure the old file is untouched and
// the temporary file is removed.
Status replace_file(std::string_view dos_path, std::string_view bytes);

// Forces a file's data and the folder entry naming it to the disk.
Status sync_file(std::string_view dos_path);

}  // namespace serwis::platform
