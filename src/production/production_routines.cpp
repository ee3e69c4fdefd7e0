/*
 * Makes the production module's routines callable by name, each through a lambda that turns the
 * loose argument vector into the typed parameters of the routine behind it. Missing or wrongly
 * typed arguments never throw: Text gives an empty string and Number gives 0. A few routines
 * change behaviour with the argument count, for example asking interactively when called with
 * none. Three local helpers work on the shared runtime state directly: the current work area, the
 * memvars and the message window.
 */
#include "production/production_routines.h"

#include "production/costing.h"
#include "production/coverage.h"
#include "production/explosion.h"
#include "production/internal_receipt.h"
#include "production/norm_copy.h"
#include "production/norm_line_form.h"
#include "production/norm_printouts.h"
#include "production/product_form.h"
#include "production/norm_tools.h"
#include "production/product_codes.h"
#include "production/production_support.h"
#include "production/working_document.h"
#include "ui/entry_form.h"
#include "ui/message_window.h"
#include "production/production_tables.h"
#include "production/screen_routines.h"
#include "production/settlement.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"

namespace serwis::production {
namespace {

using runtime::Value;
using Args = std::vector<Value>;

// A string only when the argument exists and is character-typed; a number in that slot gives "",
// not its digits.
std::string Text(const Args& args, size_t i) { return i < args.size() && args[i].is_char() ? args[i].str() : ""; }
// Numbers pass through, strings are converted with Val (" 12.5" gives 12.5), and anything else or
// a missing slot gives 0.
double Number(const Args& args, size_t i) {
  if (i >= args.size()) return 0;
  return args[i].is_num() ? args[i].num() : args[i].is_char() ? runtime::Val(args[i].str()) : 0;
}

// NA_ILE_STARCZY as a job: the product and the batch are asked.
Value CoverageAsked() {
  // Opening failure is the only false result; a cancelled question still counts as a finished job.
  if (!ProductionTablesOpen()) return Value(false);
  // The questions start from the product under the cursor of the product table.
  RecordFields product = FieldsIn(kProductArea);
  std::string mag = product.Text("MAG"), indeks = product.Text("INDEKS");
  if (!AskProduct("Na ile starczy surowcow, wyrob mag indeks:", &mag, &indeks)) return Value(true);
  Value batch(1.0);
  // Esc on the batch prompt ends the job without running the coverage.
  if (!ui::Prompt(23, 2, "Partia:", &batch, "999999.999")) return Value(true);
  (void)NA_ILE_STARCZY(mag, indeks, batch.is_num() ? batch.num() : 1);
  return Value(true);
}

// V_RR(row, kind): the entered field (kind "R", "P" or "G") of the product
// form applied to the memvars M_CENA0 (cost), M_CENA (net price), M_CENA2
// (gross price) and M_RR (percentage); the entered value is the third
// argument.
Value MarginEntry(const Args& a) {
  // The cost in M_CENA0 is read but never written back; only the three values EnterMarginPrice can
  // change are stored.
  MarginPrice before{NumVar("M_CENA0"), NumVar("M_CENA"), NumVar("M_CENA2"), NumVar("M_RR")};
  // The kind's first letter picks the entered field; an empty or missing kind is treated as 'R',
  // the percentage.
  const std::string kind = Text(a, 1);
  const MarginPrice after =
      EnterMarginPrice(before, kind.empty() ? 'R' : kind[0], Number(a, 2), MarginVariant());
  // SetVar declares a missing memvar public, so the result lands even when the caller had not made
  // these variables.
  SetVar("M_CENA", Value(after.price));
  SetVar("M_CENA2", Value(after.gross));
  SetVar("M_RR", Value(after.rate));
  return Value(true);
}

// AS_DOP_INDEKS: a code between the previous record and the one under the
// cursor of the current area; blank at either end of the table.
Value CodeBetween() {
  // Works on whatever area is current, which is why a caller wanting product codes selects the
  // product area first.
  runtime::Table* t = runtime::WorkAreas::Global().CurrentTable();
  if (t == nullptr) return Value(std::string(8, ' '));
  // Past the last record there is no upper neighbour, so a blank eight-character code is returned.
  if (t->Eof()) {
    ui::OKNO_("Koniec bazy", 2.0);
    return Value(std::string(8, ' '));
  }
  RecordFields r(t);
  const uint32_t here = t->RecNo();
  // The upper bound is read before moving; the same RecordFields then reads the previous record
  // after the skip.
  const std::string c2 = r.Text("INDEKS");
  (void)t->Skip(-1);
  // On the first record the skip either hits Bof or leaves the record number unchanged, so there
  // is no lower neighbour.
  if (t->Bof() || t->RecNo() == here) {
    (void)t->GoTo(here);
    ui::OKNO_("Poczatek bazy", 2.0);
    return Value(std::string(8, ' '));
  }
  const std::string c1 = r.Text("INDEKS");
  (void)t->GoTo(here);
  // ProposeCode gets the codes in table order, previous first.
  return Value(ProposeCode(c1, c2));
}

}  // namespace

// Every name maps to one lambda; AS_DOP_INDEKS and AS_DOP_RTP share CodeBetween, and the screen
// routines are added last.
void RegisterProductionRoutines() {
  runtime::RegisterRoutine("INIT_NTX_RTP", [](const Args&) { return Value(INIT_NTX_RTP()); });
  runtime::RegisterRoutine("INIT_DBF_RTP", [](const Args&) { return Value(INIT_DBF_RTP()); });
  runtime::RegisterRoutine("TWORZ_WYR", [](const Args&) { return Value(TWORZ_WYR()); });
  runtime::RegisterRoutine("TWORZ_NOR", [](const Args& a) { return Value(TWORZ_NOR(Text(a, 0))); });
  runtime::RegisterRoutine("AKT_WYR", [](const Args&) { return Value(AKT_WYR()); });
  runtime::RegisterRoutine("AKT_WYR_TOTAL", [](const Args&) { return Value(AKT_WYR_TOTAL()); });
  runtime::RegisterRoutine("AKT_WYR_AS", [](const Args& a) { return Value(AKT_WYR_AS(Text(a, 0))); });
  runtime::RegisterRoutine("AKT_WYR_23456789", [](const Args&) { return Value(AKT_WYR_23456789()); });
  // Only a logical true first argument turns the flag on; a string or number, even "T" or 1,
  // counts as false.
  runtime::RegisterRoutine("ROZLICZ", [](const Args& a) {
    return Value(ROZLICZ(!a.empty() && a[0].is_logical() && a[0].logical()));
  });
  runtime::RegisterRoutine("ARKUSZ", [](const Args&) { ARKUSZ(); return Value(true); });
  runtime::RegisterRoutine("SUROWCE", [](const Args&) { SUROWCE(); return Value(true); });
  runtime::RegisterRoutine("ZYSK", [](const Args&) { ZYSK(); return Value(true); });
  runtime::RegisterRoutine("ROZLICZENIE", [](const Args&) { return Value(ROZLICZENIE()); });
  runtime::RegisterRoutine("PRZYJECIE", [](const Args&) { return Value(PRZYJECIE()); });
  runtime::RegisterRoutine("FUN_NORMA", [](const Args&) { return Value(FUN_NORMA()); });
  runtime::RegisterRoutine("ZROB_RTP_W", [](const Args&) { return Value(ZROB_RTP_W()); });
  runtime::RegisterRoutine("ZROB_PW", [](const Args& a) { return Value(ZROB_PW(Text(a, 0), Text(a, 1))); });
  runtime::RegisterRoutine("ZROB_PW_CD", [](const Args& a) {
    return Value(ZROB_PW_CD(Text(a, 0), Text(a, 1), Number(a, 2)));
  });
  runtime::RegisterRoutine("ROZLICZ_RTP", [](const Args&) { return Value(ROZLICZ_RTP()); });
  runtime::RegisterRoutine("SA_BRAKI_RTP", [](const Args&) { return Value(SA_BRAKI_RTP()); });
  runtime::RegisterRoutine("BRAKI_RTP", [](const Args&) { BRAKI_RTP(); return Value(true); });
  runtime::RegisterRoutine("NA_ILE_STARCZY", [](const Args& a) {
    // With no arguments the product and batch are asked on screen; otherwise the product is MAG,
    // INDEKS and the batch is the third argument.
    if (a.empty()) return CoverageAsked();
    return Value(NA_ILE_STARCZY(Text(a, 0), Text(a, 1), Number(a, 2)));
  });
  runtime::RegisterRoutine("STARCZY_NA", [](const Args&) { STARCZY_NA(); return Value(true); });
  runtime::RegisterRoutine("NOR_KOPIA", [](const Args& a) {
    // Four or more arguments copy the norms between the two given products; fewer run the
    // interactive copy, with true only when no argument was given at all.
    if (a.size() >= 4) return Value(CopyNorms(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3)));
    return Value(NOR_KOPIA(a.empty()));
  });
  runtime::RegisterRoutine("ADD_SUR_DD", [](const Args& a) {
    // Each call makes its own report, so skipped writes are shown and logged but the count is not
    // returned to the caller.
    ChangeReport report("ADD_SUR_DD");
    // The kind record comes from the M_RD memvar; an unset M_RD passes an empty string to
    // ReadKind.
    const double v = AddMaterial(Number(a, 0), ReadKind(TextVar("M_RD")).r_p, report);
    return Value(v);
  });
  runtime::RegisterRoutine("V_RR", [](const Args& a) { return MarginEntry(a); });
  runtime::RegisterRoutine("AS_DOP_INDEKS", [](const Args&) { return CodeBetween(); });
  runtime::RegisterRoutine("AS_DOP_RTP", [](const Args&) { return CodeBetween(); });
  runtime::RegisterRoutine("NOR_WAR0", [](const Args&) { return Value(NOR_WAR0()); });
  runtime::RegisterRoutine("DRUK_NORM", [](const Args& a) {
    DRUK_NORM(a.empty() ? Value() : a[0]);
    return Value(true);
  });
  runtime::RegisterRoutine("DRUK1_NORM", [](const Args&) { DRUK1_NORM(); return Value(true); });
  runtime::RegisterRoutine("F7_WYROBY", [](const Args& a) { F7_WYROBY(Text(a, 0), Text(a, 1)); return Value(true); });
  runtime::RegisterRoutine("DOD_WYR", [](const Args&) { return Value(DOD_WYR()); });
  // The screen row arrives as a number and is truncated to int, so 12.7 edits on row 12.
  runtime::RegisterRoutine("ED_WYR", [](const Args& a) { return Value(ED_WYR(int(Number(a, 0)))); });
  runtime::RegisterRoutine("DOD_NOR", [](const Args&) { return Value(DOD_NOR()); });
  runtime::RegisterRoutine("ED_NOR", [](const Args& a) { return Value(ED_NOR(int(Number(a, 0)))); });
  runtime::RegisterRoutine("F1_RTP", [](const Args&) { F1_RTP(); return Value(true); });
  RegisterScreenRoutines();
}

}  // namespace serwis::production
