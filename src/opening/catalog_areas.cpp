/*
 * Holds the fixed list of work areas: each entry gives an area number, alias, catalogue table id,
 * file pattern and the rule deciding whether the opening opens it. Lookups by area number or by
 * table id scan the list in order and return the first match, or null. The returned pointers point
 * into a function-local static, so they stay valid for the life of the program.
 */
#include "opening/catalog_areas.h"

namespace serwis::store {

const std::vector<StoreArea>& StoreAreas() {
  // The list is built once, on the first call. Areas 12, 132 and 202 are opened only under their
  // rules, and every other area is always opened.
  static const std::vector<StoreArea> areas = {
      {1, "firma", "firma", "firma", Rule()},
      {2, "as", "as", "{HH}\\as", Rule()},
      {3, "zo", "zo", "{HH}\\zo", Rule()},
      {4, "dd", "dd", "rob\\d{NN}", Rule()},
      {5, "dow", "dow", "{HH}\\dow", Rule()},
      {6, "dowod", "dowod", "{HH}\\dowod", Rule()},
      {7, "fa_N", "fa_n", "{HH}\\fa_N", Rule()},
      {8, "fa_nx", "fa_nx", "{HH}\\fa_nx", Rule()},
      {9, "slow", "slow", "{HH}\\slow", Rule()},
      {10, "pk", "pk", "{HH}\\pk", Rule()},
      {12, "p23", "p23", "{HH}\\p23",
       All({VariableBegins("J_WALUTA", "T"), Marker("{HH}\\p23.dbf")})},
      {14, "dd_qr", "dd_qr", "rob\\dd_qr{NN}", Rule()},
      {15, "dow_qr", "dow_qr", "{HH}\\dow_qr", Rule()},
      {103, "zd", "zd", "{HH}\\zd", Rule()},
      {104, "zp", "zp", "{HH}\\zp", Rule()},
      {132, "rob_wal", "rob_wal", "rob\\wal{NN}", All({Marker("WAL.DBF"), Marker("WAL.INI")})},
      {149, "program", "program", "C:\\VAT_ROB\\PROGRAM", Rule()},
      {202, "partia20", "partia20", "partia20", Marker("PARTIA20.TXT")},
      {203, "zf", "zf", "{HH}\\zf", Rule()},
      {204, "zn", "zn", "zn", Rule()},
  };
  return areas;
}

const StoreArea* FindStoreArea(int area) {
  for (const StoreArea& a : StoreAreas())
    if (a.area == area) return &a;
  return nullptr;
}

const StoreArea* FindAreaOfTable(std::string_view table) {
  for (const StoreArea& a : StoreAreas())
    if (a.table == table) return &a;
  return nullptr;
}

}  // namespace serwis::store
