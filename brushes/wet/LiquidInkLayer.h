// A liquid-ink layer: a member of the layer stack that holds ink as a height field (its depth
// plane, floats, -0.5 where there is none) and an ink colour (its water plane). Brushes lay soft
// metaballs into the two planes; the layer's colour plane is then rendered from them, the ink
// being wherever the height crosses the threshold, its relief lit by the canvas's impasto
// lights.
#pragma once

#include "document/layers/Cruiser.h"

struct BrushTrackingState;
struct TBristlePoint;
struct TVectorizationState;
class CRandom;
class canvas;
struct emap_impasto;
class cruiser_group;

// One soft round deposit. Synchronize fills everything after resist from the first six.
struct metaball {
    float x = 0, y = 0, r = 0, s = 0, amount = 0;
    bool resist = false;
    float left = 0, top = 0, right = 0, bottom = 0;  // x - R .. x + R, y - R .. y + R
    float r0 = 0, R = 0, r0_2 = 0, R_2 = 0, inv_width = 0;
    Rect box{0, 0, 0, 0};  // floor(y - R), floor(x - R), ceil(y + R), ceil(x + R)
};

// The brush's liquid-ink types.
enum : SInt16 {
    kInkPlusColor = 1,
    kInkOnly,
    kColorOnly,
    kSoftenInkPlusColor,
    kSoftenInkOnly,
    kSoftenColorOnly,
    kResist,
    kErase,
    kPresoftenedInkPlusColor,
};

class liquid_ink_layer : public layer {
public:
    static constexpr float kNoInk = -0.5f;
    static constexpr SInt32 kSoftenBufferElements = 30000;

    liquid_ink_layer();

    // A layer over r of the document (c's bounds when r is null), in no list and without undo;
    // null when there is neither or something cannot be had.
    static liquid_ink_layer* Create(canvas* c, const Rect* r);
    // A new layer covering c with a margin of 50, on top of its layer list, with undo.
    static liquid_ink_layer* Create(canvas* c, bool unused);
    bool assure_private_buffers();
    // A copy of the layer over the same rectangle with its three planes and its parameters, in
    // no list; null when it cannot be had.
    liquid_ink_layer* Duplicate();
    // Replaces the layer by an image layer of its rendered pixels, with undo.
    bool Commit();
    // True: reports kind 0 with its ink planes invalid; false: itself again.
    void PoseAsFloatingPictureType(bool pose) override;

    // Renders r (plane coordinates; the layer's bounds when null) into the colour plane from the
    // ink; false when the scratch rows cannot be had.
    bool m2d_draw_R(const Rect* r);
    bool m2d_draw_R(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right);
    // The ink colour rgb lit through the slope of the heights at a point and to its right and
    // below it.
    UInt32 texture_point(float h, float hRight, float hBelow, UInt32 rgb);
    // The relief's normal (x and y in 1/4096) at a point from the heights there, to the right
    // and below.
    void relief_normal(float h, float hRight, float hBelow, short normal[2]);

    // Deposits along a bristle's segment from its state's point to to's; changed receives the
    // union of the metaballs' rectangles (empty when none was placed).
    void RenderLiquidInkVector(TVectorizationState* state, BrushTrackingState* to,
                               TBristlePoint* bristle, UInt32 colour, CRandom* random,
                               Rect& changed);
    // One airbrush drop of radius size at (x, y), with its wrap-around copies; changed becomes
    // the union of their rectangles (empty when the brush's type deposits nothing).
    void RenderLiquidInk(float x, float y, float size, UInt32 colour, float opacity, Rect& changed);

    static void Synchronize(metaball* m);
    void AddHeightMetaball(metaball* m);
    void AddEraseMetaball(metaball* m);
    void AddColorMetaball(metaball* m, UInt32 colour, float opacity);
    void AddSoftenMetaball(metaball* m, float radius);
    void AddColorSoftenMetaball(metaball* m, float radius, float opacity);

    // The ink's parameters, in the order the document keeps them: the threshold, the amount of
    // relief shading, then the shading record handed to the lighting unchanged.
    float li_reals[8] = {};
    SInt16 li_shorts[3] = {0, 0, 0};
    UInt8 li_bytes[2] = {0, 0};
    SInt32 li_word = 0;
    SInt16 li_shorts_2[3] = {0, 0, 0};
    UInt8 li_bytes_2[2] = {0, 0};
    bool li_flag = false;

    float& threshold() { return li_reals[0]; }
    float& amount() { return li_reals[1]; }
    const void* shading() const { return &li_reals[2]; }

    // The scratch rows shared by every liquid-ink layer (and handed to the brush engine).
    static float* gRowVal1;
    static float* gRowVal2;
    static UInt32* gScanBuf;
    static SInt32 gRowSize;
    static UInt32* gSoftenBuf;
    static SInt32 gSoftenBufSize;

private:
    void set_defaults();
    UInt32 shade(emap_impasto* lighting, const short normal[2], UInt32 rgb);
    bool give_planes();
    // The metaball's rectangle inside the layer; false when it lies wholly outside.
    bool clip(const metaball* m, Rect& r) const;
    // Saves the tiles of r of one ink plane and of the colour plane for undo.
    void save_tiles(picture_database& plane, const Rect& r);
    template <class Update>
    void height_rows(const metaball* m, Update update);
    void run_type(SInt16 type, metaball* m, float softenRadius, float colourSoftenRadius,
                  UInt32 colour, float opacity);
};

// Re-renders every liquid-ink layer of the current canvas, descending into groups.
void recompute_all_liquid_ink_layers();
void RecomputeLiquidInkGroup(cruiser_group* group);
// The metaball weight at squared distance d2 from its centre.
float metaball_weight(const metaball& m, float d2);
