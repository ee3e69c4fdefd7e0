#pragma once
// The JPK_V7M (3) schema set compiled into the program (generated from
// data/jpk at configure time): the main schema first, then the schemas it
// imports, each byte for byte as published.

#include <string_view>
#include <vector>

namespace serwis::jpk {

struct EmbeddedFile {
  std::string_view name;   // file name in data/jpk
  std::string_view bytes;  // its content
};

const std::vector<EmbeddedFile>& EmbeddedSchemaFiles();

}  // namespace serwis::jpk
