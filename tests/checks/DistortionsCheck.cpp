/*
 * Works through a fixed list of steps: it makes and paints a document, runs four distortion and
 * brush effects from the menus, undoes each, and plays their recorded tokens back to compare
 * pixels. at_wait hands kSteps to the shared step driver, with run acting for a step and unseen
 * judging it; both work on gCheck. While an effect's dialog is up at_wait holds back, and the
 * timer function drive performs the actions queued by start_dialog. The order is fixed, since the
 * undo steps store the pictures that the replay steps compare with.
 */
#include "tests/checks/DistortionsCheck.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "effects/distort/AutoBrushstroke.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tools/commands/CloneCommands.h"

namespace {

// The order carries meaning: the first three effects alternate with their undo steps, which the
// index into after is worked out from, and kSaid is listed in the same order.
enum {
    kNew, kPaint, kSwirl, kUndoSwirl, kWarp, kUndoWarp, kPath, kUndoPath, kReplay,
    kQuickClone, kCloner, kAuto, kUndoAuto, kReplayAuto, kStepCount
};
// Indexed by step, so a step added to the enum needs its text at the same place here.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    "Effects > Surface Control > Quick Warp showed its dialog; Swirl and a click on the angle-factor slider, then OK, swirled the canvas",
    "Edit > Undo put the picture back after Quick Warp",
    "Image Warp showed its dialog; an injected drag in its preview made a field the preview showed, and OK warped the canvas",
    "Edit > Undo put the picture back after Image Warp",
    ("Camera Motion Blur showed its dialog; an injected pen stroke in the document drew the path, the preview "
     "followed, and OK blurred the canvas along it"),
    "Edit > Undo put the picture back after Camera Motion Blur",
    "the recorded quick_warp, image_warp and path_blur tokens played back gave the pixels of their runs",
    "File > Quick Clone made a cleared document with the painted one as its clone source",
    "a cloner variant is chosen",
    "Effects > Esoterica > Auto Brushstroke repainted the document from its clone source with dabs along its edges",
    "Edit > Undo put the picture back after Auto Brushstroke",
    "the recorded auto_brushstroke token played back gave the pixels of its run",
};
// In the order the effects run and are recorded. The same index picks the name in kNames and the
// picture in Check::after.
const short kTokens[4] = {kQuickWarpToken, kImageWarpToken, kPathBlurToken, kAutoBrushstrokeToken};
const char* const kNames[4] = {"quick_warp", "image_warp", "path_blur", "auto_brushstroke"};
constexpr SInt32 kSeed = 218;

struct Check : CheckProgress {
    CheckRecording recording;
    // before is taken anew ahead of each effect and each replay; after[i] keeps the result of
    // effect i until its token is played back.
    std::vector<UInt32> before, after[4];
    EventLoopTimerRef timer = nullptr;
    int fires = 0, action = 0;
    // One entry per timer step of the current dialog; an empty list makes drive do nothing.
    std::vector<std::function<void(DialogRef)>> actions;
    bool dialog_seen = false;
    std::string title;
    ScreenPixels grab;
    bool grabbed = false;
    std::vector<UInt32> shown_before;  // the preview before the drag or the stroke
    bool preview_followed = false;
    size_t fields_made = 0;
    short path_points = 0;
    std::vector<std::string> looked;
    // Index of the token expected next in a replay, and afterwards the count compared with 3 or 4.
    int replayed = 0;
    std::vector<UInt8> tops;  // the canvas's mask bytes before Auto Brushstroke
    canvas* source = nullptr;  // the painted document, Quick Clone's source
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("distortions check: " + why);
}

// Reads the picture row by row, pixel (x, y) landing at y * width + x, the layout changed_near
// indexes by. The top byte is cleared, so a change in the mask alone does not count as a change of
// picture; tops covers that byte.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

std::vector<UInt8> tops(picture* p) {
    std::vector<UInt32> row(size_t(p->width));
    std::vector<UInt8> out;
    for (short y = 0; y < p->height; ++y) {
        RIP_pb_get(p->pd, y, 0, p->width, row.data());
        for (UInt32 w : row) out.push_back(UInt8(w >> 24));
    }
    return out;
}

