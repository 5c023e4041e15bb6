/*
 * Drives the running program through a list of steps from the main loop's wait observer:
 * run_action() performs a step, and on a later wait unseen() looks for its result and returns what
 * is missing. All state sits in one static Check reached through gCheck, which begin() sets before
 * it installs at_wait(), so the helpers work only after a start. The public start functions differ
 * in their step list and folders. The tracked run leaves its brush list and a reference dab
 * picture in a second home, and the moved run has to be started with HOME set to that folder. A
 * failed look is recorded and the run goes on, while a missing document ends it.
 */
#include "tests/checks/CaptureCheck.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "app/hosts/BrushTrackerHost.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacBrushMRU.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacDrawer.h"
#include "tools/selector/ToolSelector.h"

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// How long kNew may wait for its document. At sixty ticks a second this is five seconds.
constexpr UInt32 kStepTicks = 300;
// Colours are compared without their top byte, which pixel() masks off and paint() leaves as it
// was.
constexpr UInt32 kWhite = 0x00FFFFFF, kBlack = 0;
// The square: its corner and side in picture pixels; its left half is black.
constexpr int kCorner = 20, kSide = 40;
// Half of kSide, so the brush is as wide as the square. The look after a click probes half this
// distance, 10 pixels, to each side of the centre.
constexpr float kRadius = 20;

// Values index kSaid and number the screen grabs, so a new step needs its sentence at the same
// place in that table. The order a run takes comes from its step list, not from here; kStepCount
// also marks a finished run.
enum {
    kNew, kChoose, kPaint, kSelect, kCapture, kNone, kBrushTool, kClick,
    // The recent brushes: the captured brush listed, its pop-up menu, the list moved.
    kTracked, kLockMenu, kSaveMenu, kMoved,
    // The run in the home the list was moved to.
    kListed, kPick, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a shipped variant is chosen, whose dab the capture replaces",
    "a square with a black left half is painted",
    "a rectangle selection holds the square",
    "Capture Dab made the square the brush's captured dab",
    "Select > None left no selection",
    "the brush tool is current",
    "a click paints the captured dab: its left half and not its right",
    "the captured brush leads the recent brushes with its dab, and their file carries the dab",
    "a control-click on its recent button offers Clear Selected, Lock Variant and Save Variant; Lock Variant locks it",
    "the menu again offers Unlock Variant; Save Variant saves the brush as a variant and keeps the user's",
    "the recent brushes' file alone is moved into a fresh home",
    "the moved list leads with the locked captured brush and holds its dab",
    "a click on its recent button makes its dab's picture again, byte for byte, and the captured brush and its dab current with the brush tool",
};
// Each step relies on the state left by those before it: the capture needs the painted square and
// its selection, and the selection is dropped before the click.
const std::vector<int> kCaptureSteps = {kNew, kPaint, kSelect, kCapture, kNone, kBrushTool, kClick};
const std::vector<int> kTrackedSteps = {kNew,   kChoose,  kPaint,    kSelect,   kCapture, kNone,
                                        kBrushTool, kClick, kTracked, kLockMenu, kSaveMenu, kMoved};
constexpr const char kCategory[] = "Basics", kVariant[] = "Felt Subtractive";
// kListed comes first because it must see the list as read at start-up, before a click can change
// it, and it needs no document. kNew then gives the last click an unpainted canvas.
const std::vector<int> kAgainSteps = {kListed, kNew, kPick, kClick};
constexpr const char kSavedVariant[] = "Captured Square";
constexpr const char kExpectedDab[] = "expected-dab.jpg";

// step repeats steps[at], or holds kStepCount once the list is used up. started tells whether the
// current step's action has run, and since and waits time the pause before its look. answers stays
// here because a step's menus and dialogs are answered after run_action() has returned, and
// unseen() reads from it what was asked.
struct Check {
    std::string folder;
    std::string name = "capture";
    // The home the list moves to (the first tracked run), and the steps of this run.
    std::string movedHome;
    bool chosen = false;
    std::vector<int> steps = kCaptureSteps;
    size_t at = 0;
    int step = 0;
    bool started = false;
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
};
Check* gCheck = nullptr;

