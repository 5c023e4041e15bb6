/*
 * Steps the program through two dialog effects and judges each by comparing pixel buffers. Between
 * dialogs the main loop's waits reach at_wait, which hands the step table to check_steps_wait; run
 * acts on a step and unseen tells what its result lacks. While an effect dialog is up, at_wait
 * holds back and a timer calls drive, which clicks in the dialog stage by stage and presses OK.
 * They share one Check through gCheck: drive stores what the preview showed, and unseen compares
 * it with the picture afterwards. Steps build on the pixels left by earlier ones, so their order
 * matters.
 */
#include "tests/checks/ReliefEffectsCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/AppliedTexturePreviews.h"
#include "materials/PaperTexture.h"
#include "window/picture/NativePicture.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/SurfaceTexture.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is the running order, and it indexes kSaid, so a new step needs its sentence at the
// same place as well as cases in run and unseen.
enum { kNew, kPaint, kGlass, kGlassUndo, kGlassPlay, kSurface, kSurfaceUndo, kSurfacePlay, kSurfaceOld, kSheet,
       kPreviews, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    "Effects > Focus > Glass Distortion showed its dialog, its preview rippled the picture through the paper and "
    "followed Invert clicked on and off, and OK gave the preview's pixels",
    "Edit > Undo put the picture back after Glass Distortion",
    "the recorded Glass Distortion token played to the same pixels",
    ("Effects > Surface Control > Apply Surface Texture showed its dialog with the relief in its preview; an injected "
     "click on the light sphere added a light and the preview followed; OK gave the preview's pixels"),
    "Edit > Undo put the picture back after Apply Surface Texture",
    "the recorded surface texture token played to the same pixels with the light added",
    "an old apply_surface_texture line played with one light and reliefed the picture",
    "the effect without its dialog reliefed a white sheet with the paper, leaving no undo record",
    "the first paper's texture preview shows its relief, and the current paper stays",
};

// Item numbers in the effect dialogs: OK is item 1 in both, the sphere belongs to the surface
// dialog and Invert to the glass one.
enum : short { kOKItem = 1, kSphereItem = 12, kGlassInvertItem = 10 };

// Results gathered in run or drive and judged later in unseen. The buffer "before" is filled once,
// in kPaint, and stays the reference for both undo steps; the "after" buffers are read after OK
// and before Undo, for the replays to match.
struct Check : CheckProgress {
    CheckRecording recording;
    std::vector<UInt32> before, after_glass, after_surface;
    // Not null exactly while drive is installed: start_dialog tests it and stop_dialog_timer
    // clears it.
    EventLoopTimerRef timer = nullptr;
    // "fires" counts timer calls since the last stage acted, so one counter gives both the pause
    // between clicks and the time limit.
    int fires = 0, stage = 0;
    bool surface = false, dialog_seen = false;
    // The -1 stands for "not measured", so a dialog that drive did not get through cannot pass for
    // one with no differing pixels.
    int rippled = -1, preview_checked = 0, preview_misses = -1;
    std::vector<UInt32> first_preview;
    int lights_before = 0, lights_after = 0;
    bool preview_followed = false, inverted_seen = false;
    std::vector<UInt32> shown;
    Rect visible{0, 0, 0, 0};
    ScreenPixels grab;
    bool grabbed = false;
    int played = 0;
    bool played_same = false;
    std::string undo_before;
    int old_lights = 0, old_changed = 0, sheet_levels = 0;
    bool sheet_undo_empty = false;
    int previews = 0, preview_levels = 0;
    bool paper_kept = false;
};
// The timer and wait callbacks reach the state through this pointer; it is null until the check is
// started.
Check* gCheck = nullptr;

// Marks the run as failed and says why, but does not leave the caller: the code after a call still
// runs.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("relief effects check: " + why);
}

