#include "till/till_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "close/month_close.h"
#include "maintenance/posting_helpers.h"
#include "maintenance/rep_dow_with_d.h"
#include "opening/store_area_numbers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/test_stop.h"
#include "production/explosion.h"
#include "production/production_support.h"
#include "production/working_document.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "till/receivable.h"
#include "till/till_lookup.h"
#include "ui/message_window.h"

namespace serwis::till {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using production::AppendIn;
using production::ChangeReport;
using production::FieldsIn;
using production::LockIn;
using production::RecordFields;
using production::ReleaseIn;
using production::SeekIn;
using runtime::Date;
using runtime::Value;

using store::kBufferArea;
using store::kCustomerArea;
using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLedgerArea;
using store::kStockArea;
constexpr double kWait = 15;
constexpr double kPassSeconds = 20;

const char* kIncoming = "pelmo";
const char* kDone = "PELMO_O";
const char* kBad = "PELMO_BE";
const char* kWorking = "PELMO_W";

double Round2(double v) { return runtime::RoundHalfAway(v, 2); }

std::string Host(const std::string& folder, const std::string& name) {
  return platform::to_host_path(folder) + "/" + name;
}

// --- Messages ---------------------------------------------------------------

// The job's messages: the newest five on the screen, in the rows the
// signed-in stations display leaves free, and each one in the run's log.
class MessageList {
 public:
  void Add(const std::string& text) {
    ui::LogStatusLine(text);
    lines_.push_back(text.substr(0, 78));
    if (lines_.size() > kRows) lines_.pop_front();
    auto& scr = platform::screen();
    for (size_t i = 0; i < kRows; ++i)
      scr.put(kTop + int(i), 1, PadRight(i < lines_.size() ? lines_[i] : "", 78));
    scr.flush();
  }
  static constexpr size_t kRows = 5;
  static constexpr int kTop = 15;

