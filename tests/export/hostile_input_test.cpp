// The register export run as KSG.EXE on a sample month whose files were
// planted or damaged: an index key naming routines, tables whose record count
// or header length the file does not bear out, a field gone missing and an
// index left behind by a change. Each must stop the run before a register is
// written; none may act on the planted text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "export/job_fixture.h"

namespace serwis::export_ {
namespace {

using testing::JobFolder;
namespace fs = std::filesystem;

constexpr const char* kKeys = "{PGDN}{ESC}";
constexpr const char* kRegister = "C/VAT/VAT_R.TXT";

std::uint32_t Get16(const std::string& b, size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
void Put32(std::string& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Offset of a field within the record, the deletion flag being byte 0.
size_t FieldOffset(const std::string& table, const std::string& name) {
  size_t offset = 1;
  for (size_t at = 32; table[at] != '\x0D'; at += 32) {
    const std::string field(table.c_str() + at);
    const size_t width = table[at + 11] == 'C' ? Get16(table, at + 16) : std::uint8_t(table[at + 16]);
    if (field == name) return offset;
    offset += width;
  }
  ADD_FAILURE() << "no field " << name;
  return 0;
}

void ReplaceKey(std::string& index, const std::string& key) {
  index.replace(22, 256, key + std::string(256 - key.size(), '\0'));
}

// A key expression read from an index file names routines that write files:
// the index is damage, nothing is called, no register is written.
TEST(HostileInput, PlantedIndexKeyIsNeverCalled) {
  const fs::path outside = fs::temp_directory_path() / ("planted_" + std::to_string(::getpid()) + ".txt");
  fs::remove(outside);
  const std::string keys[] = {
      "DTOS(data)+IIF(TWORZ_TXT(\"x\",\"" + outside.string() + "\"),\"A\",\"B\")+s_z+rd+nrd+lp",
      "DTOS(data)+IIF(KOP_TXT(\"/etc/hostname\",\"skopiowany.txt\"),\"A\",\"B\")+s_z+rd+nrd+lp",
      "DTOS(data)+LEFT(SPACE(2000000000),1)+s_z+rd+nrd+lp",
  };
  for (const std::string& key : keys) {
    JobFolder f;
    std::string index = f.Read("24/11/dow2.ntx");
    ASSERT_GT(index.size(), 1024u);
    ReplaceKey(index, key);
    f.Write("24/11/dow2.ntx", index);
    f.Run(kKeys);
    EXPECT_FALSE(fs::exists(outside)) << key;
    EXPECT_FALSE(f.Exists("skopiowany.txt")) << key;
    EXPECT_FALSE(f.Exists(kRegister)) << key;
  }
  fs::remove(outside);
}

// Header record counts the file does not bear out, in either direction: the
// run stops with a non-zero code and a report naming the table and both
// counts; no register is written.
TEST(HostileInput, RecordCountNotBorneOutByTheFileStopsTheRun) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string counts;
  };
  const Case cases[] = {
      {"two records cut off",
       [](std::string& b) {
         b.resize(Get16(b, 8) + (Get32(b, 4) - 2) * Get16(b, 10));
       },
       "counts 18 records, the file holds 16"},
      {"count two below the data", [](std::string& b) { Put32(b, 4, Get32(b, 4) - 2); },
       "counts 16 records, the file holds 18"},
  };
  for (const Case& c : cases) {
    JobFolder f;
    std::string table = f.Read("24/11/dowod.dbf");
    ASSERT_EQ(Get32(table, 4), 18u);
    c.damage(table);
    f.Write("24/11/dowod.dbf", table);
    EXPECT_NE(f.Run(kKeys), 0) << c.what;
    EXPECT_FALSE(f.Exists(kRegister)) << c.what;
    const std::string log = f.Read("error.log");
    EXPECT_NE(log.find("dowod.dbf"), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find(c.counts), std::string::npos) << c.what << ": " << log;
  }
}

// A header length past the field list would read and write every record at
// the wrong place: the firm table is refused and left as it was.
TEST(HostileInput, FirmTableWithAHeaderLengthPastItsFieldsIsLeftAlone) {
  JobFolder f;
  std::string firm = f.Read("firma.dbf");
  const std::uint32_t length = Get16(firm, 8) + 32;
  firm[8] = char(length & 0xFF);
  firm[9] = char(length >> 8);
  firm.resize(std::max<size_t>(firm.size(), length + Get16(firm, 10) + 1), ' ');
  f.Write("firma.dbf", firm);
  EXPECT_NE(f.Run(kKeys), 0);
  EXPECT_EQ(f.Read("firma.dbf"), firm);
  EXPECT_NE(f.Read("error.log").find("header length"), std::string::npos) << f.Read("error.log");
  EXPECT_FALSE(f.Exists(kRegister));
}

// The net amount field renamed: the lines table is out of date, and the
// register is not written with every amount 0.00.
TEST(HostileInput, LinesWithoutTheirAmountFieldAreNotExported) {
  JobFolder f;
  std::string table = f.Read("24/11/dow.dbf");
  for (size_t at = 32; table[at] != '\x0D'; at += 32)
    if (std::string(table.c_str() + at) == "WARTOSC") table[at + 6] = 'X';
  f.Write("24/11/dow.dbf", table);
  f.Run(kKeys);
  EXPECT_FALSE(f.Exists(kRegister));
}

// A line whose date was changed without its index update: the order's seek
// lands on the stale entry, which is reported as damage instead of an empty
// register.
TEST(HostileInput, LineDateChangedWithoutItsIndexGivesNoEmptyRegister) {
  JobFolder f;
  std::string table = f.Read("24/11/dow.dbf");
  const size_t at = Get16(table, 8) + FieldOffset(table, "DATA");
  ASSERT_EQ(table.substr(at, 8), "20241104");
  table.replace(at, 8, "20241231");
  f.Write("24/11/dow.dbf", table);
  f.Run(kKeys);
  EXPECT_FALSE(f.Exists(kRegister)) << f.Read(kRegister).size() << " bytes written";
}

}  // namespace
}  // namespace serwis::export_
