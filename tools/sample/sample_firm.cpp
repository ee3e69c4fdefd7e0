/*
 * Writes a sample firm's data folder as DBF tables with NTX indexes. WriteSampleFirm makes the
 * folder the working directory, builds a layout context for a period made of the year's last two
 * digits and the month, and writes each table through a TableWriter: the table is created from its
 * store layout, records are appended, and Finish builds the planned indexes and closes it.
 * Documents come from a fixed demonstration list, from its tax-file variant from February 2026, or
 * from a seeded generator when a document count is given. Each document becomes one header record
 * in "dowod" and one record per line in "dow".
 */
#include "sample/sample_firm.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "runtime/conversions.h"
#include "runtime/value.h"
#include "opening/catalog_context.h"
#include "opening/catalog_indexes.h"
#include "opening/catalog_layout.h"
#include "store/dbf_table.h"

namespace serwis::sample {
namespace {

namespace fs = std::filesystem;
using runtime::Date;
using runtime::MakeDate;
using runtime::Status;
using runtime::Value;
using Record = std::map<std::string, Value>;

// One table of the store being written: created from its layout, filled,
// then indexed.
class TableWriter {
 public:
  // Every step that can fail stores its status in status_, and Add and Finish do nothing but
  // return it afterwards. An unknown id stops here with NotFound, before the file name, folder_ or
  // table are set.
  TableWriter(const SampleOptions& o, const store::LayoutContext& ctx, const std::string& id,
              const std::string& period)
      : id_(id), ctx_(ctx) {
    const store::TableLayout* layout = store::FindStoreTable(id);
    if (layout == nullptr) {
      status_ = Status::NotFound("no layout " + id);
      return;
    }
    fields_ = store::ResolveFields(*layout, ctx);
    dos_ = store::ResolveFileName(layout->file, period, 1);
    host_ = Host(o.folder, dos_);
    // The resolved name may hold directory parts, so the parent directories under the folder are
    // made before the table file is created.
    fs::create_directories(fs::path(host_).parent_path());
    status_ = store::DbfTable::Create(host_ + ".dbf", store::ToDbfFields(fields_));
    if (status_.ok()) status_ = store::DbfTable::Open(host_ + ".dbf", true, &table_);
    folder_ = o.folder;
  }

  // Turns a resolved name with backslashes into a path under the folder; for example folder "out"
  // and name "A\B" give "out/A/B".
  static std::string Host(const std::string& folder, const std::string& dos) {
    std::string p = dos;
    for (char& c : p)
      if (c == '\\') c = '/';
    return folder + "/" + p;
  }

  // Appends a blank record and puts each value into the field of the same name. A name the table
  // lacks (FieldIndex below zero) is skipped, so a Record may carry fields a layout does not have.
  // Because Record is a std::map, values are put in name order. The first failing step is kept in
  // status_ and ends this and every later Add.
  void Add(const Record& r) {
    if (!status_.ok()) return;
    status_ = table_->AppendBlank();
    for (const auto& [name, value] : r) {
      if (!status_.ok()) return;
      int i = table_->FieldIndex(name);
      if (i >= 0) status_ = table_->Put(i, value);
    }
  }

  // Indexes are built only after every record is in, so each one is made from the whole table.
  // Index building stops at the first failure. Close runs even then, and its status is returned
  // only when everything before it succeeded.
  Status Finish() {
    if (!status_.ok()) return status_;
    status_ = table_->Unlock();
    for (const store::IndexPlan& p : store::PlanIndexes(id_, ctx_, &fields_, 1)) {
      if (!status_.ok()) break;
      status_ = table_->CreateIndex(Host(folder_, p.file) + ".ntx", p.expression);
    }
    Status c = table_->Close();
    return status_.ok() ? c : status_;
  }

