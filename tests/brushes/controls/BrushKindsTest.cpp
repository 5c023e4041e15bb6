/*
 * Drives the brush controls through their setters, pop-up values and script tokens, and checks
 * where a change lands: the global bdef, the calls made to the control hooks, and the records
 * written to a recording session. The fixture installs stub hooks that find the running test
 * through one static pointer and store what they receive in its members. Setup installs hooks and
 * controls before it initialises the scripts, and teardown removes the hooks before it clears the
 * pointer. Because bdef and the method category are globals, tests reset the fields they depend on
 * before making a change.
 */
#include "brushes/controls/BrushKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

class BrushKindsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        forget_current_brush();
        self = this;
        bdef.radius = 10;
        bdef.min_radius_fraction = 0.2f;
        bdef.radius_log = 1.1f;
        bdef.pen_type = 2;
        // Starts the built copy equal to bdef, so a difference between the two can come only from
        // a later change.
        built = bdef;
        glbLumivar.built_bdef = &built;
        BrushInstallHooks install;
        // Stands in for a real build: it copies bdef into built and returns 0. The lambdas here
        // capture nothing, so they reach the fixture through self.
        install.build_brush = [](const std::vector<UInt8>&, bool) {
            self->built = bdef;
            return short(0);
        };
        install_brush_install_hooks(&install);
        BrushControlHooks hooks;
        hooks.enable_disable = [](bool on, short category, bool) { self->enabled[category] = on ? 1 : 0; };
        hooks.update_short = [](short c, short v, bool) { self->shown.push_back({c, v}); };
        hooks.update_bool = [](short c, bool v, bool) { self->checked[c] = v ? 1 : 0; };
        hooks.set_slider_title = [](short c, const unsigned char* t) {
            self->titles[c] = std::string(reinterpret_cast<const char*>(t + 1), t[0]);
        };
        // Writes a length-prefixed string naming its own source, so a title reveals which list and
        // item were asked for: list 400, item 129 gives the length byte 7 and then "400.129".
        hooks.index_string = [](short list, short item, unsigned char* out) {
            const std::string t = std::to_string(list) + "." + std::to_string(item);
            out[0] = UInt8(t.size());
            std::memcpy(out + 1, t.data(), t.size());
        };
        hooks.brushing_tool = [] { return self->brushing; };
        hooks.property_bar_follows = [] { ++self->bar_rebuilds; };
        hooks.caution_icon = [] { ++self->cautions; };
        install_brush_control_hooks(&hooks);
        clear_script_handlers();
        install_brush_controls();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        // A global switch that one of the tests turns off, so it is set again for each test.
        set_build_brush_enabled(true);
        methods_category = 1;
        methods_subcategory = 0;
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        // The hooks dereference self, so they are removed before it becomes null.
        install_brush_control_hooks(nullptr);
        install_brush_install_hooks(nullptr);
        // built is a member of this fixture, so the global must not keep pointing at it once the
        // test object is destroyed.
        glbLumivar.built_bdef = nullptr;
        forget_current_brush();
        self = nullptr;
        ScriptLibraryFile::TearDown();
    }
    // The short parameter changes recorded while f runs.
    template <class F>
    std::vector<std::pair<short, short>> Recorded(F f) {
        // The session must be open before f runs, and its bytes are copied out before it is freed.
        session_channel* c = Recording();
        f();
        std::vector<std::pair<short, short>> out;
        const std::vector<UInt8> b = written_bytes(c);
        // Walks fixed records of 10 bytes and ignores an incomplete tail. Only records with 6 in
        // byte 1 count; byte 3 is the parameter and bytes 8 and 9 are the value, high byte first,
        // so 0x00 0x0B reads as 11.
        for (size_t at = 0; at + 10 <= b.size(); at += 10)
            if (b[at + 1] == 6) out.push_back({short(b[at + 3]), SInt16(b[at + 8] << 8 | b[at + 9])});
        token_end(c);
        session_free(c);
        return out;
    }
    // Returns the position of the first record for the parameter, or r.size() if there is none. A
    // result below r.size() therefore means recorded, and equality means not recorded.
    static size_t IndexOf(const std::vector<std::pair<short, short>>& r, short parameter) {
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].first == parameter) return i;
        return r.size();
    }

    inline static BrushKindsTest* self = nullptr;
    BrushDefinition built;
    // Indexed directly by control number without a bounds check, so a number reported by a hook
    // must stay below 600.
    int enabled[600] = {};
    int checked[600] = {};
    std::map<short, std::string> titles;
    bool brushing = false;
    int bar_rebuilds = 0;
    int cautions = 0;
    std::vector<std::pair<short, short>> shown;
};

