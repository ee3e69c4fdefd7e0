/*
 * Compiles expression text into a node tree and evaluates it against the work areas. The text is
 * tokenized first, then a recursive-descent Parser builds nodes through MakeBinary, MakeUnary,
 * MakeLiteral, MakeName and MakeCall, stopping at the first error and keeping its position. Bind
 * resolves the tree's names against one work area; an unbound expression uses whichever area is
 * current when it is evaluated. Stored expressions pass a text limit to the calls they compile and
 * check the size of every text result.
 */
#include "runtime/expression.h"

#include "runtime/expression_lexer.h"
#include "runtime/expression_nodes.h"
#include "runtime/runtime_error.h"
#include "runtime/work_area.h"

namespace serwis::runtime {
namespace {

using expr::Tok;
using expr::Token;

// Recursive descent over the operator levels, loosest first:
//   .OR.  <  .AND.  <  .NOT./!  <  comparisons and $  <  + -  <  * / %
//   <  ** ^  <  unary + -  <  primaries.
class Parser {
 public:
  // text_limit is kStoredTextLimit for stored expressions and 0 otherwise; the token vector is
  // held by reference and must outlive the parser.
  Parser(const std::vector<Token>& toks, size_t text_limit) : t_(toks), text_limit_(text_limit) {}

  NodePtr ParseAll() {
    NodePtr n = Or();
    // Tokens left over after a whole expression, as in "a b", are an error rather than ignored.
    if (n && Peek().kind != Tok::kEnd) Error(Peek().pos, "unexpected text after expression");
    // Once any error is recorded, the tree is dropped even when a node was built.
    return failed_ ? nullptr : std::move(n);
  }

  size_t error_pos() const { return error_pos_; }
  const std::string& error() const { return error_; }

 private:
  const Token& Peek() const { return t_[i_]; }
  // Next stays on the last token once it is reached, so repeated reads at the end keep seeing it.
  const Token& Next() { return t_[i_ < t_.size() - 1 ? i_++ : i_]; }
  bool Accept(Tok k) {
    if (Peek().kind != k) return false;
    Next();
    return true;
  }
  NodePtr Error(size_t pos, std::string msg) {
    // Only the first error is kept; later failures while unwinding would otherwise overwrite its
    // position and message.
    if (!failed_) {
      failed_ = true;
      error_pos_ = pos;
      error_ = std::move(msg);
    }
    return nullptr;
  }

  // Parentheses, argument lists and repeated unary operators recurse; a
  // damaged or hostile text must not run the stack out, so nesting deeper
  // than any real expression is a parse error.
  static constexpr int kMaxNesting = 200;
  class NestingGuard {
   public:
    // The count goes up for each guard alive on the stack and down as each guarded call returns.
    explicit NestingGuard(Parser* p) : p_(p) { ++p_->nesting_; }
    ~NestingGuard() { --p_->nesting_; }
    bool too_deep() const { return p_->nesting_ > kMaxNesting; }

   private:
    Parser* p_;
  };

  NodePtr Or() {
    NestingGuard guard(this);
    if (guard.too_deep()) return Error(Peek().pos, "expression nested too deeply");
    NodePtr l = And();
    // A failing side returns null, so every caller unwinds without building more.
    while (l && Accept(Tok::kOr)) {
      NodePtr r = And();
      if (!r) return nullptr;
      l = MakeBinary(BinOp::kOr, std::move(l), std::move(r));
    }
    return l;
  }

