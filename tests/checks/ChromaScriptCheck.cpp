/*
 * Drives the ChromaScript editor with injected input and judges it by the document's pixels, the
 * screen's pixels and the texts the dialogs show. The main loop's waits walk a table of steps,
 * where one function acts and another lists what did not show. During the editor step the command
 * stays inside the dialog's own loop, so a timer feeds it one stage at a time and the faults found
 * there are kept until the step is judged. The variant for after a restart shares these functions
 * and depends on the program that the first variant saved in an earlier run.
 */
#include "tests/checks/ChromaScriptCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/ChromaScriptEditor.h"
#include "color/chroma/ChromaRun.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/ChromaScriptPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

// A red block in the picture, rows and columns 20 to 59; the rest as File > New made it.
constexpr UInt32 kRed = 0xD02020;
constexpr int kTop = 20, kBottom = 60, kLeft = 20, kRight = 60;
// red = 1 - red: 208 reads 3341, 4096 - 3341 = 755 stores as 47.
constexpr UInt32 kInverted = 0x2F2020;
// Typed into the save dialog and then looked for in the stored list, so both uses must stay the
// same string.
constexpr const char* kProgramName = "Invert red";

// Element codes.
enum : SInt16 { kComma = 2, kConst = 6, kAssign = 7, kMinus = 9, kRedCode = 16, kSecondRed = 30 };

// The values index kSaid and are the step numbers handed to run and unseen, so the order here is
// the order of the check. Undo has to follow the editor step, and the last step expects the
// picture that undo restored.
enum { kNew, kPaint, kRun, kUndo, kNoSecond, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a red block is painted",
    "ChromaScript from the command dispatcher opened its editor; an Alt-click and drags built red = 1 - red, a comma "
    "dragged after = showed its hint and Delete took it out, Preview showed the result in the dialog, Apply inverted "
    "the red of the whole picture and the line was saved by name",
    "Edit > Undo put the picture back",
    "a line naming the second picture with no layer current told its alert and changed nothing",
};
// These must keep the values of kNew, kPaint and kRun (0, 1, 2), because run and unseen switch on
// those names for both variants.
enum { kAgainNew, kAgainPaint, kAgainOpen, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "a red block is painted",
    "after a restart the editor's Open listed the saved program, opened it into the line and OK ran it, inverting the "
    "red",
};

// What the steps and the timer callback share. The stage and fire counts start again with each
// editor run, while seen and faults collect inside the dialog's loop and are said once the editor
// step is judged.
struct Check : CheckProgress {
    bool again = false;
    EventLoopTimerRef timer = nullptr;
    int stage = 0, fires = 0;
    std::vector<std::string> seen, faults;
    std::vector<UInt32> before_preview;
    bool previewed = false, applied = false, saved = false, reopened = false;
};
// The wait observer, the timer callback and the step functions get no check object of their own,
// so they reach it here. It must be set before check_begin starts the waits.
Check* gCheck = nullptr;
UInt32 gPaper = 0;  // the document's colour outside the block

void fault(const std::string& what) { gCheck->faults.push_back(what); }
void grab(const std::string& name) { GrabScreenToPNG(gCheck->folder + "/" + name + ".png"); }

// Reads each row whole, changes columns 20 to 59 and writes it back, so the picture must be at
// least 60 pixels wide and high. The top byte of each pixel is the mask and is kept; only the low
// 24 bits become red.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kTop; y < kBottom; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = kLeft; x < kRight; ++x) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | kRed;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

element E(SInt16 code, SInt16 value = 0) { return make_element(code, value); }

Point item_centre(DialogRef d, short item) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
}

// Finds a list's row by element code and value and gives its point for a click. A row that is
// missing is recorded as a fault but a point still comes back, so the caller's click goes ahead
// and later stages may add faults of their own.
Point row_point(short list, SInt16 code, SInt16 value = 0) {
    Point p{0, 0};
    const short row = chroma_editor_find(list, code, value);
    if (row < 0 || !chroma_editor_row_point(list, row, &p)) fault("no list row of code " + std::to_string(code));
    return p;
}

void alt_click(Point at) {
    InjectMouse(kEventMouseDown, at.h, at.v, optionKey);
    InjectMouse(kEventMouseUp, at.h, at.v, optionKey);
}

// Eight moves lie between press and release, the last exactly on the target: from h 100 to 180
// they fall at 110, 120 and so on to 180. Multiplying before dividing keeps short distances from
// rounding to no movement.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 8; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8), short(from.v + (to.v - from.v) * i / 8));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

