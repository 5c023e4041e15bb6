/*
 * Keeps two kinds of palette text: a label drawn straight from its name, and an edit field wrapped
 * around a TextEdit record. Both unpack themselves from fixed-size records, register under an
 * update category and turn incoming numbers into text before showing them. The edit field keeps
 * its value as text, so reading the number parses what is typed at that moment. A field standing
 * in for a slider also owns a legacy slider and a drop-down control, which share either a bound
 * setting or the field's own variable. Clicks take the keyboard focus, and giving it up is what
 * commits the typed value.
 */
#include "palettes/classic/TextObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ReadoutValues.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "window/document/SavePortHelper.h"

namespace {

// The low word of a key event's message: the key code in the high byte, the character in the low
// byte. Both must match for a key to count as an arrow.
constexpr UInt32 kUpArrowKey = 0x7E1E, kDownArrowKey = 0x7D1F;
constexpr UInt8 kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27;

std::string c_text(const unsigned char* pascal) {
    return pascal ? std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]) : std::string();
}
// Text beyond capacity - 1 bytes is dropped. The capacity must lie between 1 and 256, since the
// length has to fit in one byte; no terminating zero is written.
void to_pascal(const std::string& s, unsigned char* out, size_t capacity) {
    const size_t n = std::min(s.size(), capacity - 1);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}
// The two rectangles move together, because a shift of only one would scroll the text inside its
// view.
void offset_te(TEHandle te, short dh, short dv) {
    if (!te) return;
    OffsetRect(&(*te)->destRect, dh, dv);
    OffsetRect(&(*te)->viewRect, dh, dv);
}
// Both rectangles moved down by half the room the line leaves.
void centre_line(TEHandle te) {
    // The line is measured in the current port's font, so callers set the port, font and size
    // first. A 12-pixel line in a 16-pixel view moves both rectangles down by 2.
    FontInfo info{};
    GetFontInfo(&info);
    const short line = short(info.ascent + info.descent + info.leading);
    const short height = short((*te)->viewRect.bottom - (*te)->viewRect.top);
    if (line < height) offset_te(te, 0, short((height - line) / 2));
}

const RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace

short getEditTextSize() {
    // Zero means not looked up yet; the string list is read once and the answer kept for the rest
    // of the run.
    static short size = 0;
    if (size) return size;
    Str255 text{0};
    GetIndString(text, 16031, 15);
    // This default stands when the string is empty, not a number, or outside 1 to 127.
    size = 10;
    if (text[0]) {
        const long n = std::strtol(c_text(text).c_str(), nullptr, 10);
        if (n > 0 && n < 128) size = short(n);
    }
    return size;
}

// --- Label ---------------------------------------------------------------------------------

text_object::text_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    disabled = UInt8(t[0]);
    carried_byte = UInt8(t[1]);
    for (int i = 0; i < 3; ++i) carried[i] = packed_get16(t + 2 + 2 * i);
    carried_long = packed_get_signed32(t + 8);
    read_name_field(update_name, t + 12);
    read_name_field(format, t + 76);
    cursor += 140;
    // Only bounds grows, not rect: drawing is decided by bounds, so a title running past its
    // stored rectangle still redraws when just the overhang is touched.
    if (name[0]) {
        const short w = MeasureQDText(name, kLabelThemeFont).h;
        bounds.right = std::max<short>(bounds.right, short(rect.left + w));
    }
    // Registration comes last because the category name has to be read first.
    AddRemoveUpdateTable(true);
}

// Type 0 falls back to the plain label type. No category is given here, so nothing is registered
// yet.
text_object::text_object(short objectId, short objectType, UInt32 f, palette* p, palette_state* s, const Rect* r,
                         const unsigned char* objectName, bool builderFlag)
    : palette_obj(objectId, objectType ? objectType : kTypeText, f, p, s, r, objectName) {
    carried[0] = builderFlag ? 4 : 1;
}

