/*
 * Drives the palettes through a check from the main loop's waits, in one of three runs that share
 * g_check. The first run goes through numbered steps, each sending input in first_step and judged
 * later in first_seen, and writes the final arrangement to left.txt. The again run, in a later
 * launch with the same folder, compares the restored palettes with that file line by line. The
 * damaged run alters the interface state record during start-up and expects the default
 * arrangement. start_section_palettes_check stores the run and folder that
 * run_section_palettes_check then uses, so it has to be called first.
 */
#include "tests/checks/SectionPalettesCheck.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/hosts/BrushDrawerHost.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/StartUp.h"
#include "app/workspace/SettingsFile.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteResize.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDRects.h"
#include "platform/events/CarbonEvents.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"

namespace {

CheckProgress g_check;
std::string g_run;
bool g_started = false;
short g_layers_left = 0;  // where the layers palette stood before its drag
constexpr short kBrushSelector = 2, kColours = 6, kLayers = 7;
constexpr UInt32 kOptionKey = 0x800;

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

Rect content_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowContentRgn, &r);
    return r;
}
Rect structure_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowStructureRgn, &r);
    return r;
}
bool shown(const palette* p) { return p && p->window && IsWindowVisible(p->window); }
Point global(const palette* p, short h, short v) {
    const Rect c = content_of(p);
    return Point{short(c.top + v), short(c.left + h)};
}
// With no points in `through`, the release falls on `from` and the drag is a plain click.
// Otherwise the release falls on the last point, where a move has already arrived.
void drag(Point from, std::initializer_list<Point> through, UInt32 mods = 0) {
    InjectMouse(kEventMouseDown, from.h, from.v, mods);
    for (Point p : through) InjectMouse(kEventMouseDragged, p.h, p.v, mods);
    const Point last = through.size() ? *(through.end() - 1) : from;
    InjectMouse(kEventMouseUp, last.h, last.v, mods);
}
void click(Point at) { drag(at, {}); }
Point by(Point p, short dh, short dv) { return Point{short(p.v + dv), short(p.h + dh)}; }
// A press in a section's header, away from its triangle, title and boxes.
Point header_point(short index) {
    score_card_object* s = CScoreCardMgr::GetAt(index);
    return s ? global(s->owner, short(s->rect.right - 50), short(s->rect.top + 8)) : Point{0, 0};
}

// Gives text such as "Colors (open), Mixer, Swatches (hidden)": a closed section has no mark, and
// a hidden one is marked hidden whether it is open or not. The steps compare against this text, so
// a change of its wording changes what they accept.
std::string order_of(palette* p) {
    std::string out;
    for (score_card_object* s : score_card_sections(p))
        out += (out.empty() ? "" : ", ") + text_of(s->name) + (s->Visible() ? s->closed ? "" : " (open)" : " (hidden)");
    return out;
}

// Every palette as the record keeps it, one line a palette by number.
std::vector<std::string> arrangement() {
    std::vector<std::string> lines;
    // Numbers start at 1 and may have gaps. The again run compares these lines as whole strings,
    // so whatever has to survive a restart must be written into them.
    for (long n = 1; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p) continue;
        const Rect r = content_of(p);
        std::ostringstream line;
        line << "palette " << n << " at (" << r.left << ", " << r.top << ") " << (r.right - r.left) << " x "
             << (r.bottom - r.top) << (shown(p) ? " shown" : " hidden") << (p->collapsed ? " collapsed" : "");
        if (p->flags & kPaletteScoreCard) line << " scrolled " << score_card_scroll_offset(p) << ": " << order_of(p);
        lines.push_back(line.str());
    }
    return lines;
}

// The share of the window's content the screen shows in other than the desktop's colour.
bool on_screen(const ScreenPixels& s, const Rect& r, UInt32 desktop) {
    // The rectangle is clipped to the screen, and more than nine tenths of what remains must
    // differ from the desktop: 901 of 1000 pixels pass, 900 do not. A window wholly off the screen
    // leaves `all` at 0 and fails.
    long all = 0, other = 0;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, s.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, s.width); ++h, ++all)
            if ((s.at(h, v) & 0xFFFFFF) != desktop) ++other;
    return all && other * 10 > all * 9;
}

