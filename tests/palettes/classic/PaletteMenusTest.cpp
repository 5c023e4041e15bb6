// Pop-ups, picture menus and menu bars of a palette over the program's menus, read back from
// their stored form and driven by clicks answered as the user picks.
#include "palettes/classic/PaletteMenus.h"

#include <array>

#include "PaletteObjectFixture.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/menus/MenuState.h"
#include "commands/update/MenuCategories.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PictureObjects.h"
#include "tests/support/platform/Answerer.h"
#include "platform/qd/QDDrawing.h"
#include "platform/ui/Menus.h"

namespace {

using PaletteMenus = PaletteObjects;

// The zoom pop-up as the property bar's source authors it: menu 7, titled, filled by the
// zoom's stuffing procedure.
popup_object* ZoomPopup(palette* p, palette_state* s, const Rect& r) {
    auto* o = new popup_object(3, 0, kObjAnchorTop | kObjAnchorLeft, p, s, &r, reinterpret_cast<const unsigned char*>("\x04Zoom"), true);
    o->set_number_field("menu", std::array<long, 1>{7}.data(), 1);
    o->set_text_field("command", "Set Zoom Factor");
    o->set_text_field("update", "Zoom Factor");
    o->set_text_field("tip", "Zoom");
    return o;
}

TEST(PaletteMenuMap, StoredMenuIdsMapToTheIdsInUse) {
    const short floaters = MenuIDPFloaters;
    MenuIDPFloaters = 222;
    struct Case {
        short stored, used;
    } cases[] = {{149, 222}, {132, 179}, {26, 16}, {206, 206}, {7, 7}, {5, 5}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(GetMenuIDFromMap(c.stored), c.used) << c.stored;
    MenuIDPFloaters = floaters;
}

TEST_F(PaletteMenus, AStoredPopUpTakesItsMenuItsStuffingAndItsCategory) {
    install_operation("stuff_zoom_menu", +[](popup_record* r) { *r->value_ptr = 10; });
    popup_object* o = Stored(ZoomPopup(&owner, &page, Rect{10, 10, 30, 150}));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->record.menu, nullptr);
    EXPECT_EQ(o->record.menu_id, 7);
    EXPECT_EQ(text_of(o->command_name), "Set Zoom Factor");
    EXPECT_EQ(text_of(o->tip), "Zoom");
    EXPECT_TRUE(o->flags & kObjRegistered);
    // The stuffing chose the tenth item; values are 0-based outside.
    EXPECT_EQ(o->GetShort(), 9);
    unsigned char text[256];
    o->GetString(text);
    EXPECT_EQ(text_of(text), "200%");
    // The label sits left of the box; the box keeps its place.
    EXPECT_LT(o->record.title_rect.left, o->record.title_rect.right);
    EXPECT_EQ(o->record.item_rect.left, o->record.title_rect.right + 2);
    EXPECT_EQ(o->record.title_rect.right, o->record.item_rect.left - 2);
    EXPECT_LE(o->rect.left, o->record.title_rect.left);
    // The update table reaches it by its category.
    update_short_dispatcher(348, 1, false);
    EXPECT_EQ(o->GetShort(), 1);
    // No menu by that id: no menu, no text, no change by a click.
    auto* none = ZoomPopup(&owner, &page, Rect{40, 10, 60, 150});
    none->set_number_field("menu", std::array<long, 1>{4321}.data(), 1);
    popup_object* bare = Stored(none);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->record.menu, nullptr);
    bare->GetString(text);
    EXPECT_EQ(text_of(text), "");
}

