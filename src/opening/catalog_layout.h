// Table layouts as data: every store table and every job work table, with
// its file, alias, work area and fields in creation order. Optional fields
// carry the rule that decides whether an installation gets them; variable
// widths are resolved from marker files. Creation, the upgrade check and the
// rebuild all read the same declarations.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "opening/catalog_rule.h"
#include "store/dbf_format.h"

namespace serwis::store {

// Widths that depend on the installation (FieldEntry::width below zero).
inline constexpr int kBatchWidth = -1;    // 5, or 10 with "PARTIA10.TXT"
inline constexpr int kBarcodeWidth = -2;  // 13, 14, 16, 18 or 20 by "KODnn.TXT"
inline constexpr int kSlotWidth = -3;     // 30, 99 with "ST99.TXT", 2 with "ST2.TXT"

// A declared field: its description, whose width may be one of the k...Width
// values above, and the rule that decides whether the table gets it.
struct FieldEntry : FieldSpec {
  FieldEntry(const char* name, char type, int width, int decimals, Rule when = Rule())
      : FieldSpec{name, type, width, decimals}, when(std::move(when)) {}

  Rule when;  // default: always present
};

struct TableLayout {
  std::string id;          // lower-case key, usually the alias
  std::string file;        // "{HH}" period folder, "{NN}" station number
  std::string alias;       // empty when the table is never opened under one
  int area = 0;            // 0: opened in the work area current at the call
  std::string created_by;  // the routine or job that creates it
  std::vector<FieldEntry> fields;
};

// The store's tables, and the work tables that particular jobs create.
const std::vector<TableLayout>& StoreTables();
const std::vector<TableLayout>& WorkTables();

// Lookup by id (case-insensitive); null when unknown.
const TableLayout* FindStoreTable(std::string_view id);
const TableLayout* FindWorkTable(std::string_view id);

// Installation-dependent widths.
int BatchWidth(const LayoutContext& context);
int BarcodeWidth(const LayoutContext& context);
int SlotWidth(const LayoutContext& context);

// The concrete field list of a table for this installation. `existing` is the
// layout of the table being replaced (some rules keep a field the old table
// had), null when the table is new.
std::vector<FieldSpec> ResolveFields(const TableLayout& layout,
                                     const LayoutContext& context,
                                     const std::vector<FieldSpec>* existing = nullptr);

// The file name with "{HH}" replaced by the period folder and "{NN}" by the
// station number written as two digits ("00" outside 1..99).
std::string ResolveFileName(std::string_view pattern, std::string_view period,
                            int station);

// Fields of `required` that `existing` lacks (by name, case-insensitive), in
// layout order: what an upgrade check reports.
std::vector<std::string> MissingFields(const std::vector<FieldSpec>& required,
                                       const std::vector<FieldSpec>& existing);

// The field list in the form the table files are created from.
std::vector<DbfField> ToDbfFields(const std::vector<FieldSpec>& fields);

// Record length of a layout, the deletion flag included.
int RecordLength(const std::vector<FieldSpec>& fields);

// The table-structure text of table creation: the file name, then for each
// field its name padded to 10, type, width and decimals, comma-separated.
std::string StructureText(std::string_view file, const std::vector<FieldSpec>& fields);

}  // namespace serwis::store
