// The program started in a data folder where files it writes are planted as
// symbolic links leading out of the folder: nothing outside is written or
// created.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scenario/scenario_helpers.h"

namespace serwis::scenario {
namespace {

namespace fs = std::filesystem;

TEST(PlantedLinks, SettingsCopyAndWorkFolderLeadingOutAreNotWrittenThrough) {
  DataFolder dir("planted_links");
  std::string tmpl = (fs::temp_directory_path() / "serwis_outside_XXXXXX").string();
  const fs::path outside = ::mkdtemp(tmpl.data());
  std::ofstream(outside / "passwd") << "secret";
  fs::create_symlink(outside / "passwd", dir.path() / "parametr.txt");
  fs::create_symlink(outside / "bledy.txt", dir.path() / "bledy.txt");
  fs::create_symlink(outside, dir.path() / "rob");

  const RunResult run = RunProgram(dir, {});
  std::ifstream in(outside / "passwd");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
      << "nothing created outside";
  EXPECT_TRUE(fs::is_symlink(dir.path() / "parametr.txt"));
  EXPECT_GE(run.exit_code, 0) << "the run ends by itself";
  fs::remove_all(outside);
}

}  // namespace
}  // namespace serwis::scenario
