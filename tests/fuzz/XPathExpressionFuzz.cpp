// Hostile XPath expressions: the input's bytes, up to a NUL, evaluated over a small preference
// document through every reading the store uses. Nothing may throw, crash, read out of bounds or
// leave the document changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "framework/xml/XPathProcessor.h"

namespace {

const char* const kDocument =
    "<preferences version=\"2\"><datasource name=\"size\">12</datasource>"
    "<datasource name=\"brush size\">3.5<!-- note --></datasource>"
    "<group><item k=\"a\">x</item><other/><item k=\"b\">y</item></group></preferences>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static TiXmlDocument* doc = [] {
        auto* d = new TiXmlDocument;
        d->Parse(kDocument);
        return d;
    }();
    static const std::string before = [] {
        TiXmlPrinter printer;
        doc->Accept(&printer);
        return std::string(printer.CStr());
    }();
    const std::string expression(reinterpret_cast<const char*>(data), size);
    TinyXPath::xpath_processor p(doc->RootElement(), expression.c_str());
    p.S_compute_xpath();
    p.i_compute_xpath();
    p.d_compute_xpath();
    p.o_compute_xpath();
    const unsigned n = p.u_compute_xpath_node_set();
    for (unsigned i = 0; i <= n; ++i) {
        p.XNp_get_xpath_node(i);
        p.XAp_get_xpath_attribute(i);
    }
    TiXmlPrinter printer;
    doc->Accept(&printer);
    if (before != printer.CStr() || doc->RootElement()->Parent() != doc) std::abort();
    return 0;
}