 private:
  std::deque<std::string> lines_;
};

MessageList& Messages() {
  static MessageList list;
  return list;
}

// A name shown or kept from a file the till named: odd characters become "_".
std::string Visible(const std::string& name) {
  std::string out;
  for (unsigned char c : name.substr(0, 40)) out += (std::isalnum(c) || c == '.' || c == '-' || c == '_') ? char(c) : '_';
  return out.empty() ? "_" : out;
}

// --- Kinds, contractors, items ------------------------------------------------

std::string TypeOf(const std::string& f_p) { return f_p == "P" ? "SD " : f_p == "F" ? "FV " : "SL "; }
std::string TypeText(const std::string& rd) {
  return rd == "SD " ? "PARAGONY [RTP]" : rd == "FV " ? "FAKTURA VAT [RTP]" : "RACHUNEK BONUJACY [RTP]";
}

struct KindInfo {
  std::string r_p = "R", s_z = "S", kto = "O", opis;
};

// DODAJ_SD_SL: the sales kind in the dictionary, added when missing; its
// description gains " [RTP]".
std::optional<KindInfo> SalesKind(const std::string& rd, ChangeReport& report) {
  runtime::Table* kinds = production::TableIn(kKindsArea);
  (void)kinds->SetOrder(1);
  RecordFields k(kinds);
  if (!SeekIn(kKindsArea, rd)) {
    if (!AppendIn(kKindsArea, kWait)) {
      report.Skipped("rodzaj " + rd + " w slowniku");
      return std::nullopt;
    }
    k.Put("RD", Value(rd));
    k.Put("OPIS", Value(TypeText(rd)));
    for (auto [f, v] : {std::pair{"R_P", "R"}, {"S_Z", "S"}, {"CUV", "U"}, {"KTO", "O"}, {"MAG", "1"}, {"NB", "B"}})
      k.Put(f, Value(v));
    k.Put("POZIOM", Value(0.0));
    k.Put("NRD", Value(0.0));
    ReleaseIn(kKindsArea);
    (void)SeekIn(kKindsArea, rd);
  } else if (k.Text("OPIS").find("[RTP]") == std::string::npos) {
    if (LockIn(kKindsArea, kWait)) {
      k.Put("OPIS", Value(Trim(k.Text("OPIS")) + " [RTP]"));
      ReleaseIn(kKindsArea);
    } else {
      report.Skipped("opis rodzaju " + rd);
    }
  }
  KindInfo info;
  info.r_p = k.Text("R_P");
  info.s_z = k.Text("S_Z");
  info.kto = k.Text("KTO");
  info.opis = k.Text("OPIS");
  return info;
}

// A contractor record made when missing: code, name (the code when none),
// tax number and address.
void EnsureContractor(const std::string& code, const std::string& name, const std::string& nip,
                      const TillFile* file, ChangeReport& report) {
  runtime::Table* zo = production::TableIn(kCustomerArea);
  (void)zo->SetOrder(1);
  if (SeekIn(kCustomerArea, PadRight(code, 8))) return;
  if (!AppendIn(kCustomerArea, kWait)) {
    report.Skipped("nowy kontrahent " + code + " w zo");
    return;
  }
  RecordFields c(zo);
  c.Put("ODB", Value(code));
  c.Put("NODB", Value(Trim(name).empty() ? code : name));
  if (!Trim(nip).empty()) c.Put("REGON", Value(nip));
  if (file != nullptr) {
    c.Put("KODB", Value(file->postal));
    c.Put("MODB", Value(file->city));
    c.Put("UODB", Value(file->street));
  }
  ReleaseIn(kCustomerArea);
}

std::string RetailContractor(const std::string& spz) {
  return spz == "C" && !store::FILE_X("POLKARD.---") ? "POLKARD " : "DETAL";
}

// SPR_NIP_PELMO: the contractor of a finished document.
std::string ContractorByTaxNumber(const TillFile& file, const std::string& rd, const std::string& given,
                                  const std::string& spz, TaxNumberLookup& tax_numbers, ChangeReport& report) {
  const bool invoice = rd == "FV ";
  const std::string digits = FNIP(file.nip);
  std::string code;
  if (digits.empty()) {
    code = invoice && !Trim(given).empty() ? given : RetailContractor(spz);
    EnsureContractor(code, file.name, "", &file, report);
    return code;
  }
  if (std::string found = tax_numbers.Find(file.nip); !found.empty()) return found;
  code = invoice ? CodeFromTaxNumber(file.nip) : RetailContractor(spz);
  EnsureContractor(code, file.name, file.nip, &file, report);
  return code;
}

// --- Documents ---------------------------------------------------------------

// One document of a file: its lines in file order.
struct Group {
  std::string rd, mark, contractor;
  double number = 0;
  std::vector<const TillLine*> lines;
};

std::vector<Group> Groups(const TillFile& file) {
  std::vector<Group> out;
  for (const TillLine& l : file.lines) {
    if (l.ilosc == 0) continue;
    Group g;
    g.rd = TypeOf(l.f_p);
    g.mark = l.akwizytor.substr(0, 1);
    g.contractor = g.rd == "FV " ? l.odb : RetailContractor(l.spz);
    g.number = l.nr_zam;
    if (out.empty() || out.back().rd != g.rd || out.back().mark != g.mark || out.back().contractor != g.contractor ||
        out.back().number != g.number)
      out.push_back(g);
    out.back().lines.push_back(&l);
  }
  return out;
}

// The payment totals of a document: "KP G", "NOUC", "NOUK".
std::map<std::string, double> PaymentTotals(const Group& g) {
  std::map<std::string, double> totals;
  for (const TillLine* l : g.lines) {
    if (!l->Payment()) continue;
    const std::string code = l->Item().substr(0, 6);
    const std::string key = code == "SPZ_G" ? "KP G" : code == "SPZ_C" ? "NOUC" : "NOUK";
    totals[key] = Round2(totals[key] + Round2(l->cena2 * l->ilosc));
  }
  for (auto it = totals.begin(); it != totals.end();) it = it->second == 0 ? totals.erase(it) : std::next(it);
  return totals;
}

Date LineDate(Date doc_date, const std::string& open_month) {
  if (InOpenMonth(doc_date, open_month)) return doc_date;
  int y = 2000 + std::atoi(open_month.substr(3, 2).c_str()), m = std::atoi(open_month.substr(0, 2).c_str());
  const Date first = runtime::MakeDate(y, m, 1);
  const Date today = runtime::MakeDate(platform::now().year, platform::now().month, platform::now().day);
  if (today > first) {
    Date last = runtime::MakeDate(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1);
    last.day -= 1;
    return last;
  }
  return first;
}

// "RTP_W.TXT": an item of subgroup "W", "U" or "P" is sold without a cost
// (CENA0 and CENA_01 0).
void ClearCostOfSubgroup(const RecordFields& item, ChangeReport& report) {
  const std::string subgroup = Trim(item.Text("PODGRUPA"));
  if (subgroup.size() != 1 || std::string("WUP").find(subgroup) == std::string::npos) return;
  if (item.Num("CENA0") == 0 && item.Num("CENA_01") == 0) return;
  if (!store::FILE_X("RTP_W.TXT")) return;
  if (!LockIn(kStockArea, kWait)) {
    report.Skipped("cena zakupu " + item.Text("MAG") + " " + item.Text("INDEKS") + " (RTP_W.TXT)");
    return;
  }
  item.Put("CENA0", Value(0.0));
  item.Put("CENA_01", Value(0.0));
  ReleaseIn(kStockArea);
}

// The working document filled with the document's goods lines.
bool FillWorkingDocument(const TillFile& file, const Group& g, const KindInfo& kind, Date date,
                         ChangeReport& report) {
  // The posting leaves the working document empty; emptying it again would
  // only rewrite its index.
  if (production::TableIn(kBufferArea)->RecCount() > 0 && !production::ClearWorkingDocument(report)) return false;
  const Date vat_change = runtime::MakeDate(2011, 1, 1);
  int lp = 0;
  for (const TillLine* l : g.lines) {
    if (l->Payment()) continue;
    const std::string mag = l->Mag(), indeks = PadRight(l->Item(), 8);
    RecordFields item = FieldsIn(kStockArea);
    (void)item.table()->SetOrder(1);
    if (!SeekIn(kStockArea, mag + indeks)) {
      if (!AppendIn(kStockArea, kWait)) {
        report.Skipped("nowa kartoteka " + mag + " " + indeks + " w as");
        return false;
      }
      item.Put("MAG", Value(mag));
      item.Put("INDEKS", Value(indeks));
      item.Put("NAZWA", Value(indeks + std::string(21, ' ') + "\xB1"));
      item.Put("PODATEK0", Value(date >= vat_change ? "23" : "22"));
      item.Put("JM", Value("SZT"));
      item.Put("SWW", Value(l->kod13));
      ReleaseIn(kStockArea);
      (void)SeekIn(kStockArea, mag + indeks);
    }
    ClearCostOfSubgroup(item, report);
    if (!AppendIn(kBufferArea, kWait)) {
      report.Skipped("pozycja " + mag + " " + indeks + " w dokumencie roboczym");
      return false;
    }
    RecordFields line = FieldsIn(kBufferArea);
    line.Put("R_P", Value(kind.r_p));
    line.Put("S_Z", Value(kind.s_z));
    line.Put("KTO", Value(kind.kto));
    line.Put("RD", Value(g.rd));
    line.Put("NRD", Value(runtime::Str(g.number, 8)));
    line.Put("LP", Value(runtime::Str(++lp, 3)));
    line.Put("MAG", Value(mag));
    line.Put("INDEKS", Value(indeks));
    for (const char* f : {"NAZWA", "JM", "SWW"}) line.Put(f, Value(item.Text(f)));
    line.Put("CENA0", Value(item.Num("CENA0")));
    line.Put("CENA_N", Value(item.Num("CENA2")));
    line.Put("PODATEK0", Value(item.Text("PODATEK0")));
    line.Put("NR", Value(g.mark));
    line.Put("CENA", Value(l->cena2));
    line.Put("NB", Value("B"));
    line.Put("ODB", Value(g.contractor));
    line.Put("DATA", Value(date));
    line.Put("ILOSC", Value(l->ilosc));
    const double value = Round2(l->cena2 * l->ilosc);
    const double vat = runtime::Val(Trim(item.Text("PODATEK0")));
    line.Put("WARTOSC", Value(value));
    line.Put("PODATEK", Value(value - Round2(value / (1 + vat / 100))));
    line.Put("BRUTTO", Value(value));
    line.Put("SPZ", Value(std::string("GTBPKC").find(l->spz) != std::string::npos && !l->spz.empty() ? l->spz : "G"));
    line.Put("TEZ", Value(0.0));
    line.Put("X_X", Value(file.x_x));
    ReleaseIn(kBufferArea);
    if (!Trim(l->odb).empty()) EnsureContractor(l->odb, l->odb, "", nullptr, report);
  }
  return true;
}

// --- Payments ---------------------------------------------------------------

// The payment journal of a file in progress: a payment is recorded with
// everything needed to finish it before its first write, and marked done
// after its last.
class PaymentJournal {
 public:
  explicit PaymentJournal(const std::string& name) : path_(Host(kWorking, name + ".JRN")) {
    std::string text;
    if (platform::ReadWholeFile(path_, &text).ok()) {
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        if (tag == "PAY") {
          Entry e;
          f >> e.doc >> e.key >> e.number >> e.amount >> e.odb >> e.before >> e.after;
          e.resumed = true;
          if (!f.fail()) entries_.push_back(e);
        } else if (tag == "RCV") {
          Entry e;
          e.receivable = true;
          f >> e.doc >> e.key >> e.odb >> e.before_wn >> e.before;
          e.resumed = true;
          if (!f.fail()) entries_.push_back(e);
        } else if (tag == "PAID") {
          std::string doc, key;
          f >> doc >> key;
          for (Entry& e : entries_)
            if (e.doc == doc && e.key == key) e.done = true;
        }
      }
    }
  }
  // A payment (key "KP_G", "NOU_C", ...) or a receivable (key "RCV_C" for
  // the card company's, "RCV" for the document's) of a document (doc
  // "SD_______1"); `before`/`after` the contractor's OBMA around the
  // payment's credit, `before_wn`/`before` its totals before a receivable.
  struct Entry {
    std::string doc, key, number, odb;
    double amount = 0, before = 0, after = 0, before_wn = 0;
    bool done = false, receivable = false;
    bool resumed = false;  // journalled by a run that stopped
  };
  const Entry* Find(const std::string& doc, const std::string& key) const {
    for (const Entry& e : entries_)
      if (e.doc == doc && e.key == key) return &e;
    return nullptr;
  }
  std::vector<Entry> Open() const {
    std::vector<Entry> out;
    for (const Entry& e : entries_)
      if (!e.done && !e.receivable) out.push_back(e);
    return out;
  }
  // The entries are on the disk before any of their writes is made.
  bool Intend(const std::vector<Entry>& fresh) {
    std::string text;
    for (const Entry& e : fresh) {
      char amounts[160];
      if (e.receivable) {
        std::snprintf(amounts, sizeof amounts, " %s %.2f %.2f\n", e.odb.c_str(), e.before_wn, e.before);
        text += "RCV " + e.doc + " " + e.key + amounts;
      } else {
        std::snprintf(amounts, sizeof amounts, " %.2f %s %.2f %.2f\n", e.amount, e.odb.c_str(), e.before, e.after);
        text += "PAY " + e.doc + " " + e.key + " " + e.number + amounts;
      }
      entries_.push_back(e);
    }
    return Write(text, true);
  }
  // Not waited for: a payment finished again finds each of its writes made.
  void Done(const Entry& e) {
    (void)Write("PAID " + e.doc + " " + e.key + "\n", false);
    for (Entry& x : entries_)
      if (x.doc == e.doc && x.key == e.key) x.done = true;
  }

