/*
 * Works the golden-ratio and layout grids of the running program through menus, section objects
 * and injected mouse drags, then judges the results from the document's grid values, the sections'
 * objects, screen grabs and the saved file. The start function sets gCheck and hands at_wait to
 * check_begin; at_wait passes that shared state, with the kSteps table, to check_steps_wait. For a
 * step, run notes the values from before and acts, and unseen compares them with what the document
 * holds afterwards. The steps build on one another: a grid is dragged before it is flipped, kept
 * before it is changed and restored, and saved before it is reopened.
 */
#include "tests/checks/CompositionGridsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/CompositionGridTools.h"

namespace {

constexpr short kGoldenSection = 44, kLayoutSection = 45;
constexpr short kGoldenBox = 2, kLayoutBox = 6;
// With these sides the drag below is a tenth of the document both ways: 30 of 300 across and 20 of
// 200 down, so a grid's offset should change by about 0.1 on each axis.
constexpr short kWidth = 300, kHeight = 200;
// The drag, in picture pixels.
constexpr int kDx = 30, kDy = 20;

// The values are the running order and also the indexes into kSaid, so a new step needs its
// sentence at the same place there. The golden steps must stay together up to kRestorePreset,
// because unseen takes any later step to be about the layout grid.
enum {
    kNew, kShowGolden, kEnableGolden, kGoldenTool, kFlipGolden, kKeepPreset, kOrientation, kRestorePreset,
    kShowLayout, kEnableLayout, kLayoutTool, kKeepLayoutPreset, kLayoutColumns, kRestoreLayoutPreset, kFlipLayout,
    kUndoFlip, kFlipVertical, kSave, kClose, kReopen, kStepCount
};
// One sentence per step, in the order of the enum. One too many would not compile, but one too few
// would leave a null pointer at the end of the array.
const char* const kSaid[kStepCount] = {
    "File > New made a white document",
    "Window > Show Divine Proportion showed its section",
    "a click on \"Enable Divine Proportion\" showed the golden-ratio grid over the document",
    "the Divine Proportion tool dragged the grid by an injected mouse drag",
    "Canvas > Rotate Canvas > Flip Canvas Horizontal mirrored the golden-ratio grid",
    "the Divine Proportion section's + kept the grid as a preset under the name typed",
    "another orientation chosen from the Orientation pop-up turned the spiral",
    "the kept preset chosen from the Presets pop-up gave the grid back",
    "Window > Show Layout Grid showed its section",
    "a click on \"Enable Layout Grid\" showed the layout grid over the document",
    "the Layout Grid tool dragged the grid by an injected mouse drag",
    "the Layout Grid section's + kept the grid as a preset under the name typed",
    "the Columns slider dragged changed the number of columns",
    "the kept layout preset chosen from the Presets pop-up gave the grid back",
    "Flip Canvas Horizontal mirrored the layout grid",
    "Edit > Undo of the flip gave both grids back as they were",
    "Canvas > Rotate Canvas > Flip Canvas Vertical mirrored both grids upside down",
    "File > Save As saved the document with both grids",
    "File > Close closed it",
    "File > Open opened it again with both grids as they were saved",
};
// These names are both typed into the name dialog and looked for in the Presets pop-ups, so the
// two uses must go on sharing one constant.
const char* const kPreset = "Check Grid";
const char* const kLayoutPreset = "Check Layout";
// An object id means something only with its section: the presets pop-up is object 3 in the golden
// section and object 7 in the layout section.
constexpr short kPresetPopup = 3, kAddPreset = 4, kOrientationPopup = 6;
constexpr short kLayoutPresetPopup = 7, kLayoutAddPreset = 8, kColumnsSlider = 10;

// What run leaves for unseen to compare with, on top of the progress, answerer and folder that
// come with CheckProgress. The values outlive a step on purpose: the undo step relies on those
// noted before the flip ahead of it.
struct Check : CheckProgress {
    long before = 0;                    // coloured pixels shown over the document before the step
    double x = 0, y = 0;                // the grid's offset before the step
    int orientation = 0;
    GoldenGridParam kept, golden;       // the preset kept; the saved golden grid
    LayoutGridParam layout_kept, layout;  // the layout preset kept; the saved layout grid
    double golden_y = 0;                // the golden grid's vertical offset before the step
    std::string saved;
};
// Null until the check is started. The step functions use it without a test, so it must be set
// before at_wait can be called.
Check* gCheck = nullptr;

const char* const kName = "composition grids";

void fail(const std::string& why) { check_fail(*gCheck, kName, why); }

void click_object(short section, short id) {
    if (!check_click_section_object(section, id)) fail("no object " + std::to_string(id) + " in section " + std::to_string(section));
}

// Shown pixels of the document, on a lattice, that are not its white.
long coloured(const ScreenPixels& s, canvas* doc) {
    // Every second pixel of every second row is looked at, so a 300 by 200 document gives 150
    // times 100, or 15000 samples. The thresholds in unseen count these samples and not whole
    // pixels. With no document the loop does not run and the count is 0.
    long n = 0;
    for (int y = 0; doc && y < doc->height; y += 2)
        for (int x = 0; x < doc->width; x += 2) {
            const UInt32 p = check_shown_pixel(s, doc, x, y, 0xFFFFFF);
            n += !check_near(p, 0xFFFFFF, 10);
        }
    return n;
}

// Drags from the middle of the document by kDx, kDy in picture pixels. Only the two ends are
// turned into screen points; the moves between are worked out on the screen.
void drag(canvas* doc) {
    const int x = doc->width / 2, y = doc->height / 2;
    const Point a = check_global_point(doc, x, y), b = check_global_point(doc, x + kDx, y + kDy);
    InjectMouse(kEventMouseDown, a.h, a.v, 0);
    // Multiplying before dividing by 6 keeps the whole-number steps from drifting, and the sixth
    // move lands exactly on b, where the button is then let go.
    for (int i = 1; i <= 6; ++i)
        InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 6), short(a.v + (b.v - a.v) * i / 6), 0);
    InjectMouse(kEventMouseUp, b.h, b.v, 0);
}

