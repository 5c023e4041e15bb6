// A plug-in module for the art suites' check: it registers the reading format "Test Shapes"
// and, when it is acquired, builds into the current document through the art, path and path
// style suites a group holding a red square and a blue compound path (a square with a square
// hole), puts the group behind the compound path, reads the tree back and keeps what it read;
// then walks the document's layers, clips the group, marks the square as a guide and shows the
// compound path's centre point, reading each back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/MacMemory.h"
#include "plugins/host/PluginInterface.h"

namespace {

std::string g_log;
const AIArtSuite* g_art = nullptr;
const AIPathSuite* g_path = nullptr;
const AIPathStyleSuite* g_style = nullptr;
const AIMatchingArtSuite* g_matching = nullptr;
const ZVTPictureSuite* g_picture = nullptr;
const AILayerSuite* g_layers = nullptr;
const AIGroupSuite* g_groups = nullptr;

void note(const std::string& line) {
    g_log += line + "\n";
    std::printf("test shapes: %s\n", line.c_str());
    std::fflush(stdout);
}

int32_t fixed(double v) { return int32_t(v * 65536.0); }

// A closed square of corners in document pixels, as artwork segments (y up from 792); a hole
// runs the other way round, so that the filling leaves it clear.
AIErr square(AIArtHandle path, double left, double top, double right, double bottom, bool hole = false) {
    double xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    if (hole) {
        std::swap(xs[1], xs[3]);
        std::swap(ys[1], ys[3]);
    }
    AIPathSegment segs[4] = {};
    for (int i = 0; i < 4; ++i) {
        segs[i].h = segs[i].in_h = segs[i].out_h = fixed(xs[i]);
        segs[i].v = segs[i].in_v = segs[i].out_v = fixed(792.0 - ys[i]);
        segs[i].corner = 1;
    }
    if (AIErr e = g_path->SetPathSegments(path, 0, 4, segs)) return e;
    return g_path->SetPathClosed(path, 1);
}

AIErr fill(AIArtHandle art, double c, double m, double y) {
    AIPathStyle style;
    if (AIErr e = g_style->GetPathStyle(art, &style)) return e;
    style.fill_paint = 1;
    style.stroke_paint = 0;
    style.fill.kind = 1;
    style.fill.c[0] = fixed(c);
    style.fill.c[1] = fixed(m);
    style.fill.c[2] = fixed(y);
    style.fill.c[3] = 0;
    return g_style->SetPathStyle(art, &style);
}

std::string type_name(int16_t t) {
    return t == kGroupArt ? "group" : t == kPathArt ? "path" : t == kCompoundPathArt ? "compound path" : "other";
}

// The tree as a plug-in walks it: for each entry its sibling first, then its contents.
void read_tree(AIArtHandle first, std::string& out) {
    for (AIArtHandle at = first; at;) {
        AIArtHandle next = nullptr;
        g_art->GetArtSibling(at, &next);
        int16_t type = 0;
        g_art->GetArtType(at, &type);
        out += type_name(type);
        if (type == kPathArt) {
            int16_t n = 0;
            g_path->GetPathSegmentCount(at, &n);
            AIPathSegment s{};
            if (n > 0) g_path->GetPathSegments(at, 0, 1, &s);
            out += "(" + std::to_string(n) + " at " + std::to_string(s.h >> 16) + "," + std::to_string(s.v >> 16) + ")";
        }
        if (type == kGroupArt || type == kCompoundPathArt) {
            AIArtHandle child = nullptr;
            g_art->GetArtFirstChild(at, &child);
            out += "[";
            if (type == kCompoundPathArt) {
                // The path itself, then its holes as its siblings.
                out += "path";
                for (AIArtHandle hole = nullptr; g_art->GetArtSibling(child, &hole) == kNoErr && hole; child = hole)
                    out += " hole";
            } else {
                read_tree(child, out);
            }
            out += "]";
        }
        if (next) out += " ";
        at = next;
    }
}

AIErr build() {
    AIArtHandle group = nullptr, square_path = nullptr, compound = nullptr, outer = nullptr, hole = nullptr;
    if (AIErr e = g_art->NewArt(kGroupArt, 0, nullptr, &group)) return e;
    if (AIErr e = g_art->NewArt(kPathArt, kPlaceInsideOnTop, group, &square_path)) return e;
    if (AIErr e = square(square_path, 40, 40, 120, 120)) return e;
    if (AIErr e = fill(square_path, 0, 1, 1)) return e;  // red
    if (AIErr e = g_art->NewArt(kCompoundPathArt, 0, nullptr, &compound)) return e;
    if (AIErr e = g_art->NewArt(kPathArt, kPlaceInsideOnTop, compound, &outer)) return e;
    if (AIErr e = square(outer, 160, 40, 260, 140)) return e;
    if (AIErr e = g_art->NewArt(kPathArt, kPlaceInsideOnTop, compound, &hole)) return e;
    if (AIErr e = square(hole, 190, 70, 230, 110, true)) return e;
    if (AIErr e = fill(outer, 1, 1, 0)) return e;  // blue
    // The group goes behind the compound path, which was made after it.
    if (AIErr e = g_art->ReorderArt(compound, kPlaceAbove, group)) return e;
    if (AIErr e = g_art->ReorderArt(group, kPlaceAbove, compound)) return e;
    AIArtHandle root = nullptr, first = nullptr;
    g_art->GetFirstArtOfLayer(nullptr, &root);
    g_art->GetArtFirstChild(root, &first);
    std::string tree;
    read_tree(first, tree);
    note("read back: " + tree);
    AIFixedRect b{};
    g_art->GetArtBounds(square_path, &b);
    note("the red square's bounds: " + std::to_string(b.left >> 16) + "," + std::to_string(b.top >> 16) + "," +
         std::to_string(b.right >> 16) + "," + std::to_string(b.bottom >> 16));
    void* handle = nullptr;
    int32_t count = 0;
    g_matching->GetMatchingArt(nullptr, 0, &handle, &count);
    note("matching art lists " + std::to_string(count) + " paths");
    if (handle) DisposeHandle(static_cast<Handle>(handle));
    uint32_t paper = 0;
    if (g_picture && g_picture->GetPaperColor(&paper) == kNoErr) note("the paper is " + std::to_string(paper & 0xFFFFFF));
    if (!g_layers || !g_groups) return kNoErr;
    // The document's layers front first, by title, and the layer that holds the square.
    auto title = [](AILayerHandle l) {
        unsigned char t[256] = {};
        g_layers->GetLayerTitle(l, t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    int32_t layer_count = 0;
    g_layers->CountLayers(&layer_count);
    std::string titles;
    AILayerHandle layer = nullptr;
    for (g_layers->GetFirstLayer(&layer); layer; g_layers->GetNextLayer(layer, &layer))
        titles += (titles.empty() ? "" : ", ") + title(layer);
    AILayerHandle holder = nullptr;
    g_art->GetLayerOfArt(square_path, &holder);
    note(std::to_string(layer_count) + " layers: " + titles + "; the square is in " +
         title(holder));
    g_groups->SetGroupClipped(group, 1);
    g_path->SetPathGuide(square_path, 1);
    g_art->SetArtCenterPointVisible(compound, 1);
    uint8_t clipped = 0, guide = 0, centre = 0;
    g_groups->GetGroupClipped(group, &clipped);
    g_path->GetPathGuide(square_path, &guide);
    g_art->GetArtCenterPointVisible(compound, &centre);
    note("clipped " + std::to_string(clipped) + ", guide " + std::to_string(guide) +
         ", centre shown " + std::to_string(centre));
    return kNoErr;
}

AIErr art_main(const char* selector, void* message) {
    const std::string s = selector;
    auto* head = static_cast<AIPluginMessage*>(message);
    if (s == "AI Startup Plug-in") {
        note(s);
        const void* suite = nullptr;
        if (head->basic->AcquireSuite("AI File Format Suite", 4, &suite) != kNoErr || !suite) return kNoErr;
        const AIPlatformAddFileFormatData data{uint32_t(ai_code("EPSF"))};
        return static_cast<const AIFileFormatSuite*>(suite)->AddFileFormat(head, L"Test Shapes", &data,
                                                                            kFileFormatRead, nullptr);
    }
    if (s == ai_selector::kGoFileFormat) {
        note(s);
        const void* suite = nullptr;
        if (head->basic->AcquireSuite("AI Art Suite", 2, &suite) != kNoErr) return kNoErr;
        g_art = static_cast<const AIArtSuite*>(suite);
        if (head->basic->AcquireSuite("AI Path Suite", 2, &suite) != kNoErr) return kNoErr;
        g_path = static_cast<const AIPathSuite*>(suite);
        if (head->basic->AcquireSuite("AI Path Style Suite", 2, &suite) != kNoErr) return kNoErr;
        g_style = static_cast<const AIPathStyleSuite*>(suite);
        if (head->basic->AcquireSuite("AI Matching Art Suite", 2, &suite) != kNoErr) return kNoErr;
        g_matching = static_cast<const AIMatchingArtSuite*>(suite);
        if (head->basic->AcquireSuite("ZVT Picture Suite", 2, &suite) == kNoErr)
            g_picture = static_cast<const ZVTPictureSuite*>(suite);
        if (head->basic->AcquireSuite("AI Layer Suite", 4, &suite) == kNoErr)
            g_layers = static_cast<const AILayerSuite*>(suite);
        if (head->basic->AcquireSuite("AI Group Suite", 2, &suite) == kNoErr)
            g_groups = static_cast<const AIGroupSuite*>(suite);
        const AIErr e = build();
        note("built: " + std::to_string(e));
        return e;
    }
    note(s);
    return kNoErr;
}

AI_Integrated_Plugin registration(art_main);

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* test_art_log() { return g_log.c_str(); }
