/*
 * Runs menu and toolbox commands by name and checks which operations they reach, in what order and
 * with which arguments. SetUp installs small fakes under the operations' names; a fake appends a
 * line to g_log, and most tests compare the whole log, so a missing, extra or reordered call fails
 * them. Other checks look at the state left behind: the current tool and document, the view scale,
 * the last effects. Operations, tool selector and document lists are shared by the whole process,
 * so TearDown undoes the setup, and tests clear global pointers to their local objects before they
 * return.
 */
#include "commands/handlers/CommandHandlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "color/management/CMDocument.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/handlers/LastEffect.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "tests/SourceTree.h"
#include "tests/support/commands/CommandsTesting.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;

// Emptied by SetUp, and by tests in mid-run to look at one step alone. It is a global because the
// fakes are captureless lambdas, which can reach no local state.
std::vector<std::string> g_log;
void log(const std::string& s) { g_log.push_back(s); }
// Numbers go into the log as bare digits, and a bool converts to 1 or 0 on the way: three true
// flags read "111", and item 4 followed by a true flag reads "41".
std::string S(long v) { return std::to_string(v); }
std::vector<canvas*> g_docs;

// Tools that paint with the brush, as the brush and eraser tools are.
struct BrushingTool : CTool {
    bool IsBrushingTool() override { return true; }
};
CTool* make_brushing_tool() { return new BrushingTool; }

// With the flag false a guarded command does nothing, while an unguarded one runs either way;
// tests pass false to tell the two apart. Menu 0 means the command did not come from a menu. The
// modifiers reach the handler through the key event, so they are set after the parameters are
// built.
void run(const char* name, bool flag = true, short menu = 0, short item = 0, UInt32 modifiers = 0) {
    CMDParams p(menu, item, flag);
    p.key_event.modifiers = modifiers;
    execute_command(name, p);
}