 private:
  bool Write(const std::string& line, bool sync) {
    if (!platform::AppendToFile(path_, line).ok()) return false;
    if (!sync) return true;
    std::unique_ptr<platform::File> f;
    platform::OpenOptions o;
    return platform::Files().Open(path_, o, &f).ok() && f->Sync().ok();
  }
  std::string path_;
  std::vector<Entry> entries_;
};

std::string Underscored(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

// The three writes of a payment, each made only when it is not there yet:
// the settlement entry, the contractor's credit and the header.
void WritePayment(const PaymentJournal::Entry& e, const TillFile& file, Date date, ChangeReport& report) {
  const std::string type = e.key.substr(0, 3) == "KP_" ? "KP " : "NOU";
  const std::string kind = e.key.substr(3, 1);
  const std::string nrd = runtime::Str(runtime::Val(e.number), 8);
  std::string sales = e.doc;
  std::replace(sales.begin(), sales.end(), '_', ' ');
  const std::string odb = e.odb == "-" ? "" : e.odb;
  if (store::DbfAt(kLedgerArea) == nullptr) {
    report.Skipped("zapis rozrachunku " + type + " " + nrd + " - brak tabeli rozrachunkow");
  } else if (!HasDocument(kLedgerArea, type, nrd)) {
    if (AppendIn(kLedgerArea, kWait)) {
      RecordFields r = FieldsIn(kLedgerArea);
      r.Put("R_P", Value("R"));
      r.Put("RD", Value(type));
      r.Put("NRD", Value(nrd));
      r.Put("DATA", Value(date));
      r.Put("MAG", Value("0"));
      r.Put("TRESC", Value(sales));
      r.Put("KTO", Value("O"));
      r.Put("ODB", Value(odb));
      r.Put("OBMA", Value(e.amount));
      r.Put("SPZ", Value(kind));
      r.Put("ZAP", Value(" "));
      r.Put("TERMIN", Value(date));
      ReleaseIn(kLedgerArea);
    } else {
      report.Skipped("zapis rozrachunku " + type + " " + nrd);
    }
  }
  platform::stop_point("WZ_KELNER:payment-ledger");
  (void)production::TableIn(kCustomerArea)->SetOrder(1);
  if (SeekIn(kCustomerArea, PadRight(odb, 8))) {
    RecordFields c = FieldsIn(kCustomerArea);
    // The credit is added under the lock to what the record holds then, so
    // other stations' changes of the same contractor are kept. A payment a
    // stopped run journalled is credited only while the record still shows
    // the value from before it; a record changed since cannot tell whether
    // the credit was made, and that is said in "error.log".
    if (LockIn(kCustomerArea, kWait)) {
      const bool untouched = std::fabs(c.Num("OBMA") - e.before) < 0.005;
      if (!e.resumed || untouched)
        c.Put("OBMA", Value(Round2(c.Num("OBMA") + e.amount)));
      else if (std::fabs(c.Num("OBMA") - e.after) >= 0.005)
        runtime::AppendErrorLog("obroty kontrahenta " + odb + ": wplata " + type + " " + Trim(nrd) +
                                    " przyjeta za zapisana - sprawdz OBMA",
                                "WZ_KELNER");
      ReleaseIn(kCustomerArea);
    } else {
      report.Skipped("obroty kontrahenta " + odb + " o " + runtime::Str(e.amount, 10, 2));
    }
  }
  platform::stop_point("WZ_KELNER:payment-credit");
  if (!HasDocument(kHeadersArea, type, nrd)) {
    if (AppendIn(kHeadersArea, kWait)) {
      RecordFields h = FieldsIn(kHeadersArea);
      h.Put("R_P", Value("R"));
      h.Put("RD", Value(type));
      h.Put("NRD", Value(nrd));
      h.Put("DATA", Value(date));
      h.Put("MAG", Value("0"));
      h.Put("ODB", Value(odb));
      (void)production::TableIn(kCustomerArea)->SetOrder(1);
      if (SeekIn(kCustomerArea, PadRight(odb, 8))) {
        RecordFields c = FieldsIn(kCustomerArea);
        for (const char* f : {"NODB", "NODB1", "KODB", "MODB", "UODB", "REGON"}) h.Put(f, Value(c.Text(f)));
      }
      h.Put("SPZ", Value(kind));
      h.Put("KWOTA", Value(e.amount));
      h.Put("ODBIORCA", Value(sales));
      h.Put("ODBIORC1", Value(file.path));
      h.Put("OPERATOR", Value(production::TextVar("M_OPERATOR").substr(0, 1)));
      h.Put("R_DATA", Value(runtime::MakeDate(platform::now().year, platform::now().month, platform::now().day)));
      h.Put("R_CZAS", Value(platform::time_text()));
      ReleaseIn(kHeadersArea);
    } else {
      report.Skipped("naglowek " + type + " " + nrd);
    }
  }
}

// The file's buyer written into the posted header: tax number, name,
// postal code, city and street, those the file gives.
void WriteBuyer(const TillFile& file, ChangeReport& report) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"REGON", &file.nip}, {"NODB", &file.name}, {"KODB", &file.postal}, {"MODB", &file.city}, {"UODB", &file.street}};
  bool any = false;
  for (const auto& [field, text] : fields) any = any || !Trim(*text).empty();
  if (!any) return;
  if (!LockIn(kHeadersArea, kWait)) {
    report.Skipped("nabywca z pliku w naglowku " + file.path);
    return;
  }
  RecordFields h = FieldsIn(kHeadersArea);
  for (const auto& [field, text] : fields)
    if (!Trim(*text).empty()) h.Put(field, Value(Trim(*text)));
  ReleaseIn(kHeadersArea);
}

