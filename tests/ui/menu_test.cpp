#include "ui/menu.h"

#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

class MenuTest : public testing::UiFolderTest {
 protected:
  // The conversion-mode menu of the register export: five choices in a box.
  static Menu ModeMenu() {
    Menu m;
    m.Box(15, 15, 22, 63, platform::BoxStyle::Double);
    m.Item(16, 17, "1. Mazovia  : ");
    m.Item(17, 17, "2. Latin    : ");
    m.Caption(18, 16, std::string(47, '\xC4'));
    m.Item(19, 17, "3. Maz->Lat : ");
    m.Item(20, 17, "4. Lat->Maz : ");
    m.Item(21, 17, "5. Lat->Win : ");
    return m;
  }
};

TEST_F(MenuTest, KeysChooseOrCancel) {
  struct Case {
    const char* keys;
    int initial;
    int expected;
  } cases[] = {
      {"{ENTER}", 4, 4},         // the default is taken by Enter
      {"{DOWN}{ENTER}", 4, 5},
      {"{DOWN}{DOWN}{ENTER}", 4, 1},  // wraps round
      {"{UP}{ENTER}", 1, 5},
      {"{HOME}{ENTER}", 4, 1},
      {"{END}{ENTER}", 2, 5},
      {"3", 1, 3},               // first character chooses at once
      {"{ESC}", 4, 0},
      {"{DOWN}{ESC}", 2, 0},
      {"{ENTER}", 9, 1},         // a default out of range starts at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Keys(c.keys);
    Menu m = ModeMenu();
    EXPECT_EQ(m.Choose(c.initial), c.expected);
  }
}

TEST_F(MenuTest, HighlightsTheDefaultInABoxAndRestoresTheScreen) {
  platform::screen().put(16, 20, "under the menu");
  std::vector<std::string>& screens = CaptureScreens("wait");
  Keys("{ENTER}");
  Menu m = ModeMenu();
  EXPECT_EQ(m.Choose(4), 4);
  ASSERT_EQ(screens.size(), 1u);
  // While the menu waited: a double frame, the choices, the caption line.
  const std::string& shown = screens[0];
  EXPECT_NE(shown.find("╔"), std::string::npos);
  EXPECT_NE(shown.find("4. Lat->Maz :"), std::string::npos);
  EXPECT_NE(shown.find("─────"), std::string::npos);
  EXPECT_EQ(shown.find("under the menu"), std::string::npos);
  // Afterwards the screen under the box is back.
  EXPECT_EQ(Row(16), std::string(20, ' ') + "under the menu");
}

TEST_F(MenuTest, BarIsDrawnInTheEnhancedColour) {
  platform::Attr normal = platform::make_attr(7, 1), bar = platform::make_attr(14, 4);
  std::vector<platform::Attr> at_wait;
  platform::set_read_observer([&](const char*, double) {
    at_wait.push_back(platform::screen().cell(20, 17).attr);
    at_wait.push_back(platform::screen().cell(21, 17).attr);
  });
  Keys("{DOWN}{ENTER}");
  Menu m = ModeMenu();
  m.Colours(normal, bar);
  EXPECT_EQ(m.Choose(4), 5);
  ASSERT_EQ(at_wait.size(), 4u);
  EXPECT_EQ(at_wait[0], bar);     // choice 4 highlighted first
  EXPECT_EQ(at_wait[1], normal);
  EXPECT_EQ(at_wait[2], normal);  // then the bar moved to choice 5
  EXPECT_EQ(at_wait[3], bar);
}

}  // namespace
}  // namespace serwis::ui