// Notes the failure without stopping: passed is never set back to true, so one failed step decides
// the result while the later steps still run and report.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("capture check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item))
        fail("no menu \"" + title + "\" in the menu bar");
}

UInt32 pixel(canvas* doc, int x, int y) {
    UInt32 v = kWhite;
    // The row goes before the column here, the reverse of this function's own x, y order.
    RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
    return v & 0x00FFFFFF;
}

UInt32 shown(const ScreenPixels& screen, canvas* doc, int x, int y) {
    // The last argument differs from kWhite in its top byte, so should it come back as the result,
    // a test for kWhite fails and does not pass by chance.
    return check_shown_pixel(screen, doc, x, y, 0xFFFFFFFFu);
}

// Rewrites the whole canvas row by row: black where x is 20 to 39 and y is 20 to 59, white
// elsewhere. The right half of the square is therefore the same white as its surroundings, and
// only the selection tells it apart.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (int x = 0; x < doc->width; ++x) {
            const bool black =
                y >= kCorner && y < kCorner + kSide && x >= kCorner && x < kCorner + kSide / 2;
            // Keeps the top byte that was read and replaces just the colour below it.
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | (black ? kBlack : kWhite);
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    // A round dab of constant size and full opacity, painting black.
    starting_brush(bdef);
    // These settings go between starting_brush() and build_current_variant(), so that the variant
    // is built from them.
    bdef.radius = kRadius;
    bdef.min_radius_fraction = 1.0f;
    bdef.opacity = 1.0f;
    build_current_variant(false);
    set_brush_colors(kBlack, kWhite);
}

void click(canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, g.h, g.v);
    InjectMouse(kEventMouseUp, g.h, g.v);
}

namespace Mac = Vexlo::Lumivar::Framework::Mac;

// Gives null both when there is no slot and when the slot is empty. Callers ask again at each use
// and test the result.
BLTrackerBuddy* recent() {
    BLTrackerBuddy** slot = get_tracker_buddy("main");
    return slot ? *slot : nullptr;
}

// The column of recent brushes in the drawer's strip, shown with the drawer closed too.
Mac::Brush_MRU* column() {
    for (Vexlo::Lumivar::Framework::IFrameworkObject* root :
         Vexlo::Lumivar::Framework::ItemFactory::instance()->roots()) {
        // Walks the item tree with an explicit stack, the last child first, and stops at the first
        // Brush_MRU found.
        std::vector<Vexlo::Lumivar::Framework::IFrameworkObject*> todo{root};
        while (!todo.empty()) {
            auto* o = todo.back();
            todo.pop_back();
            if (auto* found = dynamic_cast<Mac::Brush_MRU*>(o)) return found;
            for (auto* child : o->getChildren()) todo.push_back(child);
        }
    }
    return nullptr;
}

// The first recent button's centre on the screen; false without a shown one.
bool first_recent_button(Point& at) {
    Mac::Brush_MRU* c = column();
    // Buttons may exist while none of them is showing, so the shown count is tested as well as the
    // list.
    if (!c || c->getButtons().empty() || c->getRecentShown() < 1) return false;
    auto* b = static_cast<Mac::Button*>(c->getButtons()[0]);
    ::Rect content{0, 0, 0, 0};
    GetWindowBounds(b->getWindowRef(), kWindowContentRgn, &content);
    const ::Rect& r = b->getControlRect();
    // The control's rectangle counts from the window's content area, so the content origin is
    // added: with content.left 100 and a button from 10 to 50, h is 130. Point takes v before h.
    at = Point{short(content.top + (r.top + r.bottom) / 2), short(content.left + (r.left + r.right) / 2)};
    return true;
}

// With controlKey the click asks for the button's pop-up menu; with 0 it picks the brush. The
// modifiers go with both the press and the release.
void click_recent(UInt32 modifiers) {
    Point at{0, 0};
    if (!first_recent_button(at)) return fail("no recent button is shown");
    InjectMouse(kEventMouseDown, at.h, at.v, modifiers);
    InjectMouse(kEventMouseUp, at.h, at.v, modifiers);
}

