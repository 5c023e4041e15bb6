/*
 * Takes reference layers and a rectangle shape through making, changing, undoing and replaying,
 * and checks transforms, pixels and the screen after each step. run injects the menu picks, keys
 * and drags of a step; unseen then reads the document and a screen grab and returns what was
 * missing. Earlier steps leave baselines in the shared Check: the painted pixels, the placed
 * transform and handles, the outlines. Later undo, redo and replay steps compare against them, so
 * steps cannot be reordered or dropped alone. Handle and shape coordinates are 16.16 fixed point.
 */
#include "tests/checks/ReferenceCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PixelLoading.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/Pyramid.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/SetTransformDialog.h"
#include "editing/transform/TransformScripts.h"
#include "fileio/native/NativeDocument.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The order is the order of play. Each undo or redo is preceded by a step of its own that only
// opens the Edit menu. kScale, kRotate, kSkew and kSetTransform each start from the placed
// transform, because the undo between them restores it.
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
    kHandles,
    kScale,
    kOpenEditScale,
    kUndoScale,
    kRotate,
    kOpenEditRotate,
    kUndoRotate,
    kSkew,
    kOpenEditSkew,
    kUndoSkew,
    kSetTransform,
    kOpenEditSet,
    kUndoSet,
    kShapeTool,
    kShapeDraw,
    kShapeAdjuster,
    kShapeScale,
    kOpenEditShapeScale,
    kUndoShapeScale,
    kOpenEditRedoScale,
    kRedoShapeScale,
    kShapeRotate,
    kOpenEditShapeRotate,
    kUndoShapeRotate,
    kOpenEditRedoRotate,
    kRedoShapeRotate,
    kReplay,
    kPlaceNative,
    kStepCount
};

// One sentence for each step, in the enum's order; the array's size does not catch a missing last
// entry, which would be a null pointer.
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
    "the layer adjuster shows the placed layer's eight handles",
    "a drag of the bottom-right handle scaled the layer about the top-left one",
    "the Edit menu was opened",
    "Edit > Undo gave the placed transform back",
    "a Command-drag of the top-right handle rotated the layer by 30 degrees about its centre",
    "the Edit menu was opened",
    "Edit > Undo gave the placed transform back",
    "a Command-drag of the right handle skewed the layer by its right edge",
    "the Edit menu was opened",
    "Edit > Undo gave the placed transform back",
    "Layers > Set Transform with an angle of 30 turned the layer about its source's centre",
    "the Edit menu was opened",
    "Edit > Undo gave the placed transform back",
    "the rectangle shape tool's key made it the current tool",
    "a drag drew a rectangle shape beside the placed layer",
    "the layer adjuster's key made it current and it shows the rectangle's eight handles",
    "a drag of the rectangle's bottom-right handle scaled it about the top-left one",
    "the Edit menu was opened",
    "Edit > Undo gave the drawn rectangle back",
    "the Edit menu was opened",
    "Edit > Redo scaled it again",
    "a Ctrl-drag of the rectangle's top-right handle turned it by 30 degrees about its middle",
    "the Edit menu was opened",
    "Edit > Undo gave the scaled rectangle back",
    "the Edit menu was opened",
    "Edit > Redo turned it again",
    "the recording of the placing, the transforms and the shape's making, scaling and turning "
    "played back to the same transforms and outlines",
    "File > Place placed a native document, its layer flattened onto its canvas",
};

// The picture placed: 800 × 600 of 64-pixel squares, so that each square shows flat however
// the window scales it.
constexpr int kPlacedWidth = 800, kPlacedHeight = 600, kSquare = 64;
UInt32 square_colour(int x, int y) {
    // The picture is 13 squares wide, the last one cut, so 13 per row gives every square its own
    // number. At (130, 70) the square is column 2, row 1: i = 15, red 555 & 255 = 43, green 1405 &
    // 255 = 125, blue 885 & 255 = 117, so 0x2B7D75. Red alone already differs between all 130
    // squares, so a picture shifted by a square shows.
    const UInt32 i = UInt32(x / kSquare + 13 * (y / kSquare));
    return ((i * 37u) & 0xFF) << 16 | ((i * 91u + 40) & 0xFF) << 8 | ((i * 53u + 90) & 0xFF);
}

// The native document placed: its canvas red on the left and blue on the right, with a green
// layer over its top-left corner.
constexpr short kNativeWidth = 120, kNativeHeight = 60;
constexpr UInt32 kNativeLeft = 0xCC2020, kNativeRight = 0x2040CC, kNativeLayer = 0x20B040;
// Makes a small document, writes it to path and disposes of it again, whether or not the writing
// worked. False means no document could be made or the file is not whole.
bool write_native_document(const std::string& path) {
    canvas* doc =
        make_picture(kNativeHeight, kNativeWidth, TKVStringUTF8(path.c_str()), 0xFFFFFFFF, false);
    if (!doc) return false;
    // The colours change only across, so one row is built and written to all lines: columns 0 to
    // 59 are the left colour, 60 to 119 the right one.
    std::vector<UInt32> row(kNativeWidth);
    for (short x = 0; x < kNativeWidth; ++x)
        row[size_t(x)] = 0xFF000000u | (x < kNativeWidth / 2 ? kNativeLeft : kNativeRight);
    for (short y = 0; y < kNativeHeight; ++y) RIP_pb_put(doc->pd, y, 0, kNativeWidth, row.data());
    const Rect corner{0, 0, 12, 12};
    // If the layer cannot be made the document is still written; the placing step then misses the
    // layer's colour in the corner.
    if (layer* l = make_floating_picture(doc, &corner, 0xFF000000u | kNativeLayer)) {
        l->bounds = corner;
        // The origin is the document position of the pixel data's first column, so document column
        // x is read at x - origin_h, as pixels_of does. With the corner at 0 and data_left at 2,
        // the origin is -2 and document column 0 is data column 2.
        l->origin_h = short(corner.left - l->data_left);
        l->origin_v = short(corner.top - l->data_top);
        doc->AppendChild(l);
    }
    std::ofstream out(path, std::ios::binary);
    // Both are asked: the writer's own result, and the stream, which would tell of a write that
    // failed underneath.
    const bool ok = write_RIFF(&out, doc, true, false) == 0 && out.good();
    dispose_picture(doc);
    return ok;
}

