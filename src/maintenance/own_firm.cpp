/*
 * Decides own-firm mode. It is on when the marker file NIP_NASZ.TXT exists; otherwise, it is on
 * when the firm record in work area 1 has REGON digits equal to the own tax number.
 */
#include "maintenance/own_firm.h"

#include <string>

#include "maintenance/record_fields.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"

namespace serwis::maintenance {
namespace {

// The own firm's tax number, digits only (this program's choice).
constexpr const char* kOwnTaxNumber = "9990001122";

std::string Digits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

}  // namespace

bool OwnFirmMode() {
  if (store::FILE_X("NIP_NASZ.TXT")) return true;
  runtime::Table* firm = runtime::WorkAreas::Global().TableAt(1);
  // Digits drops dashes and blanks, so a REGON stored with separators still matches; no table in
  // area 1 gives false.
  return firm != nullptr && Digits(RecordFields(firm).Text("REGON")) == kOwnTaxNumber;
}

}  // namespace serwis::maintenance
