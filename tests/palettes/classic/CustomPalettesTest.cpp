// Custom palettes: made with and without windows, their grid of buttons, the numbered default
// names, deletion, and the palettes file written whole and read back (and refused line by line
// where it is damaged).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/menus/WindowMenu.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/core/MacMemory.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/MenuTesting.h"
#include "tests/support/platform/WindowTesting.h"
#include "window/display/Monitors.h"

namespace {

using namespace Vexlo::Lumivar::Commands;
namespace fs = std::filesystem;

const unsigned char* P(const std::string& text) {
    static unsigned char buffer[8][256];
    static int next = 0;
    unsigned char* b = buffer[next++ % 8];
    b[0] = UInt8(text.size());
    std::memcpy(b + 1, text.data(), text.size());
    return b;
}

std::string name_of(const score_card_object* s) { return std::string(reinterpret_cast<const char*>(s->name + 1), s->name[0]); }

std::string g_folder;
// The vanishing animations asked for: where (global) and how large.
std::vector<std::pair<Point, float>> g_poofs;

// A paper command carrying its own 34 x 34 icon.
CCmdSetPaper* paper(const std::string& key, short column, short row) {
    auto* c = new CCmdSetPaper("Papers", key, key);
    Handle icon = NewPictureBlock(34, 34);
    std::memset(*icon + 8, 0x40, 34 * 34 * 4);
    c->SetIcon(icon);
    c->column = column;
    c->row = row;
    c->width = 1;
    return c;
}

class CustomPaletteTest : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        Monitors::instance().recalculate();
        set_palette_windows_enabled(true);
        init_update_table();
        install_score_card_palettes();
        g_folder = (fs::temp_directory_path() / ("custom-palettes-" + std::to_string(::getpid()))).string();
        fs::create_directories(g_folder);
        static const CustomPalettes::CustomPaletteServices services = [] {
            CustomPalettes::CustomPaletteServices s;
            s.user_folder = [] { return g_folder + "/"; };
            s.default_name = [] { return std::string("Custom Palette"); };
            s.show_poof = [](Point where, float size) {
                g_poofs.emplace_back(where, size);
                return true;
            };
            return s;
        }();
        CustomPalettes::install_custom_palette_services(&services);
        g_poofs.clear();
        // The program's own sections hold 0 to 46.
        for (long i = 0; i < kFirstCustomSection; ++i) CScoreCardMgr::SetAt(i, nullptr);
    }
    void TearDown() override {
        CustomPalettes::DeleteAllPalettes();
        CustomPalettes::install_custom_palette_services(nullptr);
        CSCKManager::ResetInstance();
        dispose_all_palettes();
        CScoreCardMgr::RemoveAll();
        install_score_card_hooks(nullptr);
        fs::remove_all(g_folder);
        EventsFixture::TearDown();
    }
    score_card_object* make(const std::string& name = "") {
        return CustomPalettes::Create(Rect{100, 100, 200, 200}, -1, name.empty() ? nullptr : P(name), 64, true);
    }
    static std::string text(score_card_object* s) {
        std::ostringstream out;
        CustomPalettes::WriteScoreCardData(s, out, true);
        return out.str();
    }
    // A Shift-drag from one point of the card's window to another (local to it), as the screen
    // feeds it, given to the palette.
    void ShiftDrag(score_card_object* card, Point from, Point to) {
        const Rect g = ContentOf(card->owner->window);
        FeedMouse(kEventMouseDown, short(from.h + g.left), short(from.v + g.top), shiftKey);
        FeedMouse(kEventMouseDragged, short(to.h + g.left), short(to.v + g.top), shiftKey);
        FeedMouse(kEventMouseUp, short(to.h + g.left), short(to.v + g.top), shiftKey);
        EventRecord e = Next(mDownMask);
        e.where = Point{short(e.where.v - g.top), short(e.where.h - g.left)};
        e.modifiers = EventModifiers(shiftKey);
        palette_mouse_down(card->owner, &e);
    }
};

TEST_F(CustomPaletteTest, NewPalettesTakeTheNextIndexAndANumberedOrCutName) {
    score_card_object* first = make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->section_index, 47);
    EXPECT_EQ(name_of(first), "Custom Palette  1");
    EXPECT_EQ(CScoreCardMgr::GetAt(47), first);
    score_card_object* second = make(std::string(40, 'n'));
    EXPECT_EQ(second->section_index, 48);
    EXPECT_EQ(name_of(second), std::string(31, 'n'));
    // Index 47 taken: a wanted index in use gives the next free one at the end.
    score_card_object* third = CustomPalettes::Create(Rect{0, 0, 100, 100}, 47, P("x"), 64, false);
    EXPECT_EQ(third->section_index, 49);
    EXPECT_EQ(third->owner, nullptr);
}

