#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/PascalText.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"

namespace {

constexpr ResType kTest = FOUR_CHAR_CODE("TEST");
constexpr ResType kStrList = FOUR_CHAR_CODE("STR#");

std::vector<UInt8> P(const std::string& s) { return pascal_bytes(s); }

Handle H(const std::string& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::string Text(Handle h) {
    return h && *h ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Resource files in a temporary folder; every test leaves the chain empty.
class Resources : public ::testing::Test {
protected:
    void TearDown() override { CloseAllResFiles(); }

    std::string Create(const std::string& name) { return Create(folder_.path(), name); }
    std::string Create(const std::string& folder, const std::string& name) {
        std::string path = folder + "/" + name;
        FSSpec spec{};
        std::strcpy(spec.parentPath, folder.c_str());
        spec.name[0] = UInt8(name.size());
        std::memcpy(spec.name + 1, name.data(), name.size());
        EXPECT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
        return path;
    }
    ResFileRefNum Open(const std::string& path, SInt8 permission = fsRdWrPerm) {
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        return FSOpenResFile(&ref, permission);
    }
    // A file holding the resources, written and closed.
    std::string Make(const std::string& name,
                     const std::vector<std::pair<ResID, std::string>>& resources,
                     const std::string& folder = std::string()) {
        std::string path = folder.empty() ? Create(name) : Create(folder, name);
        ResFileRefNum f = Open(path);
        EXPECT_NE(f, kResFileNotOpened);
        for (auto& [id, data] : resources) {
            AddResource(H(data), kTest, id, P(name + std::to_string(id)).data());
            EXPECT_EQ(ResError(), noErr);
        }
        CloseResFile(f);
        EXPECT_EQ(ResError(), noErr);
        return path;
    }
    TestTempFolder folder_;
};

TEST_F(Resources, AChainOfThreeFilesIsSearchedFromTheCurrentOneDown) {
    ResFileRefNum a = Open(Make("a.rsrc", {{128, "a128"}, {200, "a200"}}), fsRdPerm);
    ResFileRefNum b = Open(Make("b.rsrc", {{128, "b128"}, {300, "b300"}}), fsRdPerm);
    ResFileRefNum c = Open(Make("c.rsrc", {{128, "c128"}}), fsRdPerm);
    ASSERT_NE(a, kResFileNotOpened);
    ASSERT_NE(b, a);
    ASSERT_NE(c, b);
    EXPECT_EQ(CurResFile(), c);
    EXPECT_EQ(GetTopResourceFile(), c);
    EXPECT_EQ(GetNextResourceFile(c), b);
    EXPECT_EQ(GetNextResourceFile(b), a);
    EXPECT_EQ(GetNextResourceFile(a), kResFileNotOpened);

    EXPECT_EQ(Text(GetResource(kTest, 128)), "c128");
    EXPECT_EQ(Text(GetResource(kTest, 300)), "b300");
    Handle h200 = GetResource(kTest, 200);
    EXPECT_EQ(Text(h200), "a200");
    EXPECT_EQ(HomeResFile(h200), a);
    EXPECT_EQ(GetResource(kTest, 200), h200);  // found again: the same handle
    EXPECT_EQ(Get1Resource(kTest, 300), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    EXPECT_EQ(CountResources(kTest), 5);
    EXPECT_EQ(Count1Resources(kTest), 1);
    EXPECT_EQ(Text(GetNamedResource(kTest, P("b.rsrc300").data())), "b300");
    EXPECT_EQ(Text(GetIndResource(kTest, 4)), "a128");

    UseResFile(b);
    EXPECT_EQ(Text(GetResource(kTest, 128)), "b128");
    EXPECT_EQ(CountResources(kTest), 4);
    EXPECT_EQ(UniqueID(kTest), 129);
    UseResFile(999);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), b);

    // Closing the current file makes the one opened before it current.
    CloseResFile(b);
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(GetResource(kTest, 300), nullptr);
    EXPECT_EQ(GetNextResourceFile(c), a);
}

TEST_F(Resources, AFileOpenedTwiceKeepsItsReference) {
    std::string path = Make("twice.rsrc", {{1, "x"}});
    ResFileRefNum first = Open(path);
    ResFileRefNum other = Open(Make("other.rsrc", {}));
    EXPECT_EQ(Open(path), first);
    EXPECT_EQ(CurResFile(), first);
    CloseResFile(first);
    EXPECT_EQ(CurResFile(), other);
}

TEST_F(Resources, ChangesReachTheFileWhenWrittenUpdatedOrClosed) {
    std::string path = Make("edit.rsrc", {{128, "old"}, {129, "gone"}});
    ResFileRefNum f = Open(path);
    Handle h = Get1Resource(kTest, 128);
    SetHandleSize(h, 3);
    std::memcpy(*h, "new", 3);
    ChangedResource(h);
    EXPECT_EQ(ResError(), noErr);
    // A changed resource that was not written is kept.
    ReleaseResource(h);
    EXPECT_EQ(ResError(), resAttrErr);
    DetachResource(h);
    EXPECT_EQ(ResError(), resAttrErr);
    WriteResource(h);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(GetResourceSizeOnDisk(h), 3);

    Handle gone = Get1Resource(kTest, 129);
    RemoveResource(gone);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Text(gone), "gone");  // the caller's now
    DisposeHandle(gone);
    SetResInfo(h, 140, P("renamed").data());
    Handle added = H("added");
    AddResource(added, FOUR_CHAR_CODE("NEW "), Unique1ID(FOUR_CHAR_CODE("NEW ")), nullptr);
    AddResource(added, kTest, 1, nullptr);  // already a resource
    EXPECT_EQ(ResError(), addResFailed);
    UpdateResFile(f);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(f);

    f = Open(path, fsRdPerm);
    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(Get1Resource(kTest, 129), nullptr);
    Handle back = Get1NamedResource(kTest, P("renamed").data());
    EXPECT_EQ(Text(back), "new");
    ResID id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(back, &id, &type, name);
    EXPECT_EQ(id, 140);
    EXPECT_EQ(type, kTest);
    EXPECT_EQ(Text(Get1Resource(FOUR_CHAR_CODE("NEW "), 128)), "added");
    ReleaseResource(back);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Text(Get1Resource(kTest, 140)), "new");  // loaded again
}

