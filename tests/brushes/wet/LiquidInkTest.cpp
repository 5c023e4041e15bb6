// Liquid ink: the soften planes against passes worked by hand, the layer's making, undo and
// commit, the rendering of a known height field, the metaball deposits of the ink types, and
// the script commands.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/computed/BristleTypes.h"
#include "tests/brushes/wet/NewLayerRecording.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/SoftenPlanes.h"
#include "document/undo/UndoPerform.h"
#include "platform/core/MacMemory.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "tests/brushes/engine/output/LayerPng.h"
#include "tests/brushes/wet/WaterColorFixture.h"

namespace {

// ---- soften planes

TEST(SoftenPlanes, RadiusTwoIsOneWorkedPassAndBelowTwoNothing) {
    constexpr short n = 8;
    std::vector<float> v(n * n, 0.0f), scratch(n * n);
    // A single 16 makes the result whole numbers: the two passes weigh the centre 4/16, the sides
    // 2/16 and the corners 1/16, giving 4, 2 and 1.
    v[4 * n + 4] = 16;
    CFloatLayer plane;
    plane.Init(n, n, v.data(), scratch.data());
    // A radius below 2 must leave the plane untouched, so the next call still starts from the lone
    // 16.
    plane.Soften(1.9f);
    EXPECT_EQ(v[4 * n + 4], 16);
    // Radius 2: one [1 2 1] / 4 pass each way, then a blended pass of fraction 0.
    plane.Soften(2);
    const float worked[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // This test also guards the table: worked is indexed only for rows and columns 3 to 5.
            const bool near = std::abs(r - 4) <= 1 && std::abs(c - 4) <= 1;
            EXPECT_FLOAT_EQ(v[size_t(r * n + c)], near ? worked[r - 3][c - 3] : 0) << r << "," << c;
        }

    // Pixels: each channel on its own, with integer rounding.
    std::vector<CPix> p(n * n, 0), ps(n * n);
    p[4 * n + 4] = 0x10001000;  // 16 in the top and the green channel
    CPixelLayer pixels;
    pixels.Init(n, n, p.data(), ps.data());
    pixels.Soften(2);
    // Across, 16 becomes (32 + 2) >> 2 = 8 at the centre and (16 + 2) >> 2 = 4 beside it; down,
    // the centre is then (16 + 2) >> 2 = 4. The zero bytes between show that no channel spills
    // into its neighbour.
    EXPECT_EQ(p[4 * n + 4], 0x04000400u);
    EXPECT_EQ(p[3 * n + 4], 0x02000200u);  // (8 + 2) >> 2
    EXPECT_EQ(p[3 * n + 3], 0x01000100u);  // (4 + 2) >> 2
}

TEST(SoftenPlanes, ConstantPlaneStaysAndANarrowPlaneLimitsItsPasses) {
    std::vector<float> v(20 * 30, 0.25f), s(20 * 30);
    CFloatLayer plane;
    plane.Init(20, 30, v.data(), s.data());
    plane.Soften(8);
    // The border values count as well: a pass that took zeros from beyond the plane would pull
    // them below 0.25.
    for (float f : v) EXPECT_FLOAT_EQ(f, 0.25f);

    // 6 x 40: the pass limit is 1, so radius 10 is one plain pass and a blended pass of step 2
    // whose fraction (log2 10 - 1) exceeds 1.
    std::vector<float> a(6 * 40), b, sa(6 * 40), sb(6 * 40);
    // An uneven pattern is needed here, since a constant plane would come out the same whatever
    // passes were run.
    for (size_t i = 0; i < a.size(); ++i) a[i] = float((i * 7) % 11);
    b = a;
    CFloatLayer pa, pb, temp;
    pa.Init(6, 40, a.data(), sa.data());
    pa.Soften(10);
    pb.Init(6, 40, b.data(), sb.data());
    // temp wraps the second scratch buffer as a plane of its own, so the passes that Soften picks
    // for itself can be called here one by one.
    temp.Init(6, 40, sb.data(), nullptr);
    pb.SoftenConvolution(temp, 1);
    // log2 10 is about 3.32; less the one plain pass, the fraction is about 2.32. It is passed on
    // as it is, not held to 1.
    pb.InterpolatedSoftenConvolution(temp, 2, float(std::log2(10.0) - 1));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << i;
}

// ---- the layer

class LiquidInk : public WaterColorTest {
protected:
    // The tests change these brush settings as they go, so each starts again from hard-edged ink
    // of full volume that leaves colour alone.
    void SetUp() override {
        WaterColorTest::SetUp();
        bdef.liquid_ink_type = kInkOnly;
        bdef.smoothness = 0;
        bdef.volume = 1;
    }
    // Makes the layer the way the command does and returns it as the current layer of the main
    // canvas. The result is null if the command fails or the current layer is of another type, so
    // callers check it first.
    liquid_ink_layer* DocWithInk(short h, short w) {
        Doc(h, w);
        if (!do_new_liquid_ink_layer(true, false)) return nullptr;
        return dynamic_cast<liquid_ink_layer*>(canvas::main_buffer->floating_picture);
    }
    // The depth plane of an ink layer holds the bits of a float in each 32-bit cell. They are
    // copied, not converted; a numeric cast would give a wrong height.
    static float Height(liquid_ink_layer* l, int row, int x) {
        UInt32 u = Get(l->dd, row, x);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    static void SetHeight(liquid_ink_layer* l, int row, int x, float f) {
        UInt32 u;
        std::memcpy(&u, &f, 4);
        Put(l->dd, row, x, u);
    }
};

TEST_F(LiquidInk, NewLayerCoversTheCanvasWithAMarginIsNumberedAndUndone) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    canvas* c = canvas::main_buffer;
    EXPECT_EQ(l->kind, kCruiserLiquidInk);
    // The margin is 50 pixels on each side, so a canvas of 100 gives bounds from -50 to 150. Rows
    // and columns in the planes count from that origin: canvas pixel 0 is plane pixel 50.
    EXPECT_EQ(l->bounds.top, -50);
    EXPECT_EQ(l->bounds.right, 150);
    EXPECT_EQ(l->origin_h, -50);
    EXPECT_EQ(l->height, 240);  // 200 rounded up to a tile
    EXPECT_EQ(l->width, 240);
    EXPECT_EQ(l->selected, 1);
    EXPECT_EQ(Height(l, 10, 10), liquid_ink_layer::kNoInk);
    EXPECT_EQ(Get(l->wd, 10, 10), 0xFF000000u);
    EXPECT_FLOAT_EQ(l->li_reals[2], 0.3f);
    EXPECT_EQ(l->li_shorts[1], 2867);
    ASSERT_TRUE(do_new_liquid_ink_layer(true, false));
    auto* second = dynamic_cast<liquid_ink_layer*>(c->floating_picture);
    ASSERT_NE(second, nullptr);
    const std::string a = l->name.StrGet(), b = second->name.StrGet();
    EXPECT_EQ(a.back(), '1');
    EXPECT_EQ(b.back(), '2');
    undo(false);
    undo(false);
    // The list of children is circular, so it is empty when its head points to itself.
    EXPECT_EQ(c->children.next, &c->children);  // both layers gone
    redo();
    // Redo brings back the same object, not a copy, so the pointer l is still good after the layer
    // has been undone.
    EXPECT_EQ(c->floating_picture, l);
}

// The Layers command and a script record the new layer's selection, once it is the current
// layer; a stroke that makes the layer for itself records none.
TEST_F(LiquidInk, TheNewLayersSelectionIsRecordedUnlessAStrokeMadeIt) {
    Doc(100, 100);
    // The second callable looks up the current layer each time it is called, because the layer
    // exists only after the first one has run.
    expect_selection_recorded_unless_a_stroke_made_it([](bool from_command) { return do_new_liquid_ink_layer(from_command, false) != 0; },
                                                      [] { return canvas::main_buffer->floating_picture; });
}

TEST_F(LiquidInk, PosingHidesTheInkPlanesAndCommitKeepsTheRenderedPixels) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    l->PoseAsFloatingPictureType(true);
    EXPECT_EQ(l->kind, kCruiserPicture);
    // While posing, the layer passes for an ordinary picture without height or colour planes. Both
    // must come back when the pose ends, or the ink could no longer be rendered.
    EXPECT_FALSE(l->dd.valid() || l->wd.valid());
    l->PoseAsFloatingPictureType(false);
    EXPECT_TRUE(l->dd.valid() && l->wd.valid());

