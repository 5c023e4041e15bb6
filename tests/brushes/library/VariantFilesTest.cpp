/*
 * Checks how brush variant files are found, listed, read and written in two places: the installed
 * folder (domain 0) and the user's folder (domain 3), where a "c_" prefix marks a working copy.
 * The tests lay out files with PutVariant or a plain stream, call the library functions, then look
 * at the result and at the folder on disk. Some of the state is process-wide, such as bdef, the
 * current category and the installed hooks, so a test sets what it depends on before it calls
 * save_variant. Several write tests also look for ".tmp-" names, which neither a finished nor a
 * failed save may leave behind.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "tests/brushes/library/BrushLibraryFixture.h"

namespace {

class VariantFiles : public BrushLibraryTest {
protected:
    // Gives the radius as a whole number, or -1 when the variant cannot be opened. The tests store
    // different positive radii in the competing files, so the number tells which file was read.
    float Radius(const std::string& variant) {
        BrushDefinition d;
        // Set beforehand so that a read which succeeds without filling in the radius also shows as
        // -1.
        d.radius = -1;
        // The last argument false lets a working copy win; true reads the stored variant in its
        // place.
        if (!open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr(variant), d, false))
            return -1;
        return std::round(d.radius);
    }
    // The folder must exist, since directory_iterator throws on a missing one.
    std::vector<std::string> Leftovers(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }
    // save_variant is given a library and a variant name but no category; it takes the category
    // set here.
    void MakeCurrent(const std::string& category) {
        CurrentBrushSelection::setCategory(PStr(category));
    }
};

TEST_F(VariantFiles, TheWorkingCopyThenTheUsersThenTheInstalledFileIsRead) {
    PutVariant("Pens", "Ink", 0, 3);
    PutVariant("Pens", "Ink", 3, 5);
    PutVariant("Pens", "Ink", 3, 7, "c_");
    EXPECT_FLOAT_EQ(Radius("Ink"), 7);
    // Each removal uncovers the next file down: 7 from the working copy, 5 from the user's file, 3
    // from the installed one. The later read must go back to the disk, as a remembered result
    // would still say 7.
    std::filesystem::remove(user / "brushes/Lib/Pens/c_Ink.xml");
    EXPECT_FLOAT_EQ(Radius("Ink"), 5);
    std::filesystem::remove(user / "brushes/Lib/Pens/Ink.xml");
    EXPECT_FLOAT_EQ(Radius("Ink"), 3);
    EXPECT_FLOAT_EQ(Radius("Missing"), -1);
}

// The size control follows the current brush only: a working copy read into it sets the size
// the bar shows, the stored variant read beside it (as a recording does to compare) leaves it.
TEST_F(VariantFiles, OnlyTheCurrentBrushsReadingSetsTheSizeTheBarShows) {
    PutVariant("Pens", "Ink", 0, 12);
    PutVariant("Pens", "Ink", 3, 20, "c_");
    // Reading into bdef overwrites the shared current brush, so a copy is put back at the end.
    const BrushDefinition kept = bdef;
    ASSERT_TRUE(open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr("Ink"), bdef, false));
    const SInt32 shown = pdw_max_radius_log;
    // The size is held as a natural logarithm scaled by 65536. For radius 20 that is about 2.9957
    // * 65536, or 196328; one unit more or less moves the radius by about 0.0003, well inside the
    // tolerance.
    EXPECT_NEAR(std::exp(double(shown) / 65536.0), 20.0, 0.01);
    BrushDefinition stored;
    // With true the working copy's 20 is passed over and the installed 12 is read. The target is a
    // separate definition, so the size shown must not move.
    ASSERT_TRUE(open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr("Ink"), stored, true));
    EXPECT_FLOAT_EQ(std::round(stored.radius), 12);
    EXPECT_EQ(pdw_max_radius_log, shown);
    bdef = kept;
}

// An empty working copy or user's file (what a crash leaves of one not yet on the disk) hides
// nothing: the file below it is read.
TEST_F(VariantFiles, AnEmptyWorkingCopyOrUsersFileGivesWayToTheOneBelow) {
    PutVariant("Pens", "Ink", 0, 3);
    PutVariant("Pens", "Ink", 3, 5);
    // The unnamed stream creates the file and closes it within this statement, leaving zero bytes.
    std::ofstream{user / "brushes/Lib/Pens/c_Ink.xml"};
    EXPECT_FLOAT_EQ(Radius("Ink"), 5);
    // Opening for output cuts the existing user's file to nothing, so both upper files are now
    // empty and the installed 3 is read.
    std::ofstream{user / "brushes/Lib/Pens/Ink.xml"};
    EXPECT_FLOAT_EQ(Radius("Ink"), 3);
}

TEST_F(VariantFiles, ABadFileLeavesTheDefinitionAsItWas) {
    // The root element opens properly and the text then breaks off inside a tag, so the failure
    // comes after parsing has begun.
    std::ofstream(CategoryFolder("Pens", 0) + "/Bad.xml") << "<lumivar-brush-definition><oops";
    BrushDefinition d;
    d.radius = 42;
    EXPECT_FALSE(open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr("Bad"), d, false));
    EXPECT_FLOAT_EQ(d.radius, 42);
    // A category of ".." would lead out of the library's folder, so it is refused like an
    // unreadable file.
    EXPECT_FALSE(open_library_variant_file(PStr("Lib"), PStr(".."), PStr("Pens"), d, false));
}

TEST_F(VariantFiles, AVariantInBothDomainsIsListedOnceAsTheUsers) {
    PutVariant("Pens", "b", 0, 1);
    PutVariant("Pens", "a", 0, 1);
    PutVariant("Pens", "a", 3, 1);
    PutVariant("Pens", "a", 3, 1, "c_");
    // This file shares the folder with the variants but is not one; the count of 2 below fails if
    // it, or the "c_" copy, is listed.
    std::ofstream(CategoryFolder("Pens", 3) + "/CategoryData.xml") << "x";
    BrushInstallHooks hooks{};
    // Marks a path under the user's folder with table 3 and others with 0, so the table of a
    // listed entry tells which domain it came from. The lambda captures nothing and reaches the
    // running fixture through current().
    hooks.substitution_index = [](const std::string& path, SInt16& table, SInt16& index) {
        table = path.find(current()->user.path()) == 0 ? 3 : 0;
        index = 1;
    };
    install_brush_install_hooks(&hooks);
    VariantList set;
    get_variants(PStr("Lib"), PStr("Pens"), set);
    // Four variant files give two entries, sorted by name although "b" was written first.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.begin()->name, "a");
    EXPECT_EQ(set.begin()->substitution_table, 3);
    EXPECT_EQ(std::next(set.begin())->name, "b");
    EXPECT_TRUE(test_variant_exists(PStr("Lib"), PStr("Pens"), PStr("b")));
    EXPECT_FALSE(test_variant_exists(PStr("Lib"), PStr("Pens"), PStr("c")));
}

// The old file survives a write that cannot finish (here: the file size limit).
TEST_F(VariantFiles, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
    const std::string folder = CategoryFolder("Pens", 3);
    PutVariant("Pens", "Ink", 3, 9);
    const std::string before = Slurp(folder + "/Ink.xml");
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write return an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowering the soft limit alone leaves the hard one in place, so the old value can be restored
    // without privileges.
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    BrushDefinition d;
    const bool saved = save_variant_file(d, TKVStringUTF8(folder + "/Ink.xml"));
    // Restored before the checks, because the limit covers every file the process writes,
    // including a test log.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Slurp(folder + "/Ink.xml"), before);
    EXPECT_TRUE(Leftovers(folder).empty());
    // A missing folder fails the save too, this time with no size limit in force.
    EXPECT_FALSE(save_variant_file(d, TKVStringUTF8(user / "nowhere/Ink.xml")));
}

TEST_F(VariantFiles, SavingReplacesTheUsersFileOnlyWhenConfirmed) {
    MakeCurrent("Pens");
    PutVariant("Pens", "Ink", 3, 9);
    PutVariant("Pens", "Ink", 3, 9, "c_");
    // save_variant takes no definition: bdef is what gets written.
    bdef.radius = 12;
    // Answer 2 declines. Alert 28 is shown once, and the 9 on disk and the working copy both stay.
    caution_answer = 2;
    save_variant(PStr("Lib"), PStr("Ink"), false, false, false);
    EXPECT_EQ(alerts, std::vector<short>{28});
    EXPECT_FLOAT_EQ(Radius("Ink"), 9);
    EXPECT_TRUE(Exists(user / "brushes/Lib/Pens/c_Ink.xml"));
    caution_answer = 1;
    save_variant(PStr("Lib"), PStr("Ink"), false, false, true);
    // Radius reads a working copy first, so the 12 below shows up because the save has also
    // removed the old copy.
    EXPECT_FALSE(Exists(user / "brushes/Lib/Pens/c_Ink.xml"));
    EXPECT_FLOAT_EQ(Radius("Ink"), 12);
    EXPECT_EQ(bdef.substitution_table, -1);
    Str255 remembered;
    // The saved variant's name is also kept as its category's remembered key.
    ASSERT_TRUE(open_category_data_file(PStr("Pens"), remembered));
    EXPECT_EQ(P2S(remembered), "Ink");
    EXPECT_TRUE(Leftovers(user / "brushes/Lib/Pens").empty());
}

TEST_F(VariantFiles, SavingAnInstalledOnlyVariantAsksNothingAndKeepsTheColoursOfTheMoment) {
    MakeCurrent("Pens");
    PutVariant("Pens", "Ink", 0, 9);
    // Starts from the services in force and replaces one entry, so the others go on working.
    BrushContentServices s = brush_content_services();
    s.current_colors = [](UInt32& fore, UInt32& back) {
        fore = 0x123456;
        back = 0xABCDEF;
    };
    install_brush_content_services(&s);
    // A value unlike the service's colour, so the check fails if the brush's own colour is stored.
    bdef.foreground_color = 1;
    // The third argument true stores the colours of the moment and, as checked below, sets bit 2
    // of the control flags.
    save_variant(PStr("Lib"), PStr("Ink"), true, false, false);
    EXPECT_TRUE(alerts.empty());
    BrushDefinition d;
    ASSERT_TRUE(open_library_variant_file(PStr("Lib"), PStr("Pens"), PStr("Ink"), d, true));
    EXPECT_EQ(d.foreground_color, 0x123456u);
    EXPECT_EQ(d.background_color, 0xABCDEFu);
    EXPECT_TRUE(d.pen_control_flags & 2);
    // Followed as a path, this name would land one level up, in Lib itself.
    save_variant(PStr("Lib"), PStr("../Ink"), false, false, false);
    EXPECT_FALSE(Exists(user / "brushes/Lib/Ink.xml"));
}

TEST_F(VariantFiles, APenPictureIsSavedOnlyWithACapturedDab) {
    MakeCurrent("Pens");
    bdef.dab_type = 3;
    save_variant(PStr("Lib"), PStr("Dab"), false, false, false);
    EXPECT_FALSE(Exists(user / "brushes/Lib/Pens/Dab.jpg"));
    // Two rows of three columns need exactly the six bytes given here.
    penpic_nrows = 2;
    penpic_ncols = 3;
    penpic_body = {1, 2, 3, 4, 5, 6};
    save_variant(PStr("Lib"), PStr("Dab2"), false, false, false);
    short rows = 0, columns = 0;
    std::vector<UInt8> grey;
    // The last two arguments are the largest rows and columns accepted; 2 by 3 just fits.
    ASSERT_EQ(open_JPEG_pen_picture_to_memory(rows, columns, grey,
                                              TKVStringUTF8(user / "brushes/Lib/Pens/Dab2.jpg"),
                                              2, 3),
              0);
    std::vector<UInt8> refused;
    // One column too few refuses the picture. A separate buffer keeps the grey values read above
    // for the final comparison.
    EXPECT_EQ(open_JPEG_pen_picture_to_memory(rows, columns, refused,
                                              TKVStringUTF8(user / "brushes/Lib/Pens/Dab2.jpg"),
                                              2, 2),
              kPictureTooLarge);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 3);
    // The values must come back exactly, although JPEG is in general lossy.
    EXPECT_EQ(grey, penpic_body);
}

TEST_F(VariantFiles, CategoryDataKeepsTheKeyInLettersAndRefusesKeysLeavingTheFolder) {
    Str255 text;
    // Each byte becomes two letters, one per half, counted from 'a'. 'a' is 0x61, so 6 gives 'g'
    // and 1 gives 'b'; '-' is 0x2D, giving "cn".
    encode_variant_key(PStr("ab"), text);
    EXPECT_EQ(P2S(text), "gbgc");
    encode_variant_key(PStr("A-B"), text);
    EXPECT_EQ(P2S(text), "ebcnec");
    TKVStringUTF8 path;
    compute_category_data_path(PStr("Pens"), path);
    // Encoding doubles the length: 127 characters become 254, the longest result that fits a
    // Str255.
    ASSERT_TRUE(save_category_data_file(PStr(std::string(127, 'k')), path));
    Str255 key;
    ASSERT_TRUE(open_category_data_file(PStr("Pens"), key));
    EXPECT_EQ(P2S(key), std::string(127, 'k'));
    // Saving accepts these keys; it is the reading that refuses them.
    for (const std::string& bad : std::vector<std::string>{"..", "a/b", ""}) {
        ASSERT_TRUE(save_category_data_file(PStr(bad), path));
        // Refilled each round, so a refused read that touched the key would show.
        CopyCStringToPascal("kept", key);
        EXPECT_FALSE(open_category_data_file(PStr("Pens"), key)) << bad;
        EXPECT_EQ(P2S(key), "kept");
    }
    // Left empty by a crash before it reached the disk, it gives no key.
    std::ofstream{std::string(path), std::ios::trunc};
    EXPECT_FALSE(open_category_data_file(PStr("Pens"), key));
    EXPECT_EQ(P2S(key), "kept");
    EXPECT_FALSE(open_category_data_file(PStr("Other"), key));
}

// Installing a brush saves its category's data and its working copy; what holds the same bytes
// is left as it was (the same file, not one renamed over it), what changed is replaced.
TEST_F(VariantFiles, ASaveOfTheSameContentsLeavesTheFileAndAChangedOneReplacesIt) {
    const std::string folder = CategoryFolder("Pens", 3);
    TKVStringUTF8 data;
    compute_category_data_path(PStr("Pens"), data);
    const std::string working = folder + "/c_Ink.xml";
    struct Case {
        const char* what;
        std::string path;
        std::function<bool(int)> save;  // the contents of one of two versions
    };
    // Version 0 and version 1 of the category data have keys of equal length, so a comparison of
    // file sizes alone would miss the change.
    const Case cases[] = {
        {"category data", std::string(data),
         [&](int v) { return save_category_data_file(PStr(v ? "Ink" : "Pen"), data); }},
        {"working copy", working,
         [&](int v) {
             BrushDefinition d;
             d.radius = float(4 + v);
             return save_variant_file(d, TKVStringUTF8(working));
         }},
    };
    // Gives 0 for a missing file. A new file renamed over the old one has another inode, because
    // both exist at the moment of the rename; an unchanged inode therefore means no replacement.
    auto inode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const Case& use : cases) {
        SCOPED_TRACE(use.what);
        ASSERT_TRUE(use.save(0));
        const std::string first = Slurp(use.path);
        const ino_t made = inode(use.path);
        ASSERT_NE(made, ino_t(0));
        ASSERT_TRUE(use.save(0));
        EXPECT_EQ(inode(use.path), made) << "the same contents were written again";
        EXPECT_EQ(Slurp(use.path), first);
        ASSERT_TRUE(use.save(1));
        EXPECT_NE(Slurp(use.path), first);
        // A file cut short or grown past the contents is not taken for them.
        for (const std::string& other : {first.substr(0, first.size() - 1), first + "x"}) {
            std::ofstream(use.path, std::ios::binary | std::ios::trunc) << other;
            ASSERT_TRUE(use.save(0));
            EXPECT_EQ(Slurp(use.path), first);
        }
        EXPECT_TRUE(Leftovers(folder).empty());
    }
}

}  // namespace