// Gives whether the box is checked, and through enabled whether it can be clicked. A missing
// object, or one that is no check box, gives false for both.
bool box_state(short section, short id, bool& enabled) {
    auto* box = dynamic_cast<check_box_object*>(check_section_object(section, id));
    enabled = box && !box->disabled;
    return box && box->GetBool();
}

// Notes the offset of the grid the step is about. The golden orientation and vertical offset are
// noted whichever grid is asked for, because a canvas flip changes both grids and the layout steps
// check the golden one too. It has to run before the action, or the comparison would be of the new
// values with themselves.
void remember(canvas* doc, bool golden) {
    if (!doc) return;
    gCheck->x = golden ? doc->golden_grid.offset_x : doc->layout_grid.offset_x;
    gCheck->y = golden ? doc->golden_grid.offset_y : doc->layout_grid.offset_y;
    gCheck->orientation = doc->golden_grid.orientation;
    gCheck->golden_y = doc->golden_grid.offset_y;
}

// A click on a section's + with the name dialog answered by typing the name.
void keep_preset(short section, short add, const char* name) {
    // The answerer has to be in place before the click that brings up the dialog. It replaces the
    // one before, whose failures go with it.
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->Then(TypedAnswer({{3, name}}, 1));
    click_object(section, add);
}