// Window > Custom Palette lists the palettes after its own two items, below a separator that is
// one: no item reads "(-". Without palettes nothing follows the two.
TEST_F(CustomPaletteTest, TheMenuListsThePalettesBelowASeparator) {
    static MenuRef menu = nullptr;
    menu = NewMenu(900, P("Custom Palette"));
    AppendMenu(menu, P("Add Command"));
    AppendMenu(menu, P("Organizer"));
    InterfaceStateServices services = interface_state_services();
    const InterfaceStateServices kept = services;
    services.custom_palettes_menu = [] { return menu; };
    install_interface_state_services(&services);
    const short kept_first = first_cust_pal_menu_id;
    first_cust_pal_menu_id = short(CountMenuItems(menu) + 2);
    auto items = [] { return menu_item_texts(menu); };
    CustomPalettes::RebuildCustomPalettesMenu();
    EXPECT_EQ(items(), (std::vector<std::string>{"Add Command", "Organizer"}));
    make("Inks");
    make("Oils");
    CustomPalettes::RebuildCustomPalettesMenu();
    EXPECT_EQ(items(), (std::vector<std::string>{"Add Command", "Organizer", "-", "Inks", "Oils"}));
    CustomPalettes::RebuildCustomPalettesMenu();
    EXPECT_EQ(items().size(), 5u);
    first_cust_pal_menu_id = kept_first;
    install_interface_state_services(&kept);
    DisposeMenu(menu);
}

TEST_F(CustomPaletteTest, ButtonsSitOnTheGridAndMenuCommandsGoAfterTheLast) {
    score_card_object* card = make();
    ASSERT_TRUE(CustomPalettes::AddObjectButton(card, paper("Basic", 0, 0)));
    auto* picture = dynamic_cast<rect_picture_object*>(static_cast<palette_obj*>(card->objects.next));
    ASSERT_NE(picture, nullptr);
    // A 34 x 34 icon makes a 44 x 44 button framed in white, in its cell.
    EXPECT_EQ(picture->rect.right - picture->rect.left, 44);
    EXPECT_EQ(picture->rect.bottom - picture->rect.top, 44);
    EXPECT_EQ(picture->rect.left, card->rect.left + 10);
    EXPECT_EQ(picture->rect.top, card->rect.bottom + 10);
    EXPECT_EQ(pic_pixels(picture->picture)[0], 0xFFFFFFFFu);
    EXPECT_EQ(pic_pixels(picture->picture)[5 * 44 + 5], 0x00404040u);
    EXPECT_EQ(CustomPalettes::FindLastGridPos(card), 0L);
    palette_obj* wide = CustomPalettes::AddMenuCommand(card, P("A label wider than a cell"), P("tip"), P("MenuSelect|All"));
    ASSERT_NE(wide, nullptr);
    auto* command = dynamic_cast<CCmdMenuCmd*>(wide->command);
    EXPECT_EQ(command->column, 1);
    EXPECT_EQ(command->width, 2);
    EXPECT_EQ(CustomPalettes::FindLastGridPos(card), long(2) << 16);
    palette_obj* next = CustomPalettes::AddMenuCommand(card, P("All"), P("All"), P("MenuSelect|All"));
    EXPECT_EQ(dynamic_cast<CCmdMenuCmd*>(next->command)->column, 3);
    // Only starting columns count: the second cell of the wide button is free.
    EXPECT_FALSE(CustomPalettes::IsGridPositionEmpty(card, 1, 0, 1));
    EXPECT_TRUE(CustomPalettes::IsGridPositionEmpty(card, 2, 0, 1));
    // A command name longer than its field adds nothing.
    EXPECT_EQ(CustomPalettes::AddMenuCommand(card, P("All"), P("All"), P(std::string(64, 'c'))), nullptr);
    // A command without an icon is refused.
    EXPECT_FALSE(CustomPalettes::AddObjectButton(card, new CCmdSetPaper("Papers", "none", "none")));
}

