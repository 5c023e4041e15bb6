#include "brushes/library/BrushLibraries.h"

#include "brushes/LegacyVariantRecord.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrushSelection.h"

#include <cstring>
#include <sstream>

#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

class BrushLibraries : public BrushLibraryTest {
protected:
    void SetUp() override {
        BrushLibraryTest::SetUp();
        std::filesystem::create_directories(install / "brushes");
        std::filesystem::create_directories(user / "brushes");
        PutVariant("Pens", "Ink", 0, 3);
        PutVariant("Oils", "Flat", 0, 7);
    }
    void Folder(const std::string& relative) { std::filesystem::create_directories(relative); }
    bool Open(const std::string& name) { return open_brush_library(PStr(name), false, true); }
};

TEST_F(BrushLibraries, LibrariesOfBothDomainsAreListedOnceSortedAndOnlyWithShortNames) {
    Folder(install / "brushes/Zeta");
    Folder(user / "brushes/Zeta");
    Folder(user / "brushes/Alpha");
    Folder(user / ("brushes/" + std::string(64, 'L')));
    Folder(user / ("brushes/" + std::string(63, 'M')));
    std::ofstream(user / "brushes/NotAFolder") << "x";
    std::vector<std::string> list{"stale"};
    ASSERT_TRUE(EnumerateBrushLibraries(list));
    EXPECT_EQ(list, (std::vector<std::string>{"Alpha", "Lib", std::string(63, 'M'), "Zeta"}));
}

TEST_F(BrushLibraries, OpeningAnInstalledLibraryGivesTheUserAFolderForEveryCategory) {
    brush_library_name[0] = 0;
    ASSERT_TRUE(Open("Lib"));
    EXPECT_EQ(P2S(brush_library_name), "Lib");
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Pens"));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Oils"));
    EXPECT_TRUE(alerts.empty());
}

// Start-up's first input, as its work list and its flag, standing in for the main loop's.
struct FirstInputForTest {
    static inline std::vector<void (*)()> work;
    static inline bool done = false;
    FirstInputForTest() {
        work.clear();
        done = false;
        BrushLibraryHooks hooks;
        hooks.after_first_input = [](void (*w)()) { work.push_back(w); };
        hooks.first_input_done = [] { return done; };
        install_brush_library_hooks(&hooks);
    }
    ~FirstInputForTest() { install_brush_library_hooks(nullptr); }
    void Take() {
        done = true;
        for (void (*w)() : work) w();
        work.clear();
    }
};

// A library start-up opens gives the user its category folders at the first input, off the
// first frame's road, once however often it is opened; one opened after that gets them at once.
TEST_F(BrushLibraries, ALibraryOpenedBeforeTheFirstInputGetsItsUserCategoryFoldersThen) {
    FirstInputForTest first_input;
    brush_library_name[0] = 0;
    ASSERT_TRUE(Open("Lib"));
    ASSERT_TRUE(Open("Lib"));
    EXPECT_FALSE(std::filesystem::exists(user / "brushes/Lib/Pens")) << "made before the first input";
    EXPECT_EQ(first_input.work.size(), 1u);
    first_input.Take();
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Pens"));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Oils"));
    std::filesystem::remove(user / "brushes/Lib/Oils");
    ASSERT_TRUE(Open("Lib"));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Oils"));
    EXPECT_TRUE(first_input.work.empty());
    EXPECT_TRUE(alerts.empty());
}

// While none is open the lists show the shipped library, which a choice from them opens.
TEST_F(BrushLibraries, TheShippedLibraryIsShownUntilOneIsOpenAndOpenedForAChoice) {
    PutIcon("Pens", 0);
    PutIcon("Oils", 0);
    brush_library_name[0] = 0;
    EXPECT_EQ(shown_brush_library(), "Lib");
    CBrushCategorySelector listed(nullptr);
    EXPECT_EQ(listed.GetCount(), 0);  // the lists of no library hold nothing
    const std::string shown = shown_brush_library();
    listed.ResetData(&shown);
    EXPECT_EQ(listed.GetCount(), 2);
    ASSERT_TRUE(open_shown_brush_library());
    EXPECT_EQ(P2S(brush_library_name), "Lib");
    // With one open, that one is shown and nothing is opened.
    PStr other("Other");
    std::memcpy(brush_library_name, other.bytes, size_t(other.bytes[0]) + 1);
    EXPECT_EQ(shown_brush_library(), "Other");
    EXPECT_TRUE(open_shown_brush_library());
    EXPECT_EQ(P2S(brush_library_name), "Other");
}

