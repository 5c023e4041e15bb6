#include "document/layers/LayerURLs.h"

#include <unordered_map>

#include "document/layers/Cruiser.h"

namespace {

// Main thread only, as the layer tree is.
std::unordered_map<const cruiser*, TKVStringUTF8>& urls() {
    static std::unordered_map<const cruiser*, TKVStringUTF8> table;
    return table;
}

}  // namespace

const TKVStringUTF8& cruiser_url(const cruiser* c) {
    static const TKVStringUTF8 none;
    if (!c) return none;
    const auto it = urls().find(c);
    if (it != urls().end()) return it->second;
    // An area made an image-map area in its options dialog keeps its link as its note.
    return (c->flags & kCruiserURLActive) ? c->note : none;
}

void set_cruiser_url(const cruiser* c, const TKVStringUTF8& url) {
    if (!c) return;
    if (url.Length() == 0)
        urls().erase(c);
    else
        urls()[c] = url;
}

void forget_cruiser_url(const cruiser* c) {
    if (!urls().empty()) urls().erase(c);
}
