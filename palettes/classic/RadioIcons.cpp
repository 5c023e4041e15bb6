/*
 * Loads, builds, draws, tracks and packs picture buttons that work in radio groups and, where
 * several share one place, in stacks. A built icon's value is its offset from the group's base id,
 * while a stack's value is the id of the member on show, which draw, hit and FindObject compare
 * with their own id. A click runs through hit, which tracks the mouse and then either changes the
 * group and runs its command, runs the double-click procedure or opens the stack's pop-up. The
 * time and place of the last release are shared by all icons, so that hit can recognise a second
 * click.
 */
#include "palettes/classic/RadioIcons.h"

#include <cstdlib>
#include <cstring>

#include "commands/menus/MenuState.h"
#include "commands/update/MenuCategories.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelection.h"

UInt32 last_rb_mouse_up_time = 0;
Point last_rb_mouse_up_loc{0, 0};

namespace {

// Separate bits of state_byte, so an icon can be both at once (0x81). hit refuses a click while
// any bit is set.
constexpr UInt8 kIconDisabled = 1, kIconHidden = 0x80;

// The procedure the group's double-click name gives through the control dispatchers (the
// toolbox's tool procedure for "Tool", as start-up installs it).
icon_dblclick_proc table_resolver(const rb_group* group) { return rb_dblclick_proc_dispatcher(group); }
// Never null: the setter puts table_resolver back for a null argument, so icon_double_click_proc
// calls it without a test.
icon_dblclick_resolver g_resolver = table_resolver;

// Takes only the size from r; the fill rectangle starts at 0, 0 because it is in the picture's own
// coordinates.
pic_handle blank_pic(const Rect& r) {
    pic_handle pic = make_new_pic(short(r.bottom - r.top), short(r.right - r.left));
    const Rect all{0, 0, short(r.bottom - r.top), short(r.right - r.left)};
    if (pic) fill_pic_rect(pic, &all, 0x00FFFFFF);
    return pic;
}

void redraw_bounds(palette_obj* o) {
    if (o->owner) draw_palette(o->owner, &o->bounds, 0);
}

}  // namespace

void set_icon_double_click_resolver(icon_dblclick_resolver resolver) {
    g_resolver = resolver ? resolver : table_resolver;
}
icon_dblclick_proc icon_double_click_proc(const rb_group* group) { return g_resolver(group); }

rect_rb_icon_object::rect_rb_icon_object(const char*& cursor, palette* p, queue* groups)
    : palette_obj(cursor) {
    // The base constructor has already moved cursor past the common header, so t marks the start
    // of this class's 140 bytes. Offsets from t must match those in packdeep.
    const char* t = cursor;
    picture_id = packed_get16(t);
    selected = UInt8(t[3]);
    state_byte = UInt8(t[4]);
    pressed = UInt8(t[5]);
    value = packed_get16(t + 6);
    carried = packed_get16(t + 8);
    read_name_field(carried_name, t + 12);
    read_name_field(update_name, t + 76);
    cursor += 140;
    owner = p;
    picture = take_pic_resource(picture_id);
    // The groups form a ring closed by the head itself, so the walk starts after the head and ends
    // on meeting it again. A null list or a null link ends it too.
    for (queue* q = groups ? groups->next : nullptr; q && q != groups; q = q->next) {
        rb_group* g = group_of(q);
        // A group owns a run of consecutive ids: with base_id 100 and member_count 3 it holds 100
        // to 102.
        if (id < g->base_id || id >= g->base_id + g->member_count) continue;
        if (g->flags & kGroupStack) {
            stack = g;
            // The first member is shown first.
            if (id == g->base_id) g->selected = this, g->value = id;
            // Goes on looking, since the same icon can also belong to an ordinary group elsewhere
            // in the list.
            continue;
        }
        group = g;
        if (selected) g->selected = this;
        // Only the first member registers, so a group has one entry in the update table however
        // many icons it has. registered remembers this for the destructor.
        if (id == g->base_id) {
            update_table_manager(true, update_name, this);
            registered = true;
        }
    }
    if (group) {
        flags |= kObjRegistered;
        home = Point{bounds.top, bounds.left};
    }
}

rect_rb_icon_object::rect_rb_icon_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                         const Rect* r, const unsigned char* name, bool blank, rb_group* g)
    : palette_obj(id, type ? type : kTypeRadioIcon, f, p, s, r, name), group(g) {
    if (blank && r) picture = blank_pic(*r);
    if (!g) return;
    // A base_id of -1 marks a group without members; the first icon to join gives it its own id.
    // If the first is 40, icon 42 gets the value 2.
    if (g->base_id == -1) g->base_id = id;
    ++g->member_count;
    value = short(id - g->base_id);
}

