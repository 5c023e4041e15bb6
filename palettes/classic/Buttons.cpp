/*
 * Implements the classic palettes' push, mini, two-state, check box and radio buttons, from their
 * packed records through drawing and clicks to the named command that a click runs. The
 * constructors that take a cursor read a record in the layout packdeep writes, and enter the
 * button in the update table by name where its record or group calls for it. A click goes from hit
 * to track_button_press, which follows the mouse and redraws, and then through g_runner to the
 * command. Pictures are looked up without their data when a record is read and loaded when drawn;
 * store_pictures_from must come before packing if pack_pic is to store them.
 */
#include "palettes/classic/Buttons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/update/MenuUpdateTable.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

// All button commands in this file go through this one pointer. It is never null, because the
// setter puts function_dispatcher back when handed null, so the callers below don't test it.
button_command_runner g_runner = function_dispatcher;

// An object without an owner has no window to draw in, so a press on it changes its fields and
// draws nothing.
void redraw_bounds(palette_obj* o) {
    if (o->owner) draw_palette(o->owner, &o->bounds, 0);
}

void draw_theme(const Rect& r, ThemeButtonKind kind, ThemeDrawState state, ThemeButtonValue value,
                ThemeButtonAdornment adornment) {
    const ThemeButtonDrawInfo info{state, value, adornment};
    DrawThemeButton(&r, kind, &info);
}

ThemeDrawState box_state(UInt8 disabled, UInt8 pressed) {
    if (disabled) return kThemeStateInactive;
    return pressed ? ThemeDrawState(kThemeStateActive) : ThemeDrawState(kThemeStatePressedDown);
}

// The check box's and the radio button's look: the 13-pixel box at the left edge, centred up
// and down, with the label to its right.
void draw_box_and_label(const palette_obj* o, UInt8 disabled, UInt8 pressed, bool on) {
    const Rect& r = o->rect;
    // The 13 pixels left out of the height are split above and below, rounding down: a rect from
    // 10 to 30 has 7 spare, so the box runs from 13 to 26.
    const short top = short(r.top + (r.bottom - r.top - 13) / 2);
    const Rect box{top, r.left, short(top + 13), short(r.left + 13)};
    draw_theme(box, kThemeSmallCheckBox, box_state(disabled, pressed), on ? 1 : 0, kThemeAdornmentDefault);
    const Rect label{r.top, short(box.right + 4), r.bottom, r.right};
    draw_label(o->name, label, teFlushDefault, disabled);
}

// A null pointer means the object has no such field, so the name falls through to false and the
// caller learns nothing was set. Radio buttons pass null for the command this way, since theirs
// belongs to the group.
bool set_common_text(const std::string& field, const std::string& value, name_field tip,
                     name_field command, name_field update) {
    if (field == "tip" && tip) return set_name_field(tip, value), true;
    if (field == "command" && command) return set_name_field(command, value), true;
    if (field == "update" && update) return set_name_field(update, value), true;
    return false;
}

// The height becomes 20, but the width changes only when the label measures more than 0, so an
// unlabelled button keeps its width. The top-left corner stays put. Bounds is set equal to rect at
// the end, dropping whatever larger area it covered before.
void ideal_resize(palette_obj* o, short extra) {
    o->rect.bottom = short(o->rect.top + 20);
    if (const short w = label_width(o->name)) o->rect.right = short(o->rect.left + w + extra);
    o->bounds = o->rect;
}

// Only bounds grows, and it never shrinks. The area that is redrawn then takes in the label, while
// rect, which track_button_press tests the mouse against, stays as it was.
void widen_for_label(palette_obj* o) {
    o->bounds.right = std::max<short>(o->bounds.right, short(o->rect.left + label_width(o->name) + 15));
}

// The button's own flag through Update, once it changes.
void enable_flag(palette_obj* o, UInt8& disabled, bool enable, bool redraw) {
    // An unchanged state returns before Update, so repeated enable calls from an update pass cause
    // no needless redraws.
    if (disabled == UInt8(!enable)) return;
    disabled = UInt8(!enable);
    o->Update(redraw);
}

}  // namespace

void set_button_command_runner(button_command_runner runner) {
    g_runner = runner ? runner : function_dispatcher;
}

// --- Shared ------------------------------------------------------------------------------

Rect gContainmentRect{0, 0, 0, 0};

// Runs during the drag, called by DoDragDropRect without arguments, so the area it tests comes
// from gContainmentRect. Both that rectangle and the mouse position are in global coordinates.
void CustomPaletteDragProc() {
    // Outside its palette the button would go: the not-allowed mark says so (the platform has
    // no poof cursor).
    Point where{0, 0};
    GetGlobalMouse(&where);
    SetThemeCursor(PtInRect(where, &gContainmentRect) ? kThemeOpenHandCursor : kThemeNotAllowedCursor);
}

