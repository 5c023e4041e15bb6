/*
 * Drives Apply Marbling through its dialog by injected clicks and holds the picture to pixels
 * worked out here, then tests undo, a stopped run and the playing of the recorded token. Two
 * drivers share gCheck: at_wait moves the steps on from the main loop's waits, but stands aside
 * while the effect's dialog is open, when the timer function drive clicks through the dialog's
 * stages. A recipe saved by the first run turns the next run into a shorter one that opens and
 * deletes it. Pixels taken before and after the dialog serve the later steps of the first run.
 */
#include "tests/checks/MarblingCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/marbling/Marbling.h"
#include "effects/marbling/RakeRecipes.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// kNew, kPaint and kDialog must stay in front: the run after uses the same numbers and ends after
// kDialog, so its count is 2 + 1 = 3.
enum { kNew, kPaint, kDialog, kUndo, kEscape, kFresh, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    "Effects > Esoterica > Apply Marbling showed its dialog",
    "Edit > Undo put the picture back",
    "an injected Escape stopped Apply Marbling mid-run, leaving picture, undo list and recording "
    "as before",
    "File > New made a fresh document for the recording",
    "the recorded token played its passes in the fresh document to the same pixels",
};
// The run after: the document, then the dialog that opens the recipe and deletes it.
constexpr int kAgainStepCount = kDialog + 1;
const char* const kAgainSaid[kAgainStepCount] = {
    kSaid[kNew],
    kSaid[kPaint],
    "Effects > Esoterica > Apply Marbling showed its dialog, opened the recipe and deleted it",
};
const char* const kRecipeName = "Check Rake";

enum : short {
    kOKItem = 1,
    kCancelItem = 2,
    kTopToBottom = 5,
    kPreviewItem = 7,
    kAddItem = 15,
    kPreviousItem = 17,
    kPositionItem = 19,
    kCountItem = 20,
    kOpenRecipe = 22,
    kSaveRecipe = 23
};
enum : short { kListOpen = 1, kListDelete = 3, kListItem = 4 };

struct Check : CheckProgress {
    CheckRecording recording, escape_recording;
    // The picture as painted and as OK left it; before judges Cancel, undo and the stopped run,
    // after judges the played token.
    std::vector<UInt32> before, after;
    EventLoopTimerRef timer = nullptr;
    int fires = 0, stage = 0;
    bool decided = false, again = false, escape_run = false, dialog_seen = false;
    // First run: the preview's pixels after the first Add, after the vertical pass, after
    // Previous.
    std::vector<UInt32> shown_first, shown_vertical, shown_previous;
    std::string place_after_previous, place_opened;
    bool saved = false, deleted = false;
    ScreenPixels grab;
    bool grabbed = false;
    int tokens_while_stopped = 0, tokens_played = 0;
    bool played_same = false;
    size_t played_passes = 0;
    std::string undo_before;
    canvas* first_doc = nullptr;
    bool fresh = false;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("marbling check: " + why);
}

std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y)
        RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// The two passes the check adds, worked through by hand from the rake's rules: the dialog's
// default pass (spacing 1/6, waviness 1/2, wavelength 1/4, phase 0, pull 1/2, offset 0) left to
// right, then the same pass top to bottom, each pixel read at quality 1 (nearest) from the
// picture as it was, held to the picture, keeping its own fourth byte.
struct HandPass {
    // The rake's settings after hand_pass has scaled them. P is the pull along the rake's way, by
    // place between two tines; W is the sideways wave, by place along the way.
    bool horizontal;
    float wavelength, spacing, waviness, pull, offset, phase;
    std::vector<double> P, W;
};

