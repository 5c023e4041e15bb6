/*
 * Drives the running program through a fixed series of pen strokes, key presses and menu picks,
 * and after each looks at the screen, the stored pixels and the layers for the expected effect. A
 * step is a pair: run() does the action and unseen() returns what was missing, empty when nothing
 * was. Both are handed over in kSteps and called back through at_wait(). State that must outlive
 * one call sits behind gCheck and in gLayer. The steps build on each other: the relief is hidden
 * and then shown, and the last three strokes need the watercolour layer that an earlier one made.
 */
#include "tests/checks/VariantStrokesCheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "palettes/panels/LayersPanel.h"
#include "platform/events/KeyCodes.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"

namespace {

// The opacity-driven variants, each stroked at 20 % on a row of its own.
struct OpacityVariant {
    const char* category;
    const char* variant;
    bool flat;  // its weight takes no coverage: every dab moves the centre exactly by the formula
};
// The order here fixes the step numbers, the rows on the page and the lines of kSaid, so a variant
// added or moved here needs its sentence added or moved there too.
constexpr OpacityVariant kOpacityVariants[] = {
    {"Basics", "Soft Opacity", false}, {"Basics", "Flat Overwrite", true},
    {"Grain", "Grainy Flat", false},   {"Grain", "Bandpass Opacity", false},
    {"Basics", "Bristle Rake", false}, {"Basics", "Thick Impasto", false},
};
constexpr int kOpacityCount = int(sizeof kOpacityVariants / sizeof kOpacityVariants[0]);
// 20 % as the opacity control holds it, and the largest weight one dab takes from it at full
// coverage (15 fraction bits): half the 16-bit opacity.
constexpr long kOpacity20 = 13107;
// 13107 >> 1 is 6553, and 6553 / 32768 is just under 0.2, the fifth that the messages speak of.
constexpr int kLargestWeight = int(kOpacity20 >> 1);
// The smallest rounding a dab's blend adds, which moves a channel furthest: the least airbrush
// dither token.
constexpr int kSmallestRounding = 5461;

// The value is the step number, the index into kSaid and what run() and unseen() branch on. The
// opacity variants take one number each from kOpacityFirst, so with six of them they are 1 to 6,
// kImpasto is 7 and kStepCount is 17.
enum {
    kNew,
    kOpacityFirst,
    kImpasto = kOpacityFirst + kOpacityCount,
    kHideImpasto,
    kShowImpasto,
    kDigitalWetCanvas,
    kImageLayer,
    kDigitalWetLayer,
    kWetCanvas,
    kAirbrushOnWatercolour,
    kDigitalWetOnWatercolour,
    kImpastoOnWatercolour,
    kStepCount
};
// One sentence per step in enum order. A sentence left out would still compile, but it would shift
// the later ones onto the wrong steps and leave a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Basics > Soft Opacity at 20 % moved the centre by at most a fifth a dab",
    "Basics > Flat Overwrite at 20 % moved the centre by a fifth a dab",
    "Grain > Grainy Flat at 20 % moved the centre by at most a fifth a dab",
    "Grain > Bandpass Opacity at 20 % moved the centre by at most a fifth a dab",
    "Basics > Bristle Rake at 20 % moved the centre by at most a fifth a dab",
    "Basics > Thick Impasto at 20 % moved the centre by at most a fifth a dab",
    "Basics > Thick Impasto raised a ridge along its stroke, shown lit and shaded",
    "F9 hid the relief: the ridge shows its flat colour",
    "F9 showed the relief again",
    "Wet > Digital Wet Diffuse at 50 % left its paint on the canvas four seconds on",
    "Layers > New Layer made an empty image layer",
    "Wet > Digital Wet Diffuse in blue left blue on the image layer that spread beyond its dabs",
    "Wet > Wet Diffuse on the canvas took a new watercolour layer and laid its dye there",
    "Airbrushes > Fine Airbrush in grey on the watercolour layer showed grey specks",
    "Wet > Digital Wet Diffuse on the watercolour layer was refused with an alert",
    "Basics > Thick Impasto on the watercolour layer was refused with an alert",
};

