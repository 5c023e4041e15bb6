/*
 * Drives the Express Texture effect through its own dialog and compares the results with values
 * worked from the settings, the channel and the pixels kept before the effect. at_wait leads to
 * run, which starts a step, and unseen, which judges it; what they share lives in one Check behind
 * gCheck. While an effect dialog is up at_wait does nothing, and drive, a repeating timer, injects
 * the mouse and key events instead. The steps lean on one another: kPrint needs the OK pixels kept
 * by kUndo and the recording begun in kPaint, so their order matters.
 */
#include "tests/checks/ExpressTextureCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/ExpressTexture.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The steps in running order. kSaid is indexed by the same numbers, so a step added here needs its
// line at the same place there.
enum { kNew, kPaint, kDialog, kUndo, kCancel, kEscape, kPrint, kStepCount };
// A missing line would still compile and leave a null pointer at the end of the table. The
// parentheses round the third entry mark its joined literals as one line.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted and has a channel",
    ("Effects > Surface Control > Express Texture showed its dialog; an injected drag of the contrast slider "
     "changed the preview, the channel picked in the texture pop-up by an injected click showed in the preview "
     "as worked by hand, and OK gave the hand-worked pixels"),
    "Edit > Undo put the picture back",
    "a slider dragged and the paper picked, then Cancel, put every setting back and left the picture",
    "an injected Escape stopped Express Texture mid-run, leaving picture, undo list and recording as before",
    "the recorded token played to the same pixels, and printed, read back and played to its values",
};

// Item numbers in the effect's dialog, which drive turns into screen boxes to press. Cancel
// appears there as a plain 2.
enum : short { kOKItem = 1, kContrastItem = 6, kSourceItem = 8 };

// State shared by the steps, the timer and the judging. Pixel (x, y) is at y * width + x in
// before, after and channel alike, so one index serves them all.
struct Check : CheckProgress {
    // Two recordings, so that tokens of the stopped run can be counted apart from the token OK
    // recorded.
    CheckRecording recording, escape_recording;
    std::vector<UInt32> before, after, first_preview;
    std::vector<UInt8> channel;  // the channel's values, row by row
    EventLoopTimerRef timer = nullptr;
    // fires counts timer calls since the last stage, stage the injected actions done; start_dialog
    // sets both to 0 for each dialog.
    int fires = 0, stage = 0;
    bool escape_run = false, cancel_run = false;
    double kept_contrast = 0;
    short kept_using = 0;
    bool cancel_changed = false;
    bool dialog_seen = false, preview_moved = false, channel_picked = false;
    // -1 stands for not compared, so a preview that was not there cannot pass as one with 0
    // misses.
    int preview_misses = -1, preview_checked = 0;
    double contrast_dragged = 0;
    std::string undo_before, channel_name, line;
    // Taken in drive while the dialog is up and written later by unseen, when the dialog is gone.
    ScreenPixels grab;
    bool grabbed = false;
    int tokens_while_stopped = 0, tokens_played = 0, line_wrong = -1;
    bool played_same = false;
};
Check* gCheck = nullptr;

// Marks the whole run failed but does not end it; the caller decides whether to go on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("express texture check: " + why);
}

// Copies the rows into one packed block, so that two states of the picture can be compared with
// ==.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// The weights add up to 100 and the 50 rounds to the nearest: red 48, green 20 and blue 26 give
// 1440 + 1180 + 286 + 50 = 2956, so 29. The top byte is ignored.
int rounded_luminance(UInt32 w) { return int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11 + 50) / 100); }

// The grey the settings make of the pixel at (x, y) of the picture as it was, through the channel.
UInt32 worked(int x, int y, int width) {
    const Check& c = *gCheck;
    const size_t i = size_t(y) * size_t(width) + size_t(x);
    // The curve comes from the settings as they stand at the call, so callers must compare while
    // the globals still hold the values the pixels were made with.
    const ExpressCurve curve = express_curve(ge_thresh1, ge_thresh2, ge_contrast);
    // The grey goes into all three colour bytes, 128 becoming 0x808080, and the top byte stays 0;
    // callers mask that byte off or put the old one back.
    return UInt32(express_value(curve, c.channel[i], rounded_luminance(c.before[i]))) * 0x010101u;
}

// A copy, because drive compares it with a later preview; empty when none is shown.
std::vector<UInt32> shown_preview() {
    const PreviewState s = preview_state();
    if (!s.shown) return {};
    return std::vector<UInt32>(s.shown, s.shown + size_t(s.rows) * size_t(s.columns));
}

