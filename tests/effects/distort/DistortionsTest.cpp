// Quick Warp, Image Warp, the Camera Motion Blur path and blur, and Auto Brushstroke's own
// steps: the warp functions by hand-worked cases, runs on a document with undo and their
// tokens, the path's capture, smoothing and packing, and the brightness field's blur and
// direction samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/distort/AutoBrushstroke.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/qd/QDRects.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptListElements.h"
#include "tests/effects/EffectLayers.h"

namespace {

char gEditArea;

warp_field field_of_values(short type, double x, double y, double dx, double dy, double r) {
    warp_field f = pack_field(to_two_thirty(x), to_two_thirty(y), to_two_thirty(dx), to_two_thirty(dy), to_two_thirty(r));
    f.type = type;
    return f;
}
std::vector<std::pair<short, short>> gAlerts;

class Distortions : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        EffectServices e;
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        InstallMipServices();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_warps();
        install_path_blur();
        install_auto_brushstroke();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        refl_functype = kWarpSphere, refl_pow = 2, refl_angle_factor = 2;
        fields.clear();
        pb_bias = 0.1;
        const SInt32 origin[2] = {0, 0};
        path_blur_first_point(origin);
        // Vertical stripes of four pixels over a ramp, mask bytes 0.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, ((x / 4) % 2 ? 0xD0u : 0x20u) << 16 | UInt32(y * 5) << 8 | 0x40);
    }
    void TearDown() override {
        aborted = false;
        fields.clear();
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_effect_services(nullptr);
        RemoveMipServices();
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // A token's bytes read from a channel of their own and handed to its handler.
    static bool Play(const std::vector<UInt8>& token, short mode) {
        session_channel r;
        open_reading_channel(r, token);
        token_header h{};
        bool ok = false;
        if (session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0) {
            script_handler handler = script_handler_for(&h);
            ok = handler && handler(mode, &r, &h, nullptr, false);
        }
        DisposeHandle(r.buffer);
        return ok;
    }
    void Flat(UInt32 v) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, v);
    }
    static constexpr int H = 40, W = 48;
    canvas* doc = nullptr;
};

}  // namespace

TEST(QuickWarpFunction, GivesTheHandWorkedPoints) {
    struct Case {
        short type;
        double p, a, u, v, u_out, v_out;
    } cases[] = {
        {kWarpSphere, 2, 0, 0.1, 0.8, 0.5, 0.5},    // angle factor 0: every point to the centre
        {kWarpSphere, 2, 1, 0.3, 0.6, 0.3, 0.6},    // inside the circle: itself
        {kWarpSphere, 2, 1, 0.0, 0.0, 0.5 - 0.5 / std::sqrt(2.0), 0.5 - 0.5 / std::sqrt(2.0)},  // onto the edge
        {kWarpBump, 0, 0, 0.3, 0.7, 0.3, 0.7},      // angle factor 0: itself
        {kWarpBump, 0, 1, 0.5, 0.5, 0.5, 0.5},      // the centre stays
        {kWarpValley, 0, 1, 0.05, 0.05, 0.05, 0.05},  // outside the circle: itself
        {kWarpSwirl, 0, 0, 0.2, 0.4, 0.2, 0.4},
        {kWarpSwirl, 0, 5, 0.95, 0.95, 0.95, 0.95},
    };
    for (const Case& c : cases) {
        refl_functype = c.type, refl_pow = c.p, refl_pow_recip = c.p ? 1 / c.p : 0, refl_angle_factor = c.a;
        double u = 0, v = 0;
        refl_function(c.u, c.v, &u, &v);
        EXPECT_NEAR(u, c.u_out, 1e-9) << c.type << " " << c.u << "," << c.v;
        EXPECT_NEAR(v, c.v_out, 1e-9) << c.type << " " << c.u << "," << c.v;
    }
    // A swirl turns a point inside the circle about the centre, keeping its distance.
    refl_functype = kWarpSwirl, refl_angle_factor = 3;
    double u = 0, v = 0;
    refl_function(0.6, 0.5, &u, &v);
    EXPECT_NEAR(std::hypot(u - 0.5, v - 0.5), 0.1, 1e-9);
    EXPECT_GT(std::fabs(v - 0.5), 0.01);
    // Ripple with power 0 still moves the corners.
    refl_functype = kWarpRipple, refl_pow = 0, refl_angle_factor = 1;
    refl_function(0, 0, &u, &v);
    EXPECT_NE(v, 0.0);
}

