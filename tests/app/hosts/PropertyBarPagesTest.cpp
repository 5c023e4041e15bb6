// The property bar's pages as shipped: a page holds each control bound to its command and update
// category, and the command, run as the palette runs it for that kind of control, reaches the
// setting the control shows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/hosts/CompositionGridsHost.h"
#include "app/hosts/SelectionHost.h"
#include "app/hosts/TextSettingsHost.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "document/undo/UndoServices.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/TextSettings.h"
#include "painting-aids/grids/CompositionGridControls.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerAttributes.h"
#include "tests/SourceTree.h"
#include "window/document/DocumentCreation.h"

namespace {

std::basic_string<unsigned char> Pascal(const std::string& s) {
    std::basic_string<unsigned char> p(1, static_cast<unsigned char>(s.size()));
    p.append(s.begin(), s.end());
    return p;
}

// The text of one page of the shipped property bar, empty when it is not there.
std::string Page(int number) {
    std::ifstream in(SourceTreePath("resources/program/palette-3-property-bar.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "state " + std::to_string(number) + " \"";
    const size_t start = text.find(head);
    if (start == std::string::npos) return "";
    const size_t end = text.find("\n    state ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A control as the dispatcher reads it: a slider's 16.16 value, a check box's state or the
// radio group's button less its base.
struct Value {
    enum Kind { kFixed, kBool, kShort } kind = kFixed;
    long fixed = 0;
    short value = 0;
    bool on = false;
};
struct Control : palette_obj, Value {
    explicit Control(const Value& v) : Value(v) {}
    bool HasFixed() const override { return kind == kFixed; }
    bool HasShort() const override { return kind == kShort; }
    bool HasBool() const override { return kind == kBool; }
    long GetFixed() const override { return fixed; }
    short GetShort() const override { return value; }
    bool GetBool() const override { return on; }
};

namespace cg = composition_grids;

class PropertyBarPages : public ::testing::Test {
protected:
    void SetUp() override {
        legacy_operations::clear();
        init_update_table();
        install_composition_grids_host();
        install_operation("SetWandSelectionMode", SetWandSelectionMode);
        install_text_settings_host();
        install_layer_attribute_operations();
        install_selection_slider_procedures();
        kept_selection = selection_services();
        SelectionServices shown = kept_selection;
        shown.update_fixed_dispatcher = [](short category, long value) {
            update_fixed_dispatcher(category, value, false);
        };
        install_selection_services(&shown);
        install_operation(
            "Set Path Feather", +[](long radius) {
                set_path_feather(radius);
                feather_sel_respond_proc();
            });
        kept_text = text_settings;
        kept_opacity = *floater_opacity.address();
        kept_auto_select = auto_select_layer_on();
        kept_feather = frisket_palette_feather;
        cg::active_golden_grid() = GoldenGridParam{};
        cg::active_layout_grid() = LayoutGridParam{};
        SetWandSelectionMode(2);
    }
    void TearDown() override {
        cg::active_golden_grid() = GoldenGridParam{};
        cg::active_layout_grid() = LayoutGridParam{};
        SetWandSelectionMode(2);
        text_settings = kept_text;
        install_text_controls(nullptr);
        *floater_opacity.address() = kept_opacity;
        auto_select_layer_changeproc(0, kept_auto_select);
        frisket_palette_feather = kept_feather;
        install_selection_services(&kept_selection);
        legacy_operations::clear();
    }
    text_settings_values kept_text;
    SInt32 kept_opacity = 0;
    bool kept_auto_select = false;
    Fixed kept_feather = 0;
    SelectionServices kept_selection;
};

TEST_F(PropertyBarPages, EachPagesControlsReachTheirSettings) {
    struct Case {
        int page;
        const char* kind;  // the object's kind in the page's data
        const char* command;
        const char* category;  // null: the control carries no update category of its own
        Value control;
        std::function<bool()> reached;
    };
    auto fixed = [](double v) {
        Value c;
        c.fixed = long(v * 65536);
        return c;
    };
    auto on = [] {
        Value c;
        c.kind = Value::kBool;
        c.on = true;
        return c;
    };
    auto mode = [](short v) {
        Value c;
        c.kind = Value::kShort;
        c.value = v;
        return c;
    };
    const Case cases[] = {
        // The wand's click modes, numbered as the selection tools': 1 adds, 0 takes away.
        {16, "radio_button", nullptr, "Wand Selection Mode", mode(1),
         [] { return GetWandSelectionMode() == 1; }},
        {16, "radio_button", nullptr, nullptr, mode(0), [] { return GetWandSelectionMode() == 0; }},
        {25, "check_box", "Enable Golden Section", "Enable Golden Section", on(),
         [] { return cg::active_golden_grid().shown == 1; }},
        {25, "slider", "Set Golden Size", "Golden Size", fixed(0.5),
         [] { return cg::active_golden_grid().size == 50.0; }},
        // π on the slider is half a turn.
        {25, "slider", "Set Golden Angle", "Golden Angle", fixed(205888.0 / 65536),
         [] { return std::abs(cg::active_golden_grid().angle - M_PI) < 1e-9; }},
        {25, "slider", "Set Golden Opacity", "Golden Opacity", fixed(0.25),
         [] { return cg::active_golden_grid().opacity == 25; }},
        {26, "check_box", "Enable Layout Grid", "Enable Layout Grid", on(),
         [] { return cg::active_layout_grid().shown == 1; }},
        {26, "slider", "Set Layout Grid Vertical", "Layout Grid Vertical", fixed(5),
         [] { return cg::active_layout_grid().vertical_divisions == 5; }},
        {26, "slider", "Set Layout Grid Horizontal", "Layout Grid Horizontal", fixed(7),
         [] { return cg::active_layout_grid().horizontal_divisions == 7; }},
        {26, "slider", "Set Layout Grid Opacity", "Layout Grid Opacity", fixed(0.5),
         [] { return cg::active_layout_grid().opacity == 50; }},
        {12, "check_box", "Toggle Text Directional Blur", "Text Directional Blur", on(),
         [] { return text_settings.directional_blur; }},
        {12, "slider", "Set Text Blur Direction", "Text Blur Direction", fixed(1.5),
         [] { return text_settings.blur_direction == 0x18000; }},
        {7, "slider", "Set Floater Opacity", "Floater Opacity", fixed(0.5),
         [] { return *floater_opacity.address() == 0x8000; }},
        {7, "check_box", "Toggle Auto Select Layer", "Auto Select Layer", on(),
         [] { return auto_select_layer_on(); }},
        // The width the selected shapes are stroked with.
        {14, "slider", "Set Shape Stroke Width", "Shape Stroke Width", fixed(3),
         [] { return last_update_value(NameToCategory("Shape Stroke Width")) == 3 << 16; }},
        // The selected and new paths' feather, held within its range.
        {18, "slider", "Set Path Feather", "Path Feather", fixed(6.5),
         [] { return frisket_palette_feather == 0x68000; }},
        // The selection's rectangle, which takes a document (the tool pages check).
        {6, "slider", "Set Selection Left", "Selection Left", {}, nullptr},
        {6, "slider", "Set Selection Top", "Selection Top", {}, nullptr},
        {6, "slider", "Set Selection Width", "Selection Width", {}, nullptr},
        {6, "slider", "Set Selection Height", "Selection Height", {}, nullptr},
        // Where the selected layers start, which takes a document (the tool pages check).
        {7, "slider", "Set Floater Left", "Floater Left", {}, nullptr},
        {7, "slider", "Set Floater Top", "Floater Top", {}, nullptr},
        // Shown only: how wide and high the selected layers are together.
        {7, "text", nullptr, "Floater Width", {}, nullptr},
        {7, "text", nullptr, "Floater Height", {}, nullptr},
        // Where the selected paths start, which takes a document (the tool pages check).
        {18, "slider", "Set Path Left", "Path Left", {}, nullptr},
        {18, "slider", "Set Path Top", "Path Top", {}, nullptr},
        // The selected layers' method and depth, which take a document.
        {7, "popup", "Set Floater Composite Method", "Floater Composite Method", {}, nullptr},
        {7, "popup", "Set Floater Composite Depth", "Floater Composite Depth", {}, nullptr},
        // The crop rectangle's place and size, which take a document (the tool pages check).
        {17, "slider", "Set Crop Rect Left", "Crop Rect Left", {}, nullptr},
        {17, "slider", "Set Crop Rect Top", "Crop Rect Top", {}, nullptr},
        {17, "slider", "Set Crop Rect Width", "Crop Rect Width", {}, nullptr},
        {17, "slider", "Set Crop Rect Height", "Crop Rect Height", {}, nullptr},
        // Shown only: the text's angle as it is turned on the document.
        {12, "text", nullptr, "Text Angle Indicator", {}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string page = Page(c.page);
        ASSERT_FALSE(page.empty()) << c.page;
        std::string bound = "object " + std::string(c.kind) + " [0-9]+ \\{[^}]*";
        if (c.command) bound += "command \"" + std::string(c.command) + "\"\\s+";
        if (c.category) bound += "update \"" + std::string(c.category) + "\"";
        EXPECT_TRUE(std::regex_search(page, std::regex(bound))) << c.page << ": " << bound;
        if (!c.reached) continue;
        std::string command = c.command ? c.command : "";
        if (!c.command) {
            // A radio group's command is the group's.
            std::smatch m;
            ASSERT_TRUE(
                std::regex_search(page, m, std::regex("group -1 \\{[^}]*command \"([^\"]+)\"")));
            command = m[1];
        }
        const auto name = Pascal(command);
        if (std::string(c.kind) == "slider") {
            // The drag shows the value through the slider's procedures; the release sets it.
            slider_stuffing_proc stuff = sldr_stuffingproc_dispatcher(name.c_str());
            slider_change_proc change = sldr_changeproc_dispatcher(name.c_str());
            ASSERT_TRUE(stuff && change) << command;
            slider s;
            stuff(&s);
            ASSERT_TRUE(s.value_ptr) << command;
            *s.value_ptr = Fixed(c.control.fixed);
            change();
            EXPECT_EQ(last_update_value(NameToCategory(c.category)), c.control.fixed) << command;
        }
        Control control(c.control);
        function_dispatcher(name.c_str(), &control, 0, 0);
        EXPECT_TRUE(c.reached()) << c.page << ": " << command;
    }
}

// Set up anew (every fixture here installs the hosts), the hosts that follow a change of the
// layers still call what came before them once: the text host came after itself before, and the
// text and selection hosts installed again in turn came after each other; the next change went
// round them without end.
TEST(TextSettingsHostAgain, HostsInstalledAgainFollowALayersChangeOnceEach) {
    const std::vector<void (*)()> installs[] = {
        {install_text_settings_host, install_text_settings_host},
        {install_text_settings_host, install_selection_host, install_text_settings_host,
         install_selection_host},
    };
    for (const auto& order : installs) {
        static int earlier_calls;
        earlier_calls = 0;
        UndoServices u = undo_services();
        const UndoServices saved = u;
        u.layers_changed = [] { ++earlier_calls; };
        install_undo_services(&u);
        for (void (*install)() : order) install();
        ASSERT_TRUE(undo_services().layers_changed);
        undo_services().layers_changed();
        EXPECT_EQ(earlier_calls, 1) << order.size() << " installs";
        install_undo_services(&saved);
    }
}

}  // namespace
