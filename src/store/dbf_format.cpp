/*
 * Converts between a table's field description and its dBASE III header bytes, and between field
 * values and their fixed-width record text. MakeHeader normalises and checks a caller's field
 * list, then LayOutHeader assigns offsets and lengths. EncodeHeader writes such a header, and
 * DecodeHeader reads one back, rejecting any header whose lengths disagree with its field list.
 * Offsets start at 1 because byte 0 of each record is the deletion flag.
 */
#include "store/dbf_format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"

namespace serwis::store {
namespace {

using platform::Get16;
using platform::Get32;
using platform::Put16;
using platform::Put32;

// Lower-case letters are rejected, so names must pass through NormaliseFieldName first.
bool ValidNameChar(char c, bool first) {
  if (c >= 'A' && c <= 'Z') return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Only ASCII a-z are upper-cased, and trailing blanks are dropped after the cut; e.g. "kod_pod"
// followed by a NUL gives "KOD_POD".
std::string NormaliseFieldName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\0' || out.size() == 10) break;
    out.push_back((c >= 'a' && c <= 'z') ? char(c - 32) : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Status ValidateField(const DbfField& f) {
  if (f.name.empty() || f.name.size() > 10) return Status::Invalid("bad field name '" + f.name + "'");
  for (size_t i = 0; i < f.name.size(); ++i)
    if (!ValidNameChar(f.name[i], i == 0)) return Status::Invalid("bad field name '" + f.name + "'");
  switch (f.type) {
    case 'C':
      // A character field may fill a whole record apart from the deletion byte.
      if (f.width < 1 || f.width > kMaxRecordLength - 1)
        return Status::Invalid("bad width of character field " + f.name);
      break;
    case 'N':
      // With decimals, at least two places stay for the point and a digit or sign, e.g. width 10
      // allows up to 8 decimals.
      if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
          (f.decimals > 0 && f.decimals > f.width - 2))
        return Status::Invalid("bad width or decimals of numeric field " + f.name);
      break;
    case 'D':
      if (f.width != 8) return Status::Invalid("date field " + f.name + " must be 8 wide");
      break;
    case 'L':
      if (f.width != 1) return Status::Invalid("logical field " + f.name + " must be 1 wide");
      break;
    default:
      return Status::Invalid(std::string("unsupported field type '") + f.type + "' of " + f.name);
  }
  return Status::Ok();
}

DbfHeader LayOutHeader(std::vector<DbfField> fields) {
  DbfHeader h;
  // Fields of widths 5 and 8 sit at offsets 1 and 6, giving record length 14.
  int offset = 1;
  for (DbfField& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  h.record_length = offset;
  // E.g. 3 fields give 32 + 96 + 1 = 129 bytes.
  h.header_length = kDbfHeaderSize + kDbfFieldSize * int(fields.size()) + 1;
  h.fields = std::move(fields);
  return h;
}

Status MakeHeader(std::vector<DbfField> fields, DbfHeader* out) {
  if (fields.empty()) return Status::Invalid("a table needs at least one field");
  if (fields.size() > size_t(kMaxFields)) return Status::Invalid("too many fields");
  int length = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    DbfField& f = fields[i];
    f.name = NormaliseFieldName(f.name);
    // Type is upper-cased and decimals cleared for non-numeric types before validation, so "c"
    // with 2 decimals passes as C with 0.
    if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 32);
    if (f.type != 'N') f.decimals = 0;
    if (Status s = ValidateField(f); !s.ok()) return s;
    // Duplicates are compared after normalisation, so "kod" and "KOD" clash.
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name == f.name) return Status::Invalid("field " + f.name + " given twice");
    length += f.width;
  }
  // The total includes the deletion byte.
  if (length > kMaxRecordLength) return Status::Invalid("record longer than 4000 bytes");
  *out = LayOutHeader(std::move(fields));
  return Status::Ok();
}

void EncodeUpdateDate(int year, int month, int day, char out[3]) {
  // The year byte is clamped to 1900-2155; e.g. 2024 is written as 124.
  int y = year - 1900;
  if (y < 0) y = 0;
  if (y > 255) y = 255;
  out[0] = char(y);
  out[1] = char(month);
  out[2] = char(day);
}

std::string EncodeHeader(const DbfHeader& h) {
  // Zero-filled, so names shorter than 11 bytes end in NULs and the unused descriptor bytes stay
  // 0.
  std::string s(size_t(kDbfHeaderSize + kDbfFieldSize * h.fields.size() + 1), '\0');
  s[0] = char(h.version);
  char d[3];
  EncodeUpdateDate(h.year, h.month, h.day, d);
  memcpy(&s[1], d, 3);
  Put32(&s[4], h.record_count);
  Put16(&s[8], std::uint32_t(h.header_length));
  Put16(&s[10], std::uint32_t(h.record_length));
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const DbfField& f = h.fields[i];
    size_t at = kDbfHeaderSize + kDbfFieldSize * i;
    memcpy(&s[at], f.name.data(), f.name.size());
    s[at + 11] = f.type;
    // Character widths take both bytes as a little-endian 16-bit value, allowing widths over 255;
    // other types store width and decimals as single bytes.
    if (f.type == 'C') {
      s[at + 16] = char(f.width & 0xFF);
      s[at + 17] = char((f.width >> 8) & 0xFF);
    } else {
      s[at + 16] = char(f.width);
      s[at + 17] = char(f.decimals);
    }
  }
  s.back() = kFieldTerminator;
  return s;
}

