/*
 * Implements the palette objects that show pictures, run drawing procedures, paint flat colours or
 * host a helper. Each can be read from a packed record by a constructor that moves the shared
 * cursor on by a fixed size, and packdeep writes the same layout back. Drawing comes in passes,
 * and a class ignores those it has no part in. Procedures are looked up by name through the
 * dispatchers at the moment of use, so a changed name counts from the next draw or click. Classes
 * that register for updates do so when read from a record, and kObjRegistered tells their
 * destructors whether there is an entry to take out.
 */
#include "palettes/classic/PictureObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/update/MenuUpdateTable.h"
#include "commands/legacy/NameTables.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteResize.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

// Time and place of the last click on a program-drawn rectangle, shared by all of them, so the two
// halves of a double click need not fall on the same object. The values come from the event that
// hit gets.
UInt32 last_rect_prog_mouse_up_time = 0;
Point last_rect_prog_mouse_up_loc{0, 0};

namespace {

constexpr short kInterfaceObjectAlert = 11;
// Ticks are sixtieths of a second, so this is a quarter of a second.
constexpr UInt32 kDoubleClickTicks = 15;
// Compared with less-than: the pointer may move at most 2 pixels on each axis between the clicks.
constexpr short kDoubleClickSlop = 3;
constexpr long kLargestPicture = 4096;

std::string text_of(const unsigned char* name) {
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}
short category_of(const unsigned char* name) { return NameToCategory(text_of(name).c_str()); }

// The picture's part under the area, through its mask; half strength when ghosted.
void masked_copy(pic_handle src, const Rect& at, pic_handle dst, const Rect* area, bool ghosted) {
    // from is in the source picture's own coordinates and to in those of the offscreen picture,
    // whose origin is the area's top left.
    Rect from, to;
    if (!clip_to_offscreen(at, area, from, to)) return;
    if (ghosted)
        ghosted_masked_pic_to_pic_general(src, &from, dst, &to, 0x8000);
    else
        masked_pic_to_pic_general(src, &from, dst, &to);
}

// The flag is stored inverted, 1 for disabled. An unchanged state returns before Update, which
// keeps repeated calls from redrawing the object each time.
void enable_flag(palette_obj* o, UInt8& disabled, bool enable, bool redraw) {
    if (disabled == UInt8(!enable)) return;
    disabled = UInt8(!enable);
    o->Update(redraw);
}

// Finds the name buffer that belongs to a field's outside name and stores the text there; false
// tells the caller that the class has no such field.
bool text_field(const std::string& f, const std::string& v,
                std::initializer_list<std::pair<const char*, unsigned char*>> fields) {
    for (const auto& [key, field] : fields)
        if (f == key) return set_name_field(field, v), true;
    return false;
}

// A white picture of the rectangle's size; none for a rectangle no interface picture can be.
pic_handle blank_picture(const Rect& r) {
    // The sides are measured as long and checked before they are narrowed to short: left -30000
    // and right 30000 give 60000, which is turned down instead of wrapping to a small or negative
    // width.
    const long h = long(r.bottom) - r.top, w = long(r.right) - r.left;
    if (h < 0 || w < 0 || h > kLargestPicture || w > kLargestPicture) return nullptr;
    pic_handle pic = make_new_pic(short(h), short(w));
    const Rect whole{0, 0, short(h), short(w)};
    if (pic) fill_pic_rect(pic, &whole, 0xFFFFFF);
    return pic;
}

// Outside any section an object is always shown; inside one, while the section is open.
bool on_open_score_card(const palette_obj* o) { return !o->score_card || !o->score_card->closed; }

}  // namespace

// Splits the visible part of an object into a source and a destination rectangle of equal size.
// With top, left, bottom, right as the order, dest 10, 20, 50, 100 and area 30, 0, 200, 60 share
// 30, 20, 50, 60; from becomes 20, 0, 40, 40 and to becomes 0, 20, 20, 60. When nothing is shared,
// or there is no area, from and to are left as they were.
bool clip_to_offscreen(const Rect& dest, const Rect* area, Rect& from, Rect& to) {
    Rect clipped;
    if (!area || !SectRect(&dest, area, &clipped)) return false;
    from = Rect{short(clipped.top - dest.top), short(clipped.left - dest.left), short(clipped.bottom - dest.top),
                short(clipped.right - dest.left)};
    to = clipped;
    OffsetRect(&to, short(-area->left), short(-area->top));
    return true;
}