// What one step leaves for the next call: the watch on a stroke's centre, filled while the stroke
// is painted and read by opacity_unseen(), and the screen column taken before F9, read once the
// key has acted.
struct Check : CheckProgress {
    // The red of the centre pixel of the stroke being watched, once at the start and after
    // every dab that touched it.
    std::vector<int> centre;
    int cx = 0, cy = 0;
    picture* watched = nullptr;
    // The program's own update function while watch_dab stands in for it, and null when no watch
    // is on. That null is how watch_centre() and end_watch() know whether the hook is in place.
    void (*program_update)(Rect*, SInt16, bool) = nullptr;
    std::vector<UInt32> before;  // the screen along a row before a step
};
Check* gCheck = nullptr;
// Set when the image layer step is looked at and read in the next step to find how far the paint
// spread. It is not owned here.
layer* gLayer = nullptr;

void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "variant strokes", title, item);
}

void choose(const char* category, const char* variant) {
    check_choose(*gCheck, "variant strokes", category, variant);
}

int rows(canvas* doc, double f) { return check_row(doc, f); }
int cols(canvas* doc, double f) { return check_column(doc, f); }

// Runs from 0.06 for the first variant to 0.06 + 0.065 * 5 = 0.385 for the sixth, which stays
// above the impasto row at 0.5. More variants must still end short of that row, or their strokes
// would mix with the ridge.
double opacity_row(int i) { return 0.06 + 0.065 * i; }
constexpr double kImpastoRow = 0.5, kDigitalWetRow = 0.62, kLayerRow = 0.8, kWetRow = 0.92;
// The grey the airbrush sprays on the watercolour layer, beside the Wet Diffuse stroke.
constexpr UInt32 kGrey = 0x002A2A2A;
// The Wet Diffuse stroke ends at 0.5 on the same row, so this stretch starts clear of it. The two
// refused strokes use the stretch again.
constexpr double kAirbrushX0 = 0.6, kAirbrushX1 = 0.9;

// Takes document coordinates and subtracts the picture's origin, so it works for layers that do
// not start at the document's corner. The row goes before the column in the call. A missing
// picture or an invalid store reads as 0.
UInt32 pixel_of(picture* p, int x, int y) {
    UInt32 v = 0;
    if (p && p->pd.valid())
        RIP_pb_get(p->pd, short(y - p->origin_v), short(x - p->origin_h), 1, &v);
    return v;
}
// The same reading for another plane of the picture, such as its depth or its wet paint, placed by
// the origin of p.
UInt32 plane_of(picture_database& d, picture* p, int x, int y) {
    UInt32 v = 0;
    if (d.valid()) RIP_pb_get(d, short(y - p->origin_v), short(x - p->origin_h), 1, &v);
    return v;
}

// Every dab's changed area passes through here: the centre's value after each dab that covered it.
void watch_dab(Rect* r, SInt16 flag, bool force) {
    // The program's update goes first, so the dab is handled as it would be without the watch, and
    // the centre is read afterwards.
    if (gCheck->program_update) gCheck->program_update(r, flag, force);
    // Bottom and right lie outside the rectangle, so a centre exactly on either edge was not
    // covered by this dab. A null rectangle names no area and adds nothing.
    if (!r || gCheck->cy < r->top || gCheck->cy >= r->bottom || gCheck->cx < r->left ||
        gCheck->cx >= r->right)
        return;
    // Red alone is enough: the watched strokes are black over white, so the three channels move
    // alike.
    gCheck->centre.push_back(int((pixel_of(gCheck->watched, gCheck->cx, gCheck->cy) >> 16) & 0xFF));
}
void watch_centre(picture* p, int x, int y) {
    // Starts a new history with the value before any paint, so this must run before the stroke;
    // otherwise the first dab would have nothing to be compared with.
    gCheck->centre.assign(1, int((pixel_of(p, x, y) >> 16) & 0xFF));
    gCheck->cx = x;
    gCheck->cy = y;
    gCheck->watched = p;
    // The program's function is saved only when no watch is on. Saving it again would store
    // watch_dab itself, which would then call itself without end.
    if (!gCheck->program_update) gCheck->program_update = glbFunc.output_point_update;
    glbFunc.output_point_update = watch_dab;
}
// Can be called any number of times: once the pointer is cleared, a second call changes nothing.
// Both opacity_unseen() and finish() call it, so the hook comes off even when a run ends before
// its stroke was looked at.
void end_watch() {
    if (gCheck->program_update) glbFunc.output_point_update = gCheck->program_update;
    gCheck->program_update = nullptr;
}

