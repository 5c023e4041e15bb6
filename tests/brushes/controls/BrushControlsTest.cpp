#include "brushes/controls/BrushControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <typeindex>
#include <string>
#include <utility>
#include <vector>

#include "brushes/controls/MediaControls.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "core/FixedMath.h"
#include "platform/core/ByteOrder.h"
#include "editing/shapes/raster/CScanConverter.h"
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
        hooks.enable_disable = [](bool on, short c, bool) { self->enabled[c] = on; };
        hooks.enable_group = [](short g, bool on, bool) { self->enabled[short(-g)] = on; };
        hooks.update_void = [](short c, bool now) { self->voided.push_back({c, 0, now}); };
        hooks.redraw_document = [] { ++self->redraws; };
        hooks.update_text = [](short c, const unsigned char* t, bool) {
            self->texts[c] = std::string(reinterpret_cast<const char*>(t + 1), t[0]);
        };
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
    // Plays a token as a playback with the given state would, returning what it recorded.
    std::vector<std::pair<short, long>> PlayWith(const std::vector<UInt8>& t, playback_state& pbs) {
        session_channel* w = token_start(0, 1);
        token_put_inner(w, reinterpret_cast<const char*>(t.data()), short(t.size()), kElementBytes);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        EXPECT_NE(r, nullptr);
        if (!r) return {};
        token_header h{};
        EXPECT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
        // As the playback driver hands a handler its state: in place of the text.
        char** state = reinterpret_cast<char**>(&pbs);
        const auto tokens = Recorded([&] { EXPECT_TRUE(script_handler_for(&h)(kScriptPlay, r, &h, state, false)); });
        session_term(r);
        session_free(r);
        return tokens;
    }
    // An installed procedure by its name and type.
    template <typename F>
    static F Operation(const std::string& name) {
        for (const BrushControlOperation& op : brush_control_operations())
            if (op.name == name && op.type == std::type_index(typeid(F))) return reinterpret_cast<F>(op.function);
        ADD_FAILURE() << "no procedure " << name;
        return nullptr;
    }
    static SInt32 LongOf(const std::vector<UInt8>& t) {
        return t.size() < 12 ? -1 : SInt32(UInt32(t[8]) << 24 | t[9] << 16 | t[10] << 8 | t[11]);
    }

    inline static BrushControlsTest* self = nullptr;
    BrushDefinition built;
    int builds = 0;
    std::vector<Refresh> refreshed;
    Fixed* pointed = nullptr;
    std::map<short, bool> enabled;
    std::vector<Refresh> voided;
    std::map<short, std::string> texts;
    int redraws = 0;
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

TEST_F(BrushControlsTest, StudioOilsControlsEditTheVariantAndRecordOnRelease) {
    // The setter takes the 16.16 value into the field and the slider's value and records nothing.
    const auto set = Recorded([] { Operation<void (*)(long)>("set_oil_load")(32768); });
    EXPECT_TRUE(set.empty());
    EXPECT_FLOAT_EQ(bdef.oil_load, 0.5f);
    EXPECT_EQ(global_oil_load, 32768);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back().category, 66);
    EXPECT_FALSE(refreshed.back().now);

    // However many moves a drag makes, its release records one change.
    const auto drag = Recorded([] {
        for (Fixed v = 0x1000; v <= 0x6000; v += 0x1000) {
            global_oil_blend = v;
            Operation<void (*)()>("oil_blend_changeproc")();
        }
        Operation<void (*)()>("oil_blend_respond_proc")();
    });
    ASSERT_EQ(drag.size(), 1u);
    EXPECT_EQ(drag[0], std::make_pair(short(170), long(0x6000)));
    EXPECT_FLOAT_EQ(bdef.oil_blend, 0.375f);

    // A variant that becomes current sets the sliders' values, rounded.
    bdef.oil_viscosity = 0.3f;
    update_oil_globals();
    EXPECT_EQ(global_oil_viscosity, 19661);

    // The boxes keep the value's low byte.
    refreshed.clear();
    bdef.oil_subtractive = 1;
    Operation<void (*)(short)>("set_subtractive_color")(256);
    EXPECT_EQ(bdef.oil_subtractive, 0);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].category, 73);
    EXPECT_EQ(refreshed[0].value, 0);
    const auto box = Recorded([] { Operation<void (*)(short, bool)>("oil_dirty_mode_changeproc")(0, true); });
    EXPECT_EQ(bdef.oil_dirty_mode, 1);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], std::make_pair(short(177), long(1)));

    // Playback sets the wetness and records the same change again; the keywords print back.
    const auto played = Recorded([this] { EXPECT_TRUE(Run(LongToken(174, 0x4000), kScriptPlay)); });
    EXPECT_FLOAT_EQ(bdef.oil_wetness, 0.25f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::make_pair(short(174), long(0x4000)));
    EXPECT_EQ(ToText(ShortToken(177, 1)), "dirty_mode checked\n");
    EXPECT_EQ(LongOf(ToToken("oil_trailoff_slider 0.5")), 32768);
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

