// Named palette layouts kept in a settings file (saved through the answered name dialog, listed
// in the layout menu, applied, replaced, removed, their partner records and their limits),
// damaged layout records refused and removed, hiding and showing all palettes with the hidden
// mode, the edge snap, the clean-up's columns and the two mode data sources.
#include "palettes/classic/PaletteLayouts.h"
#include "tests/support/palettes/PalettesTesting.h"
#include "palettes/classic/PaletteVisibility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuCategories.h"
#include "commands/update/MenuUpdateTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/Buttons.h"
#include "framework/data/DataSourceNames.h"
#include "framework/data/DataSourceRegistry.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteModes.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/PascalText.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/Menus.h"
#include "window/display/Monitors.h"

namespace {

using Name = std::vector<unsigned char>;

Name P(const std::string& text) { return pascal_bytes(text); }
std::string S(const Name& n) { return std::string(n.begin() + 1, n.end()); }

ResFileRefNum g_settings = kResFileNotOpened;
std::vector<short> g_alerts;
short g_caution_answer = 1;
MenuRef g_menu = nullptr;

Rect content(const palette* p) { return ContentOf(p->window); }

class Layouts : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        FSSpec spec{};
        std::strcpy(spec.parentPath, std::getenv("HOME"));
        const std::string file = "Layouts " + std::to_string(++files_) + ".rsrc";
        spec.name[0] = UInt8(file.size());
        std::memcpy(spec.name + 1, file.data(), file.size());
        ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
        const ResFileRefNum program = CurResFile();
        g_settings = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_NE(g_settings, kResFileNotOpened);
        UseResFile(program);
        g_alerts.clear();
        g_caution_answer = 1;
        PaletteLayoutServices s;
        s.open_settings_file = [](bool, short* previous) {
            *previous = CurResFile();
            UseResFile(g_settings);
            return short(g_settings);
        };
        s.close_settings_file = [](short, short previous) { UseResFile(previous); };
        s.stop_alert = [](short id) { return g_alerts.push_back(id), short(1); };
        s.caution_alert = [](short id) { return g_alerts.push_back(id), g_caution_answer; };
        s.layout_menu = [] { return g_menu; };
        install_palette_layout_services(&s);
        g_menu = NewMenu(300, reinterpret_cast<const unsigned char*>("\017Arrange Palettes"));
        for (const char* item : {"\007Default", "\013Save Layout", "\015Delete Layout"})
            AppendMenuItemText(g_menu, reinterpret_cast<const unsigned char*>(item));
        first_pal_layout_menu_id = 4;
        set_palette_windows_enabled(true);
        init_update_table();
        install_score_card_palettes();
        reset_default_palette_place();
        // Two fixed palettes and the source of the sections.
        for (short n : {short(1), short(2)}) {
            palette* p = add_palette(P("Fixed " + std::to_string(n)).data(), Rect{0, 0, 60, 80}, n, 0, 0, false);
            ASSERT_NE(p, nullptr);
            MoveWindow(p->window, short(100 * n), 100, false);
            ShowWindow(p->window);
        }
        palette* source = add_palette(P("Source").data(), Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
        HideWindow(source->window);
        for (short i = 1; i <= 52; ++i) {
            palette_state* st =
                add_state(source, P("Section " + std::to_string(i)).data(), Rect{0, 0, 40, 202}, i, 17);
            add_object(source, st, nullptr, kTypeHorizontalDivider, 1, Rect{36, 4, 38, 198}, nullptr, false, false);
        }
        interface_data() = create_new_interface_data();
        startup_ = interface_data();
        reset_palettes_hidden();
    }
    void TearDown() override {
        dispose_all_palettes();
        CScoreCardMgr::RemoveAll();
        // The palettes' hooks would resize and reorder a later test's sections in palettes of
        // their own.
        install_score_card_hooks(nullptr);
        // Hide-all's mode would keep a later test's sections in hidden palettes.
        reset_palettes_hidden();
        interface_data().clear();
        install_palette_layout_services(nullptr);
        DisposeMenu(g_menu);
        g_menu = nullptr;
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Name& n : palette_layout_names()) out.push_back(S(n));
        return out;
    }
    static std::vector<std::string> menu_items() {
        std::vector<std::string> out;
        for (MenuItemIndex i = 4; i <= CountMenuItems(g_menu); ++i) {
            Str255 t;
            GetMenuItemText(g_menu, i, t);
            out.push_back(std::string(reinterpret_cast<char*>(t + 1), t[0]));
        }
        return out;
    }
    static bool save(const std::string& name) {
        Name n = P(name);
        n.resize(256);
        return save_palette_layout(n.data());
    }
    static short id_of(const std::string& name) {
        UseResFile(g_settings);
        Name n = P(name);
        Handle h = Get1NamedResource(kPaletteLayoutType, n.data());
        if (!h) return 0;
        ResID id = 0;
        ResType t = 0;
        Str255 ignored;
        GetResInfo(h, &id, &t, ignored);
        return id;
    }
    static void store(short id, const std::string& name, const std::vector<char>& bytes) {
        const ResFileRefNum was = CurResFile();
        UseResFile(g_settings);
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        AddResource(h, kPaletteLayoutType, id, P(name).data());
        WriteResource(h);
        UpdateResFile(g_settings);
        UseResFile(was);
    }
    std::vector<char> startup_;
    static inline int files_ = 0;
};

