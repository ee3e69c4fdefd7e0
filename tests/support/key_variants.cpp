/*
 * Builds, once, the list of byte sequences that different terminal families send for movement,
 * editing and function keys. TmuxKeyName turns a key name into the name tmux's send-keys expects.
 * VariantKeys lists the keys of that list, each once, in the order they first appear.
 */
#include "support/key_variants.h"

#include <map>

namespace serwis::testing_support {

const std::vector<KeyVariant>& KeyVariants() {
  // The lambda runs on the first call only; later calls return the same vector.
  static const std::vector<KeyVariant> variants = [] {
    const std::string esc = "\x1b";
    std::vector<KeyVariant> v;
    const char* arrows[][2] = {{"Up", "A"}, {"Down", "B"}, {"Right", "C"}, {"Left", "D"}};
    for (auto [key, letter] : arrows) {
      v.push_back({key, "cursor mode: all", esc + "[" + letter});
      v.push_back({key, "application mode: all", esc + "O" + letter});
    }
    v.push_back({"Home", "xterm", esc + "[H"});
    v.push_back({"Home", "xterm application mode", esc + "OH"});
    v.push_back({"Home", "linux, screen, tmux", esc + "[1~"});
    v.push_back({"Home", "rxvt", esc + "[7~"});
    v.push_back({"End", "xterm", esc + "[F"});
    v.push_back({"End", "xterm application mode", esc + "OF"});
    v.push_back({"End", "linux, screen, tmux", esc + "[4~"});
    v.push_back({"End", "rxvt", esc + "[8~"});
    v.push_back({"Insert", "all", esc + "[2~"});
    v.push_back({"Delete", "all", esc + "[3~"});
    v.push_back({"PgUp", "all", esc + "[5~"});
    v.push_back({"PgDn", "all", esc + "[6~"});
    for (int n = 1; n <= 4; ++n) {
      const std::string key = "F" + std::to_string(n);
      // For F1..F4, 'P' + n - 1 gives ESC O P through ESC O S, so F3 is ESC O R; rxvt's form is
      // ESC [11~ to ESC [14~.
      v.push_back({key, "xterm, screen, tmux", esc + "O" + char('P' + n - 1)});
      v.push_back({key, "rxvt", esc + "[1" + std::to_string(n) + "~"});
    }
    for (int n = 1; n <= 5; ++n)
      v.push_back({"F" + std::to_string(n), "linux", esc + "[[" + char('A' + n - 1)});
    // F5..F12 take these codes in turn, with 16 and 22 skipped: F5 is 15, F6 is 17 and F12 is 24.
    const int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 5; n <= 12; ++n)
      v.push_back({"F" + std::to_string(n), "all", esc + "[" + std::to_string(numbers[n - 5]) + "~"});
    return v;
  }();
  return variants;
}

std::string TmuxKeyName(const std::string& key) {
  static const std::map<std::string, std::string> names = {
      {"Insert", "IC"}, {"Delete", "DC"}, {"PgUp", "PPage"}, {"PgDn", "NPage"}};
  auto it = names.find(key);
  return it == names.end() ? key : it->second;
}

std::vector<std::string> VariantKeys() {
  std::vector<std::string> keys;
  for (const KeyVariant& v : KeyVariants()) {
    bool seen = false;
    // A linear check keeps first-seen order, so the list starts Up, Down, Right, Left, Home, End.
    for (const std::string& k : keys) seen = seen || k == v.key;
    if (!seen) keys.push_back(v.key);
  }
  return keys;
}

}  // namespace serwis::testing_support
