// Copying a product's norms onto another product.
#pragma once

#include <string>

namespace serwis::production {

// The source's norm lines re-keyed to the target; a target that exists
// loses its old lines and takes every field of the source product but its
// name; a new target is added as a copy of the source. The new lines are
// appended before the old ones are deleted, so a copy a stop cut short is
// completed by copying again. False when nothing was copied ("Brak norm
// dla ..." when the source has no norms) or a change was skipped.
bool CopyNorms(const std::string& mag, const std::string& indeks, const std::string& to_mag,
               const std::string& to_indeks);
// Asks the target (the source is the product under the cursor of area 42,
// or the one asked first when `ask_source`) and copies.
bool NOR_KOPIA(bool ask_source);
// Asks a product's warehouse and code on row 22 (prefilled with the given
// ones); false on Esc or blank.
bool AskProduct(const std::string& label, std::string* mag, std::string* indeks);

}  // namespace serwis::production
