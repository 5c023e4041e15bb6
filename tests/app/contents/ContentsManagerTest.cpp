#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/contents/ContentsManager.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "fileio/documents/PathNames.h"
#include "platform/testing/EnvironmentSetting.h"
#include "platform/testing/TempFolder.h"

namespace {

TEST(ContentsManager, DomainsAreTheInstallationAndTheUsersFoldersAndCanBeMoved) {
    ContentsManager& m = ContentsManager::GetInstance();
    const std::string user = m.GetUserFolder();
    const std::string install = m.GetInstallFolder();
    EXPECT_FALSE(install.empty());
    EXPECT_NE(user.find("/Lumivar"), std::string::npos);
    m.SetUserFolder("/tmp/u/");
    m.SetInstallFolder("/tmp/i");
    EXPECT_EQ(m.GetFolder(kContentInstallDomain), "/tmp/i");
    EXPECT_EQ(m.GetFolder(kContentUserDomain), "/tmp/u");
    EXPECT_EQ(m.GetFolder(kContentApplicationDomain), "/tmp/u");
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

TEST(ContentsManager, TheUserFolderIsUnderTheUsersDataFolder) {
    setenv("XDG_DATA_HOME", "/tmp/lumivar-xdg-test", 1);
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    EXPECT_EQ(m.GetUserFolder(), "/tmp/lumivar-xdg-test/Lumivar");
    unsetenv("XDG_DATA_HOME");
    m.SetUserFolder("");
}

// The settings live under the configuration folder; settings left where the user's content is
// move there once, and never over settings already there.
TEST(ContentsManager, TheSettingsAreUnderTheUsersConfigurationFolderAndMoveThereOnce) {
    TestTempFolder home;
    TestEnvironmentSetting data("XDG_DATA_HOME", home / "data");
    TestEnvironmentSetting config("XDG_CONFIG_HOME", home / "config");
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder("");
    const std::string old_place = home / "data/Lumivar/Lumivar Settings";
    const std::string settings = home / "config/Lumivar/Lumivar Settings";
    EXPECT_EQ(m.GetLumivarSettingsPath(), settings);
    std::filesystem::create_directories(home / "data/Lumivar");
    std::ofstream(old_place) << "old";
    ASSERT_EQ(m.Initialize(0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(old_place));
    std::ifstream moved(settings);
    std::string text;
    moved >> text;
    EXPECT_EQ(text, "old");
    std::ofstream(old_place) << "older";
    ASSERT_EQ(m.Initialize(0, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(old_place));
    EXPECT_EQ(std::filesystem::file_size(settings), 3u);
    m.SetUserFolder("");
}

}  // namespace

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/PascalStrings.h"
#include "platform/testing/TempFolder.h"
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
