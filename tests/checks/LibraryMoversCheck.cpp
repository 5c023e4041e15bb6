/*
 * Puts the library movers through a copy, a rename and a removal, then drags a stored layer from
 * the portfolio's list into two documents. check_steps_wait works from kSteps: run does the input
 * of a step and unseen returns what is missing afterwards. For a mover's step run sets up the
 * answers and the driver and opens the mover by its command; stage works the dialog while that
 * command is still running and notes in gCheck the names that unseen judges. The order of the
 * steps matters: kStore makes the item that kPortfolio renames, and kDrag and kDragBack look for
 * it under the new name.
 */
#include "tests/checks/LibraryMoversCheck.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "materials/ImagePortfolio.h"
#include "materials/LibraryKinds.h"
#include "materials/LibraryMover.h"
#include "materials/MoverLibraries.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/panels/ImageList.h"
#include "platform/core/MacMemory.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// One mover: its kind, its menu command and the file name of the right library it makes. First
// the kinds whose library a fresh home holds items of, then the look, script and path kinds, whose
// libraries start empty there and get an item of the check's own first (the lighting library
// also starts empty).
struct MoverKind {
    short kind;
    const char* command;
    // Used in the file name of the right library, in the names of the screen grabs and in the
    // report.
    const char* noun;
};
// In the order of the steps: the first kFreshMovers entries belong to the steps from kFirstMover
// on, and kLookKind, kScriptKind and kPathKind are indices into this table. Whoever adds or moves
// an entry must change those numbers, the steps and kSaid with it.
const MoverKind kKinds[] = {
    {kPaperLibrary, "MenuPapersPal|Paper_Mover", "paper"},
    {kImagePortfolioLibrary, "MenuSelectionsPal|Image_Mover", "image"},
    {kGradientLibrary, "MenuGradientsPal|Gradient_Mover", "gradient"},
    {kWeaveLibrary, "MenuWeavePal|Weave_Mover", "weave"},
    {kPatternLibrary, "MenuPatternPal|Pattern_Mover", "pattern"},
    {kNozzleLibrary, "MenuOther|Nozzle_Mover", "nozzle"},
    {kLooksLibrary, "MenuOther|Look_Mover", "look"},
    {kScriptLibrary, "MenuScriptsPal|Script_Mover", "script"},
    {kPathLibrary, "MenuSelectionsPal|Selection_Mover", "path"},
};
constexpr int kFreshMovers = 6, kLookKind = 6, kScriptKind = 7, kPathKind = 8;

// The steps in the order they run. The six fresh movers have no names of their own but
// kFirstMover, which is 2: they take 2 to 7, and kPortfolio is 8. The look, the script and the
// path item are made before the movers that handle them.
enum {
    kNew,
    kStore,
    kFirstMover,
    kPortfolio = kFirstMover + kFreshMovers,
    kLookPart,
    kSaveLook,
    kLookMover,
    kRecord,
    kSelectAll,
    kStopRecord,
    kScriptMover,
    kPathItem,
    kPathMover,
    kShow,
    kSecond,
    kDrag,
    kUndo,
    kDragBack,
    kUndoBack,
    kStepCount
};
// Indexed by step, so the sentences must stand in the order of the enum, with one for each of the
// six fresh movers.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the Image Portfolio's Store Layer command, its name typed, stored the current layer in the "
    "portfolio",
    "the Paper Mover moved, renamed and removed an item",
    "the Image Mover moved, renamed and removed an item",
    "the Gradient Mover moved, renamed and removed an item",
    "the Weave Mover moved, renamed and removed an item",
    "the Pattern Mover moved, renamed and removed an item",
    "the Nozzle Mover moved, renamed and removed an item",
    "the Image Mover copied the stored item into a new library and renamed it in the portfolio",
    "Select > All chose the part of the picture the look's preview shows",
    "Save Look, its name typed, saved a look",
    "the Look Mover moved, renamed and removed an item",
    "Record Script began a recording",
    "Select > All was recorded",
    "Record Script again, its name typed, saved the script",
    "the Script Mover moved, renamed and removed an item",
    "a box saved as a path item in a new path library, made current",
    "the Path Mover moved, renamed and removed an item",
    "Window > Library Panels > Show Image Portfolio showed the portfolio's list",
    "File > New made a second document",
    "a drag of the renamed item out of the list onto the second document made it a new layer there",
    "Edit > Undo took the dropped layer away in one step",
    "a drag of the item onto the first document's window, behind the second, made it a new layer "
    "in the first document where dropped",
    "Edit > Undo in the first document took that layer away in one step",
};
// The mover a step runs; -1 for none.
int mover_of(int step) {
    // Step 5 gives 5 - 2 = 3, the weave entry of kKinds.
    if (step >= kFirstMover && step < kFirstMover + kFreshMovers) return step - kFirstMover;
    // The pass over the stored item uses the image mover a second time, entry 1 of kKinds.
    if (step == kPortfolio) return 1;
    if (step == kLookMover) return kLookKind;
    if (step == kScriptMover) return kScriptKind;
    if (step == kPathMover) return kPathKind;
    return -1;
}
constexpr short kPortfolioSection = 34, kPortfolioListId = 2;
// unseen looks this name up as a Pascal string with its length written out, so a change here needs
// one there.
constexpr const char* kStoredName = "Check Stored Layer";
constexpr const char* kRenamed = "Check Moved";
constexpr const char* kStoredRenamed = "Check Renamed Layer";
constexpr const char* kLook = "Check Look";
constexpr const char* kScript = "Check Script";
constexpr const char* kPathItemName = "Check Box";
constexpr const char* kPathLibraryFile = "Check Paths.frs";