TEST_F(BrushKindsTest, KindChangesShowTheCautionIconAndTellThePluginBrushes) {
    // Static because the callback is a lambda without captures, which cannot use an automatic
    // local.
    static int told = 0;
    told = 0;
    install_plugin_method_setter(nullptr, [] { ++told; });
    struct Case {
        const char* what;
        void (*change)();
        int cautions, told;
    } cases[] = {
        {"dab type", [] { set_dab_type(6); }, 1, -1},
        {"stroke type", [] { set_stroke_type(1); }, 1, -1},
        {"brush source", [] { set_brush_source(1); }, 1, -1},
        {"bristle model", [] { set_bristle_model(1); }, 0, 1},
        {"multiple bristles", [] { set_multi(0); }, 0, 1},
        {"a variant's controls shown", [] { reset_interface(); }, 1, -1},
    };
    // The kinds and both counters are reset on every pass, so each row is a change from type 0 and
    // counts only its own calls.
    for (const Case& c : cases) {
        bdef.dab_type = 0;
        bdef.stroke_type = 0;
        cautions = 0;
        told = 0;
        c.change();
        EXPECT_EQ(cautions, c.cautions) << c.what;
        // -1: the method update tells them, as often as it runs.
        if (c.told >= 0) EXPECT_EQ(told, c.told) << c.what;
    }
    // The setter is global and would otherwise stay installed for later tests.
    install_plugin_method_setter(nullptr, nullptr);
}

