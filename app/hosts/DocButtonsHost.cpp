/*
 * Fills tables of callbacks and hands them to the document window's buttons, its tool tips and the
 * navigator, so that those parts reach menus, settings, colour management and commands through
 * function pointers. The helpers in the unnamed namespace adapt the callbacks whose work needs
 * more than one call. A button press comes in through a table entry, acts on the document passed
 * to it or on the current window, and often ends in menu_update so that the menus follow the new
 * state.
 */
#include "app/hosts/DocButtonsHost.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/GridHost.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/workspace/PreferenceRecords.h"
#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "window/document/DocumentCreation.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/panels/PathModePopup.h"
#include "platform/cf/CFString.h"
#include "platform/core/PascalStrings.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditCommands.h"
#include "window/frame/DocButtons.h"
#include "window/frame/DocWindow.h"
#include "window/frame/Navigator.h"
#include "window/picture/NativePicture.h"

namespace {

constexpr short kToolTipStrings = 401;
constexpr short kLayerAdjusterTool = 2;

// The number becomes part of the file name, so 12 loads doc-button-12.png from the install folder.
// The loaded picture is freed on return, which is why the caller gets a clone; a picture that is
// missing or not valid gives null.
CGImageRef button_picture(SInt32 number) {
    const std::string path = ContentsManager::GetInstance().GetInstallFolder() +
                             "/Interface/Images/window/doc-button-" + std::to_string(number) + ".png";
    std::unique_ptr<NativePicture> p(NativePicture::Load(TKVStringUTF8(path), 0, true));
    return p && p->Valid() ? p->NativeClone() : nullptr;
}

// Indexes count from 1, and zero or less gives an empty text, which the tip callback below takes
// as nothing to show. The string list fills a Pascal string, whose first byte is its length, so
// the text is built from that count and not from a terminator.
std::wstring tool_tip_text(int index) {
    if (index <= 0) return {};
    Str255 text;
    text[0] = 0;
    GetIndString(text, kToolTipStrings, SInt16(index));
    return std::wstring(TKVStringUTF8(std::string(reinterpret_cast<const char*>(text + 1), text[0])));
}

// Returns the chosen item's number, counted from 1, or 0 when the menu cannot be loaded or nothing
// is picked.
short pop_up_menu(short id, Point global, short checked, short under, const std::string& title) {
    MenuRef menu = GetMenu(id);
    if (!menu) return 0;
    const UInt16 n = CountMenuItems(menu);
    // Every item is set, not just the checked one, so at most one mark shows; a checked value of 0
    // matches no item and clears them all.
    for (UInt16 i = 1; i <= n; ++i) CheckMenuItem(menu, i, i == UInt16(checked));
    if (!title.empty()) {
        Str255 p;
        // A Pascal string's length must fit in one byte: a title of 300 bytes is cut to 255. An
        // empty title leaves the first item's own text.
        const size_t len = std::min<size_t>(title.size(), 255);
        p[0] = UInt8(len);
        std::memcpy(p + 1, title.data(), len);
        SetMenuItemText(menu, 1, p);
    }
    SetMenuFont(menu, 1, 10);
    // The pop-up call takes the vertical coordinate before the horizontal one. The item placed
    // under the pointer is at least 1, so 0 opens the menu at its first item.
    const long pick = PopUpMenuSelect(menu, global.v, global.h, std::max<short>(1, under));
    // Each press gets the menu afresh; the one shown goes with the press.
    DisposeMenu(menu);
    // The high word holds the menu's id and is zero when nothing was chosen; the low word holds
    // the item.
    return (pick >> 16) ? short(pick & 0xFFFF) : 0;
}

bool color_managed(canvas* doc) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    return cm && cm->enabled();
}

// The setting is flipped before the operation runs, because the handler rebuilds the document's
// transform and refreshes its button from the new value. A document without colour management data
// is left alone.
void switch_color_management(canvas* doc, bool markChanged) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return;
    cm->enabled(!cm->enabled());
    if (markChanged) doc->changed = true;
    call_operation("canvas::OnColorManagementChanged", doc);
    menu_update();
}

