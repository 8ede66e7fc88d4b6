#include "tool/n42_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace spectro::tool::test {
namespace {

const std::string kSchemaPath = std::string(SPECTRO_TOOL_TEST_DIR) + "/n42_subset.xsd";

void Collect(void* messages, xmlError* error) {
  if (error != nullptr && error->message != nullptr)
    static_cast<std::string*>(messages)->append(error->message);
}

}  // namespace

Doc ParseXml(const std::string& text, std::string& messages) {
  xmlSetStructuredErrorFunc(&messages, Collect);
  Doc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "spectrum.n42", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return doc;
}

bool SchemaValid(xmlDoc* doc, std::string& messages) {
  xmlSetStructuredErrorFunc(&messages, Collect);
  xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(kSchemaPath.c_str());
  xmlSchema* schema = parser != nullptr ? xmlSchemaParse(parser) : nullptr;
  bool valid = false;
  if (schema == nullptr) {
    messages += "the schema " + kSchemaPath + " does not load";
  } else {
    xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(context, Collect, &messages);
    valid = xmlSchemaValidateDoc(context, doc) == 0;
    xmlSchemaFreeValidCtxt(context);
    xmlSchemaFree(schema);
  }
  xmlSchemaFreeParserCtxt(parser);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return valid;
}

bool ValidN42(const std::string& text, std::string& messages) {
  const Doc doc = ParseXml(text, messages);
  return doc && SchemaValid(doc.get(), messages);
}

}  // namespace spectro::tool::test
