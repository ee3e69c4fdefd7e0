// The program started on data folders made here: first run, sign-in slots,
// layout upgrades, the merge under argument "3", the period argument and the
// optional fields chosen by marker files. The files are checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"
#include "scenario/terminal_helpers.h"
#include "store/mem_file.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

bool HasField(const fs::path& table, const std::string& name) {
  for (const auto& f : ReadFields(table))
    if (f.name == name) return true;
  return false;
}

std::string SlotsOf(const DataFolder& dir) { return ReadRecords(dir.path() / "firma.dbf").at(0).at("ST"); }

// A folder after one ordinary first run: the firm of 11.24 and its store.
class StartedFolder : public ::testing::Test {
 protected:
  StartedFolder() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    const RunResult first = RunProgram(dir_, {});
    ASSERT_EQ(first.exit_code, 0) << first.screen;
  }
  fs::path P(const std::string& name) const { return dir_.path() / name; }
  // Marks slots as taken by programs that are still working or ended badly.
  void SetSlots(const std::string& taken) {
    std::string slots = SlotsOf(dir_);
    for (size_t i = 0; i < taken.size(); ++i) slots[i] = taken[i];
    PutFirst(P("firma.dbf"), "ST", slots);
  }

  DataFolder dir_;
};

TEST(FirstRun, EmptyFolderGetsFirmStoreSettingsAndAFreedSlot) {
  DataFolder dir("first_run");
  const RunResult run = RunProgram(dir, {}, "serwis", "", "2024-11-15");
  ASSERT_EQ(run.exit_code, 0) << run.screen;
  const auto firm = ReadRecords(dir.path() / "firma.dbf");
  ASSERT_EQ(firm.size(), 1u);
  EXPECT_EQ(firm[0].at("BMR"), "11.24");
  EXPECT_EQ(firm[0].at("FK"), "C:\\FF");
  EXPECT_EQ(firm[0].at("ST"), std::string(30, '0')) << "the slot is freed at sign-out";
  for (const char* file : {"as.dbf", "as.ntx", "as2.ntx", "zo.dbf", "zo.ntx", "zo_nip.ntx", "zd.ntx", "zp.ntx",
                           "zf.ntx", "dow.dbf", "dow1.ntx", "dow2.ntx", "dow3.ntx", "dow_qr1.ntx", "dowod.dbf",
                           "dowod1.ntx", "dowod2.ntx", "fa_N.dbf", "fa_N.ntx", "fa_N_.ntx", "fa_nx.ntx", "slow.ntx",
                           "pk.ntx"})
    EXPECT_TRUE(dir.Exists(std::string("24/11/") + file)) << file;
  EXPECT_FALSE(dir.Exists("24/11/dowod3.ntx")) << "only with KELNER.TXT";
  EXPECT_TRUE(dir.Exists("zn.ntx"));
  EXPECT_EQ(ReadRecords(dir.path() / "24/11/pk.dbf").size(), 1u) << "the chart of accounts is never empty";
  // Settings: the defaults, with the VAT rates filled in.
  std::map<std::string, std::string> saved;
  for (const auto& r : store::DecodeMemFile(dir.Read("parametr.mem")))
    if (r.value.is_char()) saved[r.name] = r.value.str();
  EXPECT_EQ(saved["J_PTUA"] + "/" + saved["J_PTUB"] + "/" + saved["J_PTUC"] + "/" + saved["J_PTUD"] + "/" +
                saved["J_PTUE"] + "/" + saved["J_PTUF"] + "/" + saved["J_PTUZ"],
            "23/ 8/ 0/ 5/ 0/ 0/ZW");
  EXPECT_EQ(saved["J_WAL"], "EUR");
  EXPECT_EQ(saved["J_I3"], "2");
  EXPECT_EQ(saved["J_KSG"], "C:\\VAT" + std::string(19, ' '));
  EXPECT_TRUE(dir.Exists("parametr.txt"));
  EXPECT_EQ(store::DecodeMemFile(dir.Read("parametr.txt")).size(),
            store::DecodeMemFile(dir.Read("parametr.mem")).size() + 3)
      << "the copy holds every J_ setting, J_NODB1 and the jobs' J_FVZMIENI and J_WZ_PRZEN too";
  EXPECT_FALSE(dir.Exists("bledy.txt"));
  EXPECT_FALSE(dir.Exists("xxx.dbf"));
}

