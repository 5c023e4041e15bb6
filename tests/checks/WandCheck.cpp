/*
 * Plays a painter's session with the selection tools, the dropper, the hand, the Mask Pen and the
 * wand's property page, and tests the program after each step. At a wait of the main loop, the
 * shared step runner calls run, which injects mouse, key and menu input, and unseen, which grabs
 * the screen and compares it, the selection and the tool settings with what is expected. Steps
 * build on one another: undo steps need the selection made before them, and the replay needs the
 * recording of the first wand click. Check, reached through gCheck, carries what must outlive one
 * step, such as that recording and the values before a change.
 */
#include "tests/checks/WandCheck.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selection/LassoTool.h"
#include "tools/selector/ToolSelector.h"
#include "tools/wand/MagicWand.h"
#include "tools/wand/WandTool.h"
#include "window/document/EditArea.h"

namespace {

// Both colours leave the top byte zero, so paint can combine them with the byte already in a
// pixel, and the dropper's result can be compared after masking.
constexpr UInt32 kRed = 0xD02020, kBlue = 0x2040D0;
// Two red blocks apart (columns 120 to 159 and 260 to 299) and a blue one (180 to 219), rows 20
// to 59, clear of the palettes at the window's left.
constexpr short kTop = 20, kBottom = 60, kRedLeft = 120, kBlueLeft = 180, kFarRedLeft = 260, kSide = 40;

// The order is part of the test: kLassoUndo expects the selection kLimit left, and kShapeWand
// needs the shape drawn just before it. The values also index kSaid, so a step is added in both
// places.
enum {
    kNew, kPaint, kWandTool, kWandClick, kShiftAdd, kOptionSubtract, kUndoSubtract, kLimit,
    kLassoPick, kLasso, kLassoUndo, kPolygonPick, kPolygonOpen, kPolygonClose, kPolygonUndo,
    kFastLassoPick, kFastLasso, kReplay, kDropperTool, kDropper, kHandTool, kHandScroll, kHandCentre, kMaskPen, kMaskNone, kShapeDrawn, kShapeWand,
    kWandPage, kWandTolerance, kWandContiguous, kCursorImages, kStepCount
};
// Neighbouring string literals without a comma between them join into one entry, which is how the
// longer sentences are split over two lines. A comma forgotten between two steps would shift the
// later sentences by one.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "two red blocks and a blue one are painted on the new document, whose window opened clear of the palettes at 100 %",
    "the magic wand is the current tool",
    "a wand click on the red block selected it alone and the ants run round it",
    "Shift added the blue block",
    "Option took the red block away",
    "Edit > Undo brought the red block back",
    "a Shift + Option drag limited the wand to its rectangle",
    "the lasso is the current tool",
    "a freehand lasso made its outline the selection",
    "Edit > Undo took the lasso's selection back",
    "the polygonal selection tool is the current tool",
    "three clicks drew two straight edges and a rubber band to the pointer",
    "a double click closed the polygon into the selection",
    "Edit > Undo took the polygon's selection back",
    "the lasso is the current tool again",
    "a lasso drawn fast round a rectangle selected the rectangle, its corners square, within a pixel of the path",
    "the recorded wand click played and selected the red block again",
    "the dropper is the current tool",
    "a dropper click made the blue block's colour the current colour",
    "the hand is the current tool",
    "a hand drag moved the view",
    "a short hand click centred the picture",
    "a Masking > Mask Pen stroke on the canvas painted its selection, and its ants run along the "
    "stroke",
    "Select > None took the painted selection and its ants away",
    "the rectangle shape tool's key and a drag put a rectangle shape, the current layer",
    ("with the shape current, the wand's key and a click on the white canvas told the painter that "
     "the wand reads the canvas or an image layer, and selected nothing"),
    "the property bar's wand page shows the tolerance and feather sliders and the anti-alias and contiguous switches",
    "a click on the page's tolerance slider changed the wand's tolerance",
    "a click on the page's Contiguous switch turned contiguity off",
    "every cursor the program has, the tools' among them, shows its own image",
};

struct Check : CheckProgress {
    // Started in run at kWandClick, ended in unseen of the same step and played at kReplay.
    CheckRecording recording;
    // Counted by the callback during the replay and read when that step is looked at.
    int played = 0, failed = 0;
    // The view's anchor before the hand's drag, in 16.16 fixed point.
    CFixedPoint2 anchor_before{0, 0};
    // The wand's tolerance before the click on its slider, also 16.16, so that the look can tell
    // that it grew.
    Fixed tolerance_before = 0;
};
Check* gCheck = nullptr;

// For trouble met while a step is being started, where run has no result text to return; the check
// is marked as failed at once.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("wand check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// A shorter local name for the shared function, bound as a reference and called like any function.
bool (&selected_at)(canvas*, int, int) = check_selected_at;

