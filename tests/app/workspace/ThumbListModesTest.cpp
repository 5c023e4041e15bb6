/*
 * Checks that the thumbnail modes of the layer and mask lists are kept in the settings file, and
 * that values outside the modes are turned down on setting and on loading. Each mode stands for a
 * size: here 3 gives 96 and 0 gives 14.
 */
#include "app/workspace/ThumbListModes.h"

#include <gtest/gtest.h>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "app/workspace/SettingsFile.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// The modes kept in a settings file of a temporary user folder.
class ThumbListModes : public ::testing::Test {
protected:
    void SetUp() override { ContentsManager::GetInstance().SetUserFolder(tmp.path() + "/user"); }
    // The settings object and gFloListThumbSize outlive a test, so they go back to mode 1 and size
    // 32.
    void TearDown() override {
        CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
        s->layer_mode = s->mask_mode = 1;
        gFloListThumbSize = 32;
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
    }
    TestTempFolder tmp;
};

TEST_F(ThumbListModes, ModesSurviveARestartAndOddStoredValuesReadAsSmall) {
    CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
    load_thumb_list_modes();  // no settings file yet
    EXPECT_EQ(GetFloaterMenuMode(), 1);
    FloatersThumbnailModeChange(3);
    MasksThumbnailModeChange(0);
    // Both calls are ignored, so the mode stays 3 and the size 96.
    FloatersThumbnailModeChange(7);   // not a mode
    FloatersThumbnailModeChange(-1);  // nor this
    EXPECT_EQ(GetFloaterThumbnailSize(), 96);
    EXPECT_EQ(gFloListThumbSize, 96);
    EXPECT_EQ(GetMaskThumbnailSize(), 14);
    ASSERT_TRUE(save_thumb_list_modes());
    // Reset by hand, so the values checked next must come from the file.
    s->layer_mode = s->mask_mode = 1;
    load_thumb_list_modes();
    EXPECT_EQ(GetFloaterMenuMode(), 3);
    EXPECT_EQ(GetMaskMenuMode(), 0);
    EXPECT_EQ(gFloListThumbSize, 96);

    // A stored 7 reads back as small.
    short previous = kResFileNotOpened;
    const short file = open_settings_file(true, &previous);
    ASSERT_NE(file, -1);
    // Stored as four bytes over the layer record alone; the mask mode therefore still loads as 0
    // while the layer mode falls back to 1.
    SInt32 seven = 7;
    short id = kLayerModeResource;
    unsigned char name[] = "\x04ThSz";
    ASSERT_TRUE(add_resource(file, 4, &seven, kThumbSizeType, id, name, true));
    close_settings_file(file, previous);
    load_thumb_list_modes();
    EXPECT_EQ(GetFloaterMenuMode(), 1);
    EXPECT_EQ(GetMaskMenuMode(), 0);
}

}  // namespace
