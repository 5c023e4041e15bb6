/*
 * Checks how stored colour settings turn into profiles, decisions and converted pixels, using
 * Little CMS called directly as the yardstick for the pixel values. Four profiles and the string
 * table are put in place before the first test, and the Settings fixture gives each of its tests a
 * fresh user folder. A dialog's data record supplies the values while it lives and stores them
 * when it is destroyed, so the braces around records are part of the checks. Questions and
 * conversions are process-wide hooks, which the tests install and clear again. Those hooks take
 * their answers from globals and leave in them what they were called with.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "color/management/CMAssign.h"
#include "color/management/CMConvertFromCMYK.h"
#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "color/management/CMProofing.h"
#include "color/management/CMQuestions.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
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
    // An unset XDG_DATA_HOME and an empty one are treated alike. With XDG_DATA_HOME=/tmp/x the
    // folder is /tmp/x/icc; otherwise it is .local/share/icc under HOME. The tests rebuild
    // expected profile paths through this same function, so they hold on either route.
    const char* data = std::getenv("XDG_DATA_HOME");
    return data && *data ? fs::path(data) / "icc"
                         : fs::path(std::getenv("HOME")) / ".local/share/icc";
}

// The profile manager reads the folders once a process, and the settings' sources take their
// default names from the string table as they are made: both are filled before the first test
// of the program runs, whichever test that is.
class ProfilesAndTexts : public ::testing::Environment {
public:
    void SetUp() override {
        // The texts must be loaded before any settings record is made, because default names such
        // as the sRGB one and captions such as "Default profile (...)" are expected word for word
        // later on.
        Fw::String::Table::instance().load(
            TKVStringUTF8(SourceTreePath("resources/LumivarStrings.xml").c_str()), false, false);
        // File names and profile names differ on purpose. The lists follow the path, so a-wide.icc
        // puts "Wide RGB" first although it is written second, and press.icc comes before
        // z-press.icc. Tests that expect "the first listed name" depend on these file names:
        // renaming a-wide.icc to c-wide.icc would change the expected fallback from "Wide RGB" to
        // the sRGB name.
        pf::write(user_profiles() / "b-srgb.icc", pf::bytes_of(pf::rgb("sRGB IEC61966-2.1")));
        pf::write(user_profiles() / "a-wide.icc", pf::bytes_of(pf::rgb("Wide RGB", 1.0)));
        pf::write(user_profiles() / "press.icc", pf::bytes_of(pf::cmyk("Press CMYK")));
        pf::write(user_profiles() / "z-press.icc", pf::bytes_of(pf::cmyk("Second Press")));
    }
};
::testing::Environment* const g_profiles_and_texts = ::testing::AddGlobalTestEnvironment(new ProfilesAndTexts);

// Base for the tests that read or store settings. A new fixture object is made for each test, so
// the services member is built before SetUp empties the user folder, and what one test stored does
// not become the defaults of the next.
class Settings : public ::testing::Test {
protected:
    // The registry belongs to the process rather than to this suite, so it may already be
    // initialized when another suite ran first; hence the check.
    static void SetUpTestSuite() {
        if (!Fw::DataSourceRegistry::instance()->isInitialized())
            Fw::DataSourceRegistry::instance()->initialize();
    }
    void SetUp() override { FrameworkTestServices::freshUserFolder(); }
    // Serializer instances are closed here, before the next SetUp makes another user folder, so
    // they do not carry over from one test to the next.
    void TearDown() override { Fw::DataSourceSerializer::FinalizeInstances(); }
    FrameworkTestServices services;
};

// No settings record is alive during this test, so the getters have to come up with the defaults
// without a dialog having been opened.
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
    // Only the two RGB profiles are listed; the CMYK ones lie in the same folder but are filtered
    // out of this list.
    EXPECT_EQ(getDataSourceValue<Names>(cm_names::kRGBList),
              (Names{L"Wide RGB", L"sRGB IEC61966-2.1"}));
    EXPECT_EQ(getDataSourceValue<Names>(cm_names::kEngines), (Names{L"Default Color Engine"}));
    // A setting of another type reads as its type's empty value.
    EXPECT_EQ(getDataSourceValue<bool>(cm_names::kIntent), false);
}

// Storing takes two steps: the inner scope ends, which hands over the record's values, and then
// FinalizeInstances has to succeed. The getters after that run with no record alive and so read
// what was stored.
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
    // The selection is the dialog's own number and the intent is the ICC one: the stored 2 reads
    // back as selection 2 but as intent 1, because the middle two are swapped.
    EXPECT_EQ(getRenderingIntentSelection(), 2);
    EXPECT_EQ(getRenderingIntent(), 1);
    EXPECT_EQ(getRGBOpenOptions(), 1);
    // 300 is 0x12C; its low eight bits are 0x2C, so the policy reads as 44. The value is neither
    // clamped nor rejected.
    EXPECT_EQ(getCMYKOpenOptions(), (signed char)300);
    EXPECT_TRUE(getAskIfProfileMismatch());
    EXPECT_FALSE(getAskIfProfileMissing());
    // Stale names were replaced by the first listed ones (in path order) and stored so.
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kRGB), L"Wide RGB");
    EXPECT_EQ(getCurrentCMMSignature(), kAppleCMM);
    // While a record lives, getters read its values, not the stored ones.
    SettingsDialogData open;
    // The stored selection is still 2, which would read as intent 1. Selection 3 maps to itself,
    // so a result of 3 can only come from the open record.
    open.intent = 3;
    EXPECT_EQ(getRenderingIntent(), 3);
    // Asking for another type reads empty and leaves the open record's sources registered.
    EXPECT_EQ(getDataSourceValue<std::wstring>(cm_names::kIntent), L"");
    // The address is compared, not the value: the registry must still point at this record's own
    // source after the read with the wrong type.
    EXPECT_EQ(Fw::DataSourceRegistry::instance()->find(cm_names::kIntent), &open.intent);
}

// Unmanaged documents are shown in the default RGB profile the settings choose, and follow it
// when the choice changes; what they save is that profile.
TEST_F(Settings, TheUnmanagedProfileFollowsTheDefaultRGBChoice) {
    // One record serves both passes of the loop, so the second pass shows that an existing
    // document follows a changed choice, not only that a new one starts out right.
    CMDocument record;
    record.doNotColorManage(true);
    // The name that is not the default comes first, so the first pass already has to move away
    // from the sRGB profile and the second has to move back.
    for (const wchar_t* name : {L"Wide RGB", L"sRGB IEC61966-2.1"}) {
        SCOPED_TRACE(w_to_utf8(name));
        {
            SettingsDialogData settings;
            settings.rgb = name;
        }
        ASSERT_TRUE(Fw::DataSourceSerializer::FinalizeInstances());
        ASSERT_FALSE(getDefaultRGBProfilePath().empty());
        EXPECT_EQ(getCurentDoNotColorManageProfile().getPath(), getDefaultRGBProfilePath());
        // The document's profile is looked at only after the transform has been rebuilt, since a
        // change of the settings alone does not replace a transform that is already kept.
        ASSERT_TRUE(record.rebuildTransform());
        EXPECT_EQ(record.getCurrentProfile().getName(), name);
        ICMProfile chosen;
        ASSERT_TRUE(chosen.init(getDefaultRGBProfilePath()));
        // With no buffer given, both calls just report a length, so this compares the sizes of the
        // two profiles and not their bytes.
        EXPECT_EQ(record.getProfileContent(nullptr, 0), chosen.dumpToBuffer(nullptr, 0));
    }
}

TEST(RenderingIntents, TheDialogsMiddleTwoSelectionsSwapIntoICCNumbers) {
    // The two arrays are read in pairs: selection 1 gives intent 2 (saturation) and selection 2
    // gives intent 1 (relative colorimetric). Numbers outside the four intents, here 4 and -1,
    // pass through unchanged.
    const short selections[] = {0, 1, 2, 3, 4, -1};
    const signed char intents[] = {0, 2, 1, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(remapRenderingIntent(selections[i]), intents[i]);
}

// Covers both key types LoadDSFromMap is used with, profile paths and engine signatures. The
// entries are listed in key order, and a selection that is not among the names moves to the first
// one.
TEST(ListFilling, NamesInMapOrderAndASelectionKeptOnlyWhenListed) {
    Fw::DataSource<std::vector<std::wstring>> list(std::vector<std::wstring>{});
    Fw::DataSource<std::wstring> selection(std::wstring(L"Zed"));
    // An empty map is the exception to the fallback: there is no first name to move to, so the
    // selection "Zed" stays although it is not listed.
    const std::map<std::wstring, std::wstring> none;
    LoadDSFromMap(none, list, selection);
    EXPECT_EQ(selection.getValue(), L"Zed");
    // Written with /b first, but std::map sorts by key, so the list becomes Ann (/a), Zed (/b).
    // "Zed" is listed this time and therefore kept.
    const std::map<std::wstring, std::wstring> map{{L"/b", L"Zed"}, {L"/a", L"Ann"}};
    LoadDSFromMap(map, list, selection);
    EXPECT_EQ(list.getValue(), (std::vector<std::wstring>{L"Ann", L"Zed"}));
    EXPECT_EQ(selection.getValue(), L"Zed");
    // "Zed" is not an engine, so the selection moves to the first name in signature order. That is
    // Adobe, even though Apple is written first here.
    const std::map<uint32_t, std::wstring> engines{{kAppleCMM, L"Apple"}, {kAdobeCMM, L"Adobe"}};
    LoadDSFromMap(engines, list, selection);
    EXPECT_EQ(list.getValue(), (std::vector<std::wstring>{L"Adobe", L"Apple"}));
    EXPECT_EQ(selection.getValue(), L"Adobe");
    // A name that belongs to no engine gives signature 0 and not the default engine's.
    EXPECT_EQ(getCMMSignature(L"Nobody"), 0u);
}

TEST_F(Settings, DisplayAndProofTransformsFollowTheSettings) {
    ICMProfile wide;
    ASSERT_TRUE(wide.init(utf8_to_w((user_profiles() / "a-wide.icc").string())));
    // This record has to stay alive until the proof transform is built, because the proofing
    // profile is read from it; nothing has been stored in this test.
    ProofingDialogData proofing;
    proofing.profile = L"Press CMYK";
    ICMTransform display, proof;
    EXPECT_EQ(display.getColorEngine(), kAppleCMM);
    ASSERT_TRUE(display.buildDisplayTransform(wide));
    ASSERT_TRUE(proof.buildProofTransform(wide));
    // The second vector copies the first before any conversion. Both are then converted in place,
    // so the two results start from the same pixels.
    std::vector<uint32_t> shown{0xFF336699, 0x80C08040}, proofed = shown;
    // One row of two four-byte pixels makes the 8 bytes passed as its length.
    ASSERT_TRUE(CMSManager::ApplyTransform(display, shown.data(), 8, 1));
    ASSERT_TRUE(CMSManager::ApplyTransform(proof, proofed.data(), 8, 1));
    // The proofing profile prints black ink only: its proof is grey.
    for (uint32_t p : proofed) {
        // In a word 0xAARRGGBB red is bits 16 to 23, green bits 8 to 15 and blue the lowest byte.
        // Grey means all three are equal; a difference of up to 3 in 255 is allowed for rounding.
        EXPECT_NEAR(int(p >> 16 & 0xFF), int(p & 0xFF), 3);
        EXPECT_NEAR(int(p >> 8 & 0xFF), int(p & 0xFF), 3);
    }
    EXPECT_NE(shown, proofed);
    // The second pixel went in as 0x80C08040, so its top byte shows whether alpha survives the
    // conversion.
    EXPECT_EQ(proofed[1] >> 24, 0x80u);
}

// What the engine itself makes of the pixels, from the profile's bytes to sRGB.
std::vector<uint32_t> engine_shows(const std::vector<unsigned char>& profile,
                                   std::vector<uint32_t> pixels, cmsUInt32Number intent,
                                   const fs::path* proof = nullptr,
                                   cmsUInt32Number proofIntent = 0) {
    // Words of the form 0xAARRGGBB lie in memory as B, G, R, A on a little-endian machine, which
    // is why the format is TYPE_BGRA_8: 0xFF336699 is stored as 99 66 33 FF. The pixels come in by
    // value, so converting them in place leaves the caller's copy alone.
    cmsHPROFILE from = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHPROFILE device = proof ? cmsOpenProfileFromFile(proof->string().c_str(), "r") : nullptr;
    // Without a device profile this is a plain source-to-sRGB transform. With one, the flag
    // cmsFLAGS_SOFTPROOFING is needed, as the engine otherwise ignores the device and builds the
    // plain transform. The first intent is the one for the display, the second the one for the
    // step through the device.
    cmsHTRANSFORM t =
        device
            ? cmsCreateProofingTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, device, intent,
                                         proofIntent, cmsFLAGS_SOFTPROOFING | cmsFLAGS_COPY_ALPHA)
            : cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, intent, cmsFLAGS_COPY_ALPHA);
    cmsDoTransform(t, pixels.data(), pixels.data(), cmsUInt32Number(pixels.size()));
    cmsDeleteTransform(t);
    if (device) cmsCloseProfile(device);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return pixels;
}

// Returns the pixels as the record's kept transform shows them, as one row of four bytes a pixel
// (three pixels make 12 bytes). An empty result means the transform could not be applied, which
// keeps that case apart from pixels that merely came out unchanged.
std::vector<uint32_t> shown_by(CMDocument& record, std::vector<uint32_t> pixels) {
    if (!CMSManager::ApplyTransform(record.getCurrentTransform(), pixels.data(),
                                    uint32_t(pixels.size() * 4), 1))
        pixels.clear();
    return pixels;
}

TEST_F(Settings, ADocumentIsShownThroughItsTransformRebuiltWhenTheSettingsChange) {
    const std::vector<unsigned char> paper = pf::bytes_of(pf::warm_paper_rgb("Warm Paper"));
    const std::vector<uint32_t> pixels{0xFFFFFFFF, 0xFF336699, 0x80C08040};
    CMDocument record;
    // Not managed until it is given a profile: shown in the default RGB profile, switched off.
    EXPECT_TRUE(record.doNotColorManage());
    EXPECT_FALSE(record.enabled());
    EXPECT_EQ(record.getCurrentProfile().getName(), L"sRGB IEC61966-2.1");
    EXPECT_EQ(record.setProfile(paper.data(), paper.size()).getName(), L"Warm Paper");
    EXPECT_FALSE(record.doNotColorManage());
    EXPECT_EQ(record.getCurrentProfile().getName(), L"Warm Paper");
    // Nothing is stored yet, so the intent is the default 0, which is perceptual. Comparing whole
    // vectors requires an exact match with the engine, alpha included.
    EXPECT_EQ(shown_by(record, pixels), engine_shows(paper, pixels, INTENT_PERCEPTUAL));
    {
        SettingsDialogData open;
        open.intent = 3;  // absolute colorimetric, stored when the record goes
        // The kept transform stays what it was until it is built again.
        EXPECT_EQ(shown_by(record, pixels), engine_shows(paper, pixels, INTENT_PERCEPTUAL));
        // The open record still holds intent 3, and this call is what makes the document pick it
        // up. Left out, the comparison below would meet the perceptual pixels again.
        ASSERT_TRUE(record.rebuildTransform());
        const std::vector<uint32_t> absolute =
            engine_shows(paper, pixels, INTENT_ABSOLUTE_COLORIMETRIC);
        EXPECT_EQ(shown_by(record, pixels), absolute);
        // Only the absolute intent shows the paper's warm white.
        EXPECT_NE(absolute[0] & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(absolute[2] >> 24, 0x80u);
    }
    // Proofing turns management on; switching management off ends proofing.
    {
        ProofingDialogData proofing;
        proofing.profile = L"Press CMYK";
        record.proofing(true);
        EXPECT_TRUE(record.enabled());
        const fs::path press = user_profiles() / "press.icc";
        // The intent 3 kept when the previous record went is still in force for the display, while
        // the proofing step uses its own default, relative colorimetric. The two settings are
        // independent of each other.
        EXPECT_EQ(shown_by(record, pixels),
                  engine_shows(paper, pixels, INTENT_ABSOLUTE_COLORIMETRIC, &press,
                               INTENT_RELATIVE_COLORIMETRIC));
    }
    // Proofing is part of management, so turning management off clears it, and the pixels go back
    // to the plain transform and not to unconverted values.
    record.enabled(false);
    EXPECT_FALSE(record.proofing());
    EXPECT_EQ(shown_by(record, pixels), engine_shows(paper, pixels, INTENT_ABSOLUTE_COLORIMETRIC));
    // A profile that does not open leaves no transform: the pixels show as they are.
    record.setProfile(L"/nowhere/gone.icc");
    EXPECT_FALSE(record.getCurrentProfile().isOpen());
    EXPECT_TRUE(shown_by(record, pixels).empty());
    // Unmanaged again: shown in the default RGB profile, which stays when management returns.
    record.doNotColorManage(true);
    EXPECT_EQ(record.getCurrentProfile().getName(), L"sRGB IEC61966-2.1");
    record.doNotColorManage(false);
    // Only the size is compared: shown_by gives an empty vector when there is no transform, so
    // three pixels mean the document has a working one again after the profile that did not open.
    EXPECT_EQ(shown_by(record, pixels).size(), pixels.size());
    EXPECT_EQ(record.getCurrentProfile().getName(), L"sRGB IEC61966-2.1");
}

TEST_F(Settings, TheProofingSettingsKeepTheirProfileAndIntentAndFollowTheCurrentDocument) {
    using Names = std::vector<std::wstring>;
    // Starts from no current document, whatever ran before, because the record's switch depends on
    // it.
    install_current_cm_document(nullptr);
    {
        // Defaults: the default CMYK name is not listed, so the first display or output profile
        // (in path order); relative colorimetric; no document, so the switch is off and disabled.
        ProofingDialogData record;
        // Unlike the RGB list of the settings, this one takes in the CMYK profiles too, since a
        // proof usually imitates a press. The order is again by path: a-wide, b-srgb, press,
        // z-press.
        EXPECT_EQ(record.profiles.getValue(),
                  (Names{L"Wide RGB", L"sRGB IEC61966-2.1", L"Press CMYK", L"Second Press"}));
        EXPECT_EQ(record.profile.getValue(), L"Wide RGB");
        EXPECT_FALSE(record.turnOn.getValue());
        EXPECT_FALSE(record.turnOnEnabled.getValue());
        EXPECT_EQ(getProofingRenderingIntent(), 1);
        EXPECT_EQ(getProofingProfile(), utf8_to_w((user_profiles() / "a-wide.icc").string()));
        record.profile = L"Press CMYK";
        record.intent = 3;
    }
    ASSERT_TRUE(Fw::DataSourceSerializer::FinalizeInstances());
    EXPECT_EQ(getProofingProfile(), utf8_to_w((user_profiles() / "press.icc").string()));
    EXPECT_EQ(getProofingRenderingIntent(), 3);
    // The list holds a vector of names, so asking for a single string is a request for another
    // type and reads as empty.
    EXPECT_EQ(getProofingDataSourceValue<std::wstring>(cm_names::kProofingList), L"");
    // Static, because the hook is a plain function pointer and its lambda cannot capture a local.
    // Proofing is turned on before the record below is made, so the switch must show the
    // document's state from the start.
    static CMDocument document;
    document.proofing(true);
    install_current_cm_document(+[] { return &document; });
    {
        ProofingDialogData record;
        EXPECT_TRUE(record.turnOn.getValue());
        EXPECT_TRUE(record.turnOnEnabled.getValue());
    }
    install_current_cm_document(nullptr);
    // No layout here: the dialog does nothing and changes no document.
    const int told = color_management_changes();
    EXPECT_FALSE(showColorProofingSettingsDialog());
    EXPECT_EQ(color_management_changes(), told);
}

// Follows one document through three assign records: unmanaged, then carrying its own profile,
// then with the remembered selection back. Each record fills its fields from the document when it
// is made, and apply writes the choice back to the document.
TEST_F(Settings, AssigningOffersTheDocumentsOwnProfileAndNeverRemembersIt) {
    using Names = std::vector<std::wstring>;
    CMDocument document;
    {
        // An unmanaged document: the choice is no management; the default's caption names it.
        AssignDialogData record(document);
        EXPECT_EQ(record.choice.getValue(), L"NoProfile");
        EXPECT_EQ(record.profiles.getValue(), (Names{L"Wide RGB", L"sRGB IEC61966-2.1"}));
        EXPECT_EQ(record.defaultName, L"sRGB IEC61966-2.1");
        EXPECT_EQ(record.defaultCaption.getValue(), L"Default profile (sRGB IEC61966-2.1)");
        record.choice = L"SelectedProfile";
        record.selected = L"Wide RGB";
        record.apply(document);
    }
    EXPECT_FALSE(document.doNotColorManage());
    EXPECT_TRUE(document.enabled());
    EXPECT_EQ(document.getCurrentProfile().getPath(),
              utf8_to_w((user_profiles() / "a-wide.icc").string()));
    // A profile the file brought is offered under its own name; picking it only turns
    // management on, and it is never stored as the remembered selection.
    const std::vector<unsigned char> paper = pf::bytes_of(pf::warm_paper_rgb("Warm Paper"));
    // Giving the document a profile makes it managed, so management is switched off right after;
    // otherwise the check that apply turns it on would prove nothing.
    document.setProfile(paper.data(), paper.size());
    document.enabled(false);
    {
        AssignDialogData record(document);
        EXPECT_EQ(record.choice.getValue(), L"DefaultProfile");
        // "Warm Paper" is in no profile folder; it is in the list only because this document
        // carries it. The selection still starts at "Wide RGB", left by the record before.
        EXPECT_EQ(record.profiles.getValue(),
                  (Names{L"Wide RGB", L"sRGB IEC61966-2.1", L"Warm Paper"}));
        EXPECT_EQ(record.selected.getValue(), L"Wide RGB");
        record.choice = L"SelectedProfile";
        record.selected = L"Warm Paper";
        record.apply(document);
    }
    EXPECT_TRUE(document.enabled());
    EXPECT_EQ(document.getCurrentProfile().getName(), L"Warm Paper");
    ASSERT_TRUE(Fw::DataSourceSerializer::FinalizeInstances());
    std::wstring remembered;
    // Reads the stored value straight from the serializer, past the getters and records, so a
    // fallback to the first listed name cannot hide a wrongly stored "Warm Paper".
    Fw::DataSourceSerializer::Instance(std::wstring())
        ->Read(utf8_to_w(cm_names::kAssign), remembered);
    EXPECT_EQ(remembered, L"Wide RGB");
    {
        AssignDialogData record(document);
        EXPECT_EQ(record.selected.getValue(), L"Wide RGB");
        // The default choice takes the default RGB profile; no management switches it off.
        record.apply(document);
        // The choice was not touched in this record: the document is managed, so it starts at the
        // default profile, and applying it replaces the document's own "Warm Paper".
        EXPECT_EQ(document.getCurrentProfile().getName(), L"sRGB IEC61966-2.1");
        record.choice = L"NoProfile";
        record.apply(document);
        EXPECT_TRUE(document.doNotColorManage());
    }
}

// Choosing a profile in the pop-up picks its option: OK then assigns it, whatever option was on.
TEST_F(Settings, AProfileChosenInThePopUpPicksItsOption) {
    CMDocument document;
    std::wstring picked;
    {
        AssignDialogData record(document);
        ASSERT_EQ(record.choice.getValue(), L"NoProfile");
        // Takes whichever RGB name is not selected at the moment, so the assignment is a real
        // change of value whatever the starting selection is.
        picked = record.selected.getValue() == L"Wide RGB" ? L"sRGB IEC61966-2.1" : L"Wide RGB";
        record.selected = picked;
        EXPECT_EQ(record.choice.getValue(), L"SelectedProfile");
        record.apply(document);
    }
    EXPECT_FALSE(document.doNotColorManage());
    EXPECT_EQ(document.getCurrentProfile().getName(), picked);
    // The profile shown picked again (the pop-up tells of the pick) picks its option too.
    document.doNotColorManage(true);
    AssignDialogData again(document);
    ASSERT_EQ(again.choice.getValue(), L"NoProfile");
    // Stands for picking the entry that is already shown. The value stays the same, so the notice
    // is sent by hand, and the option has to follow the notice and not a difference in value.
    again.selected.notify();
    EXPECT_EQ(again.choice.getValue(), L"SelectedProfile");
}

// Each question answers the choice the row gives it and records that it was asked.
short gAnswer = 0;
// Names the last question that ran. Tests clear it before each call, so an empty string afterwards
// means that nothing was asked.
std::string gAsked;
// The lambdas read gAnswer when they are called and not when this function runs, so a test can
// install the questions once and change the answer between calls. The missing and mismatch
// questions name "Wide RGB" whatever the answer is; the name counts only if the answer is to
// assign the chosen profile.
ProfileQuestions asking() {
    ProfileQuestions q;
    q.missing = [](const std::wstring&, std::wstring& chosen) {
        gAsked = "missing";
        chosen = L"Wide RGB";
        return gAnswer;
    };
    q.mismatch = [](const std::wstring&, const std::wstring&, const std::wstring&,
                    std::wstring& chosen) {
        gAsked = "mismatch";
        chosen = L"Wide RGB";
        return gAnswer;
    };
    q.placeMismatch = [](const std::wstring&, const std::wstring&) {
        gAsked = "place";
        return gAnswer;
    };
    return q;
}

TEST(OpeningDecision, EveryBranchAsksOnlyWhereItShouldAndFollowsThePolicyElsewhere) {
    // The flags feed OpeningFacts, answer is what a question would return if one ran, asked is the
    // question expected (empty for none) and choice is the expected result. In the results 0 is
    // the embedded profile, 1 the default, 2 unmanaged, 4 the document's profile kept and 5
    // cancelled.
    struct Row {
        const char* what;
        bool hasData, valid, placing, ask, askMissing, askMismatch;
        const wchar_t* embedded;
        signed char policy;
        short answer;
        const char* asked;
        short choice;
    };
    // Rows that expect no question carry an answer different from the expected choice, so a
    // question asked by mistake would show in the result too. No data and unreadable data part
    // ways when the missing question is off: the first gives 2, the second 1. An answer outside
    // the known choices, such as 9, becomes 5. When an image is placed, the mismatch setting is
    // not consulted: with it off, a differing name is still asked about.
    const Row rows[] = {
        {"no profile, no questions: the default", false, false, false, false, true, true, L"", 0, 3,
         "", 1},
        {"valid, no questions: embedded", true, true, false, false, true, true, L"Wide", 0, 3, "",
         0},
        {"unreadable, no questions: the default", true, false, false, false, true, true, L"", 0, 3,
         "", 1},
        {"no profile, missing asked", false, false, false, true, true, false, L"", 0, 3, "missing",
         3},
        {"unreadable, missing asked", true, false, false, true, true, false, L"", 0, 1, "missing",
         1},
        {"no profile, missing off: unmanaged", false, false, false, true, false, true, L"", 1, 0,
         "", 2},
        {"unreadable, missing off: the default", true, false, false, true, false, true, L"", 0, 0,
         "", 1},
        {"valid, another name, mismatch asked", true, true, false, true, false, true, L"Wide", 1, 0,
         "mismatch", 0},
        {"valid, the default's name: no question", true, true, false, true, true, true, L"sRGB", 1,
         3, "", 1},
        {"valid, mismatch off, policy 0: embedded", true, true, false, true, false, false, L"Wide",
         0, 3, "", 0},
        {"valid, mismatch off, policy 1: the default", true, true, false, true, false, false,
         L"Wide", 1, 3, "", 1},
        {"a question cancelled", false, false, false, true, true, false, L"", 0, 5, "missing", 5},
        {"an answer out of range cancels", true, true, false, true, false, true, L"Wide", 0, 9,
         "mismatch", 5},
        {"placing, another name: asked", true, true, true, true, false, false, L"Wide", 0, 2,
         "place", 2},
        {"placing, the document's name: kept", true, true, true, false, false, false, L"Doc", 0, 0,
         "", 4},
        {"placing, no profile: kept", false, false, true, true, true, true, L"", 0, 0, "", 4},
    };
    const ProfileQuestions questions = asking();
    for (const Row& r : rows) {
        OpeningFacts f;
        f.hasData = r.hasData;
        f.valid = r.valid;
        f.placing = r.placing;
        f.ask = r.ask;
        f.askMissing = r.askMissing;
        f.askMismatch = r.askMismatch;
        f.embedded = r.embedded;
        f.byDefault = L"sRGB";
        f.document = L"Doc";
        f.rgbPolicy = r.policy;
        // Both globals are set before the decision, because the question reads the answer and
        // writes its name during the call.
        gAnswer = r.answer;
        gAsked.clear();
        std::wstring chosen;
        EXPECT_EQ(decide_opening_profile(f, questions, chosen), r.choice) << r.what;
        EXPECT_EQ(gAsked, r.asked) << r.what;
    }
    // With no questions installed none is asked: the policy decides.
    OpeningFacts f;
    // A missing profile would normally lead to a question here. With none installed the outcome is
    // unmanaged, as in the row where the missing question is switched off.
    f.ask = f.askMissing = true;
    std::wstring chosen;
    EXPECT_EQ(decide_opening_profile(f, ProfileQuestions{}, chosen), kDoNotColorManage);
}

TEST_F(Settings, ReadingAnRGBFileGivesItsRecordTheProfileTheDecisionChose) {
    const std::vector<unsigned char> paper = pf::bytes_of(pf::warm_paper_rgb("Warm Paper"));
    const std::vector<unsigned char> press = pf::bytes_of(pf::cmyk("Press CMYK"));
    // No questions are installed for the first three cases, so the decision rests on the data and
    // the stored defaults alone.
    install_profile_questions(ProfileQuestions{});
    {
        CMDocument record;
        ASSERT_TRUE(loadingRGBProfile(record, paper.data(), paper.size(), L"a.lmv", true));
        EXPECT_EQ(record.getCurrentProfile().getName(), L"Warm Paper");
        EXPECT_TRUE(record.enabled());
        // The document keeps the profile its file brought, so opening does not mark it changed. In
        // the next case a default is assigned that the file did not hold, and the record does
        // count as changed.
        EXPECT_FALSE(record.changed());
        EXPECT_EQ(record.getCurrentTransform().getHandle() != nullptr, true);
    }
    {
        // A CMYK profile in an RGB file counts as none; the default is assigned.
        CMDocument record;
        // The bytes are a valid profile but of the wrong colour space. They count as present and
        // unusable, so the default is assigned, whereas a file with no bytes at all, as in the
        // case after this one, ends up unmanaged.
        ASSERT_TRUE(loadingRGBProfile(record, press.data(), press.size(), L"b.lmv", true));
        EXPECT_EQ(record.getCurrentProfile().getName(), L"sRGB IEC61966-2.1");
        EXPECT_FALSE(record.doNotColorManage());
        EXPECT_TRUE(record.enabled());
        EXPECT_TRUE(record.changed());
    }
    {
        // No profile, questions allowed: not managed.
        CMDocument record;
        ASSERT_TRUE(loadingRGBProfile(record, nullptr, 0, L"c.lmv", true));
        EXPECT_TRUE(record.doNotColorManage());
        EXPECT_FALSE(record.enabled());
        EXPECT_FALSE(record.changed());
        // Saved, it carries the profile it is shown in.
        EXPECT_GT(record.getProfileContent(nullptr, 0), 0u);
    }
    {
        // The missing question cancels the opening, or names a profile to assign.
        SettingsDialogData settings;
        // The setting is read from this open record, so the record has to live as long as the
        // calls below.
        settings.askMissing = true;
        ProfileQuestions q = asking();
        install_profile_questions(q);
        CMDocument record;
        // The same record goes through both calls: a cancelled opening returns false and must not
        // keep the next one from succeeding.
        gAnswer = kCancelOpening;
        EXPECT_FALSE(loadingRGBProfile(record, nullptr, 0, L"d.lmv", true));
        gAnswer = kAssignChosenProfile;
        ASSERT_TRUE(loadingRGBProfile(record, nullptr, 0, L"d.lmv", true));
        EXPECT_EQ(record.getCurrentProfile().getName(), L"Wide RGB");
        EXPECT_TRUE(record.enabled());
        install_profile_questions(ProfileQuestions{});
    }
}

// The current document's record as the installed conversion saw it, and the profile named.
CMDocument* gConverted = nullptr;
std::wstring gConvertedTo;

TEST_F(Settings, PlacingAnImageSettlesItsProfileAgainstTheDocuments) {
    const std::vector<unsigned char> paper = pf::bytes_of(pf::warm_paper_rgb("Warm Paper"));
    const std::vector<unsigned char> wide = pf::bytes_of(pf::rgb("Wide RGB", 1.0));
    install_profile_questions(asking());
    // The image pointer is null for an image without a profile. The field converter says whether a
    // document conversion is installed, convertImage is the flag the call hands back, and
    // targetUnmanaged and the names describe the two records after the call.
    struct Row {
        const char* what;
        const std::vector<unsigned char>* image;
        short answer;
        bool converter, placed, asked, convertImage, targetUnmanaged;
        const wchar_t* targetName;
        const wchar_t* imageName;  // the image record's profile afterwards
    };
    // Each target starts as a managed "Warm Paper" document. Choosing the image's profile moves
    // the document to it; keeping the document's leaves the target alone, gives the image record
    // the profile to convert from and sets convertImage. The rows without a question carry
    // kCancelOpening as their answer, so if one were asked after all, the placing would fail.
    const Row rows[] = {
        {"the image's profile: the document converted into it", &wide, kUseEmbeddedProfile, true,
         true, true, false, false, L"Wide RGB", L"sRGB IEC61966-2.1"},
        {"the image's profile, no conversion installed: taken as it is", &wide,
         kUseEmbeddedProfile, false, true, true, false, false, L"Wide RGB", L"sRGB IEC61966-2.1"},
        {"the document's profile: the image to be converted from its own", &wide,
         kKeepDocumentProfile, true, true, true, true, false, L"Warm Paper", L"Wide RGB"},
        {"none: both unmanaged", &wide, kDoNotColorManage, true, true, true, false, true,
         L"sRGB IEC61966-2.1", L"sRGB IEC61966-2.1"},
        {"cancelled: not placed", &wide, kCancelOpening, true, false, true, false, false,
         L"Warm Paper", L"sRGB IEC61966-2.1"},
        {"the document's name: no question, converted", &paper, kCancelOpening, true, true, false,
         true, false, L"Warm Paper", L"Warm Paper"},
        {"no profile: no question, converted from the default", nullptr, kCancelOpening, true,
         true, false, true, false, L"Warm Paper", L"sRGB IEC61966-2.1"},
    };
    for (const Row& r : rows) {
        CMDocument target, image;
        target.setProfile(paper.data(), paper.size());
        target.enabled(true);
        gConverted = nullptr;
        gConvertedTo.clear();
        install_document_conversion(
            r.converter ? +[](CMDocument& record, const ICMProfile& to, const unsigned char* data,
                              size_t length) {
                gConverted = &record;
                gConvertedTo = to.getName();
                record.setProfile(data, length);
                return true;
            }
                        : nullptr);
        gAnswer = r.answer;
        gAsked.clear();
        bool convertImage = false;
        const unsigned char* data = r.image ? r.image->data() : nullptr;
        const size_t size = r.image ? r.image->size() : 0;
        // The image record and the target are separate arguments, and convertImage is passed by
        // reference. A false result means the image is not placed.
        EXPECT_EQ(loadingRGBProfile(image, &target, data, size, L"photo.png", convertImage, true,
                                    true),
                  r.placed)
            << r.what;
        EXPECT_EQ(gAsked == "place", r.asked) << r.what;
        EXPECT_EQ(convertImage, r.convertImage) << r.what;
        EXPECT_EQ(target.doNotColorManage(), r.targetUnmanaged) << r.what;
        EXPECT_EQ(target.getCurrentProfile().getName(), r.targetName) << r.what;
        EXPECT_EQ(image.getCurrentProfile().getName(), r.imageName) << r.what;
        // The document is to be converted only when the image's profile is picked and a conversion
        // is installed. With none installed the target still ends up named "Wide RGB", so the
        // recorded pointer is what tells the two rows apart.
        const bool converted = r.converter && r.answer == kUseEmbeddedProfile;
        EXPECT_EQ(gConverted == &target, converted) << r.what;
        if (converted) {
            EXPECT_EQ(gConvertedTo, L"Wide RGB") << r.what;
        }
        if (r.placed) {
            // A placed image follows the document: it is managed exactly when the target still is.
            // A cancelled placing is left out of this check.
            EXPECT_EQ(image.enabled(), !r.targetUnmanaged) << r.what;
        }
    }
    install_document_conversion(nullptr);
    install_profile_questions(ProfileQuestions{});
}

TEST_F(Settings, ThePlaceAndCMYKQuestionsNameTheProfilesAndAnswerThePick) {
    {
        // The image's profile comes first and the document's second; the two captions show which
        // is which.
        PlaceMismatchData q(L"Wide RGB", L"Warm Paper");
        EXPECT_EQ(q.documentCaption.getValue(),
                  L"Convert the image to the document's profile (Warm Paper)");
        EXPECT_EQ(q.imageCaption.getValue(), L"Convert the document to the image's profile (Wide RGB)");
        const std::pair<const wchar_t*, short> answers[] = {{L"DocumentProfile", kKeepDocumentProfile},
                                                            {L"ImageProfile", kUseEmbeddedProfile},
                                                            {L"NoProfile", kDoNotColorManage},
                                                            {L"Other", kCancelOpening}};
        // The fourth entry is no option of the dialog. An unknown choice has to cancel, so that it
        // cannot lead to a conversion nobody picked.
        for (auto [choice, answer] : answers) {
            q.choice = choice;
            EXPECT_EQ(q.answer(), answer) << w_to_utf8(choice);
        }
    }
    using Names = std::vector<std::wstring>;
    const std::wstring srgb = utf8_to_w((user_profiles() / "b-srgb.icc").string());
    const std::wstring second = utf8_to_w((user_profiles() / "z-press.icc").string());
    {
        // With the image's own profile: it is offered and picked first; the defaults are named.
        ConvertFromCMYKData q(L"scan.tif", L"Scanner Inks");
        EXPECT_EQ(q.info.getValue(),
                  L"“scan.tif” is a CMYK image: choose the profile it was made for and the RGB "
                  L"profile it becomes.");
        // The default keeps its place in path order and is only relabelled, so it comes second
        // here. In the CMYK list below, the image's own profile is put in front of all the others.
        EXPECT_EQ(q.rgbList.getValue(), (Names{L"Wide RGB", L"Default (sRGB IEC61966-2.1)"}));
        EXPECT_EQ(q.rgb.getValue(), L"Default (sRGB IEC61966-2.1)");
        EXPECT_EQ(q.cmykList.getValue(),
                  (Names{L"Embedded (Scanner Inks)", L"Default (Press CMYK)", L"Second Press"}));
        EXPECT_EQ(q.cmyk.getValue(), L"Embedded (Scanner Inks)");
        ICMProfile cmyk, rgb;
        const std::vector<unsigned char> inks = pf::bytes_of(pf::cmyk("Scanner Inks"));
        // The embedded profile is opened before apply is called, because with the "Embedded" entry
        // picked apply leaves the source profile as it finds it and opens only the RGB one.
        ASSERT_TRUE(cmyk.init(inks.data(), inks.size()));
        q.apply(cmyk, rgb);
        // The image's own stays open; the default RGB is opened from its file.
        EXPECT_EQ(cmyk.getName(), L"Scanner Inks");
        EXPECT_EQ(rgb.getPath(), srgb);
        q.cmyk = L"Second Press";
        q.rgb = L"Wide RGB";
        q.apply(cmyk, rgb);
        EXPECT_EQ(cmyk.getPath(), second);
        EXPECT_EQ(rgb.getName(), L"Wide RGB");
    }
    {
        // Without: the default CMYK profile is picked.
        ConvertFromCMYKData q(L"scan.tif", std::wstring());
        EXPECT_EQ(q.cmykList.getValue(), (Names{L"Default (Press CMYK)", L"Second Press"}));
        EXPECT_EQ(q.cmyk.getValue(), L"Default (Press CMYK)");
        ICMProfile cmyk, rgb;
        // Nothing was opened beforehand this time. With the default entry picked, apply opens the
        // CMYK profile itself from the listed file.
        q.apply(cmyk, rgb);
        EXPECT_EQ(cmyk.getName(), L"Press CMYK");
    }
    // No layout here: each question cancels.
    ICMProfile cmyk, rgb;
    EXPECT_EQ(showPlaceProfileMismatchDialog(L"a", L"b"), kCancelOpening);
    EXPECT_FALSE(getCMYKConvertProfiles(L"scan.tif", false, cmyk, rgb));
    // A cancelled question leaves the target profile closed, so a caller cannot mistake it for a
    // choice.
    EXPECT_FALSE(rgb.isOpen());
}

TEST_F(Settings, TheProfileQuestionsNameTheFileAndProfilesAndAnswerTheChoiceMade) {
    {
        ProfileQuestionData q("ProfileMismatch", L"photo.lmv", L"sRGB IEC61966-2.1", L"Warm Paper");
        EXPECT_EQ(q.info.getValue(), L"“photo.lmv” carries a profile other than the default one.");
        EXPECT_EQ(q.embeddedCaption.getValue(), L"Use the embedded profile (Warm Paper)");
        EXPECT_EQ(q.defaultCaption.getValue(), L"Assign the default profile (sRGB IEC61966-2.1)");
        std::wstring chosen;
        // No choice has been made yet, so this also fixes the starting option: the default
        // profile.
        EXPECT_EQ(q.answer(chosen), kAssignDefaultProfile);
        q.choice = L"EmbeddedProfile";
        EXPECT_EQ(q.answer(chosen), kUseEmbeddedProfile);
        // The list's selection is chosen even when it is the default's name.
        q.selected = L"Wide RGB";
        // In this mismatch question the selection leaves the option where it was, so the option
        // has to be set by itself before the answer changes. In the missing question below,
        // picking another name moves the option as well.
        EXPECT_EQ(q.choice.getValue(), L"EmbeddedProfile");
        q.choice = L"SelectedProfile";
        EXPECT_EQ(q.answer(chosen), kAssignChosenProfile);
        EXPECT_EQ(chosen, L"Wide RGB");
        q.choice = L"Nonsense";
        EXPECT_EQ(q.answer(chosen), kCancelOpening);
    }
    {
        // Picking another profile in the missing question's list picks it; moving back does
        // not undo that.
        ProfileQuestionData q("MissingProfile", L"{profile}.lmv", L"sRGB IEC61966-2.1",
                              std::wstring());
        // The file name has the shape of a placeholder. It must appear in the sentence unchanged,
        // and not be replaced as if it were part of the text's own pattern.
        EXPECT_EQ(q.info.getValue(), L"“{profile}.lmv” carries no color profile.");
        const std::wstring first = q.selected.getValue();
        // The other name is picked, so the selection really changes. Going back to the first name
        // afterwards restores the selection but not the option.
        q.selected = first == L"Wide RGB" ? L"sRGB IEC61966-2.1" : L"Wide RGB";
        EXPECT_EQ(q.choice.getValue(), L"SelectedProfile");
        q.selected = first;
        EXPECT_EQ(q.choice.getValue(), L"SelectedProfile");
        q.choice = L"NoProfile";
        std::wstring chosen;
        EXPECT_EQ(q.answer(chosen), kDoNotColorManage);
    }
    // No layout here: each question cancels, after the alert that its dialog cannot open.
    static std::vector<short> alerts;
    // The list is static so that a lambda without captures can reach it, and it is emptied here
    // because it would otherwise keep its entries when the test runs again in the same process.
    alerts.clear();
    // Works on a copy of the installed services with one entry replaced, so the other services go
    // on working during the test.
    Fw::FrameworkServices s = Fw::framework_services();
    s.stop_alert = [](short n) { alerts.push_back(n); };
    Fw::install_framework_services(&s);
    std::wstring chosen;
    EXPECT_EQ(showMissingProfileDialog(L"a", chosen), kCancelOpening);
    EXPECT_EQ(showProfileMismatchDialog(L"a", L"b", L"c", chosen), kCancelOpening);
    // Two dialogs were tried, and each gives the alert exactly once.
    EXPECT_EQ(alerts, (std::vector<short>{kCMDialogMissingAlert, kCMDialogMissingAlert}));
    s.stop_alert = nullptr;
    Fw::install_framework_services(&s);
}

// The engine's own conversion of CMYK words from the profile file into sRGB.
std::vector<uint32_t> engine_from_cmyk(const fs::path& cmyk, std::vector<uint32_t> pixels) {
    // TYPE_KYMC_8 reads the bytes as K, Y, M, C, so on a little-endian machine a word is
    // 0xCCMMYYKK: 0x000000FF is black ink alone, and 0x80402010 is cyan 0x80, magenta 0x40, yellow
    // 0x20 and black 0x10. The target is the same sRGB file the document uses by default, not the
    // engine's built-in sRGB, so both sides start from the same profile data.
    cmsHPROFILE from = cmsOpenProfileFromFile(cmyk.string().c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile((user_profiles() / "b-srgb.icc").string().c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_KYMC_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_COPY_ALPHA);
    std::vector<uint32_t> out(pixels.size());
    cmsDoTransform(t, pixels.data(), out.data(), cmsUInt32Number(pixels.size()));
    cmsDeleteTransform(t);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return out;
}

bool gCMYKAnswer = true;
// Counts the calls of the installed question; the test expects one for the accepted image and one
// for the cancelled one.
int gCMYKAsked = 0;

TEST_F(Settings, CMYKRowsConvertIntoTheDocumentsProfileFromTheProfileTheSettingsChoose) {
    const std::vector<uint32_t> cmyk{0x00000000, 0x000000FF, 0x80402010, 0xFF00FF00};
    const std::vector<unsigned char> second = pf::bytes_of(pf::cmyk("Second Press"));
    // Eight bytes cannot be a profile, as an ICC header alone takes 128, even though the format's
    // "acsp" mark is among them.
    const unsigned char hostile[] = {0, 0, 0, 9, 'a', 'c', 's', 'p'};
    install_cmyk_question(nullptr);
    CMDocument document;  // shown in the default RGB profile
    // Converts a copy, since performConvert takes a writable source row, and so each case starts
    // from the same four words. An empty result means the conversion was refused.
    auto converted = [&](CMConvertFromCMYK& c) {
        std::vector<uint32_t> source = cmyk, out(cmyk.size());
        if (!c.performConvert(source.data(), out.data(), uint16_t(cmyk.size()))) out.clear();
        return out;
    };
    {
        // Without questions and without a profile: the default CMYK profile.
        CMConvertFromCMYK c(L"scan.tif");
        // The last two arguments say whether the image is being placed and whether questions and
        // policies may be applied.
        ASSERT_TRUE(c.prepare(document, nullptr, 0, false, false));
        EXPECT_EQ(c.source().getName(), L"Press CMYK");
        EXPECT_EQ(converted(c), engine_from_cmyk(user_profiles() / "press.icc", cmyk));
    }
    {
        // An embedded CMYK profile is used under policy 0; hostile bytes count as none.
        CMConvertFromCMYK c(L"scan.tif");
        ASSERT_TRUE(c.prepare(document, second.data(), second.size(), false, true));
        EXPECT_EQ(c.source().getName(), L"Second Press");
        EXPECT_EQ(converted(c), engine_from_cmyk(user_profiles() / "z-press.icc", cmyk));
        CMConvertFromCMYK h(L"scan.tif");
        ASSERT_TRUE(h.prepare(document, hostile, sizeof hostile, false, true));
        EXPECT_EQ(h.source().getName(), L"Press CMYK");
    }
    {
        // Policy 1 takes the default; policy 2 refuses the image when asking.
        SettingsDialogData settings;
        settings.cmykPolicy = 1;
        CMConvertFromCMYK c(L"scan.tif");
        ASSERT_TRUE(c.prepare(document, second.data(), second.size(), false, true));
        EXPECT_EQ(c.source().getName(), L"Press CMYK");
        settings.cmykPolicy = 2;
        CMConvertFromCMYK off(L"scan.tif");
        EXPECT_FALSE(off.prepare(document, second.data(), second.size(), false, true));
        // A converter whose preparation was refused must not convert: performConvert fails, and
        // nothing is written that could pass for a result.
        EXPECT_TRUE(converted(off).empty());
        // Placing is never refused.
        CMConvertFromCMYK placed(L"scan.tif");
        EXPECT_TRUE(placed.prepare(document, second.data(), second.size(), true, true));
        // Without this the record would store policy 2 when it goes, and the images in the next
        // block would be prepared under that policy.
        settings.cmykPolicy = 0;  // stored when the record goes
    }
    {
        // The question is asked for an image without a profile; its cancel refuses the image.
        install_cmyk_question([](const std::wstring&, bool, ICMProfile& source, ICMProfile&) {
            ++gCMYKAsked;
            source.init(utf8_to_w((user_profiles() / "z-press.icc").string()));
            return gCMYKAnswer;
        });
        CMConvertFromCMYK c(L"scan.tif");
        ASSERT_TRUE(c.prepare(document, nullptr, 0, false, true));
        // "Second Press" is neither the default nor embedded in the image, so it can only come
        // from the question.
        EXPECT_EQ(c.source().getName(), L"Second Press");
        gCMYKAnswer = false;
        CMConvertFromCMYK cancelled(L"scan.tif");
        EXPECT_FALSE(cancelled.prepare(document, nullptr, 0, false, true));
        EXPECT_EQ(gCMYKAsked, 2);
        install_cmyk_question(nullptr);
    }
}

// Two files may carry the same profile name, while the lists show names only. The lookup therefore
// has to settle on one path, and on the same one each time.
TEST(ProfileLists, ANameUnderTwoPathsIsFoundUnderTheFirstPathInPathOrder) {
    ProfileMap map;
    // The entries are written with /b first, so a lookup that went by order of insertion would
    // give /b/two.icc and fail.
    map.entries() = {{L"/b/two.icc", L"Same"}, {L"/a/one.icc", L"Same"}, {L"/c.icc", L"Other"}};
    EXPECT_EQ(map.lookup(L"Same"), L"/a/one.icc");
    EXPECT_EQ(map.lookup(L"Other"), L"/c.icc");
    // A name that is not listed gives an empty path, with no fallback to another profile at this
    // level.
    EXPECT_EQ(map.lookup(L"None"), L"");
}

}  // namespace
