/*
 * Drives the running program through its lighting, halftone and three-colour screen effects and
 * judges the resulting pixels against arithmetic worked out here. For a step, run() starts the
 * action and unseen() returns what was found wrong with its result. Where a step opens a dialog, a
 * repeating timer works through a list of stage functions that inject clicks and keys, while
 * at_wait() holds the steps back until the dialog has closed. Everything shares the one Check
 * behind gCheck: the pixels before and after, the applied lights and the stages' findings. The
 * order of steps matters, since undo compares with the earlier pixels, replay with the later ones,
 * and a channel made for one step is read again by another.
 */
#include "tests/checks/LightingCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/PopArtScreen.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/LightingDialog.h"
#include "effects/filters/LightingLibrary.h"
#include "materials/LibraryKinds.h"
#include "materials/LibraryMover.h"
#include "materials/MoverLibraries.h"
#include "effects/filters/Lights.h"
#include "effects/frame/EffectFrame.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/LibraryMoversCheck.h"

namespace {

// The order is relied on: kSaid is indexed by these values, and run() gives a played step below
// kScreen the Pop Art settings and the others the Apply Screen settings.
enum {
    kNew, kPaint, kLight, kUndo, kReplay, kSave,
    kPopArt, kPopUndo, kPopReplay, kPopChannel, kPopGradient, kPopClone,
    kScreen, kScreenPaper, kScreenChannel, kScreenClone, kStepCount
};
// One sentence for each step, in the order of the enum. A sentence too many does not compile, but
// one too few leaves a null pointer at the end of the table.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    ("Effects > Surface Control > Apply Lighting showed its preview; a click added a light, a drag moved it, the "
     "grab showed its handle over the lit preview, and OK lit the picture as the reference does"),
    "Edit > Undo put the picture back",
    "the recording played back lit the picture again",
    ("a light added and Save Style under the name Glow listed the style with its thumbnail; the Library Mover "
     "button's mover moved it into a new library, renamed and removed it there"),
    "Effects > Esoterica > Pop Art Fill with the image as its source made the halftone the reference makes",
    "Edit > Undo put the picture back",
    "the recording played back made the same halftone",
    "Pop Art Fill played back from a channel made the reference's halftone",
    "Pop Art Fill played back from the gradient made the reference's halftone",
    "Pop Art Fill played back from the clone source made the reference's halftone",
    "Effects > Surface Control > Apply Screen with the image as its screen gave the reference's three colours",
    "Apply Screen played back with the paper gave the reference's three colours",
    "Apply Screen played back with a channel gave the reference's three colours",
    "Apply Screen played back with the clone source gave the reference's three colours",
};
enum { kAgainNew, kAgainLibrary, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "Apply Lighting lists the style Glow saved before the restart, shows its thumbnail and loads its light",
};

// The state of one run. Timer callbacks and stage functions take no context of their own, so they
// reach it through gCheck.
struct Check : CheckProgress {
    // True when the marker file of an earlier run was found; it selects the short list of steps.
    bool second = false;
    CheckRecording recording;
    // The picture just before an effect, and the same picture with the effect on it, taken just
    // before Edit > Undo. Undo must bring back the first, the replay the second.
    std::vector<UInt32> before, after;
    EventLoopTimerRef timer = nullptr;
    // fires counts the timer's ticks within the current stage while a dialog is open; stage is the
    // index into stages, and equals their number once all are done.
    int fires = 0, stage = 0;
    int scrolled_from = -1;  // the style list's first cell before the arrow was pressed
    std::vector<std::function<bool()>> stages;  // each true when done
    bool dialog_seen = false;
    std::vector<std::string> seen;  // what the dialog stages found wrong
    std::vector<std::string> said;  // what they found
    ScreenPixels grab;
    // Tells unseen() that a grab was taken while the dialog was still open, so it writes that one
    // instead of grabbing a screen from which the dialog has gone.
    bool grabbed = false;
    // The lights and globals as OK applied them.
    std::vector<lighting_record> applied;
    float ex = 1, ar = 0, ag = 0, ab = 0;
    Point added{0, 0};
    std::vector<UInt32> clone;  // the clone source's pixels before a run that reads it
    // The left names are taken before the move and compared at the end; the right names are taken
    // after the drag and before the rename.
    std::vector<std::string> mover_left, mover_copied;  // the mover's sides
};
Check* gCheck = nullptr;

constexpr const char* kMovedStyle = "Check Moved";
std::string mover_right_path() { return gCheck->folder + "/Check Mover lighting"; }

// Marks the whole check as failed and says why, but stops nothing: the steps go on, so one run can
// report several failures.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("lighting check: " + why);
}

// Row after row without padding, so pixel (x, y) is at y * width + x. The comparisons and
// references index their pixels the same way.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// Paints a pattern whose channels vary differently, so that swapped channels or shifted rows show
// up in a comparison. At x 10, y 20 red is 70, green 100 and blue (10 ^ 20) + 64 = 94. The top
// byte stays zero.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32((x * 3 + 40) & 0xFF) << 16 | UInt32((y * 2 + 60) & 0xFF) << 8 | UInt32(((x ^ y) & 0x7F) + 64);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// --- The references

