// Palette tooltips: the lines of a text, the window's place beside the pointer and on the
// screen, "(none)" and empty tooltip texts, the object under the pointer giving its name, and
// the rest timing that shows and takes down the one global tooltip.
#include "palettes/classic/PaletteToolTips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Rails.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDText.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
const unsigned char* P(const char* text) {
    static unsigned char b[4][256];
    static int next = 0;
    unsigned char* out = b[next++ % 4];
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
    return out;
}

TEST(ToolTipText, LinesSplitAtCarriageReturns) {
    const unsigned char* text = P("Brush\rSize\r");
    EXPECT_EQ(CountLines(text), 3);
    EXPECT_EQ(CountLines(P("")), 1);
    unsigned char line[256];
    MultiLineString(line, text, 2);
    EXPECT_EQ(S(line), "Size");
    MultiLineString(line, text, 3);
    EXPECT_EQ(S(line), "");
    MultiLineString(line, text, 4);
    EXPECT_EQ(S(line), "");
    EXPECT_EQ(MultiLineStringWidth(P("a\rwider line"), 1), TextWidth("a", 0, 1));
}

TEST(ToolTipText, NoneEmptiesAndAnEmptyCandidateLeavesTheName) {
    unsigned char text[256];
    std::memcpy(text, P("name"), 5);
    EXPECT_FALSE(is_valid_tool_tip(text, P("")));
    EXPECT_EQ(S(text), "name");
    EXPECT_TRUE(is_valid_tool_tip(text, P("(none)")));
    EXPECT_EQ(S(text), "");
    EXPECT_TRUE(is_valid_tool_tip(text, P("Opacity")));
    EXPECT_EQ(S(text), "Opacity");
}

class ToolTips : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        Monitors::instance().recalculate();
        set_palette_windows_enabled(true);
        p = add_palette(P("Tools"), Rect{0, 0, 100, 100}, 1, 0, 0, false);
        ASSERT_NE(p, nullptr);
        MoveWindow(p->window, 200, 200, false);
        ShowWindow(p->window);
        add_object(p, nullptr, nullptr, kTypeRectProgram, 1, Rect{10, 10, 40, 40}, P("Mixer Pad"), false, false);
        add_object(p, nullptr, nullptr, kTypeVerticalRail, 2, Rect{60, 10, 90, 14}, P("rail"), false, false);
    }
    void TearDown() override {
        dispose_global_tool_tip();
        dispose_all_palettes();
        EventsFixture::TearDown();
    }
    static EventRecord At(short h, short v, EventKind what = nullEvent) {
        EventRecord e{};
        e.what = what;
        e.where = Point{v, h};
        return e;
    }
    palette* p = nullptr;
};

TEST_F(ToolTips, ThreeLinesMakeAWindow39HighBelowAndRightOfThePointerKeptOnTheScreen) {
    const Rect r = tool_tip_rect(P("one\rtwo\rthree"), Point{300, 400});
    EXPECT_EQ(r.top, 320);
    EXPECT_EQ(r.left, 405);
    EXPECT_EQ(r.bottom - r.top, 39);
    const Rect screen = Monitors::instance().getRect(0);
    const Rect edge = tool_tip_rect(P("a long tooltip text"), Point{300, short(screen.right - 3)});
    EXPECT_LE(edge.right, screen.right);
    EXPECT_EQ(edge.top, 320);
}

TEST_F(ToolTips, TheObjectUnderThePointerGivesItsName) {
    WindowRef w = show_tool_tip(p, Point{20, 20});
    ASSERT_NE(w, nullptr);
    Rect r;
    GetWindowBounds(w, kWindowStructureRgn, &r);
    const Rect c = ContentOf(p->window);
    EXPECT_EQ(r.top, c.top + 20 + 20);
    EXPECT_EQ(r.left, c.left + 20 + 5);
    set_global_tool_tip(w);
    EXPECT_EQ(global_tool_tip_text(), "Mixer Pad");
    dispose_global_tool_tip();
    // A rail has no tooltip; nothing under the point neither.
    EXPECT_EQ(show_tool_tip(p, Point{12, 70}), nullptr);
    EXPECT_EQ(show_tool_tip(p, Point{90, 90}), nullptr);
}

// The text shown is the display name of what is stored: a key becomes its text, other names stay.
TEST_F(ToolTips, TheShownTextIsTheDisplayNameNotTheStoredKey) {
    add_object(p, nullptr, nullptr, kTypeRectProgram, 3, Rect{50, 50, 80, 80}, P("<key 3>"), false, false);
    PaletteToolTipServices services;
    services.display_name = [](unsigned char* text) {
        if (std::string(reinterpret_cast<char*>(text + 1), text[0]) == "<key 3>") std::memcpy(text, "\x05Mixer", 6);
    };
    install_palette_tool_tip_services(&services);
    for (const auto& [at, shown] : {std::pair{Point{60, 60}, "Mixer"}, std::pair{Point{20, 20}, "Mixer Pad"}}) {
        WindowRef w = show_tool_tip(p, at);
        ASSERT_NE(w, nullptr);
        set_global_tool_tip(w);
        EXPECT_EQ(global_tool_tip_text(), shown);
        dispose_global_tool_tip();
    }
    install_palette_tool_tip_services(nullptr);
}