// Shown preview pixels that are not the hand-worked ones.
int preview_misses(int* checked) {
    const PreviewState s = preview_state();
    *checked = 0;
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    // Gives the picture and the part of it on view: preview pixel (x, y) is picture pixel
    // (visible.left + x, visible.top + y). The loops stop at the end of the preview or of that
    // part, whichever comes first.
    preview_clip_rect(&p, &visible, false);
    if (!s.shown || !p) return -1;
    int misses = 0;
    for (int y = 0; y < s.rows && visible.top + y < visible.bottom; ++y)
        for (int x = 0; x < s.columns && visible.left + x < visible.right; ++x) {
            ++*checked;
            misses += (s.shown[size_t(y) * size_t(s.columns) + size_t(x)] & 0xFFFFFF) !=
                      worked(visible.left + x, visible.top + y, p->width);
        }
    return misses;
}

Rect global_box(DialogRef d, short item) { return check_dialog_item_box(d, item); }
Point middle(const Rect& r) { return {short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }

// Makes six moves before the release, in whole pixels by integer division: a dh of 40 passes 6,
// 13, 20, 26, 33 and 40, a dh of -30 goes 5 pixels at a time.
void drag(Point from, short dh) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 6; ++i) InjectMouse(kEventMouseDragged, short(from.h + dh * i / 6), from.v);
    InjectMouse(kEventMouseUp, short(from.h + dh), from.v);
}

