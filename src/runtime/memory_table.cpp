/*
 * MemoryTable keeps each record as one string of fixed-width fields, placed at offsets computed in
 * the constructor, together with a deleted flag. Get and Put convert between Values and those
 * bytes. GoTop, GoBottom and Skip step over deleted records, while GoTo does not. Running past the
 * last record leaves recno_ at the record count plus one with Eof set. Seek scans every record,
 * evaluating the seek key at each one, and restores the position before settling it.
 */
#include "runtime/memory_table.h"

#include "runtime/conversions.h"
#include "runtime/variables.h"

namespace serwis::runtime {

MemoryTable::MemoryTable(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {
  for (FieldInfo& f : fields_) {
    f.name = UpperName(f.name);
    // Date and logical widths are forced to 8 and 1 whatever the caller gave. Fields C10, D and N5
    // get offsets 0, 10 and 18 and a record size of 23.
    if (f.type == 'D') f.width = 8;
    if (f.type == 'L') f.width = 1;
    offsets_.push_back(record_size_);
    record_size_ += static_cast<size_t>(f.width);
  }
  // The all-space blank record is the template for new records and is what Raw reads when there is
  // no current record.
  blank_.assign(record_size_, ' ');
}

int MemoryTable::FieldIndex(std::string_view name) const {
  // Both names are upper-cased, so matching ignores case. The first field with a matching name
  // wins.
  const std::string key = UpperName(name);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == key) return static_cast<int>(i);
  }
  return -1;
}

std::string_view MemoryTable::Raw(int index) const {
  // Off a record (at Eof or out of range) every field reads as blanks.
  const std::string& rec = AtRecord() ? records_[recno_ - 1].bytes : blank_;
  return std::string_view(rec).substr(offsets_[static_cast<size_t>(index)],
                                      static_cast<size_t>(fields_[static_cast<size_t>(index)].width));
}

