// The liquid brushes against sample places worked by hand. Each pixel of the stand-in picture
// holds its own row and column ((row << 8) | column), and the stand-in's read takes the pixel
// whose square holds the sample place, so every painted pixel names where it was sampled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/CRandom.h"
#include "plugins/builtin/LiquidBrush/LiquidStores.h"
#include "tests/plugins/builtin/FakeBrushHost.h"

namespace {

using namespace liquid_brush;
using namespace fake_brush_host;
namespace frame = builtin_brush_frame;

constexpr SInt32 kCentre = 4 * 65536 + 32768;  // the centre of pixel (4, 4)

UInt32 named(int y, int x, UInt32 mask = 0) { return (mask << 24) | UInt32(y << 8) | UInt32(x); }

void named_picture(UInt32 mask = 0) {
    pic.fill(9, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) pic.at(y, x) = named(y, x, mask);
}

void use_stand_ins() {
    frame::g.block = &kBlocks;
    frame::g.brush = &kBrushes;
    frame::g.picture = &kPictures;
    frame::g.material = &kMaterials;
    frame::brush_suite = &kBrushes;
    paper.clear();
    // Moving right at a radius of 2 pixels: the reach is 2 pixels, the step 131586 (2 × 65536 ×
    // 65536 / 65280).
    direction = 0;
    radius = 0x20000;
}

// One dab of a 3 × 3 pen (or side × side) centred on pixel (4, 4).
void dab_at_centre(int number, const BrushStateRec& s, int side = 3, UInt8 coverage = 255) {
    square_pen pen(side, coverage);
    SInt32 fixed[2] = {kCentre, kCentre};
    BrushStateRec state = s;
    store_of(number)(pen.get(), Point{4, 4}, fixed, reinterpret_cast<picture*>(&pic), &state);
}

struct place {
    int y, x;
};
struct moved {
    int brush;
    // Where pixels (4, 5), (4, 3), (3, 4) and (5, 5) sample from.
    place from[4];
};
const place kPixels[4] = {{4, 5}, {4, 3}, {3, 4}, {5, 5}};

void expect_moves(const std::vector<moved>& table, const BrushStateRec& s, const char* what) {
    for (const moved& m : table) {
        named_picture();
        dab_at_centre(m.brush, s);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pic.at(kPixels[i].y, kPixels[i].x), named(m.from[i].y, m.from[i].x))
                << what << " brush " << m.brush << " pixel " << kPixels[i].y << "," << kPixels[i].x;
        // Beside the pen nothing moves.
        EXPECT_EQ(pic.at(4, 6), named(4, 6)) << m.brush;
        EXPECT_EQ(pic.at(2, 4), named(2, 4)) << m.brush;
    }
}

TEST(LiquidBrush, EachBrushSamplesWhereItsRuleSays) {
    use_stand_ins();
    // Full opacity and coverage, mode 1: o = 257 × 255 = 65535. Worked for pixel (4, 5), dx = 1
    // pixel: the vertical crease samples at px + dx × 131071 / 65536, 6.49 → column 6; the
    // pinch at px − 131586 × 65535 / 65536 + 131071 → 4.49; the right twirl at row
    // 4.5 − 65535 / 65536 → 3.50002; the liquid brush (m = 256 × 255) at 5.5 − 131071 / 65536.
    const std::vector<moved> full = {
        {kVerticalCrease, {{4, 6}, {4, 2}, {4, 4}, {4, 6}}},
        {kHorizontalCrease, {{4, 4}, {4, 4}, {2, 4}, {6, 4}}},
        {kBulge, {{4, 4}, {4, 4}, {4, 4}, {4, 4}}},
        {kDeepWell, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kPinch, {{4, 4}, {4, 0}, {2, 2}, {6, 4}}},
        {kRightTwirl, {{3, 5}, {5, 3}, {3, 3}, {4, 6}}},
        {kLeftTwirl, {{5, 5}, {3, 3}, {3, 5}, {6, 4}}},
    };
    BrushStateRec s;
    s.opacity_257 = 257;
    expect_moves(full, s, "full");

    // At zero opacity the creases, bulge and twirls sample each pixel at its own centre; the
    // deep well at twice its distance from the centre; the pinch still drags by coverage alone;
    // the liquid brush smears as before, untinted.
    const std::vector<moved> none = {
        {kVerticalCrease, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kHorizontalCrease, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kBulge, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kRightTwirl, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kLeftTwirl, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kSimpleDiffuse, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kDiffusePull, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kDiffuseMotion, {{4, 5}, {4, 3}, {3, 4}, {5, 5}}},
        {kDeepWell, {{4, 6}, {4, 2}, {2, 4}, {6, 6}}},
        // 4.5 − 131583 / 65536 + 1 = 3.49 for (4, 5); (3, 4) at row 4.5 − 1 and column 2.49.
        {kPinch, {{4, 3}, {4, 1}, {3, 2}, {5, 3}}},
        {kLiquid, {{4, 3}, {4, 1}, {3, 2}, {5, 3}}},
    };
    s.opacity_257 = 0;
    expect_moves(none, s, "zero opacity");
}

