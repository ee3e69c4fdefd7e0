// Recount steps before the main pass: the variant switches, the start, the
// item clean-up, the merge of the kept item copy, the delivery-note links
// of one installation, and the order the lines are read in.
#include <cctype>
#include <vector>

#include "maintenance/own_firm.h"
#include "maintenance/posting_helpers.h"
#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "opening/table_steps.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"

namespace serwis::maintenance::recount {

using runtime::Status;
using runtime::Value;
namespace sd = store::init_dbf;

namespace {

// Lock wait passed to store::REC_LOCK when Start clears a dictionary flag; a record not locked
// within it keeps its flag.
constexpr double kDictionaryLockWait = 10;

// Text that is empty after Trim counts as blank, so a field of spaces is treated like an empty
// one.
bool Blank(const std::string& text) { return Trim(text).empty(); }

// The fields the kept copy gives the item always, and those it gives only
// when its value is not empty (numbers: positive).
const char* const kAlwaysCopied[] = {
    "PARTIA", "PARTIA_X", "PARTIA_XL", "TPS", "TPSS", "CENA_UZ", "KIER", "PROWIZJA", "OP", "OPA_MAG1", "OPA_ILO1",
    "OPA_MAG2", "OPA_ILO2", "OPA_MAG3", "OPA_ILO3", "ILOSC_1", "CENA_1", "ILOSC_2", "CENA_2", "NEW_INDEKS", "MAG1",
    "INDEKS1", "WALUTA", "WAGA", "WAGA_OPA", "PMIN", "PMAX", "PZAM", "RABAT_SD", "UPUST0", "TEZ", "UBYTEK",
    "UBYTEK_D1", "UBYTEK_D2", "UBYTEK_MIN"};
// These fields overwrite the item only when Given finds a value in the copy, so a blank or zero in
// the copy leaves the item's own value.
const char* const kCopiedWhenGiven[] = {
    "ODB", "NAZWA", "PODATEK0", "CENA", "CENA2", "CENA3", "JM", "NAZWA1", "TOW_GRAM", "TOW_JM", "TOW_TARA",
    "PRODUCENT", "DOST", "KRAJ", "NR_SERII", "NRPARTII", "PKWIU", "T_W_O_K", "PODGRUPA", "GR_TOW", "ATEST", "KOD13",
    "KOD13DISP", "HEKTO", "REFUN", "KOD_CN", "KRAJ_POCH", "WAR_OPAL", "STA_AKCY", "SUR", "DATA", "DATA_BO",
    "DATA_ZB", "DATA_INI"};
// These fields are copied as a group, and only when the copy's purchase is later and
// whole_purchase holds in MergeKeptCopy.
const char* const kLastPurchase[] = {"CENA_PZ", "DATA_PZ", "S_Z_PZ", "RD_PZ", "NRD_PZ", "TEZ_PZ", "ILOSC_PZ",
                                     "DATA_SD", "ILOSC_SD", "KIER_WO", "KOMU_WO", "DATA_WO", "RD_WO", "NRD_WO",
                                     "ILOSC_WO"};

// Numbers count only when positive, so a zero or negative never overwrites. Dates count when not
// empty and character fields when not blank. A logical field always counts; any other type never
// does.
bool Given(const Value& v) {
  if (v.is_num()) return v.num() > 0;
  if (v.is_date()) return !v.date().empty();
  if (v.is_char()) return !Blank(v.str());
  return v.is_logical();
}

// Each field is found by name in both tables, and a name missing from either is skipped, so tables
// of different layouts share what they have in common. The value goes from the copy's current
// record to the item's current record.
void CopyField(const Fields& to, const Fields& from, const char* name, bool only_given) {
  const int f = from.Of(name), t = to.Of(name);
  if (f < 0 || t < 0) return;
  const Value v = from.table()->Get(f);
  if (only_given && !Given(v)) return;
  to.Put(t, v);
}

// The copy's batch fields PARTIA .. TPS_P4 (by name prefix).
void CopyBatchFields(const Fields& to, const Fields& from) {
  runtime::Table* t = from.table();
  for (int i = 0; i < t->FieldCount(); ++i) {
    const std::string& name = t->Field(i).name;
    // Every copy field named TPS_P… or PARTIA… is copied whatever its value; some of these names
    // are in kAlwaysCopied too.
    if (name.rfind("TPS_P", 0) == 0 || name.rfind("PARTIA", 0) == 0) CopyField(to, from, name.c_str(), false);
  }
}

// A failed seek and a seek that finds nothing both give false.
bool Seek(runtime::Table* t, const std::string& key) { return t->Seek(Value(key), false).ok() && t->Found(); }

// Right-aligns text in width, and longer text keeps its last width characters: "12" at width 8
// becomes six spaces then "12", and "1234567890" becomes "34567890".
std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text.substr(text.size() - width) : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// Every switch is set here from marker files, firm words and variables; Start, the pass and End
// read r.sw, so they see these values only when this runs first.
void DecideSwitches(Recount& r) {
  Switches& s = r.sw;
  s.trace = Marker("AAA_KOR.TXT");
  s.helvan = FirmWord(r, "HELVAN");
  s.helvan000 = Marker("HELVAN.000");
  // With record_order set, ChooseLineOrder returns at once and the lines are read in record order.
  s.record_order = Marker("KELNER.TXT") || Marker("POPRAW.ZB");
  s.kelner0 = Marker("KELNER0.TXT");
  s.cena_zb_off = Marker("CENA_ZB.---");
  s.kor_zb = Marker("KOR_ZB.---");
  s.luxa = Marker("LUXA.TXT") || FirmWord(r, "LUXA") || FirmWord(r, "TIRA");
  s.tenwal = Marker("TENWAL.TXT");
  s.dusko = Marker("DUSKO.TXT") || FirmWord(r, "DUSKO");
  s.werant = FirmWord(r, "WERANT");
  s.faryna_hurt = FirmWord(r, "FARYNA") && FirmWord(r, "HURT");
  s.drosel = FirmWord(r, "DROSEL");
  s.mirtal = FirmWord(r, "MIRTAL");
  // PUDIKO linking runs only on the first pass, and GORDAN is off for the ",BO,ZB," pass.
  s.pudiko = FirmWord(r, "PUDIKO") && !r.second;
  s.gordan = Marker("GORDAN.TXT") && r.kinds != ",BO,ZB,";
  s.korekta_kor = Marker("KOREKTA.KOR");
  s.uzgodnij_minus = Marker("UZGODNIJ.---");
  s.rtp_w = Marker("RTP_W.TXT");
  s.zewir = FirmWord(r, "ZEWIR");
  s.own_firm = OwnFirmMode();
  // When sales_move is false, SaleKeptStill keeps sales and their corrections from moving stock.
  s.sales_move = Var("J_FVZMIENI") != "N" && !s.own_firm;
  s.odch = Var("J_ODCH") == "T";
  s.mag_u = Var("J_MAG_U");
  s.mag_k = Var("J_MAG_K");
  // For FARYNA with HURT, "U" is appended to the J_MAG_U value.
  if (s.faryna_hurt) s.mag_u += "U";
  s.opa = Var("J_OPA");
  // Packaging tracking needs the KOMU_WO field in the item table.
  s.packaging = r.as.Of("KOMU_WO") >= 0;
  // The tracking switch: the marker (used once) or the packaging program.
  if (Marker("DROSEL.SD")) {
    // The marker file is deleted straight after it is read, so it switches tracking on for this
    // run only.
    s.tracking = true;
    (void)platform::delete_file("DROSEL.SD");
  }
  // The second way to switch tracking on, which does not consume anything.
  if (Contains(Var("J_NAZWA"), "OPAKOWANIA") && PELCAR()) s.tracking = true;
}

void Start(Recount& r) {
  // The dictionary flags are cleared for good: every kind is re-priced.
  if (Marker("UZGODNIJ.TAK")) {
    // Once this is set, Repriceable ignores the DYSK/DISK test and refuses only kinds whose cached
    // never flag is set.
    r.sw.all_repriceable = true;
    runtime::Table* slow = r.slow.table();
    const int uzgodnic = r.slow.Of("UZGODNIC");
    if (uzgodnic >= 0)
      for (Status s = slow->GoTop(); s.ok() && !slow->Eof(); s = slow->Skip(1)) {
        // Records with a blank flag are skipped so that no lock is taken for them.
        if (Blank(r.slow.Text(uzgodnic))) continue;
        (void)runtime::WorkAreas::Global().Select(kKindsArea);
        if (!store::REC_LOCK(kDictionaryLockWait)) continue;
        r.slow.Put(uzgodnic, Value(""));
        store::UNLOCK();
      }
  }
  if (!r.with_arguments) {
    Progress("Reorganizacja ...");
  } else {
    // The kinds are shown together with the exclude flag, written as .T. or .F.
    Progress("Reorganizacja zbiorow " + r.kinds + (r.exclude ? " .T." : " .F."));
  }
  if (r.sw.own_firm) Notice("Reorganizacja w NASZEJ firmie", 1);
  if (r.sw.kelner0) {
    // Cost from the last purchase; a missing rate becomes 23 % with the
    // gross price worked out from the net one.
    runtime::Table* as = r.as.table();
    // Every item's cost becomes its last purchase price. A blank rate becomes "23" and CENA2
    // becomes CENA × 1.23 rounded to 2 places, so CENA 10.00 gives 12.30. End sets the cost from
    // CENA_PZ again after the pass.
    const int pz = r.as.Of("CENA_PZ"), rate = r.as.Of("PODATEK0"), cena = r.as.Of("CENA"), cena2 = r.as.Of("CENA2");
    for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) {
      r.as.Put(r.ii.cena0, Value(r.as.Num(pz)));
      if (Blank(r.as.Text(rate))) {
        r.as.Put(rate, Value("23"));
        r.as.Put(cena2, Value(runtime::NEWROUND(r.as.Num(cena) * 1.23, 2)));
      }
    }
  }
}

// The scan uses order 0 because MAG, INDEKS and KOD13 are rewritten here and an index order on
// them could move records during the scan; the caller's order is restored at the end.
// Reservations, oferta and the balance price are reset on every item.
void CleanItems(Recount& r) {
  runtime::Table* as = r.as.table();
  const Fields& a = r.as;
  const int rezerwa = a.Of("REZERWA"), rezerwa0 = a.Of("REZERWA0"), kod13 = a.Of("KOD13");
  const int order = as->Order();
  (void)as->SetOrder(0);
  for (Status s = as->GoTop(); s.ok() && !as->Eof(); s = as->Skip(1)) {
    a.Put(rezerwa, Value(0.0));
    a.Put(rezerwa0, Value(0.0));
    for (int f : {r.ii.mag, r.ii.indeks, kod13})
      if (f >= 0) a.Put(f, Value(TrimLeft(a.Text(f))));
    a.Put(r.ii.oferta, Value(" "));
    a.Put(r.ii.cena_zb, Value(0.0));
    // This is the same rule as step 5g: an item with no stock and no cost takes its last purchase
    // price, unless odch is on.
    if (!r.sw.odch && a.Num(r.ii.ilosc) == 0 && a.Num(r.ii.cena0) == 0 && a.Num(r.ii.cena_pz) > 0)
      a.Put(r.ii.cena0, Value(a.Num(r.ii.cena_pz)));
  }
  (void)as->SetOrder(order);
}

void MergeKeptCopy(Recount& r) {
  Progress("Sprawdzam plik " + r.hh + "\\as.dbf");
  const std::string copy_file = r.hh + "\\as_";
  // When there is no kept copy, nothing is merged.
  if (!store::FILE_X(copy_file + ".dbf")) return;
  auto& areas = runtime::WorkAreas::Global();
  // If the copy cannot be opened it is reported and left on disk for a later run.
  if (!sd::OpenInArea(kCopyArea, copy_file, "as_", true, 5).ok()) {
    Report("Plik " + copy_file + ".dbf zajety - kopia nie scalona");
    return;
  }
  const Fields copy(areas.TableAt(kCopyArea));
  runtime::Table* as = r.as.table();
  // The purchase group is copied when tracking is off, or when MIRTAL is set.
  const bool whole_purchase = !r.sw.tracking || r.sw.mirtal;
  for (Status s = copy.table()->GoTop(); s.ok() && !copy.table()->Eof(); s = copy.table()->Skip(1)) {
    const std::string mag = copy.Text(copy.Of("MAG")), indeks = copy.Text(copy.Of("INDEKS"));
    // Copy records with a blank or "0" warehouse, or a blank index, are skipped; Valid rejects the
    // same warehouses.
    if (Blank(mag) || Trim(mag) == "0" || Blank(indeks)) continue;
    // Only the warehouse is padded to the item's field width; the index is used as read from the
    // copy.
    const std::string key = PadRight(mag, size_t(as->Field(r.ii.mag).width)) + indeks;
    // A miss is retried after GoTop, and an item still not found is appended with just its key.
    if (!Seek(as, key) && !(as->GoTop().ok() && Seek(as, key))) {
      if (!as->AppendBlank().ok()) {
        Report("Nie dopisano " + mag + indeks + " z kopii as_");
        continue;
      }
      r.as.Put(r.ii.mag, Value(mag));
      r.as.Put(r.ii.indeks, Value(indeks));
    }
    const runtime::Date mine = r.as.Date(r.as.Of("DATA_PZ")), theirs = copy.Date(copy.Of("DATA_PZ"));
    // The copy counts as later when either DATA_PZ is empty, so an item with no purchase date
    // always takes the copy's price.
    const bool later = mine.empty() || theirs.empty() || theirs > mine;
    if (later) CopyField(r.as, copy, "CENA_PZ", false);
    CopyBatchFields(r.as, copy);
    for (const char* name : kAlwaysCopied) CopyField(r.as, copy, name, false);
    for (const char* name : kCopiedWhenGiven) CopyField(r.as, copy, name, true);
    const std::string sww = copy.Text(copy.Of("SWW"));
    // SWW is copied only when its first non-blank character is not an upper-case letter.
    if (!Blank(sww) && !std::isupper(static_cast<unsigned char>(TrimLeft(sww)[0]))) CopyField(r.as, copy, "SWW", false);
    if (NumVar("J_POZIOM") > 1) {
      CopyField(r.as, copy, "CENAM", false);
      CopyField(r.as, copy, "CENA2M", false);
    }
    if (r.sw.werant) CopyField(r.as, copy, "CENA0", false);
    // X marks an item touched by the merge; ValueBasedCost later resets oferta to " " or ".".
    r.as.Put(r.ii.oferta, Value("X"));
    if (later && whole_purchase)
      for (const char* name : kLastPurchase) CopyField(r.as, copy, name, false);
    Commit(as);
  }
  // The copy and its index are deleted after the merge, so each copy is merged only once.
  areas.Close(kCopyArea);
  (void)platform::delete_file(copy_file + ".dbf");
  (void)platform::delete_file(copy_file + ".ntx");
}

void LinkDeliveryNotes(Recount& r) {
  if (!r.sw.pudiko) return;
  runtime::Table* h = r.dowod.table();
  const Fields& f = r.dowod;
  const int rd = f.Of("RD"), nrd = f.Of("NRD"), r_p = f.Of("R_P"), s_z = f.Of("S_Z"), odbiorca = f.Of("ODBIORCA");
  const int r_rd = f.Of("R_RD"), r_nrd = f.Of("R_NRD");
  // Without R_RD and R_NRD there is nowhere to write the links.
  if (r_rd < 0 || r_nrd < 0) return;
  // Invoices naming their delivery notes: "WZ 12 13".
  std::vector<std::pair<std::uint32_t, std::vector<std::string>>> invoices;
  (void)h->SetOrder(0);
  for (Status s = h->GoTop(); s.ok() && !h->Eof(); s = h->Skip(1)) {
    const std::string text = f.Text(odbiorca);
    if (f.Text(r_p) + f.Text(s_z) != "RS" || !Contains(text, "WZ ")) continue;
    // Numbers are read from position 3, or from position 4 when ODBIORCA starts with '*'.
    const size_t from = !text.empty() && text[0] == '*' ? 4 : 3;
    std::vector<std::string> numbers;
    std::string digits;
    // Going up to text.size() flushes the last run of digits. For "WZ 12 13" the numbers are "12"
    // and "13", each left-padded to 8 characters.
    for (size_t i = from; i <= text.size(); ++i) {
      if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits += text[i];
      } else if (!digits.empty()) {
        numbers.push_back(PadLeft(digits, 8));
        digits.clear();
      }
    }
    // Links are gathered in order 0 first and written in order 1 afterwards, because Seek moves
    // the record pointer and would break the scan.
    if (!numbers.empty()) invoices.emplace_back(h->RecNo(), numbers);
  }
  (void)h->SetOrder(1);
  for (const auto& [invoice, numbers] : invoices) {
    (void)h->GoTo(invoice);
    // The invoice's kind and number are read before any Seek moves the pointer to a delivery note.
    const std::string kind = f.Text(rd), number = f.Text(nrd);
    for (const std::string& n : numbers) {
      if (!Seek(h, "WZ " + n)) continue;
      f.Put(r_rd, Value(kind));
      f.Put(r_nrd, Value(number));
    }
  }
  // Linked delivery notes go, with their lines.
  runtime::Table* d = r.dow.table();
  (void)h->SetOrder(0);
  (void)d->SetOrder(1);
  // Every WZ header with R_NRD filled is deleted with its lines, including notes linked in earlier
  // runs. Lines are sought in order 1 by RD+NRD until none are left.
  for (Status s = h->GoTop(); s.ok() && !h->Eof(); s = h->Skip(1)) {
    if (f.Text(rd) != "WZ " || Blank(f.Text(r_nrd))) continue;
    const std::string doc = f.Text(rd) + f.Text(nrd);
    while (Seek(d, doc)) (void)d->Delete();
    (void)h->Delete();
  }
}