// The grab of the step; what shown section palette the screen does not show fails it.
void grab(int step) {
    ScreenPixels screen;
    const std::string png = g_check.folder + "/sections" + std::to_string(step) + ".png";
    if (!GrabScreen(&screen) || screen.pixels.empty() || !WritePixelsPNG(screen, png)) {
        g_check.passed = false;
        check_say("section palettes check: the screen could not be grabbed");
        return;
    }
    // The bottom right pixel stands for the desktop's colour, so that corner has to be free of
    // windows for the comparison to hold.
    const UInt32 desktop = screen.at(screen.width - 1, screen.height - 1) & 0xFFFFFF;
    int seen = 0, missing = 0;
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n)
        if (palette* p = CPaletteMgr::GetAt(n); shown(p)) on_screen(screen, content_of(p), desktop) ? ++seen : ++missing;
    if (missing) {
        g_check.passed = false;
        check_say("section palettes check: the screen does not show " + std::to_string(missing) + " section palettes");
    }
}

// It clears passed and does not set it again, so one failure holds however later steps turn out.
void need(bool ok, const std::string& what) {
    if (ok) return;
    g_check.passed = false;
    check_say("section palettes check: not seen: " + what);
}

// The Window menu's item for the Info section while it shows: the menu names what a pick does.
const std::string g_info_item = "Hide Info";

std::string left_file() { return g_check.folder + "/left.txt"; }

// Sends a step's input and returns; first_seen judges the effect under the same number once the
// program has settled, so the two switches must be changed together. Step 0 sends no input and
// tests the starting arrangement right here. The steps build on one another and cannot be
// reordered freely.
void first_step(int step) {
    palette* colours = CPaletteMgr::GetAt(kColours);
    switch (step) {
        case 0: {
            check_say(std::string("the interface state record ") + (bCallCleanupPalettes ? "was made from the defaults" : "was read") + ".");
            for (const std::string& l : arrangement()) check_say(l + ".");
            need(colours && shown(colours) && order_of(colours).find("Colors (open), Mixer, Swatches") == 0,
                 "the brush controls' colour palette with its sections");
            grab(0);
            break;
        }
        case 1: {
            palette* layers = CPaletteMgr::GetAt(kLayers);
            const Rect s = structure_of(layers);
            const Point title{short(s.top + 6), short(s.left + 60)};
            // Kept before the drag, since first_seen judges the move against where the palette
            // stood.
            g_layers_left = content_of(layers).left;
            drag(title, {by(title, -100, 10), by(title, -300, 40)});
            break;
        }
        case 2: {
            Rect zoom{0, 0, 0, 0};
            palette* bs = CPaletteMgr::GetAt(kBrushSelector);
            if (bs && bs->window) GetWindowBounds(bs->window, kWindowCollapseBoxRgn, &zoom);
            click(Point{short((zoom.top + zoom.bottom) / 2), short((zoom.left + zoom.right) / 2)});
            break;
        }
        case 3: check_pick_menu(g_check.answers, "Window", "Show Info"); break;
        case 4: check_pick_menu(g_check.answers, "Window", g_info_item); break;
        case 5: {
            // Mixer's triangle opens it; Swatches' close box hides it.
            score_card_object* mixer = CScoreCardMgr::GetAt(2);
            click(global(mixer->owner, short(mixer->rect.left + 7), short(mixer->rect.top + 8)));
            break;
        }
        case 6: {
            score_card_object* s = CScoreCardMgr::GetAt(9);
            const Rect box = s->close_box_rect();
            click(global(s->owner, short((box.left + box.right) / 2), short((box.top + box.bottom) / 2)));
            break;
        }
        case 7: {
            // Color Variability's header dropped on Color Expression's lower half.
            const Point from = header_point(10), to = header_point(11);
            drag(from, {by(from, 0, 6), by(to, 0, 4)});
            break;
        }
        case 8: {
            // Color Variability torn off onto the empty desktop at the left.
            const Point from = header_point(10);
            drag(from, {by(from, -40, 10), by(from, -500, 60)});
            break;
        }
        case 9: {
            // The colour palette shortened by its grow box.
            const Rect g = palette_grow_box(colours);
            const Point from = global(colours, short(g.left + 7), short(g.top + 7));
            // Pulling the corner up by 60 leaves less height than the sections need, which gives
            // the next two steps something to scroll.
            drag(from, {by(from, 0, -30), by(from, 0, -60)});
            break;
        }
        case 10: {
            scroll_bar_object* bar = score_card_get_main_scroll_bar(colours);
            const Rect r = bar ? bar->rect : Rect{0, 0, 0, 0};
            // Seven pixels up from the bar's lower end lies on its down arrow; first_seen expects
            // this one click to scroll by exactly 10.
            click(global(colours, short(r.left + 7), short(r.bottom - 7)));
            break;
        }
        case 11: {
            const Point from = global(colours, 100, 60);
            // With Option held, the drag moves the stack like a hand: pulling up by 20 has to
            // raise the offset above the 10 that the arrow left.
            drag(from, {by(from, 0, -10), by(from, 0, -20)}, kOptionKey);
            break;
        }
        default: break;
    }
}

