#pragma once
// Creating and opening the station's work tables in the "rob" folder.

#include <string>
#include <string_view>
#include <vector>

#include "store/dbf_format.h"

namespace serwis::export_ {

// A field list "NAME,T,width,dec" per entry.
std::vector<store::DbfField> Fields(std::initializer_list<const char*> specs);

// Creates the table (replacing an old one), then opens it exclusively in
// `area` under `alias`, retrying once a second for up to `tries` seconds.
// False when the table cannot be created or opened. The area is selected.
bool CreateWorkTable(int area, std::string_view dos_file, std::string_view alias,
                     const std::vector<store::DbfField>& fields, int tries);

// "rob\" + name + the station number as two digits.
std::string StationFile(std::string_view name);

}  // namespace serwis::export_
