#include "ui/table_copy.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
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

  platform::OpenOptions create;
  create.create = true;
  create.truncate = true;
  std::unique_ptr<platform::File> out;
  st = platform::Files().Open(platform::to_host_path(dos_file), create, &out);
  if (!st.ok()) return Status::IoError("cannot create " + std::string(dos_file) + ": " + st.message());
  // The records go out in blocks; the header is written last, with the
  // count of the records that were copied.
  std::string block;
  std::uint64_t at = store::EncodeHeader(header).size();
  auto flush = [&]() {
    Status s = out->WriteAt(at, block.data(), block.size());
    at += block.size();
    block.clear();
    return s;
  };

  uint32_t keep = table.RecNo();
  uint32_t count = 0;
  std::string record(header.record_length, ' ');
  for ((void)table.GoTop(); st.ok() && !table.Eof(); (void)table.Skip(1)) {
    if (table.Deleted()) continue;
    record.assign(header.record_length, ' ');
    for (size_t i = 0; i < header.fields.size(); ++i) {
      const store::DbfField& f = header.fields[i];
      EncodeField(f, table.Get(source[i]), record.data() + f.offset);
    }
    block += record;
    ++count;
    if (block.size() >= (1u << 16)) st = flush();
  }
  (void)table.GoTo(keep);
  block.push_back(store::kEndOfFile);
  if (st.ok()) st = flush();
  header.record_count = count;
  const std::string head = store::EncodeHeader(header);
  if (st.ok()) st = out->WriteAt(0, head.data(), head.size());
  return st.ok() ? Status::Ok() : Status::IoError("cannot write " + std::string(dos_file) + ": " + st.message());
}

}  // namespace serwis::ui