// The blocks are written straight into the canvas's pixels, so neither a brush nor its edges can
// blur their colours. Each row is read, changed and put back, which leaves the pixels between the
// blocks as they were. The document must be at least 300 pixels wide, since the far red block ends
// at column 299.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kTop; y < kBottom; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < kSide; ++x) {
            // The top byte is kept and the other three replaced: 0xFFFFFFFF becomes 0xFFD02020.
            row[size_t(kRedLeft + x)] = (row[size_t(kRedLeft + x)] & 0xFF000000u) | kRed;
            row[size_t(kFarRedLeft + x)] = (row[size_t(kFarRedLeft + x)] & 0xFF000000u) | kRed;
            row[size_t(kBlueLeft + x)] = (row[size_t(kBlueLeft + x)] & 0xFF000000u) | kBlue;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The pixels were changed behind the window's back, so the view is told to redraw. The hook is
    // tested first because the service may not be set.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Press and release fall on the same point, with no drag between them, so a tool sees a plain
// click. Coordinates are the picture's and are turned into screen ones.
void click(canvas* doc, int x, int y, UInt32 modifiers = 0) {
    const Point a = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, a.h, a.v, modifiers);
    InjectMouse(kEventMouseUp, a.h, a.v, modifiers);
}

// A press at the first point, drags through the rest and the release at the last.
void stroke(canvas* doc, const std::vector<std::pair<int, int>>& points, UInt32 modifiers = 0) {
    // The list must hold at least one point, as the first is read without a test. The release
    // reuses the last point computed, so a list of one point amounts to a click.
    auto p = points.begin();
    Point g = check_global_point(doc, p->first, p->second);
    InjectMouse(kEventMouseDown, g.h, g.v, modifiers);
    for (++p; p != points.end(); ++p) {
        g = check_global_point(doc, p->first, p->second);
        InjectMouse(kEventMouseDragged, g.h, g.v, modifiers);
    }
    InjectMouse(kEventMouseUp, g.h, g.v, modifiers);
}

// The Mask Pen's stroke, in rows the selections before it left bare; the band of rows either
// side of it that its ants run in.
constexpr int kMaskLeft = 120, kMaskRight = 280, kMaskRow = 200, kMaskBand = 24;

// The fast lasso's rectangle, 200 by 150, clear of the blocks, and its path: ten drags a side,
// let go where it began.
constexpr int kLassoLeft = 100, kLassoTop = 80, kLassoRight = 300, kLassoBottom = 230, kLassoMoves = 10;
// Gives 41 points: ten for each of four sides, plus the start again. A side leaves out its end
// corner, which the next side begins with. On the top side, i = 3 gives x = 100 + 200 * 3 / 10 =
// 160; on the right side it gives y = 80 + 150 * 3 / 10 = 125.
std::vector<std::pair<int, int>> rectangle_path() {
    std::vector<std::pair<int, int>> p;
    const int x[5] = {kLassoLeft, kLassoRight, kLassoRight, kLassoLeft, kLassoLeft};
    const int y[5] = {kLassoTop, kLassoTop, kLassoBottom, kLassoBottom, kLassoTop};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kLassoMoves; ++i)
            p.push_back({x[side] + (x[side + 1] - x[side]) * i / kLassoMoves,
                         y[side] + (y[side + 1] - y[side]) * i / kLassoMoves});
    p.push_back({kLassoLeft, kLassoTop});
    return p;
}

// A screen grab with counts taken along picture rows or columns. The counts compare with the paper
// colour, so they tell marks apart from the picture just where the canvas itself is bare.
struct Grab {
    ScreenPixels screen;
    bool ok = false;
    // Pixels of a picture row's stretch that differ from the paper on the screen.
    int marked(canvas* doc, int x0, int x1, int y) const {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            const Point w = check_global_point(doc, x, y);
            // Points that fall off the screen are passed over, which keeps at() inside the grab;
            // they add nothing to the count.
            if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) continue;
            if ((screen.at(w.h, w.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF)) ++n;
        }
        return n;
    }
    // The same count down a column, with x fixed and y1 excluded.
    int marked_column(canvas* doc, int x, int y0, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            const Point w = check_global_point(doc, x, y);
            if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) continue;
            if ((screen.at(w.h, w.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF)) ++n;
        }
        return n;
    }
};

// The picture is written only after a successful grab; the caller must look at ok.
Grab grab(const std::string& png) {
    Grab g;
    g.ok = GrabScreen(&g.screen);
    if (g.ok) WritePixelsPNG(g.screen, png);
    return g;
}

// The filter for the replay: it lets through the wand's two kinds of token, its press and its
// options, and leaves out whatever else was recorded.
bool wand_token(short token) {
    return token == Vexlo::Lumivar::Tools::kWandDownToken || token == Vexlo::Lumivar::Tools::kWandOptionsToken;
}

