/*
 * Points the installation folder first at an empty temporary folder, then at the source tree's
 * resources: opening fails in the first and leaves the file number at -1, and in the second gives
 * a file whose speckle table can be loaded.
 */
#include <gtest/gtest.h>

#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushServices.h"
#include "tests/support/app/AppTesting.h"
#include "core/resources/KVResource.h"
#include "core/resources/KVResourceFile.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"

namespace {

TEST(BrushResources, TheProgramsSpeckleTableIsOpenedFromTheInstallationFolder) {
    TestTempFolder empty;
    close_brush_resources_for_tests();  // what an earlier test of the process opened
    ContentsManager::GetInstance().SetInstallFolder(empty.path());
    EXPECT_FALSE(open_brush_resources());
    EXPECT_EQ(brush_resource_file(), -1);
    ContentsManager::GetInstance().SetInstallFolder(SourceTreePath("resources"));
    ASSERT_TRUE(open_brush_resources());
    // The lookup below casts this number to UInt32, where -1 would become 4294967295, so a
    // negative one ends the test here.
    ASSERT_GE(brush_resource_file(), 0);
    bool was_open = false;
    TKVResourceFile* file = TKVResourceFile::ResolveResFileRef(UInt32(brush_resource_file()), was_open);
    ASSERT_NE(file, nullptr);
    TKVResource* speckles = nullptr;
    EXPECT_EQ(file->GetOneResource('PST2', 1, &speckles, true), 0);
    ASSERT_NE(speckles, nullptr);
    EXPECT_GT(speckles->GetSize(), 2u);
    speckles->ReleaseResource();
    EXPECT_TRUE(open_brush_resources());  // once open it stays open
    ContentsManager::GetInstance().SetInstallFolder("");
}

}  // namespace
