#pragma once
// The runtime speaks the program's one result type (platform/status.h).
#include "platform/status.h"

namespace serwis::runtime {
using serwis::Status;
}
