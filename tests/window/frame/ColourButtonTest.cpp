// The colour-management button: a click switches management, a long press opens menu 215 titled
// with the profile, whose items each reach their action; its tip names the profile.
#include "window/frame/DocButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/frame/FrameFixture.h"

namespace {

struct Heard {
    bool managed = true;
    short pick = 0;
    std::vector<short> menus;
    std::vector<std::string> titles;
    std::vector<bool> switched;  // whether each switch marked the document changed
    std::vector<short> items;
};
Heard g_heard;

class ColourButton : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        g_heard = Heard{};
        DocButtonServices b{};
        b.color_managed = [](canvas*) { return g_heard.managed; };
        b.color_profile_name = [](canvas*) { return std::string("Studio RGB"); };
        b.pop_up_menu = [](short id, Point, short, short, const std::string& title) {
            g_heard.menus.push_back(id);
            g_heard.titles.push_back(title);
            return g_heard.pick;
        };
        b.switch_color_management = [](canvas*, bool markChanged) {
            g_heard.switched.push_back(markChanged);
            g_heard.managed = !g_heard.managed;
        };
        b.color_management_item = [](short item) { g_heard.items.push_back(item); };
        install_doc_button_services(&b);
        doc = NewDocument(200, 150);
        ASSERT_NE(doc, nullptr);
        button = doc->edit_area->GetDocWindow()->GetColorManagementButton();
        ASSERT_NE(button, nullptr);
    }
    void TearDown() override {
        install_doc_button_services(nullptr);
        FrameTest::TearDown();
    }
    canvas* doc = nullptr;
    LmvrColorManagementButton* button = nullptr;
};

}  // namespace

TEST_F(ColourButton, TheColourManagementMenuReachesEachItemsAction) {
    struct Case {
        short pick;
        std::vector<bool> switched;
        std::vector<short> items;
    };
    const Case cases[] = {
        {1, {false}, {}},  // the switch from the menu leaves the document unchanged
        {3, {}, {3}},      // the settings dialog
        {4, {}, {4}},      // assigning a profile
        {5, {}, {5}},      // converting to a profile
        {2, {}, {}},       // the separator
        {0, {}, {}},       // nothing picked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        g_heard.switched.clear();
        g_heard.items.clear();
        g_heard.menus.clear();
        g_heard.titles.clear();
        g_heard.pick = c.pick;
        button->OnUserAction(Point{100, 100}, true);
        EXPECT_EQ(g_heard.menus, (std::vector<short>{215}));
        EXPECT_EQ(g_heard.titles, (std::vector<std::string>{"Studio RGB"}));
        EXPECT_EQ(g_heard.switched, c.switched);
        EXPECT_EQ(g_heard.items, c.items);
    }
    // A click switches at once, marking the document changed; no menu.
    g_heard = Heard{};
    button->OnUserAction(Point{100, 100}, false);
    EXPECT_EQ(g_heard.switched, (std::vector<bool>{true}));
    EXPECT_TRUE(g_heard.menus.empty());
}

TEST_F(ColourButton, TheColourManagementTipNamesTheProfileWhileManaged) {
    g_heard.managed = true;
    button->SetProperState();
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(button->GetToolTipString(), L"Studio RGB");
    g_heard.managed = false;
    button->SetProperState();
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_NE(button->GetToolTipString(), L"Studio RGB");
}
