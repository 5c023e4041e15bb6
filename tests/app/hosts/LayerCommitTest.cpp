// Committing a layer to an image layer through the question and the commit command: a shape
// that neither fills nor strokes has no pixels to become, and says so; a text with nothing to
// show leaves an empty image layer in its place.
#include <gtest/gtest.h>

#include <string>

#include "SourceTree.h"
#include "app/hosts/LayerCommit.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/text/CText.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/editing/text/TextFonts.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "tests/scripts/ScriptTestSupport.h"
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

// An empty or fully transparent text has no pixels to become: committing it, given or among the
// selected layers (in an open group too), puts an empty image layer of no size in its place,
// named as a new layer is and current when the text was selected, as one undo step that Undo
// takes back; no alert, and nothing recorded.
TEST_F(LayerCommit, ATextWithNothingToShowLeavesAnEmptyImageLayerInItsPlace) {
    struct Case {
        const char* what;
        const char* text;
        float opacity;
        bool given, selected, in_group;
    } const cases[] = {
        {"an empty text, given", "", 1.0f, true, true, false},
        {"a transparent text, given, not selected", "x", 0.0f, true, false, false},
        {"an empty text among the selected layers", "", 1.0f, false, true, false},
        {"an empty text in an open group", "", 1.0f, false, true, true},
    };
    const TextFonts fonts;
    // New layers take their names from the program's strings; text layers go with their text.
    DocumentServices services{};
    services.get_index_string = [](unsigned char* out, short list, short index) { GetIndString(out, list, index); };
    install_text_document_services(services);
    install_document_services(&services);
    canvas::main_buffer = doc;
    layer* under = Layer(doc, 20, 20, 0xFF000000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cruiser_group* group = nullptr;
        if (c.in_group) {
            group = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
            group->group_open = 1;
            doc->AppendChild(group);
        }
        text_cruiser* t = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
        ASSERT_NE(t, nullptr);
        if (c.text[0]) t->text->ChangeText(c.text);
        t->text->SetOpacity(c.opacity);
        ASSERT_TRUE(text_layer_shows_nothing(t));
        if (group) {
            group->AppendChild(t);
            t->nest_level = short(group->nest_level + 1);
        } else {
            doc->AppendChild(t);
        }
        t->selected = c.selected ? 1 : 0;
        doc->floating_picture = c.selected ? t : nullptr;
        queue* list = group ? &group->children : &doc->children;
        const int steps = countqueue(&doc->undo_queue);
        session_channel* recording = token_start(0, 1);
        ASSERT_NE(recording, nullptr);
        recording->flags |= kChannelReceivesBroadcast;
        {
            DialogAnswerer answerer;
            EXPECT_TRUE(commit_to_floater(c.given ? t : nullptr));
            EXPECT_TRUE(answerer.asked().empty()) << shown(answerer.asked()[0]);
        }
        EXPECT_TRUE(written_bytes(recording).empty());
        token_end(recording);
        session_free(recording);
        cruiser* put = cruiser::FromLink(list->previous);
        ASSERT_NE(put, t);
        EXPECT_EQ(put->kind, kCruiserPicture);
        EXPECT_TRUE(EmptyRect(&put->bounds));
        EXPECT_EQ(std::string(put->name), "Layer 1");
        EXPECT_EQ(put->selected != 0, c.selected);
        EXPECT_EQ(doc->floating_picture == put, c.selected);
        EXPECT_EQ(cruiser::FromLink(doc->children.next), under);
        EXPECT_TRUE(doc->changed);
        EXPECT_EQ(countqueue(&doc->undo_queue), steps + 1);
        undo(false);
        EXPECT_EQ(cruiser::FromLink(list->previous), t);
        // What Undo put back stays with the document, out of the next case's way.
        t->selected = 0;
        if (group) group->group_open = 0;
        doc->floating_picture = nullptr;
        doc->changed = false;
    }
}

}  // namespace

namespace {

// Before a group is collapsed: the question names the group, and its "Do not ask again" box,
// once ticked, answers for the later collapses (in the preferences), even when this one was
// cancelled.
TEST_F(LayerCommit, TheCollapseQuestionsDoNotAskAgainBoxHoldsEvenOnCancel) {
    // The program's strings and fresh preferences, for this test only.
    struct Loaded {
        Loaded() {
            LoadProgramStrings();
            prefs = default_prefs_record();
        }
        ~Loaded() {
            prefs = default_prefs_record();
            Vexlo::Lumivar::Framework::String::Table::finalize();
        }
    } const loaded;
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Sketches"));
    doc->AppendChild(g);
    struct Round {
        const char* what;
        short button;
        std::vector<short> clicks;
        bool asked, yes;
        UInt8 kept;
    } const rounds[] = {
        {"cancelled", 2, {}, true, false, 0},
        {"went on", 1, {}, true, true, 0},
        {"ticked twice, went on", 1, {4, 4}, true, true, 0},
        {"ticked, cancelled", 2, {4}, true, false, 1},
        {"not asked again", 2, {}, false, true, 1},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, r.button, r.clicks));
        EXPECT_EQ(commit_all_dialog(g), r.yes);
        ASSERT_EQ(answers.asked().size(), r.asked ? 1u : 0u);
        if (r.asked) {
            EXPECT_EQ(answers.asked()[0].kind, AskKind::Dialog);
            EXPECT_NE(shown(answers.asked()[0]).find("\"Sketches\""), std::string::npos)
                << shown(answers.asked()[0]);
        }
        EXPECT_EQ(prefs.commit_without_asking, r.kept);
    }
    prefs = default_prefs_record();
    {
        DialogAnswerer answers;
        EXPECT_TRUE(commit_all_dialog(nullptr));
        EXPECT_TRUE(answers.asked().empty());
    }
}

}  // namespace
