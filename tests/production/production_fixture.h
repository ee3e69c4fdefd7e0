// A small firm for the production screens, opened in this process the way
// the product browse leaves it: the firm record (area 1), the stock (area 2,
// order 1 on mag+indeks), the products (42), the norms (43) and the
// station's norm copy (13), all real table files in a fresh folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/record_fields.h"
#include "opening/table_steps.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "production/production_support.h"
#include "production/production_tables.h"
#include "production/production_routines.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "support/temp_folder.h"

namespace serwis::production::testing {

using Fields = std::map<std::string, runtime::Value>;

// Each test starts from a reset run state in its own folder with a fixed date, no retry pauses and
// message-window text collected in notices_; a test calls OpenFirm and then fills the tables with
// Item, Product and Norm.
class ProductionScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rob folder holds the station's norm copy, which OpenFirm creates and opens as
    // rob\\nor01.
    std::filesystem::create_directories("rob");
    // The reset comes before any variable is set, so nothing from an earlier test is left in the
    // variables.
    runtime::ResetRunState();
    ::setenv("SERWIS_TODAY", "2024-11-20", 1);
    // A no-op wait lets routines that retry a busy record run at once instead of pausing between
    // tries.
    store::SetRetryWait([](double) {});
    // Every text shown in a message window is added to notices_, which Noticed searches.
    ui::SetMessageWindowLog([this](std::string_view text) { notices_.emplace_back(text); });
    // Variables the production routines read: station number 1, an empty HH and the rate text
    // "23".
    SetVar("STACJA", runtime::Value(1.0));
    SetVar("HH", runtime::Value(""));
    SetVar("J_VAT", runtime::Value("23"));
    RegisterProductionRoutines();
  }
  void TearDown() override {
    // The other station's handles are dropped before the run state is reset, so their locks last
    // exactly as long as the test body.
    held_.clear();
    ::unsetenv("SERWIS_TODAY");
    // The log callback captures this, so it is cleared before the fixture is destroyed.
    ui::SetMessageWindowLog({});
    runtime::ResetRunState();
  }

  // Creates and opens every table; marker files must be written first,
  // because the norm layout depends on them.
  void OpenFirm(const std::string& name = "PIEKARNIA TESTOWA") {
    // A single firm record with its name and two address lines.
    Create("firma", {{"NODB", 'C', 50}, {"NODB1", 'C', 50}, {"MODB", 'C', 30}, {"UODB", 'C', 40}});
    Open(kFirmArea, "firma");
    Append(kFirmArea, {{"NODB", runtime::Value(name)}, {"MODB", runtime::Value("00-950 Warszawa")},
                       {"UODB", runtime::Value("ul. Polna 1")}});
    Create("as", {{"MAG", 'C', 1},      {"INDEKS", 'C', 8},  {"NAZWA", 'C', 30},   {"JM", 'C', 3},
                  {"ILOSC", 'N', 14, 3}, {"CENA0", 'N', 12, 4}, {"CENA", 'N', 12, 2}, {"CENA2", 'N', 12, 2},
                  {"PODATEK0", 'C', 2}, {"OFERTA", 'C', 1}});
    Open(kStockArea, "as");
    // Order 1 of the stock is mag+indeks, so a key is the one-character warehouse followed by the
    // eight-character code, for example "1MAKA   ".
    ASSERT_TRUE(store::IndexOn("mag+indeks", "as1").ok());
    ASSERT_TRUE(TWORZ_WYR());
    ASSERT_TRUE(TWORZ_NOR());
    ASSERT_TRUE(TWORZ_NOR("rob"));
    // The product and norm tables are opened here, after their files are created above.
    ASSERT_TRUE(ProductionTablesOpen());
    Open(kStationNormArea, "rob\\nor01");
    // The station copy is ordered on the same NormKey() expression as the norms, so SeekTo keys
    // work the same way in both areas.
    ASSERT_TRUE(store::IndexOn(NormKey(), "rob\\nor01").ok());
  }

  // Adds a stock record named "Surowiec " plus the code, in kg with tax text "23"; ILOSC is left
  // blank. For example, Item("MAKA", 2, 3) can be sought as "1MAKA   ".
  void Item(const std::string& indeks, double cena0, double cena, double cena2 = 0, const std::string& mag = "1") {
    Append(kStockArea, {{"MAG", runtime::Value(mag)}, {"INDEKS", runtime::Value(indeks)},
                        {"NAZWA", runtime::Value("Surowiec " + indeks)}, {"JM", runtime::Value("kg")},
                        {"CENA0", runtime::Value(cena0)}, {"CENA", runtime::Value(cena)},
                        {"CENA2", runtime::Value(cena2)}, {"PODATEK0", runtime::Value("23")}});
  }
  void Product(const std::string& indeks, const std::string& name, double batch, double cena = 0,
               const std::string& znak = " ") {
    // IL_JM holds the batch size, and ZNAK defaults to a single space.
    Append(kProductArea, {{"MAG", runtime::Value("1")}, {"INDEKS", runtime::Value(indeks)},
                          {"NAZWA", runtime::Value(name)}, {"JM", runtime::Value("szt")},
                          {"IL_JM", runtime::Value(batch)}, {"CENA", runtime::Value(cena)},
                          {"ZNAK", runtime::Value(znak)}});
  }
  void Norm(const std::string& product, const std::string& material, double norma, double cena = 0,
            int area = kNormArea, const std::string& mags = "1") {
    // Writes one norm line: the product's key, the material's warehouse and code, and the quantity
    // NORMA. The area argument lets the same line go into the station copy.
    Append(area, {{"MAG", runtime::Value("1")}, {"INDEKS", runtime::Value(product)},
                  {"MAGS", runtime::Value(mags)}, {"INDEKSS", runtime::Value(material)},
                  {"NAZWAS", runtime::Value("Surowiec " + material)}, {"JMS", runtime::Value("kg")},
                  {"NORMA", runtime::Value(norma)}, {"CENA", runtime::Value(cena)}});
  }

  // Positions an area on the record with the key in its first order.
  void SeekTo(int area, const std::string& key) {
    runtime::Table* t = TableIn(area);
    // Order 1 is set before seeking, so the key always follows that order's expression, whatever
    // order the routines left behind.
    ASSERT_TRUE(t->SetOrder(1).ok());
    ASSERT_TRUE(SeekIn(area, key)) << key;
  }

  // The records of an area in its first order, as field maps.
  std::vector<Fields> Records(int area, const std::vector<std::string>& names) {
    runtime::Table* t = TableIn(area);
    // The record number is kept so that reading the records does not move the pointer the test is
    // checking.
    const uint32_t here = t->RecNo();
    std::vector<Fields> out;
    maintenance::RecordFields r(t);
    // The loop stops at the first failing move or at end of file.
    for (runtime::Status s = t->GoTop(); s.ok() && !t->Eof(); s = t->Skip(1)) {
      Fields f;
      for (const std::string& n : names) f[n] = r.Get(n);
      out.push_back(f);
    }
    // A pointer that was past the last record, at end of file, is not restored.
    if (here <= t->RecCount()) (void)t->GoTo(here);
    return out;
  }

  // Another station holding the lock of the record with the key (first
  // order) of a table file, until the test ends.
  void HoldLock(const std::string& file, int area, const std::string& key) {
    SeekTo(area, key);
    // The lock goes on by record number through a second handle on the same file, as another
    // station would take it.
    const uint32_t recno = TableIn(area)->RecNo();
    std::unique_ptr<store::DbfTable> other;
    ASSERT_TRUE(store::DbfTable::Open(store::init_dbf::TablePath(file), false, &other).ok()) << file;
    ASSERT_TRUE(other->LockRecord(recno).ok());
    // The handle is kept in held_, so the lock lasts until TearDown clears the list.
    held_.push_back(std::move(other));
  }

  // The script supplies the keys that later key reads receive, in order.
  static void Keys(std::string_view script) { ASSERT_TRUE(platform::set_key_script(script).ok()) << script; }
  static std::string Row(int row) { return platform::screen().row_text(row); }
  // Creates an empty file, as the marker files require.
  static void Touch(const std::string& name) { std::ofstream(name) << ""; }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // True when any shown message contains part as a substring.
  bool Noticed(const std::string& part) const {
    for (const std::string& n : notices_)
      if (n.find(part) != std::string::npos) return true;
    return false;
  }

  // The test's own folder, made current for it and removed after it.
  formats::testing::TempFolder folder_;
  std::vector<std::string> notices_;

 private:
  static void Create(const std::string& file, const std::vector<runtime::FieldInfo>& fields) {
    ASSERT_TRUE(store::init_dbf::CreateTable(file, fields).ok()) << file;
  }
  static void Open(int area, const std::string& file) {
    ASSERT_TRUE(store::init_dbf::OpenInArea(area, file, "", false, 1).ok()) << file;
  }
  static void Append(int area, const Fields& fields) {
    runtime::Table* t = TableIn(area);
    ASSERT_TRUE(t->AppendBlank().ok());
    maintenance::RecordFields r(t);
    // Each named field is written into the blank record; fields that are not named stay blank.
    for (const auto& [name, value] : fields) r.Put(name, value);
    // The area is released after each append, before the next record is added.
    ReleaseIn(area);
  }

  // Handles opened by HoldLock, each holding one record lock.
  std::vector<std::unique_ptr<store::DbfTable>> held_;
};

}  // namespace serwis::production::testing