// 0 means the selection draw mode is off, 1 that it is on, and 2 that it is on with the inside
// flag set; the inside flag alone still gives 0.
short selection_mode(canvas* doc) {
    if (!doc || !doc->selection_flags[kSelDrawModeOn]) return 0;
    return doc->selection_flags[kSelDrawModeInside] ? 2 : 1;
}

void toggle_screen_mode() {
    LmvrDocWindow* w = LmvrDocWindow::GetCurrent();
    if (!w) return;
    if (w->IsFullScreen())
        w->window_out_of_full_screen();
    else
        w->window_into_full_screen();
    menu_update();
}

}  // namespace

void install_doc_buttons_host() {
    LmvrView::SetToolTipSource(tool_tip_text);
    // The window's tool-tip timer shows the tip of the button under the pointer.
    DocWindowServices w = doc_window_services();
    w.show_tooltip = [](LmvrDocWindow* window, Point local) {
        // A tip already showing blocks another one, which keeps a single global tip at a time.
        if (!window || !get_tool_tips_on() || get_global_tool_tip()) return;
        const std::wstring text = window->ToolTipTextAt(local);
        if (text.empty()) return;
        if (LmvrEditArea* area = window->GetEditArea())
            if (auto* tool = Vexlo::Lumivar::Tools::CToolSelector::GetCurrentTool()) tool->EraseGhost(area, false);
        if (WindowRef tip = create_tool_tip(TKVStringUTF8(text), local, window->GetWindowRef()))
            set_global_tool_tip(tip);
    };
    w.layer_dropped = [](canvas*) {
        if (selection_services().set_tool) selection_services().set_tool(kLayerAdjusterTool);
        mask_list_reset();
        redo_flo_list();
        menu_update();
    };
    install_doc_window_services(&w);
    DocButtonServices b{};
    b.picture = button_picture;
    b.tool_tips_on = get_tool_tips_on;
    b.set_tool_tips_on = set_tool_tips_on;
    b.pop_up_menu = pop_up_menu;
    b.toggle_tracing_paper = [] { toggle_tracing_paper(false); };
    b.can_use_tracing_paper = [](canvas* doc) { return query_operation("can_use_tracing_paper", false) && doc; };
    b.tracing_paper_refresh = [](canvas*) {
        inval_all_buffers();
        call_operation("update_frames_for_tracing_paper");
    };
    b.tracing_paper_opacity = [] { return prefs.tracing_opacity; };
    b.set_tracing_paper_opacity = [](float opacity) {
        call_operation("set_tracing_paper_opacity", opacity);
        if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) area->Invalidate();
    };
    b.toggle_grid = toggle_grid;
    b.toggle_impasto = toggle_impasto;
    b.impasto_shown = [](canvas* doc) { return doc && doc->impasto_map && doc->impasto_on; };
    b.color_managed = color_managed;
    // The tip of a managed document's button names the profile it is shown in.
    b.color_profile_name = [](canvas* doc) {
        CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
        return cm ? std::string(TKVStringUTF8(cm->getCurrentProfile().getName()).StrGet()) : std::string();
    };
    b.switch_color_management = switch_color_management;
    // Item numbers other than these three do nothing.
    b.color_management_item = [](short item) {
        if (item == 3) showColorManagementSettingsDialog();
        if (item == 4) execute_command("MenuCanvas|CM_AssignProfile", CMDParams(0, 0, true));
        if (item == 5) execute_command("MenuCanvas|CM_ConvertProfile", CMDParams(0, 0, true));
    };
    b.selection_mode = selection_mode;
    b.selection_mode_popup = [](Point) { popup_frisket_change(); };
    b.open_navigator = image_navigator;
    install_doc_button_services(&b);

    NavigatorServices n{};
    n.create_popup_window = create_popup_window;
    n.set_modal_menus = modal_menu_state;
    n.modal_event = GetModalEvent;
    n.stop_alert = [](short id) { stop_alert(id); };
    n.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    install_navigator_services(&n);

    install_operation("toggle_screen_mode", toggle_screen_mode);
    install_operation("full_screen_mode", +[] {
        LmvrDocWindow* window = LmvrDocWindow::GetCurrent();
        return window && window->IsFullScreen();
    });
}
