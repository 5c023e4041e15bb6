/*
 * Takes the program through eighteen steps from its main loop and judges the strokes by the pixels
 * they leave. check_steps_wait is handed run, which acts, and unseen, which looks at the canvas,
 * the depth plane and a screen grab and returns what it misses. The two share gCheck: run stores
 * the brush's radius and the pictures from before a stroke, and unseen measures against them. The
 * step number picks a table entry and a path, so both functions must divide the steps alike. The
 * order counts, since the last two steps need what earlier ones left in the document.
 */
#include "tests/checks/VariantPaintCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/events/KeyCodes.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"

namespace {

// The paths below are fractions of this size: the sequence's row step of 0.135 is about 67 pixels,
// and a stroke from 0.38 to 0.62 is about 168 pixels long.
constexpr short kWidth = 700, kHeight = 500;

// A stroke along a row from one fraction of the width to another.
struct Path {
    // Fractions from 0 to 1, row of the height, from and to of the width. rows() and cols() turn
    // them into pixels for the stroke and for its test, so both land on the same places.
    double row, from, to;
};

// Variants whose paint must lie within the given number of their radii of the stroke's path.
struct ReachVariant {
    const char* category;
    const char* variant;
    // Counted in the radius the variant has once chosen: 3 with a radius of 10 allows 30 pixels.
    double radii;
};
constexpr ReachVariant kReach[] = {
    {"Oils and Acrylics", "Round Camel Oil", 3},
    {"Oils and Acrylics", "Flat Bristle Oil", 3},
    {"Oils and Acrylics", "Bristle Spray Oil", 3},
    {"Oils and Acrylics", "Oil Rake", 8},
};
constexpr int kReachCount = int(sizeof kReach / sizeof kReach[0]);
// The oil strokes keep to the left of the document, the grey ones to the middle and the sequence
// to the right, so no path crosses another. The four rows are 0.12, 0.37, 0.62 and 0.87; a fifth
// entry would fall below the paper at 1.12.
Path reach_path(int i) { return {0.12 + 0.25 * i, 0.1, 0.32}; }

// Grainy digital watercolours stroked in a grey: every pixel they change stays grey.
struct GreyVariant {
    const char* category;
    const char* variant;
    UInt32 grey;
    bool mouse;  // stroked with the mouse, else with the pen
};
// The entries take rows 0.1, 0.3 and 0.5 through grey_path. A fourth would take 0.7, a mere 25
// pixels or so above the wash stroke at 0.75.
constexpr GreyVariant kGrey[] = {
    {"Wet", "Digital Wet Grainy", 0x002A2A2A, true},
    {"Wet", "Digital Wet Grainy", 0x00808080, false},
    {"Digital Watercolour", "Digital Grainy Wash", 0x002A2A2A, true},
};
constexpr int kGreyCount = int(sizeof kGrey / sizeof kGrey[0]);
Path grey_path(int i) { return {0.1 + 0.2 * i, 0.38, 0.62}; }
// The most two channels of a grey pixel may differ by.
constexpr int kGreyTolerance = 12;

// Strokes one after another: the Impasto variants raise relief, also after the other
// categories' strokes between them.
struct SequenceStroke {
    const char* category;
    const char* variant;
    // Turns on the tests of the depth plane and of the shading in unseen; a stroke without it is
    // tested for paint alone.
    bool relief;
};
constexpr SequenceStroke kSequence[] = {
    {"Impasto", "Impasto Round", true},    {"Impasto", "Fine Impasto", true},
    {"Impasto", "Broad Impasto", true},    {"Pencils", "Hard Pencil", false},
    {"Pens and Inks", "Round Pen", false}, {"Oils and Acrylics", "Round Camel Oil", false},
    {"Impasto", "Broad Impasto", true},
};
constexpr int kSequenceCount = int(sizeof kSequence / sizeof kSequence[0]);
// Seven strokes end at row 0.07 + 0.135 * 6 = 0.88. An eighth would come to 1.015, below the
// paper.
Path sequence_path(int i) { return {0.07 + 0.135 * i, 0.72, 0.97}; }

constexpr Path kWashPath{0.75, 0.38, 0.62};
constexpr UInt32 kWashPaint = 0x002050D0;
// A Posterize layer at two levels a channel, then, with it current, a watercolour stroke: its
// layer goes under the Posterize layer, and while the paint is wet its band of the document
// shows at most 2 x 2 x 2 colours.
constexpr Path kWetDiffusePath{0.9, 0.38, 0.62};
constexpr int kPosterizeLevels = 2;

// A First value is the one before it plus that table's length, so a new table entry shifts the
// later steps by itself. Now the oils are steps 1 to 4, the greys 5 to 7, the sequence 8 to 14,
// and the single steps 15, 16 and 17. The functions below tell the ranges apart with < against the
// next First, which needs this order.
enum {
    kNew,
    kReachFirst,
    kGreyFirst = kReachFirst + kReachCount,
    kSequenceFirst = kGreyFirst + kGreyCount,
    kWash = kSequenceFirst + kSequenceCount,
    kPosterize,
    kWetDiffuse,
    kStepCount
};

// The ranges are tested from the lowest up, so the index left after subtracting a First stays
// inside its table. What remains at the end is kWetDiffuse.
std::string said_of(int step) {
    auto name = [](const char* c, const char* v) { return std::string(c) + " > " + v; };
    if (step == kNew) return "File > New made a document";
    if (step < kGreyFirst) {
        const ReachVariant& v = kReach[step - kReachFirst];
        return name(v.category, v.variant) + " painted within its reach of the stroke's path";
    }
    if (step < kSequenceFirst) {
        const GreyVariant& v = kGrey[step - kGreyFirst];
        return name(v.category, v.variant) + " in grey painted only greys";
    }
    if (step < kWash) {
        const SequenceStroke& s = kSequence[step - kSequenceFirst];
        return name(s.category, s.variant) +
               (s.relief ? " raised relief along its stroke, shown lit and shaded"
                         : " painted its stroke");
    }
    if (step == kWash) return "Digital Watercolour > Digital Wash laid blue paint";
    if (step == kPosterize)
        return "Layers > Dynamic Plugins > Posterize at 2 levels still shows the digital "
               "watercolour";
    return "Wet > Wet Diffuse with the Posterize layer current painted under it, its wet paint "
           "shown in no more than 8 colours";
}

const char* const* said_texts() {
    static std::vector<std::string> texts;
    static std::vector<const char*> pointers;
    if (pointers.empty()) {
        // Two loops, not one: a growing vector moves its strings, and a c_str() taken earlier
        // could then point at freed memory. The pointers are taken once texts has its final size,
        // and both vectors are static so that the returned array stays good.
        for (int i = 0; i < kStepCount; ++i) texts.push_back(said_of(i));
        for (const std::string& t : texts) pointers.push_back(t.c_str());
    }
    return pointers.data();
}

// What run leaves for unseen. remember replaces the two pictures before a stroke, and choose sets
// the radius.
struct Check : CheckProgress {
    std::vector<UInt32> canvas_before;  // the canvas's colour plane before the stroke
    ScreenPixels screen_before;
    double radius = 0;  // the chosen variant's
    // The colour the wash step read at its stroke's middle, kept for the report of the Posterize
    // step.
    UInt32 wash_shown = 0;
};
Check* gCheck = nullptr;

// The radius is read from bdef after the variant is chosen. Read before, it would be the last
// variant's, and the reach and the search bands in unseen would have the wrong size.
void choose(const char* category, const char* variant) {
    check_choose(*gCheck, "variant paint", category, variant);
    gCheck->radius = bdef.radius;
}

int rows(canvas* doc, double f) { return check_row(doc, f); }
int cols(canvas* doc, double f) { return check_column(doc, f); }

// Copies doc->pd row by row, one value a pixel, with pixel (x, y) at y * width + x. reach_of
// relies on that layout.
std::vector<UInt32> canvas_pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (int y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, short(y), 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    return out;
}

// Has to run before the stroke, or the stroke's own paint would be in the picture it is compared
// with. A failed grab leaves an empty picture in place of the one from an earlier step.
void remember(canvas* doc) {
    gCheck->canvas_before = canvas_pixels(doc);
    if (!GrabScreen(&gCheck->screen_before)) gCheck->screen_before = ScreenPixels{};
}

void stroke(canvas* doc, const Path& p) {
    remember(doc);
    check_pen_stroke(doc, cols(doc, p.from), cols(doc, p.to), rows(doc, p.row));
}

// The same stroke dragged with the mouse, which has no pressure of its own.
void mouse_stroke(canvas* doc, const Path& p) {
    remember(doc);
    const int y = rows(doc, p.row), x0 = cols(doc, p.from), x1 = cols(doc, p.to);
    const Point a = check_global_point(doc, x0, y);
    InjectMouse(kEventMouseDown, a.h, a.v);
    // Multiplying before dividing keeps the drags evenly spaced: over 168 columns the first lies
    // 168 * 1 / 40 = 4 columns on and the last exactly at x1. With i / 40 worked out first, whole
    // numbers would give 0 up to the last drag.
    for (int i = 1; i <= 40; ++i) {
        const Point g = check_global_point(doc, x0 + (x1 - x0) * i / 40, y);
        InjectMouse(kEventMouseDragged, g.h, g.v);
    }
    const Point b = check_global_point(doc, x1, y);
    InjectMouse(kEventMouseUp, b.h, b.v);
}

// Acts and returns; the outcome is judged by unseen. doc is not touched in kNew, the step that
// makes the document.
void run(canvas* doc, int step) {
    if (step == kNew) {
        check_offer_new_size(kWidth, kHeight);
        // A pen the program meets for the first time takes its end's own brush: the pen comes
        // near and goes before the brushes are chosen.
        PenDevice pen;
        pen.systemId = 32;
        pen.capabilities = kPenHasPressure;
        InjectPenProximity(pen, true);
        InjectPenProximity(pen, false);
        return check_pick(*gCheck, "variant paint", "File", "New...");
    }
    if (step < kGreyFirst) {
        const ReachVariant& v = kReach[step - kReachFirst];
        choose(v.category, v.variant);
        set_brush_colors(0x00202020, brush_back_color());
        return stroke(doc, reach_path(step - kReachFirst));
    }
    if (step < kSequenceFirst) {
        const GreyVariant& v = kGrey[step - kGreyFirst];
        choose(v.category, v.variant);
        set_brush_colors(v.grey, brush_back_color());
        const Path p = grey_path(step - kGreyFirst);
        return v.mouse ? mouse_stroke(doc, p) : stroke(doc, p);
    }
    if (step < kWash) {
        const SequenceStroke& s = kSequence[step - kSequenceFirst];
        choose(s.category, s.variant);
        set_brush_colors(0x00C04020, brush_back_color());
        return stroke(doc, sequence_path(step - kSequenceFirst));
    }
    if (step == kWash) {
        choose("Digital Watercolour", "Digital Wash");
        set_brush_colors(kWashPaint, brush_back_color());
        return stroke(doc, kWashPath);
    }
    // Taken ahead of kPosterize, though it runs after it: kPosterize is the one step left for the
    // lines at the end.
    if (step == kWetDiffuse) {
        // A new dynamic layer leaves the layer tool current: the brush is taken again.
        set_tool(1);
        choose("Wet", "Wet Diffuse");
        set_brush_colors(0x00404040, brush_back_color());
        return stroke(doc, kWetDiffusePath);
    }
    remember(doc);
    check_pick_menu(gCheck->answers, "Layers",
                    std::vector<std::string>{"Dynamic Plugins", "Posterize"});
    // The level count, its field's text selected as the dialog opens, then Return.
    static_assert(kPosterizeLevels == 2, "the key typed is the level count's digit");
    // '0' + 2 is the character 2, which belongs to the key named beside it; 13 is the carriage
    // return that belongs to kVK_Return. Another level count needs another key code here.
    check_key(kVK_ANSI_2, UInt32('0' + kPosterizeLevels));
    check_key(kVK_Return, 13);
}

// The farthest a changed canvas pixel lies from the path, in pixels, and how many changed.
struct Reach {
    double farthest = 0;
    int changed = 0;
};
// Compares colours without their high byte. The distance is to the stroke's segment, not to its
// whole row: between the ends it is the row difference alone, past an end the columns count too,
// so a pixel 3 columns before x0 and 4 rows down is hypot(3, 4) = 5 away.
Reach reach_of(canvas* doc, const Path& p) {
    const std::vector<UInt32> now = canvas_pixels(doc);
    const int y0 = rows(doc, p.row), x0 = cols(doc, p.from), x1 = cols(doc, p.to);
    Reach r;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            // Pixels past the end of the remembered plane have nothing to be compared with and are
            // passed over.
            if (i >= gCheck->canvas_before.size() ||
                ((now[i] ^ gCheck->canvas_before[i]) & 0x00FFFFFF) == 0)
                continue;
            ++r.changed;
            const double dx = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
            r.farthest = std::max(r.farthest, std::hypot(dx, double(y - y0)));
        }
    return r;
}