    // These are plane coordinates: 60 to 79 is canvas 10 to 29. Pixel 70 is well inside the block,
    // so all its corners carry ink.
    for (int r = 60; r < 80; ++r)
        for (int c = 60; c < 80; ++c) SetHeight(l, r, c, 1);
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    const UInt32 inked = Get(l->pd, 70, 70);
    EXPECT_EQ(inked >> 24, 0u);
    canvas* c = canvas::main_buffer;
    // The undo operation is opened before the commit, so that the undo below has something to take
    // back.
    init_operations_undo(1, c);
    ASSERT_TRUE(l->Commit());
    // The current layer is read again because the commit puts a plain picture in place of l. l
    // itself is kept for undo, which makes it current again below.
    cruiser* now = c->floating_picture;
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->kind, kCruiserPicture);
    auto* image = dynamic_cast<picture*>(now);
    EXPECT_EQ(Get(image->pd, 70, 70), inked);
    EXPECT_EQ(Get(image->pd, 10, 10) >> 24, 0xFFu);
    undo(false);
    EXPECT_EQ(c->floating_picture, l);
    EXPECT_EQ(l->kind, kCruiserLiquidInk);
}

TEST_F(LiquidInk, RecomputingRendersEveryInkLayerOfTheCanvas) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    for (int r = 60; r < 70; ++r)
        for (int c = 60; c < 70; ++c) SetHeight(l, r, c, 1);
    EXPECT_EQ(Get(l->pd, 65, 65) >> 24, 0xFFu);  // not rendered yet
    // Writing heights does not touch the pixels; they stay empty until a render like this one,
    // which finds the layer without being given it.
    recompute_all_liquid_ink_layers();
    EXPECT_EQ(Get(l->pd, 65, 65) >> 24, 0u);
}

