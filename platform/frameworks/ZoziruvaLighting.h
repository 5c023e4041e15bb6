// The outside framework's impasto lighting and depth combining. Depth pixels carry a height in
// their low 24 bits (kNoDepth is the flat surface) and a coverage weight in their top byte.
// Everything here is deterministic integer or single-precision arithmetic.
#pragma once

#include "platform/core/MacTypes.h"

// The light of one shading call: the direction towards the light (x to the right, y down the
// picture, and how far it rises above straight overhead, so 0, 0, 0 lights from above), the light's
// colour, and the map's picture (diffuse), shine (specular) and reflection strengths in 1/4096.
struct ImpastoLight {
    float direction[3];
    float color[3];
    UInt16 picture;
    UInt16 shine;
    UInt16 refl;
};

// An environment map that lights a depth surface. The settings travel as the lighting
// controls store them: amount in percent, strengths in 1/4096; scale turns height
// differences (depth units) into slopes.
class CEmap {
public:
    UInt16 amount = 100;
    UInt16 picture = 1638;
    UInt16 shine = 2458;
    UInt16 refl = 0;
    float scale = 1.0f / 4096.0f;
    float direction[3] = {0.4f, 0.6f, 0.0f};
    UInt32 environment = 0x808080;  // colour reflected by a surface facing the viewer

    // The colour of a surface of colour rgb16 (red, green, blue, each 0..4080) whose normal's
    // x and y are normal[0], normal[1] (-2047..2047, 2047 meaning 1). A flat normal returns the
    // colour itself. Top byte 0.
    static UInt32 xrender_shade(const CEmap* map, const short normal[2], const ImpastoLight* light,
                                const UInt16 rgb16[3]);
    // Slope factor per depth unit: amount × scale / 100.
    float slope_factor() const { return float(amount) * scale / 100.0f; }
    // The normal (x and y, -2047..2047) of the surface at a depth pixel from the depth pixels
    // to its left and above it; a pixel on an edge passes itself for the missing neighbour.
    void compute_normals(UInt32 depth, UInt32 left, UInt32 above, short normal[2]) const;
    // colour lit through normal by this map's light; colour's top byte is kept.
    UInt32 render_shaded(const short normal[2], UInt32 colour) const;
};

// The map a document lights its impasto with.
struct emap_impasto : public CEmap {};

namespace Zoziruva {

inline constexpr UInt32 kNoDepth = 0xFF080000;
inline constexpr UInt32 kFlatHeight = 0x080000;

// The mix of shaded into colour by a depth pixel's coverage (0 keeps colour, 255 takes
// shaded), rounded as the picture's own colour mixes are; colour's top byte is kept.
UInt32 mix_by_coverage(UInt32 colour, UInt32 shaded, unsigned coverage);

// Lights count pixels of dest with the depth rows: depth[i - 1] is the left neighbour of
// depth[i] (callers supply one pixel before the row), prev_depth the row above. The shaded
// colour is mixed in by each depth pixel's coverage (0 keeps the pixel, 255 takes the shade).
// dest keeps its top bytes.
void apply_impasto(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                   short count);
// The same for a layer alone; with is_document false only pixels the layer covers (top byte
// below 255) are lit.
void apply_impasto_alpha(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                         short count, bool is_document);

// Adds the heights of source (above the flat height) onto dest; dest keeps its top bytes.
// second and parameter are accepted for the other combine forms and not read.
void depth_composite_add(UInt32* dest, const UInt32* source, const UInt32* second, SInt32 parameter,
                         short count);

// Depth composite methods of a layer.
enum : short {
    kDepthNone = 0,     // the layer adds no depth
    kDepthAdd = 1,      // its heights add to those below
    kDepthReplace = 2,  // its heights replace those below where it is higher
    kDepthCovered = 3,  // its heights add, weighted by the coverage of its colour (second source)
};
// Chooses the procedure call_depth_combine_proc runs; unknown methods act as kDepthNone.
void depth_combine_setup(short method);
// Runs the chosen procedure over count pixels. scale is a 16.16 gain of the layer's heights
// with 0x78000 standing for one (what the compositor passes); second is the layer's colour row
// for kDepthCovered (null: fully covered).
void call_depth_combine_proc(UInt32* dest, const UInt32* source, const UInt32* second, SInt32 scale,
                             short count);

}  // namespace Zoziruva
