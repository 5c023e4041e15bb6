#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../TileStoreFixture.h"
#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

using PagingFile = TileStoreTest;

namespace {

int gFreeCalls = 0;
IPictureDatabase* gDisposable = nullptr;
bool refuseToFree() {
    ++gFreeCalls;
    return false;
}
bool disposeOne() {
    ++gFreeCalls;
    if (!gDisposable) return false;
    gDisposable->dispose_database();
    gDisposable = nullptr;
    return true;
}
short gReportedCode = 0;
std::string gReportedText;
void recordReport(short code, unsigned char* text) {
    gReportedCode = code;
    char buf[256];
    CopyPascalStringToC(text, buf, sizeof buf);
    gReportedText = buf;
}

}  // namespace

TEST_F(PagingFile, EveryPixelSurvivesARoundTrip) {
    // 16 tiles through a pool of 8, twice over.
    const int w = 240 * 4 - 7, h = 240 * 4 - 3;
    IPictureDatabase* a = Make(short(w), short(h));
    IPictureDatabase* b = Make(short(w), short(h));
    FillPattern(a, w, h, 1);
    FillPattern(b, w, h, 2);
    EXPECT_EQ(pool->get_n_tiles(), 8);
    EXPECT_TRUE(pool->GetTempFileOpen());
    EXPECT_EQ(CheckPattern(a, w, h, 1), 0);
    EXPECT_EQ(CheckPattern(b, w, h, 2), 0);
    EXPECT_EQ(CheckPattern(a, w, h, 1), 0);
    EXPECT_FALSE(pool->GetDiskError());
    EXPECT_FALSE(pool->GetTempFileOverflow());
}

TEST_F(PagingFile, UniformTilesBecomeConstantsWithoutTheFile) {
    IPictureDatabase* db = Make(240 * 3, 240 * 3, 0);
    for (int i = 0; i < 9; ++i) {
        ITile* t = db->load_tile(short(i % 3), short(i / 3), true, false);
        ASSERT_NE(t, nullptr);
        FillTile(t, 0xFF000000);
    }
    // The ninth load evicted the first tile, written as a constant.
    ITileControl* e = db->GetTileControl(0);
    EXPECT_EQ(e->GetTile(), nullptr);
    EXPECT_TRUE(e->IsConstant());
    EXPECT_EQ(e->GetConstValue(), 0xFF000000u);
    EXPECT_FALSE(e->GetFlag(ITileControl::kSlot));
    EXPECT_FALSE(pool->GetTempFileOpen());
    // A tile that had a slot gives it back when it turns uniform.
    ITile* t = db->load_tile(1, 0, true, false);
    t->RGetData()[100] = 1;
    ASSERT_TRUE(pool->write_tile(t, db->GetTileControl(1)));
    EXPECT_EQ(db->GetTileControl(1)->GetDiskAddr(), UInt64(kTileBytes));
    t->RGetData()[100] = 0xFF000000;
    ASSERT_TRUE(pool->write_tile(t, db->GetTileControl(1)));
    EXPECT_FALSE(db->GetTileControl(1)->GetFlag(ITileControl::kSlot));
    EXPECT_EQ(db->GetTileControl(1)->GetDiskAddr(), 0u);
    EXPECT_TRUE(t->GetFlag(ITile::kConstant));
}

TEST_F(PagingFile, SlotsAreTakenLowestFirstAndTheFileGrowsBy101) {
    std::vector<ITileControl> e(202);
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e[1]));
    EXPECT_EQ(e[1].GetDiskAddr(), UInt64(kTileBytes));
    EXPECT_EQ(pool->GetSlotsInFile(), 101);
    struct stat st;
    ASSERT_EQ(fstat(pool->GetTempFileDescriptor(), &st), 0);
    EXPECT_EQ(st.st_size, 101 * kTileBytes);
    for (int i = 2; i <= 100; ++i) ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e[i]));
    EXPECT_EQ(pool->GetSlotsInFile(), 101);
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e[101]));
    EXPECT_EQ(pool->GetSlotsInFile(), 202);
    EXPECT_EQ(e[101].GetDiskAddr(), UInt64(101) * kTileBytes);
    pool->free_tile_in_temp_file(&e[5]);
    EXPECT_FALSE(e[5].GetFlag(ITileControl::kSlot));
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e[200]));
    EXPECT_EQ(e[200].GetDiskAddr(), UInt64(5) * kTileBytes);
}

