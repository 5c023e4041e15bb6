// Collapsible sections of a palette: opened, closed, hidden and shown, their headers' parts
// clicked, and their own objects drawn and clicked only while open; the browser object's panel.
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/PaletteWindows.h"

#include <string>
#include <utility>
#include <vector>

#include "PaletteObjectFixture.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "tests/support/platform/Answerer.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PictureObjects.h"

namespace {

// An object of a section that counts its draws and clicks.
struct Counted : palette_obj {
    Counted(palette* p, const Rect& r) : palette_obj(1, 99, kObjTakesClicks, p, nullptr, &r, nullptr) {}
    bool draw(char**, Rect*, short pass) override { return pass == kDrawWindow && ++drawn; }
    bool hit(EventRecord*) override { return ++hits, true; }
    void ShowHide(bool show) override { shown = show; }
    int drawn = 0, hits = 0;
    bool shown = false;
};

class Sections : public PaletteObjects {
protected:
    void SetUp() override {
        PaletteObjects::SetUp();
        owner.current_state_number = 0;
        owner.current_state = nullptr;
        for (int i = 0; i < 3; ++i) {
            const Rect header{short(i * 17), 0, short(i * 17 + 17), 200};
            auto* s = new score_card_object(short(i + 1), 0, kObjTakesClicks, &owner, &header, P(("Section " + std::to_string(i + 1)).c_str()), -1, P("Brush Controls"));
            s->content_height = 40;
            owner.objects.PushBack(s);
            cards.push_back(s);
        }
        const Rect inside{25, 20, 45, 60};  // window coordinates of the open first section
        item = new Counted(&owner, inside);
        cards[0]->adopt(item);
    }
    void TearDown() override {
        // A section deletes its own objects.
        for (score_card_object* s : cards) {
            TQueue::Remove(s);
            delete s;
        }
        PaletteObjects::TearDown();
    }
    std::vector<score_card_object*> cards;
    Counted* item = nullptr;
};

TEST_F(Sections, OpeningAndClosingMoveTheFollowingSectionsAndKeepTheObjectsInPlace) {
    score_card_object* s = cards[0];
    EXPECT_TRUE(s->closed);
    EXPECT_EQ(item->state_number, 1);
    EXPECT_EQ(item->rect.top, 8);  // relative to the header's bottom while closed
    s->open(false);
    EXPECT_FALSE(s->closed);
    EXPECT_EQ(item->rect.top, 25);
    EXPECT_EQ(item->state_number, 0);
    EXPECT_TRUE(item->shown);
    EXPECT_EQ(s->bounds.bottom, 57);
    EXPECT_EQ(s->ro_rect.top, 17);
    EXPECT_EQ(s->ro_rect.bottom, 57);
    EXPECT_EQ(cards[1]->rect.top, 57);
    EXPECT_EQ(cards[2]->rect.top, 74);
    // Again: nothing changes.
    s->open(false);
    EXPECT_EQ(cards[1]->rect.top, 57);
    s->close(false);
    s->close(false);
    EXPECT_EQ(item->rect.top, 8);
    EXPECT_FALSE(item->shown);
    EXPECT_EQ(cards[1]->rect.top, 17);
    EXPECT_EQ(s->ro_rect.bottom, 0);
    s->open(false);
    EXPECT_EQ(item->rect.top, 25);
    EXPECT_EQ(s->GetShort(), 0);
}

TEST_F(Sections, OwnObjectsDrawAndTakeClicksOnlyWhileOpenAndShown) {
    score_card_object* s = cards[0];
    Rect all{0, 0, 200, 300};
    SetPortWindowPort(owner.window);
    EXPECT_TRUE(s->draw(nullptr, &all, kDrawWindow));
    EXPECT_EQ(item->drawn, 0);
    EventRecord e{};
    e.where = Point{30, 30};
    EXPECT_FALSE(s->hit(&e));
    EXPECT_EQ(s->FindObject(e.where), nullptr);
    // Nor at the place its object's relative coordinates name while closed.
    EXPECT_EQ(s->FindObject(Point{20, 30}), nullptr);
    s->open(false);
    SetPortWindowPort(owner.window);
    EXPECT_TRUE(s->draw(nullptr, &all, kDrawWindow));
    EXPECT_EQ(item->drawn, 1);
    EXPECT_TRUE(s->hit(&e));
    EXPECT_EQ(item->hits, 1);
    EXPECT_EQ(s->FindObject(e.where), item);
    // Hidden: nothing draws and nothing is taken, the header neither; it stays open.
    s->Hide(false);
    EXPECT_FALSE(s->Visible());
    EXPECT_FALSE(s->draw(nullptr, &all, kDrawWindow));
    EXPECT_FALSE(s->hit(&e));
    e.where = Point{5, 100};
    EXPECT_FALSE(s->hit(&e));
    EXPECT_EQ(item->hits, 1);
    EXPECT_FALSE(item->shown);
    s->Show(false);
    EXPECT_FALSE(s->closed);
    EXPECT_TRUE(item->shown);
    EXPECT_EQ(item->state_number, 0);
    // A closed section shown again keeps its objects hidden under its header.
    s->Hide(false);
    s->close(false);
    s->Show(false);
    EXPECT_TRUE(s->Visible());
    EXPECT_FALSE(item->shown);
    EXPECT_EQ(item->state_number, 1);
}

TEST_F(Sections, TheHeaderDrawsItsPartsAndTheirClicksOpenCloseFocusAndHide) {
    score_card_object* s = cards[1];
    Rect all{0, 0, 200, 300};
    SetPortWindowPort(owner.window);
    s->draw(nullptr, &all, kDrawWindow);
    EXPECT_GT(s->title_end, s->rect.left + 15);
    // The close box's square grows with the header.
    const Rect box = s->close_box_rect();
    const Rect square{short(s->rect.top + 1), 167, short(s->rect.bottom - 1), 182};
    EXPECT_TRUE(EqualRect(&box, &square));
    // The title of a closed section opens it alone; of an open one closes it.
    cards[0]->open(false);
    EventRecord e{};
    e.where = Point{short(s->rect.top + 8), 25};
    EXPECT_TRUE(s->hit(&e));
    EXPECT_FALSE(s->closed);
    EXPECT_TRUE(cards[0]->closed);
    e.where = Point{short(s->rect.top + 8), 25};
    EXPECT_TRUE(s->hit(&e));
    EXPECT_TRUE(s->closed);
    // Shift on the triangle opens every section.
    e = Press(Point{short(s->rect.top + 8), 6}, {}, shiftKey);
    EXPECT_TRUE(s->hit(&e));
    for (score_card_object* c : cards) EXPECT_FALSE(c->closed);
    // The close box hides it.
    e.where = Point{short(s->rect.top + 8), 175};
    EXPECT_TRUE(s->hit(&e));
    EXPECT_FALSE(s->Visible());
    // The cursors: the empty part drags, the rest of the header is the header's.
    EventRecord over{};
    over.where = Point{short(cards[2]->rect.top + 8), 150};
    cards[2]->title_end = 80;
    EXPECT_EQ(cards[2]->GetCursor(&over), 205);
    over.where.h = 10;
    EXPECT_EQ(cards[2]->GetCursor(&over), 140);
    over.where.v = 250;
    EXPECT_EQ(cards[2]->GetCursor(&over), -1);
}

// The layers section alone shows the caution icon, and only while it is asked for; a click on
// the icon runs the caution's alert, never the close box beside it.
TEST_F(Sections, TheLayersSectionsCautionIconShowsWhenAskedAndTellsWhy) {
    static int alerts = 0;
    alerts = 0;
    install_operation("brush_caution_alert", +[] { ++alerts; });
    score_card_object* s = cards[1];
    const Rect c = s->caution_rect(), box = s->close_box_rect();
    EXPECT_LE(c.right, box.left);
    EventRecord e{};
    e.where = Point{short((c.top + c.bottom) / 2), short((c.left + c.right) / 2)};
    for (const auto& [index, asked] : {std::pair{short(30), true}, std::pair{short(31), false}}) {
        s->section_index = index;
        show_brush_caution_icon = false;
        EXPECT_FALSE(s->caution_shown());
        show_brush_caution_icon = asked || index == 31;
        EXPECT_EQ(s->caution_shown(), asked);
        Rect all{0, 0, 200, 300};
        SetPortWindowPort(owner.window);
        EXPECT_TRUE(s->draw(nullptr, &all, kDrawWindow));
        alerts = 0;
        if (asked) {
            EXPECT_TRUE(s->hit(&e));
            EXPECT_EQ(alerts, 1);
            EXPECT_TRUE(s->Visible());
        }
    }
    show_brush_caution_icon = false;
}

// A section of a palette that has its own menu (the Colors palette's, number 17) pops up that
// menu from its header's triangle, built from the palette's command bar; the pick goes on as a
// menu pick with the section as its object.
TEST_F(Sections, TheMenuTrianglePopsUpThePalettesOwnMenu) {
    static long picked = 0;
    static palette_obj* from = nullptr;
    ScoreCardPaletteHooks hooks;
    hooks.do_menu = +[](long pick, short, palette_obj* object) { return from = object, picked = pick; };
    install_score_card_hooks(&hooks);
    MenuRef menu = NewMenu(321, (ConstStr255Param) "\x06" "Colors");
    AppendMenuItemText(menu, (ConstStr255Param) "\x10Hide Color Wheel");
    AppendMenuItemText(menu, (ConstStr255Param) "\x0FHide Color Info");
    const MENU_INFO kept = GetMenuInfo("MenuPalettes|Colors");
    SetMenuInfo("MenuPalettes|Colors", MENU_INFO{menu, 321});
    score_card_object* s = cards[1];
    s->menu_id = 17;
    const Rect part = s->menu_triangle_rect();
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Hide Color Info"});
        EventRecord e = Press(Point{short((part.top + part.bottom) / 2), short((part.left + part.right) / 2)});
        EXPECT_TRUE(s->hit(&e));
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(picked, (321L << 16) | 2);
    EXPECT_EQ(from, s);
    EXPECT_TRUE(s->Visible());
    SetMenuInfo("MenuPalettes|Colors", kept);
    install_score_card_hooks(nullptr);
    s->menu = nullptr;
    DisposeMenu(menu);
}

TEST_F(Sections, ABrowserShowsAPlainPanelOnlyInsideASectionOfAShownPalette) {
    const Rect r{30, 10, 80, 190};
    auto* loose = Kept(new browser_object(4, 0, 0, &owner, nullptr, &r, P("web")));
    Rect all{0, 0, 200, 300};
    EXPECT_EQ(loose->GetWindowHandle(), nullptr);
    EXPECT_TRUE(loose->draw(nullptr, &all, kDrawWindow));
    EXPECT_EQ(loose->GetWebControl(), nullptr);
    auto* b = new browser_object(5, 0, 0, &owner, nullptr, &r, P("web"));
    cards[0]->adopt(b);
    cards[0]->open(false);
    b->Navigate(std::string(2000, 'a').c_str());
    EXPECT_EQ(std::strlen(b->page), 1023u);
    EXPECT_TRUE(b->draw(nullptr, &all, kDrawWindow));
    ASSERT_NE(b->GetWebControl(), nullptr);
    Rect view{0, 0, 0, 0}, palette{0, 0, 0, 0};
    GetWindowBounds(b->GetWebControl(), kWindowContentRgn, &view);
    GetWindowBounds(owner.window, kWindowContentRgn, &palette);
    EXPECT_EQ(view.top, palette.top + 30);
    EXPECT_EQ(view.left, palette.left + 10);
    // It moves with its section; closing the section destroys the view.
    cards[0]->translate(0, 5);
    GetWindowBounds(b->GetWebControl(), kWindowContentRgn, &view);
    EXPECT_EQ(view.top, palette.top + 35);
    cards[0]->close(false);
    EXPECT_EQ(b->GetWebControl(), nullptr);
}

// The view's window is bound to the palette's: a dragged palette takes the view along, placing
// the view moves no palette, and the object has the keyboard; once the view goes, the palette
// window is back in its own group.
TEST_F(Sections, ABrowsersViewMovesWithItsPaletteWindow) {
    const Rect r{30, 10, 80, 190};
    const WindowGroupRef own = GetWindowGroup(owner.window);
    auto* b = new browser_object(5, 0, 0, &owner, nullptr, &r, P("web"));
    cards[0]->adopt(b);
    cards[0]->open(false);
    Rect all{0, 0, 200, 300};
    EXPECT_TRUE(b->draw(nullptr, &all, kDrawWindow));
    ASSERT_NE(b->GetWebControl(), nullptr);
    const WindowGroupRef bound = GetWindowGroup(b->GetWebControl());
    EXPECT_EQ(GetWindowGroup(owner.window), bound);
    EXPECT_NE(bound, own);
    EXPECT_EQ(GetWindowGroupParent(bound), own);
    EXPECT_EQ(get_obj_with_focus(), b);
    auto bounds = [](WindowRef w) {
        Rect at{0, 0, 0, 0};
        GetWindowBounds(w, kWindowContentRgn, &at);
        return at;
    };
    const Rect palette = bounds(owner.window);
    cards[0]->translate(0, 5);
    EXPECT_EQ(bounds(owner.window).top, palette.top);
    EXPECT_EQ(bounds(b->GetWebControl()).top, palette.top + 35);
    MoveWindow(owner.window, short(palette.left + 40), short(palette.top + 20), false);
    EXPECT_EQ(bounds(b->GetWebControl()).top, palette.top + 55);
    EXPECT_EQ(bounds(b->GetWebControl()).left, palette.left + 50);
    cards[0]->close(false);
    EXPECT_EQ(b->GetWebControl(), nullptr);
    EXPECT_EQ(GetWindowGroup(owner.window), own);
    set_obj_with_focus(nullptr);
}

// With the program's web control installed the object's view is a web view: made over the
// object in the section's palette window with the page asked for before, told each new page,
// moved with the section and destroyed when it closes.
TEST_F(Sections, ABrowserLoadsItsPageInTheInstalledWebView) {
    struct Web {
        WindowRef window = nullptr;
        Rect frame{}, clip{};
        std::vector<std::string> pages;
    };
    static std::vector<Web*> made;
    static int destroyed = 0;
    made.clear();
    destroyed = 0;
    BrowserViewServices s;
    s.create = [](WindowRef, const Rect& frame) -> void* {
        auto* web = new Web;
        web->frame = frame;
        Rect at{0, 0, 10, 10};
        CreateNewWindow(kPlainWindowClass, kWindowNoTitleBarAttribute, &at, &web->window);
        made.push_back(web);
        return web;
    };
    s.container = [](void* web) { return static_cast<Web*>(web)->window; };
    s.navigate = [](void* web, const char* path) { static_cast<Web*>(web)->pages.emplace_back(path); };
    s.move = [](void* web, const Rect& frame, const Rect& clip) {
        static_cast<Web*>(web)->frame = frame;
        static_cast<Web*>(web)->clip = clip;
    };
    s.destroy = [](void* web) {
        DisposeWindow(static_cast<Web*>(web)->window);
        delete static_cast<Web*>(web);
        ++destroyed;
    };
    install_browser_view_services(&s);
    const Rect r{30, 10, 80, 190};
    auto* b = new browser_object(5, 0, 0, &owner, nullptr, &r, P("web"));
    cards[0]->adopt(b);
    cards[0]->open(false);
    b->Navigate("/pages/first.html");
    Rect all{0, 0, 200, 300};
    EXPECT_TRUE(b->draw(nullptr, &all, kDrawWindow));
    ASSERT_EQ(made.size(), 1u);
    Web* web = made[0];
    EXPECT_EQ(b->GetWebControl(), web->window);
    EXPECT_EQ(web->pages, std::vector<std::string>{"/pages/first.html"});
    EXPECT_EQ(web->frame.top, 30);
    EXPECT_EQ(web->frame.left, 10);
    b->Navigate("/pages/second.html");
    EXPECT_EQ(web->pages.back(), "/pages/second.html");
    cards[0]->translate(0, 5);
    EXPECT_EQ(web->frame.top, 35);
    cards[0]->close(false);
    EXPECT_EQ(b->GetWebControl(), nullptr);
    EXPECT_EQ(destroyed, 1);
    install_browser_view_services(nullptr);
}

}  // namespace
