#include "tests/checks/CaptureCheck.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/Ticks.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"

namespace {

constexpr UInt32 kStepTicks = 300;
constexpr UInt32 kWhite = 0x00FFFFFF, kBlack = 0;
// The square: its corner and side in picture pixels; its left half is black.
constexpr int kCorner = 20, kSide = 40;
constexpr float kRadius = 20;

enum { kNew, kPaint, kSelect, kCapture, kNone, kBrushTool, kClick, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a square with a black left half is painted",
    "a rectangle selection holds the square",
    "Capture Dab made the square the brush's captured dab",
    "Select > None left no selection",
    "the brush tool is current",
    "a click paints the captured dab: its left half and not its right",
};

struct Check {
    std::string folder;
    int step = 0;
    bool started = false;
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("capture check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

UInt32 pixel(canvas* doc, int x, int y) {
    UInt32 v = kWhite;
    RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
    return v & 0x00FFFFFF;
}

UInt32 shown(const ScreenPixels& screen, canvas* doc, int x, int y) {
    return check_shown_pixel(screen, doc, x, y, 0xFFFFFFFFu);
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < doc->width; ++x) {
            const bool black =
                y >= kCorner && y < kCorner + kSide && x >= kCorner && x < kCorner + kSide / 2;
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | (black ? kBlack : kWhite);
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    // A round dab of constant size and full opacity, painting black.
    starting_brush(bdef);
    bdef.radius = kRadius;
    bdef.min_radius_fraction = 1.0f;
    bdef.opacity = 1.0f;
    build_current_variant(false);
    set_brush_colors(kBlack, kWhite);
}

void click(canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, g.h, g.v);
    InjectMouse(kEventMouseUp, g.h, g.v);
}

void run_action(canvas* doc, int step) {
    const CMDParams params(0, 0, true);
    switch (step) {
        case kNew:
            pick("File", "New...");
            break;
        case kPaint:
            paint(doc);
            break;
        case kSelect: {
            // Made as the rectangle selection tool's drag makes it.
            const Rect r{short(kCorner), short(kCorner), short(kCorner + kSide),
                         short(kCorner + kSide)};
            make_new_rect_selection(doc, r, true);
            break;
        }
        case kCapture:
            execute_command("MenuFile|Capture_Dab", params);
            break;
        case kNone:
            pick("Select", "None");
            break;
        case kBrushTool:
            execute_command("Toolbox|Brush", params);
            break;
        case kClick:
            click(doc, doc->width / 2, doc->height / 2);
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    bool rectangle = false;
    const bool selected = is_selection(doc, &rectangle);
    switch (step) {
        case kPaint:
            need(pixel(doc, kCorner, kCorner) == kBlack &&
                     pixel(doc, kCorner + kSide - 1, kCorner) == kWhite,
                 "the square is not painted");
            break;
        case kSelect:
            need(selected && rectangle, "no rectangular selection");
            break;
        case kCapture: {
            const Rect& r = doc->selection_rect;
            need(bdef.dab_type == kCapturedDab, "the dab type is not Captured");
            need(penpic_nrows == r.bottom - r.top && penpic_ncols == r.right - r.left &&
                     penpic_nrows > kSide / 2 && penpic_ncols > kSide / 2,
                 "the dab is not the selection's size");
            const int mid = penpic_nrows / 2;
            need(!penpic_body.empty() && penpic_body[size_t(mid * penpic_ncols + 2)] == 255 &&
                     penpic_body[size_t(mid * penpic_ncols + penpic_ncols - 3)] == 0,
                 "the dab is not the square's density");
            break;
        }
        case kNone:
            need(!selected, "a selection is left");
            break;
        case kClick: {
            ScreenPixels screen;
            const bool grabbed = GrabScreen(&screen);
            if (grabbed) WritePixelsPNG(screen, png);
            const int cx = doc->width / 2, cy = doc->height / 2, d = int(kRadius / 2);
            need(pixel(doc, cx - d, cy) != kWhite, "the canvas is not painted left of the click");
            need(pixel(doc, cx + d, cy) == kWhite, "the canvas is painted right of the click");
            need(grabbed && shown(screen, doc, cx - d, cy) != kWhite &&
                     shown(screen, doc, cx + d, cy) == kWhite,
                 "the screen does not show the captured dab");
            break;
        }
        default:
            break;
    }
    return out;
}

void next() {
    ++gCheck->step;
    gCheck->started = false;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    ++c.waits;
    if (c.step >= kStepCount) return;
    if (!c.started) {
        if (c.step != kNew && !doc) {
            fail("no document");
            check_finish("capture", false, c.answers);
            return;
        }
        run_action(doc, c.step);
        c.started = true;
        c.since = TickCount();
        return;
    }
    if (TickCount() - c.since < 20 || c.waits < 10) return;
    if (c.step == kNew && !doc) {
        if (TickCount() - c.since > kStepTicks) {
            fail("File > New made no document window");
            check_finish("capture", false, c.answers);
        }
        return;
    }
    const std::string png = c.folder + "/capture" + std::to_string(c.step) + ".png";
    const std::string missing = doc ? unseen(doc, c.step, png) : std::string();
    check_say(std::string(kSaid[c.step]) + (c.step == kClick ? " (" + png + ")" : ""));
    if (!missing.empty()) fail(std::string("not seen: ") + kSaid[c.step] + ": " + missing);
    next();
    if (c.step == kStepCount) check_finish("capture", c.passed, c.answers);
}

}  // namespace

void start_capture_check(const std::string& folder) {
    static Check check;
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

bool capture_check_started() { return gCheck != nullptr; }
bool capture_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