// Returns true when the press was used up as a drag, even one that ended without a move, and the
// caller must then run no command. False means the press is still to be handled as a click: no
// event, no window, no button area, or a mouse that never left the press.
bool track_custom_button_move(palette_obj* o, const EventRecord* event) {
    Rect area{0, 0, 0, 0};
    if (!event || !o->owner || !o->owner->window || !CustomPalettes::ButtonArea(o, &area)) return false;
    SetPortWindowPort(o->owner->window);
    // A field being typed in gives up its text before the button moves.
    deactivate_obj_with_focus();
    // LocalToGlobal works from the current port, so the palette's window has to be made the port
    // before this is called.
    auto global = [](Rect r) {
        Point tl{r.top, r.left}, br{r.bottom, r.right};
        LocalToGlobal(&tl);
        LocalToGlobal(&br);
        return Rect{tl.v, tl.h, br.v, br.h};
    };
    // Must be set before the drag begins, because CustomPaletteDragProc reads it while the drag is
    // running.
    gContainmentRect = global(area);
    const Point start = event->where;
    Point moved{0, 0};
    const short result = DoDragDropRect(global(o->bounds), start, short(10), &moved, CustomPaletteDragProc);
    // A Shift-click that never leaves the press is a click like any other.
    if (result == 0) return false;
    // The drag yields a distance, not a place. A press at (40, 100) moved by (0, 60) is handed to
    // MoveButton as the point (40, 160), vertical first.
    if (result == 2)
        CustomPalettes::MoveButton(o, Point{short(start.v + moved.v), short(start.h + moved.h)});
    else
        CustomPalettes::InvalidateButtonSection(o);  // a cancelled drag or a drop back on the button
    return true;
}

// Follows the mouse until it is released and tells whether the release counts as inside. The
// caller's pressed field is kept in step with the mouse and redrawn at each crossing of the edge,
// and it is 0 again on return, so the caller has only its own state and command left to handle.
bool track_button_press(palette_obj* o, UInt8& pressed) {
    GrafPtr port = o->owner && o->owner->window ? GetWindowPort(o->owner->window) : nullptr;
    if (port) SetPortWindowPort(o->owner->window);
    // A field being typed in gives up its text before the button acts.
    deactivate_obj_with_focus();
    pressed = 1;
    redraw_bounds(o);
    bool inside = true, first = true;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(port, &where, &result);
        // A tracking error is treated as a release; otherwise a failing call would keep this loop
        // going for ever.
        const bool released = err != noErr || result == kMouseTrackingMouseUp ||
                              result == kMouseTrackingUserCancelled;
        // The release already waiting at the press counts as inside.
        if (released && first) break;
        first = false;
        const bool now = PtInRect(where, &o->rect);
        // Redraws only when the mouse crosses the edge of rect. Moving about within the button, or
        // about outside it, draws nothing.
        if (now != inside) {
            inside = now;
            pressed = UInt8(now);
            redraw_bounds(o);
        }
        if (released) break;
    }
    pressed = 0;
    redraw_bounds(o);
    return inside;
}

short event_modifiers(const EventRecord* event) { return event ? short(event->modifiers) : short(0); }

// For plain buttons: the pick is 0, and the modifier keys are those of the click, or none when
// there is no event. A control that offers a choice uses run_button_command_pick to pass its own
// pick.
void run_button_command(const unsigned char* command, palette_obj* object, const EventRecord* event) {
    g_runner(command, object, 0, event_modifiers(event));
}

void run_button_command_pick(const unsigned char* command, palette_obj* object, long pick, short modifiers) {
    g_runner(command, object, pick, modifiers);
}

