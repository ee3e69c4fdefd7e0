#include "ui/entry_form.h"

#include "runtime/conversions.h"
#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

using runtime::Value;
namespace k = platform::keys;

class EntryFormTest : public testing::UiFolderTest {};

struct PictureCase {
  const char* name;
  Value initial;
  const char* picture;
  const char* keys;
  Value expected;
};

// One field, typed into and left with Enter: the value stored.
TEST_F(EntryFormTest, PicturesShapeWhatIsTyped) {
  const PictureCase cases[] = {
      {"upper case", Value("   "), "!!!", "abc{ENTER}", Value("ABC")},
      {"digits refuse letters", Value("   "), "999", "1a2{ENTER}", Value("12 ")},
      {"function upper", Value("     "), "@!", "x1y{ENTER}", Value("X1Y  ")},
      {"free text keeps case", Value("    "), "", "aB{ENTER}", Value("aB  ")},
      {"literal skipped", Value("     "), "99-99", "1234{ENTER}", Value("12-34")},
      {"number: first key clears", Value(345.67), "9999.99", "7{ENTER}", Value(7.0)},
      {"number with decimals", Value(0.0), "9999.99", "12.5{ENTER}", Value(12.5)},
      {"number refuses letters", Value(0.0), "999", "4x2{ENTER}", Value(42.0)},
      {"negative number", Value(0.0), "9999", "-15{ENTER}", Value(-15.0)},
      {"number kept by Enter", Value(345.67), "9999.99", "{ENTER}", Value(345.67)},
      {"date", Value(runtime::Date{}), "", "01022024{ENTER}",
       Value(runtime::MakeDate(2024, 2, 1))},
      {"date edited in place", Value(runtime::MakeDate(2024, 11, 5)), "", "{RIGHT}{RIGHT}12{ENTER}",
       Value(runtime::MakeDate(2024, 12, 5))},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Keys(c.keys);
    Value v = c.initial;
    Form form;
    form.Get(2, 10, &v, c.picture);
    EXPECT_TRUE(form.Read());
    EXPECT_EQ(v.kind(), c.expected.kind());
    EXPECT_TRUE(runtime::ExactEquals(v, c.expected))
        << "got '" << (v.is_char() ? v.str() : runtime::Str(v.is_num() ? v.num() : 0, 12, 4))
        << "'";
  }
}

TEST_F(EntryFormTest, ZeroBlankPictureShowsNothingForZero) {
  Value v(0.0);
  Form form;
  form.Get(3, 5, &v, "@Z 9999");
  EXPECT_EQ(Row(3), "");
  Value w(12.0);
  form.Get(4, 5, &w, "@Z 9999");
  EXPECT_EQ(Row(4), "       12");
}

TEST_F(EntryFormTest, InvalidDateCannotLeaveTheField) {
  // 31.02 is no date: Enter is refused, the field is corrected and left.
  Keys("31022024{ENTER}{HOME}28{ENTER}X{ENTER}");
  Value d{runtime::Date{}};
  Value next("  ");
  Form form;
  form.Get(1, 0, &d, "");
  form.Get(2, 0, &next, "!!");
  EXPECT_TRUE(form.Read());
  EXPECT_TRUE(runtime::ExactEquals(d, Value(runtime::MakeDate(2024, 2, 28))));
  EXPECT_EQ(next.str(), "X ");
}

TEST_F(EntryFormTest, CheckRefusesThenAccepts) {
  Keys("5{ENTER}12{ENTER}");
  Value n(0.0);
  std::vector<double> seen;
  Form form;
  form.Get(1, 0, &n, "99").Valid([&](Value& v) {
    seen.push_back(v.num());
    return v.num() >= 10 ? Verdict::kAccept : Verdict::kRefuse;
  });
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(seen, (std::vector<double>{5, 12}));
  EXPECT_EQ(n.num(), 12);
}

TEST_F(EntryFormTest, CheckCanEndTheFormAndChangeTheValue) {
  // The check of the first field ends the form: the second field is never
  // edited and its keys stay unread.
  Keys("?{ENTER}ZZ{ENTER}");
  Value mode(" "), other("  ");
  Form form(FormOptions{.confirm = true});
  form.Get(1, 0, &mode, "!").Valid([](Value& v) {
    v = Value("4");
    return Verdict::kEndForm;
  });
  form.Get(2, 0, &other, "!!");
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(mode.str(), "4");
  EXPECT_EQ(Row(1), "4");
  EXPECT_EQ(other.str(), "  ");
  EXPECT_EQ(platform::script_keys_left(), 3u);
  EXPECT_EQ(form.last_key(), k::kEnter);
}

