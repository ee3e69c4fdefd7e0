// An entry form on the real terminal, for the test that sends keys in the
// forms of every terminal: two 20-character fields at rows 5 and 7 (column
// 10). Row 12 shows the code of a key the form passes to its key handler
// (the function keys), row 14 how the last read of the form ended, row 20
// how many times the form has waited for a key. An accepted form is read
// again with the text kept; Esc ends the program.
#include <cstdio>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/entry_form.h"

using namespace serwis;

int main() {
  platform::Screen& s = platform::screen();
  if (s.headless()) {
    std::fprintf(stderr, "terminal backend not available\n");
    return 2;
  }
  s.clear();
  s.put(3, 10, "FORM PROBE");
  int reads = 0;
  platform::set_read_observer([&](const char* kind, double) {
    if (std::string(kind) != "wait") return;
    // The count is shown without moving the form's cursor.
    int row = s.cursor_row(), col = s.cursor_col();
    s.put(20, 0, "READS=" + std::to_string(++reads) + "   ");
    s.set_cursor(row, col);
  });
  runtime::Value first(std::string(20, ' ')), second(std::string(20, ' '));
  for (int ends = 1;; ++ends) {
    ui::Form form;
    form.Get(5, 10, &first);
    form.Get(7, 10, &second);
    form.SetKeyHandler([&](int key) {
      s.put(12, 0, "KEY=" + std::to_string(key) + "        ");
      return true;
    });
    bool accepted = form.Read();
    s.put(14, 0, "END" + std::to_string(ends) + " key=" + std::to_string(form.last_key()) +
                     " accepted=" + std::to_string(accepted) + "    ");
    if (form.escaped()) break;
  }
  platform::shutdown_screen();
  std::printf("FIELD=[%s]\n", first.str().c_str());
  return 0;
}
