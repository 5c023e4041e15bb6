#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/contents/ContentsManager.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "fileio/documents/PathNames.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(ContentsManager, DomainsAreTheInstallationAndTheUsersFoldersAndCanBeMoved) {
    ContentsManager& m = ContentsManager::GetInstance();
    // Located again from this process's folders, not those an earlier test had set.
    m.SetUserFolder("");
    m.SetInstallFolder("");
    const std::string user = m.GetUserFolder();
    const std::string install = m.GetInstallFolder();
    EXPECT_FALSE(install.empty());
    EXPECT_NE(user.find("/Lumivar"), std::string::npos);
    m.SetUserFolder("/tmp/u/");
    m.SetInstallFolder("/tmp/i");
    EXPECT_EQ(m.GetFolder(kContentInstallDomain), "/tmp/i");
    EXPECT_EQ(m.GetFolder(kContentUserDomain), "/tmp/u");
    EXPECT_EQ(m.GetFolder(kContentBundleDomain), "/tmp/i");
    EXPECT_NE(m.GetFolder(kContentApplicationDomain), "/tmp/u");
    EXPECT_EQ(m.GetLumivarSettingsPath(), "/tmp/u/Lumivar Settings");
    install_contents_services();
    TKVStringUTF8 path;
    compute_library_path(reinterpret_cast<const unsigned char*>("\003Lib"), path, 0);
    EXPECT_EQ(std::string(path), "/tmp/i/brushes/Lib/");
    EXPECT_EQ(brush_content_services().default_library_name(), "Lumivar Brushes");
    EXPECT_EQ(std::string(GetUserFolderFile(TKVStringUTF8("Paper Textures"))), "/tmp/u/Paper Textures");
    install_brush_content_services(nullptr);
    install_user_folder_source(nullptr);
    m.SetUserFolder("");
    m.SetInstallFolder("");
    EXPECT_EQ(m.GetUserFolder(), user);
    EXPECT_EQ(m.GetInstallFolder(), install);
}

// Empty data and configuration folders of a test's own. Once they are gone (the settings put
// back first) the program's folders are found again, so that no later test writes into them.
struct FreshFolders {
    struct Relocate {
        ~Relocate() { ContentsManager::GetInstance().SetUserFolder(""); }
    } relocate;
    TestTempFolder home;
    TestEnvironmentSetting data{"XDG_DATA_HOME", home / "data"};
    TestEnvironmentSetting config{"XDG_CONFIG_HOME", home / "config"};
};

