/*
 * Reads a till's tab-separated sale file into a TillFile, under limits on size, time and line
 * count. The first line read gives the buyer's tax number, name and address, the second gives the
 * contractor code, and each later line is one item checked column by column against its width. The
 * first broken rule stops the reading: the lines read so far are dropped and the reason is kept in
 * `problem`. The file also has the date and number field parsers and picks the date a file's
 * documents take from their sale dates and the open month.
 */
#include "till/till_file.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "formats/line_reader.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "runtime/conversions.h"

namespace serwis::till {
namespace {

using runtime::Date;

// The file's bytes seen through the File interface, so that the line
// reader's rules apply to text already in memory.
class BytesFile : public platform::File {
 public:
  // Keeps a reference, not a copy: the string must outlive this object, as it does inside
  // ParseTillText.
  explicit BytesFile(const std::string& bytes) : File("<till>"), bytes_(bytes) {}
  // An offset at or past the end gives Ok with nothing read, which the line reader takes as the
  // end; otherwise it copies the smaller of `n` and what remains.
  platform::Status ReadAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (offset >= bytes_.size()) return platform::Status::Ok();
    *got = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(buf, bytes_.data() + offset, *got);
    return platform::Status::Ok();
  }
  // The view is read-only: writing and truncating fail, and locking is refused.
  platform::Status WriteAt(std::uint64_t, const char*, std::size_t) override {
    return platform::Status::Invalid("read only");
  }
  platform::Status Size(std::uint64_t* size) override {
    *size = bytes_.size();
    return platform::Status::Ok();
  }
  platform::Status Truncate(std::uint64_t) override { return platform::Status::Invalid("read only"); }
  platform::Status Sync() override { return platform::Status::Ok(); }
  platform::LockResult TryLock(std::uint64_t, std::uint64_t, platform::LockMode) override {
    return platform::LockResult::kError;
  }
  bool Unlock(std::uint64_t, std::uint64_t) override { return false; }
  bool LockedByOther(std::uint64_t, std::uint64_t, platform::LockMode) override { return false; }

 private:
  const std::string& bytes_;
};

std::string LeftTrim(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "", "b", and a line with no tab
// gives one field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

// A character field: leading blanks removed; longer than its column is a
// fault of the file (the reason is set), not a silent cut.
bool Text(const std::string& raw, size_t width, std::string* out, std::string* problem, const char* name) {
  std::string s = LeftTrim(raw);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.size() > width) {
    *problem = std::string("pole ") + name + " dluzsze niz " + std::to_string(width);
    return false;
  }
  // Only bytes below 0x20 and 0x7F are rejected; bytes from 0x80 up pass.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) {
      *problem = std::string("pole ") + name + " - znaki sterujace";
      return false;
    }
  *out = s;
  return true;
}

// The reason quotes at most 20 characters of the raw text.
bool Number(const std::string& raw, int width, int decimals, double* out, std::string* problem, const char* name) {
  if (!TillNumber(raw, width, decimals, out)) {
    *problem = std::string("pole ") + name + " - zla liczba \"" + raw.substr(0, 20) + "\"";
    return false;
  }
  return true;
}

bool DateField(const std::string& raw, Date* out, std::string* problem, const char* name) {
  const std::string s = LeftTrim(raw);
  // A blank field is an empty date and is allowed; any other text must parse, and a day of 0 from
  // TillDate means it did not.
  if (s.empty()) {
    *out = Date{};
    return true;
  }
  *out = TillDate(s);
  if (out->day == 0) {
    *problem = std::string("pole ") + name + " - zla data \"" + s.substr(0, 12) + "\"";
    return false;
  }
  return true;
}