TEST_F(Distortions, ASwirlWarpsTheMiddleRecordsItsTokenUndoesAndPlaysBackTheSame) {
    const std::vector<UInt32> before = Pixels();
    refl_functype = kWarpSwirl, refl_pow = 0, refl_angle_factor = 4;
    EXPECT_EQ(RecordedTokens([] { perform_scaling(true); }), std::vector<short>{kQuickWarpToken});
    const std::vector<UInt32> swirled = Pixels();
    int middle = 0;
    for (int y = H / 2 - 6; y < H / 2 + 6; ++y)
        for (int x = W / 2 - 6; x < W / 2 + 6; ++x) middle += swirled[size_t(y * W + x)] != before[size_t(y * W + x)];
    EXPECT_GT(middle, 40);
    // Outside the inscribed ellipse only the sampler's half-pixel shift shows: the corner
    // pixel, where the clamp holds, stays.
    EXPECT_EQ(swirled[0], before[0]);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    const std::vector<UInt8> token = ToToken("quick_warp type 3 power 0.5 angle_factor 4");
    ASSERT_EQ(token.size(), 18u);
    EXPECT_EQ(ToText(token), "quick_warp type 3 power    0.50000 angle_factor    4.00000\n");
    refl_pow = 0;
    ASSERT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(Pixels(), swirled) << "the power plays no part in a swirl";
}

// The script list edits the power and the angle factor with sliders whose low end is below
// their high end.
TEST_F(Distortions, QuickWarpsListSlidersRunFromLowToHigh) {
    const std::vector<UInt8> token = ToToken("quick_warp type 3 power 0.5 angle_factor 4");
    bool ok = false;
    const std::vector<script_list_element> listed = Listed(token, &ok);
    ASSERT_TRUE(ok);
    int sliders = 0;
    for (const script_list_element& e : listed) {
        if (e.item != 205 && e.item != 206) continue;
        ++sliders;
        EXPECT_EQ(e.low, 0) << e.item;
        EXPECT_EQ(e.high, 0x10000) << e.item;
    }
    EXPECT_EQ(sliders, 2);
}

// The script list edits a field's centre, vector and radius as the 2.30 fractions its token
// holds, over 0 ... 1, where a 16.16 slider would read 0.5 as 8192.
TEST_F(Distortions, ImageWarpsListEditsTheFieldsAsFractions) {
    std::vector<UInt8> token = {0, 113, 0, 0, 0, 0, 0, 32, 0, 1, 0, 1};
    for (SInt32 v : {0x20000000, 0x10000000, 0x04000000, 0, 0x10000000})
        for (int s = 24; s >= 0; s -= 8) token.push_back(UInt8(UInt32(v) >> s));
    bool ok = false;
    const std::vector<script_list_element> listed = Listed(token, &ok);
    ASSERT_TRUE(ok);
    std::vector<SInt32> offsets;
    for (const script_list_element& e : listed) {
        if (e.length != 4) continue;
        EXPECT_EQ(e.type, 12) << e.offset;
        EXPECT_EQ(e.low, 0) << e.offset;
        EXPECT_EQ(e.high, 0x40000000) << e.offset;
        offsets.push_back(e.offset);
    }
    EXPECT_EQ(offsets, (std::vector<SInt32>{12, 16, 20, 24, 28}));
}

TEST_F(Distortions, QuickWarpLeavesASelectedCanvasAlone) {
    // Selection byte 0 (selected) in a square, 255 around it.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, (x > 5 && x < 20 && y > 5 && y < 20 ? 0u : 0xFF000000u) | 0x808080u);
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_state = 0;
    doc->mask_rect = {6, 6, 20, 20};
    const std::vector<UInt32> before = Pixels();
    perform_scaling(true);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(Pixels(), before);
}

namespace {
std::vector<std::pair<short, int>> gReadouts;  // (slider item, decimals)
}  // namespace