// Reads in binary so that pictures compare byte for byte. A file that can't be opened gives an
// empty string, so a caller comparing two files must also rule out empty ones.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The captured-dab picture of the list's first entry in the user folder.
std::string first_entry_picture() {
    // Entries count from 1 here. Without a list or an entry the path is empty, and the file
    // lookups that use it then fail their step.
    const BLTrackerItem* item = recent() ? recent()->GetItem(1) : nullptr;
    if (!item) return std::string();
    TKVStringUTF8 path;
    compute_pen_picture_path(item->getBrushStyle(), item->getKey(), path, 3);
    return std::string(path);
}

// The lines the last pop-up menu showed.
std::vector<std::string> last_popup() {
    if (!gCheck->answers) return {};
    const std::vector<Asked>& asked = gCheck->answers->asked();
    // Goes backwards, since a dialog may have been asked after the menu, as in kSaveMenu.
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
        if (it->kind == AskKind::PopUpMenu) return it->lines;
    return {};
}

// Finds text as a case-sensitive part of a line: "Save Variant" matches "Save Variant...", but
// "Lock Variant" does not match "Unlock Variant", which has a small l.
bool shows(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The dab is the square's density: full paint on its left, none on its right.
bool dab_is_the_square() {
    // Samples the middle row three pixels in from each side. For a 40 by 40 dab mid is 20 and the
    // indexes are 802 and 837. The size tests come first because they keep both indexes inside the
    // body. The bounds 240 and 15 are looser than the exact 255 and 0 asked for right after the
    // capture, leaving room for small changes in a dab that was restored.
    const int mid = penpic_nrows / 2;
    return penpic_nrows > kSide / 2 && penpic_ncols > kSide / 2 &&
           penpic_body.size() >= size_t(penpic_nrows) * size_t(penpic_ncols) &&
           penpic_body[size_t(mid * penpic_ncols + 2)] > 240 &&
           penpic_body[size_t(mid * penpic_ncols + penpic_ncols - 3)] < 15;
}

void move_list() {
    Check& c = *gCheck;
    // Writes the list out first, so that the file copied below has the lock set in kLockMenu.
    save_brush_trackers();
    namespace fs = std::filesystem;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const BLTrackerBuddy* list = recent();
    const std::string from = list ? list->filePath() : std::string();
    std::error_code ec;
    // The list keeps its place below the home: a list at a/b under HOME goes to a/b under
    // movedHome. An empty result, or one starting with "..", means the file lies outside the home
    // and has no such place.
    const fs::path relative = fs::path(from).lexically_relative(home);
    if (home.empty() || from.empty() || relative.empty() || *relative.begin() == "..")
        return fail("the list file is not under the home");
    // Deletes everything in movedHome, so it must be a folder with nothing to keep. It comes after
    // the tests above, so a refused move leaves the old folder alone.
    fs::remove_all(c.movedHome, ec);
    const fs::path to = fs::path(c.movedHome) / relative;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, ec);
    // The picture goes to the top of the new home under another name, as a reference only. The
    // next run does not find it in its usual place, so the dab must come from the list file.
    fs::copy_file(first_entry_picture(), fs::path(c.movedHome) / kExpectedDab, ec);
}

