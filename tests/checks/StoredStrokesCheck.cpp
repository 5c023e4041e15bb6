/*
 * A brush stroke is recorded and saved in one run of the program, then chosen, stamped, used as
 * pen data and deleted in the next. At each wait at_wait passes one of two step tables to
 * check_steps_wait, depending on whether the Strokes submenu already lists something at the start.
 * The function run performs a step through the brush palette menu and injected mouse or pen input,
 * and unseen compares the stroke tool's shared variables, the menu marks and the painted pixels
 * with what is expected. The replaying run ends by deleting the stroke, which leaves the submenu
 * empty, so the run after it saves again.
 */
#include "tests/checks/StoredStrokesCheck.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "app/startup/MenuLoading.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "commands/menus/MenuBars.h"
#include "commands/picks/MenuPicks.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

constexpr const char* kName = "Wave";
// A document point away from the recorded wave, which lies around row 100, so a stamp at the click
// can be told from a stroke replayed where it was drawn.
constexpr int kStampX = 220, kStampY = 160;

enum { kNew, kRecord, kSave, kSaveCount };
const char* const kSaveSaid[kSaveCount] = {
    "File > New made a document",
    "Record Stroke from the brush palette menu captured a dragged stroke",
    "Save Stroke kept it under the name typed into its dialog",
};
// The data stroke has to come before the plain one, since the plain stroke's judgement compares
// its end with the paint counted for the data stroke. Deleting comes last because the steps before
// it need the stroke.
enum {
    kNewAgain, kChoose, kStamp, kPlaybackOff, kDataOn, kDataStroke, kDataOff, kPlainStroke, kDelete,
    kReplayCount
};
const char* const kReplaySaid[kReplayCount] = {
    "File > New made a document in the next run",
    "the stroke kept in the last run was chosen from the Strokes submenu",
    "Playback Stroke stamped the chosen stroke at a click",
    "Playback Stroke is off again",
    "Use Stroke Data is on and checked",
    "a pen stroke at full pressure took its pressure from the saved stroke",
    "Use Stroke Data is off again",
    "the same pen stroke without it painted its whole length, unlike the one before",
    "Delete Stroke removed the stroke after its alert",
};

// The pen strokes painted with and without the saved stroke's data: their rows, and their start
// and end in the document.
constexpr double kPlainRow = 0.72, kDataRow = 0.88, kPenFrom = 0.1, kPenTo = 0.9;
// Far more than the 13 points the wave is dragged through, so the saved pressures run out well
// before the pen reaches its end.
constexpr int kPenSamples = 120;

struct Check : CheckProgress {
    bool replaying = false;
    int data_head = 0, data_tail = 0;  // the paint of the stroke with the saved data, first and last fifths
    // The number of points held just before the pen stroke, used afterwards to see that the stroke
    // did not overwrite them.
    short saved_points = 0;
    SInt32 saved_pressure = 0;  // of the saved stroke's first point
    short recorded = 0;
    std::string at_start;  // what the Strokes submenu listed before the first pick
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("stored strokes check: " + why);
}

// The brush palette menu as its palette's menu button opens it: popped up, the pick answered
// down the item path, the pick run through the menu picks. `then` answers what the pick asks.
void pick_brush_menu(std::vector<std::string> path, std::vector<Answer> then = {}) {
    // Destroys the old answerer before the new one is built; assigning alone would let the two
    // exist together for a moment.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickPopUpItem(std::move(path));
    for (Answer& a : then) gCheck->answers->Then(std::move(a));
    MenuRef menu = GetMenuInfo("MenuPalettes|Brush_Palette").menu;
    if (!menu) return fail("no brush palette menu");
    const long pick = PopUpMenuSelect(menu, 120, 120, 1);
    // The pick holds the menu's number in the high word and the item in the low word, so
    // 0x00850003 is item 3 of menu 133. A low word of 0 means that no item was chosen.
    if ((pick & 0xFFFF) == 0) return fail("the brush palette menu picked nothing");
    do_menu(pick, 0, nullptr);
}

void command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }
void pick_menu_new() {
    if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no menu \"File\" in the menu bar");
}