// The power and angle-factor sliders read out their values in tenths, also once a type's
// radio button has made them afresh with its ranges.
TEST_F(Distortions, QuickWarpsSlidersReadOutTenths) {
    EffectServices e = effect_services();
    static std::deque<short> made;
    made.clear();
    gReadouts.clear();
    e.slider_make = [](DialogRef, short item, short, short, const short*, int, long, long, SInt32*, long, bool,
                       void (*)()) -> void* {
        made.push_back(item);
        return &made.back();
    };
    e.slider_decimals = [](void* slider, int decimals) {
        gReadouts.emplace_back(*static_cast<short*>(slider), decimals);
    };
    e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    install_effect_services(&e);
    const ResFileRefNum resources = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(resources, kResFileNotOpened);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2, {10}));  // ripple, then Cancel
        perform_scaling(false);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        EXPECT_EQ(answers.pending(), 0u);
    }
    CloseResFile(resources);
    const std::vector<std::pair<short, int>> tenths = {{4, 1}, {5, 1}, {4, 1}, {5, 1}};
    EXPECT_EQ(gReadouts, tenths);
}

// Without memory for its preview neither warp's dialog opens: the memory alert, and nothing
// changes.
TEST_F(Distortions, AWarpWhosePreviewCannotBeMadeGivesTheMemoryAlert) {
    EffectServices e = effect_services();
    e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    install_effect_services(&e);
    const ResFileRefNum resources = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(resources, kResFileNotOpened);
    const std::vector<UInt32> before = Pixels();
    struct Case {
        const char* warp;
        void (*run)();
    } cases[] = {{"Quick Warp", [] { perform_scaling(false); }}, {"Image Warp", [] { field_dialog(false); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warp);
        gAlerts.clear();
        TestSetAllocationFailure("dialog preview");
        {
            DialogAnswerer answers;
            c.run();
            for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        }
        TestResetAllocationFailures();
        EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 11}}));
        EXPECT_TRUE(emptyqueue(&doc->undo_queue));
        EXPECT_EQ(Pixels(), before);
    }
    CloseResFile(resources);
}

// A preview smaller than the picture shows the whole picture, not the area under it: with a
// warp that moves nothing, the preview's right and bottom edges show the picture's.
TEST_F(Distortions, TheWarpPreviewsShowTheWholePicture) {
    // Dark, but a red right quarter and a green bottom quarter.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, x >= W * 3 / 4 ? 0xFF0000u : y >= H * 3 / 4 ? 0x00FF00u : 0x202020u);
    const Rect whole{0, 0, H, W};
    const Rect box{0, 0, H / 2, W / 2};
    auto shown = [] {
        const PreviewState s = preview_state();
        return std::vector<UInt32>(s.work, s.work + size_t(s.rows) * size_t(s.columns));
    };
    for (int warp = 0; warp < 2; ++warp) {
        SCOPED_TRACE(warp == 0 ? "Quick Warp" : "Image Warp");
        ASSERT_TRUE(preview_init(nullptr, doc, &whole, &box, false, false, false));
        picture* p = nullptr;
        Rect visible{0, 0, 0, 0};
        preview_clip_rect(&p, &visible, false);
        ASSERT_EQ(p, doc);
        ASSERT_EQ(visible.right - visible.left, W / 2);
        if (warp == 0) {
            refl_functype = kWarpBump, refl_angle_factor = 0;  // moves nothing
            quick_warp_preview(doc, whole, visible, true);
        } else {
            fields.clear();
            set_field_space(W, H);
            image_warp_preview(doc, whole, visible, true);
        }
        const std::vector<UInt32> map = shown();
        const PreviewState s = preview_state();
        preview_term();
        ASSERT_EQ(s.columns, W / 2);
        auto at = [&](int x, int y) { return map[size_t(y) * size_t(s.columns) + size_t(x)] & 0xFFFFFF; };
        // The picture is wider than high: fitted, it fills the preview's width.
        EXPECT_EQ(at(W / 2 - 2, 2), 0xFF0000u) << "the picture's right edge";
        EXPECT_EQ(at(2, 2), 0x202020u);
        int bottom = s.rows - 1;
        while (bottom > 0 && at(2, bottom) == 0xFFFFFFu) --bottom;  // white around a fitted picture
        EXPECT_EQ(at(2, bottom), 0x00FF00u) << "the picture's bottom edge";
    }
    Flat(0);
}

