/*
 * Drives the application's tool and list context menus as a user would, step by step, and judges
 * each step by what the document, the palettes and the answered menu then show. The shared step
 * driver is handed a table of callbacks: run() starts a step with injected mouse input or a menu
 * pick, and unseen() tests its result. Both work on one Check object behind gCheck, which carries
 * values noted before an action to the test after it. The steps build on each other: the two
 * layers made early are the ones later picked, deleted and copied, and the saved channel is the
 * one later inverted. They therefore cannot be reordered or run singly.
 */
#include "tests/checks/ContextMenusCheck.h"

#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/MainLoop.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ChannelList.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/list/ScriptList.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

constexpr short kToolbox = 1;
constexpr short kScriptsSection = 32, kScriptListObject = 286, kDeselectToken = 30;
constexpr short kBrushTool = 1, kAdjusterTool = 2, kRectSelectionTool = 4, kMagnifierTool = 31;

// The order here is the order of the steps, and each value is also the index of its sentence in
// kSaid. A new step needs its sentence at the same position, since a sentence left out shifts the
// later ones and leaves a null pointer at the end. kStepCount must stay last: it sizes kSaid and,
// at 21, is the step number that means all steps are done.
enum {
    kNew, kLayers, kMagnifier, kMagnifierMenu, kBrush, kBrushMenu, kSelection, kSelectAll, kSave, kDeselect,
    kAdjuster, kAdjusterMenu, kShowLayers, kLayerRow, kShowChannels, kChannelRow, kShowScripts, kScriptRow,
    kSelectionAgain, kSelectAllAgain, kCopyToLayer, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "two overlapping layers, the upper one current",
    "a click on the magnifier's icon made it the current tool",
    "a secondary click in the document showed the magnifier's menu on the screen, and a click on Zoom In zoomed in",
    "a click on the brush's icon made it the current tool",
    "the brush's menu picked Larger Brush, which made the brush larger by the size step",
    "a click on the rectangle selection's icon made it the current tool",
    "Select > All selected the picture",
    "Select > Save Selection made a channel of it",
    "the selection's menu offered the selection's commands, and Deselect took the marquee away",
    "a click on the layer adjuster's icon made it the current tool",
    "the layer adjuster's menu listed both layers under the pointer, top first, and the canvas; picking the lower made it current",
    "the layers list is shown",
    "a secondary click on the upper layer's row picked Delete Layer, which deleted that layer",
    "the channels list is shown",
    "a control-click on the channel's row picked Invert Mask, which inverted that channel",
    "the Scripts section shows a script of three commands in its list",
    "a secondary click on the script's first row picked Select All, which selected every row",
    "a click on the rectangle selection's icon made it the current tool again",
    "Select > All selected the picture again",
    "the selection's menu picked Copy to New Layer, which lifted a copy of the lower layer's pixels into a new current layer",
};

// State that outlives a single step. The *_before fields are set in run() just ahead of the action
// and compared in unseen(). The layer pointers are plain pointers into the document; once the
// Delete Layer step has run, upper may only be compared as an address, not followed.
struct Check : CheckProgress {
    layer* lower = nullptr;
    layer* upper = nullptr;
    Fixed scale_before = 0;
    float radius_before = 0;
    int layers_before = 0;
    std::string grab_png;
    bool menu_grabbed = false;
    // Calls made so far to magnifier_menu_step() for the present menu; set back to zero before
    // each wait.
    int popup_polls = 0;
    std::vector<std::string> shown;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "context menus", why); }

// Makes a picture of r's size, places it at r in the document and fills it with one colour. r must
// not be inverted, because its width becomes the unsigned length of the pixel row. Null comes back
// before the document is touched if the picture cannot be made. The name matters later: the
// adjuster's menu and the layers list are searched by it.
layer* add_layer(canvas* doc, const Rect& r, UInt32 colour, const char* name) {
    layer* l = make_floating_picture(doc, &r, 0xFF000000 | colour);
    if (!l) return nullptr;
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->bounds = r;
    l->opacity = 0xFFFF;
    l->name = TKVStringUTF8(name);
    doc->AppendChild(l);
    std::vector<UInt32> row(size_t(r.right - r.left), colour);
    for (short v = 0; v < r.bottom - r.top; ++v)
        RIP_pb_put(l->pd, short(v - l->data_top), short(-l->data_left), short(row.size()), row.data());
    return l;
}

