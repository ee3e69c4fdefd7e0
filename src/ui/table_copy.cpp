/*
 * Copies a table's character, numeric, date and logical fields, with its undeleted records walked
 * from the top in the current order, into a new plain table file written through the DBF writer.
 */
#include "ui/table_copy.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "store/dbf_writer.h"

namespace serwis::ui {

using runtime::Status;

Status CopyTableRecords(runtime::Table& table, std::string_view dos_file) {
  std::vector<store::DbfField> fields;
  std::vector<int> source;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const runtime::FieldInfo& info = table.Field(i);
    // Fields of other types are left out, so `source` maps each output field to its column in the
    // table.
    if (info.type != 'C' && info.type != 'N' && info.type != 'D' && info.type != 'L') continue;
    fields.push_back(store::DbfField{info});
    source.push_back(i);
  }
  store::DbfHeader header;
  Status st = store::MakeHeader(fields, &header);
  if (!st.ok()) return st;

  std::unique_ptr<store::DbfWriter> out;
  st = store::DbfWriter::Start(platform::to_host_path(dos_file), header, store::DbfWriter::Mode::kPlain, &out);
  if (!st.ok()) return st;

  const std::uint32_t keep = table.RecNo();
  std::string record;
  for ((void)table.GoTop(); st.ok() && !table.Eof(); (void)table.Skip(1)) {
    if (table.Deleted()) continue;
    // Each record starts as all blanks of the header's record length, and each field's value is
    // then encoded into it.
    record.assign(size_t(header.record_length), ' ');
    for (size_t i = 0; i < header.fields.size(); ++i)
      store::EncodeValue(header.fields[i], table.Get(source[i]), record.data());
    st = out->Append(record);
  }
  (void)table.GoTo(keep);
  if (st.ok()) st = out->Finish();
  return st;
}

}  // namespace serwis::ui
