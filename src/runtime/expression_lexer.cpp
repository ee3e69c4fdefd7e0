/*
 * Turns an expression text into a flat vector of tokens that always ends with kEnd, scanning left
 * to right, skipping spaces and tabs, and choosing each token's kind from its first character.
 * Each token records its starting offset in pos. Identifiers are upper-cased, and literals are
 * decoded into number, text or date. The first character that fits no rule ends the scan with
 * Invalid, carrying that offset in the message and in error_position. Because out is cleared
 * first, on failure it holds only the tokens before the bad one.
 */
#include "runtime/expression_lexer.h"

#include <cctype>
#include <cstdlib>

#include "runtime/conversions.h"
#include "runtime/variables.h"

namespace serwis::runtime::expr {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps the message prefix and the stored offset the same, so the "position N:" text and
// *error_position always agree.
Status Fail(size_t pos, const std::string& msg, size_t* error_position) {
  if (error_position) *error_position = pos;
  return Status::Invalid("position " + std::to_string(pos) + ": " + msg);
}

}  // namespace

Status Tokenize(std::string_view s, std::vector<Token>* out, size_t* error_position) {
  out->clear();
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    Token t;
    t.pos = i;
    if (i >= s.size()) {
      t.kind = Tok::kEnd;
      out->push_back(t);
      return Status::Ok();
    }
    const char c = s[i];
    // Two-character operators are tested before the single-character switch, so "<=" is never
    // split into "<" and "=".
    auto two = [&](char a, char b) { return c == a && i + 1 < s.size() && s[i + 1] == b; };

    // A point starts a number only when a digit follows, so ".5" is a number while ".T." and
    // ".AND." fall through to the dotted-word branch.
    if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      // 0dYYYYMMDD is a date literal.
      if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'd' || s[i + 1] == 'D')) {
        // substr may return fewer than 8 characters near the end of the text, which is why the
        // size is checked besides the Stod result; a valid literal always consumes 10 characters.
        std::string_view digits = s.substr(i + 2, 8);
        Date d = Stod(digits);
        if (digits.size() < 8 || d.empty()) return Fail(i, "invalid date literal", error_position);
        t.kind = Tok::kDate;
        t.date = d;
        i += 10;
      } else {
        size_t j = i;
        bool point = false;
        // At most one point is taken, and only before a digit: "1.2.3" gives 1.2 and then .3, and
        // "3.AND." gives 3 followed by the AND operator.
        while (j < s.size() && (IsDigit(s[j]) || (s[j] == '.' && !point && j + 1 < s.size() &&
                                                  IsDigit(s[j + 1])))) {
          if (s[j] == '.') point = true;
          ++j;
        }
        t.kind = Tok::kNumber;
        t.number = std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr);
        i = j;
      }
    } else if (c == '"' || c == '\'') {
      // There are no escapes; the string ends at the next quote of the same kind, so the other
      // quote may appear inside, as in "it's".
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) return Fail(i, "unterminated string", error_position);
      t.kind = Tok::kString;
      t.text = std::string(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '{' && i + 1 < s.size() && s[i + 1] == '^') {
      // {^yyyy-mm-dd} or {^yyyy/mm/dd}
      size_t end = s.find('}', i);
      if (end == std::string_view::npos) return Fail(i, "unterminated date literal", error_position);
      std::string body(s.substr(i + 2, end - i - 2));
      int y = 0, m = 0, d = 0;
      char s1 = 0, s2 = 0;
      // Any single character is accepted as a separator, not only '-' or '/'; MakeDate rejects
      // impossible dates such as month 13.
      if (std::sscanf(body.c_str(), "%d%c%d%c%d", &y, &s1, &m, &s2, &d) != 5 ||
          MakeDate(y, m, d).empty()) {
        return Fail(i, "invalid date literal", error_position);
      }
      t.kind = Tok::kDate;
      t.date = MakeDate(y, m, d);
      i = end + 1;
    } else if (c == '.') {
      // Without a closing point the word is empty and is reported as an unknown operator; the word
      // is upper-cased, so ".and." and ".AND." are the same.
      size_t end = s.find('.', i + 1);
      std::string word = end == std::string_view::npos
                             ? std::string()
                             : UpperName(s.substr(i + 1, end - i - 1));
      if (word == "T" || word == "Y") t.kind = Tok::kTrue;
      else if (word == "F" || word == "N") t.kind = Tok::kFalse;
      else if (word == "AND") t.kind = Tok::kAnd;
      else if (word == "OR") t.kind = Tok::kOr;
      else if (word == "NOT") t.kind = Tok::kNot;
      else return Fail(i, "unknown operator", error_position);
      i = end + 1;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      t.kind = Tok::kIdent;
      // Upper-casing here is what lets the exact-match name lookup in kFunctions work for names
      // written in any case.
      t.text = UpperName(s.substr(i, j - i));
      i = j;
    } else if (two('-', '>')) {
      t.kind = Tok::kArrow; i += 2;
    } else if (two('=', '=')) {
      t.kind = Tok::kEqEq; i += 2;
    } else if (two('!', '=') || two('<', '>')) {
      t.kind = Tok::kNe; i += 2;
    } else if (two('<', '=')) {
      t.kind = Tok::kLe; i += 2;
    } else if (two('>', '=')) {
      t.kind = Tok::kGe; i += 2;
    } else if (two('*', '*')) {
      t.kind = Tok::kPower; i += 2;
    } else {
      switch (c) {
        case '(': t.kind = Tok::kLParen; break;
        case ')': t.kind = Tok::kRParen; break;
        case ',': t.kind = Tok::kComma; break;
        case '+': t.kind = Tok::kPlus; break;
        case '-': t.kind = Tok::kMinus; break;
        case '*': t.kind = Tok::kStar; break;
        case '/': t.kind = Tok::kSlash; break;
        case '%': t.kind = Tok::kPercent; break;
        case '^': t.kind = Tok::kPower; break;
        case '=': t.kind = Tok::kEq; break;
        case '#': t.kind = Tok::kNe; break;
        case '<': t.kind = Tok::kLt; break;
        case '>': t.kind = Tok::kGt; break;
        case '$': t.kind = Tok::kDollar; break;
        case '!': t.kind = Tok::kNot; break;
        default:
          // The offset reported is that of the character itself, after any blanks before it were
          // skipped.
          return Fail(i, std::string("unexpected character '") + c + "'", error_position);
      }
      ++i;
    }
    out->push_back(std::move(t));
  }
}

}  // namespace serwis::runtime::expr