UInt32 lit_reference(UInt32 w, int x, int y, const Rect& r) {
    const Check& c = *gCheck;
    // The sum for each channel is a multiplier for the picture's own value; it starts at the
    // ambient light and each light adds to it.
    double acc[3] = {c.ar, c.ag, c.ab};
    const double W = r.right - r.left, H = r.bottom - r.top;
    for (const lighting_record& l : c.applied) {
        // Such a light adds nothing. The test also protects the arithmetic below: a spread of 0
        // has the cosine 1, which would make 1 - cs a division by zero.
        if (l.vz == 0 || l.spread == 0 || l.dist == 0) continue;
        // The distance is scaled by the width for both directions, while the base point is scaled
        // by width and height separately. With W 200 and dist 0.5 the lamp is 100 pixels from its
        // base for a direction of length 1.
        const double dp = double(l.dist) * W;
        const double bh = r.left + double(l.x) * W, bv = r.top + double(l.y) * H;
        // The lamp stands away from its base point along the light's direction. With dp 100 and
        // the direction (0.6, 0, 0.8) it is 60 pixels to the right of the base and 80 above the
        // picture.
        const double lh = bh + l.vx * dp, lv = bv + l.vy * dp, height = l.vz * dp;
        const double dx = lh - x, dy = lv - y, dz = height;
        const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double cs = std::cos(double(l.spread));
        double K = 1;
        if (n > 0) {
            // The cosine of the angle between the light's axis and the line from the pixel to the
            // lamp, given a direction of length 1. At or outside the cone's edge the light adds
            // nothing.
            const double Y = (dx * l.vx + dy * l.vy + dz * l.vz) / n;
            if (Y <= cs) continue;
            // Falls with the cube of the distance and evenly in the cosine, from 1 on the axis to
            // 0 at the edge. At distance dp with cs 0.5 and Y 0.75 the factor is 0.5; at the base
            // point itself it is 1.
            K = std::pow(dp / n, 3) * (Y - cs) / (1 - cs);
        }
        const double p[3] = {double(l.color >> 16 & 0xFF), double(l.color >> 8 & 0xFF), double(l.color & 0xFF)};
        for (int k = 0; k < 3; ++k) acc[k] += K * p[k] * l.brightness / 255.0;
    }
    UInt32 out = w & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        // Shifts of 16, 8 and 0 take red, green and blue in turn. A value of 100 under a sum of
        // 1.5 and exposure 1 becomes 150; results over 255 are clamped, and the top byte is kept
        // from the picture.
        const double v = double(w >> (16 - 8 * k) & 0xFF) * acc[k] * c.ex;
        out |= UInt32(std::clamp(std::floor(v + 0.5), 0.0, 255.0)) << (16 - 8 * k);
    }
    return out;
}

// The weights add up to 100 and the 50 rounds to the nearest, so white gives 255 and pure red
// (7650 + 50) / 100 = 77.
int brightness(UInt32 w) { return int((30 * (w >> 16 & 0xFF) + 59 * (w >> 8 & 0xFF) + 11 * (w & 0xFF) + 50) / 100); }

// v is the source's value and g the grain's at that pixel. Both colours come from the effect's own
// settings, so the reference follows what the dialog or the played line left there.
UInt32 halftone(UInt32 pixel, int v, UInt8 g) {
    // The square of the contrast in 16.16 fixed point: a contrast of 3 gives 9 * 65536 = 589824.
    const long long J = (long long)std::trunc(pop_art_contrast * pop_art_contrast * 65536.0 + 0.5);
    // The sum of value and scaled grain is stretched by the squared contrast about a middle of
    // 128. With contrast 3, v 128 and g 112 the grain scales to 116, the sum is -1, and K is -9 +
    // 128 = 119.
    const long long K = (long long)std::floor(double(J) * double(v + ((g * 68157) >> 16) - 245) / 65536.0) + 128;
    // Only K from 1 to 254 mixes the two colours, which keeps the dots' edges soft; at contrast 3
    // that is a band of about 28 steps. The factor 257 spreads 0 to 255 over the 16-bit range 0 to
    // 65535.
    const UInt32 colour = K >= 255 ? pop_art_bgcolor : K <= 0 ? pop_art_dotcolor : mix_colors(pop_art_dotcolor, pop_art_bgcolor, (unsigned short)(K * 257));
    return (pixel & 0xFF000000u) | (colour & 0xFFFFFF);
}

// s is the screen source's value at the pixel. It is added to the pixel's brightness, so the sum
// runs to 510 and a threshold above 1 still has a meaning.
UInt32 screened(UInt32 pixel, int s) {
    const int t1 = int(std::trunc(gs_thresh1 * 255 + 0.5)), t2 = int(std::trunc(gs_thresh2 * 255 + 0.5));
    // With the played thresholds 1.0 and 0.6, t1 is 255 and t2 is 153; a source value of 100 over
    // a brightness of 100 gives 200, which takes the second colour. A sum equal to a threshold
    // falls to the colour below it.
    const int J = s + brightness(pixel);
    const UInt32 colour = J > t1 ? gs_color1 : J > t2 ? gs_color2 : gs_color3;
    return (pixel & 0xFF000000u) | (colour & 0xFFFFFF);
}

// Every pixel against the reference (within tolerance in each channel); the count said.
std::string compare(canvas* doc, const std::vector<UInt32>& was, int tolerance,
                    const std::function<UInt32(int x, int y, UInt32 w)>& reference, int* wrong) {
    // was must come from a document of the same size, as both lists are read with one index.
    const std::vector<UInt32> now = pixels(doc);
    int bad = 0, changed = 0;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            const UInt32 want = reference(x, y, was[i]);
            // The top byte has to be unchanged whatever the tolerance, which applies to the colour
            // channels only.
            bad += (now[i] >> 24) != (was[i] >> 24) || !check_near(now[i], want, tolerance);
            // A picture in which nothing changed adds one to the wrong count, so an effect that
            // did nothing cannot pass by agreeing with its reference. The text still gives the
            // plain count of differing pixels.
            changed += now[i] != was[i];
        }
    *wrong = bad + (changed == 0 ? 1 : 0);
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels compared with the reference, %d differ, %d changed",
                  doc->width * doc->height, bad, changed);
    return text;
}

