// An open table file, shared with other processes, with its index files.
//
// Records are read through the file: the current record is re-read whenever
// a lock is taken, a small read-ahead block serves sequential skipping and is
// dropped at every lock boundary.  Writes go to the current record's buffer
// and reach the file (and every open index whose key changed) on commit,
// which happens before any move, lock change or close.
//
// Locks are byte ranges beyond the data: record n at 1,000,000,000 + n, the
// header/append lock at 1,000,000,000, the whole table from 1,000,000,000 for
// 1,000,000,000 bytes.  Holding one record lock means holding no other.
// The methods here try once; the bounded retries live in the NET routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "runtime/expression.h"
#include "runtime/work_area.h"
#include "store/dbf_format.h"
#include "store/ntx_index.h"

namespace serwis::store {

inline constexpr std::uint64_t kLockBase = 1000000000ULL;

class DbfTable : public runtime::Table {
 public:
  ~DbfTable() override;
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // Creates an empty table (replacing a file of that name).
  static Status Create(const std::string& path, std::vector<DbfField> fields);

  // Opens a table.  Busy when another descriptor holds it in a conflicting
  // mode (exclusive against anything); NotFound when missing; Invalid when
  // the header is damaged, which includes a record count the file does not
  // bear out (see CheckRecordCount).
  static Status Open(const std::string& path, bool exclusive, std::unique_ptr<DbfTable>* out);

  Status Close();
  const std::string& path() const { return path_; }
  bool exclusive() const { return exclusive_; }
  const DbfHeader& header() const { return header_; }

  // Records marked deleted are skipped by navigation (on by default).
  void SetDeletedHidden(bool hidden) { deleted_hidden_ = hidden; }
  // A filter: records for which it returns false are skipped.  Evaluated with
  // the candidate record current.  Empty function: no filter.
  void SetFilter(std::function<bool()> filter) { filter_ = std::move(filter); }
  // After every move, the child table seeks the key this function gives
  // (the child goes to end of file when the parent is there).
  void AddRelation(runtime::Table* child, std::function<runtime::Value()> key);
  void ClearRelations() { relations_.clear(); }

  // Compiles an expression whose names are this table's fields (other names
  // are variables), for conditions evaluated on its current record.
  Status CompileOn(std::string_view text, runtime::Expression* out);

  // --- runtime::Table ---
  int FieldCount() const override { return int(header_.fields.size()); }
  int FieldIndex(std::string_view name) const override;
  const runtime::FieldInfo& Field(int index) const override { return infos_[size_t(index)]; }
  runtime::Value Get(int index) const override;
  std::string_view Raw(int index) const override;
  // Throws RuntimeError when the record is not locked by this table (nor
  // the table locked or opened exclusively).
  Status Put(int index, const runtime::Value& value) override;

  std::uint32_t RecNo() const override { return recno_; }
  std::uint32_t RecCount() const override;
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  bool Found() const override { return found_; }
  bool Deleted() const override { return !eof_ && cur_[0] == '*'; }
  Status GoTop() override;
  Status GoBottom() override;
  Status GoTo(std::uint32_t recno) override;
  Status Skip(std::int64_t count = 1) override;
  // Invalid (at end of file) when the record it lands on is not filed under
  // the key its data give and no other station is changing it.
  Status Seek(const runtime::Value& key, bool soft) override;

  int OrderCount() const override { return int(orders_.size()); }
  int Order() const override { return order_; }
  Status SetOrder(int order) override;
  std::string OrderKey(int order) const override;

  // Appends a blank record under the append lock (one try: Busy when another
  // station holds it or the table lock); the new record is current and locked.
  Status AppendBlank() override;
  // True after an append whose new record could not be locked: the record
  // is in the table, only its lock is missing.
  bool NewRecordUnlocked() const { return appended_ && !RecordLocked(recno_); }
  Status Delete() override;
  Status Recall() override;

  // --- Locks (one try each) ---
  Status LockRecord();  // the current record
  Status LockRecord(std::uint32_t recno);
  Status LockFile();
  Status Unlock();      // commits, then releases every lock of this table
  bool RecordLocked(std::uint32_t recno) const;
  bool FileLocked() const { return file_locked_; }
  // Writes pending changes of the current record to the file and indexes.
  Status Commit();

  // --- Orders ---
  // Builds an index file over every record of the table (bulk: evaluate,
  // sort, write pages bottom-up), then opens it as a new order.
  Status CreateIndex(const std::string& path, std::string_view expression);
  Status OpenIndex(const std::string& path);
  void CloseIndexes();
  NtxIndex* IndexAt(int order);
  // The key of the current record in an order, as stored in the index.
  Status KeyOf(int order, std::string* key);
  // Encodes a seek value the way keys of that order are stored.
  Status SeekKeyOf(int order, const runtime::Value& value, std::string* key);

  // --- Whole-table changes (need the table exclusively or locked) ---
  Status Zap();
  Status Pack();

 private:
  struct OrderState;
  class SelfRef;
  DbfTable();

  Status RefreshCount() const;
  Status LoadRecord(std::uint32_t recno, bool read_ahead);
  void SetEof();
  void DropBlock() { block_count_ = 0; }
  bool Visible();
  Status LoadAndCheck(std::uint32_t recno, bool read_ahead, bool* visible);
  Status SkipNatural(std::int64_t count);
  Status SkipIndexed(std::int64_t count);
  Status PositionOnIndex(OrderState& o);
  Status CheckFiledKey(OrderState& o);
  Status WalkToVisible(OrderState& o, bool forward, bool* found);
  Status AfterMove();
  Status EnsureWritable() const;
  void MakeOwnCopy();
  Status WriteUpdateDate();
  Status RebuildIndexes();
  Status KeyOfState(OrderState& o, std::string* key);

  std::string path_;
  std::unique_ptr<platform::File> file_;
  bool exclusive_ = false;
  DbfHeader header_;
  std::vector<runtime::FieldInfo> infos_;

  mutable std::uint32_t count_ = 0;
  std::uint32_t recno_ = 0;
  bool eof_ = true, bof_ = false, found_ = false;
  const char* cur_ = nullptr;  // current record bytes (in rec_ or block_)
  std::string rec_;            // own copy of the current record
  std::string blank_;          // a blank record
  std::vector<char> block_;    // read-ahead of consecutive records
  std::uint32_t block_first_ = 0, block_count_ = 0;

  bool dirty_ = false, appended_ = false, date_written_ = false;
  std::string orig_;  // the current record as read, while dirty_
  bool file_locked_ = false;
  std::uint32_t locked_record_ = 0;

  bool deleted_hidden_ = true;
  std::function<bool()> filter_;
  struct Relation {
    runtime::Table* child;
    std::function<runtime::Value()> key;
  };
  std::vector<Relation> relations_;

  std::vector<std::unique_ptr<OrderState>> orders_;
  int order_ = 0;
  std::unique_ptr<runtime::WorkAreas> key_areas_;  // where key expressions are bound
};

}  // namespace serwis::store
