/*
 * Plays a fixed list of steps that test three-point cloning, joined straight lines, Quick Clone,
 * Delete and the replay of a recording. At event waits check_steps_wait is given run, which
 * injects clicks, keys and commands, and unseen, which compares pixels, screen grabs and the
 * tools' state with values worked out from the constants below. A recording started before the
 * points are placed runs until the last step, which plays its strokes into the third document. The
 * steps share documents, points and saved pixels through gCheck and depend on their order.
 */
#include "tests/checks/CloneCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "app/files/FileCommands.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/CloneMapping.h"
#include "app/contents/ContentsManager.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/menus/WindowMenu.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "scripts/sessions/HeaderTokens.h"
#include "tools/brush/ClonePointEditing.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/clone/ClonePoints.h"
#include "tools/commands/CloneCommands.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/document/EditCommands.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// The size is offered to the first New dialog and also scales source_colour, so the ramps span the
// picture exactly. The points and the stroke below lie inside it.
constexpr short kWidth = 300, kHeight = 200;
// Three source points in the first document and their destinations in the second: a
// destination (x, y) takes the source pixel (2y - 50, 250 - x), turned a quarter and
// stretched.
constexpr Point kSource[3] = {{50, 50}, {50, 250}, {150, 50}};
// A Point lists v before h, so {50, 200} is x = 200, y = 50. The map above takes it to (2 * 50 -
// 50, 250 - 200) = (50, 50), the first source point; the others give (250, 50) and (50, 150) in
// the same way.
constexpr Point kDestination[3] = {{50, 200}, {150, 200}, {50, 100}};
// On row 100 the map gives source column 2 * 100 - 50 = 150 throughout, while x from 110 to 190
// runs from source row 140 up to row 60.
constexpr int kStrokeRow = 100, kStrokeLeft = 110, kStrokeRight = 190;
// Corners of a zigzag, v first: (30, 125), (100, 155), (170, 125) and (240, 155) as x, y. The
// middles of its segments are (65, 140), (135, 140) and (205, 140), clear of the cloned stroke on
// row 100.
constexpr Point kSegments[4] = {{125, 30}, {155, 100}, {125, 170}, {155, 240}};
// Top, left, bottom, right. It covers x 20 to 139 and y 60 to 129, so it cuts through the cloned
// stroke: there is paint inside to lose and bring back, and paint outside that must stay.
constexpr Rect kDeleted{60, 20, 130, 140};

// The values index kSaid as well, so both lists have to change together. kStepCount closes the
// list and marks a finished run.
enum {
    kNew, kSourcePicture, kSecondNew, kCloner, kSourcePoints, kDestinationPoints, kCloneStroke,
    kSourceMarkers, kDestinationMarkers, kStraightTool, kStraight, kUndoSegment, kRedoSegment, kEnter, kQuickClone,
    kSelect, kDelete, kUndo, kReplay, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document holds a picture to clone from",
    "File > New made a second document",
    "the cloning brush clones with three points and a recording runs",
    "three Option clicks placed the source points in the first document",
    "three Shift + Option clicks placed the destination points in the second",
    "a cloning stroke painted the turned source and the cross followed in the source window",
    "Option held over the document shows the numbered source markers",
    "Shift + Option held shows the numbered destination markers",
    "the brush paints straight lines",
    "four clicks painted three joined segments",
    "Edit > Undo took the last segment away and the sequence goes on from the point before it",
    "Edit > Redo painted the segment again and the sequence goes on from its end",
    "Enter ended the straight-line sequence",
    "Quick Clone opened a new document with tracing paper",
    "a rectangle selection was dragged in the second document",
    "Delete filled the selection with the paper colour",
    "Undo brought the pixels back",
    "the recording replayed the clone points and the segments into the clone",
};

// The documents are borrowed pointers, noted at the step where each is the current one, because
// later steps switch between windows and can no longer rely on the doc they are given.
struct Check : CheckProgress {
    CheckRecording recording;
    canvas *source = nullptr, *destination = nullptr, *clone = nullptr;
    // The clone map's points as they stood after the clicks, kept for comparison with those the
    // replay sets. Three points fill the first six values as coordinate pairs.
    double src[8] = {}, dest[8] = {};
    std::vector<UInt32> before_delete;
    // failed counts tokens that would not play. destinations counts the destination-point tokens,
    // so the points can be copied at the third.
    int played = 0, failed = 0, destinations = 0;
    double replayed_src[8] = {}, replayed_dest[8] = {};
    // What showed while the keys were held.
    ScreenPixels held;
    bool held_grabbed = false;
};
Check* gCheck = nullptr;

