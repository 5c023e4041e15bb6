/*
 * Checks how the names of a library, a category and a variant become paths, and what keeps those
 * paths inside the brushes folder. The first tests call the name functions alone; the BrushPaths
 * ones use the fixture's installation and user folders, where domain 0 stands for the installation
 * and domain 3 for the user. Several path functions send other domains to the user's folder too,
 * so the expected folder is spelled out for each of them.
 */
#include <filesystem>

#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

// Takes and returns plain strings, so the cases below can be written without Pascal buffers.
std::string Directory(const std::string& file) {
    Str255 out;
    convert_library_file_name_to_directory_name(PStr(file), out);
    return P2S(out);
}

// The suffix is added only when there is a dot: a.b.c loses .c and becomes a.b Brushes, while Oils
// stays as it is. The cut comes after the suffix is added: 60 letters and the 8 bytes of the
// suffix make 68, and 63 of them leave only its first three.
TEST(LibraryFolderName, TakesTheTextBeforeTheLastDotAndCutsAt63Bytes) {
    EXPECT_EQ(Directory("Oils.lib"), "Oils Brushes");
    EXPECT_EQ(Directory("a.b.c"), "a.b Brushes");
    EXPECT_EQ(Directory("Oils"), "Oils");
    EXPECT_EQ(Directory(".x"), " Brushes");
    EXPECT_EQ(Directory(std::string(70, 'n')), std::string(63, 'n'));
    EXPECT_EQ(Directory(std::string(60, 'n') + ".lib"), std::string(60, 'n') + " Br");
    Str255 same;
    CopyCStringToPascal("Same.lib", same);
    // Input and output are the same buffer here, so the function may not overwrite the name before
    // it has finished reading it.
    convert_library_file_name_to_directory_name(same, same);
    EXPECT_EQ(P2S(same), "Same Brushes");
}

TEST(BrushNames, OnlyOneFolderOrFileNameIsSafe) {
    // The explicit length keeps the zero byte inside the string; built from the literal alone, the
    // name would end before it.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "a/b", "/", std::string("a\0b", 3)})
        EXPECT_FALSE(brush_name_is_safe(PStr(bad))) << bad;
    for (const std::string& good :
         std::vector<std::string>{"Oils", "...", ".hidden", "a..b", "C_x"})
        EXPECT_TRUE(brush_name_is_safe(PStr(good))) << good;
    // Both the slash and the zero byte turn into a dash, and the length stays at 5.
    PStr name(std::string("a/b\0c", 5));
    replace_brush_name_separators(name);
    EXPECT_EQ(P2S(name), "a-b-c");
    // The longest names a length byte can give are read to their end, and no further.
    for (const size_t n : {254u, 255u}) {
        // The separator is the very last byte, so a loop that stops one short would miss it. At
        // 255 the name fills the whole Str255, with no room for a terminator behind it.
        PStr longest(std::string(n - 1, 'x') + "/");
        EXPECT_FALSE(brush_name_is_safe(longest)) << n;
        replace_brush_name_separators(longest);
        EXPECT_EQ(P2S(longest), std::string(n - 1, 'x') + "-") << n;
        EXPECT_TRUE(brush_name_is_safe(longest)) << n;
    }
}

class BrushPaths : public BrushLibraryTest {
protected:
    // The variant path functions share one signature, so each is passed in as a pointer and its
    // result handed back as a string. The library is Lib throughout.
    std::string Path(void (*make)(ConstStr255Param, ConstStr255Param, ConstStr255Param,
                                  TKVStringUTF8&, short),
                     const std::string& category, const std::string& variant, short domain) {
        TKVStringUTF8 path;
        make(PStr("Lib"), PStr(category), PStr(variant), path, domain);
        return path;
    }
};

TEST_F(BrushPaths, VariantFilesLieInTheirDomainAndWorkingFilesInTheUsers) {
    const std::string app = install.path() + "/brushes/Lib/Pens/";
    const std::string mine = user.path() + "/brushes/Lib/Pens/";
    EXPECT_EQ(Path(compute_library_base_variant_path, "Pens", "Ink", 0), app + "Ink.xml");
    EXPECT_EQ(Path(compute_library_base_variant_path, "Pens", "Ink", 3), mine + "Ink.xml");
    // Domain 1 gives the user's folder, just as 3 does.
    EXPECT_EQ(Path(compute_library_base_variant_path, "Pens", "Ink", 1), mine + "Ink.xml");
    EXPECT_EQ(Path(compute_library_pen_picture_path, "Pens", "Ink", 0), app + "Ink.jpg");
    EXPECT_EQ(Path(compute_library_variant_nib_path, "Pens", "Ink", 0), app + "Ink.nib");
    EXPECT_EQ(Path(compute_library_variant_stroke_path, "Pens", "Ink", 0), app + "Ink.stk");
    TKVStringUTF8 path;
    // Working copies take no domain: they lie in the user's folder, with c_ before the variant's
    // name.
    compute_library_cached_variant_path(PStr("Lib"), PStr("Pens"), PStr("Ink"), path);
    EXPECT_EQ(std::string(path), mine + "c_Ink.xml");
    // Domain 0 still gives the user's folder for the icon and for the category path below, while
    // compute_library_path gives the installation's for the same 0.
    compute_library_category_icon_path(PStr("Lib"), PStr("Pens"), path, 0);
    EXPECT_EQ(std::string(path), user.path() + "/brushes/Lib/Pens.jpg");
    // Only the category is passed, so the Lib in the result comes from the library that is
    // current.
    compute_category_path(PStr("Pens"), path, 0);
    EXPECT_EQ(std::string(path), mine);
    compute_category_data_path(PStr("Pens"), path);
    EXPECT_EQ(std::string(path), mine + "CategoryData.xml");
    compute_library_path(PStr("Lib"), path, 0);
    EXPECT_EQ(std::string(path), install.path() + "/brushes/Lib/");
}

