// The real program posts station buffers into a small firm: the numbers,
// lines, headers, items and counters are checked against values worked out
// by hand in the comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/posting_helpers.h"

namespace serwis::scenario {
namespace {

using Records = std::vector<Record>;

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Kinds: FV sale to customers, PZ purchase receipt, MM transfer, KS sales
// correction whose returns go to warehouse 5.
Records Kinds() {
  return {{{"RD", "FV "}, {"OPIS", "FAKTURA VAT"}, {"R_P", "R"}, {"S_Z", "S"}, {"KTO", "O"}, {"NRD", "7"}},
          {{"RD", "PZ "}, {"OPIS", "PRZYJECIE ZEWNETRZNE"}, {"R_P", "P"}, {"S_Z", "Z"}, {"KTO", "D"}, {"NRD", "0"}},
          {{"RD", "MM "}, {"OPIS", "PRZESUNIECIE"}, {"R_P", "M"}, {"S_Z", "D"}, {"KTO", "F"}, {"NRD", "3"}},
          {{"RD", "KS "}, {"OPIS", "KOREKTA SPRZEDAZY MAG=5"}, {"R_P", "K"}, {"S_Z", "S"}, {"KTO", "O"},
           {"NRD", "0"}}};
}

Records Items() {
  return {{{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Towar A1"}, {"JM", "szt"}, {"ILOSC", "10"}, {"CENA0", "5"},
           {"CENA", "8"}, {"CENA2", "9.84"}, {"PODATEK0", "23"}},
          {{"MAG", "1"}, {"INDEKS", "B2"}, {"NAZWA", "Towar B2"}, {"JM", "szt"}, {"ILOSC", "4"}, {"CENA0", "2.5"},
           {"CENA", "4"}, {"CENA2", "4.92"}, {"PODATEK0", "23"}},
          {{"MAG", "2"}, {"INDEKS", "A1"}, {"NAZWA", "Stara nazwa"}, {"JM", "szt"}, {"ILOSC", "-4"}, {"CENA0", "3"},
           {"CENA", "7"}, {"PODATEK0", "23"}}};
}

Records Customers() {
  return {{{"ODB", "K001"}, {"NODB", "Kowalski Jan"}, {"MODB", "Radom"}},
          {{"ODB", "POLSAT1"}, {"NODB", "Polsat Karty"}}};
}

// A carried delivery note keeps number 8 of FV: the counter says 7, so the
// next invoice must skip 8.
Records CarriedHeader() {
  return {{{"RD", "FV "}, {"NRD", "       8"}, {"DATA", "20241101"}, {"R_P", "R"}, {"S_Z", "S"}}};
}

class Posting : public ::testing::Test {
 protected:
  Posting() : f_("post_" + Name()) {}
  void SetUp() override { f_.Prepare(Kinds(), Items(), Customers(), CarriedHeader()); }
  void Post(int expected_exit = 0) {
    const RunResult r = RunProgram(f_.dir(), {"REP_DOW_WITH_D"});
    ASSERT_EQ(r.exit_code, expected_exit) << r.screen << f_.dir().Read("error.log");
  }
  PostingFolder f_;
};

Record Line(const std::string& rd, const std::string& indeks, const std::string& qty, const std::string& price,
            const std::string& vat, const std::string& nb = "N") {
  Record r = BufferLine(rd, "1", indeks, qty, price, "1", nb, vat);
  r["ODB"] = "K001";
  r["SPZ"] = "G";
  return r;
}

// A new invoice and its re-post.
TEST_F(Posting, NewInvoiceThenRepostMovesStockOnce) {
  // 3 x A1 at 8.00 (VAT 5.52) and 2 x B2 at 4.00, basis left blank (VAT 1.84).
  f_.Buffer({Line("FV ", "A1", "3", "8", "5.52"), Line("FV ", "B2", "2", "4", "1.84", "")});
  Post();
  // Counter 7, number 8 taken by the carried note: the invoice is 9.
  const Records headers = f_.Headers("FV ");
  ASSERT_EQ(headers.size(), 2u);
  const Record& h = headers[1];
  EXPECT_EQ(h.at("NRD"), "       9");
  EXPECT_EQ(h.at("DATA"), "20241114");
  EXPECT_EQ(h.at("ODB"), "K001");
  EXPECT_EQ(h.at("NODB"), "Kowalski Jan");  // from the party list
  EXPECT_EQ(h.at("KTO"), "O");
  EXPECT_EQ(h.at("SPZ"), "G");
  // Items have stock, so the costs are the items' 5.00 and 2.50:
  // WARTOSC0 = 3*5 + 2*2.5 = 20; NETTO = 24 + 8 = 32; VAT = 5.52 + 1.84.
  EXPECT_DOUBLE_EQ(Num(h, "WARTOSC0"), 20.0);
  EXPECT_DOUBLE_EQ(Num(h, "NETTO"), 32.0);
  EXPECT_DOUBLE_EQ(Num(h, "VAT"), 7.36);
  for (const Record& k : f_.Period("slow"))
    if (k.at("RD") == "FV") EXPECT_EQ(Num(k, "NRD"), 9);
  const Records lines = f_.DocumentLines("FV ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("LP"), "  1");
  EXPECT_EQ(lines[1].at("LP"), "  2");
  EXPECT_EQ(lines[1].at("NB"), "N") << "a blank basis of a sale line becomes net";
  EXPECT_DOUBLE_EQ(Num(lines[0], "CENA0"), 5.0);
  EXPECT_DOUBLE_EQ(Num(lines[0], "WARTOSC"), 24.0);
  // Stock: A1 10-3 = 7, B2 4-2 = 2; sale tracking from the line date.
  Record a1 = f_.Item("1", "A1");
  EXPECT_DOUBLE_EQ(Num(a1, "ILOSC"), 7);
  EXPECT_DOUBLE_EQ(Num(a1, "B_R_I"), 3);
  EXPECT_DOUBLE_EQ(Num(a1, "B_R_I_SD"), 3);
  EXPECT_DOUBLE_EQ(Num(a1, "ILOSC_SD"), 3);
  EXPECT_EQ(a1.at("DATA_SD"), "20241114");
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "B2"), "ILOSC"), 2);
  EXPECT_TRUE(ReadRecords(f_.P("rob/d01.dbf")).empty()) << "the posted buffer is emptied";
  EXPECT_FALSE(f_.JournalLeft());