// Stripes and a square over a ramp: edges for the warps to bend and Auto Brushstroke to follow.
void paint(canvas* doc) {
    // One row buffer is refilled and put for each line.
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // Stripes are 16 pixels wide: x 0 to 15 get green 0x30, 16 to 31 get 0xB0, and so on.
            const bool stripe = (x / 16) % 2 == 0;
            const bool square = x > doc->width / 3 && x < doc->width * 2 / 3 && y > doc->height / 3 &&
                                y < doc->height * 2 / 3;
            // The ramp runs from 40 to below 190, so the square's 0xE0 = 224 stands out across the
            // whole width.
            const UInt32 r = square ? 0xE0 : UInt32(40 + x * 150 / doc->width);
            const UInt32 g = stripe ? 0x30 : 0xB0;
            const UInt32 b = UInt32(60 + y * 150 / doc->height);
            row[size_t(x)] = r << 16 | g << 8 | b;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// along runs from 0 at the item's left edge to 1 at its right: 0.7 on a box from 100 to 200 gives
// 170. Vertically the point is always the middle.
Point item_point(DialogRef d, short item, double along) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short(box.left + (box.right - box.left) * along)};
}

// Returns a copy, so that a picture kept earlier can be compared after the preview has been
// redrawn. Empty when no preview is there.
std::vector<UInt32> preview_now() {
    const PreviewState s = preview_state();
    if (!s.shown) return {};
    return std::vector<UInt32>(s.shown, s.shown + size_t(s.rows) * size_t(s.columns));
}

// Performs one queued action at a time. The count starts again after each, so the dialog gets at
// least 12 fires, 12 * 2 / 60 = 0.4 seconds, to handle a click or redraw the preview before the
// next.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || c.actions.empty()) return;
    // 900 fires without an action are about 30 seconds. The list is cleared first, so that later
    // fires return early, and then item 2 is clicked to close the dialog; otherwise the steps
    // would wait behind it.
    if (++c.fires > 900) {
        fail("the dialog's steps did not finish");
        c.actions.clear();
        check_click(item_point(d, 2, 0.5));
        return;
    }
    // The last condition holds once the final action is done: the timer then only waits for the
    // dialog to go.
    if (!preview_shown() || c.fires < 12 || c.action >= int(c.actions.size())) return;
    // The title is taken once, just before the first action, while the window exists; unseen reads
    // it after the dialog has closed.
    if (!c.dialog_seen) {
        Str255 t{0};
        GetWTitle(GetDialogWindow(d), t);
        c.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    c.dialog_seen = true;
    c.actions[size_t(c.action)](d);
    ++c.action;
    c.fires = 0;
}

// Clears what the previous dialog left, so that an effect whose dialog never appears cannot pass
// on an older title or preview.
void start_dialog(std::vector<std::function<void(DialogRef)>> actions) {
    Check& c = *gCheck;
    c.actions = std::move(actions);
    c.action = c.fires = 0;
    c.dialog_seen = c.grabbed = c.preview_followed = false;
    c.title.clear();
    c.answers->AnswerByInput();
    // A timer still running is kept; a second one would perform the actions twice as fast.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// May be called with no timer installed, as kWarp does after the undo step has already stopped it.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->actions.clear();
}

// The screen is grabbed before the click, because the dialog is gone when unseen writes the step's
// picture.
void press_ok(DialogRef d) {
    gCheck->grabbed = GrabScreen(&gCheck->grab);
    check_click(item_point(d, 1, 0.5));
}

void keep_preview(DialogRef) { gCheck->shown_before = preview_now(); }
// Runs while the dialog is still open, since unseen comes only after OK. A missing preview counts
// as one that did not follow.
void look_at_preview(DialogRef) {
    const std::vector<UInt32> now = preview_now();
    gCheck->preview_followed = !now.empty() && now != gCheck->shown_before;
    gCheck->fields_made = fields.size();
    gCheck->path_points = pb_npoints;
}

