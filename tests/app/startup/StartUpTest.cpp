#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/support/rip/TileTesting.h"
#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/SmallServices.h"
#include "app/resources/LocalizedResources.h"
#include "app/startup/QuitCheck.h"
#include "app/startup/StartUp.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/MacWindows.h"
#include "tests/framework/data/RegistryKeeper.h"
#include "window/objects/WindowObjects.h"

namespace {

// Stands in for every step: the one numbered gFailAt fails.
int gCalls = 0;
int gFailAt = 0;
bool counted_step() { return ++gCalls != gFailAt; }

std::vector<std::string> gSeen;
void record(int stage, int number, const StartUpStep& step, bool ok, double) {
    gSeen.push_back(std::to_string(stage) + "." + std::to_string(number) + " " + step.name +
                    (ok ? "" : " failed"));
}

const StartUpStep* find_step(std::span<const StartUpStep> steps, const std::string& name,
                             int* number = nullptr) {
    for (size_t i = 0; i < steps.size(); ++i)
        if (name == steps[i].name) {
            if (number) *number = int(i) + 1;
            return &steps[i];
        }
    return nullptr;
}

// What the alert showed, all its lines in one text.
std::string shown(const Asked& asked) {
    std::string text;
    for (const std::string& line : asked.lines) text += line + "\n";
    return text;
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_localized_resources();
        gCalls = gFailAt = 0;
        gSeen.clear();
        SetStartUpStepObserver(record);
    }
    void TearDown() override {
        SetStartUpStepObserver(nullptr);
        ContentsManager::GetInstance().SetUserFolder("");
        ContentsManager::GetInstance().SetInstallFolder("");
        // The localised lookup and the string table read through it go too: a later test reads
        // the table from where its own lookup points.
        install_localized_resource_lookup(nullptr);
        Vexlo::Lumivar::Framework::String::Table::finalize();
        CloseAllResFiles();
        main_rsrcid = -1;
    }
    TestTempFolder tmp_;
    DataSourceRegistryKeeper sources_;
};

}  // namespace

TEST_F(StartUp, AFailingStepStopsTheSecondStageWithTheAlertItNames) {
    struct Case {
        const char* step;
        const char* alert;  // a part of its text; null: the step shows none of its own
    };
    const Case cases[] = {
        {"content folders", "could not be made or written"},
        {"classic palette procedures", "palettes could not be prepared"},
        {"compositing buffers", "compositing buffers"},
        {"native format buffers", "file format buffers"},
        {"picture module", "picture buffers"},
        {"selection paths", "selection paths"},
        {"brushes", "brushes could not be loaded"},
        {"script parsing", "script tables"},
        {"curve buffers", "curve buffers"},
        {"shape line buffer", "shape buffers"},
        {"classic interface data", "interface data of Lumivar could not be read"},
        {"display names", nullptr},
        {"workspace files", nullptr},
        {"raster image processor", nullptr},
        {"workspace preferences", nullptr},
    };
    const std::span<const StartUpStep> real = main_init2_steps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        int failing = 0;
        ASSERT_NE(find_step(real, c.step, &failing), nullptr);
        std::vector<StartUpStep> steps(real.begin(), real.end());
        for (StartUpStep& s : steps) s.run = counted_step;
        gCalls = 0;
        gFailAt = failing;
        gSeen.clear();
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(run_start_up_stage(2, steps));
        // Nothing after the failing step ran.
        EXPECT_EQ(gCalls, failing);
        ASSERT_EQ(gSeen.size(), size_t(failing));
        EXPECT_EQ(gSeen.back(), "2." + std::to_string(failing) + " " + c.step + " failed");
        if (c.alert) {
            ASSERT_EQ(answerer.asked().size(), 1u);
            EXPECT_EQ(answerer.asked()[0].kind, AskKind::Alert);
            EXPECT_NE(shown(answerer.asked()[0]).find(c.alert), std::string::npos)
                << shown(answerer.asked()[0]);
        } else {
            EXPECT_TRUE(answerer.asked().empty());
        }
    }
}

TEST_F(StartUp, AUserFolderThatCannotBeMadeStopsStartUpAtTheContentFolders) {
    // A file where a folder on the way should be.
    const std::string blocker = tmp_ / "data";
    std::fclose(std::fopen(blocker.c_str(), "w"));
    ContentsManager::GetInstance().SetUserFolder(blocker + "/Lumivar");
    int content = 0;
    find_step(main_init2_steps(), "content folders", &content);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    EXPECT_FALSE(run_start_up_stage(2, main_init2_steps().subspan(size_t(content - 1), 1)));
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_NE(shown(answerer.asked()[0]).find("could not be made or written"), std::string::npos);
    // A usable one is made, with the folders above it.
    ContentsManager::GetInstance().SetUserFolder(tmp_ / "home/data/Lumivar");
    EXPECT_EQ(ContentsManager::GetInstance().Initialize(-1, 2), 0);
    EXPECT_EQ(ContentsManager::GetInstance().Initialize(-1, 2), 0);
}

