/*
 * Writes a generated accounting period directly in the store's table file format. WritePeriod
 * creates folder/yy/mm and writes firma.dbf at the folder root. In the period folder it writes the
 * stock (as.dbf), customers (zo.dbf), document headers and lines (dowod.dbf, dow.dbf) and matching
 * transactions (fa_nx.dbf). Each table's fields come from the store catalog, resolved against a
 * fixed PlainInstallation. A TableWriter fills one record with Set/SetNumber, appends it with Add,
 * and Finish patches the record count into the header. A single mt19937 seeded from the options
 * drives every random value, so the same seed, sizes and call order reproduce identical files.
 */
#include "sample_period/sample_period.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/conversions.h"
#include "opening/catalog_layout.h"
#include "store/dbf_format.h"

namespace serwis::sample {

using runtime::Status;
namespace fs = std::filesystem;

namespace {

// A plain installation: no marker files, no special firm.
class PlainInstallation : public store::LayoutContext {
 public:
  // Answers every layout question with a constant: no markers, no variables, no extra stock
  // fields. Only the period string, "yy\\mm", varies.
  explicit PlainInstallation(std::string period) : period_(std::move(period)) {}
  bool HasMarker(std::string_view) const override { return false; }
  store::FirmNames Firm() const override { return {"Hurtownia Przykladowa", "", "", ""}; }
  runtime::Value Variable(std::string_view) const override { return {}; }
  std::string Period() const override { return period_; }
  std::vector<store::FieldSpec> StockFields() const override { return {}; }

 private:
  std::string period_;
};

// Writes a table record by record in the file format, then the count.
class TableWriter {
 public:
  // The header is always stamped 2024-11-15 whatever period is written. It is first written with a
  // zero count and rewritten by Finish. If MakeHeader fails, writing continues and Finish reports
  // the error.
  TableWriter(const fs::path& path, const std::vector<store::FieldSpec>& fields) : path_(path) {
    std::vector<store::DbfField> dbf;
    for (const auto& f : fields) dbf.push_back({f.name, f.type, f.width, f.decimals, 0});
    ok_ = store::MakeHeader(dbf, &header_).ok();
    header_.year = 2024;
    header_.month = 11;
    header_.day = 15;
    for (size_t i = 0; i < header_.fields.size(); ++i) index_[header_.fields[i].name] = i;
    record_.assign(size_t(header_.record_length), ' ');
    out_.open(path, std::ios::binary | std::ios::trunc);
    out_ << store::EncodeHeader(header_);
  }
  // Unknown field names are silently ignored, so a layout lacking a field still gets the rest of
  // the record.
  void Set(const std::string& field, const std::string& text) {
    auto it = index_.find(field);
    if (it == index_.end()) return;
    const store::DbfField& f = header_.fields[it->second];
    store::EncodeCharacter(text, record_.data() + f.offset, f.width);
  }
  // A value too wide for its field is replaced by asterisks so the record keeps its length. For
  // example, width 5 and value 123456 give "*****".
  void SetNumber(const std::string& field, double value) {
    auto it = index_.find(field);
    if (it == index_.end()) return;
    const store::DbfField& f = header_.fields[it->second];
    std::string text = runtime::Str(value, f.width, f.decimals);
    if (int(text.size()) > f.width) text = std::string(size_t(f.width), '*');
    record_.replace(size_t(f.offset), size_t(f.width), text);
  }
  // The buffer is reset to spaces after each record, so any field not set for the next record is
  // blank.
  void Add() {
    out_.write(record_.data(), std::streamsize(record_.size()));
    record_.assign(record_.size(), ' ');
    ++count_;
  }
  // Appends the 0x1a end-of-file byte, then seeks to the start and rewrites the header with the
  // final record count.
  Status Finish() {
    out_.put('\x1a');
    header_.record_count = count_;
    out_.seekp(0);
    out_ << store::EncodeHeader(header_);
    out_.close();
    return ok_ && out_ ? Status::Ok() : Status::IoError("cannot write " + path_.string());
  }

