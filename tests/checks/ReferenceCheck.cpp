#include "tests/checks/ReferenceCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/PixelLoading.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/Pyramid.h"
#include "editing/transform/ReferenceLayers.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"

namespace {

enum {
    kNew,
    kNewLayer,
    kStroke,
    kCreate,
    kOpenEdit,
    kUndo,
    kCreateAgain,
    kCommit,
    kOpenEditAgain,
    kUndoCommit,
    kPlace,
    kStepCount
};

const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > New Layer made an image layer",
    "Basics > Felt Subtractive painted a stroke into it",
    "Layers > Create Reference made it a reference layer with the pixels of a direct render",
    "the Edit menu was opened",
    "Edit > Undo gave the image layer back",
    "Layers > Create Reference made it a reference layer again",
    "Layers > Convert to Default Layer committed it, rendered interpolated",
    "the Edit menu was opened",
    "Edit > Undo brought the reference layer back",
    "File > Place with the pyramid box placed a picture at 25 % rendered from a halved level",
};

// The picture placed: 800 × 600 of 64-pixel squares, so that each square shows flat however
// the window scales it.
constexpr int kPlacedWidth = 800, kPlacedHeight = 600, kSquare = 64;
UInt32 square_colour(int x, int y) {
    const UInt32 i = UInt32(x / kSquare + 13 * (y / kSquare));
    return ((i * 37u) & 0xFF) << 16 | ((i * 91u + 40) & 0xFF) << 8 | ((i * 53u + 90) & 0xFF);
}

struct Check : CheckProgress {
    layer* painted = nullptr;
    std::vector<UInt32> painted_pixels;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "reference", why); }
void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "reference", title, item);
}

layer* current_layer(canvas* doc) {
    return doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
}

// A layer's pixels over the whole document, clear outside its bounds; with bounds, its own
// rectangle alone.
std::vector<UInt32> pixels_of(layer* l, canvas* doc = nullptr) {
    std::vector<UInt32> out;
    if (!l || !l->pd.valid()) return out;
    const Rect b = doc ? Rect{0, 0, doc->height, doc->width} : l->bounds;
    const int w = b.right - b.left;
    if (w <= 0) return out;
    out.assign(size_t(w) * size_t(b.bottom - b.top), 0xFF000000u);
    const short left = std::max(b.left, l->bounds.left), right = std::min(b.right, l->bounds.right);
    for (short y = std::max(b.top, l->bounds.top); y < std::min(b.bottom, l->bounds.bottom); ++y)
        if (right > left)
            RIP_pb_get(l->pd, short(y - l->origin_v), short(left - l->origin_h), short(right - left),
                       out.data() + size_t(y - b.top) * size_t(w) + size_t(left - b.left));
    return out;
}

bool same_bounds(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b, int tolerance) {
    if (a.size() != b.size()) return a.size() + b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += !check_near(a[i], b[i], tolerance) || ((a[i] >> 24) != (b[i] >> 24) && tolerance == 0);
    return n;
}

bool has_reference(canvas* doc) {
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        if (auto* l = dynamic_cast<layer*>(cruiser::FromLink(q)); l && l->ref_kind != 0) return true;
    return false;
}

// The layer rendered straight from picture through t, as a layer of its own that is not in the
// stack; its pixels, then it goes.
std::vector<UInt32> direct_render(picture* source, const ref_trans& t, short quality, Rect* bounds) {
    layer* d = create_reference(source, nullptr, t, false, false);
    if (!d) return {};
    ref_render_quality(*d) = quality;
    render_reference(d);
    if (bounds) *bounds = d->bounds;
    std::vector<UInt32> out = pixels_of(d);
    dispose_cruiser(d);
    return out;
}

