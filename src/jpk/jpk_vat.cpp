/*
 * Builds the month's JPK_V7M file from the store and shows the outcome. JPK_VAT asks for the
 * options; MakeJpk then sets the register export's run variables in a private scope and positions
 * the document lines on the month's first day. The register selection picks the documents, and
 * DocumentSource and RowsOf turn each one into rows. The firm header and the VAT-7 declaration are
 * derived next. A mapping problem, schema error or write failure stops the run with a refusal and
 * its reasons, which JPK_VAT shows in the viewer; only a validated document is written, through a
 * temporary file and a rename.
 */
#include "jpk/jpk_vat.h"

#include <unordered_map>

#include "export/export_text.h"
#include "export/ksg_panwa.h"
#include "export/register_line.h"
#include "export/rej_fvksg.h"
#include "export/table_fields.h"
#include "export/vat_aggregation.h"
#include "jpk/declaration.h"
#include "jpk/jpk_options.h"
#include "jpk/jpk_schema.h"
#include "jpk/jpk_xml.h"
#include "jpk/register_rows.h"
#include "opening/catalog_rule.h"
#include "opening/store_area_numbers.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"
#include "store/net_routines.h"
#include "ui/message_window.h"
#include "ui/print/report_output.h"

namespace serwis::jpk {
namespace {

using export_::AllTrim;
using export_::AreaTable;
using export_::IsBlank;
using export_::Text;
using runtime::Value;

using store::kFirmArea;
using store::kHeadersArea;
using store::kKindsArea;
using store::kLinesArea;

void Set(std::string_view name, Value v) { runtime::set_var(name, std::move(v)); }

// The register export's run values for the whole month, with the exclusions
// its form proposes on this installation, private to this job.
void SetRegisterRange(runtime::PrivateScope* scope, const JpkOptions& o) {
  // The variables are declared in the caller's scope, so the values set here disappear when
  // MakeJpk's scope ends.
  for (const char* n : {"M_OD_DNIA", "M_DO_DNIA", "M_RD", "M_OPA", "M_T_W_O_K", "M_NAZWA",
                        "FF_SYMBO", "L_GRUPA"})
    scope->Declare(n);
  // February 2026 gives "26\02", from which the range bounds M_OD_DNIA and M_DO_DNIA are made.
  const std::string hh = runtime::STR2(o.year % 100) + "\\" + runtime::STR2(o.month);
  Set("M_OD_DNIA", runtime::Ctod(runtime::P_MIES(hh)));
  Set("M_DO_DNIA", runtime::Ctod(runtime::K_MIES_FK(hh)));
  Set("M_RD", "   ");
  Set("M_OPA", "   ");
  // The deposit marker is set only when KAUCJA.TXT exists; otherwise the value is eight blanks.
  Set("M_T_W_O_K", store::FILE_X("KAUCJA.TXT") ? "KAUCJA  " : "        ");
  runtime::Table* firm = AreaTable(kFirmArea);
  const std::string firm_name = runtime::Upper(Text(firm, "NODB") + Text(firm, "NODB1"));
  // A firm name containing TELMAR or OMIKA sets M_NAZWA to ZALICZKA padded to 30; other firms get
  // 30 blanks.
  const bool telmar = store::FirmTextHasWord(firm_name, "TELMAR") || store::FirmTextHasWord(firm_name, "OMIKA");
  Set("M_NAZWA", telmar ? export_::PadRight("ZALICZKA", 30) : std::string(30, ' '));
  Set("FF_SYMBO", export_::SLOW_SYMBO());
  Set("L_GRUPA", "        ");
}

// The document lines positioned on the month's first day in date order, as
// the register export starts its walk. False when the order is damaged.
bool PositionLines(runtime::Date from, std::string* problem) {
  runtime::Table* lines = AreaTable(kLinesArea);
  // A store without the lines table is not treated as an error here.
  if (lines == nullptr) return true;
  // Order 2 is the date order; MakeJpk turns soft seek on before this call and restores it
  // afterwards.
  runtime::Status s = lines->SetOrder(2);
  if (s.ok()) s = lines->Seek(Value(runtime::Dtos(from)), true);
  if (!s.ok()) *problem = "Uszkodzony indeks: " + s.message();
  return s.ok();
}

struct KindOverrides {
  std::string jpk_n, jpk_v, jpk_n2, jpk_v2;
};

// Header, kind and contractor reads of the documents, each looked up once.
class DocumentSource {
 public:
  // Only a reference to the run is kept, so the run must outlive this source; MakeJpk keeps both
  // in one scope.
  explicit DocumentSource(export_::RegisterRun* run) : run_(*run) {}

