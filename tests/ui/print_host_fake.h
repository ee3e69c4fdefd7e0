// A print host for tests: destinations with scripted readiness, and the
// jobs submitted to them.
#pragma once

#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace serwis::ui::testing {

struct SubmittedJob {
  std::string destination, title;
  platform::JobFormat format;
  std::string bytes;
};

class FakePrintHost : public platform::PrintHost {
 public:
  std::string DefaultDestination() override { return default_destination; }

  // A destination is ready unless conditions are queued for it; each query
  // takes the next queued condition, and the last one stays.
  platform::PrinterState State(std::string_view destination) override {
    std::string name(destination);
    ++queries[name];
    if (missing.count(name)) return {platform::PrinterCondition::kNotSelected, "missing"};
    auto it = conditions.find(name);
    if (it == conditions.end() || it->second.empty())
      return {platform::PrinterCondition::kReady, "ready"};
    platform::PrinterCondition c = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return {c, "scripted"};
  }

  platform::Status SubmitFile(std::string_view destination, std::string_view title,
                              platform::JobFormat format, const std::string& host_path) override {
    std::ifstream in(host_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jobs.push_back({std::string(destination), std::string(title), format, bytes});
    return platform::Status::Ok();
  }

  std::string default_destination = "office-default";
  std::map<std::string, std::deque<platform::PrinterCondition>> conditions;
  std::map<std::string, bool> missing;
  std::map<std::string, int> queries;
  std::vector<SubmittedJob> jobs;
};

}  // namespace serwis::ui::testing
