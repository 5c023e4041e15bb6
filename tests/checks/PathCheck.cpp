/*
 * Takes the running program through a fixed list of steps on a selection path and judges each from
 * the screen, the mask and the path record. check_steps_wait, called through at_wait, works from
 * the kSteps table: run does a step's action by menu, played script or injected mouse, and unseen
 * returns what failed to show. State shared between steps hangs on gCheck, so start_path_check
 * must come first. The steps build on each other: later ones expect the path where earlier ones
 * left it, and the recording begun at kPlayed is read and closed at kRecorded.
 */
#include "tests/checks/PathCheck.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionState.h"
#include "platform/events/EventInput.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

// The played square, clear of the palettes at the window's left, and how far the scripts move
// it: the selection by (20, 10), then the path itself by (30, 40) from where it was.
constexpr short kLeft = 120, kTop = 40, kRight = 200, kBottom = 100;
// Both offsets count from the first square at (120, 40) and do not add up: the selection move puts
// the mask at (140, 50), and the path script then puts path and mask at (150, 80).
constexpr short kDx = 20, kDy = 10, kPathDx = 30, kPathDy = 40;

// Then the adjuster's own drags on the moved path: a move by (20, 10), a rotation by a corner
// hotspot and an Option-drag that leaves a copy, each undone.
constexpr short kDragDx = 20, kDragDy = 10;

// The values index kSaid and are the cases of run and unseen, so a new step needs its sentence at
// the same place in kSaid. kTextBack and kRecorded have no case in run; their work is done in
// unseen.
enum {
    kNew, kPlayed, kAdjuster, kBeside, kOutline, kMoved, kPathMoved, kTextBack, kRecorded,
    kDragMove, kMoveMenu, kMoveUndo, kRotate, kRotateMenu, kRotateUndo, kCopyDrag, kCopyUndo, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a played script set the path selection from its text: the mask and the ants follow the square",
    "the selection adjuster is current and the path's eight hotspots show on the screen",
    "a click beside the path deselected it and its hotspots are gone",
    "a click on its outline selected it and its hotspots are back",
    "a played translate_selection moved the selection and its ants",
    "a played path selection moved the path, its ants and its hotspots",
    "the path text read into tokens and written back is the same text",
    "the recording holds one path token for each path change",
    "a drag on the path's outline moved it, its mask, its ants and its hotspots",
    "the Edit menu names the move",
    "Edit > Undo put the path back",
    "a Command-drag of its top left hotspot turned its corner to straight above the centre, the mask following",
    "the Edit menu names the rotation",
    "Edit > Undo made it the square again",
    "an Option-drag moved a copy and left the path in place",
    "Edit > Undo took the copy away",
};

struct Check : CheckProgress {
    CheckRecording recording;
    // Kept from kPlayed to kTextBack, which looks for this same text in what is written back.
    std::string played_text;
    ResFileRefNum played = kResFileNotOpened;  // the scripts played, apart from the recording
};
// Null until start_path_check. The two query functions at the end test it; the step functions use
// it untested.
Check* gCheck = nullptr;

// dx and dy shift the whole square, and the text names absolute picture coordinates. With (30, 40)
// the bounds read top 80 left 150 bottom 140 right 230.
std::string square_text(short dx, short dy) {
    const short l = short(kLeft + dx), t = short(kTop + dy), r = short(kRight + dx), b = short(kBottom + dy);
    // The bounds go in as top, left, bottom, right but the points as x, y pairs, so the argument
    // order changes after the fourth. The fifth point repeats the first to close the outline.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "frisket_selection create_undo top %d left %d bottom %d right %d count 1 feather 0\n"
                  "frisket points 5 holes 0 name \"Square\"\n"
                  "frisket_start_points\n"
                  "  fpnt x %d y %d\n  fpnt x %d y %d\n  fpnt x %d y %d\n"
                  "  fpnt x %d y %d\n  fpnt x %d y %d\n"
                  "frisket_end_points\n"
                  "end_frisket\n"
                  "frisket_selection_end\n",
                  t, l, b, r, l, t, r, t, r, b, l, b, l, t);
    return text;
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// A file that cannot be opened reads as empty text, which makes the search in kTextBack fail.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Goes by way of a file because text_file_to_session takes a path. It must run inside
// in_played_file, or the script would go where the program keeps its own. The id is read before
// session_free, as the channel holding it is gone afterwards.
short read_script_here(const std::string& text) {
    const std::string path = gCheck->folder + "/played.txt";
    if (!write_file(path, text)) return -1;
    session_channel* c = token_start(0, 1);
    if (!c) return -1;
    const bool ok = text_file_to_session(c, path.c_str());
    token_end(c);
    const short id = c->first_id;
    session_free(c);
    return ok ? id : -1;
}