  // No guard here, because each call of And comes from Or, which already counts the level.
  NodePtr And() {
    NodePtr l = Not();
    while (l && Accept(Tok::kAnd)) {
      NodePtr r = Not();
      if (!r) return nullptr;
      l = MakeBinary(BinOp::kAnd, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr Not() {
    NestingGuard guard(this);
    if (guard.too_deep()) return Error(Peek().pos, "expression nested too deeply");
    // Each .NOT. recurses one level counted by the guard: "!!x" builds two nested negations.
    if (Accept(Tok::kNot)) {
      NodePtr n = Not();
      return n ? MakeUnary(UnOp::kNot, std::move(n)) : nullptr;
    }
    return Relation();
  }

  NodePtr Relation() {
    NodePtr l = Sum();
    // Comparisons chain left to right: a < b < c compares (a < b) with c.
    while (l) {
      BinOp op;
      switch (Peek().kind) {
        case Tok::kEq: op = BinOp::kEq; break;
        case Tok::kEqEq: op = BinOp::kEqEq; break;
        case Tok::kNe: op = BinOp::kNe; break;
        case Tok::kLt: op = BinOp::kLt; break;
        case Tok::kLe: op = BinOp::kLe; break;
        case Tok::kGt: op = BinOp::kGt; break;
        case Tok::kGe: op = BinOp::kGe; break;
        // The substring operator $ shares the comparison level.
        case Tok::kDollar: op = BinOp::kIn; break;
        default: return l;
      }
      Next();
      NodePtr r = Sum();
      if (!r) return nullptr;
      l = MakeBinary(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr Sum() {
    NodePtr l = Product();
    while (l && (Peek().kind == Tok::kPlus || Peek().kind == Tok::kMinus)) {
      // Each level groups to the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
      BinOp op = Next().kind == Tok::kPlus ? BinOp::kAdd : BinOp::kSub;
      NodePtr r = Product();
      if (!r) return nullptr;
      l = MakeBinary(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr Product() {
    NodePtr l = Power();
    while (l && (Peek().kind == Tok::kStar || Peek().kind == Tok::kSlash ||
                 Peek().kind == Tok::kPercent)) {
      Tok k = Next().kind;
      BinOp op = k == Tok::kStar ? BinOp::kMul : (k == Tok::kSlash ? BinOp::kDiv : BinOp::kMod);
      NodePtr r = Power();
      if (!r) return nullptr;
      l = MakeBinary(op, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr Power() {
    NodePtr l = Sign();
    // Sign is parsed below Power and powers group left: -2 ** 2 is (-2) ** 2 = 4, and 2 ** 3 ** 2
    // is (2 ** 3) ** 2 = 64.
    while (l && Accept(Tok::kPower)) {
      NodePtr r = Sign();
      if (!r) return nullptr;
      l = MakeBinary(BinOp::kPow, std::move(l), std::move(r));
    }
    return l;
  }

  NodePtr Sign() {
    NestingGuard guard(this);
    if (guard.too_deep()) return Error(Peek().pos, "expression nested too deeply");
    if (Accept(Tok::kMinus)) {
      NodePtr n = Sign();
      return n ? MakeUnary(UnOp::kNeg, std::move(n)) : nullptr;
    }
    if (Accept(Tok::kPlus)) {
      NodePtr n = Sign();
      return n ? MakeUnary(UnOp::kPlus, std::move(n)) : nullptr;
    }
    return Primary();
  }

  NodePtr Primary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kNumber: Next(); return MakeLiteral(Value(t.number));
      case Tok::kString: Next(); return MakeLiteral(Value(t.text));
      case Tok::kDate: Next(); return MakeLiteral(Value(t.date));
      case Tok::kTrue: Next(); return MakeLiteral(Value(true));
      case Tok::kFalse: Next(); return MakeLiteral(Value(false));
      case Tok::kLParen: {
        Next();
        NodePtr n = Or();
        if (!n) return nullptr;
        // A missing ')' is reported at the position of the token found instead.
        if (!Accept(Tok::kRParen)) return Error(Peek().pos, "')' expected");
        return n;
      }
      case Tok::kIdent: return NameOrCall();
      case Tok::kEnd: return Error(t.pos, "expression expected");
      default: return Error(t.pos, "unexpected operator");
    }
  }

  NodePtr NameOrCall() {
    const Token& first = Next();
    // alias->field names a field of another area; anything but an identifier after the arrow is an
    // error.
    if (Accept(Tok::kArrow)) {
      const Token& field = Peek();
      if (field.kind != Tok::kIdent) return Error(field.pos, "field name expected after ->");
      Next();
      return MakeName(first.text, field.text);
    }
    // An identifier not followed by '(' is a plain name, resolved at Bind or evaluation.
    if (Peek().kind != Tok::kLParen) return MakeName("", first.text);
    Next();
    std::vector<NodePtr> args;
    // "f()" gives no arguments. A trailing comma, as in "f(a,)", fails in Or because ')' is not a
    // primary.
    if (!Accept(Tok::kRParen)) {
      while (true) {
        NodePtr a = Or();
        if (!a) return nullptr;
        args.push_back(std::move(a));
        if (Accept(Tok::kRParen)) break;
        if (!Accept(Tok::kComma)) return Error(Peek().pos, "',' or ')' expected");
      }
    }
    std::string error;
    // MakeCall may reject the call with its own message, which is reported at the position of the
    // function name.
    NodePtr call = MakeCall(first.text, std::move(args), &error, text_limit_);
    if (!call) return Error(first.pos, error);
    return call;
  }

  const std::vector<Token>& t_;
  const size_t text_limit_;  // > 0: a stored expression
  size_t i_ = 0;
  int nesting_ = 0;
  bool failed_ = false;
  size_t error_pos_ = 0;
  std::string error_;
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Status Expression::Compile(std::string_view text, Expression* out, size_t* error_position) {
  return CompileWith(text, false, out, error_position);
}

Status Expression::CompileStored(std::string_view text, Expression* out, size_t* error_position) {
  return CompileWith(text, true, out, error_position);
}

Status Expression::CompileWith(std::string_view text, bool stored, Expression* out,
                               size_t* error_position) {
  std::vector<Token> toks;
  Status s = expr::Tokenize(text, &toks, error_position);
  if (!s.ok()) return s;
  // Stored expressions parse with the limit, so their calls are built with it.
  Parser p(toks, stored ? kStoredTextLimit : 0);
  NodePtr root = p.ParseAll();
  if (!root) {
    // Tokenizer errors set error_position themselves; parser errors set it here from the parser.
    if (error_position) *error_position = p.error_pos();
    return Status::Invalid("position " + std::to_string(p.error_pos()) + ": " + p.error());
  }
  // out is written only after a successful parse, so a failed compile leaves an expression already
  // in out unchanged.
  out->text_ = std::string(text);
  out->root_ = std::move(root);
  out->stored_ = stored;
  // A new compile drops any earlier binding; Bind must be called again.
  out->bound_area_ = 0;
  out->areas_ = nullptr;
  return Status::Ok();
}

// Concatenations of bounded parts stay small, but their sum is checked too
// so that a stored expression never hands on more than its limit.
void Expression::CheckStoredSize(size_t size) const {
  // Expressions that are not stored have no size limit.
  if (stored_ && size > kStoredTextLimit)
    throw RuntimeError("expression " + text_ + " gives " + std::to_string(size) +
                       " bytes, more than " + std::to_string(kStoredTextLimit));
}

Status Expression::Bind(int area, WorkAreas& areas) {
  if (!root_) return Status::Invalid("expression not compiled");
  // The area is checked before the tree is touched.
  if (area < 1 || area > WorkAreas::kMaxArea) return Status::Invalid("work area out of range");
  Status s = root_->Bind(areas, area);
  if (!s.ok()) {
    (void)root_->Bind(areas, 0);
    bound_area_ = 0;
    return s;
  }
  bound_area_ = area;
  // The areas are remembered by pointer and must outlive the binding.
  areas_ = &areas;
  return Status::Ok();
}

Status Expression::Bind(int area) { return Bind(area, WorkAreas::Global()); }

void Expression::Unbind() {
  if (root_) (void)root_->Bind(WorkAreas::Global(), 0);
  bound_area_ = 0;
  areas_ = nullptr;
}

namespace {
EvalContext ContextOf(int bound_area, WorkAreas* areas) {
  WorkAreas& a = areas ? *areas : WorkAreas::Global();
  // Unbound (area 0) evaluation uses whichever area is current at the time of the call.
  return EvalContext{&a, bound_area != 0 ? bound_area : a.Current()};
}
}  // namespace

Value Expression::Evaluate() const {
  if (!root_) throw RuntimeError("expression not compiled");
  Value v = root_->Eval(ContextOf(bound_area_, areas_));
  // Only character results are checked against the stored limit.
  if (v.is_char()) CheckStoredSize(v.str().size());
  return v;
}

void Expression::EvaluateText(std::string& out) const {
  if (!root_) throw RuntimeError("expression not compiled");
  // out is cleared first, so its old content never enters the result; AppendText builds the text
  // in place.
  out.clear();
  root_->AppendText(ContextOf(bound_area_, areas_), out);
  CheckStoredSize(out.size());
}

bool Expression::EvaluateCondition() const {
  if (!root_) throw RuntimeError("expression not compiled");
  // Conditions give only a truth value, so no size check is made.
  return root_->Truth(ContextOf(bound_area_, areas_));
}

Value Eval(std::string_view text) {
  Expression e;
  // Compiled afresh on each call and evaluated unbound in the current area; a syntax error becomes
  // a RuntimeError.
  Status s = Expression::Compile(text, &e);
  if (!s.ok()) throw RuntimeError("syntax error in \"" + std::string(text) + "\": " + s.message());
  return e.Evaluate();
}

}  // namespace serwis::runtime
