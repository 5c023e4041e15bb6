/*
 * Plays the tessellation tool by hand, records that, and plays the recording into a fresh document
 * to compare the tiles. The outer steps run from the main loop's waits; the tool step installs a
 * timer whose callback, drive(), works the open dialog in numbered phases, each waiting for the
 * site count to show what the last one did. One phase hands over to held_look(), which watches the
 * screen while the button is down and injects the release. The counts and texts gathered on the
 * way stay in the Check that gCheck points to, and unseen() judges them once the tool is done.
 */
#include "tests/checks/TesselationCheck.h"

#include <string>
#include <vector>

#include "app/mosaic/TesselationDialog.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/Tesselation.h"
#include "effects/mosaic/TileBoundary.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditArea.h"

namespace {

enum { kNew, kTool, kFresh, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Canvas > Make Tesselation showed its dialog; injected clicks and a drag placed sites with "
    "their cells "
    "drawn over the picture, a drag held showed a dot at each site it placed before its release, "
    "Random added its batch, and Done made the cells tiles over the grout",
    "File > New made a fresh document",
    "the recording of the tool played there made the same tiles",
};

// Item numbers in the tool's dialog: the Done button and the pop-up of actions.
enum : short { kDone = 1, kActions = 5 };
// Where the three clicks land, as fractions of the document's width and height; drive() indexes
// the rows by its phase, 0 to 2.
constexpr double kClicks[3][2] = {{0.3, 0.3}, {0.7, 0.4}, {0.5, 0.7}};

// phase and fires belong to the timer and are apart from the step counted for the outer table.
// clicked and dragged hold the total number of sites at those moments, so the drag's own share is
// dragged - clicked; batch is already a difference.
struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int phase = 0, fires = 0;
    std::string texts, tiles;
    long clicked = 0, dragged = 0, batch = 0, overlay = 0, made = 0;
    UInt32 grout = 0, tile_shown = 0;
    CheckRecording recording;
    std::vector<std::string> lines;
    // The held drag: the sites placed while the button is down, how many of them the screen
    // shows as dots before the release, the looks taken, and whether it was let go.
    std::vector<std::pair<SInt32, SInt32>> held_sites;
    size_t dots_shown = 0;
    long held_nodes = 0;
    int held_looks = 0;
    bool released = false;
    Point release_at{0, 0};
    // The services as they stood before note_sites() wrapped them, both for forwarding to and for
    // putting back.
    MosaicServices real{};
};
Check* gCheck = nullptr;

void fault(const std::string& why) { check_fail(*gCheck, "tesselation", why); }

// One filter for listing the recording and for playing it, so the three lines unseen() counts are
// of the same tokens that are played.
bool is_tool_token(short token) {
    return token == kMosaicStartedToken || token == kResetMosaicToken || token == kMosaicLaidToken;
}

// The tiles as text: count, then each tile's colour and first outline point.
std::string describe(canvas* doc) {
    // A null link means the document's tile list has not been set up, which would otherwise be
    // followed as a ring.
    if (!doc || !doc->mosaic_tiles.next) return "none";
    std::string out = std::to_string(get_tile_count(doc)) + " tiles";
    int k = 0;
    // At most four tiles are written out, so two documents compare as the same when the counts
    // agree and the first four tiles agree in colour and first point.
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles && k < 4; q = q->next, ++k) {
        const auto* t = reinterpret_cast<const mosaic_tile*>(q);
        const tb_point p = t->outline ? tb_points(t->outline)[0] : tb_point{0, 0};
        out += " #" + check_hex(t->colour) + "@" + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return out;
}

// Screen pixels of the overlay's colour over the document.
long overlay_pixels(const ScreenPixels& s, canvas* doc) {
    // Counts exact matches of the colour, looking at one screen pixel for each document pixel.
    long n = 0;
    for (int y = 0; y < doc->height; y += 1)
        for (int x = 0; x < doc->width; x += 1)
            if (check_shown_pixel(s, doc, x, y, 0xFF000000u) == 0x000080) ++n;
    return n;
}

// The sites placed from now on are noted, then shown as the program shows them.
void note_sites() {
    // Wraps site_placed so that a site is noted before it is passed on to the program's own
    // handler. The wrapper is static because its address is installed and used after this function
    // returns.
    Check& c = *gCheck;
    c.real = mosaic_services();
    static MosaicServices wrapped;
    wrapped = c.real;
    wrapped.site_placed = [](canvas* doc, SInt32 x, SInt32 y) {
        gCheck->held_sites.emplace_back(x, y);
        if (gCheck->real.site_placed) gCheck->real.site_placed(doc, x, y);
    };
    install_mosaic_services(&wrapped);
}