// Chooses a tool through the command table by its full name, in contrast to key, which goes the
// way of the keyboard.
void tool(const char* name) { execute_command(name, CMDParams(0, 0, true)); }
void key(UInt8 code, UInt32 character) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// The property bar's wand page and its objects by name.
constexpr short kPropertyBar = 3, kWandPageNumber = 16;
// The result is tested for null by the functions that use it.
palette* bar() { return CPaletteMgr::GetAt(kPropertyBar); }
// The names are Pascal strings: the first byte holds the length and the letters follow, so
// "Tolerance" is a 9 and nine letters.
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Looks through the bar's pages for the wand's and returns the first object there that has both
// the wanted type and the name. An object of the same name but another type is passed over. The
// result is null when the palette, the page or the object is not there, so callers test it.
template <typename T>
T* page_object(const char* name) {
    palette* p = bar();
    if (!p) return nullptr;
    for (queue* q = p->states.next; q && q != &p->states; q = q->next) {
        palette_state* st = state_of(q);
        if (st->number != kWandPageNumber) continue;
        TPaletteObjectIterator it;
        it.Init(p, st);
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (auto* t = dynamic_cast<T*>(o); t && text_of(o->name) == name) return t;
    }
    return nullptr;
}
// Turns a place inside the bar into a screen place. Arguments come as h, v while Point holds v
// first, hence the turned order in the result: with the bar at h 200, v 30, the place (10, 5)
// becomes h 210, v 35.
Point bar_global(short h, short v) {
    Point o{0, 0};
    if (bar()) get_palette_location(bar(), o);
    return Point{short(o.v + v), short(o.h + h)};
}

// Every cursor image the program has, each set as the tools set it and read back from what the
// screen shows, laid side by side (three times their size) on grey into the sheet; the numbers
// of those that show no image of their own.
std::vector<int> cursor_sheet(const std::string& png, int* count) {
    using Vexlo::Lumivar::CCursor;
    // A number is taken when find_cursor gives that same number back; an answer with another
    // number leaves it out of the sheet.
    std::vector<int> ids, blank;
    for (int id = 5; id < 1000; ++id)
        if (CCursor::find_cursor(id) == id) ids.push_back(id);
    *count = int(ids.size());
    // A cell is 16 * 3 + 8 = 56 pixels, which leaves a border of 4 round the enlarged cursor.
    // Twelve columns make the sheet 672 wide.
    constexpr int kScale = 3, kCell = 16 * kScale + 8, kColumns = 12;
    ScreenPixels sheet;
    sheet.width = kColumns * kCell;
    // The row count is rounded up: 13 cursors give (13 + 11) / 12 = 2 rows, 112 pixels high.
    sheet.height = int((ids.size() + kColumns - 1) / kColumns) * kCell;
    sheet.pixels.assign(size_t(sheet.width) * size_t(std::max(sheet.height, 1)), 0x909090);
    for (size_t i = 0; i < ids.size(); ++i) {
        // The cursor is really set and then read back, so the test covers what the program shows
        // and not just that a resource exists.
        CCursor::set_cursor(ids[i]);
        const CursorImage& shown = CurrentCursorImage();
        int marks = 0;
        // Reading stops at 16 by 16 even for a larger image, so the last pixel lands at 4 + 15 * 3
        // + 2 = 51 and stays inside its own cell of 56.
        for (int y = 0; y < shown.height && y < 16; ++y)
            for (int x = 0; x < shown.width && x < 16; ++x) {
                const UInt32 v = shown.argb[size_t(y) * size_t(shown.width) + size_t(x)];
                // Fully transparent pixels leave the grey of the sheet and do not count as marks.
                if ((v >> 24) == 0) continue;
                ++marks;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        // Cells fill from left to right, then downwards: the thirteenth cursor, i
                        // = 12, begins at h 4, v 60.
                        const int h = int(i % kColumns) * kCell + 4 + x * kScale + dx;
                        const int v2 = int(i / kColumns) * kCell + 4 + y * kScale + dy;
                        sheet.pixels[size_t(v2) * size_t(sheet.width) + size_t(h)] = v & 0x00FFFFFF;
                    }
            }
        // A cursor counts as showing its own image when standard is -1 and at least six of its
        // pixels are not fully transparent. Any other goes into the list that is returned.
        if (shown.standard != -1 || marks < 6) blank.push_back(ids[i]);
    }
    // The arrow is put back, so the last cursor tried does not stay on the screen.
    CCursor::set_cursor(CCursor::kArrow);
    if (!ids.empty()) WritePixelsPNG(sheet, png);
    return blank;
}

// The shape's corners, right of the blocks and below them.
constexpr short kShapeLeft = 300, kShapeTop = 160, kShapeRight = 380, kShapeBottom = 220;