// Missing trailing columns read as empty through `at`, so a short line is accepted with blank or
// zero fields.
bool ItemLine(const std::vector<std::string>& f, const ReadOptions& o, TillLine* l, std::string* problem) {
  auto at = [&](size_t i) -> const std::string& {
    static const std::string empty;
    return i < f.size() ? f[i] : empty;
  };
  size_t expected = 19 + (o.weight_column ? 1 : 0) + (o.producer_column ? 1 : 0);
  // Extra columns are checked only when there are more than three of them; then every column past
  // `expected` must be blank.
  if (f.size() > expected + 3) {  // a few empty trailing columns are tolerated
    for (size_t i = expected; i < f.size(); ++i)
      if (!LeftTrim(f[i]).empty()) {
        *problem = "za duzo kolumn w wierszu";
        return false;
      }
  }
  // The number keeps its last 8 characters, as the column holds.
  std::string nr = LeftTrim(at(2));
  while (!nr.empty() && nr.back() == ' ') nr.pop_back();
  // For example, "123456789" keeps "23456789".
  if (nr.size() > 8) nr = nr.substr(nr.size() - 8);
  std::string indeks;
  bool ok = DateField(at(0), &l->data_zam, problem, "DATA_ZAM") && Text(at(1), 8, &l->odb, problem, "ODB") &&
            Number(nr, 8, 0, &l->nr_zam, problem, "Nr_Zam") && Number(at(3), 4, 0, &l->lp, problem, "LP") &&
            Text(at(4), 9, &l->indeks, problem, "INDEKS") &&
            Number(at(5), 15, 3, &l->ilosc, problem, "ILOSC") && Number(at(6), 14, 2, &l->cena, problem, "CENA") &&
            Number(at(7), 14, 2, &l->cena2, problem, "CENA2") && Text(at(8), 13, &l->kod13, problem, "KOD13") &&
            Number(at(9), 6, 2, &l->rabat, problem, "RABAT") && Text(at(10), 1, &l->f_p, problem, "F_P") &&
            DateField(at(11), &l->na_kiedy, problem, "NA_KIEDY") && Text(at(12), 1, &l->spz, problem, "SPZ") &&
            Number(at(13), 4, 0, &l->tez, problem, "TEZ") && Number(at(14), 6, 2, &l->rabat_c, problem, "Rabat_C") &&
            Number(at(15), 4, 0, &l->ilosc_lp, problem, "Ilosc_LP") &&
            Text(at(16), 8, &l->akwizytor, problem, "AKWIZYTOR") &&
            Text(at(17), 20, &l->miejsce_d, problem, "MIEJSCE_D") && Text(at(18), 50, &l->uwagi, problem, "UWAGI");
  if (!ok) return false;
  size_t next = 19;
  if (o.weight_column && !Text(at(next++), 8, &l->atrybut, problem, "ATRYBUT")) return false;
  if (o.producer_column && !Text(at(next++), 10, &l->producent, problem, "PRODUCENT")) return false;
  // A discount above 99 or below -9 is not rejected but set to 0.
  if (l->rabat > 99 || l->rabat < -9) l->rabat = 0;
  return true;
}