// A value sent to any category first greys a custom palette's menu-command buttons whose
// commands cannot run, and brings back those that can; the position readout, sent on every
// mouse move, and closed sections are spared the walk.
TEST_F(CustomPaletteTest, MenuCommandButtonsFollowTheirCommandsAtEachValueSent) {
    // A document command has its item record and no document to act on.
    ItemData* item = CSCKManager::NewItem();
    item->name = "MenuFile|Quick_Clone";
    CSCKManager::AddItem(item);
    ASSERT_FALSE(is_command_enabled("MenuFile|Quick_Clone"));
    score_card_object* card = make();
    ASSERT_NE(card, nullptr);
    card->open(false);
    struct Case {
        const char* command;
        bool enabled;
    } const cases[] = {{"MenuFile|Quick_Clone", false}, {"MenuFile|NoSuchCommand", true}};
    std::vector<push_btn_object*> buttons;
    for (const Case& c : cases) {
        auto* b = dynamic_cast<push_btn_object*>(CustomPalettes::AddMenuCommand(card, P("Go"), P("Go"), P(c.command)));
        ASSERT_NE(b, nullptr) << c.command;
        b->Enable(!c.enabled, false);
        buttons.push_back(b);
    }
    update_void_dispatcher(357, false);
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->disabled, cases[i].enabled) << cases[i].command;
    update_short_dispatcher(40, 1, false);
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->disabled, !cases[i].enabled) << cases[i].command;
    card->close(false);
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->Enable(!cases[i].enabled, false);
    update_short_dispatcher(40, 1, false);
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->disabled, cases[i].enabled) << cases[i].command;
}

TEST_F(CustomPaletteTest, AShiftDragMovesAButtonToAFreeCellOrOffThePalette) {
    score_card_object* card = CustomPalettes::Create(Rect{100, 100, 300, 400}, -1, P("Grid"), 120, true);
    ASSERT_TRUE(CustomPalettes::AddObjectButton(card, paper("A", 0, 0)));
    ASSERT_TRUE(CustomPalettes::AddObjectButton(card, paper("B", 1, 0)));
    auto* a = static_cast<palette_obj*>(card->objects.next);
    auto* command = dynamic_cast<CCustomPalCommand*>(a->command);
    auto drag = [&](palette_obj* o, Point to) {
        ShiftDrag(card, Point{short((o->rect.top + o->rect.bottom) / 2), short((o->rect.left + o->rect.right) / 2)}, to);
    };
    // Onto B's cell: it goes right of B, past the taken cell; the keyboard's object lets go.
    const short top = card->rect.bottom;
    auto* b = static_cast<palette_obj*>(a->next);
    set_obj_with_focus(b);
    drag(a, Point{short(top + 20), short(card->rect.left + 10 + 44 + 20)});
    EXPECT_EQ(get_obj_with_focus(), nullptr);
    set_obj_with_focus(nullptr);
    EXPECT_EQ(command->column, 2);
    EXPECT_EQ(command->row, 0);
    EXPECT_EQ(a->rect.left, card->rect.left + 10 + 2 * 44);
    EXPECT_TRUE(g_poofs.empty());
    // Off the palette's content: the button goes, vanishing where it was dropped.
    const Point away{short(top - 30), short(card->rect.left + 20)};
    drag(a, away);
    size_t left = 0;
    for (TQueue* e = card->objects.next; e != &card->objects; e = e->next) ++left;
    EXPECT_EQ(left, 1u);
    const Rect g = ContentOf(card->owner->window);
    ASSERT_EQ(g_poofs.size(), 1u);
    EXPECT_EQ(g_poofs[0].first.v, away.v + g.top);
    EXPECT_EQ(g_poofs[0].first.h, away.h + g.left);
    EXPECT_EQ(g_poofs[0].second, 64.0f);
}

// Moving a button needs the pointer to leave the press: a Shift-click that stays is a click,
// and a drop back on the button itself leaves everything as it was.
TEST_F(CustomPaletteTest, AShiftClickThatNeverLeavesThePressRunsTheButton) {
    static std::vector<std::string> ran;
    ran.clear();
    set_button_command_runner([](const unsigned char* name, palette_obj*, long, short) {
        ran.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    });
    score_card_object* card = CustomPalettes::Create(Rect{100, 100, 300, 400}, -1, P("Grid"), 120, true);
    ASSERT_TRUE(CustomPalettes::AddObjectButton(card, paper("A", 1, 0)));
    auto* a = static_cast<palette_obj*>(card->objects.next);
    auto* command = dynamic_cast<CCustomPalCommand*>(a->command);
    const Rect g = ContentOf(card->owner->window);
    const Rect before = a->rect;
    struct Case {
        short dh, dv;  // where the release is, from the press near the button's left edge
        size_t runs;
    } cases[] = {{0, 0, 1}, {4, 3, 2}, {22, 0, 2}};
    for (const Case& c : cases) {
        const Point from{short((a->rect.top + a->rect.bottom) / 2), short(a->rect.left + 4)};
        FeedMouse(kEventMouseDown, short(from.h + g.left), short(from.v + g.top), shiftKey);
        FeedMouse(kEventMouseDragged, short(from.h + c.dh + g.left), short(from.v + c.dv + g.top), shiftKey);
        FeedMouse(kEventMouseUp, short(from.h + c.dh + g.left), short(from.v + c.dv + g.top), shiftKey);
        EventRecord e = Next(mDownMask);
        e.where = Point{short(e.where.v - g.top), short(e.where.h - g.left)};
        e.modifiers = EventModifiers(shiftKey);
        palette_mouse_down(card->owner, &e);
        EXPECT_EQ(ran.size(), c.runs) << c.dh;
        EXPECT_EQ(command->column, 1) << c.dh;
        EXPECT_EQ(command->row, 0) << c.dh;
        EXPECT_EQ(a->rect.left, before.left) << c.dh;
    }
    set_button_command_runner(nullptr);
}

