/*
 * Finds which group holds a layer and numbers new default names, both by walking the layer tree
 * recursively. A child list is a ring whose head is the group's own children link, so each walk
 * ends on coming back to that head. For a new layer, the kind picks a base name, the whole tree is
 * scanned for the highest number in use, and the name gets the next one. Nothing is remembered
 * between calls, so the numbers follow the names as they stand.
 */
#include "document/layers/LayerNames.h"

#include <algorithm>
#include <string>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"

namespace {

cruiser_group* search(cruiser_group* in, cruiser* item, int depth) {
    if (depth > 64) return nullptr;  // deeper than any document nests
    for (queue* q = in->children.next; q && q != &in->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c == item) return in;
        auto* g = dynamic_cast<cruiser_group*>(c);
        if (g && g->HasChildren())
            if (cruiser_group* found = search(g, item, depth + 1)) return found;
    }
    return nullptr;
}

// The number a name carries between prefix and suffix: only digits count; -1 for none.
long number_in(const std::string& name, const std::string& prefix, const std::string& suffix) {
    // Keeps prefix and suffix from overlapping in a short name, which would make the length passed
    // to substr below wrap around.
    if (name.size() < prefix.size() + suffix.size()) return -1;
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits at most keep the value, and the one added to it later, within a 32-bit long.
    // With prefix "Layer " and no suffix, "Layer 12" gives 12, while "Layer " and "Layer 2b" give
    // -1.
    if (digits.empty() || digits.size() > 9) return -1;
    for (char ch : digits)
        if (ch < '0' || ch > '9') return -1;
    return std::stol(digits);
}

void largest(cruiser_group* g, const std::string& prefix, const std::string& suffix, long& best,
             int depth) {
    if (depth > 64) return;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        // A name without a number yields -1, which can't lower best, as that starts at 0.
        best = std::max(best, number_in(std::string(c->name), prefix, suffix));
        if (auto* inner = dynamic_cast<cruiser_group*>(c)) largest(inner, prefix, suffix, best, depth + 1);
    }
}

}  // namespace

cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* item) {
    if (!root || !item) return nullptr;
    return search(root, item, 0);
}

void set_cruiser_name_to_highest_number(cruiser_group* root, const TKVStringUTF8& base,
                                        TKVStringUTF8& name) {
    const std::string b(base);
    const size_t at = b.find("%d");
    if (at == std::string::npos) return;
    const std::string prefix = b.substr(0, at), suffix = b.substr(at + 2);
    long best = 0;
    if (root) largest(root, prefix, suffix, best, 0);
    // Gaps are not filled: with "Layer 1" and "Layer 5" in the tree the new name is "Layer 6".
    name = TKVStringUTF8(prefix + std::to_string(best + 1) + suffix);
}

void name_this_layer(cruiser* item, canvas* doc) {
    if (!item || !doc) return;
    short index = 0;
    switch (item->kind) {
        case kCruiserPicture: index = kImageLayerNameItem; break;
        case kCruiserWatercolor: index = kWatercolorLayerNameItem; break;
        case kCruiserLiquidInk: index = kLiquidInkLayerNameItem; break;
        default: return;
    }
    // The text is a Pascal string, its length in the first byte. Zeroed beforehand, it reads as
    // empty without the string service; the base then has no "%d" and the layer keeps its name.
    unsigned char text[256] = {0};
    if (document_services().get_index_string) document_services().get_index_string(text, 1, index);
    const TKVStringUTF8 base(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    set_cruiser_name_to_highest_number(doc, base, item->name);
}