TEST_F(BrushControlsTest, TheLentBrushsFieldsEditAndShowItAlone) {
    // A tool lends its own brush: the controls' substitute values start from it, the setters with
    // the substitute flag change it and show its values, and the user's brush stays as it was.
    static BrushDefinition lent;
    lent = BrushDefinition{};
    lent.radius = 15.0f;
    lent.opacity = 0.3f;
    lent.grain = 0.5f;
    BrushControlHooks hooks = brush_control_hooks();
    hooks.substitute_brush = [] { return &lent; };
    install_brush_control_hooks(&hooks);
    set_max_radius(10 << 16, false);
    set_brush_opacity(0x8000, false);
    bdef.radius = 9.996f;  // a variant's size, which the size field's two decimals would round
    const BrushDefinition user = bdef;
    follow_substitute_brush();
    EXPECT_NEAR(lent.radius, 15.0, 1e-6) << "following the lent brush changed it";
    long shown = 0;
    ASSERT_TRUE(substitute_control_value(80, &shown));
    EXPECT_NEAR(double(FixExp(Fixed(shown))) / 65536.0, 15.0, 0.01);
    ASSERT_TRUE(substitute_control_value(75, &shown));
    EXPECT_NEAR(shown, 0x4CCD, 1);
    EXPECT_FALSE(substitute_control_value(81, &shown));

    refreshed.clear();
    set_max_radius_log(FixLog(40 << 16), true);
    EXPECT_NEAR(lent.radius, 40.0, 0.01);
    EXPECT_EQ(bdef, user);
    ASSERT_FALSE(refreshed.empty());
    for (const Refresh& r : refreshed) {
        if (r.category == 80) {
            EXPECT_EQ(r.value, FixLog(40 << 16)) << "a size refresh showed another brush";
        }
    }
    set_brush_opacity(0x10000, true);
    EXPECT_NEAR(lent.opacity, 1.0, 1e-4);
    set_brush_grain(0x4000, true);
    EXPECT_NEAR(lent.grain, 0.25, 1e-4);
    EXPECT_EQ(bdef, user);
    // The user's own size, set without the flag, leaves the lent brush alone.
    set_max_radius_log(FixLog(12 << 16), false);
    EXPECT_NEAR(bdef.radius, 12.0, 0.01);
    EXPECT_NEAR(lent.radius, 40.0, 0.01);

    hooks.substitute_brush = nullptr;
    install_brush_control_hooks(&hooks);
    EXPECT_FALSE(substitute_control_value(80, &shown));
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
    const auto tokens = PlayWith(LongToken(105, 20 << 16), pbs);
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

// A slider of whole numbers shows its 16.16 value rounded to the nearest one, halves upward.
TEST_F(BrushControlsTest, WholeNumberReadoutRoundsHalvesUp) {
    const struct {
        long value;
        const char* text;
    } cases[] = {{3 << 16, "3"},        {0x38000 - 1, "3"},      {0x38000, "4"},
                 {-0x28000, "-2"},      {-0x28001, "-3"},        {0x7FFFFFFF, "32768"}};
    for (const auto& c : cases) {
        unsigned char out[256] = {};
        int_report_proc(c.value, out, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.text) << c.value;
    }
}

// Sliders ask for their readout localized: the program's format of the degrees, from the first
// figure; a stored format that is not of one whole number is not trusted.
TEST_F(BrushControlsTest, AngleReadoutTakesTheProgramsFormatWhenLocalized) {
    static std::string format;
    BrushControlHooks hooks = brush_control_hooks();
    hooks.index_string = [](short list, short item, unsigned char* out) {
        const std::string t = list == 1 && item == 373 ? format : std::string();
        out[0] = UInt8(t.size());
        std::memcpy(out + 1, t.data(), t.size());
    };
    install_brush_control_hooks(&hooks);
    const struct {
        const char* format;
        long value;
        bool localized;
        const char* text;
    } cases[] = {
        {"%3d\u00B0", 102944, true, "90\u00B0"},  {"%3d\u00B0", 411776, true, "360\u00B0"},
        {"%3d\u00B0", 102944, false, "90"},        {"%d deg", 0, true, "0 deg"},
        {"", 102944, true, "90"},                  {"%s\u00B0", 102944, true, "90"},
        {"%d%d", 102944, true, "90"},              {"%123456d", 102944, true, "90"},
    };
    for (const auto& c : cases) {
        format = c.format;
        unsigned char out[256] = {};
        angle_report_proc(c.value, out, c.localized);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.text) << c.format;
    }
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

// The last value shown in a category, or -1.
long Shown(const std::vector<Refresh>& r, short category) {
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (it->category == category) return it->value;
    return -1;
}

TEST_F(BrushControlsTest, MediaSlidersWriteTheirFieldsByTheirRules) {
    ASSERT_TRUE(set_brush_control("wetness", 38 << 16));
    EXPECT_FLOAT_EQ(bdef.wetness, 38.0f);
    // Diffusion passes are whole: the setter shows the 16.16 value, a drag the rounded count.
    ASSERT_TRUE(set_brush_control("post_diffuse", 0x28000));
    EXPECT_EQ(bdef.post_diffuse, 3);
    EXPECT_EQ(Shown(refreshed, 344), 0x28000);
    ASSERT_TRUE(set_brush_control("post_diffuse", 0x27FFF));
    EXPECT_EQ(bdef.post_diffuse, 2);
    global_post_diffuse = 0x28000;
    drag_brush_control("post_diffuse");
    EXPECT_EQ(Shown(refreshed, 344), 3);
    EXPECT_TRUE(refreshed.back().now);

    // The dryout slider holds the distance's logarithm; 10 is none and keeps the distance.
    bdef.resat_taper_dist = 5.0f;
    ASSERT_TRUE(set_brush_control("resat_taper", 0xA0000));
    EXPECT_FALSE(bdef.tapering_resat);
    EXPECT_FLOAT_EQ(bdef.resat_taper_dist, 5.0f);
    ASSERT_TRUE(set_brush_control("resat_taper", Fixed(9.99 * 65536 + 0.5)));
    EXPECT_TRUE(bdef.tapering_resat);
    EXPECT_NEAR(bdef.resat_taper_dist, 21807, 2);
    unsigned char out[256];
    resat_taper_report_proc(0, out, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "1.0");

    // Mouse angles are stored as fractions of a turn and of a right angle.
    const std::vector<UInt8> bearing = ToToken("mouse_bearing_slider 180 degrees");
    EXPECT_EQ(LongOf(bearing), 205888);
    EXPECT_TRUE(Run(bearing, kScriptPlay));
    EXPECT_NEAR(bdef.mouse_bearing, 0.500002, 1e-6);
    ASSERT_TRUE(set_brush_control("mouse_tilt", 102943));
    EXPECT_NEAR(bdef.mouse_tilt, 1.0, 1e-4);

    // Minimum spread belongs to no variant.
    const BrushDefinition before = bdef;
    ASSERT_TRUE(set_brush_control("min_spread", 0x4000));
    EXPECT_EQ(global_min_spread, 0x4000);
    EXPECT_TRUE(bdef == before);

    // Impasto depth and smoothing reach the engine's brush state.
    BrushStateRec state;
    BrushStateRec* saved = pBSR;
    pBSR = &state;
    ASSERT_TRUE(set_brush_control("impasto_depth", 0x18000));
    EXPECT_EQ(state.depth, 0x18000);
    EXPECT_EQ(state.depth_8_8, 0x180);
    global_impasto_smoothing = 0x8000;
    drag_brush_control("impasto_smoothing");
    EXPECT_EQ(state.smoothing_8_8, 0x80);
    pBSR = saved;

    // The fringe redraws the document when it changes, and at every release.
    global_wet_fringe = 0;
    set_brush_control("fringe", 0);
    EXPECT_EQ(redraws, 0);
    set_brush_control("fringe", 0x8000);
    EXPECT_EQ(redraws, 1);
    const auto fringe = Recorded([] { release_brush_control("fringe"); });
    EXPECT_EQ(redraws, 2);
    ASSERT_EQ(fringe.size(), 1u);
    EXPECT_EQ(fringe[0], std::make_pair(short(16), 0x8000L));
}

TEST_F(BrushControlsTest, MediaBoxesPopupsAndTheRadioGroup) {
    // A Boolean field takes the played value's low byte.
    EXPECT_TRUE(Run(ShortToken(167, 0x0100), kScriptPlay));
    EXPECT_FALSE(bdef.delayed_diffuse);
    EXPECT_TRUE(Run(ShortToken(150, 1), kScriptPlay));
    EXPECT_TRUE(bdef.diffuse_accurate);
    EXPECT_EQ(ToText(ShortToken(150, 1)), "diffuse_accurate checked\n");

    // Turning the well flat greys multi-colour loading and keeps its bit; the change records once.
    bdef.behavior_flags = 0x40 | 0x200000;
    const auto well = Recorded([this] { EXPECT_TRUE(Run(ShortToken(84, 0), kScriptPlay)); });
    EXPECT_EQ(bdef.behavior_flags, 0x200000u);
    EXPECT_FALSE(enabled.at(394));
    ASSERT_EQ(well.size(), 1u);
    EXPECT_EQ(well[0], std::make_pair(short(84), 0L));

    EXPECT_TRUE(Run(ShortToken(121, 1), kScriptPlay));
    EXPECT_EQ(bdef.z_drawing_mask & 4, 4);

    // Draw-to depth records the whole mask, invert bit and all; playing it restores both.
    bdef.z_drawing_mask = 1 | 4;
    const auto drawto = Recorded([] { draw_to_changeproc(1); });
    ASSERT_EQ(drawto.size(), 1u);
    EXPECT_EQ(drawto[0], std::make_pair(short(119), 6L));
    EXPECT_TRUE(enabled.at(214));
    EXPECT_TRUE(enabled.at(215));
    bdef.z_drawing_mask = 1;
    EXPECT_TRUE(Run(ShortToken(119, 6), kScriptPlay));
    EXPECT_EQ(bdef.z_drawing_mask, 6);
    EXPECT_EQ(draw_to_valueproc(), 1);
    // On a digital oil brush only the depth slider and the expression-depth controls apply.
    bdef.dab_type = 24;
    draw_to_changeproc(2);
    EXPECT_EQ(draw_to_valueproc(), 2);
    EXPECT_TRUE(enabled.at(214));
    EXPECT_TRUE(enabled.at(162));
    EXPECT_FALSE(enabled.at(215));
    EXPECT_FALSE(enabled.at(220));
    draw_to_changeproc(0);
    EXPECT_FALSE(enabled.at(214));

    const auto method = Recorded([] { depth_method_changeproc(2); });
    EXPECT_EQ(bdef.z_drawing_type, 3);
    ASSERT_EQ(method.size(), 1u);
    EXPECT_EQ(method[0], std::make_pair(short(120), 3L));

    // A played liquid-ink type is recorded once, by its setter.
    const auto ink = Recorded([this] { EXPECT_TRUE(Run(ToToken("liquid_ink_type 2"), kScriptPlay)); });
    EXPECT_EQ(bdef.liquid_ink_type, 3);
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_EQ(ink[0], std::make_pair(short(133), 2L));
    EXPECT_EQ(ToText(ShortToken(133, 2)), "liquid_ink_type 2\n");
}

TEST_F(BrushControlsTest, MediaValuesFollowTheVariantThatBecomesCurrent) {
    bdef.wetness = 38;
    bdef.tapering_resat = 0;
    bdef.resat_taper_dist = 3;
    bdef.dab_flags = 0;
    global_mouse_pressure = 0x1234;
    update_brush_globals();
    EXPECT_EQ(global_wetness, 2490368);
    EXPECT_EQ(global_resat_taper, 0xA0000);
    EXPECT_EQ(global_mouse_pressure, 0x1234);  // the mouse settings carry over
    bdef.tapering_resat = 1;
    bdef.resat_taper_dist = 1;
    update_brush_globals();
    EXPECT_EQ(global_resat_taper, 0);
    bdef.tapering_resat = 2;  // a byte no Boolean holds reads as off
    update_brush_globals();
    EXPECT_EQ(bdef.tapering_resat, 0);
    EXPECT_EQ(global_resat_taper, 0xA0000);
    bdef.tapering_resat = 1;
    bdef.resat_taper_dist = -1;  // no logarithm: the shortest dryout
    update_brush_globals();
    EXPECT_EQ(global_resat_taper, 0);

    bdef.dab_flags = 0x40;
    bdef.mouse_bearing = 0.5f;
    bdef.mouse_pressure = 0.25f;
    update_brush_globals();
    EXPECT_EQ(global_mouse_bearing, 205887);
    EXPECT_EQ(global_mouse_pressure, 0x4000);

    // Another fringe redraws; only a digital wet brush brings its own.
    global_wet_fringe = 0;
    bdef.wet_fringe = 0.5f;
    bdef.post_diffuse = 3;
    redraws = 0;
    update_brush_globals();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(global_wet_fringe, 0);
    bdef.pen_type = 35;
    update_brush_globals();
    EXPECT_EQ(global_wet_fringe, 0x8000);
    EXPECT_EQ(global_post_diffuse, 3 << 16);
}

// The wind handler in a mode, its angle (or nothing) the next element of the channel.
bool PlayAngle(short mode, std::optional<float> angle) {
    session_channel* w = token_start(0, 1);
    if (angle) {
        float v = *angle;
        token_put_inner(w, reinterpret_cast<const char*>(&v), 4, kElementFraction);
    }
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    session_channel* r = session_init(0, id, 1, nullptr);
    if (!r) return false;
    token_header h{kWindDirectionToken, 0, 12};
    const bool ok = proc_wind_direction_change(mode, r, &h, nullptr, false);
    session_term(r);
    session_free(r);
    return ok;
}

TEST_F(BrushControlsTest, TheWindDialSetsShowsAndRecordsTheDirection) {
    bdef.diffuse_direction = 1.0f;
    EXPECT_TRUE(wind_direction_track(30 << 16, 20 << 16, 40, 40));
    EXPECT_FLOAT_EQ(bdef.diffuse_direction, 0.0f);
    EXPECT_FALSE(wind_direction_track(31 << 16, 20 << 16, 40, 40));  // still straight right
    EXPECT_TRUE(wind_direction_track(20 << 16, 10 << 16, 40, 40));
    EXPECT_FLOAT_EQ(bdef.diffuse_direction, float(M_PI / 2));
    EXPECT_TRUE(wind_direction_track(20 << 16, 30 << 16, 40, 40));
    EXPECT_EQ(wind_direction_degrees(bdef.diffuse_direction), 270);
    // Within three pixels of the centre there is no direction.
    EXPECT_FALSE(wind_direction_track(22 << 16, 21 << 16, 40, 40));
    EXPECT_EQ(wind_direction_degrees(bdef.diffuse_direction), 270);
    EXPECT_EQ(wind_direction_degrees(6.28f), 359);
    EXPECT_EQ(wind_direction_degrees(-1.0f), 0);
    EXPECT_EQ(wind_direction_degrees(NAN), 0);
    EXPECT_EQ(wind_direction_degrees(1e30f), 359);

    // Script text is clamped to a turn; playing shows the dial and its readout.
    const std::vector<UInt8> t = ToToken("wind_direction 7.5");
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t[1], 320 & 255);
    EXPECT_TRUE(ToToken("wind_direction").empty());
    EXPECT_TRUE(ToToken("wind_direction 1 2").empty());
    const UInt32 bits = ReadBigEndian32(t.data() + 8);
    float angle = 0;
    std::memcpy(&angle, &bits, 4);
    EXPECT_FLOAT_EQ(angle, 6.2831855f);
    EXPECT_TRUE(PlayAngle(kScriptPlay, 6.2831855f));
    EXPECT_FLOAT_EQ(bdef.diffuse_direction, 6.2831855f);
    EXPECT_EQ(texts[347], "359");
    ASSERT_FALSE(voided.empty());
    EXPECT_EQ(voided.back().category, 346);
    char printed[64] = {};
    ochan = fmemopen(printed, sizeof printed, "w");
    EXPECT_TRUE(PlayAngle(kScriptTokenToText, 1.5f));
    std::fclose(ochan);
    ochan = nullptr;
    EXPECT_STREQ(printed, "wind_direction 1.5\n");
    EXPECT_FALSE(PlayAngle(kScriptPlay, std::nullopt));  // a token without its angle
    EXPECT_EQ(Recorded([] { rec_wind_direction_change(); }).size(), 1u);

    // The arrow points the wind's way; the dial's outline stays its mask's.
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    std::vector<UInt32> px(41 * 41, 0x00FFFFFF);
    px[0] = 0xFF000000;
    bdef.diffuse_direction = 0;
    wind_direction_draw(px.data(), 41, 41);
    EXPECT_EQ(px[20 * 41 + 36] & 0xFFFFFF, 0u);         // the arrow's head, right of the centre
    EXPECT_EQ(px[20 * 41 + 20] & 0xFFFFFF, 0u);         // the centre dot
    EXPECT_EQ(px[5 * 41 + 20] & 0xFFFFFF, 0x808080u);   // above the centre: no arrow
    EXPECT_EQ(px[0], 0xFF808080u);
}