// A drag in the preview from its middle to the right and down.
void drag_in_preview(DialogRef d) {
    // Item 3 is the preview's box.
    const Rect box = check_dialog_item_box(d, 3);
    const Point a{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
    // Thirty right and twelve down, sent as six drags of 5 and 2 pixels. Point takes the vertical
    // value first, InjectMouse the horizontal one.
    const Point b{short(a.v + 12), short(a.h + 30)};
    InjectMouse(kEventMouseDown, a.h, a.v);
    for (int i = 1; i <= 6; ++i)
        InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 6), short(a.v + (b.v - a.v) * i / 6));
    InjectMouse(kEventMouseUp, b.h, b.v);
}

// A pen stroke across the document, steps of 6 pixels so that the path keeps them.
void stroke_in_document(DialogRef) {
    canvas* doc = check_document();
    if (!doc) return;
    const int y = doc->height / 2, x0 = doc->width / 4;
    check_pen_line(doc, x0, y, x0 + 72, y + 18, 12);
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

// Only starts a step's action; whether it worked is judged by unseen. Pictures needed for that are
// taken here, before the menu is picked.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kPaint:
            paint(doc);
            // Started after the painting, and running through the three effects and their undos
            // until kReplay ends it.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kSwirl:
            c.before = colours(doc);
            pick("Effects", {"Surface Control", "Quick Warp"});
            // Item 9 chooses Swirl; item 5 is the angle-factor slider, clicked at 0.7 of its
            // width, which has to give a factor above 1.0.
            start_dialog({[](DialogRef d) { check_click(item_point(d, 9, 0.5)); },
                          [](DialogRef d) { check_click(item_point(d, 5, 0.7)); }, press_ok});
            break;
        case kWarp:
            stop_dialog_timer();
            c.before = colours(doc);
            pick("Effects", {"Surface Control", "Image Warp"});
            start_dialog({keep_preview, drag_in_preview, look_at_preview, press_ok});
            break;
        case kPath:
            stop_dialog_timer();
            c.before = colours(doc);
            pb_bias = 0;
            pick("Effects", {"Focus", "Camera Motion Blur"});
            start_dialog({keep_preview, stroke_in_document, look_at_preview, press_ok});
            break;
        case kQuickClone:
            // Kept before the clone is made, as the current document is another one afterwards.
            c.source = doc;
            prefs.quick_clone = Vexlo::Lumivar::Tools::kQuickCloneClearImage;
            pick("File", {"Quick Clone"});
            break;
        case kCloner: check_choose(c, "distortions", "Cloners", "Clone Opacity"); break;
        case kAuto:
            c.before = colours(doc);
            // colours drops the top bytes, so they are kept apart to show that the effect gives
            // them back.
            c.tops = tops(doc);
            // A new recording, so that the second replay holds Auto Brushstroke without the
            // earlier effects.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            // The dabs' random fractions start from a known state, here and when played back.
            set_rnd_seed(kSeed);
            set_eng_seed(kSeed);
            pick("Effects", {"Esoterica", "Auto Brushstroke"});
            break;
        case kUndoSwirl:
        case kUndoWarp:
        case kUndoPath:
        case kUndoAuto:
            stop_dialog_timer();
            // Taken before the undo, as this is the effect's result. With kUndoSwirl = 3,
            // kUndoWarp = 5 gives (5 - 3) / 2 = 1; the quick clone and replay steps break the
            // pattern, so kUndoAuto is given 3 directly.
            c.after[step == kUndoAuto ? 3 : (step - kUndoSwirl) / 2] = colours(doc);
            // Brings the menus up to date before the Undo item is looked up and picked.
            menu_update();
            pick("Edit", {check_undo_item()});
            break;
        case kReplay:
        case kReplayAuto:
            check_end_recording(c.recording, false);
            // The second recording starts at auto_brushstroke, index 3; the first starts at 0.
            if (step == kReplayAuto) c.replayed = 3;
            c.before = colours(doc);
            if (step == kReplay) c.replayed = 0;
            // Other random states than the run's: its token carries the run's own.
            set_rnd_seed(kSeed + 1);
            set_eng_seed(kSeed + 2);
            check_play_recording(
                c.recording,
                [](short token) {
                    // Picks out the four effects' tokens, leaving aside whatever else was recorded
                    // between them.
                    for (short t : kTokens)
                        if (t == token) return true;
                    return false;
                },
                [](short token, bool played) {
                    Check& k = *gCheck;
                    canvas* d = check_document();
                    // A token has to arrive in the recorded order. On a mismatch replayed stays
                    // where it is, so the tokens after it fail too, and so does the count at the
                    // end.
                    if (!played || !d || k.replayed > 3 || token != kTokens[k.replayed]) {
                        fail("the token " + std::to_string(token) + " did not play in its turn");
                        return;
                    }
                    const std::vector<UInt32> now = colours(d);
                    const bool same = now == k.after[k.replayed];
                    if (token == kAutoBrushstrokeToken) {
                        int differ = 0;
                        // Counts the differing pixels, so that a mismatch can be told as slight or
                        // complete.
                        for (size_t i = 0; i < now.size(); ++i) differ += now[i] != k.after[3][i];
                        k.looked.push_back(std::string("auto_brushstroke ") +
                                           (same ? "gave the pixels of its run" : "gave other pixels: ") +
                                           (same ? "" : std::to_string(differ) + " differ"));
                    } else {
                        k.looked.push_back(std::string(kNames[k.replayed]) +
                                           (same ? " gave the pixels of its run" : " gave other pixels"));
                    }
                    if (!same) k.passed = false;
                    // Each effect first ran on the painted picture, with the one before it undone.
                    // Undoing here gives the next token that same start; without it the results
                    // would pile up and differ.
                    undo(false);
                    ++k.replayed;
                });
            if (c.replayed != (step == kReplay ? 3 : 4))
                fail("the recordings played " + std::to_string(c.replayed) + " of the 4 tokens");
            break;
        default: break;
    }
}

