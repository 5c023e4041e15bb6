// The grout lines of Custom Tile drawn from vector tile shapes: each shape is the few segments
// one lattice cell contributes, copied at every lattice point that can touch the working
// rectangle, sized and turned by a planar transform and drawn as one-pixel lines into a packed
// one-bit map (a set bit is grout). Also the map's bit addressing and its square thickening.
#pragma once

#include "platform/core/MacTypes.h"

struct DPoint {
    double x = 0, y = 0;
};
struct Seg {
    SInt32 from = 0, to = 0;
};

// One tile shape: its points, the segments joining them, the two lattice vectors its copies sit
// on and the size added to the user's scale.
struct VShape {
    DPoint* points = nullptr;
    Seg* segments = nullptr;
    SInt32 point_count = 0;
    SInt32 segment_count = 0;
    DPoint a, b;
    double base_size = 0;
};

// A zero-filled shape with arrays of the given sizes; null when memory runs out.
VShape* create_vshape(int points, int segments);
void destroy_vshape(VShape* shape);  // null is accepted

enum class TileShape { Square, Hexagon, Triangle, Cross, Twelve, TwelveSplit };
// The shape's builder; null when memory runs out.
VShape* build_vshape(TileShape shape);

void fill_seg(Seg* s, int from, int to);
void dpoint_diff(const DPoint* p, const DPoint* q, DPoint* out);
void dpoint_mid(const DPoint* p, const DPoint* q, DPoint* out);
// out = p moved r along degrees, counter-clockwise on the screen (y grows downward).
void dpoint_polar(const DPoint* p, DPoint* out, double r, double degrees);

// Six doubles mapping (x, y) to (m0 x + m2 y + m4, m1 x + m3 y + m5).
void lxf_dpoint(const double* m, const DPoint* in, DPoint* out);
// out applies first, then second; out may be first.
void lxf_lxf(const double* first, const double* second, double* out);
void lxf_scale(double* m, double sx, double sy);
void lxf_build_rotate(double* m, double degrees);

// Bit x of a grout-map row; the leftmost pixel is a byte's top bit.
inline bool ct_is_bit_set(const UInt8* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }
inline void ct_set_bit(UInt8* row, int x) { row[x >> 3] |= UInt8(0x80 >> (x & 7)); }

// The map lines are drawn into: its row length and the width and height points are kept
// within.
void set_bit_drawing_area(UInt8* map, int row_bytes, int width, int height);
void bit_plot(int x, int y);
// Bresenham's line, both ends drawn, 8-connected.
void bit_line(int x1, int y1, int x2, int y2);

// The whole tiling of shape over a width x height map: sides scaled by scale + the shape's base
// size, turned by angle degrees, the lattice's cell (0, 0) at the map's centre. Only copies
// whose pixel box meets the map are drawn.
void fill_bitset_with_vector_pattern(const VShape* shape, UInt8* map, int row_bytes, int width, int height,
                                     double scale, double angle);

// Every set bit thickened into a thickness x thickness square (odd: centred; even: one more to
// the right and below). The map stays as it was when the work rows cannot be had; false then.
bool grow_bit_image_square(UInt8* map, int rows, int row_bytes, int thickness);
