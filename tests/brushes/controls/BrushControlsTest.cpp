#include "brushes/controls/BrushControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "core/FixedMath.h"
#include "scripts/playback/Playback.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

struct Refresh {
    short category;
    long value;
    bool now;
};

class BrushControlsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        forget_current_brush();
        self = this;
        bdef.radius = 10;
        bdef.min_radius_fraction = 0.2f;
        bdef.radius_log = 1.1f;
        bdef.thinness = 1;
        built = bdef;
        glbLumivar.built_bdef = &built;
        BrushInstallHooks install;
        install.build_brush = [](const std::vector<UInt8>&, bool) {
            ++self->builds;
            self->built = bdef;
            return short(0);
        };
        install_brush_install_hooks(&install);
        BrushControlHooks hooks;
        hooks.update_fixed = [](short c, long v, bool now) { self->refreshed.push_back({c, v, now}); };
        hooks.update_short = [](short c, short v, bool now) { self->refreshed.push_back({c, v, now}); };
        hooks.update_bool = [](short c, bool v, bool now) { self->refreshed.push_back({c, v, now}); };
        hooks.point_slider = [](slider*, Fixed* value) { self->pointed = value; };
        install_brush_control_hooks(&hooks);
        clear_script_handlers();
        install_brush_controls();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        set_build_brush_enabled(true);
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        install_brush_control_hooks(nullptr);
        install_brush_install_hooks(nullptr);
        glbLumivar.built_bdef = nullptr;
        forget_current_brush();
        self = nullptr;
        ScriptLibraryFile::TearDown();
    }

    // The parameter-change tokens recorded while f runs: parameter number and value.
    template <class F>
    std::vector<std::pair<short, long>> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<std::pair<short, long>> out;
        const std::vector<UInt8> b = written_bytes(c);
        for (size_t at = 0; at + 8 <= b.size();) {
            const short token = short(b[at] << 8 | b[at + 1]);
            const short n = short(b[at + 3]);
            const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            long v = 0;
            if (token == 5 && at + 12 <= b.size())
                v = SInt32(UInt32(b[at + 8]) << 24 | b[at + 9] << 16 | b[at + 10] << 8 | b[at + 11]);
            if (token == 6 && at + 10 <= b.size()) v = SInt16(b[at + 8] << 8 | b[at + 9]);
            out.push_back({n, v});
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    // A long parameter-change token as scripts store it.
    static std::vector<UInt8> LongToken(short n, SInt32 v) {
        return {0, 5, 0, UInt8(n), 0, 0, 0, 12, UInt8(UInt32(v) >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)};
    }
    static std::vector<UInt8> ShortToken(short n, SInt16 v) {
        return {0, 6, 0, UInt8(n), 0, 0, 0, 10, UInt8(UInt16(v) >> 8), UInt8(v)};
    }
    static SInt32 LongOf(const std::vector<UInt8>& t) {
        return t.size() < 12 ? -1 : SInt32(UInt32(t[8]) << 24 | t[9] << 16 | t[10] << 8 | t[11]);
    }

    inline static BrushControlsTest* self = nullptr;
    BrushDefinition built;
    int builds = 0;
    std::vector<Refresh> refreshed;
    Fixed* pointed = nullptr;
};

TEST_F(BrushControlsTest, ControlValuesBecomeFieldsByTheirRules) {
    EXPECT_FLOAT_EQ(float_from_control(0x8000), 0.5f);
    EXPECT_FLOAT_EQ(float_from_control(-0x10000), -1.0f);
    EXPECT_EQ(short_from_control(0x28000), 3);   // 2.5 rounds half up
    EXPECT_EQ(short_from_control(0x17FFF), 1);
    EXPECT_EQ(short_from_control(-0x18000), -1);  // arithmetic shift
    EXPECT_EQ(control_from_float(0.5f), 0x8000);

    // The in-between slider also sets the stroke tracker's count.
    ASSERT_TRUE(set_brush_control("ncubicintermediates", 0x28000));
    EXPECT_EQ(bdef.ncubicintermediates, 3);
    EXPECT_EQ(g_brush_inbetweens, 3);
    ASSERT_TRUE(set_brush_control("damping", 0x4000));
    EXPECT_FLOAT_EQ(bdef.damping, 0.25f);
    EXPECT_EQ(global_damping, 0x4000);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back().category, 24);
    EXPECT_FALSE(refreshed.back().now);
    EXPECT_FALSE(set_brush_control("no_such_member", 0));
}

