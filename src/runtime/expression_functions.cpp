// Built-in functions of expressions, and calls of registered routines.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/expression_nodes.h"
#include "runtime/runtime_error.h"

namespace serwis::runtime {
namespace {

// Several names map to the same Fn (RTRIM to kTrim, IF to kIif, LASTREC to kRecCount), so code
// switches on fn and never on the name.
enum class Fn {
  kDtos, kStr, kSubstr, kLeft, kRight, kUpper, kLower, kTrim, kLtrim, kAlltrim, kIif,
  kDescend, kRecno, kVal, kDtoc, kCtod, kStod, kEmpty, kLen, kSpace, kReplicate, kInt,
  kRound, kAbs, kDate, kYear, kMonth, kDay, kPadl, kPadr, kPadc, kTransform, kNewround,
  kPMies, kKMiesFk, kStr2, kStr3, kDeleted, kEof, kBof, kFound, kRecCount, kMin, kMax,
  kMod, kAt, kChr, kAsc, kTime, kRoutine,
};

// min_args and max_args are enforced by MakeCall at compile time, which is why Apply indexes the
// required arguments without checks and tests a.size() only for optional ones.
struct FnInfo {
  const char* name;
  Fn fn;
  int min_args;
  int max_args;
  char type;  // result kind; 'U' when it depends on the arguments
};

// Functions whose result depends on more than their arguments and the
// record: not allowed in a stored expression (a key must give the same
// bytes every time it is computed).
bool Impure(Fn fn) { return fn == Fn::kDate || fn == Fn::kTime; }

// Searched linearly by exact name in MakeCall. A new function needs a row here and a case in Eval,
// AppendText or Apply; otherwise Apply's default gives an empty Value.
constexpr FnInfo kFunctions[] = {
    {"DTOS", Fn::kDtos, 1, 1, 'C'},        {"STR", Fn::kStr, 1, 3, 'C'},
    {"SUBSTR", Fn::kSubstr, 2, 3, 'C'},    {"LEFT", Fn::kLeft, 2, 2, 'C'},
    {"RIGHT", Fn::kRight, 2, 2, 'C'},      {"UPPER", Fn::kUpper, 1, 1, 'C'},
    {"LOWER", Fn::kLower, 1, 1, 'C'},      {"TRIM", Fn::kTrim, 1, 1, 'C'},
    {"RTRIM", Fn::kTrim, 1, 1, 'C'},       {"LTRIM", Fn::kLtrim, 1, 1, 'C'},
    {"ALLTRIM", Fn::kAlltrim, 1, 1, 'C'},  {"IIF", Fn::kIif, 3, 3, 'U'},
    {"IF", Fn::kIif, 3, 3, 'U'},           {"DESCEND", Fn::kDescend, 1, 1, 'U'},
    {"RECNO", Fn::kRecno, 0, 0, 'N'},      {"VAL", Fn::kVal, 1, 1, 'N'},
    {"DTOC", Fn::kDtoc, 1, 1, 'C'},        {"CTOD", Fn::kCtod, 1, 1, 'D'},
    {"STOD", Fn::kStod, 1, 1, 'D'},        {"EMPTY", Fn::kEmpty, 1, 1, 'L'},
    {"LEN", Fn::kLen, 1, 1, 'N'},          {"SPACE", Fn::kSpace, 1, 1, 'C'},
    {"REPLICATE", Fn::kReplicate, 2, 2, 'C'}, {"INT", Fn::kInt, 1, 1, 'N'},
    {"ROUND", Fn::kRound, 2, 2, 'N'},      {"ABS", Fn::kAbs, 1, 1, 'N'},
    {"DATE", Fn::kDate, 0, 0, 'D'},        {"YEAR", Fn::kYear, 1, 1, 'N'},
    {"MONTH", Fn::kMonth, 1, 1, 'N'},      {"DAY", Fn::kDay, 1, 1, 'N'},
    {"PADL", Fn::kPadl, 2, 3, 'C'},        {"PADR", Fn::kPadr, 2, 3, 'C'},
    {"PADC", Fn::kPadc, 2, 3, 'C'},        {"TRANSFORM", Fn::kTransform, 2, 2, 'C'},
    {"NEWROUND", Fn::kNewround, 1, 2, 'N'}, {"P_MIES", Fn::kPMies, 1, 1, 'C'},
    {"K_MIES_FK", Fn::kKMiesFk, 1, 1, 'C'}, {"STR2", Fn::kStr2, 1, 1, 'C'},
    {"STR3", Fn::kStr3, 1, 1, 'C'},        {"DELETED", Fn::kDeleted, 0, 0, 'L'},
    {"EOF", Fn::kEof, 0, 0, 'L'},          {"BOF", Fn::kBof, 0, 0, 'L'},
    {"FOUND", Fn::kFound, 0, 0, 'L'},      {"RECCOUNT", Fn::kRecCount, 0, 0, 'N'},
    {"LASTREC", Fn::kRecCount, 0, 0, 'N'}, {"MIN", Fn::kMin, 2, 2, 'U'},
    {"MAX", Fn::kMax, 2, 2, 'U'},          {"MOD", Fn::kMod, 2, 2, 'N'},
    {"AT", Fn::kAt, 2, 2, 'N'},            {"CHR", Fn::kChr, 1, 1, 'C'},
    {"ASC", Fn::kAsc, 1, 1, 'N'},          {"TIME", Fn::kTime, 0, 0, 'C'},
};

// A number argument as an int; out-of-range and NaN values are clamped (a
// damaged field or a hostile text must not reach an undefined conversion).
int IntArg(const Value& v) {
  // For NaN and for values at or below INT_MIN, !(d > INT_MIN) is true, and d != d separates NaN
  // (0) from the rest (INT_MIN). For example, 1e12 gives INT_MAX and -3.7 gives -3, because the
  // cast truncates toward zero.
  const double d = v.num();
  if (!(d > double(INT_MIN))) return d != d ? 0 : INT_MIN;
  if (d >= double(INT_MAX)) return INT_MAX;
  return static_cast<int>(d);
}

// Only spaces are trimmed, not tabs; an all-space text gives an empty result.
std::string RightTrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string LeftTrim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// SUBSTR: start counts from 1 (0 is taken as 1, negative counts from the end).
std::string_view SubstrView(std::string_view s, int start, int len) {
  // Example with "ABCDE": start -2 becomes 5-2+1=4, giving "DE"; start -10 is clamped to 1; start
  // 6 gives empty. std::string_view::substr itself clamps a len that runs past the end.
  const int size = static_cast<int>(s.size());
  if (start < 0) start = std::max(size + start + 1, 1);
  if (start == 0) start = 1;
  if (start > size || len <= 0) return {};
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len));
}

