/*
 * Implements the till import's look-ups over work-area tables: it finds an index order by the
 * start of its key expression, tests whether a document exists, lists the sales documents a file
 * has already posted, and maps tax numbers to contractor codes. Each look-up uses an index order
 * when OrderStartingWith finds one, and otherwise reads every record. TaxNumberLookup keeps a map
 * from digits to record between calls. It extends the map from the last record count and rebuilds
 * it when a record it finds no longer matches.
 */
#include "till/till_lookup.h"

#include <cctype>

#include "production/production_support.h"
#include "till/till_import.h"

namespace serwis::till {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using production::RecordFields;

// Upper-cases the key and drops blanks, so "RD + NRD" and "rd+nrd" compare equal; "UPPER( odbiorc1
// )" gives "UPPER(ODBIORC1)".
std::string KeyText(const std::string& key) {
  std::string out;
  for (char c : key)
    if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Orders are numbered from 1; 0 means no table or no match, and callers then read every record.
int OrderStartingWith(const runtime::Table* table, const std::string& prefix) {
  if (table == nullptr) return 0;
  const std::string wanted = KeyText(prefix);
  for (int order = 1; order <= table->OrderCount(); ++order)
    if (KeyText(table->OrderKey(order)).starts_with(wanted)) return order;
  return 0;
}

bool HasDocument(int area, const std::string& rd, const std::string& nrd) {
  runtime::Table* t = production::TableIn(area);
  if (t == nullptr) return false;
  production::AreaKeeper keep({area});
  RecordFields r(t);
  const int order = OrderStartingWith(t, "rd+nrd");
  (void)t->SetOrder(order);
  // With no matching order, every record is read and compared field by field.
  if (order == 0) {
    for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1))
      if (!t->Deleted() && r.Text("RD") == rd && r.Text("NRD") == nrd) return true;
    return false;
  }
  (void)t->Seek(runtime::Value(rd + nrd), true);
  // Matches on rd+nrd lie together in the order, so the walk stops at the first record whose kind
  // or number differs, passing over deleted matches.
  for (; !t->Eof() && r.Text("RD") == rd && r.Text("NRD") == nrd; (void)t->Skip(1))
    if (!t->Deleted()) return true;
  return false;
}

std::vector<std::string> PostedDocuments(int headers_area, const std::string& path, runtime::Date date) {
  std::vector<std::string> out;
  runtime::Table* t = production::TableIn(headers_area);
  if (t == nullptr) return out;
  production::AreaKeeper keep({headers_area});
  RecordFields h(t);
  auto take = [&] {
    if (!(h.Date("DATA") == date)) return;
    const std::string rd = PadRight(h.Text("RD"), 3);
    // Only kinds SD, FV and SL count; each entry is the kind padded to 3 plus the number padded to
    // 8, so "FV" and "12" give "FV 12      ".
    if (rd == "SD " || rd == "FV " || rd == "SL ") out.push_back(rd + PadRight(h.Text("NRD"), 8));
  };
  // The receiver order ends in the record number, so its matches come in
  // record order, as the plain reading gives them.
  const int order = OrderStartingWith(t, "UPPER(odbiorc1)+STR(RECNO()");
  (void)t->SetOrder(order);
  if (order != 0) {
    std::string key = path;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key is upper-cased to match the UPPER() order and padded to at least the field width
    // before the seek.
    const std::string padded = PadRight(key, std::max<size_t>(key.size(), size_t(h.Width("ODBIORC1"))));
    (void)t->Seek(runtime::Value(padded), true);
    for (; !t->Eof(); (void)t->Skip(1)) {
      std::string got = h.Text("ODBIORC1");
      for (char& c : got) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The run ends at the first record whose upper-cased receiver line differs; inside it only
      // an exact-case match of the path is taken, the same test as the full read below.
      if (Trim(got) != Trim(key)) break;
      if (!t->Deleted() && Trim(h.Text("ODBIORC1")) == path) take();
    }
    return out;
  }
  for ((void)t->GoTop(); !t->Eof(); (void)t->Skip(1))
    if (!t->Deleted() && Trim(h.Text("ODBIORC1")) == path) take();
  return out;
}

std::string TaxNumberLookup::Find(const std::string& nip) {
  const std::string digits = FNIP(nip);
  // Text with no digits, such as "ABC", or a missing table gives no contractor.
  if (digits.empty() || production::TableIn(area_) == nullptr) return "";
  // A number written with "-" is looked up as written, by the order.
  if (nip.find('-') != std::string::npos && OrderStartingWith(production::TableIn(area_), "regon+") != 0)
    return ByIndex(nip, digits);
  runtime::Table* t = production::TableIn(area_);
  production::AreaKeeper keep({area_});
  (void)t->SetOrder(0);
  // The map is built from scratch the first time or when the record count has fallen; otherwise
  // only records appended since are read.
  if (!read_ || t->RecCount() < count_) {
    first_.clear();
    count_ = 0;
    read_ = true;
  }
  // With count_ 100 and 103 records now, records 101 to 103 are added.
  ReadFrom(count_ + 1);
  const auto it = first_.find(digits);
  std::string code;
  if (it == first_.end()) return "";
  if (Confirm(it->second, digits, &code)) return code;
  // Changed since it was read (deleted or renumbered): read them all again.
  first_.clear();
  ReadFrom(1);
  const auto again = first_.find(digits);
  // A second miss after the full reread means no contractor holds the number.
  return again != first_.end() && Confirm(again->second, digits, &code) ? code : "";
}

// Seeks the trimmed text as written and walks the records whose stored number starts with it,
// taking the first undeleted one whose digits equal `digits`.
std::string TaxNumberLookup::ByIndex(const std::string& nip, const std::string& digits) {
  runtime::Table* t = production::TableIn(area_);
  const int order = OrderStartingWith(t, "regon+");
  production::AreaKeeper keep({area_});
  (void)t->SetOrder(order);
  RecordFields c(t);
  const std::string wanted = Trim(nip);
  (void)t->Seek(runtime::Value(wanted), true);
  for (; !t->Eof() && Trim(c.Text("REGON")).starts_with(wanted); (void)t->Skip(1))
    if (!t->Deleted() && FNIP(c.Text("REGON")) == digits) return c.Text("ODB");
  return "";
}

// emplace keeps an existing entry, so digits held by several records map to the first one read;
// raw field bytes are used when present, else the field's value as text. count_ moves on even when
// nothing is read.
void TaxNumberLookup::ReadFrom(uint32_t first) {
  runtime::Table* t = production::TableIn(area_);
  const int regon = t->FieldIndex("REGON");
  const uint32_t count = t->RecCount();
  if (regon >= 0 && first <= count) {
    for ((void)t->GoTo(first); !t->Eof(); (void)t->Skip(1)) {
      if (t->Deleted()) continue;
      const std::string_view raw = t->Raw(regon);
      const std::string digits = FNIP(raw.empty() ? t->Get(regon).str() : std::string(raw));
      if (!digits.empty()) first_.emplace(digits, t->RecNo());
    }
  }
  count_ = count;
}

// Fails when the record cannot be reached, is deleted, or its number no longer has these digits;
// Find then reads the whole map again.
bool TaxNumberLookup::Confirm(uint32_t recno, const std::string& digits, std::string* code) {
  runtime::Table* t = production::TableIn(area_);
  if (!t->GoTo(recno).ok() || t->Eof() || t->Deleted()) return false;
  RecordFields c(t);
  if (FNIP(c.Text("REGON")) != digits) return false;
  *code = c.Text("ODB");
  return true;
}

}  // namespace serwis::till