class Handlers : public DocumentTest {
protected:
    // Operations that just one or two tests need are installed in those tests, not here.
    void SetUp() override {
        DocumentTest::SetUp();
        g_log.clear();
        forget_last_effects();
        // Tool 1 has to answer true to IsBrushingTool, since the grain commands do nothing with a
        // tool that does not brush.
        CToolSelector::RegisterToolClass(1, make_brushing_tool);
        CToolSelector::Instance().SetNewTool(4);  // the brush is made anew of its class
        CToolSelector::Instance().SetNewTool(1);
        // The unary plus turns the captureless lambda into a plain function pointer, whose type
        // carries the exact parameter and return types.
        install_operation("ToggleScoreCard", +[](short i) { log("toggle " + S(i)); });
        install_operation("ShowHideScoreCardByIndex", +[](short i, bool show, bool now) {
            log("show " + S(i) + (show ? " on" : " off") + (now ? " now" : ""));
        });
        install_operation("external_set_draw_style_brush", +[](bool straight) {
            log(straight ? "style straight" : "style freehand");
        });
        // The 7 is a marker: the cloner test expects it back as "short 42=7", which shows that the
        // value read here is the one passed on. Without the cast the lambda would return int.
        install_operation("get_draw_style_brush_value", +[] { return short(7); });
        install_operation("update_short_dispatcher", +[](short item, short v, bool now) {
            log("short " + S(item) + "=" + S(v) + (now ? " now" : ""));
        });
        install_operation("update_bool_dispatcher", +[](short item, bool v, bool) {
            log("bool " + S(item) + "=" + S(v));
        });
        install_operation("update_fixed_dispatcher", +[](short item, long v, bool) {
            log("fixed " + S(item) + "=" + S(v));
        });
        // Logs the id of the tool it is given, or 0 for none, so that "mode 3 on 3" shows the tool
        // was already selected when its mode was set.
        install_operation("CTransformTool::SetMode", +[](CTool* t, short mode) {
            log("mode " + S(mode) + " on " + S(t ? t->toolId : 0));
        });
        install_operation("set_brush_opacity", +[](long v, bool) { log("opacity " + S(v)); });
        install_operation("set_brush_grain", +[](long v, bool) { log("grain " + S(v)); });
        install_operation("set_floater_opacity", +[](long v) { log("layer opacity " + S(v)); });
        install_operation("do_image_processor", +[](short kind, short playback) {
            log("image processor " + S(kind) + "/" + S(playback));
        });
        install_operation("do_negative", +[] { log("negative"); });
        install_operation("do_selection_all", +[](bool v) { log(v ? "select all true" : "select all false"); });
        install_operation("do_flip_canvas_horizontal", +[](bool r) { log(r ? "flip h rotation" : "flip h"); });
        install_operation("do_flip_canvas_vertical", +[](bool r) { log(r ? "flip v rotation" : "flip v"); });
        install_operation("rec_rotate_180", +[] { log("rec rotate 180"); });
        // Returns what the test chose in mover_answer, in place of the user's choice in the
        // dialog.
        install_operation("mv_dialog", +[](short kind, void*, void*) {
            log("mover " + S(kind));
            return mover_answer;
        });
        // Each mover is offered once its kind is served.
        for (const char* served : {"mv_dialog_paper", "mv_dialog_look", "mv_dialog_lighting"})
            install_operation(served, +[] { return true; });
        install_operation("CWorkspaceManager::ReloadSelector", +[](const char* s, bool) { log(std::string("reload ") + s); });
        install_operation("redo_pp", +[] { log("redo_pp"); });
        install_operation("redo_flo_list", +[] { log("redo_flo_list"); });
        install_operation("caution_alert", +[](short n) {
            log("caution " + S(n));
            return alert_answer;
        });
        install_operation("brush_looks_library_default_proc", +[] { log("default looks"); });
        install_operation("nozzle_library_default_proc", +[] { log("default nozzles"); });
        install_operation("BLTrackerBuddy::set_list_mode", +[](short, short m) { log("tracker mode " + S(m)); });
        install_operation("do_file_new", +[](short k) { log("new " + S(k)); });
        install_operation("do_file_save", +[](bool a, bool b, bool c) { log("save " + S(a) + S(b) + S(c)); });
        install_operation("open_recent_document", +[](short item, bool report) { log("recent " + S(item) + S(report)); });
        // Starts the opacity and grain commands from full settings; the tests that step them set
        // their own starting values.
        bdef.opacity = 1.0f;
        bdef.grain = 1.0f;
    }
    // The document goes before its services are taken away, because its colour management record
    // may have been made by them and has to be destroyed by the same set. The base class comes
    // last, the reverse of SetUp.
    void TearDown() override {
        legacy_operations::clear();
        CToolSelector::Instance().SetNewTool(1);
        // Takes back the registration made in SetUp, so that later tests in the process do not get
        // a BrushingTool for tool 1.
        CToolSelector::RegisterToolClass(1, nullptr);
        // The list holds plain pointers to edit areas that were locals of a test.
        windows_on_menu.clear();
        if (doc) {
            doc->floating_picture = nullptr;
            dispose_picture(doc);  // with the services that made it
        }
        install_document_services(nullptr);
        DocumentTest::TearDown();
    }
    // A test that makes a document stores it here to have TearDown dispose of it; other documents
    // it makes are its own to dispose of.
    canvas* doc = nullptr;
    // Static so that the captureless fakes can read them. SetUp does not reset them, so a test
    // that changes one has to put it back: true for the movers, 1 for the alerts.
    inline static bool mover_answer = true;
    inline static short alert_answer = 1;
};

TEST_F(Handlers, ToolCommandsSelectTheirToolUnlessAShortcutHitsAGuardedOne) {
    const struct {
        const char* name;
        short tool;
        bool guarded;
    } tools[] = {{"Toolbox|Crop", 9, true},     {"Toolbox|Eraser", 28, false},
                 {"Toolbox|Lasso", 6, false},   {"Toolbox|Magic_Wand", 8, true},
                 {"Toolbox|Grabber", 32, false}, {"Toolbox|Rotate_Page", 33, true},
                 {"Toolbox|Magnifier", 31, false}, {"Toolbox|Layer_Adjuster", 2, true}};
    for (const auto& t : tools) {
        // Going back to tool 1 before each case makes a refused command visible: the current tool
        // then stays 1 instead of keeping the previous case's tool.
        CToolSelector::Instance().SetNewTool(1);
        run(t.name, false);  // a shortcut key while the Brush Creator's document is current
        EXPECT_EQ(CToolSelector::CurrentTool(), t.guarded ? 1 : t.tool) << t.name;
        run(t.name, true);
        EXPECT_EQ(CToolSelector::CurrentTool(), t.tool) << t.name;
    }
}

// The cloner logs two lines, the freehand style and then the style value sent to item 42.
// Brush_Line and Brush both end at tool 1 and log the style alone, straight for the first and
// freehand for the second.
TEST_F(Handlers, BrushAndClonerToolsSetTheDrawStyle) {
    run("Toolbox|Cloner");
    EXPECT_EQ(CToolSelector::CurrentTool(), 26);
    EXPECT_EQ(g_log, (std::vector<std::string>{"style freehand", "short 42=7"}));
    g_log.clear();
    run("Toolbox|Brush_Line");
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"style straight"});
    g_log.clear();
    run("Toolbox|Brush");
    EXPECT_EQ(g_log, std::vector<std::string>{"style freehand"});
}