// Baselines and results shared by run and unseen across the steps. Most are filled in one step and
// read several steps later, so a step that leaves one empty shows up as a failure further on.
struct Check : CheckProgress {
    // The image layer turned into a reference, kept as a bare pointer. Later steps compare it by
    // identity: the reference must hold this very layer and undo must bring this very layer back.
    layer* painted = nullptr;
    // Taken over the whole document and not over the layer's bounds, so that a layer with other
    // bounds can still be compared with it.
    std::vector<UInt32> painted_pixels;
    // The transform the Place command gave, which each of the four undos must restore and which
    // the replay's first token must give again.
    ref_trans placed{};
    CheckRecording recording;
    std::vector<ref_trans> made, replayed;  // by the drags and the dialog, and by their replay
    long handles[8][2] = {};  // the placed layer's handles, 16.16 picture points
    // The rectangle's anchors as drawn, scaled and turned, and after each of their tokens played.
    std::vector<std::vector<BPoint>> outlines, replayed_outlines;
    // The undo of the scaling must give exactly these points, and the scaling is measured from
    // them.
    std::vector<BPoint> drawn;  // the drawn rectangle's anchors, before any change
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "reference", why); }
void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "reference", title, item);
}

// Null when nothing is current or when the current object is a shape, so callers can use one test
// for both.
layer* current_layer(canvas* doc) {
    return doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
}

// A layer's pixels over the whole document, clear outside its bounds; with bounds, its own
// rectangle alone.
std::vector<UInt32> pixels_of(layer* l, canvas* doc = nullptr) {
    std::vector<UInt32> out;
    if (!l || !l->pd.valid()) return out;
    // Given a document the result covers its whole area, otherwise the layer's own bounds. The two
    // forms have different sizes and cannot be compared with each other.
    const Rect b = doc ? Rect{0, 0, doc->height, doc->width} : l->bounds;
    const int w = b.right - b.left;
    if (w <= 0) return out;
    // The high byte 0xFF with no colour stands for clear in a layer; the stroke step counts high
    // bytes below 128 as paint.
    out.assign(size_t(w) * size_t(b.bottom - b.top), 0xFF000000u);
    // Only the overlap of the layer and the wanted area is copied. For a layer from -10 to 50 and
    // a document 200 wide, left is 0 and right is 50, and with origin_h at -10 the copy starts at
    // data column 10. Without an overlap the area stays clear.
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

// Counts the pixels that differ. At tolerance 0 the high byte must match too; above 0 it is not
// compared here, only what check_near compares.
size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b, int tolerance) {
    // Buffers of different sizes cannot be matched pixel for pixel, so the sum of the sizes is
    // returned: a number that cannot be taken for zero differences.
    if (a.size() != b.size()) return a.size() + b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += !check_near(a[i], b[i], tolerance) || ((a[i] >> 24) != (b[i] >> 24) && tolerance == 0);
    return n;
}

bool has_reference(canvas* doc) {
    // The children form a ring with doc->children as its head, so the walk ends when it is back
    // there. Shapes in the ring fail the cast and are passed over.
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        if (auto* l = dynamic_cast<layer*>(cruiser::FromLink(q)); l && l->ref_kind != 0) return true;
    return false;
}

// The layer rendered straight from picture through t, as a layer of its own that is not in the
// stack; its pixels, then it goes.
std::vector<UInt32> direct_render(picture* source, const ref_trans& t, short quality, Rect* bounds) {
    // The layer is not put into any stack, so this function has to dispose of it. When it cannot
    // be made the result is empty and bounds is left as the caller set it.
    layer* d = create_reference(source, nullptr, t, false, false);
    if (!d) return {};
    // The quality must be set before rendering. The bounds and pixels are read after it and before
    // the layer goes.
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
    // Returns an empty string when every point agrees, otherwise words for the first point that
    // does not. The grab is saved before the comparison, so the picture is there to look at after
    // a failure.
    if (!GrabScreen(&screen)) return "no screen grab";
    WritePixelsPNG(screen, png);
    for (const Point& p : at) {
        // The wanted colour is what the document composites now, not a fixed value: this tells
        // whether the window was repainted, while other tests judge whether the composite itself
        // is right.
        const UInt32 want = load_pixel_composited(doc, p.h, p.v) & 0xFFFFFF;
        const UInt32 shown = check_shown_pixel(screen, doc, p.h, p.v, 0xFF000000u);
        // 0xFF000000 is passed in as the answer for a point without a shown pixel and counts as a
        // failure. The margin of 6 leaves room for small colour shifts on the way to the screen.
        if (shown == 0xFF000000u || !check_near(shown, want, 6))
            return "the screen at (" + std::to_string(p.h) + ", " + std::to_string(p.v) + ") shows " +
                   check_hex(shown) + " for " + check_hex(want);
    }
    return "";
}

// A drag of the layer adjuster from picture point a to b through steps, the modifiers held.
void drag(canvas* doc, long ax, long ay, long bx, long by, UInt32 modifiers, int steps = 8) {
    // Press, moves and release are all injected before this returns, so what the drag did is for
    // unseen to judge.
    const Point a = check_global_point(doc, int(ax), int(ay));
    InjectMouse(kEventMouseDown, a.h, a.v, modifiers);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: 60 pixels
        // in 8 steps go 7, 15, 22 and so on to 60. Dividing first would give 8 × 7 = 56.
        const Point p = check_global_point(doc, int(ax + (bx - ax) * i / steps), int(ay + (by - ay) * i / steps));
        InjectMouse(kEventMouseDragged, p.h, p.v, modifiers);
    }
    const Point b = check_global_point(doc, int(bx), int(by));
    InjectMouse(kEventMouseUp, b.h, b.v, modifiers);
}

// Rounds down, also below zero: 1.5 (0x18000) gives 1 and -0.5 gives -1.
long whole(long fixed) { return fixed >> 16; }

