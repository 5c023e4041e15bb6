// Hostile XML content files: any input is parsed or refused without touching memory it does not
// own or nesting deeper than the cap, the tree built is consistent, and the entity forms of its
// text read back as the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "core/KVStringUTF8.h"
#include "framework/xml/XMLDocument.h"

using namespace Vexlo::Lumivar::XML;

namespace {

struct Depth {
    int now = 0, most = 0;
};

void start(void* data, const char*, const char** attributes) {
    auto* d = static_cast<Depth*>(data);
    if (++d->now > d->most) d->most = d->now;
    for (int i = 0; attributes[i]; i += 2)
        if (!attributes[i + 1]) std::abort();
}

void end(void* data, const char*) { --static_cast<Depth*>(data)->now; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Node::processXMLString(Node::processXMLString(text, true), false) != text) std::abort();

    const std::string path = FuzzFolder() + "/doc.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    Depth depth;
    parseXML(nullptr, TKVStringUTF8(path.c_str()), start, end, &depth);
    if (depth.most > kMaxXMLDepth) std::abort();

    Document doc;
    doc.load(TKVStringUTF8(path.c_str()));
    std::vector<Node*> todo;
    if (doc.top()) {
        if (doc.top()->parent) std::abort();
        todo.push_back(doc.top());
    }
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        for (const auto& [name, child] : n->children.items()) {
            if (child->parent != n || child->name != name) std::abort();
            todo.push_back(child);
        }
        size_t walked = 0;
        for (Node* c = n->children.first(); c; c = n->children.next()) ++walked;
        if (walked != n->children.size()) std::abort();
    }
    return 0;
}