// Performs one step and does not judge it; the outcome is read later by unseen. Values needed for
// the comparison are noted here before the action changes them.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    ScreenPixels s;
    // Taken before the action, so that the enable steps can tell the grid's own pixels from colour
    // that was there already. It is 0 when there is no document or no grab.
    c.before = doc && GrabScreen(&s) ? coloured(s, doc) : 0;
    switch (step) {
        case kNew:
            // The size is offered ahead of the menu pick, so that it is there when File > New asks
            // for one.
            check_offer_new_size(kWidth, kHeight);
            check_pick(c, kName, "File", "New...");
            break;
        case kShowGolden: check_open_section(c.answers, kGoldenSection, "Show Divine Proportion"); break;
        case kEnableGolden: click_object(kGoldenSection, kGoldenBox); break;
        case kKeepPreset:
            // Copied before the name is given, since the orientation step that follows changes the
            // document's grid and the restore step needs the old values.
            if (doc) c.kept = doc->golden_grid;
            keep_preset(kGoldenSection, kAddPreset, kPreset);
            break;
        case kOrientation:
            if (!check_pick_section_popup(c.answers, kGoldenSection, kOrientationPopup, "Portrait, top left"))
                fail("no Orientation pop-up");
            break;
        case kRestorePreset:
            if (!check_pick_section_popup(c.answers, kGoldenSection, kPresetPopup, kPreset)) fail("no Presets pop-up");
            break;
        // Calls no remember, so the values noted before the horizontal flip stay in place for
        // unseen to compare with.
        case kUndoFlip:
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kKeepLayoutPreset:
            if (doc) c.layout_kept = doc->layout_grid;
            keep_preset(kLayoutSection, kLayoutAddPreset, kLayoutPreset);
            break;
        case kLayoutColumns: check_drag_thumb(kLayoutSection, kColumnsSlider, 40); break;
        case kRestoreLayoutPreset:
            if (!check_pick_section_popup(c.answers, kLayoutSection, kLayoutPresetPopup, kLayoutPreset))
                fail("no layout Presets pop-up");
            break;
        case kFlipVertical:
            // Asks for the layout grid's offset; the golden grid's vertical offset is noted by the
            // same call, so both can be checked after the one flip.
            remember(doc, false);
            if (!check_pick_menu(c.answers, "Canvas", std::vector<std::string>{"Rotate Canvas", "Flip Canvas Vertical"}))
                fail("no Canvas menu");
            break;
        case kSave:
            // The whole grids are copied at the moment of saving, because the document is closed
            // before the reopened one can be compared.
            if (doc) c.golden = doc->golden_grid, c.layout = doc->layout_grid;
            c.saved = c.folder + "/grids.rif";
            // A file left by an earlier run would make the existence test pass even if nothing was
            // saved this time.
            std::remove(c.saved.c_str());
            check_pick(c, kName, "File", "Save As...");
            c.answers->SaveAs(c.saved);
            break;
        case kClose: check_pick(c, kName, "File", "Close"); break;
        case kReopen:
            check_pick(c, kName, "File", "Open...");
            c.answers->OpenFiles({c.saved});
            break;
        case kShowLayout: check_open_section(c.answers, kLayoutSection, "Show Layout Grid"); break;
        case kEnableLayout: click_object(kLayoutSection, kLayoutBox); break;
        case kGoldenTool:
        case kLayoutTool:
            // The order matters: the old offset is noted, the command chooses the tool, and only
            // then does the drag begin, since with another tool in hand the mouse would not move
            // the grid.
            remember(doc, step == kGoldenTool);
            execute_command(step == kGoldenTool ? "Toolbox|Divine_Proportion" : "Toolbox|Layout_Grid", CMDParams(0, 0, true));
            if (doc) drag(doc);
            break;
        case kFlipGolden:
        case kFlipLayout:
            remember(doc, step == kFlipGolden);
            if (!check_pick_menu(c.answers, "Canvas", std::vector<std::string>{"Rotate Canvas", "Flip Canvas Horizontal"})) fail("no Canvas menu");
            break;
        default: break;
    }
}

