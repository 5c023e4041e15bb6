#include "platform/dnd/Scrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system/PlatformApp.h"
#include "tests/support/platform/ClipboardTesting.h"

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

// The application object running, the clipboard empty; the keeper gone and the clipboard
// emptied after.
class Scrap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlatformStartApplication(argc, argv));
        ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
        ASSERT_EQ(ClearCurrentScrap(), noErr);
    }
    void TearDown() override {
        SetScrapPromiseKeeper(scrap, nullptr, nullptr);
        ClearCurrentScrap();
        PlatformEndApplication();
    }
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    ScrapRef scrap = nullptr;
};

}  // namespace

TEST_F(Scrap, APromisedPictureIsListedAtOnceAndMadeOnlyWhenAProgramAsks) {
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
}

TEST_F(Scrap, AnotherProgramsVectorArtIsItsFlavorUntilItsClipboardChanges) {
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
}

// Our copied shapes' vector art, put before the picture's promise, is listed beside it as the
// EPS types other programs paste, given as it was put, and gone once our text replaces it.
TEST_F(Scrap, OurVectorArtIsListedBesideThePromisedPicture) {
    const std::string art = "%!PS-Adobe-2.0 EPSF-1.2\r0 0 m\r";
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeVectorArt, kScrapFlavorMaskNone,
                             Size(art.size()), art.data()),
              noErr);
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypePNG, kScrapFlavorMaskNone,
                             kScrapFlavorSizeUnknown, nullptr),
              noErr);
    EXPECT_EQ(TestClipboardFormats(),
              (std::vector<std::string>{"image/png", "application/postscript", "image/x-eps"}));
    for (const char* type : {"application/postscript", "image/x-eps"}) {
        std::vector<UInt8> got;
        ASSERT_TRUE(TestClipboardData(type, got)) << type;
        EXPECT_EQ(std::string(got.begin(), got.end()), art) << type;
    }
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypeVectorArt), art);
    const char text[] = "words";
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, 5, text), noErr);
    EXPECT_EQ(flavor(scrap, kScrapFlavorTypeVectorArt), "(none)");
}

// Another program's text is asked of it once after each change of the clipboard, however often
// the menus look at it, and a change (theirs or ours) is seen at the next look.
TEST_F(Scrap, TheClipboardsTextIsAskedOfItsOwnerOnceAChange) {
    const struct {
        const char* theirs;  // put by another program; null: ours put through the scrap
        const char* seen;
    } rows[] = {{"first words", "first words"},
                {"second words", "second words"},
                {nullptr, "our words"},
                {"", "(none)"},
                {"last words", "last words"}};
    for (const auto& r : rows) {
        int asked = 0;
        if (r.theirs) {
            TestPutForeignClipboardText(r.theirs, &asked);
        } else {
            ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone,
                                     Size(std::strlen(r.seen)), r.seen),
                      noErr);
        }
        for (int look = 0; look < 4; ++look)
            EXPECT_EQ(flavor(scrap, kScrapFlavorTypeText), r.seen) << look;
        if (r.theirs) {
            EXPECT_EQ(asked, 1) << r.theirs;
        }
    }
}