HandPass hand_pass(bool horizontal) {
    // The fractions are whole numbers over 65536: 0x8000 gives 0.5, 0x4000 gives 0.25 and 10923
    // gives 0.16667. They pass through float before the tables go on in double, and a pixel-exact
    // comparison can hang on that rounding.
    const float S = float(10923 / 65536.0), waviness = float(0x8000 / 65536.0),
                wavelength = float(0x4000 / 65536.0), pull = float(0x8000 / 65536.0);
    // Spacing is kept as 1 / S, about 6 tines over the picture, while waviness and pull become
    // shares of the spacing, 0.5 * 0.16667 = 0.0833 each.
    HandPass p{horizontal,
               wavelength / 6.2831855f,
               1.0f / S,
               waviness * S,
               pull * S,
               S - 0 * S,
               0 * 6.2831855f,
               {},
               {}};
    // One tine interval in 1024 samples, each taken at its middle. The half step keeps the sine
    // above 0 and the logarithm finite: at j = 0 it is log(0.00153) = -6.48, a pull of -0.54,
    // while midway between tines it is about 0.
    for (int j = 0; j < 1024; ++j)
        p.P.push_back(double(p.pull) * std::log(std::sin(M_PI * (1.0 / 2048 + j / 1024.0))));
    // 8192 samples over the whole length. With wavelength 0.25 the sine goes round four times, and
    // it swings 0.0833 to either side.
    for (int j = 0; j < 8192; ++j)
        p.W.push_back(double(p.waviness) *
                      std::sin(j / 8192.0 / double(p.wavelength) - double(p.phase)));
    return p;
}

// Cuts a table place to 0..last: a = 1 gives 8192, one past the end of W, and comes back as 8191.
long cell(double v, long last) { return v < 0 ? 0 : v >= double(last) ? last : long(v); }

// Where the paint at (a along, b across) stood before one pass.
void undo_pass(const HandPass& p, double& a, double& b) {
    // g is the wave's offset at a. Taken off b, it leaves the place among straight tines, and the
    // fraction f of u says where between two tines that is.
    const double g = p.W[size_t(cell(8192 * a, 8191))];
    const double u = (b - double(p.offset) - g) * double(p.spacing);
    const double f = u - std::floor(u);
    // P does not rise above 0, so the paint came from nearer the start. With a = 0.5 at a tine,
    // 0.5 - 0.54 = -0.04, which the next line turns into 0.02 / (2 + 2) = 0.005. At l = 0.02 that
    // formula gives 0.02 again, so the two parts join without a step.
    double l = a + p.P[size_t(cell(1024 * f, 1023))];
    if (l < 0.02) l = 0.02 / (2 - 50 * l);  // the pull is above 0: the near edge is soft
    const double a2 = std::clamp(l, 0.0, 1.0);
    // The paint moved along a wavy line, so the wave at a is replaced by the wave at a2, the place
    // it came from.
    b = std::clamp(b - g + p.W[size_t(cell(8192 * a2, 8191))], 0.0, 1.0);
    a = a2;
}

std::vector<UInt32> worked(const std::vector<UInt32>& before, int w, int h) {
    const HandPass passes[2] = {hand_pass(true), hand_pass(false)};
    std::vector<UInt32> out(before.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double X = double(x) / w, Y = double(y) / h;
            // Looking back from the finished picture, the last pass is undone first. The second
            // call swaps the coordinates, because a top to bottom pass runs along Y and has its
            // tines spaced across X.
            for (int i = 1; i >= 0; --i) {
                if (passes[i].horizontal)
                    undo_pass(passes[i], X, Y);
                else
                    undo_pass(passes[i], Y, X);
            }
            const int sx = std::clamp(int(X * w), 0, w - 1), sy = std::clamp(int(Y * h), 0, h - 1);
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            out[at] = (before[at] & 0xFF000000u) |
                      (before[size_t(sy) * size_t(w) + size_t(sx)] & 0x00FFFFFFu);
        }
    return out;
}

