#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "core/KVPlatformUtilities.h"
#include "platform/ae/AEDataModel.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(PlatformUtilities, ToolboxErrorsTranslateIntoResultCodes) {
    struct Case {
        short err;
        KVErr code;
    } cases[] = {
        {0, 0},
        {-43, KVErr(0x8001002Bu)},
        {-120, KVErr(0x8001002Bu)},
        {-124, KVErr(0x8001002Bu)},
        {-39, KVErr(0x80010027u)},
        {-108, KVErr(0x8001006Cu)},
        {-41, KVErr(0x8001006Cu)},
        {-151, KVErr(0x8001006Cu)},
        {-152, KVErr(0x8001006Cu)},
        {-122, -36},
        {-1, KVErr(0x80010001u)},
        {-99, KVErr(0x80010002u)},
        {-109, KVErr(0x80010002u)},
        {-117, KVErr(0x80010002u)},
        {-118, KVErr(0x80010001u)},
        {-128, KVErr(0x80010022u)},
        {-50, KVErr(0x80010022u)},
        {-34, KVErr(0x80010022u)},
        {-33, KVErr(0x80010022u)},
        {-17, KVErr(0x80010022u)},
        {-24, KVErr(0x80010022u)},
        {-25, KVErr(0x80010001u)},
        {-52, KVErr(0x80010024u)},
        {-51, KVErr(0x80010024u)},
        {-40, KVErr(0x80010024u)},
        {-38, KVErr(0x80010026u)},
        {-36, KVErr(0x80010026u)},
        {-35, KVErr(0x80010026u)},
        {-121, KVErr(0x8001002Au)},
        {-42, KVErr(0x8001002Au)},
        {-45, KVErr(0x8001002Du)},
        {-46, KVErr(0x8001002Eu)},
        {-44, KVErr(0x8001002Eu)},
        {-47, KVErr(0x8001002Fu)},
        {-49, KVErr(0x80010031u)},
        {-53, KVErr(0x80010035u)},
        {-61, KVErr(0x80010036u)},
        {-54, KVErr(0x80010036u)},
        {-65, KVErr(0x80010041u)},
        {-64, KVErr(0x80010041u)},
        {-102, KVErr(0x80010066u)},
        {-192, KVErr(0x800100C0u)},
        {-193, KVErr(0x80010001u)},
        {short(-10814), KVErr(0x80010001u)},
    };
    for (const auto& c : cases) EXPECT_EQ(OSErrToKVErr(c.err), c.code) << c.err;
}

TEST(PlatformUtilities, CleanupStringDropsAcceleratorMarks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&File", "File"},        {"A&&B", "A&B"},    {"Save&", "Save"},
        {"@Mfoo&x@Wbar", "foox"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& c : cases) {
        TKVString255 s(c.in);
        TMAC_KVPlatformUtilities::CleanupString(s);
        EXPECT_EQ(std::string(s), c.out) << c.in;
    }
}

TEST(PlatformUtilities, ClipboardTextRoundTrips) {
    TKVString255 out("unchanged");
    EXPECT_FALSE(TKVPlatformUtilities::IsClipboardTextAvailable());
    EXPECT_FALSE(TKVPlatformUtilities::CopyStringFromClipboard(out));
    EXPECT_EQ(std::string(out), "unchanged");
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringToClipboard(TKVString255("caf\xC3\xA9")));
    EXPECT_TRUE(TKVPlatformUtilities::IsClipboardTextAvailable());
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringFromClipboard(out));
    EXPECT_EQ(std::string(out), "caf\xC3\xA9");
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringToClipboard(TKVString15("")));
    EXPECT_FALSE(TKVPlatformUtilities::IsClipboardTextAvailable());
}

TEST(PlatformUtilities, ClipboardGoesThroughTheSystemClipboardWhileTheApplicationRuns) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(PlatformStartApplication(argc, argv));
    TKVString255 out;
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringToClipboard(TKVString255("x \xE2\x82\xAC")));
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringFromClipboard(out));
    EXPECT_EQ(std::string(out), "x \xE2\x82\xAC");
    TKVPlatformUtilities::Beep(1);
    PlatformEndApplication();
    // The text outlives the application; the next test of the process starts with none.
    EXPECT_TRUE(TKVPlatformUtilities::CopyStringToClipboard(TKVString15("")));
    EXPECT_FALSE(TKVPlatformUtilities::IsClipboardTextAvailable());
}