// The mode in the log is also the value sent to item 488: Rotate gives 3 in both lines,
// PersDistort gives 0. The tool in "on 3" stays the same between the two commands.
TEST_F(Handlers, TransformModesSelectTheTransformToolFirst) {
    run("MenuOrientation|Rotate");
    EXPECT_EQ(CToolSelector::CurrentTool(), 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"mode 3 on 3", "short 488=3 now"}));
    g_log.clear();
    run("MenuOrientation|PersDistort");
    EXPECT_EQ(g_log, (std::vector<std::string>{"mode 0 on 3", "short 488=0 now"}));
    // Free transform leaves a current transform tool alone.
    CToolSelector::Instance().SetNewTool(5);
    // Starts from tool 5, so the command has to switch to tool 3.
    run("MenuOrientation|Free_Transform");
    EXPECT_EQ(CToolSelector::CurrentTool(), 3);
}

// Four commands leave three lines, because the quick guide's command has nothing to run. The
// toggles pass just an index, while the launcher asks for palette 3 to be shown at once, whether
// or not it was visible.
TEST_F(Handlers, PaletteTogglesAndLaunchers) {
    run("MenuWindow|ShowHide_Papers");
    run("MenuUnknown|LaunchPaperPal");
    run("MenuWindow|SHLayout_Grid");
    run("MenuWindow|ShowHide_Quick_Guide");  // empty
    EXPECT_EQ(g_log, (std::vector<std::string>{"toggle 3", "show 3 on now", "toggle 45"}));
}

// The commands the README says are shown greyed run no handler, so that the menus grey them;
// Online Print Services among them, a web page the program cannot reach.
TEST(GreyedCommands, TheCommandsTheReadmeGreysHaveNoHandler) {
    // This test uses no fixture, so none of the fakes of Handlers::SetUp are installed while it
    // asks which handlers are.
    std::ifstream in(SourceTreePath("README.md"));
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    // Finds the sentence by its exact wording, so a change of the README's words has to be made
    // here too.
    const size_t line = readme.find("These menu commands do nothing here and are shown greyed:");
    ASSERT_NE(line, std::string::npos);
    // Takes the text up to the end of that one line, so the labels must not wrap onto a second
    // line. If it is the last line and has no newline, find gives npos and substr stops at the end
    // of the text.
    const std::string greyed = readme.substr(line, readme.find('\n', line) - line);
    const struct {
        const char* command;
        const char* label;
    } cases[] = {
        {"MenuFile|Online_Print_Services", "Online Print Services"},
        {"MenuFile|Select_TWAIN_Source", "Select TWAIN Source"},
        {"MenuWindow|ImageBrowser", "Image Browser"},
        {"MenuWindow|ShowHide_Quick_Guide", "Show Quick Guide"},
        {"MenuPreferences|Operating_System", "Operating System"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(greyed.find(c.label), std::string::npos) << c.label;
        // A handler must exist and yet not be installed: a null one would mean that the command's
        // name is missing from the table or misspelt, not that it is greyed.
        const CMDHandler handler = get_handler(c.command);
        ASSERT_NE(handler, nullptr) << c.command;
        EXPECT_FALSE(handler_installed(handler)) << c.command;
    }
}

TEST_F(Handlers, EffectsRunTheirBodyAndBecomeTheLastEffect) {
    run("MenuFocus|Soften");
    run("MenuFocus|Soften");  // the same again does not push it into the second slot
    EXPECT_EQ(last_effect(), "MenuFocus|Soften");
    EXPECT_EQ(second_last_effect(), "");
    // A different effect moves the old one down: the pair goes from Soften and nothing to Negative
    // and Soften.
    run("MenuTonalControl|Negative");
    EXPECT_EQ(last_effect(), "MenuTonalControl|Negative");
    EXPECT_EQ(second_last_effect(), "MenuFocus|Soften");
    g_log.clear();
    run("MenuEffects|Last_Effect", false);  // guarded
    EXPECT_TRUE(g_log.empty());
    run("MenuEffects|Last_Effect");
    run("MenuEffects|2nd_Last_Effect", false);  // not guarded
    // Last_Effect runs Negative, which is already last, so the pair stays as it was.
    // 2nd_Last_Effect then runs Soften, logged as "image processor 0/0", and the two names change
    // places.
    EXPECT_EQ(g_log, (std::vector<std::string>{"negative", "image processor 0/0"}));
    // Repeating the second-last effect made it the last one.
    EXPECT_EQ(last_effect(), "MenuFocus|Soften");
    EXPECT_EQ(second_last_effect(), "MenuTonalControl|Negative");
}

// The command is not guarded: both runs reach the operation, and the flag just decides the
// argument, true giving false and false giving true.
TEST_F(Handlers, SelectAllPassesTheNegatedFlag) {
    run("MenuSelect|All", true);
    run("MenuSelect|All", false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"select all false", "select all true"}));
}

