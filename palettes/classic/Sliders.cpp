/*
 * Three palette controls are run here: a slider with a typed readout, a narrow slider with fixed
 * stops, and a scroll bar around a system control. Each is read from a fixed-size packed record
 * and written back in the same layout. Records read this way also join the update table under
 * their update name. The slider's value is reached through its legacy slider, whose pointer a
 * feature may aim at its own variable. Drags, arrow keys and typed text all end in that value, and
 * the readout text is then made from it again. The narrow slider and scroll bar hand clicks to
 * procedures found by name.
 */
#include "palettes/classic/Sliders.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ReadoutValues.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Appearance.h"
#include "window/document/SavePortHelper.h"

short std_narrow_slider_width = 12, std_narrow_slider_height = 12;
// While this is null, or narrower than the standard width, the narrow slider draws a plain filled
// block instead.
pic_handle std_narrow_slider = nullptr;

namespace {

// These are compared with the low 16 bits of an event's message, where the key code sits above the
// character code: 0x7E is the key and 0x1E its character.
constexpr UInt32 kUpArrowKey = 0x7E1E, kDownArrowKey = 0x7D1F;
constexpr UInt8 kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27;

// An object without an owner counts as not shown, so callers need no separate test before they
// redraw.
bool shown_state(const palette_obj* o) { return o->owner && o->state_number == o->owner->current_state_number; }

const RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// The slider being dragged: its legacy slider's action runs the feature's change procedure
// and brings the readout box along.
slider_object* g_dragged = nullptr;
// Every slider with a legacy slider, for binding the features' variables late.
std::set<slider_object*> g_sliders;
// Set together with g_dragged just before track_slider and cleared just after it, so follow_drag
// does nothing outside a drag.
slider_change_proc g_dragged_change = nullptr;
// The feature's procedure runs first, so the readout text is made from the value as that procedure
// leaves it.
void follow_drag() {
    if (g_dragged_change) g_dragged_change();
    if (g_dragged) {
        if (g_dragged->field) g_dragged->UpdateTextWithCurrentValue(false);
        g_dragged->UpdateReadout(true);
    }
}

// Both rectangles must move together: destRect places the text and viewRect clips it. A null
// handle is accepted because a slider may have no field.
void offset_te(TEHandle te, short dh, short dv) {
    if (!te) return;
    OffsetRect(&(*te)->destRect, dh, dv);
    OffsetRect(&(*te)->viewRect, dh, dv);
}

}  // namespace

bool IsTEditActive(TEHandle te) { return te && *te && (*te)->active; }

// The cut to 255 characters lets GetFixed put the length in one byte and the text in a 256-byte
// Pascal string.
std::string te_text(TEHandle te) { return te && *te ? (*te)->text.substr(0, 255) : std::string(); }

void te_set_text(TEHandle te, const std::string& text) {
    if (te) TESetText(text.data(), long(text.size()), te);
}

// --- Slider --------------------------------------------------------------------------------

slider_object::slider_object(const char*& cursor, palette* p) : palette_obj(cursor) {
    // The tail is 222 bytes: numbers up to offset 30, then three 64-byte name fields at 30, 94 and
    // 158. pack_slider_tail writes the same offsets, so a change to one needs the same change to
    // the other.
    const char* t = cursor;
    value = SInt32(packed_get_signed32(t));
    // The carried fields have no effect on the slider; they are kept so that packdeep can write
    // back what was read.
    carried_short = packed_get16(t + 4);
    carried_bytes[0] = UInt8(t[6]), carried_bytes[1] = UInt8(t[7]);
    disabled = UInt8(t[8]);
    minimum = packed_get_signed32(t + 10), maximum = packed_get_signed32(t + 14), increment = packed_get_signed32(t + 18);
    font_id = packed_get16(t + 22), font_size = packed_get16(t + 24);
    readout_kind = packed_get16(t + 26);
    carried_tail = packed_get16(t + 28);
    read_name_field(tip, t + 30);
    read_name_field(command_name, t + 94);
    read_name_field(update_name, t + 158);
    cursor += 222;
    // The owner has to be set before build, because make_field opens its port on owner->window.
    owner = p;
    build(p, false);
    AddRemoveUpdateTable(true);
}

// An objectType of zero becomes kTypeSlider. This constructor fills only the header; it neither
// calls build nor joins the update table.
slider_object::slider_object(short objectId, short objectType, UInt32 f, palette* p, palette_state* s,
                             const Rect* r, const unsigned char* objectName)
    : palette_obj(objectId, objectType ? objectType : kTypeSlider, f, p, s, r, objectName) {}