TEST_F(BrushControlsTest, TextLinesBecomeTokensAndPrintBack) {
    const struct {
        const char* line;
        SInt32 value;
        const char* printed;
    } cases[] = {
        {"height_min_slider 50 percent", 32768, "height_min_slider 50 percent\n"},
        {"height_min_slider 150 percent", 98304, "height_min_slider 150 percent\n"},
        {"boost_slider 250", 16384000, "boost_slider 250\n"},
        {"damping_slider 1 percent", 655, "damping_slider 1 percent\n"},
        // The in-between count has a keyword of its own, so its line reads back as itself.
        {"ncubicintermediates_slider 2.5", 163840, "ncubicintermediates_slider    2.50000\n"},
        {"concentration_slider 40 percent", 26214, "concentration_slider 40 percent\n"},
        {"max_size_slider 20", 20 << 16, "max_size_slider   20.00000\n"},
    };
    for (const auto& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        ASSERT_EQ(t.size(), 12u) << c.line;
        EXPECT_EQ(LongOf(t), c.value) << c.line;
        EXPECT_EQ(ToText(t), c.printed) << c.line;
    }
    EXPECT_TRUE(ToToken("height_min_slider -5 percent").empty());
    EXPECT_EQ(ToText(ShortToken(85, 1)), "expression_size_invert checked\n");
    EXPECT_EQ(ToText(ShortToken(33, 0)), "build\n");
}

TEST_F(BrushControlsTest, ADragRecordsOneTokenWithTheValueAtRelease) {
    const auto tokens = Recorded([] {
        for (Fixed v = 0x1000; v <= 0x9000; v += 0x1000) {
            global_opacity = v;  // what the slider stores before it calls the drag
            opacity_changeproc();
        }
        set_brush_opacity(0x9000, false);
        opacity_respond_proc();
    });
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], std::make_pair(short(2), long(0x9000)));
    EXPECT_FLOAT_EQ(bdef.opacity, float(0x9000) / 65536.0f);
    // Each step was shown at once, the release only invalidated.
    ASSERT_GE(refreshed.size(), 10u);
    EXPECT_TRUE(refreshed[0].now);
    EXPECT_EQ(refreshed[0].category, 75);
    EXPECT_FALSE(refreshed.back().now);

    // A plain member drags and releases the same way.
    const auto boost = Recorded([] {
        global_boost = 3 << 16;
        drag_brush_control("boost");
        global_boost = 5 << 16;
        drag_brush_control("boost");
        release_brush_control("boost");
    });
    ASSERT_EQ(boost.size(), 1u);
    EXPECT_EQ(boost[0], std::make_pair(short(175), long(5 << 16)));
    EXPECT_FLOAT_EQ(bdef.boost, 5.0f);
}

TEST_F(BrushControlsTest, PlaybackCallsSettersAndRecordsAgain) {
    bdef.opacity = 0.75f;
    std::vector<std::pair<short, long>> tokens = Recorded([this] {
        EXPECT_TRUE(Run(LongToken(1, 0x8000), kScriptPlay));
        EXPECT_TRUE(Run(LongToken(175, 2 << 16), kScriptPlay));
        EXPECT_TRUE(Run(ShortToken(87, 2), kScriptPlay));
        EXPECT_TRUE(Run(ShortToken(19, 0x0104), kScriptPlay));
    });
    EXPECT_FLOAT_EQ(bdef.grain, 0.5f);
    EXPECT_FLOAT_EQ(bdef.opacity, 0.75f);
    EXPECT_FLOAT_EQ(bdef.boost, 2.0f);
    EXPECT_NE(bdef.behavior_flags & 0x100, 0u);  // any nonzero value sets the flag
    EXPECT_EQ(bdef.radius_animator, 4);         // the token's low byte
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], std::make_pair(short(1), long(0x8000)));
    EXPECT_EQ(tokens[3], std::make_pair(short(19), long(0x0104)));
    // Playback runs no rebuild test.
    EXPECT_EQ(builds, 0);
    // A short token of a slider's parameter reaches no handler.
    EXPECT_FALSE(Run(ShortToken(1, 5), kScriptPlay));
}