// --- Driving the dialogs

Point to_global(DialogRef d, Point p) {
    // LocalToGlobal converts from the current port, so the dialog's port is made current for the
    // call and the earlier one is put back.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// The result is already in global coordinates and goes straight to a click, unlike preview and
// handle points, which need to_global() first. A Point is written v first, then h.
Point item_centre(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    return Point{short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)};
}

// Moves in six steps, multiplying before dividing so that the sixth lands exactly on the target:
// from h 100 to 160 the moves go to 110, 120 and so on to 160.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 6; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 6), short(from.v + (to.v - from.v) * i / 6));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

// The name dialog is asked for first because it opens while the lighting dialog is still there.
// The mover is not asked for: during its stages the lighting dialog beneath it is the one
// returned.
DialogRef open_dialog() {
    if (DialogRef d = lighting_name_dialog()) return d;
    if (DialogRef d = lighting_dialog()) return d;
    return effect_dialog();
}

// The timer's callback, about 30 times a second. It calls the current stage until that returns
// true, so a stage must return false before it injects input or notes a finding, or it would do so
// again at the next tick.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    if (c.stage >= int(c.stages.size())) return;
    // Ticks without an open dialog are not counted, so the limit below starts only when a dialog
    // is there.
    if (!open_dialog()) return;
    // 900 ticks are about 30 seconds for a single stage.
    if (++c.fires > 900) {
        fail("the dialog's stage " + std::to_string(c.stage + 1) + " of " + std::to_string(c.stages.size()) +
             " did not finish");
        // The stage is moved to the end before the click, so that later ticks do nothing more.
        // Item 2 is the button the lighting stages use for Cancel; closing the dialog lets
        // at_wait() go on.
        c.stage = int(c.stages.size());
        check_click(item_centre(open_dialog(), 2));
        return;
    }
    // The first nine ticks of each stage pass idle, about a third of a second, which gives the
    // input of the stage before time to be handled and drawn.
    if (c.fires < 10) return;
    c.dialog_seen = true;
    if (c.stages[size_t(c.stage)]()) {
        ++c.stage;
        c.fires = 0;
    }
}

// Resets what belongs to one dialog. The findings in said are not cleared here but by unseen()
// once it has said them. A timer that is still running is kept and simply works on the new stages.
void start_dialog(std::vector<std::function<bool()>> stages) {
    Check& c = *gCheck;
    c.stages = std::move(stages);
    c.stage = c.fires = 0;
    c.dialog_seen = false;
    c.seen.clear();
    // From here the dialog is left to the injected clicks and keys instead of being answered by
    // the check.
    c.answers->AnswerByInput();
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Effects", path)) fail("no Effects menu in the menu bar");
}

// The preview point at fractions of the fitted preview, in the dialog's coordinates.
Point preview_point(double fx, double fy) {
    const Rect p = lighting_preview_rect();
    return Point{short(p.top + (p.bottom - p.top) * fy), short(p.left + (p.right - p.left) * fx)};
}

// Notes a finding and lets the stages go on, so the dialog still reaches the click that closes it.
// unseen() turns the notes into failures afterwards.
void look(bool ok, const std::string& what) {
    if (!ok) gCheck->seen.push_back(what);
}

// What the grab shows of the lighting dialog: the lit preview away from the handles, and the
// light's base handle (its colour inside a black frame) where the light now stands.
void look_at_grab(DialogRef d) {
    Check& c = *gCheck;
    c.grabbed = GrabScreen(&c.grab);
    look(c.grabbed, "no screen grab");
    if (!c.grabbed) return;
    short rows = 0, columns = 0;
    // Without preview pixels the loop below is skipped and no samples are counted, which fails the
    // test for more than 100.
    const UInt32* lit = lighting_preview_pixels(&rows, &columns);
    const Rect p = lighting_preview_rect();
    const Point base = lighting_handle_point(0);
    int shown = 0, same = 0;
    for (int y = 0; lit && y < rows; y += 7)
        for (int x = 0; x < columns; x += 7) {
            const Point local{short(p.top + y), short(p.left + x)};
            // Leaves out a square around the base handle, where the handle is drawn over the
            // preview.
            if (std::abs(local.h - base.h) < 24 && std::abs(local.v - base.v) < 24) continue;
            const Point g = to_global(d, local);
            if (g.h < 0 || g.v < 0 || g.h >= c.grab.width || g.v >= c.grab.height) continue;
            ++shown;
            same += check_near(c.grab.at(g.h, g.v), lit[size_t(y) * size_t(columns) + size_t(x)], 0);
        }
    char text[160];
    std::snprintf(text, sizeof text, "the grab shows %d of %d preview samples as lit", same, shown);
    c.said.push_back(text);
    // Each sample must match exactly, and more than 100 are needed, so a preview that is mostly
    // off the screen cannot pass on a few pixels.
    look(shown > 100 && same == shown, text);
    const Point g = to_global(d, base);
    const UInt32 centre = c.grab.at(g.h, g.v);
    bool frame = false;
    // One black pixel between 2 and 4 above the centre is enough to count as the frame.
    for (int k = 2; k <= 4; ++k) frame = frame || check_near(c.grab.at(g.h, g.v - k), 0, 0);
    std::snprintf(text, sizeof text, "the light's handle at (%d, %d) shows %s inside a %s frame", base.h, base.v,
                  check_hex(centre).c_str(), frame ? "black" : "missing");
    c.said.push_back(text);
    look(check_near(centre, 0xFFFFFF, 0) && frame, text);
}