TEST(ImageWarpFields, FalloffsComposeAndStoreAs2_30) {
    warp_field f = pack_field(to_two_thirty(0.5), to_two_thirty(0.5), to_two_thirty(0.1), to_two_thirty(-0.2),
                              to_two_thirty(0.25));
    struct Case {
        short type;
        double x, y, k;
    } cases[] = {
        {0, 0.5, 0.5, 1}, {0, 0.625, 0.5, 0.5}, {1, 0.625, 0.5, 0.5}, {2, 0.5, 0.75, 0}, {2, 0.625, 0.5, std::sqrt(0.75)},
    };
    for (const Case& c : cases) {
        f.type = c.type;
        double dx = 0, dy = 0;
        const bool in = field_vector_function(f, c.x, c.y, &dx, &dy);
        EXPECT_EQ(in, c.k > 0 || c.y != 0.75) << c.type;
        if (in) {
            EXPECT_NEAR(dx, 0.1 * c.k, 1e-6) << c.type << " " << c.x;
        }
    }
    // A second field sees the point the first moved.
    fields.clear();
    fields.push_back(field_of_values(0, 0.5, 0.5, 0.2, 0, 0.1));
    fields.push_back(field_of_values(0, 0.7, 0.5, 0.0, 0.3, 0.1));
    double x = 0, y = 0;
    EXPECT_TRUE(total_vector_transform(0.5, 0.5, &x, &y));
    EXPECT_NEAR(x, 0.7, 1e-6);
    EXPECT_NEAR(y, 0.8, 1e-6);
    EXPECT_FALSE(total_vector_transform(0.1, 0.1, &x, &y));
    fields.clear();
    // 2 and beyond are held just under 2 when stored.
    EXPECT_EQ(to_two_thirty(2.5), 0x7FFFFFFF);
    EXPECT_EQ(to_two_thirty(-3), SInt32(0x80000000));
    // A drag at amount 0.25 gives four times its length as radius and a quarter as vector.
    set_field_space(100, 100);
    warp_field d;
    ASSERT_TRUE(field_from_drag(10, 10, 30, 10, 100, 100, 0.25, 1, &d));
    EXPECT_NEAR(d.radius, 0.8, 1e-9);
    EXPECT_NEAR(d.dx, -0.05, 1e-9);
    EXPECT_FALSE(field_from_drag(10, 10, 10, 10, 100, 100, 0.25, 1, &d));
    // A landscape target's field space starts above the middle, as recorded fields read it.
    set_field_space(200, 100);
    EXPECT_DOUBLE_EQ(field_yoff, 0.75);
    EXPECT_DOUBLE_EQ(field_ymax, 1.25);
}

// While a field is dragged its reach shows as a circle around the pointer, of radius the drag's
// length over the amount; drawn with an exclusive-or pen, drawing it again takes it away.
TEST(ImageWarpDrag, TheReachFollowsThePointerAndDrawingItTwiceTakesItAway) {
    struct Case {
        Point press, now;
        double amount;
        Rect want;
    } cases[] = {
        {{10, 10}, {10, 20}, 0.25, {-30, -20, 50, 60}},
        {{40, 40}, {43, 44}, 1.0, {38, 39, 48, 49}},
        {{5, 5}, {5, 5}, 0.5, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        const Rect r = field_drag_circle(c.press, c.now, c.amount);
        EXPECT_TRUE(r.top == c.want.top && r.left == c.want.left && r.bottom == c.want.bottom &&
                    r.right == c.want.right)
            << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    }
    const Rect bounds{0, 0, 64, 64};
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &bounds), noErr);
    const PixMap* map = *GetGWorldPixMap(world);
    auto pixels = [&] {
        std::vector<UInt32> out;
        for (int y = 0; y < 64; ++y) {
            const auto* row = reinterpret_cast<const UInt32*>(map->baseAddr + y * (map->rowBytes & 0x3FFF));
            out.insert(out.end(), row, row + 64);
        }
        return out;
    };
    for (int y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<UInt32*>(map->baseAddr + y * (map->rowBytes & 0x3FFF));
        for (int x = 0; x < 64; ++x) row[x] = UInt32(x * 4) << 16 | UInt32(y * 4) << 8 | 0x5A;
    }
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(world);
    const std::vector<UInt32> before = pixels();
    const Rect circle = field_drag_circle({32, 12}, {32, 32}, 1.0);
    draw_field_drag_circle(circle);
    const std::vector<UInt32> shown = pixels();
    int changed = 0;
    for (size_t i = 0; i < shown.size(); ++i) changed += shown[i] != before[i];
    EXPECT_GT(changed, 20);
    EXPECT_EQ(shown[size_t(32 * 64 + 32)], before[size_t(32 * 64 + 32)]) << "only the circle's line";
    draw_field_drag_circle(circle);
    EXPECT_EQ(pixels(), before);
    SetPort(saved);
    DisposeGWorld(world);
}

