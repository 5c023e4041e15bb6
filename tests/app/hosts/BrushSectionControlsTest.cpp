// The brush-control sections' switches, pop-ups and the text section's sliders as shipped: a
// section holds each control bound to its command and update category, and the control, given
// to the palette's dispatchers as the program installs them, reaches the setting it shows.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "app/hosts/NozzleHost.h"
#include "app/hosts/TextSettingsHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteObject.h"
#include "tests/palettes/classic/ShippedSections.h"

namespace {

using namespace shipped_sections;

// A control that holds a value of one kind, as the palette's check boxes and pop-ups do.
struct Control : palette_obj {
    enum Kind { kBool, kShort } kind = kBool;
    long value = 0;
    bool HasBool() const override { return kind == kBool; }
    bool HasShort() const override { return kind == kShort; }
    bool GetBool() const override { return value != 0; }
    // A check box answers -1, which no case expects, so a command that reads a short from a switch
    // doesn't get the switch's 1.
    short GetShort() const override { return kind == kShort ? short(value) : short(-1); }
};

// Installs the commands and hosts the dispatchers draw on, and puts the global brush, text and
// clone grid settings back afterwards, since the cases write to those globals directly.
class BrushSectionControls : public ::testing::Test {
protected:
    void SetUp() override {
        // Operations left by an earlier test go first, so that the commands found are those
        // installed below.
        legacy_operations::clear();
        // This stands in for the palette's own binding of a slider: it only records the address of
        // the value, through which the test later writes as a drag would.
        hooks.point_slider = [](slider* s, Fixed* value) { s->value_ptr = value; };
        install_brush_control_hooks(&hooks);
        install_brush_controls();
        // Each operation is registered under its command name, the same string the cases pass to
        // the dispatcher.
        for (const BrushControlOperation& op : brush_control_operations())
            legacy_operations::install(op.name, op.type, op.function);
        install_nozzle_host();
        install_text_settings_host();
        kept = bdef;
        kept_text = text_settings;
        kept_grid = structured_clone_grid;
    }
    void TearDown() override {
        bdef = kept;
        text_settings = kept_text;
        structured_clone_grid = kept_grid;
        // The hooks were installed by address and are a member of this fixture, so they are
        // withdrawn before the fixture is destroyed.
        install_brush_control_hooks(nullptr);
        legacy_operations::clear();
    }
    BrushControlHooks hooks;
    BrushDefinition kept;
    text_settings_values kept_text;
    UInt8 kept_grid = 0;
};

// The cases run in one test without a reset between them, so each setting keeps its new value
// until TearDown.
TEST_F(BrushSectionControls, EachSectionsSwitchesAndPopUpsReachTheirSettings) {
    struct Case {
        const char* section;
        const char* kind;  // "check_box", "popup" or "slider"
        const char* command;
        const char* category;
        long value;  // a switch's state, a pop-up's value or a slider's 16.16 value
        // Reads the global setting itself, so it must be called after the command has run.
        std::function<bool()> reached;
    };
    // The control's value and the stored one can differ: tip 3 is stored as 3 + 8 = 11, and
    // alignment 0 as 2. Sliders pass 16.16 numbers through unchanged: 0x18000 is 1.5, 0x2000 is
    // 0.125 and 36 << 16 is 36.
    const Case cases[] = {
        {"Color Variability", "popup", "Set Color Variability Type", "Color Variability Type", 2,
         [] { return bdef.color_variability_type == 2; }},
        {"Image Hose", "check_box", "Toggle Nozzle Use Brush Grid", "Nozzle Use Brush Grid", 1,
         [] { return structured_clone_grid == 1; }},
        {"Cloning", "check_box", "Toggle Random Clone Source", "Clone Source Random", 1,
         [] { return (bdef.behavior_flags & 0x10) != 0; }},
        // The studio oils tips are the variant's tips from 8 up.
        {"Studio Oils", "popup", "Set Studio Oils Brush Tip", "Studio Oils Brush Tip", 3,
         [] { return bdef.oil_profile == 11; }},
        {"Text", "popup", "Set Text Composite Method", "Text Composite Method", 3,
         [] { return text_settings.composite_method == 3; }},
        {"Text", "check_box", "Toggle Text Directional Blur", "Text Directional Blur", 1,
         [] { return text_settings.directional_blur; }},
        // The justification and shadow pop-ups list their items the other way round.
        {"Text", "popup", "Set Text Align", "Text Align", 0,
         [] { return text_settings.align == 2; }},
        {"Text", "popup", "Set Text Curve Style", "Text Curve Style", 2,
         [] { return text_settings.curve_style == 2; }},
        {"Text", "popup", "Set Text Shadow State", "Text Shadow State", 1,
         [] { return text_settings.shadow_state == 1; }},
        {"Text", "popup", "Set Text Settings For", "Text Settings For", 0,
         [] { return text_settings.settings_for == 1; }},
        {"Text", "slider", "Set Text Point Size", "Text Point Size", 36 << 16,
         [] { return text_settings.point_size == 36 << 16; }},
        {"Text", "slider", "Set Text Tracking", "Text Tracking", 0x2000,
         [] { return text_settings.tracking == 0x2000; }},
        {"Text", "slider", "Set Text Leading", "Text Leading", 0x18000,
         [] { return text_settings.leading == 0x18000; }},
        {"Text", "slider", "Set Text Opacity", "Text Opacity", 0x8000,
         [] { return text_settings.opacity == 0x8000; }},
        {"Text", "slider", "Set Text Blur", "Text Blur", 0x30000,
         [] { return text_settings.blur == 0x30000; }},
        {"Text", "slider", "Set Text Blur Direction", "Text Blur Direction", 102944,
         [] { return text_settings.blur_direction == 102944; }},
        {"Text", "slider", "Set Text Curve Centering", "Text Curve Centering", 0x4000,
         [] { return text_settings.curve_centering == 0x4000; }},
    };
    for (const Case& c : cases) {
        const std::string section = ShippedSection(c.section);
        ASSERT_FALSE(section.empty()) << c.section;
        // The section's text is searched for one object with this kind, command and category
        // together; a mismatch is reported, and the command is still tried.
        EXPECT_TRUE(
            std::regex_search(section, std::regex(BoundObject(c.kind, c.command, c.category))))
            << c.section << ": " << c.command;
        if (std::string(c.kind) == "slider") {
            // A slider takes two procedures, both looked up by its command: one ties it to its
            // value, the other is run once the value has changed.
            slider_stuffing_proc stuff = sldr_stuffingproc_dispatcher(*Pascal(c.command));
            slider_change_proc change = sldr_changeproc_dispatcher(*Pascal(c.command));
            ASSERT_TRUE(stuff && change) << c.command;
            // The fresh slider gets its value_ptr from the stuffing procedure by way of the
            // point_slider hook, so a null pointer afterwards means that the command bound
            // nothing.
            slider s;
            stuff(&s);
            ASSERT_TRUE(s.value_ptr) << c.command;
            *s.value_ptr = Fixed(c.value);
            // Runs after the write, so that it finds the new value in place.
            change();
        } else {
            Control control;
            // The kind decides whether HasShort or HasBool answers true, and so which type of
            // value the control offers to the command.
            control.kind = std::string(c.kind) == "popup" ? Control::kShort : Control::kBool;
            control.value = c.value;
            function_dispatcher(*Pascal(c.command), &control, 0, 0);
        }
        EXPECT_TRUE(c.reached()) << c.section << ": " << c.command;
    }
}

}  // namespace
