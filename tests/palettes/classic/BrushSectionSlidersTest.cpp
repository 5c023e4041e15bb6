// The brush-control sections' sliders as shipped: a section holds each slider bound to its
// command and update category, and through the command's procedures a moved slider reaches
// the current brush's field.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "tests/palettes/classic/ShippedSections.h"

namespace {

using namespace shipped_sections;

// The command table, the hooks pointer and the brush bdef are shared by the whole test program, so
// SetUp takes them over and TearDown gives them back.
class BrushSectionSliders : public ::testing::Test {
protected:
    void SetUp() override {
        legacy_operations::clear();
        // Stores only the address the slider would edit. The test can then write through value_ptr
        // without a slider on a page.
        hooks.point_slider = [](slider* s, Fixed* value) { s->value_ptr = value; };
        install_brush_control_hooks(&hooks);
        install_brush_controls();
        for (const BrushControlOperation& op : brush_control_operations())
            legacy_operations::install(op.name, op.type, op.function);
        // The cases write straight into bdef, so the whole definition is copied here and put back
        // in TearDown.
        kept = bdef;
    }
    void TearDown() override {
        bdef = kept;
        // The hooks are a member of the fixture, so the pointer to them is withdrawn before the
        // fixture is destroyed.
        install_brush_control_hooks(nullptr);
        legacy_operations::clear();
    }
    BrushControlHooks hooks;
    BrushDefinition kept;
};

// A row passes when the section's text binds a slider to the command and category, and when the
// command's two procedures carry a value into bdef. The brush is not reset between rows, so each
// row checks a field of its own.
TEST_F(BrushSectionSliders, EachSectionsSlidersSetTheBrushsFields) {
    struct Case {
        const char* section;
        const char* command;
        const char* category;
        // 16.16 fixed point: 0x10000 is 1, so 0x8000 is 0.5, 0x18000 is 1.5 and 5 << 16 is 5. The
        // fractions used are sums of powers of two, so comparing floats with == is exact.
        Fixed value;
        std::function<bool()> reached;
    };
    const Case cases[] = {
        // Diffusion passes are whole: 2.5 on the slider is 3 passes.
        {"Digital Watercolor", "Set Wet Brush Diffusion", "Wet Brush Diffusion", 0x28000,
         [] { return bdef.post_diffuse == 3; }},
        {"Digital Watercolor", "Set Wet Brush Fringe", "Wet Brush Fringe", 0x8000,
         [] { return bdef.wet_fringe == 0.5f; }},
        {"Color Variability", "Set Color Variability Hue", "Color Variability Hue", 0x4000,
         [] { return bdef.h_jitter == 0.25f; }},
        {"Color Variability", "Set Color Variability Saturation", "Color Variability Saturation",
         0x2000, [] { return bdef.s_jitter == 0.125f; }},
        {"Color Variability", "Set Color Variability Value", "Color Variability Value", 0x1000,
         [] { return bdef.v_jitter == 0.0625f; }},
        {"Size", "Set Brush Size Plus Minus", "Brush Size Plus Minus", 0x8000,
         [] { return bdef.min_radius_fraction == 0.5f; }},
        {"Size", "Set Brush Size Step", "Brush Size Step", 0x18000,
         [] { return bdef.radius_log == 1.5f; }},
        {"Spacing", "Set Damping", "Damping", 0x4000, [] { return bdef.damping == 0.25f; }},
        // In-betweens are whole: 2.5 is 3.
        {"Spacing", "Set N Cubic Intermediates", "N Cubic Intermediates", 0x28000,
         [] { return bdef.ncubicintermediates == 3; }},
        {"Cloning", "Set Clone Location Randomness", "Clone Location Randomness", 5 << 16,
         [] { return bdef.clone_jitter_amount == 5; }},
        {"Cloning", "Set Clone Time Randomness", "Clone How Often Randomness", 3 << 16,
         [] { return bdef.clone_jitter_time_threshold == 3; }},
        {"Liquid Ink", "Set Brush Min Feature Size", "Min Feature Size", 0x4000,
         [] { return bdef.min_feature_size == 0.25f; }},
        {"General", "Set Boost", "Brush Boost", 250 << 16, [] { return bdef.boost == 250.0f; }},
    };
    for (const Case& c : cases) {
        const std::string section = ShippedSection(c.section);
        ASSERT_FALSE(section.empty()) << c.section;
        const std::regex bound(BoundObject("slider", c.command, c.category));
        EXPECT_TRUE(std::regex_search(section, bound)) << c.section << ": " << c.command;
        slider_stuffing_proc stuff = sldr_stuffingproc_dispatcher(*Pascal(c.command));
        slider_change_proc change = sldr_changeproc_dispatcher(*Pascal(c.command));
        // Both procedures are called below, so a missing one ends the test here instead of calling
        // through null.
        ASSERT_TRUE(stuff && change) << c.command;
        slider s;
        stuff(&s);
        ASSERT_TRUE(s.value_ptr) << c.command;
        *s.value_ptr = c.value;
        // The change procedure takes no argument. The new value must already stand where the
        // stuffing procedure pointed the slider.
        change();
        EXPECT_TRUE(c.reached()) << c.command;
    }
}

}  // namespace