// A variant of each kind, and what its controls show and whether they are enabled.
TEST_F(BrushControlsTest, EveryControlFollowsTheKindOfTheNewBrush) {
    struct Kind {
        const char* name;
        SInt32 dab_type, pen_type;
        SInt16 stroke_type;
        UInt16 z_mask;
        std::vector<std::pair<short, bool>> enabled;
    };
    const short kWet = short(-3), kBristle = short(-1);
    const Kind kinds[] = {
        {"plain", 0, 2, 0, 1, {{kWet, false}, {344, false}, {85, false}, {83, false}, {214, false}, {kBristle, false}, {49, false}, {156, true}, {44, true}}},
        {"watercolour", 19, 22, 0, 1, {{kWet, true}, {344, false}, {85, false}, {83, false}, {214, false}}},
        {"digital watercolour", 0, 35, 0, 1, {{kWet, false}, {344, true}, {345, true}, {49, true}}},
        {"airbrush", 10, 2, 0, 1, {{85, true}, {58, true}, {48, true}, {57, true}, {166, true}, {kWet, false}, {82, false}}},
        {"ink", 14, 2, 0, 1, {{83, true}, {89, true}, {52, true}, {178, true}, {85, false}, {kWet, false}}},
        {"impasto", 0, 2, 0, 3, {{214, true}, {215, true}, {162, true}, {219, true}, {83, false}}},
        {"bristle", 2, 2, 0, 1, {{kBristle, true}, {7, false}, {156, false}, {214, false}}},
        {"hose", 0, 2, 3, 1, {{236, true}, {160, false}, {44, false}, {325, false}, {82, false}, {111, false}}},
    };
    for (const Kind& k : kinds) {
        bdef = BrushDefinition();
        bdef.dab_type = k.dab_type;
        bdef.pen_type = k.pen_type;
        bdef.stroke_type = k.stroke_type;
        bdef.z_drawing_mask = k.z_mask;
        bdef.radius = 10;
        bdef.wetness = 38;
        bdef.volume = 0.5f;
        bdef.liquid_ink_type = 2;
        bdef.depth = 1.5f;
        enabled.clear();
        refreshed.clear();
        reset_interface();
        for (const auto& [category, on] : k.enabled) {
            ASSERT_TRUE(enabled.count(category)) << k.name << " " << category;
            EXPECT_EQ(enabled.at(category), on) << k.name << " " << category;
        }
        EXPECT_FALSE(enabled.at(19)) << k.name;  // the build button waits for a change
        EXPECT_EQ(Shown(refreshed, 155), k.dab_type) << k.name;
        EXPECT_EQ(Shown(refreshed, 89), 0x8000) << k.name;
        EXPECT_EQ(Shown(refreshed, 52), 1) << k.name;
        EXPECT_EQ(Shown(refreshed, 214), 0x18000) << k.name;
        // The watercolour values are shown only for a watercolour brush.
        EXPECT_EQ(Shown(refreshed, 90), k.dab_type == 19 ? 2490368 : -1) << k.name;
    }
    EXPECT_FALSE(stop_update);
}