TEST_F(StartedFolder, StationBesideOthersTakesTheFirstFreeSlotAndGivesItBack) {
  struct Case {
    std::string taken;
    std::string buffer;  // the station's document buffer names its slot
  };
  for (const Case& c : {Case{"?", "rob/d02.dbf"}, Case{"??", "rob/d03.dbf"}, Case{"?0?", "rob/d02.dbf"},
                        Case{"??A", "rob/d04.dbf"}}) {
    SCOPED_TRACE(c.taken);
    fs::remove_all(P("rob"));
    SetSlots(c.taken + std::string(30 - c.taken.size(), '0'));
    // Another program keeps the firm table open, so this one is not alone.
    auto other = Hold(P("firma.dbf"), false);
    const RunResult run = RunProgram(dir_, {});
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    EXPECT_TRUE(fs::exists(P(c.buffer))) << run.screen;
    EXPECT_EQ(SlotsOf(dir_), c.taken + std::string(30 - c.taken.size(), '0')) << "own slot freed, others kept";
  }
  EXPECT_FALSE(fs::exists(P("bledy.txt"))) << "nobody was alone";
}

// Programs started together beside a working station: each takes a slot
// under the firm record's lock and gives it back, so the slot string ends as
// it began and every program did its run.
TEST_F(StartedFolder, ProgramsStartedTogetherEachTakeAndGiveBackASlot) {
  SetSlots("?");
  auto other = Hold(P("firma.dbf"), false);
  fs::remove_all(P("rob"));
  std::vector<std::thread> runs;
  std::vector<int> codes(3, -1);
  for (int i = 0; i < 3; ++i) runs.emplace_back([&, i] { codes[size_t(i)] = RunProgram(dir_, {}).exit_code; });
  for (auto& t : runs) t.join();
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(SlotsOf(dir_), "?" + std::string(29, '0'));
  EXPECT_TRUE(fs::exists(P("rob/d02.dbf")));
  EXPECT_FALSE(fs::exists(P("rob/d01.dbf"))) << "slot 1 stays with the working station";
  EXPECT_FALSE(fs::exists(P("bledy.txt")));
}