// The held sites the screen shows as dark dots where the document window shows them.
size_t dots_on_screen(const ScreenPixels& s, canvas* doc) {
    size_t n = 0;
    for (const auto& [x, y] : gCheck->held_sites) {
        // Sites are in 16.16 fixed point; adding 0x8000 before the shift rounds to the nearest
        // pixel: 0x28000, which is 2.5, becomes 3.
        const UInt32 p =
            check_shown_pixel(s, doc, (x + 0x8000) >> 16, (y + 0x8000) >> 16, 0xFFFFFFFFu);
        // The value handed in as the last argument marks a pixel that is not shown, so it is ruled
        // out before the test for near black. The truth value adds 1 or 0.
        n += p != 0xFFFFFFFFu && check_near(p, 0, 0x40);
    }
    return n;
}

// Looked at from the tracking loop while the button is held: once every site placed so far
// shows its dot, or after a hundred looks, the button is let go.
bool held_look() {
    // Returns true to be called again and false once the button has been let go.
    Check& c = *gCheck;
    canvas* doc = check_document();
    ScreenPixels screen;
    const bool grabbed = doc && GrabScreen(&screen);
    if (grabbed) c.dots_shown = dots_on_screen(screen, doc);
    // At least one site is asked for, since before the first one 0 dots would equal 0 sites and
    // end the drag at once.
    const bool all = !c.held_sites.empty() && c.dots_shown == c.held_sites.size();
    // Looks are counted while dots are lacking. The hundredth lets go all the same, so the button
    // does not stay down, and unseen() then finds fewer dots than sites.
    if (!all && ++c.held_looks < 100) return true;
    if (grabbed) WritePixelsPNG(screen, c.folder + "/tesselation-held.png");
    // Put back before the release, so sites placed after it are not added to the held ones.
    install_mosaic_services(&c.real);
    InjectMouse(kEventMouseUp, c.release_at.h, c.release_at.v);
    c.released = true;
    return false;
}

// May be called more than once: drive() calls it when it ends or gives up, and finish() calls it
// again.
void stop() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The tool worked as a painter would; a phase waiting for what the last one did repeats.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = tesselation_dialog();
    canvas* doc = check_document();
    if (!d || !doc) return;
    // fires starts from 0 in each phase, so a phase gets 1200 firings at 2/60 of a second, about
    // 40 seconds, before it is given up.
    if (++c.fires > 1200) {
        fault("the dialog did not go on at phase " + std::to_string(c.phase));
        check_click(check_dialog_item_centre(d, kDone));
        stop();
        return;
    }
    // Acts on every eighth firing, about four times a second, which gives the injected events time
    // to be handled. A return from the switch keeps the phase, and it is tried again eight firings
    // later.
    if (c.fires % 8) return;
    switch (c.phase) {
        case 0:
            // The texts are read once, before the first click, and the case then goes on to make
            // that click.
            c.texts = check_shown_texts(d);
            [[fallthrough]];
        case 1:
        case 2:
            check_click(check_global_point(doc, check_column(doc, kClicks[c.phase][0]),
                                           check_row(doc, kClicks[c.phase][1])));
            break;
        case 3: {
            // The stroke waits for the three clicks' sites, so that the count taken next can be
            // subtracted from the stroke's.
            if (vo_nodes < 3) return;
            c.clicked = vo_nodes;
            // The stroke runs across most of the width and slightly down. Its moves multiply
            // before dividing, so rounding does not add up and the thirtieth lands exactly on b.
            const Point a = check_global_point(doc, check_column(doc, 0.1), check_row(doc, 0.5));
            const Point b = check_global_point(doc, check_column(doc, 0.9), check_row(doc, 0.55));
            InjectMouse(kEventMouseMoved, a.h, a.v);
            InjectMouse(kEventMouseDown, a.h, a.v);
            for (int i = 1; i <= 30; ++i)
                InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 30),
                            short(a.v + (b.v - a.v) * i / 30));
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case 4: {
            // The stroke is done when the count holds still between two looks.
            const bool still = vo_nodes > c.clicked + 10 && vo_nodes == c.dragged;
            // With 3 sites clicked and counts of 20, 25 and 25 at successive looks, the third look
            // ends the phase and leaves 25 here.
            c.dragged = vo_nodes;
            if (!still) return;
            break;
        }
        case 5: {
            // Pressed and dragged, the button still down: the dots are looked for before the
            // release, which the looks inject.
            c.held_nodes = vo_nodes;
            // Installed before the press, so that the site placed by the press itself is noted
            // too.
            note_sites();
            const Point a = check_global_point(doc, check_column(doc, 0.15), check_row(doc, 0.2));
            const Point b = check_global_point(doc, check_column(doc, 0.45), check_row(doc, 0.2));
            // No release is injected in this phase; held_look() makes it at this point.
            c.release_at = b;
            InjectMouse(kEventMouseMoved, a.h, a.v);
            InjectMouse(kEventMouseDown, a.h, a.v);
            for (int i = 1; i <= 12; ++i)
                InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 12), a.v);
            RepeatFromWindowSystem(held_look);
            break;
        }
        case 6: {
            // The release has to come first: while the button is held the count may rest between
            // two looks without the stroke being over.
            if (!c.released) return;
            const bool still = vo_nodes == c.held_nodes;
            c.held_nodes = vo_nodes;
            if (!still) return;
            break;
        }
        case 7:
            // Grabbed before Random is chosen, so the pixels counted belong to the clicked and
            // dragged sites.
            if (ScreenPixels screen; GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/tesselation-overlay.png");
                c.overlay = overlay_pixels(screen, doc);
            }
            // The answer is laid ready before the click that brings up the pop-up.
            c.answers->PickPopUpItem({"Random"});
            check_click(check_dialog_item_centre(d, kActions));
            break;
        case 8:
            // held_nodes still has the count from the end of the held drag, so the batch is
            // measured from there.
            if (vo_nodes < c.held_nodes + 100) return;
            c.batch = vo_nodes - c.held_nodes;
            check_click(check_dialog_item_centre(d, kDone));
            stop();
            break;
        default:
            break;
    }
    // Reached when a phase has done its work; the waiting phases return before it.
    c.fires = 0;
    ++c.phase;
}