// The colour squares show a new variant's colours with the active colour as the current one.
TEST_F(BrushControlsTest, TheColourSquaresKeepTheActiveColourCurrent) {
    static std::vector<bool> told;
    static bool primary = true;
    BrushControlHooks hooks = brush_control_hooks();
    hooks.color_squares_update = [](bool current, bool) { told.push_back(current); };
    hooks.primary_color_active = [] { return primary; };
    install_brush_control_hooks(&hooks);
    for (const bool active : {true, false}) {
        primary = active;
        told.clear();
        bdef = BrushDefinition();
        bdef.radius = 10;
        reset_interface();
        // Its first word on the squares (the variability type's own follows).
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), active) << (active ? "primary" : "secondary");
    }
}

TEST_F(BrushControlsTest, BrushQueriesForStrokesAndEffects) {
    bdef = BrushDefinition();
    bdef.radius = 10;
    bdef.thinness = 1;
    bdef.profile = 4;
    EXPECT_NEAR(get_brush_area(), 176.71, 0.01);
    // A rendered dab of pattern opacity paints by its method; others of its kind cover.
    bdef.dab_type = 13;
    bdef.brush_source = 5;
    bdef.pen_type = 3;
    EXPECT_TRUE(brush_is_subtractive());
    EXPECT_FALSE(bdef.uses_grain());
    setup_brush_buildup_cover_flags();
    EXPECT_FALSE(layer_needs_gel);
    EXPECT_TRUE(layer_needs_lerp);
    bdef.brush_source = 0;
    EXPECT_FALSE(brush_is_subtractive());
    setup_brush_buildup_cover_flags();
    EXPECT_TRUE(layer_needs_gel);
    EXPECT_FALSE(layer_needs_lerp);
    bdef.dab_type = 0;
    bdef.pen_type = 1;
    EXPECT_FALSE(brush_is_subtractive());
    setup_brush_buildup_cover_flags();
    EXPECT_FALSE(layer_needs_gel || layer_needs_lerp);
}

}  // namespace

