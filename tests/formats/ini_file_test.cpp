/*
 * Tests the INI reader and writer. Parse turns CR-ended text into a tree of comment, key and
 * section entries. A TIniFile opened on a name in the current folder, here the TempFolder, answers
 * reads and applies writes and deletes in memory, and rewrites the file only on UpdateFile. The
 * tests pin parsing quirks (kept blanks, split at the first "=", CR as the line end),
 * case-insensitive matching that keeps the first spelling, the exact layout of a rewritten file,
 * and that a failed save leaves the old file in place with nothing beside it.
 */
#include "formats/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/fault_file_system.h"
#include "runtime/conversions.h"
#include "support/temp_folder.h"

namespace serwis::formats {
namespace {

using testing::TempFolder;

// Blank and whitespace-only lines make no entries, so the top level holds five: the comment,
// Loose, and three sections. Each key after a header goes into that section's entries until the
// next header.
TEST(IniParse, SectionsCommentsKeysAndBlanks) {
  const std::string text =
      ";top comment\r\n"
      "Loose=1\r\n"
      "\r\n"
      "   \r\n"
      "[Stacja1]\r\n"
      "PrinterName = HP\r\n"
      ";inner\r\n"
      "NoValue\r\n"
      "Path=C:\\a=b\r\n"
      "[Open\r\n"
      "[Two]x]\r\n";
  const auto top = TIniFile::Parse(text);
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[0].type, IniEntry::Type::kComment);
  EXPECT_EQ(top[0].value, ";top comment");
  EXPECT_EQ(top[1].name, "Loose");
  EXPECT_EQ(top[1].value, "1");
  EXPECT_EQ(top[2].type, IniEntry::Type::kSection);
  EXPECT_EQ(top[2].name, "Stacja1");
  // The four inner entries are PrinterName, the ";inner" comment, NoValue and Path.
  ASSERT_EQ(top[2].entries.size(), 4u);
  EXPECT_EQ(top[2].entries[0].name, "PrinterName ");  // blanks are kept
  EXPECT_EQ(top[2].entries[0].value, " HP");
  EXPECT_EQ(top[2].entries[1].type, IniEntry::Type::kComment);
  EXPECT_EQ(top[2].entries[2].name, "NoValue");
  EXPECT_EQ(top[2].entries[2].value, "");
  EXPECT_EQ(top[2].entries[3].name, "Path");  // split at the first "="
  EXPECT_EQ(top[2].entries[3].value, "C:\\a=b");
  EXPECT_EQ(top[3].name, "Open");  // no "]": the rest of the line
  EXPECT_EQ(top[4].name, "Two");   // up to the first "]"
}

TEST(IniParse, LineEndRules) {
  // LF-only: one unterminated line, nothing read.
  EXPECT_TRUE(TIniFile::Parse("[System]\nPrinterName=HP\n").empty());
  // Text after the last CR is not read.
  auto top = TIniFile::Parse("[System]\r\nA=1\r\nB=2");
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].entries.size(), 1u);
  EXPECT_EQ(top[0].entries[0].name, "A");
  // LF bytes inside a line vanish; bare CR splits lines.
  top = TIniFile::Parse("Ke\ny=v\rX=1\r");
  // The LF is dropped, which joins "Ke" and "y" into the key "Key", and each bare CR ends one of
  // the two lines.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "Key");
  EXPECT_EQ(top[1].name, "X");
}

TEST(IniParse, LinesAcrossBlockBoundaries) {
  // A line straddling the 256-byte block edge is carried over whole.
  std::string text = "[S]\r\n";
  // After the 5-byte "[S]\r\n", this 254-byte line covers bytes 5 to 258, so it starts in the
  // first 256-byte block and ends in the second.
  text += "K=" + std::string(250, 'v') + "\r\n";  // ends past byte 256
  text += "L=" + std::string(300, 'w') + "\r\n";  // longer than a block
  const auto top = TIniFile::Parse(text);
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].entries.size(), 2u);
  EXPECT_EQ(top[0].entries[0].value, std::string(250, 'v'));
  EXPECT_EQ(top[0].entries[1].value, std::string(300, 'w'));
}

// Constructing on a missing name creates the empty file at once, before any UpdateFile, and reads
// then return their defaults.
TEST(IniFile, MissingFileIsCreatedEmpty) {
  TempFolder dir;
  TIniFile ini("velno.ini");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "velno.ini"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.ReadString("System", "PrinterName", "def"), "def");
}

// TINIFILE_X reports each refusal as one line on the given stream. An empty filename returns
// nullptr, and a write with an empty key adds nothing to the contents.
TEST(IniFile, EmptyNameAndEmptyKeyAreRefused) {
  TempFolder dir;
  std::ostringstream err;
  EXPECT_EQ(TINIFILE_X("", &err), nullptr);
  EXPECT_EQ(err.str(), "No filename passed to TIniFILE_X():New()\n");

  err.str("");
  auto ini = TINIFILE_X("a.ini", &err);
  ASSERT_NE(ini, nullptr);
  ini->WriteString("S", "", "x");
  EXPECT_EQ(err.str(), "Must specify an identifier\n");
  EXPECT_TRUE(ini->Contents().empty());
}