// Settings that could not be kept say what is wrong in their folder where it can be seen: a
// folder in the place of the settings file, the folder itself missing; else what to check.
TEST_F(StartUp, SettingsNotKeptSayWhatIsWrongInTheirFolder) {
    const std::string user = tmp_ / "User";
    ContentsManager::GetInstance().SetUserFolder(user);
    std::filesystem::create_directories(ContentsManager::GetInstance().GetLumivarSettingsPath());
    std::filesystem::create_directories(tmp_ / "Plain");
    // A long path (a deep temporary folder's) is shortened in its middle: its start and end show.
    const struct {
        std::string folder, says;
    } cases[] = {
        {user, "/Lumivar Settings\" is a folder where the settings file belongs"},
        {tmp_ / "Gone", "/Gone\" is missing or is not a folder"},
        {tmp_ / "Plain", "Check that the folder can be written and that its disk has room"},
    };
    for (const auto& c : cases) {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        tell_settings_not_kept(c.folder);
        ASSERT_EQ(answerer.asked().size(), 1u) << c.folder;
        EXPECT_NE(shown(answerer.asked()[0]).find(c.says), std::string::npos)
            << shown(answerer.asked()[0]);
        if (c.folder != tmp_ / "Plain") {
            EXPECT_NE(shown(answerer.asked()[0]).find("\"" + c.folder.substr(0, 20)), std::string::npos)
                << shown(answerer.asked()[0]);
        }
    }
}

// While the quit holds them, the folders whose settings could not be kept are told together
// when the hold ends, in one alert naming each (long ones cut in their middle to fit); a folder
// told before is not told again.
TEST_F(StartUp, SettingsNotKeptWhileQuittingAreToldInOneAlert) {
    const std::string settings = tmp_ / "Quit settings", workspace = tmp_ / "Quit workspace";
    const std::string deep = tmp_ / (std::string(300, 'd') + "/Default");
    for (const std::string& f : {settings, workspace}) std::filesystem::create_directories(f);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    hold_settings_not_kept();
    for (const std::string& f : {settings, workspace, settings, deep}) tell_settings_not_kept(f);
    EXPECT_TRUE(answerer.asked().empty());
    tell_held_settings_not_kept();
    ASSERT_EQ(answerer.asked().size(), 1u);
    // Each named, in order, the end of each whole; within what an alert shows.
    const std::string told = shown(answerer.asked()[0]);
    const size_t first = told.find("Quit settings\", \""), second = told.find("Quit workspace\" and \"");
    EXPECT_NE(first, std::string::npos) << told;
    EXPECT_NE(second, std::string::npos) << told;
    EXPECT_LT(first, second) << told;
    EXPECT_NE(told.find("dd/Default\". Check that the folders"), std::string::npos) << told;
    EXPECT_LE(settings_not_kept_text(std::vector<std::string>{settings, workspace, deep}).size(), 255u);
    // Nothing is held any more: a new folder is told at once, one told already not again.
    tell_settings_not_kept(workspace);
    tell_held_settings_not_kept();
    EXPECT_EQ(answerer.asked().size(), 1u);
    tell_settings_not_kept(tmp_ / "Later");
    EXPECT_EQ(answerer.asked().size(), 2u);
}

// A folder already named as one where the user's work could not be kept is not named again by
// the quit's alert, however its path is written; the quit's other folders still are.
TEST_F(StartUp, AFolderToldAsWorkNotKeptIsLeftOutOfTheQuitsAlert) {
    const std::string workspace = tmp_ / "Told workspace", settings = tmp_ / "Quit settings";
    for (const std::string& f : {workspace, settings}) std::filesystem::create_directories(f);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    tell_work_not_kept(workspace);
    ASSERT_EQ(answerer.asked().size(), 1u);
    hold_settings_not_kept();
    for (const std::string& f : {workspace + "/", settings}) tell_settings_not_kept(f);
    tell_held_settings_not_kept();
    ASSERT_EQ(answerer.asked().size(), 2u);
    const std::string told = shown(answerer.asked()[1]);
    EXPECT_NE(told.find("Quit settings\""), std::string::npos) << told;
    EXPECT_EQ(told.find("Told workspace"), std::string::npos) << told;
}