 private:
  fs::path path_;
  store::DbfHeader header_;
  std::map<std::string, size_t> index_;
  std::string record_;
  std::ofstream out_;
  std::uint32_t count_ = 0;
  bool ok_ = false;
};

std::vector<store::FieldSpec> Layout(const char* id, const PlainInstallation& ctx) {
  return store::ResolveFields(*store::FindStoreTable(id), ctx);
}

// Left-pads with zeros but never truncates. Number(42, 7) gives "0000042", while Number(123, 2)
// gives "123".
std::string Number(int n, int width) {
  std::string text = std::to_string(n);
  return std::string(size_t(std::max(0, width - int(text.size()))), '0') + text;
}

}  // namespace

Status WritePeriod(const PeriodOptions& o) {
  const std::string yy = runtime::STR2(o.year % 100), mm = runtime::STR2(o.month);
  const fs::path period = fs::path(o.folder) / yy / mm;
  fs::create_directories(period);
  const PlainInstallation ctx(yy + "\\" + mm);
  std::mt19937 rng(o.seed);
  // Gregorian leap rule: 2024 gives February 29 days and 1900 gives 28. The resulting day count
  // bounds the random document day.
  const bool leap = o.year % 4 == 0 && (o.year % 100 != 0 || o.year % 400 == 0);
  const int days = o.month == 2 ? (leap ? 29 : 28) : (o.month == 4 || o.month == 6 || o.month == 9 || o.month == 11) ? 30 : 31;

  // The firm record lives at the folder root rather than in the period folder. BMR names the
  // current period as "mm.yy".
  TableWriter firm(fs::path(o.folder) / "firma.dbf", Layout("firma", ctx));
  firm.Set("NODB", "Hurtownia Przykladowa");
  firm.Set("BMR", mm + "." + yy);
  firm.Set("ST", std::string(30, '0'));
  firm.Set("FK", "C:\\FF");
  firm.Add();
  if (Status s = firm.Finish(); !s.ok()) return s;

  // At least one item and one contractor, so the later `% items` and `% contractors` picks never
  // divide by zero.
  const int items = std::max(1, o.size.stock_items);
  TableWriter stock(period / "as.dbf", Layout("as", ctx));
  std::uniform_real_distribution<double> price(0.5, 900);
  for (int i = 0; i < items; ++i) {
    stock.Set("MAG", std::to_string(1 + i % 3));
    stock.Set("INDEKS", "T" + Number(i, 7));
    stock.Set("NAZWA", "Towar " + Number(std::uniform_int_distribution<int>(0, 999999)(rng), 6) + " opak. " +
                           std::to_string(1 + i % 24) + " szt");
    stock.Set("JM", i % 5 == 0 ? "kg" : "szt");
    const double cena = runtime::NEWROUND(price(rng), 2);
    stock.SetNumber("CENA_PZ", cena);
    // The sale price is the purchase price with a 25% markup, so 100.00 becomes 125.00.
    stock.SetNumber("CENA", runtime::NEWROUND(cena * 1.25, 2));
    stock.SetNumber("ILOSC", std::uniform_int_distribution<int>(0, 500)(rng));
    stock.SetNumber("N_BO_I", std::uniform_int_distribution<int>(0, 300)(rng));
    stock.Add();
  }
  if (Status s = stock.Finish(); !s.ok()) return s;

  const int contractors = std::max(1, o.size.contractors);
  TableWriter customers(period / "zo.dbf", Layout("zo", ctx));
  for (int i = 0; i < contractors; ++i) {
    customers.Set("ODB", "K" + Number(i, 7));
    customers.Set("NODB", "Odbiorca " + std::to_string(i) + " sp. z o.o.");
    customers.Set("UODB", "ul. Dluga " + std::to_string(1 + i % 200));
    customers.Set("REGON", Number(int(rng() % 1000000000), 10));
    customers.Add();
  }
  if (Status s = customers.Finish(); !s.ok()) return s;

  // Headers and lines: kinds in the proportions of a wholesaler's month.
  const char* kinds[] = {"FV ", "FV ", "FV ", "WZ ", "WZ ", "PZ ", "SD ", "KO "};
  // Parallel to kinds and indexed by the same k. The repeats give the proportions FV 3/8, WZ 2/8,
  // and PZ, SD and KO 1/8 each.
  const char* direction[] = {"R", "R", "R", "R", "R", "P", "R", "K"};
  const char* klass[] = {"S", "S", "S", "S", "S", "Z", "X", "S"};
  TableWriter headers(period / "dowod.dbf", Layout("dowod", ctx));
  TableWriter lines(period / "dow.dbf", Layout("dow", ctx));
  const int header_count = std::max(1, o.size.headers);
  // One counter per kind, so each kind numbers its documents from 00000001 independently.
  std::map<std::string, int> numbers;
  int lines_left = o.size.lines;
  // Packages of matching transactions: every k-th invoice is closed by a
  // compensation, until `matches` records are written.
  TableWriter matches(period / "fa_nx.dbf", Layout("fa_nx", ctx));
  const int packages = o.size.matches / 2;
  int packages_left = packages;
  // Spaces the packages over the roughly 3/8 of headers expected to be invoices. For example,
  // 200000 headers and 1000 matches give 500 packages, every = 150. Because the invoice count is
  // random, fewer packages than requested may be written.
  const int every = packages > 0 ? std::max(1, header_count * 3 / 8 / packages) : 0;
  int invoices = 0;
  for (int h = 0; h < header_count; ++h) {
    const int k = int(rng() % 8);
    const std::string nrd = Number(++numbers[kinds[k]], 8);
    const int day = 1 + int(rng() % unsigned(days));
    const std::string date = std::to_string(o.year) + mm + Number(day, 2);
    const std::string odb = "K" + Number(int(rng() % unsigned(contractors)), 7);
    const int remaining_headers = header_count - h;
    // Aims at the even share of the remaining lines with a jitter of -1..+1, clamped to [0,
    // lines_left]. For example, 10 lines over 4 headers gives 2-1..2+1, i.e. 1..3. The last header
    // takes whatever is left, so the total equals the requested lines.
    const int count = std::max(0, std::min(lines_left, lines_left / remaining_headers + int(rng() % 3) - 1));
    const int n_lines = remaining_headers == 1 ? lines_left : count;
    double net = 0;
    for (int l = 0; l < n_lines; ++l) {
      const int item = int(rng() % unsigned(items));
      const double qty = 1 + rng() % 40;
      const double cena = runtime::NEWROUND(1 + double(rng() % 50000) / 100, 2);
      lines.Set("RD", kinds[k]);
      lines.Set("NRD", nrd);
      lines.Set("LP", Number(l + 1, 3));
      lines.Set("DATA", date);
      lines.Set("R_P", direction[k]);
      lines.Set("S_Z", klass[k]);
      lines.Set("MAG", std::to_string(1 + item % 3));
      lines.Set("INDEKS", "T" + Number(item, 7));
      lines.Set("ODB", odb);
      lines.SetNumber("ILOSC", qty);
      lines.SetNumber("CENA", cena);
      lines.SetNumber("WARTOSC", runtime::NEWROUND(qty * cena, 2));
      lines.Add();
      // Sums the unrounded products, so the header's rounded NETTO can differ by cents from the
      // sum of the rounded line values.
      net += qty * cena;
    }
    lines_left -= n_lines;
    headers.Set("RD", kinds[k]);
    headers.Set("NRD", nrd);
    headers.Set("DATA", date);
    headers.Set("R_P", direction[k]);
    headers.Set("S_Z", klass[k]);
    headers.Set("ODB", odb);
    headers.Set("ODBIORC1", "Odbiorca " + odb);
    headers.Set("KTO", "O");
    headers.SetNumber("NETTO", runtime::NEWROUND(net, 2));
    headers.Add();
    // The check short-circuits, so invoices are only counted while packages remain.
    if (packages_left > 0 && std::string(kinds[k]) == "FV " && ++invoices % every == 0) {
      // Turns packages_left into a distinct time of day, e.g. 3725 gives 01:02:05. The day becomes
      // 1 + packages_left/86400, which is day 1 below 86400 packages.
      const std::string czas = Number(packages_left / 3600 % 24, 2) + ":" + Number(packages_left / 60 % 60, 2) +
                               ":" + Number(packages_left % 60, 2);
      const std::string r_data = std::to_string(o.year) + mm + Number(1 + packages_left / 86400, 2);
      // Side 0 is the invoice's open settlement with net in OBWN. Side 1 is a KO compensation
      // numbered by packages_left, with the same amount in OBMA and MAG "0".
      for (int side = 0; side < 2; ++side) {
        matches.Set("R_DATA", r_data);
        matches.Set("R_CZAS", czas);
        matches.Set("RD", side == 0 ? "FV " : "KO ");
        matches.Set("NRD", side == 0 ? nrd : Number(packages_left, 8));
        matches.Set("DATA", date);
        matches.Set("KTO", "O");
        matches.Set("ODB", odb);
        matches.SetNumber(side == 0 ? "OBWN" : "OBMA", runtime::NEWROUND(net, 2));
        matches.SetNumber(side == 0 ? "OBMA" : "OBWN", 0);
        if (side == 1) matches.Set("MAG", "0");
        matches.Add();
      }
      --packages_left;
    }
  }
  // Each Finish fixes its table's record count. The first failure is returned.
  if (Status s = headers.Finish(); !s.ok()) return s;
  if (Status s = matches.Finish(); !s.ok()) return s;
  return lines.Finish();
}

}  // namespace serwis::sample