TEST_F(Layouts, ALayoutSavedByNameComesBackFromTheMenuAndGoesWhenRemoved) {
    build_new_brush_controls_palette();
    palette* tools = CPaletteMgr::GetAt(1);
    palette* brushes = CPaletteMgr::GetAt(2);
    const Rect toolsAt = content(tools);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "Studio"}}, 1));
        EXPECT_TRUE(save_palette_layout(nullptr));
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Save Palette Layout");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"Studio"});
    EXPECT_EQ(menu_items(), std::vector<std::string>{"Studio"});
    EXPECT_EQ(id_of("Studio"), kFirstLayoutId);
    EXPECT_EQ(num_palette_layouts, 1);
    // Moved and hidden, then the menu's layout item: every palette is back.
    MoveWindow(tools->window, 400, 300, false);
    HideWindow(brushes->window);
    cleanup_palettes(short(4 - first_pal_layout_menu_id + 1), nullptr);
    EXPECT_EQ(content(tools).left, toolsAt.left);
    EXPECT_EQ(content(tools).top, toolsAt.top);
    EXPECT_TRUE(IsWindowVisible(brushes->window));
    // The start-up record is the one read afterwards.
    EXPECT_EQ(interface_data(), startup_);
    remove_palette_layout(P("Studio").data());
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(menu_items().empty());
    // The dialog with nothing to remove does not open; cancelling it removes nothing.
    remove_palette_layout();
    ASSERT_TRUE(save("Desk"));
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 2);
        remove_palette_layout();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(names(), std::vector<std::string>{"Desk"});
}

// The windows behind the remove dialog are drawn while it is up (the program's handling takes
// their updates), not left stale until it closes; Escape cancels it, removing nothing.
TEST_F(Layouts, TheWindowsBehindTheRemoveDialogAreDrawnWhileItIsUp) {
    ASSERT_TRUE(save("Desk"));
    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
        BeginUpdate(w);
        EndUpdate(w);
    }
    const Rect bounds{300, 300, 400, 400};
    WindowRef behind = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &behind), noErr);
    ShowWindow(behind);
    const Rect all{0, 0, 100, 100};
    InvalWindowRect(behind, &all);
    auto waiting = [&] {
        RgnHandle update = NewRgn();
        GetWindowRegion(behind, kWindowUpdateRgn, update);
        const bool pending = !EmptyRgn(update);
        DisposeRgn(update);
        return pending;
    };
    EXPECT_TRUE(waiting());
    FeedKey(0, 0x1B);
    {
        DialogAnswerer answers;
        answers.AnswerByInput();
        remove_palette_layout();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_FALSE(waiting());
    EXPECT_EQ(names(), std::vector<std::string>{"Desk"});
    DisposeWindow(behind);
}

