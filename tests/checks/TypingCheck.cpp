#include "tests/checks/TypingCheck.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDText.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

enum { kNew, kTyped, kLayer, kAlert, kZoomShifted, kZoomPlain, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New's dialog took the typing and made a document",
    "in the New Image dialog a triple click, Ctrl+A and Shift+Home each selected the field's text, "
    "so that what was typed replaced it",
    "Layers > New Layer added a layer",
    "File > Save As a PNG file asked before flattening, every line of its question above its "
    "buttons, and was cancelled",
    "Ctrl+Shift+= (Ctrl++) zoomed in",
    "Ctrl+= zoomed in",
};

// The New Image dialog's edit items and OK.
constexpr DialogItemIndex kOK = 1, kCancel = 2, kWidth = 3, kHeight = 4, kResolution = 5;
// A standard alert's buttons and its two texts.
constexpr DialogItemIndex kAlertOK = 1, kAlertCancel = 2, kAlertMessage = 4, kAlertDetail = 5;

struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int phase = 0;
    int waits_for_keys = 0;  // firings spent waiting for the dialog to show a key taken
    std::string width, height, resolution;  // as the dialog showed them before OK
    bool dialog_seen = false;
    // The alert as the grab showed it.
    bool alert_seen = false;
    int lines_shown = 0, lines_wanted = 0, lowest_ink = 0, buttons_top = 0;
    std::string question;
    Fixed zoom_before = 0;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("typing check: " + why);
}

// The dialog in front while its modal loop runs; null before it comes.
DialogRef front_dialog() {
    WindowRef w = GetModalLoopWindow();
    if (!w) w = FrontWindow();
    return w ? GetDialogFromWindow(w) : nullptr;
}

Rect item_box(DialogRef d, DialogItemIndex i) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, i, &type, &h, &box);
    return box;
}

std::string item_text(DialogRef d, DialogItemIndex i) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, i, &type, &h, &box);
    Str255 text;
    GetDialogItemText(h, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

Rect content_of(DialogRef d) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &r);
    return r;
}

// A point of a dialog's item box, global.
Point at(DialogRef d, DialogItemIndex i, short h, short v) {
    const Rect c = content_of(d), b = item_box(d, i);
    return Point{short(c.top + b.top + v), short(c.left + b.left + h)};
}
Point middle(DialogRef d, DialogItemIndex i) {
    const Rect b = item_box(d, i);
    return at(d, i, short((b.right - b.left) / 2), short((b.bottom - b.top) / 2));
}

void key(UInt8 code, UInt32 character, UInt32 modifiers = 0) {
    InjectKey(code, character, modifiers, true);
    InjectKey(code, character, modifiers, false);
}
void type(const char* digits) {
    static const UInt8 codes[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                    kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    for (const char* c = digits; *c; ++c) key(codes[*c - '0'], UInt32(*c));
}

void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}
void start_timer(void (*fire)(EventLoopTimerRef, void*)) {
    stop_timer();
    gCheck->phase = 0;
    InstallEventLoopTimer(GetMainEventLoop(), 3.0 / 60, 3.0 / 60, NewEventLoopTimerUPP(fire), nullptr,
                          &gCheck->timer);
}

// The resolution field's selection as start << 16 | end while it has the keyboard focus; -1
// while another item has it.
long focused_selection(DialogRef d) {
    if (GetDialogKeyboardFocusItem(d) != kResolution) return -1;
    TEHandle te = GetDialogTextEditHandle(d);
    if (!te || !*te) return -1;
    return long((*te)->selStart) << 16 | (*te)->selEnd;
}

// Holds the phase until the dialog shows what it waits for, a bounded number of firings; after
// them the phase goes on and the check says what the dialog showed.
bool wait_for(bool shown) {
    if (shown) {
        gCheck->waits_for_keys = 0;
        return true;
    }
    if (++gCheck->waits_for_keys < 600) {
        --gCheck->phase;
        return false;
    }
    gCheck->waits_for_keys = 0;
    return true;
}

