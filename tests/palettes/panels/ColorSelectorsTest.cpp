// The colour selectors apply the chosen swatch to their owners: the main colour, the text's
// (or, while the text settings edit the shadow, not the main colour), the selected and new
// shapes' fill and stroke, the grid's line colours, a composition grid's own colour; an entry
// outside the set is never applied; the palette rectangles' factories make the right class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/FillState.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/text/TextSettings.h"
#include "painting-aids/grids/GridDefinition.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/panels/ColorSelectors.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/ShapeAttributes.h"

namespace {

void make_set(const std::vector<UInt32>& colours) {
    ParsedColorSet set;
    for (UInt32 c : colours) {
        ParsedColorSet::Entry e;
        e.color = c;
        e.alt_color = 0xFFFFFFFF;
        e.name = "c" + std::to_string(c);
        set.entries.push_back(e);
    }
    ASSERT_TRUE(replace_color_set(set));
}

// Chooses the entry as a click on its cell would.
void choose(CBaseColorSelector& s, unsigned long index) {
    s.ResetData();
    ASSERT_TRUE(s.SelectByIndex(index));
    s.OnSelectionChanged();
}

struct Owner {
    const char* name;
    std::function<CBaseColorSelector*()> make;
    std::function<UInt32()> held;
};

TEST(ColorSelectors, EachAppliesTheChosenSwatchToItsOwner) {
    make_set({0x102030, 0xA0B0C0, 0x00FF00});
    init_shape_defaults();
    text_settings.settings_for = 0;
    static UInt32 composition = 0x111111;
    const std::vector<Owner> owners = {
        {"main", [] { return new CMainColorSelector; }, [] { return fore_rgb_color; }},
        {"text", [] { return new CTextColorSelector; }, [] { return fore_rgb_color; }},
        {"shape fill", [] { return new CShapeFillColorSelector; }, [] { return GetCurrentShapeFillColor(); }},
        {"shape stroke", [] { return new CShapeStrokeColorSelector; }, [] { return GetCurrentShapeStrokeColor(); }},
        {"default fill", [] { return new CShapeDefaultFillColorSelector; }, [] { return GetDefaultShapeFillColor(); }},
        {"default stroke", [] { return new CShapeDefaultStrokeColorSelector; }, [] { return GetDefaultShapeStrokeColor(); }},
        {"grid vertical", [] { return new CGridVerticalColorSelector; }, [] { return get_vertical_grid_color(); }},
        {"grid horizontal", [] { return new CGridHorizontalColorSelector; }, [] { return get_horizontal_grid_color(); }},
        {"composition grid", [] { return new CGridColorSelector(&composition, 447); }, [] { return composition; }},
    };
    for (const Owner& o : owners) {
        SCOPED_TRACE(o.name);
        std::unique_ptr<CBaseColorSelector> s(o.make());
        for (unsigned long index : {1ul, 2ul, 0ul}) {
            choose(*s, index);
            EXPECT_EQ(o.held(), color_set_color(SInt16(index)));
            // What the closed control shows is its owner's colour.
            s->RefreshColor();
            EXPECT_EQ(*s->GetColorRef(), color_set_color(SInt16(index)));
        }
    }
    clean_up_shape_defaults();
}

TEST(ColorSelectors, TheTextSelectorEditingTheShadowLeavesTheMainColour) {
    make_set({0x123456, 0x654321});
    fore_rgb_color = 0x0000FF;
    text_settings.settings_for = 1;
    CTextColorSelector s;
    choose(s, 1);
    EXPECT_EQ(fore_rgb_color, 0x0000FFu);
    EXPECT_EQ(s.color(), 0x654321u);
    // Without a text layer the shadow shows black, the text the main colour.
    s.RefreshColor();
    EXPECT_EQ(s.color(), 0u);
    text_settings.settings_for = 0;
    s.RefreshColor();
    EXPECT_EQ(s.color(), 0x0000FFu);
}

TEST(ColorSelectors, AnEntryOutsideTheSetIsNeverApplied) {
    make_set({0xABCDEF});
    CColorSelector s;
    s.SetColor(0x010101);
    s.ResetData();
    EXPECT_EQ(s.GetCellCount(), 1u);
    EXPECT_FALSE(s.SelectByIndex(1));
    // A set that shrank under a stale selection.
    ASSERT_TRUE(s.SelectByIndex(0));
    make_set({});
    s.OnSelectionChanged();
    EXPECT_EQ(s.color(), 0x010101u);
    s.ResetData();
    EXPECT_EQ(s.GetCellCount(), 0u);
}

TEST(ColorSelectors, AllShareOneSavedLayoutInTheGrid) {
    CColorSelector a;
    CMainColorSelector b;
    EXPECT_EQ(a.settings_id(), 11);
    EXPECT_EQ(b.settings_id(), 11);
    EXPECT_EQ(a.display_mode(), 2);
    EXPECT_EQ(a.cell_size().h, 17);
    EXPECT_EQ(a.cell_size().v, 17);
    // Eight rows of ten 17-pixel cells, from 4 pixels in.
    EXPECT_EQ(a.view_rect().bottom, 4 + 8 * 17);
    EXPECT_EQ(a.view_rect().right, 4 + 10 * 17);
}

TEST(ColorSelectors, ThePaletteRectanglesMakeTheirClasses) {
    install_color_selectors();
    make_set({0x808080, 0x404040});
    const Rect r{0, 0, 20, 34};
    auto made = [&](const char* category) {
        unsigned char name[64];
        name[0] = UInt8(std::string(category).size());
        std::copy(category, category + name[0], name + 1);
        return std::unique_ptr<CPalettedBuddy>(create_buddy(nullptr, name, r));
    };
    {
        auto b = made("Color Bucket Tool");
        auto* s = dynamic_cast<CColorSelector*>(b.get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(dynamic_cast<CMainColorSelector*>(b.get()), nullptr);
        // Filled at creation.
        EXPECT_EQ(s->GetCellCount(), 2u);
    }
    EXPECT_NE(dynamic_cast<CTextColorSelector*>(made("PB Text Color Selector").get()), nullptr);
    EXPECT_NE(dynamic_cast<CShapeFillColorSelector*>(made("PB Shape Fill Color").get()), nullptr);
    EXPECT_NE(dynamic_cast<CShapeStrokeColorSelector*>(made("PB Shape Stroke Color").get()), nullptr);
    EXPECT_NE(dynamic_cast<CShapeDefaultFillColorSelector*>(made("PB Default Shape Fill Color").get()), nullptr);
    EXPECT_NE(dynamic_cast<CShapeDefaultStrokeColorSelector*>(made("PB Default Shape Stroke Color").get()), nullptr);
    EXPECT_NE(dynamic_cast<CGridVerticalColorSelector*>(made("Grid Vertical Color").get()), nullptr);
    EXPECT_NE(dynamic_cast<CGridHorizontalColorSelector*>(made("Grid Horizontal Color").get()), nullptr);
    // The dispatcher's reset of the grid colours reaches the grid.
    EXPECT_TRUE(call_operation("set_vertical_grid_color", 0x8000FFul));
    EXPECT_EQ(get_vertical_grid_color(), 0x8000FFu);
}

// The paint bucket's fill source shows, and hands its presses to, the selector of what the
// bucket fills with: the gradient's or the weave's for those sources.
std::vector<std::string> gFillSourceCalls;

TEST(ColorSelectors, TheFillSourceShowsTheSelectorOfWhatTheBucketFillsWith) {
    install_color_selectors();
    install_operation("draw_grad_selector", +[](quickdraw_rect_object*, Rect*) { gFillSourceCalls.push_back("draw gradient"); });
    install_operation("grad_selector_hit", +[](quickdraw_rect_object*, EventRecord*) { gFillSourceCalls.push_back("hit gradient"); });
    install_operation("draw_weave_selector", +[](quickdraw_rect_object*, Rect*) { gFillSourceCalls.push_back("draw weave"); });
    install_operation("weave_selector_hit", +[](quickdraw_rect_object*, EventRecord*) { gFillSourceCalls.push_back("hit weave"); });
    palette owner;
    palette_state page;
    char window = 0;  // stands for the palette's window
    owner.window = reinterpret_cast<WindowRef>(&window);
    const Rect r{0, 0, 20, 34};
    const unsigned char name[] = "\x0d" "Fill Selector";
    quickdraw_rect_object object(1, 0, 0, &owner, &page, &r, name);
    EventRecord press{};
    const SInt16 saved = fill_with;
    struct Case {
        SInt16 source;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{1, {"draw gradient", "hit gradient"}}, Case{3, {"draw weave", "hit weave"}}}) {
        SCOPED_TRACE(c.source);
        gFillSourceCalls.clear();
        fill_with = c.source;
        Rect area = r;
        draw_fill_selector(&object, &area);
        fill_selector_hit(&object, &press);
        EXPECT_EQ(gFillSourceCalls, c.calls);
    }
    fill_with = saved;
    owner.window = nullptr;
}

}  // namespace
