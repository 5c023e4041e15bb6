// The brush-control sections' sliders as shipped: a section holds each slider bound to its
// command and update category, and through the command's procedures a moved slider reaches
// the current brush's field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "tests/SourceTree.h"

namespace {

struct Pascal {
    explicit Pascal(const std::string& s) {
        text[0] = static_cast<unsigned char>(s.size());
        s.copy(reinterpret_cast<char*>(text + 1), s.size());
    }
    const unsigned char* operator*() const { return text; }
    unsigned char text[256] = {0};
};

// The text of one section of the shipped brush-control palette, empty when it is not there.
std::string Section(const std::string& name) {
    std::ifstream in(SourceTreePath("resources/program/palette-4-brush-controls.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "\"" + name + "\" {";
    const size_t start = text.find(head);
    if (start == std::string::npos) return "";
    const size_t end = text.find("\n    state ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class BrushSectionSliders : public ::testing::Test {
protected:
    void SetUp() override {
        legacy_operations::clear();
        hooks.point_slider = [](slider* s, Fixed* value) { s->value_ptr = value; };
        install_brush_control_hooks(&hooks);
        install_brush_controls();
        for (const BrushControlOperation& op : brush_control_operations())
            legacy_operations::install(op.name, op.type, op.function);
        kept = bdef;
    }
    void TearDown() override {
        bdef = kept;
        install_brush_control_hooks(nullptr);
        legacy_operations::clear();
    }
    BrushControlHooks hooks;
    BrushDefinition kept;
};

TEST_F(BrushSectionSliders, EachSectionsSlidersSetTheBrushsFields) {
    struct Case {
        const char* section;
        const char* command;
        const char* category;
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
    };
    for (const Case& c : cases) {
        const std::string section = Section(c.section);
        ASSERT_FALSE(section.empty()) << c.section;
        const std::regex bound("object slider [0-9]+ \\{[^}]*command \"" + std::string(c.command) +
                               "\"\\s+update \"" + c.category + "\"");
        EXPECT_TRUE(std::regex_search(section, bound)) << c.section << ": " << c.command;
        slider_stuffing_proc stuff = sldr_stuffingproc_dispatcher(*Pascal(c.command));
        slider_change_proc change = sldr_changeproc_dispatcher(*Pascal(c.command));
        ASSERT_TRUE(stuff && change) << c.command;
        slider s;
        stuff(&s);
        ASSERT_TRUE(s.value_ptr) << c.command;
        *s.value_ptr = c.value;
        change();
        EXPECT_TRUE(c.reached()) << c.command;
    }
}

}  // namespace
