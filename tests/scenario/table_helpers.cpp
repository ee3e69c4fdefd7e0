/*
 * Reads and writes DBF tables for scenario tests through the store layer, turning each record into
 * a map of field name to right-trimmed text. Every open goes through one helper that throws
 * std::runtime_error with the path and the store's message, so callers get either an open table or
 * an exception. WriteTable creates the file, reopens it exclusively and appends the records.
 * PutFirst and Hold open the table shared.
 */
#include "scenario/table_helpers.h"

#include <stdexcept>

#include "runtime/conversions.h"
#include "opening/catalog_context.h"

namespace serwis::scenario {

using runtime::Value;

namespace {

// Only trailing spaces are removed, so a number padded as "       1" keeps its left padding.
std::string RightTrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::unique_ptr<store::DbfTable> Open(const std::filesystem::path& table, bool exclusive) {
  std::unique_ptr<store::DbfTable> t;
  const auto s = store::DbfTable::Open(table.string(), exclusive, &t);
  if (!s.ok()) throw std::runtime_error(table.string() + ": " + s.message());
  return t;
}

}  // namespace

std::vector<Record> ReadRecords(const std::filesystem::path& table) {
  auto t = Open(table, false);
  std::vector<Record> out;
  // The loop stops when GoTop or Skip fails as well as at end of file, and returns what was read
  // so far without an error.
  for (auto s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
    Record r;
    for (int i = 0; i < t->FieldCount(); ++i) r[t->Field(i).name] = RightTrim(std::string(t->Raw(i)));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<store::FieldSpec> ReadFields(const std::filesystem::path& table) {
  return store::FieldsOf(*Open(table, false));
}

int WidthOf(const std::filesystem::path& table, const std::string& field) {
  for (const auto& f : ReadFields(table))
    if (f.name == field) return f.width;
  // 0 means the field was not found; each call reopens the table.
  return 0;
}

void WriteTable(const std::filesystem::path& table, const std::vector<store::FieldSpec>& fields,
                const std::vector<Record>& records) {
  std::vector<store::DbfField> dbf;
  for (const auto& f : fields) dbf.push_back(store::DbfField{f});
  std::filesystem::create_directories(table.parent_path());
  if (!store::DbfTable::Create(table.string(), dbf).ok()) throw std::runtime_error("cannot create " + table.string());
  auto t = Open(table, true);
  for (const Record& r : records) {
    if (!t->AppendBlank().ok()) throw std::runtime_error("append");
    for (const auto& [name, text] : r) {
      const int i = t->FieldIndex(name);
      if (i < 0) throw std::runtime_error("no field " + name);
      const char type = t->Field(i).type;
      // Text for an 'N' field goes through runtime::Val and for a 'D' field through runtime::Stod;
      // any other type is stored as the text itself.
      const Value v = type == 'N' ? Value(runtime::Val(text)) : type == 'D' ? Value(runtime::Stod(text)) : Value(text);
      if (!t->Put(i, v).ok()) throw std::runtime_error("put " + name);
    }
    (void)t->Unlock();
  }
  (void)t->Close();
}

void PutFirst(const std::filesystem::path& table, const std::string& field, const std::string& text) {
  auto t = Open(table, false);
  (void)t->GoTop();
  // The record is locked first, then written; if either step fails, an exception names the field.
  if (!t->LockRecord().ok() || !t->Put(t->FieldIndex(field), Value(text)).ok())
    throw std::runtime_error("cannot write " + field);
  (void)t->Close();
}

std::unique_ptr<store::DbfTable> Hold(const std::filesystem::path& table, bool exclusive) {
  return Open(table, exclusive);
}

}  // namespace serwis::scenario
