/*
 * Describes the per-document register work table and writes it in one pass from records built in
 * memory. The header is laid out from the field list. Each record is then filled in one reused
 * buffer, with text encoded into its slot and numbers written as fixed-width text at the offsets
 * of the laid-out fields, and appended. Finish completes the file only after every append has
 * succeeded.
 */
#include "export/work_table_file.h"

#include <cstring>
#include <memory>

#include "export/export_text.h"
#include "export/work_table.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "store/dbf_writer.h"

namespace serwis::export_ {

const std::vector<store::DbfField>& RegisterWorkFields() {
  // Static, so the list is built on first call. The write code addresses fields by their position
  // here, so inserting a field shifts every index after it.
  static const std::vector<store::DbfField> fields = Fields({
      "R_P,C,1",       "S_Z,C,1",       "RD,C,3",        "NRD,C,8",       "DATA,D,8",
      "ODB,C,8",       "KTO,C,1",       "WARTOSC0,N,12,2", "NETTO,N,16,6", "BRUTTO,N,16,6",
      "RESZTA,N,16,6", "RESZTA0,C,2",   "RESZTA_P,N,16,6", "N_22,N,16,6", "N_07,N,16,6",
      "N_00,N,16,6",   "N_ZW,N,16,6",   "N_NP,N,16,6",   "N_12,N,16,6",   "N_03,N,16,6",
      "P_22,N,16,6",   "P_07,N,16,6",   "P_12,N,16,6",   "P_03,N,16,6",   "GTU,C,13",
      "JPK_XX,C,20",   "TYP_DOK,C,6",   "_X_,C,1"});
  return fields;
}

bool WriteRegisterWorkTable(std::string_view dos_file, const std::vector<WorkRecord>& records) {
  // The header is laid out without the table-creation check, which does not
  // take the "_X_" field name that the layout carries.
  const store::DbfHeader layout = store::LayOutHeader(RegisterWorkFields());
  std::string dos(dos_file);
  size_t slash = dos.rfind('\\');
  if (slash != std::string::npos) (void)platform::make_folder(dos.substr(0, slash));
  std::unique_ptr<store::DbfWriter> out;
  if (!store::DbfWriter::Start(platform::to_host_path(dos + ".dbf"), layout, store::DbfWriter::Mode::kPlain, &out).ok())
    return false;

  std::string rec(size_t(layout.record_length), ' ');
  auto put_text = [&](int field, std::string_view text) {
    const store::DbfField& f = layout.fields[size_t(field)];
    store::EncodeCharacter(text, &rec[size_t(f.offset)], f.width);
  };
  auto put_num = [&](int field, double v) {
    const store::DbfField& f = layout.fields[size_t(field)];
    // A DBF numeric field holds its number as text, right-sized to the field's width and decimals.
    std::string t = Fixed(v, f.width, f.decimals);
    std::memcpy(&rec[size_t(f.offset)], t.data(), size_t(f.width));
  };
  for (const WorkRecord& r : records) {
    // The buffer is blanked for each record, so fields the loop never writes, such as RESZTA0 (11)
    // and _X_ (27), stay blank rather than keeping the previous record's bytes.
    std::fill(rec.begin(), rec.end(), ' ');
    put_text(0, r.r_p), put_text(1, r.s_z), put_text(2, r.rd), put_text(3, r.nrd);
    // An empty date is stored as eight blanks, the DBF form of a blank date.
    put_text(4, r.data.empty() ? std::string(8, ' ') : runtime::Dtos(r.data));
    put_text(5, r.odb), put_text(6, r.kto);
    // Positions 10 and 12 (RESZTA, RESZTA_P) are always written as 0.
    put_num(7, r.wartosc0), put_num(8, r.netto), put_num(9, r.brutto), put_num(10, 0);
    put_num(12, 0);
    const Buckets& b = r.b;
    const double nums[] = {b.n22, b.n07, b.n00, b.nzw, b.nnp, b.n12, b.n03,
                           b.p22, b.p07, b.p12, b.p03};
    // Positions 13 to 23 are N_22 through P_03, in the same order as the nums array.
    for (int i = 0; i < 11; ++i) put_num(13 + i, nums[i]);
    put_text(24, r.gtu), put_text(25, r.jpk_xx.value_or("")), put_text(26, r.typ_dok);
    // The first failed append ends the write with false, and Finish is not called.
    if (!out->Append(rec).ok()) return false;
  }
  return out->Finish().ok();
}

}  // namespace serwis::export_
