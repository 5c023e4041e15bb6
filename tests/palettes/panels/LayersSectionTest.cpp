#include "palettes/panels/LayersSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceTree.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MacWindows.h"

#include "../classic/PaletteObjectFixture.h"

namespace {

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The program's own palettes read as at start-up, the layer list's helper installed first.
class LayersSection : public ::testing::Test {
protected:
    void SetUp() override {
        // Pictures are stored big-endian and turned as they load, as the program's flipper does.
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), flip_stored_picture, nullptr);
        // The layer list's section toggle goes in only where no other answers it: an earlier
        // test's score-card palettes would take the Show Layers command.
        legacy_operations::clear();
        install_layer_list_operations();
        init_update_table();
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        set_application_resource_file(file);
        ASSERT_TRUE(restore_new_interface_data(file));
        sections = layers_section_palette();
        ASSERT_NE(sections, nullptr);
        for (queue* q = sections->states.next; q != &sections->states; q = q->next)
            if (state_of(q)->number == kLayersSection) layers = state_of(q);
        ASSERT_NE(layers, nullptr);
    }
    void TearDown() override {
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("L3PC"), nullptr, nullptr);
        dispose_classic_palettes();
        legacy_operations::clear();
        set_application_resource_file(-1);
        CloseAllResFiles();
    }
    template <typename T>
    std::vector<T*> objects() {
        std::vector<T*> out;
        for (TQueue* e = layers->objects.next; e != &layers->objects; e = e->next)
            if (auto* o = dynamic_cast<T*>(static_cast<palette_obj*>(e))) out.push_back(o);
        return out;
    }
    ResFileRefNum file = kResFileNotOpened;
    palette* sections = nullptr;
    palette_state* layers = nullptr;
};

TEST_F(LayersSection, HoldsTheLayerListItsScrollBarAndTheStackingAndDeleteButtons) {
    EXPECT_EQ(text(layers->name), "Layers");
    const auto lists = objects<quickdraw_rect_object>();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(dynamic_cast<CFloThumbList*>(lists[0]->buddy), nullptr);
    EXPECT_EQ(get_qdraw_rect_object(192), lists[0]);
    EXPECT_TRUE(lists[0]->HandlesOptionKey(nullptr));
    const auto bars = objects<scroll_bar_object>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NE(sb_metrics_proc_dispatcher(bars[0]->procedure_name), nullptr);
    EXPECT_NE(sb_hit_proc_dispatcher(bars[0]->procedure_name), nullptr);
    // The bar runs beside the list, as tall as it.
    EXPECT_EQ(bars[0]->rect.left, lists[0]->rect.right);
    EXPECT_EQ(bars[0]->rect.top, lists[0]->rect.top);
    EXPECT_EQ(bars[0]->rect.bottom, lists[0]->rect.bottom);
    // Each button runs a stacking or grouping command of the command table, through its picture.
    const std::vector<std::string> commands{"MenuLayers|Move_to_Top", "MenuLayers|Move_Up_One_Layer",
                                            "MenuLayers|Move_Down_One_Layer", "MenuLayers|Move_to_Bottom",
                                            "MenuLayers|Group", "MenuLayers|Ungroup", "MenuLayers|Collapse",
                                            "MenuLayers|Delete_Layer"};
    const auto buttons = objects<mini_btn_object>();
    ASSERT_EQ(buttons.size(), commands.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        const short number = NameToCommand(text(buttons[i]->command_name).c_str());
        EXPECT_EQ(get_guid(unsigned(number)), commands[i]) << text(buttons[i]->command_name);
        EXPECT_TRUE(load_palette_pic(sections, buttons[i]->picture)) << text(buttons[i]->name);
        EXPECT_GT(buttons[i]->rect.top, lists[0]->rect.bottom);
    }
}

TEST_F(LayersSection, TheAttributeControlsStandByTheirUpdateCategories) {
    // Each control is among those its update category reaches (the property bar's pages show
    // some of them too), so the program's values show on it.
    struct Control {
        palette_obj* (*of)(short category);
        short category;
        const char* name;
    } controls[] = {
        {get_slider_object, 188, "Feather"},      {get_popup_object, 193, "Masking"},
        {get_checkbox_object, 3, "Auto Select"}, {get_slider_object, 304, "Stroke"},
        {get_checkbox_object, 302, "Fill"},
    };
    for (const Control& c : controls) {
        palette_obj* o = c.of(c.category);
        ASSERT_NE(o, nullptr) << c.name;
        bool reached = false;
        for (short i = 0, n = update_slot_count(c.category); i < n; ++i)
            if (palette_obj* slot = update_slot(c.category, i))
                reached = reached || (slot->type == o->type && text(slot->name) == c.name);
        EXPECT_TRUE(reached) << c.name;
    }
    // The switches run their commands of the name tables.
    for (const char* name : {"Auto Select", "Fill"})
        for (check_box_object* b : objects<check_box_object>()) {
            if (text(b->name) == name) {
                EXPECT_GE(NameToCommand(text(b->command_name).c_str()), 0) << name;
            }
        }
}

TEST_F(LayersSection, ShowLayersTogglesTheSectionAndItsWindowMenuCheck) {
    if (!sections->window) GTEST_SKIP() << "palette windows are off";
    std::wstring label;
    EXPECT_FALSE(layers_section_visible());
    call_operation("ToggleScoreCard", short(kLayersSection));
    EXPECT_TRUE(layers_section_visible());
    EXPECT_EQ(sections->current_state_number, kLayersSection);
    Str255 title{};
    GetWTitle(sections->window, title);
    EXPECT_EQ(text(title), "Layers");
    EXPECT_TRUE(query_operation("reset_show_hide_score_card", false, short(150), &label));
    EXPECT_FALSE(query_operation("reset_show_hide_score_card", false, short(151), &label));
    // A section that is not built here leaves the layers alone.
    call_operation("ToggleScoreCard", short(32));
    EXPECT_TRUE(layers_section_visible());
    // The channels take the same window, titled for them, with their own check.
    call_operation("ToggleScoreCard", short(kChannelsSection));
    EXPECT_TRUE(channels_section_visible());
    EXPECT_FALSE(layers_section_visible());
    GetWTitle(sections->window, title);
    EXPECT_EQ(text(title), "Channels");
    EXPECT_TRUE(query_operation("reset_show_hide_score_card", false, short(151), &label));
    call_operation("ToggleScoreCard", short(kLayersSection));
    EXPECT_TRUE(layers_section_visible());
    call_operation("ToggleScoreCard", short(kLayersSection));
    EXPECT_FALSE(layers_section_visible());
    EXPECT_FALSE(IsWindowVisible(sections->window));
    EXPECT_FALSE(query_operation("reset_show_hide_score_card", false, short(150), &label));
}

}  // namespace
