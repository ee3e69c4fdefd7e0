#pragma once
// The VAT-7 part of the file: the P_ positions in whole złoty computed from
// the register's K_ sums by the form's rules, with the choices the operator
// makes (excess carried from the previous month, refund and its term).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jpk/amounts.h"

namespace serwis::jpk {

struct DeclarationChoices {
  int64_t carried_excess = 0;  // P_39
  int64_t refund = 0;          // P_54, part of the excess paid back
  int refund_term = 4;         // 1 P_540 (15 days), 2 P_55 (25, VAT account),
                               // 3 P_56 (25), 4 P_560 (40), 5 P_58 (180)
};

struct Declaration {
  std::map<int, int64_t> p;  // P_ position (360, 540, ... as written) -> złoty
  // The elements to write, in the schema's order: name and value.
  std::vector<std::pair<std::string, int64_t>> written;
  int64_t at(int position) const {
    auto it = p.find(position);
    return it == p.end() ? 0 : it->second;
  }
};

// The declaration of the register's sums per K_ position (grosz). False with
// *problem when the choices do not fit the figures (a refund above the
// excess, a refund without a valid term).
bool ComputeDeclaration(const std::map<int, Grosz>& k_sums, const DeclarationChoices& choices,
                        Declaration* out, std::string* problem);

}  // namespace serwis::jpk
