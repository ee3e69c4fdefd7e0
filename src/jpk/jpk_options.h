#pragma once
// The options form of the tax file and the station's settings it keeps in
// the configuration store ("velno.ini", section "System").

#include <cstdint>
#include <string>

namespace serwis::jpk {

struct JpkOptions {
  int year = 0, month = 0;
  int purpose = 1;        // 1 original, 2 correction
  std::string office;     // tax office code, four digits
  std::string email;      // blank: the firm's e-mail
  int64_t carried_excess = 0, refund = 0;
  int refund_term = 4;
};

// The form, proposing the current month, the saved office and e-mail. False
// on Esc. The accepted office and e-mail are saved for the next run; when
// the month lies in another period the store is opened on that period.
bool AskJpkOptions(JpkOptions* options);

}  // namespace serwis::jpk
