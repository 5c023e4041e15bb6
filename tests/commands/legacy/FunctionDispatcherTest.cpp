/*
 * Sends command names through function_dispatcher and checks what comes out at the other end. The
 * fixture installs small operations and command hooks under the names the dispatcher looks up, and
 * they write one line per call into g_log. Tests then compare the log, the need_DrawMenuBar flag,
 * which shows whether a menu update was asked for, and the global grid definition. The log,
 * operations, hooks and menu ids are process-wide, so SetUp and TearDown reset them around each
 * fixture test.
 */
#include "commands/legacy/FunctionDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "commands/menus/MenuState.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/PaletteObject.h"

namespace {

std::vector<std::string> g_log;

void log(const std::string& s) { g_log.push_back(s); }
// The value is fixed point with 16 fraction bits, so the shift keeps the whole part: 16.0 arrives
// as 1048576 and is logged as 16.
void fixed_flag(long v, bool flag) { log("radius " + std::to_string(v >> 16) + (flag ? " sub" : "")); }
void plain_size() { log("size_respond_proc"); }
void plain_marquee() { log("marquee"); }
void short_align(short v) { log("align " + std::to_string(v)); }
// The parameter types of these functions matter as much as the names they are installed under,
// since an operation is found by its exact type. Changing unsigned long to long here would make
// the font case log nothing.
void font_index(unsigned long v) { log("font " + std::to_string(v)); }
void tool(short v) { log("tool " + std::to_string(v)); }
void shape_fill(short object, bool v) { log("shape fill " + std::to_string(object) + (v ? " on" : " off")); }
void fiber(bool v) { log(v ? "fiber on" : "fiber off"); }
// Adds a half before cutting to int, because a float such as 0.7 times 100 can come out just under
// 70.
void opacity(float v) { log("opacity " + std::to_string(int(v * 100 + 0.5f))); }
bool can_trace() { return true; }
void clone_row(const CMDParams& p) { log("clone " + std::to_string(p.menu) + "/" + std::to_string(p.item) + (p.flag ? " flag" : "")); }
void quick_clone(const CMDParams& p) { log("quick clone " + std::to_string(p.key_event.modifiers)); }

// A palette control whose value kinds can be switched on one by one. The dispatcher sees a value
// only if the matching Has method says so, which lets a test offer a control that carries nothing.
struct Control : palette_obj {
    Control() = default;
    Control(bool hasFixed, bool hasShort, long fixedValue, short shortValue)
        : has_fixed(hasFixed), has_short(hasShort), fixed(fixedValue), value(shortValue) {}
    bool has_fixed = false, has_short = false, has_bool = false;
    long fixed = 0;
    short value = 0;
    bool flag = false;
    bool HasFixed() const override { return has_fixed; }
    bool HasShort() const override { return has_short; }
    bool HasBool() const override { return has_bool; }
    long GetFixed() const override { return fixed; }
    // Gives -1 when there is no short value, whatever the field holds, so a test can tell an
    // absent value from a real 0.
    short GetShort() const override { return has_short ? value : short(-1); }
    bool GetBool() const override { return flag; }
};

struct RecordingCommand : Vexlo::Lumivar::Commands::CCommand {
    void Execute() override { log("execute"); }
};

// Turns a plain number into fixed point: 7.0 becomes 458752, which an operation shifts back to 7.
Control Fixed(double v) { return Control(true, false, long(v * 65536), 0); }
Control Short(short v) { return Control(false, true, 0, v); }

// Builds a Pascal string, a length byte followed by the characters: "Clone" becomes 5 and then its
// five letters. The length has one byte, so a name may have at most 255 characters.
std::basic_string<unsigned char> P(const std::string& s) {
    std::basic_string<unsigned char> p(1, static_cast<unsigned char>(s.size()));
    p.append(s.begin(), s.end());
    return p;
}

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        need_DrawMenuBar = false;
        install_operation("set_max_radius_log", fixed_flag);
        install_operation("size_respond_proc", plain_size);
        install_operation("toggle_display_item_marquee", plain_marquee);
        install_operation("set_text_align", short_align);
        install_operation("set_font_index", font_index);
        install_operation("set_tool", tool);
        install_operation("shape_fill_changeproc", shape_fill);
        install_operation("fiber_type_changeproc", fiber);
        install_operation("set_tracing_paper_opacity", opacity);
        install_operation("can_use_tracing_paper", can_trace);
        const CommandHook hooks[] = {{"CMDClone", clone_row, nullptr}, {"CMDQuickClone", quick_clone, nullptr}};
        // The count has to match the array above; a hook added there is not installed until this
        // number grows too.
        install_command_hooks(hooks, 2);
        // The grid test relies on these defaults: show_horizontal starts at 1, so its first toggle
        // must give 0.
        global_grid_definition = perspective_grid_definition{};
    }
    void TearDown() override {
        legacy_operations::clear();
        remove_command_hooks();
        // Left at a real menu id, this would make later tests' picks from that menu run as plug-in
        // layer picks instead of by name.
        MenuIDPFloaters = 0;
    }
    void Run(const std::string& name, palette_obj* object = nullptr, long menu_and_item = 0, short modifiers = 0) {
        // The string is kept in a local so that its bytes stay valid for the whole call.
        const auto p = P(name);
        function_dispatcher(p.c_str(), object, menu_and_item, modifiers);
    }
};

