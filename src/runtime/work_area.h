#pragma once
// Work areas: numbered slots 1..250, each holding at most one open table with
// an alias. One area is current; unqualified field names refer to it.
//
// Table is the interface that the store implements for its tables (and tests
// for in-memory tables). Fields are addressed by index, resolved once from
// the name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/field_info.h"
#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::runtime {

class Table {
 public:
  virtual ~Table() = default;

  // --- Fields ---
  virtual int FieldCount() const = 0;
  // Index (0-based) of the field with that name (case-insensitive), or -1.
  virtual int FieldIndex(std::string_view name) const = 0;
  virtual const FieldInfo& Field(int index) const = 0;
  // The field of the current record; at end of file the blank value of the
  // field's kind (spaces of its width, 0, empty date, false).
  virtual Value Get(int index) const = 0;
  // The field's stored bytes in the current record (width bytes; blanks at
  // end of file), or an empty view when the table cannot offer them. Lets
  // character keys be built without conversions: a character field is its
  // text, a date field is already "YYYYMMDD".
  virtual std::string_view Raw(int /*index*/) const { return {}; }
  // Stores a value into the current record (numbers rounded to the field's
  // decimals, texts padded or cut to its width). The caller holds the lock.
  virtual Status Put(int index, const Value& value) = 0;

  // --- Position ---
  virtual uint32_t RecNo() const = 0;  // at end of file: record count + 1
  virtual uint32_t RecCount() const = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual bool Found() const = 0;     // result of the last seek
  virtual bool Deleted() const = 0;   // current record is marked deleted
  // Navigation follows the current order and skips deleted records.
  virtual Status GoTop() = 0;
  virtual Status GoBottom() = 0;
  virtual Status GoTo(uint32_t recno) = 0;
  virtual Status Skip(int64_t count = 1) = 0;
  // Looks key up in the current order. Found: positioned on the first match.
  // Not found: soft -> first record with a greater key, otherwise end of file.
  virtual Status Seek(const Value& key, bool soft) = 0;

  // --- Orders (1-based; 0 = natural record order) ---
  virtual int OrderCount() const { return 0; }
  virtual int Order() const { return 0; }
  virtual Status SetOrder(int /*order*/) { return Status::NotSupported("orders"); }
  virtual std::string OrderKey(int /*order*/) const { return {}; }

  // --- Changes (the store adds locking and shared-access rules) ---
  virtual Status AppendBlank() { return Status::NotSupported("append"); }
  virtual Status Delete() { return Status::NotSupported("delete"); }
  virtual Status Recall() { return Status::NotSupported("recall"); }
};

class WorkAreas {
 public:
  static constexpr int kMaxArea = 250;

  WorkAreas();
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  static WorkAreas& Global();

  // Places an open table into an area (closing what was there) under alias.
  // Fails when the area number is out of range or another area already uses
  // the alias.
  Status Open(int area, std::unique_ptr<Table> table, std::string_view alias);
  void Close(int area);
  void CloseAll();

  // Selects an area by number (0 = the lowest free area).
  Status Select(int area);
  // Selects by alias (case-insensitive) or by a number written as text.
  Status Select(std::string_view alias_or_number);
  int Current() const { return current_; }

  // The area using an alias (case-insensitive), or 0.
  int FindAlias(std::string_view alias) const;
  const std::string& Alias(int area) const;  // upper case; "" when free
  bool Used(int area) const { return TableAt(area) != nullptr; }

  // The table of an area or of the current area; nullptr when none is open.
  Table* TableAt(int area) const;
  Table* CurrentTable() const { return TableAt(current_); }

  // Filter text of an area ("" = none); navigation code of the store
  // evaluates it.
  void SetFilter(int area, std::string text);
  const std::string& Filter(int area) const;

 private:
  struct Slot {
    std::unique_ptr<Table> table;
    std::string alias;
    std::string filter;
  };
  Slot slots_[kMaxArea + 1];
  int current_ = 1;
};

}  // namespace serwis::runtime