TEST_F(LiquidInk, ADuplicateHoldsTheSameInkAndParameters) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    SetHeight(l, 70, 80, 0.75f);
    Put(l->wd, 70, 80, 0xFF102030u);
    l->threshold() = 0.25f;
    l->amount() = 3;
    // Rendering first gives the duplicate real pixels to match, besides heights and colours.
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    liquid_ink_layer* copy = l->Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kCruiserLiquidInk);
    EXPECT_EQ(copy->origin_h, l->origin_h);
    EXPECT_EQ(copy->height, l->height);
    EXPECT_EQ(Height(copy, 70, 80), 0.75f);
    EXPECT_EQ(Get(copy->wd, 70, 80), 0xFF102030u);
    EXPECT_EQ(Get(copy->pd, 70, 80), Get(l->pd, 70, 80));
    EXPECT_EQ(copy->threshold(), 0.25f);
    EXPECT_EQ(copy->amount(), 3.0f);
    EXPECT_EQ(copy->li_shorts[0], 1229);
    // The copy is the caller's to dispose of.
    dispose_picture_scrap(copy);
}

TEST_F(LiquidInk, AKnownHeightFieldRendersItsThresholdCrossing) {
    Doc(100, 100);
    const Rect r{0, 0, 100, 100};
    liquid_ink_layer* l = liquid_ink_layer::Create(nullptr, &r);
    ASSERT_NE(l, nullptr);
    // No ink at all: every pixel empty.
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    EXPECT_EQ(Get(l->pd, 50, 50) >> 24, 0xFFu);
    // Corners of columns 0..60 of rows 20..80 stand at 1, the rest at no ink.
    for (int y = 20; y <= 80; ++y)
        for (int x = 0; x <= 60; ++x) {
            SetHeight(l, y, x, 1);
            Put(l->wd, y, x, 0xFF204080u);
        }
    for (int y = 30; y <= 40; ++y)
        for (int x = 0; x <= 10; ++x) SetHeight(l, y, x, 0);  // equal to the threshold: outside
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    // Heights stand at pixel corners: pixel (40, 40) is bounded by rows and columns 40 and 41. Top
    // byte 0 means fully covered, 255 empty.
    EXPECT_EQ(Get(l->pd, 40, 40), 0x00204080u);  // all four corners inside
    // Column 60: its left corners inside; reshaped, the edge lies 1 / (1 + sqrt 0.5) across.
    const double f = 1 / (1 + std::sqrt(0.5));
    EXPECT_EQ(Get(l->pd, 40, 60) >> 24, UInt32(std::lround((1 - f) * 255)));
    EXPECT_EQ(Get(l->pd, 10, 10) >> 24, 0xFFu);  // outside keeps mask 255
    EXPECT_EQ(Get(l->pd, 35, 5), 0xFF204080u);   // corners at the threshold: empty, colour kept
    // The last row and column reuse themselves as their missing neighbours.
    for (int x = 0; x < l->width; ++x) SetHeight(l, l->height - 1, x, 1);
    for (int y = 0; y < l->height; ++y) SetHeight(l, y, l->width - 1, 1);
    ASSERT_TRUE(l->m2d_draw_R(0, 0, l->height, l->width));
    EXPECT_EQ(Get(l->pd, l->height - 1, l->width - 1) >> 24, 0u);
    EXPECT_EQ(Get(l->pd, 10, l->width - 1) >> 24, 0u);
    keep_plane_png(l->pd, 100, 100, "liquid-ink-height-field");

    // Shaded: a flat area takes the flat normal's light.
    l->amount() = 1;
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    ASSERT_NE(canvas::main_buffer, nullptr);
    ASSERT_NE(canvas::main_buffer->impasto_map, nullptr);
    // The shader takes colours in sixteenths of a step, hence the factor 16. Around pixel (40, 40)
    // all heights are equal, so its slope is zero both ways.
    const short flat[2] = {0, 0}, rgb[3] = {0x20 * 16, 0x40 * 16, 0x80 * 16};
    const UInt32 lit = canvas::main_buffer->impasto_map->xrender_shade(flat, l->shading(), rgb);
    EXPECT_EQ(Get(l->pd, 40, 40), lit & 0x00FFFFFFu);
    dispose_picture_scrap(l);
}

