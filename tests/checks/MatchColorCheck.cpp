/*
 * Plays a fixed list of steps from the wait callback handed to check_begin. For a step, run
 * injects a menu pick or paints the current document, and unseen compares the document, the screen
 * and the record of answered dialogs with what the step should leave. The match step needs a
 * second driver, since its dialog is worked by input while it is open: run installs a timer whose
 * callback drive presses the controls, and unseen removes it. The two sides meet only in the
 * globals, which run resets before the timer can fire.
 */
#include "tests/checks/MatchColorCheck.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/colour/MatchColor.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditArea.h"

namespace {

constexpr UInt32 kBlue = 0x2040C0, kGreen = 0x30A040, kOrange = 0xE08020;

enum {
    kNew,
    kPaintFirst,
    kNewSecond,
    kPaintSecond,
    kNewThird,
    kPaintThird,
    kMatch,
    kUndo,
    kStepCount
};
// Indexed by step, so a new step needs its sentence at the position of its enum value. One missing
// at the end would leave a null pointer there.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the first document is painted blue",
    "File > New made a second document",
    "the second document is painted green",
    "File > New made a third document",
    "the third document is painted orange",
    "Match Palette from Effects > Tonal Control: injected drags set its colour and brightness "
    "sliders to the full "
    "amount, the source pop-up chose the blue document over the green one, and OK moved the third "
    "document's "
    "colours to the blue's",
    "Edit > Undo put the third document back",
};

CheckProgress* gCheck = nullptr;
// The blue source and the green decoy. Both are null until run notes them, so their names and
// pixels are read only after a null test.
canvas* gFirst = nullptr;
canvas* gSecond = nullptr;
// The dialog driven by input from a timer: the two drags, the pop-up, then OK.
EventLoopTimerRef gTimer = nullptr;
int gStage = 0, gFires = 0;
// At -1 neither amount can pass the 0.98 test, so a dialog that never reached its last stage fails
// the step.
double gShownColour = -1, gShownBrightness = -1;
UInt32 gMeanInDialog = 0;

// The mean colour of the document, channel by channel.
UInt32 mean(canvas* doc) {
    // The top byte is left out of the sums and of the result, so a document filled with 0x2040C0
    // has a mean of exactly 0x2040C0 and the steps can compare with ==. The document must have
    // pixels, as the sums are divided by their count.
    double sum[3] = {0, 0, 0};
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (UInt32 p : row)
            for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
    }
    const double n = double(doc->width) * doc->height;
    UInt32 out = 0;
    for (int c = 0; c < 3; ++c) out |= UInt32(std::lround(sum[c] / n)) << (16 - 8 * c);
    return out;
}

// The slider's knob dragged to the right end of its bar; the press is judged where the mouse ends.
void drag_to_right(DialogRef d, short item) {
    const auto* s = static_cast<const slider*>(match_color_slider(item));
    if (!s) {
        check_fail(*gCheck, "match color", "no slider in item " + std::to_string(item));
        return;
    }
    auto global = [d](short h, short v) {
        // The conversion uses the current port, so the dialog's port has to be set first. Point
        // takes v before h.
        SetPortDialogPort(d);
        Point p{v, h};
        LocalToGlobal(&p);
        return p;
    };
    const Rect& knob = s->indicator_rect;
    const short v = short((knob.top + knob.bottom) / 2);
    // A Rect's right edge lies just outside it, so right - 1 is the last column still on the bar.
    const Point from = global(short((knob.left + knob.right) / 2), v),
                to = global(short(s->bar_rect.right - 1), v);
    InjectMouse(kEventMouseDown, from.h, from.v);
    // From h 100 to h 180 the four moves pass 120, 140, 160 and 180, so the button is released
    // where the last move ended.
    for (int i = 1; i <= 4; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 4), from.v);
    InjectMouse(kEventMouseUp, to.h, to.v);
}

