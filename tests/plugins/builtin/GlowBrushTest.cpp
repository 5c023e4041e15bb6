// The glow module's dab procedures against pixels worked by hand from their rules, and the brush
// frame's registration, lock and unlock through stand-in suites.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CRandom.h"
#include "plugins/builtin/GlowBrush/GlowVectors.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace glow_brush;

struct run {
    std::vector<UInt32> dest;
    std::vector<UInt8> cov;
    std::vector<UInt32> mask;
    VectorBrushMessage m{};
    run(std::vector<UInt32> d, std::vector<UInt8> c, int mode, std::vector<UInt32> mk = {})
        : dest(std::move(d)), cov(std::move(c)), mask(std::move(mk)) {
        m.flags = UInt16(mode);
        m.count = SInt16(dest.size());
        m.dest = dest.data();
        m.coverage = cov.data();
        m.mask = mask.empty() ? dest.data() : mask.data();
    }
};

BrushStateRec state_with(UInt32 color) {
    BrushStateRec s;  // opacity 1.0 in all its forms
    s.cur_color = color;
    return s;
}

TEST(GlowBrush, GlowLightensTowardsTheColourAndSpillsOverflow) {
    struct row {
        UInt32 color, pixel;
        UInt8 cov;
        int mode;
        UInt32 mask, want;
    } rows[] = {
        // Red on grey: darkening (0, 127, 127), sums (455, 73, 73), red spills 200 into both.
        {0xFF0000, 0xC8C8C8, 255, 1, 0, 0xFFADAD},
        // Half coverage, w = 16447: 200 + 28 and 200 - 14 (the step floors).
        {0xFF0000, 0xC8C8C8, 128, 1, 0, 0xE4BABA},
        // On black the target is the colour; the pixel's top byte stays.
        {0xFF0000, 0x7F000000, 255, 1, 0, 0x7FFF0000},
        // Black adds nothing, white turns the pixel white.
        {0x000000, 0x336699, 255, 1, 0, 0x336699},
        {0xFFFFFF, 0x336699, 255, 1, 0, 0xFFFFFF},
        // Inside the selection by the mask pixel's byte; outside it a full mask paints nothing.
        {0xFF0000, 0xC8C8C8, 255, 2, 0xFF000000, 0xFFADAD},
        {0xFF0000, 0xC8C8C8, 255, 3, 0xFF000000, 0xC8C8C8},
        {0xFF0000, 0xC8C8C8, 255, 0, 0, 0xC8C8C8},
        // Untouched where the coverage is 0.
        {0xFFFFFF, 0xC8C8C8, 0, 1, 0, 0xC8C8C8},
    };
    for (const row& r : rows) {
        run x({r.pixel}, {r.cov}, r.mode, {r.mask});
        BrushStateRec s = state_with(r.color);
        glow_vector(&x.m, &s);
        EXPECT_EQ(x.dest[0], r.want) << std::hex << r.color << " on " << r.pixel << " mode " << r.mode;
    }
    int t[3];
    glow_targets(0xFF0000, 0x10000, 200, 200, 200, t);
    EXPECT_EQ((std::vector<int>{t[0], t[1], t[2]}), (std::vector<int>{255, 173, 173}));
}

TEST(GlowBrush, GlowOnATransparentLayerBuildsUpItsTransparency) {
    struct row {
        UInt32 pixel;
        UInt8 cov;
        UInt32 want;
    } rows[] = {
        // Fully transparent: the target outright, transparency 255 - h with h = 128.
        {0xFF123456, 128, 0x7FFF0000},
        // Opaque: f = 128 × 257, 200 + 27 and 200 - 14, stays opaque.
        {0x00C8C8C8, 128, 0x00E3BABA},
        // Half transparent: seen (99, 99, 99), targets (255, 50, 50), K = 191, f = 43919.
        {0x80C8C8C8, 128, 0x40EC6363},
        // Full weight: the target with transparency 0.
        {0x00C8C8C8, 255, 0x00FFADAD},
    };
    for (const row& r : rows) {
        run x({r.pixel}, {r.cov}, 1);
        BrushStateRec s = state_with(0xFF0000);
        s.write_transparency = 1;
        glow_vector(&x.m, &s);
        EXPECT_EQ(x.dest[0], r.want) << std::hex << r.pixel;
    }
}

TEST(GlowBrush, OverlayRaisesContrastWithoutRounding) {
    const int targets[][2] = {{0, 0}, {64, 32}, {128, 128}, {192, 224}, {255, 255}};
    for (const auto& t : targets) EXPECT_EQ(overlay_target(t[0]), t[1]) << t[0];
    // Full opacity and coverage give w = 32640: 64 → 32 and 192 → 223 (floored, not rounded).
    run x({0xFF404040, 0x00C0C0C0, 0x00C0C0C0, 0x00804000}, {255, 255, 0, 255}, 1);
    BrushStateRec s = state_with(0x00FFFFFF);
    overlay_vector(&x.m, &s);
    EXPECT_EQ(x.dest, (std::vector<UInt32>{0xFF202020, 0x00DFDFDF, 0x00C0C0C0, 0x00802000}));
    run none({0x00404040}, {255}, 3, {0xFF000000});
    overlay_vector(&none.m, &s);
    EXPECT_EQ(none.dest[0], 0x00404040u);
}