TEST(ContentsManager, TheUserFolderIsTheDefaultWorkspaceUnderTheUsersDataFolder) {
    FreshFolders fresh;
    const TestTempFolder& home = fresh.home;
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    EXPECT_EQ(m.GetUserFolder(), home / "data/Lumivar/Workspaces/Default");
    EXPECT_EQ(m.GetFolder(kContentWorkspacesDomain), home / "data/Lumivar/Workspaces");
    EXPECT_EQ(m.GetPreferencesFolder(), home / "config/Lumivar/Default");
    EXPECT_EQ(m.GetLumivarSettingsPath(), home / "config/Lumivar/Default/Lumivar Settings");
    ASSERT_EQ(m.Initialize(0, 2), 0);
    EXPECT_TRUE(std::filesystem::is_directory(m.GetUserFolder()));
    EXPECT_TRUE(std::filesystem::is_directory(m.GetPreferencesFolder()));
    m.SetUserFolder("");
}

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The flat layout of before (content in one folder, settings in another) moves whole into the
// default workspace on the first start with workspaces, never over a file already there.
TEST(ContentsManager, TheFlatLayoutMovesIntoTheDefaultWorkspaceOnceAndOverNothing) {
    FreshFolders fresh;
    const TestTempFolder& home = fresh.home;
    write_file(home / "config/Lumivar/Lumivar Settings", "settings");
    write_file(home / "data/Lumivar/Lumivar Settings", "older settings");
    write_file(home / "data/Lumivar/UserPrefs.xml", "<preferences/>");
    write_file(home / "data/Lumivar/Presets/Stroke.xml", "preset");
    write_file(home / "data/Lumivar/Brush Tracker.xml", "tracker");
    // A workspace's preferences folder there already keeps its own file.
    write_file(home / "config/Lumivar/Default/UserPrefs.xml", "mine");
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    ASSERT_EQ(m.Initialize(0, 2), 0);
    const std::string ws = home / "data/Lumivar/Workspaces/Default";
    EXPECT_EQ(read_file(ws + "/Presets/Stroke.xml"), "preset");
    EXPECT_EQ(read_file(ws + "/Brush Tracker.xml"), "tracker");
    EXPECT_EQ(read_file(home / "config/Lumivar/Default/Lumivar Settings"), "settings");
    EXPECT_EQ(read_file(home / "config/Lumivar/Default/UserPrefs.xml"), "mine");
    EXPECT_FALSE(std::filesystem::exists(home / "data/Lumivar/Presets"));
    EXPECT_FALSE(std::filesystem::exists(home / "config/Lumivar/Lumivar Settings"));
    // What could not move stays where it was, for the user to see.
    EXPECT_EQ(read_file(home / "data/Lumivar/UserPrefs.xml"), "<preferences/>");
    EXPECT_EQ(read_file(home / "data/Lumivar/Lumivar Settings"), "older settings");
    // Once: a later start moves nothing more.
    write_file(home / "data/Lumivar/Later.txt", "later");
    ASSERT_EQ(m.Initialize(0, 2), 0);
    EXPECT_TRUE(std::filesystem::exists(home / "data/Lumivar/Later.txt"));
    m.SetUserFolder("");
}

// The name remembered picks the workspace; a name that is not one folder name (or a file that is
// a link) starts the default workspace, and resetting then removes only that workspace's pair.
TEST(ContentsManager, TheRememberedWorkspaceIsUsedOnlyWhenItsNameIsOneFolderName) {
    struct Case {
        const char* text;
        const char* workspace;
    };
    const Case cases[] = {
        {"Mine\r", "Mine"},           {"Mine\rignored", "Mine"}, {"Mine", "Mine"},
        {"../..\r", "Default"},       {"..\r", "Default"},       {".\r", "Default"},
        {"\r", "Default"},            {"", "Default"},            {"a/b\r", "Default"},
        {".hidden\r", "Default"},     {"tab\there\r", "Default"},
    };
    for (const Case& c : cases) {
        FreshFolders fresh;
        const TestTempFolder& home = fresh.home;
        write_file(home / "config/Lumivar/Workspace.name", c.text);
        write_file(home / "data/Lumivar/Workspaces/Other/keep.txt", "keep");
        write_file(home / "config/Lumivar/Other/UserPrefs.xml", "keep");
        write_file(home / "data/keep.txt", "keep");
        ContentsManager& m = ContentsManager::GetInstance();
        m.SetUserFolder("");
        ASSERT_EQ(m.Initialize(0, 3), 0) << c.text;
        EXPECT_EQ(m.GetUserFolder(), (home / "data/Lumivar/Workspaces/") + c.workspace) << c.text;
        EXPECT_EQ(m.GetPreferencesFolder(), (home / "config/Lumivar/") + c.workspace) << c.text;
        EXPECT_TRUE(std::filesystem::is_directory(m.GetUserFolder())) << c.text;
        EXPECT_EQ(read_file(home / "data/Lumivar/Workspaces/Other/keep.txt"), "keep") << c.text;
        EXPECT_EQ(read_file(home / "config/Lumivar/Other/UserPrefs.xml"), "keep") << c.text;
        EXPECT_EQ(read_file(home / "data/keep.txt"), "keep") << c.text;
        EXPECT_EQ(read_file(home / "config/Lumivar/Workspace.name"), c.text) << c.text;
    }
    // A link in place of the file is not followed.
    FreshFolders fresh;
    const TestTempFolder& home = fresh.home;
    write_file(home / "elsewhere", "Mine\r");
    std::filesystem::create_directories(home / "config/Lumivar");
    std::filesystem::create_symlink(home / "elsewhere", home / "config/Lumivar/Workspace.name");
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    EXPECT_EQ(m.GetUserFolder(), home / "data/Lumivar/Workspaces/Default");
    m.SetUserFolder("");
}

