// The colour set's edits and the palette's geometry: storing and renaming swatches, the layout
// steps and their limits, names and grid kept aside while hidden, sorting by each order, the
// lock refusing edits, and which entry a point of the palette's list names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetPalette.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"

namespace {

ParsedColorSet::Entry entry(UInt32 colour, const std::string& name = "") {
    ParsedColorSet::Entry e;
    e.color = colour;
    e.alt_color = 0xFFFFFFFF;
    e.name = name;
    return e;
}

void make_set(const std::vector<ParsedColorSet::Entry>& entries, ColorSetLayout layout = {}) {
    ParsedColorSet set;
    set.layout = layout;
    set.entries = entries;
    ASSERT_TRUE(replace_color_set(set));
}

std::vector<UInt32> colours() {
    std::vector<UInt32> out;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) out.push_back(color_set_color(i));
    return out;
}

TEST(ColorSetEditing, StoringAndRenamingKeepToTheSet) {
    make_set({entry(0x112233, "One"), entry(0x445566, "Two")});
    const float variability[3] = {0.5f, 0.25f, 0};
    EXPECT_TRUE(store_color_in_color_set(1, 0xFFABCDEF, variability));
    EXPECT_EQ(color_set_color(1), 0xABCDEFu);
    EXPECT_EQ(color_set_entry(1).hue_var, 32768);
    EXPECT_EQ(color_set_entry(1).sat_var, 16384);
    EXPECT_EQ(color_set_name(1), "Two");  // the name stays
    EXPECT_TRUE(color_set_changed());
    // An index outside the set changes nothing.
    EXPECT_FALSE(store_color_in_color_set(300, 0x000000, variability));
    EXPECT_FALSE(store_color_in_color_set(-1, 0x000000, variability));
    EXPECT_EQ(colours(), (std::vector<UInt32>{0x112233, 0xABCDEF}));
    EXPECT_TRUE(rename_color_set_entry(0, "Moss"));
    EXPECT_EQ(color_set_name(0), "Moss");
    EXPECT_EQ(color_set_name(1), "Two");
    EXPECT_TRUE(rename_color_set_entry(1, std::string(80, 'x')));
    EXPECT_EQ(color_set_name(1).size(), kMaxColorSetName);
    EXPECT_FALSE(rename_color_set_entry(2, "Nowhere"));
}

TEST(ColorSetEditing, TheLockRefusesEditsButNotTheSwatchSize) {
    make_set({entry(0x010203, "A")}, ColorSetLayout{1, 1, 24, 24, 0, 1});
    set_color_set_locked(true);
    EXPECT_FALSE(rename_color_set_entry(0, "B"));
    EXPECT_FALSE(step_color_set_layout(0, 2));
    EXPECT_FALSE(set_cs_text(true));
    EXPECT_FALSE(set_cs_spacing(false));
    EXPECT_FALSE(sort_colors(1));
    EXPECT_FALSE(add_color_to_color_set_index(0, true));
    EXPECT_EQ(color_set_name(0), "A");
    EXPECT_EQ(color_set_layout().rows, 1);
    EXPECT_EQ(color_set_layout().spacing, 1);
    colorset_set_swatch_size(8, 16);
    EXPECT_EQ(color_set_layout().width, 8);
    EXPECT_EQ(color_set_layout().height, 16);
    set_color_set_locked(false);
    EXPECT_TRUE(rename_color_set_entry(0, "B"));
}

TEST(ColorSetEditing, DeletesOnlyTheSelectedSwatch) {
    make_set({entry(0x111111, "a"), entry(0x222222, "b"), entry(0x333333, "c")});
    color_set_selected_entry() = -1;
    EXPECT_FALSE(delete_color_from_color_set());
    color_set_selected_entry() = 3;  // outside the set
    EXPECT_FALSE(delete_color_from_color_set());
    color_set_selected_entry() = 1;
    set_color_set_locked(true);
    EXPECT_FALSE(delete_color_from_color_set());
    set_color_set_locked(false);
    EXPECT_EQ(colors_in_current_set(), 3);
    EXPECT_TRUE(delete_color_from_color_set());
    EXPECT_EQ(colours(), (std::vector<UInt32>{0x111111, 0x333333}));
    EXPECT_EQ(color_set_name(1), "c");
    EXPECT_EQ(color_set_selected_entry(), -1);
    EXPECT_TRUE(color_set_changed());
}

