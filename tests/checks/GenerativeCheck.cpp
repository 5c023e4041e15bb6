/*
 * Plays eight scripted steps against the running program: run performs a step's action and unseen
 * judges its result, both handed through kSteps to the shared stepper that at_wait calls. While an
 * effect dialog is open at_wait holds the stepper back, and for Growth a repeating timer calls
 * drive to inject the input instead. All state sits in one Check reached through gCheck, which
 * start_generative_check sets before the waits begin. The order matters: the pixels kept by kPaint
 * are the reference for later steps, and the recording begun in kBlobs is ended in kBlobsPlayed
 * and played in kClipboard.
 */
#include "tests/checks/GenerativeCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Clipboard.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/Blobs.h"
#include "effects/generative/Growth.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values are both the running order and the indexes into kSaid, so a new step needs its
// sentence at the same place there.
enum {
    kNew,
    kPaint,
    kGrowthCancel,
    kGrowthOK,
    kUndo,
    kBlobs,
    kBlobsPlayed,
    kClipboard,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    ("Effects > Esoterica > Growth showed its sample tree; two injected presses and drags in the "
     "document grew "
     "two trees, and Cancel took both back"),
    "Growth again: two trees grown, and OK kept them",
    "Edit > Undo took both trees back as one step",
    "Esoterica > Blobs, answered with seed 12345, pushed the picture and was recorded",
    "after Edit > Undo the recording played back to the same pixels",
    "Blobs with the clipboard's picture as the fill painted the clipboard's colour",
};

constexpr SInt32 kSeed = 12345;
constexpr UInt32 kClipColour = 0x0000C000;

// State that must outlast a single call, since steps, timer fires and the playback callback all
// return to the main loop or to their caller in between.
struct Check : CheckProgress {
    CheckRecording recording;
    // before is the painting that results are compared with; after_blobs is the picture the
    // playback must reproduce.
    std::vector<UInt32> before, after_blobs;
    EventLoopTimerRef timer = nullptr;
    int fires = 0, stage = 0;
    bool ok_run = false, dialog_seen = false, preview_seen = false;
    int trees = 0;  // drags that changed the picture
    std::vector<UInt32> last;
    std::string undo_before;
    int tokens_played = 0;
    bool played_same = false;
};
Check* gCheck = nullptr;

// Marks the whole check as failed but does not stop it; the caller carries on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("generative check: " + why);
}

// Copies the picture row by row into one packed array, so pixel (x, y) is at y * width + x.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y)
        RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// px must hold at least width * height values of this document, as no size is tested. Writing
// straight to the pixels is followed by Invalidate so the change gets redrawn.
void put_pixels(canvas* doc, const std::vector<UInt32>& px) {
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_put(doc->pd, y, 0, doc->width, px.data() + size_t(y) * size_t(doc->width));
    doc->Invalidate();
}

// A press at the document point and a drag of dh pixels to the right.
void grow_drag(canvas* doc, int x, int y, short dh) {
    const Point at = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, at.h, at.v);
    // Multiplying before dividing makes the sixth move land exactly on the release point: a dh of
    // 70 gives offsets 11, 23, 35, 46, 58 and 70.
    for (int i = 1; i <= 6; ++i) InjectMouse(kEventMouseDragged, short(at.h + dh * i / 6), at.v);
    InjectMouse(kEventMouseUp, short(at.h + dh), at.v);
}

void grab(const std::string& name) { GrabScreenToPNG(gCheck->folder + "/" + name + ".png"); }

