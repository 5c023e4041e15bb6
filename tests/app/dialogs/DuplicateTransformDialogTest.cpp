#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "SourceTree.h"
#include "app/dialogs/DuplicateTransformDialog.h"
#include "app/resources/ResourceFlippers.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/ReferenceLayers.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

class DuplicateTransformDialog : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        InstallFlippers();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        duplicate_transform() = initial_;
    }
    void TearDown() override {
        duplicate_transform() = initial_;
        CloseAllResFiles();
        WMResetForTests();
    }
    static bool Answered(Answer answer, std::vector<Answer> more = {}) {
        DialogAnswerer answers;
        answers.Then(std::move(answer));
        for (Answer& a : more) answers.Then(std::move(a));
        const bool confirmed = set_duplicate_transform();
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        return confirmed;
    }
    static bool Same(const ref_trans& a, const ref_trans& b) {
        for (int i = 0; i < 12; ++i)
            if (a.v[i] != b.v[i]) return false;
        return true;
    }
    const ref_trans initial_ = duplicate_transform();
};

// Confirmed, the typed offsets, scales and angles make the transform; cancelled, everything
// typed is dropped, the offsets too.
TEST_F(DuplicateTransformDialog, ConfirmSetsTheTransformAndCancelLeavesAllOfIt) {
    EXPECT_FALSE(Answered(TypedAnswer({{3, "40"}, {5, "50"}}, 2)));
    EXPECT_TRUE(Same(duplicate_transform(), initial_));
    EXPECT_TRUE(Answered(TypedAnswer({{3, "40"}, {4, "-20.5"}, {5, "50"}, {8, "90"}}, 1)));
    const ref_trans& t = duplicate_transform();
    EXPECT_EQ(t.v[kRefDestX], 40 << 16);
    // trunc(v * 65536 + 0.5): a negative offset lands one unit nearer zero.
    EXPECT_EQ(t.v[kRefDestY], -1343487);
    standard_xform s;
    transform_to_standard_xform(t, s);
    // Keep proportions was on (the scales were equal): both take the typed one.
    EXPECT_NEAR(s.h_scale / 65536.0, 0.5, 0.001);
    EXPECT_NEAR(s.v_scale / 65536.0, 0.5, 0.001);
    EXPECT_NEAR(std::fabs(s.angle / 65536.0), M_PI / 2, 0.001);
}

// Entries outside their ranges or not numbers leave the value as it was, with the range alert
// for the fields that have one; an offset 16.16 cannot hold is refused too.
TEST_F(DuplicateTransformDialog, RefusedEntriesLeaveTheirValues) {
    Answer stop;
    stop.kind = AskKind::Alert;
    stop.button = 1;
    EXPECT_TRUE(Answered(TypedAnswer({{3, "99999"}, {5, "5000"}}, 1), {stop}));
    const ref_trans& t = duplicate_transform();
    EXPECT_EQ(t.v[kRefDestX], initial_.v[kRefDestX]);
    standard_xform s;
    transform_to_standard_xform(t, s);
    EXPECT_NEAR(s.h_scale / 65536.0, 1.0, 0.001);
}

}  // namespace