// The receivables of a posted document (ILE_WPLACA): the card company's
// for a card payment, then the document's.
std::vector<std::pair<std::string, ReceivablePlan>> Receivables() {
  std::vector<std::pair<std::string, ReceivablePlan>> out;
  const ReceivableDocument doc = DocumentFromHeader();
  if (Trim(doc.spz) == "C") out.emplace_back("RCV_C", PlanReceivable(doc, true, "C", "F", "POLKARD "));
  out.emplace_back("RCV", PlanReceivable(doc, false, "", "", ""));
  return out;
}

// What a posted document still needs: the buyer in its header, its
// receivables (ILE_WPLACA) and its payments (ZAPISZ_KP_NOU). Payment
// numbers are taken from their counters; then the receivables and payments
// not journalled yet are journalled together (one wait for the disk), and
// each is written. Those a stopped run journalled are finished, each of
// their writes made only when it is not there yet.
void FinishDocument(PaymentJournal& journal, const std::string& doc, const std::map<std::string, double>& totals,
                    const std::string& odb, const TillFile& file, Date date, ChangeReport& report) {
  std::vector<std::pair<std::string, ReceivablePlan>> receivables;
  {
    production::AreaKeeper keep({kHeadersArea});
    runtime::Table* headers = production::TableIn(kHeadersArea);
    (void)headers->SetOrder(OrderStartingWith(headers, "rd+nrd"));
    std::string key = doc;
    std::replace(key.begin(), key.end(), '_', ' ');
    if (SeekIn(kHeadersArea, key)) {
      WriteBuyer(file, report);
      receivables = Receivables();
    }
  }
  std::vector<PaymentJournal::Entry> fresh;
  // Totals journalled before their first write: a receivable's on its
  // contractor, each payment's credit on the contractor's OBMA; entries on
  // one contractor follow each other.
  std::map<std::pair<int, std::string>, std::pair<double, double>> totals_now;
  auto current = [&](const ReceivablePlan& plan) -> std::pair<double, double>* {
    const auto at = std::pair(plan.area, PadRight(plan.contractor, 8));
    auto it = totals_now.find(at);
    if (it == totals_now.end()) {
      double wn = 0, ma = 0;
      (void)ContractorTotals(plan, &wn, &ma);
      it = totals_now.emplace(at, std::pair(wn, ma)).first;
    }
    return &it->second;
  };
  for (const auto& [key, plan] : receivables) {
    if (!plan.record) continue;
    std::pair<double, double>* now = current(plan);
    const PaymentJournal::Entry* had = journal.Find(doc, key);
    const double wn = had ? had->before_wn : now->first, ma = had ? had->before : now->second;
    *now = {Round2(wn + plan.add_obwn), Round2(ma + plan.add_obma)};
    if (had != nullptr) continue;
    PaymentJournal::Entry e;
    e.receivable = true;
    e.doc = doc;
    e.key = key;
    e.odb = Trim(plan.contractor).empty() ? "-" : Trim(plan.contractor);
    e.before_wn = wn;
    e.before = ma;
    fresh.push_back(e);
  }
  ReceivablePlan customer;
  customer.area = kCustomerArea;
  customer.contractor = odb;
  double credit = current(customer)->second;
  for (const auto& [total_key, amount] : totals) {
    if (const PaymentJournal::Entry* had = journal.Find(doc, Underscored(total_key))) {
      credit = had->after;
      continue;
    }
    const char* counter = total_key.substr(0, 2) == "KP" ? "JF_KP" : "JF_NO";
    if (!maintenance::CZYT_KP_KW() ||
        (production::SetVar(counter, Value(production::NumVar(counter) + 1)), !maintenance::PISZ_KP_KW())) {
      report.Skipped("licznik dokumentow kasowych - " + total_key + " " + runtime::Str(amount, 10, 2));
      continue;
    }
    PaymentJournal::Entry e;
    e.doc = doc;
    e.key = Underscored(total_key);
    e.number = std::to_string(static_cast<long long>(production::NumVar(counter)));
    e.amount = amount;
    e.odb = Trim(odb).empty() ? "-" : Trim(odb);
    e.before = credit;
    e.after = credit = Round2(credit + amount);
    fresh.push_back(e);
  }
  if (!fresh.empty() && !journal.Intend(fresh)) {
    report.Skipped("dziennik platnosci " + file.path);
    return;
  }
  for (const auto& [key, plan] : receivables) {
    const PaymentJournal::Entry* found = journal.Find(doc, key);
    if (found == nullptr || found->done) continue;
    const PaymentJournal::Entry e = *found;
    if (!WriteReceivable(plan, e.resumed, e.before_wn, e.before))
      report.Skipped("naleznosc " + key + " " + doc + " kontrahenta " + plan.contractor);
    platform::stop_point("WZ_KELNER:receivable");
    journal.Done(e);
  }
  for (const auto& [total_key, amount] : totals) {
    const PaymentJournal::Entry* found = journal.Find(doc, Underscored(total_key));
    if (found == nullptr || found->done) continue;
    const PaymentJournal::Entry e = *found;
    WritePayment(e, file, date, report);
    journal.Done(e);
  }
}

