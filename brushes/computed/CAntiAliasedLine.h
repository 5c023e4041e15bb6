// One straight, one-pixel-wide anti-aliased segment drawn into the tiled planes of a picture
// tile by tile, or the average colour under such a segment. The bristle brushes draw every
// bristle's step with it; opacity and colour are interpolated from end to end.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "core/CRect.h"

class CPicture;
class CMask8;
struct contextinfo;
struct MarkChanges;

// The previous segment of the same bristle; the caller keeps it up to date.
struct CLineState {
    float x0, y0, x1, y1;
};

// Colours the line by its position along the segment (16.16, 0 at the start).
typedef void (*LineColorProc)(void* data, SInt32 position, CPixel& color, SInt32& opacity);

class CAntiAliasedLine {
public:
    CAntiAliasedLine() = default;

    void SetContext(picture* pic, canvas* doc, mask_entry* mask, CRect& context);
    void SetProc(void* data, LineColorProc proc);
    void SetLineState(CLineState* state) { fLineState = state; }
    void SetColor(CPixel* color) { fColor = color ? color->GetP() : nullptr; }

    void SetLowLevelContext(CPicture* target, bool maskInTopByte, CRect& clip);
    void SetLowLevelContext(CPicture* primary, CPicture* second, bool maskInTopByte, CRect& clip);
    void SetLowLevelContext(CMask8* target, CRect& clip);

    // Picture coordinates; opacities 1.0 for full. False only when sampling found nothing.
    bool PictureLineTo(float x0, float y0, float opacity0, CPixel color0, float x1, float y1,
                       float opacity1, CPixel color1, CRect& changed, bool sampling);
    // The segment's bounding rectangle within the context rectangle (null when none).
    void LineToRect(float x0, float y0, float x1, float y1, CRect& r);
    static void LineToTileProc(contextinfo* context, tileinfo* tile);
    // Target coordinates; false when the segment misses the clip area.
    bool LineTo(float x0, float y0, float opacity0, CPixel color0, float x1, float y1,
                float opacity1, CPixel color1, CRect& changed, bool sampling, SInt16 offsetX,
                SInt16 offsetY, picture* selection);

    // One end of a segment while it is clipped and drawn.
    struct End {
        float x, y, opacity, t;
        CPixel color;
    };

private:
    bool Clip(End& a, End& b);
    template <bool kVertical>
    void Inner(End a, End b, CRect& changed, bool sampling, SInt16 offsetX, SInt16 offsetY,
               picture* selection);
    void SumColor(UInt32 pixel, SInt32 weight, int x, int y);
    void SumColor8(UInt8 value, SInt32 weight);

    UInt32* fColor = nullptr;
    CRect fClip;
    CRect fContext;
    CPicture* fPrimary = nullptr;
    CPicture* fSecond = nullptr;
    bool fMaskInTopByte = false;
    CMask8* fMask8 = nullptr;
    picture* fPicture = nullptr;
    canvas* fCanvas = nullptr;
    mask_entry* fMaskEntry = nullptr;
    void* fProcData = nullptr;
    LineColorProc fProc = nullptr;
    float fRed = 0, fGreen = 0, fBlue = 0, fWeight = 0, fDepth = 0, fSum8 = 0;
    CLineState* fLineState = nullptr;
};

// One tile of a computed brush's rectangle, saved for undo and ready to draw: a 32-bit plane
// (with a second one for watercolour), or an 8-bit mask; clip is the tile's part of the
// picture in tile coordinates; the offsets and selection picture feed the selection lookup.
struct ComputedTileTarget {
    CPicture* primary = nullptr;
    CPicture* second = nullptr;
    CMask8* bytes = nullptr;
    bool maskInTopByte = false;
    CRect clip;
    SInt16 h_org = 0, v_org = 0;
    SInt16 offsetX = 0, offsetY = 0;
    picture* selection = nullptr;
    // Under the stroke's cap, for a draw that lists the pixels it changes (see MarkChanges):
    // where to list them; null when the tile is held otherwise, or not at all.
    MarkChanges* changes = nullptr;
};
typedef void (*ComputedTileDraw)(void* data, ComputedTileTarget& target);
// A tile procedure's common part: saves the tile's planes for undo (skipping the tile when
// that fails) and hands them to draw. lists: draw lists the pixels it changes in
// target.changes when that is set.
void draw_computed_tile(contextinfo* context, tileinfo* tile, canvas* doc, void* data,
                        ComputedTileDraw draw, bool lists = false);
// Saves the tiles of one plane of pic that rows top..bottom and columns left..right (exclusive)
// touch, into the stroke's undo record when strokes record undo.
void save_picture_tiles(picture* pic, IPictureDatabase* db, SInt16 top, SInt16 left, SInt16 bottom,
                        SInt16 right);
// The planes a computed brush draws into now: depth, mask, watercolour (when wet) or colour.
SInt16 computed_plane_mode(picture* pic, bool wet);

// The pixel rules of the rasteriser.
UInt32 LocalMix(UInt32 a, UInt32 b, SInt32 c);
// anyMode: every selection mode but 1 multiplies (3 by the inverse), as the spatter marks do.
void selection_multiply(picture* pic, int x, int y, SInt32& a, bool anyMode = false);
UInt32 WCDyeAdd(UInt32 color, UInt32 dye, SInt32 a);
UInt32 WCWaterAdd(UInt32 water, SInt32 a);
// Coverage of the rows of one column (0..256 each), from the top and bottom edge fractions
// (0..128) and the thickness (16.16).
void calc_fractions_1_pixel_case(SInt32 cT, SInt32* w);
void calc_fractions_2_pixel_case(SInt32 cT, SInt32 cB, SInt32* w);
void calc_fractions_3_pixel_case(SInt32 cT, SInt32 cB, SInt32 thickness, SInt32* w);
// The share of an end pixel that, composited over the neighbouring segment's share at a
// joint, gives w in total.
SInt32 JointCompensation(SInt32 a, SInt32 w);
