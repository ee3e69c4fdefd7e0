#include "export/job_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/keyboard.h"
#include "runtime/call_registry.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "startup/entry.h"
#include "store/init_dbf.h"
#include "store/mem_file.h"

namespace serwis::export_::testing {

namespace fs = std::filesystem;

JobFolder::JobFolder(int documents) {
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          ("ksg_job_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
  fs::remove_all(path_);
  sample::SampleOptions o;
  o.folder = path_.string();
  o.documents = documents;
  auto s = sample::WriteSampleFirm(o);
  if (!s.ok()) throw std::runtime_error("sample firm: " + s.message());
  old_ = fs::current_path();
  fs::current_path(path_);
  fs::create_directories(path_ / "C");
  setenv("SERWIS_DRIVE_C", (path_ / "C").c_str(), 1);
}

JobFolder::~JobFolder() {
  runtime::WorkAreas::Global().CloseAll();
  fs::current_path(old_);
  fs::remove_all(path_);
}

int JobFolder::Run(const std::string& keys, const std::string& today,
                   const std::vector<std::string>& args) {
  setenv("SERWIS_TODAY", today.c_str(), 1);
  setenv("SERWIS_NOW", "12:00:00", 1);
  runtime::WorkAreas::Global().CloseAll();
  runtime::Variables::Global().Clear();
  platform::clear_typeahead();
  (void)platform::set_key_script(keys);
  // The steps the store layer installs in the program: settings, a signed-in
  // station 1, the store opened for the firm's period.
  startup::StoreSteps& steps = startup::InstalledStoreSteps();
  steps.load_settings = [] { (void)store::LoadSettings(); };
  steps.sign_in = [] { return 1; };
  steps.open_store = [](bool) { return store::INIT_DBF() == store::InitDbfResult::kOpen; };
  steps.sign_out = [] {};
  int code = startup::MAIN(args, (path_ / "KSG.EXE").string());
  runtime::WorkAreas::Global().CloseAll();
  return code;
}

void JobFolder::Touch(const std::string& name) const { std::ofstream(path_ / name).put('\n'); }

void JobFolder::Write(const std::string& name, const std::string& bytes) const {
  fs::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string JobFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool JobFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::string> JobFolder::Lines(const std::string& name) const {
  std::string text = Read(name);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find("\r\n", pos);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 2;
  }
  return out;
}

}  // namespace serwis::export_::testing
