#pragma once
// The compiled form of an expression: a tree of nodes. Internal to the
// expression compiler and evaluator.
//
// Besides Eval, which produces a Value, nodes offer two cheaper paths used
// by keys and conditions: AppendText (a character result appended to a
// buffer in place) and Truth (a logical result). A node whose result kind is
// known after binding reports it through Type, which lets parents pick the
// cheap path.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"
#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::runtime {

struct EvalContext {
  WorkAreas* areas;
  int area;  // the area unqualified names and RECNO() refer to
};

struct ExprNode {
  virtual ~ExprNode() = default;

  virtual Value Eval(const EvalContext& c) const = 0;
  virtual void AppendText(const EvalContext& c, std::string& out) const;
  // A view of a character result, either into stable storage (a field's
  // bytes, a literal) or into scratch.
  virtual std::string_view TextView(const EvalContext& c, std::string& scratch) const;
  virtual bool Truth(const EvalContext& c) const;
  // For a bound date field: its stored "YYYYMMDD" bytes when the table
  // offers them; an empty view otherwise.
  virtual std::string_view RawDate(const EvalContext&) const { return {}; }
  // Result kind letter C N D L when known, else 'U'.
  virtual char Type() const { return 'U'; }

  // Resolves names in area (0: unbind, names resolve at evaluation).
  virtual Status Bind(WorkAreas& areas, int area);

  std::vector<std::unique_ptr<ExprNode>> kids;
};

using NodePtr = std::unique_ptr<ExprNode>;

enum class BinOp { kAdd, kSub, kMul, kDiv, kMod, kPow, kEq, kEqEq, kNe, kLt, kLe, kGt, kGe,
                   kIn, kAnd, kOr };
enum class UnOp { kNot, kNeg, kPlus };

NodePtr MakeLiteral(Value v);
// A name, optionally qualified by an alias ("" when not; "M"/"MEMVAR" make it
// a variable, "FIELD" a field of the bound area).
NodePtr MakeName(std::string alias, std::string name);
NodePtr MakeBinary(BinOp op, NodePtr left, NodePtr right);
NodePtr MakeUnary(UnOp op, NodePtr operand);
// A call of a built-in function or, failing that, of a registered routine.
// Fails (nullptr, *error set) for an unknown name or a wrong argument count.
// text_limit > 0 compiles for a stored expression: only built-ins without
// effects, and none may build a text longer than text_limit.
NodePtr MakeCall(const std::string& name, std::vector<NodePtr> args, std::string* error,
                 size_t text_limit = 0);

}  // namespace serwis::runtime