// Turns a change of the parent's size into a shift of the object, which keeps its own size. For dh
// 11, an object that follows the right edge moves 11, one that is also anchored left moves 5 (the
// half is cut toward zero), and one without the follow flag stays.
void move_by_anchors(UInt32 flags, short dh, short dv, short& h, short& v) {
    const bool right = flags & kObjFollowRight, left = flags & kObjAnchorLeft;
    const bool bottom = flags & kObjFollowBottom, top = flags & kObjAnchorTop;
    h = right && left ? short(dh / 2) : right ? dh : short(0);
    v = bottom && top ? short(dv / 2) : bottom ? dv : short(0);
}

// --- Masked 24-bit picture ---------------------------------------------------------------

masked_24_bit_object::masked_24_bit_object(const char*& cursor) : palette_obj(cursor) {
    // The base constructor has taken its part by now, so t marks the start of this class's 274
    // bytes: 18 of ids, a rectangle and flags, then four name fields of 64 bytes each. packdeep
    // must keep the same offsets.
    const char* t = cursor;
    main_id = packed_get16(t);
    indicator_id = packed_get16(t + 2);
    overlay_rect = packed_get_rect(t + 4);
    overlay_id = packed_get16(t + 12);
    carried = packed_get16(t + 14);
    has_draw_procedure = UInt8(t[16]);
    disabled = UInt8(t[17]);
    read_name_field(tip, t + 18);
    read_name_field(procedure_name, t + 82);
    read_name_field(update_name, t + 146);
    read_name_field(indicator_name, t + 210);
    cursor += 274;
    main_picture = take_pic_resource(main_id);
    indicator_picture = take_pic_resource(indicator_id);
    overlay_picture = take_pic_resource(overlay_id);
    // The table is keyed by update_name, so this has to follow the reading of the names. The flag
    // is set along with it so that the destructor takes the entry out again.
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
}

// An object made this way loads no pictures and is not registered. A type of 0 picks the class's
// own type.
masked_24_bit_object::masked_24_bit_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                           const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeMasked24, f, p, s, r, n) {}

masked_24_bit_object::~masked_24_bit_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
    for (pic_handle h : {main_picture, indicator_picture, overlay_picture}) dispose_res_handle(h);
}

// Layers go down in a fixed order: main picture, indicator, overlay, so later ones cover earlier
// ones. A picture that cannot be loaded ends the drawing there with false, leaving what was
// already copied in place.
bool masked_24_bit_object::draw(char** pic, Rect* area, short pass) {
    if (pass != kDrawOffscreen || !area_meets(bounds, area)) return false;
    if (area_meets(rect, area)) {
        if (!load_palette_pic(owner, main_picture)) return false;
        // The background goes into the picture before the procedure runs, so that the procedure's
        // drawing ends up on top of it.
        if (flags & kObjBackgroundFill) background_fill(main_picture, rect.top, rect.left);
        if (has_draw_procedure)
            if (m24_draw_proc proc = m24_draw_proc_dispatcher(procedure_name)) proc(this);
        masked_copy(main_picture, rect, pic, area, disabled != 0);
    }
    if ((flags & kObjShowsIndicator) && area_meets(shadow_rect, area)) {
        if (!load_palette_pic(owner, indicator_picture)) return false;
        // Faint with the picture it marks.
        masked_copy(indicator_picture, shadow_rect, pic, area, disabled != 0);
    }
    if (overlay_picture && area_meets(overlay_rect, area)) {
        if (!load_palette_pic(owner, overlay_picture)) return false;
        Rect from, to;
        // On the scale where 0x8000 is half strength, 0x9999 is about 60 per cent. The overlay
        // keeps this strength whether or not the object is disabled.
        if (clip_to_offscreen(overlay_rect, area, from, to))
            ghosted_masked_pic_to_pic_general(overlay_picture, &from, pic, &to, 0x9999);
    }
    return true;
}

bool masked_24_bit_object::hit(EventRecord* event) {
    if (disabled) return false;
    // Ending the edit first lets a field commit its value before the procedure runs and perhaps
    // reads it. A disabled object returns earlier and leaves the focus alone.
    deactivate_obj_with_focus();
    m24_hit_proc proc = m24_hit_proc_dispatcher(procedure_name);
    return proc && proc(this, event);
}

