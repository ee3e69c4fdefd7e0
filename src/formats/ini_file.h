// INI files kept wholly in memory.
//
// The file is parsed once when the object is made and written whole by
// UpdateFile(). Lines are separated by CR; LF bytes are ignored, so a file
// with LF-only line ends is one unterminated line and reads as empty. Blanks
// are never trimmed: "PrinterName = x" has the key "PrinterName " (with the
// blank). Section and key names keep the case in which they were read or
// first written; every lookup ignores ASCII case.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::formats {

// One entry of the file: a section (with its own entries), a key with its
// value, or a comment line kept verbatim.
struct IniEntry {
  enum class Type { kSection, kKey, kComment };
  Type type = Type::kKey;
  std::string name;               // section or key name; empty for comments
  std::string value;              // key value, or the whole comment line
  std::vector<IniEntry> entries;  // entries of a section
};

class TIniFile {
 public:
  // Reads the file named by the DOS path `file_name`, creating it empty when
  // it does not exist. Messages about misuse go to `err` (standard error by
  // default).
  explicit TIniFile(std::string file_name, std::ostream* err = nullptr);

  const std::string& FileName() const { return file_name_; }
  const std::vector<IniEntry>& Contents() const { return contents_; }

  // An empty section means the keys outside any section.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // An empty key is refused with "Must specify an identifier". A new key
  // outside sections goes to the very front of the file; a new key of a
  // section goes to the end of that section; a new section goes to the end.
  void WriteString(std::string_view section, std::string_view key,
                   std::string_view text);

  double ReadNumber(std::string_view section, std::string_view key,
                    double default_value) const;
  void WriteNumber(std::string_view section, std::string_view key,
                   double number);
  // Dates are stored as "yyyymmdd".
  runtime::Date ReadDate(std::string_view section, std::string_view key,
                         runtime::Date default_value) const;
  void WriteDate(std::string_view section, std::string_view key,
                 runtime::Date date);
  // Flags are stored as ".t." / ".f."; only ".t." exactly reads as true.
  bool ReadBool(std::string_view section, std::string_view key,
                bool default_value) const;
  void WriteBool(std::string_view section, std::string_view key, bool flag);

  // Key names of a section (comments excluded); the keys outside sections
  // for an empty name; an empty list for a missing section.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Removes a key; a missing section or key changes nothing.
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes the first section of the name with all its entries; an empty
  // name removes every key outside sections.
  void EraseSection(std::string_view section);

  // Writes the whole file: top-level comments and keys, then each section as
  // "[name]", its entries and one empty line; CR LF after every line. The
  // text goes to a temporary file that then replaces the old one, so an
  // interrupted write never leaves a half-written file.
  runtime::Status UpdateFile() const;

  // Parses INI text as read from a file (exposed for tests).
  static std::vector<IniEntry> Parse(std::string_view bytes);
  // The file image UpdateFile() writes.
  static std::string Render(const std::vector<IniEntry>& contents);

 private:
  IniEntry* FindSection(std::string_view section);
  const IniEntry* FindSection(std::string_view section) const;

  std::string file_name_;
  std::vector<IniEntry> contents_;
  std::ostream* err_;
};

// Makes the object for the DOS path `file_name`; an empty name writes
// "No filename passed to TIniFILE_X():New()" to `err` and gives nothing.
std::unique_ptr<TIniFile> TINIFILE_X(std::string_view file_name,
                                     std::ostream* err = nullptr);

}  // namespace serwis::formats
