#include "tests/checks/GhostCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/workspace/PreferenceRecords.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/testing/ScreenTesting.h"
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
#include "platform/testing/TabletInjection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

using Vexlo::Lumivar::Tools::CBrushGhost;

constexpr int kRadius = 12;
// The two hover points, in picture pixels.
constexpr int kAx = 120, kAy = 120, kBx = 260, kBy = 150;

enum { kNew, kBrushTool, kHoverA, kHoverB, kHardMediaOpen, kHardMediaDrag, kPenA, kPenB, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the brush is the current tool, its radius 12 and the plain ghost preferred",
    "a pointer move over the document shows the ghost's outline at the brush's size round the pointer",
    "a move elsewhere shows it there and leaves no trace where it was",
    "the Hard Media section is open with its seven sliders, the brush squeezed when laid flat",
    "a drag of the Vert. Max slider made the dab laid flat taller",
    "with the enhanced ghost preferred a tilted, turned pen shows the ring, tilt bar and rotation disc",
    "the ring, tilt bar and disc follow the pen's next tilt and rotation elsewhere, leaving no trace",
};

// The two pen hovers: where, and the pen's tilt (degrees right and towards the user) and
// barrel rotation.
struct PenHover {
    int x, y;
    double xTilt, yTilt, rotation;
};
constexpr PenHover kPens[2] = {{150, 130, 45, 0, 30}, {280, 170, 0, 55, -100}};

struct Check : CheckProgress {
    int flatHeight = 0;
    Fixed vmaxBefore = 0;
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
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "ghost"); }

const CheckSteps kSteps{"ghost", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_ghost_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool ghost_check_started() { return gCheck != nullptr; }
bool ghost_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
