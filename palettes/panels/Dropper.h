// The dropper, which picks the colour under the pointer in a document window into the active
// colour, and the system colour picker opened by double-clicking a colour square. Both end on
// the colour road.
#pragma once

#include "palettes/panels/CurrentColors.h"
#include "platform/core/MacTypes.h"
#include "window/document/DocEvent.h"

class canvas;

extern bool droppering;
extern bool droppering_mask;
extern Point last_dropper_loc;

// What the dropper reads in the program: the composited document colour, the selected mask
// entry's value (false when there is none of a kind that has one), whether the document makes
// the dropper sample its mask, the cursor and the multi-colour loading.
struct DropperHooks {
    UInt32 (*composited)(canvas* doc, Point where) = nullptr;
    bool (*mask_value)(canvas* doc, Point where, UInt32& value) = nullptr;
    bool (*samples_mask)(canvas* doc) = nullptr;
    void (*set_cursor)(short id) = nullptr;
    void (*multi_color_loading_setup)(const DocEvent& event) = nullptr;
    // The modifier keys' map (GetKeys) for the brush colour a pick goes to.
    void (*get_keys)(UInt32 keys[4]) = nullptr;
};
DropperHooks& dropper_hooks();

void dropper_down(const DocEvent& event, bool multi_load);
void dropper_move(const DocEvent& event, bool multi_load);
void dropper_up(const DocEvent& event, bool multi_load);
// The colour under a document point, given as (vertical, horizontal).
UInt32 get_dropper_color(canvas* document, Point where);
e_color_selector get_dropper_color_selector();
// Whether exactly Shift of Command, Shift, Option and Control is held.
bool dropper_shift_alone(UInt32 modifiers);

// The system colour picker: true and the chosen colour when confirmed.
bool choose_local_color(UInt32 rgb, UInt32& result, const unsigned char* prompt, const Point* where);
bool cur_color_dblclick();
bool bkg_color_dblclick();

void install_dropper_operations();
