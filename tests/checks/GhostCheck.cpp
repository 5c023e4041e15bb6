#include "tests/checks/GhostCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/workspace/PreferenceRecords.h"
#include "brushes/deformable/CDeformableBrush.h"
#include "brushes/deformable/CMacGhostWindow.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/engine/pen/DabPreviews.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tools/ghost/HardMediaSliders.h"
#include "tools/cursor/CCursor.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/ghost/EnhancedBrushGhost.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/TabletInjection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

using Vexlo::Lumivar::Tools::CBrushGhost;

constexpr int kRadius = 12;
// The two hover points, in picture pixels.
constexpr int kAx = 120, kAy = 120, kBx = 260, kBy = 150;

enum {
    kNew, kBrushTool, kHoverA, kHoverB, kHardMediaOpen, kHardMediaDrag, kPenA, kPenB, kHeadBrush, kHeadSwitch,
    kHeadStroke, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the brush is the current tool, its radius 12 and the plain ghost preferred",
    "a pointer move over the document shows the ghost's outline at the brush's size round the pointer",
    "a move elsewhere shows it there and leaves no trace where it was",
    "the Hard Media section is open with its seven sliders, the brush squeezed when laid flat",
    "a drag of the Vert. Max slider made the dab laid flat taller",
    "with the enhanced ghost preferred a tilted, turned pen shows the ring, tilt bar and rotation disc",
    "the ring, tilt bar and disc follow the pen's next tilt and rotation elsewhere, leaving no trace",
    "Round Camel Oil is the brush, heads shown, the Deformable Media section open",
    "a click of the Deformable Brush check box makes the brush deformable",
    "a tablet stroke shows the brush head by the pen at two places, moving with it, gone once the pen is up",
};

// The two pen hovers: where, and the pen's tilt (degrees right and towards the user) and
// barrel rotation.
struct PenHover {
    int x, y;
    double xTilt, yTilt, rotation;
};
constexpr PenHover kPens[2] = {{150, 130, 45, 0, 30}, {280, 170, 0, 55, -100}};

// The head's own colours: the cream outline and dark-brown core of its bristles and handle, and
// its red guide lines.
constexpr UInt32 kCream = 0xF0DCAA, kDarkBrown = 0x78645A, kRed = 0xC80000;

struct HeadColours {
    int cream = 0, brown = 0, red = 0;
    int all() const { return cream + brown + red; }
    bool head() const { return cream >= 10 && brown >= 10 && red >= 3; }
};

// What the screen showed of the deformable head at one place of the held stroke.
struct HeadSeen {
    bool grabbed = false;
    Point pen{0, 0};
    Rect window{0, 0, 0, 0};  // the ghost window's content, global
    HeadColours colours;      // round the pen
    int behind = 0;           // head pixels left round the stroke's first place
};

struct Check : CheckProgress {
    int flatHeight = 0;
    Fixed vmaxBefore = 0;
    int headPhase = 0;  // 0 and 1 the two places, 2 released
    int headTries = 0;
    HeadSeen head[2];
};
Check* gCheck = nullptr;

void key(UInt8 code, UInt32 character) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

void hover(canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kEventMouseMoved, g.h, g.v);
}

struct Grab {
    ScreenPixels screen;
    bool ok = false;
    // The marked pixels of the screen row through a global point, within half a side of it:
    // their count and the first and last column, relative to the point.
    int marked(Point c, int half, int* first, int* last, UInt32 paper) const {
        int n = 0;
        *first = 1 << 20;
        *last = -(1 << 20);
        for (int dx = -half; dx <= half; ++dx) {
            const int x = c.h + dx;
            if (x < 0 || x >= screen.width || c.v < 0 || c.v >= screen.height) continue;
            if ((screen.at(x, c.v) & 0xFFFFFF) == (paper & 0xFFFFFF)) continue;
            ++n;
            if (dx < *first) *first = dx;
            if (dx > *last) *last = dx;
        }
        return n;
    }
    // Every pixel of the square round a point that differs from the paper.
    int marked_square(Point c, int half, UInt32 paper) const {
        int n = 0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                const int x = c.h + dx, y = c.v + dy;
                if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) continue;
                if ((screen.at(x, y) & 0xFFFFFF) != (paper & 0xFFFFFF)) ++n;
            }
        return n;
    }
};