// Fitted to the property bar (its height, packed left to right), a pop-up keeps the box it was
// given, so that its choice shows, and a titled one its label left of the box; fitting again
// changes nothing.
TEST_F(PaletteMenus, FittingAPopUpKeepsItsBoxAndItsLabel) {
    install_operation("stuff_zoom_menu", +[](popup_record* r) { *r->value_ptr = 10; });
    struct Case {
        bool titled;
        Rect rect, box;
    } cases[] = {{true, {8, 132, 28, 262}, {8, 172, 28, 262}}, {false, {8, 728, 28, 836}, {8, 728, 28, 836}}};
    for (const Case& c : cases) {
        popup_object* o = Kept(new popup_object(3, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &c.rect,
                                                reinterpret_cast<const unsigned char*>("\x04Zoom"), c.titled));
        o->set_number_field("box", std::array<long, 4>{c.box.top, c.box.left, c.box.bottom, c.box.right}.data(), 4);
        const short box = short(c.box.right - c.box.left);
        for (int fitting = 0; fitting < 2; ++fitting) {
            o->IdealResize();
            EXPECT_EQ(o->record.item_rect.right - o->record.item_rect.left, box) << c.titled;
            EXPECT_EQ(o->record.item_rect.right, o->rect.right) << c.titled;
            if (c.titled) {
                EXPECT_GT(o->record.title_rect.right - o->record.title_rect.left, 10);
                EXPECT_EQ(o->record.title_rect.left, o->rect.left);
                EXPECT_EQ(o->record.item_rect.left, o->record.title_rect.right + 2);
            } else {
                EXPECT_EQ(o->record.item_rect.left, o->rect.left);
            }
        }
    }
}

// Written and read again, the original kept.
template <typename T>
T* RepackedFrom(T* o, palette* owner, std::vector<std::unique_ptr<palette_obj>>& made) {
    std::vector<char> bytes(size_t(o->packsize()));
    char* out = bytes.data();
    o->pack(out, 1);
    const char* in = bytes.data();
    palette_obj* back = unpack_object(in, bytes.data() + bytes.size(), owner, nullptr);
    if (!back) return nullptr;
    made.emplace_back(back);
    return dynamic_cast<T*>(back);
}

// A mapped id is what the menus use; what is written back is the id as stored, so a palette
// saved twice still names its menu.
TEST_F(PaletteMenus, APopUpAndAPictureMenuWriteBackTheMenuIdTheyWereReadWith) {
    auto Repacked = [&](auto* o) { return RepackedFrom(o, &owner, made); };
    auto* pop = ZoomPopup(&owner, &page, Rect{10, 10, 30, 150});
    pop->set_number_field("menu", std::array<long, 1>{132}.data(), 1);
    popup_object* once = Stored(pop);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->record.menu_id, 179);
    EXPECT_EQ(once->stored_menu, 132);
    popup_object* twice = Repacked(once);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->stored_menu, 132);
    EXPECT_EQ(twice->record.menu_id, 179);

    const Rect r{50, 10, 74, 34};
    auto* pictureMenu = new rect_picture_menu_object(4, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r, P("Sizes"));
    pictureMenu->set_number_field("menu", std::array<long, 1>{212}.data(), 1);
    rect_picture_menu_object* again = Repacked(Stored(pictureMenu));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->stored_menu, 212);
    EXPECT_EQ(again->record.menu_id, 169);
}