// A source the new type cannot use is replaced, and the replacement depends on the type: type 11
// turns source 3 into 0, while type 12 turns 5 into 3. Type 13 keeps 5, and sources that fit are
// left alone.
TEST_F(BrushKindsTest, DabTypesKeepOnlyTheSourcesTheyCanPaint) {
    struct Case {
        short type, source, expected;
    } cases[] = {{11, 3, 0}, {11, 1, 1}, {12, 5, 3}, {12, 4, 4}, {13, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        bdef.dab_type = 0;
        bdef.brush_source = c.source;
        const auto r = Recorded([&] { set_dab_type(c.type); });
        EXPECT_EQ(bdef.brush_source, c.expected);
        EXPECT_EQ(bdef.dab_type, c.type);
        ASSERT_LT(IndexOf(r, 57), r.size());
        // A missing record gets the index r.size(), so this comparison also proves that 107 was
        // written at all.
        if (c.expected != c.source) {
            EXPECT_LT(IndexOf(r, 107), IndexOf(r, 57));  // the source first
        }
    }
}

TEST_F(BrushKindsTest, ADabTypeThatCannotBeBuiltIsTakenBackOnce) {
    bdef.dab_type = 0;
    set_build_brush_enabled(false);
    const auto r = Recorded([] { set_dab_type(6); });
    EXPECT_EQ(bdef.dab_type, 0);
    // The rejected type must leave no trace in the recording, or playback would repeat a change
    // that did not hold.
    EXPECT_EQ(IndexOf(r, 57), r.size());
    EXPECT_EQ(set_dab_type_counter, 0);
    // The controls were refreshed for the type that came back: not computed, so dryout is on.
    EXPECT_EQ(enabled[44], 1);
    EXPECT_EQ(enabled[15], 0);
}

TEST_F(BrushKindsTest, KindsEnableTheControlsTheTableNames) {
    bdef.dab_type = 0;
    set_dab_type(26);  // the oil tool
    EXPECT_EQ(enabled[66], 1);
    EXPECT_EQ(enabled[397], 1);
    EXPECT_EQ(enabled[15], 1);
    EXPECT_EQ(enabled[44], 0);
    set_dab_type(2);  // static bristle: its angle is not varied, no oil controls
    EXPECT_EQ(enabled[66], 0);
    EXPECT_EQ(enabled[10], 0);

    // Written directly rather than through the setter, so the stroke type checks start from a
    // plain dab type.
    bdef.dab_type = 0;
    set_stroke_type(3);  // image hose
    for (short c : {149, 150, 151, 160, 174}) EXPECT_EQ(enabled[c], 0) << c;
    for (short c : {236, 238, 240}) EXPECT_EQ(enabled[c], 1) << c;
    // Going back to type 0 must reverse both groups; one control from each is checked.
    set_stroke_type(0);
    for (short c : {149, 236}) EXPECT_EQ(enabled[c], c == 149 ? 1 : 0) << c;
}

// Values 0 to 3 equal the stroke type. From value 4 on, the type is the value plus 6, so 4 is type
// 10 and 19 is type 25.
TEST_F(BrushKindsTest, PluginStrokeTypesFollowTheBuiltInOnesInTheStrokeTypePopup) {
    struct Case {
        short type, value;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 4}, {11, 5}, {25, 19}};
    for (const Case& c : cases) {
        EXPECT_EQ(stroke_type_popup_value(c.type), c.value) << c.type;
        EXPECT_EQ(stroke_type_of_popup_value(c.value), c.type) << c.value;
    }
    // The pop-up's fifth item is the first plug-in stroke type; the variant, the record and the
    // pop-up's value each keep their own numbering.
    void (*pick)(short) = nullptr;
    // Finds the operation by name and signature. The type must match before the cast, since
    // calling a function through a different pointer type is undefined.
    for (const BrushControlOperation& op : brush_control_operations())
        if (op.name == "set_stroke_type" && op.type == std::type_index(typeid(void (*)(short))))
            pick = reinterpret_cast<void (*)(short)>(op.function);
    ASSERT_NE(pick, nullptr);
    shown.clear();
    const auto r = Recorded([pick] { pick(5); });
    EXPECT_EQ(bdef.stroke_type, 11);
    ASSERT_LT(IndexOf(r, 58), r.size());
    // The recording holds the stroke type, 11, while control 306 is sent the pop-up value, 5.
    EXPECT_EQ(r[IndexOf(r, 58)].second, 11);
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(short(306), short(5))),
              shown.end());
    // Emptied so that the pair left by the pick cannot satisfy the search after the refresh.
    shown.clear();
    refresh_brush_kind_controls();
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(short(306), short(5))),
              shown.end());
    pick(1);
    EXPECT_EQ(bdef.stroke_type, 1);
}

// The tip pop-up's value 2 stores profile 3 in both fields. The oil pop-up has its own numbering,
// where 2 stores 10, and it leaves the ordinary profile alone.
TEST_F(BrushKindsTest, TipPopupsStoreTheirProfiles) {
    external_set_profile(2);
    EXPECT_EQ(bdef.profile, 3);
    EXPECT_EQ(bdef.oil_profile, 3);
    external_set_oil_profile(2);
    EXPECT_EQ(bdef.oil_profile, 10);
    EXPECT_EQ(bdef.profile, 3);
}

TEST_F(BrushKindsTest, MethodsMapToTheirPopups) {
    struct Case {
        short method, category, subcategory;
    } cases[] = {{3, 0, 0}, {2, 1, 1}, {31, 1, 4}, {33, 1, 0}, {18, 5, 4}, {39, 8, 1}, {105, 9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_TRUE(type_to_method(c.method));
        EXPECT_EQ(methods_category, c.category);
        EXPECT_EQ(methods_subcategory, c.subcategory);
    }
    // Each number from 1 to 39 must have a place, so no method in that range lacks a pop-up entry.
    for (short m = 1; m <= 39; ++m) {
        short category = -1, sub = -1;
        EXPECT_TRUE(method_place(m, category, sub)) << m;
    }
    // The popups give the method back, a mask category through the cover table.
    methods_category = 2;
    methods_subcategory = 3;
    // Category 2 with subcategory 3 resolves to method 16, recorded once as parameter 3.
    const auto r = Recorded([] { methods_respond_proc(); });
    EXPECT_EQ(bdef.pen_type, 16);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], std::make_pair(short(3), short(16)));
}