TEST_F(BrushControlsTest, TheSizeModelIsLogarithmic) {
    radius_variance = 0;
    set_radius(FixLog(10 << 16));
    EXPECT_NEAR(bdef.radius, 10.0, 0.01);
    EXPECT_NEAR(bdef.min_radius_fraction, 1.0, 0.001);

    radius_variance = FixLog(2 << 16);
    set_radius(FixLog(20 << 16));
    EXPECT_NEAR(bdef.radius, 40.0, 0.05);
    EXPECT_NEAR(bdef.min_radius_fraction, 0.25, 0.001);
    EXPECT_EQ(pdw_max_radius_log, FixLog(20 << 16) + FixLog(2 << 16));

    const float radius = bdef.radius;
    set_min_radius_fraction(0x4000);
    EXPECT_NEAR(radius_variance, 45426, 2);
    EXPECT_EQ(bdef.radius, radius);

    set_max_radius_log(433853, false);
    EXPECT_NEAR(bdef.radius, 750.0, 0.01);
    set_max_radius(25 << 16, false);
    EXPECT_NEAR(bdef.radius, 25.0, 0.01);
    EXPECT_EQ(pdw_max_radius_log, FixLog(25 << 16));
    // The size slider drags the size's logarithm.
    size_stuffer(nullptr);
    slider* any = reinterpret_cast<slider*>(this);
    size_stuffer(any);
    EXPECT_EQ(pointed, &pdw_max_radius_log);
}

TEST_F(BrushControlsTest, SizesWithoutALogarithmAreMended) {
    // A fraction at or below 0 is taken like 0: half the size's logarithm.
    pdw_max_radius_log = FixLog(30 << 16);
    for (long f : {0L, -1L, -0x10000L}) {
        radius_variance = 12345;
        set_min_radius_fraction(f);
        EXPECT_EQ(radius_variance, pdw_max_radius_log / 2) << f;
    }
    // A size whose two decimals are 0.00 keeps its own logarithm rather than ln 0.
    pdw_max_radius_log = FixLog(1);  // e^-11: 0.0000153 pixels
    const float r = GetRadiusValue();
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 0.0f);
    EXPECT_NEAR(r, float(FixExp(pdw_max_radius_log)) / 65536.0f, 1e-6);
}

TEST_F(BrushControlsTest, ScaledPlaybackScalesTheSize) {
    playback_state pbs;
    pbs.mapping_active = true;
    pbs.scale_x = 0x18000;
    session_channel* w = token_start(0, 1);
    const std::vector<UInt8> t = LongToken(105, 20 << 16);
    token_put_inner(w, reinterpret_cast<const char*>(t.data()), short(t.size()), kElementBytes);
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    session_channel* r = session_init(0, id, 1, nullptr);
    ASSERT_NE(r, nullptr);
    token_header h{};
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    char* state = reinterpret_cast<char*>(&pbs);
    const auto tokens = Recorded([&] { EXPECT_TRUE(script_handler_for(&h)(kScriptPlay, r, &h, &state, false)); });
    session_term(r);
    session_free(r);
    EXPECT_NEAR(bdef.radius, 30.0, 0.01);
    // The radius goes through its logarithm: 30 to within the exponential's precision.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].first, 105);
    EXPECT_NEAR(tokens[0].second, 30 << 16, 16);
}

TEST_F(BrushControlsTest, ControlValuesFollowTheVariantThatBecomesCurrent) {
    bdef.radius = float(std::exp(4.0));
    bdef.min_radius_fraction = 0;
    bdef.opacity = 0.5f;
    bdef.grain = 0.25f;
    bdef.dm_length = 0.5f;
    bdef.damping = 0.75f;
    bdef.dab_flags = 0;
    global_damping = 0x1234;
    update_brush_globals();
    EXPECT_EQ(mean_radius_log, 131072);
    EXPECT_EQ(radius_variance, 131072);
    EXPECT_EQ(global_opacity, 0x8000);
    EXPECT_EQ(global_grain, 0x4000);
    EXPECT_EQ(global_length, 0x8000);
    EXPECT_EQ(global_damping, 0xC000);  // each variant's own, SaveRestoreDamping or not

    bdef.min_radius_fraction = 0.25f;
    bdef.radius = 40;
    update_brush_globals();
    EXPECT_NEAR(mean_radius_log, FixLog(20 << 16), 2);
    EXPECT_NEAR(radius_variance, FixLog(2 << 16), 2);
    EXPECT_EQ(global_min_radius_fraction, 0x4000);
}