// Notes the failure and lets the run go on, so one fault does not hide the results of later steps.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("clone check: " + why);
}
void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}
void command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

// Picks a brush by its names in the default library, whatever library was in use. If it is not
// there, the failure message lists the categories and variants that are, so a renamed brush can be
// found from the log.
void go_to_variant(const std::string& category, const std::string& variant) {
    Str255 c, v;
    // Pascal strings: the length goes in byte 0 and the characters follow without an ending zero.
    // The names passed must not exceed 255 characters.
    c[0] = UInt8(category.size());
    std::memcpy(c + 1, category.data(), category.size());
    v[0] = UInt8(variant.size());
    std::memcpy(v + 1, variant.data(), variant.size());
    {
        Str255 name;
        const std::string library = ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary);
        name[0] = UInt8(library.size());
        std::memcpy(name + 1, library.data(), library.size());
        select_library(name, true);
    }
    if (goto_brush_by_key(c, v)) return;
    std::string keys;
    // The selector is asked for only when one exists. Without it the message names just the
    // missing variant.
    if (CBrushCategorySelector::valid()) {
        CBrushCategorySelector* cs = CBrushCategorySelector::getInstance();
        for (short i = 0; i < cs->GetCount(); ++i) {
            Str255 k;
            if (cs->GetKey(i, k)) keys += " [" + std::string(reinterpret_cast<char*>(k + 1), k[0]) + "]";
        }
        CVariantSelector* vs = CVariantSelector::getInstance();
        keys += " variants";
        for (short i = 0; i < vs->GetCount(); ++i) {
            Str255 k;
            if (vs->GetKey(i, k)) keys += " [" + std::string(reinterpret_cast<char*>(k + 1), k[0]) + "]";
        }
    }
    fail("no variant \"" + variant + "\"" + keys);
}

// Red tells the column and green the row, so a cloned pixel shows where it came from. At (150,
// 100) the divisions give 127 and 128, hence 0xFF7F8040.
UInt32 source_colour(int x, int y) {
    return 0xFF000000u | UInt32((x * 255 / (kWidth - 1)) & 0xFF) << 16 | UInt32((y * 255 / (kHeight - 1)) & 0xFF) << 8 | 0x40;
}

void paint_source(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) row[size_t(x)] = source_colour(x, y);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Both events carry the modifiers, because the tools tell source from destination points by them.
// The click is only queued here and is read by the program's event handling afterwards.
void click(canvas* doc, Point p, UInt32 modifiers) {
    const Point g = check_global_point(doc, p.h, p.v);
    InjectMouse(kEventMouseDown, g.h, g.v, modifiers);
    InjectMouse(kEventMouseUp, g.h, g.v, modifiers);
}

void drag(canvas* doc, int x0, int x1, int y) {
    // Joined mouse moves would leave the stroke with too few points, so joining is off until
    // unseen turns it on again. From 110 to 190 the eight moves are 10 pixels apart.
    SetMouseCoalescingEnabled(false);
    Point g = check_global_point(doc, x0, y);
    InjectMouse(kEventMouseDown, g.h, g.v);
    for (int i = 1; i <= 8; ++i) {
        g = check_global_point(doc, x0 + (x1 - x0) * i / 8, y);
        InjectMouse(kEventMouseDragged, g.h, g.v);
    }
    InjectMouse(kEventMouseUp, g.h, g.v);
}