// A small state machine: gStage picks the next action and gFires counts the fires since the last
// one. Fires before the dialog exists are not counted.
void drive(EventLoopTimerRef, void*) {
    DialogRef d = effect_dialog();
    if (!d) return;
    // At 2/60 of a second a fire, 900 fires are about 30 seconds for one stage, because the count
    // restarts with each action. Past that the check fails and item 2 is clicked instead of OK.
    if (++gFires > 900) {
        check_fail(*gCheck, "match color", "the dialog's steps did not finish");
        check_click(check_dialog_item_centre(d, 2));
        return;
    }
    // An action waits for the preview and for at least ten fires, a third of a second, so the
    // dialog has time to take in the one before.
    if (!preview_shown() || gFires < 10) return;
    gFires = 0;
    switch (gStage++) {
        case 0:
            drag_to_right(d, 7);
            break;  // colour
        case 1:
            drag_to_right(d, 9);
            break;  // brightness
        case 2:
            GrabScreenToPNG(gCheck->folder + "/match-dialog.png");
            check_click(check_dialog_item_centre(d, 6));  // the source pop-up
            break;
        case 3:
            // Read before the click on OK, while the dialog still shows its preview: the
            // document's own pixels must still be orange at this point.
            gShownColour = match_color_params().CbCr;
            gMeanInDialog = check_document() ? mean(check_document()) : 0;
            gShownBrightness = match_color_params().Y;
            check_click(check_dialog_item_centre(d, 1));
            break;
        default:
            break;
    }
}

void stop_timer() {
    if (gTimer) RemoveEventLoopTimer(gTimer);
    // Cleared so that a second call does nothing; the match step stops the timer and finish calls
    // this again.
    gTimer = nullptr;
}

// The documents the source pop-up lists for the target, in its order.
std::vector<canvas*> offered(canvas* target) {
    std::vector<canvas*> out;
    for (LmvrEditArea* area : windows_on_menu) {
        canvas* c = area ? area->GetCanvas() : nullptr;
        if (c && c != target && !c->brush_lab_canvas) out.push_back(c);
    }
    return out;
}

void fill(canvas* doc, UInt32 rgb) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Each row is read first because only its colour is replaced; the top byte of every pixel
        // stays as it was.
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (UInt32& p : row) p = (p & 0xFF000000u) | rgb;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