// Written and detached, a resource's handle is the caller's to free whether or not the file took
// it; when the write fails (a full disk here) the map goes back to what the file holds, so that
// nothing later reads a handle the caller freed.
TEST_F(Resources, AWriteAndDetachGivesTheHandleBackWhetherOrNotTheFileTookIt) {
    std::string path = Make("fine.rsrc", {{128, "old"}});
    ResFileRefNum f = Open(path);
    Handle added = H("added");
    AddResource(added, kTest, 129, nullptr);
    EXPECT_EQ(WriteAndDetachResource(added), noErr);
    EXPECT_FALSE(HGetState(added) & 0x20);
    DisposeHandle(added);
    EXPECT_EQ(Text(Get1Resource(kTest, 129)), "added");
    CloseResFile(f);

    SmallFileSystem volume(folder_.path(), "size=64k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    path = Make("full.rsrc", {{128, "old"}}, volume.path());
    {
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    const std::string before = ReadFile(path);
    f = Open(path);
    ASSERT_NE(f, kResFileNotOpened);
    added = H(std::string(8192, 'n'));
    AddResource(added, kTest, 129, nullptr);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_NE(WriteAndDetachResource(added), noErr);
    EXPECT_FALSE(HGetState(added) & 0x20);
    DisposeHandle(added);
    EXPECT_EQ(Get1Resource(kTest, 129), nullptr);

    Handle changed = Get1Resource(kTest, 128);
    SetHandleSize(changed, 8192);
    std::memset(*changed, 'c', 8192);
    ChangedResource(changed);
    EXPECT_NE(WriteAndDetachResource(changed), noErr);
    DisposeHandle(changed);
    EXPECT_EQ(Text(Get1Resource(kTest, 128)), "old");  // read from the file again
    CloseResFile(f);
    EXPECT_EQ(ReadFile(path), before);
}

// A quit's run of settings saves, each opening the file, changing it and closing it again, the
// way each saver does. Within a write batch each changed file is replaced once, at the batch's
// end, with the bytes the same calls leave outside a batch; an unchanged file is not written.
namespace {
void SaveOneByOne(const std::function<ResFileRefNum(const std::string&, SInt8)>& open,
                  const std::string& folder) {
    ResFileRefNum f = open(folder + "/settings.rsrc", fsRdWrPerm);
    Handle h = Get1Resource(kTest, 128);
    SetHandleSize(h, 5);
    std::memcpy(*h, "first", 5);
    ChangedResource(h);
    WriteResource(h);
    ReleaseResource(h);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(f);
    f = open(folder + "/settings.rsrc", fsRdWrPerm);
    // The change written above is what the next saver finds.
    EXPECT_EQ(Text(Get1Resource(kTest, 128)), "first");
    Handle added = H("added");
    AddResource(added, kTest, 200, nullptr);
    EXPECT_EQ(WriteAndDetachResource(added), noErr);
    DisposeHandle(added);
    Handle again = Get1Resource(kTest, 129);
    SetHandleSize(again, 6);
    std::memcpy(*again, "second", 6);
    ChangedResource(again);
    UpdateResFile(f);
    EXPECT_EQ(ResError(), noErr);
    DetachResource(again);
    EXPECT_EQ(ResError(), noErr);
    DisposeHandle(again);
    CloseResFile(f);
    f = open(folder + "/settings.rsrc", fsRdWrPerm);
    EXPECT_EQ(Text(Get1Resource(kTest, 200)), "added");
    EXPECT_EQ(Text(Get1Resource(kTest, 129)), "second");
    RemoveResource(Get1Resource(kTest, 130));
    CloseResFile(f);
    f = open(folder + "/other.rsrc", fsRdWrPerm);
    Handle other = Get1Resource(kTest, 1);
    SetHandleSize(other, 5);
    std::memcpy(*other, "other", 5);
    ChangedResource(other);
    CloseResFile(f);
    // Read and left as it was.
    f = open(folder + "/unchanged.rsrc", fsRdWrPerm);
    EXPECT_EQ(Text(Get1Resource(kTest, 1)), "same");
    UpdateResFile(f);
    CloseResFile(f);
}
}  // namespace

TEST_F(Resources, AWriteBatchReplacesEachChangedFileOnceWithTheBytesWritesAtOnceLeave) {
    const auto open = [this](const std::string& path, SInt8 permission) { return Open(path, permission); };
    TestTempFolder atOnce, batched;
    for (const std::string& folder : {atOnce.path(), batched.path()}) {
        Make("settings.rsrc", {{128, "old"}, {129, "old too"}, {130, "gone"}}, folder);
        Make("other.rsrc", {{1, "was"}}, folder);
        Make("unchanged.rsrc", {{1, "same"}}, folder);
    }
    const std::string unchanged = ReadFile(batched.path() + "/unchanged.rsrc");
    SaveOneByOne(open, atOnce.path());
    FileCallRecorder calls;
    BeginResWriteBatch();
    BeginResWriteBatch();  // nested: only the outermost end writes
    SaveOneByOne(open, batched.path());
    EXPECT_TRUE(EndResWriteBatch().empty());
    EXPECT_EQ(calls.Count("rename"), 0u);
    EXPECT_TRUE(EndResWriteBatch().empty());
    EXPECT_EQ(ResError(), noErr);
    for (const char* name : {"settings.rsrc", "other.rsrc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(calls.Count("rename", batched.path() + "/" + name), 1u);
        EXPECT_EQ(ReadFile(batched.path() + "/" + name), ReadFile(atOnce.path() + "/" + name));
    }
    EXPECT_EQ(calls.Count("rename"), 2u);
    EXPECT_EQ(ReadFile(batched.path() + "/unchanged.rsrc"), unchanged);
    // Outside a batch a write is at once again; one that changes nothing leaves the file alone.
    ResFileRefNum f = Open(batched.path() + "/other.rsrc");
    Handle h = Get1Resource(kTest, 1);
    ChangedResource(h);
    WriteResource(h);
    EXPECT_EQ(calls.Count("rename", batched.path() + "/other.rsrc"), 1u);
    SetHandleSize(h, 3);
    std::memcpy(*h, "now", 3);
    ChangedResource(h);
    WriteResource(h);
    EXPECT_EQ(calls.Count("rename", batched.path() + "/other.rsrc"), 2u);
    CloseResFile(f);
}

// What a batch left is in the file before anything reads its bytes: an opening for reading
// only, or a reader of its own told by FlushResWrites.
TEST_F(Resources, AFileABatchLeftIsWrittenBeforeItsBytesAreRead) {
    const std::string path = Make("left.rsrc", {{1, "old"}});
    struct Case {
        const char* what;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"opened for reading", [&] {
             ResFileRefNum f = Open(path, fsRdPerm);
             EXPECT_EQ(Text(Get1Resource(kTest, 1)), "new");
             CloseResFile(f);
         }},
        {"its own reader", [&] { FlushResWrites(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginResWriteBatch();
        ResFileRefNum f = Open(path);
        Handle h = Get1Resource(kTest, 1);
        SetHandleSize(h, 3);
        std::memcpy(*h, "new", 3);
        ChangedResource(h);
        CloseResFile(f);
        c.read();
        EXPECT_NE(ReadFile(path).find("new"), std::string::npos);
        EXPECT_TRUE(EndResWriteBatch().empty());
        // Back to the old bytes for the next case.
        f = Open(path);
        h = Get1Resource(kTest, 1);
        std::memcpy(*h, "old", 3);
        ChangedResource(h);
        CloseResFile(f);
    }
}

// A file the batch's end cannot replace (a full disk) keeps its bytes, and the end gives it with
// the error the same write outside a batch gives.
TEST_F(Resources, ABatchsEndThatCannotWriteAFileGivesItWithTheWritesError) {
    SmallFileSystem volume(folder_.path(), "size=64k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string path = Make("full.rsrc", {{128, "old"}}, volume.path());
    {
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    const std::string before = ReadFile(path);
    const auto change = [&] {
        ResFileRefNum f = Open(path);
        Handle h = Get1Resource(kTest, 128);
        SetHandleSize(h, 8192);
        std::memset(*h, 'c', 8192);
        ChangedResource(h);
        return f;
    };
    ResFileRefNum f = change();
    UpdateResFile(f);
    const OSErr atOnce = ResError();
    ASSERT_NE(atOnce, noErr);
    CloseAllResFiles();
    ASSERT_EQ(ReadFile(path), before);

    BeginResWriteBatch();
    f = change();
    UpdateResFile(f);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(f);
    const std::vector<ResWriteFailure> failures = EndResWriteBatch();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, path);
    EXPECT_EQ(failures[0].error, atOnce);
    EXPECT_EQ(ResError(), atOnce);
    EXPECT_EQ(ReadFile(path), before);
}

// Resources are read from the file as it was opened or last written by this program: after a
// rewrite moves every resource behind a longer one, after another program replaces the file,
// and for a file too large to be held in memory as for a small one.
TEST_F(Resources, ResourcesReadAfterARewriteOrAReplacementAreTheFilesThisProgramKnows) {
    const size_t sizes[] = {6, size_t(5) << 20};
    for (size_t big : sizes) {
        SCOPED_TRACE(big);
        const std::string middle(big, 'm');
        const std::string path = Make("moved" + std::to_string(big) + ".rsrc",
                                      {{128, "first"}, {129, middle}, {130, "third"}});
        ResFileRefNum f = Open(path);
        ASSERT_NE(f, kResFileNotOpened);
        Handle first = Get1Resource(kTest, 128);
        ASSERT_NE(first, nullptr);
        const std::string longer = "first, now a good deal longer";
        SetHandleSize(first, Size(longer.size()));
        std::memcpy(*first, longer.data(), longer.size());
        ChangedResource(first);
        UpdateResFile(f);
        ASSERT_EQ(ResError(), noErr);
        EXPECT_EQ(Text(Get1Resource(kTest, 130)), "third");
        EXPECT_EQ(Text(Get1Resource(kTest, 129)), middle);

        // Another program puts a different file in its place: what this one reads next still
        // matches the map it holds.
        const std::string other =
            Make("other" + std::to_string(big) + ".rsrc", {{128, "theirs"}, {130, "not ours"}});
        const std::string theirs = ReadFile(other);
        ASSERT_EQ(FSReplaceFileContents(path, theirs.data(), theirs.size()), noErr);
        ReleaseResource(Get1Resource(kTest, 130));
        ReleaseResource(first);
        EXPECT_EQ(Text(Get1Resource(kTest, 130)), "third");
        EXPECT_EQ(Text(Get1Resource(kTest, 128)), longer);

        // A second rewrite by this program writes what it knows, and reads come from that.
        AddResource(H("fourth"), kTest, 131, nullptr);
        UpdateResFile(f);
        ASSERT_EQ(ResError(), noErr);
        for (ResID id : {128, 129, 130}) ReleaseResource(Get1Resource(kTest, id));
        EXPECT_EQ(Text(Get1Resource(kTest, 128)), longer);
        EXPECT_EQ(Text(Get1Resource(kTest, 129)), middle);
        EXPECT_EQ(Text(Get1Resource(kTest, 130)), "third");
        EXPECT_EQ(Text(Get1Resource(kTest, 131)), "fourth");
        CloseResFile(f);
    }
}

namespace {

// Another program writes `to` over the first `from` in the file, in place, once the file
// system's clock has moved past the file's last change (which the settled clock of a test stands
// in for), so that the writing shows as a later change.
void WriteInPlaceOnceTheClockMoves(const std::string& path, const std::string& from,
                                   const std::string& to) {
    const auto changed = [](const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const std::string scratch = path + ".clock";
    do std::ofstream(scratch) << "tick";
    while (changed(scratch) <= changed(path));
    const std::string bytes = ReadFile(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(long(at)) << to;
}

}  // namespace

// A file read and closed again unchanged is not read again at its next opening while it stays as
// it was; what another program or this one writes into it, and a file changed just now, are.
TEST_F(Resources, AFileReadAgainUnchangedIsNotReadAgain) {
    const std::string path = Make("again.rsrc", {{128, "one"}, {129, "two"}});
    const auto reading = [&](const char* expected128) {
        FileCallRecorder calls;
        ResFileRefNum f = Open(path, fsRdPerm);
        EXPECT_NE(f, kResFileNotOpened);
        EXPECT_EQ(Text(Get1Resource(kTest, 128)), expected128);
        EXPECT_EQ(Text(Get1Resource(kTest, 129)), "two");
        EXPECT_EQ(Count1Resources(kTest), 2);
        CloseResFile(f);
        return calls.Count("pread", path);
    };
    // Just written: its change may share the file system's clock step with a later one.
    EXPECT_GT(reading("one"), 0u);
    EXPECT_GT(reading("one"), 0u);
    SettledResourceFiles settled;
    EXPECT_GT(reading("one"), 0u);
    const struct {
        const char* what;
        std::function<void()> change;
        const char* expected128;
        bool readAgain;
    } steps[] = {
        {"unchanged", [] {}, "one", false},
        {"unchanged again", [] {}, "one", false},
        {"opened for writing and closed with nothing changed",
         [&] {
             ResFileRefNum f = Open(path, fsRdWrPerm);
             EXPECT_EQ(Text(Get1Resource(kTest, 128)), "one");
             CloseResFile(f);
         },
         "one", false},
        {"written over in place by another program, the same size",
         [&] { WriteInPlaceOnceTheClockMoves(path, "one", "won"); }, "won", true},
        {"unchanged since", [] {}, "won", false},
        {"changed by this program",
         [&] {
             ResFileRefNum f = Open(path, fsRdWrPerm);
             Handle h = Get1Resource(kTest, 128);
             std::memcpy(*h, "own", 3);
             ChangedResource(h);
             CloseResFile(f);
         },
         "own", true},
        {"unchanged after that", [] {}, "own", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(reading(step.expected128) > 0, step.readAgain);
    }
}

// While a file is held, its readers take one opening of it between them, and each reads the
// file as it stands: what this program writes reaches the disk as without the hold, and what
// another writes over it or puts in its place is read. A reader's closing leaves the chain as
// ever. Once the hold ends (or every file is closed) the file is opened afresh.
TEST_F(Resources, AHeldFileIsOpenedOnceForAllItsReadersAndReadAsItStands) {
    const std::string path = Make("held.rsrc", {{128, "one"}, {129, "two"}});
    const std::string below = Make("below.rsrc", {{130, "below"}});
    ResFileRefNum other = Open(below, fsRdPerm);
    // A reader of the file: opened, read and closed; what it read, or "" when it is gone.
    const auto read = [&](SInt8 permission) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            EXPECT_EQ(OpenResFile(P(path).data()), kResFileNotOpened);
            EXPECT_EQ(ResError(), fnfErr);
            return std::string();
        }
        const ResFileRefNum f = Open(path, permission);
        std::string got = Text(Get1Resource(kTest, 128));
        EXPECT_EQ(Text(Get1Resource(kTest, 129)), "two");
        CloseResFile(f);
        EXPECT_EQ(ResError(), noErr);
        EXPECT_EQ(CurResFile(), other);
        EXPECT_TRUE(GetResFilePath(f).empty());
        EXPECT_EQ(GetNextResourceFile(other), kResFileNotOpened);
        return got;
    };
    const auto change = [&](const char* bytes) {
        const ResFileRefNum f = Open(path, fsRdWrPerm);
        Handle h = Get1Resource(kTest, 128);
        std::memcpy(*h, bytes, 3);
        ChangedResource(h);
        CloseResFile(f);
        EXPECT_EQ(ResError(), noErr);
        UseResFile(other);
    };
    const std::string theirs = Make("theirs.rsrc", {{128, "new"}, {129, "two"}});
    const struct {
        const char* what;
        std::function<void()> before;
        const char* expected128;
        size_t renames;  // of the file, by the change before the reading
        size_t opens;    // of the file, by the reading
        bool readAgain;  // whether the reading read the file's bytes
    } steps[] = {
        {"the first reading", [] {}, "one", 0, 1, true},
        // Just written: its change may share the file system's clock step with a later one.
        {"a reading of the file just written", [] {}, "one", 0, 0, true},
        {"settled now", [] {}, "one", 0, 0, true},
        {"unchanged", [] {}, "one", 0, 0, false},
        {"opened for writing and closed with nothing changed",
         [&] { EXPECT_EQ(read(fsRdWrPerm), "one"); }, "one", 0, 0, false},
        // The write replaces the file and opens the new one, which the reading after it reads.
        {"changed by this program", [&] { change("own"); }, "own", 1, 0, true},
        {"written over in place by another program",
         [&] { WriteInPlaceOnceTheClockMoves(path, "own", "won"); }, "won", 0, 0, true},
        {"unchanged since", [] {}, "won", 0, 0, false},
        {"replaced by another program",
         [&] {
             const std::string bytes = ReadFile(theirs);
             ASSERT_EQ(FSReplaceFileContents(path, bytes.data(), bytes.size()), noErr);
         },
         "new", 1, 1, true},
        {"removed", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }, "", 0, 0, false},
        {"put back",
         [&] {
             const std::string bytes = ReadFile(theirs);
             ASSERT_EQ(FSReplaceFileContents(path, bytes.data(), bytes.size()), noErr);
         },
         "new", 1, 1, true},
    };
    BeginResFileHold(path);
    std::unique_ptr<SettledResourceFiles> settled;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (std::string(step.what) == "settled now")
            settled = std::make_unique<SettledResourceFiles>();
        FileCallRecorder calls;
        step.before();
        EXPECT_EQ(calls.Count("rename", path), step.renames);
        calls.Clear();
        EXPECT_EQ(read(fsRdPerm), step.expected128);
        EXPECT_EQ(calls.Count("open", path), step.opens);
        EXPECT_EQ(calls.Count("pread", path) > 0, step.readAgain);
    }
    EXPECT_EQ(ReadFile(path), ReadFile(theirs));
    EndResFileHold(path);

    // After the hold every reading opens the file again, and reads what another program wrote
    // over it since.
    const struct {
        const char* what;
        std::function<void()> end;
    } ends[] = {
        {"the hold ended", [&] { EndResFileHold(path); }},
        {"every file closed",
         [&] {
             CloseAllResFiles();
             other = Open(below, fsRdPerm);
         }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        BeginResFileHold(path);
        EXPECT_EQ(read(fsRdPerm), "new");
        end.end();
        WriteInPlaceOnceTheClockMoves(path, "new", "wen");
        FileCallRecorder calls;
        EXPECT_EQ(read(fsRdPerm), "wen");
        EXPECT_EQ(calls.Count("open", path), 1u);
        WriteInPlaceOnceTheClockMoves(path, "wen", "new");
    }
}

TEST_F(Resources, AReadOnlyFileRefusesChangesAndStaysAsItWas) {
    std::string path = Make("ro.rsrc", {{128, "keep"}});
    std::string before = ReadFile(path);
    ResFileRefNum f = Open(path, fsRdPerm);
    Handle h = Get1Resource(kTest, 128);
    ChangedResource(h);
    EXPECT_EQ(ResError(), resAttrErr);
    AddResource(H("x"), kTest, 5, nullptr);
    EXPECT_EQ(ResError(), wrPermErr);
    RemoveResource(h);
    EXPECT_EQ(ResError(), rmvResFailed);
    EXPECT_TRUE(GetResFileAttrs(f) & mapReadOnly);
    CloseResFile(f);
    EXPECT_EQ(ReadFile(path), before);

    chmod(path.c_str(), 0444);
    if (geteuid() != 0) {  // root writes anyway
        EXPECT_EQ(Open(path, fsRdWrPerm), kResFileNotOpened);
        EXPECT_EQ(ResError(), permErr);
    }
}

TEST_F(Resources, WithLoadingOffHandlesAreEmptyUntilLoaded) {
    Open(Make("lazy.rsrc", {{128, "data"}}));
    SetResLoad(false);
    Handle h = Get1Resource(kTest, 128);
    SetResLoad(true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*h, nullptr);
    EXPECT_EQ(GetMaxResourceSize(h), 4);
    LoadResource(h);
    EXPECT_EQ(Text(h), "data");
}

// Holders tell a resource's handle from their own by its resource bit, and release it rather
// than free it: every handle the file hands out carries the bit, and a detached one no longer.
TEST_F(Resources, ResourceHandlesAreMarkedUntilDetached) {
    Open(Make("marked.rsrc", {{128, "data"}, {129, "more"}}));
    SetResLoad(false);
    Handle lazy = Get1Resource(kTest, 128);
    SetResLoad(true);
    Handle loaded = Get1Resource(kTest, 129);
    ASSERT_NE(lazy, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(HGetState(lazy) & 0x20);
    EXPECT_TRUE(HGetState(loaded) & 0x20);
    Handle added = NewHandle(4);
    AddResource(added, kTest, 130, reinterpret_cast<const unsigned char*>("\0"));
    EXPECT_TRUE(HGetState(added) & 0x20);
    DetachResource(loaded);
    EXPECT_FALSE(HGetState(loaded) & 0x20);
    DisposeHandle(loaded);
}

// A removal the file refuses (a protected resource, as a hostile library can mark any) leaves
// the handle the file's, and callers free it as a removed one anyway: the file forgets it then,
// so that it neither hands the freed handle out again nor reads it when it writes itself, and
// the resource keeps its stored bytes. A removed handle is the caller's, no resource any more.
TEST_F(Resources, AResourceHandleFreedWhileItsFileKeepsItIsForgotten) {
    std::string path = Make("protected.rsrc", {{128, "kept"}, {129, "other"}, {130, "gone"}});
    ResFileRefNum f = Open(path);
    Handle kept = Get1Resource(kTest, 128);
    ASSERT_NE(kept, nullptr);
    SetResAttrs(kept, resProtected);
    RemoveResource(kept);
    EXPECT_EQ(ResError(), rmvResFailed);
    DisposeHandle(kept);
    Handle again = Get1Resource(kTest, 128);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(again), "kept");
    Handle gone = Get1Resource(kTest, 130);
    RemoveResource(gone);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_FALSE(HGetState(gone) & 0x20);
    DisposeHandle(gone);
    Handle other = Get1Resource(kTest, 129);
    SetHandleSize(other, 3);
    std::memcpy(*other, "new", 3);
    ChangedResource(other);
    DisposeHandle(again);
    UpdateResFile(f);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(f);
    f = Open(path, fsRdPerm);
    EXPECT_EQ(Text(Get1Resource(kTest, 128)), "kept");
    EXPECT_EQ(Text(Get1Resource(kTest, 129)), "new");
    EXPECT_EQ(Get1Resource(kTest, 130), nullptr);
}

// A file small enough is held in memory and its resources are copied from there; a larger one's
// are read from the disk. Either way a resource holds exactly its stored bytes, and one whose
// bytes cannot be read any more is handed out empty by no one: it stays unloaded.
TEST_F(Resources, ResourcesHoldTheirStoredBytesFromMemoryOrFromTheDisk) {
    struct Case {
        const char* what;
        size_t large;
    };
    for (const Case& c : {Case{"held", 3000}, Case{"read from the disk", size_t(5) << 20}}) {
        SCOPED_TRACE(c.what);
        std::string large(c.large, 0);
        for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 4096);
        const std::string path = Make(std::string("loads-") + (c.large > 4096 ? "big" : "small"),
                                      {{128, "data"}, {129, large}, {130, ""}});
        ASSERT_NE(Open(path, fsRdPerm), kResFileNotOpened);
        EXPECT_EQ(Text(Get1Resource(kTest, 128)), "data");
        EXPECT_EQ(Text(Get1Resource(kTest, 129)), large);
        Handle empty = Get1Resource(kTest, 130);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(GetHandleSize(empty), 0);
        CloseResFile(CurResFile());
    }
    // Cut short under the open file, which is not held: a resource not read before stays
    // unloaded and says why.
    std::string large(size_t(5) << 20, 'z');
    const std::string path = Make("cut.rsrc", {{128, "data"}, {129, large}});
    ASSERT_NE(Open(path, fsRdPerm), kResFileNotOpened);
    SetResLoad(false);
    Handle lazy = Get1Resource(kTest, 128);
    SetResLoad(true);
    ASSERT_NE(lazy, nullptr);
    ASSERT_EQ(truncate(path.c_str(), 256), 0);
    LoadResource(lazy);
    EXPECT_EQ(ResError(), eofErr);
    EXPECT_EQ(*lazy, nullptr);
    EXPECT_EQ(Get1Resource(kTest, 129), nullptr);
    EXPECT_EQ(ResError(), eofErr);
    EXPECT_EQ(Get1Resource(kTest, 129), nullptr);
    EXPECT_EQ(ResError(), eofErr);
}

TEST_F(Resources, BrokenFilesAreRefused) {
    std::string good = ReadFile(Make("good.rsrc", {{128, "data"}}));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 256)},
        {"cut in the map", good.substr(0, good.size() - 3)},
        {"not a resource file", std::string(400, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder_ / "bad.rsrc";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(Open(path, fsRdPerm), kResFileNotOpened);
        EXPECT_EQ(ResError(), mapReadErr);
    }
    EXPECT_EQ(OpenResFile(P(folder_ / "missing.rsrc").data()), kResFileNotOpened);
    EXPECT_EQ(ResError(), fnfErr);
    EXPECT_EQ(CurResFile(), kResFileNotOpened);
}

TEST_F(Resources, IndexedStringsNeverReadPastTheirList) {
    std::string path = Create("strings.rsrc");
    ResFileRefNum f = Open(path);
    std::string list = std::string("\x00\x02", 2) + "\x03one" + "\x03two";
    AddResource(H(list), kStrList, 128, nullptr);
    // Claims three strings; the second one's length runs past the end.
    std::string bad = std::string("\x00\x03", 2) + "\x01x" + "\x09short";
    AddResource(H(bad), kStrList, 129, nullptr);
    std::string str = "\x05hello";
    AddResource(H(str), FOUR_CHAR_CODE("STR "), 128, nullptr);
    AddResource(H("\x09short"), FOUR_CHAR_CODE("STR "), 129, nullptr);
    UpdateResFile(f);

    struct Case {
        SInt16 list, index;
        const char* text;
    } cases[] = {
        {128, 1, "one"}, {128, 2, "two"}, {128, 3, ""}, {128, 0, ""},
        {129, 1, "x"},   {129, 2, ""},    {129, 3, ""}, {130, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        Str255 s;
        s[0] = 9;
        GetIndString(s, c.list, c.index);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.text);
    }
    StringHandle hello = GetString(128);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(*hello + 1), (*hello)[0]), "hello");
    EXPECT_EQ(GetString(129), nullptr);
    EXPECT_EQ(ResError(), mapReadErr);
}

TEST_F(Resources, TheProgramsCompiledResourcesJoinTheChain) {
    ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    // A settings file over it with its own list 1, and a document file with nothing of it.
    std::string settings = Create("settings.rsrc");
    ResFileRefNum s = Open(settings);
    AddResource(H(std::string("\x00\x01", 2) + "\x07mine #1"), kStrList, 1, nullptr);
    ResFileRefNum d = Open(Make("doc.rsrc", {{128, "doc"}}));
    ASSERT_EQ(CurResFile(), d);

    Str255 text;
    GetIndString(text, 1, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "mine #1");
    GetIndString(text, 12001, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "DejaVu Sans");
    UseResFile(program);
    GetIndString(text, 1, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]),
              "Name the new resource file:");
    EXPECT_EQ(Get1Resource(kTest, 128), nullptr);
    UseResFile(s);
    EXPECT_EQ(HomeResFile(GetResource(FOUR_CHAR_CODE("ALRT"), 6)), program);

    // The compiled layouts.
    Handle alert = GetResource(FOUR_CHAR_CODE("ALRT"), 6);
    ASSERT_EQ(GetHandleSize(alert), 12);
    const UInt8* a = reinterpret_cast<UInt8*>(*alert);
    EXPECT_EQ(ReadBigEndian16(a), 40);       // top
    EXPECT_EQ(ReadBigEndian16(a + 6), 440);  // right
    EXPECT_EQ(ReadBigEndian16(a + 8), 6);    // item list
    EXPECT_EQ(ReadBigEndian16(a + 10), 0x5555);
    Handle items = GetResource(FOUR_CHAR_CODE("DITL"), 146);
    const UInt8* di = reinterpret_cast<UInt8*>(*items);
    EXPECT_EQ(ReadBigEndian16(di), 3);  // four items
    EXPECT_EQ(di[2 + 12], 4);           // the first is a button
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(di + 2 + 14), di[2 + 13]), "OK");
    EXPECT_EQ(GetHandleSize(GetResource(FOUR_CHAR_CODE("CURS"), 128)), 68);
    Handle marquee = GetResource(FOUR_CHAR_CODE("PAT#"), 1);
    ASSERT_EQ(GetHandleSize(marquee), 2 + 8 * 8);
    EXPECT_EQ(ReadBigEndian16(*marquee), 8);
    EXPECT_EQ(UInt8((*marquee)[2]), 0xF0);
}

