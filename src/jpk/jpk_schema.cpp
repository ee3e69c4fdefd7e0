#include "jpk/jpk_schema.h"

#include <algorithm>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "jpk/schema_data.h"

namespace serwis::jpk {
namespace {

// The addresses the schema set names in its schemaLocation attributes (and
// the main schema's own), with the file compiled in for each.
struct Address {
  const char* url;
  const char* file;
};
constexpr Address kAddresses[] = {
    {"http://crd.gov.pl/wzor/2025/12/19/14090/schemat.xsd", "JPK_V7M_3_v1-0E.xsd"},
    {"https://crd.gov.pl/wzor/2025/12/19/14090/schemat.xsd", "JPK_V7M_3_v1-0E.xsd"},
    {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/"
     "StrukturyDanych_v12-0E.xsd",
     "StrukturyDanych_v12-0E.xsd"},
    {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/KodyKrajow_v13-0E.xsd",
     "KodyKrajow_v13-0E.xsd"},
    {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/KodyUrzedowSkarbowych/"
     "KodyUrzedowSkarbowych_v8-0E.xsd",
     "KodyUrzedowSkarbowych_v8-0E.xsd"},
};

std::string_view FileBytes(std::string_view name) {
  for (const EmbeddedFile& f : EmbeddedSchemaFiles())
    if (f.name == name) return f.bytes;
  return {};
}

// (Memory buffers are copied: libxml2 2.9's static buffers lose text when
// the parser shrinks its input on a long file.)
// Every external load goes through here while a schema is compiled or a
// document validated: the known addresses give the compiled-in copies,
// anything else is refused, so nothing is ever fetched.
xmlParserInputPtr LocalOnly(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
  if (url == nullptr) return nullptr;
  for (const Address& a : kAddresses) {
    if (std::strcmp(url, a.url) != 0) continue;
    std::string_view bytes = FileBytes(a.file);
    if (bytes.empty()) return nullptr;
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.data(), int(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
      xmlFreeParserInputBuffer(buffer);
      return nullptr;
    }
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
  }
  return nullptr;
}

// Installs the local loader and an error collector for one libxml2 call
// sequence and puts the previous ones back afterwards.
class LibxmlScope {
 public:
  explicit LibxmlScope(std::vector<SchemaError>* errors) : errors_(errors) {
    previous_loader_ = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(LocalOnly);
    xmlSetStructuredErrorFunc(this, &LibxmlScope::Collect);
  }
  ~LibxmlScope() {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetExternalEntityLoader(previous_loader_);
  }
  LibxmlScope(const LibxmlScope&) = delete;
  LibxmlScope& operator=(const LibxmlScope&) = delete;

  static void Collect(void* self, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* scope = static_cast<LibxmlScope*>(self);
    SchemaError e;
    e.line = error->line;
    if (error->file != nullptr && std::strcmp(error->file, "jpk.xml") != 0) e.message = std::string(error->file) + ": ";
    e.message += error->message != nullptr ? error->message : "unknown error";
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == '\r'))
      e.message.pop_back();
    scope->errors_->push_back(std::move(e));
  }

 private:
  std::vector<SchemaError>* errors_;
  xmlExternalEntityLoader previous_loader_;
};

// The compiled schema, made once per run.
xmlSchemaPtr CompiledSchema(LibxmlScope* scope) {
  static xmlSchemaPtr schema = nullptr;
  if (schema != nullptr) return schema;
  const std::string_view main = FileBytes("JPK_V7M_3_v1-0E.xsd");
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(main.data(), int(main.size()));
  if (parser == nullptr) return nullptr;
  xmlSchemaSetParserStructuredErrors(parser, &LibxmlScope::Collect, scope);
  schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  return schema;
}

}  // namespace

std::vector<SchemaError> ValidateJpk(std::string_view document) {
  std::vector<SchemaError> errors;
  LibxmlScope scope(&errors);
  xmlSchemaPtr schema = CompiledSchema(&scope);
  if (schema == nullptr) {
    errors.push_back({0, "the JPK_V7M schema could not be compiled"});
    return errors;
  }
  xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
  if (valid == nullptr) {
    errors.push_back({0, "no memory for the schema validation"});
    return errors;
  }
  xmlSchemaSetValidStructuredErrors(valid, &LibxmlScope::Collect, &scope);
  // Streamed: the document is checked as it is parsed, without building a
  // tree of it, so a large month needs little memory.
  xmlParserInputBufferPtr input = xmlParserInputBufferCreateMem(
      document.data(), int(document.size()), XML_CHAR_ENCODING_UTF8);
  int result = input == nullptr ? -1
                                : xmlSchemaValidateStream(valid, input, XML_CHAR_ENCODING_UTF8,
                                                          nullptr, nullptr);
  xmlSchemaFreeValidCtxt(valid);
  if (result != 0 && errors.empty())
    errors.push_back({0, "the document is not valid (libxml2 code " + std::to_string(result) + ")"});
  return errors;
}

const std::vector<std::string>& TaxOfficeCodes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    const std::string_view text = FileBytes("KodyUrzedowSkarbowych_v8-0E.xsd");
    const std::string_view mark = "<xsd:enumeration value=\"";
    for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at)) {
      at += mark.size();
      const size_t end = text.find('"', at);
      if (end == std::string_view::npos) break;
      out.emplace_back(text.substr(at, end - at));
    }
    return out;
  }();
  return codes;
}

bool IsTaxOfficeCode(std::string_view code) {
  const std::vector<std::string>& codes = TaxOfficeCodes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace serwis::jpk
