// Stop-and-restart runs of the real program: a run stopped by SIGKILL at a
// named moment (the SERWIS_TEST_STOP_AT seam of the platform layer), and the
// tables read afterwards with their deleted records.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario/scenario_helpers.h"
#include "scenario/table_helpers.h"

namespace serwis::scenario {

// A run of the program with more control than RunProgram: the environment
// and a step the child takes in the data folder just before the program
// starts (it knows its own process number then).
struct RunSpec {
  std::vector<std::string> args;
  std::string exe = "serwis";
  std::string keys;
  std::string today = "2024-11-15";
  std::map<std::string, std::string> env;
  std::function<void()> in_child;  // runs in the child, in the data folder
};

struct StoppedRun {
  bool killed = false;  // ended by SIGKILL at the stop point
  int exit_code = -1;   // when it ended by itself
};

// Runs the program headless in `folder` as `spec` says.
StoppedRun RunProgramWith(const DataFolder& folder, const RunSpec& spec);

// Runs the program headless in `folder` with SERWIS_TEST_STOP_AT = `stop`.
StoppedRun RunProgramStoppedAt(const DataFolder& folder, const std::vector<std::string>& args,
                               const std::string& stop, const std::string& today = "2024-11-15");

struct StoredRecord {
  bool deleted = false;
  Record fields;  // field -> text, right-trimmed
};

// Every record of a table, deleted ones too, in file order.
std::vector<StoredRecord> ReadAllRecords(const std::filesystem::path& table);

// Marks record `recno` (1-based) of a table deleted.
void DeleteRecord(const std::filesystem::path& table, unsigned recno);

// "KEY" or "*KEY" (deleted) for each record, by the given field.
std::vector<std::string> Keys(const std::filesystem::path& table, const std::string& field);

}  // namespace serwis::scenario