// `size` is checked before any reading, and the position is checked again for each line.
TillFile Parse(platform::File& file, std::uint64_t size, const std::string& dos_path, Date file_date,
               const ReadOptions& o) {
  TillFile out;
  out.path = dos_path;
  out.file_date = file_date;
  std::string x = dos_path;
  // Drops a leading "PELMO\" in any letter case before cutting to 30.
  if (x.size() >= 6 && runtime::Upper(x.substr(0, 6)) == "PELMO\\") x = x.substr(6);
  out.x_x = x.substr(0, 30);
  // Each failure returns the reason with no lines, so a file is never partly read.
  auto fail = [&](const std::string& why) {
    out.lines.clear();
    out.problem = why;
    return out;
  };
  if (size > o.max_bytes) return fail("plik za duzy");
  const double start = platform::monotonic_seconds();
  const double limit = std::chrono::duration<double>(o.time_limit).count();
  std::uint64_t position = 0;
  std::string line;
  int header = 0;
  while (formats::FREADLINE(file, &position, &line)) {
    // Checked before each line: a test clock, when set, replaces the elapsed-time limit.
    if (o.expired ? o.expired() : platform::monotonic_seconds() - start > limit)
      return fail("czytanie przerwane po limicie czasu");
    if (position > o.max_bytes) return fail("plik za duzy");
    if (line.empty()) continue;
    // Before the first header, a line whose third character is "." is skipped.
    if (header == 0 && line.size() >= 3 && line[2] == '.') continue;
    if (line.find('\0') != std::string::npos) return fail("znaki binarne w wierszu");
    const std::vector<std::string> f = Fields(line);
    if (header == 0) {
      header = 1;
      std::string why;
      std::string nip = LeftTrim(f[0]);
      // Padded with blanks or cut so that it is always 13 characters.
      nip.resize(13, ' ');
      out.nip = nip;
      if (!Text(f.size() > 1 ? f[1] : "", 50, &out.name, &why, "nazwa") ||
          !Text(f.size() > 2 ? f[2] : "", 10, &out.postal, &why, "kod") ||
          !Text(f.size() > 3 ? f[3] : "", 30, &out.city, &why, "miasto") ||
          !Text(f.size() > 4 ? f[4] : "", 40, &out.street, &why, "ulica"))
        return fail(why);
      continue;
    }
    if (header == 1) {
      header = 2;
      // Only the first field of the second header line is used, trimmed and cut to 8.
      std::string code = LeftTrim(f[0]);
      while (!code.empty() && code.back() == ' ') code.pop_back();
      std::string why;
      if (!Text(code.substr(0, 8), 8, &out.contractor, &why, "kontrahent")) return fail(why);
      continue;
    }
    // Checked before adding, so at most `max_lines` item lines are kept.
    if (out.lines.size() >= o.max_lines) return fail("za duzo wierszy");
    TillLine l;
    std::string why;
    // Counts item lines only, so "wiersz 1" is the first line after the two headers.
    if (!ItemLine(f, o, &l, &why)) return fail("wiersz " + std::to_string(out.lines.size() + 1) + ": " + why);
    out.lines.push_back(std::move(l));
  }
  return out;
}

// False when the range runs past the end of the text.
bool Digits(const std::string& s, size_t from, size_t n) {
  if (from + n > s.size()) return false;
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Only called on ranges Digits has accepted, so std::stoi gets digits only.
int Int(const std::string& s, size_t from, size_t n) { return std::stoi(s.substr(from, n)); }

}  // namespace

// Dots may appear anywhere but the first character, at most once: "A.B.TXT" is refused.
bool SafeFileName(const std::string& name) {
  if (name.empty() || name.size() > 40 || name[0] == '.') return false;
  int dots = 0;
  for (unsigned char c : name) {
    if (c == '.') {
      ++dots;
      continue;
    }
    if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
  }
  return dots <= 1;
}

Date TillDate(const std::string& raw) {
  std::string s = LeftTrim(raw);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Only exactly 10 characters, after the blanks are trimmed, can be a date.
  if (s.size() != 10) return Date{};
  // The two separators must match: "01.02-2024" is refused.
  if (s[2] == '.' || s[2] == '-') {
    if (s[5] != s[2] || !Digits(s, 0, 2) || !Digits(s, 3, 2) || !Digits(s, 6, 4)) return Date{};
    return runtime::MakeDate(Int(s, 6, 4), Int(s, 3, 2), Int(s, 0, 2));
  }
  if (s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4) || !Digits(s, 5, 2) || !Digits(s, 8, 2)) return Date{};
  return runtime::MakeDate(Int(s, 0, 4), Int(s, 5, 2), Int(s, 8, 2));
}