// Programs working at the same time hold different slots. Each one is kept
// inside its job, the export's options form waiting on its own terminal,
// until every one of them has signed in and opened the store; only then are
// the forms left with Esc and the programs end, giving their slots back.
TEST_F(StartedFolder, ProgramsWorkingAtTheSameTimeHoldDifferentSlots) {
  for (const int count : {2, 3}) {
    SCOPED_TRACE(std::to_string(count) + " programs");
    SetSlots("?" + std::string(29, '0'));
    auto other = Hold(P("firma.dbf"), false);  // a station that keeps working
    fs::remove_all(P("rob"));
    std::vector<std::unique_ptr<TerminalRun>> runs;
    for (int i = 0; i < count; ++i) {
      runs.push_back(std::make_unique<TerminalRun>(dir_, std::vector<std::string>{"REJ_FVKSG"}));
      ASSERT_TRUE(runs.back()->started());
    }
    // Slot 1 stays with the working station; the programs take 2, 3 ...
    const std::string together = std::string(size_t(count) + 1, '?') + std::string(size_t(29 - count), '0');
    auto all_in = [&] {
      if (SlotsOf(dir_) != together) return false;
      for (int station = 2; station <= count + 1; ++station)
        if (!fs::exists(P("rob/d0" + std::to_string(station) + ".dbf"))) return false;
      return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool in = false;
    while (!(in = all_in()) && std::chrono::steady_clock::now() < until) {
      for (auto& run : runs) ASSERT_TRUE(run->Running()) << "ended before the others were in:\n" << run->Output();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(in) << SlotsOf(dir_);
    // Every program is still inside its job while all the slots are taken.
    for (auto& run : runs) EXPECT_TRUE(run->Running());
    EXPECT_FALSE(fs::exists(P("rob/d0" + std::to_string(count + 2) + ".dbf")));
    for (auto& run : runs) run->Type("\x1b");
    for (auto& run : runs) EXPECT_EQ(run->Wait(60), 3) << "the form left with Esc is a refusal\n" << run->Output();
    EXPECT_EQ(SlotsOf(dir_), "?" + std::string(29, '0')) << "every slot given back";
  }
  EXPECT_FALSE(fs::exists(P("bledy.txt")));
  EXPECT_FALSE(fs::exists(P("error.log")));
}

TEST_F(StartedFolder, NoFreeSlotRefusesTheSignIn) {
  SetSlots(std::string(30, '?'));
  auto other = Hold(P("firma.dbf"), false);
  fs::remove_all(P("rob"));
  const RunResult run = RunProgram(dir_, {});
  EXPECT_EQ(run.exit_code, 4) << "the program ends before any job";
  EXPECT_FALSE(fs::exists(P("error.log")));
  EXPECT_NE(dir_.Read("serwis.log").find(" Wszystkie stacje zajete\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(P("rob")));
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '?'));
}

TEST_F(StartedFolder, SlotsLeftTakenAreReportedAndRebuildTheIndexes) {
  SetSlots("?0?");
  fs::remove(P("24/11/dow1.ntx"));  // an index only the rebuild makes again
  const RunResult run = RunProgram(dir_, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.screen.find("?? - zle wyszedl z programu"), std::string::npos) << run.screen;
  const std::string errors = dir_.Read("bledy.txt");
  EXPECT_EQ(errors.substr(0, 12), "15.11.2024, ") << errors;
  EXPECT_NE(errors.find(" ??\r\n"), std::string::npos) << errors;
  EXPECT_TRUE(fs::exists(P("24/11/dow1.ntx")));
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));

  // Without a slot left taken there is no rebuild: the missing index stops
  // the opening, and the station signs out.
  fs::remove(P("24/11/dow1.ntx"));
  const RunResult again = RunProgram(dir_, {});
  EXPECT_EQ(again.exit_code, 4) << "the store was not opened";
  EXPECT_FALSE(fs::exists(P("24/11/dow1.ntx")));
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));
  const std::string still = dir_.Read("bledy.txt");
  EXPECT_EQ(std::count(still.begin(), still.end(), '\n'), 1) << still;
}

TEST_F(StartedFolder, HandHeldExportEndsAfterTheOpeningWithTheSlotFreed) {
  const RunResult run = RunProgram(dir_, {"888"});
  EXPECT_EQ(run.exit_code, 0) << "ended by the opening, no job dispatched";
  EXPECT_FALSE(fs::exists(P("error.log")));
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));
}

TEST_F(StartedFolder, MissingStockIndexHandsTheOpeningToTheRebuild) {
  fs::remove(P("24/11/as.ntx"));
  fs::remove(P("24/11/dow1.ntx"));
  const RunResult run = RunProgram(dir_, {});
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_TRUE(fs::exists(P("24/11/as.ntx")));
  EXPECT_TRUE(fs::exists(P("24/11/dow1.ntx")));
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));
}

