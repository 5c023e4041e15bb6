// What a fill is working on while it runs: its rectangle, its seed point (the centre of a
// circular, radial or spiral gradient), the bit set of the pixels it covers, the picture being
// filled and what it fills with.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

// The fill sources; 1 fills with the current gradient.
constexpr SInt16 kFillWithGradient = 1;
constexpr SInt16 kFillWithClone = 2;
// The fourth source: the current weave, or the document's paper colour while no weave is
// current.
constexpr SInt16 kFillWithWeave = 3;
constexpr SInt16 kFillWithPaperColour = 3;
// The paper colour whatever weave is current (not a choice of the dialogs).
constexpr SInt16 kFillWithPaperOnly = 4;

extern Rect totrect;
extern SInt16 gseedx, gseedy;
// One bit a pixel, the most significant bit first; row y - totrect.top starts at
// bitset + (y - totrect.top) * bitrowbytes and bit 0 of it is column totrect.left.
extern const UInt8* bitset;
extern SInt32 bitrowbytes;
extern picture* fill_picture;
extern SInt16 fill_with;

// The current gradient as the fills use it, bound at start-up (unbound: the gradient source
// paints the current colour): its pixels along a row, and its fit to totrect, to the selection
// within totrect (fill_picture's top byte) or to the set bits of bitset.
struct FillGradientHooks {
    void (*scan)(UInt32* out, SInt16 x, SInt16 y, SInt16 count) = nullptr;
    void (*fit_rect)() = nullptr;
    short (*fit_selection)() = nullptr;
    void (*fit_bitset)() = nullptr;
};
extern FillGradientHooks fill_gradient;

// The clone source the clone fill copies from; null: none.
extern picture* (*fill_clone_source)();
// The clone source's colour pixels for count destination pixels from (h, v) rightward, read
// through the clone mapping (offset, affine or perspective clone points). Unset: the source's
// pixels at the same place, the current colour where it does not reach.
extern void (*fill_clone_get)(SInt16 v, SInt16 h, SInt16 count, UInt32* dst);

// The current weave as the fills paint with it, bound at start-up (unbound: the weave source
// paints the paper colour): started for the fill's rectangle, whose top-left corner is the
// pattern's origin, rows of it in document coordinates, and ended.
struct FillWeaveHooks {
    bool (*start)(const Rect& rect) = nullptr;
    void (*get)(SInt16 row, SInt16 column, SInt16 count, UInt32* out) = nullptr;
    void (*end)() = nullptr;
};
extern FillWeaveHooks fill_weave;
// Whether the weave renders for the fill under way.
bool fill_weave_running();
// The weave started for a fill of rect while the source is the weave, ended with the scope;
// an inner scope leaves the outer one's running.
class FillWeaveScope {
public:
    explicit FillWeaveScope(const Rect& rect);
    ~FillWeaveScope();
    FillWeaveScope(const FillWeaveScope&) = delete;
    FillWeaveScope& operator=(const FillWeaveScope&) = delete;

private:
    bool started_ = false;
};
