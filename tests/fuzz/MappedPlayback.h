// Playback mapped onto a selection the input chooses: the selection a played reference token
// maps onto, and the mapping a playback starts with, both from the input's last 16 bytes, so
// rectangles of no size, of any sign and of the widest sizes are played onto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/MacTypes.h"
#include "scripts/playback/Playback.h"

// The selection the reference rectangle service answers with.
inline Rect& fuzz_selection() {
    static Rect selection{10, 20, 40, 60};
    return selection;
}

inline bool fuzz_reference_rectangle(Rect* r) {
    *r = fuzz_selection();
    return true;
}

// Sets the selection and the state's mapping from the input; without 16 bytes the mapping stays
// off and the selection is 30 x 40.
inline void fuzz_mapping(const uint8_t* data, size_t size, playback_state* state) {
    fuzz_selection() = Rect{10, 20, 40, 60};
    if (size < 16) return;
    SInt16 v[8];
    std::memcpy(v, data + size - 16, sizeof v);
    fuzz_selection() = Rect{v[0], v[1], v[2], v[3]};
    state->mapping_active = true;
    state->ref_origin_x = SInt32(UInt32(UInt16(v[4])) << 16);
    state->ref_origin_y = SInt32(UInt32(UInt16(v[5])) << 16);
    // Scales from a 256th to 128 times, of either sign, and zero.
    state->scale_x = SInt32(v[6]) * 256;
    state->scale_y = SInt32(v[7]) * 256;
    state->cur_origin_x = SInt32(UInt32(UInt16(v[1])) << 16);
    state->cur_origin_y = SInt32(UInt32(UInt16(v[0])) << 16);
}
