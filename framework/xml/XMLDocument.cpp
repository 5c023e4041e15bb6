#include "framework/xml/XMLDocument.h"

#include <expat.h>

#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"

namespace Vexlo::Lumivar::XML {

std::string Element::attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

const Element* Element::child(const std::string& key) const {
    for (const auto& c : children)
        if (c->name == key) return c.get();
    return nullptr;
}

namespace {

struct Builder {
    std::unique_ptr<Element> root;
    std::vector<Element*> open;
};

void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* b = static_cast<Builder*>(data);
    auto element = std::make_unique<Element>();
    element->name = name;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        element->attributes[attributes[i]] = attributes[i + 1];
    Element* made = element.get();
    if (b->open.empty()) {
        if (b->root) return;  // expat refuses a second root; never reached
        b->root = std::move(element);
    } else {
        b->open.back()->children.push_back(std::move(element));
    }
    b->open.push_back(made);
}

void end(void* data, const XML_Char*) {
    auto* b = static_cast<Builder*>(data);
    if (!b->open.empty()) b->open.pop_back();
}

}  // namespace

bool Document::load(const std::string& path) {
    root_.reset();
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    Builder builder;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, start, end);
    const bool ok = read_XML_file(parser, TKVStringUTF8(path.c_str())) && builder.root;
    XML_ParserFree(parser);
    if (ok) root_ = std::move(builder.root);
    return ok;
}

}  // namespace Vexlo::Lumivar::XML