void masked_24_bit_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    // Clearing the whole record first means that bytes no field fills are written as zeros and not
    // as whatever the buffer held.
    std::memset(t, 0, 274);
    packed_put16(t, pack_pic(main_picture, main_id, name), sw);
    packed_put16(t + 2, pack_pic(indicator_picture, indicator_id, name), sw);
    packed_put_rect(t + 4, overlay_rect, sw);
    packed_put16(t + 12, pack_pic(overlay_picture, overlay_id, name), sw);
    packed_put16(t + 14, carried, sw);
    t[16] = char(has_draw_procedure);
    t[17] = char(disabled);
    write_name_field(t + 18, tip);
    write_name_field(t + 82, procedure_name);
    write_name_field(t + 146, update_name);
    write_name_field(t + 210, indicator_name);
    cursor += 274;
}

void masked_24_bit_object::OnParentResize(short dh, short dv) {
    short h = 0, v = 0;
    move_by_anchors(flags, dh, dv, h, v);
    // All four rectangles move by the same amount, so the indicator and the overlay keep their
    // place relative to the main picture.
    for (Rect* r : {&rect, &bounds, &shadow_rect, &overlay_rect}) OffsetRect(r, h, v);
}

void masked_24_bit_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void masked_24_bit_object::Update(bool redraw) {
    // The indicator procedure may move shadow_rect. The old place is kept so that it can be
    // redrawn as well; otherwise the indicator would stay visible where it was.
    const Rect old = shadow_rect;
    m24_indicator_proc indicator = indicator_proc_dispatcher(indicator_name);
    if (indicator) indicator(this);
    // Only a section that shows its objects redraws them.
    if (owner && state_number == owner->current_state_number && on_open_score_card(this)) {
        if (has_draw_procedure) palette_obj::Update(redraw, rect);
        if (indicator) {
            palette_obj::Update(redraw, old);
            palette_obj::Update(redraw, shadow_rect);
        }
    }
    // Done even for an object that is not on show, so that bounds is right when its page comes up.
    // A rect of 10, 10, 30, 30 with an indicator at 10, 40, 30, 60 gives bounds 10, 10, 30, 60;
    // draw tests bounds first and would skip an indicator lying outside it.
    bounds = rect;
    if (indicator) UnionRect(&bounds, &shadow_rect, &bounds);
}

void masked_24_bit_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

bool masked_24_bit_object::HandlesOptionKey(EventRecord*) const {
    return m24_handles_optionkey_dispatcher(procedure_name);
}

bool masked_24_bit_object::set_text_field(const std::string& f, const std::string& v) {
    return text_field(f, v, {{"tip", tip}, {"procedure", procedure_name}, {"update", update_name},
                             {"indicator", indicator_name}});
}

// Slot 0 is the main picture, 1 the indicator, 2 the overlay. Only the number changes here; a
// picture already held stays as it is.
bool masked_24_bit_object::set_picture_id(short slot, short id) {
    short* ids[] = {&main_id, &indicator_id, &overlay_id};
    if (slot < 0 || slot > 2) return false;
    *ids[slot] = id;
    return true;
}

// Stores the byte without calling Update, unlike Enable, so nothing is redrawn by it.
bool masked_24_bit_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f == "disabled") return disabled = v, true;
    if (f == "draw_procedure") return has_draw_procedure = v, true;
    return false;
}

// --- Shaped shadow -----------------------------------------------------------------------

shaped_shadow_object::shaped_shadow_object(const char*& cursor) : palette_obj(cursor) {
    // This class's part of the record is the two-byte picture id alone, and it does not register
    // for updates.
    picture_id = packed_get16(cursor);
    cursor += 2;
    picture = take_pic_resource(picture_id, FOUR_CHAR_CODE("L3P8"));
}

shaped_shadow_object::shaped_shadow_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                           const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeShapedShadow, f, p, s, r, n) {}

shaped_shadow_object::~shaped_shadow_object() { dispose_res_handle(picture); }

bool shaped_shadow_object::draw(char** pic, Rect* area, short pass) {
    // Drawn in the shadow pass alone; false in any other pass or when the area misses the shadow.
    if (pass != kDrawShadows || !area_meets(bounds, area) || !area_meets(rect, area)) return false;
    if (!load_palette_pic(owner, picture, 1)) return false;
    Rect from, to;
    if (clip_to_offscreen(rect, area, from, to)) shadow_to_pic_general(picture, &from, pic, &to, 0x10000);
    return true;
}