// Sections and keys are looked up ignoring case. A write to an existing section or key keeps the
// stored spelling, so only the new key PRINTERTYPE brings its own spelling, and it is appended
// after PrinterName.
TEST(IniFile, SectionNamesIgnoreCaseAndKeepTheFirstSpelling) {
  TempFolder dir;
  dir.Write("velno.ini", "[Stacja1]\r\nPrinterName=HP\r\n");
  TIniFile ini("velno.ini");
  EXPECT_EQ(ini.ReadString("STACJA1", "printername", ""), "HP");
  ini.WriteString("STACJA1", "PRINTERTYPE", "WIN32");
  ini.WriteString("stacja1", "printerNAME", "Epson");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Stacja1"});
  EXPECT_EQ(ini.ReadSection("Stacja1"),
            (std::vector<std::string>{"PrinterName", "PRINTERTYPE"}));
  EXPECT_EQ(ini.ReadString("Stacja1", "PrinterName", ""), "Epson");
}

// Keys match with the blanks Parse kept, so "PrinterName" misses. Only the name with its trailing
// blank finds the value, and the value still has its leading blank.
TEST(IniFile, BlanksAroundEqualsAreKept) {
  TempFolder dir;
  dir.Write("velno.ini", "[System]\r\nPrinterName = HP\r\n");
  TIniFile ini("velno.ini");
  EXPECT_EQ(ini.ReadString("System", "PrinterName", "none"), "none");
  EXPECT_EQ(ini.ReadString("System", "PrinterName ", "none"), " HP");
}

// Numbers are stored without trailing zeros and dates as eight digits, year, month and day.
// ReadNumber uses the leading numeric part, so "12ab" reads as 12. Missing keys fall back to the
// given default for every type.
TEST(IniFile, TypedValues) {
  TempFolder dir;
  TIniFile ini("t.ini");
  ini.WriteNumber("N", "Port", 8001);
  ini.WriteNumber("N", "Rate", -2.5);
  ini.WriteBool("B", "Yes", true);
  ini.WriteBool("B", "No", false);
  ini.WriteString("B", "Upper", ".T.");
  ini.WriteDate("D", "Day", runtime::MakeDate(2024, 2, 29));
  ini.WriteString("N", "Trailing", "12ab");

  EXPECT_EQ(ini.ReadString("N", "Port", ""), "8001");
  EXPECT_EQ(ini.ReadString("N", "Rate", ""), "-2.5");
  EXPECT_EQ(ini.ReadNumber("N", "Port", 0), 8001);
  EXPECT_EQ(ini.ReadNumber("N", "Trailing", 0), 12);
  EXPECT_EQ(ini.ReadNumber("N", "Missing", 7.25), 7.25);
  EXPECT_TRUE(ini.ReadBool("B", "Yes", false));
  EXPECT_FALSE(ini.ReadBool("B", "No", true));
  EXPECT_FALSE(ini.ReadBool("B", "Upper", true));  // only ".t." exactly
  EXPECT_TRUE(ini.ReadBool("B", "Missing", true));
  EXPECT_EQ(ini.ReadString("D", "Day", ""), "20240229");
  EXPECT_EQ(ini.ReadDate("D", "Day", runtime::Date{}),
            runtime::MakeDate(2024, 2, 29));
  const runtime::Date fallback = runtime::MakeDate(2001, 1, 1);
  EXPECT_EQ(ini.ReadDate("D", "None", fallback), fallback);
}

// DeleteKey on a missing key or section leaves the rendered contents identical. Matching ignores
// case, and EraseSection removes only the first matching section, so the later [s] survives and
// then answers reads for "S". The empty name addresses the keys before the first section.
TEST(IniFile, DeleteAndErase) {
  TempFolder dir;
  dir.Write("x.ini",
            "A=1\r\nB=2\r\n[S]\r\nK=1\r\n;c\r\nL=2\r\n[T]\r\nM=3\r\n[s]\r\nN=4\r\n");
  TIniFile ini("x.ini");
  const auto before = TIniFile::Render(ini.Contents());
  ini.DeleteKey("S", "nope");
  ini.DeleteKey("Nope", "K");
  EXPECT_EQ(TIniFile::Render(ini.Contents()), before);

  ini.DeleteKey("s", "k");
  EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"L"});

  ini.EraseSection("S");  // the first of the two spellings only
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"T", "s"}));
  EXPECT_EQ(ini.ReadString("S", "N", ""), "4");

  ini.EraseSection("");  // keys outside sections
  EXPECT_TRUE(ini.ReadSection("").empty());
  EXPECT_EQ(ini.ReadSections().size(), 2u);
}