text_object::text_object(palette* p, palette_state* s, const Rect& r, const unsigned char* objectName,
                         const unsigned char* fmt, const unsigned char* category)
    : palette_obj(0, kTypeText, kObjAnchorTop | kObjAnchorLeft, p, s, &r, objectName) {
    set_name_field(format, c_text(fmt));
    set_name_field(update_name, c_text(category));
    AddRemoveUpdateTable(true);
}

// The update table was handed this object's pointer, so it has to be taken out before the object
// goes.
text_object::~text_object() { AddRemoveUpdateTable(false); }

bool text_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    DrawQDText(name, rect, kLabelThemeFont, teFlushLeft, disabled != 0);
    return true;
}

// The offsets mirror the reading constructor, so the two must change together: names of 64 bytes
// each at 12 and 76 end the tail at 140.
void text_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 140);
    t[0] = char(disabled), t[1] = char(carried_byte);
    for (int i = 0; i < 3; ++i) packed_put16(t + 2 + 2 * i, carried[i], sw);
    packed_put32(t + 8, UInt32(carried_long), sw);
    write_name_field(t + 12, update_name);
    write_name_field(t + 76, format);
    cursor += 140;
}

void text_object::IdealResize() {
    const short w = MeasureQDText(name, kLabelThemeFont).h;
    // An empty title measures 0 and leaves the width as it was; the height becomes 20 in either
    // case.
    if (w >= 1) rect.right = short(rect.left + w);
    rect.bottom = short(rect.top + 20);
    bounds = rect;
}

void text_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void text_object::Enable(bool enable, bool redraw) {
    // The flag may hold any byte read from a palette; once it differs from the wanted state it is
    // reduced to 0 or 1 here.
    if (disabled == UInt8(!enable)) return;
    disabled = !enable;
    Update(redraw);
}

// The fixed flag affects only the decimal point: v reaches the format as it stands, without being
// divided by 65536. False means that the label was left unchanged.
bool text_object::set_number(long v, bool fixed, bool redraw) {
    if (!format[0]) {
        // A label of a category with a text procedure takes the procedure's text instead.
        text_proc proc = text_proc_dispatcher(update_name);
        if (!proc) return false;
        unsigned char text[256] = {0};
        // The procedure gets the present name in a full-size buffer and edits it in place. The
        // extra byte copied is the length: a name of 5 characters copies 6 bytes.
        std::memcpy(text, name, std::min<size_t>(name[0], sizeof name - 1) + 1);
        proc(text);
        SetString(text, redraw);
        return true;
    }
    std::string text = format_integer(c_text(format), v);
    // Empty text alone is no failure, since a valid format may produce nothing; only an unusable
    // format is refused.
    if (text.empty() && !integer_format_ok(c_text(format))) return false;
    if (fixed) {
        const char point = query_operation<char>("get_decimal_point", '.');
        // This changes the finished text, so a period that belongs to the format's own wording is
        // replaced as well.
        std::replace(text.begin(), text.end(), '.', point);
    }
    unsigned char pascal[256];
    to_pascal(text, pascal, sizeof pascal);
    SetString(pascal, redraw);
    return true;
}

void text_object::SetShort(short v, bool redraw) { set_number(v, false, redraw); }
void text_object::SetFixed(long v, bool redraw) { set_number(v, true, redraw); }
// Going through SInt32 keeps the sign whatever the width of long: 0xFFFFFFFF is shown as -1.
void text_object::SetPixel(UInt32 v, bool redraw) { set_number(long(SInt32(v)), false, redraw); }

void text_object::SetString(const unsigned char* text, bool redraw) {
    set_name(text);
    // The label is cut to its rectangle's width.
    if (owner && owner->window && name[0]) {
        // Characters come off the end one at a time until the rest fits, and the name itself is
        // shortened. Widening the rectangle later does not bring them back; the text must be set
        // again. Without a window nothing is cut.
        const short room = short(rect.right - rect.left);
        while (name[0] > 0 && MeasureQDText(name, kLabelThemeFont).h > room) --name[0];
    }
    Update(redraw);
}