// The dialog driven from a timer, one stage every 12 fires once the preview shows.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d) {
        // The timer fires while the rows run, once OK has closed the dialog: Escape then.
        return;
    }
    // fires is cleared at each stage, so 900 means a dialog without a shown preview for about 30
    // seconds at 2/60 second a fire. Escape is sent to close it, since at_wait holds the steps as
    // long as a dialog is up.
    if (++c.fires > 900) {
        fail("the dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    // Twelve fires are about 0.4 seconds, time for the events injected by the stage before to
    // reach the dialog.
    if (!preview_shown() || c.fires < 12) return;
    c.fires = 0;
    c.dialog_seen = true;
    // The drag and the pick of Paper move both settings away from what OK left, so Cancel has two
    // values to put back.
    if (c.cancel_run) {
        if (c.stage == 0) {
            drag(middle(global_box(d, kContrastItem)), 40);
        } else if (c.stage == 1) {
            c.answers->PickPopUpItem({"Paper"});
            check_click(middle(global_box(d, kSourceItem)));
        } else if (c.stage == 2) {
            // Read before Cancel is clicked, while the dialog's changes are still in the globals.
            c.cancel_changed = ge_contrast != c.kept_contrast && ge_using == kTexturePaper;
            check_say("express texture check: before Cancel the contrast is " + std::to_string(ge_contrast) +
                      " and the source " + std::to_string(ge_using));
            check_click(middle(global_box(d, 2)));
        }
        ++c.stage;
        return;
    }
    if (c.escape_run) {
        // The keys are sent once, however often the timer fires before the dialog closes.
        if (c.stage == 0) {
            c.stage = 1;
            // Return presses OK; the Escape after it waits in the queue when the rows begin.
            check_key(kVK_Return, 0x0D);
            check_key(kVK_Escape, 0x1B);
        }
        return;
    }
    // The stage is raised as it is read, so fires that come after the click on OK land in default
    // and inject nothing more.
    switch (c.stage++) {
        case 0: {
            c.first_preview = shown_preview();
            const Rect b = global_box(d, kContrastItem);
            // Pressed on the bar left of the thumb at 3 of 4, then dragged further left.
            drag(middle(b), -30);
            break;
        }
        case 1:
            // kDialog set the contrast to 3.0; unseen wants this value above 0 and below 2.9.
            c.contrast_dragged = ge_contrast;
            c.preview_moved = !c.first_preview.empty() && shown_preview() != c.first_preview;
            // The answer is given before the click that opens the pop-up.
            c.answers->PickPopUpItem({c.channel_name});
            check_click(middle(global_box(d, kSourceItem)));
            break;
        case 2:
            c.channel_picked = ge_using == kTextureFirstEntry;
            c.preview_misses = preview_misses(&c.preview_checked);
            c.grabbed = GrabScreen(&c.grab);
            check_click(middle(global_box(d, kOKItem)));
            break;
        default: break;
    }
}

// Sets the driver's state before the menu is picked, so that drive cannot act on the stage or
// flags of the dialog before. With both flags false the run ends in OK.
void start_dialog(bool escape_run, bool cancel_run = false) {
    Check& c = *gCheck;
    c.stage = c.fires = 0;
    c.escape_run = escape_run;
    c.cancel_run = cancel_run;
    c.dialog_seen = false;
    if (!check_pick_menu_by_input(c.answers, "Effects", {"Surface Control", "Express Texture"}))
        fail("no Effects menu in the menu bar");
    // One timer at a time: installing a second would overwrite the reference needed to remove the
    // first.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// Clearing the reference lets start_dialog install a new timer and makes a second call do nothing.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// Paints three ramps of different slopes, each wrapped to a byte: at (100, 50) red is 300 & 0xFF =
// 44, green 100 and blue 150.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 2) & 0xFF) << 8 | UInt32((x + y) & 0xFF);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: {
            paint(doc);
            do_new_mask();
            // do_new_mask has to come first, so that there is a first canvas channel to fetch.
            mask_entry* m = get_scripted_mask(kMaskCanvasChannel, 1);
            if (!m || !m->mask) {
                fail("no new channel");
                break;
            }
            c.channel_name = std::string(m->name);
            c.channel.assign(size_t(doc->width) * size_t(doc->height), 0);
            // Squares of 16 pixels: (0, 0) and (16, 16) get 30, (16, 0) gets 220. The same values
            // stay in c.channel, so worked need not read the mask back.
            for (short y = 0; y < doc->height; ++y) {
                UInt8* values = c.channel.data() + size_t(y) * size_t(doc->width);
                for (short x = 0; x < doc->width; ++x) values[x] = UInt8(((x / 16 + y / 16) & 1) ? 220 : 30);
                RIP_pb_put_mask_packed(m->mask->pixels, y, 0, doc->width, values);
            }
            // The colours are the target; the channel only the texture.
            select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
            // Started after the painting and the new channel, so the recording begins with the
            // effect.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        }
        case kDialog:
            c.before = pixels(doc);
            // Paper rather than the channel, so that the pick in the pop-up has to change
            // ge_using.
            ge_using = kTexturePaper;
            ge_thresh1 = 1.1;
            ge_thresh2 = 0.8;
            ge_contrast = 3.0;
            start_dialog(false);
            break;
        case kUndo:
            stop_dialog_timer();
            // Read before the undo below, because kPrint compares the played token with these
            // pixels.
            c.after = pixels(doc);
            // Ended before Undo is picked. false goes with a recording that kPrint still reads,
            // true with its last use.
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kCancel:
            // The undo item is read after menu_update here and in unseen, so the two texts
            // compared both come from refreshed menus.
            menu_update();
            c.undo_before = check_undo_item();
            c.kept_contrast = ge_contrast;
            c.kept_using = ge_using;
            start_dialog(false, true);
            break;
        case kEscape: {
            stop_dialog_timer();
            menu_update();
            c.undo_before = check_undo_item();
            const std::string folder = c.folder + "/escape";
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.escape_recording, folder)) fail("no second recording could be started");
            start_dialog(true);
            break;
        }
        case kPrint: {
            stop_dialog_timer();
            check_end_recording(c.escape_recording, false);
            c.tokens_while_stopped = 0;
            for (const auto& t : check_recorded_tokens(c.escape_recording))
                if (t.first == kExpressTextureToken) ++c.tokens_while_stopped;
            check_end_recording(c.escape_recording, true);
            // The first recording's token played onto the picture as it was: the pixels of OK.
            check_play_recording(
                c.recording, [](short token) { return token == kExpressTextureToken; },
                [](short, bool played) {
                    if (!played) fail("the recorded token did not play");
                    ++gCheck->tokens_played;
                });
            // Undo, Cancel and Escape should each have left the picture as it was, so the token
            // must give the pixels of OK again.
            c.played_same = pixels(doc) == c.after;
            // Printed, and the line read back and played onto the picture as it was: the values
            // the line gives, worked by hand (it keeps five decimals of each).
            for (short y = 0; y < doc->height; ++y)
                RIP_pb_put(doc->pd, y, 0, doc->width, c.before.data() + size_t(y) * size_t(doc->width));
            doc->Invalidate();
            const std::string folder = c.folder + "/played";
            mkdir(folder.c_str(), 0755);
            const std::vector<std::string> lines =
                check_recorded_lines(c.recording, [](short token) { return token == kExpressTextureToken; });
            // Anything but exactly one printed line leaves c.line empty, which counts as a failure
            // below.
            c.line = lines.size() == 1 ? lines[0] : std::string();
            if (!c.line.empty() && c.line.back() == '\n') c.line.pop_back();
            check_say("express texture check: the token printed \"" + c.line + "\"");
            // Unlike the line's settings, so ge_using at kTextureFirstEntry afterwards shows that
            // the line was really read.
            ge_using = kTexturePaper;
            ge_contrast = 0;
            if (c.line.empty() || !check_play_line(folder, c.line)) fail("the printed line did not play");
            const std::vector<UInt32> now = pixels(doc);
            c.line_wrong = 0;
            for (int y = 0; y < doc->height; ++y)
                for (int x = 0; x < doc->width; ++x) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    // The pixel's old top byte is expected back unchanged; worked uses the
                    // settings in force after the line was played.
                    c.line_wrong += now[i] != ((c.before[i] & 0xFF000000u) | worked(x, y, doc->width));
                }
            check_end_recording(c.recording, true);
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kDialog: {
            need(c.dialog_seen, "no dialog with its preview was seen");
            char text[240];
            std::snprintf(text, sizeof text,
                          "the drag set the contrast to %.3f; with the channel, %d of %d preview pixels differ from "
                          "the hand-worked values",
                          c.contrast_dragged, c.preview_misses, c.preview_checked);
            check_say(std::string("express texture check: ") + text);
            need(c.contrast_dragged > 0 && c.contrast_dragged < 2.9, "the drag did not lower the contrast");
            need(c.preview_moved, "the preview did not follow the drag");
            need(c.channel_picked, "the channel was not picked in the pop-up");
            // More than 100 compared pixels are asked for, so 0 misses cannot come from an almost
            // empty comparison.
            need(c.preview_misses == 0 && c.preview_checked > 100, "the preview is not the hand-worked values");
            const std::vector<UInt32> now = pixels(doc);
            int wrong = 0, grey = 0;
            for (int y = 0; y < doc->height; ++y)
                for (int x = 0; x < doc->width; ++x) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    const UInt32 w = worked(x, y, doc->width);
                    wrong += now[i] != ((c.before[i] & 0xFF000000u) | w);
                    // Counts greys strictly between black and white; at least one must exist, so a
                    // flat black and white result does not pass.
                    grey += (w & 0xFF) != 0 && (w & 0xFF) != 255;
                }
            std::snprintf(text, sizeof text, "OK: %zu pixels compared with the hand-worked values, %d differ (%d mid-grey)",
                          now.size(), wrong, grey);
            check_say(std::string("express texture check: ") + text);
            need(wrong == 0 && grey > 0, text);
            break;
        }
        case kUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kCancel:
            need(c.dialog_seen, "no dialog was seen");
            need(c.cancel_changed, "the drag and the pop-up did not change the settings");
            need(ge_contrast == c.kept_contrast && ge_using == c.kept_using, "Cancel did not put the settings back");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            break;
        case kEscape: {
            need(c.dialog_seen, "no dialog was seen");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            break;
        }
        case kPrint: {
            need(c.tokens_while_stopped == 0, "the stopped run recorded " + std::to_string(c.tokens_while_stopped) + " tokens");
            need(c.tokens_played == 1 && c.played_same, "the recorded token did not play to the pixels of OK");
            // The text stops before the contrast's number, which depends on where the drag ended;
            // the pixel comparison covers that value.
            need(c.line.rfind("express_texture using 5 thresh1  1.10001 thresh2  0.80000 contrast ", 0) == 0,
                 "the printed line is not the settings used: " + c.line);
            need(ge_using == kTextureFirstEntry && c.line_wrong == 0,
                 "the line read back played to " + std::to_string(c.line_wrong) + " pixels other than its values give");
            break;
        }
        default: break;
    }
    // Clearing the flag after writing leaves the later steps to grab the screen afresh.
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
    check_finish(*gCheck, "express texture");
}

const CheckSteps kSteps{"express-texture", kSaid, kStepCount, run, unseen, finish};

// Holding the steps while a dialog is up keeps unseen from judging a run that drive has not
// finished.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The Check is static because the timer and the waits use it through gCheck after this returns.
void start_express_texture_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, after a failure and while steps remain.
bool express_texture_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
