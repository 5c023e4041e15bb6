/*
 * Works through a scripted list of steps on one document, laying, saving, reopening, painting,
 * recolouring, undoing and replaying mosaic tiles, and judges each step by screen pixels, tile
 * lists and menu texts. start_mosaic_check hands at_wait to check_begin, and at_wait passes the
 * step table to check_steps_wait. That table pairs run, which performs a step, with unseen, which
 * looks at the result. The two share one Check record through gCheck, where a step leaves the
 * texts, counts and points that later steps compare with. The steps depend on their order, since
 * each works on the document as the earlier ones left it.
 */
#include "tests/checks/MosaicCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "brushes/engine/BrushStateRec.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/mosaic/MosaicColour.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Each number selects the same step in kSaid, run and unseen, so a new step needs its place in all
// of them. kStepCount has to stay last: it sizes kSaid and is the step number that
// mosaic_check_passed expects.
enum { kNew, kTiles, kSave, kClose, kReopen, kPaint, kRecolour, kUndo, kRedo, kMask, kNewGroutLine, kLay, kLayUndo, kLayPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "three mosaic tiles went into the document",
    "File > Save As saved the document with its tiles",
    "File > Close closed it",
    "File > Open brought the tiles back",
    "the tiles were painted over the grout",
    "a seed search selected the red tile and it took the current colour",
    "Edit > Undo gave the tile its colour back",
    "Edit > Redo coloured it again",
    "the tiles went into a new channel",
    "the played \"grout_color_change\" line gave the grout its new colour",
    "a path across the document laid a row of tiles, recorded as one \"lay_tiles\"",
    "Edit > Undo took the row away",
    "the recorded \"lay_tiles\" played the row back",
};

// Picture points inside each tile, and one in the grout.
constexpr int kInside[3][2] = {{40, 35}, {100, 45}, {155, 60}};
// Clear of all three tiles: at y 100 it lies below the first (down to 50), the second (down to 70)
// and the third (down to 80).
constexpr int kGrout[2] = {70, 100};
constexpr UInt32 kGroutColour = 0x00303030, kNewColour = 0x00E0C020;

// What one step leaves for another: laid is the text of the tiles before saving, undo and redo are
// menu items read while they were on offer, and lines are the recorded lay_tiles tokens. The
// recording is kept here because kLay makes it and kLayPlay plays it.
struct Check : CheckProgress {
    std::string saved, laid, undo, redo;
    CheckRecording recording;
    std::vector<std::string> lines;
    long before = 0;        // tiles before the row
    int row_at[2] = {0, 0};  // a picture point inside the row's middle tile
    UInt32 row_colour = 0;
};
// Blue 160 is 0xA0, the colour that the line played in kNewGroutLine sets; the two have to change
// together.
constexpr UInt32 kNewGrout = 0x000000A0;
bool is_lay_tiles(short token) { return token == kMosaicLaidToken; }
Check* gCheck = nullptr;

void pick(const std::string& item) { check_pick(*gCheck, "mosaic", "File", item); }
void pick_edit(const std::string& item) { check_pick(*gCheck, "mosaic", "Edit", item); }

// A tile of whole-pixel points; its outset the points widened by a pixel.
bool lay(canvas* doc, std::vector<std::pair<int, int>> pts, UInt32 colour, const SInt32 values[kMosaicValueCount]) {
    // Builds the tile straight in the document's records, without any tool. The result is false
    // when the tile or one of its two boundaries could not be allocated.
    mosaic_tile* t = alloc_mosaic_tile();
    if (!t) return false;
    t->colour = colour;
    t->attributes = SInt16(assign_mosaic_attributes_index(doc, values));
    t->outline = alloc_tile_boundary(short(pts.size()));
    if (t->outline) {
        // The points are 16.16 fixed point, so pixel 20 is stored as 20 << 16. The slot after the
        // last given point repeats the first one, which closes the outline.
        for (size_t k = 0; k < pts.size(); ++k) tb_points(t->outline)[k] = {pts[k].first << 16, pts[k].second << 16};
        tb_points(t->outline)[pts.size()] = tb_points(t->outline)[0];
        tile_boundary_bounds(t->outline);
        // 1 << 16 is one pixel in 16.16. The outset is made from the finished outline, so the
        // closing point and the bounds come first.
        t->outset = widen_tile_boundary(t->outline, 1 << 16);
        if (t->outset) tile_boundary_bounds(t->outset);
    }
    // Inserting after the queue's previous link puts the tile at the end, so the list keeps the
    // order of the calls, which describe relies on. A tile lacking a boundary is linked too, and
    // describe prints that boundary as none.
    insqueue(doc->mosaic_tiles.previous, &t->link);
    return t->outline && t->outset;
}