// Starts a step and leaves judging it to unseen(). doc may be null for kNew and kListed, which
// don't use it; kListed has no action at all.
void run_action(canvas* doc, int step) {
    const CMDParams params(0, 0, true);
    switch (step) {
        case kNew:
            pick("File", "New...");
            break;
        case kPaint:
            paint(doc);
            break;
        case kSelect: {
            // Made as the rectangle selection tool's drag makes it.
            const Rect r{short(kCorner), short(kCorner), short(kCorner + kSide),
                         short(kCorner + kSide)};
            // Bottom and right are 60 and lie outside the selection, which makes it 40 by 40 and
            // exactly the square.
            make_new_rect_selection(doc, r, true);
            break;
        }
        case kCapture:
            execute_command("MenuFile|Capture_Dab", params);
            break;
        case kNone:
            pick("Select", "None");
            break;
        case kBrushTool:
            execute_command("Toolbox|Brush", params);
            break;
        case kClick:
            // The centre must be clear of the square's black half, or the look could take old
            // paint for the dab. With a canvas 100 wide the left probe is at x 40, just past it.
            click(doc, doc->width / 2, doc->height / 2);
            break;
        case kChoose:
            gCheck->chosen = check_choose_shipped_variant(kCategory, kVariant);
            break;
        case kTracked:
            // Brings the file on disk up to date, because the look reads the captured dab from the
            // file and not just from the list in memory.
            save_brush_trackers();
            break;
        case kLockMenu:
            // A new answerer is set up before the click, so the choice is ready when the menu
            // opens and last_popup() finds this step's menu.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickPopUpItem({"Lock Variant"});
            click_recent(controlKey);
            break;
        case kSaveMenu:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // The answers are queued in the order they are needed: the menu item first, then the
            // name for the dialog it brings up.
            gCheck->answers->PickPopUpItem({"Save Variant..."})
                .Then(TypedAnswer({{3, kSavedVariant}}, 1));
            click_recent(controlKey);
            break;
        case kMoved:
            move_list();
            break;
        case kPick:
            // Away from the captured brush first, so that the click is what brings it back.
            starting_brush(bdef);
            build_current_variant(false);
            // Leaves the brush tool too, so the later test of the current tool can't pass unless
            // the click changed it back.
            execute_command("Toolbox|Dropper", params);
            click_recent(0);
            break;
        default:
            break;
    }
}