 private:
  std::string id_, dos_, host_, folder_;
  // Held by reference, so the context must outlive the writer; in WriteSampleFirm it lives for the
  // whole call.
  const store::LayoutContext& ctx_;
  std::vector<store::FieldSpec> fields_;
  std::unique_ptr<store::DbfTable> table_;
  Status status_;
};

// Polish letters in code page 852.
const std::string kLodz = "\x9D\xA2" "d\xAB";          // Lodz with L-stroke, o-acute, z-acute
const std::string kZolw = "\xBE\xA2\x88w";               // zolw
const std::string kSlaska = "\x97l\xA5ska";              // Slaska

// One document line. wartosc is the line value and podatek its tax, both given by the caller. For
// documents with nb "B" the value includes the tax. dolar_i is nonzero only on the reverse-charge
// line.
struct Line {
  std::string indeks, nazwa, vat;
  double ilosc, cena, wartosc, podatek;
  double dolar_i = 0;
};

// DemoDocuments, TaxFileDocuments and GeneratedDocuments fill this type by position in field
// order. Reordering or inserting fields before ksef would silently shift those initializers.
struct Document {
  std::string r_p, s_z, rd, nrd;
  int day;
  std::string kto, odb, nb = "N", spz = "P";
  double tez = 14;
  std::string odbiorca, waluta;
  double kurs = 0;
  int fa_day = 0;
  std::string mag = "1", typ = "", jpk = "", czas = "";
  double kwota = 0;  // for cash documents; others: paid amount by payment form
  std::vector<Line> lines;
  std::string ksef = "", ksef_tn = "";  // e-invoice number or mark (2026 month)
};

// table names the contractor table that gets the record. Only "zo" and "zd" occur, so the other
// contractor tables are written empty.
struct Contractor {
  std::string table, odb, nodb, nodb1, uodb, kodb, modb, regon;
};

// Built once. The odb codes are distinct, which the by_code map in WriteSampleFirm relies on.
const std::vector<Contractor>& Contractors() {
  static const std::vector<Contractor> c = {
      {"zo", "A001", "ALFA SP. Z O.O.", "Oddzial Krakow", "ul. Prosta 1", "00-001", "Warszawa",
       "123-456-78-90"},
      {"zo", "A002", "BETA S.A.", "", "ul. Krzywa 2", "30-002", "Krakow", "5260001122"},
      {"zo", "A003", "Sklep \"" + kZolw + "\", " + kLodz, "", "ul. " + kSlaska + " 3", "90-003",
       kLodz, "PL9876543210"},
      {"zo", "DETAL", "Klient detaliczny", "", "", "", "", ""},
      {"zd", "D017", "ALFA SP. Z O.O. - zakupy", "", "ul. Prosta 1", "00-001", "Warszawa",
       "1234567890"},
      {"zd", "D020", "ENERGIA S.A.", "", "ul. Pradowa 9", "40-020", "Katowice", "777-000-11-11"},
      {"zd", "D030", "SERVICES GMBH", "", "Hauptstr. 1", "10115", "Berlin", "DE123456789"},
      // Used by the 2026 month only: a name with the characters XML escapes.
      {"zo", "A004", "Kowalski & Syn <Hurt> 'Zbyt' \"" + kZolw + "\"", "", "ul. Nowa 4", "60-004",
       "Pozna\xE4", "782-123-45-67"},
  };
  return c;
}

// One record of the "slow" table of document kinds; rd is the three-character kind code the
// documents use.
struct Kind {
  std::string rd, opis, r_p, s_z, mag;
  // K_ positions of the tax file (2026 month): net, VAT, second pair.
  std::string jpk_n = "", jpk_v = "", jpk_n2 = "", jpk_v2 = "";
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> k = {
      {"FV ", "FAKTURA VAT", "R", "S", "1"},
      {"FK ", "FAKTURA KORYGUJACA", "K", "S", "1"},
      {"WZ ", "Wydanie zewnetrzne", "R", "S", "1"},
      {"SD ", "Sprzedaz detaliczna (paragony)", "R", "S", "1"},
      {"RU ", "Rachunek uproszczony %RACHUNEK%", "R", "S", "1"},
      {"PZ ", "Przyjecie zewnetrzne", "P", "Z", "1"},
      {"KZ ", "Korekta zakupu", "K", "Z", "1"},
      {"PK ", "Faktura kosztowa", "P", "Z", " "},
      {"FKZ", "Koszty energii", "P", "Z", "K"},
      {"IU ", "Import uslug - ODWROTNE obciazenie", "P", "Z", " "},
      {"KP ", "Kasa przyjmie", "R", " ", "0"},
      {"KW ", "Kasa wyda", "P", " ", "0"},
      {"MM ", "Przesuniecie miedzymagazynowe", "M", "D", "1"},
  };
  return k;
}

// Documents are matched by this formatted text, so TaxFileDocuments must build the numbers it
// looks for with the same function.
std::string Nrd(int n) { return runtime::Str(n, 8); }

// From February 2026 the tax file is made of the month: the kinds that go
// to other K_ positions than their rates' say so.
bool TaxFileMonth(const SampleOptions& o) { return o.year * 100 + o.month >= 202602; }

// Returns a copy, so the tax-month changes never touch the shared list. The ST and WNT kinds added
// here are the kinds of the extra documents in TaxFileDocuments.
std::vector<Kind> KindsOf(const SampleOptions& o) {
  std::vector<Kind> k = Kinds();
  if (!TaxFileMonth(o)) return k;
  for (Kind& kind : k)
    if (kind.rd == "IU ") kind.jpk_n = "27", kind.jpk_v = "28", kind.jpk_n2 = "42", kind.jpk_v2 = "43";
  k.push_back({"ST ", "Zakup srodka trwalego", "P", "Z", " ", "40", "41"});
  k.push_back({"WNT", "Wewnatrzwspolnotowe nabycie towarow", "P", "Z", "1", "K23", "K24", "42", "43"});
  return k;
}

// Positional fields: r_p, s_z, rd, nrd, day, kto, odb, nb, spz, tez, odbiorca, waluta, kurs,
// fa_day, mag, typ, jpk, czas, kwota, lines. ksef and ksef_tn keep their empty defaults. All days
// lie between 4 and 26, so every month can hold them.
std::vector<Document> DemoDocuments() {
  std::vector<Document> d;
  auto line = [](const char* indeks, const char* nazwa, const char* vat, double ilosc,
                 double cena, double podatek) {
    return Line{indeks, nazwa, vat, ilosc, cena, runtime::NEWROUND(ilosc * cena, 2), podatek};
  };
  // Net-priced invoice at 23 and 8 per cent, goods class 6 on the first line.
  d.push_back({"R", "S", "FV ", Nrd(1), 4, "O", "A001", "N", "P", 14, "", "", 0, 0, "1", "", "",
               "", 0,
               {line("T0001", "Telefon", "23", 2, 50, 23), line("T0002", "Ksiazka", " 8", 1, 50, 4)}});
  // Gross-priced invoice paid in cash.
  d.push_back({"R", "S", "FV ", Nrd(2), 5, "O", "A003", "B", "G", 0, "", "", 0, 0, "1", "", "",
               "10:30:00", 123, {line("T0003", "Zeszyt", "23", 10, 12.3, 23)}});
  // Sale in euro.
  d.push_back({"R", "S", "FV ", Nrd(3), 6, "O", "A002", "N", "P", 30, "", "EUR", 4.3, 0, "1", "",
               "", "", 0, {line("T0001", "Telefon", "23", 1, 100, 23)}});
  // Exempt, not subject, 0 and 5 per cent on one invoice.
  d.push_back({"R", "S", "FV ", Nrd(4), 21, "O", "A002", "N", "P", 14, "", "", 0, 0, "1", "", "",
               "", 0,
               {line("T0004", "Usluga zwolniona", "ZW", 1, 80, 0),
                line("T0005", "Usluga NP", "NP", 1, 20, 0), line("T0006", "Eksport", " 0", 1, 40, 0),
                line("T0007", "Chleb", " 5", 1, 100, 5)}});
  // Receipts: two on the 4th (cash and card), one on the 5th, one on the 12th.
  d.push_back({"R", "S", "SD ", Nrd(1), 4, "O", "", "B", "G", 0, "", "", 0, 0, "1", "", "",
               "09:00:00", 24.6, {line("T0003", "Zeszyt", "23", 2, 12.3, 4.6)}});
  // Same day as the previous receipt but with payment form "C" and no cash amount.
  d.push_back({"R", "S", "SD ", Nrd(2), 4, "O", "", "B", "C", 0, "", "", 0, 0, "1", "", "",
               "11:00:00", 0,
               {line("T0003", "Zeszyt", "23", 10, 12.3, 23), line("T0002", "Ksiazka", " 8", 1, 54, 4)}});
  d.push_back({"R", "S", "SD ", Nrd(3), 5, "O", "", "B", "G", 0, "", "", 0, 0, "1", "", "",
               "12:00:00", 123, {line("T0003", "Zeszyt", "23", 10, 12.3, 23)}});
  d.push_back({"R", "S", "SD ", Nrd(4), 12, "O", "", "B", "G", 0, "", "", 0, 0, "1", "", "",
               "13:00:00", 10.8, {line("T0002", "Ksiazka", " 8", 1, 10.8, 0.8)}});
  // Correction of the first invoice.
  d.push_back({"K", "S", "FK ", Nrd(1), 7, "O", "A001", "N", "P", 14, "FV 1", "", 0, 0, "1", "",
               "", "", 0, {line("T0001", "Telefon", "23", -1, 10, -2.3)}});
  // Delivery note billed as a sale.
  d.push_back({"R", "S", "WZ ", Nrd(1), 25, "O", "A002", "N", "T", 7, "", "", 0, 0, "1", "", "",
               "", 0, {line("T0001", "Telefon", "23", 1, 40, 9.2)}});
  // Simplified bill: no VAT on the register.
  d.push_back({"R", "S", "RU ", Nrd(1), 26, "O", "A001", "B", "G", 0, "", "", 0, 0, "1", "", "",
               "14:00:00", 61.5, {line("T0003", "Zeszyt", "23", 5, 12.3, 11.5)}});
  // Purchase with the supplier's number and date; supplier shares A001's tax number.
  d.push_back({"P", "Z", "PZ ", Nrd(1), 8, "D", "D017", "N", "T", 30, "FV 123/2024", "", 0, 6,
               "1", "", "1           1", "", 0, {line("T0001", "Telefon", "23", 4, 50, 46)}});
  // Purchase correction.
  d.push_back({"K", "Z", "KZ ", Nrd(1), 20, "D", "D017", "N", "T", 30, "KOR 5/2024", "", 0, 18,
               "1", "", "", "", 0, {line("T0001", "Telefon", "23", -1, 20, -4.6)}});
  // Cost invoices: a PK paid in cash and an energy invoice of a cost kind.
  d.push_back({"P", "Z", "PK ", Nrd(1), 12, "D", "D020", "N", "G", 0, "E/11/2024", "", 0, 10,
               " ", "", "", "15:00:00", 369, {line("K0001", "Paliwo", "23", 1, 300, 69)}});
  d.push_back({"P", "Z", "FKZ", Nrd(1), 14, "D", "D020", "N", "P", 14, "E/12/2024", "", 0, 13,
               " ", "", "", "", 0, {line("K0002", "Energia", "23", 1, 500, 115)}});
  // Reverse-charge service in euro.
  Document iu{"P", "Z", "IU ", Nrd(1), 15, "D", "D030", "N", "P", 30, "INV-77", "EUR", 4.25, 15,
              " ", "", "", "", 0, {line("K0003", "Usluga IT", "23", 1, 1000, 0)}};
  // Set after construction because the line helper always leaves dolar_i at zero.
  iu.lines[0].dolar_i = 250;
  d.push_back(iu);
  // Own cash documents.
  d.push_back({"R", " ", "KP ", Nrd(1), 10, "O", "A002", "N", "G", 0, "Wplata za FV 4", "", 0,
               0, "0", "", "", "16:00:00", 500, {}});
  d.push_back({"P", " ", "KW ", Nrd(1), 11, "O", "", "N", "G", 0, "Zakup znaczkow", "", 0, 0,
               "0", "", "", "16:30:00", 20, {}});
  return d;
}

// The demonstration month of the tax file's time: KSeF numbers and marks,
// a procedure mark, a fixed asset, an intra-community acquisition and a
// customer whose name needs escaping.
std::vector<Document> TaxFileDocuments(const SampleOptions& o) {
  // Starts from the demonstration list and marks single documents by kind and number; nrd is
  // compared with Nrd text.
  std::vector<Document> d = DemoDocuments();
  // ym puts the chosen year and month into the e-invoice numbers below.
  const std::string ym = std::to_string(o.year) + runtime::STR2(o.month);
  for (Document& doc : d) {
    if (doc.rd == "FV " && doc.nrd == Nrd(1)) doc.ksef = "1112223344-" + ym + "04-0A1B2C-3D4E5F-A1";
    if (doc.rd == "FV " && doc.nrd == Nrd(2)) doc.ksef_tn = "O";
    if (doc.rd == "FV " && doc.nrd == Nrd(4)) doc.jpk = "  1";
    if (doc.rd == "PZ ") doc.ksef = "1234567890-" + ym + "06-FFEE01-123456-0B";
  }
  auto line = [](const char* indeks, const char* nazwa, const char* vat, double ilosc,
                 double cena, double podatek) {
    return Line{indeks, nazwa, vat, ilosc, cena, runtime::NEWROUND(ilosc * cena, 2), podatek};
  };
  // The extra documents use the A004 contractor and the ST and WNT kinds, which only exist in a
  // tax month.
  d.push_back({"R", "S", "FV ", Nrd(5), 27, "O", "A004", "N", "P", 14, "", "", 0, 0, "1", "", "",
               "", 0, {line("T0001", "Telefon", "23", 3, 100, 69)}});
  d.push_back({"P", "Z", "ST ", Nrd(1), 16, "D", "D020", "N", "P", 14, "ST/1/2026", "", 0, 16,
               " ", "", "", "", 0, {line("K0004", "Wozek widlowy", "23", 1, 10000, 2300)}});
  d.push_back({"P", "Z", "WNT", Nrd(1), 17, "D", "D030", "N", "P", 30, "WNT-2026-5", "", 0, 15,
               "1", "", "", "", 0, {line("T0001", "Telefon", "23", 20, 100, 460)}});
  return d;
}

// Deterministic pseudo-random numbers.
struct Lcg {
  // Fixed seed: the same options always generate the same documents.
  uint64_t s = 12345;
  uint32_t Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Returns the high 31 bits of the new state.
    return uint32_t(s >> 33);
  }
};

// Each draw picks a kind: 0 to 4 give FV, 5 to 7 SD, 8 and 9 PZ. Each kind has its own counter, so
// numbers run 1, 2, 3 within a kind. Days lie in 1..days_in_month.
std::vector<Document> GeneratedDocuments(const SampleOptions& o, int days_in_month) {
  std::vector<Document> d;
  d.reserve(size_t(o.documents));
  Lcg rng;
  // kVat and kRate are parallel, read with the same index v. "23" fills three of the eight places,
  // so that rate is drawn most often.
  static const char* kVat[] = {"23", "23", "23", " 8", " 5", "ZW", "NP", " 0"};
  static const double kRate[] = {23, 23, 23, 8, 5, 0, 0, 0};
  int fv = 0, sd = 0, pz = 0;
  for (int i = 0; i < o.documents; ++i) {
    Document doc;
    int kind = int(rng.Next() % 10);
    doc.day = 1 + int(rng.Next() % uint32_t(days_in_month));
    if (kind < 5) {
      doc.r_p = "R", doc.s_z = "S", doc.rd = "FV ", doc.nrd = Nrd(++fv), doc.kto = "O";
      doc.odb = (rng.Next() % 2) ? "A001" : "A002", doc.nb = "N", doc.spz = "P";
    } else if (kind < 8) {
      doc.r_p = "R", doc.s_z = "S", doc.rd = "SD ", doc.nrd = Nrd(++sd), doc.kto = "O";
      doc.nb = "B", doc.spz = "G", doc.czas = "12:00:00";
    } else {
      doc.r_p = "P", doc.s_z = "Z", doc.rd = "PZ ", doc.nrd = Nrd(++pz), doc.kto = "D";
      doc.odb = "D017", doc.spz = "T", doc.odbiorca = "FV " + std::to_string(pz) + "/2024";
    }
    double gross = 0;
    for (int l = 0; l < o.lines_per_document; ++l) {
      int v = int(rng.Next() % 8);
      double ilosc = 1 + rng.Next() % 9, cena = double(1 + rng.Next() % 10000) / 100;
      double wartosc = runtime::NEWROUND(ilosc * cena, 2);
      // Gross documents take the tax out of the value; net documents add it on. For example, 123
      // gross at 23 gives 123*23/123 = 23, and 100 net at 23 gives 23.
      double podatek = doc.nb == "B" ? runtime::NEWROUND(wartosc * kRate[v] / (100 + kRate[v]), 2)
                                     : runtime::NEWROUND(wartosc * kRate[v] / 100, 2);
      gross += doc.nb == "B" ? wartosc : wartosc + podatek;
      char idx[16];
      // Article indexes T0001 to T0007 are the ones the "as" table holds.
      std::snprintf(idx, sizeof idx, "T%04d", 1 + int(rng.Next() % 7));
      doc.lines.push_back({idx, "Towar", kVat[v], ilosc, cena, wartosc, podatek});
    }
    // Only receipts (payment form "G") get a cash amount, the sum of their gross line values.
    if (doc.spz == "G") doc.kwota = gross;
    d.push_back(std::move(doc));
  }
  return d;
}

}  // namespace

