/*
 * Implements a table over a file of fixed-length records behind a header. Opening checks the
 * header count, and navigation moves a current record in natural or index order. A change is held
 * in a buffer until Commit writes it back and updates every open index. cur_ points into one of
 * three buffers: rec_ (an own copy), block_ (a read-ahead block) or blank_ (end of file). Shared
 * use relies on byte-range locks at kLockBase (the header or append byte, and the start of the
 * whole-table range) and at kLockBase+n (record n). RefreshCount re-reads the header count, so
 * appends made by other stations are seen. Each move commits first and then re-seeks related
 * tables in AfterMove.
 */
#include "store/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/dbf_record_count.h"
#include "store/dbf_writer.h"
#include "store/return_if_error.h"

namespace serwis::store {

using runtime::Value;

namespace {

// Size of one read-ahead block; LoadRecord fits kBlockBytes / record_length records in it, and at
// least one.
constexpr size_t kBlockBytes = 64 * 1024;

using platform::Get32;
using platform::Put32;

// Short reads are not errors here: callers compare *got with what they asked for.
Status PRead(platform::File& file, char* buf, size_t n, std::uint64_t at, size_t* got) {
  return file.ReadAt(at, buf, n, got);
}

Status PWrite(platform::File& file, const char* buf, size_t n, std::uint64_t at, const std::string& path) {
  Status s = file.WriteAt(at, buf, n);
  if (!s.ok()) return Status::IoError("write to " + path + " failed: " + s.message());
  return s;
}

// Numeric keys: the number with fixed decimals, zero-filled so that text
// order is numeric order; negative numbers have their digits complemented
// and a leading ',' so that they sort before every positive one, the most
// negative first.
std::string EncodeNumericKey(double v, int size, int decimals) {
  // Example: -12.5 with size 6 and one decimal becomes "0012.5", then "9987.4" after the digits
  // are complemented, then ",987.4". -3.0 becomes ",996.9", which sorts after it, and ',' sorts
  // before '0', so every negative key comes before every positive one.
  std::string s = runtime::Str(std::fabs(v), size, decimals);
  for (char& c : s)
    if (c == ' ') c = '0';
  // A text that starts with '*' is neither complemented nor given the leading ','.
  if (v < 0 && s[0] != '*') {
    for (char& c : s)
      if (c >= '0' && c <= '9') c = char('0' + '9' - c);
    // The ',' replaces the first character, so the key keeps exactly size characters.
    s[0] = ',';
  }
  return s;
}

}  // namespace

// Lets key expressions be bound to this table without placing it in the
// program's work areas: a private registry holds this stand-in in area 1.
class DbfTable::SelfRef : public runtime::Table {
 public:
  // Reads are forwarded to the table and writes and moves are refused, so evaluating a key never
  // changes the table or its position.
  explicit SelfRef(DbfTable* t) : t_(t) {}
  int FieldCount() const override { return t_->FieldCount(); }
  int FieldIndex(std::string_view n) const override { return t_->FieldIndex(n); }
  const runtime::FieldInfo& Field(int i) const override { return t_->Field(i); }
  Value Get(int i) const override { return t_->Get(i); }
  std::string_view Raw(int i) const override { return t_->Raw(i); }
  Status Put(int, const Value&) override { return Status::NotSupported("key expressions do not write"); }
  std::uint32_t RecNo() const override { return t_->RecNo(); }
  std::uint32_t RecCount() const override { return t_->RecCount(); }
  bool Eof() const override { return t_->Eof(); }
  bool Bof() const override { return t_->Bof(); }
  bool Found() const override { return t_->Found(); }
  bool Deleted() const override { return t_->Deleted(); }
  Status GoTop() override { return Status::NotSupported("move"); }
  Status GoBottom() override { return Status::NotSupported("move"); }
  Status GoTo(std::uint32_t) override { return Status::NotSupported("move"); }
  Status Skip(std::int64_t) override { return Status::NotSupported("move"); }
  Status Seek(const Value&, bool) override { return Status::NotSupported("move"); }

