// The weave editor's model: the texts' counts, the tie-up grid's cells and clicks, and the
// palette's sliders and fibre switch reaching the current weave through their named operations.
#include "materials/WeaveEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "materials/WeaveScripts.h"
#include "materials/Weaving.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "SourceTree.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

class WeaveEditor : public ::testing::Test {
protected:
    void SetUp() override {
        install_weave_controls();
        set_global_weaving(new_weaving());
        ASSERT_NE(global_weaving, nullptr);
    }
    void TearDown() override {
        set_global_weaving(nullptr);
        legacy_operations::clear();
    }
    static std::vector<UInt32> Picture(short w = 24, short h = 24) {
        std::vector<UInt32> px(size_t(w) * size_t(h));
        render_current_weave(px.data(), w, h);
        return px;
    }
};

TEST_F(WeaveEditor, EachTextShowsItsExpandedLengthOrABang) {
    struct Case {
        int text;
        const char* pattern;
        const char* shown;
    };
    const Case cases[] = {
        {0, "1-8 -> 400", "400"}, {0, "1-4", "4"},      {1, "8-1", "8"},       {1, "(1-4", "!"},
        {2, "K -> 400", "400"},   {2, "KWR", "3"},      {3, "W)", "!"},        {3, "", "!"},
    };
    for (const Case& c : cases) EXPECT_EQ(weave_text_count(*global_weaving, c.text, c.pattern), c.shown) << c.pattern;
    // An empty text is shown as the default, which itself expands.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(weave_text_count(*global_weaving, i, weave_editor_default_text(i)), "400");
}