TEST(ColorSetEditing, LayoutStepsKeepTheirLimits) {
    struct Case {
        int field, step;
        SInt16 before, after;
        bool changed;
    } cases[] = {
        {0, 2, 600, 1024, true},  {0, 3, 1024, 1024, false}, {0, 0, 1, 1, false}, {0, 1, 5, 4, true},
        {1, 2, 511, 1022, true},  {1, 0, 9, 4, true},        {2, 2, 128, 256, true}, {2, 3, 256, 256, false},
        {3, 2, 100, 200, true},   {3, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        ColorSetLayout l{1, 1, 24, 24, 0, 1};
        SInt16* field = c.field == 0 ? &l.rows : c.field == 1 ? &l.cols : c.field == 2 ? &l.height : &l.width;
        *field = c.before;
        make_set({entry(0x000000)}, l);
        EXPECT_EQ(step_color_set_layout(c.field, c.step), c.changed) << c.field << " " << c.step << " " << c.before;
        const ColorSetLayout& now = color_set_layout();
        const SInt16 got = c.field == 0 ? now.rows : c.field == 1 ? now.cols : c.field == 2 ? now.height : now.width;
        EXPECT_EQ(got, c.after) << c.field << " " << c.step << " " << c.before;
        EXPECT_EQ(color_set_changed(), c.changed);
    }
}

TEST(ColorSetEditing, HiddenNamesAndGridComeBackAsTheyWere) {
    make_set({entry(0x000000)}, ColorSetLayout{1, 1, 24, 24, 18, 2});
    EXPECT_TRUE(set_cs_text(false));
    EXPECT_EQ(color_set_layout().textheight, 0);
    EXPECT_FALSE(colorset_name_shown());
    EXPECT_TRUE(set_cs_text(true));
    EXPECT_EQ(color_set_layout().textheight, 18);
    EXPECT_TRUE(set_cs_spacing(false));
    EXPECT_EQ(color_set_layout().spacing, 0);
    EXPECT_TRUE(set_cs_spacing(true));
    EXPECT_EQ(color_set_layout().spacing, 2);
}

TEST(ColorSetEditing, SortsByEachOrder) {
    const UInt32 red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, grey = 0x808080;
    make_set({entry(red, "r"), entry(green, "g"), entry(blue, "b"), entry(grey, "k")});
    // Luminance first: blue 2805, red 7650, grey 12800, green 15045.
    EXPECT_TRUE(sort_colors(2));
    EXPECT_EQ(colours(), (std::vector<UInt32>{blue, red, grey, green}));
    EXPECT_EQ(color_set_name(0), "b");  // names travel with their records
    EXPECT_EQ(color_set_sort_type(), 2);
    // Saturation first: grey has none.
    EXPECT_TRUE(sort_colors(3));
    EXPECT_EQ(colours().front(), grey);
    // Back in the order the set was read in.
    EXPECT_TRUE(sort_colors(0));
    EXPECT_EQ(colours(), (std::vector<UInt32>{red, green, blue, grey}));
    EXPECT_EQ(color_set_name(3), "k");
}

// The saturation and lightness of the colour's HLS word order the set: a dark dull red has less
// saturation there than a pale pink, though its brightness-based saturation is higher.
TEST(ColorSetEditing, SortingBySaturationReadsTheHlsWord) {
    const UInt32 dull = 0x804040, pink = 0xFFC0C0;
    make_set({entry(pink, "pink"), entry(dull, "dull")});
    EXPECT_TRUE(sort_colors(3));
    EXPECT_EQ(colours(), (std::vector<UInt32>{dull, pink}));
}

// An added swatch takes the brush state's primary colour and the brush's colour variability, and
// is selected and scrolled into the palette's sight.
TEST(ColorSetEditing, AddingKeepsTheBrushsVariabilityAndShowsTheNewSwatch) {
    const float saved[3] = {bdef.h_jitter, bdef.s_jitter, bdef.v_jitter};
    bdef.h_jitter = 0.5f, bdef.s_jitter = 0.25f, bdef.v_jitter = 0.1f;
    static UInt32 word = 0xFF0A0B0C;
    color_road_hooks().brush_word = [](int w) { return w == 0 ? &word : nullptr; };
    std::vector<ParsedColorSet::Entry> many;
    for (UInt32 c = 1; c <= 40; ++c) many.push_back(entry(c));
    make_set(many, ColorSetLayout{40, 1, 20, 20, 0, 1});
    color_set_list_area() = ColorSetListArea{20, 100};  // one swatch a row, five rows in sight
    color_set_row_scroll() = 0;
    color_set_selected_entry() = -1;
    EXPECT_TRUE(add_current_color_to_color_set());
    ASSERT_EQ(colors_in_current_set(), 41);
    EXPECT_EQ(color_set_color(40), 0x0A0B0Cu) << "the brush's word, as printable colours leave it";
    EXPECT_EQ(color_set_entry(40).hue_var, 32768);
    EXPECT_EQ(color_set_entry(40).sat_var, 16384);
    EXPECT_EQ(color_set_entry(40).val_var, 6554);
    EXPECT_EQ(color_set_selected_entry(), 40);
    EXPECT_EQ(color_set_row_scroll(), 36);
    // Storing into a swatch takes the same colour.
    EXPECT_TRUE(add_color_to_color_set_index(0, true));
    EXPECT_EQ(color_set_color(0), 0x0A0B0Cu);
    reset_color_road_hooks();
    bdef.h_jitter = saved[0], bdef.s_jitter = saved[1], bdef.v_jitter = saved[2];
    color_set_list_area() = ColorSetListArea{};
    color_set_selected_entry() = -1;
    color_set_row_scroll() = 0;
}

// The menu's check marks of Show Names and Show Grid read the set's switches by these names.
TEST(ColorSetEditing, TheMenuReadsTheNamesAndGridSwitches) {
    install_color_set_editing();
    make_set({entry(0x010203)}, ColorSetLayout{1, 1, 24, 24, 0, 1});
    const struct {
        const char* flag;
        bool (*set)(bool);
    } cases[] = {{"colorset_name_shown", set_cs_text}, {"colorset_grid_shown", set_cs_spacing}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.set(true));
        EXPECT_TRUE(query_operation(c.flag, false)) << c.flag;
        ASSERT_TRUE(c.set(false));
        EXPECT_FALSE(query_operation(c.flag, true)) << c.flag;
    }
}

