/*
 * Keeps a growable slot array of palette objects for every update category and broadcasts values,
 * enabling and visibility to them. Objects register by category number or name; a typed dispatcher
 * then refreshes the custom palettes' buttons, records the value as the category's last one and
 * calls the matching setter on each registered object. Lookups search the same slots by object
 * type. Radio groups work differently: they find their members by walking the palette list that
 * holds the selected member, not through the table. The table, the last values and the two hooks
 * are file-wide state without locking, and the table holds plain pointers, so an object must be
 * removed before it is destroyed.
 */
#include "palettes/classic/UpdateTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brushes/engine/BrushEngineBoundary.h"
#include "commands/legacy/NameTables.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "tools/selector/ToolSelector.h"

namespace {

struct Entry {
    // Slots allocated, empty ones included, not objects registered. It is zero or a power of two,
    // and it does not shrink when an object leaves.
    short count = 0;
    palette_obj** slots = nullptr;
};

Entry g_table[kUpdateCategoryCount];
// One raw number per category whatever dispatcher sent it, so a reader must know the kind: a short
// 5 is stored as 5, a fixed 5.0 as 327680.
long g_last[kUpdateCategoryCount];
void (*g_custom_updater)() = nullptr;
void (*g_info_receiver)(const Rect&) = nullptr;

bool in_table(short category) { return category >= 0 && category < kUpdateCategoryCount; }

// Dispatching to these two categories does not trigger the custom palettes' refresh.
constexpr short kInfoXY = 357, kAlignToPath = 396;

// Each registered object in slot order. The slots are read afresh at every step, so that an
// object registering (and the array growing) while one is called is never read through a
// pointer to the old array.
template <typename Call>
void each_object(short category, Call call) {
    // The count is also reread at every step, so an object registered during the walk is called
    // too if it lands in a later slot.
    if (!in_table(category)) return;
    for (short i = 0; i < g_table[category].count; ++i)
        if (palette_obj* o = g_table[category].slots[i]) call(o);
}

template <typename Call>
void dispatch(short category, long value, Call call) {
    // Runs before the range test, so even a category outside the table refreshes the custom
    // palettes.
    if (category != kInfoXY && category != kAlignToPath) update_custom_palettes();
    if (!in_table(category)) return;
    // Stored before the objects are called, so one that asks for the last value from inside its
    // setter already gets the new one.
    g_last[category] = value;
    each_object(category, call);
}

palette_obj* first_where(short category, bool (*wanted)(const palette_obj*)) {
    if (!in_table(category)) return nullptr;
    for (short i = 0; i < g_table[category].count; ++i)
        if (palette_obj* o = g_table[category].slots[i]; o && wanted(o)) return o;
    return nullptr;
}

void enable_categories(std::initializer_list<short> categories, bool enable, bool redraw) {
    for (short c : categories) enable_disable_objects_in_updt_cat(enable, c, redraw);
}

constexpr short kHiddenOffset = 10000;

// The member of the old member's list that the test picks, or null.
template <typename Wanted>
palette_obj* find_in_list_of(palette_obj* old, Wanted wanted) {
    // The walk starts from the old member's own owner, state and section, so the replacement comes
    // from the same list the old member is shown in.
    TPaletteObjectIterator it;
    it.Init(old->owner, old->state, old->score_card);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o && wanted(o)) return o;
    return nullptr;
}

void rect_info(Rect r, bool redraw, std::initializer_list<short> tools) {
    const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
    if (tool >= 32) return;
    bool listed = false;
    for (short t : tools) listed = listed || t == tool;
    if (!listed) return;
    // The receiver takes the rectangle first because the void dispatches below carry no value;
    // objects that redraw from the receiver's data then find the new one.
    if (g_info_receiver) g_info_receiver(r);
    for (short c : {short(357), short(358), short(359), short(360)}) update_void_dispatcher(c, redraw);
}

}  // namespace

// Forgets the registrations without touching the objects themselves. The custom updater and the
// rectangle receiver stay installed.
void init_update_table() {
    for (Entry& e : g_table) {
        std::free(e.slots);
        e = Entry{};
    }
    std::memset(g_last, 0, sizeof g_last);
}

void update_table_manager(bool add, const unsigned char* name, palette_obj* object) {
    if (!name) return;
    // The name is a Pascal string: the first byte is the length and the text follows without a
    // terminator, so the length has to be passed along.
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    update_table_manager(add, NameToCategory(text.c_str()), object);
}