TEST(DispatcherShape, EveryHandledNumberIsCounted) {
    int handled = 0;
    for (short n = 0; n < 900; ++n) handled += dispatcher_handles(n);
    // Pins how many numbers below 900 have an action, 402 in all, so an action added or dropped by
    // accident shows up here. A deliberate change must adjust the sum.
    EXPECT_EQ(handled, 386 + 16);
    EXPECT_TRUE(dispatcher_handles(540));  // also a row of the command table, never reached
    EXPECT_FALSE(dispatcher_handles(11));
    EXPECT_FALSE(dispatcher_handles(98));
}

TEST_F(Dispatcher, TheThreeWaysOfAName) {
    function_dispatcher(nullptr, nullptr, 0, 0);
    EXPECT_FALSE(need_DrawMenuBar);
    // A command-table name is run by name, without a menu update.
    Run("MenuUnknown|UnderpaintingQuickClone", nullptr, 0, 0x0200);
    EXPECT_EQ(g_log, std::vector<std::string>{"quick clone 512"});
    EXPECT_FALSE(need_DrawMenuBar);
    Run("Set Brush");  // -1, and no command of that name either
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_FALSE(need_DrawMenuBar);
    // A legacy name of a command-table row runs the row, with the menu position, and updates.
    Run("Clone", nullptr, (7L << 16) | 3);
    EXPECT_EQ(g_log.back(), "clone 7/3 flag");
    EXPECT_TRUE(need_DrawMenuBar);
    // A number no row carries only updates the menus; so does a deliberate no-action.
    need_DrawMenuBar = false;
    Run("Adjust Grain Origin");
    EXPECT_TRUE(need_DrawMenuBar);
    need_DrawMenuBar = false;
    Run("Interface Prefs");
    EXPECT_TRUE(need_DrawMenuBar);
    EXPECT_EQ(g_log.size(), 2u);
    // An observer is told every name before the dispatcher acts, with the control and the pick.
    static std::vector<std::string> told;
    told.clear();
    set_function_dispatcher_observer(+[](const unsigned char* name, palette_obj* o, long pick) {
        told.push_back(std::string(reinterpret_cast<const char*>(name + 1), name[0]) + (o ? " control " : " ") +
                       std::to_string(pick));
    });
    Control control = Short(2);
    Run("Set Text Align", &control);
    Run("Clone", nullptr, (7L << 16) | 3);
    // TearDown doesn't remove the observer, so the test must. The name run after this is missing
    // from told, which shows that a null observer ends the reports.
    set_function_dispatcher_observer(nullptr);
    Run("Set Brush");
    EXPECT_EQ(told, (std::vector<std::string>{"Set Text Align control 0", "Clone " + std::to_string((7L << 16) | 3)}));
}

TEST_F(Dispatcher, FamiliesPassTheControlsValue) {
    Control size = Fixed(16.0);
    // The expected log is two pairs, the radius followed by size_respond_proc. The modifier 0x0800
    // sets the flag, logged as " sub", in the second pair. A control without a value and no
    // control at all add nothing.
    Run("Set Brush Size", &size, 0, 0);
    Run("Set Brush Size", &size, 0, 0x0800);
    Control empty;
    Run("Set Brush Size", &empty);
    Run("Set Brush Size");
    EXPECT_EQ(g_log, (std::vector<std::string>{"radius 16", "size_respond_proc", "radius 16 sub",
                                               "size_respond_proc"}));
    g_log.clear();
    Run("Toggle Display Floater Marquee");  // 540 is a row too, but the action wins
    Control fill;
    fill.has_bool = true;
    fill.flag = true;
    Run("Toggle Shape Fill", &fill);
    // Fill and stroke share command number 585, so the stroke name also arrives as object 0.
    Run("Toggle Shape Stroke", &fill);
    EXPECT_EQ(g_log, (std::vector<std::string>{"marquee", "shape fill 0 on", "shape fill 0 on"}));
}

