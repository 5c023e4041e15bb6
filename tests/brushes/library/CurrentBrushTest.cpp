/*
 * Follows the current brush through everything that can change it: going to it by key, picking it
 * from a list, addressing it from a script, refilling the selectors and starting again with the
 * remembered category. Each variant on disk has a radius of its own, so the radius in bdef shows
 * which brush was really installed, while CurrentBrushSelection shows which one is named. Leaving
 * a changed variant writes a working copy to the user's folder, and coming back reads it. Hooks
 * stand in for the dab builder, the tool choice, the controls and the plug-ins, and static
 * variables collect their calls.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>
#include <utility>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/files/FileTestSupport.h"
#include "core/resources/KVResource.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

// Adds two categories with known variants to the fixture and gives short access to the names and
// the radius of the current brush.
class CurrentBrush : public BrushLibraryTest {
protected:
    // A library of two categories in the installation folder, one of them also the user's.
    void SetUp() override {
        BrushLibraryTest::SetUp();
        PutIcon("Pens", 0);
        PutIcon("Oils", 0);
        // The last number is the radius, different for each variant: 3 means Ink, 5 Nib and 7
        // Flat.
        PutVariant("Pens", "Ink", 0, 3);
        PutVariant("Pens", "Nib", 0, 5);
        PutVariant("Oils", "Flat", 0, 7);
    }
    // Rounded, so that the comparisons do not depend on the radius coming back from its file as an
    // exact float.
    float Radius() const { return std::round(bdef.radius); }
    std::string Variant() const { return P2S(CurrentBrushSelection::getVariantKey()); }
    std::string Category() const { return P2S(CurrentBrushSelection::getCategoryKey()); }
};

TEST_F(CurrentBrush, GoingToABrushByKeyInstallsIt) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
    EXPECT_EQ(Category(), "Pens");
    EXPECT_EQ(Variant(), "Nib");
    EXPECT_EQ(Radius(), 5);
    EXPECT_EQ(P2S(installed_variant), "Nib");
    EXPECT_EQ(get_variant_count(), 2);
    // A variant that is not there makes the call fail, yet the category is still entered and its
    // first variant, Ink, becomes current.
    EXPECT_FALSE(goto_brush_by_key(PStr("Pens"), PStr("None")));
    EXPECT_EQ(Variant(), "Ink");
    // An empty name and names with path parts fail as well, and the category stays Pens even when
    // the bad name points at a variant that exists.
    EXPECT_FALSE(goto_brush_by_key(PStr(""), nullptr));
    EXPECT_FALSE(goto_brush_by_key(PStr("../Pens"), nullptr));
    EXPECT_FALSE(goto_brush_by_key(PStr("Pens"), PStr("../Oils/Flat")));
    EXPECT_EQ(Category(), "Pens");
}

// A script names a variant by library, category and variant: another library is opened for it,
// and a category or variant the library lacks is said (alerts 199 and 344).
TEST_F(CurrentBrush, AddressingAVariantOpensItsLibraryAndSaysWhatIsMissing) {
    // Starts from a brush in the other category, so the next call has to change both category and
    // variant.
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
    ASSERT_TRUE(address_variant(PStr("Lib"), PStr("Oils"), PStr("Flat"), true));
    EXPECT_EQ(Category(), "Oils");
    EXPECT_EQ(Variant(), "Flat");
    EXPECT_EQ(Radius(), 7);
    EXPECT_EQ(P2S(installed_variant), "Flat");
    EXPECT_TRUE(alerts.empty());

    // Another library of the installation: opened, and its variant made current.
    const std::string other = install / "brushes/Other/Chalks";
    std::filesystem::create_directories(other);
    // Categories are listed from their icons, so the new one needs a 30 x 30 picture beside its
    // folder before it can be found.
    WritePlain(install / "brushes/Other/Chalks.jpg", 30, 30, std::vector<UInt32>(900, 0x112233));
    {
        BrushDefinition d;
        d.radius = 11;
        // The stream closes at the end of this block, so the whole variant is on disk before the
        // library is opened.
        std::ofstream out(other + "/Soft.xml");
        d.save_to_XML(out, false);
    }
    ASSERT_TRUE(address_variant(PStr("Other"), PStr("Chalks"), PStr("Soft"), true));
    EXPECT_EQ(P2S(brush_library_name), "Other");
    EXPECT_EQ(Category(), "Chalks");
    EXPECT_EQ(Radius(), 11);
    // Addressing Lib again has to reopen it, since Other is now the open library.
    ASSERT_TRUE(address_variant(PStr("Lib"), PStr("Pens"), PStr("Ink"), true));
    EXPECT_EQ(P2S(brush_library_name), "Lib");

    // A category the library lacks is said, and its second category stands in.
    alerts.clear();
    // Neither Pastels nor Dry exists, so both alerts come, the category's before the variant's.
    EXPECT_FALSE(address_variant(PStr("Lib"), PStr("Pastels"), PStr("Dry"), true));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], 199);
    EXPECT_EQ(alerts[1], 344);
    alerts.clear();
    // With false as the last argument the same kind of failure raises no alert.
    EXPECT_FALSE(address_variant(PStr("Lib"), PStr("Pens"), PStr("Quill"), false));
    EXPECT_TRUE(alerts.empty());
}

// Older scripts name a variant by the display names of its category and variant: they are
// turned into keys through the library's names, the category then selected; names that are not
// there leave the brush as it was.
TEST_F(CurrentBrush, DisplayNamesOfAnInstalledLibraryBecomeKeys) {
    // Whatever services were installed before are put back at the end.
    const CategoryNameServices* kept = installed_category_name_services();
    // The three callbacks load the names, turn a key into a name and turn a name into a key; only
    // the last one matters here.
    static const CategoryNameServices names{
        [](const std::string&) {}, [](ConstStr255Param, StringPtr) { return false; },
        [](ConstStr255Param name, StringPtr key) {
            if (P2S(name) != "Oil Paints") return false;
            // Five bytes are the length byte and the four letters of Oils.
            std::memcpy(key, PStr("Oils").bytes, 5);
            return true;
        }};
    install_category_name_services(&names);
    // Only the first case has a known category name, an existing variant and the open library.
    // Each of the others breaks one of these and must end on Pens and Nib, where it began.
    const struct {
        const char *library, *category, *variant;
        bool found;
        const char *category_after, *variant_after;
    } cases[] = {
        {"Lib", "Oil Paints", "Flat", true, "Oils", "Flat"},
        {"Lib", "Oil Paints", "Round", false, "Pens", "Nib"},
        {"Lib", "Watercolors", "Flat", false, "Pens", "Nib"},
        {"Other", "Oil Paints", "Flat", false, "Pens", "Nib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + "/" + c.category + "/" + c.variant);
        ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
        // The two names are both input and output: when the look-up succeeds they are overwritten
        // with the keys that address_variant then takes.
        PStr category(c.category), variant(c.variant);
        EXPECT_EQ(is_legacy_variant(PStr(c.library), category, variant), c.found);
        if (c.found) {
            EXPECT_EQ(P2S(category.bytes), c.category_after);
            EXPECT_EQ(P2S(variant.bytes), c.variant_after);
            EXPECT_TRUE(address_variant(PStr(c.library), category, variant, false));
        }
        EXPECT_EQ(Category(), c.category_after);
        EXPECT_EQ(Variant(), c.variant_after);
        EXPECT_EQ(P2S(brush_library_name), "Lib");
    }
    install_category_name_services(kept);
}

TEST_F(CurrentBrush, InstallingOutsideTheListDoesNothing) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), nullptr));
    // install_current_variant counts from 1, so with two variants 0 and 3 lie just outside the
    // list. set_brush_variant counts from 0, where -1 is outside.
    EXPECT_FALSE(install_current_variant(0));
    EXPECT_FALSE(install_current_variant(3));
    EXPECT_EQ(Variant(), "Ink");
    set_brush_variant(-1);
    EXPECT_EQ(Variant(), "Ink");
}

TEST_F(CurrentBrush, ABrushListPickGoesToTheLastCategoryAndIsTracked) {
    static int tracked;
    tracked = 0;
    BrushInstallHooks hooks{};
    hooks.track_current_brush = [] { ++tracked; };
    install_brush_install_hooks(&hooks);
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    // A pick outside the list changes nothing and is not tracked; the valid pick below is tracked
    // exactly once.
    set_brush_variant_notify(-1);
    EXPECT_EQ(tracked, 0);
    EXPECT_EQ(Variant(), "Ink");
    set_brush_variant_notify(1);
    EXPECT_EQ(tracked, 1);
    EXPECT_EQ(Variant(), "Nib");
    EXPECT_EQ(Radius(), 5);
}

// Choosing a category or a variant is choosing to paint: each asks for the brush tool; a list
// refresh that keeps the current variant does not.
TEST_F(CurrentBrush, ChoosingABrushAsksForTheBrushTool) {
    static int asked;
    asked = 0;
    BrushInstallHooks hooks{};
    hooks.choose_brush_tool = [] { ++asked; };
    install_brush_install_hooks(&hooks);
    // Each way of choosing is a function without captures, so the table can hold them side by side
    // with whether the tool should be asked for.
    const struct {
        const char* what;
        void (*choose)();
        bool asks;
    } cases[] = {
        {"a category", [] { goto_brush_by_key(PStr("Oils"), nullptr); }, true},
        {"a variant", [] { set_brush_variant(1); }, true},
        {"the list kept", [] {
             // The flag is program-wide, so it is set for this one call and cleared straight
             // after.
             forceKeepCurrentVariant = true;
             goto_brush_by_key(PStr("Oils"), nullptr);
             forceKeepCurrentVariant = false;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
        // Going back to Pens and Ink is itself a choice and asks for the tool, so the count starts
        // again from zero here.
        asked = 0;
        c.choose();
        // Only whether the tool was asked for matters, since one choice may ask more than once.
        EXPECT_EQ(asked > 0, c.asks);
    }
}

// Choosing a variant redraws the variant label when it installed and the current-variant items
// in every case.
TEST_F(CurrentBrush, ChoosingAVariantRedrawsItsLabelAndItems) {
    static std::vector<short> redrawn;
    BrushControlHooks controls;
    controls.update_void = [](short category, bool) { redrawn.push_back(category); };
    install_brush_control_hooks(&controls);
    // Index 1 installs Nib, so 354 for the label comes first and 353 for the items after it. Index
    // 5 is outside the list, so nothing installs and only 353 is redrawn.
    const struct {
        short index;
        std::vector<short> redrawn;
    } cases[] = {{1, {354, 353}}, {5, {353}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
        // The goto above redraws too, so its updates are dropped before the choice under test.
        redrawn.clear();
        set_brush_variant(c.index);
        std::vector<short> seen;
        // Other controls may be redrawn as well; only the two of interest are kept, in the order
        // they came.
        for (short category : redrawn)
            if (category == 353 || category == 354) seen.push_back(category);
        EXPECT_EQ(seen, c.redrawn) << c.index;
    }
    install_brush_control_hooks(nullptr);
}

TEST_F(CurrentBrush, ChangesComeBackFromTheCacheAndTheCategoryRemembersItsVariant) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    // Changed in memory only. Leaving Ink for Nib must write it to the working copy, so coming
    // back gives 20 and not the 3 of the base file.
    bdef.radius = 20;
    set_brush_variant(1);
    EXPECT_EQ(Variant(), "Nib");
    EXPECT_EQ(Radius(), 5);
    EXPECT_TRUE(Exists(user / "brushes/Lib/Pens/c_Ink.xml"));
    set_brush_variant(0);
    EXPECT_EQ(Radius(), 20);
    set_brush_variant(1);
    goto_brush_by_key(PStr("Oils"), nullptr);
    EXPECT_EQ(Variant(), "Flat");
    // No variant is named, so the category picks the one last used in it, Nib, and not its first,
    // Ink.
    goto_brush_by_key(PStr("Pens"), nullptr);
    EXPECT_EQ(Variant(), "Nib");
}

TEST_F(CurrentBrush, AFailedCacheWriteKeepsTheOldWorkingCopy) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    bdef.radius = 20;
    // Writes a good working copy with radius 20, whose exact text is then compared after the
    // second update.
    update_brush_cache();
    const std::string cached = user / "brushes/Lib/Pens/c_Ink.xml";
    const std::string before = Slurp(cached);
    BrushInstallHooks hooks{};
    hooks.pdef_modified = [] { return true; };  // the dab is not up to date: nothing is written
    install_brush_install_hooks(&hooks);
    bdef.radius = 30;
    update_brush_cache();
    // The radius 30 was never written, and the earlier file was neither emptied nor removed on the
    // way.
    EXPECT_EQ(Slurp(cached), before);
}

// A variant changed to a plug-in brush and left keeps the brush's identifier in its working
// copy, so that coming back to it finds the plug-in.
TEST_F(CurrentBrush, AVariantLeftWithAPlugInBrushComesBackWithIt) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    BrushInstallHooks hooks{};
    // Called while a brush is being saved, before its definition is written: only types from 100
    // up get the flag and the identifier, so the 120 below does and Ink's own type does not.
    hooks.plugin_brush_save = [](BrushDefinition& b) {
        if (b.pen_type < 100) return;
        b.pen_control_flags |= kPenControlPluginBrush;
        CopyCStringToPascal("Glow", b.identifier, sizeof b.identifier);
    };
    // Asked when the variant is installed again; the answer rests on the identifier, so it is true
    // only if that was saved and read back.
    hooks.plugin_brush_is_loaded = [](const BrushDefinition& b) { return P2S(b.identifier) == "Glow"; };
    install_brush_install_hooks(&hooks);
    bdef.pen_type = 120;
    // Leaving Ink writes its working copy and returning reads it, so the type and identifier
    // checked below have made the trip through the file.
    set_brush_variant(1);
    EXPECT_EQ(Variant(), "Nib");
    set_brush_variant(0);
    EXPECT_EQ(Variant(), "Ink");
    EXPECT_EQ(bdef.pen_type, 120);
    EXPECT_EQ(P2S(bdef.identifier), "Glow");
}

TEST_F(CurrentBrush, KeepingTheCurrentVariantRefreshesTheListOnly) {
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
    // With the flag set the list is filled from Oils while the brush stays Nib of Pens, so list
    // and brush differ on purpose.
    forceKeepCurrentVariant = true;
    goto_brush_by_key(PStr("Oils"), nullptr);
    EXPECT_EQ(Category(), "Pens");
    EXPECT_EQ(Variant(), "Nib");
    EXPECT_EQ(Radius(), 5);
    // One variant, Flat: the list is already that of Oils.
    EXPECT_EQ(get_variant_count(), 1);
    // Index 0 is Flat with radius 7, but while the flag is set a pick installs nothing and the
    // radius stays 5.
    set_brush_variant(0);
    EXPECT_EQ(Radius(), 5);
}

TEST_F(CurrentBrush, AVariantNeedingAMissingPlugInIsRefused) {
    BrushDefinition d;
    // The test installs no hook that knows a plug-in, so a brush of this type has nothing to run
    // it.
    d.pen_type = 120;
    std::ofstream out(CategoryFolder("Pens", 0) + "/Plug.xml");
    d.save_to_XML(out, false);
    // Closed by hand, because the stream would otherwise stay open to the end of the test and its
    // text might not have reached the disk.
    out.close();
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    alerts.clear();
    EXPECT_FALSE(select_variant(PStr("Pens"), PStr("Gone"), true));
    EXPECT_EQ(alerts, std::vector<short>{344});
    set_brush_variant(1);  // Ink, Nib, Plug
    alerts.clear();
    // Counted from 1, the third variant is Plug. It exists, so the alert is 566 for the missing
    // plug-in and not 344 for a missing variant.
    EXPECT_FALSE(install_current_variant(3));
    EXPECT_EQ(alerts, std::vector<short>{566});
}

TEST_F(CurrentBrush, TheKindFlagsFollowTheBrush) {
    struct Case {
        SInt16 stroke;
        SInt32 dab;
        SInt16 source;
        SInt16 method;
        bool nozzle, grain, pattern;
    };
    // The first two rows share method 4, which sets grain by itself; stroke type 3 takes
    // precedence and leaves only the nozzle flag. The third and fourth rows differ only in their
    // source: 3 sets pattern, 2 does not.
    const Case cases[] = {
        {3, 0, 0, 4, true, false, false},    // image hose that also uses grain
        {0, 0, 0, 4, false, true, false},    // grainy method
        {0, 13, 3, 2, false, false, true},   // rendered pattern
        {0, 13, 2, 2, false, false, false},  // rendered gradient repeat
        {0, 0, 0, 2, false, false, false},
    };
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Ink")));
    for (const Case& c : cases) {
        bdef.stroke_type = c.stroke;
        bdef.dab_type = c.dab;
        bdef.brush_source = c.source;
        bdef.pen_type = c.method;
        const BrushDataSourceValues v = current_brush_datasource_values();
        EXPECT_EQ(v.nozzle, c.nozzle);
        EXPECT_EQ(v.grain, c.grain);
        EXPECT_EQ(v.pattern, c.pattern);
    }
    // The prefix given here is put before the variant's name in the published value; it is emptied
    // again below.
    install_brush_datasource_publisher(nullptr, L"Brush: ");
    EXPECT_EQ(current_brush_datasource_values().variant_name, L"Brush: Ink");
    install_brush_datasource_publisher(nullptr, L"");
}

TEST_F(CurrentBrush, TheLastCategoryIsRememberedAcrossRuns) {
    // 255 bytes is the longest name a Pascal string holds, so the full length must survive the
    // save.
    const std::string key(255, 'k');
    CurrentBrushSelection::setCategory(PStr(key));
    save_MRUB();
    Str255 read;
    ASSERT_TRUE(read_MRUB(read));
    EXPECT_EQ(P2S(read), key);
    // A short name after the long one must replace it whole, with no length or letters left over.
    CurrentBrushSelection::setCategory(PStr("Oils"));
    save_MRUB();
    ASSERT_TRUE(read_MRUB(read));
    EXPECT_EQ(P2S(read), "Oils");
    // Drops the state in memory as a new start would, so the selection made next can only come
    // from the saved setting.
    ResetState();
    ASSERT_TRUE(CBrushCategorySelector::valid());
    Str255 selected;
    CBrushCategorySelector::getInstance()->GetSelectedKey(selected);
    EXPECT_EQ(P2S(selected), "Oils");
}

// Reading the remembered category leaves the resource files as it found them: the current one
// current, and the settings file open when another reader had it open.
TEST_F(CurrentBrush, ReadingTheRememberedCategoryLeavesTheOpenFilesAsTheyWere) {
    CurrentBrushSelection::setCategory(PStr("Oils"));
    save_MRUB();
    const std::string path = user / "Settings";
    FSSpec spec{};
    std::strcpy(spec.parentPath, user.path().c_str());
    CopyCStringToPascal("Other", spec.name);
    // A second resource file, unrelated to the settings, is opened and current while the category
    // is read.
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    const ResFileRefNum other = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_NE(other, kResFileNotOpened);
    for (const bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore ? "the settings open" : "the settings closed");
        ResFileRefNum settings = kResFileNotOpened;
        if (openBefore) {
            FSRef ref;
            ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                      noErr);
            settings = FSOpenResFile(&ref, fsRdPerm);
            ASSERT_NE(settings, kResFileNotOpened);
            // Opening the settings made them the current file, so the other one is made current
            // again before the read.
            UseResFile(other);
        }
        Str255 read;
        ASSERT_TRUE(read_MRUB(read));
        EXPECT_EQ(P2S(read), "Oils");
        EXPECT_EQ(CurResFile(), other);
        // When the settings were open before, their number must still lead to their path: reading
        // must not close a file someone else is using. Otherwise the number was never opened and
        // has no path.
        EXPECT_EQ(GetResFilePath(settings), openBefore ? path : std::string());
        if (openBefore) CloseResFile(settings);
    }
    CloseResFile(other);
}

TEST_F(CurrentBrush, ARememberedCategoryLongerThanItsResourceIsNotRead) {
    const std::string path = user / "Settings";
    ASSERT_EQ(TKVResourceFile::Create(FileAt(path), FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("rsrc"),
                                      false),
              kKVNoErr);
    {
        TKVResourceFile settings(FileAt(path), true, false);
        auto* r = new TKVResource(nullptr, 3, 1, FOUR_CHAR_CODE("MRUB"), TKVString255("MRUB"));
        // The length byte claims 200 letters but only two follow, so trusting it would read far
        // past the end of the three-byte resource.
        const UInt8 bytes[3] = {200, 'a', 'b'};
        std::memcpy(r->GetData(), bytes, 3);
        settings.AddResource(r);
        r->ReleaseResource();
        // Writes the resource to disk; the block then ends and closes the file before read_MRUB
        // opens it.
        settings.UpdateResFile(nullptr);
    }
    Str255 read;
    // Filled beforehand, so the test can see that a refused read leaves the caller's string alone.
    CopyCStringToPascal("kept", read);
    EXPECT_FALSE(read_MRUB(read));
    EXPECT_EQ(P2S(read), "kept");
    // Without a remembered category the library's first one stands in.
    ASSERT_TRUE(CBrushCategorySelector::valid());
    EXPECT_FALSE(Category().empty());
}

TEST_F(CurrentBrush, TheSettersOnlyStore) {
    // No display-name function is installed yet, so the key itself is shown despite the list and
    // item numbers.
    CurrentBrushSelection::setVariant(PStr("key"), 7, 9);
    EXPECT_EQ(P2S(CurrentBrushSelection::getVariantDisplayName()), "key");
    install_brush_display_names([](short list, short, ConstStr255Param, StringPtr out) {
        if (list != 7) return false;
        CopyCStringToPascal("Shown", out);
        return true;
    });
    // List 7 is the one the function above answers for, so the shown name now comes from it and
    // not from the key.
    CurrentBrushSelection::setCategory(PStr("cat"), 7, 1);
    EXPECT_EQ(P2S(CurrentBrushSelection::getCategoryDisplayName()), "Shown");
    install_brush_display_names(nullptr);
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("Nib")));
    // The cast picks the overload that takes an index, since a bare 0 could also be a null string
    // pointer. That overload empties the key but leaves the display name as it was.
    CurrentBrushSelection::setVariant(short(0));
    EXPECT_EQ(Variant(), "");
    EXPECT_EQ(P2S(CurrentBrushSelection::getVariantDisplayName()), "Nib");
}

// Filling the selectors again installs the brush of the category and then the variant each
// lands on; the controls follow, and the dab is built, once, for the brush they end on.
TEST_F(CurrentBrush, FillingTheSelectorsAgainFollowsTheBrushTheyEndOnOnce) {
    static std::vector<float> followed, built;
    struct Case {
        const char* category;
        const char* variant;
        float radius;
    };
    // The first case is not its category's first variant, so installing Ink on the way would show
    // up as an extra 3 in the lists below.
    const Case cases[] = {{"Pens", "Nib", 5}, {"Pens", "Ink", 3}, {"Oils", "Flat", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ResetState();
        BrushInstallHooks hooks{};
        hooks.brush_changed = [](bool) { followed.push_back(std::round(bdef.radius)); };
        // Each request for a dab counts as needed, so a second build during the refill could not
        // hide behind an up-to-date dab.
        hooks.pdef_modified = [] { return true; };
        hooks.build_brush = [](const std::vector<UInt8>&, bool) -> short {
            built.push_back(std::round(bdef.radius));
            return 0;
        };
        install_brush_install_hooks(&hooks);
        ASSERT_TRUE(goto_brush_by_key(PStr(c.category), PStr(c.variant)));
        // Going to the brush has already called both hooks; only what the refill itself causes is
        // counted.
        followed.clear();
        built.clear();
        update_brush_selector();
        EXPECT_EQ(Category(), c.category);
        EXPECT_EQ(Variant(), c.variant);
        EXPECT_EQ(Radius(), c.radius);
        EXPECT_EQ(P2S(installed_variant), c.variant);
        EXPECT_EQ(followed, std::vector<float>{c.radius});
        EXPECT_EQ(built, std::vector<float>{c.radius});
        // Outside a refill every install follows at once.
        followed.clear();
        set_brush_variant(0);
        EXPECT_EQ(followed.size(), 1u);
    }
}

// Going to a brush by its key installs the category's remembered variant on the way: the brush
// asked for then has its own dab built whenever its method builds other pens, so that a variant
// of the remembered one's dab and another method (a wet diffuse after its digital twin) does not
// paint with that variant's pens.
TEST_F(CurrentBrush, GoingToABrushByKeyBuildsItsOwnDabAfterTheRememberedVariants) {
    PutIcon("Wet", 0);
    // The two variants have the same radius and differ only in their method, so nothing but the
    // method can show that a new dab is needed.
    for (const auto& [name, method] :
         {std::pair{"Plain", SInt16(2)}, std::pair{"Water", SInt16(35)}}) {
        BrushDefinition d;
        d.radius = 4;
        d.pen_type = method;
        std::ofstream out(CategoryFolder("Wet", 0) + "/" + name + ".xml");
        d.save_to_XML(out, false);
    }
    static BrushDefinition built;
    // Starts from a default definition, so that a repeated run of the test does not inherit the
    // last brush built.
    built = BrushDefinition();
    BrushDefinition* const kept = glbLumivar.built_bdef;
    // pdef_modified compares the current brush with the definition the last dab was built from, so
    // that definition is pointed at the copy the builder below keeps up to date.
    glbLumivar.built_bdef = &built;
    BrushInstallHooks hooks{};
    hooks.pdef_modified = pdef_modified;  // the controls' own test
    hooks.build_brush = [](const std::vector<UInt8>&, bool) {
        built = bdef;
        return short(0);
    };
    install_brush_install_hooks(&hooks);
    // The third step returns to Plain while Water is remembered, so the change of method is tried
    // in both directions.
    for (const char* variant : {"Plain", "Water", "Plain"}) {
        ASSERT_TRUE(goto_brush_by_key(PStr("Wet"), PStr(variant))) << variant;
        EXPECT_EQ(Variant(), variant);
        // A mismatch would mean the dab still belongs to the variant installed on the way.
        EXPECT_EQ(built.pen_type, bdef.pen_type) << variant << ": the dab built is the brush's own";
    }
    // Put back so that the program does not go on comparing with this test's definition.
    glbLumivar.built_bdef = kept;
}

}  // namespace
