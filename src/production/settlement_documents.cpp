// The settlement's documents: the issue of the consumed materials ("RT ")
// and the receipt of the products ("PW "), written into the station buffer
// and posted by the posting routine, which numbers them, writes lines and
// header and moves the stock.
#include "maintenance/rep_dow_with_d.h"
#include "production/production_support.h"
#include "production/settlement.h"
#include "production/working_document.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::production {
namespace {

using maintenance::PadRight;
using maintenance::Trim;
using runtime::Value;

// The fixed parts of a document kind: its type with a trailing space, the description that begins
// the header text, and the R/P flag of each buffer line.
struct DocumentKind {
  std::string rd, opis, r_p;
};

const DocumentKind kIssue{"RT ", "POBRANIE SUROWCOW DO PRODUKCJI", "R"};
const DocumentKind kReceipt{"PW ", "PRZYJECIE WYROBOW", "P"};

// One document line; nazwa and jm are used only when the stock item is not found.
struct Line {
  std::string mag, indeks, nazwa, jm;
  double ilosc, cena;
};

// The range is read back from M_RT_OD and M_RT_DO, which SettlePeriod sets, so the documents
// follow the last settled period.
runtime::Date From() { return runtime::dvar("M_RT_OD"); }
runtime::Date To() { return runtime::dvar("M_RT_DO"); }

// The range's end must lie in the open month.
bool InOpenMonth() {
  const std::string hh = TextVar("HH");
  int y = 0, m = 0, d = 0;
  runtime::SplitDate(To(), &y, &m, &d);
  // The month code of the range's end is built in the same form as HH and compared with it.
  if (runtime::STR2(y % 100) + "\\" + runtime::STR2(m) == hh) return true;
  ui::OKNO_(ui::MIESIAC(hh.substr(3, 2), hh.substr(0, 2)) + " nie ma daty " + runtime::Dtoc(To()), 3.0);
  ui::OKNO_("Zmien okres obrachunkowy", 3.0);
  return false;
}

// A document of the kind whose text names a range that meets this one.
bool AlreadyMade(const DocumentKind& kind) {
  runtime::Table* headers = TableIn(kHeadersArea);
  RecordFields h(headers);
  // Order 1 is set for the seek by RD, and the former order is put back before returning.
  const int order = headers->Order();
  (void)headers->SetOrder(1);
  bool found = false;
  for ((void)headers->Seek(Value(kind.rd), true); !headers->Eof() && h.Text("RD") == kind.rd; (void)headers->Skip(1)) {
    // The text names the range's first day before a "-"; the header's date
    // is the range's last day (the text may be cut at the field's width).
    const std::string text = h.Text("NODB");
    // The ten characters before the first dash at or after position 10 are read as the range's
    // first day; a header with no such dash is passed over.
    const size_t dash = text.find('-', 10);
    const runtime::Date from = dash == std::string::npos ? runtime::Date{} : runtime::Ctod(text.substr(dash - 10, 10));
    const runtime::Date to = h.Date("DATA");
    // Two ranges meet when each one starts no later than the other ends; a header whose first day
    // or date cannot be read is not counted.
    if (!from.empty() && !to.empty() && from <= To() && to >= From()) {
      found = true;
      break;
    }
  }
  (void)headers->SetOrder(order);
  return found;
}

// The buffer's lines; its other fields come from the stock item.
bool FillBuffer(const DocumentKind& kind, const std::vector<Line>& lines, ChangeReport& report) {
  runtime::Table* buffer = TableIn(kBufferArea);
  RecordFields b(buffer), item = FieldsIn(kStockArea);
  (void)TableIn(kStockArea)->SetOrder(1);
  int lp = 0;
  for (const Line& l : lines) {
    // When no buffer record can be appended within the wait, the line is reported as skipped and
    // filling stops; lines written before it stay in the buffer.
    if (!AppendIn(kBufferArea, kRecordWait)) {
      report.Skipped("pozycja " + l.mag + " " + l.indeks + " dokumentu " + kind.rd);
      return false;
    }
    // The stock is sought by mag+indeks under order 1. A found item's name and unit replace those
    // of the work file, and PODATEK0 and SWW are copied only from a found item.
    const bool found = SeekIn(kStockArea, l.mag + l.indeks);
    b.Put("RD", Value(kind.rd));
    b.Put("R_P", Value(kind.r_p));
    b.Put("S_Z", Value("D"));
    b.Put("KTO", Value("F"));
    // LP is the running line number as 3-character text.
    b.Put("LP", Value(runtime::Str(++lp, 3)));
    b.Put("DATA", Value(To()));
    b.Put("MAG", Value(l.mag));
    b.Put("INDEKS", Value(l.indeks));
    b.Put("NAZWA", Value(found ? item.Text("NAZWA") : l.nazwa));
    b.Put("JM", Value(found ? item.Text("JM") : l.jm));
    b.Put("ILOSC", Value(l.ilosc));
    b.Put("CENA0", Value(l.cena));
    b.Put("CENA", Value(l.cena));
    b.Put("NB", Value("N"));
    // The value is price times quantity rounded half away from zero to 2 places; for example 1.25
    // times 3.01 is 3.7625, which gives 3.76.
    b.Put("WARTOSC", Value(runtime::RoundHalfAway(l.cena * l.ilosc, 2)));
    if (found) {
      b.Put("PODATEK0", item.Get("PODATEK0"));
      b.Put("SWW", item.Get("SWW"));
    }
    ReleaseIn(kBufferArea);
  }
  return true;
}

bool Generate(const DocumentKind& kind, const std::vector<Line>& lines) {
  const std::string routine = kind.rd == "RT " ? "ROZLICZENIE" : "PRZYJECIE";
  runtime::RoutineFrame frame(routine);
  if (!InOpenMonth()) return false;
  if (lines.empty()) {
    ui::OKNO_("Zbior pusty", 3.0);
    return false;
  }
  runtime::Table* buffer = TableIn(kBufferArea);
  (void)buffer->GoTop();
  // Generation stops when the station buffer already holds records, so the new lines are never
  // mixed with others.
  if (!buffer->Eof()) {
    ui::OKNO_("Bufor dokumentu stacji nie jest pusty - dokument nie wygenerowany", 3.0);
    return false;
  }
  // A document of this kind whose range meets this one is made again only when the user confirms;
  // the proposal is N.
  if (AlreadyMade(kind) && !ui::OKNO("Jest juz " + kind.rd + "za ten okres. Wygenerowac ponownie ?", "N"))
    return false;
  AreaKeeper keep({kStockArea, kHeadersArea, kKindsArea, kBufferArea});
  ChangeReport report(routine);
  // The kind is prepared for the first line's warehouse, and M_MAG takes that warehouse too, even
  // when lines come from several.
  if (!PrepareKind(kind.rd, kind.opis, kind.r_p, lines.front().mag, false, true, report) || !FillBuffer(kind, lines, report)) return false;
  const std::string range = runtime::Dtoc(From()) + "-" + runtime::Dtoc(To());
  SetVar("M_RD", Value(kind.rd));
  // M_NRD is blank here; the number the posting routine leaves in it is read back to find the new
  // header.
  SetVar("M_NRD", Value(std::string(8, ' ')));
  SetVar("KLUCZ", Value(0));
  SetVar("DRUK_F", Value(false));
  SetVar("M_DATA", Value(To()));
  SetVar("M_MAG", Value(lines.front().mag));
  SetVar("M_ODB", Value(std::string(8, ' ')));
  SetVar("M_REGON", Value(""));
  // The header text is the description followed by the range "from-to", which AlreadyMade later
  // reads back.
  SetVar("M_NODB", Value(kind.opis + " " + range));
  SetVar("M_ODBIORCA", Value(" "));
  SetVar("M_SPZ", Value("B"));
  SetVar("M_TEZ", Value(0));
  SetVar("M_WPLATA", Value(0));
  SetVar("M_NB", Value("N"));
  const bool posted = maintenance::REP_DOW_WITH_D();
  const std::string number = PadRight(TextVar("M_NRD"), 8);
  double value = 0;
  (void)TableIn(kHeadersArea)->SetOrder(1);
  // The value shown is the posted header's NETTO; it stays 0 when no header is found under
  // RD+number.
  if (SeekIn(kHeadersArea, kind.rd + number)) value = FieldsIn(kHeadersArea).Num("NETTO");
  if (posted) ui::OKNO_("Wygenerowano " + kind.rd + number + " o wartosci " + runtime::Str(value, 12, 2), 10.0);
  // True only when posting succeeded and neither preparing the kind nor filling the buffer
  // reported a skip.
  return posted && report.complete();
}

}  // namespace