// The rotation's drag: the handle at (hx, hy) carried round (cx, cy) by 30 degrees, in steps, as
// a hand would.
void rotate_drag(canvas* doc, double cx, double cy, double hx, double hy) {
    // The radius and the starting angle are taken from the handle itself, so the pointer stays on
    // the handle's circle and the drag is a pure turn. With y running down, a growing angle turns
    // clockwise on the screen.
    const double r = std::hypot(hx - cx, hy - cy), a0 = std::atan2(hy - cy, hx - cx);
    const Point a = check_global_point(doc, int(hx), int(hy));
    InjectMouse(kEventMouseDown, a.h, a.v, cmdKey);
    Point p = a;
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 3 degrees each, up to 30.
        const double a1 = a0 + M_PI / 6 * i / 10;
        // Rounding to whole pixels puts the pointer slightly off the ideal angle, more so on a
        // small radius; the turn tests therefore allow 1.5 degrees.
        p = check_global_point(doc, int(std::lround(cx + r * std::cos(a1))), int(std::lround(cy + r * std::sin(a1))));
        InjectMouse(kEventMouseDragged, p.h, p.v, cmdKey);
    }
    // Released at the last dragged point, so the release adds no movement of its own.
    InjectMouse(kEventMouseUp, p.h, p.v, cmdKey);
}

// Turns about the middle of the layer's bounds, starting from the top-right handle as stored in
// kHandles. The stored position still holds here because the undo of the scaling has put the
// placed transform back. The added 0.5 aims at the middle of the handle's pixel.
void rotate_drag(canvas* doc, layer* l) {
    rotate_drag(doc, (l->bounds.left + l->bounds.right) / 2.0, (l->bounds.top + l->bounds.bottom) / 2.0,
                whole(gCheck->handles[kHandleTopRight][0]) + 0.5, whole(gCheck->handles[kHandleTopRight][1]) + 0.5);
}

// The static cast is only good because the kind is tested first; anything else that is current
// gives null.
shape* current_shape(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserShape ? static_cast<shape*>(c) : nullptr;
}

// Only the anchors are gathered, in the shape's own order, not the curve's control points. A
// missing shape or one without points gives an empty list.
std::vector<BPoint> anchors_of(shape* s) {
    std::vector<BPoint> out;
    if (!s || !shape_points(s)) return out;
    for (short i = 0; i < s->count; ++i) out.push_back(shape_points(s)[i].anchor);
    return out;
}

// Exact on purpose: undo, redo and replay must give back the same fixed-point values, not merely
// ones that round to the same pixel.
bool same_points(const std::vector<BPoint>& a, const std::vector<BPoint>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](BPoint p, BPoint q) { return p.x == q.x && p.y == q.y; });
}

// The drawn rectangle: right of and below the middle of the document, clear of the placed layer.
Rect shape_frame(canvas* doc) {
    // The fractions are of the document's height and width, in the order top, left, bottom, right.
    // The drawing step and its test both call this, so they agree on the frame.
    return Rect{short(check_row(doc, 0.62)), short(check_column(doc, 0.66)), short(check_row(doc, 0.8)),
                short(check_column(doc, 0.84))};
}

// The middle of the shape's bounds and the 16.16 corner of its handle, in picture pixels.
void shape_middle(shape* s, double& cx, double& cy) {
    // One operand is made a double before adding, so the sum of two 16.16 values cannot overflow.
    // Edges at 100 and 200 are 6553600 and 13107200, which give 150.
    cx = (s->fixed_bounds.min_x + double(s->fixed_bounds.max_x)) / 2 / 65536.0;
    cy = (s->fixed_bounds.min_y + double(s->fixed_bounds.max_y)) / 2 / 65536.0;
}

// The handle's point now, whole picture pixels.
Point handle_now(layer* l, short code) {
    long pts[8][2];
    if (!l || !reference_handle_points(*l, pts)) return Point{0, 0};
    // The handle table holds x first, a Point v first, hence the swapped indices. Without a layer
    // or handles the answer is (0, 0), which then fails the position tests.
    return Point{short(whole(pts[code][1])), short(whole(pts[code][0]))};
}

bool same_transform(const ref_trans& a, const ref_trans& b) {
    // All twelve values must be equal to the bit.
    return std::equal(a.v, a.v + 12, b.v);
}

// Where the grab shows the handles: each square's middle the composited colour inverted, or, where
// a shape's outline or anchor mark runs through the middle, one of the square's corners.
std::string handles_unseen(canvas* doc, const std::string& png, const long (&handles)[8][2]) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return "no screen grab";
    WritePixelsPNG(screen, png);
    std::string out;
    // The middle is tried first, then the four corners 3 pixels out. The handle counts as seen at
    // the first spot that fits.
    static const int kAt[5][2] = {{0, 0}, {-3, -3}, {3, -3}, {-3, 3}, {3, 3}};
    for (int i = 0; i < 8; ++i) {
        const int x = int(whole(handles[i][0])), y = int(whole(handles[i][1]));
        UInt32 under = 0, shown = 0;
        bool seen = false;
        for (const auto& d : kAt) {
            // The composite does not hold the handles, so it tells what lies under them. A handle
            // shows the inverse: over 0x2B7D75 the screen should show 0xD4828A, within 8 for each
            // channel.
            under = load_pixel_composited(doc, x + d[0], y + d[1]) & 0xFFFFFF;
            shown = check_shown_pixel(screen, doc, x + d[0], y + d[1], 0xFF000000u);
            if ((seen = shown != 0xFF000000u && check_near(shown, ~under & 0xFFFFFF, 8))) break;
        }
        if (!seen)
            out += (out.empty() ? "" : "; ") + std::string("handle ") + std::to_string(i) + " at (" + std::to_string(x) +
                   ", " + std::to_string(y) + ") shows " + check_hex(shown) + " over " + check_hex(under);
    }
    return out;
}

