// The on-disk layout of a table file: the 32-byte header, the field
// descriptors, and the text form of each field kind inside a record.
//
// Pure byte work, no files: the table class and the fuzz target both use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field_info.h"
#include "runtime/status.h"

namespace serwis::store {

using runtime::Status;

inline constexpr int kDbfHeaderSize = 32;
inline constexpr int kDbfFieldSize = 32;
inline constexpr int kMaxFields = 128;
inline constexpr int kMaxRecordLength = 4000;
inline constexpr char kFieldTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;

// A field as the file header holds it: the field's description and its place
// in the record. A file may also hold type F (floating), which tables read as N.
struct DbfField : runtime::FieldInfo {
  int offset = 0;  // within the record, the deletion flag being byte 0

  bool operator==(const DbfField&) const = default;
};

struct DbfHeader {
  std::uint8_t version = 0x03;
  int year = 0, month = 0, day = 0;  // last update (full year)
  std::uint32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;
  std::vector<DbfField> fields;
};

// Checks one field descriptor (name, type, width, decimals) for creation.
Status ValidateField(const DbfField& field);

// Builds a header for a new, empty table: offsets, record length and header
// length (32 + 32 x fields + 1) are filled in.
Status MakeHeader(std::vector<DbfField> fields, DbfHeader* out);

// Lays out `fields` in a header: offsets, record length and header length
// (32 + 32 x fields + 1). No check of names or widths: for layouts this
// program declares itself (MakeHeader checks them first).
DbfHeader LayOutHeader(std::vector<DbfField> fields);

// The header bytes up to and including the field terminator.
std::string EncodeHeader(const DbfHeader& header);

// Parses the header from the first bytes of a file.  `bytes` may hold more
// than the header; it must hold at least the header length the file claims,
// otherwise the header is reported as damaged.
Status DecodeHeader(std::string_view bytes, DbfHeader* out);

// Writes the 3-byte last-update date (year - 1900, month, day).
void EncodeUpdateDate(int year, int month, int day, char out[3]);

// --- Field text ------------------------------------------------------------
// Character: left-aligned, blank-padded, cut to the width.
void EncodeCharacter(std::string_view text, char* dst, int width);
// Reads a numeric field: blanks (and asterisks) read as 0.
double DecodeNumber(std::string_view text);
// Logical: 'T'/'F'.
inline char EncodeLogical(bool v) { return v ? 'T' : 'F'; }
inline bool DecodeLogical(char c) {
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Upper-cases a field name and cuts it at 10 characters and at the first NUL.
std::string NormaliseFieldName(std::string_view name);

}  // namespace serwis::store