void update_table_manager(bool add, short category, palette_obj* object) {
    // A number outside the table (from a name table row or a caller) registers nothing.
    if (!in_table(category) || !object) return;
    if (add)
        insert_into_update_array(category, object);
    else
        remove_from_update_array(category, object);
}

// Does not look for duplicates: an object inserted twice takes two slots, is called twice per
// dispatch and needs two removals.
void insert_into_update_array(short category, palette_obj* object) {
    if (!in_table(category) || !object) return;
    Entry& e = g_table[category];
    if (e.count == 0) {
        auto* slots = static_cast<palette_obj**>(std::calloc(1, sizeof(palette_obj*)));
        if (!slots) return;
        slots[0] = object;
        e.slots = slots;
        e.count = 1;
        return;
    }
    // Freed slots are refilled first, so calling order is not always registration order. With A,
    // B, C in slots 0 to 2, removing B and adding D puts D in slot 1, ahead of C.
    for (short i = 0; i < e.count; ++i)
        if (!e.slots[i]) {
            e.slots[i] = object;
            return;
        }
    // Doubling must still fit a short: 8192 slots grow to 16384, but 16384 would become 32768, so
    // a full array of that size takes no more objects.
    if (e.count > SHRT_MAX / 2) return;
    const short grown = short(e.count * 2);
    auto* slots = static_cast<palette_obj**>(std::realloc(e.slots, sizeof(palette_obj*) * size_t(grown)));
    // When realloc fails the old array is still valid and the entry is unchanged; the new object
    // is simply not registered.
    if (!slots) return;
    // Realloc leaves the added part uninitialised, and the walks rely on null meaning empty.
    // Growing from 2 to 4 clears slots 2 and 3, then the object goes into slot 2.
    for (short i = e.count; i < grown; ++i) slots[i] = nullptr;
    slots[e.count] = object;
    e.slots = slots;
    e.count = grown;
}

void remove_from_update_array(short category, palette_obj* object) {
    if (!in_table(category)) return;
    Entry& e = g_table[category];
    for (short i = 0; i < e.count; ++i)
        if (e.slots[i] == object) {
            // The slot is emptied rather than closed up, so the other objects keep their indexes
            // and an object may unregister while a dispatch is walking the array.
            e.slots[i] = nullptr;
            return;
        }
}

// Counts empty slots as well, so a caller looping up to this number must expect null from
// update_slot.
short update_slot_count(short category) { return in_table(category) ? g_table[category].count : 0; }

palette_obj* update_slot(short category, short slot) {
    if (!in_table(category) || slot < 0 || slot >= g_table[category].count) return nullptr;
    return g_table[category].slots[slot];
}

void update_void_dispatcher(short category, bool redraw) {
    dispatch(category, 0, [&](palette_obj* o) { o->Update(redraw); });
}
void update_bool_dispatcher(short category, bool value, bool redraw) {
    dispatch(category, value, [&](palette_obj* o) { o->SetBool(value, redraw); });
}
void update_short_dispatcher(short category, short value, bool redraw) {
    dispatch(category, value, [&](palette_obj* o) { o->SetShort(value, redraw); });
}
void update_fixed_dispatcher(short category, long value, bool redraw) {
    dispatch(category, value, [&](palette_obj* o) { o->SetFixed(value, redraw); });
}
void update_pixel_dispatcher(short category, unsigned long colour, bool redraw) {
    dispatch(category, long(colour), [&](palette_obj* o) { o->SetPixel(UInt32(colour), redraw); });
}
void update_text_dispatcher(short category, const unsigned char* text, bool redraw) {
    // Null text leaves the last value alone and reaches no object; any other text records 0, since
    // a string has no number to keep.
    if (!text) return;
    dispatch(category, 0, [&](palette_obj* o) { o->SetString(text, redraw); });
}

long last_update_value(short category) { return in_table(category) ? g_last[category] : 0; }

void update_custom_palettes() {
    // An installed updater replaces the walk below entirely.
    if (g_custom_updater) return g_custom_updater();
    // A command's enabled test may send values of its own; those do not walk again.
    static bool walking = false;
    if (walking) return;
    walking = true;
    // The menu-command buttons of the custom palettes' open, shown sections grey out with
    // their commands.
    for (long index = kFirstCustomSection; index < CScoreCardMgr::GetCount(); ++index) {
        score_card_object* section = CScoreCardMgr::GetAt(index);
        if (!section || !section->Visible() || section->closed) continue;
        // The list is circular and its head is the section's own member, so reaching that address
        // again marks the end. The link is read after the button is handled, so the button must
        // still be in the list then.
        for (TQueue* e = section->objects.next; e != &section->objects; e = e->next) {
            auto* button = static_cast<palette_obj*>(e);
            if (button->type != kTypePushButton) continue;
            unsigned char name[256];
            get_object_function(button, name);
            button->Enable(is_command_enabled(std::string(reinterpret_cast<const char*>(name + 1), name[0])), false);
        }
    }
    walking = false;
}
// Null brings the built-in walk back. An installed updater runs ahead of the walking guard, so if
// it dispatches values itself it must handle being entered again.
void set_custom_palettes_updater(void (*updater)()) { g_custom_updater = updater; }

