/*
 * Runs the recent documents list through its whole life: entries are added, ordered and capped,
 * written to the preferences, loaded again, shown in a menu and opened from it. The list and the
 * numbers that go with it are globals of the program, so the fixture resets the list and its
 * indexes before each test. Most tests take one path: Add puts entries in, Restart sends them
 * through the preferences file and back, and Paths gives the order to compare. Opening a document
 * goes through a table of services, which lets a test put a recording function in place of a real
 * window.
 */
#include "app/workspace/RecentDocuments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/files/FileCommands.h"
#include "app/resources/ResourceFiles.h"
#include "app/workspace/SettingsFile.h"
#include "commands/menus/MenuBars.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSourceSerializer.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using Vexlo::Lumivar::Framework::DataSourceSerializer;

// Kept at namespace scope because the user_folder service is a lambda without captures, which can
// reach only names with static storage and not the fixture's members.
std::string gUser;

// The list kept in the preferences file of a temporary user folder.
class RecentDocuments : public ::testing::Test {
protected:
    // The folder and the services have to be in place before the preferences are touched, since
    // they decide where the file lies. Both indexes start at -1, the value current_recent_document
    // also returns to once an entry has been opened.
    void SetUp() override {
        gUser = tmp.path() + "/user";
        std::filesystem::create_directories(gUser);
        ContentsManager::GetInstance().SetUserFolder(gUser);
        Vexlo::Lumivar::Framework::FrameworkServices services{};
        services.user_folder = [] { return gUser; };
        services.content_file_name = ContentsManager::GetDefaultFileName;
        Vexlo::Lumivar::Framework::install_framework_services(&services);
        DataSourceSerializer::FinalizeInstances();
        global_recent_documents = {};
        current_recent_document = -1;
        current_recent_document_menu_index = -1;
    }
    // FinalizeInstances comes before the framework services are withdrawn, because it writes the
    // preferences and that needs the folder they name. The temporary folder itself goes later,
    // when the fixture is destroyed, so files are closed while it still exists.
    void TearDown() override {
        global_recent_documents = {};
        install_file_command_services(nullptr);
        DataSourceSerializer::FinalizeInstances();
        Vexlo::Lumivar::Framework::install_framework_services(nullptr);
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
    }
    // The title is the last parameter here but the second one of the program's function. With top
    // true the entry goes to the front; with false a known entry keeps its place.
    static void Add(const std::string& path, const char* frame = "1 2 3 4", bool top = true,
                    const char* title = "") {
        add_file_to_recent_documents_list(TKVStringUTF8(path), TKVStringUTF8(title),
                                          TKVStringUTF8(frame), top);
    }
    // The list as the next run reads it: the preferences written, read again from the file.
    static void Restart() {
        // Emptying the list between writing and loading proves that what comes back was read from
        // the file. A failed ASSERT returns from this helper alone, so the calling test goes on
        // with its own checks.
        ASSERT_TRUE(DataSourceSerializer::FinalizeInstances());
        global_recent_documents = {};
        load_recent_documents();
    }
    // Compares as plain bytes and in list order, so one EXPECT_EQ checks both the content and the
    // sequence, even for paths that are not UTF-8.
    static std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (const recent_document& e : global_recent_documents.entries)
            out.push_back(std::string(TKVStringUTF8(e.path)));
        return out;
    }
    TestTempFolder tmp;
};

