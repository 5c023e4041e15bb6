#include "tests/checks/MosaicDialogCheck.h"

#include <string>
#include <vector>

#include "app/mosaic/MosaicDialog.h"
#include "brushes/engine/BrushStateRec.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "platform/events/CarbonEvents.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditArea.h"

namespace {

enum { kNew, kDialog, kUndoReset, kUndoColour, kUndoErase, kStepCount };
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
};

constexpr UInt32 kNewColour = 0x00C03020;
enum : short { kDone = 1, kEraseTool = 7, kColourTool = 8, kSelectTool = 9, kActions = 11 };

struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int phase = 0, fires = 0, waited = 0;
    std::string texts, undo;
    bool shown = false, refused_quit = false;
    long laid = 0, after_erase = 0;
    UInt32 grout = 0, tile_shown = 0, grout_shown = 0;
    mosaic_tile* coloured = nullptr;
    UInt32 colour_before = 0, colour_after = 0;
    bool selected = false, mask_made = false, point_start = false, point_start_toggled = false,
         reset = false;
    long masks = 0;
    SInt32 erased_at[2] = {0, 0}, coloured_at[2] = {0, 0};
};
Check* gCheck = nullptr;

void fault(const std::string& why) { check_fail(*gCheck, "mosaic dialog", why); }

// The tiles in list order.
std::vector<mosaic_tile*> tiles(canvas* doc) {
    std::vector<mosaic_tile*> out;
    if (!doc || !doc->mosaic_tiles.next) return out;
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next)
        out.push_back(reinterpret_cast<mosaic_tile*>(q));
    return out;
}

void click_tile(canvas* doc, const mosaic_tile* t, SInt32* at) {
    tile_location(t, &at[0], &at[1]);
    check_click(check_global_point(doc, at[0] >> 16, at[1] >> 16));
}

// An item of the action pop-up chosen.
void action(DialogRef d, const char* item) {
    gCheck->answers->PickPopUpItem({item});
    check_click(check_dialog_item_centre(d, kActions));
}

void stop() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The dialog worked as a painter would; a phase waiting for what the last one did repeats.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = mosaic_dialog();
    canvas* doc = check_document();
    if (!d || !doc) return;
    if (++c.fires > 1200) {
        fault("the dialog did not go on at phase " + std::to_string(c.phase));
        check_click(check_dialog_item_centre(d, kDone));
        stop();
        return;
    }
    if (c.fires % 8) return;
    switch (c.phase) {
        case 0: {
            c.shown = true;
            c.texts = check_shown_texts(d);
            c.refused_quit = doing_mosaic;
            c.grout = doc->paper_color & 0x00FFFFFFu;
            const Point a = check_global_point(doc, check_column(doc, 0.1), check_row(doc, 0.5));
            const Point b = check_global_point(doc, check_column(doc, 0.9), check_row(doc, 0.5));
            InjectMouse(kEventMouseMoved, a.h, a.v);
            InjectMouse(kEventMouseDown, a.h, a.v);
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
            if (!(tiles(doc).back()->flags & 1)) return;
            c.selected = true;
            if (ScreenPixels screen; GrabScreen(&screen))
                WritePixelsPNG(screen, c.folder + "/mosaic-dialog-tools.png");
            c.masks = doc->mask_list.next ? countqueue(&doc->mask_list) : 0;
            action(d, "Render Tiles into Mask");
            break;
        case 9:
            if (!(doc->mask_list.next && countqueue(&doc->mask_list) > c.masks)) return;
            c.mask_made = true;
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
            if (!check_pick_menu_by_input(gCheck->answers, "Canvas", {"Make Mosaic"}))
                return fault("no Canvas menu");
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
            break;
        case kUndoReset:
        case kUndoColour:
        case kUndoErase:
            gCheck->undo = check_undo_item();
            pick_edit(gCheck->undo);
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
            need(!doing_mosaic && !mosaic_dialog(), "the dialog closed");
            break;
        case kUndoReset:
            check_say("  \"" + c.undo + "\": " + std::to_string(get_tile_count(doc)) + " tiles");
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
            need(pick_tile(doc, c.erased_at[0], c.erased_at[1]) != nullptr,
                 "a tile where it was erased");
            break;
        default:
            break;
    }
    return out;
}

void finish() {
    stop();
    check_finish(*gCheck, "mosaic dialog");
}

const CheckSteps kSteps{
    "mosaic-dialog", kSaid,  kStepCount, run,
    unseen,          finish, -1,         [] { return mosaic_dialog() != nullptr; }};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mosaic_dialog_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool mosaic_dialog_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
