/*
 * Takes the running program through nine steps on the recent brushes' list and the Studio Oils
 * sliders. For a step, run performs the action and unseen later compares the program's state and
 * the grabbed screen with what was expected, collecting what is missing as text. Both are handed
 * to the shared step runner through kSteps, which at_wait drives from the main loop. The steps
 * build on one another: the locks and the scroll need the painted brushes, and the drag needs the
 * variant, recording and paint load set up by the step before it.
 */
#include "tests/checks/TrackerCheck.h"

#include <set>
#include <string>
#include <vector>

#include "BrushLab/tracker/BrushTracker.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/document/EditWindow.h"

namespace {

constexpr short kTrackerSection = 37, kOilsSection = 39;
// Object ids are looked up together with a section, so the list in section 37 and the slider in
// section 39 can both be 2.
constexpr short kTrackerList = 2, kTrackerScroll = 3, kAmountSlider = 2;
constexpr int kBrushes = 8, kRows = 8;
constexpr UInt32 kSeparator = 0x2E2E2E;
constexpr SInt32 kDigitalOil = 26;

// The values give both the order of the steps and the index into kSaid, so a new step needs its
// sentence at the same position.
enum { kNew, kPaint, kLock, kShow, kThumbs, kStroke, kScroll, kOils, kDrag, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a stroke with each of eight brushes put them in the brush tracker",
    "two of the recent brushes were locked",
    "the Tracker section showed the recent brushes in list mode, the locked ones marked",
    "the Thumbnails Tracker command showed them as a grid of nibs",
    "the Stroke command showed each with a sample stroke",
    "a click on the scroll bar's down arrow scrolled the list a row",
    "a studio oils variant made current, the Studio Oils section showed its sliders",
    "a drag of the Amount slider changed the oil variant's paint load and was recorded",
};

struct Check : CheckProgress {
    CheckRecording recording;
    // Here firstRow and load hold values read before an action, for unseen to compare with
    // afterwards.
    unsigned long firstRow = 0;
    float load = 0;
};
Check* gCheck = nullptr;

BLTrackerBuddy* tracker() {
    BLTrackerBuddy** slot = get_tracker_buddy("main");
    // Either the slot or the tracker in it may be missing; callers get null for both.
    return slot ? *slot : nullptr;
}

// Each brush is told apart by its opacity, so the tracker keeps all of them.
void choose(int n, SInt32 dabType = 0) {
    BrushDefinition b = bdef;
    b.dab_type = dabType;
    b.radius = 6;
    b.min_radius_fraction = 1;
    // Opacity runs from 0.3 for brush 0 to 0.3 + 0.08 * 7 = 0.86 for brush 7.
    b.opacity = 0.3f + 0.08f * float(n);
    b.grain = 1;
    // The edited copy replaces the current brush before the two build calls, so that they work
    // from the new values.
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}

// A section shown from its Window submenu when hidden, opened by its triangle when closed.
void open_section(short index, const char* submenu, const char* item) {
    // A section that is already visible and open is left as it is, without a click on its
    // triangle.
    score_card_object* s = check_section(index);
    if (s && !score_card_visible(s))
        check_pick_menu(gCheck->answers, "Window", std::vector<std::string>{submenu, item});
    else if (s && s->closed)
        check_click(check_section_centre(index, s->triangle_rect()));
}

// The colours the screen shows over the section's object.
std::set<UInt32> colours_of(const ScreenPixels& screen, short section, short id) {
    const std::vector<UInt32> pixels = check_section_screen(screen, section, id);
    // The set drops repeats, so its size is the number of different colours, however many pixels
    // have them.
    return std::set<UInt32>(pixels.begin(), pixels.end());
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", "New..."); break;
        case kPaint:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            for (int n = 0; n < kBrushes; ++n) {
                // The brush has to be current before its row is painted and still current when it
                // is tracked, so the three calls stay in this order for each n.
                choose(n);
                check_paint_row(doc, n, kRows);
                // What the stroke's release in the document window does.
                if (const auto track = edit_window_services().track_current_brush) track();
            }
            break;
        case kLock:
            // What the list's Lock Variant item does to the entry it was opened over.
            if (BLTrackerBuddy* t = tracker()) {
                t->Lock(3);
                t->Lock(5);
            }
            break;
        case kShow: open_section(kTrackerSection, "Library Panels", "Show Tracker"); break;
        case kThumbs: execute_command("MenuSelectionsPal|Thumbnails_Tracker", CMDParams(0, 0, true)); break;
        case kStroke: execute_command("MenuTrackerPal|Stroke", CMDParams(0, 0, true)); break;
        case kScroll: {
            BLTrackerBuddy* t = tracker();
            // Read before the click below, which is expected to change it.
            c.firstRow = t ? t->FirstRow() : 0;
            palette_obj* bar = check_section_object(kTrackerSection, kTrackerScroll);
            // The arrow is hit at the bar's middle, 5 pixels above its bottom edge: a bar from 200
            // to 216 ending at 300 is clicked at 208, 295.
            if (bar) check_click(check_section_point(kTrackerSection, short((bar->rect.left + bar->rect.right) / 2),
                                                     short(bar->rect.bottom - 5)));
            break;
        }
        case kOils:
            // A studio oils variant, whose controls the section enables.
            choose(0, kDigitalOil);
            open_section(kOilsSection, "Brush Controls", "Show Studio Oils");
            // Recording starts after the variant is chosen and the section opened, which keeps
            // those actions out of it, and before the drag it has to catch.
            check_start_recording(c.recording, c.folder);
            // The load to beat: the drag must end below this value.
            c.load = bdef.oil_load;
            break;
        case kDrag: check_drag_thumb(kOilsSection, kAmountSlider, -200); break;
        default: break;
    }
}