// UpdateFile writes from the parsed tree, not the original text. Blank lines are dropped, keys
// written to the empty section go to the very front, new keys go at the end of their section, and
// every section, new ones included, is followed by one empty line. Top-level entries get none.
TEST(IniFile, RoundTripRewritesInTheFixedLayout) {
  TempFolder dir;
  dir.Write("velno.ini",
            "; stations\r\n"
            "Version=3\r\n"
            "\r\n"
            "[System]\r\n"
            "PrinterName=LPT1\r\n"
            "\r\n"
            "\r\n"
            "[KASA1]\r\n"
            "; till\r\n"
            "PrinterType = WIN32\r\n"
            "[kasa2]\r\n"
            "Com1IpPort=8001\r\n");
  {
    TIniFile ini("velno.ini");
    ini.WriteString("", "Added", "yes");       // goes to the very front
    ini.WriteString("Kasa1", "DF_IpAddr", "10.0.0.1");
    ini.WriteString("New", "Mode", "T");       // new section at the end
    ASSERT_TRUE(ini.UpdateFile().ok());
  }
  const std::string expected =
      "Added=yes\r\n"
      "; stations\r\n"
      "Version=3\r\n"
      "[System]\r\n"
      "PrinterName=LPT1\r\n"
      "\r\n"
      "[KASA1]\r\n"
      "; till\r\n"
      "PrinterType = WIN32\r\n"
      "DF_IpAddr=10.0.0.1\r\n"
      "\r\n"
      "[kasa2]\r\n"
      "Com1IpPort=8001\r\n"
      "\r\n"
      "[New]\r\n"
      "Mode=T\r\n"
      "\r\n";
  EXPECT_EQ(dir.Read("velno.ini"), expected);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "velno.ini.tmp"));

  // Reading the rewritten file and writing it again changes nothing.
  TIniFile again("velno.ini");
  ASSERT_TRUE(again.UpdateFile().ok());
  EXPECT_EQ(dir.Read("velno.ini"), expected);
}

// The given name is matched against the folder's files ignoring case, and the save goes back to
// the file as it is spelled on disk. No second, lower-case file is made.
TEST(IniFile, FileIsFoundWithoutRegardToCase) {
  TempFolder dir;
  dir.Write("VELNO.INI", "[System]\r\nMode=X\r\n");
  TIniFile ini("velno.ini");
  EXPECT_EQ(ini.ReadString("system", "mode", ""), "X");
  ini.WriteString("System", "Mode", "Y");
  ASSERT_TRUE(ini.UpdateFile().ok());
  EXPECT_EQ(dir.Read("VELNO.INI"), "[System]\r\nMode=Y\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "velno.ini"));
}

// Each FaultPlan targets paths with ".ini" and, going by its label, breaks one step of the save:
// free space, the write itself, a short write, the sync or the rename.
TEST(IniFile, SaveOnAFailingDiskKeepsTheOldFileAndSaysSo) {
  struct Fault {
    const char* what;
    platform::FaultPlan plan;
  };
  const Fault faults[] = {
      {"no space at all", {".ini", 0, 0, 0, false, false}},
      {"disk full half-way", {".ini", 0, 0, 20, false, false}},
      {"write fails", {".ini", 1, 0, -1, false, false}},
      {"short write", {".ini", 0, 1, -1, false, false}},
      {"sync fails", {".ini", 0, 0, -1, true, false}},
      {"rename fails", {".ini", 0, 0, -1, false, true}},
  };
  const std::string before = "[System]\r\nPrinterName=LPT1\r\n\r\n";
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    TempFolder dir;
    dir.Write("velno.ini", before);
    TIniFile ini("velno.ini");
    // The new value is longer than the old one, so a save that stopped part-way cannot be mistaken
    // for the old contents.
    ini.WriteString("System", "PrinterName", "a much longer printer name than before");
    runtime::Status saved;
    {
      // The fault layer wraps the host files and is in force only inside this scope. The
      // TempFolder writes before it and the reads after it use the real disk.
      platform::FaultFileSystem faulty(platform::HostFiles(), f.plan);
      platform::ScopedFileSystem use(faulty);
      saved = ini.UpdateFile();
      // A fault count above zero shows the plan really fired, so the failure is not from some
      // other cause.
      EXPECT_GT(faulty.faults(), 0u);
    }
    EXPECT_FALSE(saved.ok());
    // The failure message must name the file being saved.
    EXPECT_NE(saved.message().find("velno.ini"), std::string::npos) << saved.message();
    EXPECT_EQ(dir.Read("velno.ini"), before);
    // Only velno.ini may remain, so any temporary file from the failed save must have been
    // removed.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename(), "velno.ini") << "left behind";
  }
}

}  // namespace
}  // namespace serwis::formats
