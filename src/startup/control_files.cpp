/*
 * Reads the small control files of the working folder: CZYT_TXT and POMIN_RD return their text
 * with blanks and line breaks stripped, and CutOverDate reads a dd.mm.yyyy date from DATA.RR,
 * falling back to 01.01.2001.
 */
#include "startup/control_files.h"


#include "platform/paths.h"
#include "runtime/conversions.h"

namespace serwis::startup {
namespace {

std::string ReadWhole(const std::string& dos_name) {
  std::string text;
  platform::read_file(dos_name, &text);
  return text;
}

std::string WithoutBlanksAndBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\f') out.push_back(c);
  return out;
}

}  // namespace

std::string CZYT_TXT(const std::string& file) {
  if (file.empty() || !platform::file_exists(file)) return "";
  return WithoutBlanksAndBreaks(ReadWhole(file));
}

std::string POMIN_RD() {
  if (!platform::file_exists("POMINAC.TXT")) return "";
  std::string kinds = WithoutBlanksAndBreaks(ReadWhole("POMINAC.TXT"));
  if (kinds.empty()) return "";
  // Line breaks are removed, not turned into commas, so kinds must be comma-separated in the file:
  // "FV, KP" gives ",FV,KP,".
  return "," + kinds + ",";
}

runtime::Date CutOverDate(runtime::Date today) {
  const runtime::Date none = runtime::MakeDate(2001, 1, 1);
  if (!platform::file_exists("DATA.RR")) return none;
  // Padding to ten characters first makes the cut always ten long, even for a short file.
  std::string text = (CZYT_TXT("DATA.RR") + std::string(10, ' ')).substr(0, 10);
  runtime::Date date = runtime::Ctod(text);
  // An unreadable date comes back empty and, like a future one, means no cut-over.
  if (date.empty() || date > today) return none;
  return date;
}

}  // namespace serwis::startup