// A Shift-drag that moves nothing (dropped back on the button) still draws the palette again,
// header and content.
TEST_F(CustomPaletteTest, AShiftDragThatMovesNothingDrawsThePaletteAgain) {
    score_card_object* card = CustomPalettes::Create(Rect{100, 100, 300, 400}, -1, P("Grid"), 120, true);
    ASSERT_TRUE(CustomPalettes::AddObjectButton(card, paper("A", 1, 0)));
    auto* a = static_cast<palette_obj*>(card->objects.next);
    WindowRef window = card->owner->window;
    const Rect g = ContentOf(window);
    const Point from{short((a->rect.top + a->rect.bottom) / 2), short(a->rect.left + 4)};
    const Point back{from.v, short(from.h + 22)};
    Rect all{-32768, -32768, 32767, 32767};
    ValidWindowRect(window, &all);
    ASSERT_FALSE(update_pending(window));
    ShiftDrag(card, from, back);
    RgnHandle waiting = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, waiting);
    Rect box{0, 0, 0, 0};
    GetRegionBounds(waiting, &box);
    DisposeRgn(waiting);
    Rect section = card->bounds;  // the update region is held in global coordinates
    OffsetRect(&section, g.left, g.top);
    EXPECT_FALSE(EmptyRect(&box));
    EXPECT_LE(box.top, section.top);
    EXPECT_LE(box.left, section.left);
    EXPECT_GE(box.bottom, section.bottom);
    EXPECT_GE(box.right, section.right);
    EXPECT_EQ(a->rect.left, short(card->rect.left + 10 + 44)) << "the button stays in its cell";
}

TEST_F(CustomPaletteTest, DeletingThePalettesLastCardDisposesOfItsPalette) {
    score_card_object* card = make();
    CustomPalettes::AddObjectButton(card, paper("Basic", 0, 0));
    palette* p = card->owner;
    ASSERT_NE(p, nullptr);
    const short number = p->number;
    score_card_object* one[1] = {card};
    CustomPalettes::DeleteCustomPalettes(one, 1);
    EXPECT_EQ(one[0], nullptr);
    EXPECT_EQ(CScoreCardMgr::GetAt(47), nullptr);
    EXPECT_EQ(CPaletteMgr::GetAt(number), nullptr);
    EXPECT_TRUE(CustomPalettes::Palettes().empty());
}

TEST_F(CustomPaletteTest, TheFileReadsBackAsWrittenAndExportsWithoutIndexes) {
    score_card_object* a = make("Tools");
    CustomPalettes::AddObjectButton(a, paper("Basic", 1, 0));
    CustomPalettes::AddMenuCommand(a, P("All"), P("All"), P("MenuSelect|All"));
    score_card_object* empty = make("Empty");
    const std::string written = text(a) + text(empty);
    ASSERT_TRUE(CustomPalettes::SaveCustomPalettes());
    std::ifstream in(CustomPalettes::GetDefaultFileName(), std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), written);
    EXPECT_EQ(text(empty), "<card>48,64,Empty</card>\r\r");
    score_card_object* both[2] = {a, empty};
    const std::string exported = g_folder + "/exported.pal";
    ASSERT_TRUE(CustomPalettes::SaveCustomPalettes(exported.c_str(), both, 2));
    CustomPalettes::DeleteAllPalettes();
    // An import makes them anew at the end, each with a window, the second 30 pixels on.
    ASSERT_TRUE(CustomPalettes::LoadCustomPalettes(exported.c_str()));
    const std::vector<score_card_object*> back = CustomPalettes::Palettes();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(name_of(back[0]), "Tools");
    EXPECT_EQ(name_of(back[1]), "Empty");
    ASSERT_NE(back[0]->owner, nullptr);
    Rect r0{}, r1{};
    GetWindowBounds(back[0]->owner->window, kWindowContentRgn, &r0);
    GetWindowBounds(back[1]->owner->window, kWindowContentRgn, &r1);
    EXPECT_EQ(r1.left - r0.left, 30);
    EXPECT_EQ(r1.top - r0.top, 30);
    std::ostringstream again;
    CustomPalettes::WriteScoreCardData(back[0], again, false);
    EXPECT_NE(again.str().find("<card>-1,64,Tools</card>\r"), std::string::npos);
    EXPECT_NE(again.str().find("MenuSelect|All\r"), std::string::npos);
    EXPECT_NE(again.str().find("1*0*1\r"), std::string::npos);
}