TEST_F(Layouts, SavingIsRefusedPastSixteenUnderTheReservedNameAndAsksBeforeReplacing) {
    for (int i = 1; i <= kMaxPaletteLayouts; ++i) ASSERT_TRUE(save("L" + std::to_string(i)));
    EXPECT_FALSE(save("One more"));
    EXPECT_EQ(g_alerts, std::vector<short>{kTooManyLayoutsAlert});
    remove_palette_layout(P("L3").data());
    EXPECT_TRUE(save("One more"));
    EXPECT_EQ(id_of("One more"), kFirstLayoutId + 2);  // the lowest free id
    remove_palette_layout(P("L1").data());
    g_alerts.clear();
    EXPECT_FALSE(save("Default"));
    EXPECT_EQ(g_alerts, std::vector<short>{kReservedLayoutNameAlert});
    // An existing name: kept when the caution is declined, else replaced at the lowest free id.
    g_alerts.clear();
    g_caution_answer = 2;
    EXPECT_FALSE(save("L5"));
    EXPECT_EQ(id_of("L5"), kFirstLayoutId + 4);
    g_caution_answer = 1;
    EXPECT_TRUE(save("L5"));
    EXPECT_EQ(id_of("L5"), kFirstLayoutId);
    EXPECT_EQ(g_alerts, (std::vector<short>{kReplaceLayoutAlert, kReplaceLayoutAlert}));
    EXPECT_EQ(names().size(), 15u);
}

// A name past the dialog's 63 characters is refused and the field offered again with the
// default name; a shorter one then saves.
TEST_F(Layouts, ANameTooLongIsRefusedAndTheDialogAsksAgain) {
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{3, std::string(64, 'n')}}, 1));
    answers.Then(TypedAnswer({{3, "Short"}}, 1));
    EXPECT_TRUE(save_palette_layout(nullptr));
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(names(), std::vector<std::string>{"Short"});
    ASSERT_EQ(answers.asked().size(), 2u);
    Str255 untitled;
    GetIndString(untitled, 1, 6);
    const std::string fallback(reinterpret_cast<char*>(untitled + 1), untitled[0]);
    ASSERT_FALSE(fallback.empty());
    bool offered = false;
    for (const std::string& line : answers.asked()[1].lines)
        offered = offered || line.find(fallback) != std::string::npos;
    EXPECT_TRUE(offered) << fallback;
}

TEST_F(Layouts, APartnerRecordIsNeverListedAndStandsForTheLayoutBelowIt) {
    palette* tools = CPaletteMgr::GetAt(1);
    const Rect at = content(tools);
    ASSERT_TRUE(save("Main"));
    store(short(kFirstLayoutId + kPartnerOffset), "Ghost", std::vector<char>(40, 0));
    rebuild_palette_layout_menu();
    EXPECT_EQ(names(), std::vector<std::string>{"Main"});
    EXPECT_EQ(menu_items(), std::vector<std::string>{"Main"});
    MoveWindow(tools->window, 500, 400, false);
    EXPECT_TRUE(restore_palette_layout_named(P("Ghost").data()));
    EXPECT_EQ(content(tools).left, at.left);
    // Removing a layout takes its partner too.
    remove_palette_layout(P("Main").data());
    EXPECT_EQ(id_of("Ghost"), 0);
}

TEST_F(Layouts, ALayoutRecordShorterThanItsCountIsRefusedAndRemoved) {
    palette* tools = CPaletteMgr::GetAt(1);
    std::vector<char> record = pack_interface_data();
    ASSERT_TRUE(verify_PLOC(record.data(), record.size()));
    // One entry counted more than the record holds.
    save_interface_data_header h;
    std::memcpy(&h, record.data(), sizeof h);
    h.count = short(h.count + 1);
    std::memcpy(record.data(), &h, sizeof h);
    store(kFirstLayoutId, "Short", record);
    MoveWindow(tools->window, 500, 400, false);
    EXPECT_FALSE(apply_palette_layout_record(record.data(), record.size()));
    EXPECT_FALSE(restore_palette_layout_named(P("Short").data()));
    EXPECT_EQ(content(tools).left, 500);
    EXPECT_EQ(id_of("Short"), 0);
    EXPECT_EQ(interface_data(), startup_);
}

TEST_F(Layouts, HideAllRemembersShowAllRestoresAndOpeningOneEndsTheHiddenMode) {
    palette* a = CPaletteMgr::GetAt(1);
    palette* b = CPaletteMgr::GetAt(2);
    palette* source = CPaletteMgr::GetAt(kSectionSourcePalette);
    toggle_all_palettes();
    EXPECT_TRUE(palettes_hidden);
    EXPECT_FALSE(IsWindowVisible(a->window) || IsWindowVisible(b->window));
    toggle_all_palettes();
    EXPECT_FALSE(palettes_hidden);
    EXPECT_TRUE(IsWindowVisible(a->window) && IsWindowVisible(b->window));
    EXPECT_FALSE(IsWindowVisible(source->window));
    // Opening one while all are hidden: the others hidden by hide-all stay closed for good.
    hide_all_palettes();
    toggle_palette(a);
    EXPECT_FALSE(palettes_hidden);
    EXPECT_TRUE(IsWindowVisible(a->window));
    show_all_palettes();
    EXPECT_FALSE(IsWindowVisible(b->window));
    // The hidden mode follows what is shown.
    toggle_palette(a);
    update_show_hide();
    EXPECT_TRUE(palettes_hidden);
}