bool text_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "update") return set_name_field(update_name, v), true;
    if (f == "format") {
        // Only a format that takes one integer is kept.
        if (!integer_format_ok(v)) return false;
        return set_name_field(format, v), true;
    }
    return false;
}
bool text_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}

// --- Edit field --------------------------------------------------------------------------------

edit_text_object::edit_text_object(const char*& cursor, palette* p) : palette_obj(cursor) {
    const char* t = cursor;
    font_id = packed_get16(t);
    font_size = packed_get16(t + 2);
    // The record holds whole numbers while the object works in 16.16 fixed point: a stored 100
    // becomes 6553600.
    minimum = long(packed_get16(t + 4)) * 65536;
    maximum = long(packed_get16(t + 6)) * 65536;
    read_name_field(tip, t + 8);
    read_name_field(command_name, t + 72);
    read_name_field(update_name, t + 136);
    cursor += 200;
    owner = p;
    // A TextEdit record needs a window's port. Without a window the field stays null until
    // MoveToPalette supplies one.
    if (p && p->window) make_field(false);
    AddRemoveUpdateTable(true);
}

// Reads a slider's 222-byte record as an edit field; the unnamed bool only selects this overload.
// What the field has no use for is kept in read_slider so that packdeep can write a slider record
// again.
edit_text_object::edit_text_object(const char*& cursor, palette* p, bool) : palette_obj(cursor) {
    const char* t = cursor;
    type = kTypeEditText;
    flags |= kObjSliderEditField;
    from_slider = true;
    read_slider.value = SInt32(packed_get_signed32(t));
    read_slider.carried_short = packed_get16(t + 4);
    read_slider.carried_bytes[0] = UInt8(t[6]), read_slider.carried_bytes[1] = UInt8(t[7]);
    read_slider.disabled = UInt8(t[8]);
    read_slider.carried_tail = packed_get16(t + 28);
    // Saved before the arrow button is split off below, because stored_header must return the
    // undivided slider geometry.
    read_slider.rect = rect, read_slider.bounds = bounds, read_slider.box = ro_rect;
    // Unlike the edit field's own record, a slider's record stores the range and step as full
    // 32-bit values, so fractions survive.
    minimum = packed_get_signed32(t + 10), maximum = packed_get_signed32(t + 14), step = packed_get_signed32(t + 18);
    font_id = packed_get16(t + 22), font_size = packed_get16(t + 24);
    readout_kind = packed_get16(t + 26);
    read_name_field(tip, t + 30);
    read_name_field(command_name, t + 94);
    read_name_field(update_name, t + 158);
    cursor += 222;
    owner = p;
    // The arrow button takes the rightmost 10 pixels.
    ro_rect = rect;
    ro_rect.left = short(ro_rect.right - 10);
    rect.right = short(rect.right - 10);
    // For a rect from 10 to 60 the text now has 10 to 50 and the arrow 50 to 60; bounds must span
    // both for clicks and redraws to reach the arrow.
    UnionRect(&rect, &ro_rect, &bounds);
    if (p && p->window) make_field(false);
    make_slider_form();
    AddRemoveUpdateTable(true);
}

// Makes no TextEdit record; MoveToPalette does that once the object is in a palette with a window.
edit_text_object::edit_text_object(short objectId, short objectType, UInt32 f, palette* p, palette_state* s,
                                   const Rect* r, const unsigned char* objectName)
    : palette_obj(objectId, objectType ? objectType : kTypeEditText, f, p, s, r, objectName) {}

