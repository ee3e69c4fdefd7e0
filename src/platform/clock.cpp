/*
 * Reads the host's local date and time and lets SERWIS_TODAY and SERWIS_NOW replace the date part
 * and the time part separately. Each override is validated with the parsers here, and one that
 * fails to parse leaves the host value. The text and seconds helpers derive from now();
 * monotonic_seconds reads the steady clock, which neither variable touches.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace serwis::platform {

namespace {
bool valid_date(int y, int m, int d) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February has 29 days only in a leap year: 1900 is not one, 2000 is.
  int max = (m == 2 && !leap) ? 28 : kDays[m - 1];
  return d <= max;
}
}  // namespace

bool parse_iso_date(const std::string& text, DateTime* out) {
  int y, m, d;
  char tail;
  // The trailing %c makes sscanf return 4 when anything follows the day, so only an exact count of
  // 3 passes.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  // The separators are checked at fixed places, and the day must exist in that month and year.
  if (text[4] != '-' || text[7] != '-' || !valid_date(y, m, d)) return false;
  out->year = y;
  out->month = m;
  out->day = d;
  return true;
}

bool parse_iso_time(const std::string& text, DateTime* out) {
  int h, mi, s;
  char tail;
  if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3)
    return false;
  if (text[2] != ':' || text[5] != ':' || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return false;
  out->hour = h;
  out->minute = mi;
  out->second = s;
  return true;
}

DateTime now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  // A malformed override is ignored rather than giving an impossible date.
  if (const char* d = std::getenv("SERWIS_TODAY"); d && *d) {
    DateTime fixed = dt;
    if (parse_iso_date(d, &fixed)) dt = fixed;
  }
  if (const char* n = std::getenv("SERWIS_NOW"); n && *n) {
    DateTime fixed = dt;
    if (parse_iso_time(n, &fixed)) dt = fixed;
  }
  return dt;
}

std::string time_text() {
  DateTime dt = now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
  return buf;
}

double seconds_since_midnight() {
  DateTime dt = now();
  double s = dt.hour * 3600.0 + dt.minute * 60.0 + dt.second;
  // Milliseconds are added only when no fixed time is set. A fixed 01:02:03 gives exactly 3723.
  if (!std::getenv("SERWIS_NOW")) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    s += (ms % 1000) / 1000.0;
  }
  return s;
}

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace serwis::platform
