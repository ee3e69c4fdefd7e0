#include "jpk/declaration.h"

namespace serwis::jpk {
namespace {

std::string Name(int position) { return "P_" + std::to_string(position); }

}  // namespace

bool ComputeDeclaration(const std::map<int, Grosz>& k_sums, const DeclarationChoices& choices,
                        Declaration* out, std::string* problem) {
  Declaration d;
  auto& p = d.p;
  // Each register position rounded to whole złoty once; every total below
  // is made of the rounded positions, as the form adds them.
  for (const auto& [position, amount] : k_sums) p[position] = WholeZloty(amount);
  auto P = [&](int n) { return d.at(n); };
  p[37] = P(10) + P(11) + P(13) + P(15) + P(17) + P(19) + P(21) + P(22) + P(23) + P(25) + P(27) +
          P(29) + P(31);
  p[38] = P(16) + P(18) + P(20) + P(24) + P(26) + P(28) + P(30) + P(32) + P(33) + P(34) - P(35) -
          P(36) - P(360);
  p[39] = choices.carried_excess;
  p[48] = P(39) + P(41) + P(43) + P(44) + P(45) + P(46) + P(47);
  // No cash-register relief (P_49, P_52) and no waived tax (P_50).
  p[51] = P(38) > P(48) ? P(38) - P(48) - P(49) - P(50) : 0;
  const int64_t excess = P(48) - P(38) + P(49) + P(50) + P(52);
  p[53] = P(51) == 0 && excess > 0 ? excess : 0;
  if (choices.refund < 0 || choices.refund > P(53)) {
    *problem = "Zwrot (P_54) " + std::to_string(choices.refund) +
               " nie miesci sie w nadwyzce podatku naliczonego (P_53) " + std::to_string(P(53));
    return false;
  }
  static const int kTerms[] = {540, 55, 56, 560, 58};
  if (choices.refund > 0 && (choices.refund_term < 1 || choices.refund_term > 5)) {
    *problem = "Termin zwrotu musi byc jednym z 1-5";
    return false;
  }
  p[54] = choices.refund;
  p[62] = P(53) - P(54);

  auto write = [&](int n) { d.written.emplace_back(Name(n), P(n)); };
  auto if_set = [&](int n) {
    if (P(n) != 0) write(n);
  };
  // A position whose companion must come with it: both when either is set.
  auto pair = [&](int a, int b) {
    if (P(a) != 0 || P(b) != 0) write(a), write(b);
  };
  // A position that may follow the first only: the first when either is set.
  auto lead = [&](int a, int b) {
    if (P(a) != 0 || P(b) != 0) write(a);
    if_set(b);
  };
  if_set(10);
  lead(11, 12);
  lead(13, 14);
  for (int n : {15, 17, 19}) pair(n, n + 1);
  if_set(21);
  if_set(22);
  for (int n : {23, 25, 27, 29, 31}) pair(n, n + 1);
  for (int n : {33, 34, 35, 36, 360}) if_set(n);
  write(37);
  write(38);
  if_set(39);
  pair(40, 41);
  pair(42, 43);
  for (int n : {44, 45, 46, 47}) if_set(n);
  write(48);
  write(51);
  if (P(53) > 0) write(53);
  if (P(54) > 0) {
    write(54);
    const int term = kTerms[choices.refund_term - 1];
    p[term] = 1;
    write(term);
  }
  if (P(53) > 0) write(62);
  *out = std::move(d);
  return true;
}

}  // namespace serwis::jpk
