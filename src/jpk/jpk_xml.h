#pragma once
// The JPK_V7M (3) document as UTF-8 XML text: header, taxpayer, the VAT-7
// declaration, the sales and purchase rows with their control sums.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jpk/declaration.h"
#include "jpk/register_rows.h"
#include "platform/clock.h"

namespace serwis::jpk {

inline constexpr const char* kJpkNamespace = "http://crd.gov.pl/wzor/2025/12/19/14090/";

struct FileHeader {
  int year = 2026, month = 2;
  int purpose = 1;              // CelZlozenia: 1 original, 2 correction
  std::string office;           // KodUrzedu
  platform::DateTime created;   // local time; written as UTC
  std::string nip, full_name, email;  // UTF-8
};

// Control rows: counts and tax sums of the rows, to the grosz.
struct Controls {
  size_t sale_rows = 0, purchase_rows = 0;
  Grosz tax_due = 0;    // PodatekNalezny
  Grosz input_tax = 0;  // PodatekNaliczony
};
Controls ControlsOf(const std::vector<JpkRow>& rows);

// Sums of the rows per K_ position (the declaration's input).
std::map<int, Grosz> KSums(const std::vector<JpkRow>& rows);

struct XmlDocument {
  std::string text;
  // The line where each row begins, with its document, in file order; the
  // taxpayer's part is listed as "Podmiot1".
  std::vector<std::pair<int, std::string>> parts;
  // The document a line of the text belongs to ("" before the first part).
  std::string PartAt(int line) const;
};

XmlDocument WriteJpkXml(const FileHeader& header, const std::vector<JpkRow>& rows,
                        const Declaration& declaration);

// Text content or attribute value: &, <, >, quotes escaped; control
// characters (which XML 1.0 cannot carry) as blanks.
std::string XmlText(std::string_view utf8);

// Local time as UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestamp(const platform::DateTime& local);

}  // namespace serwis::jpk