TEST_F(ToolTips, AnObjectsOwnTextReplacesItsNameAndNoneHidesIt) {
    palette_obj* program = nullptr;
    for (TQueue* e = p->objects.next; e != &p->objects; e = e->next)
        if (static_cast<palette_obj*>(e)->type == kTypeRectProgram) program = static_cast<palette_obj*>(e);
    ASSERT_NE(program, nullptr);
    auto* authored = dynamic_cast<authored_object*>(program);
    ASSERT_NE(authored, nullptr);
    unsigned char text[256] = {0};
    ASSERT_TRUE(authored->set_text_field("tip", "Mix the colours"));
    object_tool_tip(program, text, Point{20, 20});
    EXPECT_EQ(S(text), "Mix the colours");
    ASSERT_TRUE(authored->set_text_field("tip", "(none)"));
    EXPECT_EQ(show_tool_tip(p, Point{20, 20}), nullptr);
}

// A custom palette's button shows its command's tooltip whole, past the 63 characters of the
// button's own field; a command without one leaves the button's own text.
TEST_F(ToolTips, ACustomButtonShowsItsCommandsTooltip) {
    const std::string longTip(120, 'w');
    const Rect r{10, 50, 40, 80};
    struct Case {
        std::string commandTip, ownTip, shown;
    } cases[] = {{longTip, "short", longTip}, {"", "own", "own"}, {"(none)", "own", ""}, {"", "", "Button"}};
    struct Command : Vexlo::Lumivar::Commands::CCustomPalCommand {
        using CCustomPalCommand::CCustomPalCommand;
        void Execute() override {}
    };
    for (const Case& c : cases) {
        rect_picture_object button(7, kTypeRectPicture, 0, p, nullptr, &r, P("Button"));
        button.command = new Command("Brush", c.commandTip);
        ASSERT_TRUE(button.set_text_field("tip", c.ownTip));
        unsigned char text[256] = {0};
        object_tool_tip(&button, text, Point{20, 60});
        EXPECT_EQ(S(text), c.shown) << c.commandTip << " / " << c.ownTip;
    }
}

// A drawn object's tooltip is its helper's answer: its text, the object's name when it answers
// without one, nothing when it declines whatever it wrote.
TEST_F(ToolTips, ADrawnObjectShowsItsHelpersTextItsNameOrNothing) {
    struct Helper : CPalettedBuddy {
        Helper(bool a, const char* s) : answers(a), says(s) {}
        void OnHit(WindowRef, const Rect&, Point, long, unsigned short) override {}
        void OnDraw(WindowRef, const Rect&) override {}
        bool OnToolTip(const Rect&, Point, unsigned char* text) override {
            std::memcpy(text, P(says), std::strlen(says) + 1);
            return answers;
        }
        void ResetData() override {}
        bool answers;
        const char* says;
    };
    struct Case {
        bool answers;
        const char* says;
        const char* shown;
    } cases[] = {{true, "R:1 G:2 B:3", "R:1 G:2 B:3"}, {true, "", "Mixer"}, {false, "stale", ""}, {false, "", ""}};
    const Rect r{50, 50, 80, 80};
    for (const Case& c : cases) {
        quickdraw_rect_object drawn(9, 0, 0, p, nullptr, &r, P("Mixer"));
        drawn.buddy = new Helper(c.answers, c.says);
        unsigned char text[256] = {0};
        object_tool_tip(&drawn, text, Point{60, 60});
        EXPECT_EQ(S(text), c.shown) << c.answers << " " << c.says;
    }
}

TEST_F(ToolTips, TheTooltipWaitsForMoreThanTenTicksOfRestAndGoesWhenThePointerMoves) {
    EventRecord e = At(20, 20);
    CPI_update_tooltip(p, &e);  // from elsewhere: the rest starts here
    CPI_update_tooltip(p, &e);
    EXPECT_TRUE(tool_tip_timing());
    TestSetTickCount(TickCount() + 10);
    e = At(22, 23);
    CPI_update_tooltip(p, &e);
    EXPECT_EQ(get_global_tool_tip(), nullptr);
    TestSetTickCount(TickCount() + 1);
    CPI_update_tooltip(p, &e);
    ASSERT_NE(get_global_tool_tip(), nullptr);
    EXPECT_EQ(global_tool_tip_text(), "Mixer Pad");
    e = At(40, 20);
    CPI_update_tooltip(p, &e);
    EXPECT_EQ(get_global_tool_tip(), nullptr);
    // Tooltips off: nothing is timed.
    set_tool_tips_on(false);
    CPI_update_tooltip(p, &e);
    CPI_update_tooltip(p, &e);
    EXPECT_FALSE(tool_tip_timing());
    set_tool_tips_on(true);
}

// While a selector's drop-down list is up over the palette, the pointer resting on the button
// that opened it brings up no tooltip: it would be drawn across the list's first row.
TEST_F(ToolTips, NoTooltipComesUpWhileASelectorListIsShown) {
    const Rect bounds{0, 0, 100, 100};
    WindowRef list = nullptr;
    ASSERT_EQ(CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &list), noErr);
    glSelectorWindow = list;
    ShowWindow(list);
    EventRecord e = At(20, 20);
    for (int i = 0; i < 3; ++i) {
        CPI_update_tooltip(p, &e);
        TestSetTickCount(TickCount() + 11);
    }
    EXPECT_EQ(get_global_tool_tip(), nullptr);
    // Once it is taken down, the rest shows the tooltip again.
    HideWindow(list);
    for (int i = 0; i < 3; ++i) {
        CPI_update_tooltip(p, &e);
        TestSetTickCount(TickCount() + 11);
    }
    EXPECT_NE(get_global_tool_tip(), nullptr);
    glSelectorWindow = nullptr;
    DisposeWindow(list);
}

}  // namespace
