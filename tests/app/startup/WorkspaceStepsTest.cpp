#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/WorkspaceCommands.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// The preferences step over an installation folder of the test's: a brush library folder in it
// or not, and the preference record remembering a library by name. The content items are not
// found here: the presets folder is opened, not made.
class WorkspacePrefsStep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_localized_resources();
        InstallFlippers();
        install_contents_services();
        std::filesystem::create_directories(install_ / "brushes");
        ContentsManager::GetInstance().SetInstallFolder(install_.path());
        // The content folders step has made the workspace's folder.
        std::filesystem::create_directories(user_ / "Lumivar");
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        CWorkspaceManager::ClearStepTrace();
    }
    void TearDown() override {
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        ContentsManager::GetInstance().SetInstallFolder("");
        // The localised lookup and the string table read through it go too: a later test reads
        // the table from where its own lookup points.
        install_localized_resource_lookup(nullptr);
        Vexlo::Lumivar::Framework::String::Table::finalize();
        prefs = default_prefs_record();
    }
    void Remember(const char* library) {
        load_prefs();
        std::memset(prefs.brush_library, 0, sizeof prefs.brush_library);
        std::strncpy(prefs.brush_library, library, sizeof prefs.brush_library - 1);
        write_generic_prefs_record(kPrefsType, &prefs);
    }
    static bool Traced(const std::string& part) {
        const auto& trace = CWorkspaceManager::GetStepTrace();
        // A part ends its line or is followed by what came of it.
        const std::string wanted = "workspace preferences: " + part;
        const bool found = std::any_of(trace.begin(), trace.end(),
                                       [&](const std::string& t) { return t == wanted || t.rfind(wanted + " ", 0) == 0; });
        if (!found)
            for (const std::string& line : trace) std::printf("traced: %s\n", line.c_str());
        return found;
    }
    TestTempFolder install_, user_;
};

}  // namespace

TEST_F(WorkspacePrefsStep, WithoutTheRememberedOrTheShippedLibraryStartUpEndsAfterThePresetsFolder) {
    for (const char* remembered : {"Gone", "Lumivar Brushes"}) {
        SCOPED_TRACE(remembered);
        CWorkspaceManager::ClearStepTrace();
        Remember(remembered);
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(CWorkspaceManager::InitWorkspacePrefs());
        EXPECT_TRUE(Traced(std::string("no brush library ") + remembered));
        EXPECT_TRUE(Traced("presets folder"));
        EXPECT_FALSE(Traced("papers")) << "nothing after the presets folder runs";
        // Before the program ends the user is told which folder held no library.
        EXPECT_TRUE(answers.failures().empty())
            << (answers.failures().empty() ? "" : answers.failures()[0]);
        std::string shown;
        for (const Asked& a : answers.asked())
            if (a.kind == AskKind::Alert)
                for (const std::string& line : a.lines) shown += line + "\n";
        // The folder named whole, or its middle cut where a deep one leaves the alert no room.
        const std::string folder = install_ / "brushes/Lumivar Brushes";
        EXPECT_TRUE(shown.find(folder) != std::string::npos ||
                    (shown.find("\"" + folder.substr(0, 20)) != std::string::npos &&
                     shown.find("/brushes/Lumivar Brushes\"") != std::string::npos))
            << shown;
    }
}

TEST_F(WorkspacePrefsStep, AMissingRememberedLibraryGivesWayToTheShippedOne) {
    // The shipped library, which is opened: a category holding a variant.
    std::filesystem::create_directories(install_ / "brushes/Lumivar Brushes/Pens");
    std::ofstream(install_ / "brushes/Lumivar Brushes/Pens/Ink.xml") << "<lumivar-brush-definition/>\n";
    Remember("Gone");
    DialogAnswerer answers;
    CWorkspaceManager::InitWorkspacePrefs();
    EXPECT_TRUE(Traced("brush library Lumivar Brushes in place of Gone"));
    EXPECT_TRUE(Traced("presets folder"));
}

TEST(PreferenceRecordNames, OnlySingleNamesInsideTheWorkspaceAreUsed) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/abs"}) EXPECT_FALSE(is_single_name(bad)) << bad;
    for (const char* good : {"Lumivar Brushes", "..x", "a.b"}) EXPECT_TRUE(is_single_name(good)) << good;
}