// The Growth dialog driven from a timer, one stage every 12 fires once the preview shows.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    canvas* doc = check_document();
    if (!d || !doc) return;
    // fires goes back to zero at each stage, so this allows a stage about 30 seconds (900 fires of
    // 2/60 s). Past that, item 2 is clicked to close the dialog, because the stepper cannot move
    // on while it is open.
    if (++c.fires > 900) {
        fail("the Growth dialog's stages did not finish");
        check_click(check_dialog_item_centre(d, 2));
        return;
    }
    // Twelve fires are about 0.4 seconds, which gives the input injected by the previous stage
    // time to be handled before its result is read.
    if (!preview_shown() || c.fires < 12) return;
    c.fires = 0;
    c.dialog_seen = true;
    const std::string run = c.ok_run ? "ok" : "cancel";
    // The increment happens before the case body runs, so inside a case c.stage is one more than
    // its label: case 1 sees 2, names its grab tree1 and makes the second drag; case 2 sees 3,
    // names tree2 and clicks the button.
    switch (c.stage++) {
        case 0: {
            const PreviewState s = preview_state();
            // Counts the preview pixels that are not white, ignoring the high byte. With no
            // preview buffer the loop ends at once and the count stays 0.
            int covered = 0;
            for (int i = 0; s.shown && i < s.rows * s.columns; ++i)
                covered += (s.shown[i] & 0xFFFFFF) != 0xFFFFFF;
            c.preview_seen = covered > 0;
            check_say("generative check: the Growth preview shows " + std::to_string(covered) +
                      " tree pixels");
            grab("growth-" + run + "-preview");
            c.last = pixels(doc);
            grow_drag(doc, 150, 160, 90);
            break;
        }
        case 1:
        case 2: {
            const std::vector<UInt32> now = pixels(doc);
            // Comparing with the previous stage's pixels credits each drag separately, so a drag
            // that drew nothing is not hidden by the other's tree.
            if (now != c.last) ++c.trees;
            c.last = now;
            grab("growth-" + run + "-tree" + std::to_string(c.stage - 1));
            if (c.stage == 2)
                grow_drag(doc, 380, 300, 70);
            else
                check_click(check_dialog_item_centre(d, c.ok_run ? 1 : 2));
            break;
        }
        default:
            break;
    }
}

void start_growth(bool ok_run) {
    Check& c = *gCheck;
    // Both Growth runs share these fields, so they are cleared here or the first run's trees would
    // count for the second.
    c.stage = c.fires = c.trees = 0;
    c.ok_run = ok_run;
    c.dialog_seen = c.preview_seen = false;
    if (!check_pick_menu_by_input(c.answers, "Effects", {"Esoterica", "Growth"}))
        fail("no Effects menu in the menu bar");
    // The timer may start before the dialog is up, since drive returns until it finds one.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive),
                              nullptr, &c.timer);
}

void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    // Clearing the reference lets start_growth install a new timer and makes a repeated call, such
    // as the one from finish, do nothing.
    gCheck->timer = nullptr;
}

// Ramps in red and green with a 20-pixel checkerboard in blue make neighbouring pixels differ, so
// pushed pixels show up in a comparison. Pixel (30, 10) gets red 90, green 20 and blue 255, which
// is 0x5A14FF.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 2) & 0xFF) << 8 |
                             UInt32(((x / 20 + y / 20) & 1) * 255);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// Blobs picked from the menu bar, its dialog answered with the seed (and the fill chosen in its
// pop-up when given).
void pick_blobs(const char* fill) {
    Check& c = *gCheck;
    if (!check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Esoterica", "Blobs"}))
        fail("no Effects menu in the menu bar");
    // The questions come in order: the dialog, then the pop-up its click on the fill opens.
    const std::vector<short> clicks = fill ? std::vector<short>{17} : std::vector<short>{};
    // The 25 and the seed are looked for again in unseen, as stone_nblobs and blobseed.
    c.answers->Then(TypedAnswer(
        {{3, "25"}, {4, "40"}, {5, "90"}, {6, "3"}, {18, std::to_string(kSeed)}}, 1, clicks));
    if (fill) c.answers->PickPopUpItem({fill});
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            c.before = pixels(doc);
            break;
        case kGrowthCancel:
            menu_update();
            // Kept for both runs: after Cancel the item must read the same, after OK it must
            // differ.
            c.undo_before = check_undo_item();
            start_growth(false);
            break;
        case kGrowthOK:
            stop_timer();
            start_growth(true);
            break;
        case kUndo:
            stop_timer();
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kBlobs:
            // Blobs starts from the exact painting even if the undo before it failed, so one
            // failure does not spoil the next step.
            put_pixels(doc, c.before);
            if (!check_start_recording(c.recording, c.folder))
                fail("no recording could be started");
            // Starting from the colour method means the later test for kBlobClipboard can only
            // pass if the method was changed after this point.
            blobmethod = kBlobColour;
            pick_blobs(nullptr);
            break;
        case kBlobsPlayed:
            // The result is read and the recording ended before Undo is picked, since the undo
            // wipes the blobs from the picture.
            c.after_blobs = pixels(doc);
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kClipboard: {
            // The undo has put the picture back: the recording played over it.
            check_play_recording(
                c.recording, [](short token) { return token == kBlobsToken; },
                [](short, bool played) {
                    if (!played) fail("the recorded Blobs token did not play");
                    ++gCheck->tokens_played;
                });
            // This must come before put_pixels below overwrites what the playback drew; unseen
            // reports it later.
            c.played_same = pixels(doc) == c.after_blobs;
            check_end_recording(c.recording, true);
            put_pixels(doc, c.before);
            if (scrap_cruiser) dispose_picture_scrap(static_cast<layer*>(scrap_cruiser));
            layer* scrap = make_picture_scrap(32, 32, 0xFF000000u | kClipColour);
            if (!scrap) {
                fail("no clipboard picture could be made");
                break;
            }
            std::vector<UInt32> row(32, kClipColour);
            for (short y = 0; y < 32; ++y) RIP_pb_put(scrap->pd, y, 0, 32, row.data());
            scrap->bounds = {0, 0, 32, 32};
            // The scrap stays here while Blobs runs, and finish disposes of it.
            scrap_cruiser = scrap;
            pick_blobs("Clipboard");
            break;
        }
        default:
            break;
    }
}