// The New Image dialog, one phase a firing while its modal loop runs: each field's text selected
// its own way and typed over.
void drive_new_image(EventLoopTimerRef, void*) {
    DialogRef d = front_dialog();
    if (!d || item_box(d, kResolution).right == 0) return;
    gCheck->dialog_seen = true;
    switch (gCheck->phase++) {
        case 0: {
            const Point p = middle(d, kWidth);
            for (int i = 0; i < 3; ++i) check_click(p);
            break;
        }
        case 1: type("400"); break;
        case 2:
            check_click(middle(d, kHeight));
            key(kVK_ANSI_A, 'a', cmdKey);
            type("300");
            break;
        case 3: {
            // The caret at the text's end, then Shift+Home back to its start; each key goes once
            // the dialog shows the one before it taken, so a loaded machine changes no order.
            const Rect b = item_box(d, kResolution);
            check_click(at(d, kResolution, short(b.right - b.left - 2), short((b.bottom - b.top) / 2)));
            break;
        }
        case 4:
            if (!wait_for(focused_selection(d) >= 0)) break;
            key(kVK_End, kEndCharCode, 0);
            break;
        case 5: {
            const long length = long(item_text(d, kResolution).size());
            if (!wait_for(focused_selection(d) == (length << 16 | length))) break;
            key(kVK_Home, kHomeCharCode, shiftKey);
            break;
        }
        case 6: {
            const long length = long(item_text(d, kResolution).size());
            if (!wait_for(focused_selection(d) == length)) break;
            type("100");
            break;
        }
        case 7:
            if (!wait_for(item_text(d, kResolution) == "100")) break;
            gCheck->width = item_text(d, kWidth);
            gCheck->height = item_text(d, kHeight);
            gCheck->resolution = item_text(d, kResolution);
            GrabScreenToPNG(gCheck->folder + "/typing-new-image.png");
            check_click(middle(d, kOK));
            break;
        default:
            // Whatever went wrong, the loop is not left waiting.
            if (gCheck->phase > 44) check_click(middle(d, kCancel));
            break;
    }
}

// The lines a text wraps into at a width in the dialogs' font: words kept whole.
int wrapped_lines(const std::string& text, short width) {
    auto w = [](const std::string& s) {
        return QDTextWidthFor(0, 12, normal, reinterpret_cast<const UInt8*>(s.data()), long(s.size()));
    };
    int lines = 1;
    std::string line;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find(' ', from);
        to = to == std::string::npos ? text.size() : to + 1;
        const std::string word = text.substr(from, to - from);
        std::string trimmed = line + word;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        if (!line.empty() && w(trimmed) > width) {
            ++lines;
            line = word;
        } else {
            line += word;
        }
        from = to;
    }
    return lines;
}

// The alert that asks before flattening: its grab read for the lines of ink in its text column
// above its buttons, then cancelled.
void drive_alert(EventLoopTimerRef, void*) {
    DialogRef d = front_dialog();
    if (!d || CountDITL(d) < kAlertDetail) return;
    if (gCheck->phase++ == 0) {
        const Rect c = content_of(d), detail = item_box(d, kAlertDetail);
        gCheck->question = item_text(d, kAlertDetail);
        const short width = short(detail.right - detail.left);
        gCheck->lines_wanted =
            wrapped_lines(item_text(d, kAlertMessage), width) + wrapped_lines(gCheck->question, width);
        // Above the default button's ring, 4 pixels out from it.
        gCheck->buttons_top = item_box(d, kAlertOK).top - 4;
        ScreenPixels s;
        if (GrabScreen(&s) && !s.pixels.empty()) {
            WritePixelsPNG(s, gCheck->folder + "/typing-alert.png");
            gCheck->alert_seen = true;
            bool inked = false;
            for (int v = c.top; v < c.top + gCheck->buttons_top && v < s.height; ++v) {
                bool ink = false;
                for (int h = c.left + detail.left; h < c.left + detail.right && h < s.width; ++h) {
                    const UInt32 p = s.at(h, v);
                    ink = ink || (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80);
                }
                if (ink && !inked) ++gCheck->lines_shown;
                if (ink) gCheck->lowest_ink = v - c.top;
                inked = ink;
            }
        }
        check_click(middle(d, kAlertCancel));
    } else if (gCheck->phase > 40) {
        check_click(middle(d, kAlertCancel));
    }
}

