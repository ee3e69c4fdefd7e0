// Writing a new table file from its start to its end: the header, the
// records in order and the end byte.
//
// Every table this program makes comes out of here: an empty table created
// for the store, a copy of a table's records and the export's work tables.
// Records are gathered in blocks; the header goes out last, with the count
// of the records appended and today's date.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "runtime/value.h"
#include "store/dbf_format.h"

namespace serwis::store {

class DbfWriter {
 public:
  enum class Mode {
    // Written in place (output files nobody else has open).
    kPlain,
    // Written under a name of this process, forced to the disk and renamed
    // into place by Finish: the table appears whole or not at all.
    kWhole,
  };

  // Failures are IoError naming the file.
  //
  // Starts a new file at host path `path` (replacing a file of that name)
  // with the layout of `header` (offsets and lengths already laid out).
  static Status Start(const std::string& path, DbfHeader header, Mode mode,
                      std::unique_ptr<DbfWriter>* out);
  // An unfinished file is left as it is (kPlain) or its temporary file is
  // removed (kWhole).
  ~DbfWriter();
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;

  const DbfHeader& header() const { return header_; }

  // Appends one record of the header's record length (deletion flag first).
  Status Append(std::string_view record);
  // Writes what is gathered, the end byte and the header; kWhole then forces
  // the file to the disk and renames it into place.
  Status Finish();

 private:
  DbfWriter() = default;
  Status Flush();

  std::string path_;
  std::string temp_;  // kWhole: the name written under
  Mode mode_ = Mode::kPlain;
  DbfHeader header_;
  std::unique_ptr<platform::File> file_;
  std::string block_;
  std::uint64_t at_ = 0;
  std::uint32_t count_ = 0;
  bool finished_ = false;
};

// Writes `value` into a record at the field's place in the field's text
// form; a value of another kind writes the field blank (F, L: false).
void EncodeValue(const DbfField& field, const runtime::Value& value, char* record);

}  // namespace serwis::store
