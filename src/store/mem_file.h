// The settings file: saved variables as a flat run of records, each a
// 32-byte header and the value, then one 0x1A byte.  Other programs share
// the file, so the layout is fixed to the byte:
//   0..10  name, upper case, NUL-padded (byte 10 always 0)
//   11     type: 0xC3 character, 0xC4 date, 0xCE numeric, 0xCC logical
//   16..17 character: length + 1 (low, high); numeric: width, decimals;
//          date and logical: 1, 0
//   value  character: text and a 0 byte; numeric and date: little-endian
//          double (dates as Julian day numbers, 0 when empty); logical: 1 byte
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"
#include "runtime/value.h"
#include "runtime/variables.h"

namespace serwis::store {

using runtime::Status;

struct MemRecord {
  std::string name;
  runtime::Value value;
  int width = 0;     // numeric: total width as stored
  int decimals = 0;  // numeric: decimals as stored
};

// Bytes of a settings file holding `records`: names cut to 10 characters,
// records in ascending byte order of names, values of other kinds and texts
// of 32,767 bytes or more left out.
std::string EncodeMemFile(std::vector<MemRecord> records);

// Reads records up to the end byte, the end of the data, or the first
// record that is not complete (a truncated file restores what is whole).
// A record of an unknown type gives NIL.  `note` (when given) tells why
// reading stopped early; empty when the file ended properly.
std::vector<MemRecord> DecodeMemFile(std::string_view bytes, std::string* note = nullptr);

// Save(file, mask, include): every visible variable whose name matches the
// wildcard mask ("*", "?"; a mask starting with "*" matches all) when
// include is true, or does not match it when false.  ".mem" is added to a
// file name without extension.  The name is a DOS path.
Status SaveMem(std::string_view file, std::string_view mask, bool include,
               runtime::Variables& vars = runtime::Variables::Global());

// Restore(file, additive): each record replaces the visible variable of its
// name or becomes a new private variable of the innermost scope.  Without
// `additive` every visible variable is released first.  Numbers keep their
// stored width and decimals with the variable, so that a save writes an
// unchanged number back byte for byte.  A save that would write the bytes
// the file already holds leaves it untouched; otherwise the file is replaced
// whole (written under a temporary name of this station, then renamed).
Status RestoreMem(std::string_view file, bool additive,
                  runtime::Variables& vars = runtime::Variables::Global());
// The records of a settings file into variables, as RestoreMem does.
void ApplyRecords(std::vector<MemRecord> records, runtime::Variables& vars);

// The shared settings file with the station-local fiscal printer rule: when
// LJ_DF_NAZWA holds a name, J_DF_NAZWA in memory is this station's own and
// never comes from, nor goes to, the shared file (settings_file.cpp).
//
// Other programs rewrite the file in place, so a file that cannot be read
// or ends short is read again for a few seconds before it counts as
// unreadable. A file that stays unreadable, or cannot be written, is named
// in a question offering a retry; an unattended run (nobody to answer)
// writes the failure to error.log and ends with exit code 1. Settings never
// replace a file this run could not read: the variables hold defaults then,
// not the firm's settings.
Status LoadSettings(std::string_view file = "parametr.mem",
                    runtime::Variables& vars = runtime::Variables::Global());
Status SaveSettings(std::string_view file = "parametr.mem",
                    runtime::Variables& vars = runtime::Variables::Global());
// True when this run found the settings file unreadable (and so never
// writes over it).
bool SettingsUnreadable(std::string_view file = "parametr.mem");

}  // namespace serwis::store