void shaped_shadow_object::packdeep(char*& cursor, short mode) {
    packed_put16(cursor, pack_pic(picture, picture_id, name), packed_swapped(mode));
    cursor += 2;
}

bool shaped_shadow_object::set_picture_id(short slot, short id) {
    if (slot != 0) return false;
    picture_id = id;
    return true;
}

// --- Program-drawn rectangle -------------------------------------------------------------

rect_program_object::rect_program_object(const char*& cursor) : palette_obj(cursor) {
    // Eight bytes of numbers and flags followed by four 64-byte names make 264. The disabled byte
    // sits among the carried bytes, which are kept only to be written back at the same offsets.
    const char* t = cursor;
    picture_id = packed_get16(t);
    procedure_switch = packed_get16(t + 2);
    carried[0] = UInt8(t[4]), carried[1] = UInt8(t[5]), disabled = UInt8(t[6]), carried[2] = UInt8(t[7]);
    read_name_field(tip, t + 8);
    read_name_field(command_name, t + 72);
    read_name_field(update_name, t + 136);
    read_name_field(compute_name, t + 200);
    cursor += 264;
    // An id of -1 means the picture is not a resource: the object gets a white one of its own size
    // to draw into.
    if (picture_id == -1) {
        picture = blank_picture(rect);
    } else {
        // With loading off, Get1Resource returns a handle without reading the data; draw brings
        // the data in through load_palette_pic. The setting is global to the Resource Manager, so
        // it has to be switched back on at once or later resource calls would get empty handles
        // too.
        SetResLoad(false);
        picture = Get1Resource(FOUR_CHAR_CODE("L3PC"), picture_id);
        SetResLoad(true);
        if (!picture) {
            classic_palette_stop_alert(kInterfaceObjectAlert);
            // Leaves before registering, so the destructor finds no flag and touches no table.
            return;
        }
    }
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
}

rect_program_object::rect_program_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                         const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeRectProgram, f, p, s, r, n) {
    picture = blank_picture(rect);
}

rect_program_object::~rect_program_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
    dispose_res_handle(picture);
}

// Works in two passes: offscreen, where the procedure fills the picture that is then copied, and
// window, where it is called again with the object's place in the window. True is returned once
// the pass and bounds fit, even if nothing had to be painted.
bool rect_program_object::draw(char** pic, Rect* area, short pass) {
    if (!area_meets(bounds, area) || (pass != kDrawOffscreen && pass != kDrawWindow)) return false;
    if (!area_meets(rect, area)) return true;
    compute_proc compute = compute_proc_dispatcher(compute_name);
    if (pass == kDrawWindow) {
        if (!disabled && compute) {
            // A copy, so that a procedure which alters the rectangle it is given cannot move the
            // object.
            Rect window = rect;
            compute(picture, &window, kDrawWindow, nullptr);
        }
        return true;
    }
    if (flags & kObjNoProgramPicture) return true;
    Rect from, to;
    clip_to_offscreen(rect, area, from, to);
    // Starts from the disabled state, but the procedure gets its address and may change it. That
    // is why the strength of the copy is chosen only after the call.
    bool ghost = disabled != 0;
    if (procedure_switch == -1) {
        // With a switch of -1 the procedure gets the picture's full extent counted from 0: a rect
        // of 40, 10, 60, 110 becomes 0, 0, 20, 100. With any other switch it gets the clipped
        // destination instead.
        Rect whole{0, 0, short(rect.bottom - rect.top), short(rect.right - rect.left)};
        if (compute)
            compute(picture, &whole, kDrawOffscreen, &ghost);
        else
            fill_pic_rect(pic, &to, 0xFFFFFF);
    } else {
        if (!picture || !compute) {
            fill_pic_rect(pic, &to, 0xFFFFFF);
            // With a picture but no procedure, drawing goes on and the picture is copied over the
            // white.
            if (!picture) return true;
        } else {
            compute(picture, &to, kDrawOffscreen, &ghost);
        }
    }
    if (!load_palette_pic(owner, picture)) return true;
    if (ghost)
        ghosted_unmasked_pic_to_pic_general(picture, &from, pic, &to, 0x8000);
    else
        unmasked_pic_to_pic_general(picture, &from, pic, &to);
    return true;
}