// Starts a step and judges almost nothing: results are left to unseen. Trouble that keeps a step
// from starting goes to fail.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kPaint: paint(doc); break;
        case kWandTool: key(kVK_ANSI_W, 'w'); break;
        case kWandClick:
            // Recording must begin before the click, or the wand's tokens would be missing from
            // the replay later on.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            click(doc, kRedLeft + 10, kTop + 10);
            break;
        case kShiftAdd: click(doc, kBlueLeft + 10, kTop + 10, shiftKey); break;
        case kOptionSubtract: click(doc, kRedLeft + 10, kTop + 10, optionKey); break;
        // The Edit menu names what it undoes.
        case kUndoSubtract: pick("Edit", "Undo Magic Wand"); break;
        case kLassoUndo: pick("Edit", "Undo Lasso"); break;
        case kPolygonUndo: pick("Edit", "Undo Polygonal Selection"); break;
        case kLimit:
            // A rectangle from (125, 25) to (145, 45) inside the red block, so that parts of the
            // same block lie both within and outside the limit.
            stroke(doc, {{kRedLeft + 5, kTop + 5}, {kRedLeft + 15, kTop + 15}, {kRedLeft + 25, kTop + 25}},
                   shiftKey | optionKey);
            break;
        case kLassoPick: tool("Toolbox|Lasso"); break;
        case kLasso:
            // Every drag is a sample of the outline.
            SetMouseCoalescingEnabled(false);
            // The corners are cut by three pixels, and the release at (320, 104) is four pixels
            // short of the start at (320, 100), so the tool has to close the outline itself.
            stroke(doc, {{320, 100}, {350, 100}, {377, 100}, {380, 103}, {380, 130}, {380, 157}, {377, 160},
                         {350, 160}, {323, 160}, {320, 157}, {320, 130}, {320, 104}});
            break;
        case kPolygonPick: tool("Toolbox|PolySel"); break;
        case kFastLassoPick: tool("Toolbox|Lasso"); break;
        case kFastLasso:
            // With coalescing on, drags waiting together could be merged and corner samples lost.
            // It stays off until unseen for this step turns it on again.
            SetMouseCoalescingEnabled(false);
            stroke(doc, rectangle_path());
            break;
        case kPolygonOpen: {
            // The clicks set the corners (120, 100), (220, 100) and (220, 180). The move after
            // them has no button down, and only the rubber band should follow it.
            click(doc, 120, 100);
            click(doc, 220, 100);
            click(doc, 220, 180);
            const Point g = check_global_point(doc, 160, 190);
            InjectMouse(kEventMouseMoved, g.h, g.v);
            break;
        }
        case kPolygonClose:
            // Past the double-click time, so the corner clicked last is not the first click of
            // this double click (an optimised build comes here sooner).
            check_run_ticks(GetDblTime() + 2);
            // Two clicks at the corner already set make the double click that closes the polygon,
            // so no further corner is added elsewhere.
            click(doc, 220, 180);
            click(doc, 220, 180);
            break;
        case kReplay:
            // Without a selection to begin with, whatever is selected afterwards comes from the
            // replay.
            do_selection_none(doc);
            gCheck->played = gCheck->failed = 0;
            check_play_recording(gCheck->recording, wand_token, [](short, bool ok) {
                ++(ok ? gCheck->played : gCheck->failed);
            });
            break;
        case kDropperTool: tool("Toolbox|Dropper"); break;
        case kDropper: click(doc, kBlueLeft + 20, kTop + 20); break;
        case kHandTool: tool("Toolbox|Grabber"); break;
        case kHandScroll: {
            // Kept before the drag, because the look afterwards has just the new anchor in the
            // document.
            gCheck->anchor_before = doc->picture_anchor;
            SetMouseCoalescingEnabled(false);
            // The drag goes 60 pixels left and 30 up, so both coordinates have a reason to change.
            stroke(doc, {{300, 200}, {280, 190}, {240, 170}});
            break;
        }
        // A click without a drag, which the hand answers by centring the picture instead of
        // scrolling it.
        case kHandCentre: click(doc, 200, 150); break;
        case kMaskPen:
            pick("Select", "None");
            if (!check_choose_shipped_variant("Masking", "Mask Pen"))
                fail("Masking > Mask Pen was not chosen");
            // With no selection shown all counts as selected; white paints the stroke unselected.
            set_brush_colors(0x00FFFFFF, brush_back_color());
            // The hand is still the current tool from the steps before, so the brush must be
            // chosen or the stroke would drag the view.
            tool("Toolbox|Brush");
            check_pen_stroke(doc, kMaskLeft, kMaskRight, kMaskRow);
            break;
        case kMaskNone:
            pick("Select", "None");
            break;
        case kShapeDrawn:
            // Cleared here so that kShapeWand, which finds no selection, can tell that the wand
            // made none.
            do_selection_none(doc);
            key(kVK_ANSI_I, 'i');
            stroke(doc, {{kShapeLeft, kShapeTop}, {340, 190}, {kShapeRight, kShapeBottom}});
            break;
        case kWandTolerance:
            // Stored before the click, as the setting itself is about to change.
            gCheck->tolerance_before = Vexlo::Lumivar::Tools::wand_tolerance;
            if (slider_object* t = page_object<slider_object>("Tolerance"); t && t->legacy) {
                // The click lands at three quarters of the bar and half its height: a bar from 10
                // to 110 is hit at 10 + 3 * 100 / 4 = 85. The look expects the tolerance to grow,
                // so its starting value must lie below that place.
                const Rect& b = t->legacy->bar_rect;
                check_click(bar_global(short(b.left + 3 * (b.right - b.left) / 4), short((b.top + b.bottom) / 2)));
            } else {
                fail("the wand page has no tolerance slider");
            }
            break;
        case kWandContiguous:
            // The place is given inside the bar and turned into a screen one; six pixels in from
            // the left edge at half the height.
            if (check_box_object* c = page_object<check_box_object>("Contiguous"))
                check_click(bar_global(short(c->rect.left + 6), short((c->rect.top + c->rect.bottom) / 2)));
            else
                fail("the wand page has no Contiguous switch");
            break;
        case kShapeWand:
            // A fresh answerer starts with no questions or failures of earlier steps, so what
            // unseen reads from it belongs to this click. It must be ready before the click, since
            // the alert needs its answer then.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PressButton(AskKind::Alert, 1);
            key(kVK_ANSI_W, 'w');
            // The point (100, 150) is left of the blocks and outside the shape, on bare canvas.
            click(doc, 100, 150);
            break;
        // kWandPage and kCursorImages have nothing to start: the first looks at the page as the
        // earlier steps left it, and the second does its work in unseen.
        default: break;
    }
}