// Returns an empty string when the step's effect is there, otherwise the words that need() logs
// after "not seen:". Cases 1 to 11 log what they found before they judge it, so the log tells the
// state on a failure too.
std::string first_seen(int step) {
    palette* colours = CPaletteMgr::GetAt(kColours);
    switch (step) {
        case 0: return "";
        case 1: {
            const Rect r = content_of(CPaletteMgr::GetAt(kLayers));
            check_say("the layers palette dragged by its title bar lies at (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ").");
            // The drag went 300 pixels to the left and 250 are enough: a palette that stood at 900
            // must now lie at 650 or less.
            return r.left <= g_layers_left - 250 ? "" : "the moved palette";
        }
        case 2: {
            palette* bs = CPaletteMgr::GetAt(kBrushSelector);
            check_say(std::string("the brush selector bar's collapse box ") + (bs->collapsed ? "collapsed it" : "left it open") + ".");
            return bs->collapsed ? "" : "the collapsed bar";
        }
        case 3: {
            score_card_object* info = CScoreCardMgr::GetAt(36);
            const bool ok = info && score_card_visible(info);
            check_say(std::string("Window > Show Info ") + (ok ? "shows the Info section in its palette" : "shows nothing") + ".");
            if (!ok) return "the Info section shown";
            // Its palette, first placed at the screen's left, leaves the drawer's handle free.
            const Rect drawer = brush_drawer_bounds(), s = structure_of(info->owner);
            Rect overlap;
            const bool clear = !SectRect(&drawer, &s, &overlap);
            check_say("its palette stands at (" + std::to_string(s.left) + ", " + std::to_string(s.top) + ") to (" +
                      std::to_string(s.right) + ", " + std::to_string(s.bottom) + "), the brush drawer at (" +
                      std::to_string(drawer.left) + ", " + std::to_string(drawer.top) + ") to (" +
                      std::to_string(drawer.right) + ", " + std::to_string(drawer.bottom) + ")" +
                      (clear ? ": the drawer's handle is free." : ": it covers the drawer."));
            // An empty drawer rectangle overlaps nothing and would make clear true by itself, so
            // it is refused separately.
            return !EmptyRect(&drawer) && clear ? "" : "the drawer's handle left free";
        }
        case 4: {
            score_card_object* info = CScoreCardMgr::GetAt(36);
            const bool ok = info && !score_card_visible(info) && !shown(info->owner);
            check_say("Window > " + g_info_item + (ok ? " hides it with its palette" : " leaves it") + ".");
            return ok ? "" : "the Info section hidden";
        }
        case 5:
            check_say("the Mixer's triangle opened it: " + order_of(colours) + ".");
            return CScoreCardMgr::GetAt(2)->closed ? "the Mixer open" : "";
        case 6:
            check_say("the Swatches' close box hid it: " + order_of(colours) + ".");
            return CScoreCardMgr::GetAt(9)->Visible() ? "the Swatches hidden" : "";
        case 7:
            check_say("Color Variability's header dropped below Color Expression: " + order_of(colours) + ".");
            return order_of(colours).find("Color Expression, Color Variability") != std::string::npos ? "" : "the new order";
        case 8: {
            // The owner is read from the section again, since tearing it off moves it to another
            // palette.
            palette* torn = CScoreCardMgr::GetAt(10)->owner;
            const Rect r = content_of(torn);
            check_say("torn off onto the desktop, Color Variability is palette " + std::to_string(torn->number) + " at (" +
                      std::to_string(r.left) + ", " + std::to_string(r.top) + "): " + order_of(torn) + ".");
            // Equality and not find: the new palette must hold this one section, shown and closed,
            // and no other.
            return torn != colours && shown(torn) && order_of(torn) == "Color Variability" ? "" : "the torn-off palette";
        }
        case 9: {
            const Rect r = content_of(colours);
            short minimum, total, offset, visible;
            score_card_list_metrics(colours, minimum, total, offset, visible);
            check_say("the grow box shortened the colour palette to " + std::to_string(r.bottom - r.top) + " pixels, showing " +
                      std::to_string(visible) + " of its " + std::to_string(total) + ".");
            return visible < total ? "" : "the shortened palette";
        }
        case 10: {
            check_say("the scroll bar's down arrow scrolled it by " + std::to_string(score_card_scroll_offset(colours)) + " pixels.");
            return score_card_scroll_offset(colours) == 10 ? "" : "the stack scrolled by 10";
        }
        case 11: {
            short minimum, total, offset, visible;
            score_card_list_metrics(colours, minimum, total, offset, visible);
            check_say("the hand scrolled it to " + std::to_string(offset) + " of at most " + std::to_string(total - visible) + ".");
            // The upper bound is the part of the stack that does not fit: with 200 of 300 pixels
            // showing, the offset may reach 100.
            return offset > 10 && offset <= total - visible ? "" : "the hand's scroll";
        }
        default: return "";
    }
}

