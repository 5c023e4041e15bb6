// The channel-wise procedures (which take a 16-bit-lane path where the processor has one)
// against the common loop, pixel for pixel: every pair of red channels, random green, blue and
// mask bytes with plenty of 0 and 255, runs starting at every alignment, at opacities that reach
// the rounding ties of the mixing step; and each one's form at a given opacity against it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/Blend/CombineAtOpacity.h"
#include "tests/LumivarRIPLib/Source/Blend/BlendTestSupport.h"

namespace {

using rip_blend::Variant;
using Reference = void (*)(UInt32* dst, UInt32* src, short count);

template <class F, Variant V>
void CommonLoop(UInt32* dst, UInt32* src, short count) {
    rip_blend::Run<F, V>(dst, src, count);
}

struct Procedure {
    const char* name;
    FloatCombineProc proc;
    Reference reference;
};

#define WIDE_ROW(family, variant)                       \
    {#family "_" #variant, RIP_fc_##family##_##variant, \
     CommonLoop<RIP_FC_FAMILY_##family, Variant::variant>},
#define WIDE_FAMILY(family) RIP_FC_MASK_VARIANTS(WIDE_ROW, family)

const Procedure kProcedures[] = {RIP_FC_WIDE_FAMILIES(WIDE_FAMILY)};

UInt32 NextRandom(UInt32& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8 ^ state << 13;
}

// A mask byte that is 0 or 255 one time in four each.
UInt32 MaskByte(UInt32 r) {
    switch (r & 7u) {
        case 0:
        case 1:
            return 0;
        case 2:
        case 3:
            return 255;
        default:
            return (r >> 3) & 0xFFu;
    }
}

struct Pixels {
    std::vector<UInt32> dst, src;
};

// Red takes every (destination, source) pair; a few pixels of slack let runs start anywhere.
Pixels MakePixels() {
    Pixels p;
    UInt32 state = 2024;
    for (UInt32 i = 0; i < 65536u + 16u; ++i) {
        const UInt32 d = (i >> 8) & 0xFFu, s = i & 0xFFu;
        const UInt32 rd = NextRandom(state), rs = NextRandom(state);
        p.dst.push_back(MaskByte(rd >> 16) << 24 | d << 16 | (rd & 0xFFFFu));
        p.src.push_back(MaskByte(rs >> 16) << 24 | s << 16 | (rs & 0xFFFFu));
    }
    return p;
}

// The widest path the processor has is taken; the narrower ones still serve older processors.
std::vector<int> LevelsHere() {
    std::vector<int> levels;
#if RIP_BLEND_WIDE
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) levels.push_back(1);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        levels.push_back(2);
#endif
    return levels;
}

TEST(BlendWide, SameAsTheCommonLoop) {
    const Pixels pixels = MakePixels();
    const int taken = rip_blend::wide::gLevel;
    for (int level : LevelsHere()) {
        rip_blend::wide::gLevel = level;
        // unmask_flat mixes at the opacity itself, so it meets the ties; the other variants'
        // weights vary from pixel to pixel anyway.
        const std::vector<unsigned short> all = {65535, 32768, 32769, 32770, 1,
                                                 0,     16384, 49151, 40503};
        const std::vector<unsigned short> some = {65535, 32768, 40503};
        for (const Procedure& p : kProcedures) {
            const bool flat = std::string_view(p.name).ends_with("unmask_flat");
            for (unsigned short op : flat ? all : some) {
                std::vector<UInt32> got = pixels.dst, want = pixels.dst;
                std::vector<UInt32> src = pixels.src;
                CombineSelection::SetOpacity(op);
                // Runs of varying length, so that they start at every alignment.
                size_t at = 0;
                for (int k = 0; at < got.size(); ++k) {
                    const short count =
                        short(std::min<size_t>(1 + (k * 613) % 4000, got.size() - at));
                    p.proc(got.data() + at, src.data() + at, count);
                    p.reference(want.data() + at, src.data() + at, count);
                    at += size_t(count);
                }
                size_t wrong = 0, first = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    if (got[i] != want[i] && wrong++ == 0) first = i;
                }
                EXPECT_EQ(wrong, 0u) << p.name << " at width " << (128 << level) << ", opacity "
                                     << op << ": first at " << first << " dst "
                                     << Hex(pixels.dst[first]) << " src " << Hex(pixels.src[first])
                                     << " gives " << Hex(got[first]) << " not " << Hex(want[first]);
                // The form at a given opacity blends at that one, whatever the stored one is.
                const CombineAtProc given_form = combine_at_opacity(p.proc);
                ASSERT_NE(given_form, nullptr) << p.name;
                std::vector<UInt32> given = pixels.dst;
                CombineSelection::SetOpacity(UInt16(op ^ 0x5A5A));
                size_t pos = 0;
                for (int k = 0; pos < given.size(); ++k) {
                    const short count =
                        short(std::min<size_t>(1 + (k * 613) % 4000, given.size() - pos));
                    given_form(given.data() + pos, src.data() + pos, count, op);
                    pos += size_t(count);
                }
                EXPECT_TRUE(given == want) << p.name << " at a given opacity " << op;
            }
        }
    }
    rip_blend::wide::gLevel = taken;
    // Procedures of other kinds have no such form: their callers keep the stored opacity.
    EXPECT_EQ(combine_at_opacity(RIP_fc_hue_mask_flat), nullptr);
    EXPECT_EQ(combine_at_opacity(RIP_fc_zero_opacity), nullptr);
}

}  // namespace