// The run variables the posting takes as its inputs.
void SetPostingInputs(const TillFile& file, const Group& g, const std::string& odb, Date date) {
  using production::SetVar;
  SetVar("M_RD", Value(g.rd));
  SetVar("M_NRD", Value(std::string(8, ' ')));
  SetVar("M_DATA", Value(date));
  SetVar("M_MAG", Value(g.lines.front()->Mag()));
  SetVar("M_ODB", Value(odb));
  (void)production::TableIn(kCustomerArea)->SetOrder(1);
  RecordFields c = FieldsIn(kCustomerArea);
  const bool found = SeekIn(kCustomerArea, PadRight(odb, 8));
  for (const char* f : {"NODB", "NODB1", "NODB2", "KODB", "MODB", "UODB", "REGON", "NIP_KRAJ", "KIER"})
    SetVar(std::string("M_") + f, Value(found ? c.Text(f) : ""));
  SetVar("M_ODBIORCA", Value(""));
  SetVar("M_ODBIORC1", Value(file.path));
  const std::string spz = g.lines.front()->spz;
  SetVar("M_SPZ", Value(std::string("GTBPKC").find(spz) != std::string::npos && !spz.empty() ? spz : "G"));
  SetVar("M_TEZ", Value(0.0));
  SetVar("M_NB", Value("B"));
  SetVar("KLUCZ", Value(0.0));
  SetVar("DRUK_F", Value(false));
  SetVar("M_OPERATOR", Value(g.mark.empty() ? " " : g.mark));
  for (const char* f : {"M_RESZTA", "M_RESZTA_P", "M_SRAB"}) SetVar(f, Value(0.0));
  // The document's value, paid at once when the payment is cash.
  double value = 0;
  for (const TillLine* l : g.lines)
    if (!l->Payment()) value = Round2(value + Round2(l->cena2 * l->ilosc));
  SetVar("M_WARTOSC", Value(value));
  SetVar("M_WPLATA", Value(production::TextVar("M_SPZ") == "G" ? value : 0.0));
}