// The played scripts' own file, opened once.
bool open_played_file() {
    // Scripts of several steps collect in the one open file. Once played is reset, another call
    // would start over with a new file.
    if (gCheck->played != kResFileNotOpened) return true;
    const std::string path = gCheck->folder + "/Played.rsrc";
    std::remove(path.c_str());
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", gCheck->folder.c_str());
    // A Pascal string: the length 10 in the first byte, then the characters without a closing
    // zero.
    spec.name[0] = UInt8(std::strlen("Played.rsrc"));
    std::memcpy(spec.name + 1, "Played.rsrc", spec.name[0]);
    FSRef ref;
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    gCheck->played = FSOpenResFile(&ref, fsRdWrPerm);
    return gCheck->played != kResFileNotOpened;
}

// Runs f with the played scripts' resource file as where scripts are kept, so that the
// program's script library is left as it is.
template <class F>
auto in_played_file(F f) {
    // The two globals are changed together and put back together after f. f must return a value,
    // since r cannot be void; that is why the lambda in kTextBack returns true.
    const short saved = GetSessionRsrcid(), saved_type = session_storage_type;
    SetSessionRsrcid(gCheck->played);
    session_storage_type = 0;
    auto r = f();
    session_storage_type = saved_type;
    SetSessionRsrcid(saved);
    return r;
}

// The script text read into a script of the played file; its id, or -1.
short read_script(const std::string& text) {
    if (!open_played_file()) return -1;
    return in_played_file([&] { return read_script_here(text); });
}

// Plays a script given as text through the playback of scripts, as the script library does.
bool play_text(const std::string& text) {
    // The first line is added only here; kTextBack reads the bare text. Reading and playing each
    // enter in_played_file, because the script has to be played from the file it was stored in. A
    // refused text gives -1 and nothing plays.
    const short id = read_script("is_lumivar_3\n" + text);
    return id >= 0 && in_played_file([&] { return playback_session(id, 1); });
}

// For faults met while run acts. It marks the check and says why, but the step goes on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("path check: " + why);
}

void click(canvas* doc, int x, int y) {
    const Point a = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseUp, a.h, a.v);
}

// The ends are picture coordinates, turned into screen points before the press. There is a stop
// halfway, and the modifiers go with all four events, so Command or Option counts as held from
// press to release.
void drag(canvas* doc, int ax, int ay, int bx, int by, UInt32 modifiers) {
    const Point a = check_global_point(doc, ax, ay), b = check_global_point(doc, bx, by);
    InjectMouse(kEventMouseDown, a.h, a.v, modifiers);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2), modifiers);
    InjectMouse(kEventMouseDragged, b.h, b.v, modifiers);
    InjectMouse(kEventMouseUp, b.h, b.v, modifiers);
}

// Where the path is after the played move: its top left corner and its centre.
constexpr short kAtLeft = kLeft + kPathDx, kAtTop = kTop + kPathDy;
// The path's corner at (150, 80) lies 40 left of and 30 above this centre at (190, 110), which
// makes it 50 pixels away. kRotate and its tests rely on that distance.
constexpr short kMidX = (kLeft + kRight) / 2 + kPathDx, kMidY = (kTop + kBottom) / 2 + kPathDy;

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kPlayed:
            // Started before the first script plays, so that this path change is recorded too;
            // kRecorded counts on it.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording");
            gCheck->played_text = square_text(0, 0);
            if (!play_text(gCheck->played_text)) fail("the path selection did not play");
            break;
        case kAdjuster: execute_command("Toolbox|Selection_Adjuster", CMDParams(0, 0, true)); break;
        // (160, 115) lies 15 pixels under the bottom edge, outside the path; the next step's (160,
        // 40) lies on the top edge itself.
        case kBeside: click(doc, (kLeft + kRight) / 2, kBottom + 15); break;
        case kOutline: click(doc, (kLeft + kRight) / 2, kTop); break;
        case kMoved:
            // The numbers in the text repeat kDx and kDy, which unseen tests against, so they have
            // to change together.
            if (!play_text("translate_selection dx 20 dy 10\n")) fail("translate_selection did not play");
            break;
        case kPathMoved:
            if (!play_text(square_text(kPathDx, kPathDy))) fail("the moved path did not play");
            break;
        // Takes the top edge at (170, 80), between the hotspots at 150 and 190, so that the press
        // meets the outline and not a hotspot.
        case kDragMove: drag(doc, kAtLeft + 20, kAtTop, kAtLeft + 20 + kDragDx, kAtTop + kDragDy, 0); break;
        case kMoveMenu:
        case kRotateMenu: check_pick_menu(gCheck->answers, "Edit", ""); break;
        case kMoveUndo:
        case kRotateUndo:
        // The item is picked by its present text, since that names the action to undo and differs
        // between these steps.
        case kCopyUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        // From the corner, 45 degrees round the centre, to straight above it.
        case kRotate: drag(doc, kAtLeft, kAtTop, kMidX, kMidY - 50, cmdKey); break;
        // 100 pixels is more than the path's width of 80, so the original at 150 to 230 and the
        // copy at 250 to 330 do not overlap and the mask can be tested in each.
        case kCopyDrag: drag(doc, kAtLeft + 20, kAtTop, kAtLeft + 20 + 100, kAtTop, optionKey); break;
        default: break;
    }
}

