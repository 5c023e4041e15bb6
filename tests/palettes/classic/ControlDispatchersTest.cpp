// The control dispatchers: every row's name gives its number, an installed procedure is found
// through its row, and what is not installed, not listed or of another form is null.
#include "palettes/classic/ControlDispatchers.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/panels/LayerTraversal.h"

namespace {

// Holds a length-prefixed copy of a name for the dispatchers. A temporary lasts until the end of
// the full expression, so *Pascal(\"...\") is good for the one call it is passed to. The name may
// have at most 255 characters, the limit of both the length byte and the buffer.
struct Pascal {
    explicit Pascal(const std::string& s) {
        text[0] = static_cast<unsigned char>(s.size());
        s.copy(reinterpret_cast<char*>(text + 1), s.size());
    }
    const unsigned char* operator*() const { return text; }
    unsigned char text[256] = {0};
};

int g_calls = 0;
void a_stuffer(slider*) { ++g_calls; }
void a_change() { ++g_calls; }
void a_double_click(short) { ++g_calls; }
void a_metrics(scroll_bar_object*, unsigned long*, unsigned long*, unsigned long*, unsigned long*) {}
void a_scroll_hit(scroll_bar_object*, EventRecord*) {}
void a_draw(quickdraw_rect_object*, Rect*) {}
void a_resize(short, short) {}
void a_masked(masked_24_bit_object*) {}
bool a_masked_hit(masked_24_bit_object*, EventRecord*) { return true; }
void a_compute(char**, Rect*, short, bool*) {}
void a_program_hit(rect_program_object*, EventRecord*) {}
void a_popup(popup_record*) {}

// Overrides some methods with empty ones and leaves the rest to the base, whose answers the last
// test checks.
class Helper : public CPalettedBuddy {
public:
    void OnHit(WindowRef, const Rect&, Point, long, unsigned short) override {}
    void OnDraw(WindowRef, const Rect&) override {}
    bool OnToolTip(const Rect&, Point, unsigned char*) override { return false; }
    void ResetData() override {}
};
Helper g_helper;
quickdraw_rect_object* g_made_for = nullptr;
// Notes the object it was called for, so a test can see that create_buddy passed it on.
CPalettedBuddy* make_helper(quickdraw_rect_object* o) {
    g_made_for = o;
    return &g_helper;
}

// The installed operations are shared by the whole process. Clearing them on both sides keeps a
// procedure from one test from being found in another.
class ControlDispatchers : public ::testing::Test {
protected:
    void SetUp() override { legacy_operations::clear(); }
    void TearDown() override { legacy_operations::clear(); }
};

TEST_F(ControlDispatchers, EveryRowsNameGivesItsNumber) {
    for (const ControlProcedureRow& row : control_procedure_rows()) {
        const std::string table = row.table;
        if (table == "REPORT") continue;  // by kind
        // A row's name is looked up in one of three tables: the double-click names, the commands
        // or the categories.
        const short n = table == "DOUBLE_CLICK" ? NameToRadioButtonDoubleClick(row.name)
                        : row.by_command       ? NameToCommand(row.name)
                                               : NameToCategory(row.name);
        EXPECT_EQ(n, row.number) << table << " \"" << row.name << "\"";
        if (table == "SLIDER") {
            // Slider rows must lie within 305 to 842, both included, and name both a stuffing and
            // a change procedure.
            EXPECT_GE(n, 305) << row.name;
            EXPECT_LE(n, 842) << row.name;
            EXPECT_FALSE(row.procedures[0].empty() || row.procedures[1].empty()) << row.name;
        }
    }
}

// A slider whose command the name tables do not have finds its procedures by its own row's name,
// so that it acts while dragged; a name without such a row still finds nothing.
TEST_F(ControlDispatchers, ASliderOfItsPalettesOwnCommandIsFoundByName) {
    // The row exists, but nothing is installed under its procedure's name yet, so the answer is
    // null.
    EXPECT_EQ(sldr_changeproc_dispatcher(*Pascal("Set Path Feather")), nullptr);
    install_operation("path_feather_stuffer", a_stuffer);
    install_operation("feather_sel_respond_proc", a_change);
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("Set Path Feather")), &a_stuffer);
    EXPECT_EQ(sldr_changeproc_dispatcher(*Pascal("Set Path Feather")), &a_change);
    // One letter short: the whole name has to match, not just its beginning.
    EXPECT_EQ(sldr_changeproc_dispatcher(*Pascal("Set Path Feathe")), nullptr);
    // A name of the table outside the slider numbers is not looked up by name.
    EXPECT_EQ(sldr_changeproc_dispatcher(*Pascal("Feather Select")), nullptr);
}

