#pragma once
// Today and now. SERWIS_TODAY (YYYY-MM-DD) and SERWIS_NOW (HH:MM:SS) fix them
// for tests and demonstrations; otherwise the host's local time is used.
// Waits and time-outs use monotonic_seconds(), which the overrides never touch.
#include <string>

namespace serwis::platform {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// Current local date and time, with the environment overrides applied
// separately to the date and the time part.
DateTime now();

// "HH:MM:SS" of now().
std::string time_text();

// Seconds since midnight of now() (the SECONDS() value of the xBase world).
double seconds_since_midnight();

// Seconds from an arbitrary fixed point; for measuring waits.
double monotonic_seconds();

// Parses "YYYY-MM-DD" / "HH:MM:SS"; false when malformed or out of range.
bool parse_iso_date(const std::string& text, DateTime* out);
bool parse_iso_time(const std::string& text, DateTime* out);

}  // namespace serwis::platform
