// N42 documents checked with libxml2: parsed without the network, and
// validated against n42_subset.xsd, the standard's rules for every element
// the tool writes. libxml2's messages are collected, not printed.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace spectro::tool::test {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// None, with libxml2's messages appended, when `text` is not well-formed.
Doc ParseXml(const std::string& text, std::string& messages);

// True when `doc` is valid against n42_subset.xsd; otherwise why, appended.
bool SchemaValid(xmlDoc* doc, std::string& messages);

// Both at once: well-formed and valid.
bool ValidN42(const std::string& text, std::string& messages);

}  // namespace spectro::tool::test
