/*
 * Checks how DOS-style paths are mapped onto the host file system by to_host_path and the file
 * helpers built on it. Each test makes a TempFolder, which becomes the working folder, so relative
 * DOS paths resolve inside it. Existing components are matched without regard to case, with an
 * exact spelling preferred, while new components keep the program's spelling. Drive letters map
 * through SERWIS_DRIVE_<letter> or a folder under HOME, and lookups see folder changes made
 * between calls. The listing and wildcard tests fix the DOS rules for "*", "?" and the extension.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/temp_folder.h"

namespace serwis::platform {
namespace {

using serwis::testing::ScopedEnv;
using serwis::testing::TempFolder;

TEST(DosPaths, ExistingComponentsAreFoundWithoutRegardToCase) {
  TempFolder tmp;
  tmp.write("ROB/Wydruk01.PRN", "x");
  tmp.write("24/11/AS.DBF", "y");
  // Each case pairs a DOS path with the host path expected relative to the working folder;
  // backslash and slash both separate components, and a leading "." is kept.
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"rob\\wydruk01.prn", "ROB/Wydruk01.PRN"},
      {"ROB\\WYDRUK01.PRN", "ROB/Wydruk01.PRN"},
      {"rob/wydruk01.prn", "ROB/Wydruk01.PRN"},
      {"24\\11\\as.dbf", "24/11/AS.DBF"},
      {".\\rob\\wydruk01.prn", "./ROB/Wydruk01.PRN"},
      // A new file in an existing folder keeps the program's spelling.
      {"rob\\wydruk02.prn", "ROB/wydruk02.prn"},
      // Once a folder is missing, everything below it is new.
      {"nowy\\rob\\x.txt", "nowy/rob/x.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_host_path(c.dos), c.host) << c.dos;
}

// Both files can exist side by side only on a case-sensitive file system, which this test relies
// on.
TEST(DosPaths, ExactSpellingWinsOverOtherCaseVariants) {
  TempFolder tmp;
  tmp.write("firma.dbf", "lower");
  tmp.write("FIRMA.DBF", "upper");
  EXPECT_EQ(to_host_path("FIRMA.DBF"), "FIRMA.DBF");
  EXPECT_EQ(to_host_path("firma.dbf"), "firma.dbf");
  // No exact match: the first in name order ("FIRMA.DBF" < "firma.dbf").
  EXPECT_EQ(to_host_path("Firma.Dbf"), "FIRMA.DBF");
}

// Setting the folder's time back an hour means the time says nothing about changes; the expected
// results require lookups to see every addition and removal anyway.
TEST(DosPaths, LookupSeesFilesAddedAndRemovedAfterEarlierLookups) {
  TempFolder tmp;
  namespace fs = std::filesystem;
  tmp.write("M/A.TXT");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(fs::path(tmp.path()) / "M", old);
  EXPECT_EQ(to_host_path("m\\a.txt"), "M/A.TXT");
  // A missing file in a found folder keeps its typed name under the folder's real spelling "M".
  EXPECT_EQ(to_host_path("m\\b.txt"), "M/b.txt");

  // Entries added or replaced since are found with their new spelling.
  fs::remove(fs::path(tmp.path()) / "M/A.TXT");
  // "a.TxT" takes the place of the removed "A.TXT", so the same DOS name now maps to the new
  // spelling.
  tmp.write("M/a.TxT");
  tmp.write("M/B.Txt");
  EXPECT_EQ(to_host_path("m\\A.TXT"), "M/a.TxT");
  EXPECT_EQ(to_host_path("m\\b.txt"), "M/B.Txt");

  // Even when the folder's time is put back, a removed entry is not returned.
  fs::last_write_time(fs::path(tmp.path()) / "M", old);
  EXPECT_EQ(to_host_path("m\\A.TXT"), "M/a.TxT");
  fs::remove(fs::path(tmp.path()) / "M/a.TxT");
  fs::last_write_time(fs::path(tmp.path()) / "M", old);
  // With the file gone, the name falls back to the program's spelling inside "M".
  EXPECT_EQ(to_host_path("m\\A.TXT"), "M/A.TXT");
  EXPECT_FALSE(file_exists("m\\a.txt"));
}

TEST(DosPaths, DriveLettersMapToTheirFolders) {
  TempFolder tmp;
  tmp.write("dyskc/Vat/plik.txt");
  // The trailing slash in the variable does not appear in the results; "C:" and "C:\\" both give
  // the bare folder.
  ScopedEnv c("SERWIS_DRIVE_C", (tmp.path() + "/dyskc/").c_str());
  EXPECT_EQ(to_host_path("C:\\VAT"), tmp.path() + "/dyskc/Vat");
  EXPECT_EQ(to_host_path("c:\\vat\\PLIK.TXT"), tmp.path() + "/dyskc/Vat/plik.txt");
  EXPECT_EQ(to_host_path("C:"), tmp.path() + "/dyskc");
  EXPECT_EQ(to_host_path("C:\\"), tmp.path() + "/dyskc");
  EXPECT_TRUE(drive_ready('c'));

  // With SERWIS_DRIVE_D unset, drive D falls back to HOME/.serwis/D, which was never created, so
  // it is not ready; drive letters are read without regard to case.
  ScopedEnv home("HOME", tmp.path().c_str());
  ScopedEnv d("SERWIS_DRIVE_D", nullptr);
  EXPECT_EQ(drive_root('d'), tmp.path() + "/.serwis/D");
  EXPECT_EQ(to_host_path("d:\\ksg\\vat_r.txt"), tmp.path() + "/.serwis/D/ksg/vat_r.txt");
  EXPECT_FALSE(drive_ready('D'));
}

TEST(DosPaths, FileHelpersFollowTheMapping) {
  TempFolder tmp;
  tmp.write("ROB/Dane.TXT", "abc");
  EXPECT_TRUE(file_exists("rob\\dane.txt"));
  EXPECT_TRUE(folder_exists("rob"));
  EXPECT_FALSE(folder_exists("rob\\dane.txt"));
  EXPECT_FALSE(file_exists("rob\\brak.txt"));
  EXPECT_FALSE(file_exists(""));

  ASSERT_TRUE(copy_file("rob\\dane.txt", "rob\\kopia.txt").ok());
  EXPECT_EQ(tmp.read("ROB/kopia.txt"), "abc");
  // Both names are mapped first, so the old name matches the file even though it is spelled
  // differently on disk.
  ASSERT_TRUE(rename_file("ROB\\KOPIA.TXT", "rob\\inna.txt").ok());
  EXPECT_EQ(tmp.read("ROB/inna.txt"), "abc");
  EXPECT_FALSE(file_exists("rob\\kopia.txt"));
  ASSERT_TRUE(delete_file("rob\\INNA.txt").ok());
  EXPECT_FALSE(file_exists("rob\\inna.txt"));

  // A second delete, and a copy or rename from a missing source, each return a status that is not
  // ok.
  EXPECT_FALSE(delete_file("rob\\inna.txt").ok());
  EXPECT_FALSE(copy_file("brak.txt", "x.txt").ok());
  EXPECT_FALSE(rename_file("brak.txt", "x.txt").ok());

  ASSERT_TRUE(make_folder("ROB\\Nowy").ok());
  EXPECT_TRUE(folder_exists("rob\\nowy"));
  EXPECT_TRUE(make_folder("rob\\NOWY").ok()) << "existing folder is success";
  // Only one level is created; a missing parent makes the call fail.
  EXPECT_FALSE(make_folder("brak\\pod").ok()) << "parent missing";
}

TEST(DosPaths, ListingFiltersByWildcardAndGivesDates) {
  TempFolder tmp;
  tmp.write("kasa/B.TXT", "12345");
  tmp.write("kasa/a.txt");
  tmp.write("kasa/c.dbf");
  tmp.write("kasa/sub/x.txt");
  auto all = list_folder("KASA");
  // Four entries: three files and the folder "sub", whose own file is not listed.
  ASSERT_EQ(all.size(), 4u);
  auto txt = list_folder("kasa", "*.TXT");
  ASSERT_EQ(txt.size(), 2u);
  // Results are in byte order, so "B.TXT" comes before "a.txt", and the pattern matches without
  // regard to case.
  EXPECT_EQ(txt[0].name, "B.TXT");
  EXPECT_EQ(txt[0].size, 5);
  EXPECT_EQ(txt[1].name, "a.txt");
  EXPECT_FALSE(txt[0].is_folder);
  EXPECT_TRUE(list_folder("kasa", "sub")[0].is_folder);
  EXPECT_TRUE(list_folder("brak").empty());

  DateTime now_dt = now();
  DateTime dt;
  // Only the year is compared, because the file was written moments earlier.
  ASSERT_TRUE(file_date("KASA\\b.txt", &dt));
  EXPECT_EQ(dt.year, now_dt.year);
  EXPECT_EQ(txt[0].modified.year, now_dt.year);
  EXPECT_FALSE(file_date("kasa\\brak.txt", &dt));
}

TEST(DosPaths, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},     {"*.TXT", "kasa.txt", true},
      {"*.TXT", "kasa.txt.bak", false}, {"KASA??.TXT", "kasa01.txt", true},
      {"KASA??.TXT", "kasa1.txt", false}, {"K*A.TXT", "KELNERKA.TXT", true},
      {"AS.*", "AS", true},        {"AS.*", "AS.DBF", true},
      {"AS.*", "ASX.DBF", false},  {"*", "", true},
      {"DATA.RR", "data.rr", true}, {"DATA.RR", "data.rrr", false},
  };
  // The cases set the DOS rules: "*.*" matches a name with no dot, "AS.*" matches "AS", each "?"
  // needs exactly one character, and case is ignored.
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

}  // namespace
}  // namespace serwis::platform