TEST_F(RecentDocuments, NewestFirstOnceAtMostFifteenAndKeptInThePreferences) {
    Add("/p/a.png");
    Add("/p/b.png", "1 2 3 4", true, "Bee");
    // Adding a path that is already listed moves its entry to the front and makes no second one.
    Add("/p/a.png", "5 6 7 8");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/a.png", "/p/b.png"}));
    // An empty title shows the path.
    EXPECT_EQ(global_recent_documents.entries[0].name, L"/p/a.png");
    EXPECT_EQ(global_recent_documents.entries[1].name, L"Bee");
    Add("", "9 9 9 9");  // never recorded
    EXPECT_EQ(global_recent_documents.count(), 2);
    // Twenty entries follow the two older ones. With fifteen kept, f19 is first and f5 last (19 -
    // 14), so f0 to f4 and both older entries have dropped off.
    for (int i = 0; i < 20; ++i) Add("/p/f" + std::to_string(i) + ".png");
    EXPECT_EQ(global_recent_documents.count(), 15);
    EXPECT_EQ(Paths().front(), "/p/f19.png");

    Restart();
    ASSERT_EQ(global_recent_documents.count(), 15);
    EXPECT_EQ(Paths().front(), "/p/f19.png");
    EXPECT_EQ(Paths().back(), "/p/f5.png");
    EXPECT_EQ(global_recent_documents.entries[0].frame, "1 2 3 4");
    EXPECT_TRUE(global_recent_documents.entries[0].reopen);
    const std::string prefs = ContentsManager::GetInstance().GetUserFolder() + "/UserPrefs.xml";
    std::ifstream in(prefs);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("MostRecentlyUsedList-count"), std::string::npos) << prefs;
    // The keys count from 0, so the fifteenth entry's frame has the number 14.
    EXPECT_NE(text.find("MostRecentlyUsedList-frame-14"), std::string::npos);
}

// Saving an entry moves it up; opening it again without that only marks it open, saving
// nothing; a window that closes clears the mark unless the program is quitting.
TEST_F(RecentDocuments, OpenFlagsAndFramesFollowOpeningSavingAndClosing) {
    // Added in reverse, so that the list reads a, b, c, d and d.png has index 3.
    for (const char* p : {"/p/d.png", "/p/c.png", "/p/b.png", "/p/a.png"}) Add(p);
    close_file_recent_documents_list(TKVStringUTF8("/p/d.png"), TKVStringUTF8("0 0 10 10"));
    EXPECT_FALSE(global_recent_documents.entries[3].reopen);
    EXPECT_EQ(global_recent_documents.entries[3].frame, "0 0 10 10");
    // With top false the closed entry is marked open again but stays last; the same call with true
    // then brings it to the front.
    Add("/p/d.png", "1 1 5 5", false);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/a.png", "/p/b.png", "/p/c.png", "/p/d.png"}));
    EXPECT_TRUE(global_recent_documents.entries[3].reopen);
    Add("/p/d.png", "2 2 6 6", true);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/d.png", "/p/a.png", "/p/b.png", "/p/c.png"}));
    // While this flag is set, closing a.png still records its frame but leaves the mark on. The
    // flag is a global the fixture does not reset, so it has to be cleared here before b.png is
    // closed the ordinary way.
    gQuittingDocuments = true;
    close_file_recent_documents_list(TKVStringUTF8("/p/a.png"), TKVStringUTF8("7 7 8 8"));
    gQuittingDocuments = false;
    close_file_recent_documents_list(TKVStringUTF8("/p/b.png"), TKVStringUTF8("3 3 4 4"));
    // Closing a path that is not listed adds no entry: the count after the restart is still 4.
    close_file_recent_documents_list(TKVStringUTF8("/p/none.png"), TKVStringUTF8("3 3 4 4"));
    Restart();
    ASSERT_EQ(global_recent_documents.count(), 4);
    const auto& e = global_recent_documents.entries;
    EXPECT_TRUE(e[0].reopen);
    EXPECT_TRUE(e[1].reopen);  // closed while quitting
    EXPECT_EQ(e[1].frame, "7 7 8 8");
    EXPECT_FALSE(e[2].reopen);
    EXPECT_TRUE(e[3].reopen);
}

// A document saved under another file leaves its old entry: not reopened, even at a quit.
TEST_F(RecentDocuments, TheFileADocumentLeftIsNotReopened) {
    for (const char* p : {"/p/b.png", "/p/a.png"}) Add(p);
    // Set to show the difference from closing: a close while quitting keeps the mark, whereas
    // leaving an entry clears it even then.
    gQuittingDocuments = true;
    leave_recent_document(TKVStringUTF8("/p/a.png"));
    leave_recent_document(TKVStringUTF8("/p/none.png"));
    gQuittingDocuments = false;
    Restart();
    ASSERT_EQ(Paths(), (std::vector<std::string>{"/p/a.png", "/p/b.png"}));
    EXPECT_FALSE(global_recent_documents.entries[0].reopen);
    EXPECT_TRUE(global_recent_documents.entries[1].reopen);
}

