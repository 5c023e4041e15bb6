#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "app/contents/ContentItems.h"
#include "app/contents/ContentsManager.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SmallFileSystem.h"
#include "tests/SourceTree.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> said;
void note_alert(const std::string& name) { said.push_back(name); }

// The program's folder with its copies and a workspace folder of the user's.
struct TwoFolders {
    TwoFolders() {
        std::filesystem::create_directories(program / "Shipped Folder");
        std::ofstream(program / "Colors") << "shipped colours";
        std::ofstream(program / "Shipped Folder/inside") << "x";
        said.clear();
        install_content_file_alert(note_alert);
    }
    ~TwoFolders() { install_content_file_alert(nullptr); }
    TestTempFolder program;
    TestTempFolder user;
    std::string userPath = user.path();
};

// A user's copy is made from the program's copy on first use and kept after; a folder is made
// empty; what is neither here nor there is not found, and what cannot be used is said.
TEST(ContentItems, TheUsersCopyIsMadeFromTheProgramsOnFirstUseAndKeptAfter) {
    TwoFolders f;
    DataFile colors;
    colors.Initialize(f.program.path(), &f.userPath);
    ASSERT_EQ(colors.Open("Colors", 3), 0);
    EXPECT_EQ(colors.GetLocatedFolder(), f.user.path());
    EXPECT_EQ(read_file(f.user / "Colors"), "shipped colours");
    std::ofstream(f.user / "Colors") << "my colours";
    ASSERT_EQ(colors.Open("Colors", 3), 0);
    EXPECT_EQ(read_file(f.user / "Colors"), "my colours");
    EXPECT_EQ(colors.GetPath("Colors"), f.user / "Colors");
    // The program's own copy, read only, and a name the program has no copy of.
    ASSERT_EQ(colors.Open("Colors", 0), 0);
    EXPECT_EQ(colors.GetPath("Colors"), f.program / "Colors");
    EXPECT_EQ(colors.Open("Missing", 3), kContentNotFound);
    EXPECT_EQ(colors.Open("../Colors", 3), kContentNotFound);
    EXPECT_EQ(colors.Open("Colors", 2), kContentNotFound);
    EXPECT_EQ(said, std::vector<std::string>{});
    // Nothing is ever written through a link left at the user's name.
    ASSERT_EQ(::symlink((f.user / "elsewhere").c_str(), (f.user / "Linked").c_str()), 0);
    std::ofstream(f.program / "Linked") << "shipped";
    EXPECT_EQ(colors.Open("Linked", 3), kContentNotFound);
    EXPECT_FALSE(std::filesystem::exists(f.user / "elsewhere"));
    EXPECT_EQ(said, std::vector<std::string>{"Linked"});
    // No user folder: nothing is made.
    std::string gone = f.user / "gone";
    colors.Initialize(f.program.path(), &gone);
    EXPECT_EQ(colors.Open("Colors", 3), kContentNoUserFolder);

    ContentsFolder folder;
    folder.Initialize(f.program.path(), &f.userPath);
    ASSERT_EQ(folder.Open("Shipped Folder", 3, 0, true), 0);
    EXPECT_TRUE(std::filesystem::is_directory(f.user / "Shipped Folder"));
    EXPECT_TRUE(std::filesystem::is_empty(f.user / "Shipped Folder"));
    std::ofstream(f.user / "Plain") << "x";
    EXPECT_EQ(folder.Open("Plain", 3, 0, true), kContentNotFound);
    // Only the copy's own name is left: no half-made copy beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.user.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Colors", "Linked", "Plain", "Shipped Folder"}));
}