TEST(LiquidBrush, TheLiquidBrushTintsTowardTheColourAndKeepsMaskBytesAsTold) {
    use_stand_ins();
    BrushStateRec s;
    s.cur_color = 0x00FF0000;
    // Half opacity: t = 129 × 255 = 32895, h = 16447. Pixel (4, 5) samples (4, 3): red
    // 0 + ⌊(255 × 16447 + 16384) / 32768⌋ = 128; green 4 + ⌊(−4 × 16447 + 16384) / 32768⌋ =
    // 4 − 2; blue 3 + ⌊−1.006⌋ = 1. Rounding toward zero would give 3 and 2.
    s.opacity_257 = 129;
    named_picture(0x40);
    dab_at_centre(kLiquid, s);
    EXPECT_EQ(pic.at(4, 5), 0x40800201u);
    // At full opacity and coverage the colour goes almost all the way (65535 / 65536).
    s.opacity_257 = 257;
    named_picture(0x40);
    dab_at_centre(kLiquid, s);
    EXPECT_EQ(pic.at(4, 5), 0x40FF0000u);
    EXPECT_EQ(mix_toward(0x000000C8, 0x00FF00FF, 65535), 0x00FF00FFu);
    EXPECT_EQ(mix_toward(0xFF102030, 0x00000000, 0), 0x00102030u);

    // The mask byte moves with the sample only when the layer's transparency is written.
    s.opacity_257 = 0;
    for (const bool write : {false, true}) {
        named_picture();
        for (int x = 0; x < 9; ++x) pic.at(4, x) |= UInt32(x * 16) << 24;
        s.write_transparency = write;
        dab_at_centre(kLiquid, s);
        EXPECT_EQ(pic.at(4, 5), named(4, 3, write ? 0x30 : 0x50)) << write;
    }
}