palette_obj* get_slider_object(short category) {
    return first_where(category, [](const palette_obj* o) {
        // Objects of the slider type that carry the edit-field flag are passed over.
        return o->type == kTypeSlider && !(o->flags & kObjSliderEditField);
    });
}
palette_obj* get_qdraw_rect_object(short category) {
    return first_where(category, [](const palette_obj* o) { return o->type == kTypeQDrawRect; });
}
palette_obj* get_popup_object(short category) {
    return first_where(category, [](const palette_obj* o) { return o->type == kTypePopup; });
}
palette_obj* get_checkbox_object(short category) {
    return first_where(category, [](const palette_obj* o) { return o->type == kTypeCheckBox; });
}

// Null asks for the first object; passing each result back steps through the category. An object
// that is not registered there gives null, as does the last one.
palette_obj* get_next_obj_in_upd_cat(palette_obj* object, short category) {
    if (!in_table(category)) return nullptr;
    bool passed = object == nullptr;
    for (short i = 0; i < g_table[category].count; ++i) {
        palette_obj* o = g_table[category].slots[i];
        if (!o) continue;
        if (passed) return o;
        passed = o == object;
    }
    return nullptr;
}

namespace {

// The command name of an object of class T, when it is one.
template <typename T>
const unsigned char* command_of(const palette_obj* object) {
    // The cast is checked, so an object whose type number does not match its class yields no name
    // instead of a misread field.
    const T* o = dynamic_cast<const T*>(object);
    return o ? o->command_name : nullptr;
}

}  // namespace

// The output is a Pascal string of at most 63 characters, so the buffer needs 64 bytes. It is set
// to empty first, which is the result for a null object or a type without a command.
void get_object_function(const palette_obj* object, unsigned char* out) {
    if (!out) return;
    out[0] = 0;
    if (!object) return;
    const unsigned char* name = nullptr;
    switch (object->type) {
        case kTypeTwoStateButton: name = command_of<button_2_state_object>(object); break;
        case kTypeSlider:
            if (!(object->flags & kObjSliderEditField)) name = command_of<slider_object>(object);
            break;
        case kTypePopup: name = command_of<popup_object>(object); break;
        case kTypePushButton: name = command_of<push_btn_object>(object); break;
        case kTypeMiniButton: name = command_of<mini_btn_object>(object); break;
        case kTypeRectPicture: name = command_of<rect_picture_object>(object); break;
        case kTypeNarrowSlider: name = command_of<narrow_slider_object>(object); break;
        case kTypeCheckBox: name = command_of<check_box_object>(object); break;
        case kTypeEditText: name = command_of<edit_text_object>(object); break;
        case kTypePictureMenu: name = command_of<rect_picture_menu_object>(object); break;
        default: break;
    }
    if (!name) return;
    const UInt8 n = std::min<UInt8>(name[0], 63);
    out[0] = n;
    std::memcpy(out + 1, name + 1, n);
}

void enable_disable_palette_object(bool enable, palette_obj* object, bool redraw) {
    if (object) object->Enable(enable, redraw);
}

// Goes straight to the objects: no last value is recorded and the custom palettes are not
// refreshed.
void enable_disable_objects_in_updt_cat(bool enable, short category, bool redraw) {
    each_object(category, [&](palette_obj* o) { o->Enable(enable, redraw); });
}

// Hiding is a sideways move: an object at left 40 goes to 10040, and a second hide leaves it
// there. It stays registered, so it keeps receiving values while hidden.
void show_hide_objects_in_updt_cat(bool show, short category, bool redraw) {
    each_object(category, [&](palette_obj* o) {
        if (show) {
            if (o->bounds.left < kHiddenOffset + 1) return;
            o->translate(-kHiddenOffset, 0);
        } else {
            if (o->bounds.left > kHiddenOffset - 1) return;
            o->Update(false);  // erased from its old place at the next update
            o->translate(kHiddenOffset, 0);
        }
        o->Update(redraw);
    });
}

