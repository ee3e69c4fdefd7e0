#pragma once
// Expressions: the texts that index keys, copy conditions, filters and
// relations carry, e.g. DTOS(data)+IIF(r_p="P","A",r_p)+s_z+rd+nrd+lp.
//
// An expression is compiled once (Compile), optionally bound to a work area
// (Bind: every field name is resolved to a field index once) and evaluated
// many times. Names are case-insensitive; an unqualified name is a field of
// the bound (or, unbound, the current) area when that table has it, else a
// variable. The text is kept exactly as given.
//
// Texts that come from data files (an index file's key, a condition kept in
// a table) are compiled with CompileStored: such a text is input, not
// program, so it may use only the built-in functions that read and compute
// (fields, DTOS, STR, SUBSTR, IIF, DESCEND, RECNO, ...). A name that is not
// one of those, a registered routine included, is a compile error, and no
// function may build a text longer than kStoredTextLimit bytes.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::runtime {

class WorkAreas;
struct ExprNode;

// The longest text a stored expression may build or give (the key limit of
// an index file, with room to spare).
inline constexpr size_t kStoredTextLimit = 256;

class Expression {
 public:
  Expression();
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Parses text. On failure returns Invalid with a message of the form
  // "position N: ..." and, when error_position is given, stores N there
  // (0-based offset into text).
  static Status Compile(std::string_view text, Expression* out,
                        size_t* error_position = nullptr);
  // Compiles a text read from a data file: built-in functions without
  // effects only, texts bounded by kStoredTextLimit (evaluation throws
  // RuntimeError before building a longer one).
  static Status CompileStored(std::string_view text, Expression* out,
                              size_t* error_position = nullptr);

  const std::string& text() const { return text_; }
  bool stored() const { return stored_; }
  bool compiled() const { return root_ != nullptr; }

  // Resolves names against the table open in area (of areas) once. Aliased
  // names (alias->field) are resolved too. Fails when an alias is unknown.
  // Rebind after the area's table is closed or replaced.
  Status Bind(int area, WorkAreas& areas);
  Status Bind(int area);
  void Unbind();

  // Evaluates; runtime failures (unknown name, type mismatch) throw
  // RuntimeError.
  Value Evaluate() const;
  // Evaluates a character expression into out (cleared first); cheaper than
  // Evaluate for keys because partial texts are appended in place.
  void EvaluateText(std::string& out) const;
  // Evaluates a logical expression (conditions, filters).
  bool EvaluateCondition() const;

 private:
  static Status CompileWith(std::string_view text, bool stored, Expression* out,
                            size_t* error_position);
  void CheckStoredSize(size_t size) const;

  std::string text_;
  std::unique_ptr<ExprNode> root_;
  bool stored_ = false;
  int bound_area_ = 0;  // 0: names resolve in the current area
  WorkAreas* areas_ = nullptr;  // the registry bound against (global when null)
};

// Compiles and evaluates a text once in the current area (convenience for
// job code; throws RuntimeError on a parse error).
Value Eval(std::string_view text);

}  // namespace serwis::runtime