Status DecodeHeader(std::string_view bytes, DbfHeader* out) {
  if (bytes.size() < size_t(kDbfHeaderSize))
    return Status::Invalid("table header damaged: file shorter than 32 bytes");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = p[0];
  // Only the low three bits are tested, so 0x83 passes as well as 0x03.
  if ((h.version & 0x07) != 0x03)
    return Status::Invalid("not a dBASE III table (first byte " + std::to_string(h.version) + ")");
  h.year = 1900 + p[1];
  h.month = p[2];
  h.day = p[3];
  h.record_count = Get32(p + 4);
  h.header_length = Get16(p + 8);
  h.record_length = Get16(p + 10);
  // The header must hold the 32 fixed bytes plus the terminator and lie within the bytes given.
  if (h.header_length < kDbfHeaderSize + 1)
    return Status::Invalid("table header damaged: header length " + std::to_string(h.header_length));
  if (size_t(h.header_length) > bytes.size())
    return Status::Invalid("table header damaged: header length " + std::to_string(h.header_length) +
                           " beyond the end of the file");
  if (h.record_length < 2 || h.record_length > 65535)
    return Status::Invalid("table header damaged: record length " + std::to_string(h.record_length));
  int offset = 1;
  size_t at = kDbfHeaderSize;
  bool terminated = false;
  // A descriptor that would run past the header length ends the scan, which then fails for the
  // missing terminator.
  while (at < size_t(h.header_length)) {
    if (p[at] == static_cast<unsigned char>(kFieldTerminator)) {
      terminated = true;
      break;
    }
    if (at + kDbfFieldSize > size_t(h.header_length)) break;
    if (h.fields.size() == size_t(kMaxFields))
      return Status::Invalid("table header damaged: more than 128 fields");
    DbfField f;
    // The name is read from an 11-byte slot, cut at its first NUL.
    f.name = NormaliseFieldName(std::string_view(bytes.data() + at, 11));
    f.type = char(p[at + 11]);
    if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 32);
    // Mirrors EncodeHeader: C widths are 16-bit, other types have a width byte and a decimals
    // byte.
    if (f.type == 'C') {
      f.width = Get16(p + at + 16);
      f.decimals = 0;
    } else {
      f.width = p[at + 16];
      f.decimals = p[at + 17];
    }
    if (f.name.empty()) return Status::Invalid("table header damaged: field without a name");
    // M and F are accepted here though ValidateField refuses them for creation, so existing files
    // holding them still open.
    if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L' && f.type != 'M' &&
        f.type != 'F')
      return Status::Invalid("table header damaged: field " + f.name + " of unknown type");
    if (f.width < 1) return Status::Invalid("table header damaged: field " + f.name + " of width 0");
    f.offset = offset;
    offset += f.width;
    h.fields.push_back(std::move(f));
    at += kDbfFieldSize;
  }
  if (!terminated)
    return Status::Invalid("table header damaged: field list without its terminator");
  if (h.fields.empty()) return Status::Invalid("table header damaged: no fields");
  // Records start right after the terminator (some writers add one 0x00
  // after it). A header length pointing elsewhere would read and write every
  // record at the wrong place.
  const size_t list_end = at + 1;
  // E.g. 2 fields end at byte 96, so list_end is 97; a header length of 97, or 98 with a 0x00 at
  // byte 97, is accepted.
  const bool padded = size_t(h.header_length) == list_end + 1 && p[list_end] == 0;
  if (size_t(h.header_length) != list_end && !padded)
    return Status::Invalid("table header damaged: header length " + std::to_string(h.header_length) +
                           " but the " + std::to_string(h.fields.size()) + " fields end at " +
                           std::to_string(list_end));
  // Offsets start at 1, so the record length must equal 1 plus the sum of the widths.
  if (offset != h.record_length)
    return Status::Invalid("table header damaged: record length " + std::to_string(h.record_length) +
                           " but the fields add up to " + std::to_string(offset));
  *out = std::move(h);
  return Status::Ok();
}

void EncodeCharacter(std::string_view text, char* dst, int width) {
  size_t n = text.size() < size_t(width) ? text.size() : size_t(width);
  memcpy(dst, text.data(), n);
  memset(dst + n, ' ', size_t(width) - n);
}

double DecodeNumber(std::string_view text) {
  char buf[64];
  size_t n = 0;
  for (char c : text) {
    // At most 63 characters are collected, leaving room for the NUL.
    if (n + 1 >= sizeof buf) break;
    // Leading blanks are skipped, and the first character outside digits, point, signs and e/E
    // ends the number, so "  12.50" reads 12.5 and "***" reads 0.
    if (c == ' ' && n == 0) continue;
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')
      buf[n++] = c;
    else
      break;
  }
  buf[n] = '\0';
  if (n == 0) return 0.0;
  double v = std::strtod(buf, nullptr);
  // Infinite or NaN results read as 0.
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace serwis::store
