/*
 * Builds the elements that the list editor shows for a script and hands them over one at a time. A
 * command, parameter or value gets a script_list_element on the stack, named from a string list or
 * a menu resource, and add_sl_term passes it to sl_elt_proc with the running sl_index. The type
 * number tells the kinds of element apart, while offset and length mark its bytes in the stream.
 * The procedure, index, group level and display flags are globals, so they have to be set before
 * the first element is added.
 */
#include "scripts/text/ScriptListElements.h"

#include <cstring>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptServices.h"

script_list_element_proc sl_elt_proc = nullptr;
short sl_index = 0;
UInt16 script_group_level = 0;
// Only level 0 is shown until the flags are changed.
UInt8 display_element[256] = {1};

namespace {

constexpr short kTokenNames = 22;
constexpr short kParameterNames = 23;
constexpr short kValueNames = 24;
constexpr short kAlternateTokenNames = 26;

void list_name(unsigned char* out, short list, short item) {
    // An empty name is set first, so a missing string service leaves a valid Pascal string.
    out[0] = 0;
    if (script_services().get_index_string) script_services().get_index_string(out, list, item);
}

// The name of a pop-up's 'MENU' resource and its item count, read within the resource's bytes.
void menu_name(unsigned char* out, short menu, short* items) {
    out[0] = 0;
    *items = 0;
    Handle h = GetResource('MENU', menu);
    if (!h) return;
    ResID id;
    ResType type;
    GetResInfo(h, &id, &type, out);
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const size_t size = size_t(GetHandleSize(h));
    size_t at = 14;                  // id, width, height, definition, filler, enable flags
    // With a title of 3 characters the walk moves from 14 to 18; a first item of 4 characters then
    // takes 1 + 4 + 4 bytes and the next one starts at 27. A length of 0 ends the list.
    if (at < size) at += 1 + p[at];  // the title
    while (at < size && p[at] != 0 && *items < 32767) {
        at += 1 + p[at] + 4;  // the item's text, icon, key, mark and style
        // An item whose bytes run past the end of the resource is not counted.
        if (at <= size) ++*items;
    }
    ReleaseResource(h);
}

SInt32 fixed_of(double v) { return SInt32(v * 65536.0 + 0.5); }

// A value element named from string list 24.
void value(short index, long offset, short length, short type, short item, short count,
           SInt32 low = 0, SInt32 high = 0, double low_real = 0, double high_real = 0) {
    unsigned char name[256];
    list_name(name, kValueNames, index);
    script_list_element e;
    new_sl_element(&e, name, offset, length, type);
    e.item = item;
    e.count = count;
    e.low = low;
    e.high = high;
    e.low_real = low_real;
    e.high_real = high_real;
    add_sl_term(&e);
}

}  // namespace

void new_sl_element(script_list_element* element, const unsigned char* name, long offset,
                    long length, short type) {
    // Callers set only the fields their type uses; the rest must read as zero.
    std::memset(element, 0, sizeof *element);
    const UInt8 n = name ? (name[0] > 63 ? 63 : name[0]) : 0;
    element->name[0] = n;
    if (n) std::memcpy(element->name + 1, name + 1, n);
    element->offset = SInt32(offset);
    element->length = SInt32(length);
    element->type = type;
    // The level is the one in force now, so the group level has to be changed before the element
    // is made.
    element->level = script_group_level;
}

void add_sl_term(script_list_element* element) {
    // A hidden element leaves before the index moves, so the indexes handed out have no gaps. The
    // mask keeps the level within the 256 flags.
    if (!display_element[script_group_level & 0xFF]) return;
    if (sl_elt_proc) sl_elt_proc(element, sl_index);
    // The index advances even without a procedure, so a pass with sl_elt_proc null still counts
    // the shown elements.
    ++sl_index;
}

void add_sl_command(short token, long offset, long length, bool alternate, bool expanded,
                    bool selected) {
    unsigned char name[256];
    list_name(name, alternate ? kAlternateTokenNames : kTokenNames, token);
    script_list_element e;
    new_sl_element(&e, name, offset, length, 0);
    e.flags = UInt16((expanded ? kElementExpanded : 0) | (selected ? kElementSelected : 0));
    add_sl_term(&e);
}