std::string unseen(canvas*, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Failures of the dialog answerer count against whichever step is being looked at.
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen) && WritePixelsPNG(screen, png);
    need(grabbed, "no screen grab");
    BLTrackerBuddy* t = tracker();
    need(t != nullptr, "the recent brushes' list");
    // A missing tracker ends the look at any step, even the first, because the cases below use it
    // unchecked.
    if (!t) return out;
    switch (step) {
        case kPaint:
            check_say("  the tracker holds " + std::to_string(t->Count()) + " brushes");
            // More than eight is accepted, since the list may hold other brushes besides the
            // painted ones.
            need(t->Count() >= unsigned(kBrushes), "a recent brush for each stroke");
            break;
        // The entries locked were 3 and 5, yet the last locked one must be 2: locked brushes are
        // expected to gather at the head of the list.
        case kLock: need(t->FindLastLocked() == 2, "two locked brushes on top"); break;
        case kShow:
        case kThumbs:
        case kStroke: {
            // List, thumbnails and stroke views are modes 1, 2 and 3; the three steps share the
            // checks below and differ in this number.
            const short mode = step == kShow ? 1 : step == kThumbs ? 2 : 3;
            score_card_object* s = check_section(kTrackerSection);
            need(s && score_card_visible(s) && !s->closed, "the Tracker section shown and open");
            const std::set<UInt32> colours = colours_of(screen, kTrackerSection, kTrackerList);
            check_say("  mode " + std::to_string(BLTrackerBuddy::get_list_mode()) + ", " +
                      std::to_string(t->VisibleRows()) + " rows in view, " + std::to_string(colours.size()) +
                      " colours in the list");
            need(BLTrackerBuddy::get_list_mode() == mode, "mode " + std::to_string(mode));
            // The colour must match exactly, and in a set a count of 1 means present, not a single
            // pixel.
            need(colours.count(kSeparator) == 1, "the locked run's separator drawn");
            need(colours.size() > 8, "nibs drawn in the list");
            need(t->GetItem(1) && t->GetItem(1)->picturesMade(), "the first brush's pictures made");
            break;
        }
        case kScroll:
            check_say("  the first row in view went from " + std::to_string(c.firstRow) + " to " +
                      std::to_string(t->FirstRow()));
            // Exactly one row: from 0 the list must go to 1, so a click that pages further fails
            // as well as one that does nothing.
            need(t->FirstRow() == c.firstRow + 1, "one row down");
            break;
        case kOils: {
            score_card_object* s = check_section(kOilsSection);
            need(s && score_card_visible(s) && !s->closed,
                 "the Studio Oils section shown and open");
            need(colours_of(screen, kOilsSection, kAmountSlider).size() > 1, "the Amount slider drawn");
            need(bdef.is_digital_oil_brush(), "a studio oils variant");
            break;
        }
        case kDrag: {
            // The recorded tokens are read between this call and the one with true, which has to
            // come after them.
            check_end_recording(c.recording, false);
            bool recorded = false;
            // One entry with both values is enough, wherever it stands among the tokens.
            for (const auto& [token, flags] : check_recorded_tokens(c.recording))
                if (token == 5 && flags == 168) recorded = true;
            check_say("  the paint load went from " + std::to_string(c.load) + " to " + std::to_string(bdef.oil_load));
            // Besides falling, the brush's load must agree with the slider's global once converted
            // to control form, so a change that reached one without the other fails.
            need(bdef.oil_load < c.load && global_oil_load == control_from_float(bdef.oil_load),
                 "a smaller paint load in the variant and the slider");
            need(recorded, "the paint load's change recorded");
            check_end_recording(c.recording, true);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // A run that ends between the Studio Oils step and the end of the drag step can still have its
    // recording open; a file of -1 means there is none to end.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("tracker", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"tracker", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_tracker_check(const std::string& folder) {
    // Static, because at_wait goes on using it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    // A tip drawn over a section would add its own colours to those counted from the grab.
    set_tool_tips_on(false);
    // gCheck is set before this call because at_wait dereferences it without a test.
    check_begin(check, folder, at_wait);
}

// False before the check has started, and also while steps remain, even if nothing has failed so
// far.
bool tracker_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