// Steps 0 to 11. A case added to first_step and first_seen is reached only if this grows with it.
constexpr int kFirstSteps = 12;

void finish() { check_finish(g_check, "section palettes"); }

// Called at the main loop's waits, it does a step in two halves. Once 30 ticks, about half a
// second, have gone by since c.since, it sends the input and returns; in later calls it returns
// until check_settled agrees, then looks at the effect and moves on. Returning in between lets the
// program handle the injected events.
void first_wait(const EventRecord&) {
    CheckProgress& c = g_check;
    ++c.waits;
    if (!c.started) {
        if (TickCount() - c.since < 30) return;
        first_step(c.step);
        check_started(c);
        c.waits = 0;
        return;
    }
    if (!check_settled(c)) return;
    const std::string missing = first_seen(c.step);
    if (!missing.empty()) need(false, missing);
    if (c.step > 0) grab(c.step);
    // The run ends at the first failure, because later steps rely on earlier ones. The arrangement
    // is written even then, and before finish(), so that it is on disk when the program quits.
    if (!c.passed || c.step + 1 == kFirstSteps) {
        std::ofstream out(left_file());
        for (const std::string& l : arrangement()) out << l << "\n";
        check_say("what is left is written to " + left_file() + "; quitting.");
        return finish();
    }
    check_next(c);
}