bool (&selected_at)(canvas*, int, int) = check_selected_at;

// One grab serves all the screen tests of a step, so they judge the same moment.
struct Grab {
    ScreenPixels screen;
    bool ok = false;
    // dh and dv are screen pixels, added after the conversion. Colours are cut to 24 bits, so the
    // 0xFFFFFFFF given off the screen equals none of them: marked counts such a point as drawn on,
    // hotspots does not.
    UInt32 at(canvas* doc, int x, int y, int dh = 0, int dv = 0) const {
        Point w = check_global_point(doc, x, y);
        w.h = short(w.h + dh);
        w.v = short(w.v + dv);
        if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFF;
        return screen.at(w.h, w.v) & 0xFFFFFF;
    }
    // Pixels of a picture row between x0 and x1 that are not the paper (the ants draw there).
    int marked(canvas* doc, int x0, int x1, int y) const {
        // x1 itself is left out. For the first square's top edge the callers ask for 124 to 196,
        // 72 columns, and want more than 5 drawn on, since how many show depends on the ants'
        // phase.
        int n = 0;
        for (int x = x0; x < x1; ++x) n += at(doc, x, y) != (doc->paper_color & 0xFFFFFF);
        return n;
    }
    // The eight hotspots: the pixel two screen pixels up and left of each, outside the path's
    // outline, is the paper inverted.
    int hotspots(canvas* doc, int dx = 0, int dy = 0) const {
        // dx and dy count from the first square, as in square_text. The points go round the
        // outline from the top left corner downwards: (120, 40), (120, 70), (120, 100), (160, 100)
        // and on to (160, 40).
        const int l = kLeft + dx, t = kTop + dy, r = kRight + dx, b = kBottom + dy;
        const int xs[8] = {l, l, l, (l + r) / 2, r, r, r, (l + r) / 2};
        const int ys[8] = {t, (t + b) / 2, b, b, b, (t + b) / 2, t, t};
        // The mask drops the top byte, which ~ turns over as well. White paper gives 0.
        const UInt32 inverted = ~doc->paper_color & 0xFFFFFF;
        int n = 0;
        for (int i = 0; i < 8; ++i) n += at(doc, xs[i], ys[i], -2, -2) == inverted;
        return n;
    }
};

// The first path in the queue, or null when there is none, so callers test it before use. A null
// next is taken as no paths before emptyqueue looks at the queue.
frisket* path_of(canvas* doc) {
    return doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
}

