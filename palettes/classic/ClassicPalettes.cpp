/*
 * Joins the classic palettes to the tool selection and the view zoom, which reach them through
 * tables of function pointers filled here. The tool services look up palettes and radio groups and
 * draw the pop-up of stacked tools with the toolbox's own icons; the zoom services pass values on
 * through the update dispatchers. Shutting down frees the palettes first, then their menus, and
 * empties the update table last.
 */
#include "palettes/classic/ClassicPalettes.h"

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/RadioIcons.h"

#include <algorithm>

#include "platform/qd/QDDrawing.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"

namespace {

constexpr short kToolbox = 1;

}  // namespace

rb_group* first_shown_group(palette* p) {
    if (!p) return nullptr;
    queue* head = p->current_state ? &p->current_state->radio_groups : &p->radio_groups;
    return emptyqueue(head) ? nullptr : group_of(head->next);
}

void dispose_classic_palettes() {
    dispose_all_palettes();
    release_palette_menus();
    init_update_table();
}

void fill_palette_tool_selection_services(ToolSelectionServices& s) {
    s.get_palette = [](unsigned n) { return CPaletteMgr::GetAt(long(n)); };
    s.change_palette_state = change_palette_state;
    s.select_page_button = [](palette* p, short n) { update_rb_group(first_shown_group(p), n, true); };
    s.update_short_dispatcher = update_short_dispatcher;
    s.rb_group_count = [](rb_group* g) { return g->member_count; };
    s.rb_group_first = [](rb_group* g) { return g->base_id; };
    s.update_rb_group = [](rb_group* g, short n, bool redraw) { update_rb_group(g, n, redraw); };
    s.create_popup_window = create_popup_window;
    s.radio_icon_place = radio_icon_place;
    // The pop-up's buttons are the stack's own icons, pressed while the mouse is on them.
    s.popup_draw_button = [](WindowRef window, rb_group* group, short i, bool highlighted) {
        // The group's icon is looked up at each call, so nothing is drawn once the toolbox or that
        // member is gone.
        rect_rb_icon_object* icon = stack_member(CPaletteMgr::GetAt(kToolbox), group, i);
        if (!window || !icon) return;
        Rect r;
        // The button's place follows from its index and the icon's own width and height.
        popup_get_button_rect(i, short(icon->rect.right - icon->rect.left),
                              short(icon->rect.bottom - icon->rect.top), r);
        SavePortHelper port(window);
        // A picture's data is left unloaded until drawn, and the pop-up may show an icon the
        // toolbox has not drawn yet, so it is loaded here first.
        if (icon->picture) load_palette_pic(icon->owner, icon->picture);
        icon->draw_face(r, &r, highlighted);
    };
}

WindowRef create_popup_window(Rect* globalBounds) {
    WindowRef w = nullptr;
    if (!globalBounds || CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, globalBounds, &w) != noErr)
        return nullptr;
    ShowWindow(w);
    return w;
}

void fill_palette_zoom_services(ZoomServices& s) {
    s.update_void = [](short category) { update_void_dispatcher(category, false); };
    s.update_short = [](short category, short value) { update_short_dispatcher(category, value, false); };
    s.update_fixed = [](short category, Fixed value, bool flag) { update_fixed_dispatcher(category, value, flag); };
}