// Judges the step after run has acted, and gathers in out a line for whatever was not seen; it
// stays empty when nothing is missing. The grab is written to png whether or not the step
// succeeded.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels s;
    const bool grabbed = GrabScreen(&s);
    if (grabbed) WritePixelsPNG(s, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // A dialog that was not answered as planned counts against the step, even when the document
    // looks right.
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    // After the close there need be no document in front, so this step returns before one is asked
    // for.
    if (step == kClose) return out;
    need(doc != nullptr, "no document");
    if (!doc) return out;
    // Chooses which grid x and y are read from. From kShowLayout on they are the layout grid's,
    // also for the undo and the vertical flip, which concern both grids.
    const bool golden = step <= kRestorePreset;
    const double x = golden ? doc->golden_grid.offset_x : doc->layout_grid.offset_x;
    const double y = golden ? doc->golden_grid.offset_y : doc->layout_grid.offset_y;
    switch (step) {
        case kShowGolden:
        case kShowLayout: {
            const short section = step == kShowGolden ? kGoldenSection : kLayoutSection;
            score_card_object* card = CScoreCardMgr::GetAt(section);
            bool enabled = false;
            box_state(section, step == kShowGolden ? kGoldenBox : kLayoutBox, enabled);
            check_say(std::string("  the section is ") + (card && score_card_visible(card) && !card->closed ? "open" : "not open") +
                      ", its Enable box " + (enabled ? "enabled" : "disabled"));
            need(card && score_card_visible(card) && !card->closed, "the section open");
            need(enabled, "the Enable box enabled with a document in front");
            break;
        }
        case kEnableGolden:
        case kEnableLayout: {
            bool enabled = false;
            const bool checked = box_state(golden ? kGoldenSection : kLayoutSection, golden ? kGoldenBox : kLayoutBox, enabled);
            const bool shown = golden ? doc->golden_grid.shown : doc->layout_grid.shown;
            const long now = coloured(s, doc);
            check_say(std::string("  the box is ") + (checked ? "checked" : "not checked") + ", the grid " +
                      (shown ? "shown" : "not shown") + "; coloured pixels over the document from " +
                      std::to_string(c.before) + " to " + std::to_string(now));
            need(checked && shown, "the grid shown");
            // The sliders read the grid's own values: the golden size, the layout columns.
            auto* size = dynamic_cast<slider_object*>(check_section_object(golden ? kGoldenSection : kLayoutSection, golden ? 7 : 10));
            // The sliders hold fixed-point numbers with 16 fraction bits. The golden size is a
            // percentage, so 50 becomes 32768, which is one half; the columns are whole numbers,
            // so 3 becomes 196608.
            const long wanted = golden ? long(65536.0 * doc->golden_grid.size / 100.0) : long(doc->layout_grid.vertical_divisions) << 16;
            check_say("  its " + std::string(golden ? "Size" : "Columns") + " slider reads " +
                      (size ? size->readout(false) : std::string("nothing")));
            need(size && size->current() == wanted, "the slider showing the grid's value");
            // More than 50 new samples are wanted, so a few stray pixels, such as a pointer's
            // edge, are not enough to pass for a grid.
            need(now > c.before + 50, "the grid drawn over the document in the grab");
            break;
        }
        case kGoldenTool:
        case kLayoutTool: {
            // Offsets are fractions of the document's sides, so a change of 0.1 is 30 pixels
            // across and 20 down. The test below allows 2 pixels for rounding to whole screen
            // points.
            const double dx = (x - c.x) * doc->width, dy = (y - c.y) * doc->height;
            const short wanted = golden ? Vexlo::Lumivar::Tools::kGoldenTool : Vexlo::Lumivar::Tools::kProportionalGridTool;
            check_say("  tool " + std::to_string(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool()) + "; the grid moved by " + std::to_string(std::lround(dx)) + ", " +
                      std::to_string(std::lround(dy)) + " pixels");
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == wanted, "the grid's tool chosen");
            need(std::abs(dx - kDx) <= 2 && std::abs(dy - kDy) <= 2, "the grid moved with the drag");
            break;
        }
        case kFlipGolden:
        case kFlipLayout: {
            check_say("  the offset went from " + std::to_string(c.x) + ", " + std::to_string(c.y) + " to " + std::to_string(x) +
                      ", " + std::to_string(y) + "; the golden orientation from " + std::to_string(c.orientation) + " to " +
                      std::to_string(doc->golden_grid.orientation));
            // Offsets are measured from the middle, so mirroring across turns 0.1 into -0.1 and
            // leaves the vertical one alone. An offset of 0 would pass without any flip, which is
            // why the grid is dragged first.
            need(std::abs(x + c.x) < 1e-9 && std::abs(y - c.y) < 1e-9, "the grid mirrored across");
            // A horizontal flip turns the spiral's corner half way round its eight orientations.
            need(doc->golden_grid.orientation == (c.orientation + 4) % 8, "the golden orientation mirrored");
            break;
        }
        case kKeepPreset: {
            // Read from the pop-up itself, so this shows that the section took up the new preset
            // and not only that the dialog was answered.
            const std::vector<std::string> presets = check_section_popup_items(kGoldenSection, kPresetPopup);
            const bool listed = std::find(presets.begin(), presets.end(), kPreset) != presets.end();
            check_say(std::string("  the Presets pop-up ") + (listed ? "lists" : "does not list") + " \"" + kPreset + "\"");
            need(listed, "the preset kept");
            break;
        }
        case kOrientation:
            check_say("  the orientation is " + std::to_string(doc->golden_grid.orientation));
            // 3 is the orientation that the item "Portrait, top left" stands for; the two must be
            // changed together.
            need(doc->golden_grid.orientation == 3, "the chosen orientation");
            break;
        case kRestorePreset:
            check_say("  after the preset: orientation " + std::to_string(doc->golden_grid.orientation) + ", size " +
                      std::to_string(doc->golden_grid.size) + ", levels " + std::to_string(doc->golden_grid.levels));
            // Orientation, size and levels are compared, but not the offset. Exact equality is
            // right even for the size, as the value should come back unchanged.
            need(doc->golden_grid.orientation == c.kept.orientation && doc->golden_grid.size == c.kept.size &&
                     doc->golden_grid.levels == c.kept.levels,
                 "the preset's grid back");
            break;
        case kUndoFlip: {
            check_say("  after the undo: the layout grid's offset " + std::to_string(x) + ", " + std::to_string(y) +
                      "; the golden orientation " + std::to_string(doc->golden_grid.orientation));
            // Here x and y are the layout grid's, and c still holds what was noted before the
            // horizontal flip. The orientation shows that the same undo brought the golden grid
            // back.
            need(std::abs(x - c.x) < 1e-9 && std::abs(y - c.y) < 1e-9 && doc->golden_grid.orientation == c.orientation,
                 "the grids as before the flip");
            break;
        }
        case kKeepLayoutPreset: {
            const std::vector<std::string> presets = check_section_popup_items(kLayoutSection, kLayoutPresetPopup);
            const bool listed = std::find(presets.begin(), presets.end(), kLayoutPreset) != presets.end();
            check_say(std::string("  the layout Presets pop-up ") + (listed ? "lists" : "does not list") + " \"" +
                      kLayoutPreset + "\"");
            need(listed, "the layout preset kept");
            break;
        }
        case kLayoutColumns:
            check_say("  the layout grid has " + std::to_string(doc->layout_grid.vertical_divisions) + " columns");
            // Any other number will do, since the count reached depends on the slider's scale. It
            // is measured against the grid kept one step earlier.
            need(doc->layout_grid.vertical_divisions != c.layout_kept.vertical_divisions, "the columns changed");
            break;
        case kRestoreLayoutPreset:
            check_say("  after the layout preset: " + std::to_string(doc->layout_grid.vertical_divisions) + " columns, " +
                      std::to_string(doc->layout_grid.horizontal_divisions) + " rows");
            // The rows and offset were not touched by the slider; comparing them shows that the
            // preset set the whole grid without upsetting them. The grid must also still be shown.
            need(doc->layout_grid.vertical_divisions == c.layout_kept.vertical_divisions &&
                     doc->layout_grid.horizontal_divisions == c.layout_kept.horizontal_divisions &&
                     doc->layout_grid.offset_x == c.layout_kept.offset_x && doc->layout_grid.shown,
                 "the layout preset's grid back");
            break;
        case kFlipVertical:
            check_say("  the vertical flip took the layout offset from " + std::to_string(c.y) + " to " + std::to_string(y) +
                      ", the golden one from " + std::to_string(c.golden_y) + " to " +
                      std::to_string(doc->golden_grid.offset_y) + "; the golden orientation from " +
                      std::to_string(c.orientation) + " to " + std::to_string(doc->golden_grid.orientation));
            // The other way round from the horizontal flip: the vertical offset changes sign and
            // the horizontal one stays.
            need(std::abs(y + c.y) < 1e-9 && std::abs(x - c.x) < 1e-9, "the layout grid mirrored upside down");
            need(std::abs(doc->golden_grid.offset_y + c.golden_y) < 1e-9, "the golden grid mirrored upside down");
            // Upside down the spiral's corner moves to the other end of its side.
            need(doc->golden_grid.orientation == flipped_golden_orientation(SInt8(c.orientation), false),
                 "the golden orientation mirrored upside down");
            break;
        case kSave: need(std::filesystem::exists(c.saved), "the saved file"); break;
        case kReopen: {
            // Whole grids are compared, unlike the preset steps, which look at chosen fields.
            const bool same = doc->golden_grid == c.golden && doc->layout_grid == c.layout;
            check_say(std::string("  the reopened document's grids are ") + (same ? "as saved" : "not as saved") +
                      ": golden shown " + std::to_string(doc->golden_grid.shown) + ", orientation " +
                      std::to_string(doc->golden_grid.orientation) + "; layout shown " + std::to_string(doc->layout_grid.shown));
            need(same && doc->golden_grid.shown && doc->layout_grid.shown, "both grids as saved");
            const long now = coloured(s, doc);
            // Measured against nothing rather than c.before, as the rest of the document is white
            // and coloured samples can come only from the grids.
            need(now > 50, "the grids drawn over the reopened document");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

// Ties the sentences, the step count and the functions together for the shared step runner; kSaid
// and kStepCount must agree.
const CheckSteps kSteps{"composition-grids", kSaid, kStepCount, run, unseen, finish, kReopen};

// Called at the main loop's waits. The event is not looked at; where the check stands is kept in
// gCheck.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_composition_grids_check(const std::string& folder) {
    // Static, because the waits go on using it long after this function has returned. gCheck is
    // set before check_begin is given at_wait, which follows the pointer without testing it.
    static Check check;
    gCheck = &check;
    check.folder = folder;
    check_begin(check, folder, at_wait);
}

// False before the check is started, and false unless the last step was also reached, so a run
// that stopped early does not count as passed.
bool composition_grids_check_passed() { return gCheck && gCheck->passed && gCheck->step == int(kStepCount); }
