/*
 * Works the property bar's tool pages by clicking and typing, then checks that the setting behind
 * the control has changed. A step number ties the parts together: run_action does the step's
 * input, unseen names what is still missing of its result, and kSaid holds its sentence. kSteps
 * bundles them for check_steps_wait, which at_wait calls from the main loop's waits. Steps build
 * on earlier ones, as when a layer, crop rectangle or path is made first and moved later, so their
 * order matters. The last six follow the kHidden table and change a setting while its page is
 * hidden.
 */
#include "tests/checks/ToolPagesCheck.h"

#include <cstdlib>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/text/TextSettings.h"
#include "editing/transform/Crop.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentCreation.h"

namespace {

// The property bar's pages of the tools.
constexpr short kWandPage = 16, kGoldenPage = 25, kLayoutPage = 26, kTextPage = 12,
                kAdjusterPage = 7, kCropPage = 17, kAdjusterPathPage = 18, kSelectionPage = 6,
                kBucketPage = 8, kGridPage = 19;
const char* const kName = "tool pages";

// The values index kSaid, and from kHiddenText on also kHidden: kHiddenWandTolerance is 18 and
// uses row 18 - 16 = 2. A new step needs its sentence at the same position in kSaid, and the
// hidden steps have to stay together at the end.
enum {
    kNew,
    kWand,
    kWandAdd,
    kGolden,
    kGoldenSize,
    kLayout,
    kColumns,
    kLayer,
    kLayerOpacity,
    kLayerPlace,
    kCropWidth,
    kCropLeft,
    kSelectionWidth,
    kPathFeather,
    kPathPlace,
    kText,
    kHiddenText,
    kHiddenWandMode,
    kHiddenWandTolerance,
    kHiddenBucket,
    kHiddenGrid,
    kHiddenSelection,
    kStepCount
};
// Sized by kStepCount: one sentence too many does not compile, but one too few compiles and leaves
// a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the magic wand's page shows New chosen",
    "a click on the page's Add makes a plain click add to the selection",
    "the golden-ratio tool's Show Grid shows the grid",
    "50 typed into its Size readout makes the grid half its size",
    "the layout grid tool's Show Grid shows the grid",
    "5 typed into its Columns readout makes five columns",
    "Layers > New Layer made a layer and the layer adjuster's page shows it",
    "50 typed into its Opacity readout makes the layer half opaque",
    "30 typed into its X field moves the layer's left edge to 30",
    "100 typed into the crop tool's W field frames a crop rectangle 100 pixels wide",
    "20 typed into its X field moves the rectangle's left edge to 20",
    "80 typed into the rectangle selection tool's W field selects a rectangle 80 pixels wide",
    "4 typed into the selection adjuster's Feather readout feathers new paths by 4 pixels",
    "40 typed into its X field moves the selected path's left edge to 40",
    "the text tool's Directional switches the text's blur to one direction",
    "a point size set while the text page was hidden shows when the text tool is chosen",
    "a wand click mode set while its page was hidden shows when the wand is chosen",
    "a wand tolerance set while its page was hidden shows when the wand is chosen",
    "a bucket tolerance set while its page was hidden shows when the bucket is chosen",
    "a grid spacing set while its page was hidden shows when the perspective grid is chosen",
    "a selection mode set while its page was hidden shows when the selection tool is chosen",
};

// A setting changed as a script or another palette changes it while its page is hidden (the
// brush tool chosen), then its tool chosen as the toolbox chooses it: the control shows the
// setting. A slider is read by its readout, a radio button by whether it is on (shown "on").
struct HiddenChange {
    // Counted from 1, as CurrentTool reports it; set_tool_toolbox takes one less.
    short tool, page;
    const char* control;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)();
    // Compared as exact text, so it has to match the readout's own format: "36.0" for the point
    // size but "10" for a tolerance.
    const char* shown;
};
// The rows stand in the order of the steps from kHiddenText on. Numbers go in as 16.16 fixed
// point: 36 << 16 is 2359296 and reads as 36.0. kWandAdd left the wand on Add, so Subtract showing
// on later tells that mode 0 has reached the page.
const HiddenChange kHidden[] = {
    {15, kTextPage, "Size",
     [] {
         call_operation("set_point_size", long(36 << 16));
         call_operation("point_size_respond_proc");
     },
     "36.0"},
    {8, kWandPage, "Subtract", [] { call_operation("SetWandSelectionMode", short(0)); }, "on"},
    {8, kWandPage, "Tolerance", [] { call_operation("set_wand_tolerance", long(10 << 16)); }, "10"},
    {30, kBucketPage, "Tolerance", [] { call_operation("set_bucket_tolerance", long(12 << 16)); },
     "12"},
    {25, kGridPage, "Spacing",
     [] { call_operation("set_perspective_grid_spacing", long(40 << 16)); }, "40"},
    {4, kSelectionPage, "Add", [] { call_operation("SetSelectionMode", short(1)); }, "on"},
};