std::vector<std::function<bool()>> lighting_stages() {
    return {
        [] {  // a press in empty preview space adds a light there
            DialogRef d = lighting_dialog();
            if (!d) return false;
            // The count tested in the next stage is exact, so the dialog has to start without
            // lights.
            look(lights.empty(), "the dialog opened with lights already");
            gCheck->added = preview_point(0.25, 0.5);
            check_click(to_global(d, gCheck->added));
            return true;
        },
        [] {  // and its base handle is dragged
            DialogRef d = lighting_dialog();
            if (!d) return false;
            look(lights.size() == 1, "the click added no light");
            // Going on without a drag still lets the last stage click OK; the note above already
            // fails the step.
            if (lights.empty()) return true;
            const Point b = lighting_handle_point(0);
            // One pixel is allowed because the light keeps fractions of the preview while the
            // handle and the click are whole pixels.
            look(std::abs(b.h - gCheck->added.h) <= 1 && std::abs(b.v - gCheck->added.v) <= 1,
                 "the light is not where the click was");
            drag(to_global(d, b), to_global(d, preview_point(0.6, 0.35)));
            return true;
        },
        [] {  // the grab, then OK
            DialogRef d = lighting_dialog();
            if (!d) return false;
            if (!lights.empty()) {
                const lighting_record& l = lights[0];
                char text[120];
                std::snprintf(text, sizeof text, "the dragged light stands at x %.2f y %.2f", double(l.x), double(l.y));
                gCheck->said.push_back(text);
                look(std::abs(l.x - 0.6f) < 0.02f && std::abs(l.y - 0.35f) < 0.02f, text);
            }
            look_at_grab(d);
            // Copied before OK is clicked, so lit_reference() works with the values the dialog
            // held at that moment, whatever happens to the globals later.
            gCheck->applied = lights;
            gCheck->ex = exposure, gCheck->ar = red_ambient, gCheck->ag = green_ambient, gCheck->ab = blue_ambient;
            check_click(item_centre(d, 1));
            return true;
        },
    };
}

// The mover's button pressed once the copy on its right side is selected.
bool press_for_copy(short item) {
    // Returns false until the selection is on the right side. The buttons act on the selected
    // item, so a press made too early could reach the left library's style.
    DialogRef m = mover_state().dialog;
    if (!m || !mover_state().selected || mover_state().select_side != 1) return false;
    check_click(item_centre(m, item));
    return true;
}