TEST_F(Distortions, ImageWarpMovesTheContentUnderAFieldAndRefusesUnknownFalloffs) {
    const std::vector<UInt32> before = Pixels();
    set_field_space(W, H);
    warp_field f;
    // A linear field at amount 1 from (20, 20) to (26, 20): what was under the press is drawn
    // at the release point.
    ASSERT_TRUE(field_from_drag(20, 20, 26, 20, W, H, 1.0, 0, &f));
    fields = {f};
    EXPECT_EQ(RecordedTokens([] { field_dialog(true); }), std::vector<short>{kImageWarpToken});
    EXPECT_NEAR(int(Get(26, 20) >> 16 & 0xFF), int(before[size_t(20 * W + 20)] >> 16 & 0xFF), 40);
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(Get(0, 0), before[0]);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    // A token naming a falloff outside 0 ... 2 is refused at play.
    std::vector<UInt8> token = {0, 113, 0, 0, 0, 0, 0, 32, 0, 1, 0, 7};
    for (SInt32 v : {0x20000000, 0x53333333, 0x04000000, 0, 0x10000000})
        for (int s = 24; s >= 0; s -= 8) token.push_back(UInt8(UInt32(v) >> s));
    EXPECT_FALSE(Run(token, kScriptPlay));
    EXPECT_EQ(Pixels(), before);
    token[11] = 0;
    EXPECT_TRUE(Run(token, kScriptPlay));
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(ToText(token).substr(0, 17), "image_warp fields");
    // A count beyond the token's length reads nothing.
    token[9] = 9;
    EXPECT_FALSE(Run(token, kScriptPlay));
}

// Warping a layer frees the outline paths it carried, which no longer fit its pixels: its mask
// bytes stand for its outline over the whole layer.
TEST_F(Distortions, ImageWarpOnALayerLeavesItsMaskWithoutPaths) {
    layer* l = add_plain_layer(doc, H, W);
    ASSERT_NE(l, nullptr);
    if (!l->friskets.next) initqueue(&l->friskets);
    const BPoint corners[4] = {{4 << 16, 4 << 16}, {20 << 16, 4 << 16}, {20 << 16, 20 << 16}, {4 << 16, 20 << 16}};
    frisket* outline = make_polygon_frisket(corners, 4);
    ASSERT_NE(outline, nullptr);
    insqueue(l->friskets.previous, &outline->link);
    l->mask_rect = {4, 4, 20, 20};
    l->selection_flags[kSelMaskWithoutPaths] = 0;
    set_field_space(l->width, l->height);
    warp_field f;
    ASSERT_TRUE(field_from_drag(10, 10, 16, 10, l->width, l->height, 1.0, 0, &f));
    fields = {f};
    field_dialog(true);
    EXPECT_TRUE(emptyqueue(&l->friskets));
    const Rect whole{0, 0, l->height, l->width};
    EXPECT_TRUE(EqualRect(&l->mask_rect, &whole));
    EXPECT_EQ(l->selection_flags[kSelMaskWithoutPaths], 1);
    doc->floating_picture = nullptr;
}

TEST(PathStore, PacksBigEndianAndUnpacksWholePointsOnly) {
    const SInt32 a[2] = {0x00010000, -0x00020000}, b[2] = {0x12345678, 0x7FFF0000};
    path_blur_first_point(a);
    path_blur_next_point(b);
    const std::vector<UInt8> packed = pack_path_blur_data();
    ASSERT_EQ(packed.size(), 16u);
    EXPECT_EQ(packed[0], 0x00);
    EXPECT_EQ(packed[1], 0x01);
    EXPECT_EQ(packed[4], 0xFF);
    EXPECT_EQ(packed[8], 0x12);
    pb_npoints = 0;
    unpack_path_blur_data(packed.data(), packed.size());
    ASSERT_EQ(pb_npoints, 2);
    EXPECT_EQ(pb_buf[1][0], b[0]);
    EXPECT_EQ(pb_buf[0][1], a[1]);
    // A partial last point is dropped, never read past the block.
    std::vector<UInt8> partial(packed.begin(), packed.begin() + 12);
    unpack_path_blur_data(partial.data(), partial.size());
    EXPECT_EQ(pb_npoints, 1);
    unpack_path_blur_data(nullptr, 0);
    EXPECT_EQ(pb_npoints, 0);
    // At most 500 points, from a stroke or a block.
    std::vector<UInt8> many(8 * 600, 0);
    unpack_path_blur_data(many.data(), many.size());
    EXPECT_EQ(pb_npoints, kPathMostPoints);
    path_blur_next_point(a);
    EXPECT_EQ(pb_npoints, kPathMostPoints);
}