// A hover of the pen with its tilt and rotation, as the tablet and the window system send it.
void pen_hover(canvas* doc, const PenHover& h) {
    PenDevice device;
    device.systemId = 32;
    device.capabilities = kPenHasPressure | kPenHasTilt | kPenHasRotation;
    InjectPenProximity(device, true);
    const Point g = check_global_point(doc, h.x, h.y);
    PenSample s;
    s.device = device;
    s.phase = kPenMove;
    s.globalX = g.h;
    s.globalY = g.v;
    s.xTilt = h.xTilt;
    s.yTilt = h.yTilt;
    s.rotation = h.rotation;
    // The window system's move first, the pen's point with its tilt after it, as the hover reads it.
    InjectMouse(kEventMouseMoved, g.h, g.v);
    InjectPenEvent(s);
}

Grab grab(const std::string& png) {
    Grab g;
    g.ok = GrabScreen(&g.screen);
    if (g.ok) WritePixelsPNG(g.screen, png);
    return g;
}

constexpr short kHardMediaSection = 46, kVMaxSlider = 3;

// The rows the current dab covers at half coverage or more, laid flat (tilt 1).
int flat_dab_height() {
    constexpr short kSide = 96;
    std::vector<UInt32> px(size_t(kSide) * kSide, 0xFFFFFFFFu);
    const float tilt = bdef.mouse_tilt;
    bdef.mouse_tilt = 1.0f;
    display_brush_dab(nullptr, SInt32(kRadius) * 65536 * 2, 0, px.data(), kSide, kSide, 4 * kSide);
    bdef.mouse_tilt = tilt;
    int rows = 0;
    for (int y = 0; y < kSide; ++y)
        if ((px[size_t(y) * kSide + kSide / 2] & 0xFF) < 128) ++rows;
    return rows;
}

constexpr short kDeformableSection = 43, kDeformableBox = 9;
// The held tablet stroke: pressed at the first column, dragged to the first place, then to the
// second, across one row; fractions of the document.
constexpr double kHeadRow = 0.8, kHeadColumns[3] = {0.15, 0.3, 0.7};
PenDevice head_pen() {
    PenDevice device;
    device.systemId = 32;
    device.capabilities = kPenHasPressure | kPenHasTilt | kPenHasRotation;
    return device;
}

Point head_place(canvas* doc, double column) {
    return check_global_point(doc, check_column(doc, column), check_row(doc, kHeadRow));
}

// Pen samples of the held stroke from one column to the next, the pen leaning right.
void head_moves(canvas* doc, double from, double to, PenPhase first) {
    constexpr int kSamples = 12;
    for (int i = 0; i <= kSamples; ++i) {
        const Point g = head_place(doc, from + (to - from) * i / kSamples);
        PenSample s;
        s.device = head_pen();
        s.phase = i == 0 ? first : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        s.pressure = 0.8;
        s.xTilt = 35;
        s.buttons = 1;
        InjectPenEvent(s);
        if (i == 0 && first == kPenPress)
            InjectMouseEvent(MouseSample{kMousePress, double(g.h), double(g.v), 0, true}, true);
    }
}

void head_release(canvas* doc) {
    const Point g = head_place(doc, kHeadColumns[2]);
    PenSample s;
    s.device = head_pen();
    s.phase = kPenRelease;
    s.globalX = g.h;
    s.globalY = g.v;
    InjectPenEvent(s);
    InjectMouseEvent(MouseSample{kMouseRelease, double(g.h), double(g.v), 0, false}, true);
    InjectPenProximity(head_pen(), false);
}

// Whether a pixel is the colour laid over the white paper at a cover of half or more, as the
// head's antialiased lines show it.
bool over_paper(UInt32 v, UInt32 colour) {
    for (int cover = 50; cover <= 100; cover += 5) {
        UInt32 mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int c = int((colour >> shift) & 0xFF);
            mixed |= UInt32((c * cover + 255 * (100 - cover) + 50) / 100) << shift;
        }
        if (check_near(v, mixed, 6)) return true;
    }
    return false;
}