Point middle(const Rect& r) {
    return {short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
}

// Where the preview item shows the tine lines on the screen: the pen's black and white, which
// the painted picture never holds (the lines' dashes march, so their colours move along them).
std::vector<UInt32> shown_preview(DialogRef d) {
    // A failed grab gives an empty list, which is why unseen first asks that shown_first is not
    // empty: two empty lists would compare equal.
    ScreenPixels s;
    std::vector<UInt32> out;
    if (!GrabScreen(&s)) return out;
    const Rect b = check_dialog_item_box(d, kPreviewItem);
    for (int v = std::max<int>(b.top, 0); v < std::min<int>(b.bottom, s.height); ++v)
        for (int h = std::max<int>(b.left, 0); h < std::min<int>(b.right, s.width); ++h) {
            const UInt32 p = s.at(h, v) & 0xFFFFFF;
            out.push_back(p == 0 || p == 0xFFFFFF);
        }
    return out;
}

std::string place(DialogRef d) {
    char position[256], count[256];
    effect_item_text(d, kPositionItem, position);
    effect_item_text(d, kCountItem, count);
    return std::string(position) + " of " + count;
}

bool has_recipe() {
    for (const auto& [key, display] : list_recipes())
        if (display == kRecipeName) return true;
    return false;
}

// The recipe list window, when it is in front.
DialogRef list_window() {
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d || d == effect_dialog()) return nullptr;
    Str255 title;
    GetWTitle(w, title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]) == "Rake Recipes"
               ? d
               : nullptr;
}

// In the list window: the first row chosen, then the button.
int gListStage = 0;
// Needs two calls: the first picks a row, the next presses the button, which works on that row.
// The stage goes back to 0 so that the next opening of the list starts with the row again.
void work_list(DialogRef list, short button) {
    const Rect box = check_dialog_item_box(list, kListItem);
    if (gListStage++ == 0) {
        check_click({short(box.top + 8), short(box.left + 20)});
        return;
    }
    gListStage = 0;
    check_click(middle(check_dialog_item_box(list, button)));
}

void first_run(Check& c, DialogRef d) {
    // One click to a stage, with its outcome read at the start of a later one, when the dialog has
    // had time to handle it. Reading in the same stage would show the state before the click.
    switch (c.stage++) {
        case 0:
            check_click(middle(check_dialog_item_box(d, kAddItem)));
            break;
        case 1:
            c.shown_first = shown_preview(d);
            check_click(middle(check_dialog_item_box(d, kTopToBottom)));
            break;
        case 2:
            check_click(middle(check_dialog_item_box(d, kAddItem)));
            break;
        case 3:
            c.shown_vertical = shown_preview(d);
            c.grabbed = GrabScreen(&c.grab);
            check_click(middle(check_dialog_item_box(d, kPreviousItem)));
            break;
        case 4:
            c.shown_previous = shown_preview(d);
            c.place_after_previous = place(d);
            c.answers->Then(TypedAnswer({{3, kRecipeName}}, 1));
            check_click(middle(check_dialog_item_box(d, kSaveRecipe)));
            break;
        case 5:
            c.saved = has_recipe();
            check_click(middle(check_dialog_item_box(d, kOKItem)));
            break;
        default:
            break;
    }
}

void second_run(Check& c, DialogRef d) {
    switch (c.stage++) {
        case 0:
            c.answers->AnswerByInput();
            // The stage is 1 once this click is made, so drive has work_list press Open in the
            // list; after the next stage's click it is 2 and the same list gets Delete.
            check_click(middle(check_dialog_item_box(d, kOpenRecipe)));
            break;
        case 1:
            c.place_opened = place(d);
            c.grabbed = GrabScreen(&c.grab);
            c.answers->AnswerByInput();
            c.answers->PressButton(AskKind::Alert, 1);
            check_click(middle(check_dialog_item_box(d, kOpenRecipe)));
            break;
        case 2:
            c.deleted = !has_recipe();
            if (!c.deleted)
                for (const Asked& a : c.answers->asked())
                    check_say("marbling check: asked " + a.title + ": " + a.outcome);
            check_click(middle(check_dialog_item_box(d, kCancelItem)));
            break;
        default:
            break;
    }
}