// Labels are Pascal strings, the length in byte 0 and the text from byte 1, so they are copied by
// length. Joined by single spaces, they give the exact text the stages compare, such as "Red = 1 -
// Red".
std::string line_text() {
    const ChromaEditorView v = chroma_editor_view();
    std::string out;
    if (!v.line) return out;
    for (const element& e : v.line->elts) out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(e.label + 1), e.label[0]);
    return out;
}

// Reads the main document because the timer's stages are given only the dialog. The mask byte is
// dropped so that the result compares directly with kRed and kInverted.
UInt32 doc_pixel(int x, int y) { return check_canvas_pixel(canvas::main_buffer, x, y) & 0xFFFFFF; }

// The preview's middle on the screen against the cache pixel it shows.
void read_preview(DialogRef d) {
    CChromaScriptPreviewCtrl& p = chroma_preview_ctrl();
    const UInt32* cache = p.cache.pixels();
    if (!cache) return fault("Preview left no result in the dialog");
    Rect source, destination;
    // The middle of source is carried into destination by offset alone, which takes the two
    // rectangles to be at the same scale. With source from 0 to 200 across and destination
    // starting at 15, column 100 is looked for at dialog position 115.
    p.PreviewRects(source, destination);
    const short sx = short((source.left + source.right) / 2), sy = short((source.top + source.bottom) / 2);
    Point at{short(destination.top + (sy - source.top)), short(destination.left + (sx - source.left))};
    // LocalToGlobal converts from the current port, so the dialog's port has to be made current
    // first.
    SetPortDialogPort(d);
    LocalToGlobal(&at);
    const UInt32 want = cache[size_t(sy) * size_t(p.cache.width()) + size_t(sx)] & 0xFFFFFF;
    // The block's own pixel in the cache, inverted there while the document keeps red.
    const UInt32 block = cache[size_t(30) * size_t(p.cache.width()) + 30] & 0xFFFFFF;
    ScreenPixels screen;
    const UInt32 shown = GrabScreen(&screen) ? screen.at(at.h, at.v) : 0xFF000000u;
    gCheck->seen.push_back("the preview shows " + check_hex(shown) + " where its result is " + check_hex(want) +
                           "; the result's block is " + check_hex(block) + ", the document's " + check_hex(doc_pixel(30, 30)));
    // Screen colours get a tolerance of 8, while the cache and the document are compared exactly
    // because they are read without passing through the display.
    if (!check_near(shown, want, 8)) fault("the dialog does not show the preview's result");
    if (block != kInverted) fault("the preview's block is not inverted");
    if (doc_pixel(30, 30) != kRed) fault("Preview changed the document");
}

// Only the current answerer's record is read, so this must be called before the next step replaces
// it with a fresh one.
std::string asked_texts(AskKind kind) {
    std::string told;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == kind)
            for (const std::string& l : a.lines) told += l + " ";
    return told;
}