// Where the grab shows the document as it is composited, at the picture points given.
std::string screen_differs(canvas* doc, const std::string& png, const std::vector<Point>& at) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return "no screen grab";
    WritePixelsPNG(screen, png);
    for (const Point& p : at) {
        const UInt32 want = load_pixel_composited(doc, p.h, p.v) & 0xFFFFFF;
        const UInt32 shown = check_shown_pixel(screen, doc, p.h, p.v, 0xFF000000u);
        if (shown == 0xFF000000u || !check_near(shown, want, 6))
            return "the screen at (" + std::to_string(p.h) + ", " + std::to_string(p.v) + ") shows " +
                   check_hex(shown) + " for " + check_hex(want);
    }
    return "";
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kNewLayer: pick("Layers", "New Layer"); break;
        case kStroke:
            set_tool(1);
            check_choose(*gCheck, "reference", "Basics", "Felt Subtractive");
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), check_row(doc, 0.5));
            break;
        case kCreate:
        case kCreateAgain:
            if (layer* l = current_layer(doc)) {
                gCheck->painted = l;
                gCheck->painted_pixels = pixels_of(l, doc);
            }
            pick("Layers", "Create Reference");
            break;
        case kCommit: pick("Layers", "Convert to Default Layer"); break;
        case kOpenEdit:
        case kOpenEditAgain: pick("Edit", ""); break;
        case kUndo:
        case kUndoCommit: pick("Edit", check_undo_item()); break;
        case kPlace: {
            ScreenPixels picture;
            picture.width = kPlacedWidth;
            picture.height = kPlacedHeight;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(square_colour(x, y));
            const std::string file = gCheck->folder + "/squares.png";
            if (!WritePixelsPNG(picture, file)) return fail("no picture file could be written");
            pick("File", "Place");
            gCheck->answers->OpenFiles({file});
            // 25 % across and down, then the pyramid box, then OK.
            gCheck->answers->Then(TypedAnswer({{kPlaceHScale, "25"}, {kPlaceVScale, "25"}}, kPlaceOK,
                                              {kPlaceHScale, kPlaceVScale, kPlacePyramid}));
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (!doc) return "a document";
    layer* c = current_layer(doc);
    switch (step) {
        case kNew: break;
        case kNewLayer: need(c && c->ref_kind == 0, "an image layer"); break;
        case kStroke: {
            const std::vector<UInt32> p = pixels_of(c);
            size_t painted = 0;
            for (UInt32 v : p) painted += (v >> 24) < 128;
            need(painted > 0, "paint in the layer");
            break;
        }
        case kCreate:
        case kCreateAgain: {
            need(c && c->ref_kind == kRefPicture && c->ref_picture == gCheck->painted,
                 "a reference layer over the painted layer");
            if (!c || c->ref_kind != kRefPicture) break;
            Rect direct_bounds{0, 0, 0, 0};
            const std::vector<UInt32> direct =
                direct_render(c->ref_picture, c->ref_transform, kRenderNearest, &direct_bounds);
            const size_t off_direct = differing(pixels_of(c), direct, 0);
            const size_t off_painted = differing(pixels_of(c, doc), gCheck->painted_pixels, 0);
            check_say("  the reference layer differs from a direct render in " + std::to_string(off_direct) +
                      " pixels and from the painted layer in " + std::to_string(off_painted));
            need(same_bounds(direct_bounds, c->bounds) && off_direct == 0, "the direct render's pixels");
            need(off_painted == 0, "the painted layer's pixels");
            need(c->mask == nullptr || gCheck->painted->mask == nullptr, "one owner of the layer mask");
            if (step == kCreate) {
                const std::string screen =
                    screen_differs(doc, png, {Point{short(check_row(doc, 0.5)), short(check_column(doc, 0.5))},
                                              Point{short(check_row(doc, 0.2)), short(check_column(doc, 0.5))}});
                need(screen.empty(), screen.empty() ? "" : screen);
            }
            break;
        }
        case kUndo:
            need(c == gCheck->painted && c && c->ref_kind == 0 && !has_reference(doc),
                 "the painted image layer and no reference layer");
            need(differing(pixels_of(c, doc), gCheck->painted_pixels, 0) == 0, "its pixels as painted");
            break;
        case kCommit: {
            check_say("  the current layer is of kind " + std::to_string(c ? c->kind : -1) + ", reference kind " +
                      std::to_string(c ? c->ref_kind : -1) + (c == gCheck->painted ? ", the painted layer" : "") +
                      (has_reference(doc) ? "; a reference layer is in the stack" : ""));
            need(c && c->ref_kind == 0 && c != gCheck->painted && !has_reference(doc),
                 "an ordinary image layer in the reference layer's place");
            // At the identity, interpolated sampling reads pixel centres: the painted pixels,
            // the last column and row blended by 1/65536 of a pixel.
            const size_t off = differing(pixels_of(c, doc), gCheck->painted_pixels, 2);
            check_say("  the committed layer differs from the painted one in " + std::to_string(off) +
                      " pixels by more than 2");
            need(off == 0, "the painted pixels");
            break;
        }
        case kUndoCommit:
            need(c && c->ref_kind == kRefPicture && c->ref_picture == gCheck->painted,
                 "the reference layer back");
            break;
        case kPlace: {
            need(c && c->ref_kind == kRefPyramid && c->ref_pyramid, "a reference layer over a pyramid");
            if (!c || !c->ref_pyramid) break;
            pyramid* p = c->ref_pyramid;
            ref_trans working = c->ref_transform;
            const int level = pyramid_level_for(*p, working);
            char line[200];
            std::snprintf(line, sizeof line, "  the pyramid has %d levels; the layer %d x %d renders from level %d (%d x %d)",
                          p->level_count, c->bounds.right - c->bounds.left, c->bounds.bottom - c->bounds.top, level,
                          p->levels[level] ? p->levels[level]->width : 0, p->levels[level] ? p->levels[level]->height : 0);
            check_say(line);
            need(p->level_count == 4 && level == 1, "four levels, the second one rendered");
            Rect direct_bounds{0, 0, 0, 0};
            const std::vector<UInt32> direct =
                direct_render(p->levels[level], working, ref_render_quality(*c), &direct_bounds);
            const size_t off = differing(pixels_of(c), direct, 0);
            check_say("  the placed layer differs from a direct render of level " + std::to_string(level) + " in " +
                      std::to_string(off) + " pixels");
            need(same_bounds(direct_bounds, c->bounds) && off == 0, "the level's direct render");
            // The middle of a square of the picture, on the screen.
            const short cx = short(c->bounds.left + 8 + 16 * 3), cy = short(c->bounds.top + 8 + 16 * 2);
            const std::string screen = screen_differs(doc, png, {Point{cy, cx}, Point{short(cy + 16), short(cx + 32)}});
            need(screen.empty(), screen.empty() ? "" : screen);
            const UInt32 shown = load_pixel_composited(doc, cx, cy);
            need(check_near(shown, square_colour(4 * (cx - c->bounds.left), 4 * (cy - c->bounds.top)), 2),
                 "the picture's square at " + std::to_string(cx) + ", " + std::to_string(cy));
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "reference"); }

const CheckSteps kSteps{"reference", kSaid, kStepCount, run, unseen, finish, -1};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_reference_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool reference_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