void enable_disable_floater_controls(bool enable, bool redraw) {
    enable_categories({3, 183, 185, 186, 193, 197, 195, 189, 279, 274}, enable, redraw);
}
void enable_disable_bristle_controls(bool enable, bool redraw) {
    enable_categories({5, 6, 8, 9}, enable, redraw);
}
void enable_disable_clone_controls(bool enable, bool redraw) {
    enable_categories({99, 98, 101, 100, 102, 242, 114}, enable, redraw);
    // Category 0 is enabled only when the clone maximum is exactly 4; a null pointer counts as not
    // four, so the objects are then disabled even if enable is true.
    const bool fourPoints = glbLumivar.clone_max && *glbLumivar.clone_max == 4;
    enable_disable_objects_in_updt_cat(enable && fourPoints, 0, redraw);
}
void enable_disable_wet_controls(bool enable, bool redraw) {
    enable_categories({90, 76, 45, 46, 28, 20, 51, 346, 347, 27, 25, 26}, enable, redraw);
}
void enable_disable_rake_controls(bool enable, bool redraw) {
    enable_categories({280, 281, 282, 283, 284}, enable, redraw);
}

// Differs from the floater version below only in its tool numbers: with tool 5 current this one
// reports and the other does nothing.
void update_selection_rect_info(Rect r, bool redraw) { rect_info(r, redraw, {4, 5, 9, 10}); }
void update_floater_rect_info(Rect r, bool redraw) { rect_info(r, redraw, {2, 13, 14}); }
void set_info_palette_rect_receiver(void (*receiver)(const Rect&)) { g_info_receiver = receiver; }

rb_member* member_of(palette_obj* object) { return dynamic_cast<rb_member*>(object); }

// Returns the value now in force, which is the group's old one when the change cannot be made. The
// selected member must exist and have an owner, since its list is where the new member is sought.
short update_rb_group(rb_group* group, short value, bool redraw) {
    if (!group || group->value == value) return value;
    palette_obj* old = group->selected;
    rb_member* oldMember = member_of(old);
    if (!old || !old->owner || !oldMember) return group->value;
    oldMember->set_member_selected(false);
    old->Update(redraw);
    palette_obj* found = nullptr;
    if (group->flags & kGroupRadioButtons) {
        const short id = short(group->base_id + value);
        found = find_in_list_of(old, [&](palette_obj* o) { return o->type == kTypeRadioButton && o->id == id; });
    } else {
        const bool stack = group->flags & kGroupStack;
        const bool scoreCard = old->owner->flags & kPaletteScoreCard;
        // A stack group's value is the member's id itself; other groups count from a base. With
        // base id 100, value 3 picks id 103 in a plain group but id 3 in a stack.
        const short id = stack ? value : short(group->base_id + value);
        // The list that holds the old member is the section's in a score-card palette; the
        // sections' own lists are walked by the iterator.
        found = find_in_list_of(old, [&](palette_obj* o) {
            if (o->id != id) return false;
            return o->type == kTypeRadioIcon || (!stack && !scoreCard && o->type == kTypeRadioIconX);
        });
    }
    rb_member* member = member_of(found);
    if (!member) return group->value;
    member->set_member_selected(true);
    found->Update(redraw);
    group->selected = found;
    // A member can also belong to a stack group, which must follow the selection. Its value
    // becomes the member's id, matching how stack values are looked up above. Because the group's
    // own selection is already set, a stack that is this same group is skipped.
    if (rb_group* stack = member->member_stack(); stack && stack->selected != found) {
        stack->selected = found;
        stack->value = found->id;
    }
    group->value = value;
    return value;
}

void enable_disable_rb_group(bool enable, rb_group* group, bool redraw) {
    // Without a selected member there is no list to walk, so the group is left as it is.
    if (!group || !group->selected) return;
    const short wanted = (group->flags & kGroupRadioButtons) ? kTypeRadioButton : kTypeRadioIcon;
    TPaletteObjectIterator it;
    it.Init(group->selected->owner, group->selected->state, group->selected->score_card);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        rb_member* m = o && o->type == wanted ? member_of(o) : nullptr;
        // Members already in the wanted state are skipped, which avoids needless redraws; the
        // group test matters because one list can hold members of several groups.
        if (!m || m->member_group() != group || m->member_disabled() == !enable) continue;
        m->set_member_disabled(!enable);
        o->Update(redraw);
    }
}
