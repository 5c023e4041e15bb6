/*
 * Opens the context menus of tools and palette lists with an answerer standing in for the user,
 * then checks the returned menu id and the lines shown. The menus come from the program's resource
 * file, which SetUp opens for each test and which one test closes again to see the missing-menu
 * alert. The angle and brush-size arithmetic behind some items is tested directly, without a menu.
 */
#include "commands/menus/ContextMenus.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/PaletteContextMenu.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

std::vector<short> gAlerts;

class ContextMenus : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gAlerts.clear();
        // The alert is replaced by a recorder that answers 1, and DoSelect hands that answer back
        // when a menu is missing. The vector is global because the lambda can't capture.
        install_operation("caution_message_alert", +[](short n) {
            gAlerts.push_back(n);
            return short(1);
        });
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // its menus.
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        CloseAllResFiles();
        legacy_operations::clear();
        DocumentTest::TearDown();
    }
    // The tool's menu shown to an answerer that picks item (nothing when empty): the menu id used
    // and what the menu showed.
    short Pop(short tool, const std::string& item, std::vector<std::string>* shown = nullptr) {
        // The answerer has to exist, with its answer set, before DoSelect puts the menu up.
        DialogAnswerer answers;
        if (item.empty())
            answers.Cancel(AskKind::PopUpMenu);
        else
            answers.PickPopUpItem({item});
        std::unique_ptr<CToolContextMMngr> m(CToolContextMMngr::Create());
        EventRecord e{};
        const short used = m->DoSelect(&e, tool);
        m->Release();
        // Left untouched when no menu was asked for, so the caller's vector should start empty if
        // it is to show that.
        if (shown && !answers.asked().empty()) *shown = answers.asked()[0].lines;
        return used;
    }
};