// Looks at a step's result. The grab comes first, before anything here sets a cursor or changes a
// setting, so the picture shows the state the step left.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    using namespace Vexlo::Lumivar::Tools;
    const Grab g = grab(png);
    need(g.ok, "no screen grab");
    // The middles of the red, blue and far red blocks, at columns 140, 200 and 280 of row 40, well
    // away from any soft edge.
    const int rx = kRedLeft + 20, bx = kBlueLeft + 20, fx = kFarRedLeft + 20, y = kTop + 20;
    switch (step) {
        case kPaint: {
            // On a first start the new document opens clear of every palette shown, at 100 %:
            // by the program's windows, and by the screen, whose grab shows its paper at the
            // picture's corners.
            Rect window{0, 0, 0, 0};
            GetWindowBounds(doc->window, kWindowStructureRgn, &window);
            // Counting begins at 1, so palette 0 is not tested; palettes without a window or not
            // visible are skipped. The structure region includes the window's frame, so touching
            // title bars would be found too.
            for (long n = 1; n < CPaletteMgr::GetCount(); ++n) {
                palette* p = CPaletteMgr::GetAt(n);
                if (!p || !p->window || !IsWindowVisible(p->window)) continue;
                Rect r{0, 0, 0, 0}, both;
                GetWindowBounds(p->window, kWindowStructureRgn, &r);
                need(!SectRect(&r, &window, &both), "the new document's window lies under palette " + std::to_string(n));
            }
            // The scale is 16.16 fixed point, where 0x10000 is 100 %. For the message it is
            // rounded to a whole percentage in 64 bits: 0x18000 gives 150.
            need(doc->view_scale == 0x10000, "the new document opened at " +
                                                 std::to_string((SInt64(doc->view_scale) * 100 + 0x8000) >> 16) + " %");
            int covered = 0;
            // Four points, each three pixels in from the edges of the picture. A stretch one pixel
            // wide counts 0 or 1, so covered is the number of corners hidden by something.
            for (const auto& [cx, cy] : {std::pair{3, 3}, {doc->width - 4, 3}, {3, doc->height - 4}, {doc->width - 4, doc->height - 4}})
                covered += g.marked(doc, cx, cx + 1, cy);
            need(covered == 0, std::to_string(covered) + " of the picture's corners covered on the screen");
            break;
        }
        case kWandTool: need(CToolSelector::CurrentTool() == kMagicWandTool, "another tool is current"); break;
        case kWandPage: {
            palette* p = bar();
            // The tests run from left to right, so a missing bar or page is reported instead of
            // being read through.
            need(p && p->current_state && p->current_state->number == kWandPageNumber, "the property bar shows another page");
            auto* t = page_object<slider_object>("Tolerance");
            auto* f = page_object<slider_object>("Feather");
            auto* a = page_object<check_box_object>("Anti-Alias");
            auto* c = page_object<check_box_object>("Contiguous");
            // Missing objects are reported together here, and the pointers are tested again one by
            // one below, so those that exist are still compared.
            need(t && f && a && c, "the page lacks a slider or a switch");
            if (a) need(a->GetBool() == wand_antialias, "the anti-alias switch does not show the setting");
            if (c) need(c->GetBool() == wand_contiguous, "the contiguous switch does not show the setting");
            // Before either is touched the sliders show the wand's own settings.
            if (t) need(t->GetFixed() == wand_tolerance, "the tolerance slider does not show the wand's tolerance");
            if (f) need(f->GetFixed() == wand_feather, "the feather slider does not show the wand's feather");
            if (t) check_say("the wand page's tolerance reads " + t->readout(true));
            break;
        }
        case kWandTolerance: {
            auto* t = page_object<slider_object>("Tolerance");
            need(wand_tolerance != gCheck->tolerance_before, "the tolerance did not change");
            // Growth is asked for on its own because the click was aimed to the right of the
            // slider's old value.
            need(wand_tolerance > gCheck->tolerance_before, "the tolerance did not grow");
            need(t && t->GetFixed() == wand_tolerance, "the slider does not show the new tolerance");
            // Adding 0x8000 before the shift rounds the 16.16 value to the nearest whole number:
            // 32.5 is shown as 33.
            check_say("the wand's tolerance went from " + std::to_string((gCheck->tolerance_before + 0x8000) >> 16) +
                      " to " + std::to_string((wand_tolerance + 0x8000) >> 16));
            break;
        }
        case kCursorImages: {
            using Vexlo::Lumivar::CCursor;
            int count = 0;
            const std::string sheet = gCheck->folder + "/cursors.png";
            const std::vector<int> blank = cursor_sheet(sheet, &count);
            std::string missing;
            // cursor_sheet looks just at numbers that have an image, so an absent one would not
            // turn up in its list. These numbers are therefore asked for by name.
            for (int id : {98, 116, 117, 118, 119, 120, 121, 122, 123, 139, 140, 143, 156, 157, 158, 159, 160, 200, 204,
                           205, 208, 209, 212, 216, 217, 220, 221, 224, 226, 400, 402, 405})
                if (CCursor::find_cursor(id) != id) missing += " " + std::to_string(id);
            need(missing.empty(), "no image for cursors" + missing);
            std::string none;
            for (int id : blank) none += " " + std::to_string(id);
            need(blank.empty(), "cursors showing no image of their own:" + none);
            check_say(std::to_string(count) + " cursors show their images (" + sheet + ")");
            break;
        }
        case kWandContiguous: {
            auto* c = page_object<check_box_object>("Contiguous");
            // Both the setting and the switch are tested, so a switch that changes without
            // reaching the wand is found, and the reverse.
            need(!wand_contiguous, "the wand is still contiguous");
            need(c && !c->GetBool(), "the switch does not show it off");
            break;
        }
        case kWandClick:
            // The recording ends before the next click is made, so it holds the plain wand click
            // and not the additions and subtractions that follow.
            check_end_recording(gCheck->recording, false);
            // Inside the anti-aliased edge.
            need(selected_at(doc, rx, y) && selected_at(doc, kRedLeft + 1, kTop + 1) &&
                     selected_at(doc, kRedLeft + kSide - 2, kBottom - 2),
                 "the red block is not selected");
            // The far block has the same red but does not touch the clicked one. The wand is still
            // contiguous here, as that switch is turned off in a later step.
            need(!selected_at(doc, fx, y), "the red block apart is selected too");
            need(!selected_at(doc, bx, y) && !selected_at(doc, 100, 100), "more than the block is selected");
            need(g.marked(doc, kRedLeft + 2, kRedLeft + kSide - 2, kTop) > 3, "no ants on the block's top edge");
            break;
        case kShiftAdd:
            need(selected_at(doc, rx, y) && selected_at(doc, bx, y), "the two blocks are not both selected");
            // Shift adds the block under the click and should bring in nothing else of a like
            // colour.
            need(!selected_at(doc, fx, y), "the red block apart is selected");
            break;
        case kOptionSubtract:
            need(!selected_at(doc, rx, y), "the red block is still selected");
            need(selected_at(doc, bx, y), "the blue block is no longer selected");
            break;
        case kUndoSubtract:
            need(selected_at(doc, rx, y) && selected_at(doc, bx, y), "the red block is not back");
            need(g.marked(doc, kRedLeft + 2, kRedLeft + kSide - 2, kTop) > 3, "no ants on the red block again");
            break;
        case kLimit:
            need(wand_rt_limited, "the wand is not limited");
            // The dragged rectangle runs from (125, 25) to (145, 45): points (130, 30) and (140,
            // 40) lie in it, while (155, 55) and (122, 22) are red as well but outside.
            need(selected_at(doc, kRedLeft + 10, kTop + 10) && selected_at(doc, kRedLeft + 20, kTop + 20),
                 "the rectangle's part of the block is not selected");
            need(!selected_at(doc, kRedLeft + 35, kTop + 35) && !selected_at(doc, kRedLeft + 2, kTop + 2),
                 "the block outside the rectangle is selected");
            need(!selected_at(doc, bx, y), "the blue block is still selected");
            // The frame of the drag must be gone once the button is up.
            need(!wand_limit_drag().drawn, "the rectangle's frame is left on the screen");
            break;
        case kLassoPick: need(CToolSelector::CurrentTool() == kLassoTool, "another tool is current"); break;
        case kLasso:
            // Turned off in run for this stroke; later steps get the usual merging of drags back.
            SetMouseCoalescingEnabled(true);
            need(selected_at(doc, 350, 130) && selected_at(doc, 325, 155), "the lasso's inside is not selected");
            need(!selected_at(doc, 390, 130) && !selected_at(doc, 350, 170), "outside the lasso is selected");
            // The stroke had no modifier keys, so the new outline replaces the wand's selection
            // instead of joining it.
            need(!selected_at(doc, kRedLeft + 10, kTop + 10), "the lasso did not replace the selection");
            need(g.marked(doc, 330, 370, 100) > 3, "no ants on the lasso's top edge");
            break;
        case kLassoUndo:
            need(!selected_at(doc, 350, 130), "the lasso's selection is still there");
            // This row of the canvas is bare paper, so any mark left on it would be from the ants.
            need(g.marked(doc, 330, 370, 100) == 0, "the lasso's ants are left on the screen");
            // The point (130, 30) belongs to the limited wand selection, which was the one in
            // force before the lasso.
            need(selected_at(doc, kRedLeft + 10, kTop + 10), "the wand's selection is not back");
            break;
        case kPolygonPick: need(CToolSelector::CurrentTool() == kPolygonTool, "another tool is current"); break;
        case kPolygonOpen: {
            // The polygon tool is driven by the same class as the lasso. The cast gives null for
            // another tool, so t is tested in each condition that uses it.
            auto* t = dynamic_cast<CLassoTool*>(CToolSelector::GetCurrentTool());
            need(t && t->IsDrawing(), "the polygon is not being drawn");
            need(t && t->LineEnd() == DocPoint(160, 190), "the rubber band does not end at the pointer");
            // The stretch has 80 columns and more than half must be marked, which leaves room for
            // gaps in the line; the column below asks the same of 60 rows.
            need(g.marked(doc, 130, 210, 100) > 40, "the first straight edge is not on the screen");
            need(g.marked_column(doc, 220, 110, 170) > 30, "the second straight edge is not on the screen");
            // The band runs from (220, 180) to (160, 190), six pixels across for each one down. It
            // therefore crosses row 185 at column 190 and row 187 at column 178, and a mark near
            // either place is enough.
            need(g.marked(doc, 185, 196, 185) > 0 || g.marked(doc, 175, 186, 187) > 0,
                 "the rubber band is not on the screen");
            break;
        }
        case kPolygonClose: {
            auto* t = dynamic_cast<CLassoTool*>(CToolSelector::GetCurrentTool());
            need(t && !t->IsDrawing(), "the polygon is still being drawn");
            // At column 200 the slanting edge is at row 164 and at column 210 at row 172, so (200,
            // 120) and (210, 170) are inside, the second by just two rows.
            need(selected_at(doc, 200, 120) && selected_at(doc, 210, 170), "the triangle's inside is not selected");
            // The points lie below the slanting edge, right of the upright edge and inside the
            // earlier lasso, whose selection was undone.
            need(!selected_at(doc, 140, 170) && !selected_at(doc, 230, 120) && !selected_at(doc, 350, 130),
                 "outside the triangle is selected");
            need(g.marked(doc, 130, 210, 100) > 3, "no ants on the polygon's top edge");
            break;
        }
        case kPolygonUndo:
            need(!selected_at(doc, 200, 120), "the polygon's selection is still there");
            break;
        case kFastLassoPick: need(CToolSelector::CurrentTool() == kLassoTool, "another tool is current"); break;
        case kFastLasso: {
            SetMouseCoalescingEnabled(true);
            // Two pixels in from every sample (corners too) is selected, two pixels out is not.
            int inside = 0, outside = 0;
            for (const auto& [px, py] : rectangle_path()) {
                // A sample on a side is moved two pixels across that side alone, one on a corner
                // in both directions. From (160, 80) on the top side come (160, 82) inside and
                // (160, 78) outside; from the corner (100, 80) come (102, 82) and (98, 78).
                const int ix = px == kLassoLeft ? px + 2 : px == kLassoRight ? px - 2 : px;
                const int iy = py == kLassoTop ? py + 2 : py == kLassoBottom ? py - 2 : py;
                const int ox = px == kLassoLeft ? px - 2 : px == kLassoRight ? px + 2 : px;
                const int oy = py == kLassoTop ? py - 2 : py == kLassoBottom ? py + 2 : py;
                // Both counters count misses, so zero is right for each: points inside that are
                // not selected, and points outside that are.
                inside += selected_at(doc, ix, iy) ? 0 : 1;
                outside += selected_at(doc, ox, oy) ? 1 : 0;
            }
            need(inside == 0, std::to_string(inside) + " points just inside the path are not selected");
            need(outside == 0, std::to_string(outside) + " points just outside the path are selected");
            need(selected_at(doc, kLassoLeft + 2, kLassoTop + 2) && selected_at(doc, kLassoRight - 2, kLassoBottom - 2),
                 "the rectangle's corners are rounded off");
            need(g.marked(doc, kLassoLeft + 20, kLassoRight - 20, kLassoTop) > 3, "no ants on the path's top edge");
            break;
        }
        case kReplay: {
            char text[96];
            std::snprintf(text, sizeof text, "%d tokens played, %d failed", gCheck->played, gCheck->failed);
            // The single recorded click should give two tokens that pass wand_token, and both must
            // play without failing.
            need(gCheck->played == 2 && gCheck->failed == 0, text);
            need(selected_at(doc, rx, y) && !selected_at(doc, fx, y) && !selected_at(doc, bx, y),
                 "the played wand did not select the red block alone");
            break;
        }
        case kDropperTool: need(CToolSelector::CurrentTool() == 29, "another tool is current"); break;
        case kDropper: {
            char text[64];
            std::snprintf(text, sizeof text, "the current colour is %06X", unsigned(fore_rgb_color & 0xFFFFFF));
            // Compared exactly, without the top byte: the block was written as plain pixels, so
            // the dropper should return 0x2040D0 itself.
            need((fore_rgb_color & 0xFFFFFF) == kBlue, text);
            break;
        }
        case kHandTool: need(CToolSelector::CurrentTool() == 32, "another tool is current"); break;
        case kHandScroll: {
            SetMouseCoalescingEnabled(true);
            // Divided by 65536 for the message alone; the test compares the fixed-point values
            // directly.
            const CFixedPoint2 a = doc->picture_anchor;
            char text[128];
            std::snprintf(text, sizeof text, "the view's anchor moved from (%.1f, %.1f) to (%.1f, %.1f)",
                          gCheck->anchor_before.x / 65536.0, gCheck->anchor_before.y / 65536.0, a.x / 65536.0,
                          a.y / 65536.0);
            check_say(std::string("wand check: ") + text);
            need(!(a.x == gCheck->anchor_before.x && a.y == gCheck->anchor_before.y), "the view did not move");
            break;
        }
        case kHandCentre: {
            const CFixedPoint2 a = doc->picture_anchor;
            // Half the size in 16.16 is the size times 32768: a width of 640 gives 20971520, which
            // is 320.0.
            need(a.x == SInt32(doc->width) * 32768 && a.y == SInt32(doc->height) * 32768,
                 "the picture is not centred");
            break;
        }
        case kMaskPen:
        case kMaskNone: {
            // Ants on the screen in the band round the stroke, in the columns of its middle.
            int ants = 0, painted = 0;
            // The band covers rows 176 to 224 and columns 140 to 259, leaving out the stroke's
            // ends. Changed pixels are counted on the screen, where the ants run.
            for (int row = kMaskRow - kMaskBand; row <= kMaskRow + kMaskBand; ++row)
                ants += g.marked(doc, kMaskLeft + 20, kMaskRight - 20, row);
            // This count reads the canvas and not the screen, so the ants do not disturb it. A
            // brush that laid white would also leave it at zero, which is why the selection is
            // tested below.
            for (int x = kMaskLeft + 20; x < kMaskRight - 20; ++x)
                painted += (check_canvas_pixel(doc, x, kMaskRow) & 0xFFFFFF) !=
                           (doc->paper_color & 0xFFFFFF);
            need(painted == 0, "the stroke laid paint, not a mask");
            if (step == kMaskNone) {
                // After Select > None the same band must be free of marks; the tests further down
                // are for the painted mask and are skipped.
                need(!is_selection(doc, nullptr), "the document has a selection");
                need(ants == 0, std::to_string(ants) + " ants left on the screen round the stroke");
                break;
            }
            // White paints the mask unselected, so the middle of the stroke, (200, 200), is out
            // while (200, 176) beside it still counts as selected.
            need(!selected_at(doc, (kMaskLeft + kMaskRight) / 2, kMaskRow), "the stroke's middle is selected");
            need(selected_at(doc, (kMaskLeft + kMaskRight) / 2, kMaskRow - kMaskBand),
                 "beside the stroke is not selected");
            need(is_selection(doc, nullptr), "the painted mask is not the document's selection");
            need(ants > 40,
                 "only " + std::to_string(ants) + " screen pixels changed round the stroke");
            check_say("wand check: the Mask Pen's ants changed " + std::to_string(ants) +
                      " screen pixels round the stroke");
            break;
        }
        case kShapeDrawn:
            // The current layer must exist before its kind can be read.
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserShape,
                 "no shape layer is current");
            break;
        case kShapeWand: {
            need(CToolSelector::CurrentTool() == kMagicWandTool, "another tool is current");
            bool told = false;
            // Questions of other kinds are passed over; one alert with a line holding these words
            // is enough.
            for (const Asked& q : gCheck->answers->asked())
                for (const std::string& line : q.lines)
                    told = told || (q.kind == AskKind::Alert && line.find("magic wand selects") != std::string::npos);
            need(told, "the painter was not told why the wand selected nothing");
            need(gCheck->answers->failures().empty(), "a question was answered wrongly");
            need(!selected_at(doc, 100, 150), "the white canvas is selected");
            need(!is_selection(doc, nullptr), "the document has a selection");
            // The stretch runs from column 60 to 109 on the clicked row, so it takes in the click
            // at (100, 150) itself.
            need(g.marked(doc, 60, 110, 150) == 0, "the screen shows marks on the white canvas");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "wand"); }

// Ties the sentences and the functions together for the shared runner; kStepCount tells it where
// to stop.
const CheckSteps kSteps{"wand", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_wand_check(const std::string& folder) {
    // Static, so the record lives as long as the program and gCheck stays valid at later waits.
    static Check check;
    // Set before check_begin hands over at_wait, which uses gCheck without testing it.
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Tells whether the check was asked for at all, which a false result from wand_check_passed does
// not show.
bool wand_check_started() { return gCheck != nullptr; }
// All steps must be behind it as well, so a run that stopped early is not a pass.
bool wand_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
