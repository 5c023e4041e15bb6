/*
 * Works the colour and focus dialogs with injected clicks and judges the results by comparing
 * pixel buffers taken before and after. The shared step driver gets kSteps from at_wait: run
 * performs a step's action and unseen gathers what is wrong with its outcome. While a modal dialog
 * holds the main loop, the timer function drive plays the queue of closures that start_dialog set,
 * one at a time. All of them share one Check through gCheck, and later steps compare with pixels,
 * counts and the recording that earlier steps left there, so the steps depend on their order.
 */
#include "tests/checks/SelectiveColourCheck.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/SelectionTables.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/filters/FocusEffects.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Each value is the index of its sentence in kSaid. kSoften, kSharpen and kHighpass must stay
// adjacent and in this order, because unseen works out their place in focus_after from the
// distance to kSoften.
enum { kNew, kPaint, kSelected, kSelect, kMask, kMotion, kUndo, kSoften, kSharpen, kHighpass, kReplay, kStepCount };
// A sentence too many would not compile, but one too few would silently leave a null pointer at
// the end, so a new step needs its sentence at the same place here.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a red square is painted on blue",
    ("Effects > Tonal Control > Adjust Selected Colors showed its dialog; a click into the document on the "
     "red square picked red, a click on the hue slider turned the hue, and OK turned the red pixels only"),
    "Select > Color Select with a click on the red square selected the square",
    "Color Mask from the Channels palette's menu with a click on the square added a channel of it",
    "Effects > Focus > Motion Blur with a click on its angle slider blurred the picture at that angle",
    "Edit > Undo put the picture back",
    "the Soften dialog's OK softened the picture",
    "the Sharpen dialog's OK sharpened the picture",
    "the High Pass dialog's OK high-passed the picture",
    "the recorded Motion Blur, Soften, Sharpen and High Pass tokens played back gave the pixels of their runs",
};

constexpr UInt32 kRed = 0xE01010, kBlue = 0x18C8C8;  // the "blue" is cyan, the hue opposite red

struct Check : CheckProgress {
    CheckRecording recording;
    // click_red overwrites before while a dialog is up. The step for Adjust Selected Colors
    // therefore keeps its picture from before the dialog in after.
    std::vector<UInt32> before, after;
    std::vector<UInt32> focus_after[4];  // motion, soften, sharpen, high pass
    EventLoopTimerRef timer = nullptr;
    // fires counts the timer's firings since the last action, and action is the index of the next
    // closure to run; start_dialog sets both to zero.
    int fires = 0, action = 0;
    std::vector<std::function<void(DialogRef)>> actions;
    std::vector<std::string> looked;
    bool dialog_seen = false;
    ScreenPixels grab;
    // Set by press_ok when its grab worked. It makes unseen write that grab instead of taking a
    // new one, and unseen clears it so that the next step does not write an old dialog.
    bool grabbed = false;
    // The starting value cannot equal a picked colour, since look_at_pick clears the top byte of
    // what it reads.
    UInt32 picked = 0xFFFFFFFF;   // the current colour after the click into the document
    bool painted_nothing = false; // the click left the pixels as they were
    short channels_before = 0;
    float angle = 0;
    std::string title;  // the dialog's window title
    // Counts the tokens played well and is at the same time the index of the next one in
    // kFocusNames and focus_after.
    int replayed = 0;
};
// Same order as focus_after, which is the order in which the steps run the dialogs.
const char* const kFocusNames[4] = {"motion_blur", "soften", "sharpen", "highpass"};
// Null until the check is started. The timer and wait callbacks are plain functions that reach the
// state only through this pointer.
Check* gCheck = nullptr;

// For failures met during an action. It clears passed at once, while the run goes on; what a
// finished step lacks is returned by unseen instead.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("selective colour check: " + why);
}

// Copies the picture row by row with no padding between rows, so pixel (x, y) is at y * width + x.
// The comparisons in unseen count on that layout.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}
// The colours alone: the selection byte is not the effects' to change.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out = pixels(p);
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