// A list an older run kept in the settings file is taken into the preferences once and removed.
TEST_F(RecentDocuments, AnOlderSettingsFileListIsTakenInOnceAndRemoved) {
    Add("/p/new.png");
    // Writes the preferences first, so the older list meets one that already holds new.png.
    ASSERT_TRUE(DataSourceSerializer::FinalizeInstances());
    // Each line holds the open mark (1 or 0), the frame and the path, parted by tabs. The second
    // line repeats a path from the preferences, to show that the merge keeps it once.
    const std::string older = "1\t0 0 9 9\t/p/old.png\n0\t\t/p/new.png\n";
    short previous = 0;
    short file = open_settings_file(true, &previous);
    ASSERT_NE(file, -1);
    short id = 1;
    ASSERT_TRUE(add_resource(file, long(older.size()), const_cast<char*>(older.data()),
                             kRecentDocumentsType, id, nullptr, true));
    close_settings_file(file, previous);
    global_recent_documents = {};
    load_recent_documents();
    // The entry from the preferences stays in front and the older list adds only what was missing,
    // with its open mark.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/new.png", "/p/old.png"}));
    EXPECT_TRUE(global_recent_documents.entries[1].reopen);
    file = open_settings_file(false, &previous);
    ASSERT_NE(file, -1);
    // Get1Resource searches the current resource file alone, so the settings file must be made
    // current before the lookup says anything about it.
    UseResFile(file);
    EXPECT_EQ(Get1Resource(kRecentDocumentsType, 1), nullptr);
    close_settings_file(file, previous);
    // The older list is gone by now, so old.png can only come back from the preferences.
    Restart();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/new.png", "/p/old.png"}));
}

TEST_F(RecentDocuments, LongTitlesAreShortenedInTheirMiddle) {
    // 25 characters is the longest title left whole. One more and the first 11, three dots and the
    // last 11 remain, 25 again: "l" to "o" are dropped from the alphabet.
    EXPECT_EQ(shortened_recent_title(L"abcdefghijklmnopqrstuvwxy"), L"abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(shortened_recent_title(L"abcdefghijklmnopqrstuvwxyz"), L"abcdefghijk...pqrstuvwxyz");
    EXPECT_EQ(shortened_recent_title(L""), L"");
}

// Paths are bytes: one that is no UTF-8, or holds the code points that stand for kept bytes,
// comes back from the preferences' text byte for byte.
TEST_F(RecentDocuments, PathBytesSurviveThePreferencesText) {
    // The lone E9 and the bytes FF and FE are not valid UTF-8. The second path is valid, but
    // spells U+10FF00, one of the code points used for kept bytes, so it must still be told apart
    // from such a byte.
    for (const std::string& path : {std::string("/p/caf\xE9.png"), std::string("/p/\xF4\x8F\xBC\x80.png"),
                                   std::string("/p/plain \xC3\xA9.png"), std::string("/\xFF\xFE")})
        EXPECT_EQ(recent_path_bytes(recent_path_text(path)), path);
    EXPECT_EQ(recent_path_text("/p/\xC3\xA9"), L"/p/\u00E9");
    Add("/p/caf\xE9.png");
    Restart();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/caf\xE9.png"}));
}

TEST_F(RecentDocuments, OnlyTheNumberedFilesOfASeriesAreRemoved) {
    for (const char* p : {"/p/Sketch.jpg", "/p/Sketch_001.jpg", "/p/Sketch_002.png",
                          "/p/Sketchy_001.jpg", "/p/Sketch_01.jpg", "/q/Sketch_003.jpg",
                          "/p/Sketch_004"})
        Add(p);
    // A file goes when its name is the given path, an underscore and three digits, with or without
    // an extension. Sketch_001.jpg, Sketch_002.png and Sketch_004 match; two digits, the longer
    // name Sketchy, the bare Sketch.jpg and the other folder do not.
    remove_iterations_from_recent_documents_list(TKVStringUTF8("/p/Sketch"));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/q/Sketch_003.jpg", "/p/Sketch_01.jpg",
                                                 "/p/Sketchy_001.jpg", "/p/Sketch.jpg"}));
}

