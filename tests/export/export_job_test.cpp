#include <gtest/gtest.h>

#include "export/job_fixture.h"

namespace serwis::export_ {
namespace {

using testing::JobFolder;

TEST(ExportJob, DemoMonthRegister) {
  JobFolder f;
  f.Run("{PGDN}{ESC}");
  for (const std::string& l : f.Lines("C/VAT/VAT_R.TXT")) std::printf("%s\n", l.c_str());
  EXPECT_TRUE(f.Exists("C/VAT/VAT_R.TXT"));
  system(("ls -la " + f.path().string() + " " + f.path().string() + "/C/VAT " + f.path().string() + "/rob; cat " + f.path().string() + "/error.log").c_str());
}

}  // namespace
}  // namespace serwis::export_