// Text of a value for the padding functions.
std::string PadText(const Value& v) {
  switch (v.kind()) {
    case Kind::kCharacter: return v.str();
    // Any leading spaces that Str puts on a number are removed before padding.
    case Kind::kNumeric: return LeftTrim(Str(v.num()));
    case Kind::kDate: return Dtoc(v.date());
    case Kind::kLogical: return v.logical() ? "T" : "F";
    default: return {};
  }
}

// Example: PADC("AB",7,"*") has pad 5, with 2 fill characters left and 3 right, giving "**AB***".
// A negative width counts as 0, so the result is empty.
Value Pad(Fn fn, const std::vector<Value>& a) {
  std::string s = PadText(a[0]);
  const int width = std::max(IntArg(a[1]), 0);
  // The fill is the first byte of a non-empty character third argument; anything else falls back
  // to a space.
  const char fill = a.size() > 2 && a[2].is_char() && !a[2].str().empty() ? a[2].str()[0] : ' ';
  const size_t w = static_cast<size_t>(width);
  if (s.size() >= w) {
    // Too long: PADL keeps the right end, the others the left end.
    return Value(fn == Fn::kPadl ? s.substr(s.size() - w) : s.substr(0, w));
  }
  const size_t pad = w - s.size();
  if (fn == Fn::kPadl) return Value(std::string(pad, fill) + s);
  if (fn == Fn::kPadr) return Value(s + std::string(pad, fill));
  return Value(std::string(pad / 2, fill) + s + std::string(pad - pad / 2, fill));
}

// A single call node serves four paths: Type at compile time, Truth for conditions, AppendText for
// keys built in place, and Eval for values. info_ is null for a registered routine.
class Call : public ExprNode {
 public:
  Call(const FnInfo* info, std::string name, std::vector<NodePtr> args, size_t text_limit)
      : info_(info), name_(std::move(name)), text_limit_(text_limit) {
    kids = std::move(args);
  }