TEST_F(Handlers, RotatingByHalfATurnRecordsOneToken) {
    run("MenuCanvas|Rotate_180");  // no document: nothing
    EXPECT_TRUE(g_log.empty());
    doc = Current(8, 8);
    run("MenuCanvas|180", false);
    EXPECT_TRUE(g_log.empty());
    run("MenuCanvas|Rotate_180");
    // A half turn is made of a horizontal and a vertical flip. Both are told that they belong to a
    // rotation, and a single record follows them. The plain flip command below passes false and
    // logs "flip h".
    EXPECT_EQ(g_log, (std::vector<std::string>{"flip h rotation", "flip v rotation", "rec rotate 180"}));
    g_log.clear();
    run("MenuCanvas|Flip_Canvas_Horizontal");
    EXPECT_EQ(g_log, std::vector<std::string>{"flip h"});
}

TEST_F(Handlers, OpacityStepsAndSettings) {
    const struct {
        const char* name;
        float opacity;
        // Fixed point with 65536 as 1.0, rounded to the nearest unit: 60 % is 39321.6 and becomes
        // 39322, 6 % is 3932.16 and becomes 3932. The step depends on where it starts: 5 % goes up
        // to 6 % and 10 % down to 9 %, but 50 % goes to 60 % or 40 %.
        long expected;  // 16.16
    } cases[] = {{"MenuOther|Increase_Brush_Opacity", 0.05f, 3932},   // 6 %
                 {"MenuOther|Increase_Brush_Opacity", 0.5f, 39322},   // 60 %
                 {"MenuOther|Increase_Brush_Opacity", 1.0f, 65536},   // held at 100 %
                 {"MenuOther|Decrease_Brush_Opacity", 0.1f, 5898},    // 9 %
                 {"MenuOther|Decrease_Brush_Opacity", 0.5f, 26214},   // 40 %
                 {"MenuOther|Decrease_Brush_Opacity", 0.0f, 0},
                 {"MenuOther|Set_Opacity_to_10%", 0.7f, 6554}};
    for (const auto& c : cases) {
        g_log.clear();
        bdef.opacity = c.opacity;
        run(c.name);
        // Ends the test here when nothing was logged, since reading g_log[0] of an empty vector is
        // undefined.
        ASSERT_FALSE(g_log.empty()) << c.name;
        // Looks at the first line alone, so whatever a command logs after setting the opacity is
        // not checked.
        EXPECT_EQ(g_log[0], "opacity " + S(c.expected)) << c.name << " at " << c.opacity;
    }
    // The layer adjuster sets the layer's opacity, never to nothing; the magic wand nothing.
    CToolSelector::Instance().SetNewTool(2);
    g_log.clear();
    run("MenuOther|Set_Opacity_to_10%");
    // A step down from 0 would stay at 0; with the layer adjuster the value sent is 65536, full
    // opacity, and the same number goes to item 195.
    bdef.opacity = 0.0f;
    run("MenuOther|Decrease_Brush_Opacity");
    EXPECT_EQ(g_log, (std::vector<std::string>{"layer opacity 6554", "fixed 195=6554",
                                               "layer opacity 65536", "fixed 195=65536"}));
    CToolSelector::Instance().SetNewTool(8);
    g_log.clear();
    run("MenuOther|Set_Opacity_to_50%");
    EXPECT_TRUE(g_log.empty());
}

// The step is 5 points: 50 % goes to 55 %, which is 36044.8 and rounds to 36045. From 2 % a step
// down would pass 0 and is held there, and from 98 % a step up is held at 65536.
TEST_F(Handlers, GrainStepsStayBetweenNothingAndAll) {
    bdef.grain = 0.02f;
    run("MenuOther|Decrease_Brush_Grain");
    bdef.grain = 0.98f;
    run("MenuOther|Increase_Brush_Grain");
    bdef.grain = 0.5f;
    run("MenuOther|Increase_Brush_Grain");
    EXPECT_EQ(g_log, (std::vector<std::string>{"grain 0", "grain 65536", "grain 36045"}));
    CToolSelector::Instance().SetNewTool(8);  // not a brushing tool
    g_log.clear();
    run("MenuOther|Increase_Brush_Grain");
    EXPECT_TRUE(g_log.empty());
}