// Draws a picture with its own transparency into the current port, at its natural size from the
// top-left of rect. A null area means the whole of rect. Nothing is drawn if the picture has no
// pixels, there is no port, or the two rectangles don't meet.
void AlphaBlit(pic_handle picture, const Rect& rect, const Rect* area, bool ghosted) {
    const short h = pic_height(picture), w = pic_width(picture);
    UInt32* pixels = pic_pixels(picture);
    Rect to;
    if (!pixels || !CurrentPort() || !SectRect(&rect, area ? area : &rect, &to)) return;
    // The part of the picture under the destination, the picture's top-left at the rectangle's.
    Rect from{short(to.top - rect.top), short(to.left - rect.left), short(to.bottom - rect.top),
              short(to.right - rect.left)};
    // The picture may be smaller than rect, so the source is cut at its real edges before any
    // pixel is read. With rect's top at 50 and the area's at 60, the source starts at row 10; a
    // picture of 10 rows or fewer then has nothing to show, and the next line returns.
    from.bottom = std::min(from.bottom, h), from.right = std::min(from.right, w);
    if (from.bottom <= from.top || from.right <= from.left) return;
    // The destination is cut to the same size as the source, since CopyMask scales when the two
    // differ.
    to.bottom = short(to.top + from.bottom - from.top), to.right = short(to.left + from.right - from.left);
    // The mask is the transparency as grey: black copies the picture, white keeps the port.
    pic_handle mask = make_new_pic(h, w);
    UInt32* m = pic_pixels(mask);
    if (!m) return;
    for (long i = 0; i < long(h) * w; ++i) {
        // The top byte is transparency, 0 being opaque. Ghosting halves the opacity: an opaque
        // pixel goes from 0 to 255 - 127 = 128, while a fully clear one stays at 255 and remains
        // invisible.
        UInt32 t = pixels[i] >> 24;
        if (ghosted) t = 255 - (255 - t) / 2;
        m[i] = t | (t << 8) | (t << 16);
    }
    PixMapHandle pm = NewPixMap(), mm = NewPixMap();
    if (pm && mm) {
        // Both maps point straight at the pixels, with 4 bytes to each pixel in a row, and own no
        // copy. The mask picture therefore has to live until CopyMask is done, and is disposed of
        // last.
        SetPixMapBounds(pm, reinterpret_cast<Ptr>(pixels), h, w, SInt32(w) * 4);
        SetPixMapBounds(mm, reinterpret_cast<Ptr>(m), h, w, SInt32(w) * 4);
        CopyMask(reinterpret_cast<const BitMap*>(*pm), reinterpret_cast<const BitMap*>(*mm),
                 GetPortBitMapForCopyBits(CurrentPort()), &from, &from, &to);
    }
    if (mm) DisposePixMap(mm);
    if (pm) DisposePixMap(pm);
    dispose_pic(mask);
}

// Gives a handle to the picture's resource without reading its data; load_palette_pic does that at
// drawing time. The lookup covers only the current resource file, so that must be the palette's
// own when a record is read. An id of -1 means no picture and is no error, while an id that isn't
// found is reported and gives null.
pic_handle take_pic_resource(short id, ResType type) {
    if (id == -1) return nullptr;
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    // The load setting is global to the Resource Manager. It is put back at once, or later lookups
    // elsewhere would get handles without data.
    SetResLoad(true);
    if (!h) {
        char text[64];
        std::snprintf(text, sizeof text, "L3PC loaded failed, id = %d", id);
        classic_palette_error(text);
    }
    return h;
}

// Makes the palette's file current while the picture loads, then puts the earlier file back
// whether or not that worked. The size check comes second because it looks at the loaded block.
// Drawing code must skip the picture when this gives false.
bool load_palette_pic(const palette* p, pic_handle pic, int channels) {
    if (!pic) return false;
    const ResFileRefNum before = CurResFile();
    if (p && p->resource_file != -1) UseResFile(p->resource_file);
    const bool loaded = load_pic(pic) && pic_block_sound(*pic, GetHandleSize(pic), channels);
    UseResFile(before);
    return loaded;
}

namespace {

// While the writer stores a palette, the id the next picture without one takes; -1 otherwise.
short g_next_stored_picture = -1;

}  // namespace

// Turns the storing of pictures on with an id of 0 or more, and off again with a negative one.
// While it is off, pack_pic hands ids back untouched and writes no resource.
void store_pictures_from(short firstId) { g_next_stored_picture = firstId; }

// Returns the id to put in the button's record, or -1 if there is no picture or it couldn't be
// stored. After store_pictures_from(500), two pictures with id -1 become 500 and 501, while one
// that already has an id keeps it and replaces the resource of that id in the current file.
short pack_pic(pic_handle picture, short id, const unsigned char* name) {
    // The text compiler names the pictures' ids itself and holds no pictures.
    if (g_next_stored_picture < 0) return id;
    if (!picture) return -1;
    if (!*picture) LoadResource(picture);
    const long size = *picture ? GetHandleSize(picture) : 0;
    if (size <= 0) return -1;
    // The Resource Manager won't add a handle that is already a resource, so a plain copy is added
    // and the button's own picture handle is left alone.
    Handle copy = NewHandle(size);
    if (!copy) return -1;
    std::memcpy(*copy, *picture, size_t(size));
    if (id == -1) {
        // The counter moves on before the resource is added, so a failed add leaves a gap in the
        // ids and never gives the same one twice.
        id = g_next_stored_picture++;
    } else {
        // Removing the old resource needs only its handle, so its data is not read in.
        SetResLoad(false);
        Handle old = Get1Resource(FOUR_CHAR_CODE("L3PC"), id);
        SetResLoad(true);
        if (old) RemoveResource(old);
    }
    if (!err_addresource(copy, FOUR_CHAR_CODE("L3PC"), id, name)) {
        DisposeHandle(copy);
        return -1;
    }
    SetResAttrs(copy, ResAttributes(GetResAttrs(copy) | resPurgeable));
    const OSErr written = WriteAndDetachResource(copy);
    DisposeHandle(copy);
    return written == noErr ? id : short(-1);
}

