// The product browse DBU_WYROBY run as a job on a small bakery: keys
// scripted, the tables and the last screen read after each run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenario/production_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {

inline bool Starts(const std::string& row, const std::string& prefix) { return row.rfind(prefix, 0) == 0; }

inline std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class ProductScreens : public ::testing::Test {
 protected:
  ProductScreens() : f_("product_screens_" + TestName()) {}

  // Bread (2 kg flour, 0.1 kg yeast), bun (3 kg flour), cake without norms.
  void Bakery() {
    f_.Prepare({StockItem("MAKA", "100", "2", "2.5"), StockItem("DROZDZE", "10", "5", "6"),
                StockItem("SOL", "10", "1", "1.2"), StockItem("CHLEB", "0", "3", "4"),
                StockItem("BULKA", "0", "0", "0"), StockItem("CIASTO", "0", "0", "0")},
               {ProductRow("BULKA", "1", "1"), ProductRow("CHLEB", "1", "8"), ProductRow("CIASTO", "1")},
               {NormRow("CHLEB", "MAKA", "2"), NormRow("CHLEB", "DROZDZE", "0.1"), NormRow("BULKA", "MAKA", "3")});
    // The first opening of the production tables rolls every product up.
    std::filesystem::remove(f_.P("HURT_RTP.AKT"));
  }
  RunResult Run(const std::string& keys, std::vector<std::string> args = {}, int expected_exit = 0) {
    args.insert(args.begin(), "DBU_WYROBY");
    RunResult r = RunProgram(f_.f().dir(), args, "serwis", keys);
    EXPECT_EQ(r.exit_code, expected_exit) << r.screen << f_.f().dir().Read("error.log")
                                          << f_.f().dir().Read("serwis.log");
    return r;
  }
  // The norm lines of a product: material -> NORMA.
  std::map<std::string, double> Norms(const std::string& product) const {
    std::map<std::string, double> by;
    for (const Record& n : f_.Table("nor.dbf"))
      if (n.at("INDEKS") == product) by[n.at("INDEKSS")] += Num(n, "NORMA");
    return by;
  }
  // The screen's 25 rows.
  static std::vector<std::string> Rows(const std::string& screen) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t nl; (nl = screen.find('\n', start)) != std::string::npos; start = nl + 1)
      rows.push_back(screen.substr(start, nl - start));
    rows.push_back(screen.substr(start));
    rows.resize(25);
    return rows;
  }
  ProductionFolder f_;
};

}  // namespace serwis::scenario