// Stand-in suites: blocks from the heap; the brush suite records what is registered and set.
struct seen_calls {
    std::vector<std::pair<intptr_t, std::string>> added;
    std::vector<std::pair<BrushVectorProc, SInt32>> vectors;
} calls;
AIErr allocate(int32_t size, void** out) {
    *out = ::operator new(size_t(size));
    return kNoErr;
}
AIBlockSuite block_suite() {
    AIBlockSuite b{};
    b.AllocateBlock = allocate;
    return b;
}
AIBrushSuite brush_suite_stub() {
    AIBrushSuite b{};
    b.add_brush = [](void* ref, const AddBrushData* d) -> SInt32 {
        calls.added.emplace_back(reinterpret_cast<intptr_t>(ref),
                                 std::string(reinterpret_cast<const char*>(d->identifier + 1), d->identifier[0]));
        return kNoErr;
    };
    b.set_vector_proc = [](BrushVectorProc p, BrushOtherProcTypes t) -> SInt32 {
        calls.vectors.emplace_back(p, t);
        return kNoErr;
    };
    return b;
}
const AIBlockSuite kBlocks = block_suite();
const AIBrushSuite kBrushes = brush_suite_stub();
const ZVTPictureSuite kPictures{};
AIErr acquire(const char* name, int32_t, const void** out) {
    const std::string n = name;
    *out = n == "AI Block Suite" ? static_cast<const void*>(&kBlocks)
           : n == "ZVT Go Plugin Brush" ? static_cast<const void*>(&kBrushes)
                                        : static_cast<const void*>(&kPictures);
    return kNoErr;
}

AIErr lock_one() { return builtin_brush_frame::brush_suite->set_vector_proc(glow_vector, 1); }
AIErr lock_three() { return builtin_brush_frame::brush_suite->set_vector_proc(overlay_vector, 1); }

TEST(BrushFrame, RegistersByNumberLocksByNumberAndResetsTheRandomState) {
    using namespace builtin_brush_frame;
    calls = {};
    const brush_entry entries[] = {{1, "Plugins|Glow_Brush", "ZVT QTB Glow Brush", lock_one, nullptr},
                                   {3, "Plugins|Overlay_Brush", "ZVT QTB Overlay Brush", lock_three, nullptr}};
    const brush_kind kind{entries, 2};
    const AIBasicSuite basic{acquire, nullptr};
    seed = 4242;
    random_going = true;
    AIPluginMessage head{nullptr, nullptr, &basic};
    ASSERT_EQ(dispatch(kind, ai_selector::kStartup, &head), kNoErr);
    ASSERT_EQ(calls.added.size(), 2u);
    EXPECT_EQ(calls.added[0], (std::pair<intptr_t, std::string>{1, "ZVT QTB Glow Brush"}));
    EXPECT_EQ(calls.added[1], (std::pair<intptr_t, std::string>{3, "ZVT QTB Overlay Brush"}));
    EXPECT_NE(head.globals, nullptr);

    // A number outside the module does nothing; the top bit of the word is not the number's.
    seed = 7;
    random_going = false;
    head.plugin_ref = reinterpret_cast<void*>(intptr_t(2));
    EXPECT_EQ(dispatch(kind, ai_selector::kLock, &head), kNoErr);
    EXPECT_TRUE(calls.vectors.empty());
    EXPECT_EQ(seed, 7);
    head.plugin_ref = reinterpret_cast<void*>(uintptr_t(0x80000003u));
    EXPECT_EQ(dispatch(kind, ai_selector::kLock, &head), kNoErr);
    ASSERT_EQ(calls.vectors.size(), 1u);
    EXPECT_EQ(calls.vectors[0].first, &overlay_vector);
    EXPECT_EQ(calls.vectors[0].second, 1);
    // Every lock puts back the generator as start-up found it, so random sequences repeat.
    EXPECT_EQ(seed, 4242);
    EXPECT_TRUE(random_going);
    seed = 9;
    head.plugin_ref = reinterpret_cast<void*>(intptr_t(1));
    EXPECT_EQ(dispatch(kind, ai_selector::kUnlock, &head), kNoErr);
    EXPECT_EQ(dispatch(kind, ai_selector::kLock, &head), kNoErr);
    EXPECT_EQ(calls.vectors.back().first, &glow_vector);
    EXPECT_EQ(seed, 4242);
    EXPECT_EQ(dispatch(kind, ai_selector::kAbout, &head), kNoErr);
    ::operator delete(head.globals);  // the host's block, freed as the host would at quitting
}

}  // namespace
