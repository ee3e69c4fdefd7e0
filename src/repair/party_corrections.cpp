// Parties corrected from the operator's table "zooo", keyed by party code.
// The table is renamed "zooo_" once the parties are on the disk, so the
// trigger does not fire again; a run stopped before that runs again whole,
// which takes the same values and appends nothing twice.
#include "repair/field_copier.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

using When = Take::When;

CopyPlan ByParty(std::string job, std::vector<Take> takes) {
  CopyPlan plan;
  plan.job = std::move(job);
  plan.walk_area = kZoooArea;
  plan.seek_area = kCustomerArea;
  plan.key = [](const Record& row) { return Fit(row.Raw("ODB"), 8); };
  plan.takes = std::move(takes);
  return plan;
}

bool OpenZooo() {
  if (!OpenCorrectionTable(kZoooArea, "zooo", "zooo")) return false;
  return PartiesByCode();
}

// Parties on the disk, then "zooo" set aside as "zooo_".
bool Done(const SkippedWrites& skipped, const std::string& message, double seconds) {
  CommitTables({kCustomerArea});
  CloseArea(kZoooArea);
  if (skipped.none()) RenameFile("zooo.dbf", "zooo_.dbf");
  return Finish(skipped, message, seconds);
}

bool NeedBoth(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!Record::InArea(kCustomerArea).Has(f)) {
      ui::OKNO_("Brak pola " + f, 3);
      return false;
    }
    if (!Record::InArea(kZoooArea).Has(f)) {
      ui::OKNO_("Brak pola " + f + "_zooo", 3);
      return false;
    }
  }
  return true;
}

}  // namespace

bool REP_ZO_W_ZOOO() {
  SkippedWrites skipped("REP_ZO_W_ZOOO");
  if (!OpenZooo()) return false;
  const std::vector<std::string> fields = CharacterFields(kZoooArea, {"ODB"});
  std::vector<Take> takes;
  for (const std::string& f : fields) takes.push_back({f, "", When::kDifferent});
  CopyPlan plan = ByParty("REP_ZO_W_ZOOO", takes);
  plan.append_missing = true;
  plan.append_fields = CharacterFields(kZoooArea, {});
  CopyFields(plan, skipped);
  return Done(skipped, "Koniec rep_zo_W_zooo", 3);
}

// A row whose NIP1 begins "G" is a party to add when the list lacks it.
bool REP_NIP1() {
  SkippedWrites skipped("REP_NIP1");
  if (!OpenZooo()) return false;
  if (!NeedBoth({"NIP1"})) {
    CloseArea(kZoooArea);
    return false;
  }
  CopyPlan plan = ByParty("REP_NIP1", {{"NIP1", "", When::kDifferent}});
  plan.append_missing = true;
  plan.append_if = [](const Record& row) { return row.Raw("NIP1").starts_with("G"); };
  plan.append_fields = CharacterFields(kZoooArea, {});
  CopyFields(plan, skipped);
  return Done(skipped, "Koniec rep_zooo", 3);
}

bool REP_KIER() {
  SkippedWrites skipped("REP_KIER");
  if (!OpenZooo()) return false;
  if (!NeedBoth({"KIER", "SPZ", "TEZ"})) {
    CloseArea(kZoooArea);
    return false;
  }
  CopyPlan plan = ByParty("REP_KIER", {{"KIER", "", When::kDifferent},
                                       {"SPZ", "", When::kDifferent},
                                       {"TEZ", "", When::kDifferent}});
  plan.all_or_none = true;
  const CopyResult r = CopyFields(plan, skipped);
  return Done(skipped, "Zrobilem " + Count(r.changed) + " zmian", 5);
}

// Only parties without a term (TEZ 0) seek their row in "zooo", indexed by
// party code.
bool REP_TEZ() {
  SkippedWrites skipped("REP_TEZ");
  if (!OpenZooo()) return false;
  if (!NeedBoth({"KIER", "SPZ", "TEZ"}) || !IndexInRob(kZoooArea, "odb", "zooo")) {
    CloseArea(kZoooArea);
    return false;
  }
  CopyPlan plan;
  plan.job = "REP_TEZ";
  plan.walk_area = kCustomerArea;
  plan.seek_area = kZoooArea;
  plan.row_is_walked = false;
  plan.walk_if = [](const Record& party) { return party.Num("TEZ") == 0; };
  plan.key = [](const Record& party) { return Fit(party.Raw("ODB"), 8); };
  plan.takes = {{"KIER", "", When::kDifferent}, {"SPZ", "", When::kDifferent}, {"TEZ", "", When::kDifferent}};
  plan.all_or_none = true;
  const CopyResult r = CopyFields(plan, skipped);
  return Done(skipped, "Zrobilem " + Count(r.changed) + " zmian", 5);
}

}  // namespace serwis::repair