// The program sent to the background hides the shown palettes without forgetting them: told so
// twice before it comes back, it still shows them all again, and the one the user had closed
// stays closed.
TEST_F(Layouts, HidingForTheBackgroundTwiceStillShowsThePalettesAgain) {
    palette* a = CPaletteMgr::GetAt(1);
    palette* b = CPaletteMgr::GetAt(2);
    toggle_palette(b);
    ASSERT_FALSE(IsWindowVisible(b->window));
    hide_palettes(false);
    hide_palettes(false);
    EXPECT_FALSE(IsWindowVisible(a->window));
    show_palettes(false);
    EXPECT_TRUE(IsWindowVisible(a->window));
    EXPECT_FALSE(IsWindowVisible(b->window));
}

// The windows of the newer interface (the drawer follows "brushes-visible") go and come back with
// the classic palettes.
TEST_F(Layouts, HideAllAndShowAllTakeTheNewerInterfacesWindowsThroughTheirSources) {
    PaletteVisibility* registry = PaletteVisibility::instance();
    registry->showAll();
    registry->hide(134);
    palette* a = CPaletteMgr::GetAt(1);
    ShowHidePaletteWindow(a, true, true, false);
    hide_all_palettes();
    EXPECT_FALSE(registry->anyVisible());
    show_all_palettes();
    EXPECT_TRUE(registry->isVisible(132));
    EXPECT_FALSE(registry->isVisible(134));
    // Opening one ends the hidden mode without bringing back what hide-all put away.
    hide_all_palettes();
    toggle_palette(a);
    EXPECT_FALSE(registry->isVisible(132));
    registry->showAll();
    EXPECT_TRUE(registry->isVisible(132) && registry->isVisible(134));
}

