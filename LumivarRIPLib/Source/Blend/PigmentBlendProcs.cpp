// Dye and gel cover: colour mixed the way transparent pigment mixes, through the host's
// absorption and density tables.
#include "LumivarRIPLib/Source/Blend/AlphaBlend.h"
#include "LumivarRIPLib/Source/Blend/BlendKernel.h"
#include "LumivarRIPLib/Source/RIPColor.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace rip_blend {
namespace {

// Borrowed pointers, fetched once per run by RunPigmentAlpha so that its pixel loop need not go
// back to the host's fields.
struct PigmentTables {
    const short* absorption;
    const unsigned char* density;
};

// The tables the host handed to the processor.
RIP_BLEND_INLINE PigmentTables Tables() {
    return {HostInfoStorage::absorption_table, HostInfoStorage::density_table};
}
// A mix needs both tables, so one missing counts as none; the entry points below test this before
// they touch a pixel.
RIP_BLEND_INLINE bool TablesInstalled() {
    return HostInfoStorage::absorption_table && HostInfoStorage::density_table;
}

// Indexes formed in floating point can fall anywhere; they are kept inside the tables.
RIP_BLEND_INLINE UInt32 Density(const PigmentTables& t, float index) {
    const long i = short(truncInt(index));
    return t.density[RIP_clamp_index(i, Zoziruva::kDensityTableLength)];
}
RIP_BLEND_INLINE float Absorption(const PigmentTables& t, float channel_index) {
    const long i = short(truncInt(channel_index));
    return float(t.absorption[RIP_clamp_index(i, Zoziruva::kAbsorptionTableLength)]);
}

// The source's absorption added to the destination's by the weight.
struct Dye : FamilyDefaults {
    static constexpr bool kSkipTransparent = true;
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return RIP_colormix1(dw, sw, (unsigned short)w);
    }
};

// Toward the source by the square of the weight, plus the source's absorption by w (1 - w).
struct Gelcover : FamilyDefaults {
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        if (w == 0u) return dw & 0x00FFFFFFu;
        // Full weight needs its own exit: h would reach only 65532 of 65536, and a channel going
        // from 0 to 255 would stop at 254.
        if (w >= 65535u) return sw & 0x00FFFFFFu;
        const SInt32 g = SInt32(w >> 1);
        // The weight is halved first so that the square fits a signed 32-bit integer. With w =
        // 32768, g is 16384 and h is 16384, a quarter of 65536; q comes to 16383, the matching
        // quarter for w (1 - w).
        const SInt32 h = (g * g) >> 14;
        const UInt32 q = UInt32((g * SInt32((65535u - w) >> 1)) >> 14);
        auto toward = [h](UInt32 d, UInt32 s) {
            // The shift rounds down, so a falling channel moves by at least one step while a
            // rising one may stay: at h = 16384, 10 toward 9 gives 9, but 9 toward 10 stays 9.
            return UInt32(SInt32(d) + ((SInt32(s) - SInt32(d)) * h >> 16));
        };
        const UInt32 mixed =
            RGB(toward(Red(dw), Red(sw)), toward(Green(dw), Green(sw)), toward(Blue(dw), Blue(sw)));
        return RIP_colormix1(mixed, sw, (unsigned short)q);
    }
};

RIP_BLEND_INLINE float Channel(UInt32 w, int shift) { return float((w >> shift) & 0xFFu); }