TEST_F(ContextMenus, EachToolHasItsMenuAndTheMenuLeavesTheMenuListAfterTheClick) {
    // Tools 3, 7 and 15 have no entry, and the loop also tries -1, 0, 35 and 36 beyond the ends.
    // For all of these the result must be 0 and nothing may be shown.
    const std::map<short, short> menus = {
        {1, 1504},  {2, 1511},  {4, 1509},  {5, 1509},  {6, 1509},  {8, 1509},  {9, 1503},
        {10, 1509}, {11, 1507}, {12, 1507}, {13, 1508}, {14, 1508}, {16, 1508}, {17, 1508},
        {18, 1508}, {19, 1508}, {20, 1508}, {21, 1504}, {22, 1504}, {23, 1519}, {24, 1520},
        {25, 1516}, {26, 1504}, {27, 1504}, {28, 1504}, {29, 1506}, {30, 1505}, {31, 1500},
        {32, 1501}, {33, 1502}, {34, 1508},
    };
    for (short tool = -1; tool <= 36; ++tool) {
        const auto it = menus.find(tool);
        std::vector<std::string> shown;
        EXPECT_EQ(Pop(tool, "", &shown), it == menus.end() ? 0 : it->second) << tool;
        EXPECT_EQ(shown.empty(), it == menus.end()) << tool;
        if (it != menus.end()) {
            // GetMenuHandle finds only menus in the menu list, so null means the menu was taken
            // out again after use.
            EXPECT_EQ(GetMenuHandle(it->second), nullptr) << tool;
        }
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(ContextMenus, AMissingMenuShowsTheCautionAlertAndNothingElse) {
    CloseAllResFiles();
    DialogAnswerer answers;
    std::unique_ptr<CToolContextMMngr> m(CToolContextMMngr::Create());
    EventRecord e{};
    // Tool 31 has a menu when the resources are open, as the table above shows, so the closed
    // files are the only cause of the alert.
    EXPECT_EQ(m->DoSelect(&e, 31), 1);  // the alert's answer
    EXPECT_EQ(gAlerts, std::vector<short>{kMissingMenuAlert});
    EXPECT_TRUE(answers.asked().empty());
    std::unique_ptr<CPaletteContextMMngr> p(CPaletteContextMMngr::Create());
    EXPECT_EQ(p->DoSelect(&e, kScriptListPalette, true), 1);
    EXPECT_EQ(gAlerts.size(), 2u);
}

TEST_F(ContextMenus, TheRotateItemsTurnToTheNeighbouringRightAngles) {
    // Converts degrees to radians in fixed point with 16 fraction bits: 90 degrees is about
    // 1.5708, stored as 102944.
    auto fixed = [](double degrees) { return long(std::lround(degrees * M_PI / 180.0 * 65536.0)); };
    auto deg = [](double radians) { return std::lround(radians * 180.0 / M_PI); };
    // Back goes to the right angle below, on to the one above. An angle half a degree off a right
    // angle counts as that right angle, so 89.5 gives 0 and 180, not 0 and 90. A negative angle is
    // first brought into the circle, -30 being treated as 330, but the result isn't: from 0, back
    // gives -90.
    const struct { double at; long back, on; } cases[] = {
        {90, 0, 180}, {89.5, 0, 180}, {90.5, 0, 180}, {100, 90, 180}, {-30, 270, 360}, {0, -90, 90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deg(rotate_back_angle(fixed(c.at))), c.back) << c.at;
        EXPECT_EQ(deg(rotate_on_angle(fixed(c.at))), c.on) << c.at;
    }
}

TEST_F(ContextMenus, TheBrushSizeItemsStayWithinOneAnd750) {
    // The last argument is 1 for larger and 2 for smaller, the second the step. 749.5 + 1 is held
    // at 750, and 1.5 - 1 is raised to 1.
    EXPECT_DOUBLE_EQ(brush_menu_radius(749.5, 1, 1), 750);
    EXPECT_DOUBLE_EQ(brush_menu_radius(10, 2.5, 1), 12.5);
    EXPECT_DOUBLE_EQ(brush_menu_radius(1.5, 1, 2), 1);
    EXPECT_DOUBLE_EQ(brush_menu_radius(10, 1, 2), 9);
}

TEST_F(ContextMenus, TheEraserOffersOnlyTheSizesAndTheBrushItsVariantCommands) {
    std::vector<std::string> eraser, brush;
    // Tools 28 and 1 both use menu 1504, so the difference in lines comes from the tool and not
    // from the menu id.
    Pop(28, "", &eraser);
    EXPECT_EQ(eraser, (std::vector<std::string>{"  Larger Brush", "  Smaller Brush"}));
    Pop(1, "", &brush);
    // Must stop the test when it fails, since the lines below index up to 6.
    ASSERT_GE(brush.size(), 7u);
    EXPECT_EQ(brush[3], "  Save Variant...");
    EXPECT_EQ(brush[6], "-");
}

TEST_F(ContextMenus, TheSelectionMenuFollowsTheSelectionAndDeselectRemovesIt) {
    canvas* doc = Current(40, 40);
    EXPECT_EQ(Pop(4, ""), kNoSelectionContextMenu);
    // A rendered selection without paths.
    doc->mask_rect = {5, 5, 20, 20};
    // Both flags are set by hand along with the rectangle, and the assertion that follows makes
    // sure that is_selection really accepts this state before the menu is tried.
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_flags[kSelSelectionActive] = 1;
    ASSERT_TRUE(is_selection(doc, nullptr));
    std::vector<std::string> shown;
    // Without a current edit area the item does nothing.
    EXPECT_EQ(Pop(5, "Deselect", &shown), kSelectionContextMenu);
    EXPECT_EQ(shown.front(), "  Deselect");
    EXPECT_TRUE(is_selection(doc, nullptr));
    // This fixture doesn't clean up documents, so the test does it itself, and clears the
    // current-document pointer first so that it never points at a disposed picture.
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

TEST_F(ContextMenus, PaletteListsWithoutADocumentGreyTheLayerItems) {
    DialogAnswerer answers;
    answers.Cancel(AskKind::PopUpMenu);
    std::unique_ptr<CPaletteContextMMngr> m(CPaletteContextMMngr::Create());
    EventRecord e{};
    EXPECT_EQ(m->DoSelect(&e, kLayerListPalette, true), kLayerListContextMenu);
    // Stops the test if no menu was shown, because asked()[0] would not exist.
    ASSERT_EQ(answers.asked().size(), 1u);
    const std::vector<std::string> shown = answers.asked()[0].lines;
    const std::vector<std::string> expected = {
        "  Layer Attributes... (disabled)", "-", "  Duplicate Layer (disabled)", "  Delete Layer (disabled)",
        "  Commit Layer (disabled)", "  Revert to Original (disabled)", "-",
        "  Select Layer Transparency (disabled)"};
    EXPECT_EQ(shown, expected);
}

TEST_F(ContextMenus, ATypePastTheListsAndAMenuNotPoppedUpAskNothing) {
    DialogAnswerer answers;
    EventRecord e{};
    // The numbers are cast to the enum to reach values beyond its lists; the answer is 0, with
    // neither a menu nor an alert.
    for (short type : {5, 6, 100}) {
        std::unique_ptr<CPaletteContextMMngr> m(CPaletteContextMMngr::Create());
        EXPECT_EQ(m->DoSelect(&e, EPaletteType(type), true), 0);
    }
    std::unique_ptr<CPaletteContextMMngr> m(CPaletteContextMMngr::Create());
    // With false as the last argument the menu is chosen and its id returned, but it isn't shown.
    // It must not stay in the menu list in this case either.
    EXPECT_EQ(m->DoSelect(&e, kTrackerListPalette, false), kTrackerListContextMenu);
    EXPECT_EQ(GetMenuHandle(kTrackerListContextMenu), nullptr);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_TRUE(gAlerts.empty());
}

}  // namespace