TEST_F(CustomPaletteTest, DamagedLinesEndTheReadingAndKeepWhatCameBefore) {
    const std::string menu = "Vexlo::Lumivar::Commands::CCmdMenuCmd\rNo Icon\rAll\rAll\r0*0*1\rMenuSelect|All\r";
    struct Case {
        const char* what;
        std::string text;
        size_t palettes;
    } cases[] = {
        {"an empty file", "", 0},
        {"a name up to the first <", "<card>-1,64,Pal<ette</card>\r\r", 1},
        {"an empty name", "<card>-1,64,</card>\r\r", 0},
        {"a name longer than its field", "<card>-1,64," + std::string(32, 'n') + "</card>\r\r", 0},
        {"a damaged command, then its lines", "<card>-1,64,One</card>\r" + menu + "Vexlo::Lumivar::Commands::CCmdMenuCmd\rNo Icon\rx\rx\r0*0\rcmd\r\r<card>-1,64,Two</card>\r\r", 1},
        {"a card line without its numbers", "<card>x,64,One</card>\r\r", 0},
        {"an index past what a section number holds", "<card>2355555555555,64,Big</card>\r\r", 1},
        {"a line of 600 characters", std::string(600, '<') + "\r", 0},
    };
    for (const Case& c : cases) {
        const std::string path = g_folder + "/case.pal";
        std::ofstream(path, std::ios::binary) << c.text;
        CustomPalettes::LoadCustomPalettes(path.c_str());
        EXPECT_EQ(CustomPalettes::Palettes().size(), c.palettes) << c.what;
        CustomPalettes::DeleteAllPalettes();
    }
}

// Without a user folder there is nowhere to keep the palettes: nothing is written or read in
// whatever folder the program was started from.
TEST_F(CustomPaletteTest, WithoutAUserFolderNothingIsSavedOrReadInTheWorkingFolder) {
    make("Nowhere");
    CustomPalettes::install_custom_palette_services(nullptr);
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(g_folder.c_str()), 0);
    {
        std::ofstream planted("CustomPalettes.pal", std::ios::binary);
        planted << "<card>50,64,Planted</card>\r";
    }
    const long count = long(CustomPalettes::Palettes().size());
    EXPECT_FALSE(CustomPalettes::SaveCustomPalettes());
    CustomPalettes::LoadCustomPalettes(nullptr);
    const long after = long(CustomPalettes::Palettes().size());
    std::ifstream in("CustomPalettes.pal", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(file.str(), "<card>50,64,Planted</card>\r");
    EXPECT_EQ(after, count);
}

TEST_F(CustomPaletteTest, AFailedWriteKeepsTheFileThatWasThere) {
    score_card_object* a = make("Kept");
    ASSERT_TRUE(CustomPalettes::SaveCustomPalettes());
    const std::string kept = text(a);
    // A folder in the file's place cannot be replaced by a file.
    const std::string blocked = g_folder + "/blocked.pal";
    fs::create_directories(blocked + "/inside");
    score_card_object* both[1] = {a};
    EXPECT_FALSE(CustomPalettes::SaveCustomPalettes(blocked.c_str(), both, 1));
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
    // And a read-only folder keeps the default file as it was.
    fs::permissions(g_folder, fs::perms::owner_read | fs::perms::owner_exec);
    make("Lost");
    const bool saved = CustomPalettes::SaveCustomPalettes();
    fs::permissions(g_folder, fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        std::ifstream in(CustomPalettes::GetDefaultFileName(), std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        EXPECT_EQ(file.str(), kept);
    }
}

}  // namespace