bool layered(canvas* doc) {
    int n = 0;
    CruiserIterator it(&doc->children, true, true);
    while (it.next_item()) ++n;
    return n > 0;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // The menu picked as check_pick_menu picks it, the dialog left to the typing.
            check_pick_menu(gCheck->answers, "File", "New...");
            gCheck->answers.reset();
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickMenuItem("File", {"New..."});
            gCheck->answers->AnswerByInput();
            start_timer(drive_new_image);
            break;
        case kTyped: stop_timer(); break;
        case kLayer:
            if (!check_pick_menu(gCheck->answers, "Layers", "New Layer")) fail("no Layers menu");
            break;
        case kAlert:
            std::remove((gCheck->folder + "/layers.png").c_str());
            check_pick_menu(gCheck->answers, "File", "Save As...");
            gCheck->answers->SaveAs(gCheck->folder + "/layers.png");
            // The question after the save dialog is left to the input; declined, it brings the
            // save dialog back, which is cancelled.
            {
                Answer alert;
                alert.kind = AskKind::Alert;
                alert.byInput = true;
                gCheck->answers->Then(alert);
            }
            gCheck->answers->Cancel(AskKind::PutFile);
            start_timer(drive_alert);
            break;
        case kZoomShifted:
            stop_timer();
            gCheck->zoom_before = doc->zoom_log;
            key(kVK_ANSI_Equal, '+', cmdKey | shiftKey);
            break;
        case kZoomPlain:
            gCheck->zoom_before = doc->zoom_log;
            key(kVK_ANSI_Equal, '=', cmdKey);
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels shot;
    need(GrabScreen(&shot) && WritePixelsPNG(shot, png), "no screen grab");
    switch (step) {
        case kTyped:
            check_say("typing check: the dialog read width \"" + gCheck->width + "\", height \"" + gCheck->height +
                      "\", resolution \"" + gCheck->resolution + "\"; the document is " +
                      std::to_string(doc->width) + " x " + std::to_string(doc->height) + " pixels");
            need(gCheck->dialog_seen, "the dialog driven");
            // The first run's sizes are in pixels.
            need(gCheck->width == "400", "the width replaced after a triple click");
            need(gCheck->height == "300", "the height replaced after Ctrl+A");
            need(gCheck->resolution == "100", "the resolution replaced after Shift+Home");
            need(doc->width == 400 && doc->height == 300, "the document of the typed size");
            break;
        case kLayer: need(layered(doc), "a layer in the document"); break;
        case kAlert: {
            char said[256];
            std::snprintf(said, sizeof said,
                          "typing check: the alert shows %d lines of text for the %d its texts take, "
                          "the lowest ink at row %d, its buttons' top at row %d",
                          gCheck->lines_shown, gCheck->lines_wanted, gCheck->lowest_ink, gCheck->buttons_top);
            check_say(std::string(said) + "; it asks \"" + gCheck->question + "\"");
            if (gCheck->answers)
                for (const std::string& f : gCheck->answers->failures()) fail("answered: " + f);
            need(gCheck->alert_seen, "the alert grabbed");
            need(gCheck->question.find("Save it this way?") != std::string::npos, "the flattening question");
            need(gCheck->lines_shown == gCheck->lines_wanted, "every line of its text");
            need(gCheck->lowest_ink < gCheck->buttons_top - 1, "the text clear of the buttons");
            break;
        }
        case kZoomShifted:
        case kZoomPlain:
            check_say("typing check: the zoom went from " + std::to_string(gCheck->zoom_before) + " to " +
                      std::to_string(doc->zoom_log));
            need(doc->zoom_log > gCheck->zoom_before, "the view zoomed in");
            break;
        default: break;
    }
    return out;
}

void finish() {
    stop_timer();
    check_finish(*gCheck, "typing");
}

const CheckSteps kSteps{"typing", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_typing_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool typing_check_started() { return gCheck != nullptr; }
bool typing_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
