/*
 * Maps program setting names to keys of the INI file and reads or writes them through TIniFile.
 * Every lookup goes through Resolve, which checks the fixed table and calls the replaceable
 * unknown-name handler on a miss. GETCFGVALUE and SETCFGVALUE each build a fresh Config, so each
 * call rereads the file, and SETCFGVALUE commits at once. GETCONFIG instead keeps one shared
 * object, whose memory copy lasts as long as the program.
 */
#include "formats/config.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"

namespace serwis::formats {
namespace {

struct TableRow {
  const char* name;
  ConfigKey key;
};

// Setting name -> INI key, scope, type. The label printer shares the keys of
// the ordinary printer.
const TableRow kSettings[] = {
    {"", {"", 'D', 'C'}},
    {"TERMINAL_MODE", {"Mode", 'D', 'C'}},
    {"PRINTERNAME", {"PrinterName", 'S', 'C'}},
    {"PRINTERTYPE", {"PrinterType", 'S', 'C'}},
    {"ELTRONNAME", {"PrinterName", 'S', 'C'}},
    {"ELTRONTYPE", {"PrinterType", 'S', 'C'}},
    {"DF_IPPORT", {"DF_IpPort", 'S', 'C'}},
    {"DF_IPADDR", {"DF_IpAddr", 'S', 'C'}},
    {"SERPROXY_MODE", {"SerProxy", 'S', 'C'}},
    {"COM1_PORT", {"Com1IpPort", 'S', 'N'}},
    {"COM1_ADDR", {"Com1IpAddr", 'S', 'C'}},
    {"COM2_PORT", {"Com2IpPort", 'S', 'N'}},
    {"COM2_ADDR", {"Com2IpAddr", 'S', 'C'}},
    // The tax file's tax office and e-mail (JPK_VAT).
    {"JPK_KODURZEDU", {"JPK_KodUrzedu", 'D', 'C'}},
    {"JPK_EMAIL", {"JPK_Email", 'D', 'C'}},
};

void DefaultUnknownSetting(const std::string& name) {
  std::cout << "==============================\n"
            << "Testerze sprawdz parametr " << name << "\n";
  std::cout.flush();
  platform::pause(0);  // until a key is pressed
  std::exit(1);
}

UnknownSettingHandler& Handler() {
  // A static local, so the handler exists from first use and SetUnknownSettingHandler can replace
  // it in place.
  static UnknownSettingHandler handler = DefaultUnknownSetting;
  return handler;
}

// The table row of `name`; an unknown name goes to the handler and gives
// nothing when the handler returns.
std::optional<ConfigKey> Resolve(std::string_view name) {
  std::optional<ConfigKey> key = Config::CheckName(name);
  if (!key) Handler()(std::string(name));
  return key;
}

std::string ValueText(const runtime::Value& value) {
  if (value.is_num()) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.num());
    // to_chars gives the shortest text that reads back to the same double; 9100.0 becomes "9100".
    // A conversion failure is written as "0".
    return ec == std::errc() ? std::string(buf, end) : "0";
  }
  if (value.is_char()) return value.str();
  // Values that are neither number nor text are written as empty text.
  return "";
}

std::string StationSection(std::string_view section) {
  // An empty section means this computer's own section.
  return section.empty() ? platform::computer_name() : std::string(section);
}

}  // namespace

UnknownSettingHandler SetUnknownSettingHandler(UnknownSettingHandler handler) {
  UnknownSettingHandler previous = std::move(Handler());
  // An empty handler brings back the default, so Resolve always has a callable to invoke.
  Handler() = handler ? std::move(handler) : DefaultUnknownSetting;
  return previous;
}

Config::Config(std::string file_name)
    : file_name_(std::move(file_name)),
      ini_(std::make_unique<TIniFile>(file_name_)) {}

std::optional<ConfigKey> Config::CheckName(std::string_view name) {
  for (const TableRow& row : kSettings) {
    // The match is exact and case-sensitive, so "printername" is unknown.
    if (name == row.name) return row.key;
  }
  return std::nullopt;
}

runtime::Value Config::ReadValue(std::string_view section,
                                 std::string_view name) {
  const std::optional<ConfigKey> key = Resolve(name);
  // Reached only when the handler returned.
  if (!key) return runtime::Value("");
  std::string text;
  if (key->scope == 'D') {
    text = ini_->ReadString(kDefaultSection, key->key, "");
  } else {
    text = ini_->ReadString(section, key->key, "");
    // An empty value in the station section falls back just like a missing one. For example,
    // station PrinterName="" and System PrinterName="HP" give "HP".
    if (text.empty()) text = ini_->ReadString(kDefaultSection, key->key, "");
  }
  // Val gives 9100 for "9100" and 0 for empty text.
  if (key->type == 'N') return runtime::Value(runtime::Val(text));
  return runtime::Value(std::move(text));
}

runtime::Value Config::SaveValue(std::string_view section,
                                 std::string_view name,
                                 const runtime::Value& value) {
  const std::optional<ConfigKey> key = Resolve(name);
  if (!key) return runtime::Value("");
  // The old value is read first so it can be returned. For a scope 'D' setting it is always the
  // "System" value, whatever section is written.
  runtime::Value previous = ReadValue(section, name);
  ini_->WriteString(section, key->key, ValueText(value));
  return previous;
}

void Config::DeleteValue(std::string_view, std::string_view) {}

bool Config::DeleteSection(std::string_view section) {
  ini_->EraseSection(section);
  return true;
}

bool Config::IsSection(std::string_view section) const {
  for (const std::string& name : ini_->ReadSections()) {
    if (runtime::UpperName(name) == runtime::UpperName(section)) return true;
  }
  return false;
}

bool Config::Commit() { return ini_->UpdateFile().ok(); }

runtime::Value GETCFGVALUE(std::string_view name, std::string_view section) {
  Config config;
  return config.ReadValue(StationSection(section), name);
}

runtime::Value SETCFGVALUE(std::string_view name, const runtime::Value& value,
                           std::string_view section) {
  Config config;
  runtime::Value previous =
      config.SaveValue(StationSection(section), name, value);
  // Commit's result is ignored. A failed write still returns the previous value and leaves the old
  // file on disk.
  config.Commit();
  return previous;
}

Config& GETCONFIG() {
  static Config config;
  return config;
}

void TEST(std::ostream& out) {
  const std::string station = platform::computer_name();
  auto show = [&out, &station] {
    for (const std::string& section : {station, std::string("System")}) {
      out << section << " PRINTERNAME: "
          << GETCFGVALUE("PRINTERNAME", section).str() << "\r\n"
          << section << " PRINTERTYPE: "
          << GETCFGVALUE("PRINTERTYPE", section).str() << "\r\n";
    }
  };
  show();
  for (const std::string& section :
       {station, std::string("System"), std::string("ZZ1"), std::string("ZZ2")}) {
    // ZZ1 and ZZ2 are written but never shown, since show reads only the station and "System".
    SETCFGVALUE("PRINTERNAME", runtime::Value("TEST_NAME_" + section), section);
    SETCFGVALUE("PRINTERTYPE", runtime::Value("TEST_TYPE_" + section), section);
  }
  show();
}

}  // namespace serwis::formats