TEST_F(Dispatcher, AFeaturesOwnSliderRunsItsOperationWithTheValue) {
    // Here the operation is installed under the command's own name, spaces included, and takes the
    // fixed-point value as a long.
    install_operation("Set Path Feather", +[](long v) { log("feather " + std::to_string(v >> 16)); });
    Control feather = Fixed(7.0);
    Run("Set Path Feather", &feather);
    EXPECT_EQ(g_log, std::vector<std::string>{"feather 7"});
    EXPECT_TRUE(need_DrawMenuBar);
    // Without a value, or with no operation of the name, nothing runs.
    Control none;
    Run("Set Path Feather", &none);
    Run("Set Path Smoothing", &feather);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(Dispatcher, SingleActions) {
    struct Case {
        const char* name;
        short value;
        bool has_value;
        std::vector<std::string> expect;
    };
    // Some values are converted on the way. Alignments 0 and 2 change places, the font index goes
    // up by one, and opacity is 100 less ten per step, held between 0 and 100: 3 gives 70, 12
    // gives 0 and -5 gives 100. A value past the last tool runs nothing, hence the empty lists.
    const Case cases[] = {
        {"Set Text Align", 0, true, {"align 2"}},
        {"Set Text Align", 2, true, {"align 0"}},
        {"Set Text Font", 0, true, {"font 1"}},
        {"Set Selection Tool", 0, true, {"tool 7"}},
        {"Set Selection Tool", 4, true, {}},
        {"Set Shape Edit Tool", 4, true, {"tool 16"}},
        {"Set Shape Edit Tool", 5, true, {}},
        {"Set Shape Edit Tool", 0, false, {}},  // no value reads as -1
        {"Set Shape Design Tool", 2, true, {"tool 14"}},
        {"Toggle Weaving Fiber Type", 0, false, {"fiber on"}},
        {"Toggle Weaving Fiber Type", 0, true, {"fiber off"}},
        {"CS Tracing Paper Opacity", 3, true, {"opacity 70"}},
        {"CS Tracing Paper Opacity", 12, true, {"opacity 0"}},
        {"CS Tracing Paper Opacity", -5, true, {"opacity 100"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // A default Control has no value of any kind, so the number in such a row is never read
        // and only appears in the failure message.
        Control control = c.has_value ? Short(c.value) : Control();
        Run(c.name, &control);
        EXPECT_EQ(g_log, c.expect) << c.name << " " << c.value;
    }
}

TEST_F(Dispatcher, GridsCommandsAndPluginLayers) {
    Run("Toggle Show Horizontal Grid");
    EXPECT_EQ(global_grid_definition.show_horizontal, 0);
    Run("Toggle Show Horizontal Grid");
    EXPECT_EQ(global_grid_definition.show_horizontal, 1);
    Run("Toggle Show Vertical Grid");
    // The vertical grid is now off and the spacing odd, so the reset has something to put back:
    // shown again, and 100.
    global_grid_definition.spacing = 7;
    // The reset redraws the page's colour boxes, which show the grid colours.
    install_operation(
        "update_void_dispatcher",
        +[](short category, bool) { log("redraw " + std::to_string(category)); });
    g_log.clear();
    Run("Reset Perspective Grid");
    // The order counts, vertical before horizontal. The numbers are looked up by name, so a
    // renumbered category table doesn't break this check.
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "redraw " + std::to_string(NameToCategory("Grid Vertical Color")),
                         "redraw " + std::to_string(NameToCategory("Grid Horizontal Color"))}));
    g_log.clear();
    EXPECT_EQ(global_grid_definition.show_vertical, 1);
    EXPECT_EQ(global_grid_definition.show_horizontal, 1);
    EXPECT_EQ(global_grid_definition.spacing, 100);
    Run("Reset Grid Position");
    EXPECT_EQ(global_grid_definition.reset_position, 1);

    Control button;
    button.command = new RecordingCommand;  // the button's own
    Run("Use Command", &button);
    // Without a control there is no command to run, so the log holds a single line for the two
    // runs.
    Run("Use Command");
    EXPECT_EQ(g_log, std::vector<std::string>{"execute"});

    // A pick from the plug-in layers menu is action 172 whatever its name; without a document
    // it selects no tool.
    MenuIDPFloaters = 140;
    // Menu 140 matches MenuIDPFloaters, and that is decided before the name: the Clone hook would
    // have added a second line to the log.
    Run("Clone", nullptr, (140L << 16) | 2);
    EXPECT_EQ(g_log.size(), 1u);
}

}  // namespace