// Packs the rows without gaps, so pixel (x, y) is at y * width + x, the layout that put and unlike
// expect. The top byte is kept as read.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// The preview's rows as shown, with the part of the picture they show.
std::vector<UInt32> shown_preview(Rect* visible) {
    // Returns an empty vector when no preview is shown. An empty vector has no mismatches, so
    // callers must also look at its size.
    const PreviewState s = preview_state();
    picture* p = nullptr;
    preview_clip_rect(&p, visible, false);
    if (!s.shown || !p) return {};
    // The loops stop at the smaller of the preview buffer and the visible rectangle, and drop the
    // top byte. The result is packed, and unlike walks the same rectangle in the same order, so
    // the two match only where the preview spans the rectangle's full width.
    std::vector<UInt32> out;
    for (int y = 0; y < s.rows && visible->top + y < visible->bottom; ++y)
        for (int x = 0; x < s.columns && visible->left + x < visible->right; ++x)
            out.push_back(s.shown[size_t(y) * size_t(s.columns) + size_t(x)] & 0xFFFFFF);
    return out;
}

// Shown pixels unlike those of the picture (its width) at the same places, by more than
// tolerance in a channel.
int unlike(const std::vector<UInt32>& shown, const Rect& visible, const std::vector<UInt32>& picture_pixels,
           int width, int tolerance = 0) {
    // The index i runs through the packed preview while x and y run through the picture. With
    // visible at top 10, left 20 and a picture 500 wide, shown[0] is held against picture pixel 10
    // * 500 + 20 = 5020.
    int n = 0;
    size_t i = 0;
    for (int y = visible.top; y < visible.bottom && i < shown.size(); ++y)
        for (int x = visible.left; x < visible.right && i < shown.size(); ++x, ++i)
            n += !check_near(shown[i], picture_pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF, tolerance);
    return n;
}

// A Point takes the vertical coordinate first. A box from 10 to 21 down and 40 to 100 across gives
// 15 and 70.
Point middle(const Rect& r) { return {short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }

// Called every 2/60 second by the timer. It does nothing until the dialog exists, and then acts in
// at most one stage per call.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d) return;
    // 900 calls at 2/60 second are 30 seconds without a stage being reached. Escape is then sent
    // to close the dialog, because at_wait lets no step go on while one is open; the count is not
    // reset, so the key goes out again on later calls until the dialog is gone.
    if (++c.fires > 900) {
        fail("the dialog's stages did not finish");
        check_key(0x35, 0x1B);
        return;
    }
    // The twelfth call after a stage is the first that may act, 12 * 2/60 = 0.4 second later,
    // which gives the last click time to reach the dialog and its preview. Waiting for a preview
    // still counts towards the limit above.
    if (!preview_shown() || c.fires < 12) return;
    c.fires = 0;
    c.dialog_seen = true;
    canvas* doc = canvas::main_buffer;
    if (!c.surface) {
        // Invert clicked on and off by injected clicks: the preview follows each, and the grab
        // then shows the dialog as drawn.
        switch (c.stage++) {
            // The switch advances the stage as it reads it, so each case runs once per dialog;
            // calls after the OK click fall to the default while the dialog closes.
            case 0:
                c.first_preview = shown_preview(&c.visible);
                check_click(middle(check_dialog_item_box(d, kGlassInvertItem)));
                break;
            case 1:
                // Read before the second click: both the setting and the preview's pixels must
                // have changed, so a control that flips without a redraw is caught.
                c.inverted_seen = gl_inverted && shown_preview(&c.visible) != c.first_preview;
                check_click(middle(check_dialog_item_box(d, kGlassInvertItem)));
                break;
            case 2:
                c.shown = shown_preview(&c.visible);
                c.preview_checked = int(c.shown.size());
                // With Invert off again the preview must equal the first one exactly, with no
                // tolerance.
                c.preview_followed = c.inverted_seen && !gl_inverted && c.shown == c.first_preview;
                // Moved, not merely resampled: a channel off by more than a tenth of its range.
                c.rippled = unlike(c.shown, c.visible, c.before, doc->width, 24);
                // Grabbed before OK, while the dialog is still on the screen; unseen writes this
                // grab in place of a later one.
                c.grabbed = GrabScreen(&c.grab);
                check_click(middle(check_dialog_item_box(d, kOKItem)));
                break;
            default: break;
        }
        return;
    }
    switch (c.stage++) {
        case 0: {
            c.first_preview = shown_preview(&c.visible);
            // Counted before the click, since unseen expects exactly one light more.
            c.lights_before = surface_lighting().light_count;
            // A point of the sphere's lower left, away from the lights it shows.
            const Rect s = check_dialog_item_box(d, kSphereItem);
            // Three quarters down and one quarter across: a box from 100 to 200 down and 40 to 140
            // across is clicked at 175 down, 65 across.
            check_click(Point{short(s.top + (s.bottom - s.top) * 3 / 4), short(s.left + (s.right - s.left) / 4)});
            break;
        }
        case 1:
            c.lights_after = surface_lighting().light_count;
            c.shown = shown_preview(&c.visible);
            // The test for emptiness is needed because a preview that has vanished would also
            // differ from the first one.
            c.preview_followed = !c.shown.empty() && c.shown != c.first_preview;
            c.rippled = unlike(c.shown, c.visible, c.before, doc->width, 24);
            c.preview_checked = int(c.shown.size());
            c.grabbed = GrabScreen(&c.grab);
            check_click(middle(check_dialog_item_box(d, kOKItem)));
            break;
        default: break;
    }
}