// Finds an icon by its tool number among the objects of the toolbox's current state. The
// dynamic_cast passes over objects of other kinds, which have no such id to compare. Null means no
// toolbox or no such icon, and click_tool() turns that into a failure.
rect_rb_icon_object* tool_icon(short tool) {
    palette* toolbox = CPaletteMgr::GetAt(kToolbox);
    if (!toolbox) return nullptr;
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o); icon && icon->id == tool) return icon;
    return nullptr;
}

// Clicks the centre of a tool's icon. The icon's rectangle is relative to the window's content, so
// the content's global corner is added: a content top of 100 and an icon from 20 to 44 give 100 +
// 32 = 132.
void click_tool(short tool) {
    rect_rb_icon_object* icon = tool_icon(tool);
    if (!icon || !icon->owner || !icon->owner->window) return fail("no toolbox icon for tool " + std::to_string(tool));
    Rect content{0, 0, 0, 0};
    GetWindowBounds(icon->owner->window, kWindowContentRgn, &content);
    // A Point holds v before h, so the vertical sum comes first.
    check_click(Point{short(content.top + (icon->rect.top + icon->rect.bottom) / 2),
                      short(content.left + (icon->rect.left + icon->rect.right) / 2)});
}

// The pointer's place for the tools' menus: where both layers lie.
Point overlap_point(canvas* doc) { return check_global_point(doc, doc->width / 2, doc->height / 2); }

// InjectMouse takes h before v, the reverse of a Point's order. Press and release both name the
// secondary button and the same place, so nothing is dragged.
void secondary_click(canvas* doc) {
    const Point a = overlap_point(doc);
    InjectMouse(kEventMouseMoved, a.h, a.v);
    InjectMouse(kEventMouseDown, a.h, a.v, 0, kEventMouseButtonSecondary);
    InjectMouse(kEventMouseUp, a.h, a.v, 0, kEventMouseButtonSecondary);
}

// Prepares the choice for the next pop-up menu, so it has to be called before the click that opens
// the menu. The answerer stays in gCheck afterwards, because popup_texts() reads from it what the
// menu showed.
void answer_popup(const std::string& item) {
    // Assigning the new answerer directly would build it while the old one still exists; the reset
    // makes sure the old one is gone first.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickPopUpItem({item});
}

// What the answered pop-up menu showed, its lines joined.
std::string popup_texts() {
    // The result looks like "title": [  Deselect] [  Invert Selection], with the leading blanks
    // being part of each line's text. If several pop-ups were asked, the last one wins, as out is
    // assigned afresh for each. With no answerer or no pop-up the text is empty, so the searches
    // in unseen() fail.
    std::string out;
    gCheck->shown.clear();
    if (!gCheck->answers) return out;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == AskKind::PopUpMenu) {
            gCheck->shown = a.lines;
            out = "\"" + a.title + "\":";
            for (const std::string& l : a.lines) out += " [" + l + "]";
        }
    return out;
}

// While the magnifier's menu shows for real: grabbed once its five items are up, then its
// first item clicked. A menu that does not come in time is closed by a click outside it.
bool magnifier_menu_step() {
    // Returns true to be called again and false when it is done. The 101st call gives up, and
    // menu_grabbed then stays false, which unseen() reports.
    Check& c = *gCheck;
    Rect r{};
    if (++c.popup_polls > 100) {
        check_click(Point{5, 900});
        return false;
    }
    // Item 5 must have bounds and item 6 must not, so only a menu of exactly five items goes on;
    // anything else is polled again.
    if (!ScreenPopUpMenuItemBounds(5, &r) || ScreenPopUpMenuItemBounds(6, nullptr)) return true;
    ScreenPixels screen;
    // The picture has to be taken before the click below, which closes the menu. menu_grabbed
    // becomes true only if the grab and the writing of the file both succeed.
    c.menu_grabbed = GrabScreen(&screen) && WritePixelsPNG(screen, c.grab_png);
    Rect first{};
    if (ScreenPopUpMenuItemBounds(1, &first)) {
        const short h = short((first.left + first.right) / 2), v = short((first.top + first.bottom) / 2);
        InjectMouse(kEventMouseMoved, h, v);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
    }
    return false;
}

