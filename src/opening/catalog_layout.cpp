/*
 * Resolves the layout catalogue for one installation: looks up tables by id, keeps only fields
 * whose rule holds, and turns the negative width sentinels into marker-dependent widths. It also
 * substitutes period and station into file name patterns. From a resolved field list it derives
 * the upgrade check's missing names, the table-file field list, the record length and the
 * structure text.
 */
#include "opening/catalog_layout.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "runtime/conversions.h"

namespace serwis::store {
namespace {

using runtime::Upper;

// Linear scan, case-insensitive; the first matching id wins.
const TableLayout* FindIn(const std::vector<TableLayout>& tables, std::string_view id) {
  const std::string wanted = Upper(id);
  for (const TableLayout& t : tables)
    if (Upper(t.id) == wanted) return &t;
  return nullptr;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not scanned again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

const TableLayout* FindStoreTable(std::string_view id) { return FindIn(StoreTables(), id); }
const TableLayout* FindWorkTable(std::string_view id) { return FindIn(WorkTables(), id); }

int BatchWidth(const LayoutContext& context) {
  return context.HasMarker("PARTIA10.TXT") ? 10 : 5;
}

// Widths are tried widest first, so with both "KOD14.TXT" and "KOD18.TXT" present the result is
// 18.
int BarcodeWidth(const LayoutContext& context) {
  // The widest marker wins.
  for (int width : {20, 18, 16, 14}) {
    const std::string marker = "KOD" + std::to_string(width) + ".TXT";
    if (context.HasMarker(marker)) return width;
  }
  return 13;
}

int SlotWidth(const LayoutContext& context) {
  // "ST99.TXT" is checked first, so it wins when both markers exist.
  if (context.HasMarker("ST99.TXT")) return 99;
  if (context.HasMarker("ST2.TXT")) return 2;
  return 30;
}

std::vector<FieldSpec> ResolveFields(const TableLayout& layout, const LayoutContext& context,
                                     const std::vector<FieldSpec>* existing) {
  const RuleInput input{context, existing};
  std::vector<FieldSpec> out;
  out.reserve(layout.fields.size());
  for (const FieldEntry& entry : layout.fields) {
    // Fields whose rule fails are omitted; the rest keep declaration order.
    if (!entry.when.Holds(input)) continue;
    FieldSpec field = entry;
    // Only the three sentinel values are replaced; any other width is kept as declared.
    switch (field.width) {
      case kBatchWidth: field.width = BatchWidth(context); break;
      case kBarcodeWidth: field.width = BarcodeWidth(context); break;
      case kSlotWidth: field.width = SlotWidth(context); break;
      default: break;
    }
    out.push_back(std::move(field));
  }
  return out;
}

std::string ResolveFileName(std::string_view pattern, std::string_view period, int station) {
  // Starts as "00"; a station in 1..99 overwrites it with two digits and the terminator, e.g. 7
  // gives "07".
  char nn[3] = "00";
  if (station >= 1 && station <= 99) std::snprintf(nn, sizeof nn, "%02d", station);
  std::string out(pattern);
  ReplaceAll(out, "{HH}", period);
  ReplaceAll(out, "{NN}", nn);
  return out;
}

std::vector<std::string> MissingFields(const std::vector<FieldSpec>& required,
                                       const std::vector<FieldSpec>& existing) {
  std::vector<std::string> missing;
  for (const FieldSpec& want : required) {
    bool found = false;
    for (const FieldSpec& have : existing)
      if (Upper(have.name) == Upper(want.name)) { found = true; break; }
    if (!found) missing.push_back(want.name);
  }
  return missing;
}

std::vector<DbfField> ToDbfFields(const std::vector<FieldSpec>& fields) {
  std::vector<DbfField> out;
  out.reserve(fields.size());
  for (const FieldSpec& f : fields) out.push_back(DbfField{f});
  return out;
}

int RecordLength(const std::vector<FieldSpec>& fields) {
  // Fields of widths 10 and 5 give a record length of 16.
  int length = 1;  // deletion flag
  for (const FieldSpec& f : fields) length += f.width;
  return length;
}

std::string StructureText(std::string_view file, const std::vector<FieldSpec>& fields) {
  std::string out(file);
  for (const FieldSpec& f : fields) {
    std::string name = f.name;
    // Shorter names are padded to 10 characters; longer ones are kept whole. Field "ODB", C, 10, 0
    // yields ",ODB       ,C,10,0".
    if (name.size() < 10) name.append(10 - name.size(), ' ');
    out += ',' + name + ',' + f.type + ',' + std::to_string(f.width) + ',' +
           std::to_string(f.decimals);
  }
  return out;
}

}  // namespace serwis::store
