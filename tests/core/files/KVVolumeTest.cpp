/*
 * Checks a volume object when fresh, when found through a file or a name, and when filled by an
 * iterator. Real volumes differ between machines, so the tests compare answers with each other,
 * such as used plus free against total, instead of with fixed sizes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/FileTestSupport.h"
#include "core/files/KVVolume.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(KVVolume, AFreshVolumeIsEmpty) {
    std::unique_ptr<TKVVolume> v(TKVVolume::Create());
    EXPECT_FALSE(v->GetReadOnly());
    EXPECT_FALSE(v->GetNetwork());
    EXPECT_FALSE(v->GetEjected());
    EXPECT_EQ(v->GetFreeDiskSpace(), 0u);
    EXPECT_EQ(v->GetTotalDiskSpace(), 0u);
    // Starting from "x" shows that GetVolumeName empties the string rather than leaving it
    // untouched.
    TKVString255 name("x");
    v->GetVolumeName(name);
    EXPECT_EQ(name.ByteLength(), 0u);
}

TEST(KVVolume, TheVolumeOfAFileIsFoundAgainByName) {
    TestTempFolder tmp;
    WriteWholeFile(tmp / "f", "x");
    TKVCountedPtr<TKVFile> f = FileAt(tmp / "f");
    std::unique_ptr<TKVVolume> v(TKVVolume::Create());
    ASSERT_EQ(v->SetVolumeFromFile(f), kKVNoErr);
    EXPECT_GT(v->GetTotalDiskSpace(), 0u);
    EXPECT_EQ(v->GetUsedDiskSpace() + v->GetFreeDiskSpace(), v->GetTotalDiskSpace());
    TKVDynamicString name;
    v->GetVolumeName(name);
    ASSERT_GT(name.ByteLength(), 0u);

    // A volume name is accepted both bare and with the colon that ends it in a colon path. Equal
    // total sizes stand as the sign that the same volume was found.
    for (const std::string& n : {std::string(name), std::string(name) + ":"}) {
        std::unique_ptr<TKVVolume> w(TKVVolume::Create());
        ASSERT_EQ(w->SetVolumeByName(TKVDynamicString(n)), kKVNoErr) << n;
        EXPECT_EQ(w->GetTotalDiskSpace(), v->GetTotalDiskSpace());
    }
    std::unique_ptr<TKVVolume> none(TKVVolume::Create());
    EXPECT_EQ(none->SetVolumeByName(TKVDynamicString("/no/such/volume")), KVErr(0x80010026u));

    unsigned long long free = 0;
    EXPECT_EQ(f->GetFileFreeSpace(free), kKVNoErr);
    EXPECT_GT(free, 0u);
}

TEST(KVVolume, IterationEndsAfterTheLastVolumeAndRestarts) {
    std::unique_ptr<TKVVolumeIterator> it(TKVVolumeIterator::Create());
    std::unique_ptr<TKVVolume> v(TKVVolume::Create());
    int count = 0;
    TKVDynamicString firstName;
    // First and Next fill the same volume object, so the first name is saved during the loop,
    // before Next overwrites it. Calling First on the spent iterator must lead back to that name.
    for (it->First(*v); it->More(); it->Next(*v)) {
        if (count++ == 0) v->GetVolumeName(firstName);
        EXPECT_EQ(v->GetUsedDiskSpace() + v->GetFreeDiskSpace(), v->GetTotalDiskSpace());
    }
    EXPECT_GT(count, 0);
    EXPECT_FALSE(it->More());
    EXPECT_EQ(it->First(*v), kKVNoErr);
    TKVDynamicString again;
    v->GetVolumeName(again);
    EXPECT_EQ(std::string(again), std::string(firstName));
}

}  // namespace