// Resets the stages before the menu is picked, so drive starts at stage 0 for each dialog. The
// caller sets the effect's settings beforehand.
void start_dialog(bool surface) {
    Check& c = *gCheck;
    c.stage = c.fires = 0;
    c.surface = surface;
    c.dialog_seen = false;
    const bool picked = surface ? check_pick_menu_by_input(c.answers, "Effects", {"Surface Control", "Apply Surface Texture..."})
                                : check_pick_menu_by_input(c.answers, "Effects", {"Focus", "Glass Distortion"});
    if (!picked) fail("the effect is not in the Effects menu");
    // A timer still installed is kept; a second one would call drive twice as often and halve the
    // pause between clicks.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// Clearing the pointer lets start_dialog install a new timer, and makes a second call, such as the
// one from finish, do nothing.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The buffer must hold width * height packed words, as pixels returns them.
void put(canvas* doc, const std::vector<UInt32>& px) {
    for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, px.data() + size_t(y) * size_t(doc->width));
    doc->Invalidate();
}

void play_recorded(short token) {
    static short wanted;
    // The filter below captures nothing, so the token reaches it through a static. It is assigned
    // apart from its declaration because an initializer would run on the first call alone, and the
    // surface replay would look for the glass token.
    wanted = token;
    gCheck->played = 0;
    check_play_recording(
        gCheck->recording, [](short t) { return t == wanted; },
        [](short, bool played) {
            // A token that fails is counted too, so unseen's demand for a count of 1 tests how
            // many were found, and this call records the failure.
            if (!played) fail("the recorded token did not play");
            ++gCheck->played;
        });
}