// The tree is a group holding one shape and a nested group with another shape, so the flag has to
// travel two levels down to reach the deepest layer. The second run of the same command clears the
// flag again.
TEST_F(Handlers, LockingAGroupLocksEveryLayerInIt) {
    doc = Current(8, 8);
    run("MenuLayers|Lock");  // no current layer: nothing
    EXPECT_TRUE(g_log.empty());
    auto* group = new cruiser_group;
    group->kind = kCruiserGroup;
    auto* inner = new cruiser;
    inner->kind = kCruiserShape;
    auto* nested = new cruiser_group;
    nested->kind = kCruiserGroup;
    auto* deep = new cruiser;
    deep->kind = kCruiserShape;
    nested->AppendChild(deep);
    group->AppendChild(inner);
    group->AppendChild(nested);
    doc->AppendChild(group);
    // The command works on the layer that floating_picture points to; being a child of the
    // document is not enough.
    doc->floating_picture = group;
    DocumentServices services{};
    services.init_flo_list = [] { log("layer list"); };
    install_document_services(&services);
    run("MenuLayers|Lock");
    EXPECT_TRUE(group->flags & kCruiserLocked);
    EXPECT_TRUE(inner->flags & kCruiserLocked);
    EXPECT_TRUE(deep->flags & kCruiserLocked);
    // One switch of the whole tree updates item 389 once and rebuilds the layer list once, not
    // once per layer.
    EXPECT_EQ(g_log, (std::vector<std::string>{"bool 389=1", "layer list"}));
    run("MenuLayers|Lock");
    EXPECT_FALSE(group->flags & kCruiserLocked);
    EXPECT_FALSE(inner->flags & kCruiserLocked);
    EXPECT_FALSE(deep->flags & kCruiserLocked);
}

// Mover 1 answered true reloads the papers; mover 3 answered false logs nothing after its dialog.
// Mover 8 shows up once, because its first run is guarded.
TEST_F(Handlers, LibraryMoversRebuildOnlyWhenTheDialogSaysSo) {
    run("MenuPapersPal|Paper_Mover");
    mover_answer = false;
    run("MenuOther|Look_Mover");
    mover_answer = true;
    run("MenuOther|Lighting_Mover", false);  // guarded
    run("MenuOther|Lighting_Mover");
    EXPECT_EQ(g_log, (std::vector<std::string>{"mover 1", "redo_pp", "reload CPaperSelector",
                                               "mover 3", "mover 8"}));
}

// An answer of 2 to alert 322 stops the looks command, so "default looks" appears after the second
// question alone. The nozzle library is loaded without a question. The last answer set is 1, the
// value other tests expect.
TEST_F(Handlers, DefaultLibrariesAskFirstWhereTheyShould) {
    alert_answer = 2;
    run("MenuUnknown|OpenDefaultLooksLibrary");
    alert_answer = 1;
    run("MenuUnknown|OpenDefaultLooksLibrary");
    run("MenuUnknown|OpenDefaultNozzleLibrary");
    EXPECT_EQ(g_log, (std::vector<std::string>{"caution 322", "caution 322", "default looks",
                                               "default nozzles"}));
}

// OpenRecent passes on item 4, the one picked from the menu, together with a true flag, hence
// "recent 41".
TEST_F(Handlers, ListModesAndFileCommandsReachTheirOperations) {
    run("MenuTrackerPal|Stroke");
    run("MenuSelectionsPal|List_Tracker");
    run("MenuFile|New");
    run("MenuFile|Save");
    run("MenuFile|OpenRecent", true, 131, 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"tracker mode 3", "tracker mode 1", "new 0", "save 111",
                                               "recent 41"}));
}