TEST(LiquidBrush, MaskModesLeaveTheExcludedPixels) {
    use_stand_ins();
    // Mode 2 leaves pixels of mask byte 0 and moves those of 255 by the whole reach (m = 255 ×
    // 255, step 65536 × 131072 / 65025 = 132102: 3.5 − 131071 / 65536 → column 1); mode 3 the
    // other way about. The mask bytes come from the selection when the target is masked. The
    // deep well shows the pixels left: at weight 0 it would still sample twice as far out.
    const struct {
        int brush;
        SInt8 mode;
        bool from_selection;
        UInt32 at45, at43;
    } cases[] = {
        {kLiquid, 2, false, named(4, 5, 0x00), named(4, 1, 0xFF)},
        {kLiquid, 3, false, named(4, 3, 0x00), named(4, 3, 0xFF)},
        {kLiquid, 2, true, named(4, 5, 0x00), named(4, 1, 0xFF)},
        {kLiquid, 3, true, named(4, 3, 0x00), named(4, 3, 0xFF)},
        // Weight (257 × 255 × 255) >> 8 = 65279: the well samples 257 / 65536 of dx out, itself.
        {kDeepWell, 2, false, named(4, 5, 0x00), named(4, 3, 0xFF)},
        {kDeepWell, 3, false, named(4, 5, 0x00), named(4, 3, 0xFF)},
    };
    for (const auto& c : cases) {
        named_picture();
        UInt32 &a = c.from_selection ? pic.selection[4 * 9 + 5] : pic.at(4, 5),
               &b = c.from_selection ? pic.selection[4 * 9 + 3] : pic.at(4, 3);
        a &= 0x00FFFFFF;
        b |= 0xFF000000u;
        BrushStateRec s;
        s.opacity_257 = c.brush == kLiquid ? 0 : 257;
        s.mask_mode = c.mode;
        s.masked_target = c.from_selection;
        dab_at_centre(c.brush, s);
        const UInt32 keep = c.from_selection ? 0x00FFFFFF : 0xFFFFFFFF;
        EXPECT_EQ(pic.at(4, 5) & keep, c.at45 & keep) << c.brush << " mode " << int(c.mode) << c.from_selection;
        EXPECT_EQ(pic.at(4, 3) & keep, c.at43 & keep) << c.brush << " mode " << int(c.mode) << c.from_selection;
    }
}

TEST(LiquidBrush, DabsThatPaintNothing) {
    use_stand_ins();
    BrushStateRec s;
    s.opacity_257 = 0;
    // The stroke's first dab has no direction yet.
    direction = frame::kNoStrokeDirection;
    named_picture();
    const std::vector<UInt32> before = pic.colour;
    touches = 0;
    dab_at_centre(kLiquid, s);
    EXPECT_EQ(pic.colour, before);
    direction = 0;
    // Wholly outside the picture: nothing painted, no tile touched.
    square_pen pen(3);
    SInt32 fixed[2] = {20 << 16, 20 << 16};
    store_of(kBulge)(pen.get(), Point{20, 20}, fixed, reinterpret_cast<picture*>(&pic), &s);
    EXPECT_EQ(pic.colour, before);
    EXPECT_EQ(touches, 0);
    // Without grain the reach is 0: the liquid brush moves nothing, the pinch only scales.
    s.grain = 0;
    dab_at_centre(kLiquid, s);
    EXPECT_EQ(pic.colour, before);
    s.opacity_257 = 257;
    dab_at_centre(kPinch, s);
    EXPECT_EQ(pic.at(4, 5), named(4, 6));  // 4.5 + 131071 / 65536
    EXPECT_EQ(pic.at(4, 4), named(4, 4));
    // Partly outside: clipped to the picture, the corner pixel smeared from its left.
    named_picture();
    s.grain = 0x10000;
    s.opacity_257 = 0;
    SInt32 corner[2] = {32768, 32768};
    square_pen big(5);
    store_of(kLiquid)(big.get(), Point{0, 0}, corner, reinterpret_cast<picture*>(&pic), &s);
    EXPECT_EQ(pic.at(0, 2), named(0, 0));
    EXPECT_EQ(pic.at(0, 3), named(0, 3));
    EXPECT_EQ(touches, 3);
    EXPECT_EQ(store_of(0), nullptr);
    EXPECT_EQ(store_of(12), nullptr);
}

