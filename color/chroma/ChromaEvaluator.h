// The ChromaScript evaluator: runs a compiled program row by row over a rectangle of a picture,
// optionally paired with a second picture. Every operand becomes a vector of signed 16-bit
// values with 12 fractional bits (4096 = 1.0), one a pixel of the row; the instructions run as
// tight loops over those vectors with saturating integer arithmetic; results go back into the
// pixel channels. Main thread only: the colours, the random generators and the separation
// model are process-wide.
#pragma once

#include "color/chroma/ChromaCompiler.h"

class picture;

// A picture and a rectangle of it (bottom and right exclusive).
struct pic_slice {
    picture* pic = nullptr;
    short top = 0, left = 0, bottom = 0, right = 0;
    short height = 0, width = 0;
};
pic_slice make_slice(picture* p, short top, short left, short bottom, short right);
// The whole of a picture.
pic_slice whole_slice(picture* p);

// What the evaluator needs of the subsystems above it, installed at start-up. Entries left null
// read as nothing: no separation model (a program reading a separation fails), black colours,
// flat grain.
struct ChromaServices {
    bool (*separation_setup)(const unsigned char* name) = nullptr;  // true when set up
    void (*separation_terminate)() = nullptr;
    void (*colorconvertcomponent)(const UInt32* src, UInt8* dst, long count, short component) = nullptr;
    UInt32 (*current_colour)() = nullptr;     // 0x00RRGGBB words
    UInt32 (*background_colour)() = nullptr;
    void (*grain_get)(SInt16 row, SInt16 column, SInt16 count, UInt8* out) = nullptr;
    UInt16 (*frac_atan2)(SInt16 y, SInt16 x) = nullptr;  // a full turn in 65536 units
    void (*memory_alert)() = nullptr;          // stop alert 11
};
void install_chroma_services(const ChromaServices* services);  // null removes them
const ChromaServices& chroma_services();

// While set, a run reports no progress of its own (a movie reports per frame).
extern bool chroma_quiet_progress;

// Where a run's computed rows go. Null: back into the pictures.
struct chroma_row_sink {
    // row: the first slice's row; first: its computed pixels (null when the program writes no
    // first-picture channel); row2 and second the same for the paired row of the second slice.
    void (*put)(void* context, short row, const UInt32* first, short row2, const UInt32* second, short count) =
        nullptr;
    void* context = nullptr;
};

// Runs the program over every row of the first slice, in place. False for no slice, an empty
// width, a second picture named without one (error 13), a temporary read before it is set
// (error 14), a separation model that cannot be set up, no memory (alert 11), or a stop (the
// process-wide `aborted` flag then set, the rows done so far changed).
bool evaluate(const pic_slice* first, const pic_slice* second, const channel_operation* code, short count,
              const chroma_row_sink* sink = nullptr);

// The vector operations, for the tests and the benchmark: n elements of a and b (and t) to r.
namespace chroma_ops {
SInt16 saturate(long v);
SInt16 store_byte(SInt16 v);  // s(v): (v * 255 + 2048) >> 12 held to 0 ... 255
void run(short opcode, long n, const SInt16* a, const SInt16* b, const SInt16* t, SInt16* r);
}  // namespace chroma_ops