TEST_F(Handlers, WindowListPicksOnlyExistingEntries) {
    // Item 5 is the first entry of the window list, so an item's place in windows_on_menu is the
    // item less 5: 5 is area_a, 6 is area_b and 7 is past the end.
    first_window_on_menu = 5;
    canvas* a = Current(8, 10);
    canvas* b = make_picture(8, 20, "/tmp/b.lmv", 0, false);
    {
        LmvrEditArea area_a(TKVRect(0, 0, 10, 8), *a, nullptr, false);
        LmvrEditArea area_b(TKVRect(0, 0, 20, 8), *b, nullptr, false);
        LmvrEditArea::SetCurrent(&area_a);
        windows_on_menu = {&area_a, &area_b};
        // Item 6 would be valid, but here it comes with menu 0 and must be ignored; the same item
        // with menu 131 switches the window below.
        for (short item : {6, 5, 7}) {  // not from a menu, the current one, past the end
            run("MenuWindow|SetCurrentImage", true, item == 6 ? 0 : 131, item);
            EXPECT_EQ(canvas::main_buffer, a) << item;
        }
        run("MenuWindow|SetCurrentImage", true, 131, 6);
        EXPECT_EQ(canvas::main_buffer, b);
        EXPECT_EQ(LmvrEditArea::GetCurrent(), &area_b);
        // Both globals point at the two local edit areas, so they are cleared before the block
        // ends. The block itself ends before b is disposed of, because area_b refers to it.
        LmvrEditArea::SetCurrent(nullptr);
        windows_on_menu.clear();
    }
    // Makes a current again before b goes, so that main_buffer is not left pointing at a disposed
    // document. TearDown disposes of a through doc.
    canvas::main_buffer = a;
    dispose_picture(b);
    doc = a;
}

// With the order doc, b, c the commands go to b, back to doc, round to c at the end, and forward
// to doc again. The guarded run in the middle must leave doc current, or the next step back would
// not land on c.
TEST_F(Handlers, NextAndPreviousDocumentsWrapAround) {
    doc = Current(8, 10);
    canvas* b = make_picture(8, 20, "/tmp/b.lmv", 0, false);
    canvas* c = make_picture(8, 30, "/tmp/c.lmv", 0, false);
    buffers = {doc, b, c};
    run("MenuOther|Next_Document");
    EXPECT_EQ(canvas::main_buffer, b);
    run("MenuWindow|Previous_Canvas");
    EXPECT_EQ(canvas::main_buffer, doc);
    run("MenuWindow|Previous_Canvas", false);  // guarded
    EXPECT_EQ(canvas::main_buffer, doc);
    run("MenuWindow|Previous_Canvas");
    EXPECT_EQ(canvas::main_buffer, c);
    run("MenuWindow|Next_Canvas");
    EXPECT_EQ(canvas::main_buffer, doc);
    // Emptied first so that the list holds no pointer to b or c once they are gone.
    buffers.clear();
    dispose_picture(b);
    dispose_picture(c);
}

TEST_F(Handlers, FloatCopiesWithTheOptionKeyOrAlways) {
    // Reports a rectangular selection through the out parameter, which is why each float below is
    // logged with "rect".
    install_operation("is_selection", +[](canvas*, bool* rectangular) {
        *rectangular = true;
        return true;
    });
    install_operation("float_selection", +[](canvas*, cruiser*, bool rect, bool copy, bool, bool) {
        log(std::string("float") + (rect ? " rect" : "") + (copy ? " copy" : ""));
    });
    install_operation("do_selection_remove", +[](canvas*) { log("deselect"); });
    run("MenuSelect|Float");  // no document
    EXPECT_TRUE(g_log.empty());
    doc = Current(8, 8);
    run("MenuSelect|Float");
    // 0x0800 is the option key's bit in the event modifiers. The same command without it floats
    // without copying, and Float_Copy copies without the key.
    run("MenuSelect|Float", true, 0, 0, 0x0800);
    run("MenuOther|Float_Copy");
    EXPECT_EQ(g_log, (std::vector<std::string>{"float rect", "deselect", "float rect copy", "deselect",
                                               "float rect copy", "deselect"}));
}

// The handlers set a global just for the length of the call. The fakes read it while they run, and
// the checks afterwards see it false again; a switch left on would turn the next plain paste into
// one in place.
TEST_F(Handlers, SwitchesHeldForTheirOperation) {
    install_operation("paste", +[](bool, short, short) { log(paste_in_register ? "paste in place" : "paste"); });
    install_operation("frame_movie", +[] { log(movie_playing ? "playing" : "still"); });
    run("MenuEdit|Paste");
    run("MenuEdit|Paste_In_Place", false);
    run("MenuEdit|Paste_In_Place");
    EXPECT_FALSE(paste_in_register);
    doc = Current(8, 8);
    run("MenuOther|Play_Movie");  // not a movie
    // The movie command needs a document marked as a frame stack, so the run before this line logs
    // nothing.
    doc->is_frame_stack = 1;
    run("MenuOther|Play_Movie");
    EXPECT_FALSE(movie_playing);
    EXPECT_EQ(g_log, (std::vector<std::string>{"paste", "paste in place", "playing"}));
    const bool before = escape_mode;
    // Runs twice so that the mode is back at its earlier value for later tests.
    run("MenuUnknown|EscapeMode");
    EXPECT_NE(escape_mode, before);
    run("MenuUnknown|EscapeMode");
    EXPECT_EQ(escape_mode, before);
}