// Makes a compact copy for another palette. Its legacy slider shows its own readout, so the copy
// gets no text field, and its value starts at zero instead of following the source's.
slider_object::slider_object(const slider_object* source, palette* p) : palette_obj(source) {
    owner = p;
    state_number = p ? p->current_state_number : 0;
    state = p ? p->current_state : nullptr;
    carried_short = source->carried_short;
    std::copy(source->carried_bytes, source->carried_bytes + 2, carried_bytes);
    disabled = source->disabled;
    minimum = source->minimum, maximum = source->maximum, increment = source->increment;
    font_id = source->font_id, font_size = source->font_size;
    readout_kind = source->readout_kind;
    carried_tail = source->carried_tail;
    // The copied rectangles already include this growth, and build leaves them alone for a copy,
    // so the amounts come along for stored_header to take off.
    box_grown = source->box_grown;
    bounds_grown_above = source->bounds_grown_above, bounds_grown_below = source->bounds_grown_below;
    std::memcpy(tip, source->tip, sizeof tip);
    std::memcpy(command_name, source->command_name, sizeof command_name);
    std::memcpy(update_name, source->update_name, sizeof update_name);
    // The bar becomes 85 wide and the readout box shifts by as much as the right edge did. With
    // left 10 and right 150, the new right is 95 and the box moves 55 to the left.
    const short oldRight = rect.right;
    rect.right = short(rect.left + 85);
    OffsetRect(&ro_rect, short(rect.right - oldRight), 0);
    bounds.right = ro_rect.right;
    value = 0;
    build(p, true);
    // build has just set the legacy flag from the object's own; the source's legacy flag can
    // differ, and it wins here.
    if (legacy && source->legacy) legacy->disabled = source->legacy->disabled;
    AddRemoveUpdateTable(true);
}

// Takes off what build added, so that reading and writing a record does not make it grow. If box
// and bounds both end at 40, build leaves them at 41 and 42 with growths of 1 and 2, and both are
// stored as 40 again.
void slider_object::stored_header(short&, Rect&, Rect& b, Rect& box) const {
    box.top = short(box.top + box_grown), box.bottom = short(box.bottom - box_grown);
    b.top = short(b.top + bounds_grown_above), b.bottom = short(b.bottom - bounds_grown_below);
}

// Returns whether a procedure exists for the command name. The procedure may redirect value_ptr,
// which is why readers go through current() and not the value field.
bool slider_object::bind_variable() {
    slider_stuffing_proc stuff = legacy ? sldr_stuffingproc_dispatcher(command_name) : nullptr;
    if (stuff) stuff(legacy);
    return stuff != nullptr;
}

// Only sliders that found a procedure are redrawn; the others still show what they did before.
void bind_slider_variables() {
    for (slider_object* s : g_sliders)
        if (s->bind_variable()) s->Update(false);
}

// The references kept elsewhere (the slider set, the drag, the focus and the update table) go
// first, so none of them is left pointing at a slider whose parts are being disposed of.
slider_object::~slider_object() {
    g_sliders.erase(this);
    if (g_dragged == this) g_dragged = nullptr;
    if (get_obj_with_focus() == this) forget_obj_with_focus();
    AddRemoveUpdateTable(false);
    dispose_slider(legacy);
    TEDispose(field);
}

// ownReadout is true for copies, whose legacy slider draws the readout. Otherwise the box and
// bounds are enlarged here and a text field is made once there is a window.
void slider_object::build(palette* p, bool ownReadout) {
    char title[32] = {0};
    // The name is a Pascal string with its length in the first byte. The array starts zeroed, so a
    // name of up to 31 characters ends in a null.
    std::memcpy(title, name + 1, name[0]);
    const Rect read = bounds;
    if (!ownReadout) {
        // The box is drawn a pixel taller than its record, which keeps it as it was.
        box_grown = 1;
        ro_rect.top = short(ro_rect.top - 1);
        ro_rect.bottom = short(ro_rect.bottom + 1);
        bounds.top = std::min(bounds.top, ro_rect.top);
        bounds.bottom = std::max(bounds.bottom, ro_rect.bottom);
        bounds_grown_above = short(read.top - bounds.top), bounds_grown_below = short(bounds.bottom - read.bottom);
    }
    const Rect r{rect.top, rect.left, short(rect.bottom + 3), rect.right};
    // The legacy slider keeps the address of this object's value, so the object must stay where it
    // is while the slider lives. An empty name is passed as no title at all.
    legacy = make_slider(&r, minimum, maximum, &value, p ? p->window : nullptr, follow_drag,
                         name[0] ? title : nullptr, sldr_reportproc_dispatcher(readout_kind), increment,
                         ownReadout);
    // Without a legacy slider the object stays usable as a record; drawing, hits and layout test
    // for null and do nothing with it.
    if (!legacy) return;
    legacy->disabled = disabled;
    // draw_palette_slider_bg casts its datum to slider_object, so user_data has to be this object
    // and nothing else.
    legacy->bgdrawproc = draw_palette_slider_bg;
    legacy->user_data = this;
    // The feature may point the slider at its own variable.
    bind_variable();
    g_sliders.insert(this);
    if (ownReadout) return;
    // One more row is added below the box, and counted in the growth so that stored_header removes
    // it too.
    bounds.bottom = short(bounds.bottom + 1);
    bounds_grown_below = short(bounds_grown_below + 1);
    if (p && p->window) make_field();
}

