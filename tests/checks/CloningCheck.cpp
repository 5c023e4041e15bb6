#include "tests/checks/CloningCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/wet/ImpastoLighting.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "materials/CurrentPattern.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/PascalStrings.h"
#include "platform/events/Events.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tools/selector/ToolSelector.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// The shipped cloners, each stroked across the block before there is a clone source.
const char* const kCloners[] = {"Flat Clone", "Clone Opacity", "Grainy Clone", "Grainy Bandpass Clone",
                                "Clone Blender"};
constexpr int kClonerCount = int(sizeof kCloners / sizeof kCloners[0]);

enum {
    kNew,
    kBlock,
    kNoSource,
    kNoSourceLast = kNoSource + kClonerCount - 1,
    kSource,
    kCloningSection,
    kOffsetType,
    kOffset,
    kAffineType,
    kAffine,
    kClickedType,
    kClickedTypeLast = kClickedType + 13,  // a pick and its clicks, then a stroke, for each type
    kDragType,
    kDragPoint,
    kDragStroke,
    kPerspectiveType,
    kPerspective,
    kUndoPerspective,
    kObey,
    kCopy,
    kTiling,
    kWell,
    kWellSection,
    kPickAlone,
    kMultiLoad,
    kImpasto,
    kUndoImpasto,
    kCloseSections,
    kImpastoSection,
    kDrawDepth,
    kDepthStroke,
    kDepthMethod,
    kHardEdge,
    kSoftEdge,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a coloured block was painted",
    "Cloners > Flat Clone stroked across the block without a clone source told so once and left it",
    "Cloners > Clone Opacity stroked across the block without a clone source told so once and left it",
    "Cloners > Grainy Clone stroked across the block without a clone source told so once and left it",
    "Cloners > Grainy Bandpass Clone stroked across the block without a clone source told so once and left it",
    "Cloners > Clone Blender stroked across the block without a clone source told so once and left it",
    "File > Clone Source took the document as its clone source",
    "the Cloning section is shown and open",
    "Cloners > Clone Opacity chosen, the Clone Type pop-up's Offset item made its clone type 1",
    "Cloners > Clone Opacity copied the block through an offset clone",
    "Cloners > Flat Clone chosen, the Clone Type pop-up's Rotate and Scale item made its clone type 2",
    "Cloners > Flat Clone painted the block turned a quarter through an affine clone",
    "the Clone Type pop-up's Rotate and Scale item kept its clone type 2, two source and two destination points clicked",
    "the stroke between the destination points turned and scaled the block's column onto it",
    "the Clone Type pop-up's Scale item made its clone type 3, the source points kept, two destination points clicked",
    "the stroke read the block across unturned, unlike under Rotate and Scale",
    "the Clone Type pop-up's Rotate item made its clone type 4, the source points kept, two destination points clicked",
    "the stroke read the block's column down unscaled, unlike under Scale",
    "the Clone Type pop-up's Rotate and Mirror item made its clone type 5, the source points kept, two destination points clicked",
    "the stroke read the block mirrored against Rotate",
    "the Clone Type pop-up's Rotate, Scale and Shear item made its clone type 6, three source and three destination points clicked",
    "the stroke read the block sheared, unlike under Rotate and Mirror",
    "the Clone Type pop-up's Bilinear item made its clone type 7, four source and four destination points clicked",
    "the stroke read the block through the bilinear map, unlike under Rotate, Scale and Shear",
    "the Clone Type pop-up's No Offset item made its clone type 0, no points to click",
    "the stroke copied the paper onto itself, unlike under Bilinear",
    "the Clone Type pop-up's Rotate and Scale item made its clone type 2 again, two source and two destination points clicked",
    "an Option press dragged the second source point through several moves to its release, then a click on the first kept it in place",
    "the stroke between the destination points read the block along the dragged segment, unlike along the segment before the drag",
    "the Clone Type pop-up's Perspective item made the clone type 8, the 4-Point Tiling switch enabled",
    "Cloners > Flat Clone painted the block through a perspective clone",
    "Edit > Undo took the perspective clone away",
    "the Obey Source Selection switch made the next stroke skip the source's unselected half",
    "the Copy Source Selection switch made the next stroke's painted area the selection",
    "the 4-Point Tiling switch made the next stroke repeat the source beyond its four points",
    "Blenders > Smeary Well smeared the block's colours out over the paper",
    "the Well section is shown and open, its Multi-Color Loading switch enabled for the two-dimensional well",
    "without multi-colour loading an Option click in the block picked one colour",
    "with multi-colour loading switched on an Option click in the block loaded the well with its colours for a stroke on bare paper",
    "Basics > Thick Impasto raised relief that the screen shows lit",
    "Edit > Undo flattened the relief",
    "the Well section is closed",
    "the Impasto section is shown and open",
    "the Impasto section's Draw To pop-up's Depth item made the brush paint depth alone",
    "a stroke drawing to depth alone raised relief and left the paper's colour",
    "the Impasto section's Depth Method pop-up's Original Luminance item made the depth follow luminance",
    "the Cloner Hard Edge command took the cloner tool with Cloners > Flat Clone",
    "the Cloner Soft Edge command took Cloners > Clone Opacity",
};

// The block the clones copy: red rising to the right, green downward, over the paper.
constexpr double kBlockLeft = 0.05, kBlockRight = 0.3, kBlockTop = 0.05, kBlockBottom = 0.35;