// SD1_PELMO with ZAPISZ_DD for each document: the file's documents posted,
// those a stopped run already posted skipped, and every payment written.
bool ImportDocuments(const TillFile& file, Date date, const std::string& name, const std::string& open_month,
                     bool resumed, TaxNumberLookup& tax_numbers) {
  ChangeReport report("WZ_KELNER");
  const Date line_date = LineDate(date, open_month);
  const std::vector<Group> groups = Groups(file);
  // Only a file a stopped run left in progress can have documents posted.
  const std::vector<std::string> posted =
      resumed ? PostedDocuments(kHeadersArea, file.path, line_date) : std::vector<std::string>();
  PaymentJournal journal(name);
  bool ok = true;
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    std::optional<KindInfo> kind = SalesKind(g.rd, report);
    if (!kind) return false;
    std::string doc;
    std::string odb;
    if (i < posted.size()) {
      doc = posted[i];
      (void)production::TableIn(kHeadersArea)->SetOrder(1);
      odb = SeekIn(kHeadersArea, doc) ? FieldsIn(kHeadersArea).Text("ODB") : g.contractor;
    } else {
      odb = ContractorByTaxNumber(file, g.rd, g.contractor, g.lines.front()->spz, tax_numbers, report);
      Group named = g;
      named.contractor = odb;
      if (!FillWorkingDocument(file, named, *kind, line_date, report)) return false;
      const bool goods = production::DocumentLineCount() > 0;
      if (goods) {
        if (kind->opis.find("[RTP]") != std::string::npos && store::FILE_X("HURT_RTP.TXT") &&
            store::FILE_X("HURT_RTP.---"))
          (void)production::ROZLICZ_RTP();
        SetPostingInputs(file, named, odb, line_date);
        ok = maintenance::REP_DOW_WITH_D() && ok;
        doc = g.rd + PadRight(production::TextVar("M_NRD"), 8);
        production::SetVar("M_RD", Value(std::string(3, ' ')));
        if (Trim(doc.substr(3)).empty()) return false;
      } else {
        doc = g.rd + PadRight(runtime::Str(g.number, 8), 8);  // a document of payments only
      }
      platform::stop_point("WZ_KELNER:posted");
    }
    FinishDocument(journal, Underscored(doc), PaymentTotals(g), odb, file, line_date, report);
    platform::stop_point("WZ_KELNER:paid");
  }
  // Payments a stopped run journalled for documents not matched above.
  for (const PaymentJournal::Entry& e : journal.Open()) {
    WritePayment(e, file, line_date, report);
    journal.Done(e);
  }
  return ok && report.complete();
}

// --- Files ------------------------------------------------------------------

struct Waiting {
  std::string name;
  platform::DateTime modified;
};

std::vector<Waiting> WaitingFiles(const char* folder) {
  std::vector<Waiting> out;
  for (const platform::FolderEntry& e : platform::list_folder(folder, "*.TXT"))
    if (!e.is_folder) out.push_back({e.name, e.modified});
  std::stable_sort(out.begin(), out.end(), [](const Waiting& a, const Waiting& b) {
    auto key = [](const platform::DateTime& t) {
      return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    return key(a.modified) < key(b.modified);
  });
  return out;
}

// A host path already in use. Looked up by the name itself, not by reading
// the folder: the done folder keeps every file ever imported.
bool Taken(const std::string& host) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(host, ec));
}

// Moves a file between the job's folders by host paths (the name is the
// till's and is never read as a path); a name already taken in the target
// gets a number. `durable`: the move is on the disk before anything after
// it (the file taken into progress must be, before its first posting).
bool MoveFile(const std::string& from_folder, const std::string& name, const std::string& to_folder,
              const std::string& kept_name, bool durable = false) {
  std::string target = Host(to_folder, kept_name);
  for (int n = 1; Taken(target) && n < 1000; ++n) target = Host(to_folder, kept_name + "." + std::to_string(n));
  const platform::Status s = platform::Files().Rename(Host(from_folder, name), target);
  if (!s.ok()) {
    runtime::AppendErrorLog("plik " + Visible(name) + " nie przeniesiony do " + to_folder + ": " + s.message(),
                            "WZ_KELNER");
    return false;
  }
  if (durable) (void)platform::Files().SyncFolder(target);
  return true;
}

// The payment journals of files that have left the in-progress folder.
// Removed only once the moves out are on the disk (one wait for all the
// files of a pass): a file whose move was lost comes back in progress and
// needs its journal to finish its payments without taking them again.
void RemoveFinishedJournals() {
  const std::vector<platform::FolderEntry> entries = platform::list_folder(kWorking, "*");
  std::set<std::string> names;
  for (const platform::FolderEntry& e : entries) names.insert(e.name);
  bool synced = false;
  for (const platform::FolderEntry& e : entries) {
    if (e.is_folder || e.name.size() <= 4 || runtime::Upper(e.name.substr(e.name.size() - 4)) != ".JRN") continue;
    if (names.count(e.name.substr(0, e.name.size() - 4)) != 0) continue;
    if (!synced) {
      for (const char* folder : {kDone, kBad}) (void)platform::Files().SyncFolder(Host(folder, "."));
      synced = true;
    }
    (void)platform::Files().Remove(Host(kWorking, e.name));
  }
}

std::string Two(int n) {
  char t[8];
  std::snprintf(t, sizeof t, "%02d", n);
  return t;
}

std::string Stamp(const platform::DateTime& t) {
  return Two(t.day) + "." + Two(t.month) + "." + std::to_string(t.year) + " " + Two(t.hour) + ":" + Two(t.minute) +
         ":" + Two(t.second);
}

ReadOptions Options() {
  ReadOptions o;
  o.weight_column = store::FILE_X("DD_WAGA.TXT");
  o.producer_column = store::FILE_X("BELSAR.TXT");
  return o;
}