TEST_F(StartUp, WithoutTheLocalisedResourceFileStartUpEndsNamingIt) {
    int localized = 0;
    const StartUpStep* step = find_step(main_init2_steps(), "localised resources", &localized);
    ASSERT_NE(step, nullptr);
    ContentsManager::GetInstance().SetInstallFolder(tmp_.path());
    {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(run_start_up_stage(2, main_init2_steps().subspan(size_t(localized - 1), 1)));
        ASSERT_EQ(answerer.asked().size(), 1u);
        EXPECT_EQ(answerer.asked()[0].title, "stop alert 251");
        EXPECT_NE(shown(answerer.asked()[0]).find("\"Lumivar Localized.rsrc\""), std::string::npos)
            << shown(answerer.asked()[0]);
        EXPECT_EQ(main_rsrcid, -1);
    }
    // The build puts it in the installation folder beside the program.
    const std::string program = ProgramResourcesPath();
    ContentsManager::GetInstance().SetInstallFolder(
        program.substr(0, program.rfind('/')) + "/resources");
    DialogAnswerer quiet;
    EXPECT_TRUE(step->run());
    EXPECT_NE(main_rsrcid, -1);
    EXPECT_TRUE(quiet.asked().empty());
}

TEST_F(StartUp, TheFirstStageMeasuresTheFramesAndKnowsTheProgram) {
    set_up_window_structure_size();
    EXPECT_EQ(window_scroll_bar_width, 15);
    EXPECT_EQ(window_scroll_bar_height, 15);
    EXPECT_GE(window_top_structure_height, 0);
    EXPECT_GE(palette_top_structure_height, 0);
    EXPECT_EQ((std::vector<short>{screen_top_gap, screen_left_gap, screen_right_gap,
                                  screen_bottom_gap, inter_window_h_gap, inter_window_v_gap}),
              (std::vector<short>{1, 0, 0, 3, 1, 1}));
    Str255 name;
    short volume = 0;
    long folder = 0;
    get_app_directory(&volume, &folder, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Lumivar");
}

TEST_F(StartUp, TheSingletonsGoInTheirOrder) {
    const std::vector<std::string> order = {
        "selectors",       "thumbnail list settings", "selector data cache",
        "shared random buffer", "grain state archiver", "web-window bundle",
        "remembered folders", "shortcut keys",       "workspace manager",
        "display names",   "point spooler",           "palette visibility list",
        "item factory",    "string table",            "data sources",
        "layers model",    "content folders"};
    finalize_statics();
    ASSERT_EQ(gSeen.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(gSeen[i], "3." + std::to_string(i + 1) + " " + order[i]);
}

TEST_F(StartUp, TheSelectorWindowIsMadeHiddenWithItsObjectAndGoesWithTheSelectors) {
    const StartUpStep* step = find_step(main_init2_steps(), "selector window");
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->run());
    ASSERT_NE(glSelectorWindow, nullptr);
    EXPECT_EQ(*GetSelectorWindow(), glSelectorWindow);
    EXPECT_FALSE(IsWindowVisible(glSelectorWindow));
    WindowClass windowClass = 0;
    GetWindowClass(glSelectorWindow, &windowClass);
    EXPECT_EQ(windowClass, kModalWindowClass);
    ASSERT_NE(GetSelectorWindowObject(), nullptr);
    EXPECT_EQ(find_object(glSelectorWindow), GetSelectorWindowObject());
    EXPECT_TRUE(member(GetSelectorWindowObject(), kWindowObjectSelector));
    finalize_statics();
    EXPECT_EQ(glSelectorWindow, nullptr);
    EXPECT_EQ(GetSelectorWindowObject(), nullptr);
}

// The tile store's step pages tiles out only as far as the room for its desired free memory
// lacks: a pool with that room keeps its tiles in memory.
TEST_F(StartUp, TheTileStoreStepPagesOutOnlyWhatTheRoomForItsDesiredFreeMemoryLacks) {
    const StartUpStep* step = find_step(main_init2_steps(), "tile store memory");
    ASSERT_NE(step, nullptr);
    struct Case {
        const char* what;
        int percent;  // of the physical memory the pool may take
        bool kept;
    };
    const Case cases[] = {
        {"room enough", 100, true},
        {"the pool at its smallest", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ITileManager* pool = TestFreshPoolInUse(c.percent, 6);
        ASSERT_NE(pool, nullptr);
        const short tiles = pool->get_n_tiles();
        ASSERT_GE(tiles, 6);
        const bool room = pool->GetFreeMem() >= UInt64(pool->GetDesiredFreeMem());
        ASSERT_EQ(room, c.kept);
        EXPECT_TRUE(step->run());
        if (c.kept)
            EXPECT_EQ(pool->get_n_tiles(), tiles);
        else
            EXPECT_EQ(pool->get_n_tiles(), 1);
    }
    ITileManager::finalize();
}