  char Type() const override {
    if (!info_) return 'U';
    // IIF has a fixed type only when both branches agree, e.g. 'C' and 'C'; 'C' and 'N' give 'U'.
    if (info_->fn == Fn::kIif) {
      const char a = kids[1]->Type();
      return a == kids[2]->Type() ? a : 'U';
    }
    if (info_->fn == Fn::kDescend) {
      const char a = kids[0]->Type();
      // DESCEND keeps 'C', 'L' and 'U' and turns every other kind into 'N', matching Apply, which
      // negates numbers and dates.
      return a == 'C' ? 'C' : (a == 'U' ? 'U' : (a == 'L' ? 'L' : 'N'));
    }
    return info_->type;
  }

  bool Truth(const EvalContext& c) const override {
    // Only the chosen branch is evaluated, and as a truth value, so no Value is built.
    if (info_ && info_->fn == Fn::kIif) {
      return kids[0]->Truth(c) ? kids[1]->Truth(c) : kids[2]->Truth(c);
    }
    return ExprNode::Truth(c);
  }

  void AppendText(const EvalContext& c, std::string& out) const override {
    if (!info_) return ExprNode::AppendText(c, out);
    switch (info_->fn) {
      case Fn::kIif:
        (kids[0]->Truth(c) ? kids[1] : kids[2])->AppendText(c, out);
        return;
      case Fn::kDtos: {
        // A non-empty RawDate view is appended as it is, skipping both Eval and the Dtos
        // formatting.
        std::string_view raw = kids[0]->RawDate(c);
        if (!raw.empty()) {
          out.append(raw);
          return;
        }
        out.append(Dtos(kids[0]->Eval(c).date()));
        return;
      }
      case Fn::kUpper:
      case Fn::kLower: {
        const size_t from = out.size();
        kids[0]->AppendText(c, out);
        // ASCII letters only: the range test picks a–z or A–Z, and XOR 0x20 flips the case ('a'
        // 0x61 becomes 'A' 0x41). Only the bytes appended after from are touched, so earlier key
        // text is kept.
        const char lo = info_->fn == Fn::kUpper ? 'a' : 'A';
        for (size_t i = from; i < out.size(); ++i) {
          if (out[i] >= lo && out[i] <= lo + 25) out[i] = static_cast<char>(out[i] ^ 0x20);
        }
        return;
      }
      case Fn::kDescend:
        if (kids[0]->Type() == 'C') {
          const size_t from = out.size();
          kids[0]->AppendText(c, out);
          for (size_t i = from; i < out.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(out[i]);
            // Each byte b becomes 256-b ('A' 65 becomes 191), so higher bytes sort lower; a zero
            // byte stays zero.
            out[i] = static_cast<char>(b == 0 ? 0 : 256 - b);
          }
          return;
        }
        // A non-character DESCEND leaves the switch and goes through the base AppendText.
        break;
      case Fn::kSubstr:
      case Fn::kLeft: {
        std::string scratch;
        // The returned view may point into scratch, so scratch must live as long as s.
        std::string_view s = kids[0]->TextView(c, scratch);
        if (info_->fn == Fn::kLeft) {
          const int n = IntArg(kids[1]->Eval(c));
          // LEFT with n <= 0 appends nothing, and an n past the end is clamped by substr.
          if (n > 0) out.append(s.substr(0, static_cast<size_t>(n)));
        } else {
          const int start = IntArg(kids[1]->Eval(c));
          // Without a length, SUBSTR takes the rest of the text from start.
          const int len = kids.size() > 2 ? IntArg(kids[2]->Eval(c)) : static_cast<int>(s.size());
          out.append(SubstrView(s, start, len));
        }
        return;
      }
      default:
        break;
    }
    ExprNode::AppendText(c, out);
  }

  Value Eval(const EvalContext& c) const override {
    if (!info_) {
      // Routine arguments are all evaluated first and then passed to CallByName by name on every
      // evaluation.
      std::vector<Value> args;
      args.reserve(kids.size());
      for (const auto& k : kids) args.push_back(k->Eval(c));
      return CallByName(name_, args);
    }
    switch (info_->fn) {
      case Fn::kIif: return (kids[0]->Truth(c) ? kids[1] : kids[2])->Eval(c);
      case Fn::kRecno:
      case Fn::kDeleted:
      case Fn::kEof:
      case Fn::kBof:
      case Fn::kFound:
      case Fn::kRecCount: return TableState(c);
      case Fn::kDate: {
        platform::DateTime now = platform::now();
        return Value(MakeDate(now.year, now.month, now.day));
      }
      case Fn::kTime: return Value(platform::time_text());
      default: break;
    }
    // These four are computed once through AppendText, so Eval and the key path cannot drift
    // apart.
    switch (info_->fn) {
      case Fn::kUpper:
      case Fn::kLower:
      case Fn::kSubstr:
      case Fn::kLeft: {
        // These are computed by the in-place text path.
        std::string s;
        AppendText(c, s);
        return Value(std::move(s));
      }
      default: break;
    }
    // Every other function evaluates all of its arguments eagerly before Apply; only IIF skips a
    // branch.
    std::vector<Value> a;
    a.reserve(kids.size());
    for (const auto& k : kids) a.push_back(k->Eval(c));
    return Apply(a);
  }