// Pixels of the head's colours in the square round a global point.
HeadColours head_pixels(const Grab& g, Point c, int half) {
    HeadColours n;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const int x = c.h + dx, y = c.v + dy;
            if (x < 0 || y < 0 || x >= g.screen.width || y >= g.screen.height) continue;
            const UInt32 v = g.screen.at(x, y) & 0xFFFFFF;
            n.cream += over_paper(v, kCream);
            n.brown += over_paper(v, kDarkBrown);
            n.red += over_paper(v, kRed);
        }
    return n;
}

int head_half() {
    const WindowRef w = g_pGhostWindow ? g_pGhostWindow->window() : nullptr;
    Rect r{0, 0, 0, 0};
    if (w) GetWindowBounds(w, kWindowContentRgn, &r);
    return std::max(40, r.right - r.left);
}

// Polled while the stroke holds the pen down: once the head shows by the pen at the first place
// (or after five seconds), the pen goes on to the second; once it shows there, it is lifted.
bool head_step() {
    Check& c = *gCheck;
    canvas* doc = check_document();
    if (!doc || c.headPhase > 1) return false;
    HeadSeen& seen = c.head[c.headPhase];
    const Point pen = head_place(doc, kHeadColumns[c.headPhase + 1]);
    const std::string png = c.folder + "/ghost-head" + std::to_string(c.headPhase + 1) + ".png";
    Grab g;
    g.ok = GrabScreen(&g.screen);
    const int half = head_half();
    seen.pen = pen;
    seen.grabbed = g.ok;
    seen.colours = head_pixels(g, pen, half);
    if (g_pGhostWindow && g_pGhostWindow->window())
        GetWindowBounds(g_pGhostWindow->window(), kWindowContentRgn, &seen.window);
    const bool shown = seen.colours.head() && seen.window.left <= pen.h &&
                       pen.h <= seen.window.right && seen.window.top <= pen.v && pen.v <= seen.window.bottom;
    if (!shown && ++c.headTries < 100) return true;
    c.headTries = 0;
    if (g.ok) WritePixelsPNG(g.screen, png);
    if (c.headPhase == 1) {
        seen.behind = head_pixels(g, c.head[0].pen, half / 2).all();
        head_release(doc);
        c.headPhase = 2;
        return false;
    }
    head_moves(doc, kHeadColumns[1], kHeadColumns[2], kPenMove);
    c.headPhase = 1;
    return true;
}

bool head_busy() { return gCheck->step == kHeadStroke && gCheck->headPhase < 2; }

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kBrushTool:
            key(kVK_ANSI_B, 'b');
            prefs.brush_ghost = 1;
            prefs.enhanced_ghost = 0;
            set_max_radius(long(kRadius) * 65536, false);
            break;
        case kHoverA: hover(doc, kAx, kAy); break;
        case kHoverB: hover(doc, kBx, kBy); break;
        case kHardMediaOpen:
            // Upright the dab is round; laid flat it is squeezed to a third of its height.
            bdef.max_x_squeeze = bdef.max_y_squeeze = bdef.min_x_squeeze = 1.0f;
            bdef.min_y_squeeze = 0.3f;
            bdef.transition_start = 0.0f;
            bdef.transition_finish = 0.5f;
            Vexlo::Lumivar::Tools::update_hard_media_globals();
            check_open_section(gCheck->answers, kHardMediaSection, "Show Hard Media");
            break;
        case kHardMediaDrag:
            gCheck->flatHeight = flat_dab_height();
            gCheck->vmaxBefore = Vexlo::Lumivar::Tools::global_vmax_squeeze;
            check_drag_thumb(kHardMediaSection, kVMaxSlider, 40);
            break;
        case kPenA:
            // A round brush without squeeze whose ring turns with the barrel only.
            bdef.max_x_squeeze = bdef.max_y_squeeze = bdef.min_x_squeeze = bdef.min_y_squeeze = 1.0f;
            bdef.base_angle = 0;
            bdef.thinness = 1;
            prefs.enhanced_ghost = 1;
            pen_hover(doc, kPens[0]);
            break;
        case kPenB: pen_hover(doc, kPens[1]); break;
        case kHeadBrush:
            check_choose_shipped_variant("Oils and Acrylics", "Round Camel Oil");
            // The head's display has no control of its own: the check turns it on.
            CDeformableBrush::SetHeadShown(true);
            check_open_section(gCheck->answers, kDeformableSection, "Show Deformable Media");
            break;
        case kHeadSwitch: check_click_section_object(kDeformableSection, kDeformableBox); break;
        case kHeadStroke:
            InjectPenProximity(head_pen(), true);
            head_moves(doc, kHeadColumns[0], kHeadColumns[1], kPenPress);
            // While the pen is down the stroke reads it in a loop of its own: the head is looked
            // at from the window system's event handling.
            RepeatFromWindowSystem(head_step);
            break;
        default: break;
    }
}

