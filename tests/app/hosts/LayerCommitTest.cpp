// Committing a layer to an image layer through the question and the commit command: a shape
// that neither fills nor strokes has no pixels to become, and says so.
#include <gtest/gtest.h>

#include <string>

#include "SourceTree.h"
#include "app/hosts/LayerCommit.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoFixture.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

using namespace shape_maker;

std::string shown(const Asked& asked) {
    std::string text;
    for (const std::string& line : asked.lines) text += line + "\n";
    return text;
}

class LayerCommit : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_commit_answer();
        doc = Doc(100, 100, 0x00FFFFFF);
    }
    void TearDown() override {
        forget_commit_answer();
        if (file != kResFileNotOpened) CloseResFile(file);
        UndoTest::TearDown();
    }
    ResFileRefNum file = kResFileNotOpened;
    canvas* doc = nullptr;
};

TEST_F(LayerCommit, AShapeWithoutFillOrStrokeIsRefusedWithItsOwnAlert) {
    struct Case {
        const char* name;
        UInt32 flags;
        Fixed width;
    } const cases[] = {
        {"neither filled nor stroked", 0, 0x10000},
        {"stroked with no width", kShapeStroked, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shape* s = Polygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}});
        s->flags |= c.flags;
        s->stroke_width = c.width;
        shape_bounds(s);
        s->selected = 1;
        doc->AppendChild(s);
        doc->floating_picture = s;
        {
            // The question is not put for a shape that cannot be committed.
            DialogAnswerer answerer;
            bool answer = false;
            EXPECT_FALSE(query_commit_floater(s, &answer, std::string()));
            EXPECT_TRUE(answerer.asked().empty());
        }
        for (cruiser* given : {static_cast<cruiser*>(s), static_cast<cruiser*>(nullptr)}) {
            DialogAnswerer answerer;
            answerer.PressButton(AskKind::Alert, 1);
            EXPECT_FALSE(commit_to_floater(given));
            ASSERT_EQ(answerer.asked().size(), 1u);
            EXPECT_NE(shown(answerer.asked()[0]).find("no fill and no stroke"), std::string::npos)
                << shown(answerer.asked()[0]);
            EXPECT_EQ(cruiser::FromLink(doc->children.previous), s);
            EXPECT_EQ(countqueue(&doc->undo_queue), 0);
        }
        remqueue(&s->link);
        doc->floating_picture = nullptr;
        dispose_cruiser(s);
    }
}

}  // namespace
