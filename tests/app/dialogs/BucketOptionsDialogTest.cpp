/*
 * Opens the paint bucket's options dialog with scripted answers and checks the global fill
 * settings afterwards. The current colour reaches the dialog through a callback the fixture
 * installs, and becomes the lock-out colour only when the dialog is confirmed.
 */
#include <gtest/gtest.h>

#include "SourceTree.h"
#include "app/dialogs/BucketOptionsDialog.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/fill/FillTool.h"

namespace {

class BucketOptions : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        reset_bucket_settings();
        set_mask_threshold(0x8000);
        lockout_pix = 0x00123456;
        // Opaque on purpose: the test expects 0x00C04020 in lockout_pix, so the top byte must be
        // dropped on the way.
        Vexlo::Lumivar::Tools::bucket_current_colour = [] { return UInt32(0xFFC04020); };
    }
    void TearDown() override {
        // The callback is global and would otherwise stay installed for later tests.
        Vexlo::Lumivar::Tools::bucket_current_colour = nullptr;
        reset_bucket_settings();
        CloseAllResFiles();
        WMResetForTests();
    }
};

// The rounds build on each other: the cancelled one must leave the seeded values for the second,
// and the last turns off the lock-out the second turned on.
TEST_F(BucketOptions, OKTakesTheCurrentColourAsTheLockOutAndCancelChangesNothing) {
    {
        DialogAnswerer answers;
        // Taking the colour turns the lock-out on.
        answers.Then(TypedAnswer({}, 2, {5}));
        paint_bucket_options();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_FALSE(do_lockout);
    EXPECT_EQ(lockout_pix, 0x00123456u);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {5}));
        paint_bucket_options();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_TRUE(do_lockout);
    EXPECT_EQ(lockout_pix, 0x00C04020u);
    EXPECT_EQ(mask_threshold, 0x8000);
    EXPECT_EQ(match_luminance_min, 127);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {6}));
        paint_bucket_options();
    }
    EXPECT_FALSE(do_lockout);
}

}  // namespace