// Each call runs one stage and moves on even after a fault. Input injected by a stage is handled
// only after it returns, so its effect is checked at the start of a later stage. Past the last
// stage, calls do nothing while the dialog closes.
void drive_editor(DialogRef d) {
    Check& c = *gCheck;
    switch (c.stage++) {
        case 0:
            grab("chroma-editor-open");
            alt_click(row_point(0, kRedCode));
            break;
        case 1:
            if (line_text() != "Red") fault("the Alt-click did not add Red to the line");
            // The line point's number is the place to insert at: 1 puts = after Red, 2 puts the
            // comma after =, and 3 later puts the minus after the constant.
            drag(row_point(1, kAssign), chroma_editor_line_point(1));
            break;
        case 2:
            drag(row_point(1, kComma), chroma_editor_line_point(2));
            break;
        case 3: {
            const ChromaEditorView v = chroma_editor_view();
            c.seen.push_back("the drags made the line \"" + line_text() + "\" and its hint says \"" + v.hint_text + "\"");
            if (v.hint_text.empty()) fault("the wrong edit showed no hint");
            grab("chroma-editor-hint");
            // The dropped comma is the selected element.
            check_key(kVK_Delete, 8);
            break;
        }
        case 4:
            if (line_text() != "Red =") fault("Delete did not take the comma out");
            // Constants are in 4096ths, so 4096 is the element labelled 1.
            alt_click(row_point(3, kConst, 4096));
            break;
        case 5: drag(row_point(1, kMinus), chroma_editor_line_point(3)); break;
        case 6: alt_click(row_point(0, kRedCode)); break;
        case 7:
            c.seen.push_back("the line reads \"" + line_text() + "\"");
            if (line_text() != "Red = 1 - Red") fault("the line is not red = 1 - red");
            check_click(item_centre(d, kCePreview));
            break;
        case 8:
            // The preview is read before Apply is clicked, since it must show the inverted block
            // while the document is still red.
            read_preview(d);
            grab("chroma-editor-preview");
            c.previewed = true;
            check_click(item_centre(d, kCeApply));
            break;
        case 9:
            c.applied = doc_pixel(30, 30) == kInverted;
            c.seen.push_back(std::string("Apply made the block ") + check_hex(doc_pixel(30, 30)));
            if (!c.applied) fault("Apply did not invert the block");
            // The name dialog this opens is not driven from here; the typed answer queued in
            // run_editor fills it in.
            check_click(item_centre(d, kCeSave));
            break;
        case 10: {
            const std::vector<std::string> names = chroma_program_list();
            for (const std::string& n : names) c.saved = c.saved || n == kProgramName;
            c.seen.push_back(std::string("the stored programs are now ") + (names.empty() ? "none" : names.front()));
            if (!c.saved) {
                // On a full disk the store says so.
                const std::string told = asked_texts(AskKind::Alert);
                c.seen.push_back("the save told: " + (told.empty() ? std::string("nothing") : told));
                fault("the program was not saved by name");
            }
            // Cancel closes the editor after Apply has done its work; the step's judging still
            // expects the inverted picture.
            check_click(item_centre(d, kCeCancel));
            break;
        }
        default: break;
    }
}

// Goes by which dialog is open instead of counting calls. Stage 0 clicks Open, and stage 1 waits
// until the open dialog appears. There 100 picks the first row and 101 presses item 1; once that
// dialog has gone, 101 leads to reading the line and running it. The jump to 100 keeps the two
// dialogs' stages apart.
void drive_reopen(DialogRef d) {
    Check& c = *gCheck;
    if (DialogRef o = chroma_open_dialog()) {
        Point row{0, 0};
        if (c.stage < 100) {
            // Set before the row is looked up, so an empty list is reported once and the next call
            // goes on to press the button.
            c.stage = 100;
            grab("chroma-open-dialog");
            if (!chroma_open_row_point(0, &row)) return fault("the open dialog lists nothing");
            check_click(row);
        } else if (c.stage == 100) {
            c.stage = 101;
            check_click(item_centre(o, 1));
        }
        return;
    }
    switch (c.stage) {
        case 0:
            c.stage = 1;
            check_click(item_centre(d, kCeOpen));
            break;
        case 101:
            c.stage = 102;
            c.seen.push_back("Open put \"" + line_text() + "\" into the line");
            c.reopened = line_text() == "Red = 1 - Red";
            if (!c.reopened) fault("the opened program is not the saved line");
            grab("chroma-editor-reopened");
            check_click(item_centre(d, kCeRun));
            break;
        default: break;
    }
}

void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    const ChromaEditorView v = chroma_editor_view();
    // At two ticks a fire, 900 fires are about 30 seconds. The open dialog, when there is one, is
    // cancelled first; the count then starts again, so an editor still stuck behind it is
    // cancelled after another such wait.
    if (++c.fires > 900) {
        fault("the editor's stages did not finish");
        if (DialogRef o = chroma_open_dialog()) check_click(item_centre(o, 2));
        else if (v.dialog) check_click(item_centre(v.dialog, kCeCancel));
        c.fires = 0;
        return;
    }
    // Acts on every 8th fire, which is every 16 ticks, giving injected input time to be handled
    // between stages. Without a dialog no stage is used up.
    if (c.fires % 8 || !v.dialog) return;
    if (c.again) drive_reopen(v.dialog);
    else drive_editor(v.dialog);
}

// Runs the command through the dispatcher with the editor driven by injected input.
void run_editor() {
    Check& c = *gCheck;
    c.stage = c.fires = 0;
    c.answers = std::make_unique<DialogAnswerer>();
    c.answers->AnswerByInput();
    // Answers are used in the order the dialogs open: the editor first, then either the open
    // dialog, also left to input, or the save dialog, given the name in item 3 and button 1.
    if (c.again) c.answers->AnswerByInput();
    else c.answers->Then(TypedAnswer({{3, kProgramName}}, 1));
    // The timer must be installed before the command, which does not return until the editor
    // closes; it is removed straight after, so no stage runs outside the editor.
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
    execute_command("MenuOther|ChromaScript", CMDParams(0, 0, true));
    RemoveEventLoopTimer(c.timer);
    c.timer = nullptr;
}

