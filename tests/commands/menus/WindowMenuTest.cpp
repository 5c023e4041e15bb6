/*
 * Builds a Window menu, a clone-source submenu and three open documents, then checks how the two
 * menus are filled, how a clone source is chosen, and how that choice is written to and played
 * from a script. The fixture puts its menus, windows and documents into the program's global
 * lists, which the tested functions work from, so TearDown has to empty those lists before the
 * owners go. A test at the end covers help pages and web addresses, which reach a recording hook
 * instead of a browser.
 */
#include "commands/menus/WindowMenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/picks/HelpPages.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tests/commands/MenuTexts.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

constexpr MenuID kWindowID = 140, kCloneID = 141;

// The mark starts as noMark, so an item whose mark is never filled in reads as unchecked.
bool Checked(MenuRef m, MenuItemIndex i) {
    CharParameter mark = noMark;
    GetItemMark(m, i, &mark);
    return mark != noMark;
}

// Three documents in windows of the Window menu, whose own items end at 10.
class WindowMenu : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        init_menu_table();
        window = NewMenu(kWindowID, reinterpret_cast<ConstStr255Param>("\x06Window"));
        for (int i = 0; i < 10; ++i) AppendMenuItemText(window, reinterpret_cast<ConstStr255Param>("\x04item"));
        clone = NewMenu(kCloneID, reinterpret_cast<ConstStr255Param>("\x05" "Clone"));
        SetMenuInfo("MenuWindow|Window", MENU_INFO{window, kWindowID});
        SetMenuInfo("MenuFile|Clone_Source", MENU_INFO{clone, kCloneID});
        // Ten own items and a separator at 11 put the first document at 12.
        first_window_on_menu = 12;
        // Two names differ only in case, which the script test needs to tell exact matching from
        // loose matching.
        for (const char* name : {"Sky", "sky", "Sea"}) {
            docs.push_back(std::make_unique<canvas>());
            docs.back()->setFileName(TKVStringUTF8(name));
            // Each area is built on a reference to its canvas. The canvases sit behind unique_ptr,
            // so their addresses hold while docs grows.
            areas.push_back(std::make_unique<LmvrEditArea>(TKVRect(0, 0, 8, 8), *docs.back(), nullptr, false));
            windows_on_menu.push_back(areas.back().get());
            buffers.push_back(docs.back().get());
        }
        // The second document is current, so item 13 is the one to be checked.
        LmvrEditArea::SetCurrent(areas[1].get());
        clone_source = nullptr;
        clear_script_handlers();
        install_clone_source_command();
        // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with
        // a partly finished set-up.
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The globals hold raw pointers into areas and docs, so they are emptied first. The areas
        // then go before the canvases they were built on.
        LmvrEditArea::SetCurrent(nullptr);
        windows_on_menu.clear();
        buffers.clear();
        areas.clear();
        docs.clear();
        clone_source = nullptr;
        // The menu records are blanked before the menus are disposed of, so that none is left with
        // a dead handle.
        SetMenuInfo("MenuWindow|Window", MENU_INFO{});
        SetMenuInfo("MenuFile|Clone_Source", MENU_INFO{});
        DeleteMenu(kCloneID);
        DisposeMenu(window);
        DisposeMenu(clone);
        init_menu_table();
        legacy_operations::clear();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // Gives back the line as the token writes it again, with its newline, or "(refused)" when the
    // line is not accepted.
    std::string RoundTrip(const std::string& line) {
        return round_trip_script_line(proc_set_clone_source, kSetCloneSourceToken, line);
    }
    std::string Replay(short id, short mode, playback_state* state = nullptr) {
        return replay_script_token(proc_set_clone_source, kSetCloneSourceToken, id, mode, state);
    }
    MenuRef window = nullptr, clone = nullptr;
    std::vector<std::unique_ptr<canvas>> docs;
    std::vector<std::unique_ptr<LmvrEditArea>> areas;
};

TEST_F(WindowMenu, ListsTheOpenDocumentsAndTheCloneSources) {
    redo_windows_menu();
    ASSERT_EQ(CountMenuItems(window), 14);  // 11 the separator, 12 to 14 the documents
    EXPECT_EQ(Text(window, 12), "Sky");
    // Document n of the list, counted from 0, is item 12 + n, so "Sea" is 14.
    EXPECT_EQ(Text(window, 14), "Sea");
    EXPECT_FALSE(Checked(window, 12));
    EXPECT_TRUE(Checked(window, 13));  // the current one
    ASSERT_EQ(CountMenuItems(clone), 4);  // the pattern, then the documents
    const menu_table_item* entry = get_menu_table_item(kCloneID);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->item_names.at(3), "Set Clone Source");
    // Rebuilding again gives the same items, not more.
    redo_windows_menu();
    EXPECT_EQ(CountMenuItems(window), 14);
    EXPECT_EQ(CountMenuItems(clone), 4);
    // Without documents the list goes and the clone-source submenu keeps its items.
    windows_on_menu.clear();
    // Only the window list was emptied; buffers still holds the three canvases. The separator goes
    // along with the documents, which leaves the ten own items.
    redo_windows_menu();
    EXPECT_EQ(CountMenuItems(window), 10);
    EXPECT_EQ(CountMenuItems(clone), 4);
}