// One dab's blend of a channel toward black at weight w, with the given rounding.
int blended(int c, int w, int rounding) { return c + ((w * (0 - c) + rounding) >> 15); }

// Judges the history that watch_dab gathered for variant i by comparing each value with the one
// before it. The watch ends first, so no later update can add to the history while it is read.
std::string opacity_unseen(int i) {
    end_watch();
    const OpacityVariant& v = kOpacityVariants[i];
    const std::vector<int>& c = gCheck->centre;
    std::string out;
    int dabs = 0, largest = 0;
    bool over = false, exact = true;
    for (size_t k = 1; k < c.size(); ++k) {
        // An update can cover the centre without changing it, and such repeats are not counted as
        // dabs. Near black the formula itself stands still: at 2 the product 13106 is less than
        // the rounding 16384, so the value stays 2.
        if (c[k] == c[k - 1]) continue;
        ++dabs;
        const int moved = c[k - 1] - c[k];
        if (moved > largest) largest = moved;
        // No dab moves it further than the formula does at full coverage.
        if (moved < 0 || c[k] < blended(c[k - 1], kLargestWeight, kSmallestRounding)) over = true;
        // 16384 is half of 1 << 15, plain rounding to nearest. It can differ by one from the bound
        // above: from 201 this gives 161, while the smallest rounding gives 160.
        if (c[k] != blended(c[k - 1], kLargestWeight, 16384)) exact = false;
    }
    // Works out as 255 + ((-6553 * 255 + 16384) >> 15). The shift rounds down, so -50.5 becomes
    // -51 and the result is 204.
    const int first = blended(255, kLargestWeight, 16384);
    check_say(std::string("  ") + v.category + " > " + v.variant + " at 20 %: " +
              std::to_string(dabs) + " dabs took the centre from " + std::to_string(c.front()) +
              " to " + std::to_string(c.back()) + ", the largest step " + std::to_string(largest) +
              " (one dab at full coverage over white: 255 to " + std::to_string(first) + ")");
    // Without this an untouched centre would pass, since over and exact keep their starting values
    // when no dab is found.
    check_need(out, dabs > 0, "paint at the centre");
    check_need(out, !over, "every dab within the formula's fifth");
    if (v.flat) check_need(out, exact, "every dab exactly the formula's fifth");
    return out;
}