bool rect_program_object::hit(EventRecord* event) {
    if (disabled) return false;
    deactivate_obj_with_focus();
    // Without an event the click counts as made at 0, 0 and at the present time.
    const Point where = event ? event->where : Point{0, 0};
    const UInt32 when = event ? event->when : TickCount();
    // The unsigned difference stays right when the tick counter wraps: a last click at 0xFFFFFFFA
    // and a new one at 4 are 10 ticks apart, within the limit of 15.
    const bool twice = when - last_rect_prog_mouse_up_time <= kDoubleClickTicks &&
                       std::abs(where.h - last_rect_prog_mouse_up_loc.h) < kDoubleClickSlop &&
                       std::abs(where.v - last_rect_prog_mouse_up_loc.v) < kDoubleClickSlop;
    // Stored before the switch is tested, so a click on an object that runs nothing can still be
    // the first of a pair. It is not reset after a double click either: a third quick click counts
    // as double again.
    last_rect_prog_mouse_up_loc = where;
    last_rect_prog_mouse_up_time = when;
    if (procedure_switch != -1) return false;
    if (twice) {
        if (rect_prog_dblclick_proc proc = rect_prog_dblclick_proc_dispatcher(command_name)) proc();
        // A double click is reported as not taken even when its procedure ran. The first click of
        // the pair has by then been handled as a single one.
        return false;
    }
    rect_prog_hit_proc proc = rect_prog_hit_proc_dispatcher(command_name);
    if (!proc) return false;
    proc(this, event);
    return true;
}

// The id is written as -1 even for an object whose picture came from a resource, so reading the
// record back makes a blank picture of the rectangle's size.
void rect_program_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 264);
    // The picture is the program's, never stored.
    packed_put16(t, -1, sw);
    packed_put16(t + 2, procedure_switch, sw);
    t[4] = char(carried[0]), t[5] = char(carried[1]), t[6] = char(disabled), t[7] = char(carried[2]);
    write_name_field(t + 8, tip);
    write_name_field(t + 72, command_name);
    write_name_field(t + 136, update_name);
    write_name_field(t + 200, compute_name);
    cursor += 264;
}

void rect_program_object::OnParentResize(short dh, short dv) {
    short h = 0, v = 0;
    move_by_anchors(flags, dh, dv, h, v);
    OffsetRect(&rect, h, v);
    // There is no indicator here to widen bounds, so it is simply the rectangle.
    bounds = rect;
}

void rect_program_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }
void rect_program_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

bool rect_program_object::set_text_field(const std::string& f, const std::string& v) {
    return text_field(f, v, {{"tip", tip}, {"command", command_name}, {"update", update_name},
                             {"compute", compute_name}});
}
bool rect_program_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}
// Takes exactly one value and cuts it to a short; -1 is the setting under which hit runs the click
// procedures.
bool rect_program_object::set_number_field(const std::string& f, const long* values, int n) {
    if (n != 1) return false;
    const long v = values[0];
    if (f != "switch") return false;
    procedure_switch = short(v);
    return true;
}

// --- Flat colour -------------------------------------------------------------------------

rect_flat_color_object::rect_flat_color_object(const char*& cursor) : palette_obj(cursor) {
    // Two 32-bit colours and the split take 10 bytes, and two 64-byte names bring the record to
    // 138.
    const char* t = cursor;
    colour = packed_get32(t);
    second_colour = packed_get32(t + 4);
    split = packed_get16(t + 8);
    read_name_field(tip, t + 10);
    read_name_field(second_name, t + 74);
    cursor += 138;
}

rect_flat_color_object::rect_flat_color_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                               const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeFlatColor, f, p, s, r, n) {}

bool rect_flat_color_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    // Paints only what lies inside the area, so an empty part paints nothing. The mask keeps the
    // low 24 bits: 0xFF336699 is painted as 0x336699.
    auto paint = [&](const Rect& part, UInt32 c) {
        Rect clipped;
        if (SectRect(&part, area, &clipped)) PaintRect(nullptr, clipped, c & 0xFFFFFF, false);
    };
    // Without the highlight the split has no effect. With it, -1 paints the whole object in the
    // second colour, and any other value is a horizontal position in the same coordinates as rect.
    if (!(flags & kObjHighlighted)) {
        paint(rect, colour);
    } else if (split == -1) {
        paint(rect, second_colour);
    } else {
        // A split outside the object paints it whole in one of the colours, never beside it.
        const short at = std::clamp(split, rect.left, rect.right);
        paint(Rect{rect.top, rect.left, rect.bottom, at}, second_colour);
        paint(Rect{rect.top, at, rect.bottom, rect.right}, colour);
    }
    return true;
}

