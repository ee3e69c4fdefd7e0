// A document-header table whose record count a stop left wrong: the export
// refuses it rather than write a wrong register, and the rebuild ("3") sets
// the count to what the file holds, after which the export runs again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sample/sample_firm.h"
#include "scenario/scenario_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts the last record of a table short, leaving its header's count as it was.
void CutLastRecordShort(const fs::path& table) {
  std::string b = Bytes(table);
  const auto u16 = [&](int i) {
    return int(static_cast<unsigned char>(b[size_t(i)])) | (int(static_cast<unsigned char>(b[size_t(i + 1)])) << 8);
  };
  const int header_length = u16(8), record_length = u16(10);
  const std::uint32_t count = std::uint32_t(u16(4)) | (std::uint32_t(u16(6)) << 16);
  b.resize(size_t(header_length) + size_t(record_length) * (count - 1) + size_t(record_length / 2));
  std::ofstream(table, std::ios::binary | std::ios::trunc) << b;
}

TEST(RecordCountRepairScenario, ExportRefusesUntilTheRebuildRepairsTheCount) {
  DataFolder dir("count_repair");
  sample::SampleOptions options;
  options.folder = dir.path().string();
  ASSERT_TRUE(sample::WriteSampleFirm(options).ok());
  fs::create_directories(dir.path() / "_drive_c");
  CutLastRecordShort(dir.path() / "24" / "11" / "dowod.dbf");

  const RunResult refused = RunProgram(dir, {}, "KSG.EXE", "{PGDN}{ESC}", "2024-12-02");
  EXPECT_NE(refused.exit_code, 0) << refused.screen;
  EXPECT_FALSE(dir.Exists("_drive_c/VAT/VAT_R.TXT")) << "no register from a damaged table";
  EXPECT_NE(dir.Read("error.log").find("dowod.dbf"), std::string::npos) << dir.Read("error.log");

  const RunResult rebuilt = RunProgram(dir, {"3"}, "serwis", "", "2024-12-02");
  EXPECT_EQ(rebuilt.exit_code, 0) << rebuilt.screen;
  EXPECT_NE(dir.Read("serwis.log").find("Poprawiam licznik rekordow w pliku 24\\11\\dowod.dbf"), std::string::npos)
      << dir.Read("serwis.log");
  EXPECT_NE(dir.Read("error.log").find("licznik rekordow 18 -> 17"), std::string::npos) << dir.Read("error.log");

  const RunResult exported = RunProgram(dir, {}, "KSG.EXE", "{PGDN}{ESC}", "2024-12-02");
  EXPECT_EQ(exported.exit_code, 0) << exported.screen;
  EXPECT_TRUE(dir.Exists("_drive_c/VAT/VAT_R.TXT"));
}

}  // namespace
}  // namespace serwis::scenario