// The outline's span across the row through the pointer: the ghost picture's own outline there,
// a picture of the brush's on-screen size.
void need_outline(std::string& out, const Grab& g, canvas* doc, CBrushGhost* ghost, int x, int y, const char* where) {
    const double z = doc->view_scale > 0 ? doc->view_scale / 65536.0 : 1.0;
    const int side = 2 * int(std::trunc(kRadius * z)) + 5;
    const auto* pic = ghost ? ghost->picture() : nullptr;
    check_need(out, pic && pic->width == side && pic->height == side,
               std::string(where) + ": the ghost picture is not " + std::to_string(side) + " pixels square");
    if (!pic || pic->width != side) return;
    int want_first = 1 << 20, want_last = -(1 << 20);
    const int row = pic->height / 2;
    for (int i = 0; i < pic->width; ++i)
        if ((pic->pixels[size_t(row) * size_t(pic->width) + size_t(i)] & 0xFFFFFF) == 0) {
            want_first = std::min(want_first, i - pic->width / 2);
            want_last = std::max(want_last, i - pic->width / 2);
        }
    int first = 0, last = 0;
    const int n = g.marked(check_global_point(doc, x, y), side, &first, &last, doc->paper_color);
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s: the outline crosses the pointer's row at %d and %d (%d marked pixels), the ghost's %d-pixel "
                  "picture at %d and %d",
                  where, first, last, n, side, want_first, want_last);
    check_say(std::string("ghost check: ") + text);
    check_need(out, n >= 2 && first == want_first && last == want_last,
               std::string(where) + ": the screen does not show the ghost's outline round the pointer");
    check_need(out, last - first >= kRadius * z, std::string(where) + ": the outline is smaller than the brush");
}

// The enhanced ghost on the screen round the pen at h: its ring's band, the tilt bar along the
// bearing beyond the ring, the rotation disc inside the ring at the nib's turn; each against the
// paper where it is not.
void need_enhanced(std::string& out, const Grab& g, canvas* doc, Vexlo::Lumivar::Tools::CMacEnhancedBrushGhost* ghost,
                   const PenHover& h, const char* where) {
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, std::string(where) + ": " + what); };
    need(ghost && ghost->isGhostVisible() && ghost->window(), "the area shows no enhanced ghost window");
    if (!ghost || !ghost->window()) return;
    const Point c = check_global_point(doc, h.x, h.y);
    const UInt32 paper = doc->paper_color & 0xFFFFFF;
    auto marked = [&](double dx, double dy) {
        const int x = int(std::lround(c.h + dx)), y = int(std::lround(c.v + dy));
        return x >= 0 && y >= 0 && x < g.screen.width && y < g.screen.height &&
               (g.screen.at(x, y) & 0xFFFFFF) != paper;
    };
    const double rx = ghost->ringRadiusX(), ry = ghost->ringRadiusY();
    int ring = 0;
    for (int i = 0; i < 72; ++i) {
        const double a = i * M_PI / 36;
        ring += marked((rx - 0.9) * std::cos(a), (ry - 0.9) * std::sin(a));
    }
    int hollow = 0;
    for (int i = 0; i < 72; ++i) {
        const double a = i * M_PI / 36;
        hollow += marked((rx + 3) * std::cos(a), (ry + 3) * std::sin(a));
    }
    const double tilt = ghost->penTilt(), bearing = ghost->penBearing() * M_PI / 180;
    const double length = std::min(double(ghost->getMaxIndicatorLength()),
                                   ghost->getMaxIndicatorLength() * tilt / 65.0);
    int bar = 0, bars = 0, against = 0;
    for (double d = rx + 3; d < length - 2; d += 1, ++bars) {
        bar += marked(d * std::cos(bearing), d * std::sin(bearing));
        against += marked(-d * std::cos(bearing), -d * std::sin(bearing));
    }
    const double turn = ghost->getNibRotation() * M_PI / 180, rr = ry - 0.875 - 2.2;
    const bool disc = marked(rr * std::sin(turn), -rr * std::cos(turn));
    const bool across = marked(-rr * std::sin(turn), rr * std::cos(turn));
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s: pen tilt %.1f, bearing %.1f, nib turn %.1f degrees; ring %.1f x %.1f shows at %d of 72 places "
                  "(%d just outside it), the tilt bar at %d of %d places along the bearing (%d against it), the "
                  "disc %s (%s across the ring)",
                  where, tilt, ghost->penBearing(), ghost->getNibRotation(), 2 * rx, 2 * ry, ring, hollow, bar, bars,
                  against, disc ? "shows" : "is missing", across ? "marked" : "paper");
    check_say(std::string("ghost check: ") + text);
    need(ring >= 68 && hollow <= 8, "the screen does not show the ring round the pen");
    need(tilt > 10 && bars >= 5 && bar == bars && against == 0, "the tilt bar does not point along the pen's bearing");
    need(disc, "the rotation disc is not at the pen's turn");
}