// The dialogs driven from a timer, one stage every 12 fires.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d) return;  // the rows run, once OK has closed the dialog
    if (++c.fires > 1200) {
        fail("the dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    // The timer fires every 2/60 s, so twelve fires leave 0.4 s between stages for the dialog to
    // take the input and redraw.
    if (c.fires < 12) return;
    c.fires = 0;
    c.dialog_seen = true;
    // Looked for before the test of the front window: the list lies in front of the dialog, and
    // that test would return without working it.
    if (DialogRef list = list_window()) {
        work_list(list, c.stage == 1 ? kListOpen : kListDelete);
        return;
    }
    if (FrontWindow() != GetDialogWindow(d)) return;  // another question is up
    if (c.escape_run) {
        if (c.stage++ == 0) {
            // Return presses OK; the Escape after it waits in the queue when the rows begin.
            check_key(kVK_Return, 0x0D);
            check_key(kVK_Escape, 0x1B);
        }
        return;
    }
    if (c.again)
        second_run(c, d);
    else
        first_run(c, d);
}

void start_dialog(bool escape_run) {
    Check& c = *gCheck;
    // Both counters and the list's stage start from 0 for each dialog, or the second would take up
    // at the stage where the first ended.
    c.stage = c.fires = 0;
    gListStage = 0;
    c.escape_run = escape_run;
    c.dialog_seen = false;
    if (!check_pick_menu_by_input(c.answers, "Effects", {"Esoterica", "Apply Marbling..."}))
        fail("no Effects menu in the menu bar");
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive),
                              nullptr, &c.timer);
}

