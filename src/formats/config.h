// The per-computer configuration store "velno.ini".
//
// Each station has a section named after its computer; the section "System"
// holds the defaults for all stations. Program setting names map to INI keys
// through a fixed table that also says where a value is read from (scope "D":
// "System" only; "S": the station's section, then "System" when that gives an
// empty text) and whether it is returned as text or as a number.
//
// The file is not locked: every GETCFGVALUE reads it afresh and every
// SETCFGVALUE rewrites it whole, so the last writer's copy wins.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/ini_file.h"
#include "runtime/value.h"

namespace serwis::formats {

// One row of the setting-name table.
struct ConfigKey {
  std::string key;  // INI key
  char scope;       // 'D' default section only, 'S' station then default
  char type;        // 'C' text, 'N' number
};

// Called with the name when a setting name is not in the table. It must not
// return (the default handler prints the tester's notice on standard output,
// waits for a key and ends the program with exit code 1); if it does return,
// the setting reads as empty text.
using UnknownSettingHandler = std::function<void(const std::string& name)>;
// Installs a handler and gives back the previous one.
UnknownSettingHandler SetUnknownSettingHandler(UnknownSettingHandler handler);

class Config {
 public:
  // The section of the defaults.
  static constexpr const char* kDefaultSection = "System";

  // Opens `file_name` (a DOS path, "velno.ini" by default), creating it
  // empty when it does not exist.
  explicit Config(std::string file_name = "velno.ini");

  // The table row of an exactly spelled setting name, or nothing.
  static std::optional<ConfigKey> CheckName(std::string_view name);

  // The value of a setting for `section` (see the scopes above): text for
  // type "C", a number for type "N" (0 for empty text).
  runtime::Value ReadValue(std::string_view section, std::string_view name);
  // Writes `value` (text, or a number as its decimal text) to the setting's
  // key in `section`, creating the section when missing, and returns the
  // previous value as ReadValue gives it. Only the memory copy changes until
  // Commit(). A scope-"D" setting is still read from "System".
  runtime::Value SaveValue(std::string_view section, std::string_view name,
                           const runtime::Value& value);
  // Kept for callers; removes nothing.
  void DeleteValue(std::string_view section, std::string_view name);
  // Removes the section with all its entries.
  bool DeleteSection(std::string_view section);
  bool IsSection(std::string_view section) const;
  // Writes the file; false when it could not be written (the file on disk
  // is then the old one).
  bool Commit();

  TIniFile& oIniFile() { return *ini_; }
  const std::string& cFileName() const { return file_name_; }

 private:
  std::string file_name_;
  std::unique_ptr<TIniFile> ini_;
};

// The value of setting `name` for `section` (the computer name when empty),
// reading the file afresh.
runtime::Value GETCFGVALUE(std::string_view name, std::string_view section = "");
// Stores a setting for `section` (the computer name when empty), rewrites the
// file at once and returns the previous value.
runtime::Value SETCFGVALUE(std::string_view name, const runtime::Value& value,
                           std::string_view section = "");
// The program's shared Config object, made on first use.
Config& GETCONFIG();

// Diagnostic job: prints this station's and the defaults' printer name and
// type, stores test texts for both settings in the station's section, in
// "System", "ZZ1" and "ZZ2", and prints the four values again.
void TEST(std::ostream& out);

}  // namespace serwis::formats