// The tiles as text: colour, settings index and first setting, outline and outset points.
std::string describe(canvas* doc) {
    // A null next means the queue was never set up; an empty one points back at its own head and
    // gives "0 tiles:".
    if (!doc || !doc->mosaic_tiles.next) return "none";
    std::string out = std::to_string(get_tile_count(doc)) + " tiles:";
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next) {
        // The queue links are read as whole tiles, which holds only while link is the first member
        // of mosaic_tile.
        const auto* t = reinterpret_cast<const mosaic_tile*>(q);
        char line[96];
        const mosaic_attributes* a = get_mosaic_attributes(t->attributes);
        // The first setting is printed in whole pixels, so 10 << 16 reads as width 10; -1 stands
        // for a settings index without a record.
        std::snprintf(line, sizeof line, " #%06X settings %d (width %d)", unsigned(t->colour), t->attributes,
                      a ? int(a->values[0] >> 16) : -1);
        out += line;
        for (const tile_boundary* o : {t->outline, t->outset}) {
            out += o ? " [" + std::to_string(o->count) : std::string(" [none");
            for (long k = 0; o && k < o->count; ++k)
                out += " " + std::to_string(tb_points(o)[k].x >> 16) + "," + std::to_string(tb_points(o)[k].y >> 16);
            out += "]";
        }
        out += ";";
    }
    return out;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("New..."); break;
        // The first and third tiles use the same settings and the second its own, so three tiles
        // should give two attribute records, as unseen expects.
        case kTiles: {
            const SInt32 fine[kMosaicValueCount] = {10 << 16, 8 << 16, 0x8000, 2 << 16, 0x4000, 0x1000, 0x1000, 0x5000};
            const SInt32 broad[kMosaicValueCount] = {24 << 16, 16 << 16, 0x8000, 3 << 16, 0x4000, 0x1000, 0x1000, 0x5000};
            bool ok = lay(doc, {{20, 20}, {60, 20}, {60, 50}, {20, 50}}, 0x00C03020, fine);
            // lay stands before && so that this tile is still laid when an earlier one failed,
            // while ok keeps the failure.
            ok = lay(doc, {{80, 30}, {120, 30}, {100, 70}}, 0x002060C0, broad) && ok;
            ok = lay(doc, {{140, 40}, {170, 40}, {180, 60}, {170, 80}, {140, 80}, {130, 60}}, 0x0040A040, fine) && ok;
            if (!ok) check_fail(*gCheck, "mosaic", "no memory for the tiles");
            // The tiles were linked without a command, so the document's changed flag is set by
            // hand. The description is taken now because kReopen compares the reopened tiles with
            // it, character by character.
            doc->changed = true;
            gCheck->laid = describe(doc);
            break;
        }
        case kSave:
            gCheck->saved = gCheck->folder + "/tiled.rif";
            // A file left by an earlier run would satisfy the fopen in unseen even if nothing had
            // been saved.
            std::remove(gCheck->saved.c_str());
            pick("Save As...");
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("Close"); break;
        case kReopen:
            pick("Open...");
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        case kPaint:
            // As the Mosaic dialog starts a mosaic on a document that has tiles and re-renders.
            doc->paper_color = kGroutColour;
            if (!init_mosaic(doc)) check_fail(*gCheck, "mosaic", "the mosaic could not start");
            rerender_mosaic(doc);
            break;
        // The colour set holds the red tile's colour and the search starts inside that tile, so
        // color_all_tiles should reach it alone. The Undo item is read here, right after the
        // change, for kUndo to pick.
        case kRecolour: {
            if (!pBSR) return check_fail(*gCheck, "mosaic", "no current colour");
            pBSR->cur_color = kNewColour;
            start_color_set(0x00C03020);
            tile_seed_search_at(doc, kInside[0][0] << 16, kInside[0][1] << 16);
            color_all_tiles(doc);
            gCheck->undo = check_undo_item();
            break;
        }
        case kUndo:
            pick_edit(gCheck->undo);
            break;
        case kRedo:
            gCheck->redo = check_redo_item();
            pick_edit(gCheck->redo);
            break;
        case kMask: render_tiles_into_friskets(doc); break;
        case kNewGroutLine:
            if (!check_play_line(gCheck->folder, "grout_color_change red 0 green 0 blue 160"))
                check_fail(*gCheck, "mosaic", "the grout_color_change line did not play");
            break;
        // The recording has to be running before the first point and end after the stroke, so that
        // the lay_tiles token falls inside it. The path runs at 85% of the height from 10% to 90%
        // of the width, a point every 3 pixels.
        case kLay: {
            // As the Mosaic dialog's apply tool lays a stroke: the path's points one by one.
            gCheck->before = get_tile_count(doc);
            if (!check_start_recording(gCheck->recording, gCheck->folder))
                return check_fail(*gCheck, "mosaic", "the recording could not start");
            const int y = check_row(doc, 0.85), x0 = check_column(doc, 0.1), x1 = check_column(doc, 0.9);
            mosaic_first_point(x0 << 16, y << 16, 0x10000);
            for (int x = x0 + 3; x <= x1; x += 3) mosaic_next_point(doc, x << 16, y << 16, 0x10000);
            mosaic_stroke_end(doc);
            check_end_recording(gCheck->recording, false);
            gCheck->lines = check_recorded_lines(gCheck->recording, is_lay_tiles);
            const long laid = get_tile_count(doc) - gCheck->before;
            long k = 0;
            // Finds the middle tile of the new row, counting on new tiles being at the end of the
            // list: with 3 tiles before and 21 laid, that is index 3 + 10 = 13. If nothing was
            // laid, no index matches and row_at stays at 0, 0.
            for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next, ++k)
                if (k == gCheck->before + laid / 2) {
                    const auto* t = reinterpret_cast<const mosaic_tile*>(q);
                    SInt32 x = 0, yy = 0;
                    tile_location(t, &x, &yy);
                    gCheck->row_at[0] = x >> 16;
                    gCheck->row_at[1] = yy >> 16;
                    gCheck->row_colour = t->colour & 0x00FFFFFFu;
                }
            gCheck->undo = check_undo_item();
            break;
        }
        case kLayUndo: pick_edit(gCheck->undo); break;
        // Plays back just the recorded tokens that is_lay_tiles accepts. row_at and row_colour
        // still hold what kLay found, so unseen looks for the row in the same place and colour.
        case kLayPlay:
            check_play_recording(gCheck->recording, is_lay_tiles, [](short, bool played) {
                if (!played) check_fail(*gCheck, "mosaic", "the recorded lay_tiles did not play");
            });
            check_end_recording(gCheck->recording, true);
            break;
        default: break;
    }
}

