// Till sale file reader and the document date rule: any bytes are either
// read into records that respect every column, or refused with a reason and
// no records; the document date is one of the file's own dates or none.
//
// Input layout: byte 0 chooses the optional columns and, with byte 1, the
// file's own date and the open month; the rest is the file's text. The
// first line of the text is also given to the date and number fields alone.
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/conversions.h"
#include "till/till_file.h"

using namespace serwis;
using runtime::Date;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Plain(const std::string& s, size_t width) {
  if (s.size() > width) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool Fits(double v, int width) { return std::isfinite(v) && std::fabs(v) < std::pow(10.0, width); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2 || size > 16384) return 0;
  const std::uint8_t flags = data[0], day = data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  // The date field alone: a date it accepts is a calendar day that reads back
  // the same from its own text.
  const std::string first_line = text.substr(0, text.find_first_of("\r\n\t"));
  const Date d2 = till::TillDate(first_line.substr(0, 40));
  int y = 0, m = 0, dd = 0;
  if (!d2.empty()) {
    Check(runtime::SplitDate(d2, &y, &m, &dd));
    Check(till::TillDate(runtime::Dtoc(d2)) == d2);
  }
  // The number field alone: what it accepts fits the column.
  double n = 0;
  const int width = 1 + (day % 15), decimals = (flags >> 2) % 4;
  if (decimals < width - 1 && till::TillNumber(first_line.substr(0, 60), width, decimals, &n))
    Check(Fits(n, width));

  // File date and open month: the open month is the file date's month, or
  // the month after it, so both branches of the date rule are reached.
  const Date file_date = runtime::MakeDate(2024, 1 + (day % 12), 1 + ((day / 12) % 28));
  runtime::SplitDate(file_date, &y, &m, &dd);
  const int open_m = (flags & 0x10) ? (m % 12) + 1 : m;
  char open_month[8];
  std::snprintf(open_month, sizeof open_month, "%02d.%02d", open_m, (open_m < m ? 25 : 24));

  till::ReadOptions options;
  options.weight_column = flags & 1;
  options.producer_column = flags & 2;
  options.max_lines = 200;
  const till::TillFile f = till::ParseTillText(text, "pelmo\\A.TXT", file_date, options);

  if (!f.problem.empty()) Check(f.lines.empty());
  Check(f.nip.empty() || f.nip.size() == 13);
  Check(Plain(f.name, 50) && Plain(f.postal, 10) && Plain(f.city, 30) && Plain(f.street, 40) &&
        Plain(f.contractor, 8));
  Check(f.lines.size() <= options.max_lines);
  for (const till::TillLine& l : f.lines) {
    Check(Plain(l.odb, 8) && Plain(l.indeks, 9) && Plain(l.kod13, 13) && Plain(l.f_p, 1) && Plain(l.spz, 1) &&
          Plain(l.akwizytor, 8) && Plain(l.miejsce_d, 20) && Plain(l.uwagi, 50) && Plain(l.atrybut, 8) &&
          Plain(l.producent, 10));
    Check(Fits(l.nr_zam, 8) && Fits(l.lp, 4) && Fits(l.ilosc, 11) && Fits(l.cena, 11) && Fits(l.cena2, 11) &&
          Fits(l.rabat, 3) && Fits(l.tez, 4) && Fits(l.rabat_c, 3) && Fits(l.ilosc_lp, 4));
    Check(l.data_zam.empty() || runtime::SplitDate(l.data_zam, &y, &m, &dd));
  }

  // The document date is empty or a date of one of the file's lines, and its
  // text form reads back to it.
  const Date doc = till::FileDocumentDate(f, open_month);
  const std::string text_date = till::DDDTOC(f, open_month);
  if (doc.empty()) {
    Check(text_date == "11.11.2111");
  } else {
    bool own = false;
    for (const till::TillLine& l : f.lines) own = own || l.data_zam == doc;
    Check(own);
    Check(runtime::Ctod(text_date) == doc);
  }
  return 0;
}
