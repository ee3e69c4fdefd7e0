// Conditions of the catalogues: which optional fields a table gets when it is
// created, and which index files the rebuild builds.
//
// A rule is evaluated against a LayoutContext (what this installation looks
// like: marker files in the data folder, the firm's name, run variables, the
// period) and, where it asks about it, the layout of the table that is being
// replaced. Rules are plain values built once with the combinators below, so
// the catalogues read as data.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field_info.h"
#include "runtime/value.h"

namespace serwis::store {

// One field of a table layout as it is created: the table-field description
// (type letter C/N/D/L), named for the layouts that list them.
using FieldSpec = runtime::FieldInfo;

// The firm record's texts that installation tests look at.
struct FirmNames {
  std::string name;         // NODB, name line 1
  std::string second_line;  // NODB1
  std::string third_line;   // NODB2
  std::string street;       // UODB
};

// Which of the firm texts a firm-word test searches.
enum class FirmText {
  kName,        // name line 1
  kSecondLine,  // name line 2
  kNameLines,   // name lines 1 and 2
  kThreeLines,  // name lines 1, 2 and 3
  kStreet,      // street
};

// What the catalogues need to know about the installation. The live
// implementation asks the data folder and the open firm record; tests use
// a plain in-memory one.
class LayoutContext {
 public:
  virtual ~LayoutContext() = default;
  // True when the file exists in the data folder, whatever the case of its
  // name (the system's one file-exists test). `file` may carry a folder.
  virtual bool HasMarker(std::string_view file) const = 0;
  // The firm's name lines and street, as stored.
  virtual FirmNames Firm() const = 0;
  // A run variable's current value; NIL when it does not exist.
  virtual runtime::Value Variable(std::string_view name) const = 0;
  // The period folder the tables belong to, "yy\mm" (e.g. "24\11").
  virtual std::string Period() const = 0;
  // The fields of the store's stock table as it is now (empty when there is
  // none): some tables carry a field only when the stock table has it.
  virtual std::vector<FieldSpec> StockFields() const = 0;
};

// What a rule is evaluated against.
struct RuleInput {
  const LayoutContext& context;
  // The layout of the table being replaced or indexed; null when there is
  // none (a table created for the first time).
  const std::vector<FieldSpec>* existing = nullptr;
};

class Rule {
 public:
  using Test = std::function<bool(const RuleInput&)>;

  Rule() = default;  // always holds
  explicit Rule(Test test) : test_(std::make_shared<Test>(std::move(test))) {}

  bool always() const { return test_ == nullptr; }
  bool Holds(const RuleInput& in) const { return !test_ || (*test_)(in); }

 private:
  std::shared_ptr<const Test> test_;
};

// --- Combinators -----------------------------------------------------------
Rule Always();
Rule Not(Rule rule);
Rule Any(std::vector<Rule> rules);
Rule All(std::vector<Rule> rules);

// A marker file exists. "{HH}" in the name stands for the period folder.
Rule Marker(std::string file);
Rule AnyMarker(std::initializer_list<const char*> files);

// The firm text contains the word, written plainly or letter-spaced
// ("PELCAR" or "P E L C A R"), compared in upper case.
Rule FirmWord(FirmText where, std::string word);

// The table being replaced has the field / has it narrower than `width`.
Rule ExistingHas(std::string field);
Rule ExistingNarrower(std::string field, int width);
// The store's stock table has the field.
Rule StockHas(std::string field);

// Run variables: logical true; character value equal to / beginning with /
// containing a text (upper-cased); numeric value above a number.
Rule VariableTrue(std::string name);
Rule VariableIs(std::string name, std::string text);
Rule VariableBegins(std::string name, std::string text);
Rule VariableContains(std::string name, std::string text);
Rule VariableAbove(std::string name, double limit);

// The period folder is later than year/month (two-digit year; years
// beginning with 9 are 19xx).
Rule PeriodAfter(int year2, int month);

// Installation variants decided by the firm's name (and a marker file).
Rule PelcarVariant();
Rule FirstSpecialFirm();
Rule SecondSpecialFirm();

// --- Plain tests shared with job code --------------------------------------
// The one test of a word in a firm's name text, for every folder: the text
// upper-cased, and the word found as written or letter-spaced ("KELSAN" or
// "K E L S A N" count the same).
bool FirmTextHasWord(std::string_view text, std::string_view word);
// The firm-word test on the firm's name lines (see FirmWord).
bool FirmTextContains(const FirmNames& firm, FirmText where,
                      std::string_view word);
// "PELCAR" or "P E L C A R" in the name lines, or "PELCAR2.TXT" exists.
bool IsPelcarVariant(const LayoutContext& context);
// The two single firms that carry fields of their own, known by words in the
// firm's name lines.
bool IsFirstSpecialFirm(const LayoutContext& context);
bool IsSecondSpecialFirm(const LayoutContext& context);
// A period folder "yy\mm" as a month count (1990 = year 90 ... 2089 = 89),
// or -1 when the text is not a period.
int PeriodMonths(std::string_view period);

}  // namespace serwis::store