TEST_F(BrushControlsTest, AngleMembersReadAndPrintWholeDegrees) {
    const struct {
        const char* line;
        SInt32 value;
        const char* printed;
    } cases[] = {
        {"base_angle_slider 90 degrees", 102944, "base_angle_slider 90 degrees\n"},
        // Degrees become radians truncated toward zero.
        {"angle_delta_slider 1 degrees", 1143, "angle_delta_slider 1 degrees\n"},
        // A value between whole degrees and percentages is read as it is and written whole.
        {"angle_delta_slider 1.0002 degrees", 1144, "angle_delta_slider 1 degrees\n"},
        {"angle_delta_slider 1.1 degrees", 1258, "angle_delta_slider 1 degrees\n"},
        {"thinness_slider 40.3 percent", 26411, "thinness_slider 40 percent\n"},
        {"contact_slider 180 degrees", 205888, "contact_slider 180 degrees\n"},
        {"n_multi_slider 12.5", 0xC8000, "n_multi_slider   12.50000\n"},
        {"advance_slider 0.5", 0x8000, "advance_slider    0.50000\n"},
        {"thinness_slider 40 percent", 26214, "thinness_slider 40 percent\n"},
    };
    for (const auto& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        ASSERT_EQ(t.size(), 12u) << c.line;
        EXPECT_EQ(LongOf(t), c.value) << c.line;
        EXPECT_EQ(ToText(t), c.printed) << c.line;
    }
    // A degree count needs its word.
    EXPECT_TRUE(ToToken("base_angle_slider 90").empty());

    // Played, the angle reaches the variant in radians and the bristle count rounds half up.
    EXPECT_TRUE(Run(ToToken("base_angle_slider 90 degrees"), kScriptPlay));
    EXPECT_NEAR(bdef.base_angle, M_PI / 2, 1e-4);
    EXPECT_TRUE(Run(ToToken("n_multi_slider 12.5"), kScriptPlay));
    EXPECT_EQ(bdef.njitter, 13);
    EXPECT_TRUE(Run(ToToken("n_multi_slider 45"), kScriptPlay));  // past the list's 30, stored all the same
    EXPECT_EQ(bdef.njitter, 45);
}