TEST_F(PagingFile, SlotMapGrowsPastItsFirstCapacity) {
    std::vector<ITileControl> e(1300);
    for (auto& c : e) ASSERT_TRUE(pool->allocate_tile_in_temp_file(&c));
    EXPECT_GE(pool->GetSlotCapacity(), 2000);
    EXPECT_EQ(e.back().GetDiskAddr(), UInt64(1300) * kTileBytes);
}

// Offsets are 64-bit: a slot past 4 GiB must not land on slot 1.
TEST_F(PagingFile, SlotsPastFourGigabytesKeepTheirOwnData) {
    IPictureDatabase* db = Make(240 * 2, 240);
    ITile* low = db->load_tile(0, 0, true, false);
    ITile* high = db->load_tile(1, 0, true, false);
    for (int i = 0; i < kTileElements; ++i) {
        low->RGetData()[i] = UInt32(i);
        high->RGetData()[i] = ~UInt32(i);
    }
    ASSERT_TRUE(pool->write_tile(low, db->GetTileControl(0)));
    ITileControl* far = db->GetTileControl(1);
    far->SetFlag(ITileControl::kSlot);
    far->SetDiskAddr(UInt64(18642) * kTileBytes);  // modulo 2^32 this lies inside slot 0..1
    ASSERT_TRUE(pool->write_tile(high, far));
    ITile scratch;
    ASSERT_TRUE(pool->read_tile(&scratch, db->GetTileControl(0)->GetDiskAddr()));
    EXPECT_EQ(std::memcmp(scratch.RGetData(), low->RGetData(), kTileBytes), 0);
    ASSERT_TRUE(pool->read_tile(&scratch, far->GetDiskAddr()));
    EXPECT_EQ(std::memcmp(scratch.RGetData(), high->RGetData(), kTileBytes), 0);
}

// With nowhere to page a tile to, it keeps its pixels in memory, still dirty; the host is
// told once.
TEST_F(PagingFile, AFullDiskKeepsTheTileInMemoryAndTellsOnce) {
    TestSetPagingFileLimit(0);
    HostInfoStorage::pfnAppFreeMemCallback = refuseToFree;
    for (tile_data_type type : {tile_data_type(0), tile_data_type(5), tile_data_type(2)}) {
        gFreeCalls = 0;
        IPictureDatabase* db = Make(240, 240, 0x8000, type);
        ITile* t = db->load_tile(0, 0, true, false);
        t->RGetData()[7] = 1;
        ITileControl* e = db->GetTileControl(0);
        EXPECT_FALSE(pool->write_tile(t, e));
        EXPECT_EQ(gFreeCalls, 1);
        EXPECT_FALSE(e->GetFlag(ITileControl::kLost));
        EXPECT_FALSE(t->IsDiskFull());
        EXPECT_TRUE(t->GetFlag(ITile::kDirty));
        EXPECT_EQ(e->GetTile(), t);
        EXPECT_EQ(t->RGetData()[7], 1u);
        EXPECT_EQ(pool->GetTempFileOverflow(), type == 0) << type;
        pool->SetTempFileOverflow(false);
    }
}

// A pool whose tiles cannot be paged out grows past its limit instead of losing any of them.
TEST_F(PagingFile, APoolThatCannotPageOutKeepsEveryTileOverItsLimit) {
    TestSetPagingFileLimit(3 * kTileBytes);  // slots 1 and 2 only
    HostInfoStorage::pfnAppFreeMemCallback = refuseToFree;
    IPictureDatabase* db = Make(240 * 4, 240 * 4);
    FillPattern(db, 240 * 4, 240 * 4);
    EXPECT_TRUE(pool->GetTempFileOverflow());
    for (int i = 0; i < db->GetEntryCount(); ++i)
        EXPECT_FALSE(db->GetTileControl(i)->GetFlag(ITileControl::kLost)) << i;
    EXPECT_EQ(CheckPattern(db, 240 * 4, 240 * 4), 0);
    EXPECT_GT(pool->get_n_tiles(), 8);
}