TEST_F(WeaveEditor, APointOfTheGridNamesItsTreadleAndShaft) {
    const Rect item{28, 300, 136, 404};
    const tieup_grid g = tieup_grid_of(item, 8);
    EXPECT_EQ(g.x0, 308);
    EXPECT_EQ(g.y0, 38);
    EXPECT_EQ(g.cell, 12);
    struct Case {
        short h, v, treadles, shafts;
        bool inside;
        short t, s;
    };
    const Case cases[] = {
        {308, 38, 8, 8, true, 0, 0},          {308 + 2 * 12 + 5, 38 + 5 * 12 + 3, 8, 8, true, 2, 5},
        {308 + 8 * 12 - 1, 38 + 8 * 12 - 1, 8, 8, true, 7, 7},
        {307, 50, 8, 8, false, 0, 0},         {320, 37, 8, 8, false, 0, 0},
        {308 + 8 * 12, 50, 8, 8, false, 0, 0}, {320, 38 + 8 * 12, 8, 8, false, 0, 0},
        // Fewer shafts than treadles: the rows below the last shaft take no clicks.
        {320, 38 + 4 * 12, 8, 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        short t = -1, s = -1;
        EXPECT_EQ(tieup_cell_at(g, c.treadles, c.shafts, Point{c.v, c.h}, &t, &s), c.inside) << c.h << "," << c.v;
        if (c.inside) {
            EXPECT_EQ(t, c.t) << c.h << "," << c.v;
            EXPECT_EQ(s, c.s) << c.h << "," << c.v;
        }
    }
    // Four treadles share the same width: larger cells.
    EXPECT_EQ(tieup_grid_of(item, 4).cell, 24);
    const Rect cell = tieup_cell_rect(g, 2, 5);
    EXPECT_EQ(cell.left, 308 + 24 + 1);
    EXPECT_EQ(cell.right, 308 + 36);
    EXPECT_EQ(cell.top, 38 + 60 + 1);
    EXPECT_EQ(cell.bottom, 38 + 72);
}

TEST_F(WeaveEditor, AClickTogglesOnlyItsCellAndTheWeaveFollows) {
    weaving* w = global_weaving;
    UInt8 before[kWeaveTieUp][kWeaveTieUp];
    std::memcpy(before, w->tieup, sizeof before);
    const std::vector<UInt32> picture = Picture();
    w->modified = false;
    const UInt8 was = w->tieup[2][5];
    EXPECT_EQ(toggle_tieup(w, 2, 5), was ? 0 : 1);
    for (int t = 0; t < kWeaveTieUp; ++t)
        for (int s = 0; s < kWeaveTieUp; ++s)
            EXPECT_EQ(w->tieup[t][s], t == 2 && s == 5 ? UInt8(!was) : before[t][s]) << t << "," << s;
    EXPECT_TRUE(w->modified);
    EXPECT_NE(Picture(), picture);
    // A drag paints its first cell's value; setting a cell to what it is changes nothing.
    set_tieup(w, 2, 5, UInt8(!was));
    EXPECT_EQ(w->tieup[2][5], UInt8(!was));
    EXPECT_EQ(toggle_tieup(w, 2, 5), was);
    EXPECT_EQ(Picture(), picture);
    // Cells outside the grid are refused.
    EXPECT_EQ(toggle_tieup(w, -1, 0), 0);
    EXPECT_EQ(toggle_tieup(w, 0, kWeaveTieUp), 0);
}

TEST_F(WeaveEditor, SlidersBoundByNameReachTheFibres) {
    weaving* w = global_weaving;
    struct Case {
        const char* stuffer;
        const char* changeproc;
        SInt32 value;
        SInt16 thickness, gap;  // of the warp for the h sliders, of the weft for the v ones
        bool warp;
    };
    // Scale and thickness together: the thickness is the ratio of the scale, never under a pixel.
    const Case cases[] = {
        {"fiber_h_stuffer", "fiber_h_changeproc", 6 << 16, 4, 2, true},
        {"fiber_h_thick_stuffer", "fiber_h_thick_changeproc", 0x8000, 3, 3, true},
        {"fiber_h_thick_stuffer", "fiber_h_thick_changeproc", 0, 1, 5, true},
        {"fiber_h_thick_stuffer", "fiber_h_thick_changeproc", 0x10000, 6, 0, true},
        {"fiber_v_stuffer", "fiber_v_changeproc", 9 << 16, 6, 3, false},
        {"fiber_v_thick_stuffer", "fiber_v_thick_changeproc", 0x4000, 2, 7, false},
    };
    set_fiber_h_thickness(0xAAAB);
    set_fiber_v_thickness(0xAAAB);
    for (const Case& c : cases) {
        slider s;
        ASSERT_TRUE(call_operation(c.stuffer, &s)) << c.stuffer;
        ASSERT_NE(s.value_ptr, nullptr) << c.stuffer;
        *s.value_ptr = c.value;  // the slider's drag writes in place
        ASSERT_TRUE(call_operation(c.changeproc)) << c.changeproc;
        EXPECT_EQ(c.warp ? w->warp_thickness : w->weft_thickness, c.thickness) << c.stuffer << " " << c.value;
        EXPECT_EQ(c.warp ? w->warp_gap : w->weft_gap, c.gap) << c.stuffer << " " << c.value;
    }
    EXPECT_EQ(h_scale, 6);
    EXPECT_EQ(v_scale, 9);
    // The release: the setter, held to the range, then the respond procedure.
    ASSERT_TRUE(call_operation("set_fiber_h_scale", long(40) << 16));
    ASSERT_TRUE(call_operation("fiber_h_respond_proc"));
    EXPECT_EQ(global_fiber_h_scale, 20 << 16);
    EXPECT_EQ(w->warp_thickness + w->warp_gap, 20);
    // The fibre switch, and a weave made current brings its own values back to the sliders.
    ASSERT_TRUE(call_operation("fiber_type_changeproc", true));
    EXPECT_EQ(w->fibre_type, kWeaveShaded);
    set_global_weaving(new_weaving());
    EXPECT_EQ(global_fiber_h_scale, SInt32(global_weaving->warp_thickness + global_weaving->warp_gap) << 16);
    EXPECT_EQ(h_scale, global_weaving->warp_thickness + global_weaving->warp_gap);
}

// The palette's labels of the weave's name and repeat that carry no format of their own reach
// their text by the category's name: the weave's key, and the repeat in pixels (scale times the
// threading or treadling length) through the general strings' formats, 0 without a weave.
TEST_F(WeaveEditor, LabelsWithoutAFormatTakeTheWeavesNameAndRepeat) {
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    auto text = [](const char* category) {
        unsigned char name[64];
        name[0] = UInt8(std::strlen(category));
        std::memcpy(name + 1, category, name[0]);
        text_proc proc = text_proc_dispatcher(name);
        if (!proc) return std::string("no procedure");
        Str255 t;
        t[0] = 4;
        std::memcpy(t + 1, "kept", 4);
        proc(t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    const unsigned char key[] = "\x05Twill";
    std::memcpy(global_weaving_name, key, sizeof key);
    set_fiber_h_scale(5 << 16);
    set_fiber_v_scale(4 << 16);
    ASSERT_TRUE(call_operation("fiber_h_respond_proc"));
    ASSERT_TRUE(call_operation("fiber_v_respond_proc"));
    const long across = long(h_scale) * long(global_weaving->threading.size());
    const long down = long(v_scale) * long(global_weaving->treadling.size());
    ASSERT_GT(across, 0);
    ASSERT_GT(down, 0);
    EXPECT_EQ(text("Weave Name"), "Twill");
    EXPECT_EQ(text("Weave Columns"), "Width " + std::to_string(across));
    EXPECT_EQ(text("Weave Rows"), "Height " + std::to_string(down));
    set_global_weaving(nullptr);
    EXPECT_EQ(text("Weave Name"), "");
    EXPECT_EQ(text("Weave Columns"), "Width 0");
    EXPECT_EQ(text("Weave Rows"), "Height 0");
    CloseResFile(program);
}

}  // namespace