// The top byte is a transparency, so u and v are the coverages of destination and source, the
// latter faded by the opacity. Their overlap is w and their union t, which becomes the result's
// coverage.
UInt32 DyeAlpha(UInt32 dw, UInt32 sw, float factor, const PigmentTables& tables) {
    const float u = 1.0f - float(Top(dw)) * kInv255;
    const float v = factor * (1.0f - float(Top(sw)) * kInv255);
    const float w = u * v;
    const float t = u + v - w;
    const float scale = 1024.0f / t;
    UInt32 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float a = Absorption(tables, Channel(dw, shift)) * (1.0f / 1024.0f);
        const float b = Absorption(tables, Channel(sw, shift)) * (1.0f / 1024.0f);
        // Absorptions add up where the layers overlap and count singly elsewhere; the scale
        // divides by the union and returns to table units. With u = 1 and v = 0.5 the sum is a +
        // 0.25 b, since b is weighted by v and again by the overlap.
        const float index = ((a * u + b * v) * w + a * u * (1.0f - v) + b * v * (1.0f - u)) * scale;
        out |= Density(tables, index) << shift;
    }
    return (ChannelByte(255.0f - 255.0f * t) << 24) | out;
}

// The float counterpart of Gelcover: the source coverage Ds splits into E = Ds², which covers with
// the source's colour, and K = Ds - E, which only adds its absorption. G is the coverage after the
// first step and cover the one after both.
UInt32 GelcoverAlpha(UInt32 dw, UInt32 sw, float factor, const PigmentTables& tables) {
    const float Fd = 1.0f - float(Top(dw)) * kInv255;
    const float Ds = factor * (1.0f - float(Top(sw)) * kInv255);
    const float E = Ds * Ds;
    const float K = Ds - E;
    const float G = Fd + E - Fd * E;
    const float H = G * K;
    const float cover = K + G - H;
    UInt32 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float x =
            (Channel(sw, shift) * kInv255) * E + (Channel(dw, shift) * kInv255) * Fd * (1.0f - E);
        // x is still multiplied by coverage, so dividing by G restores a plain channel value
        // before the lookup.
        const float A = Absorption(tables, x * (255.0f / G));
        const float a = A * (1.0f / 1024.0f) * G;
        const float b = Absorption(tables, Channel(sw, shift)) * (1.0f / 1024.0f) * K;
        // The same sum as in DyeAlpha, with G and K for u and v; a and b already carry their
        // coverage here.
        const float index = ((a + b) * H + a * (1.0f - K) + b * (1.0f - G)) * (1024.0f / cover);
        out |= Density(tables, index) << shift;
    }
    return (ChannelByte(255.0f - 255.0f * cover) << 24) | out;
}

template <UInt32 (*Mix)(UInt32, UInt32, float, const PigmentTables&)>
void RunPigmentAlpha(UInt32* dst, UInt32* src, short count) {
    // Tested before the first lookup, so without tables the destination keeps its transparency
    // byte as well as its colour.
    if (!TablesInstalled()) return;
    const float factor = OpacityFactor(CombineSelection::opacity);
    const PigmentTables tables = Tables();
    for (int i = 0; i < count; ++i) dst[i] = Mix(dst[i], src[i], factor, tables);
}

}  // namespace
}  // namespace rip_blend

using RIP_FC_FAMILY_dye = rip_blend::Dye;
using RIP_FC_FAMILY_gelcover = rip_blend::Gelcover;

// Without the host's tables there is nothing to mix through: the destination stays as it is.
#define RIP_FC_DEFINE_PIGMENT(family, variant)                                                \
    void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count) {                 \
        if (!rip_blend::TablesInstalled()) return;                                            \
        rip_blend::Run<RIP_FC_FAMILY_##family, rip_blend::Variant::variant>(dst, src, count); \
    }
// The macro pastes the family name onto RIP_FC_FAMILY_, so an alias of exactly that name must be
// declared before this point.
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_PIGMENT, dye)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_PIGMENT, gelcover)
#undef RIP_FC_DEFINE_PIGMENT

void RIP_fc_dye_mask_flat_alpha(UInt32* dst, UInt32* src, short count) {
    rip_blend::RunPigmentAlpha<rip_blend::DyeAlpha>(dst, src, count);
}

void RIP_fc_gelcover_mask_flat_alpha(UInt32* dst, UInt32* src, short count) {
    rip_blend::RunPigmentAlpha<rip_blend::GelcoverAlpha>(dst, src, count);
}
