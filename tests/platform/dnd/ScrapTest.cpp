#include "platform/dnd/Scrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/PlatformApp.h"
#include "platform/testing/ClipboardTesting.h"

namespace {

int g_kept = 0;

OSStatus keeper(ScrapRef scrap, ScrapFlavorType type, void*) {
    ++g_kept;
    const char data[] = "made when asked";
    return PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, Size(sizeof data - 1), data);
}

std::string flavor(ScrapRef scrap, ScrapFlavorType type) {
    Size size = 0;
    if (GetScrapFlavorSize(scrap, type, &size) != noErr) return "(none)";
    std::string out(size_t(size), '\0');
    if (GetScrapFlavorData(scrap, type, &size, out.data()) != noErr) return "(none)";
    out.resize(size_t(size));
    return out;
}

}  // namespace

TEST(Scrap, APromisedPictureIsListedAtOnceAndMadeOnlyWhenAProgramAsks) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(PlatformStartApplication(argc, argv));
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    ASSERT_EQ(ClearCurrentScrap(), noErr);
    g_kept = 0;
    ASSERT_EQ(SetScrapPromiseKeeper(scrap, keeper, nullptr), noErr);
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypePNG, kScrapFlavorMaskNone, kScrapFlavorSizeUnknown, nullptr),
              noErr);
    EXPECT_EQ(TestClipboardFormats(), (std::vector<std::string>{"image/png"}));
    EXPECT_EQ(g_kept, 0);
    Boolean ours = false;
    UInt32 changes = 0;
    ASSERT_EQ(GetScrapState(scrap, &ours, &changes), noErr);
    EXPECT_TRUE(ours);
    // Another program asks: the keeper runs once, and what it put is what is given.
    std::vector<UInt8> got;
    ASSERT_TRUE(TestClipboardData("image/png", got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "made when asked");
    ASSERT_TRUE(TestClipboardData("image/png", got));
    EXPECT_EQ(g_kept, 1);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypePNG), "made when asked");
    // Another program takes the clipboard: it is no longer ours, and its picture is the one.
    const std::string theirs = "their picture";
    TestPutForeignClipboard("image/png", std::vector<UInt8>(theirs.begin(), theirs.end()));
    UInt32 later = 0;
    ASSERT_EQ(GetScrapState(scrap, &ours, &later), noErr);
    EXPECT_FALSE(ours);
    EXPECT_NE(later, changes);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypePNG), theirs);
    EXPECT_EQ(g_kept, 1);
    // Text put by this program is ours again and replaces the picture.
    const char text[] = "words";
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, 5, text), noErr);
    ASSERT_EQ(GetScrapState(scrap, &ours, nullptr), noErr);
    EXPECT_TRUE(ours);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypeText), "words");
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypePNG), "(none)");
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypePNG, kScrapFlavorMaskNone, kScrapFlavorSizeUnknown, nullptr),
              noErr);
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, 5, text), noErr);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypePNG), "(none)");
    EXPECT_EQ(g_kept, 1);
    SetScrapPromiseKeeper(scrap, nullptr, nullptr);
    ClearCurrentScrap();
    PlatformEndApplication();
}

TEST(Scrap, AnotherProgramsVectorArtIsItsFlavorUntilItsClipboardChanges) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(PlatformStartApplication(argc, argv));
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    ASSERT_EQ(ClearCurrentScrap(), noErr);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypeVectorArt), "(none)");
    const struct {
        const char* type;
        std::string data;
        std::string art;
    } rows[] = {
        {"application/postscript", "%!PS-Adobe-2.0 EPSF-1.2\n", "%!PS-Adobe-2.0 EPSF-1.2\n"},
        {"application/illustrator", "%AI art\r", "%AI art\r"},
        {"image/png", "a picture", "(none)"},  // their picture replaces their art
    };
    for (const auto& r : rows) {
        TestPutForeignClipboard(r.type, std::vector<UInt8>(r.data.begin(), r.data.end()));
        EXPECT_EQ(flavor(scrap, kScrapFlavorTypeVectorArt), r.art) << r.type;
    }
    ClearCurrentScrap();
    PlatformEndApplication();
}