edit_text_object::edit_text_object(const slider_object* source, palette* p, palette_state* s)
    : palette_obj(source->id, kTypeEditText, kObjTakesClicks | kObjAnchorLeft | kObjAnchorTop, p, s, &source->rect,
                  source->name) {
    // The slider's field keeps its arrow and drop-down slider, in the interface font; its text
    // area runs on past the field so that a long value never wraps.
    flags |= kObjSliderEditField;
    minimum = source->minimum, maximum = source->maximum, step = source->increment;
    readout_kind = source->readout_kind;
    // With font -1, make_field takes the label font and the shared edit text size, so the copied
    // size is carried along but not used for drawing.
    font_id = -1, font_size = source->font_size;
    std::memcpy(tip, source->tip, sizeof tip);
    std::memcpy(command_name, source->command_name, sizeof command_name);
    std::memcpy(update_name, source->update_name, sizeof update_name);
    if (p && p->window) make_field(true);
    make_slider_form();
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
    // Comes last because it needs both the field and the legacy slider. If the slider was bound to
    // a setting, that setting's value is shown instead of the source's.
    SetFixed(source->current(), false);
}

edit_text_object::~edit_text_object() {
    if (get_obj_with_focus() == this) forget_obj_with_focus();
    AddRemoveUpdateTable(false);
    // The drop-down control was built on the legacy slider, so it has to go before the slider is
    // disposed of.
    popup.reset();
    dispose_slider(legacy);
    TEDispose(field);
}

// The owner and its window must exist. The wide form extends only the destination rectangle, by
// 256 pixels, so a long line runs on unwrapped while the view still clips it.
void edit_text_object::make_field(bool wide) {
    SavePortHelper port(owner->window);
    Rect view = rect;
    InsetRect(&view, 2, 2);
    Rect dest = view;
    if (wide) dest.right = short(dest.right + 256);
    // TENew takes its font, size and port from the current port, so these are set before the call.
    if (font_id == -1) {
        TextFont(get_label_font());
        TextSize(getEditTextSize());
    } else {
        TextFont(font_id);
        TextSize(font_size);
    }
    field = TENew(&dest, &view);
    if (!field) return;
    centre_line(field);
    TEAutoView(true, field);
    TESetSelect(0, 0, field);
}

// A value for the slider form's own slider: within its range, whatever the range read.
static SInt32 slider_value_in(long v, long minimum, long maximum) {
    // If the maximum lies below the minimum, the result is the minimum: for 10 to 5, a value of 7
    // gives max(10, min(7, 10)) = 10.
    return SInt32(std::max(minimum, std::min(v, std::max(minimum, maximum))));
}

// Call this after make_field and after the range, step and names are set: the starting value is
// parsed from the field's text, and the procedures are looked up by name and readout kind.
void edit_text_object::make_slider_form() {
    const Rect r{1, 0, 13, 100};
    own_slider_value = slider_value_in(GetFixed(), minimum, maximum);
    // The slider keeps the address of own_slider_value, so this object must stay where it is while
    // the slider lives.
    legacy = make_slider(&r, minimum, maximum, &own_slider_value, owner ? owner->window : nullptr,
                         sldr_changeproc_dispatcher(command_name), nullptr,
                         sldr_reportproc_dispatcher(readout_kind), step, false);
    if (legacy) {
        // The stuffing procedure may point the slider at a setting. SetFixed and hit tell the two
        // cases apart by comparing value_ptr with the address of own_slider_value.
        if (slider_stuffing_proc stuff = sldr_stuffingproc_dispatcher(command_name)) stuff(legacy);
        popup = std::make_unique<CDropDownSliderControl>(legacy, this);
    }
}

long edit_text_object::GetFixed() const {
    return edit_field_value(te_text(field), readout_kind, minimum, maximum);
}

// The caller's buffer must hold 256 bytes.
void edit_text_object::GetString(unsigned char* out) const { to_pascal(te_text(field), out, 256); }

void edit_text_object::SetString(const unsigned char* text, bool redraw) {
    te_set_text(field, c_text(text));
    if (field) TESetSelect(0, 0, field);
    if (flags & kObjSliderEditField) {
        // The arrow button lies outside rect, so only the text area within the frame is redrawn,
        // not the button.
        Rect r = rect;
        InsetRect(&r, 1, 1);
        palette_obj::Update(redraw, r);
    } else {
        Update(redraw);
    }
}