TEST_F(RecentDocuments, StoredListsAreReadWithinTheirLength) {
    const std::string text =
        "1\t0 0 9 9\t/a b/x.png\ngarbage\n2\tf\t/bad.png\n0\t\t/c.rif\n0\tno path\t\n0\t\t/d";
    // Three of the six lines count. "garbage" has no tabs, the mark 2 is neither 0 nor 1, and one
    // line has an empty path. The length passed is one short, so the last path "/d" is read as
    // "/", although a byte follows it in memory.
    const recent_documents_list l = parse_recent_documents(text.data(), text.size() - 1);
    ASSERT_EQ(l.count(), 3);
    EXPECT_TRUE(l.entries[0].reopen);
    EXPECT_EQ(l.entries[0].frame, "0 0 9 9");
    EXPECT_EQ(std::string(TKVStringUTF8(l.entries[0].name)), "x.png");
    EXPECT_EQ(std::string(TKVStringUTF8(l.entries[2].path)), "/");  // the last byte left out
    EXPECT_EQ(parse_recent_documents(text.data(), 0).count(), 0);
    // Writing the list and parsing the result gives the same three entries. The pointer and the
    // length come from two calls, whose temporaries both live until the whole expression ends.
    EXPECT_EQ(parse_recent_documents(recent_documents_text(l).data(),
                                     recent_documents_text(l).size())
                  .count(),
              3);
}

// File names are bytes: an entry whose path is no UTF-8 keeps its bytes through reading and
// writing, and its name shows the bytes that begin no character as U+FFFD.
TEST_F(RecentDocuments, APathThatIsNoUTF8KeepsItsBytesAndShowsAReadableName) {
    const std::string path = "/p/caf\xE9 \xC3\xA9t\xE9.png";
    const std::string text = "0\t\t" + path + "\n0\t\t/p/plain.png\n";
    const recent_documents_list l = parse_recent_documents(text.data(), text.size());
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.entries[0].path, path);
    // The name is the last part of the path. Each lone E9 turns into U+FFFD, while the pair C3 A9
    // is a proper "é" and stays; only the shown name changes, not the stored path.
    EXPECT_EQ(l.entries[0].name, L"caf\uFFFD \u00E9t\uFFFD.png");
    EXPECT_EQ(recent_documents_text(l), text);
}

// Reading and writing the list leave the current resource file as they found it, so that the
// lookups after them (the general messages of every alert) start where they did.
TEST_F(RecentDocuments, TheCurrentResourceFileStaysCurrent) {
    Add("/p/a.png");
    FSSpec below{}, above{};
    for (FSSpec* spec : {&below, &above}) {
        std::strcpy(spec->parentPath, tmp.path().c_str());
        // The name is a Pascal string: a length byte of 6 and six characters, seven bytes without
        // a closing zero. The literal is split because "b" and "a" are hex digits and would
        // otherwise join the \x06 escape.
        std::memcpy(spec->name, spec == &below ? "\x06" "b.rsrc" : "\x06" "a.rsrc", 7);
        ASSERT_EQ(FSpCreateResFile(spec, 'LMVR', 'rsrc', 0), noErr);
    }
    const ResFileRefNum first = FSpOpenResFile(&below, fsRdPerm);
    const ResFileRefNum second = FSpOpenResFile(&above, fsRdPerm);
    ASSERT_NE(second, kResFileNotOpened);
    // Opening a resource file makes it current, so the second one is current until this line.
    // Choosing the first means that code which merely fell back to the file opened last would fail
    // the checks.
    UseResFile(first);
    load_recent_documents();
    EXPECT_EQ(CurResFile(), first);
    EXPECT_TRUE(save_recent_documents());
    EXPECT_EQ(CurResFile(), first);
}

// What one call of the open_document service received, with the value current_recent_document had
// during that call.
struct Opened {
    std::string path, frame;
    bool report;
    SInt16 current;
};
std::vector<Opened> gOpened;