// One file, already in the in-progress folder: read, judged, imported and
// moved out. `resumed` when a stopped run left it there.
void ImportOne(const Waiting& w, const std::string& label, const std::string& open_month, bool resumed,
               TaxNumberLookup& tax_numbers) {
  const std::string path = std::string(kIncoming) + "\\" + w.name;
  const Date own = runtime::MakeDate(w.modified.year, w.modified.month, w.modified.day);
  TillFile file = CZYT_TXT_PELMO(std::string(kWorking) + "\\" + w.name, own, Options());
  file.path = path;
  file.x_x = w.name.substr(0, 30);
  const std::string tail = w.name + ", " + Stamp(w.modified) + (resumed ? " (dokonczenie)" : "");
  auto set_aside = [&](const std::string& message) {
    Messages().Add(message);
    (void)MoveFile(kWorking, w.name, kBad, w.name);
  };
  if (!file.problem.empty()) return set_aside(label + ". ZLY  : " + tail + " - " + file.problem);
  if (file.lines.empty()) return set_aside(label + ". Pusty: " + tail);
  const Date date = FileDocumentDate(file, open_month);
  if (date.empty()) return set_aside(label + ". ZLY  : " + tail);
  const std::string inner = date == own ? "" : ", wew." + runtime::Dtoc(date);
  if (!InOpenMonth(date, open_month)) {
    Messages().Add(label + ". Pomijam: " + tail + inner);
    (void)MoveFile(kWorking, w.name, kDone, w.name);
    return;
  }
  Messages().Add(label + ". DOBRY: " + tail + inner);
  const bool ok = ImportDocuments(file, date, w.name, open_month, resumed, tax_numbers);
  platform::stop_point("WZ_KELNER:imported");
  if (!ok) {
    // Documents it made stay; the file is kept aside with its message so
    // that it is never imported again without a look.
    Messages().Add(label + ". ZLY  : " + tail + " - import niepelny, patrz error.log");
    runtime::AppendErrorLog("import niepelny: " + path, "WZ_KELNER");
  }
  (void)MoveFile(kWorking, w.name, ok ? kDone : kBad, w.name);
}

std::string OpenMonth() {
  RecordFields firm = FieldsIn(kFirmArea);
  return firm.table() == nullptr ? "" : Trim(firm.Text("BMR"));
}

bool TablesOpen() {
  for (int area : {kFirmArea, kStockArea, kCustomerArea, kBufferArea, kHeadersArea, kKindsArea})
    if (store::DbfAt(area) == nullptr) return false;
  return true;
}

// Files a stopped run left in progress are finished first: the posting a
// stop cut short is finished by the posting itself (from its own journal,
// after the working document is emptied of anything half filled), then the
// file goes through its import again, which skips what was done.
void FinishLeftFiles(const std::string& open_month) {
  const std::vector<Waiting> left = WaitingFiles(kWorking);
  if (left.empty()) return;
  ChangeReport report("WZ_KELNER");
  (void)production::ClearWorkingDocument(report);
  (void)maintenance::REP_DOW_WITH_D();
  TaxNumberLookup tax_numbers(kCustomerArea);
  int i = 0;
  for (const Waiting& w : left)
    ImportOne(w, std::to_string(left.size()) + "/" + std::to_string(++i), open_month, true, tax_numbers);
  RemoveFinishedJournals();
}

// Esc typed ahead or the stop file: the loop ends. A key other than Esc is
// left for the wait that reads it.
bool StopAsked() {
  if (store::FILE_X("KONIEC.TXT")) return true;
  if (platform::next_key() != platform::keys::kEsc) return false;
  (void)platform::poll_key(0);
  return true;
}

// One pass over "pelmo"; false when Esc or the stop file ended it between
// files.
bool PassOverFiles(const std::string& open_month) {
  const std::vector<Waiting> files = WaitingFiles(kIncoming);
  if (files.empty() || !store::FILE_X("KELNER_.TXT")) {
    if (files.empty()) Messages().Add(Stamp(platform::now()) + " brak sprzedazy");
    return true;
  }
  TaxNumberLookup tax_numbers(kCustomerArea);
  int i = 0;
  for (const Waiting& w : files) {
    if (i > 0 && StopAsked()) return false;
    const std::string label = std::to_string(files.size()) + "/" + std::to_string(++i);
    if (!SafeFileName(w.name)) {
      Messages().Add(label + ". ZLY  : " + Visible(w.name) + ", " + Stamp(w.modified) + " - zla nazwa pliku");
      (void)MoveFile(kIncoming, w.name, kBad, Visible(w.name));
      continue;
    }
    // Taken: from here on the file is in progress until it is moved out.
    if (!MoveFile(kIncoming, w.name, kWorking, w.name, true)) continue;
    platform::stop_point("WZ_KELNER:taken");
    ImportOne(w, label, open_month, false, tax_numbers);
  }
  return true;
}

bool Pass(const std::string& open_month) {
  RemoveFinishedJournals();
  const bool go_on = PassOverFiles(open_month);
  RemoveFinishedJournals();
  return go_on;
}

// The wait between passes: 20 seconds, ended early by a key; true when the
// loop is to end (Esc, the stop file). Headless nothing waits: a scripted
// key ends the wait as a key press would, and with the script and the
// type-ahead used up nobody can press Esc, so the run ends rather than
// polling on without a clock.
bool WaitBetweenPasses() {
  using platform::keys::kEsc;
  if (platform::screen().headless()) {
    if (store::FILE_X("KONIEC.TXT")) return true;
    const int key = platform::poll_key(0);
    return key == 0 || key == kEsc;
  }
  const double start = platform::monotonic_seconds();
  for (;;) {
    if (store::FILE_X("KONIEC.TXT")) return true;
    const double left = kPassSeconds - (platform::monotonic_seconds() - start);
    if (left <= 0) return false;
    if (const int key = platform::poll_key(std::min(left, 1.0))) return key == kEsc;
  }
}

