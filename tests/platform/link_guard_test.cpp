// Symbolic links in the data folder: writes and creations through a link
// that leaves the data folder and the drives' folders, or leads nowhere, are
// refused and reported; links that stay inside work as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/temp_folder.h"

namespace serwis::platform {
namespace {

namespace fs = std::filesystem;
using serwis::testing::ScopedEnv;
using serwis::testing::TempFolder;

// Reads the whole file as bytes; a missing file yields an empty string, because the stream simply
// produces nothing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes as the program's writers do: through the mapped path.
bool WriteThrough(const std::string& dos, const std::string& bytes) {
  // Opens with trunc through the mapped path, so a refused name must map somewhere no stream can
  // open; flushing first lets a write error show in the state returned.
  std::ofstream out(to_host_path(dos), std::ios::binary | std::ios::trunc);
  out << bytes;
  out.flush();
  return static_cast<bool>(out);
}

// Each test gets a fresh data folder as its working folder, a drive C folder "dyskc" inside it,
// and a separate temporary folder outside both that holds "passwd", whose content must survive.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "serwis_outside_XXXXXX").string();
    outside_ = ::mkdtemp(tmpl.data());
    std::ofstream(outside_ / "passwd") << "secret";
    fs::create_directories(fs::path(data_.path()) / "dyskc");
    // Records every DOS name the path layer refuses, so the tests can check that each refusal is
    // reported once and in order.
    set_link_refusal_notice([this](const std::string& dos) { told_.push_back(dos); });
  }
  void TearDown() override {
    // Detaches the notice before told_ and the fixture are destroyed.
    set_link_refusal_notice(nullptr);
    fs::remove_all(outside_);
  }
  void Link(const fs::path& target, const std::string& name) {
    // Each link sits in the data folder; a relative target is resolved against the link's own
    // folder.
    fs::create_symlink(target, fs::path(data_.path()) / name);
  }

  TempFolder data_;
  // Declared after data_, because members are built in declaration order and data_'s path must
  // already exist here.
  ScopedEnv drive_{"SERWIS_DRIVE_C", (data_.path() + "/dyskc").c_str()};
  fs::path outside_;
  std::vector<std::string> told_;
};

TEST_F(Links, LinksLeavingTheFoldersOrLeadingNowhereAreRefusedAndReported) {
  Link(outside_ / "passwd", "bledy.txt");
  Link(outside_ / "nowy.log", "DOWOD.LOG");
  Link(outside_, "rob");
  Link("brak_celu.txt", "parametr.txt");  // dangling, even though inside
  const struct {
    const char* dos;
    fs::path must_stay_absent;  // "" when the target exists
  } cases[] = {
      {"bledy.txt", ""},
      {"dowod.log", outside_ / "nowy.log"},
      {"rob\\ddd01.dbf", outside_ / "ddd01.dbf"},
      {"parametr.txt", fs::path(data_.path()) / "brak_celu.txt"},
  };
  for (const auto& c : cases) {
    // A refused name maps below /dev/null/, which is not a folder, so opening or creating anything
    // beneath it fails.
    EXPECT_EQ(to_host_path(c.dos).rfind("/dev/null/", 0), 0u) << c.dos;
    EXPECT_FALSE(WriteThrough(c.dos, "x")) << c.dos;
    EXPECT_FALSE(copy_file("dyskc", c.dos).ok()) << c.dos;
    EXPECT_FALSE(make_folder(c.dos).ok()) << c.dos;
    if (!c.must_stay_absent.empty()) {
      EXPECT_FALSE(fs::exists(c.must_stay_absent)) << c.dos;
    }
  }
  EXPECT_EQ(Slurp(outside_ / "passwd"), "secret");
  // The refused file also reads as absent, so the path is refused for reading, not only for
  // writing.
  EXPECT_FALSE(file_exists("bledy.txt")) << "not read through either";
  // Each case maps its name several times (write, copy, folder), yet the expected list holds each
  // name only once, in case order.
  EXPECT_EQ(told_, (std::vector<std::string>{"bledy.txt", "dowod.log", "rob\\ddd01.dbf", "parametr.txt"}))
      << "each file named once";
}

// A relative link to a file and an absolute link to the drive folder both stay inside, so writes
// reach the real targets and nothing is reported.
TEST_F(Links, LinksStayingInsideTheDataFolderOrADriveAreFollowed) {
  data_.write("rob/prawdziwy.txt", "old");
  Link("rob/prawdziwy.txt", "alias.txt");
  Link(fs::path(data_.path()) / "dyskc", "vat");
  ASSERT_TRUE(WriteThrough("ALIAS.TXT", "new"));
  EXPECT_EQ(data_.read("rob/prawdziwy.txt"), "new");
  ASSERT_TRUE(WriteThrough("vat\\VAT_R.TXT", "rejestr"));
  EXPECT_EQ(data_.read("dyskc/VAT_R.TXT"), "rejestr");
  EXPECT_TRUE(told_.empty());
}

}  // namespace
}  // namespace serwis::platform