void rect_flat_color_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 138);
    packed_put32(t, colour, sw);
    packed_put32(t + 4, second_colour, sw);
    packed_put16(t + 8, split, sw);
    write_name_field(t + 10, tip);
    write_name_field(t + 74, second_name);
    cursor += 138;
}

bool rect_flat_color_object::set_text_field(const std::string& f, const std::string& v) {
    // The second name is known outside as "carried".
    return text_field(f, v, {{"tip", tip}, {"carried", second_name}});
}
bool rect_flat_color_object::set_number_field(const std::string& f, const long* values, int n) {
    if (n != 1) return false;
    const long v = values[0];
    if (f == "colour") return colour = UInt32(v), true;
    if (f == "second_colour") return second_colour = UInt32(v), true;
    if (f == "split") return split = short(v), true;
    return false;
}

// --- Picture button ----------------------------------------------------------------------

rect_picture_object::rect_picture_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    picture_id = packed_get16(t);
    read_name_field(tip, t + 2);
    read_name_field(command_name, t + 66);
    cursor += 130;
    picture = take_pic_resource(picture_id);
    // The button is entered in two tables under its command name, the menu update table and the
    // general one; unregister takes it out of both.
    menu_update_table_manager(menu_updt_insert, nullptr, 0, this, command_name, nullptr);
    update_table_manager(true, command_name, this);
    flags |= kObjRegistered;
}

rect_picture_object::rect_picture_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                         const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeRectPicture, f, p, s, r, n) {}

rect_picture_object::~rect_picture_object() {
    unregister();
    dispose_res_handle(picture);
}

// Clearing the flag at the end makes a second call do nothing. Both removals pass command_name, so
// it must still be the name the entries were made under.
void rect_picture_object::unregister() {
    if (!(flags & kObjRegistered)) return;
    update_table_manager(false, command_name, this);
    menu_update_table_manager(menu_updt_remove, nullptr, 0, this, command_name, nullptr);
    flags &= ~UInt32(kObjRegistered);
}

bool rect_picture_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    if (!load_palette_pic(owner, picture)) return false;
    // Only an object that takes clicks gets a button frame; others show the bare picture. A button
    // held down looks the same as one that is switched on. The frame comes first because the
    // picture is laid over it.
    if (flags & kObjTakesClicks) {
        const ThemeButtonDrawInfo info{ThemeDrawState(disabled ? 0 : 1), ThemeButtonValue(pressed || on ? 1 : 0), 0};
        DrawThemeButton(&rect, kThemeSmallBevelButton, &info);
    }
    AlphaBlit(picture, rect, area, disabled != 0);
    return true;
}

bool rect_picture_object::hit(EventRecord* event) {
    // Tested before the disabled flag, so that a button with a command can be moved with shift
    // even while it is disabled.
    if (command && event && (event->modifiers & shiftKey) && track_custom_button_move(this, event)) return true;
    if (disabled) return false;
    if (owner && owner->window) SetPortWindowPort(owner->window);
    deactivate_obj_with_focus();
    // The command runs only if the tracking reports a completed press, but the click counts as
    // taken either way.
    if (track_button_press(this, pressed)) run_button_command(command_name, this, event);
    return true;
}

void rect_picture_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 130);
    packed_put16(t, pack_pic(picture, picture_id, name), sw);
    write_name_field(t + 2, tip);
    write_name_field(t + 66, command_name);
    cursor += 130;
}

void rect_picture_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

void rect_picture_object::SetBool(bool value, bool redraw) {
    // The unchanged case returns early, so callers may set the state repeatedly without causing a
    // redraw.
    if (on == UInt8(value)) return;
    on = UInt8(value);
    Update(redraw);
}

void rect_picture_object::SetPicId(short id, bool redraw) {
    // The id is kept even when loading it fails, so asking again for the same id does not try a
    // second time.
    if (id == picture_id) return;
    dispose_res_handle(picture);
    // Cleared at once, since the paths below that fail to load leave it as it is and would
    // otherwise keep a disposed handle.
    picture = nullptr;
    picture_id = id;
    char text[64];
    if (id == -1) {
        std::snprintf(text, sizeof text, "rect_picture_object: rcid not valid, id = %d", id);
        classic_palette_error(text);
    } else {
        // Get1Resource looks only in the current resource file. The palette's own file, or the
        // application's when it has none, is made current for the lookup, and the previous one is
        // put back afterwards for the rest of the program.
        const ResFileRefNum before = CurResFile();
        UseResFile(owner && owner->resource_file != -1 ? owner->resource_file : application_resource_file());
        SetResLoad(false);
        picture = Get1Resource(FOUR_CHAR_CODE("L3PC"), id);
        SetResLoad(true);
        if (!picture) {
            std::snprintf(text, sizeof text, "L3PC loaded failed, id = %d", id);
            classic_palette_error(text);
        } else if (ResError() != noErr) {
            classic_palette_error("res load error...");
        }
        UseResFile(before);
    }
    Update(redraw);
}

