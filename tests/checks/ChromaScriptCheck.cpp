#include "tests/checks/ChromaScriptCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/chroma/ChromaRun.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

// A red block in the picture, rows and columns 20 to 59; the rest as File > New made it.
constexpr UInt32 kRed = 0xD02020;
constexpr int kTop = 20, kBottom = 60, kLeft = 20, kRight = 60;
// red = 1 - red: 208 reads 3341, 4096 - 3341 = 755 stores as 47.
constexpr UInt32 kInverted = 0x2F2020;

enum { kNew, kPaint, kRun, kUndo, kNoSecond, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a red block is painted",
    "ChromaScript with the line red = 1 - red inverted the red of the whole picture",
    "Edit > Undo put the picture back",
    "a line naming the second picture with no layer current told its alert and changed nothing",
};

CheckProgress* gCheck = nullptr;
UInt32 gPaper = 0;  // the document's colour outside the block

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
            gPaper = check_canvas_pixel(doc, 2, 2) & 0xFFFFFF;
            paint(doc);
            break;
        case kRun: run_line({E(16), E(7), E(6, 4096), E(9), E(16)}); break;  // red = 1 - red
        case kUndo:
            if (!check_pick_menu(gCheck->answers, "Edit", check_undo_item()))
                check_fail(*gCheck, "chroma script", "no Edit menu");
            break;
        case kNoSecond: run_line({E(16), E(7), E(30)}); break;  // red = red of the second picture
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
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
    const UInt32 inverted_paper = (gPaper & 0x00FFFF) | (0xFF - ((gPaper >> 16) & 0xFF)) << 16;
    // The window shows the document through its display profile: near, not equal.
    check_say("the block is " + check_hex(block) + ", the screen shows " + check_hex(shown) + ", the paper is " +
              check_hex(paper));
    switch (step) {
        case kPaint: need(block == kRed, "the block is not red"); break;
        case kRun:
            need(block == kInverted, "the block's red was not inverted");
            need(check_near(shown, kInverted, 8), "the screen does not show the inverted block");
            need(paper == inverted_paper, "the paper's red was not inverted");
            break;
        case kUndo:
        case kNoSecond:
            need(block == kRed && paper == gPaper, "the picture is not as it was");
            need(check_near(shown, kRed, 8), "the screen does not show the red block");
            if (step == kNoSecond) {
                std::string told;
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Alert)
                        for (const std::string& l : a.lines) told += l + " ";
                check_say("the alert told: " + told);
                need(told.find("second picture") != std::string::npos, "no alert told of the second picture");
            }
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "chroma script"); }

const CheckSteps kSteps{"chroma", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_chroma_script_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool chroma_script_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