// Does the action of one step and leaves the judging to unseen, except where a later line of the
// same step would overwrite the evidence; that is compared here and kept in Check.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: {
            // Ramps in red and green with a checker of 8-pixel squares in blue, so that moved
            // pixels show. At x 10, y 0 the colour is red 30, green 0, blue 200; at x 10, y 8 the
            // checker's sum is 2, so blue is 0. The ramps wrap: x 86 gives 258 & 255 = 2.
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                for (short x = 0; x < doc->width; ++x)
                    row[size_t(x)] = UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 2) & 0xFF) << 8 | UInt32(((x / 8 + y / 8) & 1) * 200);
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
            doc->Invalidate();
            // Read back from the canvas, so later comparisons are with what it stores and not with
            // what was sent. The recording starts after this and does not hold the painting.
            c.before = pixels(doc);
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        }
        case kGlass:
            // The plain form through the paper's slope, strong enough to see.
            gl_using = kReliefPaper;
            gl_map = kGlassMapSlope;
            gl_soften = 0;
            gl_rscale = 2;
            gl_n_samples = 1;
            gl_quality = 2;
            gl_slope_normalizer = 0;
            start_dialog(false);
            break;
        case kGlassUndo:
            stop_dialog_timer();
            // Must come before the undo, which takes these pixels away.
            c.after_glass = pixels(doc);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kGlassPlay:
            // The recording is ended before it is played; the second call, with true, waits until
            // play_recorded has finished with it.
            check_end_recording(c.recording, false);
            play_recorded(kGlassDistortionToken);
            // Compared here because the put below replaces these pixels before unseen runs.
            c.played_same = pixels(doc) == c.after_glass;
            check_end_recording(c.recording, true);
            put(doc, c.before);
            // The result is not looked at: the folder may exist already, and one that cannot be
            // used shows when the recording is started in it.
            mkdir((c.folder + "/surface").c_str(), 0755);
            if (!check_start_recording(c.recording, c.folder + "/surface")) fail("no second recording");
            break;
        case kSurface:
            surface_using = kReliefPaper;
            surface_amount = 150;
            surface_soften = 0;
            as_slope_normalizer = 0;
            start_dialog(true);
            break;
        case kSurfaceUndo:
            stop_dialog_timer();
            c.after_surface = pixels(doc);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kSurfacePlay:
            check_end_recording(c.recording, false);
            // The lights as before the dialog: the token brings the added one back.
            surface_lighting().init_lightvec();
            play_recorded(kSurfaceTextureToken);
            c.played_same = pixels(doc) == c.after_surface;
            // Reuses the field that drive filled; unseen has already judged the dialog's count in
            // kSurface.
            c.lights_after = surface_lighting().light_count;
            check_end_recording(c.recording, true);
            break;
        case kSurfaceOld: {
            // The replay left the relief in the picture, so the painted pixels go back first and
            // the changes counted are the old line's own.
            put(doc, c.before);
            const std::string folder = c.folder + "/old";
            mkdir(folder.c_str(), 0755);
            if (!check_play_line(folder, "apply_surface_texture amount 100 light_direction 2 using 1"))
                fail("the old line did not play");
            c.old_lights = surface_lighting().light_count;
            // unlike masks the picture's side alone, so the top byte is cleared here on the other.
            // The rectangle is the whole picture, and with tolerance 0 the smallest change counts.
            c.old_changed = unlike([&] {
                std::vector<UInt32> v = pixels(doc);
                for (UInt32& w : v) w &= 0xFFFFFF;
                return v;
            }(), Rect{0, 0, doc->height, doc->width}, c.before, doc->width);
            break;
        }
        case kSheet: {
            // On an even sheet, levels beyond the first can come only from the effect.
            std::vector<UInt32> white(size_t(doc->width) * size_t(doc->height), 0x00FFFFFFu);
            put(doc, white);
            menu_update();
            c.undo_before = check_undo_item();
            // The settings a painter starts with (the old line set its own).
            surface_using = kReliefPaper;
            surface_amount = 100;
            surface_soften = 0;
            surface_specular = 1638;
            surface_diffuse = 4096;
            as_slope_normalizer = 0;
            do_surface_texture_UI_free(doc);
            std::vector<int> seen(256, 0);
            // Marks each blue value met, then adds up the marks: values 255, 255 and 240 make 2
            // levels.
            for (UInt32 w : pixels(doc)) seen[w & 0xFF] = 1;
            for (int v : seen) c.sheet_levels += v;
            menu_update();
            // The Undo item's text is compared from before to after; unchanged text is taken as no
            // new record.
            c.sheet_undo_empty = check_undo_item() == c.undo_before;
            break;
        }
        case kPreviews: {
            // A Pascal string: the length is in byte 0 and the text starts at byte 1. It is copied
            // before a preview is asked for, to show whether making one changes the current paper.
            const std::string paper(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]);
            const AppliedTexturePreviews::Promises& list = AppliedTexturePreviews::getInstance()->promises();
            c.previews = int(list.size());
            // Leaving here keeps the level count at 0 and paper_kept false, so unseen reports the
            // step.
            if (list.empty()) break;
            NativePicture* shown = list.front().getPicture();
            const unsigned char* raw = shown ? shown->getRawBitmap() : nullptr;
            std::vector<int> seen(256, 0);
            // Takes the third byte of each four-byte pixel and stops short of a partial one: a
            // size of 10 is read at offsets 0 and 4. Without a bitmap the loop does not run.
            for (long i = 0; raw && i + 3 < shown->getRawBitmapSize(); i += 4) seen[raw[i + 2]] = 1;
            for (int v : seen) c.preview_levels += v;
            c.paper_kept = paper == std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]);
            break;
        }
        default: break;
    }
}

