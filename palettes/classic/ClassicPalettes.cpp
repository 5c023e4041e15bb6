#include "palettes/classic/ClassicPalettes.h"

#include "palettes/classic/CompiledInterface.h"

#include <algorithm>

#include "platform/qd/QDDrawing.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"

namespace {

std::map<short, std::vector<UpdateListener>>& listeners() {
    static std::map<short, std::vector<UpdateListener>> all;
    return all;
}

std::map<short, long>& last_values() {
    static std::map<short, long> all;
    return all;
}

std::map<short, std::vector<palette_obj*>>& update_table() {
    static std::map<short, std::vector<palette_obj*>> all;
    return all;
}

// Each object of the category in turn; a copy, since a setter may add or remove objects.
template <typename Set>
void set_on_objects(short category, Set set) {
    const std::vector<palette_obj*> objects = update_table_objects(category);
    for (palette_obj* object : objects) set(object);
}

void dispatch(short category, long value, bool flag) {
    last_values()[category] = value;
    // A copy: a listener may register others.
    const std::vector<UpdateListener> called = listeners()[category];
    for (const UpdateListener& l : called) l(value, flag);
}

constexpr short kToolbox = 1, kToolboxButton = 147;
// The size of a toolbox button, until the radio icons give theirs.
constexpr short kToolboxButtonSize = 24;

}  // namespace

rb_group* first_shown_group(palette* p) {
    if (!p) return nullptr;
    queue* head = p->current_state ? &p->current_state->radio_groups : &p->radio_groups;
    return emptyqueue(head) ? nullptr : group_of(head->next);
}

void install_tool_palette_listeners() {
    register_update_listener(kToolboxButton, [](long value, bool flag) {
        update_rb_group(first_shown_group(CPaletteMgr::GetAt(kToolbox)), short(value), flag);
    });
}

void dispose_classic_palettes() {
    dispose_all_palettes();
    listeners().clear();
    last_values().clear();
}

void change_palette_state(palette* p, short page, bool toFront) {
    if (!p) return;
    palette_state* shown = nullptr;
    for (queue* q = p->states.next; page != 0 && q != &p->states; q = q->next)
        if (state_of(q)->number == page) shown = state_of(q);
    p->current_state = shown;
    p->current_state_number = shown ? page : 0;
    const short width = shown ? shown->width : p->width;
    const short height = shown ? shown->height : p->height;
    if (p->window) {
        SizeWindow(p->window, width, height, false);
        Rect all{0, 0, height, width};
        InvalWindowRect(p->window, &all);
        if (toFront && IsWindowVisible(p->window)) SelectWindow(p->window);
    }
}

void update_rb_group(rb_group* group, short n, bool) {
    if (!group || group->value == n || n < group->base_id || n >= group->base_id + group->member_count)
        return;
    group->value = n;
}

void register_update_listener(short category, UpdateListener listener) {
    listeners()[category].push_back(std::move(listener));
}

void update_table_manager(bool add, short category, palette_obj* object) {
    if (!object) return;
    std::vector<palette_obj*>& list = update_table()[category];
    const auto it = std::find(list.begin(), list.end(), object);
    if (add && it == list.end()) list.push_back(object);
    if (!add && it != list.end()) list.erase(it);
}

const std::vector<palette_obj*>& update_table_objects(short category) {
    return update_table()[category];
}

void enable_disable_objects_in_updt_cat(bool enable, short category, bool now) {
    set_on_objects(category, [&](palette_obj* o) { o->Enable(enable, now); });
}

void update_short_dispatcher(short category, short value, bool flag) {
    dispatch(category, value, flag);
    set_on_objects(category, [&](palette_obj* o) { o->SetShort(value, flag); });
}
void update_bool_dispatcher(short category, bool value, bool flag) {
    dispatch(category, value, flag);
    set_on_objects(category, [&](palette_obj* o) { o->SetBool(value, flag); });
}
void update_fixed_dispatcher(short category, long value, bool flag) {
    dispatch(category, value, flag);
    set_on_objects(category, [&](palette_obj* o) { o->SetFixed(value, flag); });
}
void update_string_dispatcher(short category, const unsigned char* value, bool flag) {
    if (!value) return;
    set_on_objects(category, [&](palette_obj* o) { o->SetString(value, flag); });
}
void update_void_dispatcher(short category, bool flag) { dispatch(category, 0, flag); }

long last_update_value(short category) {
    auto it = last_values().find(category);
    return it == last_values().end() ? 0 : it->second;
}

void fill_palette_tool_selection_services(ToolSelectionServices& s) {
    s.get_palette = [](unsigned n) { return CPaletteMgr::GetAt(long(n)); };
    s.change_palette_state = change_palette_state;
    s.select_page_button = [](palette* p, short n) { update_rb_group(first_shown_group(p), n, true); };
    s.update_short_dispatcher = update_short_dispatcher;
    s.rb_group_count = [](rb_group* g) { return g->member_count; };
    s.rb_group_first = [](rb_group* g) { return g->base_id; };
    s.update_rb_group = update_rb_group;
    s.create_popup_window = create_popup_window;
    s.popup_draw_button = [](WindowRef window, rb_group* group, short i, bool highlighted) {
        if (!window || !group || i < 0 || i >= group->member_count) return;
        Rect r;
        popup_get_button_rect(i, kToolboxButtonSize, kToolboxButtonSize, r);
        SavePortHelper port(window);
        PenNormal();
        if (highlighted) {
            PaintRect(&r);
        } else {
            EraseRect(&r);
            FrameRect(&r);
        }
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