TEST(PathCaptureTest, KeepsStepsByPaceSmoothsCurvesAndKeepsCorners) {
    const SInt32 one[2] = {0, 0};
    path_blur_first_point(one);
    PathCapture c;
    auto px = [](int v) { return SInt32(v) * 65536; };
    c.first(px(0), px(0), 0x10000, 0, Point{0, 0});
    // Fast: a step of 3 pixels is dropped, one of 4 kept; the old path goes at the second.
    EXPECT_FALSE(c.next(px(3), px(0), 0x10000, 1, Point{0, 3}, 1));
    EXPECT_EQ(pb_npoints, 1);
    EXPECT_TRUE(c.next(px(4), px(0), 0x10000, 2, Point{0, 4}, 2));
    EXPECT_EQ(pb_npoints, 1);
    EXPECT_EQ(pb_buf[0][0], 0);
    // Slow: a diagonal neighbour is kept, a horizontal one never.
    EXPECT_FALSE(c.next(px(5), px(0), 0x10000, 10, Point{0, 5}, 10));
    EXPECT_TRUE(c.next(px(5), px(1), 0x10000, 20, Point{1, 5}, 20));
    ASSERT_EQ(pb_npoints, 2);
    // B = (4, 0) between A = (0, 0) and C = (5, 1) lies near the line: smoothed 1-2-1.
    EXPECT_EQ(pb_buf[1][0], (0 + 2 * px(4) + px(5)) >> 2);
    // A corner 10 pixels off the line through its neighbours keeps its place.
    EXPECT_TRUE(c.next(px(5), px(11), 0x10000, 30, Point{11, 5}, 30));
    EXPECT_TRUE(c.next(px(25), px(11), 0x10000, 40, Point{11, 25}, 40));
    ASSERT_EQ(pb_npoints, 4);
    EXPECT_EQ(pb_buf[3][0], px(5));
    EXPECT_EQ(pb_buf[3][1], px(11));
    c.end();
    ASSERT_EQ(pb_npoints, 5);
    EXPECT_EQ(pb_buf[4][0], px(25));
    // Where A and C coincide B keeps its place.
    PathCapture back;
    back.first(px(0), px(0), 0, 0, Point{0, 0});
    back.next(px(6), px(0), 0, 10, Point{0, 6}, 10);
    back.next(px(0), px(0), 0, 20, Point{0, 0}, 20);
    ASSERT_EQ(pb_npoints, 2);
    EXPECT_EQ(pb_buf[1][0], px(6));
}

// A recorded path of k points holds 8 × k bytes, its length 24 + 8 × k, and its text carries
// them 64 bytes to a continuation line.
TEST_F(Distortions, APathsTokenHoldsItsPointsAndItsTextCarries64BytesALine) {
    struct Case {
        short points;
        size_t lines;
    } cases[] = {{1, 1}, {8, 1}, {9, 2}, {17, 3}};
    for (const Case& k : cases) {
        for (short i = 0; i < k.points; ++i) {
            const SInt32 p[2] = {SInt32(i) << 16, SInt32(i * 3) << 16};
            if (i == 0) path_blur_first_point(p);
            else path_blur_next_point(p);
        }
        session_channel* c = Recording();
        rec_path_blur();
        const std::vector<UInt8> token = written_bytes(c);
        token_end(c);
        session_free(c);
        ASSERT_GE(token.size(), 8u) << k.points;
        EXPECT_EQ(SInt32(token[4]) << 24 | token[5] << 16 | token[6] << 8 | token[7], 24 + 8 * k.points);
        const std::string text = ToText(token);
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        ASSERT_EQ(lines.size(), 1 + k.lines) << k.points << ": " << text;
        size_t bytes = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].rfind("  hex_data  ", 0), 0u) << lines[i];
            const size_t here = (lines[i].size() - 12) / 2;
            EXPECT_EQ(here, i + 1 < lines.size() ? 64u : size_t(8 * k.points) - bytes) << k.points;
            bytes += here;
        }
        EXPECT_EQ(bytes, size_t(8 * k.points));
    }
}

