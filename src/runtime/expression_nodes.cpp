/*
 * Implements the expression tree's node kinds (literals, names, binary and unary operators) and
 * the factory functions that build them. Bind walks the tree once to resolve names against a work
 * area, caching each field's area, index and type letter. Type then lets a parent choose the
 * cheaper AppendText, TextView or Truth path instead of a full Eval. A name that is left unbound,
 * or that matched no field, is looked up again at every evaluation: first as a field of the
 * context area, then as a global variable.
 */
#include "runtime/expression_nodes.h"

#include <cmath>

#include "runtime/runtime_error.h"
#include "runtime/variables.h"

namespace serwis::runtime {

// Default text path: a full Eval followed by the value's string form. Nodes that can produce text
// without building a Value override it.
void ExprNode::AppendText(const EvalContext& c, std::string& out) const {
  Value v = Eval(c);
  out.append(v.str());
}

// The default view always points into scratch, so it is valid only while scratch is left
// unchanged.
std::string_view ExprNode::TextView(const EvalContext& c, std::string& scratch) const {
  scratch.clear();
  AppendText(c, scratch);
  return scratch;
}

bool ExprNode::Truth(const EvalContext& c) const { return Eval(c).logical(); }

// Default binding visits the children in order and stops at the first failure. Children after the
// failing one are not rebound.
Status ExprNode::Bind(WorkAreas& areas, int area) {
  for (auto& k : kids) {
    Status s = k->Bind(areas, area);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

namespace {

// --- Literal -----------------------------------------------------------------

class Literal : public ExprNode {
 public:
  explicit Literal(Value v) : v_(std::move(v)) {}
  Value Eval(const EvalContext&) const override { return v_; }
  void AppendText(const EvalContext&, std::string& out) const override { out.append(v_.str()); }
  // Answers from the literal's own value and leaves scratch unused.
  std::string_view TextView(const EvalContext&, std::string&) const override { return v_.str(); }
  bool Truth(const EvalContext&) const override { return v_.logical(); }
  char Type() const override { return v_.type_letter(); }

 private:
  Value v_;
};

// --- Name --------------------------------------------------------------------

class Name : public ExprNode {
 public:
  // An M or MEMVAR alias marks the name as a variable, so Bind and Resolve never look it up as a
  // field.
  Name(std::string alias, std::string name) : alias_(std::move(alias)), name_(std::move(name)) {
    memvar_ = alias_ == "M" || alias_ == "MEMVAR";
  }

  Status Bind(WorkAreas& areas, int area) override {
    // The bound state is reset first, so unbinding with area 0, a memvar name or a failed lookup
    // all leave the node resolving at evaluation time.
    bound_ = false;
    type_ = 'U';
    if (area == 0 || memvar_) return Status::Ok();
    int a = area;
    // FIELD and _FIELD do not name an alias to look up; they keep the given area and only forbid
    // the variable fallback.
    if (!alias_.empty() && alias_ != "FIELD" && alias_ != "_FIELD") {
      a = areas.FindAlias(alias_);
      if (a == 0) return Status::NotFound("alias not found: " + alias_);
    }
    Table* t = areas.TableAt(a);
    // An area with no table open is treated like a field that is not found.
    int index = t ? t->FieldIndex(name_) : -1;
    if (index < 0) {
      if (!alias_.empty()) return Status::NotFound("field not found: " + alias_ + "->" + name_);
      // An unqualified non-field stays unbound, and Eval later looks it up first as a field of the
      // context area and then as a variable.
      return Status::Ok();  // a variable
    }
    bound_ = true;
    area_ = a;
    index_ = index;
    type_ = t->Field(index).type;
    // Memo fields are read as text, so reporting them as 'C' lets them take the character fast
    // paths.
    if (type_ == 'M') type_ = 'C';
    return Status::Ok();
  }

  Value Eval(const EvalContext& c) const override {
    // Relies on the table seen at Bind still being open in area_ with the same field layout.
    if (bound_) return c.areas->TableAt(area_)->Get(index_);
    int index;
    if (Table* t = Resolve(c, &index)) return t->Get(index);
    return Variable();
  }

  void AppendText(const EvalContext& c, std::string& out) const override {
    // A bound character field appends its stored bytes directly. An empty raw view falls back to
    // the string form of Get.
    if (bound_ && type_ == 'C') {
      const Table* t = c.areas->TableAt(area_);
      std::string_view raw = t->Raw(index_);
      if (!raw.empty()) {
        out.append(raw);
        return;
      }
      out.append(t->Get(index_).str());
      return;
    }
    ExprNode::AppendText(c, out);
  }

  std::string_view TextView(const EvalContext& c, std::string& scratch) const override {
    if (bound_ && type_ == 'C') {
      std::string_view raw = c.areas->TableAt(area_)->Raw(index_);
      if (!raw.empty()) return raw;
    }
    return ExprNode::TextView(c, scratch);
  }

  char Type() const override { return type_; }

  // For DTOS(date field): the stored "YYYYMMDD" bytes when the table offers
  // them (empty view otherwise).
  std::string_view RawDate(const EvalContext& c) const override {
    // Only a bound date field has raw bytes here. Any other node gives the empty view, and the
    // caller must then use Eval.
    if (!bound_ || type_ != 'D') return {};
    return c.areas->TableAt(area_)->Raw(index_);
  }

 private:
  // Unbound: the field of the qualified or current area, or nullptr.
  Table* Resolve(const EvalContext& c, int* index) const {
    // Does the same lookup as Bind, but at evaluation time, and reports an unknown alias or a
    // missing qualified field by throwing RuntimeError.
    if (memvar_) return nullptr;
    int a = c.area;
    if (!alias_.empty() && alias_ != "FIELD" && alias_ != "_FIELD") {
      a = c.areas->FindAlias(alias_);
      // FindAlias answers 0 for an alias no area carries.
      if (a == 0) throw RuntimeError("alias does not exist: " + alias_);
    }
    Table* t = c.areas->TableAt(a);
    *index = t ? t->FieldIndex(name_) : -1;
    if (*index >= 0) return t;
    // Only an unqualified name may fall through to a variable; a qualified one that is not a field
    // is an error.
    if (!alias_.empty()) throw RuntimeError("field does not exist: " + alias_ + "->" + name_);
    return nullptr;
  }

  Value Variable() const {
    // The result is a copy of the global variable's value; an undeclared name throws.
    const Value* v = Variables::Global().Find(name_);
    if (!v) throw RuntimeError("variable does not exist: " + name_);
    return *v;
  }

  std::string alias_;
  std::string name_;
  bool memvar_ = false;
  // area_, index_ and type_ describe a field only while bound_ is true; an unbound name reports
  // type 'U'.
  bool bound_ = false;
  int area_ = 0;
  int index_ = -1;
  char type_ = 'U';
};

// --- Operators ---------------------------------------------------------------

bool IsComparison(BinOp op) {
  // IN ($) counts as a comparison, so it yields a logical and goes through Truth like the
  // relational operators.
  return op == BinOp::kEq || op == BinOp::kEqEq || op == BinOp::kNe || op == BinOp::kLt ||
         op == BinOp::kLe || op == BinOp::kGt || op == BinOp::kGe || op == BinOp::kIn;
}

// General path for operands whose types are not both known to be character. Any operator that is
// not a comparison gives false.
bool CompareValues(BinOp op, const Value& a, const Value& b) {
  switch (op) {
    case BinOp::kEq: return Equals(a, b);
    case BinOp::kEqEq: return ExactEquals(a, b);
    case BinOp::kNe: return !Equals(a, b);
    case BinOp::kIn: return Contains(a, b);
    case BinOp::kLt: return Compare(a, b) < 0;
    case BinOp::kLe: return Compare(a, b) <= 0;
    case BinOp::kGt: return Compare(a, b) > 0;
    case BinOp::kGe: return Compare(a, b) >= 0;
    default: return false;
  }
}

// Text path: = and <> use prefix equality, while == needs an exact match. IN is substring
// containment of a in b, and an empty left side is never contained, so "AB" $ "XABY" is true but
// "" $ "X" is false.
bool CompareTexts(BinOp op, std::string_view a, std::string_view b) {
  switch (op) {
    case BinOp::kEq: return PrefixEquals(a, b);
    case BinOp::kEqEq: return a == b;
    case BinOp::kNe: return !PrefixEquals(a, b);
    case BinOp::kIn: return !a.empty() && b.find(a) != std::string_view::npos;
    case BinOp::kLt: return CompareText(a, b) < 0;
    case BinOp::kLe: return CompareText(a, b) <= 0;
    case BinOp::kGt: return CompareText(a, b) > 0;
    case BinOp::kGe: return CompareText(a, b) >= 0;
    default: return false;
  }
}

class Binary : public ExprNode {
 public:
  Binary(BinOp op, NodePtr l, NodePtr r) : op_(op) {
    kids.push_back(std::move(l));
    kids.push_back(std::move(r));
  }

  Value Eval(const EvalContext& c) const override {
    // Logical results go through Truth, so AND and OR short-circuit and comparisons of two
    // character operands compare views.
    if (op_ == BinOp::kAnd || op_ == BinOp::kOr || IsComparison(op_)) return Value(Truth(c));
    // Character concatenation builds the result in one string through AppendText, with no
    // intermediate Value per operand.
    if (op_ == BinOp::kAdd && Type() == 'C') {
      std::string s;
      AppendText(c, s);
      return Value(std::move(s));
    }
    Value a = kids[0]->Eval(c);
    Value b = kids[1]->Eval(c);
    switch (op_) {
      case BinOp::kAdd: return Add(a, b);
      case BinOp::kSub: return Subtract(a, b);
      case BinOp::kMul: return Multiply(a, b);
      case BinOp::kDiv: return Divide(a, b);
      // fmod keeps the sign of the dividend: -7 % 3 gives -1.
      case BinOp::kMod: {
        if (!a.is_num() || !b.is_num()) throw RuntimeError("type mismatch: %");
        if (b.num() == 0.0) throw RuntimeError("division by zero");
        return Value(std::fmod(a.num(), b.num()));
      }
      case BinOp::kPow:
        if (!a.is_num() || !b.is_num()) throw RuntimeError("type mismatch: **");
        return Value(std::pow(a.num(), b.num()));
      default: return Value();
    }
  }

  void AppendText(const EvalContext& c, std::string& out) const override {
    // When either operand is known to be character, both texts are appended in order. A chain such
    // as "A"+"B"+"C" therefore fills one buffer through nested calls. With both types unknown the
    // full Eval is used.
    if (op_ == BinOp::kAdd && (kids[0]->Type() == 'C' || kids[1]->Type() == 'C')) {
      kids[0]->AppendText(c, out);
      kids[1]->AppendText(c, out);
      return;
    }
    ExprNode::AppendText(c, out);
  }

  bool Truth(const EvalContext& c) const override {
    switch (op_) {
      // The right operand is not evaluated when the left one decides the result.
      case BinOp::kAnd: return kids[0]->Truth(c) && kids[1]->Truth(c);
      case BinOp::kOr: return kids[0]->Truth(c) || kids[1]->Truth(c);
      default: break;
    }
    // Arithmetic nodes used as conditions are evaluated and their logical value taken.
    if (!IsComparison(op_)) return Eval(c).logical();
    if (kids[0]->Type() == 'C' && kids[1]->Type() == 'C') {
      std::string s1, s2;
      // Separate scratch buffers keep the first view valid while the second is built.
      std::string_view a = kids[0]->TextView(c, s1);
      std::string_view b = kids[1]->TextView(c, s2);
      return CompareTexts(op_, a, b);
    }
    return CompareValues(op_, kids[0]->Eval(c), kids[1]->Eval(c));
  }

  // Computed from the children's types, so it is meaningful after Bind. For example, date + number
  // is 'D', date - date is 'N', and anything + character is 'C'. MUL, DIV, MOD and POW report 'N'
  // whatever their operands.
  char Type() const override {
    if (op_ == BinOp::kAnd || op_ == BinOp::kOr || IsComparison(op_)) return 'L';
    const char a = kids[0]->Type();
    const char b = kids[1]->Type();
    switch (op_) {
      case BinOp::kAdd:
        if (a == 'C' || b == 'C') return 'C';
        if (a == 'N' && b == 'N') return 'N';
        if ((a == 'D' && b == 'N') || (a == 'N' && b == 'D')) return 'D';
        return 'U';
      case BinOp::kSub:
        if (a == 'C' || b == 'C') return 'C';
        if (a == 'D' && b == 'D') return 'N';
        if (a == 'D' && b == 'N') return 'D';
        return a == 'N' && b == 'N' ? 'N' : 'U';
      default: return 'N';
    }
  }

 private:
  BinOp op_;
};

class Unary : public ExprNode {
 public:
  Unary(UnOp op, NodePtr operand) : op_(op) { kids.push_back(std::move(operand)); }
  Value Eval(const EvalContext& c) const override {
    // NOT yields a logical from the operand's Truth; the other operators require a numeric
    // operand.
    if (op_ == UnOp::kNot) return Value(!kids[0]->Truth(c));
    Value v = kids[0]->Eval(c);
    if (!v.is_num()) throw RuntimeError("type mismatch: unary minus");
    // Unary plus returns the numeric value unchanged.
    return op_ == UnOp::kNeg ? Value(-v.num()) : v;
  }
  bool Truth(const EvalContext& c) const override {
    if (op_ == UnOp::kNot) return !kids[0]->Truth(c);
    return ExprNode::Truth(c);
  }
  // Only NOT is logical; negation and plus report 'N' without checking the operand.
  char Type() const override { return op_ == UnOp::kNot ? 'L' : 'N'; }

 private:
  UnOp op_;
};

}  // namespace

// Each factory returns an owning pointer. A tree built from them still needs Bind before Type
// reports field types.
NodePtr MakeLiteral(Value v) { return std::make_unique<Literal>(std::move(v)); }
NodePtr MakeName(std::string alias, std::string name) {
  return std::make_unique<Name>(std::move(alias), std::move(name));
}
NodePtr MakeBinary(BinOp op, NodePtr l, NodePtr r) {
  return std::make_unique<Binary>(op, std::move(l), std::move(r));
}
NodePtr MakeUnary(UnOp op, NodePtr operand) {
  return std::make_unique<Unary>(op, std::move(operand));
}

}  // namespace serwis::runtime