// Saves the style Glow, then moves, renames and removes a copy of it in the mover. Each stage
// first waits for the state that the input before it should bring about.
std::vector<std::function<bool()>> save_stages() {
    return {
        [] {
            DialogRef d = lighting_dialog();
            if (!d) return false;
            check_click(to_global(d, preview_point(0.5, 0.5)));
            return true;
        },
        [] {
            DialogRef d = lighting_dialog();
            if (!d || lighting_name_dialog()) return false;
            look(!lights.empty(), "no light to save");
            // The name dialog is left to the input too.
            gCheck->answers->AnswerByInput();
            check_click(item_centre(d, 12));
            return true;
        },
        [] {  // the name dialog: the offered name replaced by Glow, then OK
            DialogRef n = lighting_name_dialog();
            if (!n) return false;
            check_key(kVK_ANSI_G, 'G');
            check_key(kVK_ANSI_L, 'l');
            check_key(kVK_ANSI_O, 'o');
            check_key(kVK_ANSI_W, 'w');
            return true;
        },
        [] {
            // OK has a stage to itself, so the typed letters have ten ticks to arrive before the
            // dialog is closed.
            DialogRef n = lighting_name_dialog();
            if (!n) return false;
            check_click(item_centre(n, 1));
            return true;
        },
        [] {  // the Library Mover, left to the input
            DialogRef d = lighting_dialog();
            // Waits until the name dialog has gone, so that the style is saved before the mover
            // lists the library.
            if (!d || lighting_name_dialog()) return false;
            gCheck->answers->AnswerByInput();
            check_click(item_centre(d, 16));
            return true;
        },
        [] {  // the mover lists the library's styles; its right side's New makes a library
            DialogRef m = mover_state().dialog;
            if (!m || !IsWindowVisible(GetDialogWindow(m))) return false;
            Str255 t{};
            GetWTitle(GetDialogWindow(m), t);
            const std::vector<std::string> names = mover_names(0);
            // The title is a Pascal string: its length is in the first byte and its characters
            // follow.
            std::string text = "the Library Mover button showed \"" +
                               std::string(reinterpret_cast<const char*>(t + 1), t[0]) + "\" listing";
            for (const std::string& n : names) text += " " + n;
            gCheck->said.push_back(text);
            look(std::find(names.begin(), names.end(), "Glow") != names.end(),
                 "the mover does not list the saved style");
            GrabScreenToPNG(gCheck->folder + "/lighting-mover.png");
            gCheck->mover_left = names;
            std::error_code e;
            // Clears away a library left by an earlier run, so the new one starts empty. The error
            // is ignored, as there is usually no such file.
            std::filesystem::remove(mover_right_path(), e);
            // New and Rename each ask a question, so the answers are queued before New is clicked:
            // first the path of the new library, then the typed name with button 1.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->SaveAs(mover_right_path());
            gCheck->answers->Then(TypedAnswer({{3, kMovedStyle}}, 1));
            check_click(item_centre(m, 6));
            return true;
        },
        [] {  // Glow dragged into the new library
            DialogRef m = mover_state().dialog;
            Point at{0, 0};
            // Until the new library is open on the right side its file number is negative, and a
            // drag would have nowhere to go.
            if (!m || mover_state().file[1] < 0) return false;
            const std::vector<std::string> names = mover_names(0);
            const auto glow = std::find(names.begin(), names.end(), "Glow");
            if (glow == names.end() || !mover_cell_point(0, short(glow - names.begin()), &at)) {
                // Closes the mover with Done. The stages that follow wait for the mover, so the
                // limit in drive() then ends the run.
                look(false, "the mover's left side does not list Glow to move");
                check_click(item_centre(m, 1));
                return true;
            }
            drag(at, item_centre(m, 7));
            return true;
        },
        [] {  // the copy selected
            Point at{0, 0};
            if (!mover_state().dialog || mover_names(1).empty() || !mover_cell_point(1, 0, &at)) return false;
            // Kept now, because the next stage renames the copy and the last comparison still
            // wants to see Glow.
            gCheck->mover_copied = mover_names(1);
            check_click(at);
            return true;
        },
        [] { return press_for_copy(9); },  // and renamed
        [] {  // the renamed copy selected
            Point at{0, 0};
            // Waits for the new name to be listed before selecting the copy again, so that Remove
            // is not pressed while the rename is under way.
            const std::vector<std::string> right = mover_names(1);
            if (!mover_state().dialog || right.empty() || right.front() != kMovedStyle ||
                !mover_cell_point(1, 0, &at))
                return false;
            check_click(at);
            return true;
        },
        [] { return press_for_copy(13); },  // and removed
        [] {  // the libraries compared; Done, the rest left to the input again
            DialogRef m = mover_state().dialog;
            // An empty right list shows that the removal is done; only then is the file worth
            // reading.
            if (!m || !mover_names(1).empty()) return false;
            Check& c = *gCheck;
            const std::vector<std::string> left = mover_names(0);
            MoverLibrary right;
            // Starts with an entry so that a file that cannot be opened counts as not empty and
            // fails the test below.
            std::vector<std::string> in_file{"(unreadable)"};
            // The library is opened afresh from its path, which tests what was written and not
            // just what the mover shows. It is closed only if it was opened.
            if (open_mover_library(kLightingLibrary, mover_right_path(), right)) {
                in_file = library_item_names(mover_library_source(kLightingLibrary, right));
                close_mover_library(right);
            }
            std::string text = "the mover copied Glow into a new library (listing";
            for (const std::string& n : c.mover_copied) text += " " + n;
            text += "), renamed the copy " + std::string(kMovedStyle) + " and removed it; the new library's file holds ";
            text += in_file.empty() ? "nothing" : in_file.front();
            c.said.push_back(text);
            look(c.mover_copied == std::vector<std::string>{"Glow"}, "the mover did not copy Glow");
            look(in_file.empty(), "the new library's file is not empty");
            look(left == c.mover_left, "the lighting library changed");
            // The prepared answers are dropped before Done is clicked, as the lighting dialog
            // underneath is again worked by injected clicks.
            c.answers->AnswerByInput();
            check_click(item_centre(m, 1));
            return true;
        },
        [] {  // back in the lighting dialog: the list shows the style; Cancel
            DialogRef d = lighting_dialog();
            // Both the name dialog and the mover must have closed, since a click on Cancel is
            // meant for the lighting dialog.
            if (!d || lighting_name_dialog() || mover_state().dialog) return false;
            const std::vector<LightingEntry>& e = lighting_entries();
            const bool listed = std::any_of(e.begin(), e.end(), [](const LightingEntry& x) { return x.shown == "Glow"; });
            look(listed, "the saved style is not listed");
            std::vector<UInt32> thumb;
            int rows = 0, columns = 0;
            look(lighting_thumbnail("Glow", thumb, &rows, &columns) && rows == kLightingThumbRows,
                 "the saved style has no thumbnail");
            gCheck->grabbed = GrabScreen(&gCheck->grab);
            check_click(item_centre(d, 2));
            return true;
        },
    };
}

// A cell's rectangle held for EmptyRect.
const Rect& lighting_cell_rect_ref(size_t i) {
    // EmptyRect needs an address, so the rectangle is kept in a static. The next call overwrites
    // it, so each result must be used before another is asked for.
    static Rect r;
    r = lighting_cell_rect(i);
    return r;
}