// The Window menu's main-palette items toggle a palette by its number and read back whether it
// is shown (2: no such palette); the sketch pad's item toggles its visibility entry.
TEST_F(Layouts, TheWindowMenusPaletteItemsToggleAndReportByNumber) {
    install_palette_layouts();
    palette* a = CPaletteMgr::GetAt(1);
    ShowHidePaletteWindow(a, true, true, false);
    const struct {
        short number;
        short before, after;
    } cases[] = {{1, 1, 0}, {1, 0, 1}, {2, 1, 0}, {5, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(query_operation("classic_palette_visible", short(-1), c.number), c.before);
        EXPECT_TRUE(call_operation("CPaletteMgr::Toggle", c.number));
        EXPECT_EQ(query_operation("classic_palette_visible", short(-1), c.number), c.after);
        EXPECT_EQ(query_operation("CPaletteMgr::IsVisible", true, c.number), c.after == 1);
    }
    PaletteVisibility* registry = PaletteVisibility::instance();
    registry->show(134);
    EXPECT_TRUE(call_operation("PaletteVisibility::toggle", short(134)));
    EXPECT_FALSE(registry->isVisible(134));
    EXPECT_FALSE(query_operation("PaletteVisibility::visible", true, short(134)));
    call_operation("PaletteVisibility::toggle", short(134));
    EXPECT_TRUE(query_operation("PaletteVisibility::visible", false, short(134)));
    legacy_operations::clear();
}

TEST_F(Layouts, EdgeSnapMovesOntoTheScreensEdgesInOrder) {
    const Rect screen = Monitors::instance().getRect(0);
    struct Case {
        short flags;
        short left, top;
    } cases[] = {
        {0, 300, 200},
        {1, screen.left, 200},
        {4, short(screen.right - 100), 200},
        {5, short(screen.right - 100), 200},  // right after left
        {2, 300, screen.top},
        {8, 300, short(screen.bottom - 50)},
    };
    for (const Case& c : cases) {
        Rect r{200, 300, 250, 400};
        edge_snap(c.flags, &r);
        EXPECT_EQ(r.left, c.left) << c.flags;
        EXPECT_EQ(r.top, c.top) << c.flags;
        EXPECT_EQ(r.right - r.left, 100);
    }
}

TEST_F(Layouts, TheCleanUpStacksUserPalettesAndStartsOneSecondColumn) {
    // Four palettes of one shown custom section each.
    for (short i = 0; i < 4; ++i) {
        score_card_element_descriptor d;
        d.index = short(47 + i);
        ASSERT_NE(build_new_score_card_palette(short(20 + i), 1, &d), nullptr);
    }
    auto placed = [] {
        std::vector<Rect> out;
        for (long n = 6; n < CPaletteMgr::GetCount(); ++n)
            if (palette* p = CPaletteMgr::GetAt(n)) {
                Rect s;
                GetWindowBounds(p->window, kWindowStructureRgn, &s);
                out.push_back(s);
            }
        return out;
    };
    Rect area{0, 0, 2000, 1000};
    cleanup_palettes(0, &area);
    std::vector<Rect> tall = placed();
    ASSERT_EQ(tall.size(), 4u);
    // Without a property bar the band is 51 high; each palette one pixel below the one above,
    // its right edge one pixel inside the area.
    EXPECT_EQ(tall[0].top, 52);
    EXPECT_EQ(tall[1].top, tall[0].bottom + 1);
    EXPECT_EQ(tall[0].right, area.right - 1);
    // Room for two: the third starts the second column and the fourth goes to the same place.
    area.bottom = short(tall[1].bottom + (tall[2].bottom - tall[2].top) / 2);
    cleanup_palettes(0, &area);
    const std::vector<Rect> two = placed();
    const short width = short(tall[0].right - tall[0].left);
    EXPECT_EQ(two[2].top, 52);
    EXPECT_EQ(two[2].right, area.right - width + 1 - 1);
    EXPECT_EQ(two[3].top, two[2].top);
    EXPECT_EQ(two[3].right, two[2].right);
}

TEST(PaletteModes, TheTabModeNotifiesEveryStoreAndTheVisibleModeNamesItsButton) {
    using namespace Vexlo::Lumivar::Framework;
    struct Counter : IDataListener {
        int heard = 0;
        void onSourceChanged(const IDataSource*) override { ++heard; }
    } counter;
    auto* tab = dynamic_cast<DataSource<short>*>(DataSourceRegistry::instance()->find(DataSourceNames::kTabModeSource));
    ASSERT_NE(tab, nullptr);
    tab->registerForChangeNotifications(&counter, false);
    PaletteModeTabHandler::instance().setPaletteMode(2);
    PaletteModeTabHandler::instance().setPaletteMode(2);
    EXPECT_EQ(counter.heard, 2);
    EXPECT_EQ(PaletteModeTabHandler::instance().getPaletteMode(), 2);
    tab->unregisterForChangeNotifications(&counter);
    PaletteModeTabHandler::instance().setPaletteMode(0);
    auto& visible = PaletteModeVisibilityHandler::instance();
    EXPECT_TRUE(visible.isVisible());
    visible.updateTooltip();
    const std::wstring open = PalettesOpenCloseTooltip().getValue();
    visible.setVisible(false);
    visible.updateTooltip();
    EXPECT_NE(PalettesOpenCloseTooltip().getValue(), open);
    visible.setVisible(true);
}

// The menu update greys and enables a control registered with a menu item's command as it does
// the item: Annotate wants a document.
TEST_F(Layouts, TheMenuUpdateGreysAndEnablesTheControlsOfAMenuItemsCommand) {
    install_palette_layouts();
    init_menu_table();
    clear_menu_update_table();
    const Rect r{0, 0, 20, 40};
    push_btn_object button(1, kTypePushButton, 0, nullptr, nullptr, &r, nullptr);
    set_name_field(button.command_name, "Annotate");
    const unsigned char name[] = "\x08" "Annotate";
    menu_update_table_manager(menu_updt_insert, nullptr, 0, &button, name, nullptr);
    canvas* const doc = canvas::main_buffer;
    canvas::main_buffer = nullptr;
    complete_menu_update();
    EXPECT_TRUE(button.disabled);
    disable_enable_menu_item_smart(name, true);
    EXPECT_FALSE(button.disabled);
    disable_enable_menu_item_smart(name, false);
    EXPECT_TRUE(button.disabled);
    canvas::main_buffer = doc;
    clear_menu_update_table();
    init_menu_table();
}

}  // namespace
