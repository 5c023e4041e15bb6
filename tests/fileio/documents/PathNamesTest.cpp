/*
 * Runs path splitting, the conversions between file references, specifications and path strings,
 * the read-only test and a few file chores against real files in a temporary folder. The fixture
 * turns a POSIX path into the FSSpec or FSRef the functions take. A reference needs a file that is
 * already there, so the tests create files before calling ref_of, while spec_of also serves for
 * names not on disk yet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "fileio/documents/PathNames.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class PathNames : public ::testing::Test {
protected:
    // The path must be at most 255 bytes, because p[0] holds the length in one byte and the
    // characters follow it without a closing zero. The result code is dropped on purpose of use:
    // tests pass files that do not exist.
    FSSpec spec_of(const std::string& path) {
        Str255 p;
        p[0] = UInt8(path.size());
        std::memcpy(p + 1, path.data(), path.size());
        FSSpec spec{};
        FSMakeFSSpec(0, 0, p, &spec);
        return spec;
    }
    FSRef ref_of(const std::string& path) {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
        return ref;
    }
    // The temporary stream closes at the end of the statement, so the byte is written before the
    // next line runs.
    void touch(const std::string& path) { std::ofstream(path) << "x"; }
    TestTempFolder tmp;
};

TEST_F(PathNames, SplittingKeepsTheSeparatorWithTheFolderAndANameAloneIsBoth) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // A non-empty folder part does not prove that the path had a folder: "c.tif" has no separator
    // and comes back whole from both functions.
    for (const Case c : {Case{"/a/b/c.tif", "/a/b/", "c.tif"}, Case{"c.tif", "c.tif", "c.tif"},
                         Case{"/a/b/", "/a/b/", ""}, Case{"/", "/", ""}}) {
        EXPECT_EQ(std::string(GetPathFromPathName(TKVStringUTF8(c.path))), c.folder) << c.path;
        EXPECT_EQ(std::string(GetFileNameFromPathName(TKVStringUTF8(c.path))), c.name) << c.path;
    }
}

TEST_F(PathNames, ReferencesAndSpecificationsBecomeFullPaths) {
    const std::string folder = tmp / "Folder";
    mkdir(folder.c_str(), 0755);
    touch(folder + "/file.rif");
    TKVStringUTF8 path;
    ASSERT_TRUE(GetPathFromFSRef(path, ref_of(folder)));
    EXPECT_EQ(std::string(path), folder + "/");
    ASSERT_TRUE(GetPathFromFSRef(path, ref_of(folder + "/file.rif")));
    EXPECT_EQ(std::string(path), folder + "/file.rif");
    // Brushes is never created, so its closing slash cannot come from looking at the disk; the
    // last argument asks for a folder path.
    ASSERT_TRUE(GetPathFromFSRef(path, ref_of(folder), TKVStringUTF8("Brushes"), true));
    EXPECT_EQ(std::string(path), folder + "/Brushes/");

    // A file not made yet in an existing folder; a folder that does not exist.
    ASSERT_TRUE(GetPathFromFSSpec(path, spec_of(folder + "/new.rif")));
    EXPECT_EQ(std::string(path), folder + "/new.rif");
    TKVStringUTF8 untouched("kept");
    EXPECT_FALSE(GetPathFromFSSpec(untouched, spec_of(folder + "/none/new.rif")));
    EXPECT_EQ(std::string(untouched), "kept");

    const std::string full = folder + "/file.rif";
    char buffer[1024];
    // The size counts the closing zero: full.size() + 1 just fits, and one byte less is refused
    // rather than cut short.
    EXPECT_TRUE(GetPathFromFSSpec(buffer, full.size() + 1, spec_of(full)));
    EXPECT_STREQ(buffer, full.c_str());
    EXPECT_FALSE(GetPathFromFSSpec(buffer, full.size(), spec_of(full)));

    TKVStringUTF8 in_folder, name;
    Str255 p;
    p[0] = UInt8(full.size());
    std::memcpy(p + 1, full.data(), full.size());
    ASSERT_TRUE(GetPathAndFileNameFromParams(in_folder, name, 0, 0, p));
    EXPECT_EQ(std::string(in_folder), folder + "/");
    EXPECT_EQ(std::string(name), "file.rif");

    FSRef child;
    EXPECT_EQ(FSMakeFSRefChild(ref_of(folder), TKVStringUTF8("file.rif"), child), noErr);
    EXPECT_STREQ(child.path, full.c_str());
    EXPECT_NE(FSMakeFSRefChild(ref_of(folder), TKVStringUTF8("../file.rif"), child), noErr);
}

TEST_F(PathNames, ReadOnlyMeansTheOwnerMayNotWrite) {
    const std::string file = tmp / "locked";
    touch(file);
    chmod(file.c_str(), 0666);
    EXPECT_FALSE(FSIsFileReadOnly(ref_of(file)));
    // 0466 is r--rw-rw-, so a check for any write bit at all would wrongly call this file
    // writable.
    chmod(file.c_str(), 0466);  // group and others may write, the owner may not
    EXPECT_TRUE(FSIsFileReadOnly(ref_of(file)));
    // A zeroed reference leads to no file, and what cannot be looked up counts as read-only. The
    // overload taking a Pascal name answers the same below.
    FSRef missing{};
    EXPECT_TRUE(FSIsFileReadOnly(missing));
    Str255 p;
    const std::string gone = tmp / "gone";
    p[0] = UInt8(gone.size());
    std::memcpy(p + 1, gone.data(), gone.size());
    EXPECT_TRUE(FSIsFileReadOnly(0, 0, p));
}

TEST_F(PathNames, FileChoresDoWhatTheySayAndNothingForAMissingFile) {
    const std::string file = tmp / "doc.rif";
    touch(file);
    SetFiletypeAndCreator(spec_of(file), 'RIFF', 'DED1');
    FSCatalogInfo info{};
    const FSRef ref = ref_of(file);
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(info.finderInfo.fileType, OSType('RIFF'));
    EXPECT_EQ(info.finderInfo.fileCreator, OSType('DED1'));
    // No result is checked here; the call only has to return when the file is missing.
    SetFiletypeAndCreator(spec_of(tmp / "none"), 'RIFF', 'DED1');

    DeleteFile(TKVStringUTF8(file));
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
    DeleteFile(TKVStringUTF8(file));

    FSRef first, second;
    ASSERT_TRUE(GetInstallFolderFSRef(&first, false));
    ASSERT_TRUE(GetInstallFolderFSRef(&second, true));
    EXPECT_STREQ(first.path, second.path);
    EXPECT_FALSE(GetInstallFolderFSRef(nullptr, false));
}

}  // namespace
