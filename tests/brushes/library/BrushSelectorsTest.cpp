/*
 * Covers the lists that offer brush categories and variants, and the cache that several selectors
 * draw from. Tests put icons, variants, nibs and strokes on disk, fill a selector and compare its
 * keys, pictures and selection. Because a filled list is answered from SelectorDataCache, files
 * added later stay unseen until the cache is finalized, and tests that change what a list would
 * contain have to do that themselves.
 */
#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

// The keys in the order the list shows them, so a comparison checks order and duplicates as well
// as content.
std::vector<std::string> Keys(const CBrushListControl& list) {
    std::vector<std::string> keys;
    for (short i = 0; i < list.GetCount(); ++i) keys.push_back(P2S(list.GetCell(i)->key));
    return keys;
}

class BrushSelectors : public BrushLibraryTest {};

TEST_F(BrushSelectors, CategoriesComeFromTheirIconsUserFirst) {
    PutIcon("Pens", 0);
    PutIcon("Pens", 3);
    PutIcon("Big", 0, 32);
    std::ofstream(install / "brushes/Lib/Upper.JPG") << "P 30 30\n";
    CBrushCategorySelector selector(nullptr);
    // Pens is listed twice, once for each folder that has its icon. Neither the 32-pixel icon nor
    // the one with the upper-case extension is listed, and the whole fill raises a single alert.
    EXPECT_EQ(Keys(selector), (std::vector<std::string>{"Pens", "Pens"}));
    EXPECT_EQ(alerts, std::vector<short>{630});
    EXPECT_EQ(selector.GetSelectedIndex(), 0);
    EXPECT_EQ(selector.GetCell(0)->icon.size(), 900u);
    // Built once: the cached list answers until the cache is emptied.
    PutIcon("Later", 0);
    // A new selector object still shows 2, because the list lives in the cache and not in the
    // selector. After the cache is emptied, Later joins the two Pens entries.
    EXPECT_EQ(CBrushCategorySelector(nullptr).GetCount(), 2);
    SelectorDataCache::finalize();
    EXPECT_EQ(CBrushCategorySelector(nullptr).GetCount(), 3);
}

// The category names are those the installed library's lookup gives; a key it does not know
// is shown as itself.
TEST_F(BrushSelectors, CategoriesShowTheNamesOfTheInstalledLibrarysLookup) {
    // Static so that the callbacks, which capture nothing, can append to it; cleared because a
    // static outlives one run of the test.
    static std::vector<std::string> loaded;
    loaded.clear();
    static const CategoryNameServices names{
        [](const std::string& folder) { loaded.push_back(folder); },
        [](ConstStr255Param key, StringPtr name) {
            // Returning false leaves the name unwritten, and the list then falls back on the key,
            // as it does for Oils.
            if (P2S(key) != "Pens") return false;
            CopyCStringToPascal("Pens and Markers", name);
            return true;
        }};
    install_category_name_services(&names);
    SelectorDataCache::finalize();
    PutIcon("Pens", 3);
    PutIcon("Oils", 0);
    CBrushCategorySelector selector(nullptr);
    // Taken out before the assertions, so that one failing cannot leave these services behind. The
    // names still read correctly below, so they were fetched when the list was filled.
    install_category_name_services(nullptr);
    ASSERT_EQ(Keys(selector), (std::vector<std::string>{"Pens", "Oils"}));
    ASSERT_EQ(loaded.size(), 1u);
    // Searching backwards from position 0 is a test for a prefix: the names were loaded from the
    // installed library although the Pens icon is the user's.
    EXPECT_EQ(loaded[0].rfind(install / "brushes/Lib", 0), 0u) << loaded[0];
    Str255 shown;
    ASSERT_TRUE(selector.GetDisplayName(0, shown));
    EXPECT_EQ(P2S(shown), "Pens and Markers");
    ASSERT_TRUE(selector.GetDisplayName(1, shown));
    EXPECT_EQ(P2S(shown), "Oils");
    // Empties the cache again, so that a list filled with these names does not answer a later
    // selector.
    SelectorDataCache::finalize();
}

TEST_F(BrushSelectors, VariantsAreListedOnceWithTheirPicturesAndFiltered) {
    PutVariant("Pens", "b", 0, 1);
    // The variant a exists in both folders but is listed once, as the user's. Only the
    // installation has a nib for it.
    PutVariant("Pens", "a", 3, 1);
    PutVariant("Pens", "a", 0, 1);
    WritePlain(CategoryFolder("Pens", 0) + "/b.nib", 30, 30, std::vector<UInt32>(900, 7));
    WritePlain(CategoryFolder("Pens", 0) + "/b.stk", 24, 151, std::vector<UInt32>(24 * 151, 9));
    WritePlain(CategoryFolder("Pens", 0) + "/a.nib", 30, 30, std::vector<UInt32>(900, 7));
    install_brush_workspace_filter(
        [](BrushCells& cells, const std::string& cls, const std::string& key) {
            // Empties the list only when the current category's key contains hidden, so the same
            // selector can be filtered with and without effect.
            if (cls == "brushcategory" && key.find("hidden") != std::string::npos) cells.clear();
        });
    CVariantSelector selector(true);
    selector.ResetData(PStr("Lib"), PStr("Pens"));
    EXPECT_EQ(Keys(selector), (std::vector<std::string>{"a", "b"}));
    // a is the user's: the installed nib is not borrowed for it.
    EXPECT_TRUE(selector.GetCell(0)->icon.empty());
    EXPECT_EQ(selector.GetCell(1)->icon.size(), 900u);
    // The selected entry's preview is a copy of its own.
    selector.SelectByIndex(1);
    EXPECT_EQ(selector.GetSelectedPreviewPictureCopy(), std::vector<UInt32>(900, 7));
    selector.SelectByIndex(0);
    EXPECT_TRUE(selector.GetSelectedPreviewPictureCopy().empty());
    ASSERT_NE(selector.GetStroke(1), nullptr);
    EXPECT_EQ(selector.GetStroke(1)->size(), size_t(24 * 151));
    EXPECT_EQ(selector.GetStroke(0), nullptr);
    // An index past the end gives null, the same as a variant without a stroke file.
    EXPECT_EQ(selector.GetStroke(5), nullptr);
    selector.ApplyFilter();
    EXPECT_EQ(selector.GetCount(), 2);
    // Only the current category changes, not the list; ApplyFilter reads that category when it is
    // called and now empties the list.
    CurrentBrushSelection::setCategory(PStr("hidden"));
    selector.ApplyFilter();
    EXPECT_EQ(selector.GetCount(), 0);
    install_brush_workspace_filter(nullptr);
    CVariantSelector empty(true);
    empty.ResetData(PStr("Lib"), PStr("None"));
    EXPECT_EQ(empty.GetSelectedIndex(), -1);
    // Two lists were filled but one is cached: the empty one for None was not kept.
    EXPECT_EQ(SelectorDataCache::getInstance().size(), 1u);
}