TEST_F(LiquidInk, DropsOfEachTypeRaiseEraseResistColourAndSoften) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    // The rectangle starts out non-empty to show that the call replaces it and does not extend it:
    // 100.5 - 10 gives 90 rounded down, and 100.5 + 10 gives 111 rounded up.
    Rect changed{1, 1, 2, 2};
    l->RenderLiquidInk(100.5f, 100.5f, 10, 0x00FF0000, 0.5f, changed);
    EXPECT_EQ(changed.top, 90);
    EXPECT_EQ(changed.left, 90);
    EXPECT_EQ(changed.bottom, 111);
    EXPECT_EQ(changed.right, 111);
    EXPECT_FLOAT_EQ(Height(l, 100, 100), -0.5f + 0.5f);  // half the volume
    EXPECT_EQ(Height(l, 100, 115), liquid_ink_layer::kNoInk);
    EXPECT_EQ(Get(l->wd, 100, 100), 0xFF000000u);  // ink only: no colour

    bdef.liquid_ink_type = kResist;
    l->RenderLiquidInk(100.5f, 100.5f, 10, 0, 0.25f, changed);
    // Resist takes its volume off what is there: the first drop left 0, and 0 - 0.25 = -0.25.
    EXPECT_FLOAT_EQ(Height(l, 100, 100), -0.25f);

    bdef.liquid_ink_type = kColorOnly;
    l->RenderLiquidInk(100.5f, 100.5f, 10, 0x00FF0000, 1, changed);
    EXPECT_EQ(Get(l->wd, 100, 100) & 0x00FFFFFF, 0x00FF0000u);

    // Soften: a step in the height is smoothed where the drop lies.
    bdef.liquid_ink_type = kInkOnly;
    // This drop ends at x 66, so the sample lies right on the step in height, and the soften drop
    // centred there covers both sides of it.
    l->RenderLiquidInk(60, 100, 6, 0, 1, changed);
    const float before = Height(l, 100, 66);
    bdef.liquid_ink_type = kSoftenInkOnly;
    bdef.smoothness = 0.5f;
    l->RenderLiquidInk(66, 100, 8, 0, 1, changed);
    EXPECT_NE(Height(l, 100, 66), before);

    bdef.smoothness = 0;
    bdef.liquid_ink_type = kErase;
    l->RenderLiquidInk(100.5f, 100.5f, 10, 0, 1, changed);
    // The height stood at -0.25, and an erase of full volume ends exactly at no ink, not at -1.25.
    EXPECT_FLOAT_EQ(Height(l, 100, 100), liquid_ink_layer::kNoInk);

    bdef.liquid_ink_type = 0;  // deposits nothing
    l->RenderLiquidInk(30, 30, 10, 0, 1, changed);
    // An empty changed area is reported as top beyond bottom, so callers must test for that before
    // using it.
    EXPECT_GT(changed.top, changed.bottom);
    EXPECT_EQ(Height(l, 30, 30), liquid_ink_layer::kNoInk);
}