// KTO_PRACUJE: the stations signed in, when this build holds the display.
void ShowStations() {
  if (runtime::HasRoutine("KTO_PRACUJE")) (void)runtime::CallByName("KTO_PRACUJE", {});
}

Date Today() {
  const platform::DateTime t = platform::now();
  return runtime::MakeDate(t.year, t.month, t.day);
}

// The midnight wait: from 23:59 in steps of 0.1 s until the date changes;
// the date it ends on. Headless nothing waits, and the date a finished wait
// ends on is the next day.
Date WaitForMidnight(Date today) {
  if (platform::screen().headless()) return Date{today.day + 1};
  Date now = today;
  while (now == today) {
    (void)platform::pause(0.1);
    now = Today();
  }
  return now;
}

int MonthOf(Date d) {
  int y = 0, m = 0, day = 0;
  (void)runtime::SplitDate(d, &y, &m, &day);
  return y * 12 + m;
}

enum class MonthEnd { kGoOn, kEnd, kFailed };

// The month changed at midnight: closed when this station is alone, else
// the job ends (its run signs out).
MonthEnd CloseMonthWhenAlone(std::string* open_month) {
  Messages().Add("spr. czy jestes sam");
  const bool alone = runtime::HasRoutine("JESTES_SAM") && runtime::CallByName("JESTES_SAM", {}).logical();
  if (!alone) {
    Messages().Add("koncze prace");
    return MonthEnd::kEnd;
  }
  Messages().Add("zamkam miesiac");
  const bool closed = close::M_CLOSE(true);
  // The firm record goes back to being shared with the other stations.
  runtime::WorkAreas::Global().Close(kFirmArea);
  if (!store::UseTable(kFirmArea, "firma", "firma", false).ok()) {
    runtime::AppendErrorLog("firma.dbf nie otwarta po zamknieciu miesiaca", "WZ_KELNER");
    return MonthEnd::kFailed;
  }
  if (!closed) {
    runtime::AppendErrorLog("zamkniecie miesiaca " + *open_month + " nieudane - import wstrzymany", "WZ_KELNER");
    Messages().Add("zamkniecie miesiaca nieudane - koncze prace");
    return MonthEnd::kFailed;
  }
  *open_month = OpenMonth();
  return MonthEnd::kGoOn;
}

// How the polling loop ended: Esc or the stop file, the month changed
// beside another station, or a month close that failed.
enum class LoopEnd { kStopped, kEnded, kFailed };

// WZ_KELNER without an argument: a pass at once, then one every 20 seconds
// until Esc or the stop file; the month closed at its last midnight.
LoopEnd PollingLoop(std::string open_month) {
  Date midnight_waited;
  for (;;) {
    if (!Pass(open_month)) return LoopEnd::kStopped;
    ShowStations();
    const platform::DateTime t = platform::now();
    const Date today = Today();
    if (t.hour == 23 && t.minute == 59 && !(midnight_waited == today)) {
      midnight_waited = today;
      const Date next = WaitForMidnight(today);
      if (MonthOf(next) != MonthOf(today)) {
        switch (CloseMonthWhenAlone(&open_month)) {
          case MonthEnd::kGoOn: break;
          case MonthEnd::kEnd: return LoopEnd::kEnded;
          case MonthEnd::kFailed: return LoopEnd::kFailed;
        }
      }
    }
    if (WaitBetweenPasses()) return LoopEnd::kStopped;
  }
}

}  // namespace

std::string FNIP(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 13))
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string CodeFromTaxNumber(const std::string& nip) {
  const std::string d = FNIP(nip);
  return PadRight(d.size() > 8 ? d.substr(d.size() - 8) : d, 8);
}

bool WZ_KELNER(bool once) {
  if (store::FILE_X("KONIEC.TXT")) {
    ui::OKNO_("Jest plik KONIEC.TXT - sprzedaz nie bedzie czytana", 3.0);
    return false;
  }
  if (!TablesOpen()) {
    ui::OKNO_("Zbiory nie sa otwarte - import sprzedazy niemozliwy", 3.0);
    return false;
  }
  const std::string open_month = OpenMonth();
  const std::string hh = production::TextVar("HH");  // "24\11"
  const std::string hh_month = hh.size() >= 5 ? hh.substr(3, 2) + "." + hh.substr(0, 2) : "";
  const platform::DateTime now = platform::now();
  const std::string current = Two(now.month) + "." + Two(now.year % 100);
  if (open_month != hh_month || open_month != current) {
    ui::OKNO_("Praca w archiwum - blokada", 3.0);
    return false;
  }
  for (const char* folder : {kIncoming, kDone, kBad, kWorking}) (void)platform::make_folder(folder);
  // The loop gives back the screen and the station's print file name it
  // found (its messages stay in the run's log).
  auto& scr = platform::screen();
  const platform::SavedRegion screen = scr.save(0, 0, platform::Screen::kRows - 1, platform::Screen::kCols - 1);
  const Value* plik = runtime::Variables::Global().Find("PLIK");
  const Value print_file = plik != nullptr ? *plik : Value("");
  scr.put(0, 1, PadRight("Monitoring sprzedazy na POSach", 78));
  FinishLeftFiles(open_month);
  if (once) {
    (void)Pass(open_month);
    return true;
  }
  const LoopEnd end = PollingLoop(open_month);
  if (end == LoopEnd::kStopped) {
    scr.restore(screen);
    scr.flush();
    if (plik != nullptr) production::SetVar("PLIK", print_file);
  }
  return end != LoopEnd::kFailed;
}

}  // namespace serwis::till