short rect_picture_object::GetCursor(EventRecord* event) {
    // Shift, which in hit starts the move of a button, gets a cursor of its own. Without an event
    // the present state of the keys is used.
    const UInt32 modifiers = event ? event->modifiers : GetCurrentKeyModifiers();
    return (modifiers & shiftKey) ? short(205) : palette_obj::GetCursor(event);
}

bool rect_picture_object::set_text_field(const std::string& f, const std::string& v) {
    return text_field(f, v, {{"tip", tip}, {"command", command_name}});
}
bool rect_picture_object::set_picture_id(short slot, short id) {
    if (slot != 0) return false;
    picture_id = id;
    return true;
}
bool rect_picture_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}

// --- Quickdraw rectangle -----------------------------------------------------------------

namespace {
// Update categories whose bottom edge can be dragged to resize the palette; 192 and 222 are the
// two lists whose heights create_buddy notes.
constexpr short kResizeCategories[] = {112, 192, 222, 378};
constexpr short kResizeCursor = 119;
}  // namespace

quickdraw_rect_object::quickdraw_rect_object(const char*& cursor) : palette_obj(cursor) {
    // The click switch takes 2 bytes and the four 64-byte names bring the record to 258.
    const char* t = cursor;
    click_switch = packed_get16(t);
    read_name_field(tip, t + 2);
    read_name_field(procedure_name, t + 66);
    read_name_field(update_name, t + 130);
    read_name_field(draw_name, t + 194);
    cursor += 258;
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
    // The helper is chosen by update_name and told the rectangle, so both must have been read. It
    // may be null; the object then works through the procedures its names lead to.
    buddy = create_buddy(this, update_name, rect);
    // The record has no disabled byte, so an object read from it starts enabled.
    disabled = 0;
}

quickdraw_rect_object::quickdraw_rect_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                             const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypeQDrawRect, f, p, s, r, n) {}

quickdraw_rect_object::~quickdraw_rect_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
    // The object owns its helper.
    delete buddy;
}

// A helper decides for itself which passes it draws in; without one the object draws straight into
// the window.
bool quickdraw_rect_object::valid_pass(short pass) const {
    return buddy ? buddy->IsValidLayerType(pass) : pass == kDrawWindow;
}

bool quickdraw_rect_object::draw(char** pic, Rect* area, short pass) {
    if (!valid_pass(pass) || !area_meets(bounds, area)) return false;
    // A helper that draws directly gets a temporary picture of the object's size, counted from 0,
    // which is then copied through its mask. If there is no memory for the picture, the object is
    // left out of this pass.
    if (pass == kDrawOffscreen && buddy && buddy->IsDirectDraw()) {
        if (!area_meets(rect, area)) return true;
        pic_handle scratch = make_new_pic(short(rect.bottom - rect.top), short(rect.right - rect.left));
        if (!scratch) return true;
        // A helper with see-through parts needs the palette's background below them before it
        // draws.
        if (buddy->HasTransparency()) background_fill(scratch, 0, 0);
        const Rect whole{0, 0, short(rect.bottom - rect.top), short(rect.right - rect.left)};
        buddy->OnDirectDraw(scratch, whole, rect);
        masked_copy(scratch, rect, pic, area, false);
        dispose_pic(scratch);
        return true;
    }
    WindowRef w = owner ? owner->window : nullptr;
    if (w) SetPortWindowPort(w);
    // The clip belongs to the current port, so it is saved after the port is set and put back at
    // the end; other objects draw into the same port.
    RgnHandle saved = NewRgn();
    GetClip(saved);
    // A list draws whole rows: the one its foot cuts would go on over the objects below it
    // (the offscreen pass drew them before), so the drawing keeps to the object's own place.
    Rect own = rect;
    // With a foot at 120, a row from 110 to 130 is cut at 120. bounds is joined in so that drawing
    // which belongs to the object outside rect is not lost.
    UnionRect(&own, &bounds, &own);
    Rect clip;
    SectRect(area, &own, &clip);
    ClipRect(&clip);
    if (buddy) {
        // The helper is given the object's whole rectangle, a procedure the area to redraw; the
        // clip set above limits both.
        buddy->OnDraw(w, rect);
    } else if (qd_draw_proc proc = draw_proc_dispatcher(draw_name)) {
        proc(this, area);
    }
    SetClip(saved);
    DisposeRgn(saved);
    return true;
}

