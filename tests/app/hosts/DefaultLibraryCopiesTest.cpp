// The user's copies of the default libraries a first start makes (the weaves, the gradients, the
// papers' working copy): a crash before they reached the disk can leave any of them empty, and
// the next start makes each again from the installation's, without an alert. The icons a first
// start builds for them are written over its first frame, and a crash before that loses nothing.
#include <gtest/gtest.h>

#include <cstring>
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
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "materials/LibraryKinds.h"
#include "materials/PaperLibrary.h"
#include "materials/WeaveLibrary.h"
#include "materials/Weaving.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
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
    // Every file of the user folder with its bytes.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(user_.path()))
            if (e.is_regular_file()) files[e.path().filename().string()] = Bytes(e.path());
        return files;
    }
    static std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
        std::vector<std::string> names;
        for (const auto& file : files) names.push_back(file.first);
        return names;
    }
    static std::string Bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void CloseLibraries() {
        close_paper_library();
        close_ramp_file();
        close_weaving_file();
    }
    TestTempFolder install_, user_;
};

// Start-up's fresh installs, taken as a start takes them and flushed however the test ends.
struct TakingFreshInstalls {
    TakingFreshInstalls() { FSOpenFreshInstalls(); }
    ~TakingFreshInstalls() { FSFlushFreshInstalls(); }
};

// The current gradient and weave as they were, again once libraries with records made theirs
// current: a later test of this program finds the two-colour gradient and no weave.
struct KeptCurrentMaterials {
    Handle ramp = duplicate_handle(global_ramp);
    Str63 name{0};
    KeptCurrentMaterials() { std::memcpy(name, global_ramp_name, sizeof name); }
    ~KeptCurrentMaterials() {
        set_global_weaving(nullptr);
        global_weaving_name[0] = 0;
        if (global_ramp) DisposeHandle(global_ramp);
        global_ramp = ramp;
        std::memcpy(global_ramp_name, name, sizeof name);
        ramp_changed = true;
    }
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

TEST_F(DefaultLibraryCopies, TheirIconsAreWrittenOverTheFirstFrameAndACrashBeforeLosesNone) {
    DialogAnswerer answerer;
    KeptCurrentMaterials kept;
    // The build's own weaves and gradients, which have records to draw icons for.
    for (const char* library : {kDefaultWeaveLibrary, kDefaultGradientLibrary})
        std::filesystem::copy_file(BuiltInstallationPath(library), install_ / library,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::map<std::string, std::string> installed = {
        {"Lumivar Weaves", Bytes(install_ / kDefaultWeaveLibrary)},
        {"Lumivar Gradients", Bytes(install_ / kDefaultGradientLibrary)},
        {"Lumivar Papers", Bytes(install_ / kDefaultPaperLibrary)}};
    std::map<std::string, std::string> crashed, written;
    {
        TakingFreshInstalls first_start;
        open_start_up_weaves();
        ASSERT_TRUE(open_default_materials());
        // Until the first frame is drawn each copy is what was installed, its icons in memory.
        crashed = Contents();
        EXPECT_EQ(Names(crashed), Names(installed));
        for (const auto& [name, bytes] : installed)
            EXPECT_TRUE(crashed[name] == bytes) << name << " was written before the first frame";
        UpdateFreshResFiles();
        written = Contents();
        for (const auto& [name, bytes] : installed)
            EXPECT_GT(written[name].size(), bytes.size()) << name << " got no icons";
        // Closed at once (a quit right after start) leaves the same.
        CloseLibraries();
        EXPECT_TRUE(Contents() == written) << "closing wrote the copies again";
    }
    // A crash before they were written leaves the copies as installed: the next start draws the
    // icons again, into the same files a start that wrote them left.
    for (const auto& [name, bytes] : crashed)
        std::ofstream(user_ / name, std::ios::binary | std::ios::trunc) << bytes;
    StartUp();
    const std::map<std::string, std::string> again = Contents();
    EXPECT_EQ(Names(again), Names(written));
    for (const auto& [name, bytes] : written)
        EXPECT_TRUE(again.at(name) == bytes) << name << " differs from the one written at once";
    EXPECT_TRUE(answerer.asked().empty()) << answerer.failures().front();
}

}  // namespace
