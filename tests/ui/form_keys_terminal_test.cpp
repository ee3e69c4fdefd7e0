// An entry form on a real terminal inside tmux receives the editing,
// movement and function keys in the forms of every common terminal, with
// TERM set to a type that lists other forms: each key does what it says, and
// the typed text is kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "support/key_variants.h"
#include "support/tmux_session.h"

namespace serwis::ui {
namespace {

namespace k = platform::keys;
using testing_support::Capture;
using testing_support::KeyVariants;
using testing_support::TmuxAvailable;
using testing_support::TmuxKeyName;
using testing_support::TmuxSession;
using testing_support::VariantKeys;

// Keys of the form given as single control characters, which every
// terminal sends alike: they put the form into a known state.
const std::string kUpKey = "\x05", kDownKey = "\x18", kHomeKey = "\x01", kInsKey = "\x16";
// Back to the first field, cursor home, field blanked, "abcdef" typed: the
// cursor stands after the text. Nine keys.
const std::string kReset = kUpKey + kHomeKey + "\x19" + "abcdef";
constexpr int kResetKeys = 9;

// The text of the field at `row` (column 10, 20 wide), blanks cut off.
std::string FieldText(const Capture& c, int row) {
  std::string line = c.Row(row) + std::string(40, ' ');
  std::string field = line.substr(10, 20);
  return field.substr(0, field.find_last_not_of(' ') + 1);
}

// What the form shows after a step.
struct Expected {
  int row, col;                // the cursor
  std::string text;            // the first field
  int probe_row = -1;          // a row of the probe's own, when it matters
  std::string probe_text = "";
};

class FormProbe : public TmuxSession {
 public:
  FormProbe() : TmuxSession("form") {}

  // Sends the reset, `before`, the key (its bytes, or its tmux name when
  // `bytes` is empty), then `after`; `keys` is how many keys that makes
  // for the form. Waits until the form has read them all and shows `want`.
  bool Step(const std::string& what, const std::string& before, const std::string& bytes,
            const std::string& tmux_name, const std::string& after, int keys,
            const Expected& want) {
    Bytes(kReset + before);
    if (bytes.empty())
      Keys(tmux_name);
    else
      Bytes(bytes);
    if (!after.empty()) Bytes(after);
    reads_ += keys;
    const std::string reads = "READS=" + std::to_string(reads_);
    if (!WaitUntil(what + " (form waiting for key " + std::to_string(reads_) + ")",
                   [&](const Capture& c) { return c.Row(20) == reads; }))
      return false;
    const Capture& c = last();
    EXPECT_EQ(FieldText(c, 5), want.text) << what << "\n" << c.screen;
    EXPECT_EQ(c.cursor_row, want.row) << what << "\n" << c.screen;
    EXPECT_EQ(c.cursor_col, want.col) << what << "\n" << c.screen;
    if (want.probe_row >= 0) {
      EXPECT_EQ(c.Row(want.probe_row), want.probe_text) << what;
    }
    return true;
  }

  bool Ready() {
    reads_ = 1;
    return WaitForRow(20, "READS=1");
  }

  // Sends one form of `key` and checks what it did.
  bool Key(const std::string& key, const std::string& bytes, const std::string& what) {
    const std::string name = TmuxKeyName(key);
    if (key == "Home") return Step(what, "", bytes, name, "", 10, {5, 10, "abcdef"});
    if (key == "End") return Step(what, kHomeKey, bytes, name, "", 11, {5, 16, "abcdef"});
    if (key == "Left") return Step(what, "", bytes, name, "", 10, {5, 15, "abcdef"});
    if (key == "Right") return Step(what, kHomeKey, bytes, name, "", 11, {5, 11, "abcdef"});
    if (key == "Delete") return Step(what, kHomeKey, bytes, name, "", 11, {5, 10, "bcdef"});
    // Forms start inserting: Insert turns overwriting on, so X replaces the
    // first letter; then inserting again.
    if (key == "Insert")
      return Step(what, kHomeKey, bytes, name, "X" + kInsKey, 13, {5, 11, "Xbcdef"});
    if (key == "Down") return Step(what, "", bytes, name, "", 10, {7, 10, "abcdef"});
    if (key == "Up") return Step(what, kDownKey, bytes, name, "", 11, {5, 10, "abcdef"});
    if (key == "PgDn" || key == "PgUp") {
      // The form is accepted with the text, and read again from the start.
      const int code = key == "PgDn" ? k::kPgDn : k::kPgUp;
      const std::string end =
          "END" + std::to_string(++ends_) + " key=" + std::to_string(code) + " accepted=1";
      return Step(what, "", bytes, name, "", 10, {5, 10, "abcdef", 14, end});
    }
    // A function key goes to the key handler; the field stays as it was.
    const int code = k::f(std::stoi(key.substr(1)));
    return Step(what, "", bytes, name, "", 10,
                {5, 16, "abcdef", 12, "KEY=" + std::to_string(code)});
  }

 private:
  int reads_ = 0;
  int ends_ = 0;
};

TEST(FormKeysTerminal, EveryFormOfEveryKeyWhateverTermSays) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    FormProbe tmux;
    ASSERT_TRUE(tmux.Start(SERWIS_FORM_PROBE, "", "", term));
    ASSERT_TRUE(tmux.Ready());
    for (const auto& v : KeyVariants())
      ASSERT_TRUE(tmux.Key(v.key, v.bytes, v.key + " as " + v.sent_by + " send it"));
    for (const std::string& key : VariantKeys())
      ASSERT_TRUE(tmux.Key(key, "", key + " as tmux sends it"));
    // An unknown sequence is dropped whole: the form is neither left nor
    // given stray characters, and the key after it is typed.
    ASSERT_TRUE(tmux.Step("an unknown sequence", "", "\x1b[99~X", "", "", 10, {5, 17, "abcdefX"}));
    // Esc alone abandons the form at once: the field keeps the value it had
    // when it was last left, without the X.
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("EXIT="));
    EXPECT_NE(tmux.Screen().find("FIELD=[abcdef              ]\nEXIT=0"), std::string::npos)
        << tmux.Screen();
  }
}

}  // namespace
}  // namespace serwis::ui
