#include "startup/run_log.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "ui/message_window.h"

namespace serwis::startup {

void AppendRunLog(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  const platform::DateTime now = platform::now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d ", now.day, now.month, now.year, now.hour,
                now.minute, now.second);
  // The log only records; a line that cannot be written is not a reason
  // to stop the run.
  (void)platform::AppendToFile(kRunLogFile, stamp + line + "\r\n");
}

void LogMessageWindows() { ui::SetMessageWindowLog(AppendRunLog); }

}  // namespace serwis::startup