TEST_F(WindowMenu, SettingTheCloneSourceChecksItsItemAndRecordsIt) {
    redo_windows_menu();
    // No document is refused with 0; a real one gives a nonzero result.
    EXPECT_EQ(set_clone_source(nullptr), 0);
    EXPECT_NE(set_clone_source(docs[2].get()), 0);
    EXPECT_EQ(clone_source, docs[2].get());
    // The pattern is item 1, so docs[2] is item 4 and docs[0] is item 2. Choosing another source
    // must also take the old check away.
    EXPECT_TRUE(Checked(clone, 4));
    EXPECT_FALSE(Checked(clone, 2));
    // The submenu's pick reaches the same command by the window's place.
    call_operation("set_clone_source", areas[0].get());
    EXPECT_EQ(clone_source, docs[0].get());
    EXPECT_TRUE(Checked(clone, 2));
    EXPECT_FALSE(Checked(clone, 4));
}

TEST_F(WindowMenu, TheCloneSourceTokenReadsWritesAndPlaysByExactName) {
    EXPECT_EQ(RoundTrip("set_clone_source \"Sky\""), "set_clone_source \"Sky\"\n");
    // Text after the closing quote, or a missing name, refuses the whole line.
    EXPECT_EQ(RoundTrip("set_clone_source \"Sky\" more"), "(refused)");
    EXPECT_EQ(RoundTrip("set_clone_source"), "(refused)");
    // Playing finds the first document of exactly that name: case counts.
    for (const char* name : {"sky", "Sky", "Nowhere"}) {
        EXPECT_EQ(Replay(record_pascal_token(kSetCloneSourceToken, name), kScriptPlay), "") << name;
        // An unknown name leaves the source alone, so "Nowhere" still shows "Sky" from the round
        // before. The order of the names matters for this.
        const std::string expected = std::string(name) == "Nowhere" ? "Sky" : name;
        ASSERT_NE(clone_source, nullptr);
        EXPECT_EQ(std::string(static_cast<canvas*>(clone_source)->getFileName()), expected) << name;
    }
}

// Applying a script to a movie's frames keeps a movie that is the clone source; any other
// playback, or a document as the source, takes the document named.
TEST_F(WindowMenu, PlayingTheCloneSourceOnAMoviesFramesKeepsAMovieSource) {
    struct Case {
        short playback;
        bool movie, taken;
    };
    const Case cases[] = {{3, true, false}, {3, false, true}, {1, true, true}, {2, true, true}};
    for (const Case& c : cases) {
        // Both globals are set afresh, since the case before may have changed either one.
        clone_source = docs[2].get();
        clone_movie = c.movie;
        playback_state state;
        state.mode = c.playback;
        EXPECT_EQ(Replay(record_pascal_token(kSetCloneSourceToken, "Sky"), kScriptPlay, &state), "");
        EXPECT_EQ(clone_source, c.taken ? docs[0].get() : docs[2].get()) << c.playback << c.movie;
        // Taking a document also clears the movie flag: case {1, true, true} starts with it set
        // and ends with it clear.
        EXPECT_EQ(clone_movie, c.movie && !c.taken);
    }
    // The fixture does not reset clone_movie, so the test does.
    clone_movie = false;
}

std::vector<std::string> g_opened;

TEST(HelpPages, AddressesAreOpenedWithTheirSpacesEscaped) {
    g_opened.clear();  // a repeated run of the process
    set_browser_opener([](const TKVStringUTF8& a) { g_opened.push_back(std::string(a)); });
    goto_zvt_online(TKVStringUTF8("http://example.com/a b c"));
    do_html_help(TKVStringUTF8("http://example.com/x y"), true);
    // This must run before the lookup below is installed, because that lookup finds a file for
    // every name it is asked for.
    do_html_help(TKVStringUTF8("NoSuchPage.html"), false);  // no such resource: nothing
    install_localized_resource_lookup([](const TKVStringUTF8&, TKVStringUTF8& path) {
        path = TKVStringUTF8("/opt/help/Tech Support.html");
        return true;
    });
    do_html_help(TKVStringUTF8("Tech Support.html"), false);
    // Both hooks outlast the test, so they are taken out again.
    install_localized_resource_lookup(nullptr);
    set_browser_opener(nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://example.com/a%20b%20c", "http://example.com/x%20y",
                                                  "file:///opt/help/Tech%20Support.html"}));
}

}  // namespace
