/*
 * Tests the keyboard layer headless: key scripts written as text with {NAME} tokens, typed-ahead
 * keys, and the reads wait_key, poll_key and next_key. Keys come first from the type-ahead queue
 * filled by keyboard_push, then from the script. last_key remembers the last key actually taken.
 * The fixture resets the screen and empties both sources before and after each test, because that
 * state would otherwise carry keys into the next test.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/screen.h"

namespace serwis::platform {
namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_headless_screen();
    clear_typeahead();
    ASSERT_TRUE(set_key_script("").ok());
  }
  void TearDown() override {
    clear_typeahead();
    ASSERT_TRUE(set_key_script("").ok());
  }
};

// Token names ignore case, and '{{' gives a literal brace, after which the text reads as plain
// characters. Non-ASCII letters become their code page 852 bytes.
TEST_F(Keyboard, ScriptTokensDecodeToKeyCodes) {
  struct Case {
    const char* script;
    std::vector<int> codes;
  } cases[] = {
      {"Tn", {'T', 'n'}},
      {"{ENTER}{ESC}{TAB}{BS}{INS}{DEL}", {13, 27, 9, 8, 22, 7}},
      {"{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}{PGUP}{PGDN}", {5, 24, 19, 4, 1, 6, 18, 3}},
      {"{CTRL_PGUP}{CTRL_PGDN}{CTRL_HOME}{CTRL_END}", {31, 30, 29, 23}},
      {"{F1}{F2}{F9}{F10}{F11}{F12}", {28, -1, -8, -9, -40, -41}},
      {"{SH_F1}{SH_F10}{SH_F12}", {-10, -19, -43}},
      {"{CTRL_F1}{CTRL_F10}{CTRL_F11}", {-20, -29, -44}},
      {"{ALT_F1}{ALT_F9}{ALT_F12}", {-30, -38, -47}},
      {"{ALT_A}{ALT_Q}{ALT_Z}{ALT_M}", {286, 272, 300, 306}},
      {"{CTRL_A}{CTRL_S}{CTRL_Z}", {1, 19, 26}},
      {"{enter}{f5}", {13, -4}},
      {"{{x}", {'{', 'x', '}'}},
      {"łĄ", {0x88, 0xA4}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<int> codes;
    Status st = parse_key_script(c.script, &codes);
    ASSERT_TRUE(st.ok()) << c.script << ": " << st.message();
    EXPECT_EQ(codes, c.codes) << c.script;
  }
}

TEST_F(Keyboard, MalformedScriptsAreRejected) {
  // An unclosed brace, a key with no code, an empty token, an unknown name or a character outside
  // code page 852 each reject the whole script. set_key_script refuses such a script too.
  for (const char* bad : {"{ENTER", "{F13}", "{ALT_1}", "{}", "ab{NOPE}", "€"}) {
    std::vector<int> codes;
    EXPECT_FALSE(parse_key_script(bad, &codes).ok()) << bad;
  }
  EXPECT_FALSE(set_key_script("{BOGUS}").ok());
}

TEST_F(Keyboard, TypeAheadComesBeforeTheScript) {
  ASSERT_TRUE(set_key_script("ab").ok());
  keyboard_push("x");
  keyboard_push_code(keys::kPgDn);
  // Type-ahead is read before the script, in the order it was pushed. keyboard_push_code queues a
  // key that has no text form.
  EXPECT_EQ(wait_key("form"), 'x');
  EXPECT_EQ(poll_key(0), keys::kPgDn);
  EXPECT_EQ(last_key(), keys::kPgDn);
  EXPECT_EQ(wait_key("form"), 'a');
  // Taking 'a' leaves one script key, so script_keys_left counts only keys not yet read.
  EXPECT_EQ(script_keys_left(), 1u);
  EXPECT_EQ(poll_key(5), 'b');
  // An empty poll returns 0 and does not overwrite last_key.
  EXPECT_EQ(poll_key(0), 0) << "nothing left";
  EXPECT_EQ(last_key(), 'b') << "an empty poll keeps the last key";
}

TEST_F(Keyboard, NextKeyLooksWithoutTaking) {
  ASSERT_TRUE(set_key_script("a").ok());
  keyboard_push_code(keys::kEnter);
  (void)wait_key("form");
  keyboard_push(" ");
  // next_key only peeks: repeated calls return the same key and last_key does not change. Once
  // type-ahead is empty, it looks into the script without using it up.
  EXPECT_EQ(next_key(), ' ');
  EXPECT_EQ(next_key(), ' ');
  EXPECT_EQ(last_key(), keys::kEnter) << "looking is not reading";
  EXPECT_EQ(wait_key("form"), ' ');
  EXPECT_EQ(next_key(), 'a');
  EXPECT_EQ(script_keys_left(), 1u);
  EXPECT_EQ(wait_key("form"), 'a');
  // With nothing left, next_key returns 0, whereas wait_key would throw.
  EXPECT_EQ(next_key(), 0);
}

TEST_F(Keyboard, HeadlessPausesNeitherWaitNorTakeKeys) {
  ASSERT_TRUE(set_key_script("{ENTER}").ok());
  keyboard_push("z");
  // Timing the whole block shows that headless pauses and timed polls return without sleeping.
  // pause takes no key, so 'z' is still first for poll_key.
  double start = monotonic_seconds();
  EXPECT_EQ(pause(3), 0);
  EXPECT_EQ(pause(0), 0) << "a wait-for-key pause returns at once headless";
  EXPECT_EQ(poll_key(2.5), 'z');
  EXPECT_EQ(poll_key(2.5), keys::kEnter);
  EXPECT_EQ(poll_key(2.5), 0);
  EXPECT_LT(monotonic_seconds() - start, 1.0) << "headless timed waits do not sleep";
}

TEST_F(Keyboard, WaitingWithTheScriptUsedUpThrowsNamingTheWait) {
  ASSERT_TRUE(set_key_script("T").ok());
  EXPECT_EQ(wait_key("Czy zamknac miesiac ?"), 'T');
  // Once the script is used up, the text given to wait_key is kept in waiting_for() and also
  // appears in what().
  try {
    wait_key("Czy zamknac miesiac ?");
    FAIL() << "expected KeyScriptExhausted";
  } catch (const KeyScriptExhausted& e) {
    EXPECT_EQ(e.waiting_for(), "Czy zamknac miesiac ?");
    EXPECT_NE(std::string(e.what()).find("Czy zamknac miesiac ?"), std::string::npos);
  }
  const std::runtime_error* base = nullptr;
  // Catching by std::runtime_error shows the exception derives from it, so handlers of that type
  // also catch an exhausted script.
  try {
    wait_key("x");
  } catch (const std::runtime_error& e) {
    base = &e;
    EXPECT_NE(std::string(e.what()).find("x"), std::string::npos);
  }
  EXPECT_NE(base, nullptr) << "catchable as std::runtime_error";
}

TEST_F(Keyboard, ClearTypeaheadKeepsTheScript) {
  ASSERT_TRUE(set_key_script("s").ok());
  keyboard_push("abc");
  // clear_typeahead drops the pushed keys but keeps the script, so the next wait gets 's'.
  clear_typeahead();
  EXPECT_EQ(wait_key("menu"), 's');
}

}  // namespace
}  // namespace serwis::platform