int distance(UInt32 a, UInt32 b) {
    // The largest difference in any one channel. Orange 0xE08020 against blue 0x2040C0 differs by
    // 192, 64 and 160, which gives 192.
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
    return d;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
        case kNewSecond:
        case kNewThird:
            // The current document is still the one painted in the step before, so it must be
            // noted here, before the new one takes its place.
            if (step == kNewSecond) gFirst = doc;
            if (step == kNewThird) gSecond = doc;
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "match color", "no File menu");
            break;
        case kPaintFirst: fill(doc, kBlue); break;
        case kPaintSecond:
            fill(doc, kGreen);
            break;
        case kPaintThird:
            fill(doc, kOrange);
            break;
        case kMatch: {
            // The sliders start at nothing; the pop-up starts at the green document.
            MatchColorParams& p = match_color_params();
            p.CbCr = p.Y = p.CbCr_std = p.Y_std = 0;
            p.intensity = 1.0;
            const std::vector<canvas*> docs = offered(doc);
            // The item number counts from 1 in the order of offered. With green second in that
            // list using_item becomes 2. Starting on green means that only a working pop-up choice
            // can lead to blue.
            p.using_item = 1;
            for (size_t i = 0; i < docs.size(); ++i)
                if (docs[i] == gSecond) p.using_item = short(i + 1);
            if (!check_pick_menu(gCheck->answers, "Effects", std::vector<std::string>{"Tonal Control", "Match Palette"}))
                check_fail(*gCheck, "match color", "no Effects menu");
            gCheck->answers->AnswerByInput();
            gCheck->answers->PickPopUpItem(
                {gFirst ? std::string(gFirst->getFileName().StrGet()) : std::string()});
            // Stage, count and amounts go back to their start before the timer is installed, since
            // drive reads them at its first fire.
            gStage = gFires = 0;
            gShownColour = gShownBrightness = -1;
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &gTimer);
            break;
        }
        case kUndo:
            if (!check_pick_menu(gCheck->answers, "Edit", check_undo_item()))
                check_fail(*gCheck, "match color", "no Edit menu");
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    const UInt32 m = mean(doc);
    // A failed grab leaves black here, which is far from the matched blue, so the match step
    // cannot pass without a screen.
    const UInt32 shown = grabbed ? check_shown_pixel(screen, doc, doc->width / 2, doc->height / 2, 0xFF000000u) : 0xFF000000u;
    check_say("the current document's mean colour is " + check_hex(m) + ", the screen shows " + check_hex(shown));
    switch (step) {
        case kPaintFirst: need(m == kBlue, "the first document is not blue"); break;
        case kNewSecond: need(doc != gFirst, "no second document is current"); break;
        case kPaintSecond:
            need(m == kGreen, "the second document is not green");
            break;
        case kPaintThird:
            need(m == kOrange, "the third document is not orange");
            break;
        case kMatch: {
            stop_timer();
            std::string dialog, popup;
            // The dialog is found by the title "Match Color", although the menu item is called
            // "Match Palette". The lines are joined into one text so that they can be searched and
            // reported.
            for (const Asked& a : gCheck->answers->asked()) {
                if (a.kind == AskKind::Dialog && a.title == "Match Color")
                    for (const std::string& l : a.lines) dialog += l + " ";
                if (a.kind == AskKind::PopUpMenu)
                    for (const std::string& l : a.lines) popup += l + "; ";
            }
            check_say("the Match Color dialog showed: " + dialog);
            check_say("the source pop-up listed: " + popup);
            char sliders[120];
            std::snprintf(sliders, sizeof sliders,
                          "the dragged sliders gave colour %.3f and brightness %.3f", gShownColour,
                          gShownBrightness);
            check_say(sliders);
            need(gShownColour > 0.98 && gShownBrightness > 0.98,
                 "the slider drags did not reach the full amount");
            check_say("while the dialog showed the match the document's mean colour was " +
                      check_hex(gMeanInDialog));
            need(gMeanInDialog == kOrange, "the preview changed the document itself");
            need(popup.find(gSecond ? std::string(gSecond->getFileName().StrGet())
                                    : std::string("?")) != std::string::npos,
                 "the pop-up did not list the green document");
            const UInt32 source = gFirst ? mean(gFirst) : 0;
            check_say("the source's mean is " + check_hex(source) + ", off by " + std::to_string(distance(m, source)) +
                      " from the matched, which was " + std::to_string(distance(kOrange, source)) + " off");
            need(dialog.find("Source") != std::string::npos, "the dialog was not shown");
            // Matching is allowed a small error, 6 in the document and 10 on the screen, while the
            // plain fills must be exact. The unmatched orange is 192 away from blue.
            need(distance(m, source) <= 6, "the colours did not move to the source's");
            need(check_near(shown, m, 10), "the screen does not show the matched colours");
            need(source == kBlue, "the source document changed");
            break;
        }
        case kUndo: need(m == kOrange, "Undo did not put the orange back"); break;
        case kNewThird:
            need(doc != gFirst && doc != gSecond, "no third document is current");
            break;
        default: break;
    }
    return out;
}

void finish() {
    stop_timer();
    check_finish(*gCheck, "match color");
}

const CheckSteps kSteps{"match", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_match_color_check(const std::string& folder) {
    // Static, so that it outlives this call: the wait callback goes on using it through gCheck,
    // which is set before check_begin is given that callback.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start, and also while steps remain, since passed alone does not show that the
// last step was reached.
bool match_color_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