// The stages after a restart: the saved style and its thumbnail, the list's scroll bar, then the
// effect of its arrow and Cancel.
std::vector<std::function<bool()>> again_stages() {
    return {
        [] {
            DialogRef d = lighting_dialog();
            if (!d) return false;
            Check& c = *gCheck;
            const std::vector<LightingEntry>& e = lighting_entries();
            // The number of entries stands for not found, and the tests below compare with it
            // before a cell is read.
            size_t at = e.size();
            for (size_t i = 0; i < e.size(); ++i)
                if (e[i].shown == "Glow") at = i;
            look(at < e.size(), "the style Glow is not listed");
            look(!lights.empty(), "the style's light was not loaded");
            c.grabbed = GrabScreen(&c.grab);
            std::vector<UInt32> thumb;
            int rows = 0, columns = 0;
            if (at < e.size() && c.grabbed && lighting_thumbnail("Glow", thumb, &rows, &columns)) {
                const Rect cell = lighting_cell_rect(at);
                int same = 0, grey = 0;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < columns; ++x) {
                        // The thumbnail is looked for 3 pixels in from the cell's top and left
                        // edges.
                        const Point g =
                            to_global(d, Point{short(cell.top + 3 + y), short(cell.left + 3 + x)});
                        const UInt32 shown = c.grab.at(g.h, g.v);
                        same +=
                            check_near(shown, thumb[size_t(y) * size_t(columns) + size_t(x)], 0);
                        // Counts plain grey pixels, so a cell that is grey all over fails even if
                        // the stored thumbnail is just as grey.
                        grey += check_near(shown, 0xC0C0C0, 0);
                    }
                char text[160];
                std::snprintf(text, sizeof text, "the style's cell shows %d of %d thumbnail pixels",
                              same, rows * columns);
                c.said.push_back(text);
                look(same == rows * columns && grey < rows * columns, text);
            } else {
                look(false, "no thumbnail to look at");
            }
            return true;
        },
        [] {
            // The style list's scroll bar: its range, and a press on its right arrow.
            DialogRef d = lighting_dialog();
            if (!d) return false;
            Check& c = *gCheck;
            ControlRef bar = lighting_style_bar();
            look(bar != nullptr, "the style list has no scroll bar");
            const size_t n = lighting_entries().size();
            // Cells outside the visible part of the list have empty rectangles, so counting from
            // the first cell until one is empty gives the number in view.
            size_t shown = 0;
            while (shown < n && !EmptyRect(&lighting_cell_rect_ref(shown))) ++shown;
            const long most = bar ? GetControlMaximum(bar) : -1;
            char text[160];
            std::snprintf(text, sizeof text,
                          "the style list shows %zu of %zu styles, its scroll bar runs to %ld",
                          shown, n, most);
            c.said.push_back(text);
            // The bar must run to the number of styles out of view: 12 styles with 8 shown give 4,
            // and a list that fits gives 0. A missing bar reads as -1 and never matches.
            look(most == long(n > shown ? n - shown : 0), text);
            // Stays -1 when no arrow is pressed, which makes the next stage skip its scroll test
            // instead of failing on a short list.
            c.scrolled_from = -1;
            if (bar && most > 0) {
                Rect r{0, 0, 0, 0};
                GetControlBounds(bar, &r);
                c.scrolled_from = 0;
                // Six pixels in from the bar's right end is on its right arrow.
                check_click(to_global(d, Point{short((r.top + r.bottom) / 2), short(r.right - 6)}));
            }
            return true;
        },
        [] {
            DialogRef d = lighting_dialog();
            if (!d) return false;
            Check& c = *gCheck;
            if (c.scrolled_from == 0) {
                // After one step the first cell is out of view and the second has become visible
                // at the front; a jump further than that would fail the second half of the test.
                const bool moved =
                    EmptyRect(&lighting_cell_rect_ref(0)) && !EmptyRect(&lighting_cell_rect_ref(1));
                c.said.push_back(
                    std::string("a press on the scroll bar's right arrow ") +
                    (moved ? "scrolled the list by one style" : "did not scroll the list"));
                look(moved, "the style list did not scroll");
            }
            check_click(item_centre(d, 2));
            return true;
        }};
}

// A dialog that only needs its OK.
std::vector<std::function<bool()>> ok_stages() {
    return {[] {
        DialogRef d = effect_dialog();
        if (!d) return false;
        // Grabbed before the click, because OK closes the dialog.
        gCheck->grabbed = GrabScreen(&gCheck->grab);
        check_click(item_centre(d, 1));
        return true;
    }};
}

// Emptying the stages also takes away the count that the save step compares with, so this must not
// run before that step has been judged. Calling it without a timer does no harm.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->stages.clear();
}

// --- The steps

mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }

void make_channel(canvas* doc) {
    // An existing channel is used again and only its values are written anew.
    if (!channel()) do_new_mask();
    mask_entry* m = channel();
    if (!m || !m->mask) {
        fail("no new channel");
        return;
    }
    std::vector<UInt8> values(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Another pattern than the picture's, so a reference that read the wrong source would
        // differ: at x 10, y 20 the value is 50 + 60 = 110.
        for (short x = 0; x < doc->width; ++x) values[size_t(x)] = UInt8((x * 5 + y * 3) & 0xFF);
        RIP_pb_put_mask_packed(m->mask->pixels, y, 0, doc->width, values.data());
    }
    // Ends with the canvas entry selected, whichever entry was selected before.
    select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
}

// Reads a single value and gives 0 when there is no channel. The mask call takes the row before
// the column.
UInt8 channel_at(int x, int y) {
    mask_entry* m = channel();
    UInt8 v = 0;
    if (m && m->mask) get_mask_span_packed(m->mask, short(y), short(x), 1, &v);
    return v;
}

void play(const std::string& line) {
    if (!check_play_line(gCheck->folder, line)) fail("the line did not play: " + line);
}

// The settings shared by the played Pop Art lines; the source is put in front from kPlayedLines.
// halftone() reads its contrast and colours from the effect's globals and not from this text.
const char* kPopLine = " scale 1.0 red1 200 green1 20 blue1 40 red2 250 green2 240 blue2 10 inverted 0 contrast 2.50000";
const char* kScreenLine = " threshold1 1.00000 threshold2 0.60000 red1 255 green1 255 blue1 200 red2 30 green2 130 blue2 200 red3 20 green3 10 blue3 60";

// The gradient's colours over the document as Pop Art Fill fits it.
std::vector<UInt32> gradient_of(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height), 0);
    // Without a gradient scan the result stays all zero, which the comparison then treats as
    // black.
    if (!fill_gradient.scan) return out;
    // The gradient calls take no document, so the fill's shared state has to describe it first:
    // the whole picture as the area, the seed at its middle and no bit set. These globals are not
    // put back afterwards.
    pb_buffer = doc;
    pb_picture = doc;
    totrect = Rect{0, 0, doc->height, doc->width};
    gseedx = SInt16(doc->width / 2), gseedy = SInt16(doc->height / 2);
    fill_picture = doc;
    bitset = nullptr;
    // Fitting comes after the area and seed are set and before the first scan, which relies on the
    // fitted state.
    if (fill_gradient.fit_rect) fill_gradient.fit_rect();
    for (short y = 0; y < doc->height; ++y) fill_gradient.scan(out.data() + size_t(y) * size_t(doc->width), 0, y, doc->width);
    return out;
}