// A variant's sample stroke is read when it is first asked for, from the library and category
// the list was filled from, and kept: filling the list reads none.
TEST_F(BrushSelectors, AVariantsStrokeIsReadWhenFirstAskedForThenKept) {
    PutVariant("Pens", "b", 0, 1);
    const std::string stroke = CategoryFolder("Pens", 0) + "/b.stk";
    WritePlain(stroke, 24, 151, std::vector<UInt32>(24 * 151, 9));
    CVariantSelector selector(true);
    selector.ResetData(PStr("Lib"), PStr("Pens"));
    ASSERT_EQ(Keys(selector), std::vector<std::string>{"b"});
    // Rewritten after the list is filled, so 9s would mean an early read and 5s a read on demand.
    WritePlain(stroke, 24, 151, std::vector<UInt32>(24 * 151, 5));
    // The current category moves away before the stroke is asked for; it must still come from
    // Pens, where the list was filled.
    CurrentBrushSelection::setCategory(PStr("Other"));
    ASSERT_NE(selector.GetStroke(0), nullptr);
    EXPECT_EQ(*selector.GetStroke(0), std::vector<UInt32>(24 * 151, 5))
        << "the stroke was read when the list was filled";
    // The file changes once more, but the stroke already read is returned again, still full of 5s.
    WritePlain(stroke, 24, 151, std::vector<UInt32>(24 * 151, 3));
    EXPECT_EQ(*selector.GetStroke(0), std::vector<UInt32>(24 * 151, 5));
    SelectorDataCache::finalize();
}

TEST_F(BrushSelectors, TheCacheKeepsSixListsDroppingTheSmallestKey) {
    SelectorDataCache& cache = SelectorDataCache::getInstance();
    BrushCells cells;
    cells.push_back(std::make_unique<CBrushCellInfo>());
    for (const char* key : {"", "b", "c", "d", "e", "f"}) cache.addToCache(key, cells);
    EXPECT_EQ(cache.size(), 6u);
    cache.addToCache("g", cells);
    EXPECT_EQ(cache.size(), 6u);
    BrushCells out;
    EXPECT_FALSE(cache.checkCache("", out));
    EXPECT_TRUE(cache.checkCache("g", out));
    EXPECT_EQ(out.size(), 1u);
    // The cache hands out copies: the cell has another address than the one put in, so changing a
    // fetched list leaves the cached one alone.
    EXPECT_NE(out[0].get(), cells[0].get());
    // Adding a key that is already there takes no further place, so nothing is dropped for it.
    cache.addToCache("g", cells);
    EXPECT_EQ(cache.size(), 6u);
}

TEST_F(BrushSelectors, WorkspacePathsSplitAtTheSeparator) {
    std::string library, category;
    const std::string path = CVariantWorkspacePath::Make("Lib", "Pens");
    EXPECT_TRUE(CVariantWorkspacePath::Split(path, library, category));
    EXPECT_EQ(library, "Lib");
    EXPECT_EQ(category, "Pens");
    // Without a separator the whole text is taken as the category and the library is emptied, even
    // though Lib was still in it from the call before.
    EXPECT_FALSE(CVariantWorkspacePath::Split("Pens", library, category));
    EXPECT_EQ(library, "");
    EXPECT_EQ(category, "Pens");
    PutVariant("Pens", "x", 0, 1);
    // A path naming only a category is looked up in the current library.
    EXPECT_EQ(CVariantSelector::getWorkspaceInstance("Pens")->GetCount(), 1);
}

TEST_F(BrushSelectors, SavingAVariantRefreshesTheListsOfItsCategory) {
    PutIcon("Pens", 0);
    PutVariant("Pens", "a", 0, 1);
    ASSERT_TRUE(goto_brush_by_key(PStr("Pens"), PStr("a")));
    // The new variant shows up in the shared list without a reset, and the selection stays on a.
    save_variant(PStr("Lib"), PStr("b"), false, false, false);
    EXPECT_EQ(Keys(*CVariantSelector::getInstance()), (std::vector<std::string>{"a", "b"}));
    Str255 key;
    CVariantSelector::getInstance()->GetSelectedKey(key);
    EXPECT_EQ(P2S(key), "a");
}

}  // namespace
