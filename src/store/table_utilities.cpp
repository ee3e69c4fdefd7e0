/*
 * Whole-table jobs driven by a cursor walk. CopyTo and TotalOn create a new file with the source's
 * fields, open it, and walk the source from the top, appending records to it. AppendFrom walks
 * another file into an already open table, copying only the fields matched by name and type.
 * Conditions are compiled against the table whose records they test, and an empty one compiles
 * nothing and so holds for every record. SetAreaFilter and SetRelation compile an expression bound
 * to a work area and give the table a closure that shares ownership of it, so the expression lives
 * as long as the filter or relation does.
 */
#include "store/table_utilities.h"

#include <memory>
#include <vector>

#include "runtime/expression.h"
#include "runtime/work_area.h"
#include "store/return_if_error.h"

namespace serwis::store {

using runtime::Value;

namespace {

// A copy of the header's field list, so that Create builds the target with the same layout.
std::vector<DbfField> FieldsOf(const DbfTable& t) { return t.header().fields; }

Status Compile(DbfTable& t, std::string_view text, runtime::Expression* out) {
  // Empty text leaves `out` uncompiled, which Holds then reads as true for every record.
  if (text.empty()) return Status::Ok();
  return t.CompileOn(text, out);
}

bool Holds(const runtime::Expression& e) { return !e.compiled() || e.EvaluateCondition(); }

// Copies every field of the current record of `from` into the new current
// record of `to`, field by field (both tables have the same layout).
Status CopyRecord(DbfTable& from, DbfTable& to) {
  // Field positions of `from` are used unchanged in `to`, which matches only because callers
  // create `to` from FieldsOf(from). A failed Put returns at once, leaving the appended record
  // partly filled.
  for (int i = 0; i < from.FieldCount(); ++i) RETURN_IF_ERROR(to.Put(i, from.Get(i)));
  return Status::Ok();
}

}  // namespace

Status CopyTo(DbfTable& source, const std::string& path, std::string_view condition) {
  runtime::Expression cond;
  RETURN_IF_ERROR(Compile(source, condition, &cond));
  RETURN_IF_ERROR(DbfTable::Create(path, FieldsOf(source)));
  std::unique_ptr<DbfTable> target;
  RETURN_IF_ERROR(DbfTable::Open(path, true, &target));
  RETURN_IF_ERROR(source.GoTop());
  while (!source.Eof()) {
    if (Holds(cond)) {
      RETURN_IF_ERROR(target->AppendBlank());
      RETURN_IF_ERROR(CopyRecord(source, *target));
    }
    RETURN_IF_ERROR(source.Skip(1));
  }
  return target->Close();
}

Status AppendFrom(DbfTable& target, const std::string& source_path, std::string_view condition) {
  std::unique_ptr<DbfTable> source;
  RETURN_IF_ERROR(DbfTable::Open(source_path, false, &source));
  runtime::Expression cond;
  RETURN_IF_ERROR(Compile(*source, condition, &cond));
  // Pairs are built once, before the walk. A source field whose name is missing in the target, or
  // whose type differs, is skipped, and target fields with no pair stay blank.
  std::vector<std::pair<int, int>> pairs;  // (source field, target field)
  for (int i = 0; i < source->FieldCount(); ++i) {
    int j = target.FieldIndex(source->Field(i).name);
    if (j >= 0 && target.Field(j).type == source->Field(i).type) pairs.emplace_back(i, j);
  }
  (void)source->SetOrder(0);
  RETURN_IF_ERROR(source->GoTop());
  while (!source->Eof()) {
    if (Holds(cond)) {
      RETURN_IF_ERROR(target.AppendBlank());
      for (auto [i, j] : pairs) RETURN_IF_ERROR(target.Put(j, source->Get(i)));
      // The lock is released after each record, so a failure later in the walk leaves the records
      // already appended in place.
      RETURN_IF_ERROR(target.Unlock());
    }
    RETURN_IF_ERROR(source->Skip(1));
  }
  return Status::Ok();
}

Status TotalOn(DbfTable& source, std::string_view key, const std::string& path) {
  runtime::Expression k;
  RETURN_IF_ERROR(source.CompileOn(key, &k));
  RETURN_IF_ERROR(DbfTable::Create(path, FieldsOf(source)));
  std::unique_ptr<DbfTable> target;
  RETURN_IF_ERROR(DbfTable::Open(path, true, &target));
  std::vector<int> numeric;
  for (int i = 0; i < source.FieldCount(); ++i)
    if (source.Field(i).type == 'N') numeric.push_back(i);
  RETURN_IF_ERROR(source.GoTop());
  while (!source.Eof()) {
    // The run's key is taken before the walk, and runs group only adjacent equal keys. For
    // example, keys A, A, B with N values 1, 2, 5 give two records: A with 3 and B with 5. Keys A,
    // B, A give three records.
    Value run = k.Evaluate();
    RETURN_IF_ERROR(target->AppendBlank());
    RETURN_IF_ERROR(CopyRecord(source, *target));
    std::vector<double> sums(numeric.size(), 0.0);
    do {
      for (size_t n = 0; n < numeric.size(); ++n) sums[n] += source.Get(numeric[n]).num();
      RETURN_IF_ERROR(source.Skip(1));
    } while (!source.Eof() && runtime::ExactEquals(k.Evaluate(), run));
    for (size_t n = 0; n < numeric.size(); ++n) RETURN_IF_ERROR(target->Put(numeric[n], Value(sums[n])));
  }
  return target->Close();
}

Status SetAreaFilter(int area, std::string_view condition) {
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  auto* t = dynamic_cast<DbfTable*>(areas.TableAt(area));
  // Areas holding a table that is not a DbfTable are refused as well as empty ones.
  if (!t) return Status::Invalid("no table open in work area " + std::to_string(area));
  if (condition.empty()) {
    t->SetFilter(nullptr);
    areas.SetFilter(area, "");
    return Status::Ok();
  }
  auto expr = std::make_shared<runtime::Expression>();
  // Compiled first and then bound to the area, so that field names resolve in that area. The
  // registry text is set only after both succeed.
  RETURN_IF_ERROR(runtime::Expression::Compile(condition, expr.get()));
  RETURN_IF_ERROR(expr->Bind(area, areas));
  t->SetFilter([expr] { return expr->EvaluateCondition(); });
  areas.SetFilter(area, std::string(condition));
  return Status::Ok();
}

Status SetRelation(int parent_area, std::string_view key, int child_area) {
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  auto* parent = dynamic_cast<DbfTable*>(areas.TableAt(parent_area));
  // The child may be any table; only the parent must be a DbfTable, because it keeps the relation.
  runtime::Table* child = areas.TableAt(child_area);
  if (!parent || !child) return Status::Invalid("relation between areas that hold no tables");
  auto expr = std::make_shared<runtime::Expression>();
  RETURN_IF_ERROR(runtime::Expression::Compile(key, expr.get()));
  RETURN_IF_ERROR(expr->Bind(parent_area, areas));
  parent->AddRelation(child, [expr] { return expr->Evaluate(); });
  return Status::Ok();
}

void ClearRelations(int parent_area) {
  // Does nothing when the area holds no DbfTable.
  if (auto* t = dynamic_cast<DbfTable*>(runtime::WorkAreas::Global().TableAt(parent_area))) t->ClearRelations();
}

}  // namespace serwis::store