TEST_F(PaletteMenus, AClickPicksAnItemThatRunsTheCommandAndShowsIt) {
    popup_object* o = Stored(ZoomPopup(&owner, &page, Rect{10, 10, 30, 150}));
    ASSERT_NE(o, nullptr);
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"400%"});
        EventRecord e = Press(Point{20, 100}, {}, shiftKey);
        EXPECT_TRUE(o->hit(&e));
        EXPECT_TRUE(answers.failures().empty());
    }
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(g_ran_commands[0].command, "Set Zoom Factor");
    EXPECT_EQ(g_ran_commands[0].object, o);
    EXPECT_EQ(g_ran_commands[0].modifiers, shiftKey);
    EXPECT_EQ(o->GetShort(), 10);
    CharParameter mark = 0;
    GetItemMark(o->record.menu, 11, &mark);
    EXPECT_NE(mark, 0);
    // The same item again runs nothing.
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"400%"});
        EventRecord e = Press(Point{20, 100});
        EXPECT_TRUE(o->hit(&e));
    }
    EXPECT_EQ(g_ran_commands.size(), 1u);
    // Disabled, or while a command is picked for a key or a tear-off: the click is not taken.
    EventRecord e = Press(Point{20, 100});
    customizing_keys = true;
    EXPECT_FALSE(o->hit(&e));
    customizing_keys = false;
    tearing_off_menu = true;
    EXPECT_FALSE(o->hit(&e));
    tearing_off_menu = false;
    o->Enable(false, false);
    EXPECT_FALSE(o->hit(&e));
    TestResetEvents();
    EXPECT_EQ(g_ran_commands.size(), 1u);
    // Drawn in the window's pass only.
    Rect all{0, 0, 200, 300};
    EXPECT_FALSE(o->draw(nullptr, &all, kDrawOffscreen));
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
}

TEST_F(PaletteMenus, SettingTheValueItHoldsAsksNoRedraw) {
    static int drawn = 0;
    drawn = 0;
    g_draw_palette_area = +[](palette*, const Rect&) { ++drawn; };
    popup_object* o = Stored(ZoomPopup(&owner, &page, Rect{10, 10, 30, 150}));
    ASSERT_NE(o, nullptr);
    o->SetShort(3, true);
    EXPECT_EQ(drawn, 1);
    o->SetShort(3, true);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(o->GetShort(), 3);
    CharParameter mark = 0;
    GetItemMark(o->record.menu, 4, &mark);
    EXPECT_NE(mark, 0);
    g_draw_palette_area = nullptr;
}

TEST_F(PaletteMenus, ShorteningATitleKeepsAPascalStringAndAtLeastOneCharacter) {
    ASSERT_NE(UI_font, nullptr);
    unsigned char text[256];
    auto set = [&](const std::string& s) {
        text[0] = UInt8(s.size());
        std::memcpy(text + 1, s.data(), s.size());
    };
    set("Brush");
    EXPECT_FALSE(interface_limit_length(text, 200));
    EXPECT_EQ(text_of(text), "Brush");
    EXPECT_TRUE(interface_limit_length(text, 2));
    EXPECT_EQ(text_of(text), "B...");
    set("Brush Controls");
    const short full = interface_string_width(text);
    EXPECT_TRUE(interface_limit_length(text, short(full - 4)));
    EXPECT_LE(interface_string_width(text), full - 4);
    EXPECT_EQ(text_of(text).substr(text[0] - 3), "...");
    // A full string and a width it overflows: the ellipsis takes the place of characters.
    set(std::string(255, 'W'));
    EXPECT_TRUE(interface_limit_length(text, short(interface_string_width(text) - 1)));
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(text_of(text).substr(252), "...");
}

TEST_F(PaletteMenus, APictureMenuSendsItsPickByNameOrAsAMenuPick) {
    const Rect r{50, 10, 74, 34};
    auto* layer = new rect_picture_menu_object(4, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r, P("Sizes"));
    layer->set_number_field("menu", std::array<long, 1>{3100}.data(), 1);
    layer->set_text_field("command", "Set Zoom Factor");
    layer->set_picture_id(0, 1001);
    rect_picture_menu_object* o = Stored(layer);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->picture, nullptr);
    ASSERT_NE(o->record.menu, nullptr);
    EXPECT_EQ(o->GetShort(), -1);
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Large"});
        EventRecord e = Press(Point{60, 20});
        EXPECT_TRUE(o->hit(&e));
    }
    ASSERT_EQ(g_ran_commands.size(), 1u);
    EXPECT_EQ(g_ran_commands[0].command, "Set Zoom Factor");
    EXPECT_EQ(g_ran_commands[0].pick, (3100L << 16) | 3);
    EXPECT_FALSE(o->flags & kObjHighlighted);
    // A name the commands do not know goes to the menu picks, even while a tear-off is picked.
    set_name_field(o->command_name, "No Such Command");
    tearing_off_menu = true;
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Small"});
        EventRecord e = Press(Point{60, 20});
        EXPECT_TRUE(o->hit(&e));
    }
    tearing_off_menu = false;
    EXPECT_EQ(g_ran_commands.size(), 1u);
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0], (3100L << 16) | 1);
    // Its picture loads when drawn, in the window's pass.
    Rect all{0, 0, 200, 300};
    SetPortWindowPort(owner.window);
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
}