rect_rb_icon_object::rect_rb_icon_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                         pic_handle pic, short pictureId, UInt8 stateByte, rb_group* g,
                                         Point where, const unsigned char* name)
    : palette_obj(id, type ? type : kTypeRadioIcon, f, p, s, nullptr, name), picture(pic),
      picture_id(pictureId), state_byte(stateByte), group(g) {
    get_rect_from_pic(pic, &rect);
    OffsetRect(&rect, short(where.h - rect.left), short(where.v - rect.top));
    bounds = rect;
    // Either of the two flag bits is enough to widen bounds by 2 pixels on each side. bounds is
    // what is redrawn and tracked, while rect stays the size of the picture.
    if (f & 0x40040000) InsetRect(&bounds, -2, -2);
    if (f & 0x1000000) {
        const short centre = short((rect.left + rect.right) / 2);
        // Adds room for a 2 by 2 pixel spot below the middle. With left 20, right 52 and bottom
        // 40, the centre is 36, the spot runs from 35 to 37 across and 44 to 46 down, and bounds
        // reaches down to 46.
        const Rect mark{short(rect.bottom + 4), short(centre - 1), short(rect.bottom + 6), short(centre + 1)};
        UnionRect(&bounds, &mark, &bounds);
    }
    // The group is only read here, so its base_id must be set before the icon is made.
    value = g ? short(id - g->base_id) : short(0);
}

// registered is not copied and stays false, so destroying the copy does not take the original's
// entry out of the update table.
rect_rb_icon_object::rect_rb_icon_object(const rect_rb_icon_object* other)
    : palette_obj(other), picture(other->picture), picture_id(other->picture_id),
      selected(other->selected), state_byte(other->state_byte), pressed(other->pressed),
      value(other->value), group(other->group), stack(other->stack), carried(other->carried) {
    std::memcpy(carried_name, other->carried_name, sizeof carried_name);
    std::memcpy(update_name, other->update_name, sizeof update_name);
}

rect_rb_icon_object::~rect_rb_icon_object() {
    if (registered) update_table_manager(false, update_name, this);
    // The group and the stack hold plain pointers to their current icon and can outlive it, so
    // both are cleared when they point here.
    if (group && group->selected == this) group->selected = nullptr;
    if (stack && stack->selected == this) stack->selected = nullptr;
}

bool rect_rb_icon_object::shown() const {
    return !(state_byte & kIconHidden) && (!stack || stack->value == id);
}

void rect_rb_icon_object::draw_face(const Rect& r, const Rect* area, bool down) const {
    // The disabled state changes only the bevel; the picture is blitted over it the same way in
    // either state, which is why the bevel must be drawn first.
    const ThemeButtonDrawInfo info{(state_byte & kIconDisabled) ? kThemeStateInactive : kThemeStateActive,
                                   ThemeButtonValue(down ? 1 : 0), 0};
    DrawThemeButton(&r, kThemeSmallBevelButton, &info);
    if (picture) AlphaBlit(picture, r, area, false);
}

bool rect_rb_icon_object::draw(char**, Rect* area, short pass) {
    Rect common;
    if (pass != kDrawWindow || !area || !SectRect(&bounds, area, &common) || !shown()) return false;
    // The picture must be loaded before anything is painted, so that a failed load leaves no bare
    // bevel behind.
    if (picture && !load_palette_pic(owner, picture)) return false;
    draw_face(rect, area, pressed || selected);
    if (stack) {
        // A small mark says that alternatives share the place.
        const RGBColor mark{0x2222, 0x2222, 0x2222};
        RGBForeColor(&mark);
        // Draws a tiny downward triangle in the corner: with right 100 and bottom 50 it goes from
        // 96, 46 to 98, 46, then to 97, 47 and back.
        MoveTo(short(rect.right - 4), short(rect.bottom - 4));
        LineTo(short(rect.right - 2), short(rect.bottom - 4));
        LineTo(short(rect.right - 3), short(rect.bottom - 3));
        LineTo(short(rect.right - 4), short(rect.bottom - 4));
        const RGBColor black{0, 0, 0};
        // The foreground colour belongs to the port and outlasts this call, so black is put back
        // for whatever draws next.
        RGBForeColor(&black);
    }
    return true;
}

