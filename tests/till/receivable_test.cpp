// What ILE_WPLACA records for a document: its value and paid amount by the
// kind of document, the farmer-invoice deduction, what it never records, and
// the contractor's totals it raises.
#include "till/receivable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/conversions.h"
#include "runtime/memory_table.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::till {
namespace {

namespace fs = std::filesystem;
using runtime::MakeDate;
using runtime::Value;

class Receivable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("till_receivable_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    auto& areas = runtime::WorkAreas::Global();
    areas.CloseAll();
    auto kinds = std::make_unique<runtime::MemoryTable>(std::vector<runtime::FieldInfo>{
        {"RD", 'C', 3, 0}, {"OPIS", 'C', 40, 0}, {"R_P", 'C', 1, 0}, {"S_Z", 'C', 1, 0}, {"KTO", 'C', 1, 0}});
    const std::vector<std::vector<Value>> rows = {
        {"SD ", "PARAGONY [RTP]", "R", "S", "O"},   {"PW ", "PRZYJECIE WEWN", "P", "Z", "D"},
        {"PI ", "IMPORT ODWROTNE", "P", "Z", "D"},  {"FR ", "FAKTURA ROLNIK", "P", "Z", "D"},
        {"FX ", "ROLNIK.--- ROLNIK", "P", "Z", "D"}, {"PF ", "PROFORMA", "R", "S", "O"},
        {"PZ ", "PRZYJECIE", "P", "Z", "D"}};
    for (const auto& r : rows) ASSERT_TRUE(kinds->AppendRecord(r).ok());
    runtime::MemoryTable* k = kinds.get();
    ASSERT_TRUE(areas.Open(9, std::move(kinds), "SLOW").ok());
    ASSERT_TRUE(k->SetSeekKey("rd", 9, areas).ok());
    Ledger(true);
    auto& vars = runtime::Variables::Global();
    vars.DeclarePublic("HH", Value("24\\11"));
    vars.DeclarePublic("M_DATA_RR", Value(MakeDate(2001, 1, 1)));
  }
  void TearDown() override {
    runtime::WorkAreas::Global().CloseAll();
    for (const char* v : {"HH", "M_DATA_RR"}) runtime::Variables::Global().Release(v);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void Ledger(bool with_mag) {
    std::vector<runtime::FieldInfo> fields = {{"RD", 'C', 3, 0}, {"NRD", 'C', 8, 0}};
    if (with_mag) fields.push_back({"MAG", 'C', 1, 0});
    ASSERT_TRUE(runtime::WorkAreas::Global()
                    .Open(7, std::make_unique<runtime::MemoryTable>(fields), "FA_N")
                    .ok());
  }
  static void Marker(const char* name) { std::ofstream(name) << ""; }
  static ReceivableDocument Doc(const char* rd, double netto, double vat, double paid,
                                runtime::Date data = MakeDate(2024, 11, 14)) {
    ReceivableDocument d;
    d.rd = rd;
    d.nrd = "       1";
    d.mag = "1";
    d.odb = "K001    ";
    d.spz = "T";
    d.data = data;
    d.netto = netto;
    d.vat = vat;
    d.wartosc = runtime::RoundHalfAway(netto + vat, 2);
    d.paid = paid;
    return d;
  }
  fs::path dir_, old_;
};

TEST_F(Receivable, ValuePaidAndTotalsByKindOfDocument) {
  struct Case {
    const char* what;
    ReceivableDocument doc;
    double value, paid, add_obwn, add_obma;
    int area;
  } cases[] = {
      // A sale: NETTO + VAT, debit the value and credit what was paid.
      {"sale", Doc("SD ", 100, 23, 50), 123, 50, 123, 50, 3},
      // An internal purchase: NETTO before 1 November 2019, a paid amount
      // becomes the value; a purchase debits paid and credits the value.
      {"WEWN before 11.2019", Doc("PW ", 100, 23, 10, MakeDate(2019, 10, 31)), 100, 100, 100, 100, 103},
      {"WEWN from 11.2019", Doc("PW ", 100, 23, 10, MakeDate(2019, 11, 1)), 123, 123, 123, 123, 103},
      {"ODWROTNE unpaid", Doc("PI ", 100, 23, 0), 123, 0, 0, 123, 103},
      // Any other purchase: the memvar value M_WARTOSC.
      {"purchase", Doc("PZ ", 200, 46, 0), 246, 0, 0, 246, 103},
  };
  for (const Case& c : cases) {
    const ReceivablePlan p = PlanReceivable(c.doc, false, "", "", "");
    EXPECT_TRUE(p.record) << c.what;
    EXPECT_DOUBLE_EQ(p.value, c.value) << c.what;
    EXPECT_DOUBLE_EQ(p.paid, c.paid) << c.what;
    EXPECT_DOUBLE_EQ(p.add_obwn, c.add_obwn) << c.what;
    EXPECT_DOUBLE_EQ(p.add_obma, c.add_obma) << c.what;
    EXPECT_EQ(p.area, c.area) << c.what;
  }
}

TEST_F(Receivable, FarmerInvoiceDeduction) {
  // Not enabled (no ROLNIK.RR): no deduction, the credit is the value.
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FR ", 1234.56, 0, 0), false, "", "", "").deduction, 0);
  Marker("ROLNIK.RR");
  ReceivablePlan p = PlanReceivable(Doc("FR ", 1234.56, 0, 0), false, "", "", "");
  EXPECT_DOUBLE_EQ(p.deduction, 1.23);  // 0.001 x 1234.56, to 2 places
  EXPECT_DOUBLE_EQ(p.add_obwn, 0);
  EXPECT_DOUBLE_EQ(p.add_obma, 1233.33);
  // "ROLNIK.---" in the description switches it off.
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FX ", 1234.56, 0, 0), false, "", "", "").deduction, 0);
  // Below 500 on or after the cut-over date M_DATA_RR: none.
  runtime::Variables::Global().Set("M_DATA_RR", Value(MakeDate(2024, 1, 1)));
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FR ", 499, 0, 0), false, "", "", "").deduction, 0);
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FR ", 500, 0, 0), false, "", "", "").deduction, 0.5);
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FR ", 499, 0, 0, MakeDate(2023, 12, 31)), false, "", "", "").deduction,
                   0.5);
  // "ROLNIK.RR0": whole units.
  Marker("ROLNIK.RR0");
  EXPECT_DOUBLE_EQ(PlanReceivable(Doc("FR ", 1634.56, 0, 0), false, "", "", "").deduction, 2);
}

