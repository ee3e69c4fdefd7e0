/*
 * Saves runtime variables to a settings file and reads them back, using the fixed byte layout of
 * 32-byte headers and values. SaveMem picks names by mask, attaches each number's stored width and
 * decimals through KeepStoredFormat, encodes the records, and writes only when the bytes differ
 * from the file. RestoreMem reads the file, optionally releases every visible variable, decodes,
 * and applies the records through ApplyRecords. A number's width and decimals go from
 * DecodeMemFile through ApplyRecords into the variable's NumberFormat and come back out in
 * SaveMem, so an unchanged number is written back with the same bytes.
 */
#include "store/mem_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/durable_file.h"
#include "platform/paths.h"
#include "runtime/conversions.h"

namespace serwis::store {
namespace {

// Type bytes stored at header offset 11, matching the layout described with the declarations.
constexpr unsigned char kTypeChar = 0xC3, kTypeDate = 0xC4, kTypeNum = 0xCE, kTypeLogical = 0xCC;
// Every record's value starts right after this fixed header, so a record takes kHeader plus its
// value size.
constexpr size_t kHeader = 32;

// Writes the bit pattern lowest byte first by shifting, so the file is little-endian whatever the
// host's byte order.
void PutDouble(std::string& out, double v) {
  std::uint64_t bits;
  memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(char((bits >> (8 * i)) & 0xFF));
}

// Reverses PutDouble: it builds from byte 7 down, so byte 0 ends up as the lowest eight bits.
double GetDouble(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | std::uint8_t(p[i]);
  double v;
  memcpy(&v, &bits, 8);
  return v;
}

// Decimals a number needs to be written back as it is (at most 8).
int DecimalsOf(double v) {
  if (!std::isfinite(v)) return 0;
  // The tolerance is relative to the scaled value. For 2.5, d=0 gives 2.5, which is not whole, and
  // d=1 gives 25, so the result is 1. For 0.1+0.2 the tiny error is inside the tolerance at d=1,
  // so the result is also 1. NaN and infinity give 0.
  for (int d = 0; d <= 8; ++d) {
    double scaled = v * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled))) return d;
  }
  return 8;
}

// A number read from a settings file is written back with its stored width
// and decimals while they still show it: its decimals fit and the whole
// number fits the width.
void KeepStoredFormat(runtime::NumberFormat stored, MemRecord* r) {
  // A width of 0 means the variable never came from a file, and the encoder then derives its own
  // width and decimals.
  if (stored.width <= 0) return;
  const double v = r->value.num();
  // With a stored 10,2, the value 3.14159 needs 5 decimals, so the stored format is dropped. A
  // value too wide for 10 characters comes out with '*' from Str and is dropped as well.
  if (DecimalsOf(v) > stored.decimals) return;
  if (runtime::Str(v, stored.width, stored.decimals).find('*') != std::string::npos) return;
  r->width = stored.width;
  r->decimals = stored.decimals;
}

// The extension is added only when no dot follows the last separator. "dir.x\\set" becomes
// "dir.x\\set.mem", while "parametr.mem" stays as it is.
std::string WithExtension(std::string_view file) {
  std::string f(file);
  size_t slash = f.find_last_of("\\/");
  size_t dot = f.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) f += ".mem";
  return f;
}

}  // namespace

std::string EncodeMemFile(std::vector<MemRecord> records) {
  for (MemRecord& r : records) {
    // Names are cut to 10 characters so that byte 10 of the 11-byte name field stays 0.
    r.name = runtime::UpperName(r.name);
    if (r.name.size() > 10) r.name.resize(10);
  }
  // Sorting is by byte comparison. stable_sort keeps names that became equal after cutting in
  // their input order, and both records are written.
  std::stable_sort(records.begin(), records.end(),
                   [](const MemRecord& a, const MemRecord& b) { return a.name < b.name; });
  std::string out;
  for (const MemRecord& r : records) {
    if (r.name.empty()) continue;
    std::string head(kHeader, '\0');
    memcpy(head.data(), r.name.data(), r.name.size());
    std::string value;
    switch (r.value.kind()) {
      case runtime::Kind::kCharacter: {
        const std::string& s = r.value.str();
        // Texts of 32767 bytes or more are left out.
        if (s.size() >= 32767) continue;
        size_t len = s.size() + 1;
        head[11] = char(kTypeChar);
        head[16] = char(len & 0xFF);
        head[17] = char((len >> 8) & 0xFF);
        value = s;
        value.push_back('\0');
        break;
      }
      case runtime::Kind::kNumeric: {
        double v = r.value.num();
        // Without a stored width, 12.5 gets 1 decimal and width 10+1+1=12, and 7 gets 0 decimals
        // and width 10.
        int dec = r.width > 0 ? r.decimals : DecimalsOf(v);
        int width = r.width > 0 ? r.width : 10 + (dec > 0 ? dec + 1 : 0);
        head[11] = char(kTypeNum);
        head[16] = char(width);
        head[17] = char(dec);
        PutDouble(value, v);
        break;
      }
      case runtime::Kind::kDate:
        head[11] = char(kTypeDate);
        // Dates and logicals carry 1 in the low length byte and 0 in the high one, as the layout
        // requires.
        head[16] = 1;
        PutDouble(value, double(runtime::ToJulianDayNumber(r.value.date())));
        break;
      case runtime::Kind::kLogical:
        head[11] = char(kTypeLogical);
        head[16] = 1;
        value.push_back(r.value.logical() ? 1 : 0);
        break;
      default:
        continue;  // NIL and anything else is not saved
    }
    out += head;
    out += value;
  }
  // The end byte is written even when no record is kept, so an empty save is a single 0x1A byte.
  out.push_back(char(0x1A));
  return out;
}