void run(canvas*, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
        case kFresh:
            // Ended before the second File > New, which therefore stays out of the recording.
            if (step == kFresh) check_end_recording(c.recording, false);
            check_pick(c, "tesselation", "File", "New...");
            break;
        case kTool:
            // Started before the menu pick, so that the token for the tool's start is recorded.
            if (!check_start_recording(c.recording, c.folder))
                return fault("the recording could not start");
            if (!check_pick_menu_by_input(c.answers, "Canvas", {"Make Tessellation..."}))
                return fault("no Canvas menu");
            // The timer is kept in c.timer, by which stop() removes it.
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            break;
        case kPlay:
            c.lines = check_recorded_lines(c.recording, is_tool_token);
            check_play_recording(c.recording, is_tool_token, [](short token, bool played) {
                if (!played) fault("token " + std::to_string(token) + " did not play");
            });
            check_end_recording(c.recording, true);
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
        case kTool: {
            // Kept as the text that the played recording's tiles must equal in the kPlay step.
            c.tiles = describe(doc);
            c.made = doc ? get_tile_count(doc) : 0;
            c.grout = doc ? doc->paper_color & 0x00FFFFFFu : 0;
            check_say("  the dialog showed: " + c.texts);
            check_say("  clicks placed " + std::to_string(c.clicked) + " sites, the drag " +
                      std::to_string(c.dragged - c.clicked) + ", Random " +
                      std::to_string(c.batch) + "; " + std::to_string(c.overlay) +
                      " overlay pixels shown");
            check_say("  the held drag placed " + std::to_string(c.held_sites.size()) + " sites, " +
                      std::to_string(c.dots_shown) + " shown as dots before the release");
            check_say("  made: " + c.tiles);
            // The dialog is known by its button's text, read in phase 0 while it was open.
            need(c.texts.find("Done") != std::string::npos, "its Done button");
            need(c.clicked == 3, "a site for each click");
            need(c.dragged - c.clicked > 10, "sites along the drag");
            need(c.batch >= 100, "the random batch");
            // Three sites at least, so that a drag that placed one or two does not count as shown.
            need(c.held_sites.size() >= 3 && c.dots_shown == c.held_sites.size(),
                 "a dot at each site the held drag placed");
            need(c.overlay > 50, "the cells drawn over the picture");
            // Sites and tiles need not match one for one: a batch of 100 asks for at least 51
            // tiles.
            need(c.made > c.batch / 2, "the cells made tiles");
            // The flag, the dialog and the site list must be gone together, or a later use of the
            // tool would start from leftovers.
            need(!doing_tesselation && !tesselation_dialog() && !vo_s, "the tool closed");
            break;
        }
        case kPlay: {
            for (const std::string& line : c.lines)
                check_say("  recorded: " + line.substr(0, line.find('\n')).substr(0, 60));
            const std::string again = describe(doc);
            check_say("  played: " + again);
            need(c.lines.size() == 3, "a start, a reset and one lay_tiles recorded");
            need(again == c.tiles, "the same tiles");
            break;
        }
        default:
            break;
    }
    return out;
}

// Stops the timer first, in case the steps ended while the dialog was still being worked.
void finish() {
    stop();
    check_finish(*gCheck, "tesselation");
}

// The last entry is true while the dialog is open, which is the time drive() has to do its work.
const CheckSteps kSteps{
    "tesselation", kSaid,  kStepCount, run,
    unseen,        finish, -1,         [] { return tesselation_dialog() != nullptr; }};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_tesselation_check(const std::string& folder) {
    // Static, because the timer, the wrapped service and held_look() reach it through gCheck after
    // this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool tesselation_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
