/*
 * Repeats a dab on a patterned picture by walking its position through the neighbouring copies.
 * The enumerate functions call proc at the given position, then advance turns a counter into one
 * relative step after another until none is left. Since steps are relative, the counter must start
 * at 0 and proc must leave loc as it found it.
 */
#include "brushes/engine/output/PatternSymmetries.h"

#include "brushes/engine/BrushEngineBoundary.h"

namespace {

struct Offset {
    SInt32 h, v;
};

// The drawing picture paints through the buffer's pattern and size.
picture* geometry_picture(picture* pic) {
    picture* buffer = *glbLumivar.main_drawing_buffer;
    if (pic == *glbLumivar.main_drawing_picture && buffer && buffer != pic) return buffer;
    return pic;
}

// The offset of alias n (1..8) from the dab's own position; false past the last.
bool alias_offset(picture* pic, SInt16 n, Offset* out) {
    if (n < 1 || n > 8 || !pic || !glbFunc.get_pattern) return false;
    SInt16 mode = 0, s = 0, height = 0, width = 0;
    if (!glbFunc.get_pattern(pic, &mode, &s)) return false;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return false;
    const SInt32 W = width, H = height, S = s;
    // The copies are taken in a ring around the dab, as column and row steps.
    static const SInt8 kGrid[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const SInt32 gh = kGrid[n - 1][0], gv = kGrid[n - 1][1];
    switch (mode) {
        case 1:
            *out = {gh * W, gv * H};
            return true;
        // With W 100, H 80 and S 30, alias 2 lies at (130, 80) and alias 4 at (-70, 80).
        case 2:  // each row of copies shifted along by S
            *out = {gh * W + gv * S, gv * H};
            return true;
        // With the same sizes, alias 2 lies at (100, 110) and alias 3 at (100, 30).
        case 3: {  // each column of copies shifted down by S; the column copies come first
            static const SInt8 kColumns[8][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                                 {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
            const SInt32 ch = kColumns[n - 1][0], cv = kColumns[n - 1][1];
            *out = {ch * W, cv * H + ch * S};
            return true;
        }
        default:
            // Other modes have no aliases, so the dab is painted once.
            return false;
    }
}

// The counter is the alias the position now stands at, 0 being the dab itself. The step is the
// difference of two offsets: in mode 1 with W 100 and H 80, going from alias 1 to 2 gives (0, 80).
// On failure neither counter nor step changes.
bool advance(SInt16* counter, picture* pic, Offset* step) {
    picture* g = geometry_picture(pic);
    Offset now, before{0, 0};
    if (!alias_offset(g, SInt16(*counter + 1), &now)) return false;
    if (*counter > 0) alias_offset(g, *counter, &before);
    ++*counter;
    *step = {now.h - before.h, now.v - before.v};
    return true;
}

}  // namespace

void traverse_wrap_around_aliases(SInt16* counter) { *counter = 0; }

bool next_wrap_around_alias(SInt16* counter, Point* pt, SInt32* loc, picture* pic) {
    Offset d;
    if (!advance(counter, pic, &d)) return false;
    pt->h = SInt16(pt->h + d.h);
    pt->v = SInt16(pt->v + d.v);
    // loc takes the same whole-pixel step in 16.16, so its fraction is kept; 3 pixels add 196608.
    loc[0] += d.h * 65536;
    loc[1] += d.v * 65536;
    return true;
}

bool next_wrap_around_alias_2(SInt16* counter, SInt32* loc, picture* pic) {
    Offset d;
    if (!advance(counter, pic, &d)) return false;
    loc[0] += d.h * 65536;
    loc[1] += d.v * 65536;
    return true;
}

SInt32 enumerate_pattern_symmetries(picture* pic, Point pt, SInt32* loc, void* data,
                                    SymmetryProc proc) {
    SInt16 counter;
    traverse_wrap_around_aliases(&counter);
    // The dab itself comes first, whether or not there is a pattern. loc is not moved back
    // afterwards: in mode 1 it ends one width right and one height up.
    proc(pic, pt, loc, data);
    while (next_wrap_around_alias(&counter, &pt, loc, pic)) proc(pic, pt, loc, data);
    return 0;
}

SInt32 enumerate_pattern_symmetries_fixed(picture* pic, SInt32* loc, void* data,
                                          SymmetryFixedProc proc) {
    SInt16 counter;
    traverse_wrap_around_aliases(&counter);
    proc(pic, loc, data);
    while (next_wrap_around_alias_2(&counter, loc, pic)) proc(pic, loc, data);
    return 0;
}
