// The transform tool's question before it turns a layer into an image layer: the commit dialog,
// whose "Do not ask again" box is kept in the preferences.
#include <gtest/gtest.h>

#include "app/hosts/TransformToolHost.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/layers/Cruiser.h"
#include "framework/strings/StringTable.h"
#include "platform/resources/Resources.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

class TransformCommitQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        LoadProgramStrings();
        prefs = default_prefs_record();
        layer.kind = kCruiserShape;
    }
    void TearDown() override {
        prefs = default_prefs_record();
        CloseAllResFiles();
        Vexlo::Lumivar::Framework::String::Table::finalize();
    }
    bool Ask() {
        static const unsigned char kName[] = "\x09\"Shape 1\"";
        return transform_commit_question(&layer, kName);
    }
    cruiser layer;
};

TEST_F(TransformCommitQuestion, DoNotAskAgainIsKeptAndCancelRefuses) {
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 2);
        EXPECT_FALSE(Ask());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(prefs.commit_without_asking, 0);
    }
    {
        // Commit with the box ticked: agreed, and the preferences say not to ask again.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {4}));
        EXPECT_TRUE(Ask());
        ASSERT_EQ(answers.asked().size(), 1u);
        bool named = false;
        for (const std::string& line : answers.asked()[0].lines)
            named = named || line.find("\"Shape 1\"") != std::string::npos;
        EXPECT_TRUE(named) << "the question names the layer";
        EXPECT_EQ(prefs.commit_without_asking, 1);
    }
    {
        DialogAnswerer answers;
        EXPECT_TRUE(Ask());
        EXPECT_TRUE(answers.asked().empty());
    }
}

}  // namespace
