#include "startup/dispatch.h"

#include <algorithm>
#include <functional>

#include "runtime/conversions.h"
#include "startup/command_line.h"

namespace serwis::startup {
namespace {

// When a row's files are deleted relative to its job.
enum class DeleteWhen { kNever, kBefore, kAfter };

struct DispatchRow {
  // The test of the row; the first row whose test holds decides.
  std::function<bool(DispatchContext&)> holds;
  // The routine to call by name ("" for rows that act in `direct`).
  std::string routine;
  // Rows marked "run directly" run inside their test and end the dispatch at
  // once; the others are remembered and run after the whole table.
  bool direct = false;
  std::vector<std::string> files_deleted;
  DeleteWhen delete_when = DeleteWhen::kNever;
  // Jobs that, named as the first argument, run instead of this row: they
  // read the same correction table, and the operator asked for them.
  std::vector<std::string> yields_to;
  // Extra work of a row before its job (a notice, closing tables, ...).
  std::function<void(DispatchContext&)> before;
  // A job that is not a plain call by name (two-argument repair, export).
  std::function<void(DispatchContext&)> custom_job;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using runtime::Upper;

// Pads a two-argument code with two spaces and cuts it to three characters.
std::string RepairCode(const std::string& arg) { return (arg + "  ").substr(0, 3); }

auto FileTest(std::string name) {
  return [name](DispatchContext& c) { return c.FileExists(name); };
}

const std::vector<DispatchRow>& Rows() {
  static const std::vector<DispatchRow> rows = [] {
    std::vector<DispatchRow> r;
    auto job = [&r](std::function<bool(DispatchContext&)> holds, std::string routine) {
      DispatchRow row;
      row.holds = std::move(holds);
      row.routine = std::move(routine);
      r.push_back(std::move(row));
      return &r.back();
    };
    // 1
    job(FileTest("TAMBIRA.K13"), "TAMBIRA_KOD13")->before = [](DispatchContext& c) {
      c.ShowNotice("Jest TAMBIRA.K13", 1);
    };
    // 2-3
    job(FileTest("KOREKTY.SZU"), "KOREKTY_SZU");
    job(FileTest("UZGODNIJ.FV"), "UZGODNIJ_FV");
    // 4
    job([](DispatchContext& c) { return c.FileExists("ASSS_CN.DBF") && c.StockHasField("KOD_CN"); },
        "REP_KOD_CN");
    // 5
    job(FileTest("ASSS_VAT.DBF"), "REP_VAT");
    // 6
    job([](DispatchContext& c) { return c.FileExists("2_ALL.TXT") && c.StockHasField("KOD_CN"); },
        "REP_2_ALL");
    // 7
    job(FileTest("REP_SWW.TXT"), "REP_SWW");
    // 8
    job([](DispatchContext& c) {
          return c.FileExists("FV_ZAM\\XX1902XX.DBF") && c.FileExists("FV_ZAM\\XX1902.DBF");
        },
        "ADD_FV_ZAM_XX")->direct = true;
    // 9: a two-code repair job gets both codes, padded to three characters.
    {
      DispatchRow* row = job([](DispatchContext& c) { return c.Arguments().size() == 2; }, "TIRA2_REP");
      row->before = [](DispatchContext& c) { c.CloseAllTables(); };
      row->custom_job = [](DispatchContext& c) {
        const auto& a = c.Arguments();
        c.CallRoutine("TIRA2_REP", {RepairCode(Upper(a[0])), RepairCode(Upper(a[1]))});
      };
    }
    // 10-11
    job(FileTest("REPCENAM.TXT"), "REP_CENAM");
    job(FileTest("ZOOO.DBF"), "REP_ZO_W_ZOOO")->yields_to = {"REP_NIP1", "REP_KIER", "REP_TEZ"};
    // 12
    {
      DispatchRow* row = job([](DispatchContext& c) { return Contains(c.ExeName(), "JPK.EXE"); }, "JPK_VAT");
      row->direct = true;
      row->custom_job = [](DispatchContext& c) {
        c.CallRoutine("JPK_VAT", {});
        c.ResetScreen();
      };
    }
    // 13: the trigger goes once the job has done its work, so that a run
    // stopped halfway runs again.
    {
      DispatchRow* row = job(FileTest("PACK_AS.TXT"), "MALENDA_AS");
      row->files_deleted = {"pack_as.txt"};
      row->delete_when = DeleteWhen::kAfter;
    }
    // 14: the register export, selected by the executable's name.
    {
      DispatchRow* row = job([](DispatchContext& c) { return Contains(c.ExeName(), "KSG.EXE"); }, "REJ_FVKSG");
      row->custom_job = [](DispatchContext& c) {
        RunRegisterExport(c);
        c.ResetScreen();
      };
    }
    // 15: as row 13, deleted after the job.
    {
      DispatchRow* row = job(FileTest("MAG_3_4.TXT"), "MAG_3_4");
      row->files_deleted = {"mag_3_4.txt"};
      row->delete_when = DeleteWhen::kAfter;
    }
    // 16: as row 13, deleted after the job; "small.txt" goes with it only
    // when it exists.
    {
      DispatchRow* row = job(FileTest("CZYTROB0.TXT"), "CZYT_ROB0");
      row->files_deleted = {"czytrob0.txt", "small.txt"};
      row->delete_when = DeleteWhen::kAfter;
    }
    // 17-19: run directly, their trigger file deleted after the job.
    for (auto [file, routine, lower] :
         {std::tuple{"WP_NA_WB.TXT", "WP_NA_WB", "wp_na_wb.txt"},
          std::tuple{"SWW.---", "CZYSC_SWW", "sww.---"},
          std::tuple{"NIP_KRAJ.---", "CZYSC_NIP_KRAJ", "nip_kraj.---"}}) {
      DispatchRow* row = job(FileTest(file), routine);
      row->direct = true;
      row->files_deleted = {lower};
      row->delete_when = DeleteWhen::kAfter;
    }
    // 20
    job(FileTest("ASSS_BO.DBF"), "REP_CENABO");
    // 21: the firm record's name, not an argument.
    {
      DispatchRow* row = job(
          [](DispatchContext& c) {
            std::string name = Upper(c.FirmName());
            return (Contains(name, "TIRA") || Contains(name, "T I R A")) && !c.FileExists("ASSS.DBF");
          },
          "TIRA_REP");
      row->before = [](DispatchContext& c) { c.CloseAllTables(); };
    }
    // 22-23
    job(FileTest("ASSS.DBF"), "REP_CENA")->yields_to = {"AS_CENA_UZ", "AS_REP_PKWIU", "AS_REP_GRAM",
                                                         "REP_KOD13", "REPBOCENA0"};
    job(FileTest("t9_rap2.exe"), "RAP_JAJA");
    return r;
  }();
  return rows;
}

void DeleteRowFiles(DispatchContext& ctx, const DispatchRow& row) {
  for (const auto& f : row.files_deleted)
    if (ctx.FileExists(f)) ctx.DeleteFile(f);
}

// Files deleted after a job go only when the job did its work: a job that
// refused or was left incomplete keeps its trigger for the next start.
void RunRow(DispatchContext& ctx, const DispatchRow& row) {
  if (row.before) row.before(ctx);
  if (row.delete_when == DeleteWhen::kBefore) DeleteRowFiles(ctx, row);
  bool done = true;
  if (row.custom_job)
    row.custom_job(ctx);
  else
    done = ctx.CallRoutine(row.routine, {});
  if (row.delete_when == DeleteWhen::kAfter && done) DeleteRowFiles(ctx, row);
}

// Whether the first (and only) argument names a job that this row yields to.
bool YieldsToArgument(DispatchContext& ctx, const DispatchRow& row) {
  const auto& args = ctx.Arguments();
  if (args.size() != 1) return false;
  const std::string named = Upper(args[0]);
  return std::find(row.yields_to.begin(), row.yields_to.end(), named) != row.yields_to.end();
}

}  // namespace

std::vector<std::string> DispatchRoutines() {
  std::vector<std::string> names;
  for (const auto& row : Rows()) names.push_back(row.routine);
  return names;
}

void RunRegisterExport(DispatchContext& ctx) {
  if (ctx.FileExists("TAVIO.TXT")) {
    ctx.MakeFolder("TAVIO");
    ctx.CallRoutine("REJ_FVKSG", {"   "});
    ctx.CallRoutine("REJ_FVKSG", {"KP "});
  } else {
    ctx.CallRoutine("REJ_FVKSG", {});
  }
}

std::string Dispatch(DispatchContext& ctx) {
  for (const auto& row : Rows()) {
    if (!row.holds(ctx) || YieldsToArgument(ctx, row)) continue;
    // Rows run directly and rows selected later behave alike here: the first
    // row whose test holds is the only one that runs.
    RunRow(ctx, row);
    return row.routine;
  }
  // Row 24: the first argument names the routine; nothing without one, and
  // nothing for an argument the start-up has already acted on.
  const auto& args = ctx.Arguments();
  if (args.empty() || args[0].empty()) return "";
  if (ClassifyStartupArgument(args[0]) != StartupArgument::kNone) return "";
  ctx.CallRoutine(args[0], {});
  return args[0];
}

}  // namespace serwis::startup
