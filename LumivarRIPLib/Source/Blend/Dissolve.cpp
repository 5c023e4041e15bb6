#include "LumivarRIPLib/Source/Blend/Dissolve.h"

#include "LumivarRIPLib/Source/Blend/AlphaBlend.h"
#include "LumivarRIPLib/Source/Blend/BlendKernel.h"

SInt32 DissolveSeedX = 1;
SInt32 DissolveSeedY = 1;

namespace {

RIP_BLEND_INLINE UInt32 Hash(SInt32 x, SInt32 y) {
    UInt32 k = (UInt32(UInt16(x)) << 16) + UInt32(SInt32(SInt16(y)));
    k += ~(k << 15);
    k ^= UInt32(SInt32(k) >> 10);
    k += k << 3;
    k ^= UInt32(SInt32(k) >> 6);
    k += ~(k << 11);
    k ^= k >> 16;
    return k & 0xFFFFu;
}

// The dissolve values of a run depend only on each pixel's column, so the loop needs no
// carried state: pixel i uses the column the counter holds plus i, and the counter moves on once.
template <rip_blend::Variant V>
RIP_BLEND_INLINE void DissolveSpan(UInt32* dst, const UInt32* src, int first, int end, UInt32 op,
                                   SInt32 x0, SInt32 y) {
    for (int i = first; i < end; ++i) {
        const UInt32 dw = dst[i];
        const UInt32 sw = src[i];
        const UInt32 w = rip_blend::Weight<V>(op, rip_blend::Top(sw), rip_blend::Top(dw));
        const UInt32 v = Hash(SInt32(UInt32(x0) + UInt32(i)), y);
        dst[i] = v < w ? (dw & 0xFF000000u) | (sw & 0x00FFFFFFu) : dw;
    }
}

// The dissolve values of a run depend only on each pixel's column, so the loop needs no
// carried state: pixel i uses the column the counter holds plus i, and the counter moves on once.
template <rip_blend::Variant V>
RIP_BLEND_INLINE void RunDissolve(UInt32* dst, UInt32* src, short count) {
    if (count <= 0) return;
    const UInt32 op = CombineSelection::opacity;
    const SInt32 x0 = DissolveSeedX;
    const SInt32 y = DissolveSeedY;
    const int head = rip_blend::AlignedStart(dst, count);
    DissolveSpan<V>(dst, src, 0, head, op, x0, y);
    DissolveSpan<V>(dst, src, head, count, op, x0, y);
    DissolveSeedX = SInt32(UInt32(x0) + UInt32(count));
}

}  // namespace

void SetDissolvePosition(int x, int y) {
    DissolveSeedX = x;
    DissolveSeedY = y;
}

unsigned short GetDissolveValue() {
    const SInt32 x = DissolveSeedX;
    DissolveSeedX = SInt32(UInt32(x) + 1u);
    return (unsigned short)Hash(x, DissolveSeedY);
}

unsigned short hash(short x, short y) { return (unsigned short)Hash(x, y); }

#define RIP_FC_DEFINE_DISSOLVE(family, variant)                                            \
    RIP_BLEND_LOOP void RIP_fc_dissolve_##variant(UInt32* dst, UInt32* src, short count) { \
        RunDissolve<rip_blend::Variant::variant>(dst, src, count);                         \
    }
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_DISSOLVE, dissolve)
#undef RIP_FC_DEFINE_DISSOLVE

// A chosen pixel is both selected by the weight and faded by the opacity.
void RIP_fc_dissolve_mask_flat_alpha(UInt32* dst, UInt32* src, short count) {
    if (count <= 0) return;
    const UInt32 op = CombineSelection::opacity;
    const float factor = rip_blend::OpacityFactor(CombineSelection::opacity);
    for (int i = 0; i < count; ++i) {
        const UInt32 w =
            rip_blend::Weight<rip_blend::Variant::mask_flat>(op, rip_blend::Top(src[i]), 0);
        if (GetDissolveValue() <= w) dst[i] = rip_blend::OverAlpha(dst[i], src[i], factor);
    }
}