void rectangle(canvas* doc, const Rect& r) {
    Point g = check_global_point(doc, r.left, r.top);
    InjectMouse(kEventMouseDown, g.h, g.v);
    // One move halfway and one at the corner are enough: a rectangle depends on where the drag
    // begins and ends, not on its path.
    g = check_global_point(doc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InjectMouse(kEventMouseDragged, g.h, g.v);
    g = check_global_point(doc, r.right, r.bottom);
    InjectMouse(kEventMouseDragged, g.h, g.v);
    InjectMouse(kEventMouseUp, g.h, g.v);
}

void hover(canvas* doc, Point p, UInt32 modifiers) {
    const Point g = check_global_point(doc, p.h, p.v);
    // The keys are pressed here and not let go, so they stay down until the straight-line step
    // releases them. Two moves one pixel apart follow, so that the second is a real change of
    // place.
    InjectModifierKeys(0, modifiers);
    InjectMouse(kEventMouseMoved, g.h, g.v, modifiers);
    InjectMouse(kEventMouseMoved, short(g.h + 1), g.v, modifiers);
}

// Compares colours without the top byte. Paint in exactly the paper's colour counts as none, so
// the strokes tested must differ from it.
bool painted(canvas* doc, int x, int y) {
    return (check_canvas_pixel(doc, x, y) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
}

// The right and bottom edges are left out. Two results can be compared only if they were taken
// with the same rectangle.
std::vector<UInt32> pixels_of(canvas* doc, const Rect& r) {
    std::vector<UInt32> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(check_canvas_pixel(doc, x, y) & 0xFFFFFF);
    return out;
}

// Screen pixels near the window point of a picture point whose colour is close to rgb.
int near_screen(const ScreenPixels& s, canvas* doc, Point p, UInt32 rgb) {
    const Point g = check_global_point(doc, p.h, p.v);
    // Counts matches in a 9 x 9 square, so a marker drawn as a thin outline or a little off its
    // point is still found. Squares that reach past the screen are cut off at its edge.
    int n = 0;
    for (int y = g.v - 4; y <= g.v + 4; ++y)
        for (int x = g.h - 4; x <= g.h + 4; ++x) {
            if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
            const UInt32 c = s.at(x, y);
            int d = 0;
            // The distance is the sum over the three channels. Against 0x00FF00, a pixel 0x10F010
            // gives 16 + 15 + 16 = 47 and counts, while white gives 510 and does not.
            for (int k = 0; k < 24; k += 8) d += std::abs(int((c >> k) & 0xFF) - int((rgb >> k) & 0xFF));
            n += d < 60;
        }
    return n;
}

// Chooses what is replayed. Tokens not listed are passed over, so the tool and the brush have to
// be set by hand before playing.
bool wanted(short token) {
    // The clone points, the type, the strokes and the random seeds their dabs draw from.
    constexpr short kStartRandomToken = 105, kParameterToken = 6;
    return token == kStartRandomToken || token == kParameterToken || token == kCloneSrcAddToken ||
           token == kCloneDestAddToken || token == kCloneMoveToken || token == kStrokeStartToken ||
           token == kStrokeEndToken || token == kOldPointToken || token == kOldMultipointToken ||
           token == kPoint6Token || token == kMultipoint6Token || token == kPoint9Token || token == kMultipoint9Token;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // The size has to be offered before the pick, as the dialog opened by the pick is what
            // takes it.
            check_offer_new_size(kWidth, kHeight);
            pick("File", "New...");
            break;
        case kSourcePicture:
            gCheck->source = doc;
            paint_source(doc);
            // The windows go side by side, at 20 and at 400, so the markers in one can be read
            // from the screen while the other is in front.
            MoveWindow(doc->window, 20, 80, true);
            break;
        case kSecondNew: pick("File", "New..."); break;
        case kCloner: {
            gCheck->destination = doc;
            MoveWindow(doc->window, 400, 80, true);
            command("Toolbox|Brush");
            // A flat brush that takes its colour from the clone source through the map.
            go_to_variant("Basics", "Flat Overwrite");
            // The command switches the setting over, so it is given only when cloning is off;
            // otherwise it would turn it off. The straight-line step uses the same command the
            // other way round.
            if (!bdef.clone_sample) command("MenuColorsPal|Use_Clone_Color");
            // Started before the type and the points are set, so that they are in the recording
            // and the replay can rebuild them.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            rec_start_rnd();
            // As the clone-type pop-up sets it.
            set_clone_type(6, false, true);
            break;
        }
        case kSourcePoints:
            // The source window has to come to the front first, for the clicks go to whatever lies
            // under them on the screen. The points are clicked in the order of kSource, which
            // pairs them with kDestination.
            SelectWindow(gCheck->source->window);
            for (const Point& p : kSource) click(gCheck->source, p, optionKey);
            break;
        case kDestinationPoints:
            SelectWindow(gCheck->destination->window);
            for (const Point& p : kDestination) click(gCheck->destination, p, optionKey | shiftKey);
            break;
        case kCloneStroke: drag(doc, kStrokeLeft, kStrokeRight, kStrokeRow); break;
        case kSourceMarkers:
        case kDestinationMarkers:
        {
            // The injected keys are not held between events as a hand holds them: the hover
            // is made again until a grab catches the markers it shows.
            const bool source_step = step == kSourceMarkers;
            // At most eight tries, two ticks of running each so the program can draw. The loop
            // ends early when all three markers are found; otherwise the last grab is kept and
            // unseen reports how many it shows.
            for (int attempt = 0; attempt < 8; ++attempt) {
                hover(doc, Point{20, 20}, source_step ? optionKey : optionKey | shiftKey);
                check_run_ticks(2);
                gCheck->held_grabbed = GrabScreen(&gCheck->held);
                int n = 0;
                // Source markers are green and looked for in the first document, destination
                // markers red in the second.
                for (const Point& p : source_step ? kSource : kDestination)
                    n += gCheck->held_grabbed &&
                         near_screen(gCheck->held, source_step ? gCheck->source : gCheck->destination, p,
                                     source_step ? 0x00FF00 : 0xFF0000) > 0;
                if (n == 3) break;
            }
            if (gCheck->held_grabbed)
                WritePixelsPNG(gCheck->held, gCheck->folder + "/clone-held" + std::to_string(step) + ".png");
            break;
        }
        case kStraightTool:
            // Lets go of the keys that the hovers left pressed, before the clicks that lay the
            // line.
            InjectModifierKeys(optionKey | shiftKey, 0);
            // Cloning is turned off so that the segments are painted in the brush's own colour and
            // differ from the paper whatever the source holds there.
            if (bdef.clone_sample) command("MenuColorsPal|Use_Clone_Color");
            command("Toolbox|Brush_Line");
            break;
        case kStraight:
            // Each click is read to its release before the next, as a hand clicks.
            for (const Point& p : kSegments) {
                click(doc, p, 0);
                check_run_ticks(2);
            }
            break;
        case kUndoSegment: command("MenuEdit|Undo"); break;
        case kRedoSegment: command("MenuEdit|Redo"); break;
        case kEnter:
            InjectKey(kVK_Return, kReturnCharCode, 0, true);
            InjectKey(kVK_Return, kReturnCharCode, 0, false);
            break;
        case kQuickClone:
            command("Toolbox|Brush");
            set_clone_type(0, false, true);
            // Replaces the preference as a whole, so the result does not depend on what the user
            // had set: the new document is cleared and shows tracing paper.
            prefs.quick_clone = kQuickCloneClearImage | kQuickCloneTracingPaper;
            pick("File", "Quick Clone");
            break;
        case kSelect:
            // The new document is noted while it is still the current one. Bringing the second
            // document forward then makes it the target of the tool, the drag and the Delete that
            // follows.
            gCheck->clone = doc;
            MoveWindow(doc->window, 400, 420, true);
            SelectWindow(gCheck->destination->window);
            command("Toolbox|Rectangular_Selection");
            rectangle(gCheck->destination, kDeleted);
            break;
        case kDelete:
            // Taken before the command, as it is the state that Undo has to restore.
            gCheck->before_delete = pixels_of(gCheck->destination, kDeleted);
            command("MenuOther|Delete_SelectionNode");
            break;
        case kUndo:
            // The undo belongs to the second document, so it is given before the clone's window
            // comes to the front. The replay then paints into the clone.
            command("MenuEdit|Undo");
            SelectWindow(gCheck->clone->window);
            break;
        case kReplay: {
            check_end_recording(gCheck->recording, false);
            if (doc != gCheck->clone) fail("the clone is not the current document");
            // Points and map are wiped first, so that what is found after the replay can only have
            // come from the recording.
            reset_clone_cp();
            for (double& v : clone_src) v = 0;
            for (double& v : clone_dest) v = 0;
            // The filter leaves brush and tool choices out of the replay, so they are made here as
            // they were at the start of the recording.
            command("Toolbox|Brush");
            go_to_variant("Basics", "Flat Overwrite");
            gCheck->played = gCheck->failed = gCheck->destinations = 0;
            // The points as the third destination token leaves them: later brush changes
            // in the recording put them on the source's corners again.
            check_play_recording(gCheck->recording, wanted, [](short token, bool ok) {
                ++(ok ? gCheck->played : gCheck->failed);
                // The count rises only for destination tokens, because the test stops at the first
                // half for others. The copy is made exactly at the third; a later destination
                // token does not overwrite it.
                if (token != kCloneDestAddToken || ++gCheck->destinations != 3) return;
                for (int i = 0; i < 8; ++i) {
                    gCheck->replayed_src[i] = clone_src[i];
                    gCheck->replayed_dest[i] = clone_dest[i];
                }
            });
            break;
        }
        default: break;
    }
}

// Returns the expectations that were not met, with an empty text for a step that worked. Figures
// are also written to the log, so a near miss can be judged from there.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    SetMouseCoalescingEnabled(true);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    // Several steps are judged by what is on the screen, so here a missing grab fails the step.
    need(grabbed, "no screen grab");
    char text[200];
    switch (step) {
        case kSourcePicture:
            need(doc->width == kWidth && doc->height == kHeight, "the document is not 300 by 200");
            // A single pixel in the middle is enough to show that the rows were stored: both ramps
            // are near 127 there and blue is 0x40.
            need((check_canvas_pixel(doc, 150, 100) & 0xFFFFFF) == (source_colour(150, 100) & 0xFFFFFF),
                 "the picture is not in the document");
            break;
        case kSecondNew: need(doc != gCheck->source, "no second document"); break;
        case kCloner:
            need(bdef.clone_sample, "the brush does not clone");
            need(bdef.clone_type == 6 && clone_max == 3, "the clone type is not the three-point one");
            break;
        case kSourcePoints: {
            bool all = clone_cnt == 3;
            // The points must match the clicked pixels exactly, so an error in the conversion
            // between screen and picture shows here before it blurs the stroke.
            for (int i = 0; i < 3; ++i)
                all = all && clone_org_h[i] == kSource[i].h && clone_org_v[i] == kSource[i].v;
            std::snprintf(text, sizeof text, "clone check: %d source points, the first at (%d, %d)", int(clone_cnt),
                          int(clone_org_h[0]), int(clone_org_v[0]));
            check_say(text);
            need(all, "the source points are not where the clicks were");
            need(clone_source == gCheck->source, "the first document is not the clone source");
            break;
        }
        case kDestinationPoints: {
            // No destination may still be awaited, which would mean that a click was missed or
            // taken for a source point.
            bool all = clone_awaiting == 0;
            for (int i = 0; i < 3; ++i)
                all = all && clone_dest_h[i] == kDestination[i].h && clone_dest_v[i] == kDestination[i].v;
            need(all, "the destination points are not where the clicks were");
            // Saved now, while the map comes from the clicks alone; later brush changes can alter
            // it.
            for (int i = 0; i < 8; ++i) {
                gCheck->src[i] = clone_src[i];
                gCheck->dest[i] = clone_dest[i];
            }
            break;
        }
        case kCloneStroke: {
            // The turned source runs down its column 150 as the stroke runs right: red stays
            // at the column's, green falls. Unturned, red would rise and green stay.
            int inked = 0, column = 0;
            // Looks at the 71 pixels from x = 115 to 185 and leaves out 5 at each end, where the
            // stroke may be thin. Red may differ by 4 from column 150's value of 127.
            for (int x = kStrokeLeft + 5; x <= kStrokeRight - 5; ++x) {
                const UInt32 got = check_canvas_pixel(doc, x, kStrokeRow) & 0xFFFFFF;
                inked += got != (doc->paper_color & 0xFFFFFF);
                column += std::abs(int((got >> 16) & 0xFF) - int((source_colour(150, 0) >> 16) & 0xFF)) <= 4;
            }
            // These are x = 120 and x = 180, which map to source rows 130 and 70 with green 166
            // and 89. The expected fall of 77 leaves room above the 40 asked for.
            const int green_left = int((check_canvas_pixel(doc, kStrokeLeft + 10, kStrokeRow) >> 8) & 0xFF);
            const int green_right = int((check_canvas_pixel(doc, kStrokeRight - 10, kStrokeRow) >> 8) & 0xFF);
            Point mapped;
            // By the map the stroke's end (190, 100) is source pixel (150, 60). The cross may lag
            // one injected move behind, which is 10 source rows, and the limit of 12 allows for
            // that.
            map_clone_short(kStrokeRight, kStrokeRow, &mapped);
            const int cross_h = last_clone_marker_ps.h, cross_v = last_clone_marker_ps.v;
            std::snprintf(text, sizeof text,
                          "clone check: %d of %d stroke pixels have the source column's red; green %d at the "
                          "left, %d at the right; the cross was last at (%d, %d) of the source, the stroke's end "
                          "maps to (%d, %d)",
                          column, inked, green_left, green_right, cross_h, cross_v, int(mapped.h), int(mapped.v));
            check_say(text);
            need(inked > 50, "the cloning stroke painted too little");
            // More than nine tenths of the painted pixels must have the column's red; with 71
            // painted, 64 are enough because 640 exceeds 639. Integers avoid a division by zero
            // when nothing was painted.
            need(column * 10 > inked * 9 && green_left - green_right > 40, "the stroke is not the turned source");
            need(std::abs(cross_h - mapped.h) <= 12 && std::abs(cross_v - mapped.v) <= 12,
                 "the cross did not follow to the source position");
            need(!clone_marker_onscreen, "the cross stayed after the stroke");
            need(near_screen(screen, doc, Point{kStrokeRow, 150}, check_canvas_pixel(doc, 150, kStrokeRow)) > 0,
                 "the cloned stroke is not on the screen");
            break;
        }
        case kSourceMarkers: {
            int n = 0;
            for (const Point& p : kSource) n += gCheck->held_grabbed && near_screen(gCheck->held, gCheck->source, p, 0x00FF00) > 0;
            std::snprintf(text, sizeof text, "clone check: %d green source markers on the screen", n);
            check_say(text);
            need(n == 3, "the source markers are not on the screen");
            break;
        }
        case kDestinationMarkers: {
            int n = 0;
            for (const Point& p : kDestination)
                n += gCheck->held_grabbed && near_screen(gCheck->held, gCheck->destination, p, 0xFF0000) > 0;
            std::snprintf(text, sizeof text, "clone check: %d red destination markers on the screen", n);
            check_say(text);
            // Adding Shift must replace the source markers, not add to them, so the same grab is
            // searched for green again.
            int green = 0;
            for (const Point& p : kSource)
                green += gCheck->held_grabbed && near_screen(gCheck->held, gCheck->source, p, 0x00FF00) > 0;
            need(green == 0, "the source markers still show");
            need(n == 3, "the destination markers are not on the screen");
            break;
        }
        case kStraightTool: need(segmented_strokes && !bdef.clone_sample, "the straight-line style is not on"); break;
        case kStraight: {
            int mids = 0;
            for (int i = 0; i < 3; ++i) {
                const int x = (kSegments[i].h + kSegments[i + 1].h) / 2, y = (kSegments[i].v + kSegments[i + 1].v) / 2;
                // A thin line may be drawn one pixel to the right or below its exact middle, so
                // those two neighbours count as well.
                mids += painted(doc, x, y) || painted(doc, x, y + 1) || painted(doc, x + 1, y);
            }
            // The point (100, 125) lies between the cloned stroke on row 100 and the zigzag's bend
            // at (100, 155), so paint there would belong to neither.
            const bool off = painted(doc, 100, 125);
            std::snprintf(text, sizeof text, "clone check: %d of 3 segment middles painted", mids);
            check_say(text);
            need(mids == 3, "the three segments are not painted");
            need(!off, "paint lies off the segments");
            need(got_segment_origin, "the sequence ended early");
            break;
        }
        case kUndoSegment:
        case kRedoSegment: {
            // The last segment's middle, and the point the next segment starts from.
            const bool undone = step == kUndoSegment;
            // With the last segment undone the next one starts from (170, 125), the corner before
            // it; after Redo it starts from (240, 155) again.
            const Point& end = kSegments[undone ? 2 : 3];
            const int x = (kSegments[2].h + kSegments[3].h) / 2, y = (kSegments[2].v + kSegments[3].v) / 2;
            const bool there = painted(doc, x, y) || painted(doc, x, y + 1) || painted(doc, x + 1, y);
            // The position is kept in 16.16 fixed point, so the shift drops the fraction. One
            // pixel of difference is allowed below for rounding.
            const int lh = rubberlast.x >> 16, lv = rubberlast.y >> 16;
            std::snprintf(text, sizeof text, "clone check: the last segment %s; the sequence goes on from (%d, %d)",
                          there ? "painted" : "gone", lh, lv);
            check_say(text);
            need(there != undone, undone ? "the last segment still painted" : "the last segment not back");
            need(std::abs(lh - end.h) <= 1 && std::abs(lv - end.v) <= 1, "the sequence's point not restored");
            need(got_segment_origin, "the sequence ended");
            break;
        }
        case kEnter: need(!got_segment_origin, "the sequence goes on"); break;
        case kQuickClone: {
            need(doc != gCheck->destination && doc != gCheck->source, "no new document");
            need(doc->width == gCheck->destination->width && doc->height == gCheck->destination->height,
                 "the clone is not the source's size");
            need(clone_source == gCheck->destination, "the second document is not the clone source");
            need(clone_tracing, "tracing paper is not shown");
            // (150, 100) is in the middle of the cloned stroke of the second document. The clone's
            // own pixel must be paper while the screen shows another colour, which together prove
            // the paint is only seen through.
            need(!painted(doc, 150, kStrokeRow), "the cleared clone holds paint");
            // Tracing paper shows the source through the clone's paper.
            const Point g = check_global_point(doc, 150, kStrokeRow);
            const bool through = grabbed && (screen.at(g.h, g.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
            need(through, "the source does not show through the tracing paper");
            break;
        }
        case kSelect: need(gCheck->destination->selection_state != 0, "no rectangle is selected"); break;
        case kDelete: {
            int paper = 0;
            const Rect r = kDeleted;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) paper += !painted(gCheck->destination, x, y);
            // 70 rows of 120 pixels make 8400. A single one left unfilled fails the step, so an
            // edge off by one is noticed.
            const int all = (r.bottom - r.top) * (r.right - r.left);
            std::snprintf(text, sizeof text, "clone check: %d of %d selected pixels are the paper colour; undo reads \"%s\"",
                          paper, all, check_undo_item().c_str());
            check_say(text);
            need(paper == all, "the selection is not the paper colour");
            need(check_undo_item() == "Undo Delete", "the Undo item names another step");
            // (180, 100) is on the stroke but right of the rectangle's edge at 140, so it shows
            // that the fill kept to the selection.
            need(painted(gCheck->destination, kStrokeRight - 10, kStrokeRow), "paint beyond the selection went");
            break;
        }
        case kUndo:
            need(pixels_of(gCheck->destination, kDeleted) == gCheck->before_delete, "the pixels did not come back");
            break;
        case kReplay: {
            bool points = true;
            // Three points use six of the eight values. They are compared for exact equality,
            // since the recording has to give back the same positions and not merely close ones.
            for (int i = 0; i < 6; ++i)
                points = points && gCheck->replayed_src[i] == gCheck->src[i] && gCheck->replayed_dest[i] == gCheck->dest[i];
            int mids = 0;
            for (int i = 0; i < 3; ++i) {
                const int x = (kSegments[i].h + kSegments[i + 1].h) / 2, y = (kSegments[i].v + kSegments[i + 1].v) / 2;
                // The clone was cleared and the segments were painted in the second document, so
                // paint at these places can only come from the replay.
                mids += painted(gCheck->clone, x, y) || painted(gCheck->clone, x, y + 1) || painted(gCheck->clone, x + 1, y);
            }
            std::snprintf(text, sizeof text,
                          "clone check: %d tokens played, %d failed; %d destination points replayed, the first "
                          "source point (%g, %g), the first destination (%g, %g); %d of 3 segments painted",
                          gCheck->played, gCheck->failed, gCheck->destinations, gCheck->replayed_src[0],
                          gCheck->replayed_src[1], gCheck->replayed_dest[0], gCheck->replayed_dest[1], mids);
            check_say(text);
            need(gCheck->failed == 0 && gCheck->played > 8, "the recording did not play");
            need(points, "the replayed clone points are not the recorded ones");
            need(mids == 3, "the replayed segments are not painted");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // A run that ended early may not have reached some of the documents, so null entries are
    // passed over.
    for (canvas* c : {gCheck->source, gCheck->destination, gCheck->clone})
        if (c) c->changed = false;
    check_end_recording(gCheck->recording, true);
    check_finish(*gCheck, "clone");
}

const CheckSteps kSteps{"clone", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_clone_check(const std::string& folder) {
    // Static, since the waits go on using it after this function has returned; gCheck must point
    // to it before at_wait is handed over.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start and for a run that has not reached the end, even if no fault was noted.
bool clone_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