bool rect_rb_icon_object::hit(EventRecord* event) {
    // Even a click the icon refuses ends the typing in a field.
    deactivate_obj_with_focus();
    if (state_byte != 0 || tearing_off_menu || customizing_keys || (stack && stack->value != id) || !group ||
        group->update_category != -1)
        return false;
    const Point at = event ? event->where : Point{0, 0};
    const UInt32 when = event ? event->when : TickCount();
    // Decided at the press, from the time and distance since the last release. The unsigned
    // subtraction holds when the tick count wraps: a release at 0xFFFFFFFB and a press at 5 are 10
    // ticks apart, within the limit of 15. The place may differ by at most 2 pixels each way.
    const bool twice = when - last_rb_mouse_up_time <= kIconDoubleClickTicks &&
                       std::abs(at.h - last_rb_mouse_up_loc.h) < 3 && std::abs(at.v - last_rb_mouse_up_loc.v) < 3;
    GrafPtr port = owner && owner->window ? GetWindowPort(owner->window) : nullptr;
    if (port) SetPortWindowPort(owner->window);
    pressed = 1;
    redraw_bounds(this);
    UInt32 since = TickCount();
    bool inside = true, first = true;
    Point where = at;
    // With a stack, one tick a look, so that the hold is timed on the tick clock while the button
    // stays down; else each change of the mouse.
    const double look = stack ? 1.0 / 60.0 : kEventDurationForever;
    for (;;) {
        MouseTrackingResult result = 0;
        UInt32 modifiers = 0;
        TrackMouseLocationWithOptions(port, 0, look, &where, &modifiers, &result);
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) {
            // If the release is the first thing reported, inside stays true, so a very quick click
            // counts without a test of its point.
            if (!first) inside = PtInRect(where, &bounds);
            break;
        }
        first = false;
        // Stands before the timeout test below, because a mouse held still reports nothing but
        // timeouts. On this way out the last release is not recorded, so the pop-up cannot become
        // the first half of a double click.
        if (stack && TickCount() - since > GetDblTime()) {
            popup_tool_change(this, stack);
            pressed = 0;
            redraw_bounds(this);
            return true;
        }
        if (result == kMouseTrackingTimedOut) continue;
        const bool now = PtInRect(where, &bounds);
        // Redraws only when the mouse crosses the edge of bounds, not on each move.
        if (now == inside) continue;
        inside = now;
        pressed = UInt8(now);
        redraw_bounds(this);
        // Coming back over the icon starts the hold anew, so time spent before leaving does not
        // count towards the pop-up.
        if (now) since = TickCount();
    }
    // Recorded for a release outside the icon as well; the distance test in the next hit sorts out
    // those that do not fit.
    last_rb_mouse_up_loc = where;
    // On the events' own tick count, which the press's time is read on.
    last_rb_mouse_up_time = UInt32(EventTimeToTicks(GetCurrentEventTime()));
    // The second click runs the procedure in place of the selection and the command, which the
    // first click has normally run already. Without a procedure it does nothing more.
    if (inside && twice) {
        if (icon_dblclick_proc proc = icon_double_click_proc(group)) proc(value);
    } else if (inside) {
        // The group is updated before its command is run, so the command starts after the change
        // of selection.
        update_rb_group(group, value, true);
        run_button_command(group->command_name, this, event);
    }
    // Cleared only now, so the icon stays down while the command runs. If it is selected it still
    // looks down afterwards, since draw takes either flag.
    pressed = 0;
    redraw_bounds(this);
    return true;
}

void rect_rb_icon_object::packdeep(char*& cursor, short mode) {
    const bool sw = mode == 1 || mode == 2;
    char* t = cursor;
    // Clears the bytes that no field fills, such as the one at offset 2, so that equal icons pack
    // to equal records.
    std::memset(t, 0, 140);
    packed_put16(t, pack_pic(picture, picture_id, name), sw);
    t[3] = char(selected), t[4] = char(state_byte), t[5] = char(pressed);
    packed_put16(t + 6, value, sw);
    packed_put16(t + 8, carried, sw);
    // Fills a slot that the reading constructor passes over.
    packed_put16(t + 10, -1, sw);
    write_name_field(t + 12, carried_name);
    write_name_field(t + 76, update_name);
    // The step must equal packsizedeep and the step in the reading constructor, or whatever
    // follows in the stream is read from the wrong place.
    cursor += 140;
}

void rect_rb_icon_object::translatedeep(short dh, short dv) {
    home.v = short(home.v + dv);
    home.h = short(home.h + dh);
}

palette_obj* rect_rb_icon_object::FindObject(const Point& p) {
    // Members of a stack lie on top of each other, so those not on show must not be found, or they
    // would take the click meant for the current one.
    if (stack && stack->value != id) return nullptr;
    return palette_obj::FindObject(p);
}