// The Strokes submenu as shown: each item's text, "(checked)" after a checked one.
std::string strokes_menu_text(short* checked_item = nullptr) {
    std::string out;
    MenuRef m = stroke_resource_menu;
    for (UInt16 i = 1; m && i <= CountMenuItems(m); ++i) {
        Str255 t = {0};
        GetMenuItemText(m, i, t);
        CharParameter mark = 0;
        GetItemMark(m, i, &mark);
        out += (out.empty() ? "" : ", ") + std::string(reinterpret_cast<const char*>(t + 1), t[0]);
        if (mark) {
            out += " (checked)";
            if (checked_item) *checked_item = short(i);
        }
    }
    return out.empty() ? "nothing" : out;
}

// Whether the brush palette menu's item of the command shows its check mark once updated.
bool item_checked(const char* command_name) {
    MenuRef menu = GetMenuInfo("MenuPalettes|Brush_Palette").menu;
    // The marks are brought up to date before they are read. The item is then found by its command
    // name rather than its text, and the result is false if no item has that command.
    UpdateMenuRef(menu);
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i)
        if (ItemData* d = GetMenuItemData(menu, i); d && d->name == command_name) {
            CharParameter mark = 0;
            GetItemMark(menu, i, &mark);
            return mark != 0;
        }
    return false;
}

// Coalescing is turned off so that the injected moves reach the program one by one instead of
// being merged, which would leave fewer points in the recorded stroke. It stays off on return, as
// the events are still to be handled, and unseen turns it on again. At least one point is
// required.
void drag(canvas* doc, const std::vector<std::pair<int, int>>& points) {
    SetMouseCoalescingEnabled(false);
    Point g = check_global_point(doc, points[0].first, points[0].second);
    InjectMouse(kEventMouseDown, g.h, g.v);
    for (size_t i = 1; i < points.size(); ++i) {
        g = check_global_point(doc, points[i].first, points[i].second);
        InjectMouse(kEventMouseDragged, g.h, g.v);
    }
    InjectMouse(kEventMouseUp, g.h, g.v);
}

