/*
 * Runs a data-entry form. Get and GetVar add fields bound to a Value or a named runtime variable,
 * and Valid and When attach a check and an entry condition to the field added last. Read walks the
 * enterable fields. Edit changes a field's text buffer key by key and reports how the field was
 * left. Read then converts the buffer, stores it through the binding, runs the check and picks the
 * next field. Esc reloads the current buffer from its binding and ends the read with false.
 */
#include "ui/entry_form.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "runtime/variables.h"
#include "ui/calculator.h"

namespace serwis::ui {

using platform::screen;
using runtime::Value;
namespace k = platform::keys;

struct Form::Field {
  int row = 0, col = 0;
  FieldFormat format;
  std::function<Value()> load;
  std::function<void(const Value&)> store;
  FieldCheck check;
  FieldWhen when;
  std::string buffer;

  Field(int r, int c, const Value& initial, std::string_view picture)
      : row(r), col(c), format(initial, picture) {}

  // First column of the buffer shown through a scrolling window.
  int WindowStart(int cursor) const {
    // With scroll width 10 and width 30, cursor 15 starts the window at 6 and cursor 29 at 20, the
    // furthest it goes.
    int sw = format.scroll_width();
    if (sw <= 0 || sw >= format.width()) return 0;
    int start = std::max(0, cursor - sw + 1);
    return std::min(start, format.width() - sw);
  }
};

Form::Form(FormOptions options) : options_(options) {}
Form::~Form() = default;

void Form::Say(int row, int col, std::string_view text) {
  screen().put(row, col, text);
}

void Form::Say(int row, int col, std::string_view text, platform::Attr attr) {
  screen().put(row, col, text, attr);
}

Form& Form::Get(int row, int col, Value* target, std::string_view picture) {
  auto f = std::make_unique<Field>(row, col, *target, picture);
  // The lambdas hold the pointer, so *target must outlive the form's reads.
  f->load = [target] { return *target; };
  f->store = [target](const Value& v) { *target = v; };
  f->buffer = f->format.ToBuffer(*target);
  Show(*f, -1);
  fields_.push_back(std::move(f));
  return *this;
}

Form& Form::GetVar(int row, int col, std::string_view name, std::string_view picture) {
  std::string n(name);
  const Value& initial = runtime::var(n);
  auto f = std::make_unique<Field>(row, col, initial, picture);
  // Reads and writes go by name each time, so Refresh shows a variable changed elsewhere.
  f->load = [n] { return runtime::var(n); };
  f->store = [n](const Value& v) { runtime::set_var(n, v); };
  f->buffer = f->format.ToBuffer(initial);
  Show(*f, -1);
  fields_.push_back(std::move(f));
  return *this;
}

Form& Form::Valid(FieldCheck check) {
  // With no field added yet, the check is dropped.
  if (!fields_.empty()) fields_.back()->check = std::move(check);
  return *this;
}

Form& Form::When(FieldWhen when) {
  if (!fields_.empty()) fields_.back()->when = std::move(when);
  return *this;
}

void Form::Show(const Field& f, int cursor_pos) const {
  int start = f.WindowStart(std::max(cursor_pos, 0));
  int sw = f.format.scroll_width();
  int shown = (sw > 0 && sw < f.format.width()) ? sw : f.format.width();
  screen().put(f.row, f.col, std::string_view(f.buffer).substr(start, shown),
               screen().colour().enhanced);
  // The cursor column is counted from the window start.
  if (cursor_pos >= 0) screen().set_cursor(f.row, f.col + cursor_pos - start);
}

void Form::Refresh() {
  for (auto& f : fields_) {
    f->buffer = f->format.ToBuffer(f->load());
    Show(*f, -1);
  }
}

// The next enterable field from `from` in direction dir (+1/-1), or -1.
int Form::Step(int from, int dir) const {
  for (int i = from + dir; i >= 0 && i < static_cast<int>(fields_.size()); i += dir) {
    const Field& f = *fields_[i];
    // A field without a When is always enterable.
    if (!f.when || f.when()) return i;
  }
  return -1;
}

bool Form::Read() {
  escaped_ = false;
  screen().set_cursor_visible(true);
  // A form with no enterable field returns true at once.
  int i = Step(-1, +1);
  while (i >= 0) {
    current_ = i;
    Field& f = *fields_[i];
    Exit exit = Edit(f);
    if (exit == Exit::kAbandon) {
      f.buffer = f.format.ToBuffer(f.load());
      Show(f, -1);
      escaped_ = true;
      return false;
    }
    Value value;
    // A buffer that does not convert keeps the same field for editing again.
    if (!f.format.FromBuffer(f.buffer, &value)) continue;  // not a valid date
    f.store(value);
    if (f.check) {
      Value checked = value;
      // The check may change the value it is given; the change is stored only when it differs in
      // kind or exactly, and the buffer is rebuilt from the binding either way.
      Verdict verdict = f.check(checked);
      if (checked.kind() != value.kind() || !runtime::ExactEquals(checked, value)) {
        f.store(checked);
      }
      f.buffer = f.format.ToBuffer(f.load());
      Show(f, -1);
      // kRefuse keeps the field; kEndForm ends the read as accepted.
      if (verdict == Verdict::kRefuse) continue;
      if (verdict == Verdict::kEndForm) return true;
    } else {
      f.buffer = f.format.ToBuffer(value);
      Show(f, -1);
    }
    if (exit == Exit::kAccept) return true;
    if (exit == Exit::kPrev) {
      int prev = Step(i, -1);
      // On the first enterable field, Up stays on it.
      if (prev >= 0) i = prev;
      continue;
    }
    // Past the last enterable field Step gives -1, and the read ends with true.
    i = Step(i, +1);
  }
  return true;
}

Form::Exit Form::Edit(Field& f) {
  const FieldFormat& fmt = f.format;
  int pos = fmt.FirstEditable();
  // A picture with no editable position is passed as if Enter were pressed.
  if (pos < 0) return Exit::kNext;
  bool first_key = true;
  bool typed_past_end = false;
  for (;;) {
    Show(f, pos);
    int key = platform::wait_key("entry form field");
    last_key_ = key;
    // was_first marks the first key in the field, so the first character typed into a numeric
    // field clears its old contents.
    bool was_first = first_key;
    first_key = false;
    switch (key) {
      case k::kEsc:
        return Exit::kAbandon;
      case k::kEnter:
        return Exit::kNext;
      case k::kDown:
      case k::kTab:
        return Exit::kNext;
      case k::kUp:
      case k::kShiftTab:
        return Exit::kPrev;
      case k::kPgDn:
      case k::kPgUp:
      case k::kCtrlEnd:  // Ctrl+W
        return Exit::kAccept;
      case k::kLeft: {
        int p = fmt.PrevEditable(pos);
        if (p >= 0) pos = p;
        typed_past_end = false;
        continue;
      }
      case k::kRight: {
        int p = fmt.NextEditable(pos);
        if (p >= 0) pos = p;
        continue;
      }
      case k::kHome:
        pos = fmt.FirstEditable();
        typed_past_end = false;
        continue;
      case k::kEnd: {
        // After the last character typed, or on the last position.
        int p = fmt.LastEditable();
        // For "AB   " with all five positions editable: 4 and 3 are blank, so go to 3; 3 and 2 are
        // blank, so go to 2; 1 holds 'B', so it stops at 2, just after the text.
        while (p > fmt.FirstEditable() && f.buffer[p] == ' ' &&
               fmt.PrevEditable(p) >= 0 && f.buffer[fmt.PrevEditable(p)] == ' ')
          p = fmt.PrevEditable(p);
        pos = p;
        continue;
      }
      case k::kIns:
        options_.insert = !options_.insert;
        continue;
      case k::kBackspace: {
        // After the last position is typed the cursor stays on it, so Backspace deletes that
        // character and not the one before.
        int p = typed_past_end ? pos : fmt.PrevEditable(pos);
        typed_past_end = false;
        if (p < 0) continue;
        pos = p;
        [[fallthrough]];
      }
      case k::kDel: {
        // Shifts the rest of the run of editable positions one to the left.
        int p = pos;
        for (int q = fmt.NextEditable(p); q >= 0 && q == p + 1; p = q, q = fmt.NextEditable(q))
          f.buffer[p] = f.buffer[q];
        f.buffer[p] = ' ';
        continue;
      }
      case 25: {  // Ctrl+Y: blank to the end of the field
        for (int p = pos; p >= 0; p = fmt.NextEditable(p)) f.buffer[p] = ' ';
        continue;
      }
      default:
        break;
    }
    // Keys outside the character range go to the form's key handler first; Alt+K opens the
    // calculator.
    if (key < 32 || key > 255) {
      if (key_handler_ && key_handler_(key)) continue;
      if (key == k::alt('K')) RunCalculator();  // the pop-up calculator
      continue;  // any other key is ignored
    }
    unsigned char ch = static_cast<unsigned char>(key);
    if (fmt.numeric() && ch == '.' && fmt.DecimalPos() >= 0) {
      // Right-aligns the integer part typed so far and moves to the decimals.
      int dot = fmt.DecimalPos();
      std::string digits;
      for (int p = 0; p < dot; ++p)
        if (f.buffer[p] != ' ') digits.push_back(f.buffer[p]);
      if (digits.empty()) digits = "0";
      // With the point at 5 and "12   " before it, the digits "12" become "   12". With nothing
      // typed, the integer part becomes 0.
      if (static_cast<int>(digits.size()) <= dot) {
        std::string integer(dot - digits.size(), ' ');
        f.buffer.replace(0, dot, integer + digits);
      }
      int p = fmt.NextEditable(dot);
      if (p >= 0) pos = p;
      continue;
    }
    // Once the last position is typed in confirm mode, characters are ignored until Left, Home or
    // Backspace.
    if (typed_past_end) continue;
    unsigned char stored = fmt.Accept(pos, ch);
    // Accept gives 0 for a character the picture refuses at this position.
    if (stored == 0) continue;
    if (was_first && fmt.numeric()) {
      f.buffer = fmt.BlankBuffer();
      pos = fmt.FirstEditable();
    }
    // Numeric fields always overwrite; insert applies only to others.
    if (options_.insert && !fmt.numeric()) {
      // Shifts the run of editable positions from pos one to the right.
      int end = pos;
      while (fmt.NextEditable(end) == end + 1) ++end;
      for (int p = end; p > pos; --p) f.buffer[p] = f.buffer[p - 1];
    }
    f.buffer[pos] = static_cast<char>(stored);
    int next = fmt.NextEditable(pos);
    if (next >= 0) {
      pos = next;
    } else if (!options_.confirm) {
      Show(f, pos);
      return Exit::kNext;
    } else {
      typed_past_end = true;
    }
  }
}

// The input starts one column after the label; the result is Read's, so it is false only on Esc.
bool Prompt(int row, int col, std::string_view label, Value* value,
            std::string_view picture) {
  Form form;
  form.Say(row, col, label);
  form.Get(row, col + static_cast<int>(label.size()) + 1, value, picture);
  return form.Read();
}

}  // namespace serwis::ui
