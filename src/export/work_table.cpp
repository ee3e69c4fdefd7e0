/*
 * Builds DBF field lists from compact text specs, creates and opens a station's work tables, and
 * names those tables after the station number. CreateWorkTable closes the area, makes the folder,
 * creates the file and selects the area before opening it, so on success the new table is open in
 * the current area.
 */
#include "export/work_table.h"

#include <cstdlib>

#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"

namespace serwis::export_ {

std::vector<store::DbfField> Fields(std::initializer_list<const char*> specs) {
  std::vector<store::DbfField> out;
  for (const char* spec : specs) {
    std::string s(spec);
    store::DbfField f;
    // Parses each spec at its commas. For "NETTO,N,16,6": a=5, b=7, c=10, giving type 'N', width
    // 16 and decimals 6. For "R_P,C,1" there is no third comma, so c is npos, the width is the
    // rest "1", and the decimals stay 0.
    size_t a = s.find(','), b = s.find(',', a + 1), c = s.find(',', b + 1);
    f.name = s.substr(0, a);
    f.type = s[a + 1];
    f.width = std::atoi(s.substr(b + 1, c - b - 1).c_str());
    f.decimals = c == std::string::npos ? 0 : std::atoi(s.substr(c + 1).c_str());
    out.push_back(f);
  }
  return out;
}

bool CreateWorkTable(int area, std::string_view dos_file, std::string_view alias,
                     const std::vector<store::DbfField>& fields, int tries) {
  runtime::WorkAreas& areas = runtime::WorkAreas::Global();
  if (areas.Used(area)) areas.Close(area);
  size_t slash = dos_file.rfind('\\');
  if (slash != std::string_view::npos) (void)platform::make_folder(dos_file.substr(0, slash));
  std::string dos(dos_file);
  // The extension is added only when ".DBF" appears nowhere in the upper-cased name. NET_USE still
  // gets the name as passed.
  if (runtime::Upper(dos).find(".DBF") == std::string::npos) dos += ".dbf";
  if (!store::DbfTable::Create(platform::to_host_path(dos), fields).ok()) return false;
  if (!areas.Select(area).ok()) return false;
  return store::NET_USE(dos_file, alias, true, tries);
}

std::string StationFile(std::string_view name) {
  const runtime::Value* st = runtime::Variables::Global().Find("STACJA");
  // A missing or non-numeric STACJA counts as station 1, so its files end in "01".
  int n = st != nullptr && st->is_num() ? int(st->num()) : 1;
  return "rob\\" + std::string(name) + runtime::STR2(n);
}

}  // namespace serwis::export_
