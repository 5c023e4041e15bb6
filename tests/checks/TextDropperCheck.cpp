/*
 * Plays a short scripted session to show that an Alt-click with the brush takes the main colour
 * from the picture under the pointer. Each step has an action in run_action, made with menus,
 * commands and injected events, and a test in unseen, which returns what is missing. The step
 * number ties both to a message in kSaid. State passes between steps through gCheck: the red pixel
 * found while testing the typed text is the one clicked at the end, so the order of the steps
 * matters.
 */
#include "tests/checks/TextDropperCheck.h"

#include <string>
#include <vector>

#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "editing/text/TextSettings.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr UInt32 kRed = 0xD02020, kBlack = 0x000000;
constexpr short kX = 60, kY = 140;  // where the text starts
constexpr short kTextTool = 15, kBrushTool = 1;

// These values index kSaid and select the cases in run_action and unseen, so a step added or moved
// here needs its message at the same position.
enum { kNew, kTool, kClick, kType, kBrush, kBlackColour, kAltClick, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is current, setting text in red",
    "a click with it made a text layer",
    "the typed letters show in red",
    "the brush is current and Layers > Deselect left no layer selected",
    "black is the main colour, the text still red",
    "an Alt-click on a letter made the text's red the main colour",
};

struct Check : CheckProgress {
    int letter_x = -1, letter_y = -1;  // a pixel of the text shown in red
};
Check* gCheck = nullptr;

void type(UInt32 character, UInt8 code) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// A pixel of the composite in the text's red near where it starts, or false.
bool find_letter(canvas* doc, int* x, int* y) {
    // The search covers rows 80 to 149 and columns 60 to 259, clipped to the document, and stops
    // at the topmost match, leftmost in its row. Without a match x and y stay untouched, which
    // unseen relies on when it tests x >= 0.
    std::vector<UInt32> row(static_cast<size_t>(doc->width));
    for (int v = kY - 60; v < kY + 10; ++v) {
        if (v < 0 || v >= doc->height) continue;
        pb_get_composited(doc, short(v), 0, doc->width, row.data(), false, false, true);
        for (int h = kX; h < kX + 200 && h < doc->width; ++h)
            if (check_near(row[size_t(h)] & 0xFFFFFF, kRed, 4)) {
                *x = h;
                *y = v;
                return true;
            }
    }
    return false;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", std::string("New..."));
            break;
        case kTool:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            // The size is fixed point with 16 fraction bits: 60L << 16 is 3932160, or 60.0. Size
            // and colour are set before the click that makes the layer.
            text_slider_set(kTextPointSize, 60L << 16);
            set_color_rgb(kRed, true);
            break;
        case kClick: {
            const Point at = check_global_point(doc, kX, kY);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kType:
            for (UInt32 c : {UInt32('H'), UInt32('M')}) type(c, 0);
            break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // The layer is deselected before black is set, because the next step's test still
            // expects to find red letters.
            check_pick_menu(gCheck->answers, "Layers", std::string("Deselect"));
            break;
        case kBlackColour:
            // With black as the main colour, a red one after the Alt-click cannot be left over
            // from kTool.
            set_color_rgb(kBlack, true);
            break;
        case kAltClick: {
            const Point at = check_global_point(doc, gCheck->letter_x, gCheck->letter_y);
            InjectMouse(kEventMouseDown, at.h, at.v, optionKey);
            InjectMouse(kEventMouseUp, at.h, at.v, optionKey);
            break;
        }
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    // The picture is written before the tests, so a failing step leaves one as well.
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
    cruiser* current = doc->floating_picture;
    switch (step) {
        case kTool:
            check_need(out, tool == kTextTool, "another tool is current");
            break;
        case kClick:
            check_need(out, current && current->kind == kCruiserText, "no text layer is current");
            break;
        case kBrush:
            check_need(out, tool == kBrushTool, "another tool is current");
            check_need(out, !current || !current->selected, "a layer is still selected");
            break;
        case kType:
        case kBlackColour: {
            // Both steps search afresh, so the Alt-click uses the position found last. The screen
            // may differ from the red by 8, the composite by only 4.
            int x = -1, y = -1;
            check_need(out, find_letter(doc, &x, &y), "no red letter in the composite");
            if (x >= 0) {
                gCheck->letter_x = x;
                gCheck->letter_y = y;
                check_need(out,
                           grabbed && check_near(check_shown_pixel(screen, doc, x, y, 0), kRed, 8),
                           "the screen does not show the letter in red");
            }
            if (step == kBlackColour)
                check_need(out, (fore_rgb_color & 0xFFFFFF) == kBlack,
                           "the main colour is not black");
            break;
        }
        case kAltClick:
            check_need(out, check_near(fore_rgb_color & 0xFFFFFF, kRed, 4),
                       "the main colour is " + check_hex(fore_rgb_color) + ", not the text's red");
            break;
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "text dropper"); }

const CheckSteps kSteps{"text dropper", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_dropper_check(const std::string& folder) {
    // The object is static because at_wait and text_dropper_check_passed go on using it through
    // gCheck after this function returns.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check has started and until the last step is done.
bool text_dropper_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