// Supplies the line in advance, so no timer drives an editor here; the answerer is set only to
// press button 1 of the alert.
void run_line(const std::vector<element>& line) {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PressButton(AskKind::Alert, 1);
    chroma_answer_next_line(line);
    execute_command("MenuOther|ChromaScript", CMDParams(0, 0, true));
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New..."))
                check_fail(*gCheck, "chroma script", "no File menu");
            break;
        case kPaint:
            // Sampled at (2, 2), outside the block, and before any step that changes the paper, so
            // later steps can compare with it.
            gPaper = check_canvas_pixel(doc, 2, 2) & 0xFFFFFF;
            paint(doc);
            break;
        case kRun: run_editor(); break;
        case kUndo:
            if (gCheck->again) break;
            if (!check_pick_menu(gCheck->answers, "Edit", check_undo_item()))
                check_fail(*gCheck, "chroma script", "no Edit menu");
            break;
        case kNoSecond: run_line({E(kRedCode), E(kAssign), E(kSecondRed)}); break;  // red = red of the second picture
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    if (step == kNew) return out;
    const int bx = (kLeft + kRight) / 2, by = (kTop + kBottom) / 2;
    const UInt32 block = check_canvas_pixel(doc, bx, by) & 0xFFFFFF;
    const UInt32 paper = check_canvas_pixel(doc, 4, 4) & 0xFFFFFF;
    const UInt32 shown = grabbed ? check_shown_pixel(screen, doc, bx, by, 0xFF000000u) : 0xFF000000u;
    // Inverts the top colour byte and keeps green and blue: white paper, FFFFFF, should become
    // 00FFFF. For the block's 208 the same sum, 255 - 208, gives the 47 in kInverted.
    const UInt32 inverted_paper = (gPaper & 0x00FFFF) | (0xFF - ((gPaper >> 16) & 0xFF)) << 16;
    // The window shows the document through its display profile: near, not equal.
    check_say("the block is " + check_hex(block) + ", the screen shows " + check_hex(shown) + ", the paper is " +
              check_hex(paper));
    switch (step) {
        case kPaint: need(block == kRed, "the block is not red"); break;
        case kRun: {
            check_say("the editor showed: " + asked_texts(AskKind::Dialog));
            for (const std::string& s : c.seen) check_say(s);
            // Faults from inside the dialog fail this step, then are cleared so that they are not
            // reported again.
            for (const std::string& f : c.faults) need(false, f);
            c.faults.clear();
            need(block == kInverted, "the block's red was not inverted");
            need(check_near(shown, kInverted, 8), "the screen does not show the inverted block");
            need(paper == inverted_paper, "the paper's red was not inverted");
            // The restarted variant neither previews nor saves, so it is judged by the reopened
            // line; the first one needs its preview, apply and save stages.
            need(c.again ? c.reopened : c.previewed && c.applied && c.saved, "the editor's stages did not all run");
            break;
        }
        // Both steps expect the painted picture: undo takes back the script's change but not the
        // block, and the refused line must leave the picture alone.
        case kUndo:
        case kNoSecond:
            need(block == kRed && paper == gPaper, "the picture is not as it was");
            need(check_near(shown, kRed, 8), "the screen does not show the red block");
            if (step == kNoSecond) {
                const std::string told = asked_texts(AskKind::Alert);
                check_say("the alert told: " + told);
                need(told.find("second picture") != std::string::npos, "no alert told of the second picture");
            }
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, gCheck->again ? "chroma script after a restart" : "chroma script"); }

const CheckSteps kSteps{"chroma", kSaid, kStepCount, run, unseen, finish};
// Same functions as kSteps; the shorter count ends it after the editor step, before undo.
const CheckSteps kAgainSteps{"chroma-again", kAgainSaid, kAgainCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kSteps); }

}  // namespace

void start_chroma_script_check(const std::string& folder) {
    // Static because the wait observer goes on using the object through gCheck after this function
    // has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

void start_chroma_script_again_check(const std::string& folder) {
    static Check check;
    // Must be set before the waits begin, since at_wait chooses the step table by it.
    check.again = true;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool chroma_script_check_passed() {
    // The passed flag starts out true, so the step count is compared as well; a check that stopped
    // partway, or never started, does not count as passed.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? int(kAgainCount) : int(kStepCount));
}
