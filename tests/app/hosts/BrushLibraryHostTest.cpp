#include "app/hosts/BrushLibraryHost.h"

#include "app/contents/ContentsManager.h"

#include <cmath>
#include <cstdlib>

#include "app/workspace/PreferenceRecords.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"
#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

// The legacy library fixture, compiled from its text, is read with the program's byte-order
// conversions; its damaged records are passed over.
class LegacyImport : public BrushLibraryTest {
protected:
    void SetUp() override {
        BrushLibraryTest::SetUp();
        InstallFlippers();
        file = Compile("Old Pens.lib", "brushes/legacy-library.txt");
    }
    std::string Compile(const std::string& name, const std::string& text) {
        const std::string out = install / name;
        const std::string command =
            ResourceCompilerPath() + " '" + out + "' '" + TestDataPath(text) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << text;
        return out;
    }
    void TearDown() override {
        CoreEndianRemoveAllFlippers();
        BrushLibraryTest::TearDown();
    }
    float Radius(const std::string& library, const std::string& category,
                 const std::string& variant, bool baseOnly) {
        BrushDefinition d;
        d.radius = -1;
        open_library_variant_file(PStr(library), PStr(category), PStr(variant), d, baseOnly);
        return std::round(d.radius);
    }
    std::string file;
};

TEST_F(LegacyImport, ALegacyLibraryBecomesAFolderOfVariantsAndPicturesAndAgainBesideIt) {
    Str255 folder;
    ASSERT_TRUE(ImportBrushLibrary(folder, file.c_str()));
    EXPECT_EQ(P2S(folder), "Old Pens Brushes");
    EXPECT_EQ(Radius("Old Pens Brushes", "Pens", "Soft-Ink", true), 12);
    EXPECT_EQ(Radius("Old Pens Brushes", "Pens", "Soft-Ink", false), 20);
    EXPECT_EQ(Radius("Old Pens Brushes", "Pens", "Nib", true), 5);
    EXPECT_EQ(Radius("Old Pens Brushes", "Oils", "Flat", true), 7);
    const std::string library = user / "brushes/Old Pens Brushes";
    // The damaged records left nothing: a short record, a name past its record, a pen picture
    // and icons claiming more than they hold.
    EXPECT_FALSE(Exists(library + "/Short"));
    EXPECT_FALSE(Exists(library + "/Nib.jpg"));
    EXPECT_FALSE(Exists(library + "/Evil.jpg"));
    EXPECT_FALSE(Exists(library + "/Upside.jpg"));
    short rows = 0, columns = 0;
    std::vector<UInt8> grey;
    ASSERT_EQ(open_JPEG_pen_picture_to_memory(rows, columns, grey,
                                              TKVStringUTF8(library + "/Pens/Soft-Ink.jpg"), 8, 8),
              0);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(grey, (std::vector<UInt8>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    EXPECT_TRUE(Exists(library + "/Pens.jpg"));
    EXPECT_TRUE(Exists(library + "/Oils.jpg"));
    Str255 remembered;
    brush_library_name[0] = 0;
    CopyCStringToPascal("Old Pens Brushes", brush_library_name);
    ASSERT_TRUE(open_category_data_file(PStr("Pens"), remembered));
    EXPECT_EQ(P2S(remembered), "Soft-Ink");
    EXPECT_TRUE(alerts.empty());
    // Nothing goes into the installation folder; a second import goes beside the first.
    EXPECT_FALSE(Exists(install / "brushes/Old Pens Brushes"));
    ASSERT_TRUE(ImportBrushLibrary(folder, file.c_str()));
    EXPECT_EQ(P2S(folder), "Old Pens Brushes 1");
    ASSERT_TRUE(ImportBrushLibrary(folder, file.c_str()));
    EXPECT_EQ(P2S(folder), "Old Pens Brushes 2");
    EXPECT_FALSE(ImportBrushLibrary(folder, (install / "missing.lib").c_str()));
}

// Names as long as their length byte allows are read to their end: the import returns, with
// each name cut to the longest a legacy name may be.
TEST_F(LegacyImport, NamesOf255BytesAreImportedCut) {
    const std::string longest = Compile("Long.lib", "brushes/long-names-library.txt");
    Str255 folder;
    ASSERT_TRUE(ImportBrushLibrary(folder, longest.c_str()));
    const std::string category(55, 'L'), variant(55, 'V');
    EXPECT_EQ(Radius(P2S(folder), category, "Flat", true), 7);
    EXPECT_EQ(Radius(P2S(folder), "Oils", variant, true), 7);
    EXPECT_EQ(Radius(P2S(folder), category, variant, true), 7);
    EXPECT_TRUE(Exists(user / ("brushes/" + P2S(folder) + "/" + category + ".jpg")));
}

// The stored byte of the switch in the settings file's preferences record.
int StoredAutoBuild() {
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return -1;
    const short saved = CurResFile();
    const short file = FSOpenResFile(&ref, fsRdPerm);
    if (file == kResFileNotOpened) return -1;
    Handle h = Get1Resource(kPrefsType, 2);
    const int value = h && GetHandleSize(h) == Size(sizeof(prefs_record))
                          ? int(reinterpret_cast<const UInt8*>(*h)[654])
                          : -1;
    if (h) ReleaseResource(h);
    CloseResFile(file);
    UseResFile(saved);
    return value;
}

// The preferences the settings file gives are the test's own: those of the test program go back
// at its end, with the automatic building they drive.
struct KeptPreferences {
    prefs_record kept = prefs;
    bool auto_build = get_auto_build_brush();
    ~KeptPreferences() {
        prefs = kept;
        set_auto_build_brush(auto_build);
    }
};

TEST(AutoBuild, TheSwitchFlipsHoldsBuildingOffAndIsStored) {
    KeptPreferences kept;
    load_prefs();
    const UInt8 before = prefs.auto_build_brushes;
    toggle_auto_build_brush();
    const UInt8 flipped = prefs.auto_build_brushes;
    EXPECT_NE(flipped, before);
    EXPECT_EQ(get_build_brush_enabled(), flipped != 0);
    EXPECT_EQ(StoredAutoBuild(), int(flipped));
    toggle_auto_build_brush();
    EXPECT_EQ(prefs.auto_build_brushes, before);
    EXPECT_EQ(get_build_brush_enabled(), before != 0);
    EXPECT_EQ(StoredAutoBuild(), int(before));
}

// The user's choice outlives the session: the next start reads it back, off as well as on.
TEST(AutoBuild, TheStoredChoiceHoldsAtTheNextStart) {
    KeptPreferences kept;
    load_prefs();
    for (int round = 0; round < 2; ++round) {
        toggle_auto_build_brush();
        const UInt8 chosen = prefs.auto_build_brushes;
        prefs = default_prefs_record();
        set_auto_build_brush(chosen == 0);
        load_prefs();
        brush_preferences_loaded();
        EXPECT_EQ(prefs.auto_build_brushes, chosen) << round;
        EXPECT_EQ(get_auto_build_brush(), chosen != 0) << round;
    }
}

}  // namespace