TEST_F(StartedFolder, AJobThatFailsLeavesItsSlotForTheNextLoneStation) {
  std::ofstream(P("t9_rap2.exe")).put('x');  // selects a job this program does not hold
  const RunResult run = RunProgram(dir_, {});
  fs::remove(P("t9_rap2.exe"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(SlotsOf(dir_), "?" + std::string(29, '0'));
  const RunResult next = RunProgram(dir_, {});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_NE(dir_.Read("bledy.txt").find(" ?\r\n"), std::string::npos);
}

// Customers with an old narrow NRBO: the station alone widens it keeping
// every record; beside another station the table is left as it is.
TEST_F(StartedFolder, NarrowCustomerAccountIsWidenedOnlyWhenAlone) {
  auto fields = ReadFields(P("24/11/zo.dbf"));
  for (auto& f : fields)
    if (f.name == "NRBO") f.width = 30;
  const std::vector<Record> customers = {{{"ODB", "K1"}, {"NRBO", "12 1020 0000 0000"}},
                                         {{"ODB", "K2"}, {"NRBO", "99"}},
                                         {{"ODB", "K3"}}};
  WriteTable(P("24/11/zo.dbf"), fields, customers);
  {
    auto other = Hold(P("firma.dbf"), false);
    SetSlots("?");
    ASSERT_EQ(RunProgram(dir_, {}).exit_code, 0);
    EXPECT_EQ(WidthOf(P("24/11/zo.dbf"), "NRBO"), 30);
  }
  SetSlots("0");
  ASSERT_EQ(RunProgram(dir_, {}).exit_code, 0);
  EXPECT_EQ(WidthOf(P("24/11/zo.dbf"), "NRBO"), 40);
  const auto after = ReadRecords(P("24/11/zo.dbf"));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].at("ODB"), "K1");
  EXPECT_EQ(after[0].at("NRBO"), "12 1020 0000 0000");
  EXPECT_EQ(after[2].at("ODB"), "K3");
  EXPECT_FALSE(fs::exists(P("xxx.dbf")));
}