// Pixels that differ from the picture before, counted in a block around a point.
int changed_near(canvas* doc, const std::vector<UInt32>& a, const std::vector<UInt32>& b, int cx, int cy, int r) {
    // The block is clipped to the document, so a point near the edge is allowed; both pictures
    // need the document's size. A radius of 40 looks at up to 80 * 80 = 6400 pixels.
    int n = 0;
    for (int y = std::max(0, cy - r); y < std::min<int>(doc->height, cy + r); ++y)
        for (int x = std::max(0, cx - r); x < std::min<int>(doc->width, cx + r); ++x) {
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            n += a[i] != b[i];
        }
    return n;
}

// Judges a finished step and returns what was missing, gathered by need; an empty text means the
// step is as expected. It also writes the step's picture to png.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("distortions check: " + s); };
    const std::vector<UInt32> now = colours(doc);
    const int mx = doc->width / 2, my = doc->height / 2;
    switch (step) {
        case kSwirl: {
            need(c.dialog_seen, "no Quick Warp dialog was seen");
            say("the dialog \"" + c.title + "\"; type " + std::to_string(refl_functype) + ", angle factor " +
                std::to_string(refl_angle_factor));
            need(c.title == "Quick Warp", "the dialog's title is \"" + c.title + "\"");
            need(refl_functype == kWarpSwirl, "Swirl was not chosen");
            // The slider's setting is tested apart from the pixels, so a missed click is reported
            // as such and not just as a weak swirl.
            need(refl_angle_factor > 1.0, "the click on the angle-factor slider did not set it");
            const int centre = changed_near(doc, now, c.before, mx, my, 40);
            say("Quick Warp: " + std::to_string(centre) + " pixels swirled near the middle");
            need(centre > 400, "the middle of the canvas was not swirled");
            break;
        }
        case kWarp: {
            need(c.dialog_seen, "no Image Warp dialog was seen");
            say("the dialog \"" + c.title + "\"; the drag made " + std::to_string(c.fields_made) + " field" +
                (c.preview_followed ? ", the preview showed it" : ", the preview did not change"));
            need(c.title == "Image Warp", "the dialog's title is \"" + c.title + "\"");
            // Exactly one: a drag taken as several fields fails as much as one that made none.
            need(c.fields_made == 1, "the drag in the preview did not make one field");
            need(c.preview_followed, "the preview did not show the field");
            const int moved = changed_near(doc, now, c.before, mx, my, 60);
            say("Image Warp: " + std::to_string(moved) + " pixels warped around the field");
            need(moved > 100, "OK did not warp the canvas");
            break;
        }
        case kPath: {
            need(c.dialog_seen, "no Camera Motion Blur dialog was seen");
            say("the dialog \"" + c.title + "\"; the stroke drew a path of " + std::to_string(c.path_points) +
                " points" + (c.preview_followed ? ", the preview followed" : ", the preview did not change"));
            need(c.title == "Camera Motion Blur", "the dialog's title is \"" + c.title + "\"");
            need(c.path_points >= 3, "the stroke in the document drew no path");
            need(c.preview_followed, "the preview did not follow the path");
            // Blurred along a path 72 pixels long, the stripes' edges are smeared away.
            const int smeared = changed_near(doc, now, c.before, mx, my, 60);
            say("Camera Motion Blur: " + std::to_string(smeared) + " pixels blurred");
            need(smeared > 2000, "OK did not blur the canvas along the path");
            break;
        }
        case kAuto: {
            // With the document's width as radius the block takes in the whole document, unless
            // that is more than twice as tall as wide.
            const int painted = changed_near(doc, now, c.before, mx, my, doc->width);
            // The cloner's dabs at its own size cover the document about twice, each showing
            // the clone source under it at the variant's opacity.
            const std::vector<UInt32> source = c.source ? colours(c.source) : std::vector<UInt32>{};
            int near_source = 0;
            // Stops at the shorter of the two pictures. With no source kept the count stays 0 and
            // the test below fails.
            for (size_t i = 0; i < now.size() && i < source.size(); ++i) near_source += check_near(now[i], source[i], 48);
            const int area = doc->width * doc->height;
            // max keeps the percentage from dividing by zero on an empty document.
            say("Auto Brushstroke: " + std::to_string(painted) + " pixels repainted, " +
                std::to_string(near_source * 100 / std::max(area, 1)) + " % of the document in the clone source's colours");
            // At least nine tenths have to change, and more than eight tenths have to be near the
            // source's colours, so dabs in some other colour do not pass.
            need(painted > area * 9 / 10, "Auto Brushstroke did not repaint the document");
            need(near_source > area * 8 / 10, "the dabs did not take the clone source's colours");
            need(tops(doc) == c.tops, "the canvas's mask bytes were not given back");
            break;
        }
        case kUndoSwirl:
        case kUndoWarp:
        case kUndoPath:
        case kUndoAuto: need(now == c.before, "undo did not put the picture back"); break;
        case kQuickClone: {
            // clone_source is a pointer to the picture's pointer, so the outer one is tested
            // before it is followed.
            picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
            need(doc != c.source, "no new document");
            need(source == c.source, "the painted document is not the clone source");
            break;
        }
        case kReplay:
        case kReplayAuto:
            for (const std::string& s : c.looked) say("played: " + s);
            // Emptied so that the second replay reports its own token alone.
            c.looked.clear();
            // The callback undoes each token, so the picture has to be back where it was before
            // the playing began.
            need(now == c.before, "the played tokens were not undone");
            break;
        default: break;
    }
    // After a dialog step the grab made by press_ok is written, since it shows the dialog.
    // Clearing the flag makes the next step take a fresh picture of the screen.
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "distortions");
}

const CheckSteps kSteps{"distortions", kSaid, kStepCount, run, unseen, finish};

// With an effect's dialog open the steps stand still; otherwise the next one would begin before OK
// has been handled. The timer goes on working the dialog.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The check is a static because the timer and the wait observer reach it through gCheck after this
// function has returned.
void start_distortions_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Having reached the last step is required too, so a check that stopped halfway without a failure
// does not count as passed.
bool distortions_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