bool quickdraw_rect_object::wheel(long delta) { return buddy && !disabled && buddy->OnWheel(delta); }

bool quickdraw_rect_object::in_resize_zone(Point where) const {
    // For a bottom of 100 the zone begins at 97. There is no test for points below or beside the
    // object, so the caller must already know that the point is inside it. The category is looked
    // up only after this quick test.
    if (where.v < rect.bottom - 3) return false;
    const short category = category_of(update_name);
    for (short c : kResizeCategories)
        if (c == category) return true;
    return false;
}

bool quickdraw_rect_object::hit(EventRecord* event) {
    if (disabled) return false;
    deactivate_obj_with_focus();
    const Point where = event ? event->where : Point{0, 0};
    // A list's bottom edge resizes its palette: its section grows or shrinks with it.
    if (in_resize_zone(where)) {
        TrackPaletteResize(owner, where, score_card, false);
        return true;
    }
    if (buddy) {
        buddy->OnHit(owner ? owner->window : nullptr, rect, where, event ? long(event->when) : 0,
                     event ? event->modifiers : 0);
        // With a helper the click counts as taken whatever the helper did with it; the click
        // switch matters only without one.
        return true;
    }
    if (click_switch != -1) return false;
    qd_hit_proc proc = qd_hit_proc_dispatcher(procedure_name);
    if (!proc) return false;
    proc(this, event);
    return true;
}

void quickdraw_rect_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 258);
    packed_put16(t, click_switch, sw);
    write_name_field(t + 2, tip);
    write_name_field(t + 66, procedure_name);
    write_name_field(t + 130, update_name);
    write_name_field(t + 194, draw_name);
    cursor += 258;
}

bool quickdraw_rect_object::keydown(EventRecord* event) {
    if (!buddy || !event) return false;
    // The low byte of the message is the character code; the modifiers go along separately.
    return buddy->OnKeyDown(UInt8(event->message & charCodeMask), event->modifiers);
}

void quickdraw_rect_object::OnParentResize(short dh, short dv) {
    // The base class handles the resize first, and only then is the helper, or without one the
    // procedure found by draw_name, told of the change.
    palette_obj::OnParentResize(dh, dv);
    if (buddy) {
        buddy->OnParentResize(dh, dv);
    } else if (parent_resize_proc proc = parent_resize_proc_dispatcher(draw_name)) {
        proc(dh, dv);
    }
}

void quickdraw_rect_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }
void quickdraw_rect_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

short quickdraw_rect_object::GetCursor(EventRecord* event) {
    if (!event) return -1;
    // Follows the order of hit, so the cursor over the bottom edge announces the resize and not
    // the helper's action.
    if (in_resize_zone(event->where)) return kResizeCursor;
    return buddy && !disabled ? buddy->GetCursor(rect, event) : -1;
}

bool quickdraw_rect_object::HandlesOptionKey(EventRecord*) const {
    // Goes by the procedure name, whereas the resize zone goes by the update name.
    const short category = category_of(procedure_name);
    return category == 192 || category == 224;
}

void quickdraw_rect_object::GetLimits(short& a, short& b, short& c, short& d) {
    // Without a helper the four values stay as the caller set them, so they must be filled in
    // before the call.
    if (buddy) buddy->GetLimits(a, b, c, d);
}
void quickdraw_rect_object::Constrain(short& a, short& b) {
    if (buddy) buddy->Constrain(a, b);
}

bool quickdraw_rect_object::set_text_field(const std::string& f, const std::string& v) {
    return text_field(f, v, {{"tip", tip}, {"procedure", procedure_name}, {"update", update_name},
                             {"draw", draw_name}});
}
bool quickdraw_rect_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}
bool quickdraw_rect_object::set_number_field(const std::string& f, const long* values, int n) {
    if (n != 1) return false;
    const long v = values[0];
    if (f != "switch") return false;
    click_switch = short(v);
    return true;
}