// The screen along a column across a row, from dy above to dy below.
std::vector<UInt32> column_shown(const ScreenPixels& s, canvas* doc, int x, int y, int dy) {
    // Holds 2 * dy + 1 pixels from top to bottom, so 33 for the dy of 16 used here. Two columns
    // taken at the same place can be compared index by index.
    std::vector<UInt32> out;
    for (int d = -dy; d <= dy; ++d) out.push_back(check_shown_pixel(s, doc, x, y + d, 0xFF000000));
    return out;
}
// The sum of the three channels, from 0 for black to 765 for white. The impasto colour 0x00C04020
// gives 192 + 64 + 32 = 288.
int lightness(UInt32 c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

// Positions are fractions of the document, turned into pixels by cols() and rows(), and the row
// comes before the two ends.
void stroke(canvas* doc, double y, double x0, double x1) {
    check_pen_stroke(doc, cols(doc, x0), cols(doc, x1), rows(doc, y));
}

// Does the action of one step and judges nothing; unseen() looks at the result under the same step
// number.
void run(canvas* doc, int step) {
    if (step == kNew) return pick("File", "New...");
    if (step >= kOpacityFirst && step < kOpacityFirst + kOpacityCount) {
        const OpacityVariant& v = kOpacityVariants[step - kOpacityFirst];
        choose(v.category, v.variant);
        // Black is what blended() assumes as its target; with another colour the bounds in
        // opacity_unseen() would not hold.
        set_brush_colors(0x00000000, brush_back_color());
        set_brush_opacity(kOpacity20, false);
        opacity_respond_proc();
        const double y = opacity_row(step - kOpacityFirst);
        // The watch goes on just before the stroke, at 0.3, the middle of its run from 0.1 to 0.5,
        // so that dabs from both sides pass over it.
        watch_centre(doc, cols(doc, 0.3), rows(doc, y));
        return stroke(doc, y, 0.1, 0.5);
    }
    switch (step) {
        case kImpasto:
            choose("Basics", "Thick Impasto");
            set_brush_colors(0x00C04020, brush_back_color());
            stroke(doc, kImpastoRow, 0.1, 0.5);
            break;
        case kHideImpasto:
        case kShowImpasto: {
            ScreenPixels screen;
            // Cleared first, so that a failed grab leaves the column empty. No pixel then counts
            // as changed, and the step reports the change as missing instead of comparing with an
            // older column.
            gCheck->before.clear();
            if (GrabScreen(&screen))
                gCheck->before =
                    column_shown(screen, doc, cols(doc, 0.3), rows(doc, kImpastoRow), 16);
            // Both relief steps send the same key, down and then up. Which way it switches depends
            // on the state the step before left, so the two must keep their order.
            InjectKey(kVK_F9, kFunctionKeyCharCode, 0, true);
            InjectKey(kVK_F9, kFunctionKeyCharCode, 0, false);
            break;
        }
        case kDigitalWetCanvas:
            choose("Wet", "Digital Wet Diffuse");
            set_brush_colors(0x00000000, brush_back_color());
            stroke(doc, kDigitalWetRow, 0.1, 0.5);
            break;
        case kImageLayer:
            pick("Layers", "New Layer");
            break;
        // Relies on the layer made by the step before still being the floating picture, which is
        // where the stroke is meant to land.
        case kDigitalWetLayer:
            choose("Wet", "Digital Wet Diffuse");
            set_brush_colors(0x002050D0, brush_back_color());
            stroke(doc, kLayerRow, 0.6, 0.9);
            break;
        case kWetCanvas:
            // Lets go of the image layer, so that the stroke is aimed at the canvas and has to
            // bring about its own watercolour layer.
            set_floating_picture(doc, nullptr);
            menu_update();
            choose("Wet", "Wet Diffuse");
            set_brush_colors(0x002050D0, brush_back_color());
            stroke(doc, kWetRow, 0.1, 0.5);
            break;
        case kAirbrushOnWatercolour:
            choose("Airbrushes", "Fine Airbrush");
            set_brush_colors(kGrey, brush_back_color());
            stroke(doc, kWetRow, kAirbrushX0, kAirbrushX1);
            break;
        case kDigitalWetOnWatercolour:
        case kImpastoOnWatercolour: {
            if (step == kDigitalWetOnWatercolour)
                choose("Wet", "Digital Wet Diffuse");
            else
                choose("Basics", "Thick Impasto");
            // A new answerer for each refused stroke, so the alerts read afterwards belong to this
            // step alone. Its answer is queued before the stroke, because the alert is expected
            // while the stroke is being made.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            Answer ok;
            ok.kind = AskKind::Alert;
            ok.button = 1;
            gCheck->answers->Then(ok);
            stroke(doc, kWetRow, kAirbrushX0, kAirbrushX1);
            break;
        }
        default:
            break;
    }
}

// How many of nine places along a row from x0 to x1 meet the test.
template <class F>
int along(double x0, double x1, F test) {
    // The places are the inner tenths, so the ends, where a stroke may be thin, are left out: from
    // 0.1 to 0.5 they are 0.14, 0.18 and on to 0.46. A result of 9 means none of them failed the
    // test.
    int n = 0;
    for (int i = 1; i <= 9; ++i) n += test(x0 + (x1 - x0) * i / 10.0) ? 1 : 0;
    return n;
}

// Looks at what the step left and returns the unmet expectations as text, empty when all were met.
// The grab comes after the four second wait, so the picture shows the paint as it has settled by
// then.
std::string unseen(canvas* doc, int step, const std::string& png) {
    // What the wet media do over time is looked at four seconds on.
    if (step == kDigitalWetCanvas || step == kDigitalWetLayer) check_run_ticks(240);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers && step != kDigitalWetOnWatercolour && step != kImpastoOnWatercolour)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // Reads what the screen shows, while pixel_of() and plane_of() read what the document stores.
    // Paint can be seen before it reaches the pixels, so the two are kept apart.
    auto shown = [&](double x, double y) {
        return check_shown_pixel(screen, doc, cols(doc, x), rows(doc, y), 0xFF000000);
    };
    auto count = [](const char* what, int n) {
        check_say(std::string("  ") + what + ": " + std::to_string(n) + " of 9");
    };
    if (step >= kOpacityFirst && step < kOpacityFirst + kOpacityCount) {
        const std::string o = opacity_unseen(step - kOpacityFirst);
        return out.empty() ? o : o.empty() ? out : out + ", " + o;
    }
    switch (step) {
        case kImpasto:
        case kHideImpasto:
        case kShowImpasto: {
            const int y = rows(doc, kImpastoRow);
            const bool shown_now = step != kHideImpasto;
            // Stored colour and depth are looked at once, right after the stroke. The two F9 steps
            // look at the display state and the screen.
            if (step == kImpasto) {
                const int coloured = along(0.1, 0.5, [&](double x) {
                    return (pixel_of(doc, cols(doc, x), y) & 0xFFFFFF) != 0xFFFFFF;
                });
                const int raised = along(0.1, 0.5, [&](double x) {
                    return (plane_of(doc->dd, doc, cols(doc, x), y) & 0xFFFFFF) >
                           Zoziruva::kFlatHeight;
                });
                count("colour along the impasto stroke", coloured);
                count("depth raised along the impasto stroke", raised);
                need(coloured == 9, "the colour");
                need(raised == 9, "the ridge of depth");
            }
            // Across the ridge: its paint from the lightest to the darkest shown, and how much
            // of it the key changed.
            const std::vector<UInt32> now = column_shown(screen, doc, cols(doc, 0.3), y, 16);
            // Starting at the far ends lets the first painted pixel replace both. If no paint is
            // shown, the difference stays at 0 - 765, which fails the test for light and shade.
            int lightest = 0, darkest = 3 * 255, changed = 0;
            for (size_t k = 0; k < now.size(); ++k) {
                if (k < gCheck->before.size() && now[k] != gCheck->before[k]) ++changed;
                // Pure white is taken as bare paper. Counting it would make any stroke look
                // strongly lit.
                if ((now[k] & 0xFFFFFF) == 0xFFFFFF) continue;
                lightest = std::max(lightest, lightness(now[k]));
                darkest = std::min(darkest, lightness(now[k]));
            }
            std::string line = "  impasto " + std::string(doc->impasto_on ? "shown" : "hidden") +
                               ": the paint across the ridge runs from lightness " +
                               std::to_string(darkest) + " to " + std::to_string(lightest) +
                               " (of 765)";
            if (step != kImpasto)
                line += "; F9 changed " + std::to_string(changed) + " of " +
                        std::to_string(now.size()) + " pixels";
            check_say(line);
            need((doc->impasto_on != 0) == shown_now,
                 shown_now ? "the impasto shown" : "the impasto hidden");
            if (step != kImpasto) need(changed > 0, "the change on the screen");
            // A flat colour gives a difference of 0 between its pixels, so a spread above 60 has
            // to come from differences in brightness across the paint.
            if (shown_now) need(lightest - darkest > 60, "light and shade across the ridge");
            break;
        }
        case kDigitalWetCanvas: {
            const int y = rows(doc, kDigitalWetRow);
            const int s = along(0.1, 0.5, [&](double x) {
                return (shown(x, kDigitalWetRow) & 0xFFFFFF) != 0xFFFFFF;
            });
            // This count and the next go into the report and do not decide the step, which asks
            // just that the paint is seen on the screen, whether it is still wet or already in the
            // pixels.
            const int wet = along(
                0.1, 0.5, [&](double x) { return plane_of(doc->fd, doc, cols(doc, x), y) != 0; });
            const int dry = along(0.1, 0.5, [&](double x) {
                return (pixel_of(doc, cols(doc, x), y) & 0xFFFFFF) != 0xFFFFFF;
            });
            count("digital watercolour shown along the stroke", s);
            count("wet along the stroke", wet);
            count("in the pixels along the stroke", dry);
            need(s == 9, "the paint on the screen");
            break;
        }
        case kImageLayer:
            // The cast gives null when there is no floating picture or it is of another type, so
            // the next line tests the pointer before reading its kind.
            gLayer = dynamic_cast<layer*>(doc->floating_picture);
            need(gLayer && gLayer->kind == kCruiserPicture, "a new image layer");
            break;
        case kDigitalWetLayer: {
            const UInt32 c = shown(0.75, kLayerRow);
            const int r = int((c >> 16) & 0xFF), b = int(c & 0xFF);
            // The stroke's dabs reach its radius; spread paint lies beyond them.
            const int y = rows(doc, kLayerRow), x = cols(doc, 0.75);
            int reach = 0;
            // Looks at most 59 pixels down and keeps the furthest wet one, so a dry gap does not
            // end the search. Without a layer the reach stays 0 and the step fails.
            for (int d = 1; d < 60 && gLayer; ++d)
                if (plane_of(gLayer->fd, gLayer, x, y + d) != 0) reach = d;
            check_say("  the digital watercolour on the layer shows " + check_hex(c) + "; wet " +
                      std::to_string(reach) + " pixels below the stroke's middle");
            // The paint 0x002050D0 has blue 208 over red 32, a lead of 176. Mixed half and half
            // with white the lead is still 88, while white or grey gives 0.
            need(b > r + 40, "blue");
            need(reach > 14, "the paint spread beyond the dabs");
            break;
        }
        case kWetCanvas: {
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            const int y = rows(doc, kWetRow);
            // On this layer a pixel counts as dyed when either of the two planes holds something.
            // With no watercolour layer the count is 0, so both the layer and the dye are reported
            // missing.
            const int dyed = w ? along(0.1, 0.5,
                                       [&](double x) {
                                           UInt32 a = 0, b = 0;
                                           RIP_pb_get(w->fd, short(y - w->origin_v),
                                                      short(cols(doc, x) - w->origin_h), 1, &a);
                                           RIP_pb_get(w->dd, short(y - w->origin_v),
                                                      short(cols(doc, x) - w->origin_h), 1, &b);
                                           return (a | b) != 0;
                                       })
                               : 0;
            count("watercolour dye along the stroke", dyed);
            need(w != nullptr, "a watercolour layer");
            // The Layers panel lists the layer the stroke made, as the current one, at once.
            if (w) {
                // The panel knows layers by key, so the key of the layer just made is looked for
                // in its list and compared with the current one.
                Layers* panel = Layers::getInstance();
                const std::wstring key = Layers::keyOf(*w);
                const bool listed =
                    std::any_of(panel->promises().begin(), panel->promises().end(),
                                [&](const auto& p) { return p.getKey() == key; });
                check_say(std::string("  the Layers panel lists ") +
                          std::to_string(panel->promises().size()) + " layers" +
                          (listed ? ", the watercolour layer among them" : "") +
                          (panel->currentLayer() == key ? ", it current" : ""));
                need(listed, "the watercolour layer in the Layers panel");
                need(panel->currentLayer() == key, "the watercolour layer current in the panel");
            }
            need(dyed == 9, "the dye");
            break;
        }
        case kAirbrushOnWatercolour: {
            // The specks shown along the stroke: every one a grey, as the airbrush sprays.
            const int y = rows(doc, kWetRow);
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            int specks = 0, coloured = 0, dyed = 0;
            for (int x = cols(doc, kAirbrushX0); x <= cols(doc, kAirbrushX1); ++x)
                for (int d = -8; d <= 8; ++d) {
                    // Dye is counted from the layer's planes and specks from the screen over the
                    // same 17 rows, so that the two totals can be compared.
                    if (w && (plane_of(w->fd, w, x, y + d) | plane_of(w->dd, w, x, y + d)) != 0) ++dyed;
                    const UInt32 c = check_shown_pixel(screen, doc, x, y + d, 0xFF000000);
                    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                    // A sum above 750 is nearly white and passes for paper. The full grey sums to
                    // 3 * 42 = 126, far below that.
                    if (r + g + b > 3 * 250) continue;
                    ++specks;
                    // Equal channels make a grey, so the gap between the highest and the lowest
                    // measures colour. Up to 30 is allowed for.
                    if (std::max({r, g, b}) - std::min({r, g, b}) > 30) ++coloured;
                }
            check_say("  the airbrush on the watercolour layer shows " + std::to_string(specks) +
                      " specks along its stroke, " + std::to_string(coloured) +
                      " of them coloured, where " + std::to_string(dyed) + " pixels hold dye");
            // The dye it laid shows (the palest of it is too light to count as a speck).
            need(dyed > 20 && specks * 2 > dyed, "the airbrush's specks on the screen");
            // At most one speck in a hundred may be coloured: 250 specks allow 2. With no specks
            // this holds by itself, which is why the test before it has to ask for them.
            need(coloured * 100 <= specks, "grey specks");
            break;
        }
        case kDigitalWetOnWatercolour:
        case kImpastoOnWatercolour: {
            std::string said;
            // The lines of the alerts are joined with spaces, so a phrase that runs over from one
            // line to the next is still found. Without any alert the text stays empty and neither
            // search succeeds.
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Alert)
                        for (const std::string& line : a.lines) said += line + " ";
            check_say("  the alert said: " + said);
            if (step == kImpastoOnWatercolour) {
                need(
                    said.find("depth cannot be painted on a watercolor layer") != std::string::npos,
                    "the alert that depth cannot go on a watercolour layer");
                break;
            }
            need(said.find("cannot paint on a watercolor layer") != std::string::npos,
                 "the alert that digital wet paint cannot go on a watercolour layer");
            // Its dye still flows, so its pixels move on their own: a stroke that went ahead
            // would have given the layer digital wet paint.
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            check_say(std::string("  the watercolour layer ") +
                      (w && !w->digital_wet ? "holds no digital wet paint" : "took digital wet paint"));
            // A missing watercolour layer fails here as well, since nothing could then be said
            // about its paint.
            need(w && !w->digital_wet, "no digital wet paint on the watercolour layer");
            break;
        }
        default:
            break;
    }
    return out;
}

// The hook comes off before the check is closed, so the program's own update function is back in
// place.
void finish() {
    end_watch();
    check_finish(*gCheck, "variant strokes");
}

const CheckSteps kSteps{"strokes", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The state is static, so gCheck stays valid after this returns, while at_wait() goes on being
// called.
void start_variant_strokes_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start, and also while steps are left: passed alone is not enough, the step count
// must have reached the end.
bool variant_strokes_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