// The palette's list is redrawn when its palette changes size.
TEST(ColorSetPalette, AResizedPaletteRedrawsTheSwatches) {
    struct Probe : palette_obj {
        int updates = 0;
        void Update(bool) override { ++updates; }
    } probe;
    init_update_table();
    insert_into_update_array(kColorSetListCategory, &probe);
    CColorSetBuddy list;
    list.OnParentResize(20, 0);
    EXPECT_EQ(probe.updates, 1);
    init_update_table();
}

TEST(ColorSetPalette, PointsNameTheirSwatches) {
    EXPECT_EQ(color_set_per_row(180, 24, false), 7);
    EXPECT_EQ(color_set_per_row(180, 24, true), 1);
    EXPECT_EQ(color_set_per_row(180, 0, false), 1);
    EXPECT_EQ(color_set_per_row(10, 24, false), 1);
    make_set({entry(1), entry(2), entry(3), entry(4), entry(5), entry(6), entry(7), entry(8), entry(9), entry(10)});
    color_set_row_scroll() = 0;
    struct Case {
        short x, y;
        long want;
    } cases[] = {
        {0, 0, 0}, {23, 23, 0}, {24, 0, 1}, {0, 24, 3}, {71, 24, 5}, {50, 50, 8},
        {72, 0, 10},  // right of the last whole column: no entry
        {0, 96, 10},  // below the set
        {-1, 0, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(color_set_swatch_index(c.x, c.y, 3, 24, 24, 10), c.want) << c.x << "," << c.y;
    color_set_row_scroll() = 2;
    EXPECT_EQ(color_set_swatch_index(0, 0, 3, 24, 24, 10), 6);
    color_set_row_scroll() = 0;
}

}  // namespace