TEST_F(ControlDispatchers, AnInstalledProcedureIsFoundThroughItsRowAndNothingElseIs) {
    // Nothing installed: every dispatcher answers null.
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("Set Blue")), nullptr);
    EXPECT_EQ(sldr_reportproc_dispatcher(3), nullptr);

    // Installing uses the procedure's name, looking up uses the command's name; the row joins the
    // two.
    install_operation("b_stuffer", a_stuffer);
    install_operation("blue_changeproc", a_change);
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("Set Blue")), &a_stuffer);
    EXPECT_EQ(sldr_changeproc_dispatcher(*Pascal("Set Blue")), &a_change);
    // A name of the table outside the slider numbers, a name of no table, no name.
    install_operation("bkg_color_hit", a_stuffer);
    // Number 304 is one below the first slider number, so the procedure is not found although it
    // is installed and has the right form.
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("Set Background Color")), nullptr);  // 304
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("No Such Command")), nullptr);
    EXPECT_EQ(sldr_stuffingproc_dispatcher(nullptr), nullptr);
    // A procedure of another form under the row's name is not taken.
    install_operation("g_stuffer", a_change);
    // The row wants a procedure taking a slider and this one takes nothing. Returning it would
    // mean calling it through the wrong type, so the answer is null.
    EXPECT_EQ(sldr_stuffingproc_dispatcher(*Pascal("Set Green")), nullptr);

    install_legacy_slider_procedures();
    // Report procedures are found by kind instead of by name. Kinds 0 and 12 lie outside the list
    // and give null.
    EXPECT_EQ(sldr_reportproc_dispatcher(3), &f41_report_proc);
    EXPECT_EQ(sldr_reportproc_dispatcher(7), &trimmed_percent_report_proc);
    EXPECT_EQ(sldr_reportproc_dispatcher(11), &integer_pixels_report_proc);
    EXPECT_EQ(sldr_reportproc_dispatcher(0), nullptr);
    EXPECT_EQ(sldr_reportproc_dispatcher(12), nullptr);

    install_operation("stuff_zoom_menu", a_popup);
    // One installed procedure serves two dispatchers, as both have a row for this name.
    EXPECT_EQ(popup_stuffing_proc_dispatcher(*Pascal("Zoom Factor")), &a_popup);
    EXPECT_EQ(rect_pict_menu_stuffing_proc_dispatcher(*Pascal("Zoom Factor")), &a_popup);
    EXPECT_EQ(stuffing_proc_dispatcher(349), nullptr);

    install_operation("tool_double_click", a_double_click);
    rb_group tools;
    Pascal toolName("Tool");
    // Five bytes are the length byte and the four letters of \"Tool\"; the longer name below needs
    // eleven.
    std::copy(toolName.text, toolName.text + 5, tools.dblclick_name);
    EXPECT_EQ(rb_dblclick_proc_dispatcher(&tools), &a_double_click);
    rb_group mixer;
    Pascal mixerName("Mixer Tool");
    std::copy(mixerName.text, mixerName.text + 11, mixer.dblclick_name);
    EXPECT_EQ(rb_dblclick_proc_dispatcher(&mixer), nullptr);  // the mixer is not installed
    EXPECT_EQ(rb_dblclick_proc_dispatcher(nullptr), nullptr);

    install_operation("scr_scroll_palette", a_metrics);
    install_operation("score_card_scroll_hit", a_scroll_hit);
    EXPECT_EQ(sb_metrics_proc_dispatcher(*Pascal("Palette Scroll")), &a_metrics);
    EXPECT_EQ(sb_hit_proc_dispatcher(*Pascal("Palette Scroll")), &a_scroll_hit);

    // Replaces the procedure installed under this name earlier in the test with one of the form
    // this dispatcher expects.
    install_operation("bkg_color_hit", a_program_hit);
    install_operation("bkg_color_dblclick", a_change);
    install_operation("mask_color_hit", a_program_hit);
    install_operation("mask_color_dblclick", a_change);  // the row has no double click
    EXPECT_EQ(rect_prog_hit_proc_dispatcher(*Pascal("Set Background Color")), &a_program_hit);
    EXPECT_EQ(rect_prog_dblclick_proc_dispatcher(*Pascal("Set Background Color")), &a_change);
    EXPECT_EQ(rect_prog_dblclick_proc_dispatcher(*Pascal("Set Mask Color")), nullptr);

    install_operation("compute_hsv_square", a_compute);
    EXPECT_EQ(compute_proc_dispatcher(*Pascal("HSV Square")), &a_compute);
    // Two names lead to the same procedure.
    EXPECT_EQ(compute_proc_dispatcher(*Pascal("Current Color 2")), &a_compute);

    install_operation("draw_colorset_list", a_draw);
    install_operation("colorset_parent_resize", a_resize);
    EXPECT_EQ(draw_proc_dispatcher(*Pascal("Color Set List")), &a_draw);
    // No hit procedure is found for this name, though its draw and resize procedures are: each is
    // looked up on its own.
    EXPECT_EQ(qd_hit_proc_dispatcher(*Pascal("Color Set List")), nullptr);
    EXPECT_EQ(parent_resize_proc_dispatcher(*Pascal("Color Set List")), &a_resize);
    EXPECT_EQ(parent_resize_proc_dispatcher(*Pascal("Floater List")), nullptr);

    install_operation("triangle_calc", a_masked);
    install_operation("triangle_ind_proc", a_masked);
    install_operation("triangle_hit", a_masked_hit);
    EXPECT_EQ(m24_draw_proc_dispatcher(*Pascal("Color Triangle")), &a_masked);
    EXPECT_EQ(indicator_proc_dispatcher(*Pascal("Color Triangle")), &a_masked);
    EXPECT_EQ(m24_hit_proc_dispatcher(*Pascal("Color Triangle")), &a_masked_hit);
    // The answer comes from the name alone; no mixer procedure has been installed.
    EXPECT_TRUE(m24_handles_optionkey_dispatcher(*Pascal("Mixer Palette Click")));
    EXPECT_FALSE(m24_handles_optionkey_dispatcher(*Pascal("Color Triangle")));
    EXPECT_FALSE(m24_handles_optionkey_dispatcher(nullptr));

    // The procedure found is the one installed: calling it reaches it.
    g_calls = 0;
    // This row leads to a_change, which raises the counter from 0 to 1.
    sldr_changeproc_dispatcher(*Pascal("Set Blue"))();
    EXPECT_EQ(g_calls, 1);
}

