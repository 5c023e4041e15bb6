// The elements of the script list: one per token and one per value of a token, built by the
// script handlers in their list-element mode and handed to the list editor's element procedure.
#pragma once

#include "platform/core/MacTypes.h"

struct script_list_element {
    unsigned char name[64];  // Pascal string of at most 63 characters
    SInt32 offset;
    SInt32 length;
    UInt16 flags;  // 0x0001 expanded, 0x0002 selected
    SInt16 type;
    UInt16 level;
    SInt16 item;
    SInt16 count;
    SInt32 low, high;
    double low_real, high_real;
};

enum : UInt16 {
    kElementExpanded = 0x0001,
    kElementSelected = 0x0002,
};

// Set by the list editor before it asks the handlers for elements.
typedef void (*script_list_element_proc)(script_list_element* element, short index);
extern script_list_element_proc sl_elt_proc;
extern short sl_index;
extern UInt16 script_group_level;
extern UInt8 display_element[256];  // by level: whether its elements are shown

void new_sl_element(script_list_element* element, const unsigned char* name, long offset,
                    long length, short type);
void add_sl_term(script_list_element* element);

void add_sl_command(short token, long offset, long length, bool alternate, bool expanded,
                    bool selected);
void add_sl_parameter(short number, long offset, bool is_long, bool expanded, bool selected);

// Value elements: the value's string index and stream position first.
void add_sl_char_check_box(short index, long offset);
void add_sl_check_box(short index, long offset);
void add_sl_radio_buttons(short index, long offset, short count);
void add_sl_popup(short menu, long offset, short value);
void add_sl_short(short index, long offset, short min, short max);
void add_sl_slider_fixed(short index, long offset, long min, long max, long step, short form);
void add_sl_slider_double(short index, long offset, double min, double max, double step,
                          short form);
void add_sl_slider_short(short index, long offset, short min, short max, short form);
void add_sl_slider_ushort(short index, long offset, unsigned short min, unsigned short max,
                          unsigned short step, short form);
void add_sl_slider_float(short index, long offset, float min, float max, float step, short form);
void add_sl_Fixed(short index, long offset, long min, long max);
void add_sl_long(short index, long offset, long min, long max);
void add_sl_Fract(short index, long offset, long min, long max);
void add_sl_float(short index, long offset, float min, float max);
void add_sl_double(short index, long offset, double min, double max);
void add_sl_Pixel(short index, long offset);
void add_sl_pascal_string(short index, long offset, short length);
void add_sl_word_string(short index, long offset, short length);
void add_sl_string_block(short index, long offset, short length);