// The working directory is the target folder from here until just before return. result keeps the
// first table failure, and the tables after it are still written.
Status WriteSampleFirm(const SampleOptions& o) {
  fs::create_directories(o.folder);
  fs::path old = fs::current_path();
  fs::current_path(o.folder);
  // The period names the files and fills the layout context, for example year 2024 and month 11
  // become the digits 24 and 11 joined by a backslash.
  const std::string period = runtime::STR2(o.year % 100) + "\\" + runtime::STR2(o.month);
  store::StoreLayoutContext ctx(period);
  Status result;
  // Finishes a table and keeps only the first failure in result.
  auto finish = [&](TableWriter& t) {
    Status s = t.Finish();
    if (result.ok() && !s.ok()) result = s;
  };
  {
    // Each writer sits in its own block, so it is finished and destroyed before the next table
    // starts.
    TableWriter firma(o, ctx, "firma", period);
    firma.Add({{"ODB", "FIRMA"},
               {"NODB", "HURTOWNIA PRZYKLADOWA"},
               {"NODB1", "SP. Z O.O."},
               {"UODB", "ul. Magazynowa 7"},
               {"KODB", "00-950"},
               {"MODB", "Warszawa"},
               {"REGON", "111-222-33-44"},
               {"E_MAIL", TaxFileMonth(o) ? "biuro@hurtownia.example.pl" : ""},
               {"BMR", runtime::STR2(o.month) + "." + runtime::STR2(o.year % 100)}});
    finish(firma);
  }
  {
    TableWriter slow(o, ctx, "slow", period);
    for (const Kind& k : KindsOf(o))
      slow.Add({{"RD", k.rd}, {"OPIS", k.opis}, {"R_P", k.r_p}, {"S_Z", k.s_z}, {"MAG", k.mag},
                {"JPK_N", k.jpk_n}, {"JPK_V", k.jpk_v}, {"JPK_N2", k.jpk_n2}, {"JPK_V2", k.jpk_v2}});
    finish(slow);
  }
  {
    TableWriter as(o, ctx, "as", period);
    const char* names[] = {"Telefon", "Ksiazka", "Zeszyt", "Usluga zwolniona", "Usluga NP",
                           "Eksport", "Chleb"};
    // Seven articles, the same indexes the documents use. The seventh has class "KAUCJA" and the
    // first has goods group " 6".
    for (int i = 1; i <= 7; ++i) {
      char idx[16];
      std::snprintf(idx, sizeof idx, "T%04d", i);
      as.Add({{"MAG", "1"}, {"INDEKS", idx}, {"NAZWA", names[i - 1]},
              {"T_W_O_K", i == 7 ? "KAUCJA" : "TOWARY"}, {"GR_TOW", i == 1 ? " 6" : "  "}});
    }
    finish(as);
  }
  for (const char* table : {"zo", "zd", "zp", "zf"}) {
    TableWriter t(o, ctx, table, period);
    for (const Contractor& c : Contractors())
      if (c.table == table)
        t.Add({{"ODB", c.odb}, {"NODB", c.nodb}, {"NODB1", c.nodb1}, {"UODB", c.uodb},
               {"KODB", c.kodb}, {"MODB", c.modb}, {"REGON", c.regon}});
    finish(t);
  }
  // These tables are created and indexed with no records.
  for (const char* table : {"dow_qr", "fa_n", "pk", "zn"}) {
    TableWriter t(o, ctx, table, period);
    finish(t);
  }
  // Tries days from 31 downward until MakeDate gives a nonzero day. For February 2026, 31, 30 and
  // 29 fail and 28 is kept.
  int days = 31;
  while (!runtime::MakeDate(o.year, o.month, days).day) --days;
  // A document count wins over the tax-month choice, so generated data never carries the tax-file
  // marks.
  std::vector<Document> docs = o.documents > 0 ? GeneratedDocuments(o, days)
                              : TaxFileMonth(o)  ? TaxFileDocuments(o)
                                                 : DemoDocuments();
  {
    // Both writers stay open together because each document writes its header and then its lines.
    TableWriter dowod(o, ctx, "dowod", period);
    TableWriter dow(o, ctx, "dow", period);
    std::map<std::string, const Contractor*> by_code;
    for (const Contractor& c : Contractors()) by_code[c.odb] = &c;
    for (const Document& d : docs) {
      const Date date = MakeDate(o.year, o.month, d.day);
      double netto = 0, vat = 0;
      for (const Line& l : d.lines) {
        // Gross lines have their tax taken off to give the net. For example, the second receipt
        // gives 123-23 + 54-4 = 150 net and 27 VAT.
        netto += d.nb == "B" ? l.wartosc - l.podatek : l.wartosc;
        vat += l.podatek;
      }
      Record h{{"R_P", d.r_p}, {"S_Z", d.s_z}, {"RD", d.rd}, {"NRD", d.nrd}, {"DATA", date},
               {"MAG", d.mag}, {"KTO", d.kto}, {"ODB", d.odb}, {"SPZ", d.spz}, {"TEZ", d.tez},
               {"ODBIORCA", d.odbiorca}, {"NETTO", netto}, {"VAT", vat}, {"OPERATOR", "A"},
               {"WALUTA", d.waluta}, {"KURS", d.kurs}, {"TYP_DOK", d.typ}, {"JPK_XX", d.jpk},
               {"R_CZAS", d.czas}, {"KWOTA", d.kwota}, {"KSEF", d.ksef}, {"KSEF_TN", d.ksef_tn}};
      // Without a day the DATA_FA field is left blank.
      if (d.fa_day > 0) h["DATA_FA"] = MakeDate(o.year, o.month, d.fa_day);
      auto it = by_code.find(d.odb);
      // Contractor data is copied only when the code is known. Receipts with an empty odb find no
      // entry, since no contractor has an empty code.
      if (it != by_code.end()) {
        h["NODB"] = it->second->nodb, h["REGON"] = it->second->regon;
        h["UODB"] = it->second->uodb, h["KODB"] = it->second->kodb, h["MODB"] = it->second->modb;
      }
      dowod.Add(h);
      int lp = 0;
      for (const Line& l : d.lines) {
        ++lp;
        // LP counts lines from 1 within each document, and CENA0 is 0.7 of the price.
        dow.Add({{"R_P", d.r_p}, {"S_Z", d.s_z}, {"RD", d.rd}, {"NRD", d.nrd}, {"DATA", date},
                 {"MAG", "1"}, {"LP", runtime::Str(lp, 3)}, {"KTO", d.kto}, {"ODB", d.odb},
                 {"INDEKS", l.indeks}, {"NAZWA", l.nazwa}, {"NB", d.nb}, {"ILOSC", l.ilosc},
                 {"CENA", l.cena}, {"CENA0", l.cena * 0.7}, {"WARTOSC", l.wartosc},
                 {"PODATEK0", l.vat}, {"PODATEK", l.podatek}, {"DOLAR_I", l.dolar_i}});
      }
    }
    // The header table is finished first, so if both fail, its error is the one returned.
    finish(dowod);
    finish(dow);
  }
  // Restores the working directory only on this normal path.
  fs::current_path(old);
  return result;
}

}  // namespace serwis::sample