std::vector<MemRecord> DecodeMemFile(std::string_view b, std::string* note) {
  std::vector<MemRecord> out;
  if (note) note->clear();
  size_t at = 0;
  // The loop stops at the end byte or at the first shortfall. A shortfall sets `note`, and the
  // records already read are still returned.
  for (;;) {
    if (at >= b.size()) {
      if (note) *note = "settings file ends without its end byte";
      break;
    }
    if (std::uint8_t(b[at]) == 0x1A) break;
    if (b.size() - at < kHeader) {
      if (note) *note = "settings file ends inside a record header";
      break;
    }
    const char* h = b.data() + at;
    MemRecord r;
    // The name runs up to 11 bytes or to the first NUL, whichever comes first.
    r.name.assign(h, strnlen(h, 11));
    unsigned char type = std::uint8_t(h[11]);
    unsigned lo = std::uint8_t(h[16]), hi = std::uint8_t(h[17]);
    size_t size;
    switch (type) {
      case kTypeChar:
        // The low and high bytes give length+1. For example lo 6, hi 0 means 5 characters and
        // their 0 byte.
        size = lo | (hi << 8);
        break;
      case kTypeNum:
      case kTypeDate:
        size = 8;
        break;
      case kTypeLogical:
        size = 1;
        break;
      default:
        size = lo | (hi << 8);  // unknown: skip what the length bytes say
        break;
    }
    // This subtraction cannot wrap, because the check above guaranteed that at least kHeader bytes
    // remain.
    if (b.size() - at - kHeader < size) {
      if (note) *note = "settings file ends inside the value of " + r.name;
      break;
    }
    const char* v = h + kHeader;
    switch (type) {
      case kTypeChar:
        // The stored trailing 0 byte is dropped. A size of 0 gives empty text.
        r.value = runtime::Value(std::string_view(v, size ? size - 1 : 0));
        break;
      case kTypeNum: {
        double d = GetDouble(v);
        // Non-finite numbers are read as 0. The length bytes are kept as width and decimals so
        // that a later save can reproduce them.
        r.value = runtime::Value(std::isfinite(d) ? d : 0.0);
        r.width = int(lo);
        r.decimals = int(hi);
        break;
      }
      case kTypeDate: {
        double d = GetDouble(v);
        // Only day numbers above 0 and below 1e8 are accepted. Any other value gives an empty
        // date.
        std::int64_t jdn = (std::isfinite(d) && d > 0 && d < 1e8) ? std::int64_t(d) : 0;
        r.value = runtime::Value(jdn ? runtime::FromJulianDayNumber(jdn) : runtime::Date{});
        break;
      }
      case kTypeLogical:
        r.value = runtime::Value(v[0] != 0);
        break;
      default:
        r.value = runtime::Value();
        break;
    }
    at += kHeader + size;
    // A record with an empty name is skipped, but its bytes are still consumed.
    if (!r.name.empty()) out.push_back(std::move(r));
  }
  return out;
}

Status SaveMem(std::string_view file, std::string_view mask, bool include, runtime::Variables& vars) {
  std::vector<std::string> names;
  if (include) {
    // In include mode a mask starting with '*' selects every name.
    names = vars.NamesMatching(!mask.empty() && mask[0] == '*' ? "*" : mask);
  } else {
    std::vector<std::string> all = vars.NamesMatching("*");
    // In exclude mode a mask starting with '*' excludes everything, so nothing is saved and the
    // file holds only the end byte. Binary search requires `hit` in ascending order.
    if (mask.empty() || mask[0] != '*') {
      std::vector<std::string> hit = vars.NamesMatching(mask);
      for (auto& n : all)
        if (!std::binary_search(hit.begin(), hit.end(), n)) names.push_back(n);
    }
  }
  std::vector<MemRecord> records;
  for (const std::string& n : names) {
    const runtime::Value* v = vars.Find(n);
    // A name listed but no longer found is skipped.
    if (!v) continue;
    MemRecord r{n, *v};
    if (v->is_num()) KeepStoredFormat(vars.NumberFormatOf(n), &r);
    records.push_back(std::move(r));
  }
  const std::string bytes = EncodeMemFile(std::move(records));
  const std::string dos = WithExtension(file);
  // Unchanged settings leave the shared file as it is; changed ones replace
  // it whole, so no reader ever sees it half written.
  std::string current;
  if (platform::read_file(dos, &current) && current == bytes) return Status::Ok();
  const platform::Status written = platform::replace_file(dos, bytes);
  if (!written.ok()) return Status::IoError(written.message());
  return Status::Ok();
}

Status RestoreMem(std::string_view file, bool additive, runtime::Variables& vars) {
  std::string bytes;
  // A file that cannot be read leaves the variables untouched, because the release below comes
  // only after a successful read.
  if (!platform::read_file(WithExtension(file), &bytes)) return Status::NotFound("cannot open " + std::string(file));
  if (!additive)
    for (const std::string& n : vars.NamesMatching("*")) vars.Release(n);
  ApplyRecords(DecodeMemFile(bytes), vars);
  return Status::Ok();
}

void ApplyRecords(std::vector<MemRecord> records, runtime::Variables& vars) {
  for (MemRecord& r : records) {
    const bool number = r.value.is_num();
    vars.Set(r.name, std::move(r.value));
    // Only numbers get a NumberFormat. For decoded numbers it is the width and decimals read from
    // the header bytes.
    if (number) vars.SetNumberFormat(r.name, runtime::NumberFormat{r.width, r.decimals});
  }
}

}  // namespace serwis::store