bool TillNumber(const std::string& raw, int width, int decimals, double* out) {
  std::string s = LeftTrim(raw);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) {
    *out = 0;
    return true;
  }
  // Optional sign, digits, at most one decimal point (or comma), digits.
  size_t i = 0;
  // A lone sign has no digits and is refused below.
  if (s[0] == '-' || s[0] == '+') ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digits = true;
    } else if ((s[i] == '.' || s[i] == ',') && !point) {
      point = true;
      // A comma is turned into a point before the value is parsed, so "1,5" reads as 1.5; a second
      // point or comma is refused.
      s[i] = '.';
    } else {
      return false;
    }
  }
  if (!digits || s.size() > 40) return false;
  // Rounded before the width check: with width 6 and 2 decimals, "999.996" rounds to 1000.00,
  // which is not below 10^3 and is refused.
  const double v = runtime::RoundHalfAway(runtime::Val(s), decimals);
  // The integer digits the column holds (sign and point take a place).
  const int whole = width - (decimals > 0 ? decimals + 1 : 0) - (v < 0 ? 1 : 0);
  if (!std::isfinite(v) || std::fabs(v) >= std::pow(10.0, whole)) return false;
  *out = v;
  return true;
}

TillFile ParseTillText(const std::string& bytes, const std::string& dos_path, Date file_date,
                       const ReadOptions& options) {
  BytesFile file(bytes);
  return Parse(file, bytes.size(), dos_path, file_date, options);
}

TillFile CZYT_TXT_PELMO(const std::string& dos_path, Date file_date, const ReadOptions& options) {
  TillFile bad;
  bad.path = dos_path;
  bad.file_date = file_date;
  std::unique_ptr<platform::File> file;
  platform::OpenOptions open;
  open.write = false;
  const std::string host = platform::to_host_path(dos_path);
  std::uint64_t size = 0;
  // A file that cannot be opened or measured is reported with `problem` set and no lines.
  if (!platform::Files().Open(host, open, &file).ok() || !file->Size(&size).ok()) {
    bad.problem = "plik nie do odczytu";
    return bad;
  }
  return Parse(*file, size, dos_path, file_date, options);
}

bool InOpenMonth(Date date, const std::string& open_month) {
  int y = 0, m = 0, d = 0;
  // An invalid date or an open month shorter than 5 characters is never in the month.
  if (!runtime::SplitDate(date, &y, &m, &d) || open_month.size() < 5) return false;
  char text[8];
  // For example, 15.03.2024 gives "03.24", which is compared with the first 5 characters of
  // `open_month`.
  std::snprintf(text, sizeof text, "%02d.%02d", m, y % 100);
  return open_month.substr(0, 5) == text;
}

// Only the first date and the first date that differs from it are compared; a third distinct date
// is never looked at.
Date FileDocumentDate(const TillFile& file, const std::string& open_month) {
  if (file.lines.empty()) return Date{};
  const Date first = file.lines.front().data_zam;
  Date other = first;
  for (const TillLine& l : file.lines)
    if (!(l.data_zam == first)) {
      other = l.data_zam;
      break;
    }
  // Any item line with no date among the two compared makes the file bad.
  if (first.day == 0 || other.day == 0) return Date{};
  // When all compared dates match, that date is taken even when it lies outside the open month.
  if (other == first) return first;
  // The file's own date wins when it is in the open month and equals one of the two sale dates.
  if (InOpenMonth(file.file_date, open_month) && (file.file_date == first || file.file_date == other))
    return file.file_date;
  // For example, sale dates 31.03 and 01.04 with open month "04.24" and file date 02.04 give
  // 01.04; with open month "05.24" they give the empty date.
  const Date later = first > other ? first : other;
  return InOpenMonth(later, open_month) ? later : Date{};
}

std::string DDDTOC(const TillFile& file, const std::string& open_month) {
  const Date d = FileDocumentDate(file, open_month);
  // The sentinel stands for the empty date of a bad file.
  return d.day == 0 ? "11.11.2111" : runtime::Dtoc(d);
}

}  // namespace serwis::till
