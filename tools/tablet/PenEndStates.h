// Each pen end, airbrush end and the mouse keep their own tool, brush variant and colours: the
// state of the pointer leaving proximity is remembered, the state of the one arriving applied,
// and a stroke that is being painted when the pointer changes is ended at its last point and
// begun again there with the restored brush.
#pragma once

#include "core/tablet/MacKVTablet.h"
#include "platform/core/MacTypes.h"

// One remembered state. The names are Pascal strings of at most 63 characters.
struct end_state {
    SInt16 tool_id = 0;
    SInt16 sub_tool = 0;
    UInt32 current_color = 0;
    UInt32 background_color = 0;
    unsigned char library[64] = {0};
    unsigned char category[64] = {0};
    unsigned char variant[64] = {0};
    // The first four bytes of the proximity event that made the state; only its pointer type
    // is read back.
    UInt8 header[4] = {0, 0, 0, 0};
    UInt64 identifier = 0;
};

constexpr long kMaxEndStates = 100;
extern end_state* pen_end_states[kMaxEndStates];
extern SInt32 n_end_states;
extern end_state* current_end_state;

// The place and the flag of a stroke interrupted by a pointer change.
extern Point where_down;
extern UInt8 do_down_on_state_chage;

// The pointer type and 64-bit identifier of a proximity event.
UInt8 end_state_pointer_type(const TKVTabletEventData& event);
UInt64 end_state_identifier(const TKVTabletEventData& event);

// One proximity event. The result carries no meaning.
bool process_KVTablet_event(TKVTabletEventData& event);
void save_end_state(end_state* state);
void set_end_state(end_state* state);
void before_state_change();
void after_state_change();
// Forgets every state (tests and quitting).
void dispose_end_states();

// How the colours of a state are shown and set (the colour palettes); installed at start-up.
// Unset, the engine's colours are set directly.
struct PenEndServices {
    void (*set_fg_bg_colors)(UInt32 current, UInt32 background) = nullptr;
};
void install_pen_end_services(const PenEndServices* services);