void edit_text_object::SetFixed(long v, bool redraw) {
    // A slider bound to a setting shows the setting's value; one of its own follows the field.
    if (legacy && legacy->value_ptr == &own_slider_value)
        own_slider_value = slider_value_in(v, minimum, maximum);
    else if (legacy && legacy->value_ptr)
        v = *legacy->value_ptr;
    // The text is made from v before clamping: with an own slider of 0 to 100, a v of 120 leaves
    // the slider at 100 while 120 goes to readout_text.
    unsigned char text[256];
    to_pascal(readout_text(readout_kind, v, true, true), text, sizeof text);
    SetString(text, redraw);
}

void edit_text_object::SetShort(short v, bool redraw) {
    // Report procedures work on fixed-point values, so 3 is passed as 196608; without a procedure
    // the plain integer is written out.
    std::string text = readout_kind != kReadoutNone && sldr_reportproc_dispatcher(readout_kind)
                           ? readout_text(readout_kind, long(v) * 65536, true, true)
                           : std::to_string(v);
    unsigned char pascal[256];
    to_pascal(text, pascal, sizeof pascal);
    SetString(pascal, redraw);
}

void edit_text_object::Enable(bool enable, bool redraw) {
    if (disabled == UInt8(!enable)) return;
    disabled = !enable;
    Update(redraw);
}

void edit_text_object::Commit() {
    run_button_command_pick(command_name, this, 0, acts_on_substitute ? short(cmdKey) : short(0));
}

bool edit_text_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area) || !owner || !owner->window) return false;
    SavePortHelper port(owner->window);
    RGBForeColor(&kWhite);
    // The background has to be painted before the text, and the frame is drawn after both so that
    // neither covers it.
    PaintRect(&rect);
    RGBForeColor(&kBlack);
    if (field) TEUpdate(&rect, field);
    const ThemeDrawState state = disabled ? ThemeDrawState(kThemeStateInactive) : ThemeDrawState(kThemeStateActive);
    if (!(flags & kObjSliderEditField)) {
        Rect frame = rect;
        InsetRect(&frame, 1, 1);
        DrawThemeEditTextFrame(&frame, state);
        return true;
    }
    Rect frame = rect;
    frame.left = short(frame.left + 1);
    DrawThemeEditTextFrame(&frame, state);
    const ThemeButtonDrawInfo info{state, 0, kThemeAdornmentNone};
    DrawThemeButton(&ro_rect, kThemeSmallBevelButton, &info);
    // The button's downward triangle.
    RGBForeColor(&kBlack);
    // With the button from 50 to 60 and its bottom at 20, this paints row 15 from 52 to 58, row 16
    // from 53 to 57 and row 17 from 54 to 56, then stops as the sides meet at 55.
    for (short row = short(ro_rect.bottom - 5), a = short(ro_rect.left + 2), b = short(ro_rect.right - 2);
         a < b; ++row, ++a, --b) {
        const Rect line{row, a, short(row + 1), b};
        PaintRect(&line);
    }
    return true;
}

bool edit_text_object::hit(EventRecord* event) {
    if (disabled || !event) return false;
    // Another field being edited gives up the focus first, so its value is committed before this
    // one takes over.
    if (get_obj_with_focus() && get_obj_with_focus() != this) deactivate_obj_with_focus();
    // The arrow button opens the drop-down slider window when there is one; without it the
    // click goes to the field.
    if (!field || !owner || !owner->window) return true;
    if (popup && (flags & kObjSliderEditField)) {
        SavePortHelper port(owner->window);
        // The click must already be in window coordinates, as it is compared with ro_rect here and
        // handed to TEClick below.
        const Point local = event->where;
        if (PtInRect(local, &ro_rect)) {
            // What was typed is committed before the drop-down slider takes over the value.
            if (get_obj_with_focus() == this) deactivate_obj_with_focus();
            // Held: wait for a move sideways or the double-click time before the pop-up.
            const UInt32 start = TickCount();
            // Releasing the button also ends the wait, so a quick click opens the pop-up at once.
            // Only sideways travel counts: 3 pixels keep waiting, 4 end it.
            while (StillDown() && TickCount() - start < GetDblTime()) {
                Point p;
                GetMouse(&p);
                if (std::abs(p.h - local.h) > 3) break;
            }
            // A value typed since: the pop-up opens at it.
            if (legacy && legacy->value_ptr == &own_slider_value)
                own_slider_value = slider_value_in(GetFixed(), minimum, maximum);
            // Four pixels below the field at its left edge. The conversion to screen coordinates
            // relies on the port set above.
            Point below{short(rect.bottom + 4), rect.left};
            LocalToGlobal(&below);
            popup->ShowSlider(below);
            return true;
        }
    }
    if (get_obj_with_focus() != this) set_obj_with_focus(this);
    SavePortHelper port(owner->window);
    RGBForeColor(&kBlack);
    if (!editing()) {
        SelectWindow(owner->window);
        TEActivate(field);
    }
    // The false means that Shift does not extend the selection. TEClick follows the mouse until
    // the button is released, so the redraw below shows the final selection.
    TEClick(event->where, false, field);
    Update(true, rect);
    return true;
}

