// The computed brushes: objects that paint the dab types 5 and above as whole stroke vectors.
// The engine keeps one object per brush type in a table; the variant's dab type picks the
// current one, and the engine drives it through SetUpStroke, PaintVector and EndStroke.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "brushes/deformable/CDeformableBrush.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

class CRandom;
class liquid_ink_layer;

// The number of an object in the brush table.
typedef UInt8 CBrushType;
constexpr int kCBrushTypeCount = 22;

// A tracking state in floats: picture pixels, radians (bearing and rotation corrected for the
// view rotation), pressure 0..1.
struct CStrokeData {
    float x, y;
    float pressure;
    float pressure3;
    float bearing;
    float tilt;
    float wheel;
    float rotation;
};

class CBrush;

// Shared by every object of the table.
class CBrushGlobals {
public:
    CBrushGlobals() = default;
    ~CBrushGlobals();
    CBrushGlobals(const CBrushGlobals&) = delete;
    CBrushGlobals& operator=(const CBrushGlobals&) = delete;
    void Init();

    bool initialized = false;
    float reserved = 0;
    CPixel color{0};  // the foreground colour the current brush was chosen with
    CRandom* random = nullptr;  // owned
    CBrush* current = nullptr;  // borrowed from the table
};

class CBrush {
public:
    CBrush(CBrushType type, CBrushGlobals* globals);
    virtual ~CBrush() = default;
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;

    virtual void SetUp() = 0;
    virtual void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) = 0;
    // first: the stroke's first point (previous is null); sampleOnly: pick paint up without
    // painting; modifier: the stroke's Option-key flag.
    virtual void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                             bool sampleOnly, bool modifier) = 0;
    virtual void EndStroke(CRect& changed) = 0;
    virtual UInt32 GetColor() = 0;
    virtual void SetColor(CPixel color) = 0;
    virtual void DoSetUp() {}
    virtual void ComputeBristles(BrushTrackingState*, BrushTrackingState*, bool) {}
    virtual void PaintFirstPoint(BrushTrackingState*, BrushTrackingState*) {}
    virtual void PaintNextPoint(BrushTrackingState*, BrushTrackingState*, bool, CRect&) {}

    CBrushType Type() const { return fType; }
    bool IsFlat() const;
    bool IsBristleSpray() const;
    bool IsLiquidInkBristleBrush() const;

    void ConvertTrackingState(BrushTrackingState* state, CStrokeData* data);
    static void Update(CRect& changed, bool strokeEnd);
    // Steps a point through its copies on a seamless picture; false past the last.
    static bool NextWrapAroundAlias(SInt16& counter, float& x, float& y, picture* pic);
    // The clone source's colour under a picture point (the drawn layer's origin added), mapped
    // through the cloning transformation and sampled bilinearly.
    UInt32 CloneSourceColor(picture* source, float x, float y);
    UInt32 WellStrokeInitialize(BrushSavePnt* point, UInt32 color, bool fromSource, bool mapClone);
    UInt32 WellPreprocess(UInt32 brushColor, UInt32 wellColor, float resat,
                          BrushTrackingState* state);
    UInt32 WellPostprocess(UInt32 color, UInt32 canvasColor, BrushTrackingState* state);

protected:
    CBrushType fType;
    CBrushGlobals* fGlobals;
    picture* fPicture = nullptr;
    canvas* fCanvas = nullptr;
    mask_entry* fMask = nullptr;
    liquid_ink_layer* fLiquidInkLayer = nullptr;
};

// The variant parameters that follow an expression.
enum class CBrushParameter {
    kSize,
    kAngle,
    kFeature,
    kJitter,
    kOpacity,
    kBleed,
    kResaturation,
    kDepth,
    kVolume
};
// The expression fraction (0..1) of a parameter at a tracking state.
float ExpressionFraction(CBrushParameter parameter, BrushTrackingState* state);

// The engine's depth level for a mark at a state, from depth and its expression.
void set_depth_level(BrushTrackingState* state);

// The red, green and blue of a transparency-mask pixel (the pixel itself while no coding is
// installed).
UInt32 TransparencyMaskColor(UInt32 pixel);
// Colour variability through the application's colour-modify procedure.
UInt32 GetRandomColor(UInt32 color);
// The pattern (the clone source) at a fraction of its height and width; with a level the
// source's mip-map is sampled when it has one.
UInt32 PatternLookup(float v, float u);
UInt32 PatternLookup(float v, float u, float level);
// Whether there is a pattern to look up; brushes that sample one paint with their colour
// when there is none.
bool PatternAvailable();
// The rasterisers' mix of a colour (or, while depth is painted, a depth value) into a pixel by
// a 16.16 amount.
UInt32 NewBrushMix(UInt32 src, UInt32 dst, SInt32 amount);
UInt8 NewBrushMaskMix(UInt8 src, UInt8 dst, SInt32 amount);

// Set at every computed-brush first point; read by the computed brushes.
extern UInt8 cbrush_do_depth;
extern UInt8 cbrush_do_color;
// While set, the rasterisers write the depth plane and mix depth values.
extern UInt8 override_depth;

// Builds the globals and the table of the application (reached through the engine's context).
void CBrushInit();
// Frees the table and the globals; the program keeps them until it ends.
void CBrushTerminate();
// The object of a table entry, as each class's factory makes it; null when it cannot be made.
CBrush* CreateComputedBrush(CBrushType type, CBrushGlobals* globals);
void InitDeformableMediaWeights();
