// Entry forms: positioned labels and entry fields read together.
//
// A job builds a form, adds its labels (Say) and fields (Get, GetVar) and
// calls Read(). Each field edits a copy of its value in a buffer; leaving a
// field stores the value (into the bound Value or named variable) and then
// runs the field's check, which may refuse the value (the cursor stays in
// the field) or end the whole form at once.
//
// Keys while reading:
//   characters         typed into the field as its picture allows
//   Left/Right/Home/End move inside the field; Ins toggles insert mode;
//   Backspace, Del     delete; Ctrl+Y blanks the rest of the field
//   Enter, Down, Tab   next field (from the last field: the form is accepted)
//   Up, Shift+Tab      previous field
//   PgDn, PgUp, Ctrl+W accept the form (the current field is checked first)
//   Esc                abandon: the field being edited keeps its old value
//   Alt+K              the pop-up calculator (unless the key handler takes it)
// Typing past the end of a field moves to the next one unless the form has
// confirm on (the default), in which case Enter is needed to leave the field. Keys pushed
// into the type-ahead buffer before Read() act as typed.
//
// Reads use the platform keyboard, so the last key (platform::last_key(),
// also Form::last_key()) tells the caller how the form ended.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.h"
#include "runtime/settings.h"
#include "runtime/value.h"
#include "ui/picture.h"

namespace serwis::ui {

// What a field check decides about a value.
enum class Verdict {
  kAccept,   // the value stands; the form goes on
  kRefuse,   // the cursor stays in the field
  kEndForm,  // the value stands and the form ends at once
};

// A field check. It receives the value just stored and may change it (the
// form stores and shows the changed value).
using FieldCheck = std::function<Verdict(runtime::Value& value)>;
// A precondition: the field is skipped while it returns false.
using FieldWhen = std::function<bool()>;
// A key the field editor does not know. Returns true when it handled it.
using FormKeyHandler = std::function<bool(int key)>;

// By default a form follows the run's settings: Enter needed to leave a
// filled field (confirm) and typing inserts.
struct FormOptions {
  bool confirm = runtime::Settings().confirm;  // Enter needed to leave a filled field
  bool insert = runtime::Settings().insert;    // insert mode at start
};

class Form {
 public:
  explicit Form(FormOptions options = {});
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Draws a label now, in the standard colour or the given attribute.
  void Say(int row, int col, std::string_view text);
  void Say(int row, int col, std::string_view text, platform::Attr attr);

  // Adds a field bound to *target (which must outlive Read) and shows it.
  Form& Get(int row, int col, runtime::Value* target, std::string_view picture = "");
  // Adds a field bound to a named variable (read now, stored on leaving).
  Form& GetVar(int row, int col, std::string_view name, std::string_view picture = "");
  // Check and precondition of the field added last.
  Form& Valid(FieldCheck check);
  Form& When(FieldWhen when);

  void SetKeyHandler(FormKeyHandler handler) { key_handler_ = std::move(handler); }

  // Reads the fields. True when the form was accepted, false on Esc.
  bool Read();
  // Reloads every field from its value and shows it again: a check that
  // changes the values of other fields calls it so that they show, and are
  // edited with, the new values.
  void Refresh();

  int last_key() const { return last_key_; }
  bool escaped() const { return escaped_; }
  // Index of the field being edited (or last edited), 0-based.
  int current_field() const { return current_; }
  bool insert_mode() const { return options_.insert; }

 private:
  struct Field;
  enum class Exit { kNext, kPrev, kAccept, kAbandon };

  Exit Edit(Field& f);
  void Show(const Field& f, int cursor_pos) const;
  int Step(int from, int dir) const;

  FormOptions options_;
  std::vector<std::unique_ptr<Field>> fields_;
  FormKeyHandler key_handler_;
  int last_key_ = 0;
  int current_ = 0;
  bool escaped_ = false;
};

// A one-field prompt on one screen row: the label at (row, col), the field
// right after it. Returns false on Esc; *value holds what was typed.
bool Prompt(int row, int col, std::string_view label, runtime::Value* value,
            std::string_view picture = "");

}  // namespace serwis::ui