// While its menu is open the picture button shows pressed: its picture at half strength over
// the pressed bevel, then whole again.
TEST_F(PaletteMenus, APictureMenuShowsItsPictureFaintWhilePressed) {
    const Rect r{50, 10, 74, 34};
    auto* o = Kept(new rect_picture_menu_object(4, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r, P("Sizes")));
    o->picture = make_new_pic(24, 24);
    const Rect whole{0, 0, 24, 24};
    fill_pic_rect(o->picture, &whole, 0xCC0000);
    Rect all{0, 0, 200, 300};
    auto red_at_centre = [&] {
        SetPortWindowPort(owner.window);
        EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
        RGBColor c;
        GetCPixel(22, 62, &c);
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    };
    EXPECT_EQ(red_at_centre(), 0xCC0000u);
    o->flags |= kObjHighlighted;
    EXPECT_NE(red_at_centre(), 0xCC0000u);
    o->flags &= ~UInt32(kObjHighlighted);
    EXPECT_EQ(red_at_centre(), 0xCC0000u);
}

// Counts its drawings in the window's pass.
struct Drawn : palette_obj {
    Drawn(palette* p, const Rect& r) : palette_obj(1, 99, 0, p, nullptr, &r, nullptr) {}
    bool draw(char**, Rect*, short pass) override { return pass == kDrawWindow && ++times; }
    int times = 0;
};

// A click on a menu bar draws first what the window still owes, so that the title's highlight
// inverts what shows; the port is left in the plain font the menus measure with.
TEST_F(PaletteMenus, AMenuBarClickDrawsThePendingUpdateFirst) {
    palette_menu(7);
    const Rect r{0, 0, 16, 300};
    auto* layer = new menu_bar_object(5, 0, 0, &owner, &page, &r, P("bar"));
    for (auto [f, v] : std::initializer_list<std::pair<const char*, long>>{{"offset", 8}, {"spacing", 60}, {"count", 1}, {"menu1", 7}})
        EXPECT_TRUE(layer->set_number_field(f, &v, 1)) << f;
    menu_bar_object* o = Stored(layer);
    ASSERT_NE(o, nullptr);
    Drawn probe(&owner, Rect{40, 10, 60, 60});
    owner.objects.PushBack(&probe);
    Rect whole;
    GetWindowPortBounds(owner.window, &whole);
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        if (pending)
            InvalWindowRect(owner.window, &whole);
        else
            ValidWindowRect(owner.window, &whole);
        probe.times = 0;
        DialogAnswerer answers;
        answers.PickPopUpItem({"25%"});
        EventRecord e = Press(Point{8, 20});
        EXPECT_TRUE(o->hit(&e));
        EXPECT_EQ(probe.times > 0, pending);
        EXPECT_EQ(GetWindowPort(owner.window)->txFont, 0);
        EXPECT_EQ(GetWindowPort(owner.window)->txSize, 12);
    }
    TQueue::Remove(&probe);
}