// The layers list and its row of a layer's name, or -1.
palette_obj* layer_list() { return get_qdraw_rect_object(192); }
// Without a score card for the section, the palette comes from layers_section_palette() instead.
// The result can be null, and the caller tests for that.
palette* layers_palette() {
    score_card_object* card = CScoreCardMgr::GetAt(kLayersSection);
    return card ? card->owner : layers_section_palette();
}
// Finds a row by asking the list for the tooltip text at the middle of each row, since that text
// carries the layer's name. Rows count from the first one scrolled into view: 5 items with a start
// index of 2 leave rows 0 to 2. The number returned can thus go straight to row_click().
short layer_row(const std::string& name) {
    palette_obj* list = layer_list();
    if (!list) return -1;
    CFloThumbList rows;
    const short h = rows.GetItemHeight();
    for (short row = 0; row < rows.GetDisplayableItemCount() - rows.GetStartIndex(); ++row) {
        // Cleared anew for each row, so a row that yields no text reads as length 0. The text is a
        // Pascal string: its length is in the first byte and its characters start at the second.
        unsigned char text[64] = {0};
        const Point mid{short(list->rect.top + row * h + h / 2), short(list->rect.left + 60)};
        rows.ToolTipText(list->rect, mid, text);
        if (std::string(reinterpret_cast<char*>(text + 1), text[0]) == name) return row;
    }
    return -1;
}

// A control-click on the list's row, or a secondary click.
void row_click(palette* p, const palette_obj* list, short row, short row_height, bool secondary) {
    // List rectangles are relative to their palette, so the palette's place is added. A palette at
    // v 200, a list top of 30, row 2 and a height of 20 give 200 + 30 + 40 + 10 = 280, the middle
    // of that row. row_height must be the list's own, or the click lands on another row.
    Point origin{0, 0};
    get_palette_location(p, origin);
    const Point at{short(origin.v + list->rect.top + row * row_height + row_height / 2),
                   short(origin.h + list->rect.left + 80)};
    // The two ways to ask for a context menu: the secondary button with no key, or the primary
    // button with the control key held through all three events.
    const UInt32 keys = secondary ? 0 : controlKey;
    const UInt16 button = secondary ? UInt16(kEventMouseButtonSecondary) : UInt16(kEventMouseButtonPrimary);
    InjectMouse(kEventMouseMoved, at.h, at.v, keys);
    InjectMouse(kEventMouseDown, at.h, at.v, keys, button);
    InjectMouse(kEventMouseUp, at.h, at.v, keys, button);
}

// A section with a score card counts as shown only if the card is visible and also open; a card
// reduced to its header does not count. Without a card the section's own visible() decides.
bool section_shown(short section, bool (*visible)()) {
    score_card_object* card = CScoreCardMgr::GetAt(section);
    return card ? score_card_visible(card) && !card->closed : visible();
}

// A closed section opened by a click on its header, else the Window menu's item.
void show_section(short section, bool (*visible)(), const char* item) {
    // A section already shown is left alone, so the step passes without any input. The click or
    // pick made here takes effect later, and unseen() tests it with the same section_shown().
    score_card_object* card = CScoreCardMgr::GetAt(section);
    if (section_shown(section, visible)) return;
    if (card && card->owner && score_card_visible(card) && card->closed) {
        Point origin{0, 0};
        get_palette_location(card->owner, origin);
        const Rect t = card->title_rect();
        // Aims 12 pixels in from the title's left edge, at half its height.
        check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + t.left + 12)});
        return;
    }
    check_pick(*gCheck, "context menus", "Window", item);
}

// Looked up afresh on every call, so no channel pointer is kept from one step to the next.
mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }

// Samples the one pixel at the middle of the document to stand for the whole channel. Saving a
// selection of everything must give 255 there, and inverting it 0. A missing channel gives -1,
// which matches neither.
int channel_value(canvas* doc) {
    mask_entry* e = channel();
    if (!e || !e->mask) return -1;
    UInt8 v = 0;
    get_mask_span_packed(e->mask, short(doc->height / 2), short(doc->width / 2), 1, &v);
    return v;
}