bool ChooseLineOrder(Recount& r) {
  Progress("Sprawdzam plik " + r.hh + "\\dowod.dbf");
  runtime::Table* dow = r.dow.table();
  // The averaged-line marks start clear once per pass sequence.
  if (r.first_pass) {
    (void)dow->SetOrder(0);
    for (Status s = dow->GoTop(); s.ok() && !dow->Eof(); s = dow->Skip(1))
      if (r.dow.Num(r.li.upust0) != 0) r.dow.Put(r.li.upust0, Value(0.0));
  }
  // Kept so that End can put J_ZLE_UZGO back after the pass.
  r.saved_zle_uzgo = Var("J_ZLE_UZGO");
  r.mode = r.saved_zle_uzgo;
  if (!r.second) {
    if (r.kinds == ",BO,ZB," && !r.exclude && !r.sw.zewir) r.mode = "T";
    if (r.kinds == ",ZB,BO,") r.mode = r.exclude ? "T" : "N";
  }
  SetVar("J_ZLE_UZGO", Value(r.mode));
  r.order = 0;
  // Record order: no index is built, and order 0 is used.
  if (r.sw.record_order) return true;
  if (r.mode == "T") {
    Progress("Indeksuje plik " + r.hh + "\\dow.dbf");
    const std::string file = r.hh + "\\dow4";
    (void)platform::delete_file(file + ".ntx");
    // Lines with R_P "P" or R_P+S_Z "KZ" sort as "A", ahead of "B", so these receipts come before
    // other lines. On the first pass only such lines with a positive quantity do; after that come
    // date, document, LP and record number.
    const std::string first = r.second ? "IIF(R_P=\"P\".OR.R_P+S_Z=\"KZ\",\"A\",\"B\")"
                                       : "IIF((R_P=\"P\".OR.R_P+S_Z=\"KZ\").AND.ILOSC>0,\"A\",\"B\")";
    store::DbfTable* t = store::DbfAt(kLinesArea);
    if (t == nullptr || !t->CreateIndex(sd::IndexPath(file), first + "+DTOS(DATA)+RD+NRD+LP+STR(RECNO(),8)").ok()) {
      Report("Nie zbudowano indeksu " + file + ".ntx");
      // A false result means the pass cannot run in the order chosen.
      return false;
    }
    // The new index is the last order of the table, so its number is the order count.
    r.order = t->OrderCount();
    Progress("Uzgadniam - prosze czekac ... ");
  } else if (r.mode == "K") {
    // Mode K reads in order 3; HELVAN or KOREKTA.KOR reads in order 2; otherwise the order stays
    // 0.
    r.order = 3;
  } else if (r.sw.helvan || r.sw.korekta_kor) {
    r.order = 2;
  }
  return true;
}

}  // namespace serwis::maintenance::recount
