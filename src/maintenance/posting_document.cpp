// Posting steps 1-8 and 10: currency, card party, text rule, line order,
// numbering, purchase text, forced warehouse of returns, header.
#include "maintenance/posting_internal.h"
#include <cmath>

#include "platform/clock.h"
#include "platform/test_stop.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::maintenance::posting {
namespace {

using runtime::Value;

// Firms whose card sales keep their own party (installation variants; the
// words are this program's choice).
constexpr const char* kCardKeepFirms[] = {"KARTOS", "VERMILA"};
// Firms whose re-post always appends a new header.
constexpr const char* kRepostAppendFirms[] = {"DUPLEKS", "NOWEREK"};

// True when the firm record has any word of the list.
bool AnyFirmWord(const char* const (&words)[2]) {
  for (const char* w : words)
    if (FirmHasWord(w)) return true;
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The rate text is read as a number through Val; e.g. "23" gives 23.
double Rate(const std::string& vat) { return runtime::Val(vat); }

runtime::Date Today() {
  const platform::DateTime now = platform::now();
  return runtime::MakeDate(now.year, now.month, now.day);
}

}  // namespace

// A blank or PLN currency clears the currency, its rate and the X marker. Any other code sets the
// currency and the X marker and leaves M_KURS as it is.
void ResolveCurrency() {
  const std::string wal = Trim(Var("M_WAL"));
  if (wal.empty() || wal == "PLN") {
    SetVar("M_WALUTA", Value(""));
    SetVar("M_KURS", Value(0.0));
    SetVar("M_WALUTA_X", Value(""));
  } else {
    SetVar("M_WALUTA", Value(wal));
    SetVar("M_WALUTA_X", Value("X"));
  }
}

void ApplyCardParty(Posting& p) {
  // Only a sale paid by card (M_SPZ "C") is considered, and the dashed marker file turns the step
  // off entirely.
  if (!p.doc.kind.Sale() || Var("M_SPZ") != "C" || Marker("POLKARD.---")) return;
  const std::string odb = Var("M_ODB");
  const bool own_card_party = StartsWith(odb, "POL") || StartsWith(odb, "AMERI") || StartsWith(odb, "PETROL") ||
                              AnyFirmWord(kCardKeepFirms);
  // A customer code with one of these prefixes, or a firm word from kCardKeepFirms, keeps its own
  // party unless the TXT marker forces the move.
  if (own_card_party && !Marker("POLKARD.TXT")) return;
  const std::string card = "POLKARD ";
  SetVar("M_ODB", Value(card));
  // When the card party already exists among the customers, only M_ODB changes. Otherwise a new
  // customer is appended, with its fields copied from the matching M_ variables.
  if (SeekIn(kCustomerArea, card)) return;
  if (!AppendIn(kCustomerArea, kWriteWait)) {
    // A failed append is reported as skipped, and the posting goes on with M_ODB already set to
    // the card party.
    p.report.Skipped("kontrahent POLKARD w zo");
    return;
  }
  const RecordFields& c = p.customers;
  c.Put("ODB", Value(card));
  for (const char* field : {"NODB", "NODB1", "NODB2", "UODB", "KODB", "MODB", "REGON", "NIP_KRAJ"})
    c.Put(field, Value(Var((std::string("M_") + field).c_str())));
  ReleaseIn(kCustomerArea);
}

std::string SdTextRule(const std::string& text, const std::string& basis) {
  // Texts not starting with SD, or any text with basis B, stay as they are. Otherwise the first
  // three characters are dropped, leading blanks trimmed and three blanks appended; e.g. "SD 123"
  // becomes "123   ".
  if (!StartsWith(text, "SD") || basis == "B") return text;
  return TrimLeft(text.size() > 3 ? text.substr(3) : "") + "   ";
}

bool InIndexOrder(const Kind& kind, runtime::Table& buffer) {
  if (Var("J_FA_SORT") != "T") return false;
  const std::string text = Var("M_ODBIORCA");
  // Index order needs J_FA_SORT "T", a request, none of the refusals, and at least one order on
  // the buffer. A request is an issue kind, "[1]" in the text or kind, or "[Z]" in the text.
  const bool asked = kind.Issue() || Contains(text, "[1]") || kind.Has("[1]") || Contains(text, "[Z]");
  const bool refused = LogicalVar("DRUK_F") || kind.Has("~SORT") || buffer.FieldIndex("ATRYBUT") >= 0;
  return asked && !refused && buffer.OrderCount() > 0;
}

namespace {

bool NumberUsed(const std::string& rd, const std::string& nrd) {
  return SeekIn(kHeadersArea, rd + nrd, true) || SeekIn(kLinesArea, rd + nrd, true);
}

std::string FirstFreeNumber(const std::string& rd, double from) {
  double n = from;
  // Counts up from the given number until neither headers nor lines carry kind plus number, each
  // number formatted through Str with width 8; the try limit caps the loop.
  for (int tries = 0; tries < 90000000 && NumberUsed(rd, runtime::Str(n, 8)); ++tries) n += 1;
  return runtime::Str(n, 8);
}

// The number a stopped posting meant to take, when the counter shows it was
// taken and no other document carries it.
bool IntendedNumberTaken(const std::string& rd, const std::string& nrd, double counter) {
  // True when no document carries the number and the counter has already reached it.
  return !NumberUsed(rd, nrd) && counter >= runtime::Val(nrd);
}

}  // namespace

bool TakeNumber(Posting& p) {
  Document& doc = p.doc;
  const Kind& kind = doc.kind;
  // recost_off is a kind with CENA_PZ whose R_P, S_Z and CUV read "RDC". It takes its number from
  // the kind's counter like a new document and sets UZGODNIC to "N" on the kind.
  const bool recost_off = kind.Has("CENA_PZ") && kind.r_p + kind.s_z + kind.cuv == "RDC";
  const bool druk_f = LogicalVar("DRUK_F");
  // A number already held by the journal wins. A re-post that is not recost_off keeps M_NRD.
  // Everything else goes through the kind record under its lock.
  if (p.journal->number()) {
    doc.number = *p.journal->number();
  } else if (!doc.new_document && !recost_off) {
    doc.number = PadRight(Var("M_NRD"), 8);
  } else {
    // Without the kind record or its lock, the document is not posted and the step returns false.
    if (!SeekIn(kKindsArea, kind.rd) || !LockIn(kKindsArea, kKindLockWait)) {
      ui::OKNO_("Rodzaj dokumentu " + kind.rd + " zajety - dokument nie zaksiegowany", 3.0);
      return false;
    }
    RecordFields& k = p.kinds;
    if (recost_off) k.Put("UZGODNIC", Value("N"));
    const double counter = k.Num("NRD");
    if (!doc.new_document || druk_f) {
      doc.number = PadRight(Var("M_NRD"), 8);
      // A typed number on a new document raises the counter when it is higher and never lowers it;
      // e.g. counter 120 with M_NRD 125 sets the counter to 125.
      if (doc.new_document && counter < runtime::Val(doc.number)) k.Put("NRD", Value(runtime::Val(doc.number)));
    } else {
      const auto& intended = p.journal->intended_number();
      // When the journal holds an intended number that the counter has reached and no document
      // carries, that number is taken again instead of moving on to a new one.
      if (intended && IntendedNumberTaken(kind.rd, *intended, counter)) {
        doc.number = *intended;
      } else {
        // The next number no header or line of the kind carries yet (also
        // the MERTA rule for retail sales).
        doc.number = FirstFreeNumber(kind.rd, counter + 1);
        // The number is recorded in the journal before the counter is written, so a stop after the
        // counter moves resumes with the same number.
        p.journal->NumberIntended(doc.number);
        platform::stop_point("REP_DOW_WITH_D:number-intended");
        k.Put("NRD", Value(runtime::Val(doc.number)));
      }
    }
    ReleaseIn(kKindsArea);
  }
  // Every path ends here: the number is recorded as taken, stored back into M_NRD and set on the
  // report.
  p.journal->NumberTaken(doc.number);
  SetVar("M_NRD", Value(doc.number));
  p.report.SetDocument(kind.rd, doc.number);
  platform::stop_point("REP_DOW_WITH_D:numbered");
  return true;
}

void PurchaseText(Posting& p) {
  if (p.doc.kind.Purchase() && Trim(Var("M_ODBIORCA")).empty())
    SetVar("M_ODBIORCA", Value(platform::time_text() + " " + runtime::Dtoc(DateVar("M_DATA")) + " - PISZ NR FV"));
  // X_PODATEK0 is set to "23" for every document, purchase or not.
  SetVar("X_PODATEK0", Value("23"));
}

void ForceReturnWarehouse(Posting& p) {
  const Kind& kind = p.doc.kind;
  const size_t at = kind.opis.find("MAG=");
  // Only sales corrections whose description has a character after MAG= act; a blank or 0 there
  // means no forced warehouse.
  if (!kind.SalesCorrection() || at == std::string::npos || at + 4 >= kind.opis.size()) return;
  const std::string mag(1, kind.opis[at + 4]);
  if (mag == " " || mag == "0") return;
  RecordFields& b = p.copy;
  runtime::Table* copy = b.table();
  for (Status s = copy->GoTop(); s.ok() && !copy->Eof(); s = copy->Skip(1)) {
    // Only lines with a negative quantity are moved to the forced warehouse.
    if (b.Num("ILOSC") >= 0) continue;
    b.Put("MAG", Value(mag));
    const std::string indeks = PadRight(b.Text("INDEKS"), 8);
    // A stock card missing for the warehouse and index is created from the line; an existing card
    // is left untouched.
    if (SeekIn(kStockArea, mag + indeks)) continue;
    if (!AppendIn(kStockArea, kWriteWait)) {
      p.report.Skipped("kartoteka " + mag + indeks, b.Text("LP"));
      continue;
    }
    const RecordFields& it = p.stock;
    const double price = b.Num("CENA");
    const double rate = Rate(b.Text("PODATEK0"));
    it.Put("MAG", Value(mag));
    it.Put("INDEKS", Value(indeks));
    for (const char* field : {"NAZWA", "JM", "PODATEK0", "SWW", "PKWIU", "T_W_O_K"}) it.Put(field, b.Get(field));
    it.Put("CENA0", Value(b.Num("CENA0")));
    // Basis B means the line price is gross: CENA2 keeps it and CENA is net at the rate, so 123.00
    // at 23 gives 100.00. Otherwise the price is net and CENA2 is gross, so 100.00 gives 123.00.
    if (b.Text("NB") == "B") {
      it.Put("CENA2", Value(price));
      it.Put("CENA", Value(runtime::NEWROUND(price / (1 + rate / 100), 2)));
    } else {
      it.Put("CENA", Value(price));
      it.Put("CENA2", Value(runtime::NEWROUND(price * (1 + rate / 100), 2)));
    }
    ReleaseIn(kStockArea);
  }
}

void WriteHeader(Posting& p) {
  Document& doc = p.doc;
  const Kind& kind = doc.kind;
  RecordFields& h = p.headers;
  // A new document that is not recovering appends a header; recoveries and re-posts look for the
  // existing header first.
  bool append = doc.new_document && !doc.recovering;
  if (!append) {
    const bool always_append =
        !doc.recovering && !doc.new_document && (Marker("DODAJ.REK") || AnyFirmWord(kRepostAppendFirms));
    if (!always_append && SeekIn(kHeadersArea, kind.rd + doc.number, true)) {
      if (!LockIn(kHeadersArea, kWriteWait)) {
        p.report.Skipped("naglowek");
        return;
      }
      // A deleted header found by the seek is recalled and written over.
      if (h.table()->Deleted()) (void)h.table()->Recall();
    } else {
      append = true;
    }
  }
  if (append && !AppendIn(kHeadersArea, kWriteWait)) {
    p.report.Skipped("naglowek");
    return;
  }
  // The record number is kept so FinishHeader can return to this header after the lines.
  doc.header = h.table()->RecNo();
  std::string mag = Var("M_MAG");
  if (Trim(mag).empty()) mag = Var("J_MAG_GLOW");
  const runtime::Date data = DateVar("M_DATA");
  h.Put("R_P", Value(doc.first_r_p));
  h.Put("S_Z", Value(doc.first_s_z));
  h.Put("RD", Value(kind.rd));
  h.Put("NRD", Value(doc.number));
  h.Put("DATA", Value(data));
  h.Put("MAG", Value(mag));
  h.Put("KTO", Value(kind.kto));
  h.Put("ODB", Value(Var("M_ODB")));
  h.Put("REGON", Value(Var("M_REGON")));
  h.Put("NODB", Value(Var("M_NODB")));
  h.Put("ODBIORCA", Value(Var("M_ODBIORCA")));
  // Totals start at zero, and FinishHeader writes them once the lines have been summed.
  for (const char* total : {"WARTOSC0", "NETTO", "VAT", "OPA"}) h.Put(total, Value(0.0));
  h.Put("RESZTA", Value(NumVar("M_RESZTA")));
  h.Put("SPZ", Value(Var("M_SPZ")));
  h.Put("TEZ", Value(NumVar("M_TEZ")));
  h.Put("KWOTA", Value(NumVar("M_WPLATA")));
  h.Put("RESZTA_P", Value(NumVar("M_RESZTA_P")));
  h.Put("RESZTA0", Value("23"));
  std::string odbiorc1 = Var("M_ODBIORC1");
  // A nonzero discount rate is put in front of ODBIORC1 as "r.sym" followed by the rate through
  // Str with width 4 and 1 decimal.
  if (NumVar("M_SRAB") != 0) odbiorc1 = "r.sym" + runtime::Str(NumVar("M_SRAB"), 4, 1) + odbiorc1;
  h.Put("ODBIORC1", Value(odbiorc1));
  for (const char* field : {"NODB1", "NODB2", "NIP_KRAJ", "KODB", "MODB", "UODB", "KIER", "NR_SAM", "TRANSPORT"})
    h.Put(field, Value(Var((std::string("M_") + field).c_str())));
  h.Put("ADRES", Value(Var("E_ADRES")));
  h.Put("NR_ZAM", Value(Var("E_NR_ZAM")));
  h.Put("OPERATOR", Value(Var("M_OPERATOR")));
  h.Put("R_DATA", Value(Today()));
  h.Put("R_CZAS", Value(platform::time_text()));
  h.Put("WALUTA_X", Value(Var("M_WALUTA_X")));
  h.Put("WALUTA", Value(Var("M_WALUTA")));
  h.Put("KURS", Value(NumVar("M_KURS")));
  // A re-post gets ZAP "2"; FinishHeader sets "S" for a new document with a return.
  if (!doc.new_document) h.Put("ZAP", Value("2"));
  // Purchases also take the document date as their invoice date.
  if (kind.Purchase()) h.Put("DATA_FA", Value(data));
  ReleaseIn(kHeadersArea);
  platform::stop_point("REP_DOW_WITH_D:header");
}

void FinishHeader(Posting& p) {
  Document& doc = p.doc;
  // Header 0 means no header was written, so there is nothing to finish.
  if (doc.header == 0) return;
  RecordFields& h = p.headers;
  store::DbfTable* t = store::DbfAt(kHeadersArea);
  // Deleted records are shown only during the GoTo, so a deleted header is still reached; hiding
  // is restored straight after.
  t->SetDeletedHidden(false);
  const bool there = t->GoTo(doc.header).ok();
  t->SetDeletedHidden(true);
  if (!there || !LockIn(kHeadersArea, kWriteWait)) {
    p.report.Skipped("sumy naglowka");
    return;
  }
  h.Put("WARTOSC0", Value(runtime::NEWROUND(doc.wartosc0, 2)));
  h.Put("NETTO", Value(runtime::NEWROUND(doc.netto, 2)));
  h.Put("VAT", Value(runtime::NEWROUND(doc.vat, 2)));
  h.Put("OPA", Value(runtime::NEWROUND(doc.opa, 2)));
  if (doc.has_return && doc.new_document) h.Put("ZAP", Value("S"));
  // WAGA is written except for kind "ZB " and for weights of 100000 or more in either direction.
  if (doc.kind.rd != "ZB " && std::abs(doc.waga) < 100000) h.Put("WAGA", Value(doc.waga));
  ReleaseIn(kHeadersArea);
}

}  // namespace serwis::maintenance::posting