TEST_F(Distortions, TheBlurSmearsAlongThePathFromItsAnchorAndAnEmptyPathLeavesThePicture) {
    // A one-point path moves a flat picture nowhere.
    Flat(0x00306090);
    std::vector<UInt32> before = Pixels();
    do_path_blur(1);
    EXPECT_EQ(Pixels(), before);
    undo(false);
    // Stripes smeared along a horizontal path of 8 pixels: every pixel gathers from its left
    // with bias 0, so a column just right of an edge mixes both stripes.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, x < W / 2 ? 0x00000000u : 0x00FF0000u);
    before = Pixels();
    for (int k = 0; k <= 8; ++k) {
        const SInt32 p[2] = {SInt32(k) << 16, 0};
        if (k == 0) path_blur_first_point(p);
        else path_blur_next_point(p);
    }
    pb_bias = 0;
    short l = 0, t = 0, r = 0, b = 0;
    path_blur_margins(&l, &t, &r, &b);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(RecordedTokens([] { do_path_blur(1); }), std::vector<short>{kPathBlurToken});
    const int just_right = int(Get(W / 2 + 3, 10) >> 16 & 0xFF);
    const int just_left = int(Get(W / 2 - 3, 10) >> 16 & 0xFF);
    EXPECT_GT(just_right, 40);
    EXPECT_LT(just_right, 215);
    EXPECT_EQ(just_left, 0) << "nothing smears to the left with bias 0";
    const std::vector<UInt32> blurred = Pixels();
    undo(false);
    EXPECT_EQ(Pixels(), before);
    // The token carries the path: played back from another path, the same pixels.
    session_channel* c = Recording();
    rec_path_blur();
    const std::vector<UInt8> token = written_bytes(c);
    token_end(c);
    session_free(c);
    ASSERT_EQ(token.size(), 24u + 8u * 9u);
    const SInt32 origin[2] = {0, 0};
    path_blur_first_point(origin);
    pb_bias = 0.7;
    ASSERT_TRUE(Play(token, kScriptPlay));
    EXPECT_EQ(pb_npoints, 9);
    EXPECT_EQ(Pixels(), blurred);
    undo(false);
    // A token of no points leaves the picture as it was.
    std::vector<UInt8> empty(token.begin(), token.begin() + 24);
    empty[7] = 24;
    empty[20] = empty[21] = empty[22] = empty[23] = 0;
    ASSERT_TRUE(Play(empty, kScriptPlay));
    EXPECT_EQ(pb_npoints, 0);
    EXPECT_EQ(Pixels(), before);
    // A stated data length beyond the token is refused.
    std::vector<UInt8> lying = token;
    lying[23] = 0xFF;
    EXPECT_FALSE(Play(lying, kScriptPlay));
}

TEST_F(Distortions, ASelectedChannelIsSmearedAlongThePathInItsOwnPlaneAndTheColoursStay) {
    install_channel_undo_services();
    mask_entry entry;
    user_mask* channel = select_half_and_half_channel(doc, entry, H, W);
    ASSERT_NE(channel, nullptr);
    auto value = [&](short x) {
        UInt8 v = 0;
        get_mask_span_packed(channel, 10, x, 1, &v);
        return int(v);
    };
    for (int k = 0; k <= 8; ++k) {
        const SInt32 p[2] = {SInt32(k) << 16, 0};
        if (k == 0) path_blur_first_point(p);
        else path_blur_next_point(p);
    }
    pb_bias = 0;
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_path_blur(1); }), std::vector<short>{kPathBlurToken});
    EXPECT_EQ(Pixels(), before) << "the colours stay";
    // Bias 0: every value gathers from its left, so the light side takes from the dark.
    EXPECT_EQ(value(4), 40);
    EXPECT_GT(value(W / 2 + 3), 40);
    EXPECT_LT(value(W / 2 + 3), 200);
    EXPECT_EQ(value(W / 2 - 3), 40) << "nothing smears to the left with bias 0";
    EXPECT_EQ(value(W - 2), 200);
    undo(false);
    EXPECT_EQ(value(W / 2 + 3), 200);
    doc->selected_mask = nullptr;
}