// A null or empty label draws nothing. The CFString is made here and so must be released here,
// after the draw. Default justification is turned into flush left; other values pass through.
void draw_label(const unsigned char* label, const Rect& box, SInt16 just, bool disabled) {
    if (!label || !label[0]) return;
    CFStringRef text = CFStringCreateWithShownPascalString(label);
    if (!text) return;
    DrawThemeTextBox(text, kThemeLabelFont, disabled ? kThemeStateInactive : kThemeStateActive, false,
                     &box, just == teFlushDefault ? teFlushLeft : just, nullptr);
    CFRelease(text);
}

// Returns 0 for a null or empty label, which ideal_resize takes as a sign to leave the width
// alone.
short label_width(const unsigned char* label) {
    if (!label || !label[0]) return 0;
    return ThemeFontTextWidth(kThemeLabelFont, std::string(reinterpret_cast<const char*>(label + 1), label[0]));
}

// A Pascal string in 64 bytes: the length first, then up to 63 characters, with longer text cut
// off. Clearing the field first keeps the end of a longer old name from remaining behind the new
// one and being written out with the record.
void set_name_field(name_field out, const std::string& value) {
    std::memset(out, 0, sizeof(name_field));
    out[0] = UInt8(std::min<size_t>(value.size(), 63));
    std::memcpy(out + 1, value.data(), out[0]);
}

// The length byte comes from stored data and could claim more than the field holds. Cutting it to
// 63 keeps later readers of the name inside its 64 bytes.
void read_name_field(name_field out, const char* from) {
    std::memcpy(out, from, sizeof(name_field));
    out[0] = std::min<UInt8>(out[0], 63);
}

void write_name_field(char* to, const name_field in) { std::memcpy(to, in, sizeof(name_field)); }

// --- Push button -------------------------------------------------------------------------

push_btn_object::push_btn_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    disabled = UInt8(t[5]);
    pressed = UInt8(t[7]);
    for (int i = 0; i < 3; ++i) carried[i] = packed_get16(t + 8 + 2 * i);
    read_name_field(tip, t + 14);
    read_name_field(command_name, t + 78);
    read_name_field(update_name, t + 142);
    cursor += 206;
    // Both tables are given names from this object, so they are filled in only after the names
    // have been read. The flag records that the entries exist, and the destructor removes them
    // only when it is set.
    menu_update_table_manager(menu_updt_insert, nullptr, 0, this, command_name, nullptr);
    update_table_manager(true, update_name, this);
    flags |= kObjRegistered;
}

push_btn_object::push_btn_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                 const Rect* r, const unsigned char* name)
    : palette_obj(id, type ? type : kTypePushButton, f, p, s, r, name) {
    // The shadow is the button grown by 4 on each side and moved 2 right and down. A rect of top
    // 10, left 10, bottom 30, right 90 gives 8, 8, 36, 96. Joining it to bounds makes redraws
    // cover the shadow too.
    shadow_rect = rect;
    InsetRect(&shadow_rect, -4, -4);
    OffsetRect(&shadow_rect, 2, 2);
    UnionRect(&bounds, &shadow_rect, &bounds);
}

push_btn_object::push_btn_object(const push_btn_object* other)
    : palette_obj(other), disabled(other->disabled), pressed(0) {
    // The press is not copied, since the mouse isn't down on the new button. The names are copied,
    // but this constructor makes no table entries for them.
    std::copy(other->carried, other->carried + 3, carried);
    std::memcpy(tip, other->tip, sizeof tip);
    std::memcpy(command_name, other->command_name, sizeof command_name);
    std::memcpy(update_name, other->update_name, sizeof update_name);
}

push_btn_object::~push_btn_object() {
    if (!(flags & kObjRegistered)) return;
    // Entries go while the names they were made under still exist in the object.
    update_table_manager(false, update_name, this);
    menu_update_table_manager(menu_updt_remove, nullptr, 0, this, command_name, nullptr);
}

bool push_btn_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    draw_theme(rect, kThemeSmallBevelButton,
               disabled ? kThemeStateInactive : pressed ? kThemeStatePressed : kThemeStateActive, 0, 0);
    draw_label(name, rect, teCenter, disabled);
    return true;
}

