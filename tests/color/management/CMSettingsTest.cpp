#include "color/management/CMSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/data/DataSourceSerializer.h"
#include "framework/strings/StringTable.h"
#include "tests/SourceTree.h"
#include "tests/color/management/ProfileFiles.h"
#include "tests/framework/FrameworkTestServices.h"

namespace {

namespace fs = std::filesystem;
namespace pf = profile_files;
namespace Fw = Vexlo::Lumivar::Framework;

// The user's profile folder, filled before the manager first reads it: the program's default
// RGB name, a CMYK output profile under another name than the default, and a second RGB one.
fs::path user_profiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return data && *data ? fs::path(data) / "icc" : fs::path(std::getenv("HOME")) / ".local/share/icc";
}

class Settings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Fw::String::Table::instance().load(
            TKVStringUTF8(SourceTreePath("resources/LumivarStrings.xml").c_str()), false, false);
        pf::write(user_profiles() / "b-srgb.icc", pf::bytes_of(pf::rgb("sRGB IEC61966-2.1")));
        pf::write(user_profiles() / "a-wide.icc", pf::bytes_of(pf::rgb("Wide RGB", 1.0)));
        pf::write(user_profiles() / "press.icc", pf::bytes_of(pf::cmyk("Press CMYK")));
        if (!Fw::DataSourceRegistry::instance()->isInitialized())
            Fw::DataSourceRegistry::instance()->initialize();
    }
    void SetUp() override { FrameworkTestServices::freshUserFolder(); }
    void TearDown() override { Fw::DataSourceSerializer::FinalizeInstances(); }
    FrameworkTestServices services;
};

TEST_F(Settings, WithNothingStoredTheSettingsReadTheirDefaults) {
    EXPECT_EQ(getRenderingIntentSelection(), 0);
    EXPECT_EQ(getRenderingIntent(), 0);
    EXPECT_EQ(getCurrentCMMSignature(), kAppleCMM);
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kEngine), L"Default Color Engine");
    // The default RGB name is listed; the default CMYK name is not, so the first CMYK one is taken.
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kRGB), L"sRGB IEC61966-2.1");
    EXPECT_EQ(getDefaultRGBProfilePath(), utf8_to_w((user_profiles() / "b-srgb.icc").string()));
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kCMYK), L"Press CMYK");
    EXPECT_EQ(getDefaultCMYKProfilePath(), utf8_to_w((user_profiles() / "press.icc").string()));
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kPreset), L"Default");
    EXPECT_EQ(getRGBOpenOptions(), 0);
    EXPECT_EQ(getCMYKOpenOptions(), 0);
    EXPECT_FALSE(getAskIfProfileMismatch());
    EXPECT_FALSE(getAskIfProfileMissing());
    using Names = std::vector<std::wstring>;
    EXPECT_EQ(getDataSourceValue<Names>(cm_names::kRGBList), (Names{L"Wide RGB", L"sRGB IEC61966-2.1"}));
    EXPECT_EQ(getDataSourceValue<Names>(cm_names::kEngines), (Names{L"Default Color Engine"}));
    // A setting of another type reads as its type's empty value.
    EXPECT_EQ(getDataSourceValue<bool>(cm_names::kIntent), false);
}

TEST_F(Settings, ValuesAreStoredWhenTheRecordGoesAndAStaleSelectionMovesToTheFirstName) {
    {
        SettingsDialogData record;
        record.intent = 2;
        record.rgb = L"Gone Profile";
        record.engine = L"No Such Engine";
        record.rgbPolicy = 1;
        record.cmykPolicy = 300;  // truncated to eight bits when read
        record.askMismatch = true;
    }
    ASSERT_TRUE(Fw::DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(getRenderingIntentSelection(), 2);
    EXPECT_EQ(getRenderingIntent(), 1);
    EXPECT_EQ(getRGBOpenOptions(), 1);
    EXPECT_EQ(getCMYKOpenOptions(), (signed char)300);
    EXPECT_TRUE(getAskIfProfileMismatch());
    EXPECT_FALSE(getAskIfProfileMissing());
    // Stale names were replaced by the first listed ones (in path order) and stored so.
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kRGB), L"Wide RGB");
    EXPECT_EQ(getCurrentCMMSignature(), kAppleCMM);
    // While a record lives, getters read its values, not the stored ones.
    SettingsDialogData open;
    open.intent = 3;
    EXPECT_EQ(getRenderingIntent(), 3);
    // Asking for another type reads empty and leaves the open record's sources registered.
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kIntent), L"");
    EXPECT_EQ(Fw::DataSourceRegistry::instance()->find(cm_names::kIntent), &open.intent);
}

TEST(RenderingIntents, TheDialogsMiddleTwoSelectionsSwapIntoICCNumbers) {
    const short selections[] = {0, 1, 2, 3, 4, -1};
    const signed char intents[] = {0, 2, 1, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(remapRenderingIntent(selections[i]), intents[i]);
}

TEST(ListFilling, NamesInMapOrderAndASelectionKeptOnlyWhenListed) {
    Fw::DataSource<std::vector<std::wstring>> list(std::vector<std::wstring>{});
    Fw::DataSource<std::wstring> selection(std::wstring(L"Zed"));
    const std::map<std::wstring, std::wstring> none;
    LoadDSFromMap(none, list, selection);
    EXPECT_EQ(selection.getValue(), L"Zed");
    const std::map<std::wstring, std::wstring> map{{L"/b", L"Zed"}, {L"/a", L"Ann"}};
    LoadDSFromMap(map, list, selection);
    EXPECT_EQ(list.getValue(), (std::vector<std::wstring>{L"Ann", L"Zed"}));
    EXPECT_EQ(selection.getValue(), L"Zed");
    const std::map<uint32_t, std::wstring> engines{{kAppleCMM, L"Apple"}, {kAdobeCMM, L"Adobe"}};
    LoadDSFromMap(engines, list, selection);
    EXPECT_EQ(list.getValue(), (std::vector<std::wstring>{L"Adobe", L"Apple"}));
    EXPECT_EQ(selection.getValue(), L"Adobe");
    EXPECT_EQ(getCMMSignature(L"Nobody"), 0u);
}

TEST_F(Settings, DisplayAndProofTransformsFollowTheSettings) {
    ICMProfile wide;
    ASSERT_TRUE(wide.init(utf8_to_w((user_profiles() / "a-wide.icc").string())));
    ICMTransform display, proof;
    EXPECT_EQ(display.getColorEngine(), kAppleCMM);
    ASSERT_TRUE(display.buildDisplayTransform(wide));
    ASSERT_TRUE(proof.buildProofTransform(wide));
    std::vector<uint32_t> shown{0xFF336699, 0x80C08040}, proofed = shown;
    ASSERT_TRUE(CMSManager::ApplyTransform(display, shown.data(), 8, 1));
    ASSERT_TRUE(CMSManager::ApplyTransform(proof, proofed.data(), 8, 1));
    // The proofing profile prints black ink only: its proof is grey.
    for (uint32_t p : proofed) {
        EXPECT_NEAR(int(p >> 16 & 0xFF), int(p & 0xFF), 3);
        EXPECT_NEAR(int(p >> 8 & 0xFF), int(p & 0xFF), 3);
    }
    EXPECT_NE(shown, proofed);
    EXPECT_EQ(proofed[1] >> 24, 0x80u);
}

}  // namespace