// The head by the pen at both places of the held stroke, the window round the pen each time and
// moved with it, nothing of it left where it was; once the pen is lifted, no head shown, and the
// stroke painted along its row as any other.
void need_head(std::string& out, canvas* doc, const Grab& after) {
    const Check& c = *gCheck;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(c.headPhase == 2, "the stroke was not lifted");
    int painted = 0, places = 0;
    for (double f = kHeadColumns[1]; f <= kHeadColumns[2]; f += 0.05, ++places)
        painted += (check_canvas_pixel(doc, check_column(doc, f), check_row(doc, kHeadRow)) & 0xFFFFFF) != 0xFFFFFF;
    check_say("ghost check: the stroke painted " + std::to_string(painted) + " of " + std::to_string(places) +
              " places along its row");
    need(painted == places, "the stroke with the head shown did not paint along its row");
    for (int i = 0; i < 2; ++i) {
        const HeadSeen& h = c.head[i];
        const std::string where = i ? "at the second place" : "at the first place";
        char text[240];
        std::snprintf(text, sizeof text,
                      "%s: the pen at (%d, %d), the head's window (%d, %d)-(%d, %d), %d cream, %d dark-brown "
                      "and %d red pixels round the pen",
                      where.c_str(), h.pen.h, h.pen.v, h.window.left, h.window.top, h.window.right,
                      h.window.bottom, h.colours.cream, h.colours.brown, h.colours.red);
        check_say(std::string("ghost check: ") + text);
        need(h.grabbed, where + ": no screen grab");
        need(h.colours.head(), where + ": the screen shows no head by the pen");
        need(h.window.left <= h.pen.h && h.pen.h <= h.window.right && h.window.top <= h.pen.v &&
                 h.pen.v <= h.window.bottom,
             where + ": the head's window is not round the pen");
    }
    // The window goes the pen's way, about as far: the head lags behind the pen, by up to its
    // window's width when the program reads the pen's samples faster than the head settles.
    const int moved = c.head[1].window.left - c.head[0].window.left, pen = c.head[1].pen.h - c.head[0].pen.h;
    need(moved > 0 && std::abs(moved - pen) <= c.head[1].window.right - c.head[1].window.left,
         "the head's window did not move with the pen");
    check_say("ghost check: " + std::to_string(c.head[1].behind) + " head pixels left at the first place");
    need(c.head[1].behind == 0, "the head left a trace where the pen was");
    const int left = head_pixels(after, c.head[1].pen, head_half()).all();
    check_say("ghost check: after the stroke " + std::to_string(left) + " head pixels by the pen, the window " +
              (g_pGhostWindow && g_pGhostWindow->window() ? "kept" : "released"));
    need(left == 0, "the head still shows once the pen is up");
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    const Grab g = grab(png);
    need(g.ok, "no screen grab");
    LmvrEditArea* area = doc->edit_area;
    CBrushGhost* ghost = area ? area->cachedBrushGhost() : nullptr;
    switch (step) {
        case kBrushTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "another tool is current");
            need(std::fabs(bdef.radius - kRadius) < 0.01, "the brush's radius is not 12");
            break;
        case kHoverA:
            need(ghost && ghost->isGhostVisible(), "the area shows no ghost");
            need(Vexlo::Lumivar::CCursor::current() == Vexlo::Lumivar::CCursor::kGhost, "the ghost cursor is not set");
            need_outline(out, g, doc, ghost, kAx, kAy, "at the first point");
            break;
        case kHoverB: {
            need(ghost && ghost->isGhostVisible(), "the area shows no ghost");
            need_outline(out, g, doc, ghost, kBx, kBy, "at the second point");
            const int left = g.marked_square(check_global_point(doc, kAx, kAy), 2 * kRadius, doc->paper_color);
            need(left == 0, "the first ghost left " + std::to_string(left) + " pixels behind");
            break;
        }
        case kHardMediaOpen: {
            score_card_object* sc = check_section(kHardMediaSection);
            need(sc && score_card_visible(sc) && !sc->closed, "the Hard Media section is not open");
            int sliders = 0;
            for (short id = 2; id <= 8; ++id) sliders += check_section_slider(kHardMediaSection, id) != nullptr;
            need(sliders == 7, "the section has " + std::to_string(sliders) + " sliders, not seven");
            slider_object* v = check_section_slider(kHardMediaSection, kVMaxSlider);
            need(v && v->GetFixed() == Vexlo::Lumivar::Tools::global_vmax_squeeze,
                 "the Vert. Max slider does not show the brush's squeeze");
            break;
        }
        case kHardMediaDrag: {
            using Vexlo::Lumivar::Tools::global_vmax_squeeze;
            const int height = flat_dab_height();
            check_say("ghost check: the flat squeeze went from " + std::to_string(gCheck->vmaxBefore) + " to " +
                      std::to_string(global_vmax_squeeze) + " (16.16), the dab laid flat from " +
                      std::to_string(gCheck->flatHeight) + " to " + std::to_string(height) + " rows");
            need(global_vmax_squeeze > gCheck->vmaxBefore, "the slider's value did not grow");
            need(std::fabs(bdef.min_y_squeeze - global_vmax_squeeze / 65536.0) < 1e-4,
                 "the brush's flat squeeze does not follow the slider");
            need(height > gCheck->flatHeight, "the dab laid flat is no taller");
            break;
        }
        case kPenA:
        case kPenB: {
            auto* enhanced = dynamic_cast<Vexlo::Lumivar::Tools::CMacEnhancedBrushGhost*>(ghost);
            need(enhanced != nullptr, "the area's ghost is not the enhanced one");
            const PenHover& h = kPens[step - kPenA];
            need_enhanced(out, g, doc, enhanced, h, step == kPenA ? "at the first pen point" : "at the second pen point");
            if (step == kPenB && enhanced) {
                const PenHover& a = kPens[0];
                const int left = g.marked_square(check_global_point(doc, a.x, a.y), enhanced->windowWidth() / 2,
                                                 doc->paper_color);
                check_say("ghost check: " + std::to_string(left) + " pixels differ from the paper where the pen was");
                need(left == 0, "the enhanced ghost left " + std::to_string(left) + " pixels behind");
            }
            break;
        }
        case kHeadBrush: {
            Str255 key;
            need(get_selected_variant_key(key) && std::string(reinterpret_cast<const char*>(key + 1), key[0]) ==
                                                      "Round Camel Oil",
                 "Round Camel Oil is not the brush");
            score_card_object* sc = check_section(kDeformableSection);
            need(sc && score_card_visible(sc) && !sc->closed, "the Deformable Media section is not open");
            need(!use_deformable_brush(), "the brush is deformable before its check box is clicked");
            break;
        }
        case kHeadSwitch: need(use_deformable_brush(), "the brush is not deformable"); break;
        case kHeadStroke: need_head(out, doc, g); break;
        default: break;
    }
    return out;
}

void finish() {
    CDeformableBrush::SetHeadShown(false);
    check_finish(*gCheck, "ghost");
}

const CheckSteps kSteps{"ghost", kSaid, kStepCount, run, unseen, finish, -1, head_busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_ghost_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool ghost_check_started() { return gCheck != nullptr; }
bool ghost_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