// Returns the complaints about a step, empty when all was seen. kNew and kBrushTool have no case:
// for kNew the document's existence is the test, made in at_wait(), and the brush tool shows
// itself in the click that follows.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    bool rectangle = false;
    const bool selected = doc && is_selection(doc, &rectangle);
    switch (step) {
        case kPaint:
            need(pixel(doc, kCorner, kCorner) == kBlack &&
                     pixel(doc, kCorner + kSide - 1, kCorner) == kWhite,
                 "the square is not painted");
            break;
        case kSelect:
            need(selected && rectangle, "no rectangular selection");
            break;
        case kCapture: {
            // The selection is still there at this step, as kNone comes later, so the dab is
            // measured against the document's own rectangle.
            const Rect& r = doc->selection_rect;
            need(bdef.dab_type == kCapturedDab, "the dab type is not Captured");
            need(penpic_nrows == r.bottom - r.top && penpic_ncols == r.right - r.left &&
                     penpic_nrows > kSide / 2 && penpic_ncols > kSide / 2,
                 "the dab is not the selection's size");
            const int mid = penpic_nrows / 2;
            need(!penpic_body.empty() && penpic_body[size_t(mid * penpic_ncols + 2)] == 255 &&
                     penpic_body[size_t(mid * penpic_ncols + penpic_ncols - 3)] == 0,
                 "the dab is not the square's density");
            break;
        }
        case kNone:
            need(!selected, "a selection is left");
            break;
        case kChoose:
            need(gCheck->chosen, std::string("the variant ") + kCategory + " > " + kVariant + " was not chosen");
            break;
        case kTracked: {
            const BLTrackerItem* item = recent() ? recent()->GetItem(1) : nullptr;
            need(item && item->getBrush().dab_type == kCapturedDab && item->brushIsEqual(bdef),
                 "the recent brushes do not lead with the captured brush");
            const std::string picture = first_entry_picture();
            std::error_code ec;
            // The error code has to be tested along with the size: on failure file_size returns
            // the largest possible value, which would pass as more than 0.
            const auto size = std::filesystem::file_size(picture, ec);
            const std::string file = recent() ? file_bytes(recent()->filePath()) : std::string();
            // Ties the list file to the picture: for a picture of 812 bytes the file must contain
            // captured-dab with size="812" followed by its data.
            need(!ec && size > 0 &&
                     file.find("<captured-dab size=\"" + std::to_string(size) + "\" data=\"") !=
                         std::string::npos,
                 "the list file carries no captured dab of the picture's size");
            Point at{0, 0};
            need(first_recent_button(at), "the recent column shows no button");
            ScreenPixels screen;
            if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
            break;
        }
        case kLockMenu: {
            const std::vector<std::string> lines = last_popup();
            need(shows(lines, "Clear Selected") && shows(lines, "Lock Variant") &&
                     shows(lines, "Save Variant"),
                 "the pop-up menu did not offer the list's items");
            need(recent() && recent()->IsLocked(1), "Lock Variant did not lock the entry");
            break;
        }
        case kSaveMenu: {
            const std::vector<std::string> lines = last_popup();
            need(shows(lines, "Unlock Variant"), "the menu does not offer Unlock Variant");
            Str255 name;
            CopyCStringToPascal(kSavedVariant, name, sizeof name);
            TKVStringUTF8 saved;
            compute_base_variant_path(CurrentBrushSelection::getCategoryKey(), name, saved, 3);
            std::error_code ec;
            need(std::filesystem::exists(std::string(saved), ec),
                 "no variant file " + std::string(saved));
            // Saving must leave the user's brush as it was: no save still in progress, and the
            // captured dab current again.
            need(BLBrushController::instance().saveDepth() == 0 && bdef.dab_type == kCapturedDab &&
                     dab_is_the_square(),
                 "the user's captured brush did not come back");
            // Reports the first thing the answerer could not do, which may explain the complaints
            // above.
            if (gCheck->answers && !gCheck->answers->failures().empty())
                need(false, gCheck->answers->failures().front());
            break;
        }
        case kMoved: {
            namespace fs = std::filesystem;
            std::error_code ec;
            need(fs::is_regular_file(fs::path(gCheck->movedHome) / kExpectedDab, ec),
                 "the moved home has not got the list and the expected dab");
            break;
        }
        case kListed: {
            const BLTrackerItem* item = recent() ? recent()->GetItem(1) : nullptr;
            need(item && item->getBrush().dab_type == kCapturedDab && recent()->IsLocked(1),
                 "the list read at start-up does not lead with the locked captured brush");
            // Asks for the dab in the entry itself, because the moved home was given no picture at
            // the usual place.
            need(item && item->holdsDab(), "the entry was read without its dab");
            break;
        }
        case kPick: {
            // HOME must be set to the folder move_list() filled, where the reference picture lies
            // at the top.
            const std::string expected = file_bytes(std::string(std::getenv("HOME")) + "/" + kExpectedDab);
            need(!expected.empty() && file_bytes(first_entry_picture()) == expected,
                 "the dab's picture was not made again as it was");
            need(bdef.dab_type == kCapturedDab && dab_is_the_square(),
                 "the captured brush and its dab are not current (dab type " +
                     std::to_string(bdef.dab_type) + ", dab " + std::to_string(penpic_nrows) + " x " +
                     std::to_string(penpic_ncols) + ", variant " +
                     std::string(TKVStringUTF8(CurrentBrushSelection::getCategoryKey())) + " > " +
                     std::string(TKVStringUTF8(CurrentBrushSelection::getVariantKey())) + ")");
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "the brush tool is not current");
            const BLTrackerItem* item = recent() ? recent()->GetItem(1) : nullptr;
            // The size must match the entry's and also be close to the 20 that paint() set, so an
            // entry that had lost its size would not pass by agreeing with the brush.
            need(item && std::fabs(bdef.radius - item->getBrush().radius) < 0.01f && bdef.radius > 19.9f,
                 "the brush's size is " + std::to_string(bdef.radius) + ", not the captured brush's");
            break;
        }
        case kClick: {
            ScreenPixels screen;
            const bool grabbed = GrabScreen(&screen);
            // The grab is written before the tests, so a failed look leaves its picture too.
            if (grabbed) WritePixelsPNG(screen, png);
            const int cx = doc->width / 2, cy = doc->height / 2, d = int(kRadius / 2);
            // On a 400 by 300 canvas the probes are at x 190 and 210 with y 150, both within the
            // brush's radius. A plain round dab would paint both, so the white one on the right
            // shows that the captured dab was used.
            need(pixel(doc, cx - d, cy) != kWhite, "the canvas is not painted left of the click");
            need(pixel(doc, cx + d, cy) == kWhite, "the canvas is painted right of the click");
            need(grabbed && shown(screen, doc, cx - d, cy) != kWhite &&
                     shown(screen, doc, cx + d, cy) == kWhite,
                 "the screen does not show the captured dab");
            break;
        }
        default:
            break;
    }
    return out;
}