TEST_F(PagingFile, TheHostIsAskedToFreeSlotsBeforeATileIsLost) {
    TestSetPagingFileLimit(2 * kTileBytes);  // one usable slot
    HostInfoStorage::pfnAppFreeMemCallback = disposeOne;
    gFreeCalls = 0;
    IPictureDatabase* old = new IPictureDatabase();
    old->new_database(240, 240, 0, 0, 0, 0);
    gDisposable = old;
    ITile* t = old->load_tile(0, 0, true, false);
    t->RGetData()[1] = 1;
    ASSERT_TRUE(pool->write_tile(t, old->GetTileControl(0)));  // takes the only slot
    IPictureDatabase* db = Make(240, 240);
    ITile* u = db->load_tile(0, 0, true, false);
    u->RGetData()[1] = 2;
    EXPECT_TRUE(pool->write_tile(u, db->GetTileControl(0)));
    EXPECT_EQ(gFreeCalls, 1);
    EXPECT_EQ(gDisposable, nullptr);
    EXPECT_EQ(db->GetTileControl(0)->GetDiskAddr(), UInt64(kTileBytes));
    EXPECT_FALSE(pool->GetTempFileOverflow());
}

// The host's clean-up may dispose the very database whose tile is being paged out.
TEST_F(PagingFile, ATileWhoseDatabaseIsDisposedDuringItsWriteIsSimplyFreed) {
    TestSetPagingFileLimit(kTileBytes);  // no usable slot at all
    HostInfoStorage::pfnAppFreeMemCallback = disposeOne;
    IPictureDatabase* old = new IPictureDatabase();
    old->new_database(240 * 8, 240, 0, 0, 0, 0);
    gDisposable = old;
    for (int c = 0; c < 8; ++c) old->load_tile(short(c), 0, true, false)->RGetData()[3] = 1;
    IPictureDatabase* db = Make(240, 240);
    ITile* t = db->load_tile(0, 0, true, false);  // pool full of the old database's tiles
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gDisposable, nullptr);
    EXPECT_EQ(t->GetControl(), db->GetTileControl(0));
    EXPECT_FALSE(pool->GetTempFileOverflow());
}

TEST_F(PagingFile, AFailedWriteKeepsTheTileAndReportsOnlyItself) {
    IPictureDatabase* db = Make(240 * 2, 240);
    ITile* t = db->load_tile(0, 0, true, false);
    t->RGetData()[9] = 9;
    ASSERT_TRUE(pool->open_temp_file(false));
    ITileControl* e = db->GetTileControl(0);
    e->SetFlag(ITileControl::kSlot);
    e->SetDiskAddr(1ull << 62);  // no file system takes a write there
    EXPECT_FALSE(pool->write_tile(t, e));
    EXPECT_TRUE(pool->GetDiskError());
    EXPECT_TRUE(t->GetFlag(ITile::kDirty));
    EXPECT_EQ(e->GetTile(), t);
    EXPECT_FALSE(pool->flush_tile(t, true));
    EXPECT_EQ(e->GetTile(), t);
    EXPECT_EQ(t->RGetData()[9], 9u);
    // A good write succeeds while the flag waits for the host to clear it.
    ITile* other = db->load_tile(1, 0, true, false);
    other->RGetData()[9] = 8;
    EXPECT_TRUE(pool->write_tile(other, db->GetTileControl(1)));
    EXPECT_TRUE(pool->GetDiskError());
    e->ClearFlag(ITileControl::kSlot);
    e->SetDiskAddr(0);
    EXPECT_TRUE(pool->flush_tile(t, true));
    EXPECT_EQ(db->GetPixel(0, 9), 9u);
}

TEST_F(PagingFile, AFailedReadLeavesTheEntryAsItWas) {
    IPictureDatabase* db = Make(240, 240);
    ITileControl* e = db->GetTileControl(0);
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(e));
    e->SetFlags(ITileControl::kSlot);
    e->SetDiskAddr(UInt64(5000) * kTileBytes);  // past the end of the file
    EXPECT_EQ(db->load_tile(0, 0, false, false), nullptr);
    EXPECT_TRUE(pool->GetDiskError());
    EXPECT_EQ(e->GetTile(), nullptr);
    EXPECT_EQ(e->GetFlags(), ITileControl::kSlot);
    EXPECT_EQ(db->GetPixel(1, 1), 0u);
    e->SetDiskAddr(kTileBytes);
}

