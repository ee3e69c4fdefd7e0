// A small bakery for the production scenarios: the production module on
// ("HURT_RTP.TXT"), products and norms, stock items and documents of the
// period 24\11 (and optionally of the closed month 24\10), the indexes
// rebuilt by a "3" run.
#pragma once

#include <string>
#include <vector>

#include "scenario/posting_helpers.h"

namespace serwis::scenario {

using Records = std::vector<Record>;

class ProductionFolder {
 public:
  explicit ProductionFolder(const std::string& tag);

  PostingFolder& f() { return f_; }
  std::filesystem::path P(const std::string& name) const { return f_.P(name); }

  // Writes the tables, then rebuilds with a "3" run.
  void Prepare(const Records& items, const Records& products, const Records& norms, const Records& headers = {},
               const Records& lines = {});
  // A closed month's document tables (laid out as the open month's).
  void ClosedMonth(const std::string& folder, const Records& headers, const Records& lines);
  void Write(const std::string& table, const Records& records);

  Records Table(const std::string& file) const { return ReadRecords(P(file)); }
  Record Product(const std::string& indeks) const;

 private:
  PostingFolder f_;
};

Record StockItem(const std::string& indeks, const std::string& qty, const std::string& cost,
                 const std::string& price = "0", const std::string& cena_pz = "0");
Record ProductRow(const std::string& indeks, const std::string& batch, const std::string& price = "0");
Record NormRow(const std::string& product, const std::string& material, const std::string& norma);
Record SaleHeader(const std::string& nrd, const std::string& date, const std::string& rd = "FV ");
Record SaleLine(const std::string& nrd, const std::string& lp, const std::string& indeks, const std::string& qty,
                const std::string& value, const std::string& vat, const std::string& date,
                const std::string& rd = "FV ");

}  // namespace serwis::scenario
