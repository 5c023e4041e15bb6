// The outside framework's impasto lighting and depth combining. Depth pixels carry a height in
// their low 24 bits (kNoDepth is the flat surface) and a coverage weight in their top byte.
// Everything here is deterministic integer or single-precision arithmetic on one thread.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

// One light: a reserved member kept 0, its concentration (how tight its highlight is), its
// brightness, the direction towards it (x to the right, y down the picture, and how far it rises
// above straight overhead, so 0, 0, 0 lights from above) and its colour (0 to 1).
struct illuminant {
    SInt16 reserved;
    UInt16 concentration;
    float brightness;
    float direction[3];
    float color[3];
};
static_assert(sizeof(illuminant) == 32);

// One entry of the environment map, 4096 = 1.0: a term added to every channel (the highlight),
// then the factors of red, green and blue.
struct emap_entry {
    SInt16 v[4];
};

// The stored form of a lighting, 702 bytes in host order (the reader and writer of documents
// swap it): see kEmap* offsets.
struct packed_emap_impasto {
    UInt8 bytes[702];
};

inline constexpr int kEmapLightCountAt = 4;
inline constexpr int kEmapLightsAt = 6;
inline constexpr int kEmapExposureAt = 646;
inline constexpr int kEmapStoredFloatsAt = 650;
inline constexpr int kEmapAfterExposureAt = 662;
inline constexpr int kEmapAmountAt = 666;
inline constexpr int kEmapPictureAt = 668;
inline constexpr int kEmapShineAt = 670;
inline constexpr int kEmapReflectionAt = 676;

// Swaps every field of a stored lighting between host and file order (either way).
void swap_packed_emap_impasto(packed_emap_impasto* p);

// An environment map that lights a depth surface from up to 20 coloured lights. The settings
// travel as the lighting controls store them: amount in percent, picture, shine and reflection
// in 1/4096; scale turns height differences (depth units) into slopes.
class CEmap {
public:
    static constexpr int kMaxLights = 20;
    // Odd, so that the flat normal lies on an entry and flat paint keeps its colour exactly.
    static constexpr UInt16 kMapSize = 65;

    // Default lights and their map.
    CEmap();
    virtual ~CEmap() = default;
    CEmap(const CEmap&) = default;
    CEmap& operator=(const CEmap&) = default;

    UInt16 map_size = 0;
    std::vector<emap_entry> map;  // map_size × map_size, row by row from normal y = -1
    float stored_floats[3] = {0.0f, 0.0f, 0.0f};
    SInt16 light_count = 1;
    SInt16 light_capacity = kMaxLights;
    illuminant lights[kMaxLights] = {};
    float exposure = 1.0f;
    float stored_after_exposure = 0.0f;
    SInt16 amount = 100;
    SInt16 picture = 1638;
    SInt16 shine = 2458;
    SInt16 reflection = 0;
    // A depth word holds a 16-bit height shifted up by 4: a slope of one pixel is 4096 of those
    // heights, 65536 stored, so that the relief the impasto brushes raise (a few thousand
    // heights over a dab's radius) slopes as paint does, not as cliffs lit on one row alone.
    float scale = 1.0f / 65536.0f;
    UInt32 environment = 0x808080;  // reflected where there is no clone source

    // One white light from the lower right, exposure 1; compute_map follows.
    void init_lightvec();
    // Rebuilds the map from the settings; false (the map kept as it was) when memory runs out.
    virtual bool compute_map();
    // The lit point of normal (x, y in 1/4096, x² + y² ≤ 4096²) from map, interpolated between
    // its entries: the four values of an entry. Without a map the point is lit as flat.
    void get_emap(const emap_entry* from, const short normal[2], short out[4]) const;
    // The clone source's colour at (x, y) in 1/8192 of its width and height, each channel a
    // byte × 16; false without a clone source.
    virtual bool get_clone_color(long x, long y, short* rgb);
    // Takes the settings of a stored lighting (host order); the light count is held to 1..20.
    void unpack_emap_impasto(const packed_emap_impasto* p);

    // Slope factor per depth unit: amount × scale / 100.
    float slope_factor() const { return float(amount) * scale / 100.0f; }
    // The normal (x and y in 1/4096) of the surface at a depth pixel from the depth pixels to
    // its left and above it; a pixel on an edge passes itself for the missing neighbour.
    void compute_normals(UInt32 depth, UInt32 left, UInt32 above, short normal[2]) const;
    // colour lit through normal by this map; colour's top byte is kept. A flat normal returns
    // the colour itself while the exposure is 1.
    UInt32 render_shaded(const short normal[2], UInt32 colour);
    // The same for a colour given as channels of byte × 16; the result's top byte is 0.
    UInt32 xrender_shade(const short normal[2], const void* shading, const short rgb16[3]);
};

// The lighting of a document: the map and what its dialog keeps.
struct emap_impasto : public CEmap {
    emap_impasto() = default;
    bool compute_map() override;
    bool get_clone_color(long x, long y, short* rgb) override;
    // Zero-fills the record and copies the settings into it (host order).
    void pack_emap_impasto(packed_emap_impasto* p) const;

    SInt32 exposure_slider_start = 92682;  // √2 in 16.16
    SInt16 dialog_position[2] = {15555, 100};  // 15555: none stored
    SInt16 current_light = 0;
    SInt16 display_exposure = 4096;
    UInt8 markers_shown = 1;
    UInt8 preview_stale = 1;
    SInt32 slider_values[8] = {0, 0, 0, 0x10000, 0, 0, 0, 0};

    // Reached when the map fails (the stop alert), and for the clone source's colours.
    static void (*out_of_memory)();
    static bool (*clone_color)(long x, long y, short* rgb);
};

// The default display exposure of a map of size n (4096 = 1.0): 2²⁴ over the brightest
// channel of any entry, at least 256; 256 when nothing is lit, 0 without a map.
SInt16 compute_emap_maximum(const emap_entry* map, UInt16 n);

namespace Zoziruva {

inline constexpr UInt32 kNoDepth = 0xFF080000;
inline constexpr UInt32 kFlatHeight = 0x080000;

// The mix of shaded into colour by a depth pixel's coverage (0 keeps colour, 255 takes
// shaded), rounded as the picture's own colour mixes are; colour's top byte is kept.
UInt32 mix_by_coverage(UInt32 colour, UInt32 shaded, unsigned coverage);

// One pixel of colour lit by its depth pixel, with its left and upper neighbours: the shade
// mixed in by the depth pixel's coverage. The screen and the flattened document light each
// pixel by this one rule.
UInt32 lit_pixel(CEmap* map, UInt32 colour, UInt32 depth, UInt32 left, UInt32 above);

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
