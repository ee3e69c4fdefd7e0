#include "ui/table_copy.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "store/dbf_format.h"

namespace serwis::ui {

using runtime::Status;
using runtime::Value;

namespace {

void EncodeField(const store::DbfField& f, const Value& v, char* dst) {
  switch (f.type) {
    case 'N':
      store::EncodeCharacter(runtime::Str(v.is_num() ? v.num() : 0.0, f.width, f.decimals), dst,
                             f.width);
      break;
    case 'D':
      store::EncodeCharacter(v.is_date() ? runtime::Dtos(v.date()) : std::string(), dst, f.width);
      break;
    case 'L':
      dst[0] = (v.is_logical() && v.logical()) ? 'T' : 'F';
      break;
    default:
      store::EncodeCharacter(v.is_char() ? v.str() : std::string(), dst, f.width);
      break;
  }
}

}  // namespace

Status CopyTableRecords(runtime::Table& table, std::string_view dos_file) {
  std::vector<store::DbfField> fields;
  std::vector<int> source;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const runtime::FieldInfo& info = table.Field(i);
    if (info.type != 'C' && info.type != 'N' && info.type != 'D' && info.type != 'L') continue;
    fields.push_back(store::DbfField{info});
    source.push_back(i);
  }
  store::DbfHeader header;
  Status st = store::MakeHeader(fields, &header);
  if (!st.ok()) return st;
  platform::DateTime today = platform::now();
  header.year = today.year;
  header.month = today.month;
  header.day = today.day;

  std::FILE* out = std::fopen(platform::to_host_path(dos_file).c_str(), "wb");
  if (!out) return Status::IoError("cannot create " + std::string(dos_file));
  std::string head = store::EncodeHeader(header);
  std::fwrite(head.data(), 1, head.size(), out);

  uint32_t keep = table.RecNo();
  uint32_t count = 0;
  std::string record(header.record_length, ' ');
  for ((void)table.GoTop(); !table.Eof(); (void)table.Skip(1)) {
    if (table.Deleted()) continue;
    record.assign(header.record_length, ' ');
    for (size_t i = 0; i < header.fields.size(); ++i) {
      const store::DbfField& f = header.fields[i];
      EncodeField(f, table.Get(source[i]), record.data() + f.offset);
    }
    std::fwrite(record.data(), 1, record.size(), out);
    ++count;
  }
  (void)table.GoTo(keep);
  std::fputc(store::kEndOfFile, out);
  // The record count in the header (bytes 4-7, little-endian).
  header.record_count = count;
  head = store::EncodeHeader(header);
  std::fseek(out, 0, SEEK_SET);
  std::fwrite(head.data(), 1, head.size(), out);
  bool ok = std::ferror(out) == 0;
  ok = (std::fclose(out) == 0) && ok;
  return ok ? Status::Ok() : Status::IoError("cannot write " + std::string(dos_file));
}

}  // namespace serwis::ui