// Reads the clone source row by row, as colours or as luminance. Without a colour reader it falls
// back to luminance, and without either the rows stay zero.
std::vector<UInt32> clone_of(canvas* doc, bool lum) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height), 0);
    for (short y = 0; y < doc->height; ++y) {
        UInt32* row = out.data() + size_t(y) * size_t(doc->width);
        if (!lum && fill_clone_get) fill_clone_get(y, 0, doc->width, row);
        else if (variation_services().clone_lum) variation_services().clone_lum(y, 0, doc->width, row);
    }
    return out;
}

// The steps that play a line each: the picture painted afresh, the clone source's pixels kept
// first where the line reads them (1 its colours, 2 their luminance).
struct PlayedLine {
    int step;
    const char* line;
    int clone;
};
// Steps listed here are handled wholly by the loop in run(); the others go to its switch.
const PlayedLine kPlayedLines[] = {
    {kPopChannel, "pop_art using 5", 0},       {kPopGradient, "pop_art using 2", 0},
    {kPopClone, "pop_art using 3", 1},         {kScreenPaper, "apply_screen using 1", 0},
    {kScreenChannel, "apply_screen using 5", 0}, {kScreenClone, "apply_screen using 3", 2},
};

// The pixels are read back from the document and not taken from the formula, so comparisons start
// from what the picture really stores.
void fresh(canvas* doc) {
    paint(doc);
    gCheck->before = pixels(doc);
}

void undo_step() {
    Check& c = *gCheck;
    stop_timer();
    // Taken before the undo is picked, as the replay step must reproduce exactly these pixels.
    c.after = pixels(check_document());
    // The recording ends before the undo, which keeps the undo itself out of what is played back.
    check_end_recording(c.recording, false);
    // The menus are brought up to date before check_undo_item() is asked which item to pick.
    menu_update();
    if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
}

void replay_step(short token) {
    // Static because the callback below captures nothing. It lets through only the token of the
    // effect under test, so anything else in the recording is skipped.
    static short wanted = 0;
    wanted = token;
    check_play_recording(
        gCheck->recording, [](short t) { return t == wanted; },
        [](short, bool played) {
            if (!played) fail("the recorded token did not play");
        });
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    for (const PlayedLine& p : kPlayedLines) {
        if (p.step != step) continue;
        stop_timer();
        // The first played step follows the Pop Art replay, so the recording is no longer needed
        // and ends here.
        if (step == kPopChannel) check_end_recording(c.recording, true);
        paint(doc);
        // Made once, for the first channel step; the later Apply Screen step reads the same
        // channel.
        if (step == kPopChannel) make_channel(doc);
        c.before = pixels(doc);
        if (p.clone) {
            // The document is its own clone source, so its pixels have to be read before the line
            // plays and overwrites them.
            set_clone_source(doc);
            c.clone = clone_of(doc, p.clone == 2);
        }
        play(std::string(p.line) + (step < kScreen ? kPopLine : kScreenLine));
        return;
    }
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            // Started one step ahead so that Apply Lighting is recorded from its beginning.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kLight:
            c.before = pixels(doc);
            pick({"Surface Control", "Apply Lighting"});
            start_dialog(lighting_stages());
            break;
        case kUndo:
        case kPopUndo: undo_step(); break;
        case kReplay: replay_step(kLightingToken); break;
        case kPopReplay: replay_step(kPopArtToken); break;
        case kSave:
            check_end_recording(c.recording, true);
            pick({"Surface Control", "Apply Lighting"});
            start_dialog(save_stages());
            break;
        case kPopArt:
            stop_timer();
            fresh(doc);
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            // Set before the dialog opens, because the stage that follows changes nothing and only
            // clicks OK. Here 1 makes the image the source.
            pop_art_using = 1, pop_art_contrast = 3.0, pop_art_dotcolor = 0x102080, pop_art_bgcolor = 0xF0E0A0;
            pick({"Esoterica", "Pop Art Fill..."});
            start_dialog(ok_stages());
            break;
        case kScreen:
            fresh(doc);
            // In Apply Screen the image is source 2, not 1 as in Pop Art Fill.
            gs_using = 2, gs_thresh1 = 1.1, gs_thresh2 = 0.8;
            gs_color1 = 0xFFFFFF, gs_color2 = 0x008000, gs_color3 = 0;
            pick({"Surface Control", "Apply Screen"});
            start_dialog(ok_stages());
            break;
        default: break;
    }
}