bool ROZLICZENIE() {
  runtime::Table* sur = TableIn(kMaterialArea);
  std::vector<Line> lines;
  if (sur != nullptr) {
    RecordFields m(sur);
    // Only materials with non-zero consumption become lines, priced at the settlement's CENA0.
    for (runtime::Status s = sur->GoTop(); s.ok() && !sur->Eof(); s = sur->Skip(1))
      if (m.Num("ZUZYCIE") != 0)
        lines.push_back({m.Text("MAGS"), m.Text("INDEKSS"), m.Text("NAZWAS"), m.Text("JMS"), m.Num("ZUZYCIE"),
                         m.Num("CENA0")});
  }
  return Generate(kIssue, lines);
}

bool PRZYJECIE() {
  runtime::Table* products = TableIn(kPeriodProductArea);
  std::vector<Line> lines;
  if (products != nullptr) {
    RecordFields p(products);
    // Only products with a non-zero quantity become lines, valued at their settled unit cost
    // CENA0.
    for (runtime::Status s = products->GoTop(); s.ok() && !products->Eof(); s = products->Skip(1))
      if (p.Num("ILOSC") != 0)
        lines.push_back({p.Text("MAG"), p.Text("INDEKS"), p.Text("NAZWA"), p.Text("JM"), p.Num("ILOSC"),
                         p.Num("CENA0")});
  }
  return Generate(kReceipt, lines);
}

}  // namespace serwis::production
