/*
 * Prints the heading and footer shared by the norm printouts on the global printer channel, and
 * pads text on the left.
 */
#include "production/printout_frame.h"

#include "platform/clock.h"
#include "production/production_support.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"

namespace serwis::production {

using maintenance::PadRight;
using maintenance::Trim;

void PrintoutHeading(std::string_view title) {
  RecordFields firm = FieldsIn(kFirmArea);
  std::string address;
  for (const char* field : {"NODB", "MODB", "UODB"}) {
    const std::string part = Trim(firm.Text(field));
    if (part.empty()) continue;
    // Empty parts are skipped so no separator is doubled: NODB "A", MODB "" and UODB "B" give "A,
    // B".
    address += (address.empty() ? "" : ",  ") + part;
  }
  const platform::DateTime now = platform::now();
  const std::string date = runtime::Dtoc(runtime::MakeDate(now.year, now.month, now.day));
  // The date starts at column 58; a longer address keeps one blank before it.
  const std::string line = address.size() < 58 ? PadRight(address, 58) : address + " ";
  auto& out = runtime::PrinterChannel::Global();
  out.Line(line + "DATA : " + date);
  out.Line(std::string(title));
}

void PrintoutFooter() {
  auto& out = runtime::PrinterChannel::Global();
  out.Line("");
  out.Line("Program \xAFPROLIN\xAE");
}

std::string PadLeft(std::string_view text, size_t width) {
  // PadLeft("12", 5) gives "   12"; text is never cut.
  return text.size() >= width ? std::string(text) : std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace serwis::production