 private:
  // Without a table in the context's area, RECNO and RECCOUNT give 0, EOF and BOF give true, and
  // DELETED and FOUND give false.
  Value TableState(const EvalContext& c) const {
    const Table* t = c.areas->TableAt(c.area);
    switch (info_->fn) {
      case Fn::kRecno: return Value(t ? static_cast<double>(t->RecNo()) : 0.0);
      case Fn::kRecCount: return Value(t ? static_cast<double>(t->RecCount()) : 0.0);
      case Fn::kDeleted: return Value(t ? t->Deleted() : false);
      case Fn::kEof: return Value(t ? t->Eof() : true);
      case Fn::kBof: return Value(t ? t->Bof() : true);
      default: return Value(t ? t->Found() : false);
    }
  }

  // In a stored expression, a text about to be built longer than the limit
  // stops the evaluation before any memory is taken for it.
  void CheckBuild(double size) const {
    // A text_limit_ of 0 means the call is not stored and is never checked. size is a double, so
    // REPLICATE's product cannot overflow, and the message clamps it to 1e18 before converting to
    // long long. Example: REPLICATE("AB",200) in a stored text is 400 > 256 and throws.
    if (text_limit_ != 0 && size > double(text_limit_))
      throw RuntimeError(name_ + ": " + std::to_string(static_cast<long long>(std::min(size, 1e18))) +
                         " bytes, more than a stored expression may build (" +
                         std::to_string(text_limit_) + ")");
  }

