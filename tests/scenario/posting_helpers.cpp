/*
 * Builds and inspects a test firm folder for posting scenarios. The constructor runs the program
 * once with no arguments, and a failed run throws. Prepare then rewrites the period 24/11 tables,
 * each in its own field layout, and runs the program with "3". Buffer writes a station's buffer
 * table and its index. The read helpers reread period tables from disk on each call, so they see
 * what the last program run left.
 */
#include "scenario/posting_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "store/dbf_table.h"

namespace serwis::scenario {

namespace fs = std::filesystem;

namespace {
// Drops only trailing spaces, so "FV " compares equal to a stored "FV".
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

PostingFolder::PostingFolder(const std::string& tag) : dir_(tag) {
  const RunResult first = RunProgram(dir_, {});
  if (first.exit_code != 0) throw std::runtime_error("the firm was not created: " + first.screen);
}

void PostingFolder::Prepare(const std::vector<Record>& kinds, const std::vector<Record>& items,
                            const std::vector<Record>& customers, const std::vector<Record>& headers) {
  // Fields are read from the same file before it is rewritten, so each table keeps its layout;
  // these files must already exist when Prepare is called.
  WriteTable(P("24/11/slow.dbf"), ReadFields(P("24/11/slow.dbf")), kinds);
  WriteTable(P("24/11/as.dbf"), ReadFields(P("24/11/as.dbf")), items);
  WriteTable(P("24/11/zo.dbf"), ReadFields(P("24/11/zo.dbf")), customers);
  WriteTable(P("24/11/dowod.dbf"), ReadFields(P("24/11/dowod.dbf")), headers);
  const RunResult rebuild = RunProgram(dir_, {"3"});
  if (rebuild.exit_code != 0) throw std::runtime_error("rebuild failed: " + rebuild.screen);
}

void PostingFolder::Buffer(const std::vector<Record>& lines, int station) {
  // Pads to two digits: station 1 gives "d01", station 12 gives "d12".
  const std::string nn = (station < 10 ? "0" : "") + std::to_string(station);
  const fs::path table = P("rob/d" + nn + ".dbf");
  // A station without its own buffer yet copies its field layout from station 1's.
  const fs::path model = fs::exists(table) ? table : P("rob/d01.dbf");
  WriteTable(table, ReadFields(model), lines);
  std::unique_ptr<store::DbfTable> t = Hold(table, true);
  if (!t->CreateIndex(P("rob/d" + nn + ".ntx").string(), "mag+indeks+lp").ok())
    throw std::runtime_error("buffer index");
  (void)t->Close();
}

std::vector<Record> PostingFolder::Period(const std::string& table) const {
  return ReadRecords(P("24/11/" + table + ".dbf"));
}

Record PostingFolder::Item(const std::string& mag, const std::string& indeks) const {
  for (const Record& r : Period("as"))
    if (r.at("MAG") == mag && r.at("INDEKS") == indeks) return r;
  // A non-fatal failure: the empty record lets the test go on to later checks.
  ADD_FAILURE() << "no item " << mag << indeks;
  return {};
}

std::vector<Record> PostingFolder::DocumentLines(const std::string& rd) const {
  std::vector<Record> out;
  for (const Record& r : Period("dow"))
    if (r.at("RD") == Trimmed(rd)) out.push_back(r);
  return out;
}

std::vector<Record> PostingFolder::Headers(const std::string& rd) const {
  std::vector<Record> out;
  for (const Record& r : Period("dowod"))
    if (r.at("RD") == Trimmed(rd)) out.push_back(r);
  return out;
}

// Returns true when any file name in the period folder starts with "dpost".
bool PostingFolder::JournalLeft() const {
  for (const auto& e : fs::directory_iterator(P("24/11")))
    if (e.path().filename().string().rfind("dpost", 0) == 0) return true;
  return false;
}

Record BufferLine(const std::string& rd, const std::string& mag, const std::string& indeks, const std::string& qty,
                  const std::string& price, const std::string& cost, const std::string& nb, const std::string& vat) {
  return {{"RD", rd},         {"MAG", mag},   {"INDEKS", indeks}, {"ILOSC", qty},  {"CENA", price},
          {"CENA0", cost},    {"NB", nb},     {"PODATEK", vat},   {"PODATEK0", "23"}, {"DATA", "20241114"},
          {"NAZWA", "Towar " + indeks}, {"JM", "szt"}};
}

}  // namespace serwis::scenario

namespace serwis::scenario {
double Num(const Record& r, const std::string& field) {
  auto it = r.find(field);
  // atof also yields 0 for text that is not a number.
  return it == r.end() ? 0 : std::atof(it->second.c_str());
}
}  // namespace serwis::scenario