// Counts pixels whose colour differs from the paper, ignoring the top byte. The right and bottom
// edges are not included.
int painted_in(canvas* doc, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += (check_canvas_pixel(doc, x, y) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
    return n;
}

// A plain brush whose size follows the pressure all the way down: no pressure, no paint.
void choose_pressure_brush() {
    BrushDefinition b = bdef;
    b.stroke_type = 0;
    b.radius = 8;
    // With no minimum size the dab shrinks to nothing at zero pressure, so a missing pressure
    // shows as missing paint.
    b.min_radius_fraction = 0.0f;
    b.opacity = 1;
    b.grain = 1;
    b.radius_animator = 4;  // pressure
    b.dab_flags &= ~0x40u;
    b.dab_type = 0;
    b.pen_type = 2;
    b.wet = 0;
    bdef = b;
    // The build calls follow the assignment to bdef, as they are not handed the brush themselves.
    // The brush then stays for the plain stroke too, so the two pen strokes differ in row and in
    // the Use Stroke Data switch but not in brush.
    build_current_variant(true);
    standard_build_test(true);
}

void run_save(canvas* doc, int step) {
    switch (step) {
        case kNew: pick_menu_new(); break;
        case kRecord: {
            command("Toolbox|Brush");
            // Recording is switched on before the drag, with the brush already the current tool.
            pick_brush_menu({"Record Stroke"});
            std::vector<std::pair<int, int>> wave;
            // Thirteen points from x 60 to 300 in steps of 20, with y running 100, 115, 100, 85
            // and over again.
            for (int i = 0; i <= 12; ++i) wave.emplace_back(60 + 20 * i, 100 + (i % 4 == 1 ? 15 : i % 4 == 3 ? -15 : 0));
            drag(doc, wave);
            break;
        }
        case kSave:
            gCheck->recorded = nstroke;
            pick_brush_menu({"Save Stroke"}, {TypedAnswer({{4, kName}}, 1)});
            break;
        default: break;
    }
}

void run_replay(canvas* doc, int step) {
    switch (step) {
        case kNewAgain: pick_menu_new(); break;
        case kChoose:
            // Read before the pick, because choosing the stroke adds a check mark and the text
            // would no longer show what the program started with.
            gCheck->at_start = strokes_menu_text();
            command("Toolbox|Brush");
            pick_brush_menu({"Strokes", kName});
            break;
        case kStamp: {
            // The menu item works as a switch: this pick turns playback on and the same pick in
            // the next step turns it off.
            pick_brush_menu({"Playback Stroke"});
            const Point g = check_global_point(doc, kStampX, kStampY);
            InjectMouse(kEventMouseDown, g.h, g.v);
            InjectMouse(kEventMouseUp, g.h, g.v);
            break;
        }
        case kPlaybackOff: pick_brush_menu({"Playback Stroke"}); break;
        case kPlainStroke:
        case kDataStroke: {
            if (step == kDataStroke) {
                choose_pressure_brush();
                // Both values are read before the pen line is drawn, while the array still holds
                // the stroke chosen from the submenu. An empty array gives a pressure of 0.
                gCheck->saved_points = nstroke;
                gCheck->saved_pressure = nstroke > 0 ? stroke_array[0].pressure : 0;
            }
            const int y = check_row(doc, step == kPlainStroke ? kPlainRow : kDataRow);
            check_pen_line_from(doc, check_column(doc, kPenFrom), y, check_column(doc, kPenTo), y, kPenSamples, 1.0);
            break;
        }
        case kDataOn:
        case kDataOff: pick_brush_menu({"Use Stroke Data"}); break;
        case kDelete: {
            // The delete question comes as an alert, so the answer needs that kind, with button 1
            // to confirm.
            Answer ok;
            ok.kind = AskKind::Alert;
            ok.button = 1;
            pick_brush_menu({"Delete Stroke"}, {ok});
            break;
        }
        default: break;
    }
}

// The two step lists both count from 0, so the run's kind decides which function gets the number.
void run(canvas* doc, int step) { (gCheck->replaying ? run_replay : run_save)(doc, step); }

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    SetMouseCoalescingEnabled(true);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    need(grabbed, "no screen grab");
    // The message is worked out even when the need is met, hence the second test before the first
    // failure is taken. In steps that pick nothing from the brush menu this looks at the last
    // answerer again.
    need(!gCheck->answers || gCheck->answers->failures().empty(),
         gCheck->answers && !gCheck->answers->failures().empty() ? gCheck->answers->failures()[0] : "");
    char text[200];
    short checked = 0;
    // Replay steps are shifted by 100 to keep the two lists apart in one switch: kRecord and
    // kChoose are both 1, but arrive here as 1 and 101.
    const int s = gCheck->replaying ? step + 100 : step;
    switch (s) {
        case kRecord:
            std::snprintf(text, sizeof text, "stored strokes check: the recorded stroke holds %d points", int(nstroke));
            check_say(text);
            // Recording must also have switched itself off after the one stroke.
            need(nstroke > 5 && !stroke_record, "no stroke was recorded");
            break;
        case kSave: {
            std::string asked;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Dialog) asked = DescribeAsked(a);
            check_say("stored strokes check: the name dialog showed " + asked);
            need(asked.find("Save stroke as:") != std::string::npos, "the name dialog's prompt is missing");
            const std::string menu = strokes_menu_text(&checked);
            check_say("stored strokes check: the Strokes submenu lists " + menu);
            need(menu == std::string(kName) + " (checked)", "the saved stroke is not listed with its mark");
            // Compares the position of the marked item with the one the program remembers for
            // itself.
            need(last_checked_stroke_item == checked, "the checked item is not the one remembered");
            break;
        }
        case 100 + kChoose: {
            check_say("stored strokes check: at start the Strokes submenu lists " + gCheck->at_start);
            // The exact name without "(checked)" is expected, so the stroke must be listed after
            // the restart but not yet chosen.
            need(gCheck->at_start == kName, "the kept stroke did not survive the restart");
            const std::string menu = strokes_menu_text(&checked);
            std::snprintf(text, sizeof text, "stored strokes check: the recorded stroke holds %d points; the menu lists ",
                          int(nstroke));
            check_say(text + menu);
            need(nstroke > 5, "the chosen stroke was not loaded");
            need(menu == std::string(kName) + " (checked)", "the chosen stroke carries no check mark");
            break;
        }
        case 100 + kStamp: {
            // The near box covers columns 80 to 359 and rows 130 to 189, room for a wave 240 wide
            // and 30 high centred on the click. The far band, rows 220 to 279, has to stay clean
            // paper.
            const int near = painted_in(doc, kStampX - 140, kStampY - 30, kStampX + 140, kStampY + 30);
            const int far = painted_in(doc, 0, kStampY + 60, 400, kStampY + 120);
            std::snprintf(text, sizeof text, "stored strokes check: the stamp painted %d pixels around the click, %d below",
                          near, far);
            check_say(text);
            need(stroke_playback, "playback is not on");
            need(near > 150 && far == 0, "the chosen stroke was not stamped at the click");
            break;
        }
        case 100 + kPlaybackOff: need(!stroke_playback, "playback is still on"); break;
        case 100 + kPlainStroke:
        case 100 + kDataStroke: {
            // The stroke's first and last fifths, a band around its row.
            const int y = check_row(doc, s == 100 + kPlainStroke ? kPlainRow : kDataRow);
            // With x0 at 60 and x1 at 540, a fifth is 96 columns: the head is 60 to 155 and the
            // tail 444 to 539.
            const int x0 = check_column(doc, kPenFrom), x1 = check_column(doc, kPenTo), fifth = (x1 - x0) / 5;
            const int head = painted_in(doc, x0, y - 25, x0 + fifth, y + 25);
            const int tail = painted_in(doc, x1 - fifth, y - 25, x1, y + 25);
            if (s == 100 + kDataStroke) {
                // Kept for the plain stroke's step, which needs the tail for its comparison.
                gCheck->data_head = head;
                gCheck->data_tail = tail;
                std::snprintf(text, sizeof text,
                              "stored strokes check: with the saved stroke's %d points (pressure %.2f first) the stroke "
                              "painted %d pixels at its start, %d at its end",
                              int(gCheck->saved_points), gCheck->saved_pressure / 65536.0, head, tail);
                check_say(text);
                need(nstroke == gCheck->saved_points, "the stroke replaced the saved stroke it took its data from");
                // Pressure is a fixed-point number with 65536 for 1.0, so 0x4000 is a quarter.
                // Below that the saved stroke began so lightly that paint at the start is not
                // demanded.
                if (gCheck->saved_pressure >= 0x4000) need(head > 0, "the start of the stroke did not take the saved pressure");
                break;
            }
            std::snprintf(text, sizeof text, "stored strokes check: without the saved data the stroke painted %d pixels at its start, %d at its end",
                          head, tail);
            check_say(text);
            need(head > 100 && tail > 100, "the plain stroke did not paint its length");
            // The saved points ran out before the pen's: the rest was painted at no pressure.
            need(gCheck->data_tail * 4 < tail, "the end of the stroke with the saved data took pressure after all");
            break;
        }
        case 100 + kDataOn:
            // The variable and the menu mark are tested separately, as either could change without
            // the other.
            need(use_stroke_data != 0, "the switch is off");
            need(item_checked("MenuBrushPalette|Use_Stroke_Data"), "Use Stroke Data shows no check mark");
            break;
        case 100 + kDataOff:
            need(use_stroke_data == 0, "the switch is on");
            need(!item_checked("MenuBrushPalette|Use_Stroke_Data"), "Use Stroke Data is still checked");
            break;
        case 100 + kDelete: {
            std::string asked;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Alert) asked = DescribeAsked(a);
            check_say("stored strokes check: the delete alert showed " + asked);
            need(asked.find("Delete the stroke \"Wave\"?") != std::string::npos, "the alert's question is missing");
            const std::string menu = strokes_menu_text();
            check_say("stored strokes check: the Strokes submenu lists " + menu);
            need(menu == "nothing", "the stroke is still listed");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // Clears the changed flag before the check ends, so the painted document no longer counts as
    // having unsaved changes.
    if (canvas* doc = check_document()) doc->changed = false;
    check_finish(*gCheck, "stored strokes");
}

const CheckSteps kSaveSteps{"stored-strokes-save", kSaveSaid, kSaveCount, run, unseen, finish};
const CheckSteps kReplaySteps{"stored-strokes-replay", kReplaySaid, kReplayCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    // Decided until the first step starts and fixed from then on. The saving run adds an item to
    // this submenu itself, and a later look would turn it into a replaying one.
    if (gCheck->step == 0 && !gCheck->started) gCheck->replaying = stroke_resource_menu && CountMenuItems(stroke_resource_menu) > 0;
    check_steps_wait(*gCheck, gCheck->replaying ? kReplaySteps : kSaveSteps);
}

}  // namespace

void start_stored_strokes_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool stored_strokes_check_passed() {
    // All steps of the chosen list must have been completed, so a run that ended early does not
    // count as passed even without a failure.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->replaying ? int(kReplayCount) : int(kSaveCount));
}