TEST(AutoBrushstrokeSteps, BlurAndDirections) {
    // The blur keeps a flat plane flat and spreads a step over the disc's reach.
    const int w = 40, h = 20;
    std::vector<UInt8> plane(size_t(w * h), 90);
    ASSERT_TRUE(lowpass_plane(plane, w, h, false));
    for (UInt8 v : plane) ASSERT_EQ(v, 90);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plane[size_t(y * w + x)] = x < w / 2 ? 0 : 240;
    ASSERT_TRUE(lowpass_plane(plane, w, h, false));
    EXPECT_EQ(plane[size_t(10 * w + 0)], 0);
    EXPECT_EQ(plane[size_t(10 * w + w - 1)], 240);
    EXPECT_GT(plane[size_t(10 * w + w / 2 - 2)], 0);
    EXPECT_LT(plane[size_t(10 * w + w / 2 + 1)], 240);
    // Directions: across the step the change is to the right; a flat area gives none; near
    // the top the upward difference counts 0.
    double across = 0, up = 0;
    EXPECT_TRUE(load_gradient(plane, w, h, double(w / 2 - 3) / w, 0.5, &across, &up, 4));
    EXPECT_LT(across, 0);
    EXPECT_EQ(up, 0);
    std::vector<UInt8> flat(size_t(w * h), 128);
    EXPECT_FALSE(load_gradient(flat, w, h, 0.5, 0.5, &across, &up, 3));
    std::vector<UInt8> rows(size_t(w * h), 0);
    for (int x = 0; x < w; ++x) rows[size_t(x)] = 200;
    EXPECT_FALSE(load_gradient(rows, w, h, 0.5, 2.0 / h, &across, &up, 5)) << "row - r above the top counts 0";
    EXPECT_TRUE(load_gradient(rows, w, h, 0.5, 2.0 / h, &across, &up, 2));
    EXPECT_GT(up, 0);
}

// Without memory for its working rows the blur gives the memory alert and ends, leaving the
// plane as it was, so that the run is rolled back rather than ended by an exception.
TEST_F(Distortions, TheBrushstrokesBlurWithoutMemoryAlertsAndLeavesThePlane) {
    const int w = 30, h = 12;
    std::vector<UInt8> plane(size_t(w * h), 0);
    for (int x = 0; x < w; ++x) plane[size_t(x)] = 250;
    const std::vector<UInt8> before = plane;
    TestSetAllocationFailure("brushstroke blur");
    const bool blurred = lowpass_plane(plane, w, h, false);
    TestResetAllocationFailures();
    EXPECT_FALSE(blurred);
    EXPECT_EQ(plane, before);
    EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 11}}));
    ASSERT_TRUE(lowpass_plane(plane, w, h, false));
    EXPECT_NE(plane, before);
}

// The token carries the random generators' states as the run began, and its play sets them, so
// that a played run draws the same random values; a token without them still reads and plays.
TEST_F(Distortions, AutoBrushstrokesTokenCarriesTheRunsRandomStates) {
    struct Case {
        const char* text;
        size_t size;
        const char* back;
    };
    const Case cases[] = {
        {"auto_brushstroke seeds 218 4000", 16, "auto_brushstroke seeds 218 4000\n"},
        {"auto_brushstroke", 8, "auto_brushstroke\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const std::vector<UInt8> token = ToToken(k.text);
        ASSERT_EQ(token.size(), k.size);
        EXPECT_EQ(ToText(token), k.back);
    }
    EXPECT_TRUE(ToToken("auto_brushstroke seeds 218").empty()) << "both states or none";
    // No clone source here: the play paints nothing, but takes the states first.
    set_rnd_seed(1), set_eng_seed(1);
    ASSERT_TRUE(Play(ToToken("auto_brushstroke seeds 218 4000"), kScriptPlay));
    EXPECT_EQ(start_rnd(), 218);
    EXPECT_EQ(eng_state(), 4000);
    ASSERT_TRUE(Play(ToToken("auto_brushstroke"), kScriptPlay));
    EXPECT_EQ(start_rnd(), 218);
}