// The tile colours as the grab shows them, grout last.
std::string shown(const ScreenPixels& screen, canvas* doc) {
    // Gives one line such as "#C03020 #2060C0 #40A040 grout #303030", so a single string
    // comparison covers the three tiles and the grout.
    std::string out;
    auto at = [&](int x, int y) { return "#" + check_hex(check_shown_pixel(screen, doc, x, y, 0xFF000000u)); };
    for (const auto& p : kInside) out += at(p[0], p[1]) + " ";
    return out + "grout " + at(kGrout[0], kGrout[1]);
}

// Judges a step from one grab, so all its pixels come from the same moment. Each expectation goes
// through need into out, which is the result; a failed one does not stop the rest from being
// examined.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kTiles:
            check_say("  the document's mosaic: " + gCheck->laid);
            need(doc && get_tile_count(doc) == 3, "three tiles");
            need(doc && countqueue(&doc->mosaic_attributes) == 2, "two attribute records");
            break;
        case kSave: {
            std::FILE* f = std::fopen(gCheck->saved.c_str(), "rb");
            need(f != nullptr, "the saved file");
            if (f) std::fclose(f);
            break;
        }
        case kClose: need(check_document() == nullptr, "the document closed"); break;
        // Equal texts mean the same number and order of tiles, and the same colours, settings
        // indexes, widths and whole-pixel points.
        case kReopen: {
            const std::string back = describe(doc);
            check_say("  the reopened document's mosaic: " + back);
            need(back == gCheck->laid, "the same tiles, settings and outlines");
            need(doc && doc->xd.valid(), "the coverage plane made for the tiles");
            break;
        }
        case kPaint: {
            const std::string seen = shown(screen, doc);
            check_say("  shown: " + seen);
            need(seen == "#C03020 #2060C0 #40A040 grout #303030", "the tiles in their colours over the grout");
            break;
        }
        case kRecolour: {
            const std::string seen = shown(screen, doc);
            check_say("  shown: " + seen + "; the Edit menu offers \"" + gCheck->undo + "\"");
            need(seen == "#E0C020 #2060C0 #40A040 grout #303030", "only the red tile in the current colour");
            need(gCheck->undo.rfind("Undo", 0) == 0, "an Undo item");
            break;
        }
        case kUndo:
        case kRedo: {
            const std::string seen = shown(screen, doc);
            check_say("  shown: " + seen);
            // The two steps differ in the first tile alone: undo brings back the laid red, redo
            // the current colour that kRecolour gave it.
            const char* first = step == kUndo ? "#C03020" : "#E0C020";
            need(seen == std::string(first) + " #2060C0 #40A040 grout #303030", "the first tile's colour");
            break;
        }
        case kMask: {
            // The list head's previous link is its last entry, where the new channel is expected.
            mask_entry* e = doc && doc->mask_list.next ? reinterpret_cast<mask_entry*>(doc->mask_list.previous) : nullptr;
            const std::string name = e ? std::string(e->name) : "none";
            check_say("  the new channel \"" + name + "\": " + std::to_string(check_channel_value(kInside[0][0], kInside[0][1])) +
                      " in a tile, " + std::to_string(check_channel_value(kGrout[0], kGrout[1])) + " in the grout");
            need(name == "Mosaic Mask", "the channel named Mosaic Mask");
            for (const auto& p : kInside) need(check_channel_value(p[0], p[1]) == 255, "every tile in the channel");
            need(check_channel_value(kGrout[0], kGrout[1]) == 0, "no grout in the channel");
            break;
        }
        case kNewGroutLine: {
            const std::string seen = shown(screen, doc);
            check_say("  shown: " + seen + "; the grout colour " + check_hex(doc ? doc->paper_color & 0x00FFFFFFu : 0));
            // The first tile is still #E0C020 because kRedo coloured it again; the other two tiles
            // keep the colours they were laid in.
            need(seen == "#E0C020 #2060C0 #40A040 grout #0000A0", "the tiles over the new grout");
            break;
        }
        case kLay:
        case kLayPlay: {
            // Counted against the tiles before the row in both steps, so the playback has to bring
            // a row of its own after kLayUndo removed the first.
            const long laid = doc ? get_tile_count(doc) - gCheck->before : 0;
            const UInt32 at = check_shown_pixel(screen, doc, gCheck->row_at[0], gCheck->row_at[1], 0xFF000000u);
            check_say("  " + std::to_string(laid) + " tiles laid; the middle one shows #" + check_hex(at));
            if (step == kLay) {
                for (const std::string& line : gCheck->lines) check_say("  recorded: " + line.substr(0, line.find('\n')));
                need(gCheck->lines.size() == 1, "one lay_tiles token");
                // The token must begin with the count found in the document: for 21 tiles,
                // "lay_tiles tiles 21 length ".
                need(gCheck->lines.size() == 1 && gCheck->lines[0].rfind("lay_tiles tiles " + std::to_string(laid) + " length ", 0) == 0,
                     "the token holding the row's tiles");
                need(gCheck->undo.rfind("Undo", 0) == 0, "an Undo item");
            }
            need(laid >= 10, "a row of tiles");
            need(at == gCheck->row_colour, "the middle tile shown in its colour");
            break;
        }
        case kLayUndo: {
            const UInt32 at = check_shown_pixel(screen, doc, gCheck->row_at[0], gCheck->row_at[1], 0xFF000000u);
            check_say("  " + std::to_string(doc ? get_tile_count(doc) : 0) + " tiles; the row's place shows #" + check_hex(at));
            need(doc && get_tile_count(doc) == gCheck->before, "the tiles before the row");
            // The grout is the blue from kNewGroutLine by now, no longer kGroutColour.
            need(at == kNewGrout, "the grout where the row was");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "mosaic"); }

const CheckSteps kSteps{"mosaic", kSaid, kStepCount, run, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mosaic_check(const std::string& folder) {
    // Static because at_wait goes on using the record through gCheck after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start, after a failure, and while steps are still to come.
bool mosaic_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
