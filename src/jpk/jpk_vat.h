#pragma once
// JPK_VAT: the monthly JPK_V7M (3) file (VAT register and VAT-7 declaration)
// made from the register export's documents, validated against the official
// schema before it is written.

#include <string>
#include <vector>

#include "jpk/declaration.h"
#include "jpk/jpk_options.h"
#include "jpk/jpk_xml.h"
#include "jpk/register_rows.h"

namespace serwis::jpk {

// The job: options form, rows and declaration, validation, the file
// "JPK_V7M_yyyy-mm.xml" in the register export's folder and its summary in
// the viewer. False (nothing written) on Esc, on a refused period or when
// the document cannot be given or is not valid; the reasons are listed.
bool JPK_VAT();

// What one making of the file gave: the file, or why it was not written.
struct JpkResult {
  std::string file;                 // DOS name of the file written
  size_t bytes = 0;
  FileHeader header;
  std::vector<JpkRow> rows;
  Declaration declaration;
  std::string refusal;              // why nothing was written
  std::vector<std::string> reasons; // each problem or schema error (UTF-8)
};

// The file for the options without the form and the viewer (the store open
// on the options' period): rows, declaration, validation, writing.
bool MakeJpk(const JpkOptions& options, JpkResult* result);

// "JPK_V7M_2026-03.xml".
std::string JpkFileName(int year, int month);

// The first period of the schema variant this program writes: February 2026.
bool PeriodSupported(int year, int month);

void RegisterJpkRoutines();

}  // namespace serwis::jpk