// Making the user's copy shows its name as start-up's progress; finding it clears that line.
TEST(ContentItems, MakingTheUsersCopyIsShownAndFindingItClearsTheLine) {
    TwoFolders f;
    static std::vector<std::string> shown;
    shown.clear();
    install_content_copy_notice([](const std::string& name) { shown.push_back(name); });
    DataFile colors;
    colors.Initialize(f.program.path(), &f.userPath);
    ASSERT_EQ(colors.Open("Colors", 3), 0);
    ASSERT_EQ(colors.Open("Colors", 3), 0);
    install_content_copy_notice(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Colors", ""}));
}

// A resource file is made empty when neither copy is there and held open; a number another part
// of the program closed (and that may have gone to another file) is not closed again.
TEST(ContentItems, AResourceFileIsMadeWhenMissingAndHeldOpen) {
    TwoFolders f;
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    const short current = CurResFile();
    ResourceFile presets;
    presets.Initialize(f.program.path(), &f.userPath);
    EXPECT_EQ(presets.Open("Presets File", 3), kContentNotFound);
    EXPECT_EQ(said, std::vector<std::string>{});
    ASSERT_EQ(presets.Open("Presets File", 3, 'pref'), 0);
    const short file = presets.GetFRefNum();
    ASSERT_NE(file, -1);
    EXPECT_TRUE(presets.IsStillOpen());
    EXPECT_EQ(CurResFile(), current);
    EXPECT_TRUE(std::filesystem::is_regular_file(f.user / "Presets File"));
    // Opened again: the same file, the old number let go.
    ASSERT_EQ(presets.Open("Presets File", 3), 0);
    EXPECT_TRUE(presets.IsStillOpen());
    CloseResFile(presets.GetFRefNum());
    EXPECT_FALSE(presets.IsStillOpen());
    presets.Close();
    EXPECT_EQ(presets.GetFRefNum(), -1);
    // A file that is no resource file is said and not held.
    std::ofstream(f.user / "Broken") << "not a resource map";
    EXPECT_EQ(presets.Open("Broken", 3), kContentNotFound);
    EXPECT_EQ(presets.GetFRefNum(), -1);
    EXPECT_EQ(said, std::vector<std::string>{"Broken"});
    CloseAllResFiles();
}

// A workspace folder that cannot be written: its files are read as they are, none is said to
// be unusable, and that nothing changed there can be kept is said once for the folder.
TEST(ContentItems, AReadOnlyWorkspaceIsReadAndSaidOnceToBeUnkept) {
    TwoFolders f;
    SmallFileSystem disk(f.user.path(), "size=1m");
    if (!disk.mounted()) SKIP_OR_FAIL_UNDER_CI(disk.why());
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    std::string folder = disk.path();
    std::ofstream(disk.path() + "/Colors") << "my colours";
    {
        ResourceFile made;
        made.Initialize(f.program.path(), &folder);
        ASSERT_EQ(made.Open("Scripts", 3, 'pref'), 0);
        made.Close();
    }
    ASSERT_TRUE(disk.MakeReadOnly());
    static std::vector<std::string> unkept;
    unkept.clear();
    install_content_not_kept_alert([](const std::string& where) { unkept.push_back(where); });
    for (int start = 0; start < 2; ++start) {
        DataFile colors;
        colors.Initialize(f.program.path(), &folder);
        EXPECT_EQ(colors.Open("Colors", 3), 0);
        EXPECT_EQ(read_file(colors.GetPath("Colors")), "my colours");
        ResourceFile scripts;
        scripts.Initialize(f.program.path(), &folder);
        EXPECT_EQ(scripts.Open("Scripts", 3), 0);
        EXPECT_NE(scripts.GetFRefNum(), -1);
        scripts.Close();
    }
    install_content_not_kept_alert(nullptr);
    EXPECT_EQ(said, std::vector<std::string>{});
    EXPECT_EQ(unkept, std::vector<std::string>{folder});
    CloseAllResFiles();
}

// The workspace's presets file is opened once and serves every later use, until the workspace
// changes; the domains of the installation folder answer their own folders.
TEST(ContentItems, TheManagersPresetsFileStaysOpenUntilTheWorkspaceChanges) {
    TwoFolders f;
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetUserFolder(f.user.path());
    m.SetInstallFolder(f.program.path());
    ASSERT_EQ(m.Initialize(0, 2), 0);
    EXPECT_TRUE(std::filesystem::is_directory(f.user / "Templates"));
    EXPECT_TRUE(std::filesystem::is_directory(f.user / "Presets"));
    const short file = m.GetPresetsFileRefNum();
    ASSERT_NE(file, -1);
    EXPECT_EQ(GetResFilePath(file).find("Lumivar Presets") != std::string::npos, true);
    EXPECT_EQ(m.GetPresetsFileRefNum(), file);
    EXPECT_EQ(m.GetFolder(kContentBundleDomain), f.program.path());
    EXPECT_EQ(m.GetFolder(kContentShippedPresetsDomain), f.program / "Presets");
    EXPECT_NE(m.GetFolder(kContentApplicationDomain), f.user.path());
    // Another workspace folder: the old file is closed, the new one's opened.
    TestTempFolder other;
    m.SetUserFolder(other.path());
    ASSERT_EQ(m.Reinitialize(), 0);
    EXPECT_EQ(GetResFilePath(file).find(f.user.path()), std::string::npos);
    const short again = m.GetPresetsFileRefNum();
    ASSERT_NE(again, -1);
    EXPECT_EQ(GetResFilePath(again).rfind(other.path(), 0), 0u) << GetResFilePath(again);
    m.CloseContentFiles();
    m.SetUserFolder("");
    m.SetInstallFolder("");
    CloseAllResFiles();
}

}  // namespace