// What run and stage hand on to unseen. One object serves the whole check, so run empties the name
// lists before a mover opens. first_document is the document that was current when the second one
// was asked for; layers_before and first_layers are counts taken just before the two drags.
struct Check : CheckProgress {
    CheckDialogDriver driver;
    int mover = -1;
    std::string right_path, first;
    // The left side's names when the mover opens and at the end, and the right side's after the
    // copy, after the rename and after the removal.
    std::vector<std::string> left_before, left_after, right_copied, right_renamed, right_removed;
    std::vector<std::string> faults;
    bool closed = false;
    bool portfolio = false;  // the pass over the stored item
    canvas* first_document = nullptr;
    int layers_before = 0;
    Point dropped_at{0, 0};
    int first_layers = 0;
    Point back_at{-1, -1};  // the picture point of the first document the item was dropped on
};
Check* gCheck = nullptr;

void fault(const std::string& what) { gCheck->faults.push_back(what); }

// An empty list reads as "nothing" in the report.
std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "nothing" : out;
}

}  // namespace

// The middle of a list cell in screen coordinates. LRect gives the cell in the dialog's own
// coordinates, so the dialog's port must be current for LocalToGlobal; the caller's port is put
// back afterwards. When the side has no list or no such row it returns false and leaves the point
// alone, and so it does for the -1 of row_named.
bool mover_cell_point(short side, short row, Point* at) {
    const MoverState& s = mover_state();
    if (!s.list[side] || row < 0 || LRowCount(s.list[side]) <= row) return false;
    Rect r{0, 0, 0, 0};
    LRect(&r, Cell{0, row}, s.list[side]);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(s.dialog);
    Point p{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    LocalToGlobal(&p);
    SetPort(saved);
    *at = p;
    return true;
}

namespace {

bool cell_at(short side, short row, Point* at) { return mover_cell_point(side, row, at); }
bool first_cell(short side, Point* at) { return cell_at(side, 0, at); }

// The row of the item of that name on the side; -1 when it lists none.
short row_named(short side, const std::string& name) {
    // Where a name occurs twice, the first row is taken.
    const std::vector<std::string> names = mover_names(side);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return short(i);
    return -1;
}

// The mouse moves in eight parts between the press and the release. Multiplying before dividing
// puts the eighth exactly on the target: over 20 pixels the parts lie at 2, 5, 7 and so on up to
// 20.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 8; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8),
                    short(from.v + (to.v - from.v) * i / 8));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

void grab(const std::string& name) { GrabScreenToPNG(gCheck->folder + "/" + name + ".png"); }

// The mover's stages: a new right library, the left side's first item dragged into it, the copy
// renamed and removed. The pass over the stored item drags it instead and renames it on the left.
void stage(DialogRef d, int n) {
    // A stage mostly reads what the one before it brought about and then gives its own input, so
    // that the dialog can act between the two.
    Check& c = *gCheck;
    const MoverKind& k = kKinds[c.mover];
    const std::string noun = c.portfolio ? "portfolio" : k.noun;
    // The row moved, and the side and row renamed.
    const short moved = c.portfolio ? row_named(0, kStoredName) : short(0), renamed_side = c.portfolio ? 0 : 1;
    Point at{0, 0};
    switch (n) {
        case 0:
            // Read before anything changes: first is the name the copy must bear, and left_before
            // is what the left side's list is held against at the end.
            c.left_before = mover_names(0);
            c.first = c.left_before.empty() ? std::string() : c.left_before.front();
            check_click(check_dialog_item_centre(d, 6));
            break;
        case 1:
            // The click on item 6 asked for a new library, whose path comes from the scripted
            // SaveAs. A negative file number means that the right side still has none.
            if (mover_state().file[1] < 0) fault("no new right library");
            // moved is -1 when the portfolio does not list the stored item, and cell_at then fails
            // just as it does for an empty left side. With nothing to drag, item 1 closes the
            // mover at once.
            if (!cell_at(0, moved, &at)) {
                fault(c.portfolio ? "the left side does not list the stored item"
                                  : "the left side lists nothing to move");
                check_click(check_dialog_item_centre(d, 1));
                break;
            }
            // The drop goes to the middle of item 7 and not to a row, since the new library on the
            // right has no rows yet.
            drag(at, check_dialog_item_centre(d, 7));
            break;
        case 2:
            c.right_copied = mover_names(1);
            grab("mover-" + noun + "-copied");
            // Selects what is to be renamed: the copy in the first row on the right or, in the
            // portfolio pass, the stored item itself on the left.
            if (cell_at(renamed_side, c.portfolio ? moved : short(0), &at)) check_click(at);
            break;
        case 3:
            // The selection is tested before item 9 is clicked, because the rename works on the
            // selected item.
            if (!mover_state().selected || mover_state().select_side != renamed_side)
                fault(c.portfolio ? "the click did not select the stored item" : "the click did not select the copy");
            check_click(check_dialog_item_centre(d, 9));
            break;
        case 4:
            c.right_renamed = mover_names(1);
            if (c.portfolio) {
                // The portfolio pass ends here without a removal; stages 5 and 6 do nothing for
                // it.
                c.left_after = mover_names(0);
                grab("mover-portfolio-renamed");
                check_click(check_dialog_item_centre(d, 1));
            } else if (first_cell(1, &at)) {
                // Selects the renamed copy for the removal, which the click on item 13 asks for in
                // the next stage.
                check_click(at);
            }
            break;
        case 5:
            if (!c.portfolio) check_click(check_dialog_item_centre(d, 13));
            break;
        case 6:
            if (c.portfolio) break;
            c.right_removed = mover_names(1);
            c.left_after = mover_names(0);
            grab("mover-" + noun + "-removed");
            check_click(check_dialog_item_centre(d, 1));
            break;
        default:
            break;
    }
}

// The global middle of the list cell of the item of that name.
bool portfolio_cell(const std::string& name, Point& at) {
    // Finds the item by its name in the portfolio's list. It returns false when the list or its
    // section is missing or no item bears the name, and leaves the point alone.
    CImageListBuddy* list = CImageListBuddy::getInstance();
    palette_obj* o = check_section_object(kPortfolioSection, kPortfolioListId);
    if (!list || !o) return false;
    // CellRect counts the items from 1 and Item counts them from 0, hence i - 1.
    for (unsigned long i = 1; i <= list->ItemCount(); ++i) {
        const unsigned char* key = list->Item(i - 1)->key;
        Rect cell;
        if (std::string(reinterpret_cast<const char*>(key + 1), key[0]) != name ||
            !list->CellRect(o->rect, i, true, cell))
            continue;
        // The cell is revealed before its point is worked out, since revealing it may change where
        // it lies on the screen.
        check_reveal(kPortfolioSection, cell);
        at = check_section_point(kPortfolioSection, short((cell.left + cell.right) / 2),
                                 short((cell.top + cell.bottom) / 2));
        return true;
    }
    return false;
}

// No document counts as 0 layers, so the tests can ask without looking for null first.
int layer_count(canvas* doc) { return doc ? countqueue(&doc->children) : 0; }

// Does the input of one step. The steps with an input of their own return early; what gets to the
// end is a mover's step, and mover_of tells which.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    if (step == kShow) {
        score_card_object* s = check_section(kPortfolioSection);
        // A section that is missing or hidden is picked from the Window menu, one that is shown
        // but closed is opened by its triangle, and one already open needs no input.
        if (!s || !score_card_visible(s))
            check_pick_menu(c.answers, "Window",
                            std::vector<std::string>{"Library Panels", "Show Image Portfolio"});
        else if (s->closed)
            check_click(check_section_centre(kPortfolioSection, s->triangle_rect()));
        return;
    }
    if (step == kUndo || step == kUndoBack) {
        // The menus are brought up to date first, so that the Undo item is looked up as it now
        // stands.
        menu_update();
        check_pick_menu(c.answers, "Edit", check_undo_item());
        return;
    }
    if (step == kSecond) {
        // Kept before the new document comes, because busy compares the current document with it.
        c.first_document = doc;
        check_pick_menu(c.answers, "File", std::string("New..."));
        return;
    }
    if (step == kDrag) {
        Point from{0, 0};
        // Counted before the drag: unseen expects one layer more after the drop and this number
        // again after the undo.
        c.layers_before = layer_count(doc);
        if (!portfolio_cell(kStoredRenamed, from)) {
            fault("the renamed item is not in the list");
            return;
        }
        c.dropped_at = check_global_point(doc, doc->width / 2, doc->height / 2);
        drag(from, c.dropped_at);
        return;
    }
    if (step == kDragBack) {
        canvas* first = c.first_document;
        Point from{0, 0};
        if (!first || !first->window || !portfolio_cell(kStoredRenamed, from)) {
            fault("no first document's window, or the item is not in the list");
            return;
        }
        c.first_layers = layer_count(first);
        // A picture point of the first document that the second's window does not hide.
        for (int y = 8; y < first->height && c.back_at.h < 0; y += 8)
            for (int x = 8; x < first->width && c.back_at.h < 0; x += 8) {
                // Points are tried every 8 pixels from (8, 8), row by row, until FindWindow finds
                // the first document's content there. A hit makes back_at.h at least 8, which ends
                // both loops; while it is -1 no point has been found.
                WindowRef w = nullptr;
                const Point g = check_global_point(first, x, y);
                if (FindWindow(g, &w) == inContent && w == first->window) c.back_at = Point{short(y), short(x)};
            }
        if (c.back_at.h < 0) {
            fault("the second document's window hides all of the first's");
            return;
        }
        drag(from, check_global_point(first, c.back_at.h, c.back_at.v));
        return;
    }
    if (step == kNew) {
        check_pick_menu(c.answers, "File", std::string("New..."));
        return;
    }
    if (step == kStore) {
        // A layer of the document's own, current, to be stored.
        const Rect r{10, 10, 50, 70};
        layer* l = make_clear_layer(doc, r);
        if (!l) {
            fault("no layer");
            return;
        }
        // Rect lists top, left, bottom and right, so the layer is 60 pixels wide and 40 high.
        // unseen looks for this colour where the item was dropped, so the two must be changed
        // together.
        std::vector<UInt32> row(size_t(r.right - r.left), 0x00C03020);
        // Taking the layer's origin from a document coordinate gives the row and column in the
        // layer's own pixels.
        for (short y = r.top; y < r.bottom; ++y)
            RIP_pb_put(l->pd, short(y - l->origin_v), short(r.left - l->origin_h),
                       short(row.size()), row.data());
        doc->AppendChild(l);
        set_floating_picture(doc, l);
        c.answers = std::make_unique<DialogAnswerer>();
        // The answer must be ready before the command, which asks for the name while it runs: the
        // text goes into item 3 and item 1 ends the dialog.
        c.answers->Then(TypedAnswer({{3, kStoredName}}, 1));
        execute_command("MenuSelectionsPal|Store_Layer", CMDParams(0, 0, true));
        return;
    }
    if (step == kSaveLook) {
        c.answers = std::make_unique<DialogAnswerer>();
        c.answers->Then(TypedAnswer({{3, kLook}}, 1));
        execute_command("MenuOther|Save_Look", CMDParams(0, 0, true));
        return;
    }
    if (step == kPathItem) {
        // Made by a direct call: no input the program takes saves a path item the mover can see.
        const std::string file = ContentsManager::GetInstance().GetUserFolder() + "/" + kPathLibraryFile;
        std::error_code e;
        // A file left by a former run is removed first, so that the library does not start with
        // old items.
        std::filesystem::remove(file, e);
        // The library is opened only if the item was saved. The Path Mover's step then finds it as
        // the current path library.
        if (!assure_path_item(false, ContentsManager::GetInstance().GetUserFolder(), kPathLibraryFile,
                              kPathItemName, check_packed_rectangle(10, 15, 90, 70)) ||
            !open_path_library(file))
            fault("the path item was not saved in a current path library");
        return;
    }
    if (step == kRecord) {
        // The same command begins and ends a recording. Its second use, at kStopRecord, asks for a
        // name, so an answer is set up there and not here.
        execute_command("MenuScriptsPal|Record_Script", CMDParams{});
        return;
    }
    if (step == kSelectAll || step == kLookPart) {
        // One pick for two ends: at kLookPart it chooses the part that the look's preview shows,
        // at kSelectAll it gives the recording something to hold.
        check_pick_menu(c.answers, "Select", std::string("All"));
        return;
    }
    if (step == kStopRecord) {
        c.answers = std::make_unique<DialogAnswerer>();
        c.answers->Then(TypedAnswer({{3, kScript}}, 1));
        execute_command("MenuScriptsPal|Record_Script", CMDParams{});
        return;
    }
    c.portfolio = step == kPortfolio;
    c.mover = mover_of(step);
    if (c.mover < 0) return;
    const MoverKind& k = kKinds[c.mover];
    // A mover that stops early leaves the later lists unset, and without this the names of the
    // mover before would be judged as its own.
    c.left_before.clear();
    c.left_after.clear();
    c.right_copied.clear();
    c.right_renamed.clear();
    c.right_removed.clear();
    c.right_path = ContentsManager::GetInstance().GetUserFolder() + "/Check Mover " +
                   (c.portfolio ? "portfolio" : k.noun);
    std::error_code e;
    // A library left at this path by a former run goes first, so that the right side begins with a
    // new file.
    std::filesystem::remove(c.right_path, e);
    // The dialog is asked for at each call and not kept, since it does not exist until the command
    // below has opened it.
    c.driver.dialog = [] { return mover_state().dialog; };
    c.driver.stage = stage;
    c.driver.stuck = [] { fault("the mover's stages did not finish"); };
    // The driving starts before the command, because execute_command does not return until the
    // mover is closed. The path of the new library and the new name must be in the answers by then
    // too.
    check_start_driving(c.driver, c.answers);
    c.answers->SaveAs(c.right_path);
    c.answers->Then(TypedAnswer({{3, c.portfolio ? kStoredRenamed : kRenamed}}, 1));
    execute_command(k.command, CMDParams(0, 0, true));
    check_stop_driving(c.driver);
}