// Judges a finished step and returns what is missing, empty when all is well. It saves a screen
// picture either way.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("lighting check: " + s); };
    auto grain = [](int x, int y) {
        UInt8 g = 0;
        pop_art_grain_get(y, x, 1, &g);
        return g;
    };
    const int W = doc ? doc->width : 0;
    // The pixels against a reference, said under the effect's name and source.
    auto judge = [&](const std::string& what, int tolerance, const std::function<UInt32(int, int, UInt32)>& reference) {
        int wrong = 0;
        const std::string s = compare(doc, c.before, tolerance, reference, &wrong);
        say(what + ": " + s);
        need(wrong == 0, s);
    };
    auto at = [&](const std::vector<UInt32>& p, int x, int y) { return p[size_t(y) * size_t(W) + size_t(x)]; };
    switch (step) {
        case kLight: {
            need(c.dialog_seen, "no lighting dialog was seen");
            for (const std::string& s : c.said) say(s);
            for (const std::string& s : c.seen) need(false, s);
            // Emptied so that the later save step does not say these findings a second time.
            c.said.clear();
            // The lights are kept as fractions, so the same records that lit the small preview are
            // scaled here to the full document.
            const Rect r{0, 0, doc->height, doc->width};
            // Two levels of difference are allowed, as this reference works in floating point; the
            // other effects must match exactly.
            judge("Apply Lighting", 2, [&](int x, int y, UInt32 w) { return lit_reference(w, x, y, r); });
            break;
        }
        case kUndo:
        case kPopUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kReplay:
        case kPopReplay: {
            const bool same = pixels(doc) == c.after;
            say(same ? "the played recording gave the same pixels" : "the played recording gave other pixels");
            need(same, "the played recording gave other pixels");
            break;
        }
        case kSave:
            need(c.dialog_seen, "no lighting dialog was seen");
            for (const std::string& s : c.seen) need(false, s);
            // Compares with the list still held in stages, so it counts on stop_timer() not having
            // run since the dialog closed.
            need(c.stage == int(c.stages.size()), "the dialog's stages did not all run");
            for (const std::string& s : c.said) say(s);
            c.said.clear();
            if (c.seen.empty() && c.stage == int(c.stages.size())) {
                say("the style Glow is listed with its thumbnail");
                // An empty marker file: its being there is what makes the next start take the
                // short list of steps.
                if (FILE* f = std::fopen((c.folder + "/style-saved").c_str(), "w")) std::fclose(f);
            }
            break;
        case kPopArt: {
            need(c.dialog_seen, "no Pop Art Fill dialog was seen");
            judge("Pop Art Fill from the image", 0, [&](int x, int y, UInt32 w) { return halftone(w, brightness(w), grain(x, y)); });
            break;
        }
        case kPopChannel: {
            judge("Pop Art Fill from a channel", 0, [&](int x, int y, UInt32 w) { return halftone(w, channel_at(x, y), grain(x, y)); });
            break;
        }
        case kPopGradient: {
            const std::vector<UInt32> g = gradient_of(doc);
            judge("Pop Art Fill from the gradient", 0, [&](int x, int y, UInt32 w) { return halftone(w, brightness(at(g, x, y)), grain(x, y)); });
            break;
        }
        case kPopClone: {
            // Uses the pixels kept by run(), because the document has since been changed by the
            // effect.
            const std::vector<UInt32>& g = c.clone;
            judge("Pop Art Fill from the clone source", 0, [&](int x, int y, UInt32 w) { return halftone(w, brightness(at(g, x, y)), grain(x, y)); });
            break;
        }
        case kScreen: {
            need(c.dialog_seen, "no Apply Screen dialog was seen");
            // The screen value comes from luminance_of(), while screened() adds the pixel's
            // weighted brightness from the function above; the two are separate measures.
            judge("Apply Screen from the image", 0, [&](int, int, UInt32 w) { return screened(w, luminance_of(w)); });
            break;
        }
        case kScreenPaper: {
            judge("Apply Screen from the paper", 0, [&](int x, int y, UInt32 w) {
                UInt8 g = 0;
                // Without a grain service the value stays 0 and only the pixel's own brightness
                // decides the colour.
                if (variation_services().grain) variation_services().grain(short(y), short(x), 1, &g);
                return screened(w, g);
            });
            break;
        }
        case kScreenChannel: {
            judge("Apply Screen from a channel", 0, [&](int x, int y, UInt32 w) { return screened(w, channel_at(x, y)); });
            break;
        }
        case kScreenClone: {
            const std::vector<UInt32>& g = c.clone;
            judge("Apply Screen from the clone source", 0, [&](int x, int y, UInt32 w) { return screened(w, luminance_of(at(g, x, y))); });
            break;
        }
        default: break;
    }
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        // Cleared so that a later step without a dialog takes a grab of its own.
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

std::string unseen_again(canvas*, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    if (step == kAgainLibrary) {
        check_need(out, c.dialog_seen, "no lighting dialog was seen");
        for (const std::string& s : c.said) check_say("lighting check: " + s);
        for (const std::string& s : c.seen) check_need(out, false, s);
    }
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
    } else {
        GrabScreenToPNG(png);
    }
    return out;
}

// Nothing is painted or compared here: the second run looks only at the library in the dialog,
// which is then cancelled.
void run_again(canvas*, int step) {
    Check& c = *gCheck;
    if (step == kAgainNew && !check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
    if (step == kAgainLibrary) {
        pick({"Surface Control", "Apply Lighting"});
        start_dialog(again_stages());
    }
}

void finish() {
    stop_timer();
    check_finish(*gCheck, "lighting");
}

const CheckSteps kSteps{"lighting", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"lighting-again", kAgainSaid, kAgainCount, run_again, unseen_again, finish};

// While an effect's dialog is open the steps stand still, so a step is not judged before its
// dialog has closed and the picture has its result.
void at_wait(const EventRecord&) {
    if (effect_dialog() || lighting_dialog()) return;
    check_steps_wait(*gCheck, gCheck->second ? kAgainSteps : kSteps);
}

}  // namespace

void start_lighting_check(const std::string& folder) {
    // Static because the timer and the wait callback go on using it through gCheck long after this
    // function has returned.
    static Check check;
    gCheck = &check;
    struct stat st{};
    // Only whether the marker can be found counts, not what it holds. Deleting it from the folder
    // brings back the full first run.
    check.second = ::stat((folder + "/style-saved").c_str(), &st) == 0;
    check_say(check.second ? "the second run, after a restart." : "the first run.");
    check_begin(check, folder, at_wait);
}

bool lighting_check_passed() {
    // Needs the last step to have been reached as well, so a run that stopped halfway without a
    // failure does not pass. Before the check has started the answer is false.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->second ? int(kAgainCount) : int(kStepCount));
}