// Returns true on every path, so keys sent here count as handled even when they change nothing.
bool edit_text_object::keydown(EventRecord* event) {
    if (!event) return true;
    const UInt32 key = UInt32(event->message) & 0xFFFF;
    if (legacy && (key == kUpArrowKey || key == kDownArrowKey)) {
        const long now = GetFixed();
        // The step starts from the text as typed and stops at the range's ends: from 99.5 with
        // step 1 and maximum 100 the result is 100.
        const long next = key == kUpArrowKey ? std::min(now + step, maximum) : std::max(now - step, minimum);
        unsigned char text[256];
        to_pascal(readout_text(readout_kind, next, true, true), text, sizeof text);
        // Written directly instead of through SetFixed, which would put a bound setting's old
        // value back. Only the text changes here; the command runs when editing ends.
        te_set_text(field, c_text(text));
        if (field) TESetSelect(0, 0x7FFF, field);
        Update(false, rect);
        return true;
    }
    const UInt8 ch = UInt8(event->message & charCodeMask);
    if (ch == kReturnChar || ch == kEnterChar || ch == kEscapeChar) {
        // Return, Enter and Escape end the editing, which commits the value, and give the keys
        // back to the document.
        if (get_obj_with_focus() == this) deactivate_obj_with_focus();
        return true;
    }
    if (field) {
        TEKeyWithModifiers(short(ch), UInt16(event->modifiers), field);
        Update(true, rect);
    }
    return true;
}

void edit_text_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    // A field read from a slider record writes one again, with the value and carried parts as they
    // were read. The cursor is passed by reference, so it is not advanced here.
    if (from_slider) {
        const slider_record& r = read_slider;
        pack_slider_tail(cursor, mode, {r.value, r.carried_short, r.carried_bytes, r.disabled, minimum, maximum, step,
                                        font_id, font_size, readout_kind, r.carried_tail, tip, command_name,
                                        update_name});
        return;
    }
    std::memset(t, 0, 200);
    packed_put16(t, font_id, sw);
    packed_put16(t + 2, font_size, sw);
    // Only whole numbers fit: 6553600 is written as 100, and a fraction would be dropped.
    packed_put16(t + 4, short(minimum / 65536), sw);
    packed_put16(t + 6, short(maximum / 65536), sw);
    write_name_field(t + 8, tip);
    write_name_field(t + 72, command_name);
    write_name_field(t + 136, update_name);
    cursor += 200;
}

void edit_text_object::translatedeep(short dh, short dv) {
    offset_te(field, dh, dv);
    // The saved slider rectangles move too, so that a palette written after a move stores the new
    // position.
    for (Rect* r : {&read_slider.rect, &read_slider.bounds, &read_slider.box}) OffsetRect(r, dh, dv);
}

// Other fields leave the caller's values untouched. Without the saved geometry, each save and
// reload of a slider's field would cut another 10 pixels off for the arrow.
void edit_text_object::stored_header(short& t, Rect& r, Rect& b, Rect& box) const {
    if (!from_slider) return;
    t = kTypeSlider;
    r = read_slider.rect, b = read_slider.bounds, box = read_slider.box;
}

