/*
 * Drives the Make Mosaic dialog with injected mouse and key input, twice over one document, and
 * checks what its tools, actions and Edit > Undo leave. The outer steps go through run and unseen
 * as check_steps_wait calls for them. While the dialog is open, a repeating timer calls drive,
 * which moves through numbered phases: 0 to 11 for the first opening, 100 to 107 in drive_second
 * for the second. A phase acts, and the next one waits until the effect shows in the document. All
 * findings gather in the Check record behind gCheck, and unseen judges them once the dialog should
 * be closed.
 */
#include "tests/checks/MosaicDialogCheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/mosaic/MosaicDialog.h"
#include "brushes/engine/BrushStateRec.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditArea.h"

namespace {

// The three undo steps after kDialog run backwards through what the first opening did: the reset,
// then the recolouring, then the erasing. Their order follows from the undo order and cannot be
// changed alone.
enum {
    kNew,
    kDialog,
    kUndoReset,
    kUndoColour,
    kUndoErase,
    kOvalTool,
    kOval,
    kAgain,
    kUndoStroke,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Canvas > Make Mosaic showed its dialog; an injected drag laid a row of tiles over the grout, "
    "the erase "
    "tool took a clicked tile away, the colour tool recoloured one and the select tool selected "
    "one, "
    "quitting refused while it was open; its actions rendered the tiles into a mask, switched "
    "point start and "
    "reset the mosaic, and Done closed it",
    "Edit > Undo brought the tiles back",
    "Edit > Undo gave the recoloured tile its colour back",
    "Edit > Undo brought the erased tile back",
    "the oval selection tool is the current tool",
    "a drag made an oval the selection",
    "Canvas > Make Mosaic again: its action pop-up reset the mosaic, turned Respect Edge on, "
    "stroked the oval and filled it, Ctrl+Z took the last ring of the filling back, Rerender "
    "painted a scribbled tile again, the grout swatch asked for its colour, and Done closed it",
    "Edit > Undo took the tiles laid last back",
};
// In picture pixels: the drag goes from (30, 20) to (150, 100), and unseen tests the middle at
// (90, 60).
constexpr short kOvalTop = 20, kOvalLeft = 30, kOvalWidth = 120, kOvalHeight = 80;

constexpr UInt32 kNewColour = 0x00C03020;
// Item numbers in the dialog, used to find where to click; they have to agree with the dialog's
// own item list.
enum : short { kDone = 1, kEraseTool = 7, kColourTool = 8, kSelectTool = 9, kGroutSwatch = 10, kActions = 11 };

// Shared by the outer steps and the timer. phase is the place in the script and fires the timer
// ticks since that phase began. Points named _at are 16.16 picture points, x first.
struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int phase = 0, fires = 0, waited = 0;
    std::string texts, undo;
    bool shown = false, refused_quit = false;
    long laid = 0, after_erase = 0;
    UInt32 grout = 0, tile_shown = 0, grout_shown = 0;
    // Points to a tile in the document's list and is not owned here. It is read again at
    // kUndoColour, after the reset and its undo, so the same tile record has to last until then.
    mosaic_tile* coloured = nullptr;
    UInt32 colour_before = 0, colour_after = 0;
    bool selected = false, mask_made = false, point_start = false, point_start_toggled = false,
         reset = false;
    long masks = 0;
    SInt32 erased_at[2] = {0, 0}, coloured_at[2] = {0, 0};
    // The second opening: what each action left.
    bool second = false, shown2 = false, reset2 = false, edge = false, fill_undone = false,
         rerendered = false;
    long edge_count = 0, after_stroke = 0, after_fill = 0, after_undo = 0, at_done = 0, closed = 0;
    std::string shown_after_stroke, shown_after_fill, grout_prompt;
    int apply_tile_pixels = 0;
    SInt32 scribbled_at[2] = {0, 0};
    UInt32 scribbled_tile = 0;
};
Check* gCheck = nullptr;

void fault(const std::string& why) { check_fail(*gCheck, "mosaic dialog", why); }

// The tiles in list order.
std::vector<mosaic_tile*> tiles(canvas* doc) {
    // The pointers hold for the list as it is now, so the phases fetch them afresh after tiles
    // have come or gone. A missing document or a queue never set up gives an empty result.
    std::vector<mosaic_tile*> out;
    if (!doc || !doc->mosaic_tiles.next) return out;
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next)
        out.push_back(reinterpret_cast<mosaic_tile*>(q));
    return out;
}

