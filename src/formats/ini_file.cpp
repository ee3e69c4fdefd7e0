/*
 * Parses INI text into a tree of IniEntry values, answers lookups on it and renders it back for a
 * whole-file rewrite. Top-level keys and comments sit directly in contents_, each section holds
 * its own entries, and every name comparison goes through SameName. The constructor parses once.
 * WriteString, DeleteKey and EraseSection change only the tree until UpdateFile renders it and
 * replaces the file. Numbers, dates and flags are stored as text and converted on each read and
 * write.
 */
#include "formats/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "platform/durable_file.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "runtime/conversions.h"

namespace serwis::formats {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) {
             // Only ASCII a to z are folded; other bytes must match exactly.
             return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
           };
           return up(x) == up(y);
         });
}

using Entries = std::vector<IniEntry>;

// The mutable overload returns end() on a miss so callers can update or erase in place; the const
// overload returns null.
Entries::iterator FindKey(Entries& entries, std::string_view key) {
  return std::find_if(entries.begin(), entries.end(), [&](const IniEntry& e) {
    return e.type == IniEntry::Type::kKey && SameName(e.name, key);
  });
}

const IniEntry* FindKey(const Entries& entries, std::string_view key) {
  for (const IniEntry& e : entries) {
    if (e.type == IniEntry::Type::kKey && SameName(e.name, key)) return &e;
  }
  return nullptr;
}

IniEntry MakeKey(std::string_view key, std::string_view value) {
  IniEntry e;
  e.type = IniEntry::Type::kKey;
  e.name = key;
  e.value = value;
  return e;
}

// One line of the file, already known to hold more than blanks.
void ParseLine(std::string_view line, Entries& top, IniEntry*& section) {
  // The target is chosen before the line is classified. Once a section is open, comments and keys
  // go into it, while a section header always goes to the top level.
  Entries& target = section ? section->entries : top;
  if (line[0] == '[') {
    IniEntry s;
    s.type = IniEntry::Type::kSection;
    std::string_view rest = line.substr(1);
    // Text after the first ']' is dropped. Without a ']' the rest of the line is the name, so
    // "[Stat" gives "Stat".
    s.name = rest.substr(0, rest.find(']'));
    top.push_back(std::move(s));
    // Pushing onto top may move earlier sections, but the pointer is reset at once to the new back
    // element. Once a section is open, only sections are pushed onto top.
    section = &top.back();
  } else if (line[0] == ';') {
    IniEntry c;
    c.type = IniEntry::Type::kComment;
    c.value = line;
    target.push_back(std::move(c));
  } else {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // A line without '=' becomes a key with empty value: "Flag" gives key "Flag", value "".
      target.push_back(MakeKey(line, ""));
    } else {
      // The line splits at the first '=': "A=b=c" gives key "A" and value "b=c".
      target.push_back(MakeKey(line.substr(0, eq), line.substr(eq + 1)));
    }
  }
}

std::string NumberText(double number) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
  // The shortest round-trip text: 0.5 gives "0.5".
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace

std::vector<IniEntry> TIniFile::Parse(std::string_view bytes) {
  Entries top;
  IniEntry* section = nullptr;
  std::string pending;  // unterminated tail carried to the next block
  constexpr size_t kBlock = 256;
  for (size_t start = 0; start < bytes.size(); start += kBlock) {
    std::string_view block = bytes.substr(start, kBlock);
    for (char c : block) {
      // Only CR ends a line. "A=1\r\nB=2\r\n" gives two keys, while "A=1\nB=2\n" gives none
      // because it never reaches a CR.
      if (c == '\n') continue;
      if (c != '\r') {
        pending += c;
        continue;
      }
      // Empty lines and lines of blanks only are dropped. Once a section
      // is open every entry goes into it; a new section is appended to the
      // top level and becomes the current one.
      if (pending.find_first_not_of(' ') != std::string::npos) {
        ParseLine(pending, top, section);
      }
      pending.clear();
    }
  }
  return top;  // text after the last CR is not read
}

std::string TIniFile::Render(const std::vector<IniEntry>& contents) {
  std::string out;
  auto line = [&out](std::string_view a, std::string_view b = {},
                     std::string_view c = {}) {
    out.append(a).append(b).append(c).append("\r\n");
  };
  auto entry = [&line](const IniEntry& e) {
    if (e.type == IniEntry::Type::kComment) {
      line(e.value);
    } else {
      line(e.name, "=", e.value);
    }
  };
  for (const IniEntry& e : contents) {
    // Top-level entries are written where they stand. WriteString puts new ones at the front
    // because a key written after a section would be read back into that section.
    if (e.type != IniEntry::Type::kSection) {
      entry(e);
      continue;
    }
    line("[", e.name, "]");
    for (const IniEntry& inner : e.entries) entry(inner);
    // This blank line after each section is dropped again by Parse.
    line("");
  }
  return out;
}

TIniFile::TIniFile(std::string file_name, std::ostream* err)
    : file_name_(std::move(file_name)), err_(err ? err : &std::cerr) {
  const std::string host = platform::to_host_path(file_name_);
  std::string bytes;
  if (!platform::ReadWholeFile(host, &bytes).ok()) {
    // A missing file is created empty, as the first save would leave it.
    (void)platform::WriteWholeFile(host, "");
    return;
  }
  contents_ = Parse(bytes);
}