// A custom-palette button is held still while a movable dialog has the program, and says so
// with the same cursor as the toolbox then shows.
constexpr short kHeldByModalCursor = 154;
static bool held_by_modal(const palette_obj* o) {
    return in_moveable_modal && dynamic_cast<const Vexlo::Lumivar::Commands::CCustomPalCommand*>(o->command);
}

// The order matters. A button held by a modal dialog swallows the click before anything else. The
// Shift drag comes before the disabled test, so a disabled custom button can still be moved. A
// Shift-click that doesn't become a drag goes on to act as a normal click.
bool push_btn_object::hit(EventRecord* event) {
    if (held_by_modal(this)) return true;
    deactivate_obj_with_focus();
    if (command && event && (event->modifiers & shiftKey) && track_custom_button_move(this, event)) return true;
    if (disabled) return true;
    if (track_button_press(this, pressed)) run_button_command(command_name, this, event);
    return true;
}

// Writes what the cursor constructor reads, at the same offsets. Clearing the 206 bytes first
// makes the unused ones zero, so the output doesn't depend on what was in the buffer.
void push_btn_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 206);
    packed_put16(t, -1, sw);
    packed_put16(t + 2, -1, sw);
    t[5] = char(disabled);
    t[7] = char(pressed);
    for (int i = 0; i < 3; ++i) packed_put16(t + 8 + 2 * i, carried[i], sw);
    write_name_field(t + 14, tip);
    write_name_field(t + 78, command_name);
    write_name_field(t + 142, update_name);
    cursor += 206;
}

// The 16 is the room beyond the label's width: a label 50 wide gives a button 66 wide.
void push_btn_object::IdealResize() { ideal_resize(this, 16); }

void push_btn_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

short push_btn_object::GetCursor(EventRecord*) {
    // Tested before Shift, in the same order as in hit, so the cursor doesn't promise a move that
    // a click would refuse.
    if (held_by_modal(this)) return kHeldByModalCursor;
    if (GetCurrentKeyModifiers() & shiftKey) return 205;
    return -1;
}

bool push_btn_object::set_text_field(const std::string& f, const std::string& v) {
    return set_common_text(f, v, tip, command_name, update_name);
}
bool push_btn_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}

// --- Mini button -------------------------------------------------------------------------

mini_btn_object::mini_btn_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    picture_id = packed_get16(t);
    disabled = UInt8(t[2]);
    pressed = UInt8(t[3]);
    registration = packed_get16(t + 4);
    read_name_field(tip, t + 6);
    read_name_field(command_name, t + 70);
    read_name_field(update_name, t + 134);
    cursor += 198;
    picture = take_pic_resource(picture_id);
    // Only a record with registration -1 enters the update table. The destructor tests the same
    // field, and packdeep writes it back unchanged, so the three have to agree on its meaning.
    if (registration == -1) AddRemoveUpdateTable(true);
}

mini_btn_object::mini_btn_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                 const Rect* r, const unsigned char* name)
    : palette_obj(id, type ? type : kTypeMiniButton, f, p, s, r, name) {}

mini_btn_object::~mini_btn_object() {
    if (registration == -1) AddRemoveUpdateTable(false);
    dispose_res_handle(picture);
}

// Unlike the push button, this one draws in the offscreen pass, into the picture it is given, and
// needs an area to know which part that picture covers.
bool mini_btn_object::draw(char** pic, Rect* area, short pass) {
    if (pass != kDrawOffscreen || !area || !area_meets(rect, area)) return false;
    if (!load_palette_pic(owner, picture)) return false;
    Rect from{0, 0, short(rect.bottom - rect.top), short(rect.right - rect.left)};
    Rect to = rect;
    // Both clipped to the update area together, then moved into the offscreen picture.
    Rect clipped;
    SectRect(&to, area, &clipped);
    // The source is shifted by as much as the destination lost. With rect's left at 100 and the
    // area's at 120, drawing starts 20 pixels into the picture.
    from.top = short(from.top + clipped.top - to.top), from.left = short(from.left + clipped.left - to.left);
    from.bottom = short(from.top + clipped.bottom - clipped.top), from.right = short(from.left + clipped.right - clipped.left);
    // The offscreen picture begins at the area's top-left corner, so palette coordinates are moved
    // by that much: a left edge of 120 in an area starting at 120 becomes 0.
    OffsetRect(&clipped, short(-area->left), short(-area->top));
    if (disabled)
        ghosted_unmasked_pic_to_pic_general(picture, &from, pic, &clipped, 0x8000);
    else
        unmasked_pic_to_pic_general(picture, &from, pic, &clipped);
    // The pressed look is a shadow laid over the finished picture, so it has to come after it.
    if (pressed) render_inside_shadow(&rect, short(shadow_softness), 0x8000, pic, area, false);
    return true;
}

