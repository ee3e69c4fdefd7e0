#include "ui/entry_form.h"

#include "ui/ui_fixture.h"

namespace serwis::ui {
namespace {

using runtime::Value;

class EntryFormRefreshTest : public testing::UiFolderTest {};

// A check that fills other fields refreshes the form: the later field
// shows the new value and is left with it, instead of writing its old
// buffer back over it.
TEST_F(EntryFormRefreshTest, FieldsFilledByACheckAreShownAndKept) {
  Keys("A{ENTER}{ENTER}");
  Value code("  "), name("old name");
  Form form;
  form.Get(1, 0, &code, "!!").Valid([&](Value&) {
    name = Value("new name");
    form.Refresh();
    return Verdict::kAccept;
  });
  form.Get(1, 10, &name);
  EXPECT_TRUE(form.Read());
  EXPECT_EQ(name.str(), "new name");
  EXPECT_EQ(Row(1), "A         new name");
}

}  // namespace
}  // namespace serwis::ui
