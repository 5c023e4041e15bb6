#include "tests/checks/MosaicCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

enum { kNew, kTiles, kSave, kClose, kReopen, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "three mosaic tiles went into the document",
    "File > Save As saved the document with its tiles",
    "File > Close closed it",
    "File > Open brought the tiles back",
};

struct Check : CheckProgress {
    std::string saved, laid;
};
Check* gCheck = nullptr;

void pick(const std::string& item) { check_pick(*gCheck, "mosaic", "File", item); }

// A tile of whole-pixel points; its outset the points widened by a pixel.
bool lay(canvas* doc, std::vector<std::pair<int, int>> pts, UInt32 colour, const SInt32 values[kMosaicValueCount]) {
    mosaic_tile* t = alloc_mosaic_tile();
    if (!t) return false;
    t->colour = colour;
    t->attributes = SInt16(assign_mosaic_attributes_index(doc, values));
    t->outline = alloc_tile_boundary(short(pts.size()));
    if (t->outline) {
        for (size_t k = 0; k < pts.size(); ++k) tb_points(t->outline)[k] = {pts[k].first << 16, pts[k].second << 16};
        tb_points(t->outline)[pts.size()] = tb_points(t->outline)[0];
        tile_boundary_bounds(t->outline);
        t->outset = widen_tile_boundary(t->outline, 1 << 16);
        if (t->outset) tile_boundary_bounds(t->outset);
    }
    insqueue(doc->mosaic_tiles.previous, &t->link);
    return t->outline && t->outset;
}

// The tiles as text: colour, settings index and first setting, outline and outset points.
std::string describe(canvas* doc) {
    if (!doc || !doc->mosaic_tiles.next) return "none";
    std::string out = std::to_string(get_tile_count(doc)) + " tiles:";
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next) {
        const auto* t = reinterpret_cast<const mosaic_tile*>(q);
        char line[96];
        const mosaic_attributes* a = get_mosaic_attributes(t->attributes);
        std::snprintf(line, sizeof line, " #%06X settings %d (width %d)", unsigned(t->colour), t->attributes,
                      a ? int(a->values[0] >> 16) : -1);
        out += line;
        for (const tile_boundary* o : {t->outline, t->outset}) {
            out += o ? " [" + std::to_string(o->count) : std::string(" [none");
            for (long k = 0; o && k < o->count; ++k)
                out += " " + std::to_string(tb_points(o)[k].x >> 16) + "," + std::to_string(tb_points(o)[k].y >> 16);
            out += "]";
        }
        out += ";";
    }
    return out;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("New..."); break;
        case kTiles: {
            const SInt32 fine[kMosaicValueCount] = {10 << 16, 8 << 16, 0x8000, 2 << 16, 0x4000, 0x1000, 0x1000, 0x5000};
            const SInt32 broad[kMosaicValueCount] = {24 << 16, 16 << 16, 0x8000, 3 << 16, 0x4000, 0x1000, 0x1000, 0x5000};
            bool ok = lay(doc, {{20, 20}, {60, 20}, {60, 50}, {20, 50}}, 0x00C03020, fine);
            ok = lay(doc, {{80, 30}, {120, 30}, {100, 70}}, 0x002060C0, broad) && ok;
            ok = lay(doc, {{140, 40}, {170, 40}, {180, 60}, {170, 80}, {140, 80}, {130, 60}}, 0x0040A040, fine) && ok;
            if (!ok) check_fail(*gCheck, "mosaic", "no memory for the tiles");
            doc->changed = true;
            gCheck->laid = describe(doc);
            break;
        }
        case kSave:
            gCheck->saved = gCheck->folder + "/tiled.rif";
            std::remove(gCheck->saved.c_str());
            pick("Save As...");
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("Close"); break;
        case kReopen:
            pick("Open...");
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kTiles:
            check_say("  the document's mosaic: " + gCheck->laid);
            need(doc && get_tile_count(doc) == 3, "three tiles");
            need(doc && countqueue(&doc->mosaic_attributes) == 2, "two attribute records");
            break;
        case kSave: {
            std::FILE* f = std::fopen(gCheck->saved.c_str(), "rb");
            need(f != nullptr, "the saved file");
            if (f) std::fclose(f);
            break;
        }
        case kClose: need(check_document() == nullptr, "the document closed"); break;
        case kReopen: {
            const std::string back = describe(doc);
            check_say("  the reopened document's mosaic: " + back);
            need(back == gCheck->laid, "the same tiles, settings and outlines");
            need(doc && doc->xd.valid(), "the coverage plane made for the tiles");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "mosaic"); }

const CheckSteps kSteps{"mosaic", kSaid, kStepCount, run, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mosaic_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool mosaic_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