TEST_F(BrushControlsTest, SpacingAndBristleMembersFollowTheirRules) {
    // A minimum spacing played into a half-scale playback is applied and recorded halved.
    playback_state pbs;
    pbs.mapping_active = true;
    pbs.scale_x = 0x8000;
    const auto spacing = PlayWith(LongToken(10, 2 << 16), pbs);
    EXPECT_FLOAT_EQ(bdef.min_advance, 1.0f);
    ASSERT_EQ(spacing.size(), 1u);
    EXPECT_EQ(spacing[0], std::make_pair(short(10), long(1 << 16)));
    // The spacing itself does not scale.
    const auto advance = PlayWith(LongToken(9, 0x8000), pbs);
    EXPECT_FLOAT_EQ(bdef.advance, 0.5f);
    ASSERT_EQ(advance.size(), 1u);

    // Releasing the thickness slider runs its setter and then its release, and the setter
    // releases too: two records of the same value, each with its rebuild test.
    auto set = Operation<void (*)(long)>("set_thickness");
    auto respond = Operation<void (*)()>("thickness_respond_proc");
    ASSERT_TRUE(set && respond);
    builds = 0;
    const auto thickness = Recorded([&] {
        set(0x4000);
        respond();
    });
    EXPECT_FLOAT_EQ(bdef.factor, 0.25f);
    // The first rebuild records its build token; the second finds the dab already built.
    const std::vector<std::pair<short, long>> expected = {{59, 0x4000}, {33, 0}, {59, 0x4000}};
    EXPECT_EQ(thickness, expected);
    EXPECT_EQ(builds, 1);
    // Played back it records once, through the setter's release and its rebuild.
    const auto played = Recorded([] { EXPECT_TRUE(Run(LongToken(61, 3 << 16), kScriptPlay)); });
    EXPECT_FLOAT_EQ(bdef.speckle_scale, 3.0f);
    const std::vector<std::pair<short, long>> once = {{61, 3 << 16}, {33, 0}};
    EXPECT_EQ(played, once);

    // Dragging the angle shows it at once; the variant's angle changes the built dab.
    global_base_angle = 51472;
    Operation<void (*)()>("angle_changeproc")();
    EXPECT_NEAR(bdef.base_angle, M_PI / 4, 1e-4);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.back().category, 10);
    EXPECT_EQ(refreshed.back().value, 51472);
    EXPECT_TRUE(refreshed.back().now);
    ASSERT_FALSE(voided.empty());
    EXPECT_EQ(voided.back().category, 23);  // the dab preview follows
    EXPECT_TRUE(pdef_modified());

    // The check boxes: a behaviour bit and two Boolean fields.
    EXPECT_TRUE(Run(ShortToken(39, 1), kScriptPlay));
    EXPECT_NE(bdef.behavior_flags & 0x20, 0u);
    Operation<void (*)(short, bool)>("spread_bristles_changeproc")(0, true);
    EXPECT_TRUE(bdef.pressure_radius);
    EXPECT_TRUE(Run(ShortToken(109, 1), kScriptPlay));
    EXPECT_TRUE(bdef.continuous_time_deposition);
    Operation<void (*)(short, bool)>("random_grain_changeproc")(0, true);
    EXPECT_NE(bdef.behavior_flags & 0x4, 0u);
    // The palette reaches them by these names.
    std::vector<std::string> names;
    for (const BrushControlOperation& op : brush_control_operations()) names.push_back(op.name);
    for (const char* n : {"placement_stuffer", "min_spacing_respond_proc", "spacing_size_changeproc", "set_jitter",
                          "angle_range_respond_proc", "angle_delta_stuffer", "squeeze_changeproc", "set_njitter",
                          "hair_scale_respond_proc", "soften_edge_changeproc", "set_continuous_time_deposition",
                          "enable_disable_rank_direction_slider"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

TEST_F(BrushControlsTest, AnExpressionOfAngleEnablesItsDirection) {
    // Size: Angle (item 2) enables its direction at once, Pressure disables it.
    const auto size = Recorded([] { EXPECT_TRUE(choose_brush_control_popup(176, 2)); });
    EXPECT_EQ(bdef.radius_animator, 3);
    EXPECT_TRUE(enabled.at(40));
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0], std::make_pair(short(19), 3L));
    choose_brush_control_popup(176, 3);
    EXPECT_FALSE(enabled.at(40));
    // Opacity's pop-up is the one keyed concentration; its direction is the opacity direction.
    choose_brush_control_popup(172, 2);
    EXPECT_EQ(bdef.opacity_animator, 3);
    EXPECT_TRUE(enabled.at(37));
    choose_brush_control_popup(172, 3);
    EXPECT_EQ(bdef.opacity_animator, 4);
    EXPECT_FALSE(enabled.at(37));

    // Jitter on a rendered dab has no direction to follow.
    bdef.dab_type = 13;
    choose_brush_control_popup(170, 2);
    EXPECT_FALSE(enabled.at(36));
    bdef.dab_type = 1;
    choose_brush_control_popup(170, 2);
    EXPECT_TRUE(enabled.at(36));

    // The ranks share one direction, only on an image hose.
    bdef.stroke_type = 0;
    choose_brush_control_popup(238, 2);
    EXPECT_FALSE(enabled.at(38));
    bdef.stroke_type = 3;
    choose_brush_control_popup(236, 2);
    EXPECT_TRUE(enabled.at(38));
    choose_brush_control_popup(238, 0);
    EXPECT_TRUE(enabled.at(38));  // rank 1 still follows the angle
    choose_brush_control_popup(236, 0);
    EXPECT_FALSE(enabled.at(38));

    // Played back a pop-up stores its value but leaves the enabled states alone.
    enabled.clear();
    EXPECT_TRUE(Run(ShortToken(19, 3), kScriptPlay));
    EXPECT_EQ(enabled.count(40), 0u);
    EXPECT_FALSE(choose_brush_control_popup(999, 0));
}