int layer_count(canvas* doc) {
    int n = 0;
    CruiserIterator it(&doc->children, true, true);
    while (it.next_item()) ++n;
    return n;
}

// Compares addresses only and never reads through l, which lets unseen() ask about the upper layer
// after its deletion.
bool in_document(canvas* doc, const cruiser* l) {
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* o = it.next_item())
        if (o == l) return true;
    return false;
}

// Starts a step and does not judge it. Where a menu is to be answered, the answer is prepared
// before the click that opens it.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: check_pick(c, "context menus", "File", "New..."); break;
        case kLayers: {
            // Both rectangles must contain the document's middle, where overlap_point() clicks.
            // For a picture 900 wide and 600 high, the lower spans 225 to 675 by 150 to 450 and
            // the upper 300 to 750 by 200 to 500, so both hold the point 450, 300.
            const short w = doc->width, h = doc->height;
            c.lower = add_layer(doc, Rect{short(h / 4), short(w / 4), short(h * 3 / 4), short(w * 3 / 4)}, 0xC02020, "Lower");
            c.upper = add_layer(doc, Rect{short(h / 3), short(w / 3), short(h * 5 / 6), short(w * 5 / 6)}, 0x2040C0, "Upper");
            if (!c.lower || !c.upper) return fail("the layers could not be made");
            // The upper layer has to be current here; otherwise the later pick of the lower one in
            // the adjuster's menu would prove nothing.
            set_floating_picture(doc, c.upper);
            set_active_cruiser(c.upper);
            c.upper->selected = 1;
            update_void_dispatcher(192, false);
            doc->Invalidate();
            break;
        }
        case kMagnifier: click_tool(kMagnifierTool); break;
        case kMagnifierMenu:
            // Nobody answers: the menu shows as it does to the user.
            c.answers.reset();
            // The scale, the poll count and the file's path are all set before the repeating call
            // is started, since magnifier_menu_step() uses the last two and unseen() the first.
            c.scale_before = doc->view_scale;
            c.popup_polls = 0;
            c.grab_png = c.folder + "/context-menus-magnifier-menu.png";
            RepeatFromWindowSystem(magnifier_menu_step, 60);
            secondary_click(doc);
            break;
        case kBrush: click_tool(kBrushTool); break;
        case kBrushMenu:
            c.radius_before = bdef.radius;
            answer_popup("Larger Brush");
            secondary_click(doc);
            break;
        case kSelection: click_tool(kRectSelectionTool); break;
        case kSelectAll: check_pick(c, "context menus", "Select", "All"); break;
        case kSave:
            check_pick(c, "context menus", "Select", "Save Selection");
            // The menu command brings up a dialog, so a press of its button 1 is added to the
            // answerer that c.answers holds once the pick has been made.
            c.answers->PressButton(AskKind::Dialog, 1);
            break;
        case kDeselect:
            answer_popup("Deselect");
            secondary_click(doc);
            break;
        case kAdjuster: click_tool(kAdjusterTool); break;
        case kAdjusterMenu:
            answer_popup("Lower");
            secondary_click(doc);
            break;
        case kShowLayers: show_section(kLayersSection, layers_section_visible, "Show Layers"); break;
        case kLayerRow: {
            const short row = layer_row("Upper");
            palette* p = layers_palette();
            if (row < 0 || !p || !layer_list()) return fail("the layers list shows no row of the upper layer");
            answer_popup("Delete Layer");
            // The height comes from the same list class that layer_row() measured with, so the row
            // number and the click agree.
            row_click(p, layer_list(), row, CFloThumbList().GetItemHeight(), true);
            break;
        }
        case kShowChannels: show_section(kChannelsSection, channels_section_visible, "Show Channels"); break;
        case kShowScripts: {
            // A script of three commands, shown in the list.
            session_channel* w = token_start(session_storage_type, 1);
            if (!w) return fail("no script could be recorded");
            // Three commands make three rows, the number that unseen() expects in the list and
            // later in the selection. The commands are only recorded, not played.
            for (short token : {kDeselectToken, kDeselectToken, kDeselectToken}) rec_token_direct(w, token);
            token_end(w);
            // The id must be read before session_free() gives up the channel. It lies in slot when
            // kind is 1 and in first_id otherwise.
            const short id = w->kind == 1 ? w->slot : w->first_id;
            session_free(w);
            show_script(id);
            // The item sits in a submenu, so the pick is given as a path of two names.
            if (!check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Scripts"}))
                return fail("no Window menu");
            break;
        }
        case kScriptRow: {
            score_card_object* card = CScoreCardMgr::GetAt(kScriptsSection);
            if (card && card->closed && card->owner) {
                Point origin{0, 0};
                get_palette_location(card->owner, origin);
                const Rect t = card->title_rect();
                check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + t.left + 12)});
                // Unlike show_section(), this step goes on to use the list at once, so the click
                // on the header needs time to be handled before the list is looked up.
                check_run_ticks(10);
            }
            palette_obj* list = get_qdraw_rect_object(kScriptListObject);
            if (!list || !list->owner) return fail("the script list is not shown");
            // Scrolls the list to its start, so that row 0 is the script's first command.
            scr_start_index = 0;
            scr_reset(true);
            answer_popup("Select All");
            row_click(list->owner, list, 0, kScriptRowHeight, true);
            break;
        }
        case kSelectionAgain: click_tool(kRectSelectionTool); break;
        case kSelectAllAgain: check_pick(c, "context menus", "Select", "All"); break;
        case kCopyToLayer:
            c.layers_before = layer_count(doc);
            answer_popup("Copy to New Layer");
            secondary_click(doc);
            break;
        case kChannelRow: {
            score_card_object* card = CScoreCardMgr::GetAt(kChannelsSection);
            palette* p = card ? card->owner : layers_section_palette();
            palette_obj* list = get_qdraw_rect_object(222);
            if (!p || !list || !channel()) return fail("the channels list or its channel is missing");
            answer_popup("Invert Mask");
            // Rows count from 0, so this is the list's second row. The false asks for the
            // control-click, which the other row steps do not use.
            row_click(p, list, 1, CMaskThumbList().GetItemHeight(), false);
            break;
        }
        default: break;
    }
}