TEST_F(BrushControlsTest, OnlyDabShapingChangesRebuild) {
    EXPECT_FALSE(pdef_modified());
    bdef.opacity = 0.1f;  // the engine takes it without a new dab
    EXPECT_FALSE(pdef_modified());
    bdef.radius = 12;
    EXPECT_TRUE(pdef_modified());
    bdef.stroke_type = 3;
    EXPECT_FALSE(pdef_modified());
    bdef.stroke_type = 0;
    bdef.dab_type = 9;
    EXPECT_FALSE(pdef_modified());
    bdef.dab_type = 0;
    bdef.radius = NAN;
    built.radius = NAN;
    EXPECT_TRUE(pdef_modified());
    bdef.radius = 12;
    built.radius = 10;

    set_build_brush_enabled(false);
    EXPECT_EQ(standard_build_test(true), 1);
    EXPECT_EQ(builds, 0);
    set_build_brush_enabled(true);
    const auto tokens = Recorded([] { EXPECT_EQ(standard_build_test(true), 0); });
    EXPECT_EQ(builds, 1);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], std::make_pair(short(33), 0L));
    // Nothing differs now: no second build, nothing recorded.
    EXPECT_TRUE(Recorded([] { standard_build_test(true); }).empty());
    EXPECT_EQ(builds, 1);

    // The size slider's release records the radius and builds.
    global_radius_log = 0;
    pdw_max_radius_log = FixLog(16 << 16);
    const auto size = Recorded([] {
        size_changeproc();
        size_respond_proc();
    });
    ASSERT_EQ(size.size(), 2u);
    EXPECT_EQ(size[0].first, 105);
    EXPECT_NEAR(size[0].second, 16 << 16, 16);
    EXPECT_EQ(size[1], std::make_pair(short(33), 0L));
    EXPECT_EQ(builds, 2);
}

TEST_F(BrushControlsTest, DabPreviewCyclesItsThreeModes) {
    show_brush = g_bShowSqueezePreview = false;
    EXPECT_EQ(dab_preview_mode(), kPreviewProfile);
    brush_preview_hit(nullptr, nullptr);
    EXPECT_EQ(dab_preview_mode(), kPreviewSqueeze);
    brush_preview_hit(nullptr, nullptr);
    EXPECT_EQ(dab_preview_mode(), kPreviewDab);
    EXPECT_FALSE(g_bShowSqueezePreview);
    brush_preview_hit(nullptr, nullptr);
    EXPECT_EQ(dab_preview_mode(), kPreviewProfile);
}

TEST_F(BrushControlsTest, AngleReadoutRoundsToDegrees) {
    unsigned char out[256] = {};
    angle_report_proc(102944, out, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "90");
    angle_report_proc(411776, out, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "360");
}

TEST_F(BrushControlsTest, EveryMemberIsInstalledUnderItsNames) {
    std::vector<std::string> names;
    for (const BrushControlOperation& op : brush_control_operations()) names.push_back(op.name);
    for (const char* n : {"set_boost", "boost_stuffer", "boost_changeproc", "boost_respond_proc",
                          "set_direction_volume", "ncubicintermediates_respond_proc", "size_invert_changeproc",
                          "deformable_brush_changeproc", "conc_changeproc", "conc_valueproc", "set_max_radius_log",
                          "size_respond_proc", "set_brush_opacity", "grain_stuffer", "compute_brush_preview",
                          "brush_preview_hit"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    // Every keyword reads back to its own handler.
    EXPECT_NE(script_keyword_handler("ncubicintermediates_slider", nullptr),
              script_keyword_handler("n_multi_slider", nullptr));
}

}  // namespace