// The middle third both ways. A document of 300 by 240 gives top 80, left 100, bottom 160 and
// right 200.
Rect square(canvas* doc) {
    return {short(doc->height / 3), short(doc->width / 3), short(doc->height * 2 / 3), short(doc->width * 2 / 3)};
}
// Right and bottom are outside: with the square from 100 to 200, x = 199 is still red and x = 200
// is blue.
bool in_square(canvas* doc, int x, int y) {
    const Rect r = square(doc);
    return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
}

// Writes straight into the document's pixel buffer, so the window has to be told through
// Invalidate before the screen can show the new picture.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // A little texture over both, so that the focus effects have detail to work on.
            const UInt32 grain = UInt32((x * 7 + y * 13) % 24);
            // The grain runs from 0 to 23 and is added to the green and blue bytes alike. The
            // largest sums are 0x10 + 23 = 0x27 and 0xC8 + 23 = 0xDF, so nothing carries into the
            // byte above.
            row[size_t(x)] = (in_square(doc, x, y) ? kRed : kBlue) + grain * 0x000101u;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// Gives a screen point at half the item's height and the fraction along of its width, so that a
// click can set a slider to a chosen place. A box from 20 to 120 with along 0.5 gives 70.
Point item_point(DialogRef d, short item, double along) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // The item's box is in the dialog's own coordinates and LocalToGlobal works in the current
    // port, so the port is switched for the conversion and put back afterwards.
    SetPortDialogPort(d);
    Point p{short((box.top + box.bottom) / 2), short(box.left + (box.right - box.left) * along)};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// The square's middle and a blue point, in picture pixels.
int red_x(canvas* doc) { return doc->width / 2; }
int red_y(canvas* doc) { return doc->height / 2; }
// A sixth of the way in is outside the middle third, midway between the picture's edge and the
// square: 50 in a picture 300 wide, where the square starts at 100.
int blue_x(canvas* doc) { return doc->width / 6; }
int blue_y(canvas* doc) { return doc->height / 6; }

// Fires about thirty times a second and runs at most one closure per firing. It does nothing while
// no effect dialog is up, so time spent waiting for the dialog to open is not counted.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || c.actions.empty()) return;
    // fires starts again after each closure, so the limit of 900 firings, about 30 seconds, holds
    // for each one, and also for the dialog's closing after the last.
    if (++c.fires > 900) {
        fail("the dialog's steps did not finish");
        // With the queue empty the next firing returns at the top, so the failure is told once.
        // Item 2 is by Dialog Manager convention the Cancel button, which lets the modal loop end.
        c.actions.clear();
        check_click(item_point(d, 2, 0.5));
        return;
    }
    // Twelve firings, about 0.4 seconds, give the dialog time to handle the click of one closure
    // before the next one looks at its result.
    if (!preview_shown() || c.fires < 12 || c.action >= int(c.actions.size())) return;
    // The title is read once, at the first closure, because unseen runs after the dialog has gone.
    // It is a Pascal string: the length stands in byte 0 and the text follows.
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

// Replaces the queue and clears what the last dialog left. It has to be called before a command
// that runs its dialog to the end within the call, or nothing would press OK.
void start_dialog(std::vector<std::function<void(DialogRef)>> actions) {
    Check& c = *gCheck;
    c.actions = std::move(actions);
    c.action = c.fires = 0;
    c.dialog_seen = false;
    c.grabbed = false;
    c.title.clear();
    c.answers->AnswerByInput();
    // A running timer is kept and simply finds the new queue; a second one would play the closures
    // at twice the pace.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// Sets the pointer to null so that start_dialog installs a timer again, and a second call does
// nothing more.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->actions.clear();
}

// The dialog's OK, the screen grabbed first with the dialog up.
void press_ok(DialogRef d) {
    gCheck->grabbed = GrabScreen(&gCheck->grab);
    check_click(item_point(d, 1, 0.5));
}