void rect_rb_icon_object::AddRemoveUpdateTable(bool add) {
    update_table_manager(add, update_name, this);
    registered = add;
}

void rect_rb_icon_object::Enable(bool enable, bool redraw) {
    if (state_byte == UInt8(!enable)) return;
    // A grouped icon hands the request to its whole group; only an icon without a group changes
    // its own byte and updates itself.
    if (group) return enable_disable_rb_group(enable, group, redraw);
    state_byte = enable ? 0 : 1;
    Update(redraw);
}

void rect_rb_icon_object::SetShort(short v, bool redraw) {
    update_rb_group(group, v, redraw);
    // A stack goes by ids where a group goes by offsets: with ids that start at 1, the icon of
    // value 4 has id 5.
    update_rb_group(stack, short(v + 1), redraw);
}

bool rect_rb_icon_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "update") return set_name_field(update_name, v), true;
    if (f == "carried") return set_name_field(carried_name, v), true;
    return false;
}
bool rect_rb_icon_object::set_picture_id(short slot, short id) {
    if (slot != 0) return false;
    // Changes the number only; the picture already held stays as it is.
    picture_id = id;
    return true;
}
bool rect_rb_icon_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f == "on") return selected = v, true;
    // Touches its own bit alone: clearing "disabled" in 0x81 leaves 0x80, still hidden.
    if (f == "disabled") return state_byte = UInt8((state_byte & ~kIconDisabled) | (v ? kIconDisabled : 0)), true;
    if (f == "hidden") return state_byte = UInt8((state_byte & ~kIconHidden) | (v ? kIconHidden : 0)), true;
    if (f == "value") return value = v, true;
    return false;
}

// --- The variant with a second picture ----------------------------------------------------

rect_rb_icon_X_object::rect_rb_icon_X_object(const char*& cursor, palette* p, queue* groups)
    : rect_rb_icon_object(cursor, p, groups) {
    // The base constructor has moved cursor over its 140 bytes, so the second id is the next two,
    // which makes 142 in all.
    second_picture_id = packed_get16(cursor);
    cursor += 2;
    second_picture = take_pic_resource(second_picture_id);
}

rect_rb_icon_X_object::rect_rb_icon_X_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                             const Rect* r, const unsigned char* name, bool blank, rb_group* g)
    : rect_rb_icon_object(id, type ? type : kTypeRadioIconX, f, p, s, r, name, blank, g) {
    if (blank && r) second_picture = blank_pic(*r);
}

rect_rb_icon_X_object::rect_rb_icon_X_object(const rect_rb_icon_X_object* other)
    : rect_rb_icon_object(other), second_picture(other->second_picture),
      second_picture_id(other->second_picture_id) {}

rect_rb_icon_X_object::~rect_rb_icon_X_object() { dispose_res_handle(second_picture); }

void rect_rb_icon_X_object::packdeep(char*& cursor, short mode) {
    rect_rb_icon_object::packdeep(cursor, mode);
    packed_put16(cursor, pack_pic(second_picture, second_picture_id, name), mode == 1 || mode == 2);
    cursor += 2;
}

bool rect_rb_icon_X_object::set_picture_id(short slot, short id) {
    // Slot 1 is the second picture; other slots go to the base class, which takes 0 and refuses
    // the rest.
    if (slot == 1) return second_picture_id = id, true;
    return rect_rb_icon_object::set_picture_id(slot, id);
}

// --- The toolbox pop-up ------------------------------------------------------------------

bool radio_icon_place(rect_rb_icon_object* icon, Rect* rect, WindowRef* window, short* value, short* id) {
    // A null icon returns false and leaves the outputs untouched. Each output may be null when the
    // caller does not need it.
    if (!icon) return false;
    if (rect) *rect = icon->rect;
    if (window) *window = icon->owner ? icon->owner->window : nullptr;
    if (value) *value = icon->value;
    if (id) *id = icon->id;
    return true;
}

rect_rb_icon_object* stack_member(palette* p, rb_group* stack, short index) {
    // The stack needs a selected member, because the search below takes its owner, state and score
    // card from it. With base_id 200, index 2 looks for id 202; the stack is compared too, so an
    // icon elsewhere with the same id is passed over.
    if (!p || !stack || !stack->selected) return nullptr;
    const short id = short(stack->base_id + index);
    TPaletteObjectIterator it;
    it.Init(stack->selected->owner, stack->selected->state, stack->selected->score_card);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o); icon && icon->id == id && icon->stack == stack)
            return icon;
    return nullptr;
}