void click_tile(canvas* doc, const mosaic_tile* t, SInt32* at) {
    // The 16.16 point is left in at, so a caller can look at the same place later, even once the
    // tile is gone.
    tile_location(t, &at[0], &at[1]);
    check_click(check_global_point(doc, at[0] >> 16, at[1] >> 16));
}

// An item of the action pop-up chosen.
void action(DialogRef d, const char* item) {
    // The answer is set before the click, so it is ready when the click brings up the pop-up.
    gCheck->answers->PickPopUpItem({item});
    check_click(check_dialog_item_centre(d, kActions));
}

// The action pop-up's item text as it shows it now.
std::string action_shown() {
    static const char* const kNames[] = {"",
                                         "Reset Tiles",
                                         "Rerender Tiles",
                                         "Render Tiles into Mask",
                                         "Point Start",
                                         "Respect Edge of Image",
                                         "Stroke Selection",
                                         "Fill Selection"};
    // The names are indexed by the pop-up's item number, so 6 gives "Stroke Selection" and 0 the
    // empty name. A number outside the table gives "?", which matches none of the names unseen
    // compares with.
    const short n = mosaic_action_shown();
    return n >= 0 && n <= 7 ? kNames[n] : "?";
}

// Pixels of the apply tool's button in its picture's tile colour.
int apply_button_pixels(DialogRef d, const ScreenPixels& screen) {
    constexpr short kApplyTool = 6;
    const Rect b = check_dialog_item_box(d, kApplyTool);
    int n = 0;
    // The button's box is cut to the screen's edges, so a dialog partly off the screen gives a
    // lower count and no reading outside the grab.
    for (int v = std::max<int>(b.top, 0); v < std::min<int>(b.bottom, screen.height); ++v)
        for (int h = std::max<int>(b.left, 0); h < std::min<int>(b.right, screen.width); ++h)
            n += check_near(screen.at(h, v) & 0xFFFFFF, 0xBE783C, 24);
    return n;
}

// The picture's colour at a 16.16 point.
UInt32 picture_at(canvas* doc, const SInt32* at) {
    UInt32 v = 0;
    // The row comes before the column here, while the point holds x first; hence at[1] and then
    // at[0].
    RIP_pb_get(doc->pd, short(at[1] >> 16), short(at[0] >> 16), 1, &v);
    return v & 0x00FFFFFFu;
}

void stop();