TEST_F(BrushKindsTest, MethodAndKindTokensPlayBackThroughTheirHandlers) {
    EXPECT_EQ(ToText(ToToken("method 13")), "method 13\n");
    EXPECT_TRUE(Run(ToToken("method 13"), kScriptPlay));
    EXPECT_EQ(bdef.pen_type, 13);
    EXPECT_EQ(methods_category, 5);
    EXPECT_TRUE(Run(ToToken("dab_type 9"), kScriptPlay));
    EXPECT_EQ(bdef.dab_type, 9);
    // The property bar's items follow the played kind, as they follow the pop-up's pick.
    EXPECT_EQ(bar_rebuilds, 1);
    EXPECT_TRUE(Run(ToToken("brush_tip 4"), kScriptPlay));
    EXPECT_EQ(bdef.profile, 4);
    // Still 1: a tip change does not rebuild the bar. The method played first did not either,
    // since the count was only 1 after the dab type.
    EXPECT_EQ(bar_rebuilds, 1);
    EXPECT_TRUE(Run(ToToken("stroke_type 1"), kScriptPlay));
    EXPECT_EQ(bdef.stroke_type, 1);
    EXPECT_EQ(bar_rebuilds, 2);
}

TEST_F(BrushKindsTest, ColorVariabilityTypesRetitleOrGreyTheirSliders) {
    set_color_variability_type(2);
    for (short c : {149, 150, 151}) EXPECT_EQ(enabled[c], 0) << c;
    EXPECT_TRUE(titles.empty());
    set_color_variability_type(1);
    for (short c : {149, 150, 151}) EXPECT_EQ(enabled[c], 1) << c;
    EXPECT_EQ(titles[149], "400.129");
    EXPECT_EQ(titles[151], "400.131");
    // Cleared so that the last check sees only titles set by the next call.
    titles.clear();
    // Stroke type 3 keeps the slider grey and untitled even for a variability type other than 2.
    bdef.stroke_type = 3;
    set_color_variability_type(0);
    EXPECT_EQ(enabled[149], 0);
    EXPECT_TRUE(titles.empty());
    // The variability slider's release takes the value it was left at.
    global_h_jitter = 0x4000;
    // The global is 16.16 fixed point: 0x4000 / 0x10000 = 0.25.
    cvar_h_respond();
    EXPECT_FLOAT_EQ(bdef.h_jitter, 0.25f);
}

TEST_F(BrushKindsTest, CloningControlsRoundAndFollowTheTool) {
    // Also 16.16: 0xC8000 is exactly 12.5 and rounds up to 13, while one unit less rounds down to
    // 12.
    set_cja(0xC8000);
    EXPECT_EQ(bdef.clone_jitter_amount, 13);
    set_cja(0xC7FFF);
    EXPECT_EQ(bdef.clone_jitter_amount, 12);
    brushing = false;
    // A value the hook cannot store, so the 1 below proves that the call really updated the
    // control.
    enabled[136] = -1;
    set_clone_sample(1);
    EXPECT_EQ(enabled[136], 1);
    EXPECT_EQ(checked[391], 0);
    // With a brushing tool the outcome is the reverse: control 391 is checked and 136 is disabled.
    brushing = true;
    toggle_use_clone_color();  // off
    toggle_use_clone_color();  // on again, with the brush
    EXPECT_EQ(enabled[136], 0);
    EXPECT_EQ(checked[391], 1);
    random_clone_changeproc(0, true);
    EXPECT_NE(bdef.behavior_flags & 0x10, 0u);
    // Align to path: checked with a brushing tool; without a shape layer it cannot be.
    bAlignToPath = false;
    // The check mark follows the toggle itself, whereas the two queries below also depend on
    // whether alignment is possible, so they answer false while the item is checked.
    toggle_align_to_path();
    EXPECT_EQ(checked[396], 1);
    EXPECT_FALSE(can_align_to_path());
    EXPECT_FALSE(get_toggle_to_path());
}

}  // namespace