TEST_F(BrushControlsTest, TheCombinedDirectionSetsAndRecordsAllThirteen) {
    const std::vector<UInt8> t = ToToken("direction_slider 25 percent");
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(ToText(t), "direction_slider 25 percent\n");
    const auto tokens = Recorded([&] { EXPECT_TRUE(Run(t, kScriptPlay)); });
    ASSERT_EQ(tokens.size(), 13u);
    for (short i = 0; i < 13; ++i) EXPECT_EQ(tokens[size_t(i)], std::make_pair(short(152 + i), 0x4000L)) << i;
    for (float f : {bdef.direction_angle, bdef.direction_bleed, bdef.direction_color, bdef.direction_depth,
                    bdef.direction_feature, bdef.direction_flow, bdef.direction_grain, bdef.direction_jitter,
                    bdef.direction_opacity, bdef.direction_rank, bdef.direction_resaturation, bdef.direction_size,
                    bdef.direction_volume})
        EXPECT_FLOAT_EQ(f, 0.25f);
}

TEST_F(BrushControlsTest, TheDeformableMediumMovesTheTipBetweenItsPopups) {
    bdef.dab_type = 5;  // a computed bristle dab that can be deformable
    bdef.oil_profile = 9;
    bdef.profile = 3;
    refreshed.clear();
    // Played back, the box runs its change procedure, which alone records.
    const auto on = Recorded([] { EXPECT_TRUE(Run(ShortToken(179, 1), kScriptPlay)); });
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0], std::make_pair(short(179), 1L));
    EXPECT_TRUE(bdef.is_deformable_brush());
    EXPECT_EQ(Shown(refreshed, 432), 1);
    EXPECT_EQ(Shown(refreshed, 87), 7);
    EXPECT_EQ(Shown(refreshed, 397), 1);
    EXPECT_TRUE(enabled.at(87));
    EXPECT_TRUE(enabled.at(397));
    Operation<void (*)(short, bool)>("deformable_brush_changeproc")(0, false);
    EXPECT_EQ(Shown(refreshed, 87), 7);
    EXPECT_EQ(Shown(refreshed, 397), 7);
    EXPECT_FALSE(enabled.at(87));
    EXPECT_FALSE(enabled.at(397));

    // A circular dab cannot be deformable: the flag changes nothing the pop-ups show.
    bdef.dab_type = 0;
    for (bool box : {true, false}) {
        Operation<void (*)(short, bool)>("deformable_brush_changeproc")(0, box);
        EXPECT_EQ(Shown(refreshed, 87), 2) << box;
        EXPECT_EQ(Shown(refreshed, 397), 7) << box;
        EXPECT_TRUE(enabled.at(87)) << box;
        EXPECT_FALSE(enabled.at(397)) << box;
    }
}
