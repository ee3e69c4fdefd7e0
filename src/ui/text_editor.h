// Opening a text file in an editor: the user's own ($VISUAL, then $EDITOR,
// run without a shell, its words split at blanks) or, when neither is set,
// a small built-in one on the program's screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace serwis::ui {

// The command that edits `host_path`: the words of $VISUAL or $EDITOR
// followed by the path; empty when neither is set.
std::vector<std::string> EditorCommand(const std::string& host_path);

// Edits a file (a DOS path). False when the editor could not be run.
bool EditTextFile(std::string_view dos_path);

// The built-in editor: arrows, PgUp/PgDn, Home/End, typing (insert mode),
// Backspace, Del, Enter to split a line; F2 or Ctrl+W saves and leaves, Esc
// leaves without saving. Lines are saved with CR LF ends. True when saved.
bool BuiltInEditor(std::string_view dos_path);

}  // namespace serwis::ui