Value MemoryTable::Get(int index) const {
  const FieldInfo& f = fields_[static_cast<size_t>(index)];
  std::string_view raw = Raw(index);
  switch (f.type) {
    case 'N': case 'F': return Value(Val(raw));
    case 'D': return Value(Stod(raw));
    // Only T, t, Y or y count as true, so a blank logical reads false. The forced width of 1
    // guarantees raw[0] exists.
    case 'L': return Value(raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
    default: return Value(raw);
  }
}

Status MemoryTable::Put(int index, const Value& value) {
  if (!AtRecord()) return Status::Invalid("no current record");
  const FieldInfo& f = fields_[static_cast<size_t>(index)];
  const size_t w = static_cast<size_t>(f.width);
  std::string text;
  switch (f.type) {
    case 'N': case 'F': text = Str(value.num(), f.width, f.decimals); break;
    case 'D': text = Dtos(value.date()); break;
    case 'L': text = value.logical() ? "T" : "F"; break;
    default: text = value.str(); break;
  }
  // Pads with spaces or cuts to the field width, so "ABCDEF" stored in a C4 field becomes "ABCD".
  text.resize(w, ' ');
  records_[recno_ - 1].bytes.replace(offsets_[static_cast<size_t>(index)], w, text);
  return Status::Ok();
}

Status MemoryTable::AppendBlank() {
  records_.push_back(Record{blank_, false});
  recno_ = static_cast<uint32_t>(records_.size());
  eof_ = bof_ = false;
  return Status::Ok();
}

Status MemoryTable::AppendRecord(const std::vector<Value>& values) {
  (void)AppendBlank();
  for (size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
    Status s = Put(static_cast<int>(i), values[i]);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

bool MemoryTable::Deleted() const { return AtRecord() && records_[recno_ - 1].deleted; }

Status MemoryTable::Delete() {
  if (!AtRecord()) return Status::Invalid("no current record");
  records_[recno_ - 1].deleted = true;
  return Status::Ok();
}

Status MemoryTable::Recall() {
  if (!AtRecord()) return Status::Invalid("no current record");
  records_[recno_ - 1].deleted = false;
  return Status::Ok();
}

void MemoryTable::SetEof() {
  recno_ = static_cast<uint32_t>(records_.size()) + 1;
  eof_ = true;
}

Status MemoryTable::GoTop() {
  bof_ = false;
  for (uint32_t r = 1; r <= records_.size(); ++r) {
    if (!records_[r - 1].deleted) {
      recno_ = r;
      eof_ = false;
      return Status::Ok();
    }
  }
  // No undeleted record, including an empty table, sets both Eof and Bof.
  SetEof();
  bof_ = true;
  return Status::Ok();
}

Status MemoryTable::GoBottom() {
  bof_ = false;
  for (uint32_t r = static_cast<uint32_t>(records_.size()); r >= 1; --r) {
    if (!records_[r - 1].deleted) {
      recno_ = r;
      eof_ = false;
      return Status::Ok();
    }
  }
  SetEof();
  bof_ = true;
  return Status::Ok();
}

Status MemoryTable::GoTo(uint32_t recno) {
  bof_ = false;
  // GoTo lands on deleted records too; 0 or a number past the last record gives Eof.
  if (recno < 1 || recno > records_.size()) {
    SetEof();
    return Status::Ok();
  }
  recno_ = recno;
  eof_ = false;
  return Status::Ok();
}

// Counts only undeleted records. With records 1 to 4, record 2 deleted and the table on record 1,
// Skip(1) lands on 3. Moving before the first record goes to GoTop and sets Bof; moving past the
// last sets Eof.
Status MemoryTable::Skip(int64_t count) {
  bof_ = false;
  // A forward skip at Eof does nothing. A backward skip starts from one past the end, so Skip(-1)
  // reaches the last undeleted record.
  if (eof_ && count > 0) return Status::Ok();
  int64_t r = eof_ ? static_cast<int64_t>(records_.size()) + 1 : recno_;
  const int step = count >= 0 ? 1 : -1;
  for (int64_t left = count >= 0 ? count : -count; left > 0; --left) {
    do {
      r += step;
    } while (r >= 1 && r <= static_cast<int64_t>(records_.size()) &&
             records_[static_cast<size_t>(r - 1)].deleted);
    if (r > static_cast<int64_t>(records_.size())) {
      SetEof();
      return Status::Ok();
    }
    if (r < 1) {
      (void)GoTop();
      bof_ = true;
      return Status::Ok();
    }
  }
  recno_ = static_cast<uint32_t>(r);
  eof_ = false;
  return Status::Ok();
}

Status MemoryTable::SetSeekKey(std::string_view key_expression, int area, WorkAreas& areas) {
  has_seek_key_ = false;
  if (key_expression.empty()) return Status::Ok();
  // A compile or bind failure leaves no seek key, and that failure is returned.
  Status s = Expression::Compile(key_expression, &seek_key_);
  if (s.ok()) s = seek_key_.Bind(area, areas);
  has_seek_key_ = s.ok();
  return s;
}

// Records are in entry order, not key order, so the search takes the
// smallest key that is not below the one sought.
Status MemoryTable::Seek(const Value& key, bool soft) {
  if (!has_seek_key_) return Status::NotSupported("no seek key");
  const std::string& want = key.str();
  // The key expression reads the table's current record, so the scan moves recno_ to each record
  // in turn. The old position is restored afterwards.
  const uint32_t keep = recno_;
  const bool keep_eof = eof_;
  uint32_t best = 0;
  std::string best_key, k;
  for (uint32_t r = 1; r <= records_.size(); ++r) {
    if (records_[r - 1].deleted) continue;
    recno_ = r;
    eof_ = false;
    seek_key_.EvaluateText(k);
    // Among keys not below the one sought by CompareText, the smallest by plain string order wins;
    // ties keep the earlier record.
    if (CompareText(k, want) >= 0 && (best == 0 || k < best_key)) {
      best = r;
      best_key = k;
    }
  }
  recno_ = keep;
  eof_ = keep_eof;
  // Found means the best key starts with the sought text, so seeking "AB" finds the key "ABC".
  found_ = best != 0 && PrefixEquals(best_key, want);
  bof_ = false;
  // A soft seek without a match still lands on the next larger key; otherwise the table goes to
  // Eof.
  if (found_ || (soft && best != 0)) {
    recno_ = best;
    eof_ = false;
  } else {
    SetEof();
  }
  return Status::Ok();
}

}  // namespace serwis::runtime
