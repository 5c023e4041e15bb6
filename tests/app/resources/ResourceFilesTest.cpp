/*
 * Exercises the helpers that make, open, read and change resource files, the path lookups beside
 * them, and the dialog that asks for a resource file. The open files and the current one are
 * process-wide, so both fixtures close everything after each test and keep their own files in a
 * temporary folder. The file tests make one file current, work on another through the helpers and
 * check that the current one has not changed. The dialog tests queue their answers first, then
 * ask, then compare what the dialogs were seen to show.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "SourceTree.h"
#include "app/files/FilesPaths.h"
#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {
// A type used just for these tests' own resources, so counts and lookups by type see nothing else.
constexpr unsigned long kType = 'TEST';

class ResourceFiles : public ::testing::Test {
protected:
    void TearDown() override { CloseAllResFiles(); }
    short Make(const std::string& name) { return Make(folder_.path(), name); }
    // Creates the file and opens it for reading and writing. GoogleTest's ASSERTs can't be used in
    // a function that returns a value, so failures are only noted here, and callers check the
    // reference against -1 before using it.
    short Make(const std::string& folder, const std::string& name) {
        FSRef parent;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &parent,
                                nullptr),
                  noErr);
        EXPECT_EQ(create_resource_file(parent, TKVStringUTF8(name), 'rsrc', 'LMVR', true), noErr);
        return open_resource_file(TKVStringUTF8(folder + "/" + name), fsRdWrPerm, true, false);
    }
    TestTempFolder folder_;
};
}  // namespace

TEST_F(ResourceFiles, AddAndReadInOneFileRestoreTheCurrentFile) {
    const short a = Make("a.rsrc");
    const short b = Make("b.rsrc");
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    // The other file is made current on purpose. If a were current, a helper that forgot to
    // restore the file would go unnoticed.
    UseResFile(b);
    // The -1 asks for an id to be chosen, and add_resource writes the chosen one back for the
    // calls below.
    short id = -1;
    Str255 name;
    c2pstrcpy(name, "first");
    const char data[] = "hello";
    // The size counts the closing zero, 6 bytes for "hello", so what is read back is a complete C
    // string.
    ASSERT_TRUE(add_resource(a, sizeof data, (void*)data, kType, id, name, false));
    EXPECT_GT(id, 0);  // a fresh id was chosen and stored
    EXPECT_EQ(CurResFile(), b);
    const char other[] = "other";
    // The id is taken and the last argument does not allow replacing, so the add is refused. The
    // read below shows that "hello" is still there.
    EXPECT_FALSE(add_resource(a, sizeof other, (void*)other, kType, id, nullptr, false));
    EXPECT_EQ(CurResFile(), b);
    char out[16] = {};
    Str255 got;
    ASSERT_TRUE(read_resource(a, kType, out, sizeof out, id, got));
    EXPECT_STREQ(out, "hello");
    // A Pascal string keeps its length in byte 0 and its characters from byte 1, with no closing
    // zero to rely on.
    EXPECT_EQ(std::string((char*)got + 1, got[0]), "first");
    EXPECT_EQ(CurResFile(), b);
    // The same add with replacing allowed. The count of 1 further down shows that it took the old
    // one's place and did not add a second.
    ASSERT_TRUE(add_resource(a, sizeof other, (void*)other, kType, id, name, true));
    // Cleared because the next read fills only 3 of the 6 stored bytes. The zeros after them end
    // the string, which gives "oth".
    std::memset(out, 0, sizeof out);
    ASSERT_TRUE(read_resource(a, kType, out, 3, name));  // by name, at most the size asked
    EXPECT_EQ(std::string(out), "oth");
    EXPECT_FALSE(read_resource(b, kType, out, sizeof out, id, nullptr));  // one file only
    EXPECT_EQ(count_resources(a, kType), 1);
    // A reference of -1 is what a failed open returns, so each helper must take it quietly: no
    // resources, nothing read, nothing added and the current file unchanged.
    EXPECT_EQ(count_resources(-1, kType), 0);
    EXPECT_FALSE(read_resource(-1, kType, out, sizeof out, id, nullptr));
    EXPECT_FALSE(add_resource(-1, 1, out, kType, id, nullptr, true));
    EXPECT_EQ(CurResFile(), b);
}

// On a full disk adding or replacing a resource fails, the stored one stays, and closing the file
// later reads nothing that was freed.
TEST_F(ResourceFiles, AnAddThatCannotBeWrittenFailsAndKeepsTheStoredOne) {
    // A volume of 64 KB that can really be filled, as the failure has to come from the file system
    // itself.
    SmallFileSystem volume(folder_.path(), "size=64k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    short file = Make(volume.path(), "full.rsrc");
    ASSERT_NE(file, -1);
    short id = 128;
    char kept[] = "kept";
    // Stored while there is still room, to be the resource that must survive.
    ASSERT_TRUE(add_resource(file, sizeof kept, kept, kType, id, nullptr, false));
    {
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        // Each block is flushed, so a full disk shows up at once and not when the stream closes.
        // The loop ends at the first block that can't be written.
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    std::vector<char> big(8192, 'b');
    // Tries to put 8 KB in place of the 5 stored bytes. There is no room, so the replacement must
    // fail without first giving up what it was to replace.
    EXPECT_FALSE(add_resource(file, long(big.size()), big.data(), kType, id, nullptr, true));
    short fresh = -1;
    Handle h = NewHandle(Size(big.size()));
    // The same failure through the form that takes a handle. After a failed add the handle still
    // belongs to the caller, who has to dispose of it.
    EXPECT_FALSE(add_resource(file, h, kType, fresh, nullptr, false));
    ASSERT_NE(h, nullptr);  // still the caller's
    DisposeHandle(h);
    char out[16] = {};
    ASSERT_TRUE(read_resource(file, kType, out, sizeof out, 128, nullptr));
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(count_resources(file, kType), 1);
    CloseResFile(file);
    // Opened again after closing, so the second read shows what reached the disk and not what was
    // held in memory.
    file = open_resource_file(TKVStringUTF8(volume.path() + "/full.rsrc"), fsRdPerm, true, false);
    std::memset(out, 0, sizeof out);
    ASSERT_TRUE(read_resource(file, kType, out, sizeof out, 128, nullptr));
    EXPECT_STREQ(out, "kept");
}

TEST_F(ResourceFiles, HelpersNestAndRestoreInReverse) {
    const short a = Make("a.rsrc");
    const short b = Make("b.rsrc");
    UseResFile(a);
    {
        ResourceHelper outer(b);
        EXPECT_EQ(CurResFile(), b);
        // Switched off between the two helpers, so the inner one has a state to change and to put
        // back.
        SetResLoad(false);
        {
            // Takes both the file and the loading switch for its scope. When it ends, b is current
            // again and loading is off again.
            ResourceHelper inner(a, true);
            EXPECT_EQ(CurResFile(), a);
            EXPECT_TRUE(LMGetResLoad());
        }
        EXPECT_FALSE(LMGetResLoad());
        // The loading switch is process-wide too, so it is turned back on by hand before the outer
        // scope ends.
        SetResLoad(true);
        EXPECT_EQ(CurResFile(), b);
    }
    EXPECT_EQ(CurResFile(), a);
}

TEST_F(ResourceFiles, OpeningAnOpenFileGivesItsReferenceAndBadNamesAreRefused) {
    const short a = Make("a.rsrc");
    // Opening the same file twice must give one reference. Two would mean two separate maps of one
    // file, each able to write over the other's changes.
    EXPECT_EQ(open_resource_file(TKVStringUTF8(folder_ / "a.rsrc"), fsRdWrPerm, true, true), a);
    EXPECT_EQ(open_resource_file(TKVStringUTF8(folder_ / "none.rsrc"), fsRdPerm, true, true), -1);
    FSRef parent;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder_.path().c_str()), &parent,
                            nullptr),
              noErr);
    // A name must be a single plain file name, so one that climbs out of the parent folder or goes
    // down into another is refused and nothing is made there.
    for (const char* bad : {"../escape.rsrc", "sub/x.rsrc", "..", ""})
        EXPECT_NE(create_resource_file(parent, TKVStringUTF8(bad), 'rsrc', 'LMVR', true), noErr)
            << bad;
    EXPECT_EQ(open_resource_file(parent, TKVStringUTF8("../a.rsrc"), fsRdPerm, true, true), -1);
    // A plain name in the same folder finds the file already open, and its reference comes back
    // even though only reading is asked for this time.
    EXPECT_EQ(open_resource_file(parent, TKVStringUTF8("a.rsrc"), fsRdPerm, true, true), a);
}

TEST(ResourcePaths, ParentAndLocalisedPaths) {
    std::wstring parent;
    // The slash at the end does not count as an empty last part: "second" is what goes, not just
    // the slash.
    EXPECT_TRUE(getParentPath(L"/first/second/", parent));
    EXPECT_EQ(parent, L"/first");
    EXPECT_FALSE(getParentPath(L"single", parent));
    // A failure also clears the result, so the "/first" from the call before can't be taken for an
    // answer.
    EXPECT_TRUE(parent.empty());
    TestTempFolder folder;
    const std::wstring p(folder.path().begin(), folder.path().end());
    const std::wstring shown = getLocalizedPath(p);
    // Compares just the last ten characters, leaving the front of the shown path free to differ.
    // Both paths must be at least ten long, or substr throws.
    EXPECT_EQ(shown.substr(shown.size() - 10), p.substr(p.size() - 10));
    // With no such item to ask about, the path comes back as it was given.
    EXPECT_EQ(getLocalizedPath(L"/no/such/item"), L"/no/such/item");
}

#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "framework/XMLFileReading.h"

TEST(ResourcePaths, FolderAndFileNamesFindTheFolderAndKeepTheRest) {
    TestTempFolder install;
    ASSERT_EQ(mkdir((install / "pages").c_str(), 0700), 0);
    // The stream is a temporary and closes at the end of the statement, so the page is on disk
    // before it is looked up.
    std::ofstream(install / "pages/index.html") << "x";
    ContentsManager::GetInstance().SetInstallFolder(install.path());
    install_localized_resources();
    TKVStringUTF8 path;
    ASSERT_TRUE(getLocalizedResource(TKVStringUTF8("pages/index.html"), path));
    EXPECT_EQ(std::string(path), install / "pages/index.html");
    // This file does not exist, but its folder does, and that is enough: the folder is found and
    // the rest of the name is added to it.
    ASSERT_TRUE(getLocalizedResource(TKVStringUTF8("pages/later.html"), path));
    EXPECT_EQ(std::string(path), install / "pages/later.html");
    // Refused are paths that climb up, start at the root, or have an empty or "." part, so a name
    // can't lead outside the folder.
    for (const char* bad : {"pages/../../etc/passwd", "/etc/passwd", "pages//x", "./pages/x"})
        EXPECT_FALSE(getLocalizedResource(TKVStringUTF8(bad), path)) << bad;
    FSRef ref;
    EXPECT_TRUE(getLocalizedResource(TKVStringUTF8("pages/index.html"), &ref));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("nothing/here"), &ref));
    ContentsManager::GetInstance().SetInstallFolder("");
    // The install folder and the lookup are both global, so they are undone here and later tests
    // don't search a folder of this one.
    install_localized_resource_lookup(nullptr);
}

namespace {

// Sets up the question for a resource file: the program's resources open, one file to choose, and
// a queue of answers in place of a user.
class AskingForAResourceFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        FSRef parent;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder_.path().c_str()), &parent,
                                nullptr),
                  noErr);
        ASSERT_EQ(create_resource_file(parent, TKVStringUTF8("Old.rsrc"), 'rsrc', 'LMVR', true),
                  noErr);
        c2pstrcpy(prompt_, "Choose a library:");
    }
    void TearDown() override { CloseAllResFiles(); }
    bool Ask() {
        // The results are cleared before each question, so a cancelled one can't seem to return
        // the file chosen before.
        name_[0] = 0;
        volume_ = 0;
        directory_ = 0;
        return get_resource_filename(prompt_, name_, &volume_, &directory_, 'rsrc', 0, 'LMVR',
                                     nullptr);
    }
    // The open dialog answered by pressing its new-file button.
    static Answer PressNew() { return Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {2}}; }
    TestTempFolder folder_;
    // Answers are used up in the order they were queued, one for each dialog. It also records what
    // each dialog showed, and failures() must be empty at the end.
    DialogAnswerer answers_;
    Str255 prompt_, name_;
    short volume_ = 0;
    long directory_ = 0;
};

}  // namespace

TEST_F(AskingForAResourceFile, AChosenFileComesBackWithItsFolder) {
    // Two answers for two questions: the first Ask takes the file and the second, at the end, is
    // cancelled.
    answers_.OpenFiles({folder_ / "Old.rsrc"}).Cancel(AskKind::GetFile);
    ASSERT_TRUE(Ask());
    EXPECT_EQ(p2cstring(name_), "Old.rsrc");
    // The folder comes back as a volume and a directory number, so the two are turned into a path
    // again to compare.
    EXPECT_EQ(folder_path(volume_, directory_), folder_.path());
    // The custom area was asked for once and the dialog's offer then taken.
    EXPECT_EQ(get_resource_filename_negotiations(), 2);
    ASSERT_EQ(answers_.asked().size(), 1u);
    EXPECT_EQ(answers_.asked()[0].title, "Choose a library:");
    // The numbers are top, left, bottom and right. The text is centred at (7 + 23) / 2 = 15 and
    // the button at (5 + 25) / 2 = 15, so they line up, and the button's 100 pixels end at 400.
    EXPECT_EQ(answers_.asked()[0].lines,
              std::vector<std::string>(
                  {"custom 1 text \"Or make a new resource file:\" (disabled) at 7 0 23 260",
                   // Moved to the right edge of the area, in the middle of its height.
                   "custom 2 button \"New...\" at 5 300 25 400",
                   // The area as it stands once the file is chosen: choosing changes nothing.
                   "then custom 1 text \"Or make a new resource file:\" (disabled) at 7 0 23 260",
                   "then custom 2 button \"New...\" at 5 300 25 400"}));
    EXPECT_FALSE(Ask());  // cancelled
    EXPECT_TRUE(answers_.failures().empty());
}

TEST_F(AskingForAResourceFile, TheNewFileButtonMakesAResourceFileWhereTheUserSays) {
    // A file of the wanted name that is no resource file, so the checks below can tell a real
    // replacement from a file left alone.
    std::ofstream(folder_ / "Mine.rsrc") << "not a resource file";
    // One call to Ask runs through two dialogs here: the button ends the open dialog, and a save
    // dialog follows for the name.
    answers_.Then(PressNew()).SaveAs(folder_ / "Mine.rsrc");
    ASSERT_TRUE(Ask());
    EXPECT_EQ(p2cstring(name_), "Mine.rsrc");
    EXPECT_EQ(folder_path(volume_, directory_), folder_.path());
    ASSERT_EQ(answers_.asked().size(), 2u);
    EXPECT_EQ(answers_.asked()[0].outcome, "ended by custom item 2");
    EXPECT_EQ(answers_.asked()[1].kind, AskKind::PutFile);
    EXPECT_EQ(answers_.asked()[1].title, "Name the new resource file:");
    EXPECT_NE(answers_.asked()[1].detail.find("named \"Untitled\""), std::string::npos);
    // What was there is replaced by an empty resource file of the type asked for.
    const short file = open_resource_file(volume_, directory_, name_, fsRdPerm, true, false);
    ASSERT_NE(file, -1);
    // Counts only the current file's types, and the file just opened is current, so the program's
    // own resources don't come into it.
    EXPECT_EQ(Count1Types(), 0);
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder_ / "Mine.rsrc").c_str()), &ref,
                            nullptr),
              noErr);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    // The type and creator are the ones Ask passed in, now stored in the file's Finder
    // information.
    EXPECT_EQ(info.finderInfo.fileType, OSType('rsrc'));
    EXPECT_EQ(info.finderInfo.fileCreator, OSType('LMVR'));

    // A folder of the name is never removed; a cancelled save makes nothing.
    ASSERT_EQ(mkdir((folder_ / "Folder.rsrc").c_str(), 0700), 0);
    answers_.Then(PressNew()).SaveAs(folder_ / "Folder.rsrc");
    EXPECT_FALSE(Ask());
    struct stat st;
    // The folder must still be there after the refusal: replacing applies to a file and not to a
    // folder of the same name.
    EXPECT_EQ(stat((folder_ / "Folder.rsrc").c_str(), &st), 0);
    answers_.Then(PressNew()).Cancel(AskKind::PutFile);
    EXPECT_FALSE(Ask());
    EXPECT_TRUE(answers_.failures().empty());
}
