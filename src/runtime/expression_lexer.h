#pragma once
// Tokens of expression texts. Internal to the expression compiler.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::runtime::expr {

enum class Tok {
  kEnd, kNumber, kString, kDate, kTrue, kFalse, kIdent, kArrow,
  kLParen, kRParen, kComma,
  kPlus, kMinus, kStar, kSlash, kPercent, kPower,
  kEq, kEqEq, kNe, kLt, kLe, kGt, kGe, kDollar,
  kAnd, kOr, kNot,
};

struct Token {
  Tok kind = Tok::kEnd;
  size_t pos = 0;
  std::string text;  // identifier (upper case) or string contents
  double number = 0;
  Date date;
};

// Splits text into tokens; on failure the status message starts with
// "position N:" and *error_position is N.
Status Tokenize(std::string_view text, std::vector<Token>* out, size_t* error_position);

}  // namespace serwis::runtime::expr