// The second opening, phases 100 on.
bool drive_second(Check& c, DialogRef d, canvas* doc) {
    // True means the phase has done its work and drive may go on to the next; false leaves the
    // phase as it is, to be tried again at the next look.
    switch (c.phase) {
        // The reset brings up an alert after the pop-up, so both answers are set before the one
        // click that starts it.
        case 100:
            c.shown2 = true;
            c.answers->PickPopUpItem({"Reset Tiles"});
            c.answers->PressButton(AskKind::Alert, 2);
            check_click(check_dialog_item_centre(d, kActions));
            return true;
        case 101:
            if (get_tile_count(doc) != 0) return false;
            c.reset2 = true;
            action(d, "Respect Edge of Image");
            return true;
        // The next action waits for both the switched setting and its four edge tiles. Their count
        // is the base that the stroke has to exceed.
        case 102:
            if (!respect_edge || get_tile_count(doc) != 4) return false;
            c.edge = true;
            c.edge_count = get_tile_count(doc);
            // Grabbed while the dialog is still up, since the apply tool's button can be counted
            // only then.
            if (ScreenPixels screen; GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-edge.png");
                c.apply_tile_pixels = apply_button_pixels(d, screen);
            }
            action(d, "Stroke Selection");
            return true;
        // Tiles arrive over time, so the count has to be above the edge tiles and equal at two
        // looks running. With 4 edge tiles and looks of 20, 31 and 31, the third one passes.
        // after_stroke holds the previous look until then.
        case 103: {
            const long n = get_tile_count(doc);
            const bool still = n > c.edge_count && n == c.after_stroke;
            c.after_stroke = n;
            if (!still) return false;
            c.shown_after_stroke = action_shown();
            action(d, "Fill Selection");
            return true;
        }
        // The same two-look wait, now measured from the count after the stroke. The undo key must
        // not come while the filling is still growing, or the count could not show what was taken
        // back.
        case 104: {
            const long n = get_tile_count(doc);
            const bool still = n > c.after_stroke && n == c.after_fill;
            c.after_fill = n;
            if (!still) return false;
            c.shown_after_fill = action_shown();
            if (ScreenPixels screen; GrabScreen(&screen))
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-fill.png");
            InjectKey(kVK_ANSI_Z, 'z', cmdKey, true);
            InjectKey(kVK_ANSI_Z, 'z', cmdKey, false);
            return true;
        }
        case 105: {
            // The filling is laid ring by ring, each ring a step of its own: the last goes.
            if (!(get_tile_count(doc) < c.after_fill)) return false;
            c.fill_undone = true;
            c.after_undo = get_tile_count(doc);
            // A tile of the stroke painted over by hand, then the whole picture rendered again.
            const std::vector<mosaic_tile*> t = tiles(doc);
            mosaic_tile* tile = t.back();
            tile_location(tile, &c.scribbled_at[0], &c.scribbled_at[1]);
            c.scribbled_tile = tile->colour & 0x00FFFFFFu;
            // Pure green, or 0x0000FFFF if the tile itself is pure green, so that the scribble
            // differs from the tile's colour in either case.
            const UInt32 scribble = 0x0000FF00u | (c.scribbled_tile == 0x0000FF00u ? 0xFFu : 0u);
            // Covers the 3 by 3 pixels around the tile's location, one pixel at a time; the tile's
            // record keeps its colour, so a rerender has something to paint from.
            for (int dy = -1; dy <= 1; ++dy) {
                const short y = short((c.scribbled_at[1] >> 16) + dy);
                for (int dx = -1; dx <= 1; ++dx)
                    RIP_pb_put(doc->pd, y, short((c.scribbled_at[0] >> 16) + dx), 1, &scribble);
            }
            action(d, "Rerender Tiles");
            return true;
        }
        // Waits until the middle of the scribble has changed, which is the sign that the picture
        // was painted again.
        case 106:
            if (picture_at(doc, c.scribbled_at) ==
                (0x0000FF00u | (c.scribbled_tile == 0x0000FF00u ? 0xFFu : 0u)))
                return false;
            c.rerendered = picture_at(doc, c.scribbled_at) != 0x0000FF00u;
            if (ScreenPixels screen; GrabScreen(&screen))
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-rerendered.png");
            // The grout swatch asks for its colour; the picker is cancelled, so the undo steps
            // stay as they were.
            c.answers->Cancel(AskKind::ColorPicker);
            check_click(check_dialog_item_centre(d, kGroutSwatch));
            return true;
        // The request for a colour shows up in the list of questions asked; until a picker is
        // among them the phase repeats. Its title is kept for unseen to compare.
        case 107: {
            const auto& asked = c.answers->asked();
            const auto picker = std::find_if(asked.begin(), asked.end(),
                                             [](const Asked& a) { return a.kind == AskKind::ColorPicker; });
            if (picker == asked.end()) return false;
            c.grout_prompt = picker->title;
            c.at_done = get_tile_count(doc);
            // Done ends the second opening, and stopping the timer right after it keeps drive from
            // being called for a phase past the last.
            check_click(check_dialog_item_centre(d, kDone));
            stop();
            return true;
        }
        default:
            return false;
    }
}