TEST_F(LiquidInk, OverlappingDropsMergeIntoOneBlobThatAnEraseCuts) {
    liquid_ink_layer* l = DocWithInk(200, 200);
    ASSERT_NE(l, nullptr);
    bdef.smoothness = 1;
    bdef.liquid_ink_type = kInkPlusColor;
    Rect changed;
    l->RenderLiquidInk(120, 150, 20, 0x00102080, 1, changed);
    l->m2d_draw_R(&changed);
    // Between two drops that each reach half-way, only their sum rises above the threshold.
    l->RenderLiquidInk(170, 150, 20, 0x00102080, 1, changed);
    ASSERT_TRUE(l->m2d_draw_R(nullptr));
    EXPECT_EQ(Get(l->pd, 150, 145) >> 24, 0u);
    EXPECT_EQ(Get(l->pd, 150, 145) & 0x00FFFFFF, 0x00102080u);
    bdef.liquid_ink_type = kErase;
    bdef.smoothness = 0;
    // This hard drop of radius 6 takes in x 139 to 151, so the blob is cut in the middle while
    // pixel 125 keeps its ink.
    l->RenderLiquidInk(145, 150, 6, 0, 1, changed);
    l->m2d_draw_R(&changed);
    EXPECT_EQ(Get(l->pd, 150, 145) >> 24, 0xFFu);
    EXPECT_EQ(Get(l->pd, 150, 125) >> 24, 0u);
    keep_plane_png(l->pd, l->height, l->width, "liquid-ink-merged-and-cut");
}