TEST_F(BrushPaths, NoNameLeadsOutOfTheBrushesFolder) {
    const std::string brushes = user.path() + "/brushes/";
    for (const std::string& bad :
         std::vector<std::string>{"..", ".", "", "../../etc", std::string("x\0/..", 5)}) {
        TKVStringUTF8 path;
        // The same bad name is used for library, category and variant at once, so each place in
        // the path is tried.
        compute_library_base_variant_path(PStr(bad), PStr(bad), PStr(bad), path, 3);
        const std::string p = path;
        ASSERT_EQ(p.compare(0, brushes.size(), brushes), 0) << p;
        const std::string rest = p.substr(brushes.size());
        // Library, category and file name are parted by exactly two slashes; a slash let through
        // from a name would raise the count.
        EXPECT_EQ(std::count(rest.begin(), rest.end(), '/'), 2) << p;
        EXPECT_EQ(rest.find("/../"), std::string::npos) << p;
        // A step up at the very start has no slash before it, so the search for /../ above would
        // not find it.
        EXPECT_NE(rest.substr(0, 3), "../") << p;
        EXPECT_EQ(std::filesystem::path(p).lexically_normal().string().compare(0, brushes.size(),
                                                                               brushes),
                  0)
            << p;
    }
}

TEST_F(BrushPaths, VariantFilesAreXmlFilesOtherThanCachedAndCategoryData) {
    const std::string folder = CategoryFolder("Pens", 3);
    TKVStringUTF8 path(folder + "/");
    // None of these three counts as a variant: the category's own data, a working copy, and a
    // folder whose name merely ends in .xml.
    std::ofstream(folder + "/CategoryData.xml") << "x";
    std::ofstream(folder + "/c_x.xml") << "x";
    std::filesystem::create_directory(folder + "/dir.xml");
    EXPECT_FALSE(HasVariant(path));
    // The working-copy prefix is matched with its case, so C_x is an ordinary variant; the
    // extension is matched the same way, and .XML is refused.
    std::ofstream(folder + "/C_x.xml") << "x";
    EXPECT_TRUE(HasVariant(path));
    EXPECT_TRUE(is_variant_file_name("x.xml"));
    EXPECT_FALSE(is_variant_file_name("x.XML"));
    EXPECT_FALSE(HasVariant(TKVStringUTF8(user / "missing/")));
}

TEST_F(BrushPaths, AVariantIsTheUsersOnceItHasAUserBaseFile) {
    PutVariant("Pens", "Ink", 0, 4);
    // A working copy alone does not make the variant the user's: the domain stays 0 until the base
    // file without the prefix is there too.
    PutVariant("Pens", "Ink", 3, 4, "c_");
    EXPECT_EQ(GetBrushDomain(PStr("Lib"), PStr("Pens"), PStr("Ink"), true), 0);
    PutVariant("Pens", "Ink", 3, 4);
    EXPECT_EQ(GetBrushDomain(PStr("Lib"), PStr("Pens"), PStr("Ink"), false), 3);
}

TEST_F(BrushPaths, UserCategoryFoldersFollowTheInstalledOnes) {
    CategoryFolder("Pens", 0);
    CategoryFolder("Oils", 0);
    // A file among the installed category folders, which must not be carried over to the user's
    // side.
    std::ofstream(install / "brushes/Lib/Pens.jpg") << "x";
    TKVStringUTF8 app, mine, first;
    compute_library_path(PStr("Lib"), app, 0);
    compute_library_path(PStr("Lib"), mine, 3);
    EXPECT_FALSE(HasCategories(mine, first));
    // The user's library folder is made first; CreateUserCategoryFolders is then asked only for
    // the category folders inside it.
    std::filesystem::create_directories(std::string(mine));
    EXPECT_TRUE(CreateUserCategoryFolders(app, mine));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Pens"));
    EXPECT_TRUE(std::filesystem::is_directory(user / "brushes/Lib/Oils"));
    EXPECT_FALSE(Exists(user / "brushes/Lib/Pens.jpg"));
    EXPECT_TRUE(HasCategories(mine, first));
    EXPECT_EQ(std::string(first).back(), '/');
}

}  // namespace