  DocumentInput Input(const export_::WorkRecord& w) {
    DocumentInput in;
    in.work = w;
    in.merged_receipts = IsBlank(w.nrd);
    in.receipt = export_::MergesAsReceipt(w.rd, run_.settings.j_df);
    // Merged receipts are numbered "RO " plus the date; other documents get their kind, the
    // trimmed number and ff_symbo.
    in.number = in.merged_receipts ? "RO " + runtime::Dtoc(w.data)
                                   : w.rd + AllTrim(w.nrd) + run_.settings.ff_symbo;
    const KindOverrides& k = Kind(w.rd);
    in.jpk_n = k.jpk_n, in.jpk_v = k.jpk_v, in.jpk_n2 = k.jpk_n2, in.jpk_v2 = k.jpk_v2;
    // Merged receipts have no header or contractor, only the kind's overrides.
    if (in.merged_receipts) return in;
    runtime::Table* headers = AreaTable(kHeadersArea);
    if (headers != nullptr && Positioned(headers, w.rd + w.nrd)) {
      in.name = Text(headers, "NODB"), in.regon = Text(headers, "REGON");
      in.nip_kraj = Text(headers, "NIP_KRAJ"), in.odbiorca = Text(headers, "ODBIORCA");
      in.ksef = Text(headers, "KSEF"), in.ksef_tn = Text(headers, "KSEF_TN");
      in.data_fa = export_::DateOf(headers, "DATA_FA");
    }
    // When the header gives no name, the contractor's two name fields joined by a space are used.
    if (IsBlank(in.name)) {
      const export_::ContractorData c = export_::ReadContractor(w.kto, w.odb);
      if (c.found) in.name = export_::RTrim(c.nodb) + " " + AllTrim(c.nodb1);
    }
    return in;
  }

 private:
  // The document's header current: where the aggregation saw it, else by
  // searching kind+number.
  bool Positioned(runtime::Table* headers, const std::string& key) {
    // The record number remembered by the aggregation is tried first and used only if its RD+NRD
    // still equals the key; otherwise the headers are searched.
    auto hint = run_.header_recno.find(key);
    if (hint != run_.header_recno.end() && headers->GoTo(hint->second).ok() && !headers->Eof() &&
        Text(headers, "RD") + Text(headers, "NRD") == key)
      return true;
    return headers->Seek(Value(key), false).ok() && headers->Found();
  }

  // Each kind is searched once; a kind that is not found is cached with empty overrides, so it is
  // not searched again.
  const KindOverrides& Kind(const std::string& rd) {
    auto it = kinds_.find(rd);
    if (it != kinds_.end()) return it->second;
    KindOverrides k;
    runtime::Table* t = AreaTable(kKindsArea);
    if (t != nullptr && t->Seek(Value(rd), false).ok() && t->Found()) {
      k.jpk_n = Text(t, "JPK_N"), k.jpk_v = Text(t, "JPK_V");
      k.jpk_n2 = Text(t, "JPK_N2"), k.jpk_v2 = Text(t, "JPK_V2");
    }
    // References to an unordered_map's elements stay valid when the map grows, so the returned
    // reference survives later inserts.
    return kinds_.emplace(rd, k).first->second;
  }