bool mini_btn_object::hit(EventRecord* event) {
    // A disabled mini button gives false here, where a disabled push button or two-state button
    // gives true.
    if (disabled) return false;
    if (track_button_press(this, pressed)) run_button_command(command_name, this, event);
    return true;
}

void mini_btn_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 198);
    // The id that pack_pic hands out goes only into the record; the object's own picture_id stays
    // as it was.
    packed_put16(t, pack_pic(picture, picture_id, name), sw);
    t[2] = char(disabled);
    t[3] = char(pressed);
    packed_put16(t + 4, registration, sw);
    write_name_field(t + 6, tip);
    write_name_field(t + 70, command_name);
    write_name_field(t + 134, update_name);
    cursor += 198;
}

void mini_btn_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }
void mini_btn_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }
bool mini_btn_object::set_text_field(const std::string& f, const std::string& v) {
    return set_common_text(f, v, tip, command_name, update_name);
}
bool mini_btn_object::set_picture_id(short slot, short id) {
    if (slot != 0) return false;
    picture_id = id;
    return true;
}
bool mini_btn_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f != "disabled") return false;
    disabled = v;
    return true;
}

// --- Two-state button --------------------------------------------------------------------

button_2_state_object::button_2_state_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    for (int i = 0; i < 6; ++i) picture_ids[i] = packed_get16(t + 2 * i);
    on = UInt8(t[12]);
    off_look = UInt8(t[13]);
    on_look = UInt8(t[14]);
    disabled = UInt8(t[15]);
    pressed = UInt8(t[16]);
    carried_byte = UInt8(t[17]);
    carried[0] = packed_get16(t + 18);
    carried[1] = packed_get16(t + 20);
    read_name_field(tip, t + 22);
    read_name_field(command_name, t + 86);
    read_name_field(update_name, t + 150);
    cursor += 214;
    for (int i = 0; i < 6; ++i) pictures[i] = take_pic_resource(picture_ids[i]);
    AddRemoveUpdateTable(true);
}

button_2_state_object::button_2_state_object(short id, short type, UInt32 f, palette* p,
                                             palette_state* s, const Rect* r, const unsigned char* name)
    : palette_obj(id, type ? type : kTypeTwoStateButton, f, p, s, r, name) {}

button_2_state_object::~button_2_state_object() {
    AddRemoveUpdateTable(false);
    for (pic_handle& h : pictures) dispose_res_handle(h);
}

bool button_2_state_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    draw_theme(rect, kThemeSmallBevelButton, kThemeStateActive, pressed ? 1 : 0, 0);
    // Only slots 2 (off) and 3 (on) are drawn here. If the picture can't be loaded, the bevel
    // alone is shown.
    pic_handle shown = pictures[on ? 3 : 2];
    if (load_palette_pic(owner, shown)) AlphaBlit(shown, rect, area, false);
    return true;
}

bool button_2_state_object::hit(EventRecord* event) {
    if (disabled) return true;
    // The two look fields are changed by a click only when the sixth picture slot is empty in both
    // handle and id.
    const bool looks = !pictures[5] && picture_ids[5] == -1;
    // While off, the off look follows the mouse: cleared inside, set outside.
    if (looks && !on) off_look = 0;
    const bool inside = track_button_press(this, pressed);
    if (looks && !on) off_look = 1;
    if (!inside) return true;
    const UInt8 was = on;
    on = UInt8(!on);
    // The off look takes the old state and the on look the new one, so they end up opposite. A
    // click on an off button gives off_look 0 and on_look 1; the next click gives 1 and 0.
    if (looks) off_look = was, on_look = on;
    // The state is flipped and redrawn before the command runs, so a command that looks at the
    // button finds its new value.
    Update(true);
    run_button_command(command_name, this, event);
    return true;
}

void button_2_state_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 214);
    // Slots are packed in order, so new picture ids are handed out in slot order too.
    for (int i = 0; i < 6; ++i) packed_put16(t + 2 * i, pack_pic(pictures[i], picture_ids[i], name), sw);
    t[12] = char(on), t[13] = char(off_look), t[14] = char(on_look);
    t[15] = char(disabled), t[16] = char(pressed), t[17] = char(carried_byte);
    packed_put16(t + 18, carried[0], sw);
    packed_put16(t + 20, carried[1], sw);
    write_name_field(t + 22, tip);
    write_name_field(t + 86, command_name);
    write_name_field(t + 150, update_name);
    cursor += 214;
}

void button_2_state_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }
void button_2_state_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