TEST_F(BrushLibraries, AnUnusableLibraryIsRefusedWithItsAlertAndTheOpenOneStays) {
    Folder(install / "brushes/Empty");
    Folder(install / "brushes/Hollow/Cat");
    const struct {
        const char* name;
        short alert;
    } cases[] = {{"Missing", 198}, {"Empty", 143}, {"Hollow", 628}, {"a/b", 0}};
    for (const auto& c : cases) {
        alerts.clear();
        EXPECT_FALSE(Open(c.name)) << c.name;
        EXPECT_EQ(alerts, c.alert ? std::vector<short>{c.alert} : std::vector<short>{}) << c.name;
        EXPECT_EQ(P2S(brush_library_name), "Lib");
    }
    // The user's brushes folder is made when missing; without the installed one nothing opens.
    std::filesystem::remove_all(user / "brushes");
    alerts.clear();
    EXPECT_TRUE(Open("Lib"));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Pens"));
    std::filesystem::remove_all(install / "brushes");
    EXPECT_FALSE(Open("Lib"));
    EXPECT_EQ(alerts, std::vector<short>{117});
}

TEST_F(BrushLibraries, SelectingTheOpenLibrarySucceedsAndAFailedSelectKeepsThePrevious) {
    std::filesystem::remove_all(install / "brushes/Lib");
    EXPECT_TRUE(select_library(PStr("Lib"), true));
    EXPECT_TRUE(alerts.empty());
    PutVariant("Pens", "Ink", 0, 3);
    Folder(install / "brushes/Other Brushes/Cat");
    std::ofstream out(install / "brushes/Other Brushes/Cat/V.xml");
    BrushDefinition().save_to_XML(out, false);
    out.close();
    EXPECT_TRUE(select_library(PStr("Other.lib"), true));
    EXPECT_EQ(P2S(brush_library_name), "Other Brushes");
    EXPECT_FALSE(select_library(PStr("Gone"), true));
    EXPECT_EQ(P2S(brush_library_name), "Other Brushes");
    EXPECT_EQ(alerts, std::vector<short>{198});
}

TEST_F(BrushLibraries, SelectingALibraryWhoseFirstCategoryIsEmptyTakesAVariantOfTheNextOne) {
    // The library's first category holds no variant: the brush comes from the first that does,
    // so the first stroke after it paints with a variant of the library.
    for (const char* category : {"Aaa Empty", "Bbb Full"}) {
        Folder(install / ("brushes/Other/" + std::string(category)));
        WritePlain(install / ("brushes/Other/" + std::string(category) + ".jpg"), 30, 30,
                   std::vector<UInt32>(900, 0x112233));
    }
    BrushDefinition d;
    d.radius = 7;
    std::ofstream out(install / "brushes/Other/Bbb Full/Wide.xml");
    d.save_to_XML(out, false);
    out.close();
    bdef.radius = 3;
    ASSERT_TRUE(select_library(PStr("Other"), true));
    EXPECT_EQ(P2S(brush_library_name), "Other");
    EXPECT_EQ(P2S(CurrentBrushSelection::getCategoryKey()), "Bbb Full");
    EXPECT_EQ(P2S(CurrentBrushSelection::getVariantKey()), "Wide");
    EXPECT_NEAR(bdef.radius, 7.0f, 0.01f);
}