void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Blocks 12 wide and 20 high, one colour alternating with a ramp: (13, 5) gives 1 + 0,
        // odd, and 0xC02020, while (5, 5) gives 0 and 0x000FF0. Neighbouring columns of the ramp
        // differ, so a shift sideways shows.
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] =
                ((x / 12 + y / 20) & 1) ? 0x00C02020u : UInt32((x * 3) & 0xFF) << 8 | 0xF0u;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_say(std::string("marbling check: ") +
                      (c.again ? "the recipe of the run before is there"
                               : "no recipe of the check's name yet"));
            // A small picture, every pixel of which the check works out by hand.
            check_offer_new_size(64, 48);
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            if (!c.again && !check_start_recording(c.recording, c.folder))
                fail("no recording could be started");
            break;
        case kDialog:
            c.before = pixels(doc);
            start_dialog(false);
            break;
        case kUndo:
            stop_dialog_timer();
            // Read before Undo is picked, as the played token is later held to these pixels. The
            // recording ends here too, so that it does not take in the undo.
            c.after = pixels(doc);
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kEscape: {
            menu_update();
            c.undo_before = check_undo_item();
            const std::string folder = c.folder + "/escape";
            // A folder of its own keeps this recording apart from the first, which kPlay still
            // needs. The result is not looked at, so a folder already there will do.
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.escape_recording, folder))
                fail("no second recording could be started");
            start_dialog(true);
            break;
        }
        case kFresh:
            stop_dialog_timer();
            check_end_recording(c.escape_recording, false);
            // The tokens are read between the two calls that end the recording, as the second one
            // is its last use. One marbling token here would mean that the stopped run was
            // recorded.
            for (const auto& t : check_recorded_tokens(c.escape_recording))
                if (t.first == kMarblingToken) ++c.tokens_while_stopped;
            check_end_recording(c.escape_recording, true);
            c.first_doc = doc;
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPlay: {
            c.fresh = doc != c.first_doc;
            paint(doc);
            // The program's list emptied: the token brings its own.
            const std::vector<MarblePass> used = marble_steps;
            marble_steps.clear();
            check_play_recording(
                c.recording, [](short token) { return token == kMarblingToken; },
                [](short, bool played) {
                    if (!played) fail("the recorded token did not play");
                    ++gCheck->tokens_played;
                });
            c.played_same = pixels(doc) == c.after;
            c.played_passes = marble_steps == used ? used.size() : 0;
            check_end_recording(c.recording, true);
            break;
        }
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kDialog: {
            need(c.dialog_seen, "no dialog was seen");
            if (c.again) {
                check_say("marbling check: the recipe opened in the dialog as pass " +
                          c.place_opened);
                need(c.place_opened == "1 of 2",
                     "the recipe did not open its two passes: " + c.place_opened);
                need(c.deleted, "the recipe was not deleted");
                if (c.deleted)
                    check_say("marbling check: the recipe was deleted from the list window");
                need(pixels(doc) == c.before, "Cancel changed the picture");
                break;
            }
            need(!c.shown_first.empty() && c.shown_first != c.shown_vertical,
                 "the tine lines did not move with the vertical pass");
            need(c.shown_previous == c.shown_first,
                 "Previous did not show the first pass's lines again");
            need(c.place_after_previous == "1 of 2", "Previous showed " + c.place_after_previous);
            check_say(
                "marbling check: the added vertical pass moved the tine lines on the screen, and "
                "Previous showed "
                "pass " +
                c.place_after_previous + " with the first lines again");
            need(c.saved, "the recipe was not saved");
            if (c.saved)
                check_say(std::string("marbling check: the list was saved as the recipe ") +
                          kRecipeName);
            const std::vector<UInt32> now = pixels(doc),
                                      expected = worked(c.before, doc->width, doc->height);
            int wrong = 0;
            for (size_t i = 0; i < now.size() && i < expected.size(); ++i)
                wrong += now[i] != expected[i];
            char text[200];
            std::snprintf(text, sizeof text,
                          "OK: %zu passes at quality %d, %zu pixels compared with hand-worked "
                          "ones, %d differ",
                          marble_steps.size(), int(marble_quality), now.size(), wrong);
            check_say(std::string("marbling check: ") + text);
            need(marble_steps.size() == 2 && marble_quality == 1 && expected.size() == now.size() &&
                     wrong == 0 && now != c.before,
                 text);
            break;
        }
        case kUndo:
            need(pixels(doc) == c.before, "undo did not put the pixels back");
            break;
        case kEscape:
            need(c.dialog_seen, "no dialog was seen");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            break;
        case kFresh:
            need(doc != c.first_doc, "no second document");
            break;
        case kPlay:
            need(c.fresh, "the recording played into the first document");
            need(c.tokens_while_stopped == 0,
                 "the stopped run recorded " + std::to_string(c.tokens_while_stopped) + " tokens");
            need(c.tokens_played == 1 && c.played_same,
                 "the recorded token did not play to the pixels of OK");
            need(c.played_passes == 2, "the played token did not bring its two passes");
            break;
        default:
            break;
    }
    // The picture of the dialog was taken by a stage of the timer while it was open; by now it has
    // closed, and a grab here would miss it.
    if (c.grabbed && step == kDialog) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "marbling");
}

const CheckSteps kSteps{"marbling", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"marbling-again", kAgainSaid, kAgainStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    // While the dialog is open the timer does the work; going on here would start the next step
    // over an unfinished dialog.
    if (effect_dialog()) return;
    // A recipe of the check's name tells the run after the first.
    if (!c.decided) {
        // Decided once, because the first run saves the recipe half-way: asked again, the check
        // would turn into the shorter run in the middle.
        c.decided = true;
        c.again = has_recipe();
    }
    check_steps_wait(c, c.again ? kAgainSteps : kSteps);
}

}  // namespace

void start_marbling_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// The step to reach depends on the run: 7 for the first, 3 for the one after.
bool marbling_check_passed() {
    return gCheck && gCheck->passed &&
           gCheck->step == (gCheck->again ? kAgainStepCount : kStepCount);
}