// Needs an owner with a window; both callers check for one. If TENew fails the field stays null
// and the slider works without typing.
void slider_object::make_field() {
    SavePortHelper port(owner->window);
    // The label font is set before TENew because a new edit record takes its font from the current
    // port.
    set_9pt_label_font();
    Rect dest = ro_rect;
    InsetRect(&dest, 2, 2);
    Rect view = dest;
    InsetRect(&view, -1, -1);
    field = TENew(&dest, &view);
    if (!field) return;
    FontInfo info{};
    GetFontInfo(&info);
    const short line = short(info.ascent + info.descent + info.leading);
    const short height = short(dest.bottom - dest.top);
    if (line < height) offset_te(field, 0, short((height - line) / 2));
    TEAutoView(true, field);
}

// Reads the bound variable when there is one; the object's own value serves only when no legacy
// slider or pointer exists.
long slider_object::current() const {
    return legacy && legacy->value_ptr ? long(*legacy->value_ptr) : long(value);
}

bool slider_object::editing() const { return IsTEditActive(field); }

// The flag goes straight to readout_text: false gives the text that a click opens for editing,
// true the text shown otherwise.
std::string slider_object::readout(bool flag) const {
    return readout_text(readout_kind, current(), flag, false);
}

bool slider_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    return DrawWithEditText();
}

// The slider is drawn first and the readout box painted over it, then the text. Returning true
// early counts the object as drawn even when there is nothing to draw with.
bool slider_object::DrawWithEditText() {
    if (!legacy || !owner || !owner->window) return true;
    draw_slider(legacy);
    SavePortHelper port(owner->window);
    RGBForeColor(&kWhite);
    PaintRect(&ro_rect);
    RGBForeColor(&kBlack);
    DrawThemeEditTextFrame(&ro_rect, kThemeStateActive);
    if (field) {
        // While the field is being edited its text is left alone; refreshing it here would wipe
        // half-typed input at each repaint.
        if (!editing()) UpdateTextWithCurrentValue(false);
        set_9pt_label_font();
        if (disabled) {
            const RGBColor dim{0x7777, 0x7777, 0x7777};
            RGBForeColor(&dim);
        }
        TEUpdate(&(*field)->viewRect, field);
        RGBForeColor(&kBlack);
    }
    return true;
}

void slider_object::UpdateTextWithCurrentValue(bool select) {
    if (!field) return;
    te_set_text(field, readout(true));
    // The end of 0x7FFF lies past any readout text, so the whole text is selected and the next key
    // typed replaces it.
    if (select)
        TESetSelect(0, 0x7FFF, field);
    else
        TESetSelect(0, 0, field);
}

// A click in the readout box starts or continues typing; a click anywhere else is tracked as a
// drag. With kReadoutNone the box is not treated as a field, so the click goes to the drag.
bool slider_object::hit(EventRecord* event) {
    if (disabled || !event || !legacy) return false;
    const Point where = event->where;
    if (readout_kind != kReadoutNone && PtInRect(where, &ro_rect)) {
        if (get_obj_with_focus() && get_obj_with_focus() != this) deactivate_obj_with_focus();
        if (!field) return false;
        SavePortHelper port(owner->window);
        // Only the first click loads the text and activates the field. Later clicks skip this, so
        // they move the caret without losing what was typed.
        if (!editing()) {
            set_obj_with_focus(this);
            te_set_text(field, readout(false));
            TESetSelect(0, 0x7FFF, field);
            TEActivate(field);
        }
        RGBForeColor(&kBlack);
        TEClick(where, false, field);
        UpdateReadout(true);
        return true;
    }
    // Typing ends before the drag starts. With the field still active, GetFixed would write the
    // typed number over the dragged one.
    deactivate_obj_with_focus();
    {
        SavePortHelper port(owner ? owner->window : nullptr);
        tracking = 1;
        g_dragged = this;
        g_dragged_change = sldr_changeproc_dispatcher(command_name);
        // Tracking gets a copy of the point, so the event handed to the command below still holds
        // the place of the press.
        Point at = where;
        track_slider(legacy, &at);
        g_dragged = nullptr;
        g_dragged_change = nullptr;
        tracking = 0;
    }
    if (field) {
        // The field shows the value the drag left before it takes the keys.
        UpdateTextWithCurrentValue(false);
        set_obj_with_focus(this);
        TESetSelect(0, 0, field);
        TEActivate(field);
    }
    // The field is active again by now, so a command that calls GetFixed has the field's text
    // parsed and stored. That is why the text was refreshed first: the old text would undo the
    // drag.
    run_button_command(command_name, this, event);
    Update(true);
    return true;
}