// Returns what is missing after a step, an empty string when nothing is. The screen grab, the
// answerer's failures and the faults count for any step; then come the tests of single steps, and
// at the end those that the plain movers share.
std::string unseen(canvas*, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    for (const std::string& f : c.faults) need(false, f);
    c.faults.clear();
    if (step == kStore) {
        // The name as a Pascal string: hex 12 is 18, the length of Check Stored Layer. The literal
        // is split after the length because the C of Check is a hex digit and would be read as
        // part of the escape.
        Handle item = current_image_portfolio()
                          ? get_FLOT_resource(current_image_portfolio(),
                                              reinterpret_cast<const UInt8*>("\x12"
                                                                             "Check Stored Layer"))
                          : nullptr;
        check_say(std::string("  the image portfolio ") + (item ? "holds" : "lacks") + " \"" +
                  kStoredName + "\"");
        need(item != nullptr, "the stored layer in the portfolio");
        if (item) DisposeHandle(item);
    }
    if (step == kSecond) {
        check_say(std::string("  the current document is ") +
                  (check_document() != c.first_document ? "a new one" : "the first"));
        need(check_document() && check_document() != c.first_document, "a second document current");
        return out;
    }
    if (step == kPortfolio) {
        check_say("  the portfolio listed " + joined(c.left_before) + "; the copy made the new library list " +
                  joined(c.right_copied) + "; after the rename the portfolio lists " + joined(c.left_after) +
                  " and the new library " + joined(c.right_renamed));
        MoverLibrary right;
        std::vector<std::string> in_file{"(unreadable)"};
        if (open_mover_library(kImagePortfolioLibrary, c.right_path, right)) {
            in_file = library_item_names(mover_library_source(kImagePortfolioLibrary, right));
            close_mover_library(right);
        }
        // The expected list is the old one with the name changed in its place: A, Check Stored
        // Layer, B becomes A, Check Renamed Layer, B. The order counts as well as the names.
        std::vector<std::string> expected = c.left_before;
        for (std::string& name : expected)
            if (name == kStoredName) name = kStoredRenamed;
        // The program's own portfolio, as the mover is given it (not closed here).
        const MoverLibrary own = given_mover_library(kImagePortfolioLibrary, -1, current_image_portfolio(), nullptr);
        const std::vector<std::string> portfolio =
            current_image_portfolio() ? library_item_names(mover_library_source(kImagePortfolioLibrary, own))
                                      : std::vector<std::string>{};
        check_say("  the new library's file holds " + joined(in_file) + "; the portfolio's file " + joined(portfolio));
        need(mover_state().dialog == nullptr, "the mover closed");
        need(c.right_copied == std::vector<std::string>{kStoredName}, "the stored item copied to the right");
        // The rename was done on the left, so the copy in the new library must still bear the old
        // name.
        need(in_file == std::vector<std::string>{kStoredName}, "the copy in the new library's file");
        need(c.left_after == expected && portfolio == expected,
             "the stored item renamed in the portfolio, the rest as it was");
        return out;
    }
    if (step == kDrag) {
        canvas* doc = check_document();
        // The cast gives null when there is no floating picture or it is not a layer, and the
        // tests below then fail without reading from it.
        auto* top = doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
        // The new layer's own pixel over the document's middle.
        UInt32 centre = 0;
        // Without a layer centre stays 0, which is far from the item's colour.
        if (top)
            RIP_pb_get(top->pd, short(doc->height / 2 - top->origin_v),
                       short(doc->width / 2 - top->origin_h), 1, &centre);
        check_say("  the document has " + std::to_string(layer_count(doc)) + " layers (" +
                  std::to_string(c.layers_before) + " before); the current one is \"" +
                  (top ? std::string(top->name) : std::string()) +
                  "\" over the middle, which shows " + check_hex(centre));
        need(layer_count(doc) == c.layers_before + 1, "one layer more");
        need(doc && doc != c.first_document, "the drop in the second document");
        need(top && std::string(top->name) == kStoredRenamed,
             "the new layer current, named for the item");
        // The middle must lie within the layer's bounds, with the right and bottom edges outside:
        // in a document 400 wide, a layer from 170 to 230 holds the middle at 200.
        need(top && top->bounds.left < doc->width / 2 && top->bounds.right > doc->width / 2 &&
                 top->bounds.top < doc->height / 2 && top->bounds.bottom > doc->height / 2,
             "the layer where the item was dropped");
        need(check_near(centre, 0xC03020, 8), "the item's pixels there");
        return out;
    }
    if (step == kPathItem) {
        check_say("  the current path library is \"" + path_library_name(path_library_path()) + "\"; it " +
                  (path_item_named(kPathItemName) ? "holds" : "lacks") + " \"" + kPathItemName + "\"");
        need(path_item_named(kPathItemName) != 0, "the path item in the current path library");
        return out;
    }
    if (step == kUndo) {
        canvas* doc = check_document();
        check_say("  after Undo the document has " + std::to_string(layer_count(doc)) + " layers");
        need(layer_count(doc) == c.layers_before, "the dropped layer gone");
        return out;
    }
    if (step == kDragBack) {
        canvas* first = c.first_document;
        auto* top = first ? dynamic_cast<layer*>(first->floating_picture) : nullptr;
        // The point run chose for the drop. Both are -1 when it found none, and then no pixel is
        // read.
        const int x = c.back_at.h, y = c.back_at.v;
        UInt32 shown = 0;
        if (top && x >= 0)
            RIP_pb_get(top->pd, short(y - top->origin_v), short(x - top->origin_h), 1, &shown);
        check_say("  dropped at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the first document, which has " +
                  std::to_string(layer_count(first)) + " layers (" + std::to_string(c.first_layers) +
                  " before) and is " + (check_document() == first ? "" : "not ") + "current; its current layer is \"" +
                  (top ? std::string(top->name) : std::string()) + "\", showing " + check_hex(shown) + " there");
        // The first document lay behind the second when the drag began, so the drop must also have
        // made it the current one.
        need(check_document() == first, "the first document current");
        need(layer_count(first) == c.first_layers + 1, "one layer more in the first document");
        need(top && std::string(top->name) == kStoredRenamed, "the new layer current, named for the item");
        need(top && top->bounds.left <= x && top->bounds.right > x && top->bounds.top <= y && top->bounds.bottom > y,
             "the layer where the item was dropped");
        need(check_near(shown, 0xC03020, 8), "the item's pixels there");
        return out;
    }
    if (step == kUndoBack) {
        canvas* first = c.first_document;
        check_say("  after Undo the first document has " + std::to_string(layer_count(first)) + " layers");
        need(check_document() == first, "the first document current");
        need(layer_count(first) == c.first_layers, "the dropped layer gone from the first document");
        return out;
    }
    // Steps that are not a mover's end here; kStore comes this far too, with its own test done
    // above.
    if (mover_of(step) < 0) return out;
    const MoverKind& k = kKinds[mover_of(step)];
    check_say(std::string("  the ") + k.noun + " mover's left side listed " +
              joined(c.left_before) + "; the copy made the right side list " +
              joined(c.right_copied) + ", the rename " + joined(c.right_renamed) +
              ", the removal " + joined(c.right_removed) + "; the left side lists " +
              joined(c.left_after) + " after");
    MoverLibrary right;
    // Stands until the file has been read. An empty list is the result wanted below, so a library
    // that could not be opened must not look like an empty one.
    std::vector<std::string> in_file{"(unreadable)"};
    if (open_mover_library(k.kind, c.right_path, right)) {
        in_file = library_item_names(mover_library_source(k.kind, right));
        close_mover_library(right);
    }
    check_say("  the right library's file holds " + joined(in_file));
    need(mover_state().dialog == nullptr, "the mover closed");
    // The look, script and path libraries hold the item the check made, the rest nothing at first.
    const char* made = step == kLookMover     ? kLook
                       : step == kScriptMover ? kScript
                       : step == kPathMover   ? kPathItemName
                                              : nullptr;
    // For these three kinds the left side must list the very item the check made; copying some
    // other item would not show that it had reached the library.
    if (made)
        need(std::find(c.left_before.begin(), c.left_before.end(), made) != c.left_before.end(),
             std::string("\"") + made + "\" in the library");
    // first is empty when the left side listed nothing, which must not pass as a copy.
    need(!c.first.empty() && c.right_copied == std::vector<std::string>{c.first},
         "the first item copied to the right");
    need(c.right_renamed == std::vector<std::string>{kRenamed}, "the copy renamed");
    // The list and the file are both tested: the dialog could show the copy gone while the file
    // still held it.
    need(c.right_removed.empty() && in_file.empty(), "the copy removed, its file empty");
    // The rename and the removal were done on the copy, so the left side must list the same names
    // in the same order.
    need(c.left_after == c.left_before, "the left library as it was");
    return out;
}

void finish() { check_finish(*gCheck, "library movers"); }

// The second document may take a while to come.
bool busy() { return gCheck->step == kSecond && check_document() == gCheck->first_document; }

// busy goes in last, so that the second document's step can be held until the new document is the
// current one.
const CheckSteps kSteps{"library-movers", kSaid, kStepCount, run, unseen, finish, kNew, busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_library_movers_check(const std::string& folder) {
    // Static, because the callbacks go on using it through gCheck after this call has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool library_movers_check_passed() {
    // A run that has not come to kStepCount does not pass, even when nothing has failed so far.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
