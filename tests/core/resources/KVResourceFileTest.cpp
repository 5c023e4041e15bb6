/*
 * Exercises resource files on real files in a temporary folder, comparing both the results of
 * calls and the exact bytes on disk. Helpers build resources and files; a test then opens a file,
 * changes it through the map or behind its back, and reads it again through a fresh object. Open
 * files form a chain held in static state, with the newest one current, so the fixture resets that
 * state around each test and the scopes that close files matter. Closing a writable file also
 * writes its pending changes, which several tests use in place of an explicit update. A resource
 * obtained from a file counts as one client and has to be released by the test.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/KVMemory.h"
#include "core/files/FileTestSupport.h"
#include "core/resources/KVByteSwapStream.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr KVErr kNotFound = KVErr(0x800100C0u);
// Returned both when a map is refused on reading and when a resource's stored length turns out
// wrong on loading.
constexpr KVErr kBadMap = KVErr(0x80010024u);
constexpr unsigned long kTest = FOUR_CHAR_CODE("TEST");
constexpr unsigned long kStrList = FOUR_CHAR_CODE("STR#");

// A stand-alone resource holding a copy of the bytes.
TKVResource* Make(const std::string& bytes, short id, unsigned long type = kTest,
                  const char* name = "") {
    // The resource belongs to no file yet, and the caller holds its first client, which has to be
    // released even after the resource is added to a map.
    TKVResource* r = new TKVResource(nullptr, bytes.size(), id, type, TKVString255(name));
    // An empty string has nothing to copy, so the data pointer of a zero-length resource is never
    // touched.
    if (!bytes.empty()) std::memcpy(r->GetData(), bytes.data(), bytes.size());
    return r;
}

// Adds a new resource to the map, which keeps it; the creator's own client is dropped.
KVErr Add(TKVResourceFile& rf, TKVResource* r) {
    KVErr err = rf.AddResource(r);
    // A newly added resource counts as changed, so dropping the last client here does not take it
    // out of the map. The caller must not use r afterwards.
    r->ReleaseResource();
    return err;
}

std::string DataOf(const TKVResource* r) {
    return std::string(static_cast<const char*>(r->GetData()), r->GetSize());
}

// Builds string list data: a 16-bit big-endian count, then strings with a one-byte length each.
// {"a", "bc"} gives 0 2 1 a 2 b c. A count of 0 or more replaces the real one, so a list can
// announce more strings than it holds. Strings must stay within 255 bytes for the length byte to
// be right.
std::string StringList(const std::vector<std::string>& strings, int count = -1) {
    std::string s(2, '\0');
    WriteBigEndian16(s.data(), UInt16(count < 0 ? strings.size() : size_t(count)));
    for (const std::string& t : strings) s += char(t.size()) + t;
    return s;
}

// Lists the entries whose names start with "Tmp", the prefix of the temporary files a rewrite goes
// through. An empty result means that a rewrite, finished or failed, has cleaned up after itself.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "Tmp", 3) == 0) names.push_back(e->d_name);
    closedir(d);
    return names;
}

class KVResourceFileTest : public ::testing::Test {
protected:
    // The current file and the chain are static, so they have to be set up before the first file
    // is opened and shut down after the test body has closed its own.
    void SetUp() override { TKVResourceFile::InitCurrentRessourceFile(); }
    void TearDown() override { TKVResourceFile::ShutDown(); }

    // A new empty resource file.
    std::string Fresh(const char* name) {
        std::string p = tmp / name;
        EXPECT_EQ(TKVResourceFile::Create(FileAt(p), FOUR_CHAR_CODE("KVRE"), FOUR_CHAR_CODE("rsrc"),
                                          false),
                  kKVNoErr);
        return p;
    }

    // A resource file holding the given resources, written and closed.
    std::string WithResources(const char* name,
                              const std::vector<std::pair<short, std::string>>& items,
                              unsigned long type = kTest) {
        // The file is created empty first, then opened for writing. The explicit update reports a
        // write error here, where closing rf on return could not.
        std::string p = Fresh(name);
        TKVResourceFile rf(FileAt(p), true, false);
        EXPECT_TRUE(rf.IsValid());
        for (const auto& [id, bytes] : items) EXPECT_EQ(Add(rf, Make(bytes, id, type)), 0);
        EXPECT_EQ(rf.UpdateResFile(nullptr), kKVNoErr);
        return p;
    }

    // Constructed before SetUp and destroyed after TearDown, so paths in the folder hold for the
    // whole test.
    TestTempFolder tmp;
};

TEST_F(KVResourceFileTest, AnEmptyFileHasExactlyTheEmptyLayout) {
    const std::string p = Fresh("empty");
    const std::vector<UInt8> expected = ResForkEmptyFile();
    EXPECT_EQ(ReadWholeFile(p), std::string(expected.begin(), expected.end()));
    TKVResourceFile rf(FileAt(p), false, false);
    ASSERT_TRUE(rf.IsValid());
    EXPECT_EQ(rf.CountTypes(), 0);
    TKVResource* r = nullptr;
    EXPECT_EQ(rf.GetOneResource(kTest, 1, &r, true), kNotFound);
    EXPECT_EQ(rf.GetIndResource(kTest, 1, &r, true), kNotFound);
    EXPECT_EQ(rf.GetNamedResource(kTest, TKVString255("x"), &r, true), kNotFound);
    // Starts at a value other than 0 to show that a failed lookup clears the type.
    unsigned long type = 1;
    EXPECT_EQ(rf.GetIndType(type, 1), kNotFound);
    EXPECT_EQ(type, 0u);
}

// Pins the file byte for byte. The data part takes 4 + 3 = 7 bytes after the 256-byte header, so
// the map starts at 263, and its 53 bytes bring the file to 316.
TEST_F(KVResourceFileTest, OneResourceIsWrittenInTheClassicLayout) {
    const std::string p = Fresh("one");
    {
        TKVResourceFile rf(FileAt(p), true, false);
        TKVResource* r = Make("abc", 128, kTest, "hi");
        ASSERT_EQ(rf.AddResource(r), kKVNoErr);
        // The same object cannot enter a map twice; the refused call leaves the first entry as it
        // was.
        EXPECT_EQ(rf.AddResource(r), KVErr(0x800100C2u));
        // Replaces the whole set of attributes, so resChanged has to be repeated or the new
        // resource would lose its pending write. Only resPurgeable reaches the file.
        r->SetAttributes(resPurgeable | resChanged);
        r->ReleaseResource();  // still marked changed: it stays in the map
    }
    // No update was called: the bytes are there because leaving the scope closed the file and
    // wrote it.
    std::string bytes = ReadWholeFile(p);
    const unsigned char tail[] = {0,   0, 0,  3, 'a', 'b', 'c', 0,   0,   1,
                                  0,   0, 0,  1, 7,   0,   0,   0,   7,   0,
                                  0,   0, 53, 0, 0,   0,   0,   0,   0,   0,
                                  0,   0, 28, 0, 50,  0,   0,   'T', 'E', 'S',
                                  'T', 0, 0,  0, 10,  0,   128, 0,   0,   resPurgeable,
                                  0,   0, 0,  0, 0,   0,   0,   2,   'h', 'i'};
    ASSERT_EQ(bytes.size(), 256 + sizeof tail);
    const unsigned char head[] = {0, 0, 1, 0, 0, 0, 1, 7, 0, 0, 0, 7, 0, 0, 0, 53};
    EXPECT_EQ(bytes.substr(0, 16), std::string(head, head + 16));
    EXPECT_EQ(bytes.substr(16, 240), std::string(240, '\0'));
    EXPECT_EQ(bytes.substr(256), std::string(tail, tail + sizeof tail));
    EXPECT_TRUE(Leftovers(tmp.path()).empty());
}

TEST_F(KVResourceFileTest, ResourcesRoundTripWithTypesNamesAndAttributes) {
    const std::string p = Fresh("round");
    {
        TKVResourceFile rf(FileAt(p), true, false);
        Add(rf, Make("first", 1, kTest, "one"));
        Add(rf, Make(StringList({"a", "bc"}), 200, kStrList));
        // A zero-length resource and a negative ID are both legal and have to survive the trip.
        Add(rf, Make("", -5, kTest));
        // 70000 bytes is more than 16 bits can count, so a length or offset cut to that width
        // would show up here.
        Add(rf, Make(std::string(70000, 'z'), 2, kTest, "big"));
        EXPECT_EQ(rf.CountTypes(), 2);
        unsigned long type = 0;
        rf.GetIndType(type, 2);
        EXPECT_EQ(type, kStrList);  // a new type goes at the end
    }
    TKVResourceFile rf(FileAt(p), false, false);
    ASSERT_TRUE(rf.IsValid());
    EXPECT_EQ(rf.CountResources(kTest), 3);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetNamedResource(kTest, TKVString255("big"), &r, true), kKVNoErr);
    EXPECT_EQ(DataOf(r), std::string(70000, 'z'));
    long id = 0;
    unsigned long type = 0;
    TKVString255 name;
    r->GetInfo(id, type, name);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(std::string(name), "big");
    r->ReleaseResource();
    ASSERT_EQ(rf.GetOneResource(kTest, -5, &r, true), kKVNoErr);
    EXPECT_EQ(r->GetSize(), 0u);
    // Starts at -1 so that the 0 below has to come from the call.
    long attrs = -1;
    r->GetAttributes(attrs);
    EXPECT_EQ(attrs, 0);  // the changed bit is not written
    r->ReleaseResource();
    TKVString255 text;
    // String indexes count from 1, so index 2 of {"a", "bc"} is "bc".
    ASSERT_EQ(rf.GetIndString(text, 200, 2, true), kKVNoErr);
    EXPECT_EQ(std::string(text), "bc");
}

// Each damaged copy is tried in two ways: opened afresh, where the object must be invalid, and
// read again under a file that is already open, where the old map must survive.
TEST_F(KVResourceFileTest, HostileFilesAreRefusedWithTheMapCode) {
    const std::string good = WithResources("good", {{1, "one"}, {2, "two"}});
    const std::string bytes = ReadWholeFile(good);
    // The file header holds the map's offset at byte 4. With two entries of 4 + 3 bytes after the
    // 256-byte header it is 256 + 14 = 270.
    const UInt32 mapOffset = ReadBigEndian32(bytes.data() + 4);
    // Skips the 28 fixed bytes of the map, the 2-byte type count and the single 8-byte type entry.
    // The reference entries follow, 12 bytes apiece. This holds only because the file has exactly
    // one type.
    const UInt32 refs = mapOffset + 28 + 2 + 8;
    struct Case {
        const char* what;
        std::string file;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", bytes.substr(0, bytes.size() - 5)});
    cases.push_back({"shorter than a header", bytes.substr(0, 100)});
    std::string overlap = bytes;
    // Gives the second entry the data offset of the first, along with the attribute byte that
    // shares those 4 bytes.
    std::memcpy(&overlap[refs + 12 + 4], &overlap[refs + 4], 4);  // both entries in one place
    cases.push_back({"overlapping data", overlap});
    std::string count = bytes;
    // The type entry keeps its resource count after the 4-byte type. The false count would have
    // the reader run far past the two real reference entries.
    WriteBigEndian16(&count[mapOffset + 28 + 2 + 4], 0x7FFF);
    cases.push_back({"oversized count", count});
    std::string length = bytes;
    WriteBigEndian32(&length[256], 0x7FFFFFFF);
    cases.push_back({"oversized data length", length});
    std::string map27 = bytes;
    // One byte less than the fixed part of a map, the largest length that has to fail; 28 is
    // accepted further down.
    WriteBigEndian32(&map27[12], 27);
    cases.push_back({"map of 27 bytes", map27});
    for (const Case& c : cases) {
        const std::string p = tmp / "hostile";
        WriteWholeFile(p, c.file);
        TKVResourceFile rf(FileAt(p), false, false);
        EXPECT_FALSE(rf.IsValid()) << c.what;
        // A file that could not be read must not join the chain, or later lookups would go through
        // an object without a map.
        EXPECT_EQ(TKVResourceFile::sCurResFile, nullptr) << c.what;
        // Read again under an open file, it is refused with the map code and the map kept.
        WriteWholeFile(p, bytes);
        // Opened read-only, so closing it at the end of the pass cannot write over the damaged
        // bytes.
        TKVResourceFile open(FileAt(p), false, false);
        ASSERT_TRUE(open.IsValid());
        WriteWholeFile(p, c.file);
        EXPECT_EQ(open.ReadMap(), kBadMap) << c.what;
        // The new map has to be checked in full before it replaces the old one; otherwise the
        // count would already be lost at this point.
        EXPECT_EQ(open.CountResources(kTest), 2) << c.what;
    }
    // A map that ends where its type list starts is accepted.
    std::string map28 = bytes.substr(0, mapOffset + 28);
    // The map length is stored twice, in the file header and in the copy at the start of the map,
    // and both have to agree with the shortened file. The name list offset moves to 28 as well,
    // since it may not point past the map's end.
    WriteBigEndian32(&map28[12], 28);
    WriteBigEndian32(&map28[mapOffset + 12], 28);
    WriteBigEndian16(&map28[mapOffset + 26], 28);
    WriteWholeFile(tmp / "map28", map28);
    TKVResourceFile rf(FileAt(tmp / "map28"), false, false);
    EXPECT_TRUE(rf.IsValid());
    EXPECT_EQ(rf.CountTypes(), 0);
}

TEST_F(KVResourceFileTest, DataLengthsAreCheckedWhenLoading) {
    const std::string p = WithResources("lengths", {{1, "one"}, {2, "two"}});
    const std::string good = ReadWholeFile(p);
    TKVResourceFile rf(FileAt(p), false, false);
    ASSERT_TRUE(rf.IsValid());
    // The file changes under the open map: the second entry's length now runs past the data.
    std::string bytes = ReadWholeFile(p);
    // The first entry takes 4 + 3 = 7 bytes, so the second one's length is at 256 + 7. 0x1000 is
    // 4096, while only 14 bytes of data exist.
    WriteBigEndian32(&bytes[256 + 7], 0x1000);
    WriteWholeFile(p, bytes);
    TKVResource* r = nullptr;
    EXPECT_EQ(rf.GetOneResource(kTest, 2, &r, true), kBadMap);
    EXPECT_EQ(r, nullptr);
    // One bad entry does not spoil the file: the other resource still loads through the same map.
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, true), kKVNoErr);
    EXPECT_EQ(DataOf(r), "one");
    r->ReleaseResource();

    // Cut before the second entry: loading it fails and the file does not grow back.
    WriteWholeFile(p, good);
    // Opened for writing on purpose, because a read-only file could not grow whatever the loading
    // code did.
    TKVResourceFile writable(FileAt(p), true, false);
    ASSERT_TRUE(writable.IsValid());
    // Keeps the header and the 4-byte length of the first entry. The second entry, at 263, now
    // lies wholly past the end.
    ASSERT_EQ(truncate(p.c_str(), 260), 0);
    EXPECT_EQ(writable.GetOneResource(kTest, 2, &r, true), KVErr(0x80010027u));
    EXPECT_EQ(ReadWholeFile(p).size(), 260u);
}

TEST_F(KVResourceFileTest, AFileTheLayoutCannotHoldIsRefusedAndLeftAsItWas) {
    const std::string p = WithResources("full", {{1, "keep"}});
    const std::string before = ReadWholeFile(p);
    TKVResourceFile rf(FileAt(p), true, false);
    // Brings the file to 2799 resources. At 12 bytes an entry plus 38 bytes before them, the name
    // list would start at 33626, beyond the 32767 a signed 16-bit offset can hold. Adding still
    // succeeds; only the update refuses.
    for (short id = 2; id < 2800; ++id) ASSERT_EQ(Add(rf, Make("", id)), kKVNoErr);
    EXPECT_EQ(rf.UpdateResFile(nullptr), KVErr(0x80010022u));
    EXPECT_EQ(ReadWholeFile(p), before);
    EXPECT_TRUE(Leftovers(tmp.path()).empty());
    // Taking them out again makes it writable.
    for (short id = 2; id < 2800; ++id) {
        TKVResource* r = nullptr;
        // The last argument leaves the data unloaded, which is enough to take an entry out of the
        // map.
        ASSERT_EQ(rf.GetOneResource(kTest, id, &r, false), kKVNoErr);
        // Removal comes before the release because it needs the client's still valid pointer; the
        // release then gives up the object itself.
        ASSERT_EQ(r->Remove(), kKVNoErr);
        r->ReleaseResource();
    }
    EXPECT_EQ(rf.UpdateResFile(nullptr), kKVNoErr);
}

TEST_F(KVResourceFileTest, AFailedRewriteLeavesTheOldFileAndMap) {
    const std::string p = WithResources("atomic", {{1, "aaaaaaaa"}, {2, "bbbb"}});
    TKVResourceFile rf(FileAt(p), true, false);
    TKVResource* two = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 2, &two, true), kKVNoErr);
    // Without a pending change the update would have nothing to write and could not fail.
    ASSERT_EQ(two->Changed(), kKVNoErr);
    // The first resource's bytes are gone from under the map: the rewrite cannot copy them.
    ASSERT_EQ(truncate(p.c_str(), 258), 0);
    const std::string before = ReadWholeFile(p);
    EXPECT_NE(rf.UpdateResFile(nullptr), kKVNoErr);
    EXPECT_EQ(ReadWholeFile(p), before);
    EXPECT_TRUE(Leftovers(tmp.path()).empty());
    long attrs = 0;
    two->GetAttributes(attrs);
    EXPECT_TRUE(attrs & resChanged);
    SResRef* ref = nullptr;
    ASSERT_EQ(rf.FindResource(two, nullptr, nullptr, &ref), kKVNoErr);
    // The first entry takes 4 + 8 = 12 bytes, so 12 is where resource 2 was before the attempt.
    // Offsets meant for the new file must not stay in the map when the rewrite fails.
    EXPECT_EQ(ref->dataOffset, 12u);
    // Drops the changed mark so that the release below can let the resource go and no write is
    // left pending for the close.
    two->SetAttributes(0);
    two->ReleaseResource();
}

// Gives the permission bits alone, without the file type, or -1 when the file cannot be examined,
// which equals none of the modes tested.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The rewrite keeps the file's permissions, and goes through a temporary file under a name that
// cannot be guessed: links planted under the names it once used neither stop nor redirect it.
TEST_F(KVResourceFileTest, ARewriteKeepsThePermissionsAndFollowsNoPlantedLink) {
    const std::string p = WithResources("private", {{1, "secret"}});
    // Never created by the test. The links to it dangle, so the file can only appear if something
    // is created through one of them.
    const std::string victim = tmp / "victim";
    for (UInt32 tick = TickCount(), i = 0; i < 600; ++i)
        ASSERT_EQ(symlink(victim.c_str(), (tmp / ("Tmp" + std::to_string(tick + i))).c_str()), 0);
    for (mode_t mode : {0600, 0640, 0644}) {
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
        TKVResourceFile rf(FileAt(p), true, false);
        // The mode doubles as the resource ID: 0600, 0640 and 0644 are 384, 416 and 420, so each
        // pass adds a new resource and forces a rewrite.
        ASSERT_EQ(Add(rf, Make("more", short(mode))), kKVNoErr);
        ASSERT_EQ(rf.UpdateResFile(nullptr), kKVNoErr) << std::oct << mode;
        EXPECT_EQ(ModeOf(p), mode) << std::oct << mode;
    }
    EXPECT_NE(access(victim.c_str(), F_OK), 0) << "written through a planted link";
    TKVResourceFile rf(FileAt(p), true, false);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, true), kKVNoErr);
    EXPECT_EQ(DataOf(r), "secret");
    r->ReleaseResource();
}

TEST_F(KVResourceFileTest, WritingOneResourceInPlaceOrAtTheEnd) {
    const std::string p = WithResources("inplace", {{1, "12345678"}, {2, "xy"}});
    TKVResourceFile rf(FileAt(p), true, false);
    TKVResource* one = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &one, true), kKVNoErr);
    EXPECT_EQ(one->Write(), KVErr(0x800100C6u));  // not marked changed
    // The length stays at 8, so the write can reuse the old place: the file keeps its layout and
    // only the first four data bytes differ.
    std::memcpy(one->GetData(), "ABCD", 4);
    one->Changed();
    ASSERT_EQ(one->Write(), kKVNoErr);
    std::string bytes = ReadWholeFile(p);
    EXPECT_EQ(bytes.substr(256, 12), std::string("\0\0\0\x08"
                                                 "ABCD5678",
                                                 12));
    // Longer data goes to the end of the file, still readable before the rewrite.
    TKVResource* two = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 2, &two, true), kKVNoErr);
    TKVResource* longer = Make("a longer value", 3);
    rf.AddResource(longer);  // the creator's client is dropped below
    ASSERT_EQ(longer->Write(), kKVNoErr);
    EXPECT_GT(ReadWholeFile(p).size(), bytes.size());
    long stored = 0;
    // The stored size leaves out the 4-byte length before the data, hence 14 and not 18.
    EXPECT_EQ(rf.ResourceDiskSize(longer, stored), kKVNoErr);
    EXPECT_EQ(stored, 14);
    longer->ReleaseResource();  // written: the map lets it go
    TKVResource* again = nullptr;
    // The object was let go, so this builds a new one from the bytes at the end of the file. It
    // works because the open map already knows their offset.
    ASSERT_EQ(rf.GetOneResource(kTest, 3, &again, true), kKVNoErr);
    EXPECT_EQ(DataOf(again), "a longer value");
    again->ReleaseResource();
    // Protection blocks both marking as changed and removal. It is lifted again before the
    // release, so the map ends up with its ordinary attributes.
    two->SetAttributes(resProtected);
    EXPECT_EQ(two->Changed(), KVErr(0x800100C6u));
    EXPECT_EQ(two->Remove(), KVErr(0x800100C4u));
    two->SetAttributes(0);
    two->ReleaseResource();
    one->ReleaseResource();
    ASSERT_EQ(rf.UpdateResFile(nullptr), kKVNoErr);
    // The rewrite packs the data back to back right after the header.
    bytes = ReadWholeFile(p);
    EXPECT_EQ(ReadBigEndian32(bytes.data()), 256u);
    // Three entries, each with a 4-byte length: 4 + 8, 4 + 2 and 4 + 14, together 36 bytes. The
    // map therefore starts at 256 + 36 = 292, with no gap left from the earlier writes.
    EXPECT_EQ(ReadBigEndian32(bytes.data() + 8), 12u + 6u + 18u);
    EXPECT_EQ(ReadBigEndian32(bytes.data() + 4), 256u + 36u);
}

TEST_F(KVResourceFileTest, ClosingNeverFreesWhatClientsHold) {
    const std::string p = WithResources("held", {{1, "kept"}, {2, "gone"}});
    TKVResource* held = nullptr;
    {
        TKVResourceFile rf(FileAt(p), false, false);
        ASSERT_EQ(rf.GetOneResource(kTest, 1, &held, true), kKVNoErr);
        TKVResource* unheld = nullptr;
        ASSERT_EQ(rf.GetOneResource(kTest, 2, &unheld, true), kKVNoErr);
        // Now there are two clients, so two releases are needed. The pointer must not be used
        // after the second one.
        unheld->AddClient();
        unheld->ReleaseResource();  // still one client: stays
        unheld->ReleaseResource();
    }
    EXPECT_EQ(DataOf(held), "kept");
    // Closing cuts the tie to the file but leaves the object and its data to the client, who frees
    // it with the last release. Writing fails because there is no map to find it in.
    EXPECT_EQ(held->GetFile(), nullptr);
    EXPECT_EQ(held->Write(), kNotFound);
    held->ReleaseResource();

    TKVResourceFile rf(FileAt(p), false, false);
    TKVResource* detached = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 2, &detached, true), kKVNoErr);
    // Takes the object out of the map while the file stays open. The entry on disk remains, so the
    // next lookup loads a second, separate object, and both need a release.
    ASSERT_EQ(detached->Detach(), kKVNoErr);
    EXPECT_EQ(detached->GetFile(), nullptr);
    TKVResource* fresh = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 2, &fresh, true), kKVNoErr);
    EXPECT_NE(fresh, detached);
    fresh->ReleaseResource();
    detached->ReleaseResource();
}

TEST_F(KVResourceFileTest, AReleaseOfAChangedResourceWaitsForItsWrite) {
    const std::string p = WithResources("changed", {{1, "v1"}});
    TKVResourceFile rf(FileAt(p), true, false);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, true), kKVNoErr);
    r->Changed();
    // The client is gone although the call reports an error. The map keeps the object because its
    // data exists nowhere else yet.
    EXPECT_EQ(r->ReleaseResource(), KVErr(0x800100C6u));
    SResRef* ref = nullptr;
    ASSERT_EQ(rf.FindResource(r, nullptr, nullptr, &ref), kKVNoErr);
    ASSERT_EQ(rf.WriteResource(r), kKVNoErr);
    TKVResource* same = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &same, true), kKVNoErr);
    // Writing clears the changed mark but does not drop the object, so a lookup finds it in memory
    // again and adds a client. The release after that is the one that lets it go.
    EXPECT_EQ(same, r);
    EXPECT_EQ(same->ReleaseResource(), kKVNoErr);
    EXPECT_NE(rf.FindResource(r, nullptr, nullptr, &ref), kKVNoErr);
}

TEST_F(KVResourceFileTest, RenumberingAndRenamingAreWritten) {
    const std::string p = WithResources("info", {{1, "x"}});
    {
        TKVResourceFile rf(FileAt(p), true, false);
        TKVResource* r = nullptr;
        ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, false), kKVNoErr);
        TKVString255 name("renamed");
        // The data was never loaded and Changed is not called: a new ID or name alone is enough
        // for the close to write, and the rewrite copies "x" from the old file.
        ASSERT_EQ(r->SetInfo(9, &name), kKVNoErr);
        r->ReleaseResource();
    }
    TKVResourceFile rf(FileAt(p), false, false);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetNamedResource(kTest, TKVString255("renamed"), &r, true), kKVNoErr);
    EXPECT_EQ(r->GetID(), 9);
    EXPECT_EQ(DataOf(r), "x");
    r->ReleaseResource();
}

// An ID is a signed 16-bit number: one beyond that range names no resource, never another one.
TEST_F(KVResourceFileTest, AnIDOutsideTheSixteenBitRangeFindsNothing) {
    TKVResourceFile rf(FileAt(WithResources("ids", {{1, "one"}, {-5, "minus five"}})), false,
                       false);
    ASSERT_TRUE(rf.IsValid());
    // Cut to 16 bits, 65537 and -65535 would both become 1, and 65531 would become -5, so a
    // careless conversion would find an existing resource.
    struct Case {
        long id;
        KVErr result;
    } cases[] = {{1, kKVNoErr}, {-5, kKVNoErr}, {65537, kNotFound}, {65531, kNotFound},
                 {-65535, kNotFound}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TKVResource* r = nullptr;
        EXPECT_EQ(rf.GetOneResource(kTest, c.id, &r, true), c.result);
        EXPECT_EQ(r != nullptr, c.result == kKVNoErr);
        if (r) r->ReleaseResource();
    }
}

TEST_F(KVResourceFileTest, UniqueIDsSkipThoseInUse) {
    const std::string p = WithResources("ids", {{100, ""}, {101, ""}});
    TKVResourceFile rf(FileAt(p), false, false);
    // Searches for a seed whose first random number, masked to 14 bits, is 100. Seeding again
    // before each call replays that number, so the search for a free ID starts at 100.
    unsigned seed = 0;
    for (;; ++seed) {
        std::srand(seed);
        if ((std::rand() & 0x3FFF) == 100) break;
    }
    std::srand(seed);
    // 100 and 101 are taken for this type, so the next free ID is 102. IDs are counted per type,
    // which is why an unused type gets 100 itself.
    EXPECT_EQ(rf.UniqueResourceID(kTest), 102);
    std::srand(seed);
    EXPECT_EQ(rf.UniqueResourceID(FOUR_CHAR_CODE("NONE")), 100);
}

TEST_F(KVResourceFileTest, PurgingReleasesOnlyUnheldPurgeableResources) {
    const std::string p = Fresh("purge");
    {
        TKVResourceFile rf(FileAt(p), true, false);
        TKVResource* a = Make(std::string(100, 'a'), 1);
        TKVResource* b = Make(std::string(100, 'b'), 2);
        rf.AddResource(a);
        rf.AddResource(b);
        rf.UpdateResFile(nullptr);
        a->SetAttributes(resPurgeable | resPreload);
        b->SetAttributes(resPurgeable);
        rf.UpdateResFile(nullptr);  // nothing marked changed: attributes alone are not written
        // Marking both as changed is what brings the new attributes into the file; the reopened
        // file below depends on them.
        a->Changed();
        b->Changed();
        rf.UpdateResFile(nullptr);
        a->ReleaseResource();
        b->ReleaseResource();
    }
    TKVResourceFile rf(FileAt(p), false, true);  // preloads the first
    TKVResource* b = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 2, &b, true), kKVNoErr);
    long freed = 0;
    // Asks for far more than can be freed, so every candidate is tried. Only the preloaded
    // resource has no client; the other is purgeable too but held by b.
    EXPECT_EQ(rf.PurgeResources(1000000, freed), kKVNoErr);
    // The amount covers the object as well as its 100 data bytes.
    EXPECT_EQ(freed, 100 + long(sizeof(TKVResource)));
    EXPECT_EQ(DataOf(b), std::string(100, 'b'));
    b->ReleaseResource();
}

TEST_F(KVResourceFileTest, StringListsFallBackAlongTheChainAndStopAtTheirEnd) {
    const std::string older = WithResources(
        "older", {{128, StringList({"o1", "o2", "o3", "o4"})}, {129, StringList({"only old"})}},
        kStrList);
    const std::string newer =
        WithResources("newer", {{128, StringList({"n1", "n2", "n3"})}, {130, ""}}, kStrList);
    const std::string cut =
        WithResources("cut", {{131, StringList({"a", "b"}, 3) + "\x05xy"}}, kStrList);
    TKVResourceFile a(FileAt(older), false, false);
    // Opened last, so it is the current file and is searched before the older one.
    TKVResourceFile b(FileAt(newer), false, false);
    TKVString255 s;
    EXPECT_EQ(KVGetIndString(s, 128, 0), kNotFound);
    ASSERT_EQ(KVGetIndString(s, 128, 3), kKVNoErr);
    EXPECT_EQ(std::string(s), "n3");
    // The newer file's list 128 has three strings and hides the older list of four. The search
    // moves on only when a file lacks the resource, not when the index is too high.
    EXPECT_EQ(KVGetIndString(s, 128, 4), kNotFound);  // not taken from the older file
    ASSERT_EQ(KVGetIndString(s, 129, 1), kKVNoErr);
    EXPECT_EQ(std::string(s), "only old");
    // The method looks in its own file alone, unlike the free function above it.
    EXPECT_EQ(b.GetIndString(s, 129, 1, true), kNotFound);
    EXPECT_EQ(KVGetIndString(s, 130, 1), kNotFound);  // an empty list
    unsigned long count = 0;
    ASSERT_EQ(KVCountIndString(count, 129), kKVNoErr);
    EXPECT_EQ(count, 1u);
    {
        TKVResourceFile c(FileAt(cut), false, false);
        ASSERT_EQ(KVGetIndString(s, 131, 2), kKVNoErr);
        EXPECT_EQ(std::string(s), "b");
        EXPECT_EQ(KVGetIndString(s, 131, 3), kNotFound);  // announced, but cut short
        ASSERT_EQ(KVCountIndString(count, 131), kKVNoErr);
        // The count is read from the head of the list without walking the strings, so it can be
        // higher than the number that can be fetched.
        EXPECT_EQ(count, 3u);
    }
    // Closing the file of the inner scope makes the one opened before it current again.
    EXPECT_EQ(TKVResourceFile::sCurResFile, &b);
}

TEST_F(KVResourceFileTest, LookupsWithoutFilesAskTheLostResourceHandler) {
    TKVResource* kept = Make("x", 1);
    // Points at a real object first, so that the null below shows the failed lookup clearing it.
    // The object itself is still released through kept.
    TKVResource* r = kept;
    EXPECT_EQ(KVGetResource(kTest, 1, &r, true), kNotFound);
    EXPECT_EQ(r, nullptr);
    kept->ReleaseResource();
    TKVLostResourceHandler base;
    TKVResourceFile::sLostResourceHandler = &base;
    EXPECT_EQ(KVGetResource(kTest, 1, &r, true), kNotFound);
    // The handler is a static pointer to a local object, so it has to be reset before that
    // object's life ends.
    TKVResourceFile::sLostResourceHandler = nullptr;
    EXPECT_EQ(KVGetOneResource(kTest, 1, &r, true), kNotFound);
    TKVString255 s;
    EXPECT_EQ(KVGetIndString(s, 1, 1), kNotFound);

    const std::string p = WithResources("chain", {{7, "seven"}});
    const std::string q = Fresh("top");
    TKVResourceFile base_file(FileAt(p), false, false);
    TKVResourceFile top(FileAt(q), false, false);
    // Looks only in the current file, here the empty one opened last; KVGetResource goes on to the
    // file below it.
    EXPECT_EQ(KVGetOneResource(kTest, 7, &r, true), kNotFound);
    ASSERT_EQ(KVGetResource(kTest, 7, &r, true), kKVNoErr);
    EXPECT_EQ(DataOf(r), "seven");
    r->ReleaseResource();
}

TEST_F(KVResourceFileTest, TheRegistryKeepsOneNumberPerPathAndReopens) {
    const std::string p = WithResources("registry", {{1, "r"}});
    SInt32 index = -1;
    {
        TKVResourceFile a(FileAt(p), false, false);
        TKVResourceFile b(FileAt(p), false, false);
        EXPECT_EQ(a.GetRegistryIndex(), b.GetRegistryIndex());
        // The number belongs to the path and outlives both objects, so it can be used to open the
        // file again after they are closed.
        index = a.GetRegistryIndex();
    }
    EXPECT_EQ(TKVResourceFile::sCurResFile, nullptr);
    bool wasOpen = true;
    // Opens the file anew and makes it current. The object comes from the heap and belongs to the
    // caller, who has to delete it before TearDown shuts the chain down.
    TKVResourceFile* reopened = TKVResourceFile::ResolveResFileRef(UInt32(index), wasOpen);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(wasOpen);
    EXPECT_EQ(TKVResourceFile::sCurResFile, reopened);
    EXPECT_EQ(TKVResourceFile::ResolveResFileRef(UInt32(index), wasOpen), reopened);
    EXPECT_TRUE(wasOpen);
    // A number that was never given out yields null and opens nothing.
    EXPECT_EQ(TKVResourceFile::ResolveResFileRef(99, wasOpen), nullptr);
    delete reopened;
}

TEST_F(KVResourceFileTest, SavingUnderAnotherNameKeepsHeldResources) {
    const std::string p = WithResources("source", {{1, "one"}});
    const std::string q = tmp / "target";
    TKVResourceFile rf(FileAt(p), true, false);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, true), kKVNoErr);
    // With true as the second argument the old path is gone afterwards, so this acts as a move.
    // The open object goes on with the new file, and the pointers clients hold stay valid.
    ASSERT_EQ(rf.WriteResFile(FileAt(q), true, nullptr), kKVNoErr);
    EXPECT_EQ(access(p.c_str(), F_OK), -1);
    EXPECT_EQ(r->GetFile(), &rf);
    TKVResource* same = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &same, true), kKVNoErr);
    // The map still knows the object loaded before the move, so no second copy is read from the
    // new file.
    EXPECT_EQ(same, r);
    same->ReleaseResource();
    r->ReleaseResource();
    TKVStringUTF8 full;
    rf.GetFile()->GetFileFullPathName(full);
    EXPECT_EQ(Text(full), q);
}

TEST_F(KVResourceFileTest, AResourceStreamReadsFieldsOfTheData) {
    std::string data(6, '\0');
    WriteBigEndian32(&data[0], 100000);
    // 0xFFFE read as a signed 16-bit value is -2, which shows that the sign is kept. The long
    // before it takes 4 bytes, so this field starts at byte 4.
    WriteBigEndian16(&data[4], 0xFFFE);
    const std::string p = WithResources("fields", {{1, data}});
    TKVResourceFile rf(FileAt(p), false, false);
    TKVResource* r = nullptr;
    ASSERT_EQ(rf.GetOneResource(kTest, 1, &r, true), kKVNoErr);
    TKVResourceStream s(r);
    long l = 0;
    short h = 0;
    s >> l >> h;
    EXPECT_EQ(l, 100000);
    EXPECT_EQ(h, -2);
    EXPECT_EQ(s.GetResource(), r);
    r->ReleaseResource();
}

}  // namespace
