#include "palettes/classic/ClassicPalettes.h"

#include <algorithm>

#include "platform/qd/QDDrawing.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"

namespace {

std::map<unsigned, std::unique_ptr<palette>>& palettes() {
    static std::map<unsigned, std::unique_ptr<palette>> all;
    return all;
}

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

constexpr unsigned kToolbox = 1, kToolOptions = 3;
constexpr short kToolCount = 34, kToolboxButton = 147, kToolPageCount = 28;
// Pages of the tool-options palette with a radio group, and its size.
constexpr std::pair<short, short> kPageGroups[] = {{9, 4}, {14, 5}, {20, 2}, {21, 2}};

}  // namespace

palette* CPaletteMgr::GetAt(unsigned n) {
    auto it = palettes().find(n);
    return it == palettes().end() ? nullptr : it->second.get();
}

unsigned CPaletteMgr::GetCount() { return unsigned(palettes().size()); }

palette* CPaletteMgr::Make(unsigned n) {
    auto& slot = palettes()[n];
    slot = std::make_unique<palette>();
    slot->number = n;
    return slot.get();
}

void CPaletteMgr::DisposeAll() {
    palettes().clear();
    listeners().clear();
    last_values().clear();
}

void init_tool_palettes() {
    palette* toolbox = CPaletteMgr::Make(kToolbox);
    toolbox->states[0].groups.push_back(rb_group{toolbox, 0, kToolCount, 0, 0});
    register_update_listener(kToolboxButton, [](long value, bool flag) {
        if (palette* p = CPaletteMgr::GetAt(kToolbox))
            if (!p->states[0].groups.empty()) update_rb_group(&p->states[0].groups[0], short(value), flag);
    });
    palette* options = CPaletteMgr::Make(kToolOptions);
    for (short page = 0; page < kToolPageCount; ++page) options->states[page];
    for (auto [page, count] : kPageGroups)
        options->states[page].groups.push_back(rb_group{options, 0, count, 0, 0});
}

void change_palette_state(palette* p, short page, bool toFront) {
    if (!p) return;
    p->state = page;
    p->states[page];
    if (toFront) p->in_front = true;
}

void update_rb_group(rb_group* group, short n, bool) {
    if (!group || group->selected == n || n < group->first_index ||
        n >= group->first_index + group->count)
        return;
    group->selected = n;
    group->picture = n;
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
    s.get_palette = CPaletteMgr::GetAt;
    s.change_palette_state = change_palette_state;
    s.select_page_button = [](palette* p, short n) {
        if (p && !p->current().groups.empty()) update_rb_group(&p->current().groups[0], n, true);
    };
    s.update_short_dispatcher = update_short_dispatcher;
    s.rb_group_count = [](rb_group* g) { return g->count; };
    s.rb_group_first = [](rb_group* g) { return g->first_index; };
    s.update_rb_group = update_rb_group;
    s.create_popup_window = create_popup_window;
    s.popup_draw_button = [](WindowRef window, rb_group* group, short i, bool highlighted) {
        if (!window || !group || i < 0 || i >= group->count) return;
        Rect r;
        const Rect& b = group->button_rect;
        popup_get_button_rect(i, short(b.right - b.left), short(b.bottom - b.top), r);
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
