#pragma once
// Validation of a JPK_V7M document against the official schema set, in the
// process and without network access: the schema's imports (official
// addresses) are resolved to the copies compiled into the program, and any
// other address is refused.

#include <string>
#include <string_view>
#include <vector>

namespace serwis::jpk {

struct SchemaError {
  int line = 0;          // line of the document (0 when not known)
  std::string message;   // libxml2's text, without the trailing line end
};

// The schema's verdict on a UTF-8 document: no errors means valid. A schema
// that cannot be compiled or a document that is not well-formed XML are
// errors too.
std::vector<SchemaError> ValidateJpk(std::string_view document);

// The tax office codes of the schema's list (kus:TKodUS), in list order.
const std::vector<std::string>& TaxOfficeCodes();
bool IsTaxOfficeCode(std::string_view code);

}  // namespace serwis::jpk