TEST_F(EntryFormTest, PushedKeysActAsTyped) {
  // Three Enter keys pushed before the form carry the cursor past three
  // fields; the script then types into the fourth.
  for (int i = 0; i < 3; ++i) platform::keyboard_push_code(k::kEnter);
  Keys("ab{ENTER}");
  Value a("111"), b("222"), c("333"), d("   ");
  Form form;
  form.Get(1, 0, &a, "!!!").Get(2, 0, &b, "!!!").Get(3, 0, &c, "!!!").Get(4, 0, &d, "!!!");
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(a.str(), "111");
  EXPECT_EQ(c.str(), "333");
  EXPECT_EQ(d.str(), "AB ");
}

TEST_F(EntryFormTest, EscAbandonsKeepingTheEditedFieldsOldValue) {
  // "xy" fills the first field, Enter leaves it; Esc comes in the second.
  Keys("xy{ENTER}zz{ESC}");
  Value a("  "), b("bbb");
  Form form;
  form.Get(1, 0, &a, "!!").Get(2, 0, &b, "!!!");
  EXPECT_FALSE(form.Read());
  EXPECT_TRUE(form.escaped());
  EXPECT_EQ(a.str(), "XY");  // left before Esc: stored
  EXPECT_EQ(b.str(), "bbb");  // being edited at Esc: unchanged
  EXPECT_EQ(Row(2), "BBB");  // shown again through its picture
  EXPECT_EQ(form.last_key(), k::kEsc);
  EXPECT_EQ(platform::last_key(), k::kEsc);
}

TEST_F(EntryFormTest, PgDnAndCtrlWAcceptTheFormAfterCheckingTheField) {
  for (const char* key : {"{PGDN}", "{CTRL_W}", "{PGUP}"}) {
    SCOPED_TRACE(key);
    Keys(std::string("q") + key);
    Value a("  "), b("bb");
    int checks = 0;
    Form form;
    form.Get(1, 0, &a, "!!").Valid([&](Value&) {
      ++checks;
      return Verdict::kAccept;
    });
    form.Get(2, 0, &b, "!!");
    EXPECT_TRUE(form.Read());
    EXPECT_EQ(a.str(), "Q ");
    EXPECT_EQ(b.str(), "bb");
    EXPECT_EQ(checks, 1);
  }
}

TEST_F(EntryFormTest, RefusedFieldHoldsPgDn) {
  Keys("{PGDN}7{PGDN}");
  Value a(0.0);
  Form form;
  form.Get(1, 0, &a, "9").Valid([](Value& v) { return v.num() > 0 ? Verdict::kAccept : Verdict::kRefuse; });
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(a.num(), 7);
}