// Can be called again at no cost, as the timer is cleared once removed: drive stops it at the end
// of its script and finish stops it once more.
void stop() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The dialog worked as a painter would; a phase waiting for what the last one did repeats.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = mosaic_dialog();
    canvas* doc = check_document();
    // Ticks that come before the dialog is up, or without a document, do not count towards the
    // limit below.
    if (!d || !doc) return;
    // fires goes back to 0 with each new phase, so the limit is per phase: 1200 ticks of 2/60
    // second, about 40 seconds. Done is clicked on giving up, so that the dialog does not stay
    // open.
    if (++c.fires > 1200) {
        fault("the dialog did not go on at phase " + std::to_string(c.phase));
        check_click(check_dialog_item_centre(d, kDone));
        stop();
        return;
    }
    // Looks at every eighth tick, about 0.27 seconds apart. This gives injected input time to be
    // handled, and spaces the looks that test whether a count has settled.
    if (c.fires % 8) return;
    if (c.second) {
        if (drive_second(c, d, doc)) {
            c.fires = 0;
            ++c.phase;
        }
        return;
    }
    switch (c.phase) {
        case 0: {
            c.shown = true;
            c.texts = check_shown_texts(d);
            // Reads the doing_mosaic flag and does not try to quit. Phase 11 reads it again, so it
            // must be set both at the start and at the end of the first opening.
            c.refused_quit = doing_mosaic;
            c.grout = doc->paper_color & 0x00FFFFFFu;
            const Point a = check_global_point(doc, check_column(doc, 0.1), check_row(doc, 0.5));
            const Point b = check_global_point(doc, check_column(doc, 0.9), check_row(doc, 0.5));
            InjectMouse(kEventMouseMoved, a.h, a.v);
            InjectMouse(kEventMouseDown, a.h, a.v);
            // Forty even moves from a to b: from 100 to 500 across, the first lands on 110 and the
            // last exactly on 500. The products are taken before dividing by 40, which keeps the
            // rounding from adding up.
            for (int i = 1; i <= 40; ++i)
                InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 40),
                            short(a.v + (b.v - a.v) * i / 40));
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case 1: {
            // The row is done when its count holds still between two looks.
            const long n = get_tile_count(doc);
            const bool still = n >= 5 && n == c.laid;
            c.laid = n;
            if (!still) return;
            break;
        }
        // The list has at least five tiles after phase 1, so its middle one exists. The grout is
        // read at 10% of the height, well away from the row at 50%.
        case 2: {
            const std::vector<mosaic_tile*> t = tiles(doc);
            SInt32 at[2];
            tile_location(t[t.size() / 2], &at[0], &at[1]);
            if (ScreenPixels screen; GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-stroke.png");
                c.tile_shown =
                    check_shown_pixel(screen, doc, at[0] >> 16, at[1] >> 16, 0xFF000000u);
                c.grout_shown = check_shown_pixel(screen, doc, check_column(doc, 0.5),
                                                  check_row(doc, 0.1), 0xFF000000u);
            }
            check_click(check_dialog_item_centre(d, kEraseTool));
            break;
        }
        case 3:
            // The second tile, leaving the ends of the row alone. Its place is kept in erased_at,
            // where kUndoErase looks for a tile again.
            click_tile(doc, tiles(doc)[1], c.erased_at);
            break;
        case 4: {
            if (!(get_tile_count(doc) < c.laid)) return;
            c.after_erase = get_tile_count(doc);
            check_click(check_dialog_item_centre(d, kColourTool));
            break;
        }
        case 5: {
            // A colour other than the one the tiles were laid in.
            if (pBSR) pBSR->cur_color = kNewColour;
            const std::vector<mosaic_tile*> t = tiles(doc);
            // The tile and its old colour are noted before the click, since phase 6 recognises the
            // recolouring by the difference.
            c.coloured = t[t.size() / 2];
            c.colour_before = c.coloured->colour;
            click_tile(doc, c.coloured, c.coloured_at);
            break;
        }
        case 6:
            if (!(c.coloured->colour != c.colour_before)) return;
            c.colour_after = c.coloured->colour;
            check_click(check_dialog_item_centre(d, kSelectTool));
            break;
        case 7: {
            SInt32 at[2];
            click_tile(doc, tiles(doc).back(), at);
            break;
        }
        case 8:
            // Bit 0 of flags is what counts as selected here. The last tile is looked at because
            // phase 7 clicked that one.
            if (!(tiles(doc).back()->flags & 1)) return;
            c.selected = true;
            if (ScreenPixels screen; GrabScreen(&screen))
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-tools.png");
            // Counted before the action so that phase 9 can wait for one more; a mask list that
            // was never set up counts as 0.
            c.masks = doc->mask_list.next ? countqueue(&doc->mask_list) : 0;
            action(d, "Render Tiles into Mask");
            break;
        case 9:
            if (!(doc->mask_list.next && countqueue(&doc->mask_list) > c.masks)) return;
            c.mask_made = true;
            // The setting may start either way, so its old value is kept and phase 10 waits for a
            // change, not for a fixed value.
            c.point_start = point_start;
            action(d, "Point Start");
            break;
        case 10:
            if (point_start == c.point_start) return;
            c.point_start_toggled = true;
            // The caution alert's second button resets.
            c.answers->PickPopUpItem({"Reset Tiles"});
            c.answers->PressButton(AskKind::Alert, 2);
            check_click(check_dialog_item_centre(d, kActions));
            break;
        case 11:
            if (get_tile_count(doc) != 0) return;
            c.reset = true;
            c.refused_quit = c.refused_quit && doing_mosaic;
            check_click(check_dialog_item_centre(d, kDone));
            stop();
            break;
        default:
            break;
    }
    // Reached by the phases that break. A phase still waiting has returned before this, so its
    // number stays and its ticks go on adding up.
    c.fires = 0;
    ++c.phase;
}