  // The arguments arrive already evaluated, and their count was checked by MakeCall.
  Value Apply(const std::vector<Value>& a) const {
    switch (info_->fn) {
      case Fn::kDtos: return Value(Dtos(a[0].date()));
      case Fn::kStr: {
        if (a.size() == 1) return Value(Str(a[0].num()));
        const int width = IntArg(a[1]);
        const int decimals = a.size() > 2 ? IntArg(a[2]) : 0;
        // Width and decimals are each checked before Str builds a text of that size.
        CheckBuild(width);
        CheckBuild(decimals);
        return Value(Str(a[0].num(), width, decimals));
      }
      case Fn::kRight: {
        const std::string& s = a[0].str();
        const int n = IntArg(a[1]);
        if (n <= 0) return Value("");
        // k is clamped to the size, so RIGHT("AB",5) gives "AB".
        const size_t k = std::min(static_cast<size_t>(n), s.size());
        return Value(s.substr(s.size() - k));
      }
      case Fn::kTrim: return Value(RightTrim(a[0].str()));
      case Fn::kLtrim: return Value(LeftTrim(a[0].str()));
      case Fn::kAlltrim: return Value(LeftTrim(RightTrim(a[0].str())));
      case Fn::kDescend:
        switch (a[0].kind()) {
          case Kind::kCharacter: return Value(DescendText(a[0].str()));
          case Kind::kNumeric: return Value(-a[0].num());
          case Kind::kDate: return Value(-static_cast<double>(a[0].date().day));
          case Kind::kLogical: return Value(!a[0].logical());
          default: return a[0];
        }
      case Fn::kVal: return Value(Val(a[0].str()));
      case Fn::kDtoc: return Value(Dtoc(a[0].date()));
      case Fn::kCtod: return Value(Ctod(a[0].str()));
      case Fn::kStod: return Value(Stod(a[0].str()));
      case Fn::kEmpty: return Value(IsEmpty(a[0]));
      case Fn::kLen: return Value(static_cast<double>(a[0].str().size()));
      case Fn::kSpace: {
        // A negative count gives an empty text.
        const int n = std::max(IntArg(a[0]), 0);
        CheckBuild(n);
        return Value(std::string(static_cast<size_t>(n), ' '));
      }
      case Fn::kReplicate: {
        const int n = std::max(IntArg(a[1]), 0);
        const std::string& part = a[0].str();
        // The check comes before reserve, so an oversized request throws without allocating; an
        // empty part returns only after passing the check.
        CheckBuild(double(part.size()) * n);
        std::string s;
        if (part.empty()) return Value(std::move(s));
        s.reserve(part.size() * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s.append(part);
        return Value(std::move(s));
      }
      case Fn::kInt: return Value(std::trunc(a[0].num()));
      case Fn::kRound: return Value(RoundHalfAway(a[0].num(), IntArg(a[1])));
      case Fn::kAbs: return Value(std::fabs(a[0].num()));
      case Fn::kYear:
      case Fn::kMonth:
      case Fn::kDay: {
        int y = 0, m = 0, d = 0;
        SplitDate(a[0].date(), &y, &m, &d);
        return Value(info_->fn == Fn::kYear ? y : (info_->fn == Fn::kMonth ? m : d));
      }
      case Fn::kPadl:
      case Fn::kPadr:
      case Fn::kPadc:
        // Checking the width is enough, because Pad cuts a longer text down to the width.
        CheckBuild(IntArg(a[1]));
        return Pad(info_->fn, a);
      case Fn::kTransform: return Value(Transform(a[0], a[1].str()));
      case Fn::kNewround: return Value(NEWROUND(a[0].num(), a.size() > 1 ? IntArg(a[1]) : 0));
      case Fn::kPMies: return Value(P_MIES(a[0].str()));
      case Fn::kKMiesFk: return Value(K_MIES_FK(a[0].str()));
      case Fn::kStr2: return Value(STR2(IntArg(a[0])));
      case Fn::kStr3: return Value(STR3(IntArg(a[0])));
      // On a tie MIN and MAX both return the first argument.
      case Fn::kMin: return Compare(a[0], a[1]) <= 0 ? a[0] : a[1];
      case Fn::kMax: return Compare(a[0], a[1]) >= 0 ? a[0] : a[1];
      case Fn::kMod: {
        // A zero divisor throws; otherwise fmod keeps the sign of the dividend, so MOD(-7,3) is
        // -1.
        if (a[1].num() == 0.0) throw RuntimeError("division by zero");
        return Value(std::fmod(a[0].num(), a[1].num()));
      }
      case Fn::kAt: {
        // The first argument is searched for in the second, and the 1-based position is returned
        // (0 when absent); an empty first argument is found at 1.
        size_t p = a[1].str().find(a[0].str());
        return Value(p == std::string::npos ? 0.0 : static_cast<double>(p + 1));
      }
      // Only the low 8 bits are kept, so CHR(321) equals CHR(65).
      case Fn::kChr: return Value(std::string(1, static_cast<char>(IntArg(a[0]) & 0xFF)));
      case Fn::kAsc:
        // The byte is read unsigned, giving 0–255, and an empty text gives 0.
        return Value(a[0].str().empty() ? 0.0
                                        : static_cast<double>(static_cast<unsigned char>(a[0].str()[0])));
      default: return Value();
    }
  }

  // Points into kFunctions, which is static, so it stays valid for the node's whole life.
  const FnInfo* info_;  // nullptr: a registered routine called by name
  std::string name_;
  // Set for every function of a stored expression and 0 for routines, which a stored text cannot
  // reach.
  size_t text_limit_;   // > 0: part of a stored expression
};

}  // namespace

// Table names are matched first, so a registered routine with a table name is never called. The
// argument count and the impure check are applied only to table names, and routines need only to
// exist at compile time.
NodePtr MakeCall(const std::string& name, std::vector<NodePtr> args, std::string* error,
                 size_t text_limit) {
  // A nonzero limit is what marks the expression as stored.
  const bool stored = text_limit != 0;
  for (const FnInfo& f : kFunctions) {
    if (name == f.name) {
      const int n = static_cast<int>(args.size());
      if (n < f.min_args || n > f.max_args) {
        *error = "wrong number of arguments for " + name;
        return nullptr;
      }
      if (stored && Impure(f.fn)) {
        *error = "function " + name + " not allowed in a stored expression";
        return nullptr;
      }
      return std::make_unique<Call>(&f, name, std::move(args), text_limit);
    }
  }
  // A stored text never reaches the registered routines: they read and
  // write files, show windows and run jobs.
  if (stored) {
    *error = "function " + name + " not allowed in a stored expression";
    return nullptr;
  }
  // The routine's existence is checked here only; at run time it is called by name through
  // CallByName.
  if (!HasRoutine(name)) {
    *error = "unknown function " + name;
    return nullptr;
  }
  return std::make_unique<Call>(nullptr, name, std::move(args), 0);
}

}  // namespace serwis::runtime