  // Posting again by name: the buffer is empty, nothing more is posted.
  Post();
  EXPECT_EQ(f_.Headers("FV ").size(), 2u);
  EXPECT_EQ(f_.DocumentLines("FV ").size(), 2u);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A1"), "ILOSC"), 7);

  // The re-post of invoice 9 with one line of 5 x A1 at 8.00 (VAT 9.20),
  // cost 5 from the line: the old lines' stock comes back first (A1 10,
  // B2 4), then 5 go out; the dropped line 2 is deleted.
  Record again = Line("FV ", "A1", "5", "8", "9.2");
  again["NRD"] = "       9";
  again["CENA0"] = "5";
  f_.Buffer({again});
  Post();
  const Records after = f_.Headers("FV ");
  ASSERT_EQ(after.size(), 2u) << "the header is found again, not appended";
  EXPECT_EQ(after[1].at("ZAP"), "2");
  EXPECT_DOUBLE_EQ(Num(after[1], "NETTO"), 40.0);
  EXPECT_DOUBLE_EQ(Num(after[1], "VAT"), 9.2);
  EXPECT_DOUBLE_EQ(Num(after[1], "WARTOSC0"), 25.0);
  const Records relines = f_.DocumentLines("FV ");
  ASSERT_EQ(relines.size(), 1u);
  EXPECT_DOUBLE_EQ(Num(relines[0], "ILOSC"), 5);
  a1 = f_.Item("1", "A1");
  EXPECT_DOUBLE_EQ(Num(a1, "ILOSC"), 5);
  EXPECT_DOUBLE_EQ(Num(a1, "B_R_I"), 5);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "B2"), "ILOSC"), 4);
  for (const Record& k : f_.Period("slow"))
    if (k.at("RD") == "FV") EXPECT_EQ(Num(k, "NRD"), 9) << "a re-post takes no number";
}

}  // namespace
}  // namespace serwis::scenario

