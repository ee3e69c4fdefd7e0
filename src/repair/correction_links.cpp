// KOREKTY_SZU: every sales correction ("KS") is linked to the document it
// corrects, read from the correction's text, in the table
// KOREKTY\KOREK_22 (the corrected document's kind, number, date and party
// beside the correction's own). A link already recorded is not recorded
// again, so the job runs again at every start without doubling.
#include <cctype>

#include "platform/paths.h"
#include "repair/document_prices.h"
#include "repair/document_transfer.h"
#include "repair/repair_jobs.h"
#include "repair/stock_key.h"
#include "runtime/conversions.h"
#include "store/net_routines.h"
#include "ui/message_window.h"

namespace serwis::repair {
namespace {

constexpr const char* kJob = "KOREKTY_SZU";
constexpr const char* kLinks = "KOREKTY\\KOREK_22";
// The link table takes the shared work area for the run and is committed and closed at the end of
// KOREKTY_SZU.
constexpr int kLinkArea = kWorkArea;

// Digits, '/' and the capitals A to F are number characters, so "123/A" is read whole while a
// blank or any other letter ends the number.
bool NumberCharacter(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '/' || (c >= 'A' && c <= 'F'); }

// Up to 8 number characters from `from`.
std::string NumberAt(const std::string& text, size_t from) {
  std::string n;
  // The read stops at 8 characters, the width the number is stored in.
  for (size_t i = from; i < text.size() && n.size() < 8 && NumberCharacter(text[i]); ++i) n += text[i];
  return n;
}

struct Corrected {
  std::string kind, number;
  runtime::Date date;  // empty when the text gives none
};

// The corrected document named in a correction's text.
Corrected ReadText(const std::string& correction_kind, const std::string& raw) {
  // The text is upper-cased first, so both the kind letters and the "DNIA" search work on any
  // letter case.
  const std::string text = runtime::Upper(Trim(raw));
  Corrected c;
  // For example, "FVS 123/A DNIA ..." gives the kind "FVS"; a blank at position 3 is skipped, so
  // the number is read from position 4 and comes out as "123/A".
  if (!text.empty() && (text[0] == 'F' || text[0] == 'R' || text[0] == 'S')) {
    c.kind = Fit(text.substr(0, 3), 3);
    const bool mark = text.size() > 3 && !std::isalnum(static_cast<unsigned char>(text[3]));
    c.number = NumberAt(text, mark ? 4 : 3);
  } else {
    // When the text does not start with F, R or S, the corrected document is taken to be of the
    // correction's own two-letter kind plus a blank, and its number starts at the first digit in
    // the text.
    c.kind = correction_kind.substr(0, 2) + " ";
    const size_t digit = text.find_first_of("0123456789");
    if (digit != std::string::npos) c.number = NumberAt(text, digit);
  }
  // Numbers are stored right-aligned in 8 characters.
  if (!c.number.empty()) c.number = std::string(8 - c.number.size(), ' ') + c.number;
  const size_t dnia = text.find("DNIA");
  if (dnia != std::string::npos) {
    const size_t at = text.find_first_not_of(' ', dnia + 4);
    // The 10 characters after "DNIA" and any blanks are parsed as the date; without "DNIA" the
    // date stays empty and is later taken from the corrected header.
    if (at != std::string::npos) c.date = runtime::Ctod(text.substr(at, 10));
  }
  return c;
}

bool OpenLinks() {
  if (!OpenShared(kLinkArea, kLinks, "korek")) return false;
  if (!NeedFields(kLinkArea, {"RD", "NRD", "DATA", "ODB", "RD_K", "NRD_K", "DATA_K", "ODB_K"},
                  std::string("Brak pol w ") + kLinks)) {
    // The area is closed when fields are missing, so a failed open leaves nothing behind.
    CloseArea(kLinkArea);
    return false;
  }
  const std::string index = std::string(kLinks) + ".ntx";
  // An existing index file is reused; otherwise one is built on rd+nrd+DTOS(data)+record number,
  // and Linked's kind+number+date key is a prefix of that expression.
  const bool built = platform::file_exists(index)
                         ? (SelectArea(kLinkArea) && store::SetIndex({kLinks}).ok())
                         : (SelectArea(kLinkArea) && store::IndexOn("rd+nrd+DTOS(data)+STR(RECNO(),6)", kLinks).ok());
  if (!built) ui::OKNO_("Problem z " + index, 3);
  return built;
}

bool Linked(const std::string& key, const Record& correction) {
  bool found = false;
  EachUnderKey(kLinkArea, key, [&](const Record& l) {
    // Only a link that names this very correction counts, so other corrections of the same
    // document still get their own links.
    found = found || (l.Raw("RD_K") == correction.Raw("RD") && l.Raw("NRD_K") == correction.Raw("NRD"));
  });
  return found;
}

}  // namespace

bool KOREKTY_SZU() {
  SkippedWrites skipped(kJob);
  if (!OpenLinks()) return false;
  runtime::Table* headers = runtime::WorkAreas::Global().TableAt(kHeadersArea);
  (void)headers->SetOrder(1);
  const auto corrections = RecordsWhere(kHeadersArea, [](const Record& h) { return h.Raw("RD").substr(0, 2) == "KS"; });
  for (uint32_t rec : corrections) {
    (void)headers->GoTo(rec);
    const Record k(headers);
    const std::string k_rd = k.Raw("RD"), k_nrd = k.Raw("NRD"), k_odb = k.Raw("ODB");
    const runtime::Date k_data = k.DateOf("DATA");
    Corrected c = ReadText(k_rd, k.Raw("ODBIORCA"));
    // A correction whose text gives no number, or names a document not found, is skipped with a
    // 2-second message.
    if (c.number.empty() || !SeekIn(kHeadersArea, c.kind + c.number)) {
      ui::OKNO_("pomijam " + c.kind + c.number, 2);
      continue;
    }
    const Record found(headers);
    const std::string party = found.Raw("ODB");
    if (c.date.empty()) c.date = found.DateOf("DATA");
    (void)headers->GoTo(rec);
    // An existing link ends this correction's turn, which keeps repeated runs from doubling the
    // table.
    if (Linked(c.kind + c.number + runtime::Dtos(c.date), Record(headers))) continue;
    AppendLocked(kLinkArea, 15, skipped, std::string(kLinks) + " " + k_rd + k_nrd, "dopisanie", [&](const Record& l) {
      l.Put("RD", runtime::Value(c.kind));
      l.Put("NRD", runtime::Value(c.number));
      l.Put("DATA", runtime::Value(c.date));
      l.Put("ODB", runtime::Value(party));
      l.Put("RD_K", runtime::Value(k_rd));
      l.Put("NRD_K", runtime::Value(k_nrd));
      l.Put("DATA_K", runtime::Value(k_data));
      l.Put("ODB_K", runtime::Value(k_odb));
    });
    ui::OKNO_(c.kind + c.number + " " + runtime::Dtoc(c.date), 2);
  }
  // The appended links are committed while the area is still open.
  CommitTables({kLinkArea});
  CloseArea(kLinkArea);
  return Finish(skipped, "", 0);
}

}  // namespace serwis::repair