// One colour thinned toward the paper keeps the ratio of its distances from white in green and
// red; several colours do not. The lowest and highest ratios among a stroke's pixels.
struct Spread {
    double low = 1e9, high = 0;
    UInt32 lowest = 0, highest = 0;
};
Spread colour_spread(canvas* doc, double y0) {
    Spread s;
    for (double x = 0.11; x < 0.4; x += 0.01)
        for (double y = y0 - 0.03; y <= y0 + 0.03; y += 0.005) {
            const UInt32 q = check_canvas_pixel(doc, int(doc->width * x), int(doc->height * y));
            const int dr = 255 - int((q >> 16) & 0xFF), dg = 255 - int((q >> 8) & 0xFF);
            if (dr + dg < 80 || dr < 8) continue;
            const double ratio = double(dg) / dr;
            if (ratio < s.low) s.low = ratio, s.lowest = q;
            if (ratio > s.high) s.high = ratio, s.highest = q;
        }
    if (s.high == 0) s.low = s.high = 1;  // nothing but paper
    return s;
}

struct Check : CheckProgress {
    UInt32 before_undo = 0;
    UInt32 picked_alone = 0;  // what an Option click picked without multi-colour loading
    UInt32 relief_before = 0;
    UInt32 clicked[4] = {};  // the last clicked clone type's stroke at its samples
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("cloning check: " + why);
}

int rows(canvas* doc, double f) { return int(doc->height * f); }
int cols(canvas* doc, double f) { return int(doc->width * f); }
// The row of the stroke without a clone source of that step, across the block.
double bare_row(int step) { return 0.1 + 0.04 * (step - kNoSource); }

UInt32 block_pixel(int r, int c, int rows, int cols) {
    return 0x00000040u | UInt32(c * 255 / cols) << 16 | UInt32(r * 255 / rows) << 8;
}

void paint_block(canvas* doc) {
    const int top = rows(doc, kBlockTop), bottom = rows(doc, kBlockBottom);
    const int left = cols(doc, kBlockLeft), right = cols(doc, kBlockRight);
    std::vector<UInt32> row(size_t(right - left));
    for (int r = top; r < bottom; ++r) {
        for (int c = left; c < right; ++c) row[size_t(c - left)] = block_pixel(r - top, c - left, bottom - top, right - left);
        RIP_pb_put(doc->pd, short(r), short(left), short(right - left), row.data());
    }
    Rect whole{0, 0, doc->height, doc->width};
    Lumivar_draw_picture(doc, &whole, nullptr);
}

void choose(const char* category, const char* variant, UInt8 clone_type) {
    const std::string fault = check_choose_answered(*gCheck, category, variant, false);
    if (!fault.empty()) fail(fault);
    if (clone_type != 0xFF) {
        // The clone type as the Cloning controls set it.
        bdef.clone_type = clone_type;
        build_current_variant(false);
    }
}

