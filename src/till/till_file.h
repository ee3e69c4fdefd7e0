// A till's sale file read into records, and the date its documents take.
//
// The file comes from a till nobody here controls: every line is bounded by
// the line reader, every field by its column, every number by its column's
// width, and the reading by time and size. A file that breaks a bound is
// not partly read: it is reported bad with the reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace serwis::till {

// One item line, fields in the order of the file's columns.
struct TillLine {
  runtime::Date data_zam;  // date of the sale
  std::string odb;         // contractor code (8)
  double nr_zam = 0;       // receipt or invoice number (last 8 characters)
  double lp = 0;           // line number
  std::string indeks;      // warehouse (1) + item code (8)
  double ilosc = 0, cena = 0, cena2 = 0;
  std::string kod13;
  double rabat = 0;
  std::string f_p;         // "P" receipt, "F" invoice, else bill
  runtime::Date na_kiedy;  // due date
  std::string spz;         // payment kind
  double tez = 0, rabat_c = 0, ilosc_lp = 0;
  std::string akwizytor, miejsce_d, uwagi, atrybut, producent;

  std::string Mag() const { return indeks.substr(0, 1); }
  std::string Item() const { return indeks.size() > 1 ? indeks.substr(1) : ""; }
  bool Payment() const { return Item().rfind("SPZ_", 0) == 0; }
};

struct TillFile {
  // Header line 1 and 2.
  std::string nip;  // padded or cut to 13
  std::string name, postal, city, street;
  std::string contractor;  // from header line 2, cut to 8
  std::vector<TillLine> lines;
  std::string path;  // "pelmo\NAME.TXT"
  std::string x_x;   // the path without "pelmo\", cut to 30
  runtime::Date file_date;
  // Set when the file broke a bound: the file is bad, `lines` is empty.
  std::string problem;
};

struct ReadOptions {
  bool weight_column = false;    // ATRYBUT after UWAGI ("DD_WAGA.TXT")
  bool producer_column = false;  // PRODUCENT after it ("BELSAR.TXT")
  std::chrono::milliseconds time_limit{30000};
  std::uint64_t max_bytes = 8u << 20;  // a longer file is bad
  size_t max_lines = 50000;            // item lines
  // Tests replace the clock: true once the reading must stop.
  std::function<bool()> expired;
};

// A file name a till may give: letters, digits, "_", "-" and one ".",
// at most 40 characters, no path parts.
bool SafeFileName(const std::string& name);

// Reads the file at `dos_path` (under "pelmo"). An empty `lines` with no
// problem is an empty file.
TillFile CZYT_TXT_PELMO(const std::string& dos_path, runtime::Date file_date, const ReadOptions& options = {});

// The same from bytes already read (the fuzz target and tests).
TillFile ParseTillText(const std::string& bytes, const std::string& dos_path, runtime::Date file_date,
                       const ReadOptions& options = {});

// A date field: "dd.mm.yyyy" or "dd-mm-yyyy", else "yyyy-mm-dd"; the
// empty date for anything else or a day the calendar does not have.
runtime::Date TillDate(const std::string& text);

// A number field of `width` with `decimals`: false when the text is not a
// number or the value does not fit the column.
bool TillNumber(const std::string& text, int width, int decimals, double* out);

// The date every record takes (DDDTOC): the empty date when the file is
// bad. `open_month` is the firm's open month "mm.yy".
runtime::Date FileDocumentDate(const TillFile& file, const std::string& open_month);
// DDDTOC as text: "dd.mm.yyyy", or "11.11.2111" for a bad file.
std::string DDDTOC(const TillFile& file, const std::string& open_month);

// Whether a date lies in the open month "mm.yy".
bool InOpenMonth(runtime::Date date, const std::string& open_month);

}  // namespace serwis::till
