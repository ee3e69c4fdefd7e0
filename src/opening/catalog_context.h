// The installation as the running program sees it: marker files in the data
// folder, the firm record open in work area 1, the run variables, the stock
// table open in work area 2. This is the context the opening and the rebuild
// resolve layouts and indexes with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "opening/catalog_rule.h"

namespace serwis::store {

class StoreLayoutContext : public LayoutContext {
 public:
  // `period` is the period folder being opened ("yy\mm").
  explicit StoreLayoutContext(std::string period,
                              runtime::WorkAreas& areas = runtime::WorkAreas::Global(),
                              runtime::Variables& variables = runtime::Variables::Global());

  // A marker is found with its spaces removed or as written, whatever the
  // case of the name on disk.
  bool HasMarker(std::string_view file) const override;
  // Blank texts when the firm table is not open.
  FirmNames Firm() const override;
  runtime::Value Variable(std::string_view name) const override;
  std::string Period() const override { return period_; }
  std::vector<FieldSpec> StockFields() const override;

 private:
  std::string period_;
  runtime::WorkAreas& areas_;
  runtime::Variables& variables_;
};

// The fields of an open table, as the catalogues describe fields.
std::vector<FieldSpec> FieldsOf(const runtime::Table& table);

}  // namespace serwis::store
