// The symbolic-link check of the path mapping (see paths.h). Internal to the
// platform library.
#pragma once

#include <string>

namespace serwis::platform::link_guard {

// True when the host path `candidate`, an entry met while mapping, is a
// symbolic link that resolves outside the data folder and the drives'
// folders, or resolves nowhere.
bool leaves_allowed_folders(const std::string& candidate);

// The path a refused DOS path maps to; tells the notice once per path.
std::string refuse(const std::string& dos_path);

}  // namespace serwis::platform::link_guard