TEST(PlatformUtilities, WithoutADisplayNothingIsShownOrOpened) {
    TKVPlatformUtilities::Beep(30);  // no application object: silent, and no failure
    TKVRGBColor colour{1, 2, 3};
    EXPECT_TRUE(TKVPlatformUtilities::PickColor(colour));
    EXPECT_EQ(colour.red, 1);
    EXPECT_EQ(colour.blue, 3);
    EXPECT_EQ(TKVPlatformUtilities::OpenURLInBrowser(TKVStringUTF8("not a url")), kKVErrGeneric);
    EXPECT_EQ(TKVPlatformUtilities::OpenURLInBrowser(TKVStringUTF8("https://example.invalid/")),
              kKVErrGeneric);
}

TEST(PlatformUtilities, MachineAndUser) {
    TKVMemoryInfo info{};
    TKVPlatformUtilities::GetMemoryStatus(info);
    EXPECT_GT(info.physicalMemory, 0u);
    TKVString255 user("old");
    EXPECT_TRUE(TKVPlatformUtilities::GetUserNameString(user));
    EXPECT_GT(user.Length(), 0u);
    EXPECT_EQ(TKVPlatformUtilities::GetPlatformTicksPerSecond(), 60u);
    TKVString255 s;
    EXPECT_EQ(TKVPlatformUtilities::GetPlatformString(128, s), kKVErrResNotFound);
    long major = 9, minor = 9, fix = 9, revision = 9;
    char stage = 'x';
    EXPECT_EQ(TKVPlatformUtilities::GetAppVersion(major, minor, fix, stage, revision),
              kKVErrResNotFound);
}

// A string resource and a version resource read from an open resource file.
TEST(PlatformUtilities, StringAndVersionResourcesAreReadFromTheOpenFiles) {
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    const std::string name = "app.rsrc";
    spec.name[0] = UInt8(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    FSRef ref;
    const std::string path = folder.path() + "/" + name;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    ASSERT_NE(file, kResFileNotOpened);
    auto add = [](ResType type, ResID id, const std::string& bytes) {
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        AddResource(h, type, id, nullptr);
        return h;
    };
    Handle text = add(FOUR_CHAR_CODE("STR "), 128, "\x05hello");
    TKVString255 s("old");
    EXPECT_EQ(TKVPlatformUtilities::GetPlatformString(128, s), kKVNoErr);
    EXPECT_EQ(std::string(s), "hello");
    EXPECT_EQ(HGetState(text) & 0x80, 0);  // left unlocked, as it was
    EXPECT_EQ(TKVPlatformUtilities::GetPlatformString(129, s), kKVErrResNotFound);

    struct Case {
        const char* bytes;
        long major, minor, fix;
        char stage;
        long revision;
    } cases[] = {
        {"\x01\x23\x80\x05", 1, 2, 3, 0, 5},   {"\x02\x10\x20\x00", 2, 1, 0, 'd', 0},
        {"\x03\x45\x40\x07", 3, 4, 5, 'a', 7}, {"\x04\x00\x60\x09", 4, 0, 0, 'b', 9},
        {"\x05\x01\x33\x01", 5, 0, 1, 'x', 1},  // an unknown stage byte leaves the stage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        Handle vers =
            add(FOUR_CHAR_CODE("vers"), 1, std::string(c.bytes, 4) + std::string(2, '\0'));
        long major = -1, minor = -1, fix = -1, revision = -1;
        char stage = 'x';
        EXPECT_EQ(TKVPlatformUtilities::GetAppVersion(major, minor, fix, stage, revision),
                  kKVNoErr);
        EXPECT_EQ(std::make_tuple(major, minor, fix, stage, revision),
                  std::make_tuple(c.major, c.minor, c.fix, c.stage, c.revision));
        RemoveResource(vers);
        DisposeHandle(vers);
    }
    CloseResFile(file);
    EXPECT_EQ(TKVPlatformUtilities::GetPlatformString(128, s), kKVErrResNotFound);
}

TEST(PlatformUtilities, RunningProgramsAreNotFound) {
    ProcessSerialNumber psn{7, 7};
    EXPECT_EQ(FindRunningAppBySignature('LMVR', psn, nullptr), procNotFound);
    EXPECT_EQ(psn.lowLongOfPSN, 7u);
}

TEST(PlatformUtilities, PopupWithoutAMenu) {
    TMAC_KVPlatformPopup popup(2);
    EXPECT_EQ(popup.GetCurrentItem(), 2);
    EXPECT_EQ(popup.GetItemsCount(), 0);
    popup.SetExtent(TKVRect(1, 2, 30, 40));
    EXPECT_EQ(popup.GetExtent().right, 30);
    EXPECT_EQ(popup.PopupSelect(), 0);
    popup.Disable(true, false);
    EXPECT_TRUE(popup.IsDisabled());
}

}  // namespace
