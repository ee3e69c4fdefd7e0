#pragma once

#include <string>
#include <vector>

namespace serwis::startup {

enum class SettingKind { kText, kNumber, kNoValue };

// Default of one saved setting. kNoValue settings are declared holding false.
struct SettingDefault {
  SettingKind kind;
  std::string text;
  double number;
};

struct NamedSetting {
  const char* name;
  SettingDefault value;
};

// The 149 saved settings (names beginning with J_) that start-up declares,
// with their defaults. J_NODB1 is not among them: it is created after the
// settings file is loaded.
const std::vector<NamedSetting>& SettingDefaults();

}  // namespace serwis::startup