TEST_F(PaletteMenus, AMenuBarOpensTheMenuUnderThePointerAndPassesThePick) {
    for (short id : {7, 201, 3100}) palette_menu(id);
    const Rect r{0, 0, 16, 300};
    auto* layer = new menu_bar_object(5, 0, 0, &owner, &page, &r, P("bar"));
    for (auto [f, v] : std::initializer_list<std::pair<const char*, long>>{
             {"offset", 8}, {"spacing", 60}, {"count", 3}, {"menu1", 7}, {"menu2", 201}, {"menu3", 3100},
             {"colour", 0xEEEEEE}, {"text_colour", 0x202020}})
        EXPECT_TRUE(layer->set_number_field(f, &v, 1)) << f;
    menu_bar_object* o = Stored(layer);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->menu_ids[2], 3100);
    EXPECT_EQ(o->text_colour, 0x202020u);
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Medium"});
        EventRecord e = Press(Point{8, 140});
        EXPECT_TRUE(o->hit(&e));
        EXPECT_TRUE(answers.failures().empty());
    }
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0], (3100L << 16) | 2);
    // Far right still opens the last live menu; while a key is being assigned the pick is kept.
    customizing_keys = true;
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"25%"});
        EventRecord e = Press(Point{8, 20});
        EXPECT_TRUE(o->hit(&e));
    }
    customizing_keys = false;
    EXPECT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(tear_off_menu_result, (7L << 16) | 3);
    // Its strip and titles go into the offscreen picture.
    pic_handle pic = make_new_pic(16, 300);
    Rect area{0, 0, 16, 300};
    EXPECT_TRUE(o->draw(pic, &area, kDrawOffscreen));
    EXPECT_EQ(pic_pixels(pic)[2] & 0xFFFFFF, 0xEEEEEEu);
    EXPECT_EQ(pic_pixels(pic)[15 * 300 + 2] & 0xFFFFFF, 0x202020u);
    dispose_pic(pic);
}

}  // namespace

namespace {

template <typename T>
std::vector<T*> ObjectsOfPage(short palette_number, short page) {
    std::vector<T*> out;
    palette* p = CPaletteMgr::GetAt(palette_number);
    if (!p) return out;
    for (queue* q = p->states.next; q != &p->states; q = q->next) {
        auto* s = reinterpret_cast<palette_state*>(q);
        if (s->number != page) continue;
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
            if (auto* o = dynamic_cast<T*>(static_cast<palette_obj*>(e))) out.push_back(o);
    }
    return out;
}

// The program's palettes carry their pop-ups with the menus and names they are authored with.
TEST_F(PaletteMenus, TheProgramsPalettesHoldTheirAuthoredPopUps) {
    set_palette_windows_enabled(false);
    ASSERT_TRUE(restore_new_interface_data(application_resource_file()));
    struct Case {
        short palette, page;
        const char* label;
        short items;
        const char* command;
        bool titled;  // else its label is a text of its own, over a box as wide as the section
    } cases[] = {{3, 1, "Zoom", 17, "Set Zoom Factor", true},
                 {4, 24, "Dab Type", 27, "Set Dab Type", false},
                 {4, 24, "Method", 0, "Set Brush Method", true},
                 {4, 12, "Expression", 11, "Set Expression Size", true},
                 {3, 8, "Fill", 2, "Set What To Fill", true},
                 {3, 8, "With", 4, "Set Fill With", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        popup_object* found = nullptr;
        for (popup_object* o : ObjectsOfPage<popup_object>(c.palette, c.page))
            if (text_of(o->name) == c.label) found = o;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(text_of(found->command_name), c.command);
        EXPECT_EQ(found->record.menu ? CountMenuItems(found->record.menu) : 0, c.items);
        EXPECT_EQ(found->has_title, c.titled);
        if (c.titled) EXPECT_LT(found->record.title_rect.left, found->record.title_rect.right);
    }
    EXPECT_EQ(ObjectsOfPage<rect_picture_object>(3, 1).size(), 1u);
    // The paint bucket's page: the gradient square and the fill-source preview.
    EXPECT_EQ(ObjectsOfPage<rect_program_object>(3, 8).size(), 2u);
    EXPECT_EQ(ObjectsOfPage<rect_program_object>(4, 24).size(), 1u);
    dispose_classic_palettes();
    set_palette_windows_enabled(true);
}

}  // namespace