// For changes that come from the program: it sets the state and both looks but runs no command. An
// equal value returns early and saves a redraw.
void button_2_state_object::SetBool(bool value, bool redraw) {
    if (UInt8(value) == on) return;
    on = UInt8(value);
    off_look = UInt8(!value);
    on_look = UInt8(value);
    Update(redraw);
}

bool button_2_state_object::set_text_field(const std::string& f, const std::string& v) {
    return set_common_text(f, v, tip, command_name, update_name);
}
bool button_2_state_object::set_picture_id(short slot, short id) {
    if (slot < 0 || slot > 5) return false;
    picture_ids[slot] = id;
    return true;
}
bool button_2_state_object::set_flag_field(const std::string& f, UInt8 v) {
    // Sets the state and both looks together, so they agree as they do after SetBool, but without
    // a redraw. The last item of the comma list, true, is what is returned.
    if (f == "on") return on = v, off_look = UInt8(!v), on_look = v, true;
    if (f == "disabled") return disabled = v, true;
    return false;
}

// --- Check box ---------------------------------------------------------------------------

check_box_object::check_box_object(const char*& cursor) : palette_obj(cursor) {
    const char* t = cursor;
    checked = UInt8(t[0]);
    disabled = UInt8(t[1]);
    pressed = UInt8(t[2]);
    carried_byte = UInt8(t[3]);
    for (int i = 0; i < 3; ++i) carried[i] = packed_get16(t + 4 + 2 * i);
    read_name_field(tip, t + 10);
    read_name_field(command_name, t + 74);
    read_name_field(update_name, t + 138);
    cursor += 202;
    widen_for_label(this);
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
}

check_box_object::check_box_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                   const Rect* r, const unsigned char* name)
    : palette_obj(id, type ? type : kTypeCheckBox, f, p, s, r, name) {}

// A copy made this way stays out of the update table; the constructor below, which also takes a
// state, registers its copy.
check_box_object::check_box_object(const check_box_object* other, palette* p) : palette_obj(other) {
    copy_init(other, p);
}

check_box_object::check_box_object(const check_box_object* other, palette* p, palette_state* s)
    : palette_obj(other) {
    copy_init(other, p);
    // Replaces the state number that copy_init took from the palette's current state, so it has to
    // come after that call.
    state = s;
    state_number = s ? s->number : 0;
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
}

void check_box_object::copy_init(const check_box_object* other, palette* p) {
    owner = p;
    state_number = p ? p->current_state_number : 0;
    // The flag may have come over from the original, which has its own table entry. Left set, it
    // would make the destructor remove an entry this copy never made.
    flags &= ~UInt32(kObjRegistered);
    checked = other->checked, disabled = other->disabled, pressed = 0, carried_byte = other->carried_byte;
    std::copy(other->carried, other->carried + 3, carried);
    std::memcpy(tip, other->tip, sizeof tip);
    std::memcpy(command_name, other->command_name, sizeof command_name);
    std::memcpy(update_name, other->update_name, sizeof update_name);
}

check_box_object::~check_box_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
}

bool check_box_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    draw_box_and_label(this, disabled, pressed, checked);
    return true;
}

// The mark flips only when the mouse is released inside. A disabled box, or a press that slides
// off, gives false and leaves both the mark and the command alone.
bool check_box_object::hit(EventRecord* event) {
    if (disabled) return false;
    if (!track_button_press(this, pressed)) return false;
    checked = UInt8(!checked);
    Update(true);
    run_button_command(command_name, this, event);
    return true;
}

void check_box_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 202);
    t[0] = char(checked), t[1] = char(disabled), t[2] = char(pressed), t[3] = char(carried_byte);
    for (int i = 0; i < 3; ++i) packed_put16(t + 4 + 2 * i, carried[i], sw);
    write_name_field(t + 10, tip);
    write_name_field(t + 74, command_name);
    write_name_field(t + 138, update_name);
    cursor += 202;
}

// The box takes 13 pixels and the gap 4, so 20 leaves 3 to spare. A label 60 wide gives a rect 80
// wide, with 63 for the text.
void check_box_object::IdealResize() { ideal_resize(this, 20); }
void check_box_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }
void check_box_object::Enable(bool enable, bool redraw) { enable_flag(this, disabled, enable, redraw); }

// Updates the mark without running the command, which only a click does.
void check_box_object::SetBool(bool value, bool redraw) {
    if (UInt8(value) == checked) return;
    checked = UInt8(value);
    Update(redraw);
}

bool check_box_object::set_text_field(const std::string& f, const std::string& v) {
    return set_common_text(f, v, tip, command_name, update_name);
}
bool check_box_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f == "on") return checked = v, true;
    if (f == "disabled") return disabled = v, true;
    return false;
}

// --- Radio button ------------------------------------------------------------------------