// The compiler run on text written for the case; its exit status and what it says.
struct Compile {
    int status;
    std::string message;
    bool wrote;
};

Compile RunCompiler(const TestTempFolder& folder, const std::string& text,
                    const std::string& ranges = "") {
    std::string input = folder / "in.txt", output = folder / "out.rsrc", log = folder / "log.txt",
                table = folder / "ranges.txt";
    std::remove(output.c_str());
    std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
    std::string option;
    if (!ranges.empty()) {
        std::ofstream(table, std::ios::binary | std::ios::trunc) << ranges;
        option = "--ranges '" + table + "' ";
    }
    std::string command =
        ResourceCompilerPath() + " " + option + "'" + output + "' '" + input + "' 2>'" + log + "'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log),
            access(output.c_str(), F_OK) == 0};
}

TEST(ResourceCompiler, BadTextIsRefusedWithItsLineAndNothingWritten) {
    TestTempFolder folder;
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"STR# 1 {\n \"a\"\n \"unterminated\n}", "in.txt:3: unterminated string"},
        {"XYZ 1 { }", "in.txt:1: unknown resource type \"XYZ\""},
        {"STR 1 { \"a\" }\n\nSTR 1 { \"b\" }", "in.txt:3: 'STR ' 1 is defined twice"},
        {"ALRT 2 { bounds 1 2 3 }", "expected a number"},
        {"ALRT 2 { items 3 }", "an alert needs bounds and items"},
        {"DITL 5 { slider 1 2 3 4 }", "unknown dialog item \"slider\""},
        {"'TRSL' 1 { int8 300 }", "number 300 out of range"},
        {"'TRSL' 1 { hex \"0g\" }", "hex holds only hex digits"},
        {"CURS 1 { hotspot 1 1 rows \"...\" }", "each row holds 16 characters"},
        {"MENU 3 { item \"x\" key \"ab\" }", "string longer than 1 bytes"},
        {"MENU 3 {\n item \"a\"\n item \"\" key \"E\"\n item \"c\"\n}", "in.txt:3: a menu item's text is 1 to 255 bytes"},
        {"STR 1 { \"a\" ", "unexpected end of file"},
        {"STR 40000 { \"a\" }", "out of range"},
        {"STR# 1 {\n \"a\"\n 5 \"e\"\n 5 \"f\"\n}", "in.txt:4: entry 5 must come after entry 5"},
        {"STR# 1 {\n 3 \"c\"\n 2 \"b\"\n}", "in.txt:3: entry 2 must come after entry 3"},
        {"STR# 1 {\n \"a\" \"b\"\n 1 \"c\"\n}", "in.txt:3: entry 1 must come after entry 2"},
        {"STR# 1 {\n 0 \"z\"\n}", "in.txt:2: number 0 out of range 1 to 32767"},
        {"STR# 1 {\n \"a\"\n 40000 \"z\"\n}", "in.txt:3: number 40000 out of range 2 to 32767"},
        {"STR# 1 {\n 4\n}", "in.txt:3: expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Compile r = RunCompiler(folder, c.text);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_FALSE(r.wrote);
    }
    Compile ok = RunCompiler(
        folder, "'TRSL' 7 \"t\" purgeable { int16 -1 fourcc 'abcd' pstring \"\\x41\" even }");
    EXPECT_EQ(ok.status, 0) << ok.message;
    EXPECT_TRUE(ok.wrote);
}