void pick_edit(const std::string& item) { check_pick(*gCheck, "mosaic dialog", "Edit", item); }

void run(canvas*, int step) {
    switch (step) {
        case kNew:
            check_pick(*gCheck, "mosaic dialog", "File", "New...");
            break;
        case kDialog:
            // Without the menu the step fails here and no timer is started, since drive would have
            // no dialog to work on.
            if (!check_pick_menu_by_input(gCheck->answers, "Canvas", {"Make Mosaic"}))
                return fault("no Canvas menu");
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
            break;
        case kUndoReset:
        case kUndoColour:
        case kUndoErase:
        case kUndoStroke:
            // The item is read when the step begins, because its text changes with each undo.
            gCheck->undo = check_undo_item();
            pick_edit(gCheck->undo);
            break;
        // unseen has no case for this step; whether the tool really took over shows in kOval,
        // where the drag must leave a selection.
        case kOvalTool:
            execute_command("Toolbox|Oval_Selection", CMDParams(0, 0, true));
            break;
        case kOval: {
            canvas* doc = check_document();
            const Point a = check_global_point(doc, kOvalLeft, kOvalTop);
            const Point b = check_global_point(doc, kOvalLeft + kOvalWidth, kOvalTop + kOvalHeight);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kAgain:
            // Set before the dialog opens, because drive reads them at its ticks: second sends it
            // to drive_second, and 100 is the first phase there. The findings of the first opening
            // stay in the record.
            gCheck->second = true;
            gCheck->phase = 100;
            gCheck->fires = 0;
            if (!check_pick_menu_by_input(gCheck->answers, "Canvas", {"Make Mosaic"}))
                return fault("no Canvas menu");
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    Check& c = *gCheck;
    switch (step) {
        case kDialog:
            check_say("  the dialog showed: " + c.texts);
            check_say("  " + std::to_string(c.laid) + " tiles laid; a tile shows #" +
                      check_hex(c.tile_shown) + ", the grout #" + check_hex(c.grout_shown) +
                      " (grout colour #" + check_hex(c.grout) + ")");
            check_say("  erased: " + std::to_string(c.laid) + " to " +
                      std::to_string(c.after_erase) + " tiles; recoloured #" +
                      check_hex(c.colour_before) + " to #" + check_hex(c.colour_after) +
                      (c.selected ? "; a tile selected" : "; none selected"));
            need(c.shown, "the dialog");
            need(c.texts.find("Done") != std::string::npos, "its Done button");
            need(c.laid >= 5, "a row of tiles");
            need(c.grout_shown == c.grout, "the grout beside the row");
            need(c.tile_shown != c.grout, "a tile in its colour");
            // Exactly one tile may go; with 21 laid, 20 have to be left. Fewer would mean that the
            // erase tool took neighbours too.
            need(c.after_erase == c.laid - 1, "one tile erased");
            need(c.colour_after != c.colour_before, "the tile recoloured");
            need(c.selected, "the tile selected");
            check_say(std::string("  actions: ") + (c.mask_made ? "a mask made" : "no mask") +
                      ", point start " + (c.point_start_toggled ? "switched" : "kept") + ", " +
                      (c.reset ? "reset" : "not reset"));
            need(c.mask_made, "the tiles rendered into a mask");
            need(c.point_start_toggled, "point start switched");
            need(c.reset, "the mosaic reset");
            need(c.refused_quit, "quitting refused while open");
            // Reached after Done was clicked, so both the flag and the dialog itself must be gone.
            need(!doing_mosaic && !mosaic_dialog(), "the dialog closed");
            break;
        case kUndoReset:
            check_say("  \"" + c.undo + "\": " + std::to_string(get_tile_count(doc)) + " tiles");
            // The count before the reset, so the erased tile is still missing here; kUndoErase
            // then expects the full row, for example 20 and afterwards 21.
            need(get_tile_count(doc) == c.after_erase, "the tiles back");
            break;
        case kUndoColour:
            check_say("  \"" + c.undo + "\": the tile shows #" +
                      check_hex(c.coloured ? c.coloured->colour : 0));
            need(c.coloured && c.coloured->colour == c.colour_before, "the tile's colour back");
            break;
        case kUndoErase:
            check_say("  \"" + c.undo + "\": " + std::to_string(get_tile_count(doc)) + " tiles");
            need(get_tile_count(doc) == c.laid, "the erased tile back");
            // The right count alone could come from a tile elsewhere, so the place where the tile
            // was erased is tried as well.
            need(pick_tile(doc, c.erased_at[0], c.erased_at[1]) != nullptr,
                 "a tile where it was erased");
            break;
        case kOval:
            need(check_selected_at(doc, kOvalLeft + kOvalWidth / 2, kOvalTop + kOvalHeight / 2),
                 "the oval's middle is not selected");
            break;
        case kAgain:
            check_say("  the tool buttons show their pictures: " +
                      std::to_string(c.apply_tile_pixels) + " pixels of the apply tool's tiles");
            check_say("  again: reset to 0 tiles, Respect Edge " + std::to_string(c.edge_count) +
                      " edge tiles, the stroke " + std::to_string(c.after_stroke) +
                      ", the filling " + std::to_string(c.after_fill) + ", Ctrl+Z back to " +
                      std::to_string(c.fill_undone ? c.after_undo : -1) + "; the pop-up showed \"" +
                      c.shown_after_stroke + "\" then \"" + c.shown_after_fill + "\"");
            // Taken after the dialog has closed, as the base for kUndoStroke, which must then find
            // fewer tiles.
            c.closed = get_tile_count(doc);
            check_say("  Done left " + std::to_string(c.closed) + " tiles");
            check_say(std::string("  Rerender ") +
                      (c.rerendered ? "painted the scribbled tile again" : "left the scribble"));
            need(c.shown2, "the dialog the second time");
            need(c.reset2, "the mosaic reset");
            need(c.edge && c.edge_count == 4, "the four edge tiles");
            need(c.after_stroke > c.edge_count, "tiles along the oval");
            need(c.after_fill > c.after_stroke, "tiles filling the oval");
            // One undo may take back tiles of the filling, but the count must not fall below what
            // the stroke left.
            need(c.fill_undone && c.after_undo >= c.after_stroke,
                 "Ctrl+Z took tiles of the filling back");
            check_say("  the grout swatch's colour picker asked \"" + c.grout_prompt + "\"");
            need(c.rerendered, "Rerender painted the tile again");
            need(c.grout_prompt == "Choose the grout color:", "the grout swatch's own prompt");
            need(c.shown_after_stroke == "Stroke Selection" &&
                     c.shown_after_fill == "Fill Selection",
                 "the pop-up shows the action chosen");
            need(c.apply_tile_pixels > 20, "the apply tool's picture");
            need(!doing_mosaic && !mosaic_dialog(), "the dialog closed");
            break;
        case kUndoStroke:
            check_say("  \"" + c.undo + "\": " + std::to_string(get_tile_count(doc)) + " tiles");
            need(get_tile_count(doc) < c.closed, "tiles taken back");
            break;
        default:
            break;
    }
    return out;
}

void finish() {
    // The timer is stopped first, so drive is not called once the check has been wrapped up, even
    // if its script did not reach the end.
    stop();
    check_finish(*gCheck, "mosaic dialog");
}

// The last entry answers whether the mosaic dialog is up at the moment of asking.
const CheckSteps kSteps{
    "mosaic-dialog", kSaid,  kStepCount, run,
    unseen,          finish, -1,         [] { return mosaic_dialog() != nullptr; }};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mosaic_dialog_check(const std::string& folder) {
    // Static, since both at_wait and the timer reach it through gCheck long after this call has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Passing takes both the passed mark and a step count at the end; before a start gCheck is null
// and the answer is false.
bool mosaic_dialog_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