TEST_F(StartedFolder, ArgumentThreeMergesStockAndContractorsOnce) {
  const auto stock_fields = ReadFields(P("24/11/as.dbf"));
  WriteTable(P("24/11/as.dbf"), stock_fields,
             {{{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Pierwszy"}, {"ILOSC", "2"}, {"N_P_I", "10"}},
              {{"MAG", "1"}, {"INDEKS", "B2"}, {"NAZWA", "Drugi"}, {"ILOSC", "7"}},
              {{"MAG", "1"}, {"INDEKS", "A1"}, {"NAZWA", "Dubel"}, {"ILOSC", "3"}, {"N_P_I", "5"}}});
  const auto zd_fields = ReadFields(P("24/11/zd.dbf"));
  WriteTable(P("24/11/zd.dbf"), zd_fields, {{{"ODB", "D1"}}});
  WriteTable(P("24/11/zd_2.dbf"), zd_fields, {{{"ODB", "D2"}}});

  const RunResult run = RunProgram(dir_, {"3"});
  EXPECT_EQ(run.exit_code, 0) << "the rebuild done, the run ends as a job does";
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0')) << "signed out";
  EXPECT_FALSE(fs::exists(P("error.log")));
  const auto stock = ReadRecords(P("24/11/as.dbf"));
  ASSERT_EQ(stock.size(), 2u);
  EXPECT_EQ(stock[0].at("INDEKS"), "A1");
  EXPECT_EQ(stock[0].at("NAZWA"), "Pierwszy") << "other fields from the first record of the key";
  EXPECT_EQ(std::stod(stock[0].at("ILOSC")), 5);
  EXPECT_EQ(std::stod(stock[0].at("N_P_I")), 15);
  EXPECT_EQ(std::stod(stock[1].at("ILOSC")), 7);
  EXPECT_EQ(ReadRecords(P("24/11/zd.dbf")).size(), 2u);
  EXPECT_TRUE(fs::exists(P("24/11/zd_2.DB_")));
  // J_I3 becomes "3" for a lone station 1.
  for (const auto& r : store::DecodeMemFile(dir_.Read("parametr.mem")))
    if (r.name == "J_I3") {
      EXPECT_EQ(r.value.str(), "3");
    }

  ASSERT_EQ(RunProgram(dir_, {"3"}).exit_code, 0);
  EXPECT_EQ(ReadRecords(P("24/11/zd.dbf")).size(), 2u) << "the second file is merged once";
  EXPECT_EQ(ReadRecords(P("24/11/as.dbf")).size(), 2u);
}

TEST_F(StartedFolder, PeriodArgumentSwitchesOnlyToAnExistingFolder) {
  // No folder for 09.24: the period stays, the run says so and ends as
  // refused, signed out.
  RunResult run = RunProgram(dir_, {"09.24"});
  EXPECT_EQ(ReadRecords(P("firma.dbf"))[0].at("BMR"), "11.24");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));
  EXPECT_NE(dir_.Read("serwis.log").find(" 09.24 - to jakas pomylka!!!\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(P("error.log")));
  // Month 13 is not a month: refused before start-up.
  fs::create_directories(P("24/13"));
  fs::copy_file(P("24/11/as.dbf"), P("24/13/as.dbf"));
  EXPECT_EQ(RunProgram(dir_, {"13.24"}).exit_code, 2);
  EXPECT_EQ(ReadRecords(P("firma.dbf"))[0].at("BMR"), "11.24");
  // A folder with the stock table: the firm's period follows.
  fs::create_directories(P("24/10"));
  fs::copy_file(P("24/11/as.dbf"), P("24/10/as.dbf"));
  run = RunProgram(dir_, {"10.24"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadRecords(P("firma.dbf"))[0].at("BMR"), "10.24");
  EXPECT_EQ(SlotsOf(dir_), std::string(30, '0'));
}

TEST(MarkerFiles, SelectTheOptionalFieldsOfTheLayouts) {
  struct Case {
    std::string marker;
    std::string table;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"KOD13.TXT", "24/11/as.dbf", "KOD13"},       {"CENA3.TXT", "24/11/as.dbf", "CENA3"},
      {"NR_SERII.TXT", "24/11/dow.dbf", "NR_SERII"}, {"UWAGI.DOW", "24/11/dow.dbf", "UWAGI"},
      {"ADRES.TXT", "24/11/dowod.dbf", "ADRES"},     {"NR_BANKU.TXT", "24/11/dowod.dbf", "NR_BANKU"},
      {"REGION.TXT", "24/11/zo.dbf", "REGION"},      {"GAL1.TXT", "24/11/zo.dbf", "GAL1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    DataFolder plain("marker_plain");
    ASSERT_EQ(RunProgram(plain, {}).exit_code, 0);
    EXPECT_FALSE(HasField(plain.path() / c.table, c.field));
    DataFolder marked("marker_set");
    marked.Write(c.marker, "");
    ASSERT_EQ(RunProgram(marked, {}).exit_code, 0);
    EXPECT_TRUE(HasField(marked.path() / c.table, c.field));
  }
}

TEST(MarkerFiles, MarkerAddedLaterReCreatesTheStockKeepingRecords) {
  DataFolder dir("marker_later");
  ASSERT_EQ(RunProgram(dir, {}).exit_code, 0);
  WriteTable(dir.path() / "24/11/as.dbf", ReadFields(dir.path() / "24/11/as.dbf"),
             {{{"MAG", "1"}, {"INDEKS", "X"}, {"ILOSC", "4"}}});
  dir.Write("KOD13.TXT", "");
  // The rebuild is what re-creates the stock: ask for it with a slot left taken.
  PutFirst(dir.path() / "firma.dbf", "ST", "?" + std::string(29, '0'));
  ASSERT_EQ(RunProgram(dir, {}).exit_code, 0);
  EXPECT_TRUE(HasField(dir.path() / "24/11/as.dbf", "KOD13"));
  const auto stock = ReadRecords(dir.path() / "24/11/as.dbf");
  ASSERT_EQ(stock.size(), 1u);
  EXPECT_EQ(stock[0].at("INDEKS"), "X");
  EXPECT_TRUE(dir.Exists("24/11/as3.ntx")) << "with KOD13 the name order moves to as3";
}

// Tables written by the program read back with an independent dBASE reader.
TEST(IndependentReader, ReadsTheTablesTheProgramWrote) {
  if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbf missing";
  DataFolder dir("python_dbf");
  ASSERT_EQ(RunProgram(dir, {}).exit_code, 0);
  WriteTable(dir.path() / "24/11/zd.dbf", ReadFields(dir.path() / "24/11/zd.dbf"),
             {{{"ODB", "D1"}, {"NODB", "Hurtownia Zachod"}}});
  PutFirst(dir.path() / "firma.dbf", "ST", "?" + std::string(29, '0'));
  ASSERT_EQ(RunProgram(dir, {"3"}).exit_code, 0);  // zd re-created by the program
  const std::string script = dir.path() / "read.py";
  dir.Write("read.py",
            "import dbf, sys\n"
            "for name in sys.argv[1:]:\n"
            "    t = dbf.Table(name); t.open(dbf.READ_ONLY)\n"
            "    print(name.split('/')[-1], len(t), ','.join(t.field_names[:3]))\n"
            "    for r in t: print('  ' + '|'.join(str(r[f]).strip() for f in t.field_names[:2]))\n"
            "    t.close()\n");
  const std::string out_file = (dir.path() / "read.out").string();
  const std::string command = "cd " + dir.path().string() +
                              " && /usr/bin/python3 read.py firma.dbf 24/11/zd.dbf 24/11/as.dbf > " + out_file;
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string out = dir.Read("read.out");
  EXPECT_NE(out.find("firma.dbf 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("zd.dbf 1 odb,"), std::string::npos) << out;
  EXPECT_NE(out.find("  D1|Hurtownia Zachod"), std::string::npos) << out;
  EXPECT_NE(out.find("as.dbf 0 mag,indeks,nazwa"), std::string::npos) << out;

  // The index the program wrote, walked by a reader written here from the
  // published page layout alone: header, then pages of slot offsets and
  // items (child page, record number, key), in-order through the B-tree.
  dir.Write("read_ntx.py",
            "import struct, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "sig, counter, root, free, item, ksize = struct.unpack_from('<HHIIHH', data, 0)\n"
            "expr = data[22:278].split(b'\\0')[0].decode()\n"
            "out = []\n"
            "def walk(page):\n"
            "    p = data[page:page + 1024]\n"
            "    n = struct.unpack_from('<H', p, 0)[0]\n"
            "    for i in range(n + 1):\n"
            "        off = struct.unpack_from('<H', p, 2 + 2 * i)[0]\n"
            "        child, rec = struct.unpack_from('<II', p, off)\n"
            "        if child: walk(child)\n"
            "        if i < n: out.append((p[off + 8:off + 8 + ksize].decode('cp852'), rec))\n"
            "walk(root)\n"
            "print('expr', expr, 'keysize', ksize)\n"
            "for k, r in out: print('key', repr(k), r)\n"
            "print('sorted', [k for k, r in out] == sorted(k for k, r in out))\n");
  const std::string ntx_out = (dir.path() / "ntx.out").string();
  const std::string ntx_command = "cd " + dir.path().string() +
                                  " && /usr/bin/python3 read_ntx.py 24/11/zd.ntx > " + ntx_out;
  ASSERT_EQ(std::system(ntx_command.c_str()), 0);
  const std::string ntx = dir.Read("ntx.out");
  EXPECT_NE(ntx.find("expr odb keysize 8"), std::string::npos) << ntx;
  EXPECT_NE(ntx.find("key 'D1      ' 1"), std::string::npos) << ntx;
  EXPECT_NE(ntx.find("sorted True"), std::string::npos) << ntx;
}

}  // namespace
}  // namespace serwis::scenario