  export_::RegisterRun& run_;
  std::unordered_map<std::string, KindOverrides> kinds_;
};

// The firm as the taxpayer: tax number, full name, e-mail.
FileHeader HeaderOf(const JpkOptions& o, std::vector<MappingProblem>* problems) {
  // A missing tax number, name or e-mail is added to problems rather than stopping the run, so all
  // of them are reported together.
  FileHeader h;
  h.year = o.year, h.month = o.month, h.purpose = o.purpose, h.office = o.office;
  h.created = platform::now();
  runtime::Table* firm = AreaTable(kFirmArea);
  // The tax number is made of the digits of the firm's REGON field.
  h.nip = export_::CYFRY(Text(firm, "REGON"));
  h.full_name = platform::cp852_to_utf8(AllTrim(Text(firm, "NODB")));
  // The form's e-mail takes precedence over the firm's E_MAIL; both are converted from code page
  // 852 to UTF-8.
  h.email = platform::cp852_to_utf8(!o.email.empty() ? o.email : AllTrim(Text(firm, "E_MAIL")));
  if (h.nip.empty()) problems->push_back({"firma", "brak NIP (pole REGON)"});
  if (h.full_name.empty()) problems->push_back({"firma", "brak nazwy (pole NODB)"});
  if (h.email.empty()) problems->push_back({"firma", "brak adresu e-mail (formularz lub E_MAIL)"});
  return h;
}

void PrintLine(const std::string& text) { runtime::PrinterChannel::Global().Line(text); }

// The reasons the file was not written, in the viewer.
void ShowRefusal(const std::string& title, const std::vector<std::string>& lines) {
  ui::OKNO_("Plik JPK_V7M nie zostal zapisany: " + title, 2.0);
  ui::VIEW_DRUK("JPK_VAT", [&] {
    PrintLine("PLIK JPK_V7M NIE ZOSTAL ZAPISANY");
    PrintLine(title);
    PrintLine("");
    // Reasons are held in UTF-8 and are converted back to code page 852 for the viewer.
    for (const std::string& l : lines) PrintLine(platform::utf8_to_cp852(l));
  }, "rob\\wydruk" + ui::StationCode() + ".prn");
}

std::string Money(Grosz g) { return GroszText(g); }

void ShowSummary(const std::string& file, const FileHeader& h, const std::vector<JpkRow>& rows,
                 const Declaration& d) {
  // Row counts and tax totals are recomputed here from the rows.
  const Controls c = ControlsOf(rows);
  ui::VIEW_DRUK("JPK_VAT", [&] {
    PrintLine("JPK_V7M (3) ZA " + runtime::STR2(h.month) + "." + std::to_string(h.year));
    PrintLine("Plik: " + file);
    PrintLine("Cel zlozenia: " + std::to_string(h.purpose) + "   Urzad skarbowy: " + h.office);
    PrintLine("");
    PrintLine("Sprzedaz: wierszy " + std::to_string(c.sale_rows) + ", podatek nalezny " + Money(c.tax_due));
    PrintLine("Zakup:    wierszy " + std::to_string(c.purchase_rows) + ", podatek naliczony " +
              Money(c.input_tax));
    PrintLine("");
    PrintLine("Deklaracja VAT-7 (zl):");
    // Only the positions the declaration writes are listed, in the declaration's order.
    for (const auto& [name, value] : d.written) PrintLine("  " + export_::PadRight(name, 6) + " " +
                                                          runtime::Str(double(value), 14));
  }, "rob\\wydruk" + ui::StationCode() + ".prn");
}

// Writes the file beside its final name and renames it into place, so that
// no half-written file is ever seen under the name.
bool WriteFile(const std::string& file, const std::string& text) {
  // A missing folder is created; if that fails, the write below fails and reports it.
  const size_t slash = file.rfind('\\');
  if (slash != std::string::npos && !platform::folder_exists(file.substr(0, slash)))
    (void)platform::make_folder(file.substr(0, slash));
  const std::string part = file + ".tmp";
  if (!platform::WriteWholeFile(platform::to_host_path(part), text).ok()) return false;
  return platform::rename_file(part, file).ok();
}

}  // namespace

std::string JpkFileName(int year, int month) {
  // 2026 and 2 give "JPK_V7M_2026-02.xml".
  return "JPK_V7M_" + std::to_string(year) + "-" + runtime::STR2(month) + ".xml";
}

// February 2026 gives 202602 and is the first month accepted; 01.2026 gives 202601 and is refused.
bool PeriodSupported(int year, int month) { return year * 100 + month >= 202602; }

bool MakeJpk(const JpkOptions& options, JpkResult* out) {
  // The run variables set below live only in this scope and vanish on every return.
  runtime::PrivateScope scope;
  SetRegisterRange(&scope, options);
  // The previous soft seek setting is restored on every path that returns after this point.
  const bool soft = runtime::Settings().soft_seek;
  runtime::Settings().soft_seek = true;
  std::string problem;
  if (!PositionLines(export_::VarDate("M_OD_DNIA"), &problem)) {
    runtime::Settings().soft_seek = soft;
    out->refusal = problem;
    return false;
  }

  // The register's documents, as the register export selects and sums them.
  export_::RegisterRun run;
  run.settings = export_::RegisterSettingsFromVariables();
  const export_::RegisterSelection selection = export_::SelectRegisterDocuments(run);
  std::vector<MappingProblem> problems;
  DocumentSource source(&run);
  for (const export_::WorkRecord& w : selection.documents)
    for (JpkRow& r : RowsOf(source.Input(w), &problems)) out->rows.push_back(std::move(r));
  runtime::Settings().soft_seek = soft;
  // After the walk the lines are put back in order 1 at the top.
  if (runtime::Table* lines = AreaTable(kLinesArea)) {
    (void)lines->SetOrder(1);
    (void)lines->GoTop();
  }

  out->header = HeaderOf(options, &problems);
  DeclarationChoices choices;
  choices.carried_excess = options.carried_excess;
  choices.refund = options.refund, choices.refund_term = options.refund_term;
  // A refused refund or refund term becomes one more problem, reported together with the mapping
  // problems.
  if (!ComputeDeclaration(KSums(out->rows), choices, &out->declaration, &problem))
    problems.push_back({"deklaracja", problem});
  // Any problem stops the run before XML is made, with one reason line per problem.
  if (!problems.empty()) {
    out->refusal = "dane nie daja pol wymaganych przez schemat";
    for (const MappingProblem& p : problems) out->reasons.push_back(p.source + ": " + p.text);
    return false;
  }

  const XmlDocument xml = WriteJpkXml(out->header, out->rows, out->declaration);
  // Validation runs before writing, so a document that fails the schema is never written.
  const std::vector<SchemaError> errors = ValidateJpk(xml.text);
  if (!errors.empty()) {
    out->refusal = "dokument niezgodny ze schematem JPK_V7M (3)";
    for (const SchemaError& e : errors) {
      // Each error's line is mapped back to the part of the document it lies in, when that part is
      // known.
      const std::string part = xml.PartAt(e.line);
      out->reasons.push_back("wiersz " + std::to_string(e.line) +
                             (part.empty() ? "" : " (" + part + ")") + ": " + e.message);
    }
    return false;
  }
  // The file is placed in the J_KSG folder under JpkFileName.
  out->file =
      export_::RegisterFileName(export_::VarText("J_KSG"), JpkFileName(options.year, options.month));
  if (!WriteFile(out->file, xml.text)) {
    out->refusal = "nie mozna zapisac pliku " + out->file;
    return false;
  }
  // This is the size in bytes of the UTF-8 text that was written.
  out->bytes = xml.text.size();
  return true;
}

bool JPK_VAT() {
  JpkOptions options;
  // Leaving the form with Esc ends the job without any message.
  if (!AskJpkOptions(&options)) return false;
  JpkResult result;
  if (!MakeJpk(options, &result)) {
    // The refusal title and its reasons are shown, and nothing has been written.
    ShowRefusal(result.refusal, result.reasons);
    return false;
  }
  // The summary is shown only after the file has been written.
  ShowSummary(result.file, result.header, result.rows, result.declaration);
  return true;
}

}  // namespace serwis::jpk