IniEntry* TIniFile::FindSection(std::string_view section) {
  for (IniEntry& e : contents_) {
    if (e.type == IniEntry::Type::kSection && SameName(e.name, section)) {
      return &e;
    }
  }
  return nullptr;
}

const IniEntry* TIniFile::FindSection(std::string_view section) const {
  // The const overload reuses the mutable search and hands the result back as const.
  return const_cast<TIniFile*>(this)->FindSection(section);
}

std::string TIniFile::ReadString(std::string_view section,
                                 std::string_view key,
                                 std::string_view default_value) const {
  const Entries* entries = &contents_;
  if (!section.empty()) {
    const IniEntry* s = FindSection(section);
    // A missing section gives the default, not the top-level keys.
    if (s == nullptr) return std::string(default_value);
    entries = &s->entries;
  }
  const IniEntry* k = FindKey(*entries, key);
  // A key that is present with an empty value returns "", not the default; Config relies on this
  // when it falls back to "System".
  return k ? k->value : std::string(default_value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view text) {
  if (key.empty()) {
    *err_ << "Must specify an identifier\n";
    return;
  }
  if (section.empty()) {
    auto it = FindKey(contents_, key);
    if (it != contents_.end()) {
      it->value = text;
    } else {
      // At the front rather than the end, so that Render writes the key before any section header.
      contents_.insert(contents_.begin(), MakeKey(key, text));
    }
    return;
  }
  IniEntry* s = FindSection(section);
  if (s == nullptr) {
    IniEntry added;
    added.type = IniEntry::Type::kSection;
    added.name = section;
    contents_.push_back(std::move(added));
    // push_back may move other sections, so s is taken from back() only after it.
    s = &contents_.back();
  }
  auto it = FindKey(s->entries, key);
  if (it != s->entries.end()) {
    it->value = text;
  } else {
    s->entries.push_back(MakeKey(key, text));
  }
}

double TIniFile::ReadNumber(std::string_view section, std::string_view key,
                            double default_value) const {
  // The default travels as text, so a missing key yields Val of NumberText(default), which is the
  // same number.
  return runtime::Val(ReadString(section, key, NumberText(default_value)));
}

void TIniFile::WriteNumber(std::string_view section, std::string_view key,
                           double number) {
  WriteString(section, key, NumberText(number));
}

runtime::Date TIniFile::ReadDate(std::string_view section,
                                 std::string_view key,
                                 runtime::Date default_value) const {
  // A missing key turns the default into "yyyymmdd" and back.
  return runtime::Stod(ReadString(section, key, runtime::Dtos(default_value)));
}

void TIniFile::WriteDate(std::string_view section, std::string_view key,
                         runtime::Date date) {
  WriteString(section, key, runtime::Dtos(date));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key,
                        bool default_value) const {
  // A missing key compares the default's own text, so the default comes back unchanged.
  return ReadString(section, key, default_value ? ".t." : ".f.") == ".t.";
}

void TIniFile::WriteBool(std::string_view section, std::string_view key,
                         bool flag) {
  WriteString(section, key, flag ? ".t." : ".f.");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  const Entries* entries = &contents_;
  if (!section.empty()) {
    const IniEntry* s = FindSection(section);
    if (s == nullptr) return names;
    entries = &s->entries;
  }
  for (const IniEntry& e : *entries) {
    if (e.type == IniEntry::Type::kKey) names.push_back(e.name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const IniEntry& e : contents_) {
    if (e.type == IniEntry::Type::kSection) names.push_back(e.name);
  }
  return names;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  // Unlike ReadString, an empty name does not mean the top level here; it matches only a section
  // whose name is empty.
  IniEntry* s = FindSection(section);
  if (s == nullptr) return;
  auto it = FindKey(s->entries, key);
  if (it != s->entries.end()) s->entries.erase(it);
}

void TIniFile::EraseSection(std::string_view section) {
  if (section.empty()) {
    // Top-level comments are kept; only keys go.
    std::erase_if(contents_, [](const IniEntry& e) {
      return e.type == IniEntry::Type::kKey;
    });
    return;
  }
  auto it = std::find_if(contents_.begin(), contents_.end(),
                         [&](const IniEntry& e) {
                           return e.type == IniEntry::Type::kSection &&
                                  SameName(e.name, section);
                         });
  // Only the first section of that name is removed; a later one with the same name stays.
  if (it != contents_.end()) contents_.erase(it);
}

runtime::Status TIniFile::UpdateFile() const {
  // Written whole under a temporary name of this station and renamed over
  // the old file: stations writing at once never share a temporary file and
  // a reader never sees half a file.
  const platform::Status written = platform::replace_file(file_name_, Render(contents_));
  // The platform message is carried over into the returned status.
  if (!written.ok()) return runtime::Status::IoError(written.message());
  return runtime::Status::Ok();
}

std::unique_ptr<TIniFile> TINIFILE_X(std::string_view file_name,
                                     std::ostream* err) {
  if (file_name.empty()) {
    (err ? *err : std::cerr) << "No filename passed to TIniFILE_X():New()\n";
    return nullptr;
  }
  return std::make_unique<TIniFile>(std::string(file_name), err);
}

}  // namespace serwis::formats