// Returns true for every event, including keys that change nothing.
bool slider_object::keydown(EventRecord* event) {
    if (!event) return true;
    const UInt32 key = UInt32(event->message) & 0xFFFF;
    if (key == kUpArrowKey || key == kDownArrowKey) {
        // GetFixed takes in a number still being typed, so the arrows step from it. The step stops
        // at the limits: from 50 with an increment of 5 and a maximum of 52, Up gives 52.
        const long now = GetFixed();
        const long next = key == kUpArrowKey ? std::min(now + increment, maximum) : std::max(now - increment, minimum);
        if (legacy) set_slider_value(legacy, next);
        // The text must follow the new value at once, or the next GetFixed would parse the old
        // text and step back.
        UpdateTextWithCurrentValue(true);
        Update(false);
        return true;
    }
    const UInt8 ch = UInt8(event->message & charCodeMask);
    if (ch == kReturnChar || ch == kEnterChar || ch == kEscapeChar) {
        // Return and Enter take the typed value, as leaving the field does; Escape puts the
        // value back. Either way the keys go back to the document.
        if (ch == kEscapeChar) UpdateTextWithCurrentValue(false);
        // Escape has already restored the text at this point, because leaving the field takes
        // whatever text it holds.
        if (get_obj_with_focus() == this) deactivate_obj_with_focus();
        return true;
    }
    if (field) {
        RGBForeColor(&kBlack);
        // A key changes only the text. The value follows when GetFixed next parses it, so an
        // unfinished number does not disturb the slider.
        TEKeyWithModifiers(short(ch), UInt16(event->modifiers), field);
        UpdateReadout(true);
    }
    return true;
}

// Reading has a side effect while the field is active: the typed text is parsed and stored in the
// slider, hence the const_cast. Text that does not parse leaves the value as it was.
long slider_object::GetFixed() const {
    if (editing()) {
        unsigned char text[256] = {0};
        const std::string typed = te_text(field);
        text[0] = UInt8(typed.size());
        std::memcpy(text + 1, typed.data(), text[0]);
        convert_readout_value_to_dval(text, const_cast<slider_object*>(this));
    }
    return current();
}

// The limits come from the legacy slider, not from the object's minimum and maximum. Any failed
// step returns without touching the value.
void convert_readout_value_to_dval(const unsigned char* text, slider_object* s) {
    if (!s || !text || s->readout_kind == kReadoutNone || !s->legacy) return;
    double d = 0;
    if (!parse_slider_number(std::string(reinterpret_cast<const char*>(text + 1), text[0]), d)) return;
    long v = 0;
    if (slider_value_from_number(s->readout_kind, d, s->legacy->min_value, s->legacy->max_value, v))
        set_slider_value(s->legacy, v);
}

// The buffer needs 222 bytes at the cursor. Clearing them first gives a fixed zero to the byte at
// offset 9, which no field fills. The mode decides whether numbers are byte-swapped.
void pack_slider_tail(char*& cursor, short mode, const slider_tail_fields& f) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 222);
    packed_put32(t, UInt32(f.value), sw);
    packed_put16(t + 4, f.carried_short, sw);
    t[6] = char(f.carried_bytes[0]), t[7] = char(f.carried_bytes[1]);
    t[8] = char(f.disabled);
    packed_put32(t + 10, UInt32(f.minimum), sw), packed_put32(t + 14, UInt32(f.maximum), sw);
    packed_put32(t + 18, UInt32(f.increment), sw);
    packed_put16(t + 22, f.font_id, sw), packed_put16(t + 24, f.font_size, sw);
    packed_put16(t + 26, f.readout_kind, sw), packed_put16(t + 28, f.carried_tail, sw);
    write_name_field(t + 30, f.tip);
    write_name_field(t + 94, f.command_name);
    write_name_field(t + 158, f.update_name);
    cursor += 222;
}

// The list must keep the member order of slider_tail_fields. It stores the object's own value
// field, not the variable a feature may have bound.
void slider_object::packdeep(char*& cursor, short mode) {
    pack_slider_tail(cursor, mode, {value, carried_short, carried_bytes, disabled, minimum, maximum, increment, font_id,
                                    font_size, readout_kind, carried_tail, tip, command_name, update_name});
}

// The legacy slider and the edit field keep rectangles of their own in window coordinates, so they
// have to be moved along with the object.
void slider_object::translatedeep(short dh, short dv) {
    if (legacy) {
        OffsetRect(&legacy->bar_rect, dh, dv);
        OffsetRect(&legacy->frame_rect, dh, dv);
        OffsetRect(&legacy->indicator_rect, dh, dv);
    }
    offset_te(field, dh, dv);
}

void slider_object::OnParentResize(short dw, short dh) {
    palette_obj::OnParentResize(dw, dh);
    if (!legacy) return;
    slider* s = legacy;
    // With kObjFollowRight and kObjAnchorLeft the bar stretches: 10 to 110 becomes 10 to 130 for a
    // dw of 20. Without the anchor it slides to 30 to 130. The indicator and readout box keep
    // their width and move by 20 in both cases.
    if (flags & kObjFollowRight) {
        s->bar_rect.right += dw, s->frame_rect.right += dw, s->indicator_rect.right += dw;
        s->indicator_rect.left += dw;
        ro_rect.left += dw, ro_rect.right += dw;
        offset_te(field, dw, 0);
    }
    if (!(flags & kObjAnchorLeft)) s->bar_rect.left += dw, s->frame_rect.left += dw;
    if (flags & kObjFollowBottom) {
        s->bar_rect.bottom += dh, s->frame_rect.bottom += dh, s->indicator_rect.bottom += dh;
        ro_rect.top += dh, ro_rect.bottom += dh;
        offset_te(field, 0, dh);
    }
    if (!(flags & kObjAnchorTop)) s->bar_rect.top += dh, s->frame_rect.top += dh, s->indicator_rect.top += dh;
    // Recomputed last, once both edges are final; in the stretched case above it goes from 100 to
    // 120.
    s->track_length = short(s->bar_rect.right - s->bar_rect.left);
}