struct Check : CheckProgress {};
// Null until start_tool_pages_check runs; the helpers below use it unchecked and so must not be
// called earlier.
Check* gCheck = nullptr;

// Chooses a tool by its command name, underscores included, whereas the hidden steps choose theirs
// by number through set_tool_toolbox.
void choose(const char* tool) {
    execute_command(std::string("Toolbox|") + tool, CMDParams(0, 0, true));
}

// Like type and field below, turns a control that cannot be worked into a failure naming it.
// Whether the input had its effect is for unseen to find out.
void click(short page, const char* name) {
    if (!check_click_bar_button(page, name))
        check_fail(*gCheck, kName, std::string("no ") + name + " on its page");
}

void type(short page, const char* name, const char* digits) {
    if (!check_type_bar_slider(page, name, digits))
        check_fail(*gCheck, kName, std::string("no ") + name + " slider on its page");
}

// update is the field's internal name, not the label on the page: "Floater Left" is the adjuster's
// X field.
void field(short page, const char* update, const char* digits) {
    if (!check_type_bar_field(page, update, digits))
        check_fail(*gCheck, kName, std::string("no ") + update + " field on its page");
}

// Does the input of one step and leaves the result to unseen. The canvas goes unused; it is there
// to fit the signature kSteps takes.
void run_action(canvas*, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_pick(c, kName, "File", "New...");
            break;
        case kWand:
            choose("Magic_Wand");
            break;
        case kWandAdd:
            click(kWandPage, "Add");
            break;
        case kGolden:
            // The tool comes first because the button is on that tool's own page.
            choose("Divine_Proportion");
            click(kGoldenPage, "Show Grid");
            break;
        case kGoldenSize:
            type(kGoldenPage, "Size", "50");
            break;
        case kLayout:
            choose("Layout_Grid");
            click(kLayoutPage, "Show Grid");
            break;
        case kColumns:
            type(kLayoutPage, "Columns", "5");
            break;
        case kLayer:
            // The layer is made before the adjuster is chosen, so the page has a layer to show and
            // the next two steps have one to change.
            check_pick(c, kName, "Layers", "New Layer");
            choose("Layer_Adjuster");
            break;
        case kLayerOpacity:
            type(kAdjusterPage, "Opacity", "50");
            break;
        case kLayerPlace:
            field(kAdjusterPage, "Floater Left", "30");
            break;
        case kCropWidth:
            choose("Crop");
            field(kCropPage, "Crop Rect Width", "100");
            break;
        case kCropLeft:
            // Moves the rectangle kCropWidth framed. unseen then asks for left 20 with the width
            // still 100, so the right edge has to move along from 100 to 120.
            field(kCropPage, "Crop Rect Left", "20");
            break;
        case kSelectionWidth:
            choose("Rectangular_Selection");
            field(kSelectionPage, "Selection Width", "80");
            break;
        case kPathFeather:
            choose("Selection_Adjuster");
            type(kAdjusterPathPage, "Feather", "4");
            break;
        case kPathPlace:
            // Needs a path that is already selected; this step types a position and makes no path
            // itself.
            field(kAdjusterPathPage, "Path Left", "40");
            break;
        case kText:
            choose("Text");
            click(kTextPage, "Directional");
            break;
        default:
            if (step >= kHiddenText && step < kStepCount) {
                const HiddenChange& h = kHidden[step - kHiddenText];
                // The order is what makes the step a test. The brush is chosen first to take the
                // tool's page away, the setting changes while the page is hidden, and only then
                // does the tool come back. Changed with its page showing, the control could be
                // right without being refreshed on return.
                set_tool_toolbox(0);
                if (Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() != 1)
                    check_fail(c, kName, "the brush tool not chosen");
                h.change();
                set_tool_toolbox(short(h.tool - 1));
            }
            break;
    }
}

// A missing control and one that is no slider both give "nothing", which matches no expected
// readout.
std::string readout(short page, const char* name) {
    auto* s = dynamic_cast<slider_object*>(check_bar_object(page, name));
    return s ? s->readout(false) : std::string("nothing");
}

// Whether the page's control lies within the property bar's window as it is on the screen.
bool on_screen(const ScreenPixels& screen, short page, const char* name) {
    palette* bar = CPaletteMgr::GetAt(3);
    palette_obj* o = check_bar_object(page, name);
    // The bar has to be showing this very page; a control of another page may exist without being
    // visible.
    if (!bar || !bar->window || !o || bar->current_state_number != page) return false;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(bar->window, kWindowContentRgn, &content);
    const Rect& r = o->rect;
    // The control's rect is relative to the window's content, so its right and bottom are shifted
    // by the content's corner before they are held against the screen: with the content at left
    // 10, a right edge of 120 lies at 130. A control cut off at the right or bottom counts as not
    // shown.
    return r.left >= 0 && r.top >= 0 && content.left + r.right <= content.right &&
           content.top + r.bottom <= content.bottom && content.left + r.right <= screen.width &&
           content.top + r.bottom <= screen.height;
}

