/*
 * Builds the bakery folders that the production scenarios run against, on top of a posting folder.
 * The constructor creates the folder and turns the production module on. Prepare then writes the
 * document kinds, the stock, one customer, the products, the norms and the period's documents, and
 * rebuilds the indexes with a "3" run, so tables are always read back after the rebuild. The free
 * functions make single rows whose fields line up with these tables.
 */
#include "scenario/production_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace serwis::scenario {

namespace fs = std::filesystem;

namespace {
// Two kinds with their number counters: FV (5) for sales, PW (0) for receipts; the trailing space
// in "PW " is part of the code compared elsewhere.
Records Kinds() {
  return {{{"RD", "FV "}, {"OPIS", "FAKTURA VAT"}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}, {"NRD", "5"}},
          {{"RD", "PW "}, {"OPIS", "PRZYJECIE"}, {"R_P", "P"}, {"S_Z", "D"}, {"KTO", "F"}, {"NRD", "0"}}};
}
}  // namespace

ProductionFolder::ProductionFolder(const std::string& tag) : f_(tag) { f_.dir().Write("HURT_RTP.TXT", ""); }

// The field layout is read from the file it replaces, so the table must already exist in the
// folder.
void ProductionFolder::Write(const std::string& table, const Records& records) {
  WriteTable(P(table), ReadFields(P(table)), records);
}

void ProductionFolder::Prepare(const Records& items, const Records& products, const Records& norms,
                               const Records& headers, const Records& lines) {
  f_.Prepare(Kinds(), items, {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}}}, headers);
  Write("wyr.dbf", products);
  Write("nor.dbf", norms);
  Write("24/11/dow.dbf", lines);
  // The tables just written have no fresh indexes until this "3" run; a nonzero exit throws,
  // carrying the screen.
  const RunResult r = RunProgram(f_.dir(), {"3"});
  if (r.exit_code != 0) throw std::runtime_error("rebuild failed: " + r.screen);
}

void ProductionFolder::ClosedMonth(const std::string& folder, const Records& headers, const Records& lines) {
  fs::create_directories(P(folder));
  // The closed month's tables take the open month 24/11's layouts, so that month must exist first.
  WriteTable(P(folder + "/dowod.dbf"), ReadFields(P("24/11/dowod.dbf")), headers);
  WriteTable(P(folder + "/dow.dbf"), ReadFields(P("24/11/dow.dbf")), lines);
}

Record ProductionFolder::Product(const std::string& indeks) const {
  for (const Record& r : Table("wyr.dbf"))
    if (r.at("INDEKS") == indeks) return r;
  // Reports a test failure and returns an empty record, so callers' Num/at lookups on it still
  // run.
  ADD_FAILURE() << "no product " << indeks;
  return {};
}

Record StockItem(const std::string& indeks, const std::string& qty, const std::string& cost,
                 const std::string& price, const std::string& cena_pz) {
  return {{"MAG", "1"},    {"INDEKS", indeks}, {"NAZWA", "Towar " + indeks}, {"JM", "szt"}, {"ILOSC", qty},
          {"CENA0", cost}, {"CENA", price},    {"CENA_PZ", cena_pz},        {"PODATEK0", "23"}};
}

Record ProductRow(const std::string& indeks, const std::string& batch, const std::string& price) {
  return {{"MAG", "1"},        {"INDEKS", indeks}, {"NAZWA", "Wyrob " + indeks},
          {"JM", "szt"},       {"IL_JM", batch},   {"CENA", price}};
}

Record NormRow(const std::string& product, const std::string& material, const std::string& norma) {
  return {{"MAG", "1"},   {"INDEKS", product}, {"MAGS", "1"},          {"INDEKSS", material},
          {"JMS", "kg"}, {"NORMA", norma},    {"NAZWAS", "Surowiec " + material}};
}

Record SaleHeader(const std::string& nrd, const std::string& date, const std::string& rd) {
  // R_P and S_Z follow the kind: "PW " gives P/D, any other kind R/S.
  return {{"RD", rd}, {"NRD", nrd}, {"DATA", date}, {"MAG", "1"}, {"R_P", rd == "PW " ? "P" : "R"},
          {"S_Z", rd == "PW " ? "D" : "S"}, {"ODB", "K001"}};
}

Record SaleLine(const std::string& nrd, const std::string& lp, const std::string& indeks, const std::string& qty,
                const std::string& value, const std::string& vat, const std::string& date, const std::string& rd) {
  return {{"RD", rd},          {"NRD", nrd},      {"LP", lp},       {"MAG", "1"},       {"INDEKS", indeks},
          {"ILOSC", qty},      {"WARTOSC", value}, {"PODATEK", vat}, {"NB", "N"},        {"DATA", date},
          {"R_P", rd == "PW " ? "P" : "R"}, {"S_Z", rd == "PW " ? "D" : "S"}, {"PODATEK0", "23"}};
}

}  // namespace serwis::scenario
