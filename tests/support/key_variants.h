#pragma once
// The forms in which terminals send the editing, movement and function
// keys, for tests that send each of them to a program on a real terminal.
#include <string>
#include <vector>

namespace serwis::testing_support {

struct KeyVariant {
  std::string key;    // Up Down Left Right Home End Insert Delete PgUp PgDn F1..F12
  std::string sent_by;  // the terminals that send this form
  std::string bytes;  // what they send
};

// Every distinct form of every one of those keys.
const std::vector<KeyVariant>& KeyVariants();

// The tmux key name of a key (as send-keys takes it): tmux then sends its
// own form, whatever the terminal type in the pane says.
std::string TmuxKeyName(const std::string& key);

// The keys of KeyVariants, each once.
std::vector<std::string> VariantKeys();

}  // namespace serwis::testing_support
