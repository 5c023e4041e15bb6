/*
 * Checks volume look-up against the machine's real mounts, so the expectations are relations
 * between answers and not fixed names or sizes. The first test walks the volumes by index and
 * feeds each name back into a look-up by name. The others go from a path to a reference number,
 * and the last counts stat calls to keep a repeated look-up cheap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/files/Volumes.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(Volumes, EveryVolumeIsFoundByIndexByReferenceAndByName) {
    int count = 0;
    // Indexes start at 1 and the first nsvErr ends the walk; another error fails the test instead
    // of looping on.
    for (SInt16 i = 1;; ++i) {
        Str255 name;
        XVolumeParam x{};
        x.ioNamePtr = name;
        x.ioVolIndex = i;
        OSErr err = PBXGetVolInfoSync(&x);
        if (err == nsvErr) break;
        ASSERT_EQ(err, noErr);
        ++count;
        EXPECT_EQ(x.ioVRefNum, -i);
        EXPECT_LE(x.ioVFreeBytes, x.ioVTotalBytes);
        EXPECT_EQ(FSVolumeMountPoint(x.ioVRefNum),
                  std::string(reinterpret_cast<char*>(name + 1), name[0]));

        // By name, with the HFS separator after it.
        Str255 byName;
        std::memcpy(byName, name, size_t(name[0]) + 1);
        // Lengthens the Pascal string by one and puts the colon in the new last place: "/" of
        // length 1 becomes "/:" of length 2.
        byName[++byName[0]] = ':';
        HVolumeParam h{};
        h.ioNamePtr = byName;
        h.ioVolIndex = -1;
        ASSERT_EQ(PBHGetVInfoSync(&h), noErr);
        EXPECT_LT(h.ioVRefNum, 0);
        EXPECT_LE(UInt64(h.ioVFrBlk), UInt64(h.ioVNmAlBlks));
    }
    EXPECT_GT(count, 0);
}

TEST(Volumes, AFileIsOnTheVolumeOfItsFolder) {
    TestTempFolder tmp;
    FSVolumeRefNum v = 0;
    ASSERT_EQ(FSVolumeOfPath(tmp.path().c_str(), &v), noErr);
    EXPECT_LT(v, 0);
    std::string mount = FSVolumeMountPoint(v);
    EXPECT_EQ(tmp.path().compare(0, mount.size(), mount), 0) << mount;
    HIOParam pb{};
    GetVolParmsInfoBuffer parms{};
    pb.ioVRefNum = v;
    pb.ioBuffer = &parms;
    EXPECT_EQ(PBHGetVolParmsSync(&pb), noErr);
    EXPECT_EQ(FlushVol(nullptr, v), noErr);
    EXPECT_EQ(FSVolumeOfPath((tmp / "missing").c_str(), &v), nsvErr);
    XVolumeParam x{};
    x.ioVRefNum = -30000;
    EXPECT_EQ(PBXGetVolInfoSync(&x), nsvErr);
}

// Every file's information asks for its volume: with the mount table unchanged, only the path
// itself is stated, not every mount point again.
TEST(Volumes, AVolumeFoundAgainStatesOnlyThePathAsked) {
    TestTempFolder tmp;
    const std::string file = tmp / "file";
    std::ofstream(file) << "x";
    FSVolumeRefNum first = 0;
    // Runs before any recorder exists, so the stats this first look-up needs are not counted.
    ASSERT_EQ(FSVolumeOfPath(tmp.path().c_str(), &first), noErr);
    const std::string paths[] = {tmp.path(), file, "/", tmp.path()};
    std::vector<std::string> mounts;
    std::ifstream table("/proc/self/mounts");
    // getline swallows the remaining fields so that the next read starts on a new line.
    for (std::string device, dir, rest; table >> device >> dir && std::getline(table, rest);)
        mounts.push_back(dir);
    ASSERT_FALSE(mounts.empty());
    for (const std::string& path : paths) {
        FileCallRecorder calls;
        FSVolumeRefNum v = 0;
        ASSERT_EQ(FSVolumeOfPath(path.c_str(), &v), noErr) << path;
        // The root may be another volume than the temporary folder's, so its number is not
        // compared.
        if (path != "/") {
            EXPECT_EQ(v, first) << path;
        }
        EXPECT_EQ(calls.Count("stat", path), 1u) << path;
        for (const std::string& mount : mounts)
            if (mount != path) {
                EXPECT_EQ(calls.Count("stat", mount), 0u) << path << " " << mount;
            }
    }
}

}  // namespace