void slider_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

// A slider in a state that is not current is skipped. The area is a pixel larger than the bounds
// above, below and to the right.
void slider_object::Update(bool redraw) {
    if (!shown_state(this)) return;
    const Rect r{short(bounds.top - 1), bounds.left, short(bounds.bottom + 1), short(bounds.right + 1)};
    palette_obj::Update(redraw, r);
}

// Repaints only the inside of the box, since this runs for each drag step and typed key.
void slider_object::UpdateReadout(bool redraw) {
    if (!shown_state(this)) return;
    Rect r = ro_rect;
    InsetRect(&r, 1, 1);
    palette_obj::Update(redraw, r);
}

// The early return needs both flags to agree already. set_flag_field changes the object's flag
// alone, so the legacy slider's may still need setting.
void slider_object::Enable(bool enable, bool redraw) {
    if (disabled == UInt8(!enable) && (!legacy || legacy->disabled == UInt8(!enable))) return;
    disabled = !enable;
    if (legacy) legacy->disabled = disabled;
    Update(redraw);
}

// The number passed is ignored, here and in SetFixed: the value lives behind value_ptr, and the
// call only redraws the slider to show it.
void slider_object::SetShort(short, bool redraw) {
    if (legacy && legacy->value_ptr) Update(redraw);
}
void slider_object::SetFixed(long, bool redraw) {
    if (legacy && legacy->value_ptr) Update(redraw);
}

void slider_object::set_title(const unsigned char* title) {
    if (legacy) set_slider_title(legacy, title);
}

namespace {
// The walk goes on from the current object after the callback returns, so a callback must neither
// delete that object nor take it out of the category. Objects of other kinds are skipped.
template <typename Each>
void for_sliders_in(short category, Each each) {
    for (palette_obj* o = get_next_obj_in_upd_cat(nullptr, category); o; o = get_next_obj_in_upd_cat(o, category))
        if (auto* s = dynamic_cast<slider_object*>(o)) each(*s);
}
}  // namespace

void set_slider_title_in_updt_cat(short category, const unsigned char* title) {
    if (title) for_sliders_in(category, [title](slider_object& s) { s.set_title(title); });
}

void set_slider_tt_in_updt_cat(short category, const unsigned char* tip) {
    if (!tip) return;
    // A tip longer than the field holds is cut to it.
    const std::string text(reinterpret_cast<const char*>(tip + 1), tip[0]);
    for_sliders_in(category, [&text](slider_object& s) { set_name_field(s.tip, text); });
}

void slider_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    if (legacy) set_slider_window(legacy, p ? p->window : nullptr);
    if (!p || !p->window) return;
    // A palette read before its window was made gets the field with the window.
    if (!field && legacy && !legacy->show_readout) make_field();
    // An edit record draws into the port stored in it, so a field that came from another palette
    // has to be pointed at the new window.
    if (field) (*field)->inPort = GetWindowPort(p->window);
}

// Each match stores the text and then yields true through the comma; false means the name is not
// one of this object's fields.
bool slider_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "tip") return set_name_field(tip, v), true;
    if (f == "command") return set_name_field(command_name, v), true;
    if (f == "update") return set_name_field(update_name, v), true;
    return false;
}
bool slider_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}
// Takes top, left, bottom, right. {10, 20, 26, 60} makes a box 16 high and 40 wide. An inverted
// box is refused with nothing changed; an accepted one can enlarge the bounds but not shrink them.
bool set_readout_box(palette_obj& o, const long* v, int n) {
    if (n != 4 || v[2] < v[0] || v[3] < v[1]) return false;
    o.ro_rect = Rect{short(v[0]), short(v[1]), short(v[2]), short(v[3])};
    UnionRect(&o.bounds, &o.ro_rect, &o.bounds);
    return true;
}

bool slider_object::set_number_field(const std::string& f, const long* v, int n) {
    if (f == "box") return set_readout_box(*this, v, n);
    // The limits must be in order, though they may be equal. A refused range falls through to the
    // final false, the same answer as an unknown name.
    if (f == "range" && n == 3 && v[0] <= v[1]) {
        minimum = v[0], maximum = v[1], increment = v[2];
        return true;
    }
    if (f == "readout" && n == 1 && v[0] >= -1 && v[0] <= 11) {
        readout_kind = short(v[0]);
        return true;
    }
    if (f == "value" && n == 1) {
        value = SInt32(v[0]);
        return true;
    }
    return false;
}