// The handle went by (dx, dy) from where the placed layer had it, and the top-left one stayed.
void moved(layer* l, short code, int dx, int dy, std::string& out) {
    // Compares where the handles are now with where kHandles stored them, both in whole pixels,
    // and allows 1 pixel for the cut fractions. The top-left handle is tested too, because a layer
    // merely shifted as a whole would also put the dragged handle under the pointer.
    const Point now = handle_now(l, code), tl = handle_now(l, kHandleTopLeft);
    const long* was = gCheck->handles[code];
    const long* o = gCheck->handles[kHandleTopLeft];
    char line[200];
    std::snprintf(line, sizeof line, "  handle %d went from (%ld, %ld) to (%d, %d); the top-left one is at (%d, %d)", code,
                  whole(was[0]), whole(was[1]), now.h, now.v, tl.h, tl.v);
    check_say(line);
    check_need(out, std::abs(now.h - (whole(was[0]) + dx)) <= 1 && std::abs(now.v - (whole(was[1]) + dy)) <= 1,
               "the dragged handle under the pointer");
    check_need(out, std::abs(tl.h - whole(o[0])) <= 1 && std::abs(tl.v - whole(o[1])) <= 1, "the top-left handle in place");
}

// Only starts each step's action. Menu picks come with the dialog answers queued behind them, and
// the results are read in unseen. Cases that cannot begin leave through fail.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kNewLayer: pick("Layers", "New Layer"); break;
        case kStroke:
            set_tool(1);
            check_choose(*gCheck, "reference", "Basics", "Felt Subtractive");
            // The stroke runs from 20 % to 80 % of the width at half the height; the screen test
            // after kCreate relies on that position.
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), check_row(doc, 0.5));
            break;
        case kCreate:
        case kCreateAgain:
            // The layer and its pixels have to be noted before the command, since afterwards the
            // reference layer is the current one. kCreateAgain notes them afresh after the undo.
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
            // The recording must run before the Place command, so that the placing is its first
            // replayed token and the later changes have a layer to act on.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) return fail("no recording could be started");
            pick("File", "Place");
            // The file chooser comes up before the Place dialog, and the answers are queued in
            // that order.
            gCheck->answers->OpenFiles({file});
            // 25 % across and down, then the pyramid box, then OK.
            gCheck->answers->Then(TypedAnswer({{kPlaceHScale, "25"}, {kPlaceVScale, "25"}}, kPlaceOK,
                                              {kPlaceHScale, kPlaceVScale, kPlacePyramid}));
            break;
        }
        case kPlaceNative: {
            if (!write_native_document(gCheck->folder + "/layered.rif"))
                return fail("no native document could be written");
            pick("File", "Place");
            gCheck->answers->OpenFiles({gCheck->folder + "/layered.rif"});
            gCheck->answers->Then(TypedAnswer({}, kPlaceOK));
            break;
        }
        // Injects nothing: it notes the handles and the transform while the layer is still as
        // placed. The scale, rotate and skew drags start from these handles, and the undo tests go
        // back to this transform.
        case kHandles: {
            layer* l = current_layer(doc);
            if (!l || !reference_handle_points(*l, gCheck->handles)) return fail("no placed reference layer");
            gCheck->placed = l->ref_transform;
            break;
        }
        case kScale: {
            // The placed layer is 200 × 150, a quarter of the picture, so moving its corner by 60
            // and 45 makes it 260 × 195: 1.3 times in both directions.
            const long* h = gCheck->handles[kHandleBottomRight];
            drag(doc, whole(h[0]), whole(h[1]), whole(h[0]) + 60, whole(h[1]) + 45, 0);
            break;
        }
        case kRotate:
            if (layer* l = current_layer(doc)) rotate_drag(doc, l);
            break;
        // With the command key held, a straight pull down on the right handle shears the layer:
        // its right edge goes 40 pixels down and its left edge stays.
        case kSkew: {
            const long* h = gCheck->handles[kHandleRight];
            drag(doc, whole(h[0]), whole(h[1]), whole(h[0]), whole(h[1]) + 40, cmdKey);
            break;
        }
        case kSetTransform:
            pick("Layers", "Set Transform...");
            gCheck->answers->Then(TypedAnswer({{kSetTransformAngle, "30"}}, kSetTransformOK, {kSetTransformAngle}));
            break;
        case kShapeTool:
            // Chooses the tool by its key, press and release, as a user would, and not by setting
            // it.
            InjectKey(kVK_ANSI_I, 'i', 0, true);
            InjectKey(kVK_ANSI_I, 'i', 0, false);
            break;
        case kShapeDraw: {
            const Rect f = shape_frame(doc);
            drag(doc, f.left, f.top, f.right, f.bottom, 0, 2);
            break;
        }
        case kShapeAdjuster:
            InjectKey(kVK_ANSI_F, 'f', 0, true);
            InjectKey(kVK_ANSI_F, 'f', 0, false);
            break;
        case kShapeScale: {
            // Read from the shape at this moment, as its handles are not kept between steps the
            // way the layer's are.
            long h[8][2];
            if (!shape_handle_points(current_shape(doc), h)) return fail("no current shape");
            drag(doc, whole(h[kHandleBottomRight][0]), whole(h[kHandleBottomRight][1]),
                 whole(h[kHandleBottomRight][0]) + 40, whole(h[kHandleBottomRight][1]) + 30, 0);
            break;
        }
        case kShapeRotate: {
            shape* sh = current_shape(doc);
            long h[8][2];
            if (!shape_handle_points(sh, h)) return fail("no current shape");
            double cx = 0, cy = 0;
            // The shape is turned about the middle of its fixed-point bounds. unseen reckons the
            // centre from the anchors instead, which is the same point for an upright rectangle.
            shape_middle(sh, cx, cy);
            rotate_drag(doc, cx, cy, whole(h[kHandleTopRight][0]) + 0.5, whole(h[kHandleTopRight][1]) + 0.5);
            break;
        }
        case kOpenEditShapeScale:
        case kOpenEditRedoScale:
        case kOpenEditShapeRotate:
        case kOpenEditRedoRotate: pick("Edit", ""); break;
        case kUndoShapeScale:
        case kUndoShapeRotate: pick("Edit", check_undo_item()); break;
        case kRedoShapeScale:
        case kRedoShapeRotate: pick("Edit", check_redo_item()); break;
        case kReplay:
            // The recording has to be ended before it can be played.
            check_end_recording(gCheck->recording, false);
            // The first function picks the five kinds of token of interest, the second is called
            // with each one's outcome. Undos and redos are not among the kinds, so the replay
            // gives the same transforms only if each transform token sets the whole transform and
            // not a change to the one before.
            check_play_recording(
                gCheck->recording,
                [](short token) {
                    return token == kPlaceToken || token == kSetTransformToken || token == kMakeShapeToken ||
                           token == kAdjustShapeHandlesToken || token == kRotateShapesToken;
                },
                [](short token, bool played) {
                    if (!played) fail("token " + std::to_string(token) + " did not play");
                    canvas* played_into = canvas::main_buffer;
                    // Placing and Set Transform leave a layer current and add its transform; the
                    // three shape kinds leave a shape current and add its anchors. The two lists
                    // are compared apart.
                    if (token == kPlaceToken || token == kSetTransformToken) {
                        if (layer* l = current_layer(played_into)) gCheck->replayed.push_back(l->ref_transform);
                    } else {
                        gCheck->replayed_outlines.push_back(anchors_of(current_shape(played_into)));
                    }
                });
            break;
        case kOpenEditScale:
        case kOpenEditRotate:
        case kOpenEditSkew:
        case kOpenEditSet: pick("Edit", ""); break;
        case kUndoScale:
        case kUndoRotate:
        case kUndoSkew:
        case kUndoSet: pick("Edit", check_undo_item()); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (!doc) return "a document";
    layer* c = current_layer(doc);
    // The four changes leave their transforms here in step order, before they are judged. The
    // undos between them add nothing, and kReplay expects the replayed transforms in this same
    // order.
    if (c && (step == kScale || step == kRotate || step == kSkew || step == kSetTransform))
        gCheck->made.push_back(c->ref_transform);
    switch (step) {
        case kNew: break;
        case kNewLayer: need(c && c->ref_kind == 0, "an image layer"); break;
        case kStroke: {
            const std::vector<UInt32> p = pixels_of(c);
            size_t painted = 0;
            // A pixel counts as painted when its high byte is below half of the clear value, so
            // faint edges of the stroke are left out.
            for (UInt32 v : p) painted += (v >> 24) < 128;
            need(painted > 0, "paint in the layer");
            break;
        }
        case kCreate:
        case kCreateAgain: {
            // The reference must point at the painted layer itself, not at a copy with the same
            // pixels.
            need(c && c->ref_kind == kRefPicture && c->ref_picture == gCheck->painted,
                 "a reference layer over the painted layer");
            if (!c || c->ref_kind != kRefPicture) break;
            Rect direct_bounds{0, 0, 0, 0};
            const std::vector<UInt32> direct =
                direct_render(c->ref_picture, c->ref_transform, kRenderNearest, &direct_bounds);
            // Two comparisons: with a fresh render over the layer's own bounds, which shows that
            // its pixels follow from its transform, and with the painted pixels over the whole
            // document, which shows that making the reference did not change the picture.
            const size_t off_direct = differing(pixels_of(c), direct, 0);
            const size_t off_painted = differing(pixels_of(c, doc), gCheck->painted_pixels, 0);
            check_say("  the reference layer differs from a direct render in " + std::to_string(off_direct) +
                      " pixels and from the painted layer in " + std::to_string(off_painted));
            need(same_bounds(direct_bounds, c->bounds) && off_direct == 0, "the direct render's pixels");
            need(off_painted == 0, "the painted layer's pixels");
            // The mask may be on the reference or on the painted layer, but not on both, where two
            // layers would hold one mask.
            need(c->mask == nullptr || gCheck->painted->mask == nullptr, "one owner of the layer mask");
            if (step == kCreate) {
                // One point lies on the stroke, at half the height, and one well above it, so both
                // paint and bare canvas are compared.
                const std::string screen =
                    screen_differs(doc, png, {Point{short(check_row(doc, 0.5)), short(check_column(doc, 0.5))},
                                              Point{short(check_row(doc, 0.2)), short(check_column(doc, 0.5))}});
                need(screen.empty(), screen.empty() ? "" : screen);
            }
            break;
        }
        case kUndo:
            // The same layer object must be back as an ordinary layer, and no reference may be
            // left in the stack.
            need(c == gCheck->painted && c && c->ref_kind == 0 && !has_reference(doc),
                 "the painted image layer and no reference layer");
            need(differing(pixels_of(c, doc), gCheck->painted_pixels, 0) == 0, "its pixels as painted");
            break;
        case kCommit: {
            check_say("  the current layer is of kind " + std::to_string(c ? c->kind : -1) + ", reference kind " +
                      std::to_string(c ? c->ref_kind : -1) + (c == gCheck->painted ? ", the painted layer" : "") +
                      (has_reference(doc) ? "; a reference layer is in the stack" : ""));
            // Committing makes a new image layer: neither the reference nor the painted layer may
            // be the current one, and no reference may stay behind.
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
            // A copy, because it is handed to pyramid_level_for and then used as the transform for
            // the level found; the layer's own must stay as it is for later comparisons.
            ref_trans working = c->ref_transform;
            const int level = pyramid_level_for(*p, working);
            char line[200];
            std::snprintf(line, sizeof line, "  the pyramid has %d levels; the layer %d x %d renders from level %d (%d x %d)",
                          p->level_count, c->bounds.right - c->bounds.left, c->bounds.bottom - c->bounds.top, level,
                          p->levels[level] ? p->levels[level]->width : 0, p->levels[level] ? p->levels[level]->height : 0);
            check_say(line);
            // At 25 % the halved level, 400 × 300, still has more pixels than the 200 × 150
            // needed, so the layer is rendered from it at half size and not from the full picture.
            need(p->level_count == 4 && level == 1, "four levels, the second one rendered");
            Rect direct_bounds{0, 0, 0, 0};
            const std::vector<UInt32> direct =
                direct_render(p->levels[level], working, ref_render_quality(*c), &direct_bounds);
            // No tolerance: the layer must be exactly what its level gives when rendered with the
            // same transform and quality.
            const size_t off = differing(pixels_of(c), direct, 0);
            check_say("  the placed layer differs from a direct render of level " + std::to_string(level) + " in " +
                      std::to_string(off) + " pixels");
            need(same_bounds(direct_bounds, c->bounds) && off == 0, "the level's direct render");
            // The middle of a square of the picture, on the screen.
            const short cx = short(c->bounds.left + 8 + 16 * 3), cy = short(c->bounds.top + 8 + 16 * 2);
            // At a quarter size the squares are 16 pixels wide, so 8 more than a multiple of 16 is
            // the middle of one. The second point is the middle of a square two columns right and
            // one row down.
            const std::string screen = screen_differs(doc, png, {Point{cy, cx}, Point{short(cy + 16), short(cx + 32)}});
            need(screen.empty(), screen.empty() ? "" : screen);
            const UInt32 shown = load_pixel_composited(doc, cx, cy);
            // Multiplying by 4 leads back to the picture: 56 across and 40 down become (224, 160),
            // which is column 3, row 2. This catches a layer placed at the wrong offset, which the
            // render comparison would not.
            need(check_near(shown, square_colour(4 * (cx - c->bounds.left), 4 * (cy - c->bounds.top)), 2),
                 "the picture's square at " + std::to_string(cx) + ", " + std::to_string(cy));
            break;
        }
        case kHandles: {
            const std::string shown = handles_unseen(doc, png, gCheck->handles);
            need(shown.empty(), shown);
            break;
        }
        case kScale: {
            moved(c, kHandleBottomRight, 60, 45, out);
            const Point br = handle_now(c, kHandleBottomRight), tl = handle_now(c, kHandleTopLeft);
            if (!c) break;
            need(c->ref_kind == kRefPyramid, "the layer a reference layer");
            // One point three quarters of the way along the diagonal, one 4 pixels inside the new
            // corner. The second lies at about 256 across, where the layer of 200 did not reach,
            // so the newly covered part must have been repainted.
            const short cx = short(tl.h + (br.h - tl.h) * 3 / 4), cy = short(tl.v + (br.v - tl.v) * 3 / 4);
            const std::string screen = screen_differs(doc, png, {Point{cy, cx}, Point{short(br.v - 4), short(br.h - 4)}});
            need(screen.empty(), screen);
            break;
        }
        case kUndoScale:
        case kUndoRotate:
        case kUndoSkew:
        case kUndoSet:
            need(c && same_transform(c->ref_transform, gCheck->placed), "the placed transform");
            break;
        case kRotate: {
            if (!c) break;
            standard_xform s;
            transform_to_standard_xform(c->ref_transform, s);
            standard_xform p;
            transform_to_standard_xform(gCheck->placed, p);
            // The angle is in radians in 16.16, so a difference of 34315 is 0.5236 radians or 30
            // degrees. The turn is measured from the placed transform.
            const double degrees = (s.angle - p.angle) / 65536.0 * 180.0 / M_PI;
            char line[200];
            std::snprintf(line, sizeof line, "  the layer turned by %.1f degrees at %.3f x %.3f", degrees,
                          s.h_scale / 65536.0, s.v_scale / 65536.0);
            check_say(line);
            need(std::fabs(std::fabs(degrees) - 30) <= 1.5, "a turn of 30 degrees");
            // 700 in 16.16 is about 0.011, so the scale may drift from the placed one by roughly a
            // hundredth.
            need(std::abs(s.h_scale - p.h_scale) < 700 && std::abs(s.v_scale - p.v_scale) < 700, "the scale kept");
            // The corner of the turned layer's bounds lies outside the picture: the canvas shows.
            const Point corner{short(c->bounds.top + 2), short(c->bounds.left + 2)};
            // Turning by 30 degrees widens the bounds to about 248 × 230, and the picture touches
            // that box only at single points, not in its corners.
            const UInt32 there = load_pixel_composited(doc, corner.h, corner.v) & 0xFFFFFF;
            need(check_near(there, 0xFFFFFF, 2), "the white canvas at the bounds' corner, not " + check_hex(there));
            const std::string screen = screen_differs(doc, png, {Point{short((c->bounds.top + c->bounds.bottom) / 2),
                                                                        short((c->bounds.left + c->bounds.right) / 2)},
                                                                  corner});
            need(screen.empty(), screen);
            break;
        }
        case kSkew:
            // The right handle was dragged, but the top-right corner is measured: it has to go
            // down by the same 40 pixels, which a sheared edge does and a layer stretched from one
            // side does not.
            moved(c, kHandleTopRight, 0, 40, out);
            break;
        case kSetTransform: {
            if (!c) break;
            standard_xform s;
            transform_to_standard_xform(c->ref_transform, s);
            const double degrees = s.angle / 65536.0 * 180.0 / M_PI;
            // The source's middle, before and after.
            const Rect r = reference_source_rect(*c);
            // The edges are added and shifted before halving, so a middle on a half pixel is kept:
            // an odd width of 801 gives 400.5, not 400.
            long was[2] = {((long(r.left) + r.right) << 16) / 2, ((long(r.top) + r.bottom) << 16) / 2};
            long now[2] = {was[0], was[1]};
            // Each call turns its point into document coordinates in place, so the placed and the
            // new transform each need a copy of the middle.
            reference_to_instance(gCheck->placed, was);
            reference_to_instance(c->ref_transform, now);
            char line[200];
            std::snprintf(line, sizeof line, "  the dialog's angle is %.2f degrees at %.3f x %.3f; the centre moved by (%.2f, %.2f)",
                          degrees, s.h_scale / 65536.0, s.v_scale / 65536.0, (now[0] - was[0]) / 65536.0,
                          (now[1] - was[1]) / 65536.0);
            check_say(line);
            // The angle was typed and not dragged, so no pointer rounding enters and a hundredth
            // of a degree is enough.
            need(std::fabs(degrees - 30) < 0.01, "an angle of 30 degrees");
            // Less than one whole pixel either way. An angle applied about a corner of the layer
            // would carry the middle much further.
            need(std::labs(now[0] - was[0]) < 0x10000 && std::labs(now[1] - was[1]) < 0x10000, "the centre in place");
            const std::string screen = screen_differs(doc, png, {Point{short(now[1] >> 16), short(now[0] >> 16)}});
            need(screen.empty(), screen);
            break;
        }
        case kShapeTool: need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 13, "the rectangle shape tool current"); break;
        case kShapeDraw: {
            shape* sh = current_shape(doc);
            need(sh && sh->shape_kind == kShapeRectangle, "a rectangle shape as the current layer");
            if (!sh) break;
            gCheck->drawn = anchors_of(sh);
            // The outlines are kept by position: 0 as drawn, 1 scaled, 2 turned. The redo and
            // rotation tests use those indices, so only these three steps may add one.
            gCheck->outlines.push_back(gCheck->drawn);
            const Rect f = shape_frame(doc);
            char line[200];
            std::snprintf(line, sizeof line, "  the rectangle spans (%.1f, %.1f) to (%.1f, %.1f)",
                          sh->fixed_bounds.min_x / 65536.0, sh->fixed_bounds.min_y / 65536.0,
                          sh->fixed_bounds.max_x / 65536.0, sh->fixed_bounds.max_y / 65536.0);
            check_say(line);
            need(std::abs(int(sh->fixed_bounds.min_x >> 16) - f.left) <= 1 &&
                     std::abs(int(sh->fixed_bounds.min_y >> 16) - f.top) <= 1,
                 "the rectangle where it was dragged");
            // The placed layer lies elsewhere.
            for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
                // Only layers with a reference are tested against the frame. SectRect's result is
                // what counts; the common rectangle is just its required output.
                auto* placed = dynamic_cast<layer*>(cruiser::FromLink(q));
                Rect both;
                if (placed && placed->ref_kind != 0)
                    need(!SectRect(&placed->bounds, &f, &both), "the rectangle clear of the placed layer");
            }
            break;
        }
        case kShapeAdjuster: {
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 2, "the layer adjuster current");
            long h[8][2];
            need(shape_handle_points(current_shape(doc), h), "handles on the rectangle");
            const std::string shown = handles_unseen(doc, png, h);
            need(shown.empty(), shown);
            break;
        }
        case kShapeScale:
        case kRedoShapeScale: {
            shape* sh = current_shape(doc);
            const std::vector<BPoint> now = anchors_of(sh);
            // Stops before anything is indexed or compared when the shape is gone or its number of
            // anchors has changed.
            if (!sh || now.size() != gCheck->drawn.size()) {
                need(false, "the rectangle's four anchors");
                break;
            }
            // The top-left anchor stays; the bottom-right one goes by the drag.
            const Bounds& b = sh->fixed_bounds;
            // Zero is low enough to start from, since the rectangle is drawn in the right lower
            // part of the document and its coordinates are positive.
            long d0[2] = {0, 0};
            for (const BPoint& p : gCheck->drawn) d0[0] = std::max<long>(d0[0], p.x), d0[1] = std::max<long>(d0[1], p.y);
            char line[200];
            std::snprintf(line, sizeof line, "  the rectangle spans (%.2f, %.2f) to (%.2f, %.2f)", b.min_x / 65536.0,
                          b.min_y / 65536.0, b.max_x / 65536.0, b.max_y / 65536.0);
            check_say(line);
            // The corners are found as the extremes of all anchors, so the test does not depend on
            // which anchor the shape starts with.
            long lo[2] = {LONG_MAX, LONG_MAX}, hi[2] = {LONG_MIN, LONG_MIN};
            for (const BPoint& p : now)
                lo[0] = std::min<long>(lo[0], p.x), lo[1] = std::min<long>(lo[1], p.y),
                hi[0] = std::max<long>(hi[0], p.x), hi[1] = std::max<long>(hi[1], p.y);
            long lo0[2] = {LONG_MAX, LONG_MAX};
            for (const BPoint& p : gCheck->drawn) lo0[0] = std::min<long>(lo0[0], p.x), lo0[1] = std::min<long>(lo0[1], p.y);
            // Equal to the bit: scaling about this corner must not move it even by a fraction.
            need(lo[0] == lo0[0] && lo[1] == lo0[1], "the top-left corner in place");
            // The far corner follows the drag, whose ends are whole pixels, so 2 pixels of margin
            // cover the rounding.
            need(std::labs(hi[0] - d0[0] - 40 * 65536L) <= 2 * 65536L && std::labs(hi[1] - d0[1] - 30 * 65536L) <= 2 * 65536L,
                 "the bottom-right corner 40 right and 30 down");
            // The first scaling sets the reference outline; after the redo the same case must find
            // it again exactly.
            if (step == kShapeScale) gCheck->outlines.push_back(now);
            else need(same_points(now, gCheck->outlines[1]), "the scaled outline again");
            // Inside the scaled rectangle where the drawn one did not reach, and its middle.
            const short x = short((hi[0] >> 16) - 4), y = short((hi[1] >> 16) - 4);
            const UInt32 there = load_pixel_composited(doc, x, y) & 0xFFFFFF;
            need(!check_near(there, 0xFFFFFF, 2), "the rectangle's fill at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            // Shifting by 17 drops the 16 fraction bits and halves in one go: edges at 100 and 200
            // add up to 19660800, and that gives 150.
            const std::string screen = screen_differs(
                doc, png, {Point{y, x}, Point{short((lo[1] + hi[1]) >> 17), short((lo[0] + hi[0]) >> 17)}});
            need(screen.empty(), screen);
            break;
        }
        case kUndoShapeScale:
            need(same_points(anchors_of(current_shape(doc)), gCheck->drawn), "the drawn rectangle");
            break;
        case kShapeRotate:
        case kRedoShapeRotate: {
            shape* sh = current_shape(doc);
            const std::vector<BPoint> now = anchors_of(sh);
            // Needs the scaled outline from kShapeScale, so its presence is tested before index 1
            // is used.
            if (!sh || gCheck->outlines.size() < 2 || now.size() != gCheck->outlines[1].size()) {
                need(false, "the rectangle's four anchors");
                break;
            }
            const std::vector<BPoint>& was = gCheck->outlines[1];
            double cx = 0, cy = 0;
            // The middle as the mean of the anchors before the turn, each already divided by their
            // number.
            for (const BPoint& p : was) cx += p.x / 65536.0 / was.size(), cy += p.y / 65536.0 / was.size();
            double worst = 0, turn = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                const double a0 = std::atan2(was[i].y / 65536.0 - cy, was[i].x / 65536.0 - cx);
                const double a1 = std::atan2(now[i].y / 65536.0 - cy, now[i].x / 65536.0 - cx);
                // Two angles from atan2 can lie on both sides of the half turn: from 170 to -160
                // degrees is -330 as a plain difference, and the loops bring it back to 30.
                double d = (a1 - a0) * 180 / M_PI;
                while (d > 180) d -= 360;
                while (d < -180) d += 360;
                turn += d / now.size();
                // The largest change in any corner's distance from the middle. The mean angle
                // alone could look right while the rectangle was stretched.
                worst = std::max(worst, std::fabs(std::hypot(now[i].x / 65536.0 - cx, now[i].y / 65536.0 - cy) -
                                                  std::hypot(was[i].x / 65536.0 - cx, was[i].y / 65536.0 - cy)));
            }
            char line[200];
            std::snprintf(line, sizeof line, "  the rectangle turned by %.1f degrees, its corners off their circles by at most %.3f",
                          turn, worst);
            check_say(line);
            // The sign counts here, unlike in the layer's turn: positive is clockwise, as y runs
            // down.
            need(std::fabs(turn - 30) <= 1.5, "a turn of 30 degrees clockwise");
            need(worst < 0.05, "the corners at their distances from the middle");
            if (step == kShapeRotate) gCheck->outlines.push_back(now);
            else need(same_points(now, gCheck->outlines[2]), "the turned outline again");
            // Inside the turned rectangle, a fifth of the way from its first corner to the middle.
            const short x = short(now[0].x / 65536.0 * 0.8 + cx * 0.2), y = short(now[0].y / 65536.0 * 0.8 + cy * 0.2);
            const std::string screen = screen_differs(doc, png, {Point{y, x}, Point{short(cy), short(cx)}});
            need(screen.empty(), screen);
            break;
        }
        case kUndoShapeRotate:
            // Undo must lead back to the scaled outline and not to the drawn one, as the scaling
            // was redone before the turn.
            need(gCheck->outlines.size() >= 2 && same_points(anchors_of(current_shape(doc)), gCheck->outlines[1]),
                 "the scaled rectangle");
            break;
        case kReplay: {
            size_t same_outlines = 0;
            // Stops at the shorter list, so missing or extra tokens do not break the loop; the
            // counts below catch them.
            for (size_t i = 0; i < std::min(gCheck->outlines.size(), gCheck->replayed_outlines.size()); ++i)
                same_outlines += same_points(gCheck->outlines[i], gCheck->replayed_outlines[i]);
            check_say("  " + std::to_string(gCheck->replayed_outlines.size()) + " shape tokens played, " +
                      std::to_string(same_outlines) + " of " + std::to_string(gCheck->outlines.size()) +
                      " outlines the same");
            // Three although the scaling and the turn were each undone and redone, as only the
            // drawing, the scaling and the turn give a token of the replayed kinds.
            need(gCheck->replayed_outlines.size() == 3 && same_outlines == 3, "the recorded outlines again");
            // The placing, then each change as it was made.
            std::vector<ref_trans> want{gCheck->placed};
            // The placing and then scale, turn, skew and dialog: five transforms in the order in
            // which they were recorded.
            want.insert(want.end(), gCheck->made.begin(), gCheck->made.end());
            size_t same = 0;
            for (size_t i = 0; i < std::min(want.size(), gCheck->replayed.size()); ++i)
                same += same_transform(want[i], gCheck->replayed[i]);
            check_say("  " + std::to_string(gCheck->replayed.size()) + " tokens played, " + std::to_string(same) + " of " +
                      std::to_string(want.size()) + " transforms the same");
            // The equal sizes are needed as well as the matches, since the loop ran only over the
            // common length.
            need(gCheck->replayed.size() == want.size() && same == want.size(), "the recorded transforms again");
            int references = 0;
            for (queue* q = doc->children.next; q != &doc->children; q = q->next)
                if (auto* l = dynamic_cast<layer*>(cruiser::FromLink(q)); l && l->ref_kind == kRefPyramid) ++references;
            // The replay places the picture again into the same document, so two pyramid
            // references must now be in the stack: the first one and its replayed twin.
            need(references == 2, "a second placed layer");
            break;
        }
        case kPlaceNative: {
            need(c && c->ref_kind == kRefPicture && std::string(c->name.StrGet()) == "layered.rif",
                 "a reference layer named for the document");
            if (!c) break;
            // The layer may have been shrunk to fit, so the shape is tested by cross-multiplying,
            // with a margin of one row: 85 × 42 gives 5040 against 5100, which is within 120.
            const short w = short(c->bounds.right - c->bounds.left),
                        h = short(c->bounds.bottom - c->bounds.top);
            check_say("  the placed document's layer is " + std::to_string(w) + " x " +
                      std::to_string(h));
            // At most its own size, as the window leaves room.
            need(w > 0 && w <= kNativeWidth &&
                     std::abs(h * kNativeWidth - w * kNativeHeight) <= kNativeWidth,
                 "the document's shape");
            // Its own layer's corner, then the canvas's two halves.
            const struct {
                short x, y;
                UInt32 colour;
                const char* what;
            } at[] = {{4, 4, kNativeLayer, "the document's layer"},
                      {30, 30, kNativeLeft, "the document's left half"},
                      {90, 30, kNativeRight, "the document's right half"}};
            for (const auto& a : at) {
                // Scaled by the layer's real width in both directions, as the shape is kept: at a
                // width of 90, the point at 30 is read 22 pixels in.
                const short x = short(c->bounds.left + a.x * w / kNativeWidth),
                            y = short(c->bounds.top + a.y * w / kNativeWidth);
                const UInt32 shown = load_pixel_composited(doc, x, y);
                need(check_near(shown, a.colour, 2),
                     std::string(a.what) + " (" + check_hex(shown) + ")");
            }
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
    // Static, because the main loop goes on using it through gCheck after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A check that was never started or stopped part way counts as not passed, whatever its flag says.
bool reference_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