TEST_F(LiquidInk, MetaballsAlongASegmentAreEvenlySpacedAndCounted) {
    liquid_ink_layer* l = DocWithInk(100, 100);
    ASSERT_NE(l, nullptr);
    bdef.bristle_fraction = 1;
    bdef.feature_size = 2;
    bdef.advance = 5;  // a metaball every 10 pixels
    // Without random size and volume, the places and heights below can be worked out exactly.
    bdef.random_size = bdef.random_volume = 0;
    bdef.min_volume = 1;
    bdef.volume_animator = 1;
    TBristlePoint bristle{};
    bristle.size_factor = 1;
    bristle.volume_factor = 1;
    TVectorizationState v{60, 100, 1, 0, 0, 0, 4};
    // The point is in 16.16 fixed point, while the state v holds plain floats; its size field is
    // the distance left to the next metaball.
    BrushSavePnt p{SInt32(62 * 65536), SInt32(100 * 65536), 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState to{&p, 0, 0, 0};
    Rect changed;
    // Shorter than the 4 pixels still to go: nothing, only the distance shrinks.
    l->RenderLiquidInkVector(&v, &to, &bristle, 0, nullptr, changed);
    EXPECT_GT(changed.top, changed.bottom);
    // The stroke went from 60 to 62, so 4 - 2 = 2 remain, and the next metaball falls at 62 + 2 =
    // 64.
    EXPECT_FLOAT_EQ(v.size, 2);
    EXPECT_FLOAT_EQ(v.x, 62);
    // On to 100: metaballs at 64, 74, 84 and 94, 6 pixels left before the next.
    p.h = 100 * 65536;
    l->RenderLiquidInkVector(&v, &to, &bristle, 0, nullptr, changed);
    // The stroke ends 6 pixels past the metaball at 94; with a spacing of 10, 4 are left to go.
    EXPECT_FLOAT_EQ(v.size, 4);
    for (int x : {64, 74, 84, 94}) EXPECT_FLOAT_EQ(Height(l, 100, x), 0.5f) << x;
    EXPECT_EQ(Height(l, 100, 69), liquid_ink_layer::kNoInk);
    // The changed area spans the whole segment, from 2 pixels before the first metaball at 64 to 2
    // after the last at 94.
    EXPECT_EQ(changed.left, 62);
    EXPECT_EQ(changed.right, 96);
}

TEST_F(LiquidInk, ScriptCommandsRoundTripAndRefuseWhatIsOutOfRange) {
    install_liquid_ink_scripts();
    ASSERT_TRUE(initialize_scripts());
    // Sends a command line through its handler both ways, text to token and token to text, and
    // returns the text with the token number after a #. A refused line ends the sessions too, so
    // the next call starts with none open.
    const auto to_text = [](script_handler h, const char* line) -> std::string {
        session_channel* c = token_start(0, 1);
        if (!c) return "no channel";
        std::string copy = line;
        char* cursor = copy.data();
        if (!h(kScriptTextToToken, c, nullptr, &cursor, false)) {
            kill_all_sessions();
            return "refused";
        }
        session_channel r{};
        // The bytes written are the capacity less the room left. They are copied into a separate
        // reading channel, since c was opened for recording.
        r.readable = c->capacity - c->room;
        r.buffer = NewHandle(r.readable);
        std::memcpy(*r.buffer, *c->buffer, size_t(r.readable));
        r.cursor = *r.buffer;
        r.flags = kChannelLastChunk;
        r.next_id = 1;
        char out[256] = {};
        ochan = fmemopen(out, sizeof out, "w");
        token_header hd{};
        // The header is read first because the handler gets it as an argument and takes only what
        // follows it from the channel.
        session_get_bytes(&r, reinterpret_cast<char*>(&hd), 8, kElementHeader);
        const bool ok = h(kScriptTokenToText, &r, &hd, nullptr, false);
        // Closing the stream flushes the text into out, so it must come before out is read; ochan
        // is then cleared so that it does not point to a closed stream.
        std::fclose(ochan);
        ochan = nullptr;
        session_term(&r);
        kill_all_sessions();
        return ok ? std::string(out) + "#" + std::to_string(hd.token) : "unreadable";
    };
    EXPECT_EQ(to_text(proc_create_new_liquid_ink_layer, ""), "create_new_liquid_ink_layer\n#308");
    EXPECT_EQ(to_text(proc_liquid_ink_options, " threshold 0.5 amount 2"),
              "liquid_ink_options threshold 0.5 amount 2\n#325");
    EXPECT_EQ(to_text(proc_liquid_ink_options, " threshold 3 amount 2"), "refused");
    EXPECT_EQ(to_text(proc_liquid_ink_options, " threshold 0 amount -1"), "refused");
    EXPECT_EQ(to_text(proc_create_new_liquid_ink_layer, " extra"), "refused");

    // Played, the options reach the current liquid-ink layer, held to their ranges.
    liquid_ink_layer* l = DocWithInk(50, 50);
    ASSERT_NE(l, nullptr);
    // Here values out of range are not refused as in the script text but held to the nearest
    // limit: 5 becomes 2 and -3 becomes 0.
    set_liquid_ink_options(5, -3);
    EXPECT_FLOAT_EQ(l->threshold(), 2);
    EXPECT_FLOAT_EQ(l->amount(), 0);
}

}  // namespace