// Answers several questions by its return value: the text's width when there is no datum, 0 when
// the palette is hidden or the area misses it, and 1 otherwise. With draw false it only tests and
// paints nothing.
short draw_palette_slider_bg(void* datum, const Rect* area, bool draw, short h, short, const unsigned char* text,
                             UInt32 colour) {
    const short w = text ? MeasureQDText(text, kLabelThemeFont).h : 0;
    auto* o = static_cast<slider_object*>(datum);
    if (!o) return w;
    palette* p = o->owner;
    if (!p || !p->window || !IsWindowVisible(p->window)) return 0;
    short height = p->height, width = p->width;
    if (palette_state* s = p->current_state) {
        // A collapsed state counts with its collapsed size, but only where that size is above
        // zero; otherwise the full size is used.
        height = s->collapsed && s->collapsed_height > 0 ? s->collapsed_height : s->height;
        width = s->collapsed && s->collapsed_width > 0 ? s->collapsed_width : s->width;
    }
    const Rect content{0, 0, height, width};
    if (area && !area_meets(content, area)) return 0;
    if (!draw) return 1;
    // The text starts at the caller's h, is as wide as measured, and takes the height of the
    // slider's bounds.
    const Rect box{o->bounds.top, h, o->bounds.bottom, short(h + w)};
    DrawQDText(text, box, kLabelThemeFont, teFlushLeft, colour & 0xFFFFFF);
    return 1;
}

// --- Narrow slider ---------------------------------------------------------------------------

narrow_slider_object::narrow_slider_object(const char*& cursor) : palette_obj(cursor) {
    // The tail is 208 bytes: seven shorts, two single bytes at 14 and 15, and 64-byte name fields
    // at 16, 80 and 144. packdeep mirrors it.
    const char* t = cursor;
    carried_short = packed_get16(t);
    value = packed_get16(t + 2);
    // At least two positions are kept, so there is always one step to move.
    count = std::max<short>(packed_get16(t + 4), 2);
    drag_offset = packed_get16(t + 6);
    tracked_position = packed_get16(t + 8);
    slider_highlight = packed_get16(t + 10);
    first_position_highlight = packed_get16(t + 12);
    // The stored byte is not used: a slider just read is not being dragged, and a set flag would
    // make thumb_rect add the stored drag offset.
    tracking = 0;
    carried_byte = UInt8(t[15]);
    read_name_field(tip, t + 16);
    read_name_field(command_name, t + 80);
    read_name_field(update_name, t + 144);
    // Clamped after count is settled: with a count of 5, a stored 9 becomes 4.
    value = std::clamp<short>(value, 0, short(count - 1));
    cursor += 208;
    AddRemoveUpdateTable(true);
}

narrow_slider_object::narrow_slider_object(short objectId, short objectType, UInt32 f, palette* p,
                                           palette_state* s, const Rect* r, const unsigned char* objectName)
    : palette_obj(objectId, objectType ? objectType : kTypeNarrowSlider, f, p, s, r, objectName) {
    // The bounds take in the shadow, which falls outside the slider's own rectangle, so that
    // repaints of the bounds cover it too.
    Rect shadow;
    get_outside_shadow_rect(&rect, short(shadow_x_offset), short(shadow_y_offset), short(shadow_softness), &shadow);
    UnionRect(&bounds, &shadow, &bounds);
}

narrow_slider_object::~narrow_slider_object() {
    if (get_obj_with_focus() == this) forget_obj_with_focus();
    AddRemoveUpdateTable(false);
}

// Whole pixels between neighbouring positions. A rectangle 115 high with a thumb of 12 and 6
// positions gives 103 / 5 = 20; the 3 pixels left over stay below the last position.
short narrow_slider_object::step() const {
    const short span = short(rect.bottom - std_narrow_slider_height - rect.top);
    return short(span / std::max<short>(short(count - 1), 1));
}

// During a drag this also sets tracked_position, and hit calls it for that effect alone.
Rect narrow_slider_object::thumb_rect() {
    const short s = step();
    long g = long(value) * s;
    if (tracking) {
        // The thumb follows the mouse freely between the end positions while the position rounds
        // to the nearest. With value 2, a step of 20 and an offset of 13, the thumb is 53 down and
        // the position is (53 + 10) / 20 = 3. A step of zero keeps the value.
        g = std::clamp<long>(g + drag_offset, 0, long(count - 1) * s);
        tracked_position = s > 0 ? short((g + s / 2) / s) : value;
    }
    return Rect{short(rect.top + g), rect.left, short(rect.top + g + std_narrow_slider_height),
                short(rect.left + std_narrow_slider_width)};
}

bool narrow_slider_object::draw(char** pic, Rect* area, short pass) {
    const Rect thumb = thumb_rect();
    if (pass == kDrawShadows) {
        // The shadow is left out during a drag and comes back with the final Update in hit.
        if (!tracking && area)
            render_outside_shadow(&thumb, short(shadow_x_offset), short(shadow_y_offset), short(shadow_softness),
                                  0x8000, pic, area, false);
        return true;
    }
    if (pass != kDrawOffscreen) return false;
    if (!area || !area_meets(thumb, area)) return true;
    Rect clipped;
    SectRect(&thumb, area, &clipped);
    Rect to = clipped;
    // The target picture starts at the area's corner, the source at the thumb's. With the area's
    // top at 100 and the thumb from 95 to 107, rows 5 to 12 of the source go to rows 0 to 7.
    OffsetRect(&to, short(-area->left), short(-area->top));
    if (std_narrow_slider && pic_width(std_narrow_slider) >= std_narrow_slider_width) {
        Rect from{short(clipped.top - thumb.top), short(clipped.left - thumb.left), 0, 0};
        from.bottom = short(from.top + clipped.bottom - clipped.top);
        from.right = short(from.left + clipped.right - clipped.left);
        unmasked_pic_to_pic_general(std_narrow_slider, &from, pic, &to);
    } else {
        // Without the button parts' thumb, a plain dark thumb.
        fill_pic_rect(pic, &to, 0xFF505050u);
    }
    return true;
}