namespace serwis::scenario {
namespace {

// 1200 receipt lines: line numbers "  1".."999", then odometer values that
// keep increasing byte by byte; every line moves the stock once.
TEST_F(Posting, TwelveHundredLinesNumberedInByteOrder) {
  Records lines;
  for (int i = 0; i < 1200; ++i) {
    Record r = BufferLine("PZ ", "1", "A1", "1", "5", "5");
    r["ODB"] = "D001";
    lines.push_back(r);
  }
  f_.Buffer(lines);
  Post();
  const Records dow = f_.DocumentLines("PZ ");
  ASSERT_EQ(dow.size(), 1200u);
  auto lp = [](const Record& r) {  // the stored three characters
    std::string text = r.at("LP");
    text.resize(3, ' ');
    return text;
  };
  EXPECT_EQ(lp(dow[0]), "  1");
  EXPECT_EQ(lp(dow[998]), "999");
  EXPECT_EQ(lp(dow[999]), "99:");
  for (size_t i = 1; i < dow.size(); ++i)
    ASSERT_TRUE(lp(dow[i - 1]) < lp(dow[i]))
        << i << ": " << lp(dow[i - 1]) << " then " << lp(dow[i]);
  // 10 + 1200 received; the last purchase price is the line's.
  const Record a1 = f_.Item("1", "A1");
  EXPECT_DOUBLE_EQ(Num(a1, "ILOSC"), 1210);
  EXPECT_DOUBLE_EQ(Num(a1, "B_P_I"), 1200);
  EXPECT_DOUBLE_EQ(Num(a1, "CENA_PZ"), 5);
  EXPECT_EQ(a1.at("RD_PZ"), "PZ");
  const Records h = f_.Headers("PZ ");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].at("NRD"), "       1");
  EXPECT_DOUBLE_EQ(Num(h[0], "NETTO"), 6000);
}

// A sales correction of kind KS ("MAG=5"): the returned line goes to
// warehouse 5, whose item is created from the line at net prices.
TEST_F(Posting, ReturnGoesToTheForcedWarehouse) {
  Record back = Line("KS ", "A1", "-2", "8", "-3.68");
  back["CENA0"] = "5";
  Record kept = Line("KS ", "B2", "1", "4", "0.92");
  f_.Buffer({back, kept});
  Post();
  const Records lines = f_.DocumentLines("KS ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("MAG"), "5");
  EXPECT_EQ(lines[1].at("MAG"), "1");
  // Net basis: CENA 8.00, CENA2 = round(8 * 1.23, 2) = 9.84; a correction
  // keeps the line's cost 5; the issue of -2 puts 2 into the new item.
  const Record a5 = f_.Item("5", "A1");
  EXPECT_DOUBLE_EQ(Num(a5, "CENA"), 8);
  EXPECT_DOUBLE_EQ(Num(a5, "CENA2"), 9.84);
  EXPECT_DOUBLE_EQ(Num(a5, "CENA0"), 5);
  EXPECT_DOUBLE_EQ(Num(a5, "ILOSC"), 2);
  EXPECT_EQ(a5.at("NAZWA"), "Towar A1");
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A1"), "ILOSC"), 10) << "warehouse 1 keeps its A1";
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "B2"), "ILOSC"), 3);
  // NETTO = -16 + 4 = -12.
  EXPECT_DOUBLE_EQ(Num(f_.Headers("KS ")[0], "NETTO"), -12);
}