// A click into the document on the red square, and what it did.
void click_red(DialogRef) {
    canvas* doc = check_document();
    if (!doc) return;
    gCheck->before = colours(doc);
    // Black beforehand, so that a red left from earlier cannot pass for the colour this click
    // picks.
    if (cur_rgb_color) *cur_rgb_color = 0;
    check_click(check_global_point(doc, red_x(doc), red_y(doc)));
}
// A closure of its own, because the click is handled only after drive has returned to the dialog's
// loop.
void look_at_pick(DialogRef) {
    canvas* doc = check_document();
    if (!doc) return;
    gCheck->picked = cur_rgb_color ? *cur_rgb_color & 0x00FFFFFFu : 0xFFFFFFFF;
    gCheck->painted_nothing = colours(doc) == gCheck->before;
}

// Runs one focus dialog from start to end within the call: the timer is set going first, body
// holds the modal dialog, and its pixels are kept under index before the undo. Index 0, Motion
// Blur, is filled by the kUndo step instead.
void run_focus(void (*body)(bool), int index, std::vector<std::function<void(DialogRef)>> actions) {
    canvas* doc = check_document();
    if (!doc) return;
    Check& c = *gCheck;
    c.before = colours(doc);
    start_dialog(std::move(actions));
    body(false);
    stop_dialog_timer();
    c.focus_after[index] = colours(doc);
    // The next run starts from the same picture.
    undo(false);
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            // The recording stays open until kReplay, so it can hold tokens of the colour steps
            // too; the replay picks out the focus ones.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kSelected:
            c.before = colours(doc);
            if (!check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Tonal Control", "Adjust Selected Colors..."}))
                fail("no Effects menu in the menu bar");
            start_dialog({click_red, look_at_pick, [](DialogRef d) { check_click(item_point(d, 13, 0.72)); },
                          [](DialogRef d) {
                              gCheck->looked.push_back("hue " + std::to_string(selcc_hue));
                              press_ok(d);
                          }});
            // Needed as a second copy because click_red replaces before once the dialog is up.
            c.after = colours(doc);  // the picture before the run, kept for the look
            break;
        case kSelect:
            stop_dialog_timer();
            c.before = colours(doc);
            if (!check_pick_menu(c.answers, "Select", "Color Select")) fail("no Select menu in the menu bar");
            start_dialog({click_red, look_at_pick, press_ok});
            break;
        case kMask:
            stop_dialog_timer();
            c.channels_before = num_masks(doc);
            // The queue is set before the command here, since execute_command comes back only when
            // the dialog has closed.
            start_dialog({click_red, look_at_pick, press_ok});
            // As the Channels palette's menu runs it: by its name.
            execute_command("MenuMasksPal|New_From_Color_Range", CMDParams(0, 0, true));
            stop_dialog_timer();
            break;
        case kMotion:
            c.looked.clear();
            // The canvas itself again, not the new channel.
            select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
            c.before = colours(doc);
            if (!check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Focus", "Motion Blur"}))
                fail("no Effects menu in the menu bar");
            start_dialog({[](DialogRef d) { check_click(item_point(d, 5, 0.6)); }, press_ok});
            break;
        case kUndo:
            stop_dialog_timer();
            // Taken before the undo below removes the blur; kReplay compares the first played
            // token with it.
            c.focus_after[0] = colours(doc);
            c.angle = motion_angle;
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kSoften: run_focus(do_soften, 1, {press_ok}); break;
        case kSharpen: run_focus(do_sharpen, 2, {press_ok}); break;
        case kHighpass: run_focus(do_highpass, 3, {press_ok}); break;
        case kReplay: {
            check_end_recording(c.recording, false);
            c.before = colours(doc);
            c.replayed = 0;
            // Each played token against the pixels of its dialog run, undone before the next.
            check_play_recording(
                c.recording,
                [](short token) {
                    // Other recorded tokens are passed over, so the played ones arrive in the
                    // order of focus_after.
                    return token == kFocusMotionToken || token == kFocusSoftenToken || token == kFocusSharpenToken ||
                           token == kFocusHighpassToken;
                },
                [](short token, bool played) {
                    Check& k = *gCheck;
                    canvas* d = check_document();
                    // focus_after has four entries, so a fifth token must not get as far as the
                    // comparison below.
                    if (!played || !d || k.replayed > 3) {
                        fail("the token " + std::to_string(token) + " did not play");
                        return;
                    }
                    const bool same = colours(d) == k.focus_after[k.replayed];
                    k.looked.push_back(std::string(kFocusNames[k.replayed]) + (same ? " gave the pixels of its dialog run"
                                                                                      : " gave other pixels"));
                    if (!same) k.passed = false;
                    undo(false);
                    ++k.replayed;
                });
            // A token that was never recorded never reaches the callback above, so only the count
            // shows that it is missing.
            if (c.replayed != 4) fail("the recording held " + std::to_string(c.replayed) + " focus tokens, not 4");
            break;
        }
        default: break;
    }
}

// Shown pixels near the square's left edge that are neither its red nor the blue around it.
int marquee_pixels(const ScreenPixels& s, canvas* doc) {
    const Rect r = square(doc);
    int marked = 0;
    for (int y = r.top + 4; y < r.bottom - 4; y += 2)
        for (int x = r.left - 1; x <= r.left; ++x) {
            const UInt32 p = check_shown_pixel(s, doc, x, y, 0xFFFFFFFF);
            if (p == 0xFFFFFFFF) continue;
            if (!check_near(p, kRed, 40) && !check_near(p, kBlue, 40)) ++marked;
        }
    return marked;
}

// Collects every complaint about the step in one string and also writes the step's picture to png.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("selective colour check: " + s); };
    const int rx = red_x(doc), ry = red_y(doc), bx = blue_x(doc), by = blue_y(doc);
    const size_t red_at = size_t(ry) * size_t(doc->width) + size_t(rx), blue_at = size_t(by) * size_t(doc->width) + size_t(bx);
    switch (step) {
        case kSelected: {
            need(c.dialog_seen, "no Adjust Selected Colors dialog was seen");
            say("the dialog \"" + c.title + "\"; the click picked " + check_hex(c.picked));
            need(c.title == "Adjust Selected Colors", "the dialog's title is \"" + c.title + "\"");
            // The tolerance of 24 just covers the grain. In a 300 by 240 document the click lands
            // on (150, 120), where the grain is 2610 % 24 = 18 and the pixel is 0xE02222.
            need(check_near(c.picked, kRed, 24), "the click did not make red the current colour");
            need(c.painted_nothing, "the click into the document painted");
            need(scc_color == c.picked, "the centre colour is not the picked one");
            const std::vector<UInt32> now = colours(doc);
            int red_changed = 0, blue_changed = 0, reds = 0, blues = 0;
            // Every third pixel both ways is enough to count; all sampled red ones must have
            // changed and no blue one.
            for (int y = 0; y < doc->height; y += 3)
                for (int x = 0; x < doc->width; x += 3) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    if (in_square(doc, x, y)) ++reds, red_changed += now[i] != c.after[i];
                    else ++blues, blue_changed += now[i] != c.after[i];
                }
            char text[160];
            std::snprintf(text, sizeof text, "Adjust Selected Colors: %d of %d red pixels turned, %d of %d blue changed",
                          red_changed, reds, blue_changed, blues);
            say(text);
            need(selcc_hue > 0.05, "the click on the hue slider did not turn the hue");
            need(red_changed == reds && blue_changed == 0, text);
            break;
        }
        case kSelect: {
            need(c.dialog_seen, "no Color Select dialog was seen");
            say("the dialog \"" + c.title + "\"");
            need(c.title == "Color Select", "the dialog's title is \"" + c.title + "\"");
            // Compared with the picture's present colour and not with kRed, because the step
            // before turned the square's hue.
            need(check_near(c.picked, colours(doc)[red_at], 24), "the click did not pick the square's colour");
            need(check_selected_at(doc, rx, ry) && !check_selected_at(doc, bx, by), "the square is not what is selected");
            need(is_selection(doc, nullptr), "no selection is active");
            need(colours(doc) == c.before, "Color Select changed colours");
            if (c.grabbed) {
                // The grab is the dialog's; the marquee shows in a grab of its own.
                WritePixelsPNG(c.grab, png.substr(0, png.size() - 4) + "-dialog.png");
                c.grabbed = false;
            }
            // Thirty ticks, half a second, let the window redraw without the dialog before the
            // marquee is looked for.
            check_run_ticks(30);
            ScreenPixels s;
            const bool grabbed = GrabScreen(&s);
            const int marked = marquee_pixels(s, doc);
            say("Color Select: " + std::to_string(marked) + " marquee pixels along the square's edge");
            need(grabbed && marked > 4, "no marquee shows along the selected square");
            if (grabbed) WritePixelsPNG(s, png);
            // Both pictures are written by now; going on to the common end would grab the screen
            // again over png.
            return out;
        }
        case kMask: {
            need(c.dialog_seen, "no Color Mask dialog was seen");
            say("the dialog \"" + c.title + "\"; " + std::to_string(num_masks(doc) - c.channels_before) +
                " channel added to the channel list");
            need(c.title == "Color Mask", "the dialog's title is \"" + c.title + "\"");
            need(num_masks(doc) == c.channels_before + 1, "no channel was added to the channel list");
            // The square's colour is masked not at all; the background, a hue a third of a turn
            // away once Adjust Selected Colors turned the square, lies in the soft border or beyond.
            say("Color Mask: the channel holds " + std::to_string(check_channel_value(rx, ry)) + " on the square, " +
                std::to_string(check_channel_value(bx, by)) + " around it");
            need(check_channel_value(rx, ry) == 0 && check_channel_value(bx, by) > 128,
                 "the channel does not hold the square");
            break;
        }
        case kMotion:
            need(c.dialog_seen, "no Motion Blur dialog was seen");
            say("the dialog \"" + c.title + "\"; angle " + std::to_string(motion_angle));
            need(c.title == "Motion Blur", "the dialog's title is \"" + c.title + "\"");
            need(motion_angle > 0.5f, "the click on the angle slider did not turn the angle");
            need(colours(doc) != c.before, "the picture did not change");
            break;
        case kUndo: need(colours(doc) == c.before, "undo did not put the picture back"); break;
        case kSoften:
        case kSharpen:
        case kHighpass: {
            // kSoften gives 1, kSharpen 2 and kHighpass 3, the places run_focus filled.
            const int i = step - kSoften + 1;
            need(c.dialog_seen, "no dialog was seen");
            say("the dialog \"" + c.title + "\"");
            // run_focus has already undone the effect, so the effect is judged by its kept pixels
            // and the undo by the document as it stands.
            need(c.focus_after[i] != c.before, "the picture did not change");
            need(colours(doc) == c.before, "undo did not put the picture back");
            break;
        }
        case kReplay:
            // A token that gave other pixels has already cleared passed in run; what is left to
            // test here is that each undo brought the picture back.
            for (const std::string& s : c.looked) say("played: " + s);
            need(colours(doc) == c.before, "the played lines were not undone");
            break;
        default: break;
    }
    (void)blue_at;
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
    check_finish(*gCheck, "selective colour");
}

const CheckSteps kSteps{"selective-colour", kSaid, kStepCount, run, unseen, finish};

// The wait observer can be called while a dialog is up; no step may begin or be judged until it
// has closed.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_selective_colour_check(const std::string& folder) {
    // Static, since the callbacks go on using it after this function returns. gCheck is set before
    // check_begin because at_wait reads it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs the last step to be reached as well, so a run that stopped early does not count as passed.
bool selective_colour_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