// Counts differences in colour only: 0xFF102030 and 0x00102030 are equal here, whereas the plain
// vector comparisons elsewhere would tell them apart. Only the length common to both is compared.
int changed_pixels(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kGrowthCancel:
        case kGrowthOK: {
            need(c.dialog_seen, "no Growth dialog with its preview was seen");
            need(c.preview_seen, "the preview showed no tree");
            need(c.trees == 2, std::to_string(c.trees) + " of the two drags grew a tree");
            const int changed = changed_pixels(pixels(doc), c.before);
            check_say("generative check: after " +
                      std::string(step == kGrowthOK ? "OK" : "Cancel") + " " +
                      std::to_string(changed) + " pixels differ from the painting");
            menu_update();
            if (step == kGrowthCancel) {
                // Cancel must leave no pixel changed and no new undo item, while OK must leave
                // both.
                need(changed == 0, "Cancel left the trees");
                need(check_undo_item() == c.undo_before,
                     "the undo list changed: " + check_undo_item());
            } else {
                need(changed > 0, "OK did not keep the trees");
                need(check_undo_item() != c.undo_before, "no undo step: " + check_undo_item());
            }
            break;
        }
        case kUndo:
            need(pixels(doc) == c.before, "Edit > Undo did not take both trees back");
            break;
        case kBlobs: {
            const int changed = changed_pixels(pixels(doc), c.before);
            check_say("generative check: Blobs changed " + std::to_string(changed) +
                      " pixels with seed " + std::to_string(blobseed));
            need(changed > 0, "Blobs changed nothing");
            need(blobseed == kSeed && stone_nblobs == 25, "the dialog's values were not taken");
            break;
        }
        case kBlobsPlayed:
            need(pixels(doc) == c.before, "Edit > Undo did not put the picture back");
            break;
        case kClipboard: {
            need(c.tokens_played == 1 && c.played_same,
                 "the recording did not play to the same pixels");
            int clip = 0;
            for (UInt32 v : pixels(doc)) clip += (v & 0xFFFFFF) == kClipColour;
            check_say("generative check: the clipboard's colour shows in " + std::to_string(clip) +
                      " pixels");
            need(blobmethod == kBlobClipboard, "the clipboard method was not used");
            // The painting can itself hold this colour at scattered points, such as (0, 96) with
            // red 0, green 192 and blue 0, so a count just above zero would prove nothing.
            need(clip > 100, "the blobs do not show the clipboard's picture");
            break;
        }
        default:
            break;
    }
    // Dialog questions that went wrong are reported whichever step is being judged.
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, "unanswered: " + f);
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_timer();
    if (scrap_cruiser) dispose_picture_scrap(static_cast<layer*>(scrap_cruiser));
    // Cleared so that nothing later reaches the disposed scrap through the global.
    scrap_cruiser = nullptr;
    check_finish(*gCheck, "generative");
}

const CheckSteps kSteps{"generative", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    // Without this the stepper could judge a step, or begin the next, while its dialog is still
    // open.
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_generative_check(const std::string& folder) {
    // Static because the waits and the timer use the state long after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Having no failure is not enough: the last step must have been reached too, and before the start
// the answer is false.
bool generative_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