TEST(LiquidBrush, TheSmearFollowsThePaperGrainUnderEachPixel) {
    use_stand_ins();
    // At zero opacity the liquid brush moves pixel (4, 5) by the whole reach, from column 3; the
    // pinch drags it from 3.49. The paper under that pixel alone scales the reach there: flat
    // paper (255) as without any, half grain about half as far, none hardly at all. Pixel (4, 3)
    // lies on flat paper and moves as ever; the bulge does not follow the grain at all.
    const struct {
        int brush;
        int grain;  // under (4, 5); -1: the host answers no paper
        int from45, from43;
    } cases[] = {
        {kLiquid, -1, 3, 1}, {kLiquid, 255, 3, 1}, {kLiquid, 127, 4, 1},
        {kLiquid, 0, 5, 1},  {kPinch, -1, 3, 1},   {kPinch, 255, 3, 1},
        {kPinch, 127, 4, 1}, {kPinch, 0, 5, 1},    {kBulge, 0, 5, 3},
    };
    BrushStateRec s;
    s.opacity_257 = 0;
    for (const auto& c : cases) {
        named_picture();
        paper.clear();
        if (c.grain >= 0) {
            paper.assign(81, 255);
            paper[4 * 9 + 5] = UInt8(c.grain);
        }
        paper_reads = 0;
        dab_at_centre(c.brush, s);
        EXPECT_EQ(pic.at(4, 5), named(4, c.from45)) << c.brush << " grain " << c.grain;
        EXPECT_EQ(pic.at(4, 3), named(4, c.from43)) << c.brush << " grain " << c.grain;
        // Only the brushes that follow the grain ask for the paper.
        EXPECT_EQ(paper_reads > 0, c.brush != kBulge) << c.brush;
    }
    // A host without the materials paints as on flat paper.
    frame::g.material = nullptr;
    named_picture();
    dab_at_centre(kLiquid, s);
    EXPECT_EQ(pic.at(4, 5), named(4, 3));
}

// A picture suite with a run read: each position through the stand-in's one-position read,
// the runs counted.
int runs = 0;
ZVTPictureSuite run_pictures() {
    ZVTPictureSuite s = fake_brush_host::picture_suite();
    s.GetPicturePixelsInterp = [](void* p, ZVTPlaneType plane, int16_t count, const int32_t* h,
                                  const int32_t* v, uint32_t* out) -> AIErr {
        ++runs;
        for (int i = 0; i < count; ++i)
            if (const AIErr e = kPictures.GetPicturePixelInterp(p, plane, &out[i], h[i], v[i]))
                return e;
        return kNoErr;
    };
    return s;
}
const ZVTPictureSuite kRunPictures = run_pictures();

TEST(LiquidBrush, EveryBrushPaintsTheSameThroughTheHostsRunRead) {
    use_stand_ins();
    BrushStateRec s;
    s.opacity_257 = 129;
    s.cur_color = 0x00FF8000;
    for (int brush = 1; brush <= kBrushCount; ++brush) {
        std::vector<UInt32> painted[2];
        for (int run = 0; run < 2; ++run) {
            frame::g.picture = run ? &kRunPictures : &kPictures;
            named_picture();
            set_rnd_seed(1234);  // the diffusions draw the same places both times
            runs = 0;
            dab_at_centre(brush, s, 5, 200);
            painted[run] = pic.colour;
            EXPECT_EQ(runs > 0, run == 1) << brush;
        }
        EXPECT_EQ(painted[0], painted[1]) << brush;
    }
    frame::g.picture = &kPictures;
}

// Registrations kept by a brush suite that otherwise is the stand-in's.
std::vector<std::pair<intptr_t, std::string>> added;
AIBrushSuite recording_brushes() {
    AIBrushSuite b = fake_brush_host::brush_suite();
    b.add_brush = [](void* ref, const AddBrushData* d) -> SInt32 {
        added.emplace_back(reinterpret_cast<intptr_t>(ref),
                           std::string(reinterpret_cast<const char*>(d->identifier + 1), d->identifier[0]));
        return d->options == kBrushIsMethod ? kNoErr : kBadParameterErr;
    };
    return b;
}
const AIBrushSuite kRecording = recording_brushes();
AIErr acquire_recording(const char* name, int32_t version, const void** out) {
    fake_brush_host::acquire(name, version, out);
    if (*out == &kBrushes) *out = &kRecording;
    return kNoErr;
}