bool narrow_slider_object::hit(EventRecord* event) {
    deactivate_obj_with_focus();
    if (!event) return false;
    Rect grab = thumb_rect();
    // The thumb can be grabbed up to 4 pixels outside its edge. A press elsewhere on the track
    // returns false and moves nothing.
    InsetRect(&grab, -4, -4);
    if (!PtInRect(event->where, &grab)) return false;
    const short half = short(rect.left + std_narrow_slider_width / 2);
    update_hilite(state, slider_highlight, -1, true, true);
    // Remembers which position is lit, so that exactly that one is turned off before another is
    // lit. Highlights are numbered in a row: with a first of 10, position 2 lights 12.
    short lit = value;
    update_hilite(state, short(first_position_highlight + lit), half, true, true);
    SavePortHelper port(owner ? owner->window : nullptr);
    tracking = 1;
    // Cleared before the first Update, since thumb_rect adds the offset as soon as tracking is set
    // and an earlier drag may have left one.
    drag_offset = 0;
    Update(true);
    const short pressV = event->where.v;
    for (;;) {
        Point p{0, 0};
        MouseTrackingResult r = 0;
        // An error or a cancel leaves the loop without using the new point, so the last offset
        // recorded stands.
        if (TrackMouseLocation(nullptr, &p, &r) != noErr || r == kMouseTrackingUserCancelled) break;
        if (short(p.v - pressV) != drag_offset) {
            drag_offset = short(p.v - pressV);
            Update(true, rect);
            // Called for tracked_position only, so the comparison below does not depend on whether
            // the update has drawn yet.
            thumb_rect();
            if (tracked_position != lit) {
                update_hilite(state, short(first_position_highlight + lit), half, false, true);
                lit = tracked_position;
                update_hilite(state, short(first_position_highlight + lit), half, true, true);
            }
        }
        if (r == kMouseTrackingMouseUp) break;
    }
    // Must come before tracking is cleared, as thumb_rect sets tracked_position only while
    // tracking. Without movement it gives the starting value back.
    thumb_rect();
    tracking = 0;
    // The command runs only when the position changed, and after value is set, so it finds the new
    // one.
    if (tracked_position != value) {
        value = tracked_position;
        run_button_command(command_name, this, event);
    }
    update_hilite(state, slider_highlight, -1, false, true);
    update_hilite(state, short(first_position_highlight + lit), half, false, true);
    Update(true);
    return true;
}

void narrow_slider_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 208);
    const short shorts[7] = {carried_short, value, count, drag_offset, tracked_position, slider_highlight,
                             first_position_highlight};
    // The array's order is the record's order; the constructor reads the same seven shorts at
    // offsets 0 to 12.
    for (int i = 0; i < 7; ++i) packed_put16(t + 2 * i, shorts[i], sw);
    t[14] = char(tracking), t[15] = char(carried_byte);
    write_name_field(t + 16, tip);
    write_name_field(t + 80, command_name);
    write_name_field(t + 144, update_name);
    cursor += 208;
}

void narrow_slider_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void narrow_slider_object::SetShort(short v, bool redraw) {
    // Compared before clamping, so an out-of-range number still redraws even when it clamps to the
    // present value.
    if (v == value) return;
    value = std::clamp<short>(v, 0, short(count - 1));
    Update(redraw);
}

bool narrow_slider_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "tip") return set_name_field(tip, v), true;
    if (f == "command") return set_name_field(command_name, v), true;
    if (f == "update") return set_name_field(update_name, v), true;
    return false;
}
bool narrow_slider_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "value") return false;
    value = v;
    return true;
}
bool narrow_slider_object::set_number_field(const std::string& f, const long* v, int n) {
    // The lower limit of 2 matches the one the constructor enforces.
    if (f == "count" && n == 1 && v[0] >= 2 && v[0] <= 100) return count = short(v[0]), true;
    if (f == "highlights" && n == 2) {
        slider_highlight = short(v[0]), first_position_highlight = short(v[1]);
        return true;
    }
    return false;
}

// --- Scroll bar --------------------------------------------------------------------------------

scroll_bar_object::scroll_bar_object(const char*& cursor, palette* p) : palette_obj(cursor) {
    // The tail is 132 bytes: a short, two 64-byte name fields at 2 and 66, and a closing short at
    // 130.
    const char* t = cursor;
    procedure_switch = packed_get16(t);
    read_name_field(procedure_name, t + 2);
    read_name_field(update_name, t + 66);
    carried_short = packed_get16(t + 130);
    cursor += 132;
    // The control starts hidden with an empty range; ShowHide reveals it and Update gives it
    // numbers. Without a window yet, MoveToPalette makes it later.
    if (p && p->window) {
        const unsigned char empty[1] = {0};
        control = NewControl(p->window, &rect, empty, false, 0, 0, 0, 16, 0);
    }
    AddRemoveUpdateTable(true);
}

