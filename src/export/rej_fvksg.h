#pragma once
// The register export job: options form, checks, file naming, backup and
// append, writing through the report service, the second accounting
// program's UTF-16 variant and the split by day.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace serwis::export_ {

// REJ_FVKSG([kind [, extra]]): true when a file was produced.
bool REJ_FVKSG(const std::vector<runtime::Value>& args);

// RR_DATA check of a period field; `end_field` adds the check against the
// start. Re-opens the store of another month when the date lies there.
bool RR_DATA(runtime::Date date, bool end_field);

// USUN_PL_HELP: stores the conversion mode ("?" asks in a menu) and saves
// the settings. Returns false for a mode that is not one of "012345?".
bool USUN_PL_HELP(runtime::Value& mode);

// DZIEL_VAT_R: one file per day, named by the two characters after the
// prefix ("VAT_R.TXT" gives VAT_R01.TXT ... VAT_R31.TXT).
void DZIEL_VAT_R(std::string_view file, std::string_view prefix);

// The receipt-number suffix taken before the form.
std::string SLOW_SYMBO();

// The register file name for a target folder ("" = working folder).
std::string RegisterFileName(std::string_view folder, std::string_view name);

// Saves the settings file with a mode held internally as "7" written as "5".
void SaveExportSettings();

}  // namespace serwis::export_