void add_sl_parameter(short number, long offset, bool is_long, bool expanded, bool selected) {
    unsigned char name[256];
    list_name(name, kParameterNames, number);
    script_list_element e;
    // A long value takes two bytes more than a short one, hence 12 against 10.
    new_sl_element(&e, name, offset, is_long ? 12 : 10, 18);
    e.flags = UInt16((expanded ? kElementExpanded : 0) | (selected ? kElementSelected : 0));
    add_sl_term(&e);
}

void add_sl_char_check_box(short index, long offset) { value(index, offset, 1, 1, 0, 0); }
void add_sl_check_box(short index, long offset) { value(index, offset, 2, 2, 0, 0); }
void add_sl_radio_buttons(short index, long offset, short count) {
    value(index, offset, 2, 3, index, count);
}

void add_sl_popup(short menu, long offset, short value_now) {
    unsigned char name[256];
    short items = 0;
    menu_name(name, menu, &items);
    script_list_element e;
    new_sl_element(&e, name, offset, 2, 4);
    e.item = menu;
    e.count = items;
    // For a pop-up, low carries the current value and not a lower limit.
    e.low = value_now;
    add_sl_term(&e);
}

void add_sl_short(short index, long offset, short min, short max) {
    // Here the limits travel in item and count, and low and high stay 0.
    value(index, offset, 2, 5, min, max);
}
void add_sl_slider_fixed(short index, long offset, long min, long max, long, short form) {
    value(index, offset, 4, 6, index, form, SInt32(min), SInt32(max));
}
void add_sl_slider_double(short index, long offset, double min, double max, double, short form) {
    // The range is given twice, as 16.16 and as reals: 0.25 to 2 becomes 16384 to 131072 in low
    // and high.
    value(index, offset, 12, 7, index, form, fixed_of(min), fixed_of(max), min, max);
}
void add_sl_slider_short(short index, long offset, short min, short max, short form) {
    // Whole limits are scaled to 16.16, so a maximum of 100 is passed as 6553600.
    value(index, offset, 2, 8, index, form, SInt32(min) * 65536, SInt32(max) * 65536);
}
// An unsigned 16-bit slider value is shown like a signed one, over its own range.
void add_sl_slider_ushort(short index, long offset, unsigned short min, unsigned short max,
                          unsigned short, short form) {
    value(index, offset, 2, 8, index, form, SInt32(min) * 65536, SInt32(UInt32(max) << 16));
}
void add_sl_slider_float(short index, long offset, float min, float max, float, short form) {
    value(index, offset, 4, 9, index, form, fixed_of(min), fixed_of(max), min, max);
}
void add_sl_Fixed(short index, long offset, long min, long max) {
    // These limits are stored as they come, with no scaling.
    value(index, offset, 4, 10, 0, 0, SInt32(min), SInt32(max));
}
void add_sl_long(short index, long offset, long min, long max) {
    value(index, offset, 4, 11, 0, 0, SInt32(min), SInt32(max));
}
void add_sl_Fract(short index, long offset, long min, long max) {
    value(index, offset, 4, 12, 0, 0, SInt32(min), SInt32(max));
}
void add_sl_float(short index, long offset, float min, float max) {
    // Only the real pair holds the limits here; low and high stay 0.
    value(index, offset, 4, 13, 0, 0, 0, 0, min, max);
}
void add_sl_double(short index, long offset, double min, double max) {
    value(index, offset, 12, 14, 0, 0, 0, 0, min, max);
}
void add_sl_Pixel(short index, long offset) { value(index, offset, 4, 15, index, 0); }
void add_sl_pascal_string(short index, long offset, short length) {
    value(index, offset, length, 16, 0, 0);
}
void add_sl_word_string(short index, long offset, short length) {
    value(index, offset, length, 17, 0, 0);
}
void add_sl_string_block(short index, long offset, short length) {
    value(index, offset, length, 20, 0, 0);
}