// Reports the values behind a step and returns what is still missing, an empty string once the
// step has been seen in full. Each call also tries to save a screen grab to png, whether or not
// anything is missing.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    using Vexlo::Lumivar::Tools::CToolSelector;
    switch (step) {
        case kWand:
            check_say("  the wand's click mode is " + std::to_string(GetWandSelectionMode()));
            check_need(out, CToolSelector::CurrentTool() == 8, "the magic wand");
            // Asks about both buttons, so a page with New and Add lit together does not count.
            check_need(
                out,
                check_bar_button_on(kWandPage, "New") && !check_bar_button_on(kWandPage, "Add"),
                "New chosen on the page");
            check_need(
                out,
                check_bar_object(kWandPage, "Subtract") && check_bar_object(kWandPage, "Reset"),
                "the page's Subtract and Reset");
            break;
        case kWandAdd:
            check_say("  the wand's click mode is " + std::to_string(GetWandSelectionMode()));
            check_need(out, GetWandSelectionMode() == 1, "a click that adds");
            check_need(
                out,
                check_bar_button_on(kWandPage, "Add") && !check_bar_button_on(kWandPage, "New"),
                "Add chosen on the page");
            break;
        case kGolden:
            check_need(out, doc && doc->golden_grid.shown, "the golden-ratio grid shown");
            check_need(out, check_bar_button_on(kGoldenPage, "Show Grid"), "Show Grid ticked");
            break;
        case kGoldenSize:
            // The -1 is only for the report when there is no document; the test below fails by
            // itself in that case.
            check_say("  the grid's size is " + std::to_string(doc ? doc->golden_grid.size : -1) +
                      " %; the Size readout shows " + readout(kGoldenPage, "Size"));
            check_need(out, doc && doc->golden_grid.size == 50.0, "the grid at half its size");
            break;
        case kLayout:
            check_need(out, doc && doc->layout_grid.shown, "the layout grid shown");
            break;
        case kColumns:
            check_say("  the grid has " +
                      std::to_string(doc ? doc->layout_grid.vertical_divisions : -1) +
                      " columns; the Columns readout shows " + readout(kLayoutPage, "Columns"));
            check_need(out, doc && doc->layout_grid.vertical_divisions == 5, "five columns");
            break;
        case kLayer:
        case kLayerOpacity: {
            const auto* l = doc ? dynamic_cast<const layer*>(doc->floating_picture) : nullptr;
            // -1 stands for no layer, a value no real opacity has. Half of 65535 is 32767.5, so
            // the second step accepts 32766 to 32770 to allow for rounding.
            const long opacity = l ? long(l->opacity) : -1;
            check_say("  the layer's opacity is " + std::to_string(opacity) +
                      " of 65535; the Opacity readout shows " + readout(kAdjusterPage, "Opacity"));
            check_need(out, opacity >= 0, "a layer");
            if (step == kLayer)
                check_need(out,
                           check_bar_object(kAdjusterPage, "Composite") &&
                               check_bar_object(kAdjusterPage, "Depth") &&
                               check_bar_object(kAdjusterPage, "Auto Select"),
                           "the page's Composite, Depth and Auto Select");
            else
                check_need(out, std::abs(opacity - 32768) <= 2, "the layer half opaque");
            break;
        }
        case kLayerPlace: {
            const cruiser* l = doc ? doc->floating_picture : nullptr;
            check_say("  the layer starts at " +
                      (l ? std::to_string(l->bounds.left) : std::string("nowhere")) +
                      "; the X field shows " + check_bar_field_text(kAdjusterPage, "Floater Left"));
            check_need(out, l && l->bounds.left == 30, "the layer's left edge at 30");
            // How wide and high the layer is, shown beside.
            const std::string w = check_bar_field_text(kAdjusterPage, "Floater Width");
            check_say("  the layer is " +
                      (l ? std::to_string(l->bounds.right - l->bounds.left) : std::string("no")) +
                      " pixels wide; the W label shows " + w);
            // Held against the layer's own bounds and not a fixed number, as no step here sets the
            // layer's width.
            check_need(out, l && w == std::to_string(l->bounds.right - l->bounds.left),
                       "the layer's width beside");
            break;
        }
        case kCropWidth:
        case kCropLeft: {
            const crop_info_record* r = crop_info_of(doc);
            const int left = r ? r->left : -1, width = r ? r->right - r->left : -1;
            check_say("  the crop rectangle's left edge is at " + std::to_string(left) +
                      ", it is " + std::to_string(width) + " pixels wide; the X field shows " +
                      check_bar_field_text(kCropPage, "Crop Rect Left") + ", W " +
                      check_bar_field_text(kCropPage, "Crop Rect Width"));
            check_need(out, width == 100, "a rectangle 100 pixels wide");
            // Typing just a width has to leave the left edge at 0; the next step expects the 20
            // typed there. The width is asked for in both steps, so a move that resized the
            // rectangle would show.
            check_need(out, left == (step == kCropWidth ? 0 : 20), "its left edge where typed");
            break;
        }
        case kSelectionWidth: {
            // The field holds 16.16 fixed point: 80 pixels are 5242880, and the shift brings back
            // 80.
            const long width = *selection_rect_field(kRectFieldWidth) >> 16;
            check_say("  the selection's rectangle is " + std::to_string(width) +
                      " pixels wide; the W field shows " +
                      check_bar_field_text(kSelectionPage, "Selection Width"));
            check_need(out, width == 80, "a selection 80 pixels wide");
            // The width alone could be right with nothing selected, so the pixels are asked too.
            // Starting at column 0, 80 columns are 0 to 79: column 79 must be selected and 81 must
            // not, while 80 is left unjudged.
            check_need(out,
                       doc && check_selected_at(doc, 79, 10) && !check_selected_at(doc, 81, 10),
                       "the pixels selected to the 80th column");
            break;
        }
        case kPathFeather:
            check_say(
                "  the paths' feather is " + std::to_string(frisket_palette_feather / 65536.0) +
                " pixels; the Feather readout shows " + readout(kAdjusterPathPage, "Feather"));
            check_need(out, CToolSelector::CurrentTool() == 10, "the selection adjuster");
            // Fixed point again: 4 << 16 is 262144. The report above divides by 65536 to give
            // pixels.
            check_need(out, frisket_palette_feather == 4 << 16, "a feather of 4 pixels");
            check_need(out,
                       check_bar_object(kAdjusterPathPage, "Widen") &&
                           check_bar_object(kAdjusterPathPage, "Smooth"),
                       "the page's Widen and Smooth");
            break;
        case kPathPlace: {
            Bounds b{0, 0, 0, 0};
            // False when no path is selected. b then says nothing about a path, which is why any
            // is tested before b is used.
            const bool any = selected_paths_bounds(&b);
            check_say("  the selected paths start at " +
                      (any ? std::to_string(b.min_x / 65536.0) : std::string("nowhere")) +
                      "; the X field shows " +
                      check_bar_field_text(kAdjusterPathPage, "Path Left"));
            // The shift binds tighter than ==, so min_x is compared with 2621440, which is 40
            // pixels. The field's text is asked for separately, since the path could move without
            // the page following.
            check_need(out, any && b.min_x == 40 << 16, "the selected path's left edge at 40");
            check_need(out, check_bar_field_text(kAdjusterPathPage, "Path Left") == "40",
                       "40 in the X field");
            break;
        }
        case kText:
            check_need(out, CToolSelector::CurrentTool() == 15, "the text tool");
            check_need(out, text_settings.directional_blur, "the directional blur on");
            check_need(
                out,
                check_bar_object(kTextPage, "Direction") && check_bar_object(kTextPage, "Angle:"),
                "the page's Direction and Angle");
            break;
        default:
            if (step >= kHiddenText && step < kStepCount) {
                const HiddenChange& h = kHidden[step - kHiddenText];
                // The word "on" in the table marks a radio button, read by its state; any other
                // text is compared with a slider's readout.
                const bool button = std::string(h.shown) == "on";
                const std::string seen =
                    button ? (check_bar_button_on(h.page, h.control) ? "on" : "off")
                           : readout(h.page, h.control);
                check_say(std::string("  the page's ") + h.control + " shows " + seen);
                check_need(out, CToolSelector::CurrentTool() == h.tool, "the tool chosen");
                // The control's value alone would not show that its page is back, so its place on
                // the screen is asked as well. A failed grab counts as not shown.
                check_need(out, grabbed && on_screen(screen, h.page, h.control),
                           std::string("the page's ") + h.control + " on the screen");
                check_need(out, seen == h.shown, std::string(h.control) + " showing " + h.shown);
            }
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"tool-pages", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_tool_pages_check(const std::string& folder) {
    // Static because gCheck and the waits go on using it after this function has returned. gCheck
    // is set before check_begin, which is handed at_wait.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// The step number equals kStepCount only after the last step, so a run that stopped earlier does
// not pass even if nothing was marked as failed.
bool tool_pages_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