// Moves to the next step, or to kStepCount after the last, and clears the timing so that the next
// wait runs the new action.
void next() {
    ++gCheck->at;
    gCheck->step = gCheck->at < gCheck->steps.size() ? gCheck->steps[gCheck->at] : kStepCount;
    gCheck->started = false;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// Called at each wait of the main loop, and does at most one thing per call: run the step's
// action, or look at its result and move on. After the last step it returns at once, so it can
// stay installed.
void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    ++c.waits;
    if (c.step >= kStepCount) return;
    if (!c.started) {
        if (c.step != kNew && c.step != kListed && !doc) {
            fail("no document");
            check_finish(c.name, false, c.answers);
            return;
        }
        run_action(doc, c.step);
        c.started = true;
        // The pause counts from the end of the action, however long that took.
        c.since = TickCount();
        return;
    }
    // Both limits must be met: 20 ticks give the program time, and 10 waits make sure the main
    // loop has gone round to handle the injected events. The unsigned subtraction stays right when
    // the tick count wraps.
    if (TickCount() - c.since < 20 || c.waits < 10) return;
    // The document may come late, so this step is tried again at each wait until it appears or the
    // time is up.
    if (c.step == kNew && !doc) {
        if (TickCount() - c.since > kStepTicks) {
            fail("File > New made no document window");
            check_finish(c.name, false, c.answers);
        }
        return;
    }
    std::string prefix = c.name;
    for (char& ch : prefix)
        if (ch == ' ') ch = '-';
    // Name and step number keep the grabs of different runs apart in one folder: the click of
    // "tracked capture" gives tracked-capture7.png.
    const std::string png = c.folder + "/" + prefix + std::to_string(c.step) + ".png";
    const std::string missing = doc || c.step == kListed ? unseen(doc, c.step, png) : std::string();
    // Said whether or not the step was seen; a failure follows as a line of its own. Both come
    // before next(), which changes step.
    check_say(std::string(kSaid[c.step]) + (c.step == kClick || c.step == kTracked ? " (" + png + ")" : ""));
    if (!missing.empty()) fail(std::string("not seen: ") + kSaid[c.step] + ": " + missing);
    next();
    if (c.step == kStepCount) check_finish(c.name, c.passed, c.answers);
}


void begin(const std::string& folder, const std::string& name, const std::vector<int>& steps,
           const std::string& movedHome) {
    // One object serves the whole process. at, started, passed and answers are not set again here,
    // so begin() is for one call per process.
    static Check check;
    check.folder = folder;
    check.name = name;
    check.steps = steps;
    // The step list must not be empty.
    check.step = steps.front();
    check.movedHome = movedHome;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

}  // namespace

void start_capture_check(const std::string& folder) { begin(folder, "capture", kCaptureSteps, ""); }

// movedHome is emptied and filled again in the last step. It then serves as HOME for the program
// that runs start_moved_tracker_check().
void start_tracked_capture_check(const std::string& folder, const std::string& movedHome) {
    begin(folder, "tracked capture", kTrackedSteps, movedHome);
}

void start_moved_tracker_check(const std::string& folder) {
    begin(folder, "moved tracker", kAgainSteps, "");
}

bool capture_check_started() { return gCheck != nullptr; }
// False while the run is still going, and also after one that ended early for want of a document,
// since step then never reaches kStepCount.
bool capture_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