TEST_F(BrushLibraries, AConvertedLegacyVariantReadsBackAsItsRecordConverts) {
    // A revision-9 record with floats, a renumbered method, expressions and impasto set, its
    // name after it, as an imported library's variant.
    std::vector<UInt8> record(kLegacyVariantNameOffset + 5, 0);
    const auto s16 = [&](size_t at, SInt16 v) { std::memcpy(&record[at], &v, 2); };
    const auto f32 = [&](size_t at, float v) { std::memcpy(&record[at], &v, 4); };
    s16(114, 9);
    s16(116, 9);
    s16(118, 1);
    f32(138, 0.9f);
    f32(162, 0.5f);
    record[188] = 2;
    record[198] = 3;
    record[201] = 11;
    std::memcpy(&record[kLegacyVariantNameOffset], "\x04Wash", 5);
    BrushDefinition expected;
    ASSERT_TRUE(open_legacy_record(expected, record.data(), record.size(), PStr("Wash")));

    CategoryFolder("Pens", 1);
    TKVStringUTF8 path;
    compute_library_base_variant_path(PStr("Lib"), PStr("Pens"), PStr("Wash"), path, 3);
    ASSERT_TRUE(convert_resource_to_xml_file(record.data(), record.size(), std::string(path), PStr("Wash")));
    BrushDefinition read;
    ASSERT_TRUE(open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr("Wash"), read, true));
    // The brush read is the one converted, to the file's own precision: it writes the same file.
    std::ostringstream converted, again;
    expected.save_to_XML(converted, false);
    read.save_to_XML(again, false);
    EXPECT_EQ(again.str(), converted.str());
    EXPECT_EQ(read.pen_type, expected.pen_type);
    EXPECT_EQ(read.rank2_animator, 11);
}

TEST_F(BrushLibraries, LegacyRecordsAreUsedOnlyWhenTheirSizesAreHeld) {
    // A pen picture: height, width, then 16 bytes, then the grey pixels.
    std::vector<UInt8> picture(20 + 6, 0);
    const SInt16 two = 2, three = 3;
    std::memcpy(picture.data(), &two, 2);
    std::memcpy(picture.data() + 2, &three, 2);
    const std::string to = user / "p.jpg";
    EXPECT_TRUE(save_JPEG_pen_picture_from_resource(picture.data(), picture.size(), to));
    EXPECT_FALSE(save_JPEG_pen_picture_from_resource(picture.data(), picture.size() - 1, to));
    const SInt16 negative = -2, huge = 30000;
    std::memcpy(picture.data(), &negative, 2);
    EXPECT_FALSE(save_JPEG_pen_picture_from_resource(picture.data(), picture.size(), to));
    std::memcpy(picture.data(), &huge, 2);
    EXPECT_FALSE(save_JPEG_pen_picture_from_resource(picture.data(), picture.size(), to));
    EXPECT_FALSE(save_JPEG_pen_picture_from_resource(picture.data(), 3, to));

    // An icon: top, left, bottom, right, then the pixels.
    std::vector<UInt8> icon(8 + 4 * 4, 0);
    const SInt16 rect[4] = {0, 0, 2, 2};
    std::memcpy(icon.data(), rect, 8);
    EXPECT_TRUE(save_JPEG_icon_from_resource(icon.data(), icon.size(), to));
    EXPECT_FALSE(save_JPEG_icon_from_resource(icon.data(), icon.size() - 4, to));
    const SInt16 upside[4] = {5, 0, 2, 2};
    std::memcpy(icon.data(), upside, 8);
    EXPECT_FALSE(save_JPEG_icon_from_resource(icon.data(), icon.size(), to));

    // A variant's name after its record must be all there.
    std::vector<UInt8> record(kLegacyVariantNameOffset + 4, 0);
    record[kLegacyVariantNameOffset] = 3;
    Str255 name;
    EXPECT_TRUE(legacy_variant_name(record.data(), record.size(), name));
    record[kLegacyVariantNameOffset] = 4;
    EXPECT_FALSE(legacy_variant_name(record.data(), record.size(), name));
    EXPECT_FALSE(legacy_variant_name(record.data(), kLegacyVariantNameOffset, name));
    EXPECT_FALSE(convert_resource_to_xml_file(record.data(), 100, user / "v.xml", PStr("v")));
    EXPECT_FALSE(Exists(user / "v.xml"));

    Str255 legacy;
    CopyCStringToPascal(("a/b" + std::string(60, 'c')).c_str(), legacy);
    legacy_library_name(legacy);
    EXPECT_EQ(P2S(legacy), "a-b" + std::string(52, 'c'));
}

}  // namespace
