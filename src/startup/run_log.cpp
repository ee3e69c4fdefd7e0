#include "startup/run_log.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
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
  if (std::FILE* log = std::fopen(kRunLogFile, "ab")) {
    std::fputs(stamp, log);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputs("\r\n", log);
    std::fclose(log);
  }
}

void LogMessageWindows() { ui::SetMessageWindowLog(AppendRunLog); }

}  // namespace serwis::startup