// With a table of ranges, a resource lies in a range its own file owns; the table's ranges of one
// type never overlap.
TEST(ResourceCompiler, ResourcesOutsideTheirFilesRangesAreRefused) {
    TestTempFolder folder;
    const std::string table =
        "# owners\n'DLOG' 100 199 in\n'DLOG' 200 299 other\n'STR ' 1 9 in\n'STR#' 1 9 other\n";
    struct Case {
        const char* text;
        const char* ranges;
        const char* says;  // null: compiled
    } cases[] = {
        {"STR 3 { \"a\" }\nDLOG 150 { bounds 0 0 10 10 proc 0 refcon 0 items 1 title \"t\" }", "",
         nullptr},
        {"STR 10 { \"a\" }", "", "in.txt:1: 'STR ' 10 lies in no range of"},
        {"STR# 3 { \"a\" }", "", "in.txt:1: 'STR#' 3 lies in other's range"},
        {"STR 1 { \"a\" }\nDLOG 250 { bounds 0 0 10 10 proc 0 refcon 0 items 1 title \"t\" }", "",
         "in.txt:2: 'DLOG' 250 lies in other's range"},
        {"STR 1 { \"a\" }", "'STR ' 5 20 other\n", "overlaps in's range of line 4"},
        {"STR 1 { \"a\" }", "DLOG 1 2 in\n", "a range starts with its type in quotes"},
        {"STR 1 { \"a\" }", "'STR ' 9 2 in\n", "FIRST at most LAST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.ranges);
        Compile r = RunCompiler(folder, c.text, table + c.ranges);
        if (!c.says) {
            EXPECT_EQ(r.status, 0) << r.message;
            EXPECT_TRUE(r.wrote);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_FALSE(r.wrote);
    }
}

// A number before a string gives that entry's index; the entries it skips are empty.
TEST(ResourceCompiler, NumberedStringListEntriesLeaveEmptyEntriesBetween) {
    TestTempFolder folder;
    Compile r = RunCompiler(folder,
                            "STR# 7 {\n \"one\"\n 4 \"four\" \"five\"\n 0x10 \"sixteen\"\n}\n"
                            "STR# 8 { 3 \"three\" }");
    ASSERT_EQ(r.status, 0) << r.message;
    FSRef ref;
    const std::string path = folder / "out.rsrc";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    ASSERT_NE(FSOpenResFile(&ref, fsRdPerm), kResFileNotOpened);
    struct Case {
        SInt16 list, index;
        const char* text;
    } cases[] = {
        {7, 1, "one"}, {7, 2, ""},  {7, 3, ""},        {7, 4, "four"}, {7, 5, "five"},
        {7, 6, ""},    {7, 15, ""}, {7, 16, "sixteen"}, {7, 17, ""},   {8, 1, ""},
        {8, 2, ""},    {8, 3, "three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        Str255 s;
        GetIndString(s, c.list, c.index);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.text);
    }
    Handle seven = GetResource(kStrList, 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(ReadBigEndian16(reinterpret_cast<UInt8*>(*seven)), 16);
    CloseAllResFiles();
}

// The compiled file is a build product: readable as any file made here, also when it replaces
// one that was private.
TEST(ResourceCompiler, TheFileItWritesHasTheUsualPermissions) {
    TestTempFolder folder;
    const std::string input = folder / "in.txt", output = folder / "out.rsrc";
    std::ofstream(input) << "STR 1 { \"a\" }";
    std::ofstream(output) << "old";
    ASSERT_EQ(chmod(output.c_str(), 0600), 0);
    const std::string command = ResourceCompilerPath() + " '" + output + "' '" + input + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~CurrentUmask());
}

}  // namespace