// Resetting one workspace removes its two folders and nothing else; a workspace folder that is
// a link is never removed through, and resetting all removes every workspace's pair.
TEST(ContentsManager, AResetRemovesOnlyRealWorkspaceFolders) {
    FreshFolders fresh;
    const TestTempFolder& home = fresh.home;
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    ASSERT_EQ(m.Initialize(0, 2), 0);
    const std::string ws = home / "data/Lumivar/Workspaces";
    write_file(ws + "/Default/brushes/mine", "x");
    write_file(home / "config/Lumivar/Default/UserPrefs.xml", "x");
    write_file(ws + "/Other/keep.txt", "keep");
    write_file(home / "config/Lumivar/Other/UserPrefs.xml", "keep");
    write_file(home / "config/Lumivar/UserDefaults", "keep");
    ASSERT_EQ(m.Initialize(0, 3), 0);
    EXPECT_FALSE(std::filesystem::exists(ws + "/Default/brushes"));
    EXPECT_TRUE(std::filesystem::is_directory(ws + "/Default/Templates"));
    EXPECT_TRUE(std::filesystem::is_empty(home / "config/Lumivar/Default"));
    EXPECT_TRUE(std::filesystem::exists(ws + "/Other/keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(home / "config/Lumivar/Other/UserPrefs.xml"));
    // The current workspace's folder a link to a folder of the user's: nothing in it goes.
    write_file(home / "precious/file", "keep");
    std::filesystem::remove_all(ws + "/Default");
    std::filesystem::create_directory_symlink(home / "precious", ws + "/Default");
    ASSERT_EQ(m.Initialize(0, 3), 0);
    EXPECT_EQ(read_file(home / "precious/file"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(ws + "/Default"));
    std::filesystem::remove(ws + "/Default");
    ASSERT_EQ(m.Initialize(0, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(ws + "/Other"));
    EXPECT_FALSE(std::filesystem::exists(home / "config/Lumivar/Other"));
    EXPECT_EQ(read_file(home / "config/Lumivar/UserDefaults"), "keep");
    EXPECT_EQ(read_file(home / "precious/file"), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(ws + "/Default"));
    m.SetUserFolder("");
}

}  // namespace

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"

namespace {

// The shipped library, from the source tree as the installation folder, with the program's
// own services.
TEST(ContentsManager, TheShippedLibraryListsItsCategoriesAndPaintsWithItsVariants) {
    TestTempFolder user;
    KeepResourceFileRegistry resource_files;
    forget_current_brush();
    TKVResourceFile::InitCurrentRessourceFile();
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetInstallFolder(SourceTreePath("resources"));
    m.SetUserFolder(user.path());
    install_contents_services();
    CopyCStringToPascal("Lumivar Brushes", brush_library_name);
    {
        CBrushCategorySelector categories(nullptr);
        EXPECT_GE(categories.GetCount(), 8);
        for (short i = 0; i < categories.GetCount(); ++i)
            EXPECT_EQ(categories.GetCell(i)->icon.size(), 900u);
    }
    Str255 erasers;
    CopyCStringToPascal("Erasers", erasers);
    Str255 eraser;
    CopyCStringToPascal("Eraser", eraser);
    ASSERT_TRUE(goto_brush_by_key(erasers, eraser));
    EXPECT_EQ(bdef.pen_type, 15);
    save_MRUB();
    Str255 remembered;
    ASSERT_TRUE(read_MRUB(remembered));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(remembered + 1), remembered[0]), "Erasers");
    forget_current_brush();
    install_brush_content_services(nullptr);
    brush_library_name[0] = 0;
    m.SetUserFolder("");
    m.SetInstallFolder("");
}

}  // namespace