TEST_F(Handlers, DeletingAtAPenToolWithoutALastPointDeletesControlPoints) {
    install_operation("delete_last_shapes_point", +[] {
        log("last point");
        // Reports that there was no last point to delete, which sends the handler on to the
        // control points.
        return false;
    });
    install_operation("kill_control_points", +[](bool) { log("control points"); });
    install_operation("do_pixel_delete", +[](canvas*, short, short) { log("pixels"); });
    install_operation("rec_backspace", +[](bool) { log("backspace"); });
    doc = Current(8, 8);
    LmvrEditArea area(TKVRect(0, 0, 8, 8), *doc, nullptr, false);
    LmvrEditArea::SetCurrent(&area);
    cruiser shape;
    shape.kind = kCruiserShape;
    doc->floating_picture = &shape;
    CToolSelector::Instance().SetNewTool(11);
    run("MenuOther|Delete_SelectionNode");
    CToolSelector::Instance().SetNewTool(4);
    run("MenuOther|Delete_SelectionNode");  // a selected layer: its pixels
    EXPECT_EQ(g_log, (std::vector<std::string>{"last point", "control points", "pixels", "backspace"}));
    LmvrEditArea::SetCurrent(nullptr);
    // The shape is a local that the document merely points at, so the pointer is cleared before
    // the shape goes out of scope.
    doc->floating_picture = nullptr;
}

// The point tools delete the points they selected; only other tools take the shape layer.
TEST_F(Handlers, DeletingWithThePointToolsDeletesTheirPointsNotTheShape) {
    install_operation("kill_control_points", +[](bool) { log("control points"); });
    install_operation("do_pixel_delete", +[](canvas*, short, short) { log("pixels"); });
    install_operation("rec_backspace", +[](bool) { log("backspace"); });
    // The same shape layer stays current for all four cases, so the tool alone decides between
    // points and pixels.
    doc = Current(8, 8);
    LmvrEditArea area(TKVRect(0, 0, 8, 8), *doc, nullptr, false);
    LmvrEditArea::SetCurrent(&area);
    cruiser shape;
    shape.kind = kCruiserShape;
    doc->floating_picture = &shape;
    const struct {
        short tool;
        std::vector<std::string> done;
    } cases[] = {
        {17, {"control points"}},  // scissors
        {18, {"control points"}},  // add point
        {19, {"control points"}},  // remove point
        {4, {"pixels", "backspace"}},
    };
    for (const auto& c : cases) {
        g_log.clear();
        CToolSelector::Instance().SetNewTool(c.tool);
        run("MenuOther|Delete_SelectionNode");
        EXPECT_EQ(g_log, c.done) << c.tool;
    }
    LmvrEditArea::SetCurrent(nullptr);
    doc->floating_picture = nullptr;
}

TEST_F(Handlers, CustomPalettesCountOnlyExistingSlots) {
    // Item 20 is the first custom palette, so item 21 is the second. Of the existing slots 47, 50
    // and 52 that is 50: the gaps at 48 and 49 are not counted. Item 23 finds no slot and toggles
    // nothing.
    first_cust_pal_menu_id = 20;
    install_operation("score_card_count", +[] { return short(52); });
    install_operation("score_card_exists", +[](short i) { return i == 47 || i == 50 || i == 52; });
    run("MenuWindow|ToggleCustomPalette", true, 131, 21);
    run("MenuWindow|ToggleCustomPalette", true, 131, 23);  // past the last one
    EXPECT_EQ(g_log, std::vector<std::string>{"toggle 50"});
}

TEST_F(Handlers, ZoomCommandsChangeTheView) {
    run("MenuOther|Zoom_to_Actual_Pixels");  // no document: nothing
    doc = Current(64, 64);
    // Half size in 16.16, so that going to actual pixels, 0x10000, is a visible change.
    doc->view_scale = 0x8000;
    LmvrEditArea area(TKVRect(0, 0, 64, 64), *doc, nullptr, false);
    LmvrEditArea::SetCurrent(&area);
    run("MenuOther|Zoom_to_Actual_Pixels");
    EXPECT_EQ(doc->view_scale, 0x10000);
    // Asked before the command runs, because the command changes the scale that the next factor
    // starts from. The zoom out below does the same.
    const Fixed in = area.GetNewScaleFactor(true);
    run("MenuWindow|Zoom_In");
    EXPECT_EQ(doc->view_scale, in);
    EXPECT_GT(in, 0x10000);
    const Fixed out = area.GetNewScaleFactor(false);
    run("MenuWindow|Zoom_Out");
    EXPECT_EQ(doc->view_scale, out);
    LmvrEditArea::SetCurrent(nullptr);
}

}  // namespace