TEST_F(EntryFormTest, ScrollingWindowShowsTheEndBeingTyped) {
  // A 30-character field seen through 13 columns.
  Keys("ABCDEFGHIJKLMNOPQRST");
  Value name(std::string(30, ' '));
  std::vector<std::string>& screens = CaptureScreens("wait");
  Form form;
  form.Say(2, 0, "Pominac:");
  form.Get(2, 43, &name, "@S13 " + std::string(30, '!'));
  // Before typing only the window is drawn.
  EXPECT_EQ(platform::screen().cell(2, 56).attr, platform::screen().colour().standard);
  EXPECT_THROW(form.Read(), platform::KeyScriptExhausted);
  ASSERT_FALSE(screens.empty());
  // At the last read the cursor stands after T: the window shows I..T and one
  // blank, and nothing is drawn beyond its 13 columns.
  std::string row2 = platform::screen().row_text(2);
  EXPECT_EQ(row2.substr(43), "IJKLMNOPQRST");
  EXPECT_EQ(platform::screen().cursor_col(), 43 + 12);

  Keys("{HOME}{ENTER}");
  Value again(std::string("ABCDEFGHIJKLMNOPQRST") + std::string(10, ' '));
  Form second;
  second.Get(3, 43, &again, "@S13 " + std::string(30, '!'));
  EXPECT_TRUE(second.Read());
  EXPECT_EQ(platform::screen().row_text(3).substr(43), "ABCDEFGHIJKLM");
  EXPECT_EQ(again.str().substr(0, 20), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(EntryFormTest, ConfirmDecidesWhetherAFullFieldIsLeft) {
  // Without confirm, filling the field moves on: "AB" fills a, "CW" goes to b.
  Keys("abcw{ENTER}");
  Value a("  "), b("  ");
  Form loose(FormOptions{.confirm = false});
  loose.Get(1, 0, &a, "!!").Get(2, 0, &b, "!!");
  EXPECT_TRUE(loose.Read());
  EXPECT_EQ(a.str(), "AB");
  EXPECT_EQ(b.str(), "CW");

  // With confirm, the start-up setting every form follows unless told
  // otherwise, the extra characters are refused until Enter.
  Keys("abcw{ENTER}d{ENTER}");
  Value c("  "), d("  ");
  Form strict;
  strict.Get(1, 0, &c, "!!").Get(2, 0, &d, "!!");
  EXPECT_TRUE(strict.Read());
  EXPECT_EQ(c.str(), "AB");
  EXPECT_EQ(d.str(), "D ");

  // A one-field prompt filled to its width is not accepted by that alone.
  Keys("12");
  Value n(0.0);
  EXPECT_THROW(Prompt(24, 0, "ILE zrobic pustych wierszy:", &n, "99"),
               platform::KeyScriptExhausted);
  Keys("123{ENTER}");
  EXPECT_TRUE(Prompt(24, 0, "ILE zrobic pustych wierszy:", &n, "99"));
  EXPECT_EQ(n.num(), 12);
}

TEST_F(EntryFormTest, EditingKeys) {
  struct Case {
    const char* keys;
    const char* expected;
  } cases[] = {
      {"X{ENTER}", "Xabcd"},                    // insert at start: shifts right, last drops
      {"{INS}X{ENTER}", "Xbcde"},               // Ins: overwrite
      {"{RIGHT}{RIGHT}{DEL}{ENTER}", "abde "},  // delete under the cursor
      {"{END}{BS}{ENTER}", "abce "},            // End stands on the last character
      {"{RIGHT}{RIGHT}{CTRL_Y}{ENTER}", "ab   "},
      {"{INS}{RIGHT}{RIGHT}{LEFT}Z{ENTER}", "aZcde"},
      {"{RIGHT}{RIGHT}{LEFT}Z{ENTER}", "aZbcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Keys(c.keys);
    Value v("abcde");
    Form form;
    form.Get(1, 0, &v, "");
    EXPECT_TRUE(form.Read());
    EXPECT_EQ(v.str(), c.expected);
  }
}

TEST_F(EntryFormTest, UpReturnsToThePreviousFieldAndWhenSkipsFields) {
  Keys("a{ENTER}b{UP}c{ENTER}{ENTER}");
  Value a(" "), skipped("s"), b(" ");
  Form form(FormOptions{.confirm = true});
  form.Get(1, 0, &a, "!");
  form.Get(2, 0, &skipped, "!").When([] { return false; });
  form.Get(3, 0, &b, "!");
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(a.str(), "C");
  EXPECT_EQ(skipped.str(), "s");
  EXPECT_EQ(b.str(), "B");
}

TEST_F(EntryFormTest, FieldsBoundToNamedVariables) {
  runtime::Variables::Global().DeclarePublic("M_OPA", Value("   "));
  runtime::Variables::Global().DeclarePublic("M_KASOWAC", Value("T"));
  Keys("opa{ENTER}n{ENTER}");
  Form form(FormOptions{.confirm = true});
  form.GetVar(2, 0, "M_OPA", "!!!");
  form.GetVar(14, 33, "M_KASOWAC", "!").Valid([](Value& v) {
    return (v.str() == "T" || v.str() == "N") ? Verdict::kAccept : Verdict::kRefuse;
  });
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(runtime::cvar("M_OPA"), "OPA");
  EXPECT_EQ(runtime::cvar("M_KASOWAC"), "N");
}

TEST_F(EntryFormTest, UnknownKeysGoToTheKeyHandler) {
  Keys("{F2}{ALT_K}x{ENTER}");
  Value v(" ");
  std::vector<int> handled;
  Form form;
  form.Get(1, 0, &v, "!");
  form.SetKeyHandler([&](int key) {
    handled.push_back(key);
    return true;
  });
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(handled, (std::vector<int>{k::f(2), k::alt('K')}));
  EXPECT_EQ(v.str(), "X");
}

TEST_F(EntryFormTest, AltKOpensTheCalculatorAndTheFieldGoesOn) {
  std::string result;
  platform::set_read_observer([&](const char*, double) {
    if (platform::script_keys_left() == 3) result = Row(12);
  });
  Keys("{ALT_K}2*3{ENTER}{ESC}x{ENTER}");
  Value v(" ");
  Form form;
  form.Get(1, 0, &v, "!");
  EXPECT_TRUE(form.Read());
  EXPECT_NE(result.find("= 6"), std::string::npos) << result;
  EXPECT_EQ(v.str(), "X");
}

TEST_F(EntryFormTest, PromptDrawsLabelAndField) {
  Keys("abc{ENTER}");
  Value v(std::string(5, ' '));
  EXPECT_TRUE(Prompt(24, 0, "Skopiowac do pliku TXT:", &v, "!!!!!"));
  EXPECT_EQ(v.str(), "ABC  ");
  EXPECT_EQ(Row(24), "Skopiowac do pliku TXT: ABC");
}

}  // namespace
}  // namespace serwis::ui
