/*
 * Checks file objects in two ways: path splitting, joining and code packing on strings alone, and
 * opening, copying, renaming, removing and iterating on real files. The disk tests share a fixture
 * that gives each test its own temporary folder, so names such as "sub" can be reused without
 * meeting each other. Most results are read back through the standard library or system calls
 * rather than through the object under test. Failures are compared by exact error code, which
 * makes those codes part of the behaviour callers may depend on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/KVFileType.h"
#include "core/files/FileTestSupport.h"
#include "core/files/KVFile.h"
#include "core/files/MacKVFile.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Read answers with this when the file ends before the request is filled. The bytes that were left
// are still delivered and counted.
constexpr KVErr kEOF = KVErr(0x80010027u);

TEST(KVFilePaths, NamesExtensionsAndRelativePaths) {
    struct Case {
        const char* path;
        bool dir;
        const char* name;
        const char* folder;
        const char* base;
    };
    // For a directory the folder is the whole path and the name is its last component; for a file
    // the folder keeps its closing slash. The base name stops at the last dot, so archive.tar.gz
    // gives archive.tar. Colons and backslashes both become slashes, which is why "C:\" turns into
    // "C//".
    const Case cases[] = {
        {"/a/b/c/", true, "c", "/a/b/c/", "c"},
        {"/a/b.c/d", false, "d", "/a/b.c/", "d"},
        {"/x/archive.tar.gz", false, "archive.tar.gz", "/x/", "archive.tar"},
        {"C:\\dir:file.txt", false, "file.txt", "C//dir/", "file"},
        {"bare", false, "bare", "", "bare"},
    };
    for (const Case& c : cases) {
        TKVCountedPtr<TKVFile> f = FileAt(c.path, c.dir);
        TKVStringUTF8 name, folder, base;
        f->GetFileName(name);
        f->GetPathName(folder);
        f->GetBaseName(base);
        EXPECT_EQ(Text(name), c.name) << c.path;
        EXPECT_EQ(Text(folder), c.folder) << c.path;
        EXPECT_EQ(Text(base), c.base) << c.path;
    }
    // The dot belongs to the folder b.c, not to the file, so there is no extension to find.
    // SetExtension must then append ".txt" after d instead of cutting the path at that dot.
    TKVCountedPtr<TKVFile> f = FileAt("/a/b.c/d");
    TKVStringUTF8 ext;
    f->GetExtension(ext);
    EXPECT_EQ(Text(ext), "");
    f->SetExtension(TKVStringUTF8("txt"));
    TKVStringUTF8 full;
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), "/a/b.c/d.txt");
    f = FileAt("/a/e.tif");
    f->SetExtension(TKVStringUTF8("txt"));
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), "/a/e.txt");

    // The prefix is matched without regard to case, and the result keeps a leading slash. A file
    // outside the given folder comes back with its full path unchanged.
    f = FileAt("/users/x/Docs/a.txt");
    TKVStringUTF8 rel;
    f->GetRelativeFileName(rel, TKVStringUTF8("/Users/X/"));
    EXPECT_EQ(Text(rel), "/Docs/a.txt");
    f->GetRelativeFileName(rel, TKVStringUTF8("/other/"));
    EXPECT_EQ(Text(rel), "/users/x/Docs/a.txt");
    // The inverse step: the folder ends in a slash and the relative name begins with one, and the
    // joined path must hold just one of them.
    TKVStringUTF8 back("/Docs/b.txt");
    f->SetWithRelativeFileName(back, TKVStringUTF8("/users/x/"), false);
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), "/users/x/Docs/b.txt");

    // A bare name replaces only the last component; the Mac object keeps the extension.
    f->SetWithFullPathName(TKVStringUTF8("c.txt"), false);
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), "/users/x/Docs/c.txt");
    f->SetBaseName(TKVStringUTF8("renamed"));
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), "/users/x/Docs/renamed.txt");
    // A folder called .svn is refused by its name, and a path not marked as a directory is refused
    // whatever its name. The second case passes although the test creates no such folder.
    EXPECT_FALSE(FileAt("/a/.svn/", true)->IsValidDirectory());
    EXPECT_TRUE(FileAt("/a/svn/", true)->IsValidDirectory());
    EXPECT_FALSE(FileAt("/a/file")->IsValidDirectory());
}

TEST(KVFilePaths, ExtensionCodesAndByteSwaps) {
    // The code packs the dot and up to three upper-cased letters, first character in the highest
    // byte: ".JPG" is 2E 4A 50 47. A shorter extension is padded with a zero byte at the end, a
    // longer one does not fit and gives 0, and a dot in a folder name does not count.
    EXPECT_EQ(ExtractFileExtension(TKVStringUTF8("/p/a.jpg")), 0x2E4A5047u);
    EXPECT_EQ(ExtractFileExtension(TKVStringUTF8("/p/a.ps")), 0x2E505300u);
    EXPECT_EQ(ExtractFileExtension(TKVStringUTF8("/p/a.jpeg")), 0u);
    EXPECT_EQ(ExtractFileExtension(TKVStringUTF8("/p.d/a")), 0u);
    unsigned long v = 0x11223344;
    EXPECT_EQ(TKVByteSwap::SwapUInt32(v), 0x44332211ul);
    // SwapDouble works in place on all the bytes, so a second swap has to restore the value
    // exactly. The 32-bit and 16-bit swaps are checked through their return values.
    double d = 1.5, e = d;
    TKVByteSwap::SwapDouble(e);
    EXPECT_NE(e, d);
    TKVByteSwap::SwapDouble(e);
    EXPECT_EQ(e, d);
    short s = 0x0102;
    EXPECT_EQ(TKVByteSwap::SwapInt16(s), 0x0201);
}

class KVFileDisk : public ::testing::Test {
protected:
    TestTempFolder tmp;
};

TEST_F(KVFileDisk, ColonPathsLeadBackToTheirFilesOnEveryVolume) {
    ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0700), 0);
    for (const char* name : {"photo.png", "a:b.png"}) std::fclose(std::fopen((tmp / name).c_str(), "w"));
    // The first component of the temporary path: for /tmp/abc the search from index 1 finds the
    // slash at 4 and leaves /tmp. Its parent is the root itself, the case where joining parent and
    // name could double the slash.
    const std::string top = tmp.path().substr(0, tmp.path().find('/', 1));  // on the root volume
    struct Case {
        std::string posix;
        const char* colon_end;  // how the colon path ends
    } cases[] = {
        {tmp / "photo.png", ":photo.png"},
        {tmp / "new.png", ":new.png"},  // not there yet
        {tmp / "a:b.png", ":a/b.png"},   // a colon in a name stands as a slash
        {tmp / "sub", ":sub"},
        {tmp / "sub/later.png", ":sub:later.png"},
        {top, nullptr},
    };
    for (const Case& c : cases) {
        TKVString1023 hfs;
        ASSERT_EQ(TKVFile::ConvertPOSIXtoHFS(TKVStringUTF8(c.posix.c_str()), hfs), kKVNoErr) << c.posix;
        const std::string colon(hfs);
        // An item directly below the root has the volume name "/" before its colon, so /tmp has to
        // end in "/:tmp".
        const std::string end = c.colon_end ? c.colon_end : "/:" + top.substr(1);
        // The sizes are unsigned. Were the colon path shorter than the expected end, the
        // subtraction below would wrap and substr would throw instead of reporting a failure.
        ASSERT_GE(colon.size(), end.size()) << colon;
        EXPECT_EQ(colon.substr(colon.size() - end.size()), end) << colon;
        TKVStringUTF8 back;
        ASSERT_EQ(TKVFile::ConvertHFStoPOSIX(hfs, back), kKVNoErr) << colon;
        EXPECT_EQ(std::string(back), c.posix) << colon;
        // The full path itself still names the same item, there or not yet.
        FSSpec spec{};
        FSSpecFromFullPathname(TKVStringUTF8(c.posix.c_str()), spec);
        // The name is a Pascal string: byte 0 holds the length and the characters follow from byte
        // 1. A slash is put between parent and name except when the parent is the root, so "/" and
        // "tmp" give "/tmp" and not "//tmp".
        EXPECT_EQ(std::string(spec.parentPath) + (std::strcmp(spec.parentPath, "/") ? "/" : "") +
                      std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]),
                  c.posix);
    }
}

TEST_F(KVFileDisk, AFileThatDoesNotExistYetTakesItsTypeWhenCreated) {
    TKVCountedPtr<TKVFile> f = FileAt(tmp / "new.dat");
    EXPECT_FALSE(f->Exists());
    unsigned long type = 0;
    EXPECT_EQ(f->GetPlatformFileType(type), kKVNoErr);
    EXPECT_EQ(type, FOUR_CHAR_CODE("????"));
    EXPECT_EQ(f->SetPlatformFileType(FOUR_CHAR_CODE("RSRC")), kKVNoErr);
    ASSERT_EQ(f->CreateOnDisk(), kKVNoErr);
    EXPECT_TRUE(f->Exists());
    ASSERT_EQ(f->GetPlatformFileType(type), kKVNoErr);
    // Without user attributes the extension decides, and .dat names nothing.
    EXPECT_TRUE(type == FOUR_CHAR_CODE("RSRC") || type == 0);

    // The directory flag alone adds the closing slash, since the path is given without one and
    // nothing is on disk yet. CreateOnDisk then has to make a folder rather than a file.
    TKVCountedPtr<TKVFile> dir = FileAt(tmp / "sub", true);
    TKVStringUTF8 full;
    dir->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), tmp / "sub/");
    ASSERT_EQ(dir->CreateOnDisk(), kKVNoErr);
    struct stat st;
    ASSERT_EQ(stat((tmp / "sub").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(KVFileDisk, SeekingPastTheEndGrowsTheFileAndReadsStopAtTheEnd) {
    WriteWholeFile(tmp / "ten", "0123456789");
    TKVCountedPtr<TKVFile> f = FileAt(tmp / "ten");
    ASSERT_EQ(f->Open(), kKVNoErr);
    // Opening a file that is already open succeeds.
    EXPECT_EQ(f->Open(), kKVNoErr);
    char buf[10];
    unsigned long done = 0;
    // Four back from the end of ten bytes is position 6, so a request for ten gets "6789", a count
    // of 4 and the end code.
    ASSERT_EQ(f->Seek(-4, IKVFile::kSeekFromEnd), kKVNoErr);
    EXPECT_EQ(f->Read(buf, 10, &done), kEOF);
    EXPECT_EQ(done, 4ul);
    // This seek succeeds and the size becomes 110 at once, without a write. Code that only wants
    // to probe a position must therefore check the size first.
    EXPECT_EQ(f->Seek(110, IKVFile::kSeekFromStart), kKVNoErr);
    unsigned long size = 0, pos = 0;
    f->GetSize(size);
    f->GetPosition(pos);
    EXPECT_EQ(size, 110ul);
    EXPECT_EQ(pos, 110ul);
    // With this origin value the call reports success but does not move: the position stays at 110
    // instead of becoming 5 or 115.
    EXPECT_EQ(f->Seek(5, IKVFile::EFileSeekType(3)), kKVNoErr);
    f->GetPosition(pos);
    EXPECT_EQ(pos, 110ul);
    EXPECT_EQ(f->Close(), kKVNoErr);
    // Reading after Close fails with its own code, distinct from the end-of-file one, and does not
    // reopen the file.
    EXPECT_EQ(f->Read(buf, 1, &done), KVErr(0x80010024u));
}

TEST_F(KVFileDisk, CopyingReplacesTheTargetsBytesExactly) {
    WriteWholeFile(tmp / "short", "abc");
    WriteWholeFile(tmp / "long", "0123456789");
    TKVCountedPtr<TKVFile> src = FileAt(tmp / "short");
    TKVCountedPtr<TKVFile> dst = FileAt(tmp / "long");
    APIFileInfo before;
    dst->CurrentFileInfo(before);
    ASSERT_EQ(src->CopyTo(*dst, false), kKVNoErr);
    // The old tail of a longer target is gone.
    EXPECT_EQ(ReadWholeFile(tmp / "long"), "abc");
    APIFileInfo after;
    dst->CurrentFileInfo(after);
    // The size in the target's file info is the same before and after the copy, although the file
    // went from ten bytes to three. The length on disk is checked through the contents above
    // instead.
    EXPECT_EQ(after.fDataSize, before.fDataSize);
    IKVFile::EFilePermission p;
    src->GetPermissions(p);
    EXPECT_EQ(p, IKVFile::kFilePermReadWrite);

    // A target that does not exist is created by the copy, and MoveTo likewise needs no file in
    // place. After the move the source object still stands for its old path, so it reports that
    // nothing is there.
    TKVCountedPtr<TKVFile> fresh = FileAt(tmp / "fresh");
    ASSERT_EQ(src->CopyTo(*fresh, false), kKVNoErr);
    EXPECT_EQ(ReadWholeFile(tmp / "fresh"), "abc");
    TKVCountedPtr<TKVFile> moved = FileAt(tmp / "moved");
    ASSERT_EQ(fresh->MoveTo(*moved), kKVNoErr);
    EXPECT_FALSE(fresh->Exists());
    EXPECT_EQ(ReadWholeFile(tmp / "moved"), "abc");
}

TEST_F(KVFileDisk, RecursiveCopyCopiesTheTreeAndReportsTheFirstFailure) {
    mkdir((tmp / "src").c_str(), 0700);
    mkdir((tmp / "src/inner").c_str(), 0700);
    WriteWholeFile(tmp / "src/a", "A");
    WriteWholeFile(tmp / "src/inner/b", "B");
    TKVCountedPtr<TKVFile> src = FileAt(tmp / "src", true);
    TKVCountedPtr<TKVFile> dst = FileAt(tmp / "dst", true);
    // The target folder does not exist beforehand; the copy makes it and the inner folder before
    // filling them.
    ASSERT_EQ(src->CopyRecursive(*dst), kKVNoErr);
    EXPECT_EQ(ReadWholeFile(tmp / "dst/a"), "A");
    EXPECT_EQ(ReadWholeFile(tmp / "dst/inner/b"), "B");

    // A file where the source has a folder cannot take the folder's contents: the failure
    // below the top folder is the answer.
    mkdir((tmp / "bad").c_str(), 0700);
    WriteWholeFile(tmp / "bad/inner", "in the way");
    TKVCountedPtr<TKVFile> bad = FileAt(tmp / "bad", true);
    EXPECT_EQ(src->CopyRecursive(*bad), KVErr(0x8001002Bu));
    // A missing source folder and a target object that is not marked as a directory are both
    // turned down with the same code, different from the one for a failure deeper in the tree.
    EXPECT_EQ(FileAt(tmp / "missing", true)->CopyRecursive(*dst), KVErr(0x80010032u));
    EXPECT_EQ(src->CopyRecursive(*FileAt(tmp / "plain")), KVErr(0x80010032u));
}

TEST_F(KVFileDisk, RenamingKeepsTheItemInItsFolder) {
    WriteWholeFile(tmp / "a.txt", "x");
    TKVCountedPtr<TKVFile> f = FileAt(tmp / "a.txt");
    // A new name must be a single component. Colons and backslashes are refused along with slashes
    // because paths treat them as separators too, so "c:d" would otherwise name something in
    // another folder.
    for (const char* bad : {"../escape", "sub/b.txt", "c:d", "e\\f"})
        EXPECT_NE(f->Rename(TKVStringUTF8(bad)), kKVNoErr) << bad;
    EXPECT_TRUE(f->Exists());
    ASSERT_EQ(f->Rename(TKVStringUTF8("b.txt")), kKVNoErr);
    // The object follows its file: after a successful rename its own path is the new one, and
    // further calls act on b.txt.
    TKVStringUTF8 full;
    f->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), tmp / "b.txt");
    EXPECT_EQ(ReadWholeFile(tmp / "b.txt"), "x");

    mkdir((tmp / "dir").c_str(), 0700);
    TKVCountedPtr<TKVFile> d = FileAt(tmp / "dir", true);
    // The new name is given without a slash, yet the object's path must keep the closing slash
    // that marks it as a directory.
    ASSERT_EQ(d->Rename(TKVStringUTF8("folder")), kKVNoErr);
    d->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), tmp / "folder/");
    EXPECT_TRUE(d->Exists());
}

TEST_F(KVFileDisk, RemovingAndTrashing) {
    mkdir((tmp / "tree").c_str(), 0700);
    mkdir((tmp / "tree/deep").c_str(), 0700);
    WriteWholeFile(tmp / "tree/deep/f", "x");
    TKVCountedPtr<TKVFile> tree = FileAt(tmp / "tree", true);
    // Without the recursive flag a folder with contents is refused and left whole, which is what
    // gives the next call a tree to remove.
    EXPECT_EQ(tree->Remove(false), KVErr(0x8001002Fu));
    EXPECT_EQ(tree->Remove(true), kKVNoErr);
    EXPECT_FALSE(tree->Exists());

    // The trash lies under this variable's folder, so pointing it into the temporary folder keeps
    // the test out of the user's real trash. The environment is shared by the whole process, so
    // the variable is cleared at the end; the checks in between are EXPECTs, which do not return
    // early and skip that.
    setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
    WriteWholeFile(tmp / "junk", "j");
    TKVCountedPtr<TKVFile> junk = FileAt(tmp / "junk");
    EXPECT_EQ(junk->Trash(), kKVNoErr);
    EXPECT_FALSE(junk->Exists());
    EXPECT_EQ(ReadWholeFile(tmp / "data/Trash/files/junk"), "j");
    unsetenv("XDG_DATA_HOME");
}

// Gathers the full paths an iterator hands out. One entry object is reused and overwritten at each
// step, so the path is copied out before moving on. A set is returned because the order of entries
// in a folder is up to the file system.
std::set<std::string> Walk(const std::string& folder, TKVFileType* filter, bool aliases) {
    std::set<std::string> seen;
    TKVFileIterator* it = TKVFileIterator::Create(std::string(folder), filter, aliases);
    TKVCountedPtr<TKVFile> entry;
    TKVFile::Create(&entry);
    for (it->First(entry); it->More(); it->Next(entry)) {
        TKVStringUTF8 full;
        entry->GetFileFullPathName(full);
        seen.insert(Text(full));
    }
    // The iterator holds its folder until it is deleted. Left alive, it would make the next walk
    // of the same folder come back empty.
    delete it;
    return seen;
}

TEST_F(KVFileDisk, IterationHandsOutEachEntryWithItsOwnPath) {
    WriteWholeFile(tmp / "a.tif", "");
    WriteWholeFile(tmp / "b.txt", "");
    mkdir((tmp / "sub").c_str(), 0700);
    const std::string folder = tmp.path() + "/";
    EXPECT_EQ(Walk(folder, nullptr, false),
              (std::set<std::string>{tmp / "a.tif", tmp / "b.txt", tmp / "sub/"}));

    // The filter applies to files and not to folders: b.txt drops out while sub/ stays, so a
    // caller can still descend into it. The code is upper case and matches a.tif all the same.
    TKVFileType tif;
    tif.AddPlatformType(0x2E544946);  // .TIF
    EXPECT_EQ(Walk(folder, &tif, false), (std::set<std::string>{tmp / "a.tif", tmp / "sub/"}));

    // While one iterator walks a folder, another on it yields nothing.
    TKVFileIterator* first = TKVFileIterator::Create(folder, nullptr, false);
    // Creating the first iterator is enough to hold the folder, even though First was not called
    // on it. Deleting it lets the next walk see all three entries again.
    EXPECT_TRUE(Walk(folder, nullptr, false).empty());
    delete first;
    EXPECT_EQ(Walk(folder, nullptr, false).size(), 3u);
}

TEST_F(KVFileDisk, IterationSkipsEntriesItCannotName) {
    // An alias of its own folder would lead a walk in circles: with aliases resolved it is
    // passed over; otherwise it is an entry of its own.
    mkdir((tmp / "loop").c_str(), 0700);
    WriteWholeFile(tmp / "loop/file", "");
    // The link points at the parent of loop, so following it would go from loop/up to loop and
    // back to loop/up without end.
    ASSERT_EQ(symlink(tmp.path().c_str(), (tmp / "loop/up").c_str()), 0);
    const std::string loop = tmp / "loop/";
    EXPECT_EQ(Walk(loop, nullptr, true), (std::set<std::string>{tmp / "loop/file"}));
    EXPECT_EQ(Walk(loop, nullptr, false).size(), 2u);

    // A name whose full path is longer than a path may be is left out, and the entries
    // after it keep their own paths.
    std::string deep = tmp.path();
    // Each level adds 61 bytes, so the loop stops with a path of 900 to 960 bytes. The 200-letter
    // name then takes the full path to at least 1101 bytes, while "/ok" adds just three. Both
    // names are short enough as single components for the usual limit of 255.
    while (deep.size() < 900) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    WriteWholeFile(deep + "/" + std::string(200, 'n'), "");
    WriteWholeFile(deep + "/ok", "");
    EXPECT_EQ(Walk(deep + "/", nullptr, false), (std::set<std::string>{deep + "/ok"}));
}

}  // namespace