// A path that is not UTF-8 (Latin-1 here) opens with its own bytes.
TEST_F(RecentDocuments, MenuItemsOpenTheirEntriesAndStartUpReopensTheFlaggedOnes) {
    Add("/p/caf\xE9.png", "c");
    Add("/p/b.png", "b");
    Add("/p/a.png", "a");
    // The list's items start after menu item 3, so an item's entry is its number - 3 - 1: item 5
    // opens entry 1, b.png. Item 3 gives -1 and item 7 gives 3, both outside the three entries.
    current_recent_document_menu_index = 3;
    FileCommandServices s{};
    s.open_document = [](const TKVStringUTF8* path, bool, const TKVStringUTF8* frame,
                         const TKVStringUTF8*, bool report) {
        // Recorded before the list is changed, so the test sees the stored frame "b" here while
        // the entry ends up with "moved".
        gOpened.push_back({path->StrGet(), frame->StrGet(), report, current_recent_document});
        // Opening saves the window's frame into the entry being opened.
        add_file_to_recent_documents_list(*path, TKVStringUTF8(""), TKVStringUTF8("moved"),
                                          false);
    };
    install_file_command_services(&s);
    gOpened.clear();
    open_recent_document(5, true);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0].path, "/p/b.png");
    EXPECT_EQ(gOpened[0].frame, "b");
    EXPECT_TRUE(gOpened[0].report);
    EXPECT_EQ(gOpened[0].current, 1);
    EXPECT_EQ(current_recent_document, -1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/p/a.png", "/p/b.png", "/p/caf\xE9.png"}));
    EXPECT_EQ(global_recent_documents.entries[1].frame, "moved");
    open_recent_document(3, true);  // the item before the list
    open_recent_document(7, true);  // past it
    EXPECT_EQ(gOpened.size(), 1u);

    gOpened.clear();
    // Add marks its entries as open, so the marks are set by hand to leave a gap in the middle.
    global_recent_documents.entries[0].reopen = true;
    global_recent_documents.entries[1].reopen = false;
    global_recent_documents.entries[2].reopen = true;
    reopen_recent_documents();
    EXPECT_TRUE(gOpened.empty());  // not asked for
    // The request is used up by one call: the marked entries open from the top of the list down,
    // and the flag is false afterwards.
    gReopenDocuments = true;
    reopen_recent_documents();
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(gOpened[0].path, "/p/a.png");
    EXPECT_EQ(gOpened[1].path, "/p/caf\xE9.png");
    EXPECT_FALSE(gOpened[0].report);
    EXPECT_FALSE(gReopenDocuments);
}

TEST_F(RecentDocuments, TheSubmenuShowsTheListWithTheOpenRecentCommand) {
    MenuRef menu = NewMenu(240, reinterpret_cast<const unsigned char*>("\x06Recent"));
    AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>("\x0bOpen Recent"));
    // The literal is split because "C" is a hex digit and would be read as part of the length
    // byte's escape.
    AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>("\x05" "Clear"));
    static int marker;
    // Only the address matters to this test, which compares the pointer and reads nothing through
    // it.
    ItemData* command = reinterpret_cast<ItemData*>(&marker);
    SetMenuItemProperty(menu, 1, kItemDataCreator, kItemDataTag, sizeof command, &command);
    SetMenuInfo("MenuFile|Recent", MENU_INFO{menu, 240});
    Add("/p/b.png");
    // In an item string the Menu Manager's AppendMenu gives "(" a special meaning, so this path
    // shows that the text reaches the item unchanged.
    Add("/p/a (1).png");
    // The two entries take the place of the "Open Recent" item and "Clear" moves down behind them.
    // Each entry's item carries the command of the replaced one, as the check on item 2 shows.
    ASSERT_EQ(CountMenuItems(menu), 3);
    Str255 text;
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "/p/a (1).png");  // no title: the path
    GetMenuItemText(menu, 3, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Clear");
    EXPECT_EQ(GetMenuItemData(menu, 2), command);
    // No item stands before the list, so item 1 is entry 0 (1 - 0 - 1).
    EXPECT_EQ(current_recent_document_menu_index, 0);
    remove_iterations_from_recent_documents_list(TKVStringUTF8("/q"));
    // A rebuilt menu replaces the earlier entry items instead of adding to them, so the count
    // stays 3 while b.png moves to the top.
    Add("/p/b.png");
    EXPECT_EQ(CountMenuItems(menu), 3);
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "/p/b.png");
    // The menu is unregistered before it is disposed of, so that later updates do not reach it.
    // The call after this one checks that an update without a menu goes through.
    SetMenuInfo("MenuFile|Recent", MENU_INFO{});
    add_recent_documents_list_to_menu();
    DisposeMenu(menu);
}

}  // namespace
