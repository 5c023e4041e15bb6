// The user's copies of the default libraries a first start makes (the weaves, the gradients, the
// papers' working copy): a crash before they reached the disk can leave any of them empty, and
// the next start makes each again from the installation's, without an alert.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/hosts/MaterialsHost.h"
#include "app/resources/LocalizedResources.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/PreferenceRecords.h"
#include "materials/GradientLibrary.h"
#include "materials/PaperLibrary.h"
#include "materials/WeaveLibrary.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class DefaultLibraryCopies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_localized_resources();
        InstallFlippers();
        install_contents_services();
        // The installation's weave and gradient libraries (empty ones will do: only their
        // copies are looked at) and its paper library.
        const std::vector<UInt8> empty = ResForkEmptyFile();
        for (const char* library : {kDefaultWeaveLibrary, kDefaultGradientLibrary}) {
            std::filesystem::create_directories(
                std::filesystem::path(install_ / library).parent_path());
            std::ofstream(install_ / library, std::ios::binary)
                .write(reinterpret_cast<const char*>(empty.data()), std::streamsize(empty.size()));
        }
        std::filesystem::create_directories(install_ / "papers");
        std::filesystem::copy_file(SourceTreePath("resources") + "/" + kDefaultPaperLibrary,
                                   install_ / kDefaultPaperLibrary);
        ContentsManager::GetInstance().SetInstallFolder(install_.path());
        ContentsManager::GetInstance().SetUserFolder(user_.path());
        install_material_services();
        prefs_libraries = prefs_libs{};
    }
    void TearDown() override {
        // The libraries start-up opened are closed, so that no later test of this program finds
        // a current gradient or weave library it did not open (a recording would carry it).
        close_paper_library();
        close_ramp_file();
        close_weaving_file();
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        ContentsManager::GetInstance().SetInstallFolder("");
    }
    // Every file of the user folder with its size.
    std::map<std::string, uintmax_t> Copies() const {
        std::map<std::string, uintmax_t> sizes;
        for (const auto& e : std::filesystem::directory_iterator(user_.path()))
            if (e.is_regular_file()) sizes[e.path().filename().string()] = e.file_size();
        return sizes;
    }
    static void StartUp() {
        open_start_up_weaves();
        EXPECT_TRUE(open_default_materials());
        close_paper_library();
    }
    TestTempFolder install_, user_;
};

TEST_F(DefaultLibraryCopies, EachLeftEmptyByACrashIsMadeAgainAtTheNextStart) {
    DialogAnswerer answerer;
    StartUp();
    const std::map<std::string, uintmax_t> first = Copies();
    for (const char* kind : {"Weaves", "Gradients", "Papers"}) {
        const std::string name = std::string("Lumivar ") + kind;
        const auto found = first.find(name);
        ASSERT_NE(found, first.end()) << name;
        EXPECT_GT(found->second, 0u) << name;
        std::ofstream(user_ / name, std::ios::trunc);
    }
    StartUp();
    EXPECT_EQ(Copies(), first);
    EXPECT_TRUE(answerer.asked().empty()) << answerer.failures().front();
}

}  // namespace