// Sends no input: it only compares what start-up brought back with left.txt, which a first run
// must have written to the same folder.
void again_wait(const EventRecord&) {
    CheckProgress& c = g_check;
    // Both limits have to be reached, 10 waits and 30 ticks, before anything is looked at.
    if (++c.waits < 10 || TickCount() - c.since < 30) return;
    std::ifstream in(left_file());
    std::vector<std::string> left;
    for (std::string l; std::getline(in, l);) left.push_back(l);
    const std::vector<std::string> now = arrangement();
    need(!bCallCleanupPalettes, "the record read back");
    for (const std::string& l : now) {
        // Each line begins with its palette's number, so it can match only the same palette's
        // line, with place, size, visibility, scroll and sections all equal.
        const bool kept = std::find(left.begin(), left.end(), l) != left.end();
        check_say(l + (kept ? ", as left." : ", not as left."));
        need(kept, l);
    }
    // The loop sees only palettes that exist now. One that was lost, say 8 where 9 were left,
    // shows up in the count alone; a missing or empty left.txt also fails here.
    need(now.size() == left.size() && !left.empty(), "as many palettes as were left");
    if (c.passed) check_say("every palette and section came back as it was left.");
    grab(20);
    finish();
}

// Expects the record that damage() altered to be turned down: bCallCleanupPalettes must be set,
// the colour palette must begin with its default sections, and number 18 must be empty.
void damaged_wait(const EventRecord&) {
    CheckProgress& c = g_check;
    if (++c.waits < 10 || TickCount() - c.since < 30) return;
    check_say(std::string("the damaged record was ") + (bCallCleanupPalettes ? "refused: the default arrangement is shown" : "taken") + ".");
    need(bCallCleanupPalettes, "the defaults");
    palette* colours = CPaletteMgr::GetAt(kColours);
    need(order_of(colours).find("Colors (open), Mixer, Swatches, Color Variability, Color Expression") == 0, "the default sections");
    need(CPaletteMgr::GetAt(18) == nullptr, "no torn-off palette");
    for (const std::string& l : arrangement()) check_say(l + ".");
    grab(30);
    finish();
}

// After the content folders are known and before the record is read: a record that counts one
// entry more than it holds.
void damage(int stage, int, const StartUpStep& step, bool ok, double) {
    // Start-up reports several steps to this observer; all but the successful content folders
    // report at stage 2 are passed over, so the count is raised at that one point.
    if (stage != 2 || !ok || std::string(step.name) != "content folders") return;
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return;
    // Get1Resource searches the current resource file alone, so a resource of the same type and id
    // in another open file is not touched.
    if (Handle h = Get1Resource(kInterfaceStateType, kInterfaceStateId)) {
        auto* header = reinterpret_cast<save_interface_data_header*>(*h);
        // The size is tested before the header is written, so a shorter record is not written past
        // its end. A count of 12 becomes 13 while the entries stay as they are.
        if (GetHandleSize(h) >= long(sizeof *header)) header->count = short(header->count + 1);
        // WriteResource writes only a resource that ChangedResource has marked, and both need the
        // handle that ReleaseResource gives up, so this order has to stand.
        ChangedResource(h);
        WriteResource(h);
        ReleaseResource(h);
        UpdateResFile(file);
        check_say("the interface state record now counts one entry more than it holds.");
    }
    close_settings_file(file, previous);
}

}  // namespace

// Has to be called before start-up reaches the content folders step, or the damaged run's observer
// is set too late. It only stores the choice; run_section_palettes_check begins the work.
void start_section_palettes_check(const std::string& folder, const std::string& run) {
    g_started = true;
    g_run = run;
    g_check.folder = folder;
    if (run == "damaged") SetStartUpStepObserver(damage);
}

void run_section_palettes_check() {
    // Any name but "again" and "damaged", even an empty one, gives the first run.
    MainLoopWaitObserver observer = g_run == "again" ? again_wait : g_run == "damaged" ? damaged_wait : first_wait;
    check_begin(g_check, g_check.folder, observer);
}

bool section_palettes_check_started() { return g_started; }
bool section_palettes_check_passed() { return g_check.passed; }