// Gathers the unmet conditions as text, so an empty string means the step is good. Steps without a
// case here have nothing tested but still get their screen grab.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    char text[240];
    switch (step) {
        case kGlass:
        case kSurface: {
            need(c.dialog_seen, "no dialog with its preview was seen");
            const std::vector<UInt32> now = pixels(doc);
            c.preview_misses = unlike(c.shown, c.visible, now, doc->width);
            std::snprintf(text, sizeof text,
                          "%s: %d of %d preview pixels differ from the picture by more than 24, %d from the result",
                          step == kGlass ? "glass" : "surface", c.rippled, c.preview_checked, c.preview_misses);
            check_say(std::string("relief effects check: ") + text);
            // At least 1001 pixels must have been compared, and more than a tenth of them moved:
            // for 30000 pixels, more than 3000. The first condition also keeps an empty preview
            // from passing the next test with 0 misses.
            need(c.preview_checked > 1000 && c.rippled > c.preview_checked / 10, "the preview does not show the effect");
            need(c.preview_misses == 0, "the result is not the preview's pixels");
            if (step == kGlass) need(c.preview_followed, "the preview did not follow Invert clicked on and off");
            if (step == kSurface) {
                check_say("relief effects check: the sphere click made " + std::to_string(c.lights_before) + " lights " +
                          std::to_string(c.lights_after));
                need(c.lights_after == c.lights_before + 1, "the click on the sphere added no light");
                need(c.preview_followed, "the preview did not follow the new light");
            }
            break;
        }
        case kGlassUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kSurfaceUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kGlassPlay: need(c.played == 1 && c.played_same, "the recorded token did not play to the pixels of OK"); break;
        case kSurfacePlay:
            need(c.played == 1 && c.played_same, "the recorded token did not play to the pixels of OK");
            need(c.lights_after == c.lights_before + 1, "the token did not bring the lights back");
            break;
        case kSurfaceOld:
            check_say("relief effects check: the old line left " + std::to_string(c.old_lights) + " light and changed " +
                      std::to_string(c.old_changed) + " pixels");
            need(c.old_lights == 1 && c.old_changed > 0, "the old token did not play as one light");
            break;
        case kSheet:
            check_say("relief effects check: the white sheet shows " + std::to_string(c.sheet_levels) + " blue levels");
            need(c.sheet_levels > 4, "the sheet shows no relief");
            need(c.sheet_undo_empty, "the effect without its dialog left an undo record");
            break;
        case kPreviews:
            check_say("relief effects check: " + std::to_string(c.previews) + " texture previews, the first shows " +
                      std::to_string(c.preview_levels) + " blue levels");
            need(c.previews > 0 && c.preview_levels > 4, "the texture preview shows no relief");
            need(c.paper_kept, "the current paper changed");
            break;
        default: break;
    }
    // The dialog's grab is used once and the flag cleared, so a later dialog step without a grab
    // of its own falls through to a fresh one.
    if (c.grabbed && (step == kGlass || step == kSurface)) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "relief effects");
}

const CheckSteps kSteps{"relief", kSaid, kStepCount, run, unseen, finish};

// The step is not judged while its dialog is open; drive has the work until then.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The state is static because the callbacks use it long after this returns, and gCheck is set
// before at_wait is handed over, since at_wait reads it.
void start_relief_effects_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Having no failure is not enough: a run that stopped early has not reached kStepCount.
bool relief_effects_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