TEST_F(Receivable, WhatIsNeverRecorded) {
  // A pro-forma kind or receiver text: nothing, false.
  ReceivablePlan p = PlanReceivable(Doc("PF ", 100, 23, 0), false, "", "", "");
  EXPECT_FALSE(p.record);
  EXPECT_FALSE(p.result);
  ReceivableDocument proforma = Doc("SD ", 100, 23, 0);
  proforma.odbiorca = "wg PROFORMA 7";
  EXPECT_FALSE(PlanReceivable(proforma, false, "", "", "").record);
  // The card company's call: recorded (table 203) unless "POLKARD.---".
  p = PlanReceivable(Doc("SD ", 100, 23, 0), true, "C", "F", "POLKARD ");
  EXPECT_TRUE(p.record);
  EXPECT_EQ(p.area, 203);
  EXPECT_EQ(p.party, "F");
  EXPECT_EQ(p.kind, "C");
  Marker("POLKARD.---");
  p = PlanReceivable(Doc("SD ", 100, 23, 0), true, "C", "F", "POLKARD ");
  EXPECT_FALSE(p.record);
  EXPECT_TRUE(p.result);
  // No document (kind or number blank): nothing, false.
  ReceivableDocument none = Doc("SD ", 100, 23, 0);
  none.nrd = "        ";
  EXPECT_FALSE(PlanReceivable(none, false, "", "", "").record);
  // A settlements table without MAG: nothing, false.
  runtime::WorkAreas::Global().Close(7);
  Ledger(false);
  p = PlanReceivable(Doc("SD ", 100, 23, 0), false, "", "", "");
  EXPECT_FALSE(p.record);
  EXPECT_FALSE(p.result);
}

TEST_F(Receivable, ForeignCurrencySaleConvertedOnlyWithTheRatesTable) {
  ReceivableDocument d = Doc("SD ", 100, 23, 23);
  d.waluta = "EUR";
  d.kurs = 4.3;
  ReceivablePlan p = PlanReceivable(d, false, "", "", "");
  EXPECT_DOUBLE_EQ(p.add_obwn, 123);
  Marker("WAL.DBF");
  p = PlanReceivable(d, false, "", "", "");
  EXPECT_DOUBLE_EQ(p.add_obwn, 528.9);  // 123 x 4.3
  EXPECT_DOUBLE_EQ(p.add_obma, 98.9);   // 23 x 4.3
  d.kurs = 1;
  EXPECT_DOUBLE_EQ(PlanReceivable(d, false, "", "", "").add_obwn, 123);
}

}  // namespace
}  // namespace serwis::till
