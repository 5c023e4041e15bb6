#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "app/contents/ContentsManager.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"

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
    install_brush_content_services(nullptr);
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

}  // namespace
