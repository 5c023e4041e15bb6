/*
 * Checks the File Manager calls against real files and folders, then looks at the result through
 * POSIX calls or plain streams, so that a call is not judged by its own word alone. The fixture
 * gives its tests a fresh temporary folder, and small helpers turn paths into references and make
 * items through the calls under test. Many cases run in order on shared state: a fork's mark, a
 * renamed file or a refused deletion is what the next step starts from. Two tests also record
 * system calls, to hold down how often the disk is asked. The name conversion test needs no folder
 * and stands outside the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "SetUpFault.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Widens each byte to one UTF-16 unit without decoding anything, which is exact for the ASCII
// names used here.
std::u16string u(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// The item must already exist, since a missing path is refused with fnfErr. The check is not
// fatal: a failure is reported with its path and the calling test goes on.
FSRef refOf(const std::string& path) {
    FSRef r;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &r, nullptr), noErr)
        << path;
    return r;
}

// Makes the file or empties an existing one first. The stream is a temporary that closes at the
// end of the statement, so the bytes can be read back as soon as this returns.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// catches a missing file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// GoogleTest builds a new fixture for each test, so names such as "a.txt" never meet those of
// another test.
class FilesTest : public ::testing::Test {
protected:
    TestTempFolder tmp;
    FSRef folder() { return refOf(tmp.path()); }

    // Makes an empty file or a folder straight inside the temporary folder, through the Toolbox
    // calls themselves, and hands back the reference they fill in. The name must be new there: a
    // name in use gives dupFNErr.
    FSRef create(const char* name, bool dir = false) {
        FSRef parent = folder(), made;
        std::u16string n = u(name);
        // This points into n's own buffer, so n has to stay alive and unchanged until the call
        // below is done.
        const UniChar* chars = reinterpret_cast<const UniChar*>(n.data());
        OSErr err =
            dir ? FSCreateDirectoryUnicode(&parent, UInt32(n.size()), chars, 0, nullptr, &made,
                                           nullptr, nullptr)
                : FSCreateFileUnicode(&parent, UInt32(n.size()), chars, 0, nullptr, &made, nullptr);
        EXPECT_EQ(err, noErr);
        return made;
    }
};

// A doubled slash, a "." part and a trailing slash all drop out, so two spellings of one folder
// end up with the same stored path.
TEST_F(FilesTest, ReferencesNameExistingItemsByNormalisedPath) {
    FSRef r;
    std::string messy = tmp.path() + "//./";
    Boolean isDir = false;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(messy.c_str()), &r, &isDir), noErr);
    EXPECT_EQ(std::string(r.path), tmp.path());
    EXPECT_TRUE(isDir);
    std::string missing = tmp / "missing";
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(missing.c_str()), &r, nullptr), fnfErr);
    // The last name alone is as long as the capacity, so the whole path goes past it however short
    // the temporary folder's path is. Which error comes back is left open.
    std::string tooLong = tmp.path() + "/" + std::string(kFSRefPathCapacity, 'a');
    EXPECT_NE(FSPathMakeRef(reinterpret_cast<const UInt8*>(tooLong.c_str()), &r, nullptr), noErr);
}

TEST_F(FilesTest, ForksReadWriteAndReportTheEnd) {
    FSRef f = create("data.bin");
    FSIORefNum fork;
    ASSERT_EQ(FSOpenFork(&f, 0, nullptr, fsRdWrPerm, &fork), noErr);
    UInt32 done = 0;
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 10, "0123456789", &done), noErr);
    EXPECT_EQ(done, 10u);
    char buf[10];
    // Ten bytes are asked for from position 6 of a ten-byte file: the four that are there arrive,
    // and eofErr comes with them. A caller must look at the count even when the result is an
    // error.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 6, 10, buf, &done), eofErr);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // A position past the end is refused and leaves the mark alone.
    SInt64 pos = -1;
    EXPECT_EQ(FSSetForkPosition(fork, fsFromStart, 110), eofErr);
    EXPECT_EQ(FSGetForkPosition(fork, &pos), noErr);
    EXPECT_EQ(pos, 10);
    // Unlike moving the mark, setting the size may go past the end: the same 110 that was refused
    // above now grows the file.
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 110), noErr);
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 110);
    // Cutting the file below the mark brings the mark back to the new end, from 10 to 3, so it
    // never stands past the last byte.
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 3), noErr);
    EXPECT_EQ(FSGetForkPosition(fork, &pos), noErr);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(FSFlushFork(fork), noErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // The first close gave the number up, so a second one finds no open fork behind it.
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
    EXPECT_EQ(readFile(f.path), "012");

    ASSERT_EQ(FSOpenFork(&f, 0, nullptr, fsRdPerm, &fork), noErr);
    EXPECT_EQ(FSWriteFork(fork, fsFromStart, 0, 1, "x", &done), wrPermErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // A file made here has a data fork, opened by an empty name; asking for the resource fork by
    // its name finds none.
    HFSUniStr255 rsrc;
    FSGetResourceForkName(&rsrc);
    EXPECT_EQ(FSOpenFork(&f, rsrc.length, rsrc.unicode, fsRdPerm, &fork), errFSForkNotFound);
    FSRef dir = folder();
    EXPECT_EQ(FSOpenFork(&dir, 0, nullptr, fsRdPerm, &fork), notAFileErr);
}

// The steps build on one another: f stays "a.txt" through all the refused renames, and only the
// last rename moves it.
TEST_F(FilesTest, CreatingRenamingAndDeletingFollowToolboxRules) {
    FSRef f = create("a.txt");
    FSRef parent = folder(), made;
    std::u16string n = u("a.txt");
    EXPECT_EQ(
        FSCreateFileUnicode(&parent, UInt32(n.size()), reinterpret_cast<const UniChar*>(n.data()),
                            0, nullptr, &made, nullptr),
        dupFNErr);
    // A slash would reach into another folder, and the other three name no item of their own, so
    // none may become a file name.
    for (const char* bad : {"x/y", "", ".", ".."}) {
        std::u16string b = u(bad);
        EXPECT_EQ(FSRenameUnicode(&f, UInt32(b.size()), reinterpret_cast<const UniChar*>(b.data()),
                                  0, nullptr),
                  bdNamErr)
            << bad;
    }
    create("b.txt");
    std::u16string b = u("b.txt");
    // POSIX rename would silently replace "b.txt"; the Toolbox rule is to refuse, which keeps both
    // files.
    EXPECT_EQ(FSRenameUnicode(&f, UInt32(b.size()), reinterpret_cast<const UniChar*>(b.data()), 0,
                              nullptr),
              dupFNErr);
    std::u16string c = u("c \xC3\xA9.txt");  // not UTF-16 on purpose: bytes pass as Latin-1
    FSRef renamed;
    EXPECT_EQ(FSRenameUnicode(&f, UInt32(c.size()), reinterpret_cast<const UniChar*>(c.data()), 0,
                              &renamed),
              noErr);
    // The reference handed back carries the new path, while nothing is left under the old name.
    EXPECT_EQ(access(renamed.path, F_OK), 0);
    EXPECT_NE(access((tmp / "a.txt").c_str(), F_OK), 0);

    FSRef sub = create("sub", true);
    writeFile(std::string(sub.path) + "/inner", "x");
    // A folder with something in it is refused and left whole, which is why the next call still
    // has it to remove; that one takes the contents along.
    EXPECT_EQ(FSDeleteObject(&sub), fBsyErr);
    EXPECT_EQ(FSDeleteContainer(&sub), noErr);
    EXPECT_NE(access(sub.path, F_OK), 0);
}

TEST_F(FilesTest, ExchangeSwapsContentsBetweenTwoPaths) {
    writeFile(tmp / "old", "old bytes");
    writeFile(tmp / "new", "new");
    // References hold paths, so after the exchange a still names "new" and b still names "old";
    // what lies behind them has changed places.
    FSRef a = refOf(tmp / "new"), b = refOf(tmp / "old");
    ASSERT_EQ(FSExchangeObjects(&a, &b), noErr);
    EXPECT_EQ(readFile(tmp / "old"), "new");
    EXPECT_EQ(readFile(tmp / "new"), "old bytes");
    FSRef gone;
    // Filled in by hand because FSPathMakeRef refuses a path that is not there. The 21 bytes are
    // 20 characters and the closing null, without which the path would have no end.
    std::memcpy(gone.path, "/nonexistent-lumivar", 21);
    EXPECT_NE(FSExchangeObjects(&a, &gone), noErr);
    // An exchange that fails must leave the file that does exist with its contents.
    EXPECT_EQ(readFile(tmp / "new"), "old bytes");
}

TEST_F(FilesTest, TypeAndCreatorLiveInAnAttributeElseComeFromTheExtension) {
    FSRef tif = create("picture.TIF");
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&tif, kFSCatInfoGettableInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    // With nothing stored yet, the type comes from the extension whatever its case, here ".TIF",
    // and the creator stays 0, as an extension says nothing about it.
    EXPECT_EQ(info.finderInfo.fileType, FOUR_CHAR_CODE("TIFF"));
    EXPECT_EQ(info.finderInfo.fileCreator, 0u);
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    info.finderInfo.fileType = FOUR_CHAR_CODE("RIFF");
    info.finderInfo.fileCreator = FOUR_CHAR_CODE("KVRE");
    info.finderInfo.finderFlags = kNameLocked;
    ASSERT_EQ(FSSetCatalogInfo(&tif, kFSCatInfoFinderInfo, &info), noErr);
    FSCatalogInfo back{};
    ASSERT_EQ(FSGetCatalogInfo(&tif, kFSCatInfoFinderInfo, &back, nullptr, nullptr, nullptr),
              noErr);
    char probe[16];
    // The probe has to follow the setting call, for the attribute is there only once that call has
    // stored it. Where it cannot be read, the values below have nowhere to come from, so the test
    // stops here.
    if (getxattr(tif.path, "user.lumivar.finderinfo", probe, sizeof probe) < 0) {
        SKIP_OR_FAIL_UNDER_CI("this file system keeps no user attributes");
    }
    EXPECT_EQ(back.finderInfo.fileType, FOUR_CHAR_CODE("RIFF"));
    EXPECT_EQ(back.finderInfo.fileCreator, FOUR_CHAR_CODE("KVRE"));
    EXPECT_EQ(back.finderInfo.finderFlags, kNameLocked);
}

TEST_F(FilesTest, DatesAreSecondsSince1904) {
    FSRef f = create("d");
    FSCatalogInfo info{};
    // The 1904 and 1970 epochs lie 2,082,844,800 seconds apart, so this is 3,082,844,800: it fits
    // an unsigned 32-bit field but would overflow a signed one.
    info.contentModDate.lowSeconds = UInt32(kMacEpochOffset + 1000000000);
    ASSERT_EQ(FSSetCatalogInfo(&f, kFSCatInfoContentMod, &info), noErr);
    struct stat st;
    ASSERT_EQ(stat(f.path, &st), 0);
    // The file system counts from 1970, so the offset must have been taken off on the way in;
    // reading back adds it again.
    EXPECT_EQ(st.st_mtime, 1000000000);
    FSCatalogInfo back{};
    ASSERT_EQ(FSGetCatalogInfo(&f, kFSCatInfoContentMod, &back, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(back.contentModDate.lowSeconds, info.contentModDate.lowSeconds);
}

TEST_F(FilesTest, BulkIterationListsEveryEntryOnceAndMarksAliases) {
    for (const char* n : {"one", "two", "three"}) writeFile(tmp / n, n);
    mkdir((tmp / "dir").c_str(), 0700);
    ASSERT_EQ(symlink((tmp / "one").c_str(), (tmp / "link").c_str()), 0);
    FSRef f = folder();
    FSIterator it;
    ASSERT_EQ(FSOpenIterator(&f, kFSIterateFlat, &it), noErr);
    std::set<std::string> seen;
    OSErr err;
    do {
        // Five entries asked for two at a time need at least three calls, so the iterator has to
        // keep its place between them.
        FSCatalogInfo infos[2];
        FSRef refs[2];
        UInt32 got = 0;
        err = FSGetCatalogInfoBulk(it, 2, &got, nullptr, kFSCatInfoGettableInfo, infos, refs,
                                   nullptr, nullptr);
        // Entries are taken before err is looked at, because the call that reports the end may
        // still bring some; leaving the loop first would lose them.
        for (UInt32 i = 0; i < got; ++i) {
            std::string name = std::string(refs[i].path).substr(tmp.path().size() + 1);
            // The insertion says whether the name was new, so an entry listed twice fails here,
            // and one left out fails at the comparison after the loop.
            EXPECT_TRUE(seen.insert(name).second);
            EXPECT_EQ(name == "dir", (infos[i].nodeFlags & kFSNodeIsDirectoryMask) != 0);
            EXPECT_EQ(name == "link", (infos[i].finderInfo.finderFlags & kIsAlias) != 0);
        }
    } while (err == noErr);
    // Any error ends the loop, so this tells a finished listing from one that broke off.
    EXPECT_EQ(err, errFSNoMoreItems);
    FSCloseIterator(it);
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three", "dir", "link"}));

    FSRef link = refOf(tmp / "link");
    // Both start at the opposite of what is expected, so a call that left them untouched would
    // fail the checks.
    Boolean isFolder = true, aliased = false;
    ASSERT_EQ(FSResolveAliasFileWithMountFlags(&link, true, &isFolder, &aliased, 0), noErr);
    EXPECT_TRUE(aliased);
    EXPECT_FALSE(isFolder);
    // The real path is compared, not the one the link was made with, since the temporary folder
    // may itself lie behind a link. The buffer comes from malloc and is freed by the test.
    char* real = realpath((tmp / "one").c_str(), nullptr);
    EXPECT_STREQ(link.path, real);
    std::free(real);
}

TEST_F(FilesTest, SpecificationsNameItemsThatDoNotExistYet) {
    std::string p = tmp / "new.txt";
    Str255 name;
    // A Pascal string keeps its length in the first byte, so the full path must not pass 255
    // bytes.
    name[0] = UInt8(p.size());
    std::memcpy(name + 1, p.data(), p.size());
    FSSpec spec;
    // The error is fnfErr, yet the specification is filled in and usable: that is how a save names
    // a file it has still to make. A reference, by contrast, cannot be made until the file exists.
    ASSERT_EQ(FSMakeFSSpec(0, 0, name, &spec), fnfErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "new.txt");
    EXPECT_EQ(std::string(spec.parentPath), tmp.path());
    FSRef r;
    EXPECT_EQ(FSpMakeFSRef(&spec, &r), fnfErr);
    writeFile(p, "");
    EXPECT_EQ(FSMakeFSSpec(0, 0, name, &spec), noErr);
    EXPECT_EQ(FSpMakeFSRef(&spec, &r), noErr);
    EXPECT_EQ(std::string(r.path), p);
}

// A file reference states its folder once, for the folder's volume, number and kind together,
// and the catalog's volume comes from the item's own status.
TEST_F(FilesTest, AFileReferenceAsksForItsFolderOnce) {
    writeFile(tmp / "here.txt", "x");
    const std::string file = tmp / "here.txt";
    FSVolumeRefNum volume = 0;
    {
        FSCatalogInfo info{};
        FSRef ref = refOf(file);
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr),
                  noErr);
        volume = info.volume;
        // Volume numbers are negative, which keeps them apart from the 0 expected below for a
        // folder that is not there.
        ASSERT_LT(volume, 0);
        // The recorder starts only now, so the calls made by refOf and the first query are not
        // counted.
        FileCallRecorder calls;
        EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr),
                  noErr);
        EXPECT_EQ(info.volume, volume);
        // Either kind of status call will do, as long as the two together come to one.
        EXPECT_EQ(calls.Count("stat", file) + calls.Count("lstat", file), 1u);
    }
    // Beside the plain cases, one path has a regular file where its folder should be, and one has
    // no folder at all. Both give dirNFErr, but the first still has a volume, since the file in
    // the folder's place does exist.
    const struct {
        std::string path, folder;
        OSErr err;
    } cases[] = {
        {file, tmp.path(), noErr},
        {tmp / "new.txt", tmp.path(), fnfErr},
        {tmp / "here.txt/inside", file, dirNFErr},
        {tmp / "none/inside", tmp / "none", dirNFErr},
    };
    for (const auto& c : cases) {
        FileCallRecorder calls;
        FSSpec spec;
        EXPECT_EQ(FSPathMakeFSSpec(c.path.c_str(), &spec), c.err) << c.path;
        EXPECT_EQ(std::string(spec.parentPath), c.folder);
        EXPECT_EQ(spec.vRefNum, c.folder == tmp / "none" ? 0 : volume) << c.path;
        // Exactly one: the volume, the number and the kind must come out of the same answer, even
        // when that answer is that nothing is there.
        EXPECT_EQ(calls.Count("stat", c.folder), 1u) << c.path;
    }
}

// A folder deep enough that its paths pass a classic name's 255 bytes.
TEST_F(FilesTest, FullPathsPastAClassicNameStillMakeSpecifications) {
    std::string folder = tmp.path();
    // Each turn adds 30 bytes, so the path ends between 300 and 329 bytes long unless it began
    // longer. The folders are made one level at a time because mkdir needs the parent to exist.
    while (folder.size() < 300) {
        folder += "/a-folder-deep-in-the-checkout";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string p = folder + "/new.txt";
    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec(p.c_str(), &spec), fnfErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "new.txt");
    EXPECT_EQ(std::string(spec.parentPath), folder);
    writeFile(p, "");
    EXPECT_EQ(FSPathMakeFSSpec(p.c_str(), &spec), noErr);
    FSRef r;
    EXPECT_EQ(FSpMakeFSRef(&spec, &r), noErr);
    EXPECT_EQ(std::string(r.path), p);
    // A missing file in a folder that exists is fnfErr; a missing folder is dirNFErr, so a caller
    // can tell whether the file could be made there.
    EXPECT_EQ(FSPathMakeFSSpec((folder + "/missing/new.txt").c_str(), &spec), dirNFErr);
}

TEST_F(FilesTest, TrashMovesTheItemAndRecordsWhereItCameFrom) {
    // Sends the trash into the test's own folder, so nothing lands in that of the user running the
    // tests.
    TestEnvironmentSetting data("XDG_DATA_HOME", tmp / "data");
    writeFile(tmp / "doomed name", "bye");
    FSRef f = refOf(tmp / "doomed name");
    FSRef inTrash;
    ASSERT_EQ(FSMoveObjectToTrashSync(&f, &inTrash, 0), noErr);
    EXPECT_NE(access((tmp / "doomed name").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(inTrash.path), "bye");
    std::string info = readFile(tmp / "data/Trash/info/doomed name.trashinfo");
    // The path is stored percent-encoded, so the space becomes %20, and it is the full original
    // path, from which the item can be put back.
    EXPECT_NE(info.find("Path=" + tmp.path() + "/doomed%20name\n"), std::string::npos);
    // A second item of the same name gets a name of its own.
    writeFile(tmp / "doomed name", "again");
    f = refOf(tmp / "doomed name");
    FSRef second;
    ASSERT_EQ(FSMoveObjectToTrashSync(&f, &second, 0), noErr);
    // With different paths the second item cannot have taken the place of the first.
    EXPECT_STRNE(second.path, inTrash.path);
}

TEST_F(FilesTest, FoldersFollowTheDesktopRules) {
    TestEnvironmentSetting config("XDG_CONFIG_HOME", tmp / "cfg");
    FSRef r;
    // Asked not to create, the call must report the folder missing; this has to come before the
    // next call, which makes it.
    EXPECT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, kDontCreateFolder, &r), fnfErr);
    ASSERT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &r), noErr);
    EXPECT_EQ(std::string(r.path), tmp / "cfg");
    TestEnvironmentSetting temporary("TMPDIR", tmp.path());
    EXPECT_EQ(FSFindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &r), noErr);
    EXPECT_EQ(std::string(r.path), tmp.path());
}

TEST(FilesText, UnicodeNamesConvertBothWays) {
    const char* utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, an emoji
    UniChar u16[16];
    UInt32 n = FSUTF8ToUniChars(utf8, UInt32(std::strlen(utf8)), u16, 16);
    // Ten bytes of UTF-8 become five units: one each for the first three characters and a
    // surrogate pair for the emoji, which lies above 0xFFFF.
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(u16[1], 0xE9);
    EXPECT_EQ(u16[2], 0x20AC);
    EXPECT_EQ(u16[3], 0xD83D);
    char back[32];
    // The pair has to be joined again into one four-byte sequence; converting its halves one by
    // one would not give the same text back.
    UInt32 m = FSUniCharsToUTF8(u16, n, back, sizeof back);
    EXPECT_EQ(std::string(back, m), utf8);
    // A cut sequence becomes a replacement character instead of running past the text.
    EXPECT_EQ(FSUTF8ToUniChars("\xE2\x82", 2, u16, 16), 2u);
    // The two bytes begin a three-byte sequence whose last byte is not there. They give two units,
    // of which the first is compared here.
    EXPECT_EQ(u16[0], 0xFFFD);
}

}  // namespace

namespace {

// Files are regular files: a FIFO named like one (a variant file, category data, a resource
// file) is refused at once instead of blocking its reader until a writer comes, and so is a
// folder; a regular file reads whole.
TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingWaitsForAWriter) {
    const std::string fifo = tmp / "Category Data.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reference to a FIFO can be made, so the refusal has to come from opening it.
    FSRef ref = refOf(fifo);
    FSIORefNum fork = 0;
    EXPECT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork), notAFileErr);
    EXPECT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdWrPerm, &fork), notAFileErr);
    std::string contents = "kept";
    EXPECT_EQ(FSReadRegularFile(fifo.c_str(), contents), notAFileErr);
    EXPECT_EQ(FSReadRegularFile(tmp.path().c_str(), contents), notAFileErr);
    // A refused read leaves the caller's string as it was, neither emptied nor partly filled.
    EXPECT_EQ(contents, "kept");
    EXPECT_EQ(FSReadRegularFile((tmp / "missing").c_str(), contents), fnfErr);
    const std::string plain = tmp / "Variant.xml";
    // 70,000 bytes is more than 64 KiB, so a reader that stopped after one block of that size or
    // less would come up short.
    writeFile(plain, std::string(70000, 'v'));
    ASSERT_EQ(FSReadRegularFile(plain.c_str(), contents), noErr);
    EXPECT_EQ(contents, std::string(70000, 'v'));
    ref = refOf(plain);
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork), noErr);
    char first = 0;
    UInt32 got = 0;
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 0, 1, &first, &got), noErr);
    EXPECT_EQ(first, 'v');
    EXPECT_EQ(FSCloseFork(fork), noErr);
}

// Each read and write at a position takes one call of the system: the mark is kept with the
// fork, so no seek asks where it is or moves it, and a reused fork number starts at 0.
TEST_F(FilesTest, ForkTransfersKeepTheirMarkWithoutSeeking) {
    FSRef f = create("marks.bin");
    FSIORefNum fork;
    ASSERT_EQ(FSOpenFork(&f, 0, nullptr, fsRdWrPerm, &fork), noErr);
    // Started after the file is opened and kept to the end of the test, so the second opening
    // further down is counted as well.
    FileCallRecorder calls;
    enum Op { Write, Read, SetMark, GetMark, SetSize };
    // Each row starts from the mark and contents the row before left. With eight bytes and the
    // mark at 8, a read at -3 from the mark starts at 5, gives "fg" and leaves 7. Refused moves,
    // to 9 past the end or to -1, leave the mark alone. Cutting to 4 bytes pulls it from 6 to 4,
    // and a write at 10 leaves it at 11.
    const struct {
        Op op;
        UInt16 mode;
        SInt64 offset;
        const char* bytes;  // written, or expected read
        UInt32 count;
        OSErr err;
        SInt64 markAfter;
    } steps[] = {
        // clang-format off
        {Write, fsFromStart, 0, "abcdef", 6, noErr, 6},
        {Write, fsAtMark, 0, "gh", 2, noErr, 8},
        {Read, fsFromStart, 2, "cde", 3, noErr, 5},
        {Read, fsAtMark, 0, "fgh", 5, eofErr, 8},
        {Read, fsFromMark, -3, "fg", 2, noErr, 7},
        {Read, fsFromLEOF, -1, "h", 1, noErr, 8},
        {SetMark, fsFromStart, 9, "", 0, eofErr, 8},
        {SetMark, fsFromMark, -8, "", 0, noErr, 0},
        {SetMark, fsFromMark, -1, "", 0, posErr, 0},
        {Write, fsFromMark, 3, "XY", 2, noErr, 5},
        {Read, fsFromStart, 0, "abcXYfgh", 8, noErr, 8},
        {SetMark, fsFromLEOF, -2, "", 0, noErr, 6},
        {SetSize, fsFromStart, 4, "", 0, noErr, 4},
        {Read, fsAtMark, 0, "", 1, eofErr, 4},
        {Write, fsFromStart, 10, "z", 1, noErr, 11},
        {GetMark, 0, 0, "", 0, noErr, 11},
        // clang-format on
    };
    int row = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(row++);
        char buf[16] = {};
        // An unlikely count, so a transfer that never reports one is noticed.
        UInt32 done = 99;
        OSErr err = noErr;
        switch (s.op) {
            case Write:
                err = FSWriteFork(fork, s.mode, s.offset, s.count, s.bytes, &done);
                EXPECT_EQ(done, s.count);
                break;
            case Read:
                err = FSReadFork(fork, s.mode, s.offset, s.count, buf, &done);
                // Only the bytes reported are compared, which suits short reads: five asked for at
                // position 5 of eight give "fgh" and eofErr.
                EXPECT_EQ(std::string(buf, done), s.bytes);
                break;
            case SetMark:
                err = FSSetForkPosition(fork, s.mode, s.offset);
                break;
            // Nothing to call, as the mark is read after every step anyway; the row shows that
            // asking for it twice does not move it.
            case GetMark:
                break;
            case SetSize:
                err = FSSetForkSize(fork, s.mode, s.offset);
                break;
        }
        EXPECT_EQ(err, s.err);
        SInt64 mark = -1;
        EXPECT_EQ(FSGetForkPosition(fork, &mark), noErr);
        EXPECT_EQ(mark, s.markAfter);
    }
    EXPECT_EQ(calls.Count("lseek", f.path), 0u);
    // The write at 10 began six bytes past the end at 4, and the gap reads as zeros: four bytes,
    // six zeros and the "z" make eleven.
    EXPECT_EQ(readFile(f.path), std::string("abcX") + std::string(6, '\0') + "z");

    // What another writer adds is read at the mark.
    std::ofstream(f.path, std::ios::binary | std::ios::app) << "++";
    char tail[2];
    UInt32 got = 0;
    // The mark stands at 11, the old end, so the two new bytes are found only if the file's end is
    // not remembered from before.
    EXPECT_EQ(FSReadFork(fork, fsAtMark, 0, 2, tail, &got), noErr);
    EXPECT_EQ(std::string(tail, got), "++");
    EXPECT_EQ(FSCloseFork(fork), noErr);
    ASSERT_EQ(FSOpenFork(&f, 0, nullptr, fsRdPerm, &fork), noErr);
    SInt64 mark = -1;
    EXPECT_EQ(FSGetForkPosition(fork, &mark), noErr);
    // The mark stood at 13 when the fork was closed; none of that may carry over to the new
    // opening.
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    EXPECT_EQ(calls.Count("lseek", f.path), 0u);
}

}  // namespace