// The tokens of the finished recording, by number.
std::vector<short> recorded_tokens() {
    // Walks the recording by its headers: each read takes the 8 bytes of one, and skip_token
    // passes over the body to the next. A nonzero result from session_get_bytes ends the walk; a
    // failed skip ends it with the tokens found so far.
    std::vector<short> out;
    session_channel* in = session_init(0, gCheck->recording.recorded, 1, nullptr);
    if (!in) return out;
    token_header h{};
    while (!session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        out.push_back(h.token);
        if (!skip_token(in, &h)) break;
    }
    session_term(in);
    session_free(in);
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    PumpWindowSystem();
    Grab g;
    g.ok = GrabScreen(&g.screen);
    if (g.ok) WritePixelsPNG(g.screen, png);
    need(g.ok, "no screen grab");
    // path_of reads doc ahead of the switch, so there has to be a document at each step, kNew
    // included.
    frisket* f = path_of(doc);
    const int mid = (kLeft + kRight) / 2;
    switch (step) {
        case kPlayed:
            need(f && (f->flags & kFrisketRendered) && std::string(reinterpret_cast<char*>(f->name + 1), f->name[0]) == "Square",
                 "the document has no rendered path named Square");
            // One point inside, (160, 70), and two that lie 2 pixels outside: (118, 70) past the
            // left edge and (160, 102) past the bottom.
            need(selected_at(doc, mid, 70) && !selected_at(doc, kLeft - 2, 70) && !selected_at(doc, mid, kBottom + 2),
                 "the mask is not the square");
            need(g.marked(doc, kLeft + 4, kRight - 4, kTop) > 5, "no ants on the square's top edge");
            break;
        case kAdjuster:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kPathAdjusterTool, "another tool is current");
            need(frisket_hotspots_shown, "the hotspots are not shown");
            need(g.hotspots(doc) == 8, "the screen shows " + std::to_string(g.hotspots(doc)) + " of 8 hotspots");
            break;
        case kBeside:
            need(f && !(f->flags & kFrisketSelected), "the path is still selected");
            need(g.hotspots(doc) == 0, "the screen still shows " + std::to_string(g.hotspots(doc)) + " hotspots");
            break;
        case kOutline:
            need(f && (f->flags & kFrisketSelected), "the path is not selected");
            need(g.hotspots(doc) == 8, "the screen shows " + std::to_string(g.hotspots(doc)) + " of 8 hotspots");
            break;
        case kMoved:
            need(doc->mask_rect.left == kLeft + kDx && doc->mask_rect.top == kTop + kDy, "the mask bounds did not move");
            // (218, 108) is inside the moved square alone and (122, 42) inside the old one alone,
            // so a mask that was copied instead of moved fails too.
            need(selected_at(doc, kRight + kDx - 2, kBottom + kDy - 2) && !selected_at(doc, kLeft + 2, kTop + 2),
                 "the mask did not move");
            need(g.marked(doc, kLeft + kDx + 4, kRight + kDx - 4, kTop + kDy) > 5, "no ants on the moved top edge");
            // Looks at 124 to 135 on the old top row, short of 140 where the moved square begins.
            need(g.marked(doc, kLeft + 4, kLeft + kDx - 4, kTop) == 0, "ants are left on the old top edge");
            break;
        case kPathMoved:
            // Path bounds are fixed point with 16 fraction bits, so pixel 150 is stored as 150 <<
            // 16, and the shift binds tighter than ==. A path off by a fraction of a pixel fails.
            need(f && f->bounds.min_x == (kLeft + kPathDx) << 16 && f->bounds.min_y == (kTop + kPathDy) << 16,
                 "the path is not where the script put it");
            need(selected_at(doc, kLeft + kPathDx + 2, kTop + kPathDy + 2) && !selected_at(doc, kLeft + 2, kTop + 2),
                 "the mask did not follow the path");
            need(g.marked(doc, kLeft + kPathDx + 4, kRight + kPathDx - 4, kTop + kPathDy) > 5,
                 "no ants on the moved path's top edge");
            need(g.hotspots(doc, kPathDx, kPathDy) == 8 && g.hotspots(doc) == 0,
                 "the hotspots did not follow the path: " + std::to_string(g.hotspots(doc, kPathDx, kPathDy)) +
                     " of 8 at its place, " + std::to_string(g.hotspots(doc)) + " left at the old one");
            break;
        case kTextBack: {
            // Read but not played: the recording is still running and is to hold just the path
            // changes of kPlayed and kPathMoved.
            const short id = read_script(gCheck->played_text);
            need(id >= 0, "the text was refused");
            const std::string back = gCheck->folder + "/written.txt";
            if (std::FILE* file = id >= 0 ? std::fopen(back.c_str(), "w") : nullptr) {
                in_played_file([&] {
                    session_to_text_file(id, 1, file);
                    return true;
                });
                std::fclose(file);
            }
            const std::string text = read_file(back);
            // A search and not a comparison, so lines written before or after the path's own text
            // are no difference.
            need(text.find(gCheck->played_text) != std::string::npos, "the text written back differs:\n" + text);
            break;
        }
        case kRecorded: {
            // The tokens are read between the two calls of check_end_recording: after the
            // recording has ended, before it is finally closed off.
            check_end_recording(gCheck->recording, false);
            const std::vector<short> tokens = recorded_tokens();
            int paths = 0, moves = 0;
            for (short t : tokens) {
                paths += t == kFrisketSelectionToken;
                moves += t == kTranslateSelectionToken;
            }
            need(paths == 2 && moves == 1, "the recording holds " + std::to_string(paths) + " path tokens and " +
                                               std::to_string(moves) + " moves");
            check_end_recording(gCheck->recording, true);
            // No later step plays a script. played goes back to kResFileNotOpened so that
            // open_played_file does not take the closed number for an open file.
            CloseResFile(gCheck->played);
            gCheck->played = kResFileNotOpened;
            break;
        }
        case kDragMove:
            need(f && f->bounds.min_x == (kAtLeft + kDragDx) << 16 && f->bounds.min_y == (kAtTop + kDragDy) << 16,
                 "the path is not where the drag put it");
            need(selected_at(doc, kAtLeft + kDragDx + 2, kAtTop + kDragDy + 2) && !selected_at(doc, kAtLeft + 2, kAtTop + 2),
                 "the mask did not follow the path");
            need(g.marked(doc, kAtLeft + kDragDx + 4, kAtLeft + kDragDx + 60, kAtTop + kDragDy) > 5,
                 "no ants on the dragged path's top edge");
            need(g.hotspots(doc, kPathDx + kDragDx, kPathDy + kDragDy) == 8,
                 "the screen shows " + std::to_string(g.hotspots(doc, kPathDx + kDragDx, kPathDy + kDragDy)) +
                     " of 8 hotspots at the path's new place");
            break;
        case kMoveMenu:
            need(check_undo_item() == "Undo Move Path", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kMoveUndo:
        case kRotateUndo:
            // The left edge tells the cases apart: 150 for the square, 170 after the drag, 142
            // after the rotation.
            need(f && f->bounds.min_x == kAtLeft << 16 && f->bounds.min_y == kAtTop << 16 &&
                     f->bounds.max_x == (kRight + kPathDx) << 16,
                 "the path is not the square where it was");
            need(selected_at(doc, kAtLeft + 2, kAtTop + 2) && !selected_at(doc, kAtLeft + kDragDx - 2, kBottom + kPathDy + 4),
                 "the mask is not the square where it was");
            break;
        case kRotate: {
            // The 80 x 60 rectangle turned until its corner is straight above the centre, 50 pixels
            // away: 80 cos + 60 sin = 96 pixels wide.
            const long width = f ? (long(f->bounds.max_x) - f->bounds.min_x) >> 16 : 0;
            // The turn has cosine 0.6 and sine 0.8, so the width is 48 + 48 = 96, with one pixel
            // allowed either way. Without a path the width is 0 and the test fails.
            need(width >= 95 && width <= 97, "the rotated path is " + std::to_string(width) + " pixels wide");
            // (190, 64) is just under the turned corner at (190, 60), above the old square's top
            // at 80. (152, 82) was inside the square's corner and now lies outside the turned left
            // edge.
            need(selected_at(doc, kMidX, kMidY - 46) && !selected_at(doc, kAtLeft + 2, kAtTop + 2),
                 "the mask is not the turned rectangle");
            // Along the square's old top edge short of where the turned outline's left edge crosses
            // it (163): whether the ants there show black depends on their phase.
            need(g.marked(doc, kAtLeft + 2, kAtLeft + 10, kAtTop) == 0, "ants are left on the square's corner");
            break;
        }
        case kRotateMenu:
            need(check_undo_item() == "Undo Rotate Path", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kCopyDrag: {
            const long paths = doc->friskets.next ? countqueue(&doc->friskets) : 0;
            need(paths == 2, "the document has " + std::to_string(paths) + " paths");
            // (252, 82) is 2 pixels in from the copy's own corner at (250, 80).
            need(selected_at(doc, kAtLeft + 2, kAtTop + 2) && selected_at(doc, kAtLeft + 102, kAtTop + 2),
                 "the mask does not hold the path and its copy");
            break;
        }
        case kCopyUndo: {
            const long paths = doc->friskets.next ? countqueue(&doc->friskets) : 0;
            need(paths == 1, "the document has " + std::to_string(paths) + " paths");
            need(selected_at(doc, kAtLeft + 2, kAtTop + 2) && !selected_at(doc, kAtLeft + 102, kAtTop + 2),
                 "the copy's mask is left");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "path"); }

const CheckSteps kSteps{"path", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The record is static because at_wait comes back to it after this call has returned. gCheck is
// set before check_begin is given at_wait, which uses it untested.
void start_path_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool path_check_started() { return gCheck != nullptr; }
// A check that has not come to the end of its steps does not count as passed, even with no fault
// so far.
bool path_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
