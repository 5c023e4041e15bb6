// Hostile documents: the input parsed as XML and, when it parses, read with the paths the store
// and the presets use and with expressions over every axis. Nothing may crash, loop or leave the
// document's links changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "framework/xml/XPathProcessor.h"

namespace {

const char* const kExpressions[] = {
    "/preferences/datasource[@name='size']/text()",
    "/preset-control/preset[@name='x']",
    "/preset-control/preset/@name",
    "/*/*[2]/@*",
    "count(//*) + count(//@*)",
    "//*[last()]/text()",
    "sum(//*/text())",
    "name(/*/*[1]/following ::*)",
    "count(/*/*/preceding ::*) = count(/*/descendant ::*/ancestor-or-self ::*)",
    "/*/node() | /*/comment() | /*//text()",
    "//*[position() = 2]/..",
    "concat(/*, normalize-space(/*/text()), substring(name(/*/*), 2, 3))",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // TinyXML parses nested elements recursively: the size bounds the nesting it meets.
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    const TiXmlElement* root = doc.RootElement();
    if (doc.Error() || !root) return 0;
    const TiXmlNode* parent = root->Parent();
    const TiXmlNode* prev = root->PreviousSibling();
    const TiXmlNode* next = root->NextSibling();
    for (const char* e : kExpressions) {
        TinyXPath::xpath_processor p(root, e);
        TinyXPath::expression_result r = p.er_compute_xpath();
        r.S_get_string();
        const unsigned n = p.u_compute_xpath_node_set();
        for (unsigned i = 0; i < n; ++i) {
            p.XNp_get_xpath_node(i);
            p.XAp_get_xpath_attribute(i);
        }
        if (root->Parent() != parent || root->PreviousSibling() != prev ||
            root->NextSibling() != next)
            std::abort();
    }
    return 0;
}