radio_btn_object::radio_btn_object(const char*& cursor, queue* groups) : palette_obj(cursor) {
    const char* t = cursor;
    carried_byte = UInt8(t[0]);
    selected = UInt8(t[1]);
    disabled = UInt8(t[2]);
    pressed = UInt8(t[3]);
    value = packed_get16(t + 4);
    carried[0] = packed_get16(t + 6);
    carried[1] = packed_get16(t + 8);
    read_name_field(tip, t + 10);
    read_name_field(update_name, t + 74);
    cursor += 138;
    // The queue is a ring whose head is no group, so the walk begins after the head and stops on
    // coming back to it. A null queue skips the loop.
    for (queue* q = groups ? groups->next : nullptr; q && q != groups; q = q->next) {
        rb_group* g = group_of(q);
        // A group owns a run of ids: base 100 with 3 members covers 100 to 102. A button whose id
        // is in no run is not registered here.
        if (id < g->base_id || id >= g->base_id + g->member_count) continue;
        group = g;
        if (id == g->base_id) g->selected = this;
        update_table_manager(true, update_name, this);
        flags |= kObjRegistered;
        break;
    }
}

radio_btn_object::radio_btn_object(short id, short type, UInt32 f, palette* p, palette_state* s,
                                   const Rect* r, const unsigned char* name, rb_group* g)
    : palette_obj(id, type ? type : kTypeRadioButton, f, p, s, r, name), group(g) {
    widen_for_label(this);
    if (!g) return;
    // A base id of -1 marks a group that has no members yet, and the first button gives it its own
    // id as base.
    if (g->base_id == -1) {
        g->base_id = id;
        g->flags = kGroupRadioButtons;
    }
    ++g->member_count;
    // The value is the distance from the first member, so with base 200 the button 202 gets 2. Ids
    // should be handed out in one unbroken run, because the cursor constructor finds members by
    // base id and count.
    value = short(id - g->base_id);
}

radio_btn_object::~radio_btn_object() {
    if (flags & kObjRegistered) update_table_manager(false, update_name, this);
    // Keeps the group from pointing at a deleted button. The group is read here, so it has to
    // outlive its buttons.
    if (group && group->selected == this) group->selected = nullptr;
}

bool radio_btn_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    draw_box_and_label(this, disabled, pressed, selected);
    return true;
}

bool radio_btn_object::hit(EventRecord* event) {
    if (disabled || !group) return false;
    // The group's value can name a member shown unchosen (an update to a value no member has
    // takes the look away and leaves the value): a click on it chooses it again.
    const bool already = group->value == value && selected;
    if (!track_button_press(this, pressed)) return false;
    selected = 1;
    Update(true);
    // Clicking the current choice only restores its look. The previous member is left alone and
    // the command doesn't run again.
    if (already) return true;
    // The old choice is cleared through member_of, so it need not be a radio button; any object
    // that has an rb_member will do.
    if (palette_obj* previous = group->selected; previous && previous != this) {
        if (rb_member* m = member_of(previous)) m->set_member_selected(false);
        previous->Update(true);
    }
    // The group's value and chosen member are both set before the command runs, so the command
    // sees the new choice.
    group->value = value;
    group->selected = this;
    run_button_command(group->command_name, this, event);
    return true;
}

void radio_btn_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 138);
    t[0] = char(carried_byte), t[1] = char(selected), t[2] = char(disabled), t[3] = char(pressed);
    packed_put16(t + 4, value, sw);
    packed_put16(t + 6, carried[0], sw);
    packed_put16(t + 8, carried[1], sw);
    write_name_field(t + 10, tip);
    write_name_field(t + 74, update_name);
    cursor += 138;
}

void radio_btn_object::IdealResize() { ideal_resize(this, 20); }

void radio_btn_object::Enable(bool enable, bool redraw) {
    // Members of a group are enabled and disabled together, so a call on one button reaches the
    // whole group. Only a button without a group changes its own flag.
    if (group) return enable_disable_rb_group(enable, group, redraw);
    enable_flag(this, disabled, enable, redraw);
}

// The number is the value the group is to take, not a new value for this button, so the call may
// choose a different member. Without a group it does nothing.
void radio_btn_object::SetShort(short v, bool redraw) {
    if (group) update_rb_group(group, v, redraw);
}

bool radio_btn_object::set_text_field(const std::string& f, const std::string& v) {
    return set_common_text(f, v, tip, nullptr, update_name);
}
// These set this button's fields alone, with no redraw and no change to the group's value or
// chosen member. A value set here comes in as one byte, so it is from 0 to 255.
bool radio_btn_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f == "on") return selected = v, true;
    if (f == "disabled") return disabled = v, true;
    if (f == "value") return value = v, true;
    return false;
}