TEST(LiquidBrush, RegistersElevenLocksTheirStoresAndRepeatsTheDiffusionAfterEachLock) {
    use_stand_ins();
    added.clear();
    const AIBasicSuite basic{acquire_recording, nullptr};
    set_rnd_seed(31337);
    AIPluginMessage head{nullptr, nullptr, &basic};
    ASSERT_EQ(frame::dispatch(kLiquidKind, ai_selector::kStartup, &head), kNoErr);
    ASSERT_EQ(added.size(), 11u);
    EXPECT_EQ(added.front(), (std::pair<intptr_t, std::string>{1, "ZVT OKD Bulge Brush"}));
    EXPECT_EQ(added[6], (std::pair<intptr_t, std::string>{7, "ZVT OKD Liquid Brush"}));
    EXPECT_EQ(added.back(), (std::pair<intptr_t, std::string>{11, "ZVT OKD Vertical Crease Brush"}));

    // One jittered pixel, worked from the generator's first two draws after the seed: S = 2
    // pixels and o = 65535, so x = 4.5 + 2 (r1 − 32768) × 65535 / 65536 / 65536, y likewise.
    set_rnd_seed(31337);
    const SInt64 r1 = FixRand(), r2 = FixRand();
    auto jittered = [](SInt64 r) {
        const SInt64 off = SInt64(std::trunc(double(2 * (r - 32768)) * 65535.0 / 65536.0));
        return int((kCentre + off) >> 16);
    };
    const UInt32 want = named(jittered(r2), jittered(r1));
    BrushStateRec s;
    std::vector<std::vector<UInt32>> strokes;
    for (int round = 0; round < 2; ++round) {
        FixRand();  // whatever was drawn since, the lock puts the generator back
        installed_store = nullptr;
        head.plugin_ref = reinterpret_cast<void*>(uintptr_t(0x80000000u | kSimpleDiffuse));
        ASSERT_EQ(frame::dispatch(kLiquidKind, ai_selector::kLock, &head), kNoErr);
        ASSERT_EQ(installed_store, store_of(kSimpleDiffuse));
        named_picture();
        square_pen one(1);
        SInt32 fixed[2] = {kCentre, kCentre};
        installed_store(one.get(), Point{4, 4}, fixed, reinterpret_cast<picture*>(&pic), &s);
        EXPECT_EQ(pic.at(4, 4), want);
        named_picture();
        dab_at_centre(kSimpleDiffuse, s, 7);
        strokes.push_back(pic.colour);
        EXPECT_EQ(frame::dispatch(kLiquidKind, ai_selector::kUnlock, &head), kNoErr);
    }
    EXPECT_EQ(strokes[0], strokes[1]);
    named_picture();
    EXPECT_NE(strokes[0], pic.colour);
    // A number outside the eleven installs nothing.
    installed_store = nullptr;
    head.plugin_ref = reinterpret_cast<void*>(intptr_t(12));
    EXPECT_EQ(frame::dispatch(kLiquidKind, ai_selector::kLock, &head), kNoErr);
    EXPECT_EQ(installed_store, nullptr);

    // The pulling diffusion samples behind the pixel by r / 65536 of the reach, the motion one
    // behind or ahead by (2r − 65536) / 65536 of it.
    for (const int brush : {int(kDiffusePull), int(kDiffuseMotion)}) {
        set_rnd_seed(99);
        const SInt64 r = FixRand();
        const SInt64 t = brush == kDiffusePull ? -SInt64(std::trunc(double(r) * 65535 / 65536))
                                               : SInt64(std::trunc(double(2 * r - 65536) * 65535 / 65536));
        const int x = int((kCentre + SInt64(std::trunc(131586.0 * double(t) / 65536))) >> 16);
        set_rnd_seed(99);
        named_picture();
        dab_at_centre(brush, s, 1);
        EXPECT_EQ(pic.at(4, 4), named(4, x)) << brush << " r " << r;
    }
    kBlocks.DisposeBlock(head.globals);
}

}  // namespace