void edit_text_object::IdealResize() {
    if (!field || !owner || !owner->window) return;
    SavePortHelper port(owner->window);
    TextFont((*field)->txFont);
    TextSize((*field)->txSize);
    // The length byte is a separate literal because the digits after it would otherwise be read as
    // part of the hex escape.
    const unsigned char sample[] = "\x06" "99.999";
    short width = StringWidth(sample);
    if (readout_kind != kReadoutNone && sldr_reportproc_dispatcher(readout_kind)) {
        std::string widest = readout_text(readout_kind, maximum, true, true);
        // Every digit is measured as a 9, so a maximum shown as 100 reserves the width of 999.
        for (char& c : widest)
            if (c >= '0' && c <= '8') c = '9';
        unsigned char pascal[256];
        to_pascal(widest, pascal, sizeof pascal);
        width = std::max(width, StringWidth(pascal));
    }
    rect = Rect{rect.top, rect.left, short(rect.top + 20), short(rect.left + width + 4)};
    bounds = rect;
    Rect view = rect;
    InsetRect(&view, 2, 2);
    (*field)->viewRect = (*field)->destRect = view;
    // centre_line shifts from the present position, so both rectangles must be freshly set before
    // it, as above; repeated calls alone would push the text further down.
    centre_line(field);
    if (flags & kObjSliderEditField) {
        // The arrow box is 10 pixels wide and reaches one pixel above and below the text, so
        // bounds grows to enclose it.
        bounds.right = short(bounds.right + 10);
        bounds.top = short(bounds.top - 1), bounds.bottom = short(bounds.bottom + 1);
        ro_rect = Rect{short(rect.top - 1), rect.right, short(rect.bottom + 1), short(rect.right + 10)};
    }
}

void edit_text_object::OnParentResize(short dw, short dh) {
    palette_obj::OnParentResize(dw, dh);
    if (!field) return;
    Rect& v = (*field)->viewRect;
    Rect& d = (*field)->destRect;
    // TextEdit's rectangles are separate from the object's and have to follow the window as well.
    // With dw = 20, a left-anchored field that follows the right edge widens by 20; one without
    // the left anchor moves by 20 at the same width.
    for (Rect* r : {&v, &d}) {
        if (flags & kObjFollowRight) r->right = short(r->right + dw);
        if (!(flags & kObjAnchorLeft)) r->left = short(r->left + dw);
        if (flags & kObjFollowBottom) r->bottom = short(r->bottom + dh);
        if (!(flags & kObjAnchorTop)) r->top = short(r->top + dh);
    }
}

void edit_text_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void edit_text_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    if (legacy) set_slider_window(legacy, p ? p->window : nullptr);
    if (!p || !p->window) return;
    if (!field) make_field(false);
    // TextEdit draws into the port stored in its record, so a field that already existed has to be
    // pointed at the new window.
    if (field) (*field)->inPort = GetWindowPort(p->window);
}

bool edit_text_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "tip") return set_name_field(tip, v), true;
    if (f == "command") return set_name_field(command_name, v), true;
    if (f == "update") return set_name_field(update_name, v), true;
    return false;
}
bool edit_text_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}
bool edit_text_object::set_number_field(const std::string& f, const long* v, int n) {
    if (f == "box") return set_readout_box(*this, v, n);
    // The stored field keeps whole numbers only.
    if (f == "range" && n == 3 && v[0] <= v[1] && v[0] % 65536 == 0 && v[1] % 65536 == 0 &&
        v[0] / 65536 >= -32768 && v[1] / 65536 <= 32767) {
        // For example 0, 6553600 and 65536 give 0 to 100 in steps of 1. A maximum of 32768, one
        // half, fails the remainder test and leaves the range as it was.
        minimum = v[0], maximum = v[1], step = v[2];
        return true;
    }
    return false;
}
