#pragma once
// MemoryTable: a table kept in memory, with records laid out as in a dBASE
// file (fixed-width fields, dates as "YYYYMMDD", numbers right-aligned,
// logicals T/F). Serves small work tables and tests of code that runs
// against the Table interface. Natural record order only; Seek walks the
// records comparing the key with the text of one key expression.

#include <string>
#include <vector>

#include "runtime/expression.h"
#include "runtime/work_area.h"

namespace serwis::runtime {

class MemoryTable : public Table {
 public:
  explicit MemoryTable(std::vector<FieldInfo> fields);

  // Appends a record made of values given in field order (missing: blank)
  // and positions on it.
  Status AppendRecord(const std::vector<Value>& values);

  // The key expression Seek compares with, bound to area (the area the table
  // is open in). "" removes it.
  Status SetSeekKey(std::string_view key_expression, int area, WorkAreas& areas);

  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  int FieldIndex(std::string_view name) const override;
  const FieldInfo& Field(int index) const override { return fields_[static_cast<size_t>(index)]; }
  Value Get(int index) const override;
  std::string_view Raw(int index) const override;
  Status Put(int index, const Value& value) override;

  uint32_t RecNo() const override { return recno_; }
  uint32_t RecCount() const override { return static_cast<uint32_t>(records_.size()); }
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  bool Found() const override { return found_; }
  bool Deleted() const override;
  Status GoTop() override;
  Status GoBottom() override;
  Status GoTo(uint32_t recno) override;
  Status Skip(int64_t count = 1) override;
  Status Seek(const Value& key, bool soft) override;

  Status AppendBlank() override;
  Status Delete() override;
  Status Recall() override;

 private:
  struct Record {
    std::string bytes;
    bool deleted = false;
  };
  bool AtRecord() const { return !eof_ && recno_ >= 1 && recno_ <= records_.size(); }
  void SetEof();

  std::vector<FieldInfo> fields_;
  std::vector<size_t> offsets_;
  size_t record_size_ = 0;
  std::string blank_;
  std::vector<Record> records_;
  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  Expression seek_key_;
  bool has_seek_key_ = false;
};

}  // namespace serwis::runtime
