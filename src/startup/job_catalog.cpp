/*
 * Holds the fixed table of every job the dispatch can name, each with the subsystem it is listed
 * under, a one-line description and how else it is started. FindJob trims and upper-cases a typed
 * name, then matches it against the table. JobAvailable and JobListing ask the call-by-name
 * registry whether a job's routine is registered. So the split between runnable and refused jobs
 * follows whatever the registry holds at the moment of the call, not anything stored in the table.
 */
#include "startup/job_catalog.h"

#include <algorithm>
#include <sstream>

#include "runtime/call_registry.h"
#include "runtime/variables.h"

namespace serwis::startup {
namespace {

// JobListing prints a new heading whenever a job's subsystem differs from the one before it. So
// all entries of one subsystem must stay next to each other in the table, or the heading is
// printed twice.
constexpr std::string_view kExport = "Register export";
constexpr std::string_view kConfig = "Configuration files";
constexpr std::string_view kMaintenance = "Stock, posting and settlement maintenance";
constexpr std::string_view kClose = "Month close";
constexpr std::string_view kProduction = "Production recipes and costing";
constexpr std::string_view kForeign = "Named by the dispatch, kept outside this program";

// Only spaces are trimmed, not tabs. For example, "  rep_vat " gives b=2 and e=8, so substr(2, 7)
// is "rep_vat", which UpperName then converts. An empty or all-blank name makes b npos and returns
// "". When b is found, e is found as well.
std::string Trimmed(std::string_view name) {
  const size_t b = name.find_first_not_of(' ');
  const size_t e = name.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : runtime::UpperName(name.substr(b, e - b + 1));
}

}  // namespace

// Built once on the first call. The string_views point at literals, so every entry, and any
// pointer FindJob hands out, stays valid for the whole run.
const std::vector<JobInfo>& JobCatalog() {
  static const std::vector<JobInfo> jobs = {
      {"REJ_FVKSG", kExport, "VAT register (VAT_R.TXT) and cash documents for the accounting program",
       "executable named KSG.EXE"},
      {"JPK_VAT", kExport, "monthly JPK_V7M (3) tax file (VAT register and VAT-7), validated against its schema",
       "executable named JPK.EXE"},
      {"TEST", kConfig, "shows and rewrites the printer settings of velno.ini (diagnostic)", ""},

      {"REP_DOW_WITH_D", kMaintenance, "the station's document buffer posted as a numbered document",
       "sign-out with AUTO_GG.TXT when the buffer holds lines"},
      {"KOREKTA_AS", kMaintenance, "stock recount: quantities and costs of the period rebuilt from its documents",
       "rebuild with a recount request"},
      {"TAMBIRA_KOD13", kMaintenance, "bar codes of warehouse 2 given to the other warehouses",
       "trigger file TAMBIRA.K13"},
      {"KOREKTY_SZU", kMaintenance, "sales corrections matched with the corrected documents",
       "trigger file KOREKTY.SZU"},
      {"UZGODNIJ_FV", kMaintenance, "VAT of old invoices recomputed from their lines", "trigger file UZGODNIJ.FV"},
      {"REP_KOD_CN", kMaintenance, "CN codes of the stock taken from asss_cn", "trigger file ASSS_CN.DBF"},
      {"REP_VAT", kMaintenance, "VAT rates of the stock taken from asss_vat", "trigger file ASSS_VAT.DBF"},
      {"REP_2_ALL", kMaintenance, "CN codes of warehouse 2 given to the other warehouses",
       "trigger file 2_ALL.TXT"},
      {"REP_SWW", kMaintenance, "SWW \"HURT\" set on wholesale items", "trigger file REP_SWW.TXT"},
      {"ADD_FV_ZAM_XX", kMaintenance, "missing order documents appended from fv_zam\\xx1902",
       "trigger files FV_ZAM\\XX1902XX.DBF and FV_ZAM\\XX1902.DBF"},
      {"TIRA2_REP", kMaintenance, "documents of one kind replaced from another installation",
       "exactly two arguments: the two document kinds"},
      {"REP_CENAM", kMaintenance, "level prices raised to cost plus 10%", "trigger file REPCENAM.TXT"},
      {"REP_ZO_W_ZOOO", kMaintenance, "customers updated and added from zooo", "trigger file ZOOO.DBF"},
      {"MALENDA_AS", kMaintenance, "stock table rebuilt over a range of periods", "trigger file PACK_AS.TXT"},
      {"MAG_3_4", kMaintenance, "sales of items B, B1, B2 moved from warehouse 3 to 4", "trigger file MAG_3_4.TXT"},
      {"WP_NA_WB", kMaintenance, "\"WP\" replaced by \"WB\" in party names", "trigger file WP_NA_WB.TXT"},
      {"CZYSC_SWW", kMaintenance, "SWW codes cleared", "trigger file SWW.---"},
      {"CZYSC_NIP_KRAJ", kMaintenance, "country codes \"IE\" cleared", "trigger file NIP_KRAJ.---"},
      {"REP_CENABO", kMaintenance, "costs and prices from asss, opening balance re-priced",
       "trigger file ASSS_BO.DBF"},
      {"REPBOCENA0", kMaintenance, "opening and balance documents re-costed from asss", ""},
      {"TIRA_REP", kMaintenance, "documents PN replaced by PT of another installation", "firm name with TIRA"},
      {"REP_CENA", kMaintenance, "costs, prices and names of the stock taken from asss", "trigger file ASSS.DBF"},
      {"TORVEX_REP", kMaintenance, "transfers of another installation imported as receipts", ""},
      {"REP_TENWAL", kMaintenance, "PS documents compared with PT of another installation", ""},
      {"REP0_AKCYZA", kMaintenance, "excise exemptions numbered", ""},
      {"AS_CENAM", kMaintenance, "level prices cleared", ""},
      {"AS_CENA_UZ", kMaintenance, "prices of the stock taken from asss", ""},
      {"AS_REP_PKWIU", kMaintenance, "PKWiU codes of the stock taken from asss", ""},
      {"AS_REP_GRAM", kMaintenance, "weights of the stock taken from asss", ""},
      {"REP_KOD13", kMaintenance, "bar codes of the stock taken from asss", ""},
      {"REP_NIP1", kMaintenance, "second tax numbers of customers taken from zooo", ""},
      {"REP_KIER", kMaintenance, "route, payment and term of customers taken from zooo", ""},
      {"REP_TEZ", kMaintenance, "payment and term of customers without a term taken from zooo", ""},
      {"ZERUJ_SPZ", kMaintenance, "payment form and term of every customer cleared", ""},
      {"DELETE_WZ", kMaintenance, "deleted delivery notes listed with their live twins", ""},
      {"SCAL_ZO_ZD", kMaintenance, "suppliers merged into customers", ""},
      {"TOTAL_ALT_F2", kMaintenance, "totals of every party recomputed from open settlements", ""},
      {"ZO_FN_KOR", kMaintenance, "receivables and payables of the period rebuilt from its documents",
       "the month close"},
      {"KTO_WITH_D", kMaintenance, "step of SCAL_ZO_ZD (refused as a job)", ""},
      {"OBWN_OBMA_W0", kMaintenance, "step of TOTAL_ALT_F2 (refused as a job)", ""},
      {"KTO_OBWN", kMaintenance, "step of TOTAL_ALT_F2 (refused as a job)", ""},

      {"M_CLOSE", kClose, "month closed and the next period opened", ""},
      {"M_CLOSE_FA_N", kClose, "reduced close: parties and open settlements only", ""},

      {"CZYT_ROB0", kProduction, "saved station documents read back and posted", "trigger file CZYTROB0.TXT"},
      {"ROZLICZ", kProduction, "production settlement of a period: reports, RT and PW documents", ""},
      {"AKT_WYR_TOTAL", kProduction, "every product's cost rolled up from its norms", ""},
      {"AKT_WYR_AS", kProduction, "products added for the stock items of a warehouse", ""},
      {"AKT_WYR_23456789", kProduction, "warehouse 1 completed from the other warehouses' products", ""},
      {"ZROB_PW", kProduction, "internal receipt of a product with its materials issued", ""},
      {"ROZLICZ_RTP", kProduction, "the station's working document exploded into its raw materials (RT)", ""},
      {"NA_ILE_STARCZY", kProduction, "how many batches of a product the stock allows", ""},
      {"NOR_KOPIA", kProduction, "norms of one product copied to another", ""},
      {"ZROB_RTP_W", kProduction, "products with norms marked in the stock (subgroup W)", ""},
      {"DBU_WYROBY", kProduction, "products and their norms browsed and edited", ""},
      {"WZ_KELNER", kProduction, "till sales imported from the folder pelmo", ""},

      {"RAP_JAJA", kForeign, "not part of this program", "trigger file t9_rap2.exe"},
  };
  return jobs;
}

// A blank name returns null without scanning the table. The scan is linear and the first entry
// with an equal name wins.
const JobInfo* FindJob(std::string_view name) {
  const std::string key = Trimmed(name);
  if (key.empty()) return nullptr;
  for (const JobInfo& job : JobCatalog())
    if (job.name == key) return &job;
  return nullptr;
}

// Availability is decided only by a routine registered under exactly the catalogue name. The
// table's own fields play no part.
bool JobAvailable(const JobInfo& job) { return runtime::HasRoutine(job.name); }

// Each call builds a fresh listing from the table and the registry's current contents.
std::string JobListing() {
  std::ostringstream out;
  // Runnable jobs are printed with headings at the margin and names indented two spaces. Refused
  // jobs get headings indented two spaces and names indented four.
  auto section = [&out](bool available) {
    // The heading starts as an empty view on each call, so the first job printed in a section
    // always opens with its heading.
    std::string_view heading;
    for (const JobInfo& job : JobCatalog()) {
      if (JobAvailable(job) != available) continue;
      if (job.subsystem != heading) {
        heading = job.subsystem;
        out << "\n" << (available ? "" : "  ") << heading << ":\n";
      }
      std::string line = std::string(available ? "  " : "    ") + std::string(job.name);
      // Pads the name to a fixed column, with at least one blank after it. For example, "
      // REP_VAT" (9 characters) is padded to 18. "  AKT_WYR_23456789" is already 18 characters, so
      // it becomes 19.
      line.resize(std::max<size_t>(line.size() + 1, available ? 18 : 20), ' ');
      line += job.description;
      // The start-up hint appears in brackets only for jobs that have one.
      if (!job.how.empty()) line += " [" + std::string(job.how) + "]";
      out << line << "\n";
    }
  };
  out << "Jobs run by naming them: serwis NAME (case does not matter).\n";
  // Runnable jobs come first, then the refused ones under their own caption, each in table order.
  section(true);
  out << "\nKnown to the dispatch but not in this build (naming them is refused):\n";
  section(false);
  return out.str();
}

}  // namespace serwis::startup