namespace {

// The main check is that the command returns at all: a loop that went on until no window was left
// would not end here, since the one area cannot close.
TEST_F(Handlers, ClosingAllWindowsEndsWhenNoWindowCloses) {
    doc = Current(8, 8);
    LmvrEditArea area(TKVRect(0, 0, 8, 8), *doc, nullptr, false);
    LmvrEditArea::SetCurrent(&area);
    // The area has no document window: nothing closes, and the command ends.
    run("MenuOther|Close_All_Windows");
    run("MenuFile|Close");
    EXPECT_EQ(canvas::main_buffer, doc);
    LmvrEditArea::SetCurrent(nullptr);
}

}  // namespace

namespace {

// At namespace scope because the captureless fakes read and change them.
short g_stop_answer = 1;
bool g_tracing = true;

TEST_F(Handlers, BrightnessAndContrastAskBeforeLeavingTracingPaper) {
    g_tracing = true;  // a repeated run of the process finds it off
    install_operation("clone_tracing", +[] { return g_tracing; });
    install_operation("set_clone_tracing", +[](bool on) {
        g_tracing = on;
        log(on ? "tracing on" : "tracing off");
    });
    install_operation("stop_alert", +[](short n) {
        log("stop " + S(n));
        return g_stop_answer;
    });
    install_operation("bc_selection", +[](bool, void*, void*) { log("brightness"); });
    doc = Current(8, 8);
    clone_source = doc;
    // An answer of 2 refuses: tracing stays on, the dialog does not run, and the command is not
    // remembered as the last effect.
    g_stop_answer = 2;
    run("MenuTonalControl|BrightnessContrast");
    EXPECT_TRUE(g_tracing);
    EXPECT_EQ(last_effect(), "");
    g_stop_answer = 1;
    run("MenuTonalControl|BrightnessContrast", false);  // guarded
    // With an answer of 1 the order is question, tracing off, then the dialog, so the adjustment
    // starts after tracing paper has been left.
    run("MenuTonalControl|BrightnessContrast");
    EXPECT_FALSE(g_tracing);
    EXPECT_EQ(last_effect(), "MenuTonalControl|BrightnessContrast");
    // Also keeps the global from pointing at the document once TearDown has disposed of it.
    clone_source = nullptr;
    run("MenuTonalControl|BrightnessContrast");  // no clone source: no question
    EXPECT_EQ(g_log, (std::vector<std::string>{"stop 81", "stop 81", "tracing off", "brightness", "brightness"}));
}

}  // namespace

namespace {

TEST_F(Handlers, ProofingTogglesTheDocumentsColourManagementRecord) {
    DocumentServices services{};
    // Installed before the document is made, because the ASSERT below needs it to have got its
    // record from here. The delete matches the new, and TearDown disposes of the document before
    // it removes the services.
    services.create_cm_document = [] { return new CMDocument; };
    services.destroy_cm_document = [](CMDocument* cm) { delete cm; };
    install_document_services(&services);
    run("MenuCanvas|CM_ColorProofingToggle");  // no document: nothing
    doc = Current(8, 8);
    ASSERT_NE(doc->getCMDoc(), nullptr);
    EXPECT_FALSE(doc->getCMDoc()->proofing());
    run("MenuCanvas|CM_ColorProofingToggle");
    EXPECT_TRUE(doc->getCMDoc()->proofing());
    run("MenuCanvas|CM_ColorProofingToggle");
    EXPECT_FALSE(doc->getCMDoc()->proofing());
    run("MenuCanvas|Color_Management");  // the settings dialog: no layout here, nothing runs
    // Nothing is checked after these two commands: they just have to return when there is no
    // dialog to show.
    run("MenuCanvas|CM_AssignProfile");
}

TEST_F(Handlers, AssigningOrConvertingADocumentWithoutColourManagementSaysSo) {
    install_operation(
        "stop_alert", +[](short id) {
            log("alert " + S(id));
            return short(1);
        });
    // Without services the document gets no colour management record, and both commands then show
    // alert 612 instead of going on.
    install_document_services(nullptr);
    doc = Current(8, 8);
    ASSERT_EQ(doc->getCMDoc(), nullptr);
    run("MenuCanvas|CM_AssignProfile");
    run("MenuCanvas|CM_ConvertProfile");
    EXPECT_EQ(g_log, (std::vector<std::string>{"alert 612", "alert 612"}));
}

}  // namespace
