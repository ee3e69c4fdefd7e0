#pragma once
// The line of the VAT register file for one record of the per-document work
// table: comma-separated fields, texts in double quotes, amounts with two
// decimals, CR LF at the end.
//
// BuildRegisterLine works on plain values gathered beforehand (the work
// record, the document header, the contractor, the document kind and the run
// settings), so the layout can be checked field by field without tables.
// L0KSG_DRUKUJ gathers them from the open work areas and prints the line.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/value.h"
#include "runtime/work_area.h"

namespace serwis::export_ {

// Net and VAT per VAT bucket. The bucket names keep the rates of before
// 2011; from 2011 the same buckets carry 23, 8, 6 and 5 per cent.
struct Buckets {
  double n22 = 0, n07 = 0, n00 = 0, nzw = 0, nnp = 0, n12 = 0, n03 = 0;
  double p22 = 0, p07 = 0, p12 = 0, p03 = 0;
};

// One record of the per-document work table.
struct WorkRecord {
  std::string r_p = " ", s_z = " ", rd = "   ", nrd = "        ";
  runtime::Date data;
  std::string odb = "        ", kto = " ";
  double wartosc0 = 0, netto = 0, brutto = 0;
  Buckets b;
  std::string gtu = std::string(13, ' ');
  std::optional<std::string> jpk_xx;   // absent when the table lacks the field
  std::string typ_dok = "      ";
};

// The document header the line reads (the one the search by kind+number
// stopped at; `exact` tells whether it is the document's own).
struct HeaderData {
  bool exact = false;
  bool at_eof = true;
  std::string rd, nrd, s_z, odb, nodb, spz, odbiorca, regon, waluta, oper;
  std::string uodb, kodb, modb;
  std::optional<std::string> typ_dok;  // absent when the header lacks the field
  runtime::Date data, data_fa;
  double tez = 0, kurs = 0, netto = 0, vat = 0;
};

struct ContractorData {
  bool found = false;
  std::string odb, nodb, nodb1, uodb, kodb, modb;
};

struct KindData {
  bool found = false;
  std::string opis, mag;
  std::optional<std::string> grupa;  // absent when the dictionary lacks it
};

// Marker files the line layout looks at, tested once per run.
struct RegisterMarkers {
  bool tavio = false;        // TAVIO.TXT
  bool faktur_off = false;   // FAKTUR-.KSG
  bool portel = false;       // PORTEL.TXT or MIRDAL.TXT
  bool vat_r_c = false;      // VAT_R.C
  bool vat_r_0 = false;      // VAT_R.0
  bool vat_r_new = false;    // VAT_R.NEW
  bool vat_r_old = false;    // VAT_R.---
  bool ksg_wal = false;      // KSG_WAL.TXT
};

// Run settings of the register export.
struct RegisterSettings {
  std::string hh = "24\\11";     // month code yy\mm
  std::string firm_name;         // NODB + NODB1, upper case
  std::string typed_group;       // L_GRUPA: register name typed in the form
  std::string ff_symbo;          // number suffix
  int usun_pl = 0;               // conversion mode
  bool ksg_rd = true;            // J_KSG_RD = "T"
  std::string j_df, j_sd = "SD ", j_mag_k = "K", j_mag_u = "U";
  runtime::Date od_dnia;         // period start
  // Category switches, "T" to export.
  std::string sprze = "T", k_spr = "T", zakup = "T", k_zak = "T";
  std::string fiska = "T", k_fis = "T", koszt = "T", k_kos = "T";
  RegisterMarkers markers;
};

struct RegisterLineInput {
  const WorkRecord* work = nullptr;
  const HeaderData* header = nullptr;
  const ContractorData* contractor = nullptr;
  const KindData* kind = nullptr;
  std::string unified_code;  // header's ODB after contractor unification
  int counter = 0;           // record counter field (0, or running number)
};

// Register name and whether the record is written at all.
struct RegisterCategory {
  std::string name;
  bool cost = false;      // cost register (rules of the KOSZT/K_KOS class)
  bool written = true;    // false when its category is switched off
};
RegisterCategory CategoryOf(const WorkRecord& w, const KindData& kind,
                            const RegisterSettings& s);

// The whole line including CR LF.
std::string BuildRegisterLine(const RegisterLineInput& in, const RegisterSettings& s);

// Whether the record will be written (its category is not switched off).
bool RegisterLineWritten(const WorkRecord& w, const KindData& kind, const RegisterSettings& s);

// L0KSG_DRUKUJ(area, alias): prints the line of the current record of the
// work table in `area` to the print output, reading the header, contractor
// and kind tables from their store areas. Returns false when the record's
// category is switched off (nothing printed). `settings` holds the counter
// of written records (NR_REK) between calls.
struct RegisterRun {
  RegisterSettings settings;
  int nr_rek = 0;
  // Lookups remembered across records: kinds and contractors do not change
  // during the export, and the aggregation leaves the record number of each
  // document's header (checked against kind+number before use).
  std::unordered_map<std::string, KindData> kinds;
  std::unordered_map<std::string, ContractorData> contractors;
  std::unordered_map<std::string, uint32_t> header_recno;
};
bool L0KSG_DRUKUJ(int area, std::string_view alias, RegisterRun& run);

// The header of kind+number (soft search in the current order; the name is
// empty unless the search found the document), the kind record, the
// contractor of the table chosen by `kto`.
HeaderData ReadHeader(runtime::Table* headers, const std::string& key);
// The header fields of the current record.
HeaderData HeaderHere(const runtime::Table* headers, bool exact);
KindData ReadKind(runtime::Table* kinds, const std::string& rd);
ContractorData ReadContractor(const std::string& kto, const std::string& odb);

// Reads the run settings from the job's variables and tests the markers.
RegisterSettings RegisterSettingsFromVariables();

}  // namespace serwis::export_