// The sum of the three channels, from 0 for black to 765 for white.
int lightness(UInt32 c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }
// The spread between the largest and the smallest channel, 0 for a true grey. 0x2A2A36 gives 54 -
// 42 = 12, which still passes, since unseen counts a pixel as coloured above kGreyTolerance.
int chroma(UInt32 c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b});
}

// How many of nine places along the path meet the test.
template <class F>
int along(canvas* doc, const Path& p, F test) {
    // The places lie at 1/10 to 9/10 of the path, the two ends left out. test is given a canvas
    // column and has to bring the row itself.
    int n = 0;
    for (int i = 1; i <= 9; ++i) n += test(cols(doc, p.from + (p.to - p.from) * i / 10.0)) ? 1 : 0;
    return n;
}

// The height stored for one pixel, without its high byte; 0 when the document has no valid depth
// plane.
UInt32 depth_at(canvas* doc, int x, int y) {
    UInt32 v = 0;
    if (doc->dd.valid()) RIP_pb_get(doc->dd, short(y), short(x), 1, &v);
    return v & 0x00FFFFFF;
}

// Judges the step that run has done: what is missing is gathered in out through need, and the grab
// is written to png. The oil and sequence steps are grabbed without the wait below.
std::string unseen(canvas* doc, int step, const std::string& png) {
    // Wet paint settles over time: it is looked at a second on (the water goes on moving
    // under the Posterize layer meanwhile).
    if ((step >= kGreyFirst && step < kSequenceFirst) || step >= kWash) check_run_ticks(60);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "a screen grab");
    // Failures noted while dialogs were answered count against the step at hand. This stands
    // before the early return of kNew, so that the New dialog's failures count as well.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    if (step == kNew) return out;
    if (step < kGreyFirst) {
        const ReachVariant& v = kReach[step - kReachFirst];
        const Reach r = reach_of(doc, reach_path(step - kReachFirst));
        const double allowed = v.radii * gCheck->radius;
        char line[200];
        std::snprintf(line, sizeof line,
                      "  %s > %s: %d pixels changed, the farthest %.0f pixels from the path (its "
                      "radius %.1f, reach %.0f)",
                      v.category, v.variant, r.changed, r.farthest, gCheck->radius, allowed);
        check_say(line);
        // Needed beside the reach test: a stroke that painted nothing leaves farthest at 0 and
        // would pass that one.
        need(r.changed > 0, "paint");
        need(r.farthest <= allowed, "its paint within reach of the path");
        return out;
    }
    if (step < kSequenceFirst) {
        const GreyVariant& v = kGrey[step - kGreyFirst];
        const Path p = grey_path(step - kGreyFirst);
        // The search covers the path widened by four radii and 8 pixels: with a radius of 10, 48
        // pixels on all sides.
        const int y0 = rows(doc, p.row), band = int(4 * gCheck->radius) + 8;
        int changed = 0, coloured = 0, worst = 0;
        UInt32 worst_colour = 0;
        for (int y = y0 - band; y <= y0 + band; ++y)
            for (int x = cols(doc, p.from) - band; x <= cols(doc, p.to) + band; ++x) {
                // A place that reads as the 0xFF000000 handed in, in either grab, is passed over.
                // So is one that did not change, which keeps colours already standing in the band
                // from being blamed on this stroke.
                const UInt32 was = check_shown_pixel(gCheck->screen_before, doc, x, y, 0xFF000000);
                const UInt32 is = check_shown_pixel(screen, doc, x, y, 0xFF000000);
                if (was == 0xFF000000 || is == 0xFF000000 || was == is) continue;
                ++changed;
                const int c = chroma(is);
                if (c > kGreyTolerance) ++coloured;
                if (c > worst) worst = c, worst_colour = is;
            }
        check_say(std::string("  ") + v.category + " > " + v.variant + " in grey " +
                  check_hex(v.grey) + (v.mouse ? " by the mouse: " : " by the pen: ") +
                  std::to_string(changed) + " pixels changed on the screen, " +
                  std::to_string(coloured) + " of them not grey (the most coloured " +
                  check_hex(worst_colour) + ")");
        need(changed > 0, "paint on the screen");
        // A single pixel over the tolerance fails the step, and the worst one is named in the line
        // above.
        need(coloured == 0, "only greys");
        return out;
    }
    if (step < kWash) {
        const SequenceStroke& s = kSequence[step - kSequenceFirst];
        const Path p = sequence_path(step - kSequenceFirst);
        const int y = rows(doc, p.row);
        // Paint and relief are read from the document's own planes, with white taken as unpainted.
        // The shading further down is read from the screen, where the lighting shows.
        const int painted = along(
            doc, p, [&](int x) { return (check_canvas_pixel(doc, x, y) & 0xFFFFFF) != 0xFFFFFF; });
        const int raised =
            along(doc, p, [&](int x) { return depth_at(doc, x, y) > Zoziruva::kFlatHeight; });
        // Across the stroke at its middle: the paint from the lightest to the darkest shown.
        int lightest = 0, darkest = 3 * 255;
        const int mx = cols(doc, (p.from + p.to) / 2);
        // Paper white is left out, as it would always win as the lightest. If nothing but white is
        // found, the difference is 0 - 765 and fails. The paint itself sums to 192 + 64 + 32 =
        // 288, and light and shade must lie more than 60 apart on that scale.
        for (int d = -16; d <= 16; ++d) {
            const UInt32 c = check_shown_pixel(screen, doc, mx, y + d, 0xFFFFFF);
            if ((c & 0xFFFFFF) == 0xFFFFFF) continue;
            lightest = std::max(lightest, lightness(c));
            darkest = std::min(darkest, lightness(c));
        }
        check_say(std::string("  ") + s.category + " > " + s.variant + ": paint at " +
                  std::to_string(painted) + " of 9 places, relief at " + std::to_string(raised) +
                  " of 9; across it lightness " + std::to_string(darkest) + " to " +
                  std::to_string(lightest) + " (of 765)");
        need(painted == 9, "its paint");
        if (s.relief) {
            need(raised == 9, "the relief along the stroke");
            // Heights in the depth plane do not tell whether the document displays them, so its
            // flag is asked for as well.
            need(doc->impasto_on != 0, "the relief shown");
            need(lightest - darkest > 60, "light and shade across the relief");
        }
        return out;
    }
    if (step == kWetDiffuse) {
        const int y = rows(doc, kWetDiffusePath.row);
        // A reading of 0xFFFFFFFF, the value skipped further down, masks to white and so counts as
        // unpainted here.
        const int painted = along(doc, kWetDiffusePath, [&](int x) {
            return (check_unhidden_pixel(screen, doc, x, y) & 0xFFFFFF) != 0xFFFFFF;
        });
        // Every colour the stroke's band shows (the relief's lighting lies over other rows),
        // but for the brush's outline drawn round the pen where the stroke ended.
        const int end_x = cols(doc, kWetDiffusePath.to), ghost = int(3 * gCheck->radius) + 6;
        // The band is 81 rows high and reaches from 0.3 to 0.7 of the width, past both ends of the
        // stroke, so bare paper counts as one of the colours. With 500 rows it spans about 410 to
        // 490, clear of the wash path near 375, and the sequence's paths begin to its right at
        // 0.72.
        std::vector<UInt32> colours;
        for (int py = y - 40; py <= y + 40; ++py)
            for (int px = cols(doc, 0.3); px <= cols(doc, 0.7); ++px) {
                // With a radius of 10 the circle left out reaches 36 pixels from the stroke's end.
                if (std::hypot(px - end_x, py - y) <= ghost) continue;
                const UInt32 shown = check_unhidden_pixel(screen, doc, px, py);
                // Tested before the mask, after which this value could not be told from white
                // paper.
                if (shown == 0xFFFFFFFF) continue;
                const UInt32 v = shown & 0xFFFFFF;
                if (std::find(colours.begin(), colours.end(), v) == colours.end())
                    colours.push_back(v);
            }
        // The current layer must be a watercolour with a plugin layer next to it in the list. The
        // list ends at doc->children, which is no cruiser, so that end has to be ruled out before
        // FromLink turns the link into one. The order of the && tests also keeps a null layer or
        // link from being followed.
        cruiser* made = doc->floating_picture;
        const bool under = made && made->kind == kCruiserWatercolor && made->link.next &&
                           made->link.next != &doc->children &&
                           cruiser::FromLink(made->link.next)->kind == kCruiserPlugin;
        check_say("  the Wet Diffuse stroke shows at " + std::to_string(painted) +
                  " of 9 places, its band in " + std::to_string(colours.size()) +
                  " distinct colours at " + std::to_string(kPosterizeLevels) +
                  " levels a channel; its watercolour layer " +
                  (under ? "lies under" : "does not lie under") + " the Posterize layer");
        need(under, "a watercolour layer current under the Posterize layer");
        // Two of the nine places may miss here, while the sequence strokes need all nine.
        need(painted >= 7, "the stroke shown");
        need(colours.size() <= size_t(kPosterizeLevels * kPosterizeLevels * kPosterizeLevels),
             "no more colours than the levels allow");
        return out;
    }
    // kWash and kPosterize read the same place, half way across and three quarters down, so the
    // two reported colours can be compared.
    const int y = rows(doc, kWashPath.row), x = cols(doc, (kWashPath.from + kWashPath.to) / 2);
    const UInt32 c = check_shown_pixel(screen, doc, x, y, 0xFF000000);
    const int r = int((c >> 16) & 0xFF), b = int(c & 0xFF);
    if (step == kWash) {
        gCheck->wash_shown = c;
        check_say("  the digital watercolour shows " + check_hex(c) + " at its stroke's middle");
        // The paint as set has blue 208 and red 32; a thinner wash narrows the gap, and 20 is the
        // least accepted. A reading of 0xFF000000 has both at 0 and fails.
        need(b > r + 20, "blue paint");
        return out;
    }
    check_say("  under the Posterize layer the digital watercolour shows " + check_hex(c) +
              " (before it " + check_hex(gCheck->wash_shown) + ")");
    // The next step paints with this layer current, so its being current is tested before that
    // stroke.
    need(doc->floating_picture && doc->floating_picture->kind == kCruiserPlugin,
         "a new dynamic layer current");
    // At two levels its dark blue may go to black, never to the paper's white.
    need((c & 0xFFFFFF) != 0xFFFFFF && b >= r, "the paint still shown");
    return out;
}

void finish() { check_finish(*gCheck, "variant paint"); }

// The event is not looked at; a wait is just the moment to go on with the steps. The table is
// static, so the texts are built once, at the first wait.
void at_wait(const EventRecord&) {
    static const CheckSteps steps{"paint", said_texts(), kStepCount, run, unseen, finish};
    check_steps_wait(*gCheck, steps);
}

}  // namespace

// check is static because the waits go on using it after this returns. gCheck is set before
// at_wait is handed over, since at_wait reads it without a null test.
void start_variant_paint_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain: besides passed, the step counter must have gone
// beyond kWetDiffuse to 18.
bool variant_paint_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