TEST_F(ControlDispatchers, HelpersAreMadeByTheFactoryTheirCategoryNames) {
    const Rect r{10, 10, 110, 60};
    // Any distinct address will do, as the object is only passed on and compared. It must not be
    // read through, since a counter lies behind it.
    auto* object = reinterpret_cast<quickdraw_rect_object*>(&g_calls);
    // No owner installed its factory: no helper, but the list heights are kept.
    gnFloListHeight = 0;
    EXPECT_EQ(create_buddy(object, *Pascal("Floater List"), r), nullptr);
    // The height is bottom minus top, 110 - 10 = 100, and 40 - 0 = 40 for the mask list. Both are
    // stored even though no helper is made.
    EXPECT_EQ(gnFloListHeight, 100);
    EXPECT_EQ(create_buddy(object, *Pascal("Mask List"), Rect{0, 0, 40, 10}), nullptr);
    EXPECT_EQ(gnMasksListHeight, 40);

    install_operation("CColorSetBuddy", make_helper);
    // The category's row names the factory, and the helper it returns comes back unchanged.
    EXPECT_EQ(create_buddy(object, *Pascal("Color Set List"), r), &g_helper);
    EXPECT_EQ(g_made_for, object);
    EXPECT_EQ(create_buddy(object, *Pascal("Current Brush"), r), nullptr);  // no helper row
    EXPECT_EQ(create_buddy(object, nullptr, r), nullptr);

    // The base's own answers.
    Helper h;
    // Of the two types tried, the base accepts layer type 3 and turns down 2.
    EXPECT_TRUE(h.IsValidLayerType(3));
    EXPECT_FALSE(h.IsValidLayerType(2));
    EXPECT_FALSE(h.IsDirectDraw());
    EXPECT_TRUE(h.HasTransparency());
    // False means the key was not handled.
    EXPECT_FALSE(h.OnKeyDown('a', 0));
}

}  // namespace
