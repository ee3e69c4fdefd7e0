// Field access, loading and writing back lines and items, run variables and
// messages of the stock recount.
#include <cmath>

#include "maintenance/record_fields.h"
#include "maintenance/stock_recount_internal.h"
#include "runtime/conversions.h"
#include "runtime/runtime_error.h"
#include "runtime/variables.h"
#include "store/dbf_table.h"
#include "store/net_routines.h"
#include "opening/catalog_rule.h"
#include "ui/message_window.h"

namespace serwis::maintenance::recount {

using runtime::Value;

// A negative index reads as empty text, and so does a stored value that is not character, so
// callers never have to check that the field exists or has the expected type.
std::string Fields::Text(int f) const {
  if (f < 0) return {};
  const Value v = t_->Get(f);
  return v.is_char() ? v.str() : std::string();
}

// A negative index, or a stored value that is not numeric, reads as 0.
double Fields::Num(int f) const {
  if (f < 0) return 0;
  const Value v = t_->Get(f);
  return v.is_num() ? v.num() : 0;
}

// A negative index, or a stored value that is not a date, gives a default-constructed Date, which
// callers test with empty().
runtime::Date Fields::Date(int f) const {
  if (f < 0) return {};
  const Value v = t_->Get(f);
  return v.is_date() ? v.date() : runtime::Date{};
}

// The write is skipped when the record already holds the same value at the field's precision, and
// also when the index is negative. Values of mismatched types are always written, and a failed
// write throws with the field's name.
void Fields::Put(int f, const Value& value) const {
  if (f < 0) return;
  const runtime::FieldInfo& info = t_->Field(f);
  const Value now = t_->Get(f);
  if (value.is_num() && now.is_num()) {
    // The threshold is half a unit of the last stored decimal. With 2 decimals it is 0.005, so
    // writing 12.344 over a stored 12.34 is skipped.
    if (std::fabs(now.num() - value.num()) < std::pow(10.0, -info.decimals) / 2) return;
  } else if (value.is_char() && now.is_char()) {
    // Stored text comes back padded to the field width, so the new text is padded the same way
    // before it is compared.
    if (PadRight(value.str(), size_t(info.width)) == now.str()) return;
  } else if (value.is_date() && now.is_date()) {
    if (value.date() == now.date()) return;
  }
  const runtime::Status s = t_->Put(f, value);
  if (!s.ok()) throw runtime::RuntimeError("zapis pola " + info.name + ": " + s.message());
}

// Looks each field index up once, so loading and storing go by index. A field the table lacks
// keeps whatever Of returns, and a negative index makes Text, Num, Date and Put treat the field as
// absent.
void LineIdx::Resolve(const Fields& f) {
  rd = f.Of("RD"), nrd = f.Of("NRD"), lp = f.Of("LP"), mag = f.Of("MAG"), indeks = f.Of("INDEKS");
  nazwa = f.Of("NAZWA"), jm = f.Of("JM"), ilosc = f.Of("ILOSC"), cena = f.Of("CENA"), cena0 = f.Of("CENA0");
  wartosc = f.Of("WARTOSC"), podatek = f.Of("PODATEK"), podatek0 = f.Of("PODATEK0"), nb = f.Of("NB");
  r_p = f.Of("R_P"), s_z = f.Of("S_Z"), kto = f.Of("KTO"), odb = f.Of("ODB"), data = f.Of("DATA");
  upust0 = f.Of("UPUST0");
}

void ItemIdx::Resolve(const Fields& f) {
  mag = f.Of("MAG"), indeks = f.Of("INDEKS"), nazwa = f.Of("NAZWA"), jm = f.Of("JM"), ilosc = f.Of("ILOSC");
  cena0 = f.Of("CENA0"), cena_01 = f.Of("CENA_01"), cena_pz = f.Of("CENA_PZ"), cena_zb = f.Of("CENA_ZB");
  b_bo_i = f.Of("B_BO_I"), b_bo_w = f.Of("B_BO_W"), b_p_i = f.Of("B_P_I"), b_p_w = f.Of("B_P_W");
  b_r_i = f.Of("B_R_I"), b_r_w = f.Of("B_R_W"), b_r_i_sd = f.Of("B_R_I_SD"), oferta = f.Of("OFERTA");
  odb = f.Of("ODB"), podatek0 = f.Of("PODATEK0"), sur = f.Of("SUR"), podgrupa = f.Of("PODGRUPA");
}

// Takes a snapshot of the current record of the lines table, with its record number, so StoreLine
// can later write back only what changed. Missing fields load as blanks or zeros.
Line LoadLine(const Recount& r) {
  const Fields& d = r.dow;
  const LineIdx& i = r.li;
  Line l;
  l.recno = d.table()->RecNo();
  l.rd = d.Text(i.rd), l.nrd = d.Text(i.nrd), l.lp = d.Text(i.lp), l.mag = d.Text(i.mag);
  l.indeks = d.Text(i.indeks), l.nazwa = d.Text(i.nazwa), l.jm = d.Text(i.jm), l.nb = d.Text(i.nb);
  l.r_p = d.Text(i.r_p), l.s_z = d.Text(i.s_z), l.kto = d.Text(i.kto), l.odb = d.Text(i.odb);
  l.podatek0 = d.Text(i.podatek0);
  l.ilosc = d.Num(i.ilosc), l.cena = d.Num(i.cena), l.cena0 = d.Num(i.cena0), l.wartosc = d.Num(i.wartosc);
  l.podatek = d.Num(i.podatek), l.upust0 = d.Num(i.upust0);
  l.data = d.Date(i.data);
  return l;
}

// Writes to the lines table's current record, so it must still be on the record that was loaded.
// Only the working fields are compared and written. RD, NRD, LP, MAG, INDEKS, NAZWA, JM, KTO and
// ODB are never written back.
void StoreLine(const Recount& r, const Line& n, const Line& b) {
  const Fields& d = r.dow;
  const LineIdx& i = r.li;
  auto text = [&](int f, const std::string& now, const std::string& before) {
    if (now != before) d.Put(f, Value(now));
  };
  auto num = [&](int f, double now, double before) {
    if (now != before) d.Put(f, Value(now));
  };
  text(i.nb, n.nb, b.nb), text(i.r_p, n.r_p, b.r_p), text(i.s_z, n.s_z, b.s_z);
  text(i.podatek0, n.podatek0, b.podatek0);
  num(i.ilosc, n.ilosc, b.ilosc), num(i.cena, n.cena, b.cena), num(i.cena0, n.cena0, b.cena0);
  num(i.wartosc, n.wartosc, b.wartosc), num(i.podatek, n.podatek, b.podatek), num(i.upust0, n.upust0, b.upust0);
  if (n.data != b.data) d.Put(i.data, Value(n.data));
}

// Takes a snapshot of the stock table's current record. Unlike the lines snapshot, it leaves out
// NAZWA, JM and SUR, which are resolved but not loaded.
Item LoadItem(const Recount& r) {
  const Fields& a = r.as;
  const ItemIdx& i = r.ii;
  Item it;
  it.recno = a.table()->RecNo();
  it.mag = a.Text(i.mag), it.indeks = a.Text(i.indeks), it.oferta = a.Text(i.oferta), it.odb = a.Text(i.odb);
  it.podatek0 = a.Text(i.podatek0), it.podgrupa = a.Text(i.podgrupa);
  it.ilosc = a.Num(i.ilosc), it.cena0 = a.Num(i.cena0), it.cena_01 = a.Num(i.cena_01);
  it.cena_pz = a.Num(i.cena_pz), it.cena_zb = a.Num(i.cena_zb), it.b_bo_i = a.Num(i.b_bo_i);
  it.b_bo_w = a.Num(i.b_bo_w), it.b_p_i = a.Num(i.b_p_i), it.b_p_w = a.Num(i.b_p_w), it.b_r_i = a.Num(i.b_r_i);
  it.b_r_w = a.Num(i.b_r_w), it.b_r_i_sd = a.Num(i.b_r_i_sd);
  return it;
}

// Writes to the stock table's current record, field by field, where the new value differs from the
// loaded one. MAG, INDEKS, PODGRUPA, CENA_01, B_BO_I and B_BO_W are never written back.
void StoreItem(const Recount& r, const Item& n, const Item& b) {
  const Fields& a = r.as;
  const ItemIdx& i = r.ii;
  auto text = [&](int f, const std::string& now, const std::string& before) {
    if (now != before) a.Put(f, Value(now));
  };
  auto num = [&](int f, double now, double before) {
    if (now != before) a.Put(f, Value(now));
  };
  text(i.oferta, n.oferta, b.oferta), text(i.odb, n.odb, b.odb), text(i.podatek0, n.podatek0, b.podatek0);
  num(i.ilosc, n.ilosc, b.ilosc), num(i.cena0, n.cena0, b.cena0), num(i.cena_pz, n.cena_pz, b.cena_pz);
  num(i.cena_zb, n.cena_zb, b.cena_zb), num(i.b_p_i, n.b_p_i, b.b_p_i), num(i.b_p_w, n.b_p_w, b.b_p_w);
  num(i.b_r_i, n.b_r_i, b.b_r_i), num(i.b_r_w, n.b_r_w, b.b_r_w), num(i.b_r_i_sd, n.b_r_i_sd, b.b_r_i_sd);
}

// An unknown variable, or one that is not character, gives empty text.
std::string Var(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_char() ? v->str() : std::string();
}

// An unknown variable, or one that is not numeric, gives 0.
double NumVar(const char* name) {
  const Value* v = runtime::Variables::Global().Find(name);
  return v != nullptr && v->is_num() ? v->num() : 0;
}

// A name that is not yet known is declared public first, so the Set that follows always has a
// variable to assign.
void SetVar(const char* name, Value value) {
  auto& vars = runtime::Variables::Global();
  if (!vars.Exists(name)) vars.DeclarePublic(name, value);
  vars.Set(name, std::move(value));
}

bool Marker(const std::string& file) { return store::FILE_X(file); }

// Returns false when the firm table is not open. The three name lines NODB, NODB1 and NODB2 are
// searched together, joined by spaces.
bool FirmWord(const Recount& r, const std::string& word) {
  if (r.firm.table() == nullptr) return false;
  const Fields& f = r.firm;
  return store::FirmTextHasWord(f.Text(f.Of("NODB")) + " " + f.Text(f.Of("NODB1")) + " " + f.Text(f.Of("NODB2")),
                                word);
}

void Progress(const std::string& text) { ui::OKNO_PROGRESS(text); }
void Notice(const std::string& text, double seconds) { ui::OKNO_(text, seconds); }

// Shows the text in the progress window and also appends it to the error log under the KOREKTA_AS
// tag.
void Report(const std::string& text) {
  ui::OKNO_PROGRESS(text);
  runtime::AppendErrorLog(text, "KOREKTA_AS");
}

// Only DbfTable tables are committed; any other table is left alone, and the commit's result is
// discarded.
void Commit(runtime::Table* table) {
  if (auto* t = dynamic_cast<store::DbfTable*>(table)) (void)t->Commit();
}

// The warehouse code is trimmed before it is looked up, and a blank code never counts as a
// zero-cost warehouse.
bool ZeroCostWarehouse(const Recount& r, const std::string& mag) {
  const std::string m = Trim(mag);
  return !m.empty() && (Contains(r.sw.mag_u, m) || Contains(r.sw.mag_k, m));
}

// True for a purchase line (S_Z "Z") on a document with a rate that is set and differs from 1,
// unless the faryna_hurt switch is on. A rate of 4.3 qualifies; a rate of 0 or 1 does not.
bool ForeignPurchase(const Recount& r, const Line& l) {
  return l.s_z == "Z" && r.kurs > 0 && std::fabs(r.kurs - 1) > 1e-9 && !r.sw.faryna_hurt;
}

}  // namespace serwis::maintenance::recount