 private:
  // Not owned; the object lives in the table's own key_areas_ registry, so it never outlives the
  // table.
  DbfTable* t_;
};

// One open index order: its compiled key expression, bound to key_areas_, and kind, one of C, N, D
// or L as chosen by KeyShape, which picks the key encoding in KeyOfState.
struct DbfTable::OrderState {
  std::unique_ptr<NtxIndex> index;
  runtime::Expression expr;
  char kind = 'C';
  std::string scratch;
};

DbfTable::DbfTable() = default;

DbfTable::~DbfTable() {
  // A pending change whose key cannot be evaluated must not end the program
  // from a destructor; the record itself is written before the keys.
  try {
    (void)Close();
  } catch (const std::exception&) {
  }
}

Status DbfTable::Create(const std::string& path, std::vector<DbfField> fields) {
  DbfHeader h;
  RETURN_IF_ERROR(MakeHeader(std::move(fields), &h));
  // The table appears whole or not at all, so a stop at any moment never
  // leaves an empty or headless table behind.
  std::unique_ptr<DbfWriter> writer;
  RETURN_IF_ERROR(DbfWriter::Start(path, std::move(h), DbfWriter::Mode::kWhole, &writer));
  return writer->Finish();
}

Status DbfTable::Open(const std::string& path, bool exclusive, std::unique_ptr<DbfTable>* out) {
  platform::OpenOptions mode;
  mode.share = exclusive ? platform::OpenOptions::Share::kExclusive : platform::OpenOptions::Share::kShared;
  std::unique_ptr<platform::File> file;
  Status opened = platform::Files().Open(path, mode, &file);
  // Busy and NotFound keep their codes, so callers can tell a table held elsewhere from a missing
  // one; every other failure becomes IoError.
  if (opened.code() == Status::Code::kBusy) return Status::Busy("table " + path + " in use by another station");
  if (opened.code() == Status::Code::kNotFound) return Status::NotFound("table " + path + " does not exist");
  if (!opened.ok()) return Status::IoError("table " + opened.message());
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->path_ = path;
  t->file_ = std::move(file);
  t->exclusive_ = exclusive;
  platform::File& fd = *t->file_;
  std::uint64_t size = 0;
  RETURN_IF_ERROR(fd.Size(&size));
  // At most 65536 bytes are read, and the buffer is shrunk to what arrived, so a truncated file
  // gives DecodeHeader a short head to reject.
  std::string head(size_t(std::min<std::uint64_t>(size, 65535 + 1)), '\0');
  size_t got = 0;
  RETURN_IF_ERROR(PRead(fd, head.data(), head.size(), 0, &got));
  head.resize(got);
  Status s = DecodeHeader(head, &t->header_);
  if (!s.ok()) return Status::Damaged(path + ": " + s.message());
  const DbfHeader& h = t->header_;
  // The count is checked before any record is trusted; a mismatch fails the open with Damaged.
  RETURN_IF_ERROR(CheckRecordCount(fd, path, h, exclusive));
  // The count may have moved on since (another station appended); only
  // complete records are read.
  std::uint64_t available = (size - std::uint64_t(h.header_length)) / std::uint64_t(h.record_length);
  // count_ is the smaller of the header count and the whole records present. For example, a header
  // saying 18 over a file that holds 17 whole records gives 17.
  t->count_ = std::uint32_t(std::min<std::uint64_t>(h.record_count, available));
  for (const DbfField& f : h.fields)
    t->infos_.push_back(runtime::FieldInfo{f.name, f.type == 'F' ? 'N' : f.type, f.width, f.decimals});
  // blank_ is an all-space record. It is what cur_ shows at end of file and what AppendBlank
  // writes.
  t->blank_.assign(size_t(h.record_length), ' ');
  t->rec_ = t->blank_;
  t->cur_ = t->blank_.data();
  // The table opens positioned past the last record.
  t->recno_ = t->count_ + 1;
  t->key_areas_ = std::make_unique<runtime::WorkAreas>();
  // Keys are bound under the table's own name, so a key that names its
  // table's alias (fa_nx->zap) resolves while it is built and kept.
  std::string own_alias = path.substr(path.find_last_of('/') + 1);
  own_alias = own_alias.substr(0, own_alias.find('.'));
  RETURN_IF_ERROR(t->key_areas_->Open(1, std::make_unique<SelfRef>(t.get()), own_alias.empty() ? "KEY" : own_alias));
  *out = std::move(t);
  return Status::Ok();
}

// Closing again is a no-op because Release resets file_. Release runs after Commit returns or
// throws, so the locks and indexes go in either case.
Status DbfTable::Close() {
  if (!file_) return Status::Ok();
  // Locks, indexes and the descriptor go even when the commit fails.
  struct Release {
    DbfTable* t;
    ~Release() {
      // The range from kLockBase of length kLockBase covers the header byte and every record lock
      // byte, so one call drops whatever is held.
      t->file_->Unlock(kLockBase, kLockBase);
      t->CloseIndexes();
      t->file_.reset();
      t->relations_.clear();
    }
  } release{this};
  return Commit();
}

// Names are compared after NormaliseFieldName. Returns -1 when no field matches.
int DbfTable::FieldIndex(std::string_view name) const {
  std::string up = NormaliseFieldName(name);
  for (size_t i = 0; i < header_.fields.size(); ++i)
    if (header_.fields[i].name == up) return int(i);
  return -1;
}

// index must be a valid field number; the view points into the current record buffer and changes
// when the record moves.
std::string_view DbfTable::Raw(int index) const {
  const DbfField& f = header_.fields[size_t(index)];
  return std::string_view(cur_ + f.offset, size_t(f.width));
}

Value DbfTable::Get(int index) const {
  const DbfField& f = header_.fields[size_t(index)];
  std::string_view raw(cur_ + f.offset, size_t(f.width));
  switch (f.type) {
    case 'N':
    case 'F':
      return Value(DecodeNumber(raw));
    case 'D':
      // Dates are decoded from their stored text by Stod. C and M fields, and any other type, come
      // back as raw text.
      return Value(runtime::Stod(raw));
    case 'L':
      return Value(DecodeLogical(raw[0]));
    default:
      return Value(raw);
  }
}

// A failed refresh is ignored, and the last known count is returned.
std::uint32_t DbfTable::RecCount() const {
  (void)RefreshCount();
  return count_;
}

Status DbfTable::RefreshCount() const {
  // An exclusive table has no other writer, so its count_ is always current.
  if (exclusive_ || !file_) return Status::Ok();
  char b[4];
  size_t got = 0;
  RETURN_IF_ERROR(PRead(*file_, b, 4, 4, &got));
  if (got < 4) return Status::Damaged(path_ + ": header vanished");
  std::uint32_t n = Get32(b);
  if (n == count_) return Status::Ok();
  // Another station appended (or the file was cut); trust only complete records.
  std::uint64_t size = 0;
  if (file_->Size(&size).ok()) {
    // The header count is capped at the whole records in the file. If the header says 20 but only
    // 19 records fit, count_ becomes 19. A count that went down is taken as well.
    std::uint64_t avail = size > std::uint64_t(header_.header_length)
                              ? (size - header_.header_length) / header_.record_length
                              : 0;
    if (avail < n) n = std::uint32_t(avail);
  }
  count_ = n;
  return Status::Ok();
}

// Field reads at end of file see blank_, so every field reads as blanks.
void DbfTable::SetEof() {
  eof_ = true;
  recno_ = count_ + 1;
  cur_ = blank_.data();
}

// n is 1-based: record n starts at header_length + (n-1)*record_length.
Status DbfTable::LoadRecord(std::uint32_t n, bool read_ahead) {
  const size_t rl = size_t(header_.record_length);
  const std::uint64_t at = std::uint64_t(header_.header_length) + std::uint64_t(n - 1) * rl;
  // A record already inside the read-ahead block is served without any file read.
  if (read_ahead && block_count_ && n >= block_first_ && n < block_first_ + block_count_) {
    cur_ = block_.data() + size_t(n - block_first_) * rl;
  } else if (read_ahead) {
    size_t want = std::max<size_t>(1, kBlockBytes / rl);
    // The block never reaches past count_. With record_length 100, at most 655 records fit, but at
    // n=10 with count_ 12 only 3 are read.
    want = std::min<size_t>(want, size_t(count_ >= n ? count_ - n + 1 : 1));
    block_.resize(want * rl);
    size_t got = 0;
    RETURN_IF_ERROR(PRead(*file_, block_.data(), want * rl, at, &got));
    // block_count_ counts only the whole records that arrived, so a file shorter than count_ gives
    // a smaller block.
    block_count_ = std::uint32_t(got / rl);
    block_first_ = n;
    if (block_count_ == 0) return Status::NotFound("record beyond the end of the file");
    cur_ = block_.data();
  } else {
    rec_.resize(rl);
    size_t got = 0;
    RETURN_IF_ERROR(PRead(*file_, rec_.data(), rl, at, &got));
    // A partial record is treated like a missing one: NotFound, with the position left unchanged.
    if (got < rl) return Status::NotFound("record beyond the end of the file");
    cur_ = rec_.data();
  }
  recno_ = n;
  eof_ = false;
  return Status::Ok();
}

bool DbfTable::Visible() {
  // With deleted records hidden, a '*' in the flag byte hides the record whatever the filter says.
  if (deleted_hidden_ && cur_[0] == '*') return false;
  return !filter_ || filter_();
}

Status DbfTable::LoadAndCheck(std::uint32_t n, bool read_ahead, bool* visible) {
  Status s = LoadRecord(n, read_ahead);
  // NotFound leaves the table at end of file and is still returned, so callers can tell a record
  // missing from the file from a hidden one.
  if (s.code() == Status::Code::kNotFound) {
    *visible = false;
    SetEof();
    return s;
  }
  RETURN_IF_ERROR(s);
  *visible = Visible();
  return Status::Ok();
}

Status DbfTable::AfterMove() {
  for (Relation& r : relations_) {
    if (eof_) {
      // For a DbfTable child, GoTo(0) puts it at end of file.
      RETURN_IF_ERROR(r.child->GoTo(0));
    } else {
      // A hard seek: a child without a matching key ends up at end of file.
      RETURN_IF_ERROR(r.child->Seek(r.key(), false));
    }
  }
  return Status::Ok();
}

void DbfTable::AddRelation(runtime::Table* child, std::function<Value()> key) {
  relations_.push_back(Relation{child, std::move(key)});
}

// --- Navigation ---------------------------------------------------------------

Status DbfTable::GoTop() {
  // Commits and refreshes the count first, so the first record is judged against the file as it
  // now stands.
  RETURN_IF_ERROR(Commit());
  RETURN_IF_ERROR(RefreshCount());
  bof_ = false;
  found_ = false;
  // recno_ 0 with eof_ false means before the first record, so SkipNatural(1) starts its scan at
  // record 1. If nothing is visible, both eof_ and bof_ end up set.
  if (order_ == 0) {
    recno_ = 0;
    eof_ = false;
    Status s = SkipNatural(1);
    if (eof_) bof_ = true;
    RETURN_IF_ERROR(s);
    return AfterMove();
  }
  OrderState& o = *orders_[size_t(order_ - 1)];
  RETURN_IF_ERROR(o.index->First());
  bool found = false;
  RETURN_IF_ERROR(WalkToVisible(o, /*forward=*/true, &found));
  if (!found) {
    SetEof();
    bof_ = true;
  }
  return AfterMove();
}

Status DbfTable::GoBottom() {
  RETURN_IF_ERROR(Commit());
  RETURN_IF_ERROR(RefreshCount());
  bof_ = false;
  found_ = false;
  if (order_ == 0) {
    // The scan goes down from the last counted record, one read per record. Records missing from
    // the file are passed over, and finding none visible ends at end of file.
    for (std::uint32_t n = count_; n >= 1; --n) {
      bool vis;
      Status s = LoadAndCheck(n, false, &vis);
      if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
      if (s.ok() && vis) return AfterMove();
    }
    SetEof();
    return AfterMove();
  }
  OrderState& o = *orders_[size_t(order_ - 1)];
  RETURN_IF_ERROR(o.index->Last());
  bool found = false;
  RETURN_IF_ERROR(WalkToVisible(o, /*forward=*/false, &found));
  if (!found) SetEof();
  return AfterMove();
}

// Moves along an order from its current entry until an entry names a record
// that navigation may show (live, passing the filter); a record number past
// the end of the table (another station's append not yet seen) is skipped.
Status DbfTable::WalkToVisible(OrderState& o, bool forward, bool* found) {
  *found = false;
  // The walk ends with *found false when the index runs out; the caller then sets end of file.
  while (!o.index->at_end()) {
    bool vis;
    Status s = LoadAndCheck(o.index->recno(), false, &vis);
    if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
    if (s.ok() && vis) {
      *found = true;
      return Status::Ok();
    }
    RETURN_IF_ERROR(forward ? o.index->Next() : o.index->Prev());
  }
  return Status::Ok();
}

// Moves by record number, ignoring the filter and the deleted flag.
Status DbfTable::GoTo(std::uint32_t n) {
  RETURN_IF_ERROR(Commit());
  bof_ = false;
  found_ = false;
  // The header is re-read only when n lies past the known count, so a jump within the count costs
  // no header read.
  if (n > count_) RETURN_IF_ERROR(RefreshCount());
  if (n < 1 || n > count_) {
    SetEof();
    return AfterMove();
  }
  Status s = LoadRecord(n, false);
  if (s.code() == Status::Code::kNotFound) SetEof();
  else RETURN_IF_ERROR(s);
  return AfterMove();
}

Status DbfTable::Skip(std::int64_t count) {
  RETURN_IF_ERROR(Commit());
  bof_ = false;
  Status s = order_ == 0 ? SkipNatural(count) : SkipIndexed(count);
  RETURN_IF_ERROR(s);
  return AfterMove();
}

Status DbfTable::SkipNatural(std::int64_t count) {
  // A zero skip reloads the current record from the file, picking up what another station wrote
  // there.
  if (count == 0) {
    if (eof_) return Status::Ok();
    return LoadRecord(recno_, false);
  }
  if (count > 0) {
    for (std::int64_t step = 0; step < count; ++step) {
      // At end of file, further forward steps do nothing.
      if (eof_ && recno_ != 0) return Status::Ok();
      std::uint32_t n = recno_ + 1;
      for (;;) {
        // The count is refreshed only when the scan passes the known end, so an append from
        // another station becomes reachable.
        if (n > count_) RETURN_IF_ERROR(RefreshCount());
        if (n > count_) {
          SetEof();
          return Status::Ok();
        }
        bool vis;
        Status s = LoadAndCheck(n, true, &vis);
        // LoadAndCheck already moved the table to end of file.
        if (s.code() == Status::Code::kNotFound) return Status::Ok();
        RETURN_IF_ERROR(s);
        if (vis) break;
        ++n;
      }
    }
    return Status::Ok();
  }
  for (std::int64_t step = 0; step < -count; ++step) {
    if (eof_) RETURN_IF_ERROR(RefreshCount());
    // Stepping back from end of file starts at the refreshed last record. Backward reads use no
    // read-ahead, because the block only extends forward.
    std::uint32_t n = eof_ ? count_ : recno_ - 1;
    bool landed = false;
    for (; n >= 1; --n) {
      bool vis;
      Status s = LoadAndCheck(n, false, &vis);
      if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
      if (s.ok() && vis) {
        landed = true;
        break;
      }
    }
    // When the scan finds nothing before the current record, the position goes to the first
    // visible record with bof_ set. If none is visible, SkipNatural(1) leaves the table at end of
    // file.
    if (!landed) {
      // Before the first record: stay on the first visible one, BOF set.
      recno_ = 0;
      eof_ = false;
      RETURN_IF_ERROR(SkipNatural(1));
      bof_ = true;
      return Status::Ok();
    }
  }
  return Status::Ok();
}

// Evaluates the key against cur_. The expression may throw a RuntimeError, which CheckFiledKey
// catches.
Status DbfTable::KeyOfState(OrderState& o, std::string* key) {
  NtxIndex& ix = *o.index;
  switch (o.kind) {
    case 'C':
      o.expr.EvaluateText(*key);
      // Character keys are padded with spaces or cut to the index's key size, as are date and
      // logical keys below.
      key->resize(size_t(ix.key_size()), ' ');
      return Status::Ok();
    // Number keys use the index file's own width and decimals, not the shape KeyShape guessed.
    case 'N':
      *key = EncodeNumericKey(o.expr.Evaluate().num(), ix.key_size(), ix.decimals());
      return Status::Ok();
    case 'D':
      *key = runtime::Dtos(o.expr.Evaluate().date());
      key->resize(size_t(ix.key_size()), ' ');
      return Status::Ok();
    case 'L':
      *key = o.expr.Evaluate().logical() ? "T" : "F";
      key->resize(size_t(ix.key_size()), ' ');
      return Status::Ok();
  }
  return Status::Invalid("unknown key kind");
}

Status DbfTable::KeyOf(int order, std::string* key) {
  // Orders are numbered from 1.
  if (order < 1 || order > OrderCount()) return Status::Invalid("no such order");
  return KeyOfState(*orders_[size_t(order - 1)], key);
}

// Unlike KeyOfState, the search key is cut to the key size but not padded. A short character value
// therefore works as a prefix, and Seek compares only key.size() bytes.
Status DbfTable::SeekKeyOf(int order, const Value& v, std::string* key) {
  if (order < 1 || order > OrderCount()) return Status::Invalid("no such order");
  OrderState& o = *orders_[size_t(order - 1)];
  if (v.is_char()) {
    *key = v.str();
  } else if (v.is_date()) {
    *key = runtime::Dtos(v.date());
  } else if (v.is_num()) {
    *key = EncodeNumericKey(v.num(), o.index->key_size(), o.index->decimals());
  } else if (v.is_logical()) {
    *key = v.logical() ? "T" : "F";
  } else {
    // A value of any other kind gives an empty key.
    key->clear();
  }
  if (key->size() > size_t(o.index->key_size())) key->resize(size_t(o.index->key_size()));
  return Status::Ok();
}

// A seek is where a walk in key order starts, so the record it lands on
// must be filed under the key its data give: an index left behind by a
// change made without it would otherwise start the walk in the wrong place
// and silently leave records out. A record another station holds (its own
// lock or the table's) may be between its write and its index update.
Status DbfTable::CheckFiledKey(OrderState& o) {
  std::string key;
  // A key that cannot be computed becomes Invalid, naming the index and the record, instead of
  // ending the program.
  try {
    RETURN_IF_ERROR(KeyOfState(o, &key));
  } catch (const runtime::RuntimeError& e) {
    return Status::Invalid("index " + o.index->path() + ": key of record " + std::to_string(recno_) +
                           " cannot be computed: " + e.what());
  }
  // The index key read here is the one at the cursor where Seek landed.
  if (key == o.index->key()) return Status::Ok();
  // Only on a shared table: if another station holds this record's lock byte or the header byte at
  // kLockBase, the mismatch is accepted.
  if (!exclusive_ &&
      (file_->LockedByOther(kLockBase + recno_, 1, platform::LockMode::kExclusive) ||
       file_->LockedByOther(kLockBase, 1, platform::LockMode::kExclusive)))
    return Status::Ok();
  return Status::Damaged("index " + o.index->path() + " damaged: record " + std::to_string(recno_) +
                         " is filed under \"" + o.index->key() + "\" but its data give \"" + key + "\"");
}

Status DbfTable::PositionOnIndex(OrderState& o) {
  std::string key;
  RETURN_IF_ERROR(KeyOfState(o, &key));
  NtxIndex& ix = *o.index;
  // When the index cursor already sits on this record under its current key, no search is needed.
  // GoTo, for example, moves without touching the index.
  if (!ix.at_end() && ix.recno() == recno_ && ix.key() == key) return Status::Ok();
  bool found;
  // Locate positions the cursor by key and record number; whether it found an exact entry is not
  // used.
  return ix.Locate(key, recno_, &found);
}

Status DbfTable::SkipIndexed(std::int64_t count) {
  OrderState& o = *orders_[size_t(order_ - 1)];
  NtxIndex& ix = *o.index;
  // A zero skip reloads the current record, as in natural order.
  if (count == 0) {
    if (eof_) return Status::Ok();
    return LoadRecord(recno_, false);
  }
  // Forward from end of file stays there. Backward, GoBottom counts as the first step, and it also
  // places the index cursor.
  if (eof_) {
    if (count > 0) return Status::Ok();
    // Back from end of file: the last visible record counts as one step.
    RETURN_IF_ERROR(GoBottom());
    // Example: Skip(-3) at end of file lands on the last visible record through GoBottom, and
    // count becomes -2, leaving two more steps.
    ++count;
    if (count == 0 || eof_) return Status::Ok();
  } else {
    RETURN_IF_ERROR(PositionOnIndex(o));
  }
  const bool forward = count > 0;
  std::int64_t steps = forward ? count : -count;
  // Remembers the last record landed on, so that running off the front can return to it.
  std::uint32_t last_visible = recno_;
  for (std::int64_t i = 0; i < steps; ++i) {
    for (;;) {
      RETURN_IF_ERROR(forward ? ix.Next() : ix.Prev());
      if (ix.at_end()) break;
      bool vis;
      Status s = LoadAndCheck(ix.recno(), false, &vis);
      if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
      if (s.ok() && vis) break;
    }
    // Forward past the last key ends at end of file. Backward past the first key reloads
    // last_visible, locates the index cursor on it again and sets bof_.
    if (ix.at_end()) {
      if (forward) {
        SetEof();
      } else {
        // Before the first key: stay on the first visible record, BOF set.
        bool found;
        if (last_visible != 0) {
          RETURN_IF_ERROR(LoadRecord(last_visible, false));
          std::string key;
          RETURN_IF_ERROR(KeyOfState(o, &key));
          RETURN_IF_ERROR(ix.Locate(key, last_visible, &found));
        }
        bof_ = true;
      }
      return Status::Ok();
    }
    last_visible = ix.recno();
  }
  return Status::Ok();
}

// Commits, encodes the value for the current order, lets the index place its cursor, and then
// passes over entries whose records are hidden or beyond the file.
Status DbfTable::Seek(const Value& value, bool soft) {
  RETURN_IF_ERROR(Commit());
  bof_ = false;
  found_ = false;
  // Natural order has no key to seek on.
  if (order_ == 0) return Status::NotSupported("seek needs an index order");
  OrderState& o = *orders_[size_t(order_ - 1)];
  NtxIndex& ix = *o.index;
  std::string key;
  RETURN_IF_ERROR(SeekKeyOf(order_, value, &key));
  bool match;
  RETURN_IF_ERROR(ix.Seek(key, &match));
  for (;;) {
    if (ix.at_end()) break;
    bool vis;
    Status s = LoadAndCheck(ix.recno(), false, &vis);
    if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
    if (s.ok() && vis) break;
    RETURN_IF_ERROR(ix.Next());
  }
  if (ix.at_end()) {
    SetEof();
    return AfterMove();
  }
  // The landed record must be filed under the key its data give. If not, the table is left at end
  // of file and the damage is returned without re-seeking related tables.
  Status filed = CheckFiledKey(o);
  if (!filed.ok()) {
    SetEof();
    return filed;
  }
  // found_ compares only the length of the search key, so "AB" finds a stored key "ABCD".
  found_ = ix.key().compare(0, key.size(), key) == 0;
  // A soft seek stays on the next higher key, and a hard seek goes to end of file.
  if (!found_ && !soft) SetEof();
  return AfterMove();
}

// --- Orders ---------------------------------------------------------------------

Status DbfTable::SetOrder(int order) {
  // 0 selects natural order. The current record does not change.
  if (order < 0 || order > OrderCount()) return Status::Invalid("no such order");
  RETURN_IF_ERROR(Commit());
  order_ = order;
  return Status::Ok();
}

// An invalid order number gives an empty text.
std::string DbfTable::OrderKey(int order) const {
  if (order < 1 || order > OrderCount()) return {};
  return orders_[size_t(order - 1)]->index->expression();
}

// Returns null for an invalid order number; the index stays owned by the table.
NtxIndex* DbfTable::IndexAt(int order) {
  if (order < 1 || order > OrderCount()) return nullptr;
  return orders_[size_t(order - 1)]->index.get();
}

// Also switches the table back to natural order.
void DbfTable::CloseIndexes() {
  orders_.clear();
  order_ = 0;
}

namespace {

// The kind of a key expression and, for numbers, the width and decimals its
// keys are stored with.
Status KeyShape(const runtime::Expression& expr, const runtime::Table& t, char* kind, int* size,
                int* decimals) {
  // The expression is evaluated once against the blank record; callers point cur_ at blank_ first.
  Value v;
  try {
    v = expr.Evaluate();
  } catch (const runtime::RuntimeError& e) {
    return Status::Invalid("key expression " + expr.text() + " cannot be evaluated: " + e.what());
  }
  *decimals = 0;
  switch (v.kind()) {
    // The key size is the length of the result on a blank record. A 20-character field gives 20,
    // while an expression giving an empty text is refused by the range check.
    case runtime::Kind::kCharacter:
      *kind = 'C';
      *size = int(v.str().size());
      break;
    case runtime::Kind::kDate:
      *kind = 'D';
      *size = 8;
      break;
    case runtime::Kind::kLogical:
      *kind = 'L';
      *size = 1;
      break;
    case runtime::Kind::kNumeric: {
      *kind = 'N';
      // A number key takes its width and decimals from the field when the expression is exactly a
      // field name; otherwise it gets 10 with no decimals.
      int f = t.FieldIndex(expr.text());
      if (f >= 0) {
        *size = t.Field(f).width;
        *decimals = t.Field(f).decimals;
      } else {
        *size = 10;
      }
      break;
    }
    default:
      return Status::Invalid("key expression " + expr.text() + " gives no value");
  }
  // Every kind must give between 1 and kNtxMaxKeySize bytes.
  if (*size < 1 || *size > kNtxMaxKeySize)
    return Status::Invalid("key expression " + expr.text() + " gives a key of " +
                           std::to_string(*size) + " bytes");
  return Status::Ok();
}

}  // namespace

Status DbfTable::CreateIndex(const std::string& path, std::string_view expression) {
  RETURN_IF_ERROR(Commit());
  auto o = std::make_unique<OrderState>();
  size_t pos = 0;
  // Keys are compiled as stored texts here too: a key this program writes
  // into an index file must open again under the same rules.
  Status s = runtime::Expression::CompileStored(expression, &o->expr, &pos);
  if (!s.ok()) return Status::Invalid("key expression " + std::string(expression) + ": " + s.message());
  RETURN_IF_ERROR(o->expr.Bind(1, *key_areas_));
  // The shape is found on a blank record, and the current position is restored afterwards.
  const char* saved = cur_;
  cur_ = blank_.data();
  int size = 0, decimals = 0;
  s = KeyShape(o->expr, *this, &o->kind, &size, &decimals);
  cur_ = saved;
  RETURN_IF_ERROR(s);
  // The build covers the count as it stands now, including appends made by other stations.
  RETURN_IF_ERROR(RefreshCount());

  NtxEntries entries(size);
  entries.Reserve(count_);
  std::string key;
  // Dropping the block makes every record come from the file, not from an earlier read-ahead.
  DropBlock();
  try {
    // Deleted and filtered records are indexed as well; navigation hides them later.
    for (std::uint32_t n = 1; n <= count_; ++n) {
      s = LoadRecord(n, true);
      // A file shorter than the count ends the scan at its last whole record.
      if (s.code() == Status::Code::kNotFound) break;
      RETURN_IF_ERROR(s);
      if (o->kind == 'C') {
        o->expr.EvaluateText(key);
      } else {
        // Reuse the encoding of the open-order path with a temporary index size.
        Value v = o->expr.Evaluate();
        // Keys are encoded with this table's shape here, since no index is open yet to supply a
        // key size.
        if (o->kind == 'N') key = EncodeNumericKey(v.num(), size, decimals);
        else if (o->kind == 'D') key = runtime::Dtos(v.date());
        else key = v.logical() ? "T" : "F";
      }
      entries.Add(key, n);
    }
  } catch (const runtime::RuntimeError& e) {
    // A failing key leaves the table at end of file, and no index file is built.
    SetEof();
    return Status::Invalid("key expression " + std::string(expression) + ": " + e.what());
  }
  SetEof();
  DropBlock();
  // The index file is written from the collected entries and then opened like any existing index.
  RETURN_IF_ERROR(NtxIndex::Build(path, expression, size, decimals, entries));
  RETURN_IF_ERROR(OpenIndex(path));
  // The new index becomes the current order, and the table moves to its first visible record.
  order_ = OrderCount();
  return GoTop();
}

// Compiles with Compile, not CompileStored, and binds the result to this table's key area.
Status DbfTable::CompileOn(std::string_view text, runtime::Expression* out) {
  size_t pos = 0;
  Status s = runtime::Expression::Compile(text, out, &pos);
  if (!s.ok()) return Status::Invalid("expression " + std::string(text) + ": " + s.message());
  return out->Bind(1, *key_areas_);
}

Status DbfTable::OpenIndex(const std::string& path) {
  // The index file is opened in the table's own share mode.
  auto o = std::make_unique<OrderState>();
  RETURN_IF_ERROR(NtxIndex::Open(path, exclusive_, &o->index));
  // The key text comes from the file: it is compiled as a stored text, so a
  // damaged or planted key can compute, never act.
  const std::string& text = o->index->expression();
  Status s = runtime::Expression::CompileStored(text, &o->expr);
  if (!s.ok()) return Status::Invalid(path + ": key expression " + text + " does not parse: " + s.message());
  s = o->expr.Bind(1, *key_areas_);
  if (!s.ok()) return Status::Invalid(path + ": key expression " + text + ": " + s.message());
  const char* saved = cur_;
  cur_ = blank_.data();
  int size = 0, decimals = 0;
  s = KeyShape(o->expr, *this, &o->kind, &size, &decimals);
  cur_ = saved;
  if (!s.ok()) return Status::Invalid(path + ": " + s.message());
  // Number keys skip the size check because KeyOfState encodes them with the file's own key size.
  if (o->kind != 'N' && size != o->index->key_size())
    return Status::Invalid(path + ": key expression gives " + std::to_string(size) +
                           " bytes, the file holds keys of " + std::to_string(o->index->key_size()));
  orders_.push_back(std::move(o));
  // The first index opened becomes the current order; later ones leave the order unchanged.
  if (order_ == 0) order_ = 1;
  return Status::Ok();
}

// --- Writes ----------------------------------------------------------------------

Status DbfTable::EnsureWritable() const {
  // A write needs the table exclusive, the file lock, or the lock on the current record. Otherwise
  // it throws a RuntimeError rather than returning a Status.
  if (exclusive_ || file_locked_ || (locked_record_ != 0 && locked_record_ == recno_))
    return Status::Ok();
  throw runtime::RuntimeError("record " + std::to_string(recno_) + " of " + path_ +
                              " written without its lock");
}

void DbfTable::MakeOwnCopy() {
  // cur_ may point into the read-ahead block or at blank_; editing either would corrupt later
  // reads or appends, so the record is copied into rec_ first.
  if (cur_ != rec_.data()) {
    rec_.assign(cur_, size_t(header_.record_length));
    cur_ = rec_.data();
  }
}

Status DbfTable::Put(int index, const Value& value) {
  // A write at end of file is silently ignored.
  if (eof_) return Status::Ok();  // nothing to write at end of file
  RETURN_IF_ERROR(EnsureWritable());
  if (index < 0 || index >= FieldCount()) return Status::Invalid("no such field");
  MakeOwnCopy();
  // orig_ is taken only on the first change, so several Puts compare against the record as it was
  // read. An appended record has no stored original.
  if (!dirty_) {
    // The record as stored: Commit compares against it and takes the old
    // index keys from it.
    if (!appended_) orig_ = rec_;
    dirty_ = true;
  }
  const DbfField& f = header_.fields[size_t(index)];
  char* dst = rec_.data() + f.offset;
  switch (f.type) {
    case 'C':
    case 'M':
      // Character and memo fields go through EncodeCharacter with the field width.
      EncodeCharacter(value.str(), dst, f.width);
      break;
    case 'N':
    case 'F': {
      // The number is formatted to the field width and decimals, and exactly width bytes are
      // copied.
      std::string s = runtime::Str(value.num(), f.width, f.decimals);
      memcpy(dst, s.data(), size_t(f.width));
      break;
    }
    case 'D': {
      std::string s = runtime::Dtos(value.date());
      memcpy(dst, s.data(), 8);
      break;
    }
    case 'L':
      dst[0] = EncodeLogical(value.logical());
      break;
  }
  return Status::Ok();
}

Status DbfTable::Delete() {
  if (eof_) return Status::Ok();
  RETURN_IF_ERROR(EnsureWritable());
  // With no pending change, only the flag byte is written at once and no index is touched. rec_
  // then matches the file, so a later Put takes the marked record as its original.
  if (!dirty_) {
    MakeOwnCopy();
    rec_[0] = '*';
    return PWrite(*file_, rec_.data(), 1,
                  std::uint64_t(header_.header_length) + std::uint64_t(recno_ - 1) * header_.record_length,
                  path_);
  }
  // With a change pending, the flag waits in the buffer for Commit.
  rec_[0] = '*';
  return Status::Ok();
}

Status DbfTable::Recall() {
  if (eof_) return Status::Ok();
  RETURN_IF_ERROR(EnsureWritable());
  MakeOwnCopy();
  rec_[0] = ' ';
  // Same split as Delete: the flag byte goes out at once unless a change is pending.
  if (!dirty_)
    return PWrite(*file_, rec_.data(), 1,
                  std::uint64_t(header_.header_length) + std::uint64_t(recno_ - 1) * header_.record_length,
                  path_);
  return Status::Ok();
}

Status DbfTable::WriteUpdateDate() {
  // The date is written once per open table, since nothing shown sets date_written_ back to false.
  if (date_written_) return Status::Ok();
  platform::DateTime now = platform::now();
  char d[3];
  EncodeUpdateDate(now.year, now.month, now.day, d);
  date_written_ = true;
  // The three date bytes start at offset 1, right after the first header byte.
  return PWrite(*file_, d, 3, 1, path_);
}

Status DbfTable::Commit() {
  if (!dirty_ || !file_) return Status::Ok();
  // dirty_ and appended_ are cleared before any write, so a failed commit is not tried again by
  // the next move.
  dirty_ = false;
  const bool appended = appended_;
  appended_ = false;
  // A record written back as it was read needs neither the write nor any
  // index change.
  if (!appended && rec_ == orig_) return WriteUpdateDate();
  // The record is written before any index change, so a failing key leaves the data on file.
  std::uint64_t at = std::uint64_t(header_.header_length) + std::uint64_t(recno_ - 1) * header_.record_length;
  RETURN_IF_ERROR(PWrite(*file_, rec_.data(), rec_.size(), at, path_));
  // The read-ahead block may hold the old copy of this record.
  DropBlock();
  std::string key, old_key;
  for (size_t i = 0; i < orders_.size(); ++i) {
    NtxIndex& ix = *orders_[i]->index;
    // The new key comes from rec_, which cur_ points at after Put.
    RETURN_IF_ERROR(KeyOfState(*orders_[i], &key));
    if (!appended) {
      // cur_ briefly points at orig_ so that the same expression yields the old key.
      cur_ = orig_.data();
      Status s = KeyOfState(*orders_[i], &old_key);
      cur_ = rec_.data();
      RETURN_IF_ERROR(s);
      if (key == old_key) continue;
      // The old entry is removed, tolerating NotFound, before the new one is inserted. Changing
      // "ABC" to "ABD" removes ("ABC", recno) and inserts ("ABD", recno). An unchanged key is
      // skipped.
      s = ix.Remove(old_key, recno_);
      if (!s.ok() && s.code() != Status::Code::kNotFound) return s;
    }
    // An appended record has only an insert.
    RETURN_IF_ERROR(ix.Insert(key, recno_));
  }
  return WriteUpdateDate();
}

// --- Locks -----------------------------------------------------------------------

bool DbfTable::RecordLocked(std::uint32_t n) const {
  // Same rule that EnsureWritable applies, for any record number.
  return exclusive_ || file_locked_ || (locked_record_ != 0 && locked_record_ == n);
}

// Locks the current record; end of file has none.
Status DbfTable::LockRecord() {
  if (eof_) return Status::Invalid("no current record to lock");
  return LockRecord(recno_);
}

Status DbfTable::LockRecord(std::uint32_t n) {
  RETURN_IF_ERROR(Commit());
  DropBlock();
  // Exclusive or whole-file access already covers every record.
  if (exclusive_ || file_locked_) return Status::Ok();
  if (locked_record_ != n) {
    // One record lock is held at a time. The range from kLockBase+1 covers the record bytes but
    // not the header byte at kLockBase.
    if (locked_record_ != 0) file_->Unlock(kLockBase + 1, kLockBase - 1);
    // The lock is cleared before trying the new one, so a failed try leaves no record lock held.
    locked_record_ = 0;
    auto r = file_->TryLock(kLockBase + n, 1, platform::LockMode::kExclusive);
    if (r == platform::LockResult::kBusy) return Status::Busy("record " + std::to_string(n) + " locked by another station");
    if (r != platform::LockResult::kLocked) return Status::IoError("record lock failed: " + std::string(strerror(errno)));
    locked_record_ = n;
  }
  // What another station wrote before we got the lock is what we build on.
  if (!eof_ && recno_ == n) {
    // Reloaded even when the lock was already held, so edits build on the stored data.
    Status s = LoadRecord(n, false);
    if (s.code() == Status::Code::kNotFound) SetEof();
    else RETURN_IF_ERROR(s);
  }
  return Status::Ok();
}

Status DbfTable::LockFile() {
  RETURN_IF_ERROR(Commit());
  DropBlock();
  if (exclusive_ || file_locked_) return Status::Ok();
  // A record lock is released first; the whole-table range covers it anyway.
  if (locked_record_ != 0) file_->Unlock(kLockBase + 1, kLockBase - 1);
  locked_record_ = 0;
  // The range starting at kLockBase with length kLockBase takes the header byte and every record
  // byte in one lock.
  auto r = file_->TryLock(kLockBase, kLockBase, platform::LockMode::kExclusive);
  if (r == platform::LockResult::kBusy) return Status::Busy("table " + path_ + " locked by another station");
  if (r != platform::LockResult::kLocked) return Status::IoError("table lock failed: " + std::string(strerror(errno)));
  file_locked_ = true;
  // The count and the current record are read again under the lock, since another station may have
  // changed both just before.
  RETURN_IF_ERROR(RefreshCount());
  if (!eof_) {
    Status s = LoadRecord(recno_, false);
    if (s.code() == Status::Code::kNotFound) SetEof();
    else RETURN_IF_ERROR(s);
  }
  return Status::Ok();
}

Status DbfTable::Unlock() {
  Status s = Commit();
  DropBlock();
  // Commit's result is returned only after the locks have been released.
  if (!exclusive_ && file_ != nullptr && (file_locked_ || locked_record_ != 0))
    file_->Unlock(kLockBase, kLockBase);
  file_locked_ = false;
  locked_record_ = 0;
  return s;
}

Status DbfTable::AppendBlank() {
  RETURN_IF_ERROR(Commit());
  DropBlock();
  // Exclusive or file-locked tables need no append lock.
  const bool own_table = exclusive_ || file_locked_;
  if (!own_table) {
    // The header lock overlaps the table lock, so taking it also proves that
    // no other station holds the whole table.
    auto r = file_->TryLock(kLockBase, 1, platform::LockMode::kExclusive);
    if (r == platform::LockResult::kBusy) return Status::Busy("append lock of " + path_ + " held by another station");
    if (r != platform::LockResult::kLocked) return Status::IoError("append lock failed: " + std::string(strerror(errno)));
  }
  // Releases the append lock on every path out, but only when it was taken here.
  auto release = [&] {
    if (!own_table) file_->Unlock(kLockBase, 1);
  };
  char head[8];
  size_t got = 0;
  Status s = PRead(*file_, head, 8, 0, &got);
  if (s.ok() && got < 8) s = Status::Damaged(path_ + ": header vanished");
  if (!s.ok()) {
    release();
    return s;
  }
  // A shared table numbers the new record from the file's count, so appends made by other stations
  // are not overwritten. With a count of 17, record 18 is written at header_length +
  // 17*record_length.
  std::uint32_t n = exclusive_ ? count_ + 1 : Get32(head + 4) + 1;
  const size_t rl = size_t(header_.record_length);
  // The blank record is followed by an end mark.
  std::string bytes = blank_;
  bytes.push_back(kEndOfFile);
  // The record is written before the count. A stop between the two leaves one blank record past
  // the count, which CheckRecordCount accepts.
  s = PWrite(*file_, bytes.data(), bytes.size(), std::uint64_t(header_.header_length) + std::uint64_t(n - 1) * rl, path_);
  if (s.ok()) {
    platform::DateTime now = platform::now();
    EncodeUpdateDate(now.year, now.month, now.day, head + 1);
    Put32(head + 4, n);
    // Seven bytes from offset 1: three date bytes and the four count bytes.
    s = PWrite(*file_, head + 1, 7, 1, path_);
    date_written_ = true;
  }
  if (!s.ok()) {
    release();
    return s;
  }
  // The new record is locked while the append lock is still held, so no other station can take it
  // in between.
  if (!own_table) {
    if (locked_record_ != 0) file_->Unlock(kLockBase + 1, kLockBase - 1);
    locked_record_ = 0;
    if (file_->TryLock(kLockBase + n, 1, platform::LockMode::kExclusive) ==
        platform::LockResult::kLocked)
      locked_record_ = n;
  }
  release();
  // The new blank record becomes current and dirty, with appended_ set, so the next Commit writes
  // it and inserts its keys.
  count_ = n;
  recno_ = n;
  eof_ = false;
  bof_ = false;
  rec_ = blank_;
  cur_ = rec_.data();
  dirty_ = true;
  appended_ = true;
  // Even when its lock fails, the record stays appended and current, but the caller gets Busy.
  if (!own_table && locked_record_ != n)
    return Status::Busy("new record " + std::to_string(n) + " could not be locked");
  return Status::Ok();
}

// --- Whole-table changes ---------------------------------------------------------

Status DbfTable::RebuildIndexes() {
  // The paths, key texts and current order are saved before CloseIndexes discards them.
  std::vector<std::string> paths;
  for (auto& o : orders_) paths.push_back(o->index->path());
  int order = order_;
  std::vector<std::string> exprs;
  for (auto& o : orders_) exprs.push_back(o->index->expression());
  CloseIndexes();
  // Each CreateIndex reads the whole table, rewrites the file and makes its order current.
  for (size_t i = 0; i < paths.size(); ++i) RETURN_IF_ERROR(CreateIndex(paths[i], exprs[i]));
  // The order is restored without moving the record.
  order_ = order;
  return Status::Ok();
}

Status DbfTable::Zap() {
  RETURN_IF_ERROR(Commit());
  // Needs exclusive use or the file lock.
  if (!exclusive_ && !file_locked_) return Status::Busy("zap needs the table exclusively");
  char head[7];
  platform::DateTime now = platform::now();
  EncodeUpdateDate(now.year, now.month, now.day, head);
  // Date and a zero count are written together as seven bytes from offset 1.
  Put32(head + 3, 0);
  RETURN_IF_ERROR(PWrite(*file_, head, 7, 1, path_));
  char eof = kEndOfFile;
  // An end mark right after the header, and the file cut behind it.
  RETURN_IF_ERROR(PWrite(*file_, &eof, 1, std::uint64_t(header_.header_length), path_));
  RETURN_IF_ERROR(file_->Truncate(header_.header_length + 1));
  count_ = 0;
  DropBlock();
  SetEof();
  // The indexes are rebuilt empty, then GoTop leaves the table at end of file with bof_ set.
  RETURN_IF_ERROR(RebuildIndexes());
  return GoTop();
}

Status DbfTable::Pack() {
  RETURN_IF_ERROR(Commit());
  // Needs exclusive use or the file lock, and works on the refreshed count.
  if (!exclusive_ && !file_locked_) return Status::Busy("pack needs the table exclusively");
  RETURN_IF_ERROR(RefreshCount());
  const size_t rl = size_t(header_.record_length);
  std::string rec(rl, ' ');
  std::uint32_t kept = 0;
  // Live records are moved forward in place. Since kept never exceeds n, no record is overwritten
  // before it has been read. With records 2 and 4 of 5 deleted, 3 moves to 2 and 5 to 3, so kept
  // ends at 3.
  for (std::uint32_t n = 1; n <= count_; ++n) {
    size_t got = 0;
    std::uint64_t at = std::uint64_t(header_.header_length) + std::uint64_t(n - 1) * rl;
    RETURN_IF_ERROR(PRead(*file_, rec.data(), rl, at, &got));
    // A partial record at the end stops the pass and is dropped.
    if (got < rl) break;
    if (rec[0] == '*') continue;
    ++kept;
    if (kept != n)
      RETURN_IF_ERROR(PWrite(*file_, rec.data(), rl,
                             std::uint64_t(header_.header_length) + std::uint64_t(kept - 1) * rl, path_));
  }
  char head[7];
  platform::DateTime now = platform::now();
  EncodeUpdateDate(now.year, now.month, now.day, head);
  Put32(head + 3, kept);
  RETURN_IF_ERROR(PWrite(*file_, head, 7, 1, path_));
  // The end mark goes right behind the last kept record, and the file is cut one byte after it.
  std::uint64_t end = std::uint64_t(header_.header_length) + std::uint64_t(kept) * rl;
  char eof = kEndOfFile;
  RETURN_IF_ERROR(PWrite(*file_, &eof, 1, end, path_));
  RETURN_IF_ERROR(file_->Truncate(end + 1));
  count_ = kept;
  DropBlock();
  SetEof();
  // Record numbers have changed, so every index is rebuilt from the packed file.
  RETURN_IF_ERROR(RebuildIndexes());
  return GoTop();
}

}  // namespace serwis::store