// Tests a step's outcome, passing each condition to check_need() with the words that describe it;
// the collected text is the result. A step without a case, such as File > New, has no condition
// here and only gets its screen picture.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    const short tool = CToolSelector::CurrentTool();
    switch (step) {
        case kLayers: need(c.lower && c.upper && doc->floating_picture == c.upper, "the upper layer current"); break;
        case kMagnifier: need(tool == kMagnifierTool, "the magnifier current"); break;
        case kMagnifierMenu: {
            need(c.menu_grabbed, "the magnifier's menu shown on the screen");
            char text[160];
            // The scale is a 16.16 fixed-point number, in which 65536 is 100%: 32768 prints as
            // 50%. The percentages are cut to whole numbers for the message only, and the test
            // below compares the raw values.
            std::snprintf(text, sizeof text, "the view's scale went from %d%% to %d%%", int(c.scale_before * 100L / 65536),
                          int(doc->view_scale * 100L / 65536));
            check_say(std::string("context menus check: ") + text);
            need(doc->view_scale > c.scale_before, text);
            // Returns early when the menu was grabbed, so the picture kept for this step is the
            // one with the menu open, not a later one without it.
            if (c.menu_grabbed) {
                check_say("context menus check: the magnifier's menu was grabbed to " + c.grab_png);
                return out;
            }
            break;
        }
        case kBrush: need(tool == kBrushTool, "the brush current"); break;
        case kBrushMenu: {
            const std::string shown = popup_texts();
            check_say("context menus check: the brush's menu showed " + shown);
            // The items must stand side by side in this order, while further items before or after
            // them are allowed. The same holds for the other menu searches below.
            need(shown.find("[  Larger Brush] [  Smaller Brush] [-] [  Save Variant...]") != std::string::npos,
                 "the brush's size and variant items");
            check_say("context menus check: the brush's radius went from " + std::to_string(c.radius_before) + " to " +
                      std::to_string(bdef.radius));
            // The margin of half a unit keeps a tiny change from passing: from 10, a radius of
            // 10.5 fails and 10.6 passes.
            need(bdef.radius > c.radius_before + 0.5f, "a larger brush");
            break;
        }
        case kSelection: need(tool == kRectSelectionTool, "the rectangle selection current"); break;
        case kSelectAll: need(is_selection(doc, nullptr), "a selection"); break;
        case kSave: need(channel() != nullptr && channel_value(doc) == 255, "a channel of the whole picture"); break;
        case kDeselect: {
            const std::string shown = popup_texts();
            check_say("context menus check: the selection's menu showed " + shown);
            need(shown.find("[  Deselect] [  Invert Selection]") != std::string::npos, "the selection's commands");
            need(!is_selection(doc, nullptr), "the selection gone");
            break;
        }
        case kAdjuster: need(tool == kAdjusterTool, "the layer adjuster current"); break;
        case kAdjusterMenu: {
            const std::string shown = popup_texts();
            check_say("context menus check: the layer adjuster's menu showed " + shown);
            need(shown.find("[  Upper] [  Lower] [  Canvas]") != std::string::npos, "both layers, top first, and the canvas");
            need(doc->floating_picture == c.lower, "the lower layer current");
            break;
        }
        case kShowLayers: need(section_shown(kLayersSection, layers_section_visible), "the layers list"); break;
        case kLayerRow: {
            const std::string shown = popup_texts();
            check_say("context menus check: the layer row's menu showed " + shown);
            need(shown.find("[  Layer Attributes...]") != std::string::npos, "the layer's commands");
            need(!in_document(doc, c.upper), "the upper layer deleted");
            need(in_document(doc, c.lower), "the lower layer kept");
            break;
        }
        case kShowChannels: need(section_shown(kChannelsSection, channels_section_visible), "the channels list"); break;
        case kShowScripts:
            need(number_of_script_elements() == 3, "three rows in the script list");
            break;
        case kScriptRow: {
            const std::string shown = popup_texts();
            check_say("context menus check: the script row's menu showed " + shown);
            need(shown.find("[  Cut] [  Copy]") != std::string::npos &&
                     shown.find("[  Select All] [  Deselect All]") != std::string::npos,
                 "the script list's commands");
            // Starts at zero, so a call that reports no selection fails the test. The two null
            // arguments leave out the results not wanted here.
            short n = 0;
            script_element_selection(&n, nullptr, nullptr);
            need(n == 3, "every row selected, not " + std::to_string(n));
            break;
        }
        case kSelectionAgain: need(tool == kRectSelectionTool, "the rectangle selection current"); break;
        case kSelectAllAgain: need(is_selection(doc, nullptr), "a selection"); break;
        case kCopyToLayer: {
            const std::string shown = popup_texts();
            check_say("context menus check: the selection's menu showed " + shown);
            need(shown.find("[  Copy to New Layer] [  Cut to New Layer]") != std::string::npos, "the new-layer items");
            const int now = layer_count(doc);
            check_say("context menus check: the document went from " + std::to_string(c.layers_before) + " to " +
                      std::to_string(now) + " layers");
            need(now == c.layers_before + 1, "one layer more");
            // A higher count alone would not show which layer became current, so the current one
            // must exist and differ from the layer that was copied.
            need(doc->floating_picture && doc->floating_picture != c.lower, "the new layer current");
            need(in_document(doc, c.lower), "the lower layer kept");
            break;
        }
        case kChannelRow: {
            const std::string shown = popup_texts();
            check_say("context menus check: the channel row's menu showed " + shown);
            need(shown.find("[  Invert Mask]") != std::string::npos, "the channel's commands");
            need(channel_value(doc) == 0, "the channel inverted");
            break;
        }
        default: break;
    }
    // The picture is taken whether or not the conditions held, and a failed grab does not change
    // the result.
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    return out;
}

void finish() { check_finish(*gCheck, "context menus"); }

// Ties the step names, sentences and callbacks together for the shared driver; the order of the
// members must match CheckSteps.
const CheckSteps kSteps{"context-menus", kSaid, kStepCount, run, unseen, finish};

// Given to check_begin() by the start function; each call hands control to the driver, and the
// event itself is not used.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_context_menus_check(const std::string& folder) {
    // Static, because at_wait() and the queries go on using it through gCheck after this function
    // has returned. gCheck must be set before check_begin() passes on the callback that follows
    // it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check is started, as gCheck is still null. Afterwards both the passed flag and
// the full step count are required, so a run that is still going or stopped midway does not count.
bool context_menus_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