// The control points as the clone tool leaves them: destination and source pairs in picture
// points, then the map worked out again.
void set_points(canvas* doc, std::initializer_list<std::pair<Point, Point>> pairs) {
    SInt16 k = 0;
    for (const auto& [d, s] : pairs) {
        glbLumivar.clone_dest_h[k] = SInt16(cols(doc, d.h / 1000.0));
        glbLumivar.clone_dest_v[k] = SInt16(rows(doc, d.v / 1000.0));
        glbLumivar.clone_org_h[k] = SInt16(cols(doc, s.h / 1000.0));
        glbLumivar.clone_org_v[k] = SInt16(rows(doc, s.v / 1000.0));
        ++k;
    }
    *glbLumivar.clone_cnt = *glbLumivar.clone_max = k;
    *glbLumivar.clone_awaiting = 0;
    refigure_clone_mapping();
}
// Points in thousandths of the picture's width and height.
Point at(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

void set_quads(canvas* doc, const double dest[8], const double src[8]) {
    for (int i = 0; i < 8; ++i) {
        const double side = i % 2 ? doc->height : doc->width;
        glbLumivar.clone_dest[i] = dest[i] * side;
        glbLumivar.clone_src[i] = src[i] * side;
    }
    *glbLumivar.clone_cnt = *glbLumivar.clone_max = 4;
    *glbLumivar.clone_awaiting = 0;
    refigure_clone_mapping();
}

// The four-point map the switch strokes go through: the block onto a shorter, wider quad below it.
constexpr double kQuadTop = 0.52, kQuadBottom = 0.77, kQuadLeft = 0.45, kQuadRight = 0.6;
constexpr double kObeyRow = 0.55, kCopyRow = 0.61, kUntiledRow = 0.67, kTiledRow = 0.73;
// Sets the selection byte (0 selected, 255 not) over a rectangle of the document.
void set_selected(canvas* doc, double left, double top, double right, double bottom, bool selected) {
    const int l = cols(doc, left), w = cols(doc, right) - l;
    std::vector<UInt32> row(static_cast<size_t>(w));
    for (int r = rows(doc, top); r < rows(doc, bottom); ++r) {
        RIP_pb_get(doc->pd, short(r), short(l), short(w), row.data());
        for (UInt32& p : row) p = (p & 0x00FFFFFF) | (selected ? 0u : 0xFF000000u);
        RIP_pb_put(doc->pd, short(r), short(l), short(w), row.data());
    }
}

void stroke(canvas* doc, double y, double x0, double x1) {
    check_pen_stroke(doc, cols(doc, x0), cols(doc, x1), rows(doc, y));
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

constexpr short kCloningSectionIndex = 22, kCloneTypePopup = 2, kObeyBox = 3, kCopyBox = 4, kTilingBox = 5;
constexpr short kWellSectionIndex = 19, kMultiLoadBox = 12;
constexpr short kImpastoSectionIndex = 26, kDrawToPopup = 10, kDepthMethodPopup = 11;

// A click on a section control's left part: a pop-up's box (from its right), a check box's box.
void click_control(short id, short from_right, short section = kCloningSectionIndex) {
    palette_obj* o = check_section_object(section, id);
    if (!o) return fail("no control " + std::to_string(id) + " in section " + std::to_string(section));
    const short h = from_right ? short(o->rect.right - from_right) : short(o->rect.left + 6);
    check_click(check_section_point(section, h, short((o->rect.top + o->rect.bottom) / 2)));
}
void pick_popup(const std::string& item, short id = kCloneTypePopup, short section = kCloningSectionIndex) {
    gCheck->answers->PickPopUpItem({item});
    click_control(id, 12, section);
}
bool control_enabled(short id, short section = kCloningSectionIndex) {
    auto* o = dynamic_cast<check_box_object*>(check_section_object(section, id));
    return o && !o->disabled;
}
bool section_open(short index) {
    score_card_object* s = check_section(index);
    return s && score_card_visible(s) && !s->closed;
}
UInt32 depth_at(canvas* doc, double x, double y) {
    UInt32 depth = 0;
    if (doc->dd.valid()) RIP_pb_get(doc->dd, short(rows(doc, y)), short(cols(doc, x)), 1, &depth);
    return (depth & 0xFFFFFF) >> 4;
}

// The clone types picked in turn, Rotate and Scale again first for a stroke to set the others
// against, each with its points clicked as a painter places them: an Option click in the source for each source point, then a Shift-Option
// click for each destination point.
struct ClickedType {
    const char* item;  // as the Clone Type pop-up has it
    UInt8 type;
    int points;
};
const ClickedType kClickedTypes[] = {
    {"Rotate and Scale", 2, 2}, {"Scale", 3, 2},   {"Rotate", 4, 2},    {"Rotate and Mirror", 5, 2},
    {"Rotate, Scale and Shear", 6, 3}, {"Bilinear", 7, 4}, {"No Offset", 0, 0},
};
static_assert(2 * int(sizeof kClickedTypes / sizeof kClickedTypes[0]) == kClickedTypeLast - kClickedType + 1);

// The source points, the same for every type: down the block's column, then its lower right and
// near its top left corner. Each type strokes a row of its own on the paper right of the block,
// from its first destination point to its second; the third and fourth lie a little below, each
// point further from the others than a click that takes hold of one. The rows end short of the
// document's right part, which the brush controls palette covers once the window opens beside the
// drawer's handle: a click there would reach the palette.
constexpr double kClickedSource[4][2] = {{0.1, 0.1}, {0.1, 0.3}, {0.25, 0.3}, {0.075, 0.06}};
constexpr double kClickedLeft = 0.75, kClickedRight = 0.88, kClickedTop = 0.07, kClickedGap = 0.055,
                 kClickedDepth = 0.03;

struct Vec {
    double x, y;
};
struct ClickedPoints {
    Vec s[4], d[4];
};
ClickedPoints clicked_points(canvas* doc, int row) {
    ClickedPoints p{};
    for (int i = 0; i < 4; ++i)
        p.s[i] = {double(cols(doc, kClickedSource[i][0])), double(rows(doc, kClickedSource[i][1]))};
    const double y = kClickedTop + kClickedGap * row;
    const double x0 = cols(doc, kClickedLeft), x1 = cols(doc, kClickedRight);
    const double y0 = rows(doc, y), y1 = rows(doc, y + kClickedDepth);
    p.d[0] = {x0, y0};
    p.d[1] = {x1, y0};
    p.d[2] = {x1, y1};
    p.d[3] = {x0, y1};
    return p;
}

// After the types, Rotate and Scale again on a row of its own: its second source point dragged
// with the button held from the block's column across to its row, through the moves of this path.
constexpr int kDragRow = int(sizeof kClickedTypes / sizeof kClickedTypes[0]);
constexpr double kDragPath[][2] = {{0.13, 0.27}, {0.17, 0.22}, {0.2, 0.16}, {0.23, 0.12}, {0.25, 0.1}};
constexpr int kDragMoves = int(sizeof kDragPath / sizeof kDragPath[0]);
ClickedPoints dragged_points(canvas* doc) {
    ClickedPoints p = clicked_points(doc, kDragRow);
    p.s[1] = {double(cols(doc, kDragPath[kDragMoves - 1][0])), double(rows(doc, kDragPath[kDragMoves - 1][1]))};
    return p;
}

Point global_at(canvas* doc, Vec v) { return check_global_point(doc, int(v.x), int(v.y)); }
void click(canvas* doc, Vec v, UInt32 keys) {
    const Point g = global_at(doc, v);
    InjectMouse(kEventMouseDown, g.h, g.v, keys);
    InjectMouse(kEventMouseUp, g.h, g.v, keys);
}
// The type's points as a painter places them: an Option click in the source for each source
// point, then a Shift-Option click for each destination point.
void click_points(canvas* doc, const ClickedPoints& p, int points, bool sources) {
    if (sources)
        for (int i = 0; i < points; ++i) click(doc, p.s[i], optionKey);
    for (int i = 0; i < points; ++i) click(doc, p.d[i], shiftKey | optionKey);
}

// A point of a row's stroke: t of the way along it, o pixels below its middle line.
struct Sample {
    double t, o;
};
constexpr Sample kSamples[] = {{0.2, 0}, {0.8, 0}, {0.5, 6}, {0.5, -6}};
constexpr int kSampleCount = int(sizeof kSamples / sizeof kSamples[0]);
static_assert(kSampleCount == int(sizeof Check::clicked / sizeof Check::clicked[0]));
Vec sample_point(const ClickedPoints& p, Sample a) {
    return {p.d[0].x + a.t * (p.d[1].x - p.d[0].x), p.d[0].y + a.o};
}

// Where the clone type must read the source for a sample; false where a four-point map gives
// nothing to expect (outside its quad).
bool expected_source(UInt8 type, const ClickedPoints& p, Sample a, Vec& out) {
    const Vec S0 = p.s[0], seg{p.s[1].x - S0.x, p.s[1].y - S0.y};
    const double Ld = p.d[1].x - p.d[0].x, Ls = std::hypot(seg.x, seg.y), h = p.d[3].y - p.d[0].y;
    // The destination's downward direction turned as the row is turned onto the segment.
    const Vec u{seg.x / Ls, seg.y / Ls}, down{-u.y, u.x};
    auto from_s0 = [&](double a1, Vec v, double a2, Vec w) {
        return Vec{S0.x + a1 * v.x + a2 * w.x, S0.y + a1 * v.y + a2 * w.y};
    };
    auto lerp = [](Vec a0, Vec a1, double t) { return Vec{a0.x + (a1.x - a0.x) * t, a0.y + (a1.y - a0.y) * t}; };
    switch (type) {
        case 0: out = sample_point(p, a); return true;
        case 2: out = from_s0(a.t, seg, a.o * Ls / Ld, down); return true;
        case 3: out = from_s0(a.t * Ls, Vec{1, 0}, a.o * Ls / Ld, Vec{0, 1}); return true;
        case 4: out = from_s0(a.t * Ld, u, a.o, down); return true;
        case 5: out = from_s0(a.t * Ld, u, -a.o, down); return true;
        case 6: out = from_s0(a.t, seg, a.o / h, Vec{p.s[2].x - p.s[1].x, p.s[2].y - p.s[1].y}); return true;
        case 7:
            if (a.o < 0 || a.o > h) return false;
            out = lerp(lerp(p.s[0], p.s[1], a.t), lerp(p.s[3], p.s[2], a.t), a.o / h);
            return true;
        default: return false;
    }
}

// What lies at a source point: 1 the block (its colour in colour) well inside it, 2 the paper
// well outside it, 0 near its edges.
int expected_colour(canvas* doc, Vec at, UInt32& colour) {
    const int top = rows(doc, kBlockTop), bottom = rows(doc, kBlockBottom);
    const int left = cols(doc, kBlockLeft), right = cols(doc, kBlockRight);
    constexpr double m = 3;
    if (at.x >= left + m && at.x < right - m && at.y >= top + m && at.y < bottom - m) {
        colour = block_pixel(int(at.y) - top, int(at.x) - left, bottom - top, right - left) & 0x00FFFFFF;
        return 1;
    }
    colour = 0x00FFFFFF;
    return at.x < left - m || at.x >= right + m || at.y < top - m || at.y >= bottom + m ? 2 : 0;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kBlock:
            // No stroke first: the pen's first press keeps the cloner chosen before it.
            paint_block(doc);
            // Without a clone source cloning takes the current pattern, which start-up chose:
            // these strokes are for a program with neither.
            dispose_current_pattern_and_nozzle();
            clone_source = nullptr;
            break;
        case kSource:
            // The command of File > Clone Source's item for the document.
            set_clone_source(doc);
            break;
        case kCloningSection: check_open_section(gCheck->answers, kCloningSectionIndex, "Show Cloning"); break;
        case kOffsetType:
            choose("Cloners", "Clone Opacity", 0xFF);
            pick_popup("Offset");
            break;
        case kAffineType:
            choose("Cloners", "Flat Clone", 0xFF);
            pick_popup("Rotate and Scale");
            break;
        case kObey: {
            // The source's selection leaves out the block's right half.
            set_selected(doc, 0.175, kBlockTop, kBlockRight, kBlockBottom, false);
            const double dest[8] = {kQuadLeft, kQuadTop, kQuadRight, kQuadTop, kQuadRight, kQuadBottom, kQuadLeft, kQuadBottom};
            const double src[8] = {kBlockLeft, kBlockTop, kBlockRight, kBlockTop, kBlockRight, kBlockBottom, kBlockLeft, kBlockBottom};
            set_quads(doc, dest, src);
            click_control(kObeyBox, 0);
            stroke(doc, kObeyRow, kQuadLeft + 0.01, kQuadRight - 0.01);
            break;
        }
        case kCopy:
            // A band of the document outside the selection for the stroke to paint into.
            set_selected(doc, kQuadLeft, kCopyRow - 0.03, 0.75, kCopyRow + 0.03, false);
            click_control(kCopyBox, 0);
            stroke(doc, kCopyRow, kQuadLeft + 0.01, 0.52);
            break;
        case kTiling:
            set_selected(doc, 0.175, kBlockTop, kBlockRight, kBlockBottom, true);
            set_selected(doc, kQuadLeft, kCopyRow - 0.03, 0.75, kCopyRow + 0.03, true);
            // The same stroke past the quad's right side without tiling, then with it.
            stroke(doc, kUntiledRow, kQuadLeft + 0.01, 0.9);
            click_control(kTilingBox, 0);
            stroke(doc, kTiledRow, kQuadLeft + 0.01, 0.9);
            break;
        case kOffset:
            // The block's middle row is copied 0.45 of the width to its right.
            set_points(doc, {{at(500, 200), at(50, 200)}});
            stroke(doc, 0.2, 0.52, 0.72);
            break;
        case kAffine:
            // A quarter turn: the rightward stroke reads the block downward from its top.
            set_points(doc, {{at(450, 500), at(180, 60)}, {at(550, 500), at(180, 160)}});
            stroke(doc, 0.5, 0.47, 0.7);
            break;
        case kDragType:
            pick_popup("Rotate and Scale");
            click_points(doc, clicked_points(doc, kDragRow), 2, true);
            break;
        case kDragPoint: {
            // All of it queued before the program reads any: the point must follow the moves the
            // press takes, not where the mouse is by then. Each move is kept, as when the program
            // keeps up with the mouse.
            SetMouseCoalescingEnabled(false);
            const ClickedPoints p = clicked_points(doc, kDragRow);
            const Point from = global_at(doc, p.s[1]);
            InjectMouse(kEventMouseDown, from.h, from.v, optionKey);
            Point g = from;
            for (const auto& m : kDragPath) {
                g = global_at(doc, {double(cols(doc, m[0])), double(rows(doc, m[1]))});
                InjectMouse(kEventMouseDragged, g.h, g.v, optionKey);
            }
            InjectMouse(kEventMouseUp, g.h, g.v, optionKey);
            SetMouseCoalescingEnabled(true);
            // A click on the other kept point takes hold of it and leaves it where it is.
            click(doc, p.s[0], optionKey);
            break;
        }
        case kDragStroke: {
            const ClickedPoints p = dragged_points(doc);
            check_pen_stroke(doc, int(p.d[0].x), int(p.d[1].x), int(p.d[0].y));
            break;
        }
        case kPerspectiveType: pick_popup("Perspective"); break;
        case kPerspective: {
            const double dest[8] = {0.45, 0.62, 0.85, 0.62, 0.95, 0.95, 0.35, 0.95};
            const double src[8] = {0.05, 0.05, 0.3, 0.05, 0.3, 0.35, 0.05, 0.35};
            set_quads(doc, dest, src);
            stroke(doc, 0.8, 0.5, 0.8);
            break;
        }
        case kUndoPerspective:
        case kUndoImpasto:
            gCheck->before_undo = check_canvas_pixel(doc, cols(doc, 0.65), rows(doc, 0.8));
            pick("Edit", {"Undo Brush Stroke"});
            break;
        case kWell:
            set_color_rgb(0x00000000, true);
            choose("Blenders", "Smeary Well", 0xFF);
            stroke(doc, 0.3, 0.2, 0.45);
            break;
        case kWellSection: check_open_section(gCheck->answers, kWellSectionIndex, "Show Well"); break;
        case kCloseSections:
            // Room for the Impasto section below them.
            if (score_card_object* c = check_section(kWellSectionIndex); c && score_card_visible(c) && !c->closed)
                check_click(check_section_centre(kWellSectionIndex, c->triangle_rect()));
            break;
        case kImpastoSection: check_open_section(gCheck->answers, kImpastoSectionIndex, "Show Impasto"); break;
        case kDrawDepth:
            choose("Basics", "Thick Impasto", 0xFF);
            pick_popup("Depth", kDrawToPopup, kImpastoSectionIndex);
            break;
        case kDepthStroke: stroke(doc, 0.9, 0.2, 0.8); break;
        case kDepthMethod: pick_popup("Original Luminance", kDepthMethodPopup, kImpastoSectionIndex); break;
        case kPickAlone: {
            const Point g = check_global_point(doc, cols(doc, 0.25), rows(doc, 0.1));
            InjectMouse(kEventMouseDown, g.h, g.v, optionKey);
            InjectMouse(kEventMouseUp, g.h, g.v, optionKey);
            break;
        }
        case kMultiLoad: {
            const Point g = check_global_point(doc, cols(doc, 0.25), rows(doc, 0.1));
            set_color_rgb(0x00000000, true);
            click_control(kMultiLoadBox, 0, kWellSectionIndex);
            InjectMouse(kEventMouseDown, g.h, g.v, optionKey);
            InjectMouse(kEventMouseUp, g.h, g.v, optionKey);
            stroke(doc, 0.65, 0.1, 0.4);
            break;
        }
        case kImpasto: {
            call_operation("multi_color_brush_changeproc", short(0), false);
            set_impasto_shown(doc, true);
            choose("Basics", "Thick Impasto", 0xFF);
            set_color_rgb(0x00C06020, true);
            stroke(doc, 0.8, 0.2, 0.8);
            break;
        }
        case kHardEdge: execute_command("MenuUnknown|ClonerHardEdge", CMDParams(0, 0, true)); break;
        case kSoftEdge: execute_command("MenuUnknown|ClonerSoftEdge", CMDParams(0, 0, true)); break;
        default:
            if (step >= kClickedType && step <= kClickedTypeLast) {
                const int row = (step - kClickedType) / 2;
                const ClickedType& c = kClickedTypes[row];
                const ClickedPoints p = clicked_points(doc, row);
                if ((step - kClickedType) % 2) {
                    // A step of its own: every click is taken before the pen comes near.
                    check_pen_stroke(doc, int(p.d[0].x), int(p.d[1].x), int(p.d[0].y));
                    break;
                }
                pick_popup(c.item);
                // A type with as many points as the one before keeps its source points: they
                // are not placed again.
                click_points(doc, p, c.points, row == 0 || c.points != kClickedTypes[row - 1].points);
            }
            if (step >= kNoSource && step <= kNoSourceLast) {
                choose("Cloners", kCloners[step - kNoSource], 0xFF);
                // Told more than once, every telling is answered and counted.
                for (int i = 0; i < 4; ++i) gCheck->answers->PressButton(AskKind::Alert, 1);
                stroke(doc, bare_row(step), 0.12, 0.36);
            }
            break;
    }
}

// The row's stroke read back at its samples into got, each judged against what the clone type
// must read from the source there.
void judge_samples(canvas* doc, UInt8 type, const ClickedPoints& p, UInt32* got, std::string& out) {
    UInt32 want[kSampleCount];
    int what[kSampleCount];
    std::string said = "  the stroke";
    for (int k = 0; k < kSampleCount; ++k) {
        const Vec at = sample_point(p, kSamples[k]);
        got[k] = check_canvas_pixel(doc, int(at.x), int(at.y)) & 0x00FFFFFF;
        Vec from{0, 0};
        what[k] = expected_source(type, p, kSamples[k], from) ? expected_colour(doc, from, want[k]) : 0;
        said += " " + check_hex(got[k]);
        if (what[k]) said += " (want " + check_hex(want[k]) + ")";
        if (what[k]) check_need(out, check_near(got[k], want[k], 24), "sample " + std::to_string(k + 1) + " as the type maps it");
    }
    check_say(said);
    // Across the stroke the block runs as the map turns it: a mirror runs it backward.
    if (what[2] == 1 && what[3] == 1)
        for (int s : {16, 8}) {
            const int w = int((want[2] >> s) & 0xFF) - int((want[3] >> s) & 0xFF);
            const int g = int((got[2] >> s) & 0xFF) - int((got[3] >> s) & 0xFF);
            if (std::abs(w) >= 10) check_need(out, g * w > 0 && std::abs(g) >= 5, "the block's run across the stroke");
        }
}

// The row's points where they were placed, within a pixel.
bool points_at(const ClickedPoints& p, int points) {
    bool at = true;
    for (int i = 0; i < points; ++i)
        at = at && std::abs(glbLumivar.clone_org_h[i] - p.s[i].x) <= 1 && std::abs(glbLumivar.clone_org_v[i] - p.s[i].y) <= 1 &&
             std::abs(glbLumivar.clone_dest_h[i] - p.d[i].x) <= 1 && std::abs(glbLumivar.clone_dest_v[i] - p.d[i].y) <= 1;
    return at;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto pixel = [&](double x, double y) { return check_canvas_pixel(doc, cols(doc, x), rows(doc, y)) & 0x00FFFFFF; };
    auto shown = [&](double x, double y) {
        return check_shown_pixel(screen, doc, cols(doc, x), rows(doc, y), 0x00FFFFFF);
    };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kBlock: need(pixel(0.6, 0.97) == 0x00FFFFFF, "the paper beside the block"); break;
        case kSource: need(glbLumivar.clone_source && *glbLumivar.clone_source == doc, "the clone source"); break;
        case kCloningSection: {
            score_card_object* s = check_section(kCloningSectionIndex);
            need(s && score_card_visible(s) && !s->closed, "the section shown and open");
            need(!control_enabled(kTilingBox), "the 4-Point Tiling switch greyed for a brush without four points");
            break;
        }
        case kOffsetType:
        case kAffineType:
        case kPerspectiveType:
            check_say("  the clone type is now " + std::to_string(bdef.clone_type));
            need(bdef.clone_type == (step == kOffsetType ? 1 : step == kAffineType ? 2 : 8), "the clone type picked");
            need(control_enabled(kTilingBox) == (step == kPerspectiveType), "the 4-Point Tiling switch enabled for four points alone");
            break;
        case kObey:
        case kCopy:
        case kTiling: {
            const UInt8 bit = step == kObey ? 1 : step == kCopy ? 2 : 4;
            check_say("  the clone flags are now " + std::to_string(bdef.clone_flags));
            need((bdef.clone_flags & bit) != 0, "the flag on");
            // Quad x 0.5 reads the block's selected left half, 0.57 its right half.
            if (step == kObey) {
                const UInt32 kept = pixel(0.5, kObeyRow), left_out = pixel(0.57, kObeyRow);
                check_say("  from the selected half " + check_hex(kept) + ", from the unselected half " + check_hex(left_out));
                need(kept != 0x00FFFFFF, "the selected half cloned");
                need(left_out == 0x00FFFFFF, "the unselected half left out");
            } else if (step == kCopy) {
                const bool painted = check_selected_at(doc, cols(doc, 0.5), rows(doc, kCopyRow));
                const bool beside = check_selected_at(doc, cols(doc, 0.7), rows(doc, kCopyRow));
                check_say(std::string("  the stroke's area selected: ") + (painted ? "yes" : "no") +
                          ", the band beside it: " + (beside ? "yes" : "no"));
                need(pixel(0.5, kCopyRow) != 0x00FFFFFF, "the block cloned");
                need(painted && !beside, "the painted area alone selected");
            } else {
                const UInt32 untiled = pixel(0.85, kUntiledRow), tiled = pixel(0.85, kTiledRow);
                check_say("  beyond the quad without tiling " + check_hex(untiled) + ", with it " + check_hex(tiled) +
                          "; inside it " + check_hex(pixel(0.5, kUntiledRow)) + " and " + check_hex(pixel(0.5, kTiledRow)));
                need(pixel(0.5, kUntiledRow) != 0x00FFFFFF && pixel(0.57, kUntiledRow) != 0x00FFFFFF,
                     "the whole block cloned inside the quad once the selection is back");
                need(untiled == 0x00FFFFFF, "nothing from beyond the source without tiling");
                need(tiled != 0x00FFFFFF && ((tiled >> 16) & 0xFF) > 0x20, "the block repeated beyond the quad with tiling");
            }
            break;
        }
        case kOffset: {
            const UInt32 got = pixel(0.6, 0.2), want = pixel(0.15, 0.2);
            // The stroke takes the white paper as far toward the block's colour as the
            // variant's opacity, however its dabs overlap.
            UInt32 far = 0;
            for (int k = 0; k < 24; k += 8)
                far |= UInt32(std::lround(255 +
                                          (int((want >> k) & 0xFF) - 255) * double(bdef.opacity)))
                       << k;
            check_say("  offset clone at the stroke " + check_hex(got) + ", the block's pixel " +
                      check_hex(want) + ", the way to it at the variant's opacity " +
                      check_hex(far));
            need(check_near(got, far, 24), "the block's colour copied");
            need(check_near(shown(0.6, 0.2), got, 8), "the copy on the screen");
            break;
        }
        case kAffine: {
            // Destination x reads the block's column 0.18 at row 0.06 + (x - 0.45) turned.
            const UInt32 a = pixel(0.5, 0.5), b = pixel(0.65, 0.5);
            check_say("  affine clone along the stroke " + check_hex(a) + " to " + check_hex(b));
            need(a != 0x00FFFFFF && b != 0x00FFFFFF, "paint along the affine stroke");
            need(((b >> 8) & 0xFF) > ((a >> 8) & 0xFF), "the block's downward green run along the stroke");
            need(((a >> 16) & 0xFF) + 24 >= ((b >> 16) & 0xFF) && ((b >> 16) & 0xFF) + 24 >= ((a >> 16) & 0xFF),
                 "one column of the block along the stroke");
            break;
        }
        case kDragType:
            check_say("  the clone type is now " + std::to_string(bdef.clone_type));
            need(bdef.clone_type == 2, "the clone type picked");
            break;
        case kDragPoint:
        case kDragStroke: {
            const ClickedPoints moved = dragged_points(doc);
            std::string said = "  source points";
            for (int i = 0; i < *glbLumivar.clone_cnt && i < 4; ++i)
                said += " (" + std::to_string(glbLumivar.clone_org_h[i]) + ", " + std::to_string(glbLumivar.clone_org_v[i]) + ")";
            check_say(said + ", the second dragged to (" + std::to_string(int(moved.s[1].x)) + ", " +
                      std::to_string(int(moved.s[1].y)) + ")");
            need(*glbLumivar.clone_cnt == 2 && *glbLumivar.clone_awaiting == 0 && points_at(moved, 2),
                 "the dragged point where it was let go, the other point and the destination points where they were");
            if (step == kDragPoint) break;
            UInt32 got[kSampleCount], before[kSampleCount];
            judge_samples(doc, 2, moved, got, out);
            // What the undragged segment down the block's column reads at the samples.
            const ClickedPoints kept = clicked_points(doc, kDragRow);
            bool unlike = false;
            for (int k = 0; k < kSampleCount; ++k) {
                Vec from{0, 0};
                expected_source(2, kept, kSamples[k], from);
                unlike = unlike || (expected_colour(doc, from, before[k]) == 1 && !check_near(got[k], before[k], 24));
            }
            need(unlike, "a stroke unlike one along the segment before the drag");
            break;
        }
        case kPerspective: {
            const UInt32 a = pixel(0.55, 0.8), b = pixel(0.75, 0.8);
            check_say("  perspective clone along the stroke " + check_hex(a) + " to " + check_hex(b));
            need(a != 0x00FFFFFF && b != 0x00FFFFFF, "paint along the perspective stroke");
            need(((b >> 16) & 0xFF) > ((a >> 16) & 0xFF), "the block's red rising along the stroke");
            break;
        }
        case kUndoPerspective:
            need(gCheck->before_undo != 0 && pixel(0.65, 0.8) == 0x00FFFFFF, "the paper back");
            need(pixel(0.55, 0.97) == 0x00FFFFFF, "the bare paper where the tool was taken up");
            break;
        case kWell: {
            const UInt32 p = pixel(0.4, 0.3);
            check_say("  the well left " + check_hex(p) + " on the paper beyond the block");
            need(p != 0x00FFFFFF && ((p >> 16) & 0xFF) > 0x20, "the block's colours dragged out");
            break;
        }
        case kWellSection:
            need(section_open(kWellSectionIndex), "the section shown and open");
            need(control_enabled(kMultiLoadBox, kWellSectionIndex), "the Multi-Color Loading switch enabled");
            break;
        case kPickAlone:
            gCheck->picked_alone = fore_rgb_color & 0x00FFFFFF;
            check_say("  the Option click picked " + check_hex(gCheck->picked_alone) + ", the block there is " +
                      check_hex(pixel(0.25, 0.1)));
            need(check_near(gCheck->picked_alone, pixel(0.25, 0.1), 8), "the block's colour picked");
            break;
        case kCloseSections:
            need(!section_open(kWellSectionIndex), "the Well section closed");
            break;
        case kImpastoSection: need(section_open(kImpastoSectionIndex), "the section shown and open"); break;
        case kDrawDepth:
            check_say("  the drawing mask is now " + std::to_string(bdef.z_drawing_mask));
            need((bdef.z_drawing_mask & 3) == 2, "depth alone");
            break;
        case kDepthStroke: {
            const UInt32 height = depth_at(doc, 0.5, 0.9), colour = pixel(0.5, 0.9);
            check_say("  the relief's height " + std::to_string(height) + ", the colour there " + check_hex(colour));
            need(height > 0x8000, "raised depth");
            need(colour == 0x00FFFFFF, "the paper's colour");
            break;
        }
        case kDepthMethod:
            check_say("  the depth method is now " + std::to_string(bdef.z_drawing_type));
            need(bdef.z_drawing_type == 4, "the original-luminance method");
            break;
        case kMultiLoad: {
            need((bdef.behavior_flags & 0x200000) != 0, "multi-colour loading on");
            const UInt32 p = pixel(0.11, 0.65);
            check_say("  the stroke began with " + check_hex(p) + "; the current colour is " + check_hex(fore_rgb_color));
            need(((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 0x40, "the block's red at the stroke's start");
            need((fore_rgb_color & 0x00FFFFFF) == 0, "the current colour kept");
            const Spread with = colour_spread(doc, 0.65);
            check_say("  the stroke laid " + check_hex(with.lowest) + " to " + check_hex(with.highest) +
                      "; without the switch the Option click picked " + check_hex(gCheck->picked_alone));
            need(with.high > with.low * 1.5, "more than one colour laid");
            break;
        }
        case kImpasto: {
            UInt32 depth = 0;
            if (doc->dd.valid()) RIP_pb_get(doc->dd, short(rows(doc, 0.8)), short(cols(doc, 0.5)), 1, &depth);
            const UInt32 edge = shown(0.5, 0.8 - 0.02), flat = shown(0.5, 0.9);
            check_say("  the relief's height " + std::to_string((depth & 0xFFFFFF) >> 4) + "; its edge shows " +
                      check_hex(edge) + ", the paper " + check_hex(flat));
            need(((depth & 0xFFFFFF) >> 4) > 0x8000, "raised depth");
            need(edge != shown(0.5, 0.8), "light and shade across the relief");
            break;
        }
        case kUndoImpasto: {
            UInt32 depth = 0;
            if (doc->dd.valid()) RIP_pb_get(doc->dd, short(rows(doc, 0.8)), short(cols(doc, 0.5)), 1, &depth);
            need(((depth & 0xFFFFFF) >> 4) == 0x8000, "the depth flat again");
            break;
        }
        case kHardEdge:
        case kSoftEdge: {
            const std::string want = step == kHardEdge ? "Flat Clone" : "Clone Opacity";
            Str255 key = {0};
            const bool chosen = get_selected_variant_key(key) &&
                                std::string(reinterpret_cast<const char*>(key + 1), key[0]) == want;
            const unsigned char* category = CurrentBrushSelection::getCategoryKey();
            check_say("  the tool " + std::to_string(CToolSelector::CurrentTool()) + ", the category " +
                      std::string(reinterpret_cast<const char*>(category + 1), category[0]));
            need(CToolSelector::CurrentTool() == 26, "the cloner tool");
            need(chosen, "Cloners > " + want + " chosen");
            break;
        }
        default:
            if (step >= kClickedType && step <= kClickedTypeLast) {
                const int row = (step - kClickedType) / 2;
                const ClickedType& c = kClickedTypes[row];
                const ClickedPoints p = clicked_points(doc, row);
                if ((step - kClickedType) % 2 == 0) {
                    check_say("  the clone type is now " + std::to_string(bdef.clone_type));
                    need(bdef.clone_type == c.type, "the clone type picked");
                    need(control_enabled(kTilingBox) == (c.points == 4), "the 4-Point Tiling switch enabled for four points alone");
                    break;
                }
                {
                    // Judged with the stroke: the clicks' marker flashes let the clicking step be
                    // judged before its last click is placed.
                    check_say("  source points " + std::to_string(*glbLumivar.clone_cnt) + " of " +
                              std::to_string(*glbLumivar.clone_max) + ", destination points awaited " +
                              std::to_string(*glbLumivar.clone_awaiting));
                    const bool placed = *glbLumivar.clone_max == c.points &&
                                        (c.points == 0 || (*glbLumivar.clone_cnt == c.points && *glbLumivar.clone_awaiting == 0));
                    need(placed && points_at(p, c.points), "every point where it was clicked");
                }
                UInt32 got[kSampleCount];
                judge_samples(doc, c.type, p, got, out);
                if (row > 0) {
                    bool unlike = false;
                    for (int k = 0; k < kSampleCount; ++k) unlike = unlike || !check_near(got[k], gCheck->clicked[k], 12);
                    need(unlike, std::string("a stroke unlike the one under ") + kClickedTypes[row - 1].item);
                }
                std::copy(got, got + kSampleCount, gCheck->clicked);
            }
            if (step >= kNoSource && step <= kNoSourceLast) {
                const double y = bare_row(step);
                const int top = rows(doc, kBlockTop), left = cols(doc, kBlockLeft);
                const int r = rows(doc, y) - top, h = rows(doc, kBlockBottom) - top;
                const int w = cols(doc, kBlockRight) - left;
                const UInt32 want = block_pixel(r, cols(doc, 0.2) - left, h, w) & 0x00FFFFFF;
                const UInt32 got = pixel(0.2, y), paper = pixel(0.33, y);
                int told = 0;
                std::string text;
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Alert) {
                        ++told;
                        for (const std::string& line : a.lines) text += line.empty() ? "" : line + " ";
                    }
                check_say("  the block under the stroke " + check_hex(got) + " (painted " + check_hex(want) +
                          "), the paper beside it " + check_hex(paper) + "; told " + std::to_string(told) +
                          " time(s): " + text);
                need(got == want && paper == 0x00FFFFFF, "the block and the paper as they were");
                need(told == 1, "one alert");
                need(text.find("Choose a clone source first.") != std::string::npos, "the alert's text");
            }
            break;
    }
    return out;
}

void finish() {
    check_finish(*gCheck, "cloning");
}

const CheckSteps kSteps{"cloning", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_cloning_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool cloning_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