// A transfer of 6 x A1 at cost 5 from warehouse 1 into warehouse 2, whose
// A1 stands at -4 at cost 3: (|-4| * 3 + |6| * 5) / (4 + 6) = 4.2.
TEST_F(Posting, TransferIntoNegativeStockAveragesByAbsoluteQuantities) {
  Record move = BufferLine("MM ", "1", "A1", "6", "5", "5", "0");
  move["ODB"] = "2";
  f_.Buffer({move});
  Post();
  const Record target = f_.Item("2", "A1");
  EXPECT_DOUBLE_EQ(Num(target, "CENA0"), 4.2);
  EXPECT_DOUBLE_EQ(Num(target, "ILOSC"), 2);
  EXPECT_DOUBLE_EQ(Num(target, "B_P_I"), 6);
  EXPECT_EQ(target.at("NAZWA"), "Towar A1") << "the source's attributes are copied";
  const Record source = f_.Item("1", "A1");
  EXPECT_DOUBLE_EQ(Num(source, "ILOSC"), 4);
  EXPECT_DOUBLE_EQ(Num(source, "B_R_I"), 6);
  EXPECT_EQ(f_.Headers("MM ")[0].at("NRD"), "       4");
}

// Card sales: a party whose code begins "POL" keeps it; any other is
// booked to "POLKARD ", created in the customers with the buyer's name.
TEST_F(Posting, CardSalesGoToTheCardPartyUnlessItIsACardParty) {
  Record own = Line("FV ", "A1", "1", "8", "1.84");
  own["ODB"] = "POLSAT1";
  own["SPZ"] = "C";
  f_.Buffer({own});
  Post();
  Record other = Line("FV ", "B2", "1", "4", "0.92");
  other["SPZ"] = "C";
  f_.Buffer({other});
  Post();
  const Records h = f_.Headers("FV ");
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1].at("ODB"), "POLSAT1");
  EXPECT_EQ(h[2].at("ODB"), "POLKARD");
  EXPECT_EQ(h[2].at("NODB"), "Kowalski Jan") << "the buyer's name stays on the document";
  bool created = false;
  for (const Record& c : f_.Period("zo"))
    if (c.at("ODB") == "POLKARD") created = c.at("NODB") == "Kowalski Jan";
  EXPECT_TRUE(created);
}

// Sign-out with "AUTO_GG.TXT" and a leftover buffer: the buffer is posted
// once, before the (absent) AUTO_GG would clear it; a second sign-out
// posts nothing more.
TEST_F(Posting, SignOutWithAutoGgPostsTheLeftoverBufferOnce) {
  f_.Buffer({Line("FV ", "A1", "3", "8", "5.52")});
  f_.dir().Write("AUTO_GG.TXT", "");
  for (int run = 0; run < 2; ++run) {
    const RunResult r = RunProgram(f_.dir(), {});
    ASSERT_EQ(r.exit_code, 0) << r.screen;
  }
  EXPECT_EQ(f_.Headers("FV ").size(), 2u);
  EXPECT_EQ(f_.DocumentLines("FV ").size(), 1u);
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A1"), "ILOSC"), 7);
  EXPECT_NE(f_.dir().Read("error.log").find("AUTO_GG"), std::string::npos) << "the missing step is recorded";
}

// A posting that cannot have its kind's counter writes nothing and says so.
TEST_F(Posting, KindMissingFromTheDictionaryIsRefused) {
  f_.Buffer({Line("XX ", "A1", "3", "8", "5.52")});
  Post(3);
  EXPECT_TRUE(f_.Period("dow").empty());
  EXPECT_DOUBLE_EQ(Num(f_.Item("1", "A1"), "ILOSC"), 10);
  EXPECT_EQ(ReadRecords(f_.P("rob/d01.dbf")).size(), 1u) << "the buffer is kept";
  EXPECT_NE(f_.dir().Read("error.log").find("XX"), std::string::npos);
}

}  // namespace
}  // namespace serwis::scenario
