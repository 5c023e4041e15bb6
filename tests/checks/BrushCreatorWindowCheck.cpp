/*
 * Works the Brush Creator's window with menu picks, clicks and a pen stroke, and after a step
 * compares what the program holds and shows with what the step should have done. The start
 * function sees from a marker file whether this is the first run or the one after a restart, and
 * at_wait then gives the matching step table to the check support. In both tables run acts and
 * unseen judges. Steps lean on values that earlier ones left in the globals, so their order
 * matters. The first run writes the window's size to the marker, and the second compares the
 * reopened window with it.
 */
#include "tests/checks/BrushCreatorWindowCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BrushLab/commands/BrushLabCommands.h"
#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/panels/BLRandomizer.h"
#include "BrushLab/panels/BLTransposer.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLPreviews.h"
#include "BrushLab/window/BLEventHandler.h"
#include "commands/menus/MenuBars.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/resample/PixelLoading.h"
#include "painting-aids/grids/GridSnapping.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PaletteToolTips.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tools/clone/ClonePoints.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/DocumentCreation.h"
#include "window/objects/WindowObjects.h"

namespace {

namespace B = Vexlo::Lumivar::BrushLab;

// The first run works the window and leaves it at the transposer's tab, wider; the second,
// after the restart, finds both.
enum {
    // The numbers are the order of the run and also index kSaid: kStroke is 3 and its sentence is
    // the fourth. A new step needs its sentence at the same place, and its cases in run and
    // unseen.
    kNew, kOpen, kRandomizer, kStroke, kChecker, kImage, kOpenCategories, kPickCategory, kOpenVariants, kPickVariant,
    kTransposer, kOther, kStepCount
};
// A sentence left out would still compile and leave a null pointer at the end of the array.
const char* const kSaid[kStepCount] = {
    "File > New made an ordinary document; the grid and tracing paper were turned on",
    "Window > Show Brush Creator opened its window with tabs, previews and scratch pad",
    "a click on a randomizer cell made its brush current",
    "a pen stroke painted on the scratch pad with that brush",
    "the checkerboard background shows on the scratch pad",
    "Canvas > Background Image > the ordinary document made that document the scratch pad's background",
    "a click on the transposer's lower category chooser listed the library's categories",
    "a click on a category in that list chose it for the lower row",
    "a click on the lower variant chooser listed that category's variants",
    "a click on a variant in that list chose it for the lower row",
    "a click on the transpose button filled its column between two chosen variants",
    "the ordinary document came forward with its menus, tool, grid and tracing paper",
};
// The second run counts from zero again, so kAgainOpen equals kNew. That is why run and unseen
// look at gAgain before they switch on the step.
enum { kAgainOpen, kAgainLook, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "after the restart Window > Show Brush Creator opened its window",
    "the window is at the tab and size it was left at",
};

// Pixels added to the window's width in the last step, so the size compared after the restart is
// one the first run set itself: 800 wide becomes 860.
constexpr short kWider = 60;
// The lower row's choice, which the randomizer's cell brush is stepped towards.
const char* const kSecondCategory = "Basics";
// Must be a key listed under kSecondCategory, spelled exactly, since index_of compares whole
// strings. It must also differ from the randomizer cell's brush, or the transposer step finds two
// equal ends.
const char* const kSecondVariant = "Flat Overwrite";

// Null until the start function sets it, which the passed function tests. The step functions use
// it without a test, so it has to be set before at_wait is registered.
CheckProgress* gCheck = nullptr;
// The document current when the Brush Creator is opened. It is kept because the scratch pad is the
// current document afterwards, while later steps need this one for the background and for the
// return. It is not owned here.
canvas* gOrdinary = nullptr;
// Read after the dropper is chosen, so it differs from tool 0, which the mode is expected to
// switch to.
short gToolBefore = 0;
long gPaintedBefore = 0;
// Settled once at the start and not changed later; at_wait, run, unseen and the passed function
// must agree on it.
bool gAgain = false;
// The ordinary document's colour, for the pad to show as its background.
constexpr UInt32 kOrdinaryColour = 0xFFC04020;
// Held by value: gChosen is the clicked cell's brush, and gFirst the brush current when the
// transposer's tab is opened. The later comparisons use these remembered values.
BrushDefinition gChosen, gFirst;
// Path of the marker. It holds the width and height as two numbers, and its mere presence makes a
// start the second run.
std::string gMarker;

// The first document with a Brush Creator handler decides; null when there is none, as before the
// window is opened, so callers test the result.
BLEventHandler* handler() {
    for (canvas* doc : buffers)
        if (BLEventHandler* h = BLEventHandler::of(doc)) return h;
    return nullptr;
}

// A name without a menu counts as not on the bar, so the negated tests in unseen also hold for a
// menu that does not exist.
bool on_bar(const char* menu) {
    MenuRef m = GetMenuInfo(menu).menu;
    return m && IsMenuInMenuBar(m);
}

std::string bars() {
    return std::string("the Brush Creator's menus ") + (on_bar("BrushLab|Canvas") ? "shown" : "not shown") +
           ", the main ones " + (on_bar("MenuLayers|Layers") ? "shown" : "not shown");
}

std::string displays() {
    return std::string("tool ") + std::to_string(get_tool()) + ", grid " + (grid_tracing ? "on" : "off") +
           ", tracing paper " + (clone_tracing ? "on" : "off");
}

// A view's centre in global coordinates.
Point centre(WindowRef w, const Rect& r) {
    // Point takes the vertical part first. With content starting at top 100, left 50, a view from
    // 20 to 40 down and 10 to 30 across gives 130 down, 70 across.
    Rect content{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &content);
    return Point{short(content.top + (r.top + r.bottom) / 2), short(content.left + (r.left + r.right) / 2)};
}

// Pixels of the middle band that are neither of the checkerboard's two greys nor white.
long painted(canvas* doc) {
    // The band reaches beyond the stroke on all sides: the stroke runs along row 0.5 from column
    // 0.25 to 0.75, the count covers rows 0.4 to 0.6 and columns 0.2 to 0.8.
    long n = 0;
    for (int y = check_row(doc, 0.4); y <= check_row(doc, 0.6); ++y)
        for (int x = check_column(doc, 0.2); x <= check_column(doc, 0.8); ++x) {
            const UInt32 p = check_canvas_pixel(doc, x, y);
            // Adds one only if the pixel is further than the tolerance of 6 from all three
            // background colours. Paint close to one of them is not counted.
            n += !check_near(p, B::kBLCheckerA, 6) && !check_near(p, B::kBLCheckerB, 6) && !check_near(p, 0xFFFFFFFF, 6);
        }
    return n;
}

// Where a list holds the key, or -1.
short index_of(CBrushListControl& list, const char* key) {
    // Keys come as Pascal strings, with the length in k[0] and the text from k + 1. A cell without
    // a key is passed over, and of equal keys the first wins.
    for (short i = 0; i < list.GetCount(); ++i) {
        Str255 k{0};
        if (list.GetKey(i, k) && std::string(reinterpret_cast<const char*>(k + 1), k[0]) == key) return i;
    }
    return -1;
}

// Empty when nothing is selected, which equals neither wanted key, so the picking steps then
// report a failure.
std::string selected_key(CBrushListControl& list) {
    Str255 k{0};
    return list.GetSelectedKey(k) ? std::string(reinterpret_cast<const char*>(k + 1), k[0]) : std::string();
}

// The lower row's category chooser and variant chooser.
BLSelectorView* lower(BLEventHandler* h, bool variants) {
    // Null as long as the window or its transposer is missing. The casts bring the two selector
    // types to their common base, so that one set of steps serves both choosers.
    BLTransposer* t = h ? h->transposer() : nullptr;
    if (!t) return nullptr;
    return variants ? static_cast<BLSelectorView*>(t->secondVariantSelector())
                    : static_cast<BLSelectorView*>(t->secondCategorySelector());
}

// The cell's place is asked of the drop-down, so the step before must have opened the list. If the
// chooser or the key is missing no click is made, and unseen reports the unchanged choice.
void click_cell(BLEventHandler* h, bool variants, const char* key) {
    if (BLSelectorView* v = lower(h, variants))
        if (short i = index_of(v->list(), key); i >= 0) check_click(check_list_cell_point(v->dropDown(), i));
}

// The panel's button that steps the column.
BLView* transpose_button(BLTransposer* t) {
    // The button is recognised by its class and its value message together. For a null transposer
    // the conditional gives an empty vector, so the loop does not run and null is returned.
    for (BLView* v : t ? t->children() : std::vector<BLView*>())
        if (auto* b = dynamic_cast<BLBevelButton*>(v); b && b->getValueMessage() == kBLMsgTransposer) return b;
    return nullptr;
}

// Without a window the size is 0 x 0, which the marker test in unseen turns down through w > 0.
Rect window_size(WindowRef w) {
    Rect r{0, 0, 0, 0};
    if (w) GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

// Only acts; the outcome is judged by unseen. An action whose view or window is missing is mostly
// left out quietly, and the step's tests then show it.
void run(canvas* doc, int step) {
    BLEventHandler* h = handler();
    if (gAgain) {
        // The second step does nothing here. unseen puts the same tests to both steps, so the
        // window is judged once more without further action.
        if (step == kAgainOpen) check_pick_menu(gCheck->answers, "Window", "Show Brush Creator");
        return;
    }
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", std::string("New...")); break;
        case kOpen:
            gOrdinary = doc;
            // One flat colour over the whole document means that a pixel taken anywhere on the pad
            // must have it once the document is the background.
            for (short y = 0; y < doc->height; ++y)
                for (short x = 0; x < doc->width; ++x) save_pixel_layer(doc, PictureLayerType(0), x, y, kOrdinaryColour);
            execute_command("Toolbox|Dropper", CMDParams(0, 0, true));
            // The flag is set directly if the command left it off, so the grid is on before the
            // mode begins and its going off and coming back can both be seen.
            if (!grid_tracing) execute_command("MenuCanvas|Show_Grid", CMDParams());
            if (!grid_tracing) grid_tracing = true;
            clone_tracing = true;
            // Has to stand between choosing the dropper and opening the window: earlier it would
            // hold another tool, later the mode's own.
            gToolBefore = get_tool();
            check_say("before: " + displays());
            check_pick_menu(gCheck->answers, "Window", "Show Brush Creator");
            break;
        case kRandomizer:
            if (h && h->tabControl() && h->randomizer() && !h->randomizer()->items().empty()) {
                // The first tab must be in front before the click, because the cell's position
                // means nothing while another page is shown.
                h->tabControl()->setCurrentTab(0);
                BLRandomizer::GridItem* cell = h->randomizer()->items()[1];
                gChosen = cell->getBrush();
                check_click(centre(h->getWindow(), cell->getViewRect()));
            }
            break;
        case kStroke:
            // Whatever the band already holds is counted first, so the step measures only what the
            // stroke adds.
            gPaintedBefore = doc ? painted(doc) : 0;
            if (doc) check_pen_stroke(doc, check_column(doc, 0.25), check_column(doc, 0.75), check_row(doc, 0.5));
            break;
        case kChecker: execute_command("MenuFile|Checkerboard", CMDParams()); break;
        case kImage: {
            // The submenu's item is picked by its text, so the document's window title serves as
            // the item's name.
            Str255 title = {0};
            if (gOrdinary && gOrdinary->window) GetWTitle(gOrdinary->window, title);
            check_pick_menu(gCheck->answers, "Canvas",
                            {"Background Image", std::string(reinterpret_cast<const char*>(title + 1), title[0])});
            break;
        }
        case kOpenCategories:
            if (h && h->tabControl() && h->transposer()) {
                // The second tab must be in front before the lower chooser is clicked. The brush
                // current at this moment is the one the column should start from.
                h->tabControl()->setCurrentTab(1);
                gFirst = *BLBrushController::instance().currentBrush();
                if (BLSelectorView* v = lower(h, false)) check_click(centre(h->getWindow(), v->getViewRect()));
            }
            break;
        case kPickCategory: click_cell(h, false, kSecondCategory); break;
        // Comes after the category has been picked, since the list opened here is that of the
        // lower row's category.
        case kOpenVariants:
            if (BLSelectorView* v = lower(h, true)) check_click(centre(h->getWindow(), v->getViewRect()));
            break;
        case kPickVariant: click_cell(h, true, kSecondVariant); break;
        case kTransposer:
            // The randomizer's cell brush is still current: the column steps from it.
            if (BLView* b = transpose_button(h ? h->transposer() : nullptr)) check_click(centre(h->getWindow(), b->getViewRect()));
            break;
        case kOther:
            if (h) {
                // Left wider for the restart to find.
                Rect r = window_size(h->getWindow());
                // Only the right edge moves, so the height stays and the left edge does not shift.
                r.right = short(r.right + kWider);
                SetWindowBounds(h->getWindow(), kWindowContentRgn, &r);
                // The unnamed stream closes at the end of the statement, so the numbers are
                // written out before the program quits. Width comes first, in the order in which
                // unseen reads them.
                std::ofstream(gMarker) << r.right - r.left << " " << r.bottom - r.top << "\n";
            }
            if (gOrdinary && gOrdinary->window) {
                // Brings the window to the front and then makes its document the current one; this
                // is what should end the Brush Creator's mode.
                SelectWindow(gOrdinary->window);
                make_buffer_active(gOrdinary);
            }
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels s;
    // The grab is taken before the tests, so the pad's steps can read their shown pixel from it. A
    // picture that cannot be written counts as no grab too.
    const bool grabbed = GrabScreen(&s) && WritePixelsPNG(s, png);
    need(grabbed, "no screen grab");
    BLEventHandler* h = handler();
    // True when the current document is the scratch pad. It guards the pixel reads below.
    const bool pad = doc && doc->brush_lab_canvas;
    if (gAgain) {
        // A marker that cannot be read leaves 0 here, and w > 0 then fails. Otherwise a missing
        // window, also 0 x 0, would match it.
        int w = 0, hgt = 0;
        std::ifstream(gMarker) >> w >> hgt;
        const Rect r = window_size(h ? h->getWindow() : nullptr);
        // -1 stands for no tabs; 1 is the transposer's, chosen in the first run.
        const int tab = h && h->tabControl() ? h->tabControl()->getCurrentTab() : -1;
        check_say("the tab is " + std::to_string(tab) + ", the window " + std::to_string(r.right - r.left) + " x " +
                  std::to_string(r.bottom - r.top) + " (left at " + std::to_string(w) + " x " + std::to_string(hgt) + ")");
        need(tab == 1, "the transposer's tab did not come back");
        need(w > 0 && r.right - r.left == w && r.bottom - r.top == hgt, "the window's size did not come back");
        return out;
    }
    switch (step) {
        case kOpen: {
            const size_t cells = h && h->randomizer() ? h->randomizer()->items().size() : 0;
            check_say(std::string("the current document is ") + (pad ? "the Brush Creator's scratch pad" : "not the scratch pad") +
                      "; " + std::to_string(h && h->tabControl() ? h->tabControl()->children().size() : 0) + " tabs, " +
                      std::to_string(cells) + " randomizer cells, main preview " + (h && h->mainPreview() ? "shown" : "missing"));
            check_say("in the mode: " + bars() + "; " + displays());
            // -1 tells a missing submenu from an empty one, which gives 0.
            MenuRef images = GetMenuInfo("MenuFile|Background_Image").menu;
            const int listed = images ? CountMenuItems(images) : -1;
            Str255 first = {0}, title = {0};
            if (listed > 0) GetMenuItemText(images, 1, first);
            if (gOrdinary && gOrdinary->window) GetWTitle(gOrdinary->window, title);
            check_say("the background-image submenu lists " + std::to_string(listed) + " document(s), first \"" +
                      std::string(reinterpret_cast<const char*>(first + 1), first[0]) + "\"");
            // Compares the length byte along with the text: for an eight-letter title nine bytes.
            // A count of exactly one also shows that the scratch pad does not list itself.
            need(listed == 1 && std::equal(first, first + first[0] + 1, title), "the submenu does not list the ordinary document");
            need(pad && h, "no Brush Creator window came");
            need(h && h->tabControl() && h->tabControl()->children().size() == 3 && cells > 0, "no tabs and cells");
            need(on_bar("BrushLab|Canvas") && !on_bar("MenuLayers|Layers"), "the Brush Creator's menus are not shown");
            // All three were set otherwise just before the window was opened, so this shows the
            // mode's own doing.
            need(!grid_tracing && !clone_tracing && get_tool() == 0, "the grid, tracing paper or brush tool did not make way");
            break;
        }
        case kRandomizer: {
            // Opacity, dab type and stroke type must be exactly equal, with no tolerance, as the
            // brush should be taken over unchanged.
            const BrushDefinition& now = *BLBrushController::instance().currentBrush();
            const bool same = now.opacity == gChosen.opacity && now.dab_type == gChosen.dab_type &&
                              now.stroke_type == gChosen.stroke_type;
            check_say(std::string("the current brush ") + (same ? "is" : "is not") + " the cell's");
            need(same, "the cell's brush is not current");
            break;
        }
        case kStroke: {
            const long n = pad ? painted(doc) : 0;
            check_say("the stroke painted " + std::to_string(n - gPaintedBefore) + " pixels");
            // The gain must exceed 50 pixels: from 100 to 150 fails, 151 passes.
            need(n - gPaintedBefore > 50, "the stroke painted nothing on the pad");
            break;
        }
        case kChecker: {
            // Columns 2 and 13 are expected to lie in squares of different greys. Row 2 keeps both
            // clear of the stroke at mid height.
            const UInt32 a = pad ? check_canvas_pixel(doc, 2, 2) : 0, b = pad ? check_canvas_pixel(doc, 13, 2) : 0;
            const UInt32 shown = pad ? check_shown_pixel(s, doc, 13, 2, 0x1000000) : 0x1000000;
            check_say("the pad holds " + check_hex(a) + " and " + check_hex(b) + "; the grab shows " + check_hex(shown));
            need(pad && check_near(a, B::kBLCheckerA, 2) && check_near(b, B::kBLCheckerB, 2), "the pad holds no checkerboard");
            // The pad's own pixels must match within 2, the grabbed one within 12, which leaves
            // room for differences between canvas and screen.
            need(check_near(shown, B::kBLCheckerB, 12), "the grab does not show the checkerboard");
            break;
        }
        case kImage: {
            // The same two places that held different greys under the checkerboard must now hold
            // one colour.
            const UInt32 a = pad ? check_canvas_pixel(doc, 2, 2) : 0, b = pad ? check_canvas_pixel(doc, 13, 2) : 0;
            const UInt32 shown = pad ? check_shown_pixel(s, doc, 13, 2, 0x1000000) : 0x1000000;
            check_say("the pad holds " + check_hex(a) + " and " + check_hex(b) + " from the ordinary document; the grab shows " +
                      check_hex(shown));
            need(B::canvas_background() == B::CanvasBackground::kImage, "the background is not the image");
            need(pad && check_near(a, kOrdinaryColour, 2) && check_near(b, kOrdinaryColour, 2),
                 "the pad does not hold the document's colour");
            need(check_near(shown, kOrdinaryColour, 12), "the grab does not show the document's colour");
            break;
        }
        case kOpenCategories:
        case kOpenVariants: {
            const bool variants = step == kOpenVariants;
            BLSelectorView* v = lower(h, variants);
            const int listed = v ? v->list().GetCount() : 0;
            // The list's own flag and the window on screen must agree; the window pointer is
            // tested first because there may be none yet.
            const bool open = v && v->dropDown()->is_open() && glSelectorWindow && IsWindowVisible(glSelectorWindow);
            const char* wanted = variants ? kSecondVariant : kSecondCategory;
            check_say(std::string("the lower ") + (variants ? "variant" : "category") + " chooser's list " +
                      (open ? "opened" : "did not open") + " with " + std::to_string(listed) + " cells, \"" + wanted +
                      "\" " + (v && index_of(v->list(), wanted) >= 0 ? "among them" : "not among them"));
            need(open && listed > 1 && index_of(v->list(), wanted) >= 0, "the lower row's list is not the library's");
            break;
        }
        case kPickCategory:
        case kPickVariant: {
            const bool variants = step == kPickVariant;
            BLSelectorView* v = lower(h, variants);
            const std::string key = v ? selected_key(v->list()) : std::string();
            // No selector window at all counts as closed too.
            const bool closed = !glSelectorWindow || !IsWindowVisible(glSelectorWindow);
            check_say(std::string("the lower row chose \"") + key + "\", the list " + (closed ? "closed" : "still open"));
            need(key == (variants ? kSecondVariant : kSecondCategory) && closed, "the lower row did not take the clicked cell");
            if (!variants && h && h->transposer() && h->transposer()->secondVariantSelector())
                check_say("its variants are " + std::to_string(h->transposer()->secondVariantSelector()->GetCount()) +
                          " of \"" + kSecondCategory + "\"");
            break;
        }
        case kTransposer: {
            BLTransposer* t = h ? h->transposer() : nullptr;
            const size_t n = t ? t->items().size() : 0;
            // Compares opacity alone, with a margin for rounding: 0.5 and 0.5005 are near, 0.5 and
            // 0.502 are not.
            auto near = [](const BrushDefinition& x, const BrushDefinition& y) {
                return std::abs(x.opacity - y.opacity) < 1e-3f;
            };
            // The test of n comes first because front and back may not be called on an empty
            // column.
            const bool ends = n >= 2 && near(t->items().front()->cell->getBrush(), t->firstBrush()) &&
                              near(t->items().back()->cell->getBrush(), t->secondBrush());
            // Without this a column of equal brushes would pass the other tests.
            const bool differ = t && !(t->firstBrush() == t->secondBrush());
            const bool fromCell = t && t->firstBrush() == gFirst;
            // Every cell between the ends lies between the two variants' opacities.
            bool between = n >= 3;
            // Skips both ends. Writing i + 1 < n instead of i < n - 1 matters because n is
            // unsigned and would wrap round at 0.
            for (size_t i = 1; t && i + 1 < n; ++i) {
                const float o = t->items()[i]->cell->getBrush().opacity, a = t->firstBrush().opacity, z = t->secondBrush().opacity;
                // Works whichever end is the stronger: between 0.8 and 0.2 a cell of 0.5 passes
                // and 0.85 fails. The &= keeps an earlier failure.
                between &= o >= std::min(a, z) - 1e-4f && o <= std::max(a, z) + 1e-4f;
            }
            if (t && n)
                check_say("the variants' opacities " + std::to_string(t->firstBrush().opacity) + " and " +
                          std::to_string(t->secondBrush().opacity) + ", the cells' from " +
                          std::to_string(t->items().front()->cell->getBrush().opacity) + " to " +
                          std::to_string(t->items().back()->cell->getBrush().opacity));
            check_say("the column holds " + std::to_string(n) + " cells, " + (ends ? "from the first variant to the second" : "not between the variants") +
                      (differ ? ", two different ones" : ", both the same"));
            check_say(std::string("the first end is ") + (fromCell ? "the randomizer's cell brush" : "not the cell brush"));
            need(ends && differ && between && fromCell, "the column is not filled between two different variants");
            break;
        }
        case kOther:
            check_say("after: " + bars() + "; " + displays());
            need(!on_bar("BrushLab|Canvas") && on_bar("MenuLayers|Layers"), "the main menus did not come back");
            // The counterpart of the test in kOpen: what the mode put aside must be back as it was
            // noted there.
            need(grid_tracing && clone_tracing && get_tool() == gToolBefore, "the tool, grid or tracing paper did not come back");
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish("brush creator window", gCheck->passed, gCheck->answers); }

// Both tables share run, unseen and finish, which tell the runs apart by gAgain.
const CheckSteps kSteps{"brush-creator-window", kSaid, kStepCount, run, unseen, finish, kNew};
const CheckSteps kAgainSteps{"brush-creator-window-again", kAgainSaid, kAgainCount, run, unseen, finish, kAgainOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gAgain ? kAgainSteps : kSteps); }

}  // namespace

void start_brush_creator_window_check(const std::string& folder) {
    // Static, because gCheck goes on pointing to it from the main loop's waits after this function
    // has returned.
    static CheckProgress check;
    gCheck = &check;
    const char* home = std::getenv("HOME");
    gMarker = std::string(home ? home : ".") + "/brush-creator-window-left";
    // Opened only to see whether it exists. This must come before check_begin, since at_wait picks
    // its table by gAgain.
    gAgain = std::ifstream(gMarker).good();
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool brush_creator_window_check_passed() {
    // Having passed so far is not enough: the step must also have reached the end of its own
    // table, 12 in the first run and 2 in the second.
    return gCheck && gCheck->passed && gCheck->step == (gAgain ? int(kAgainCount) : int(kStepCount));
}