TEST_F(PagingFile, ReadingAddressZeroIsRefused) {
    ITile t;
    EXPECT_FALSE(pool->read_tile(&t, 0));
    EXPECT_FALSE(pool->read_tile(nullptr, kTileBytes));
    EXPECT_FALSE(pool->GetTempFileOpen());
    EXPECT_FALSE(pool->GetDiskError());
}

TEST_F(PagingFile, UniformityCheck) {
    ITile t;
    FillTile(&t, 4);
    UInt32 v = 0;
    EXPECT_TRUE(ITileManager::tile_is_constant(&t, v));
    EXPECT_EQ(v, 4u);
    for (int i : {1, 239, 28800, 57360, 57599, 30000}) {
        FillTile(&t, 4);
        t.RGetData()[i] = 5;
        EXPECT_FALSE(ITileManager::tile_is_constant(&t, v)) << i;
    }
}

// Each test that looks into the per-user folder has a temporary folder of its own: the folder
// goes whenever no paging file is in it, and a paging file is unlinked once open, so another
// test's cleanup running at the same time could take it away.
TEST_F(PagingFile, IsAPrivateFileInAPerUserFolder) {
    TestTempFolder base;
    TestEnvironmentSetting tmp("TMPDIR", base.path());
    ASSERT_TRUE(pool->open_temp_file(false));
    const std::string path = pool->GetTempFilePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_EQ(folder.substr(folder.rfind('/') + 1), "lumivar-" + std::to_string(geteuid()));
    struct stat st;
    ASSERT_EQ(fstat(pool->GetTempFileDescriptor(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(path.substr(path.rfind('/') + 1, 5), "Temp-");
    // Unlinked once open: a crash leaves nothing behind, and the file still pages.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    ITileControl e;
    ASSERT_TRUE(pool->allocate_tile_in_temp_file(&e));
    EXPECT_TRUE(pool->cleanupTiles());
    EXPECT_FALSE(pool->GetTempFileOpen());
    EXPECT_EQ(pool->GetSlotsInFile(), 0);
}

// The per-user folder goes with the last paging file in it, is made again for the next, and
// stays while another run's file is there.
TEST_F(PagingFile, TheFolderGoesWithTheLastFileInIt) {
    TestTempFolder base;
    TestEnvironmentSetting tmp("TMPDIR", base.path());
    const std::string folder = base.path() + "/lumivar-" + std::to_string(geteuid());
    ASSERT_TRUE(pool->open_temp_file(false));
    EXPECT_EQ(pool->GetTempFilePath().substr(0, folder.size()), folder);
    EXPECT_TRUE(pool->cleanupTiles());
    EXPECT_NE(access(folder.c_str(), F_OK), 0) << "removed when empty";
    ASSERT_TRUE(pool->open_temp_file(false)) << "made again";
    const std::string other = folder + "/Temp-another-run";
    { std::ofstream(other) << "x"; }
    EXPECT_TRUE(pool->cleanupTiles());
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
}

// Another instance's file of the same name, or a link planted there, is left alone.
TEST_F(PagingFile, LeavesOtherFilesOfTheSameNameAlone) {
    TestTempFolder base;
    TestEnvironmentSetting tmp("TMPDIR", base.path());
    Str63 name;
    CopyCStringToPascal("Shared", name, sizeof name);
    pool->SetTempFileName(name);
    ASSERT_TRUE(pool->open_temp_file(false));
    const std::string first = pool->GetTempFilePath();
    const std::string folder = first.substr(0, first.rfind('/'));
    const std::string plain = folder + "/Shared";
    { std::ofstream(plain) << "someone else's"; }
    pool->cleanupTiles();
    ASSERT_TRUE(pool->open_temp_file(false));
    EXPECT_NE(pool->GetTempFilePath(), first);
    EXPECT_NE(pool->GetTempFilePath(), plain);
    std::ifstream in(plain);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "someone else's");
    unlink(plain.c_str());
    pool->cleanupTiles();
}

TEST_F(PagingFile, TempFileName) {
    Str63 name;
    CopyCStringToPascal("Pages", name, sizeof name);
    pool->SetTempFileName(name);
    Str63 empty = {0};
    pool->SetTempFileName(empty);
    pool->SetTempFileName(nullptr);
    ASSERT_TRUE(pool->open_temp_file(false));
    const std::string path = pool->GetTempFilePath();
    EXPECT_EQ(path.substr(path.rfind('/') + 1, 6), "Pages-");
    pool->cleanupTiles();
    // Bounded: a name with a path separator and more than the field holds.
    Str255 longName;
    CopyCStringToPascal(("../" + std::string(200, 'x')).c_str(), longName, sizeof longName);
    pool->SetTempFileName(longName);
    ASSERT_TRUE(pool->open_temp_file(false));
    const std::string p2 = pool->GetTempFilePath();
    EXPECT_EQ(p2.substr(0, p2.rfind('/')), path.substr(0, path.rfind('/')));
    EXPECT_EQ(p2.substr(p2.rfind('/') + 1, 63), ".._" + std::string(60, 'x'));
}

// Where neither the usual folder nor one of our own making can be had (here a link in its place
// on a file system without a free inode), the report names it and tiles are lost, never written
// through the link.
TEST_F(PagingFile, AFolderThatCannotBeUsedIsReportedWithItsPath) {
    HostInfoStorage::pfnAppStopAlertCallback = recordReport;
    HostInfoStorage::pfnAppFreeMemCallback = refuseToFree;
    char top[] = "/tmp/lumivar-paging-test-XXXXXX";
    ASSERT_NE(mkdtemp(top), nullptr);
    // Deep enough that the reported path does not fit a Pascal string.
    const std::string deep = std::string(top) + "/" + std::string(120, 'd');
    const std::string deeper = deep + "/" + std::string(120, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(deeper.c_str(), 0700), 0);
    const std::string target = std::string(top) + "/elsewhere";
    mkdir(target.c_str(), 0700);
    {
        SmallFileSystem full(deeper, "size=1m,nr_inodes=2,mode=0700");
        if (!full.mounted()) {
            rmdir(deeper.c_str());
            rmdir(deep.c_str());
            rmdir(target.c_str());
            rmdir(top);
            SKIP_OR_FAIL_UNDER_CI(full.why());
        }
        const std::string link = full.path() + "/lumivar-" + std::to_string(geteuid());
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        TestEnvironmentSetting tmpdir("TMPDIR", full.path());
        gReportedCode = 0;
        EXPECT_FALSE(pool->open_temp_file(false));
        EXPECT_EQ(gReportedCode, 603);
        EXPECT_EQ(gReportedText, (link + "/Temp").substr(0, 255));
        // A tile that then has to be paged out stays in memory, not written through the link.
        IPictureDatabase* db = Make(240, 240);
        ITile* t = db->load_tile(0, 0, true, false);
        t->RGetData()[2] = 2;
        EXPECT_FALSE(pool->write_tile(t, db->GetTileControl(0)));
        EXPECT_TRUE(t->GetFlag(ITile::kDirty));
        EXPECT_EQ(t->RGetData()[2], 2u);
        unlink(link.c_str());
    }
    rmdir(target.c_str());
    rmdir(deeper.c_str());
    rmdir(deep.c_str());
    rmdir(top);
}

// A disk with less room than one growth step (about 23 MB) but room for some tiles: the store
// takes the room there is, and only what does not fit is lost. A real file system, since only
// the kernel says how much a file can grow.
TEST_F(PagingFile, ASmallDiskIsFilledBeforeTilesAreLost) {
    constexpr long kDisk = 8L << 20;
    SmallFileSystem disk("/tmp", "size=" + std::to_string(kDisk) + ",mode=0700");
    if (!disk.mounted()) SKIP_OR_FAIL_UNDER_CI(disk.why());
    TestEnvironmentSetting tmpdir("TMPDIR", disk.path());
    HostInfoStorage::pfnAppFreeMemCallback = refuseToFree;
    const int fits = int(kDisk / kTileBytes);  // slot 0 is a hole, never written
    std::vector<ITileControl> e(size_t(fits) + 1);
    int stored = 0;
    while (stored < int(e.size()) && pool->allocate_tile_in_temp_file(&e[size_t(stored)])) ++stored;
    EXPECT_GE(stored, fits - 2);  // the file system's own blocks take a little
    EXPECT_LE(stored, fits);
    EXPECT_EQ(e[0].GetDiskAddr(), UInt64(kTileBytes));
    pool->cleanupTiles();
}