scroll_bar_object::scroll_bar_object(short objectId, short objectType, UInt32 f, palette* p, palette_state* s,
                                     const Rect* r, const unsigned char* objectName)
    : palette_obj(objectId, objectType ? objectType : kTypeScrollBar, f, p, s, r, objectName) {}

scroll_bar_object::~scroll_bar_object() {
    AddRemoveUpdateTable(false);
    DisposeControl(control);
}

bool scroll_bar_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(rect, area) || !control) return false;
    // A compositing window draws its controls itself after its paint; drawing the bar here
    // would only mark it for another paint, and the window would repaint without end.
    WindowAttributes a = 0;
    // If the attributes cannot be read, the window counts as not compositing and the bar is drawn
    // here.
    const bool composited = owner && owner->window && GetWindowAttributes(owner->window, &a) == noErr &&
                            (a & kWindowCompositingAttribute);
    if (!composited) Draw1Control(control);
    return true;
}

bool scroll_bar_object::hit(EventRecord* event) {
    bool handled = false;
    // The click reaches a procedure only when the switch is -1 and the name is known; otherwise
    // false is returned. The focus is dropped in either case, after the procedure has run.
    if (procedure_switch == -1)
        if (sb_hit_proc hit = sb_hit_proc_dispatcher(procedure_name)) {
            hit(this, event);
            handled = true;
        }
    deactivate_obj_with_focus();
    return handled;
}

void scroll_bar_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 132);
    packed_put16(t, procedure_switch, sw);
    write_name_field(t + 2, procedure_name);
    write_name_field(t + 66, update_name);
    packed_put16(t + 130, carried_short, sw);
    cursor += 132;
}

// The distances are ignored because the control is placed from rect, which has to be moved
// already. Hiding and showing again is done only in the current state, so a bar of another state
// does not appear.
void scroll_bar_object::translatedeep(short, short) {
    if (!control) return;
    const bool shown = shown_state(this);
    if (shown) HideControl(control);
    MoveControl(control, rect.left, rect.top);
    if (shown) ShowControl(control);
}

void scroll_bar_object::ShowHide(bool show) {
    if (!control) return;
    if (show)
        ShowControl(control);
    else
        HideControl(control);
}

void scroll_bar_object::OnParentResize(short dw, short dh) {
    palette_obj::OnParentResize(dw, dh);
    if (!control) return;
    const bool shown = shown_state(this);
    if (shown) HideControl(control);
    MoveControl(control, rect.left, rect.top);
    // The base class adjusts rect first; the control then takes both its place and its size from
    // it.
    SizeControl(control, short(rect.right - rect.left), short(rect.bottom - rect.top));
    if (shown) ShowControl(control);
}

// The same procedure name that serves hit also finds the metrics. Without one the control keeps
// its present numbers.
void scroll_bar_object::Update(bool) {
    if (!control) return;
    sb_metrics_proc metrics = sb_metrics_proc_dispatcher(procedure_name);
    if (!metrics) return;
    unsigned long minimum = 0, total = 0, offset = 0, page = 0;
    metrics(this, &minimum, &total, &offset, &page);
    SetControlMinimum(control, SInt16(minimum));
    if (page < total) {
        // The maximum is the last offset that still fills the page: a total of 500 and a page of
        // 200 give 300. It is set before the value, which the control keeps within its range.
        SetControlMaximum(control, SInt16(total - page));
        HiliteControl(control, 0);
        SetControlValue(control, SInt16(offset));
    } else {
        // Everything fits on one page, so the bar gets an empty range and is drawn inactive.
        SetControlMaximum(control, 0);
        HiliteControl(control, 255);
    }
}

void scroll_bar_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void scroll_bar_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    if (!p || !p->window) return;
    if (!control) {
        const unsigned char empty[1] = {0};
        control = NewControl(p->window, &rect, empty, false, 0, 0, 0, 16, 0);
        return;
    }
    // A control belongs to the window it was made in, so its three numbers are saved and a new one
    // is made in the other window.
    const SInt16 lo = GetControlMinimum(control), v = GetControlValue(control), hi = GetControlMaximum(control);
    DisposeControl(control);
    const unsigned char empty[1] = {0};
    control = NewControl(p->window, &rect, empty, true, v, lo, hi, 16, 0);
    // The inactive look is not among the saved numbers; a maximum of 0, as Update leaves when
    // nothing scrolls, brings it back.
    if (control && hi == 0) HiliteControl(control, 255);
    // The new control is left hidden until ShowHide shows it.
    if (control) HideControl(control);
}

bool scroll_bar_object::set_text_field(const std::string& f, const std::string& v) {
    if (f == "command") return set_name_field(procedure_name, v), true;
    if (f == "update") return set_name_field(update_name, v), true;
    return false;
}
