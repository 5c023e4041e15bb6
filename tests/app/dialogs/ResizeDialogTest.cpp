#include "app/dialogs/ResizeDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/dialogs/NumericFields.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "platform/ui/WindowsInternal.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"

namespace {

class ResizeDialog : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        DocumentServices s{};
        install_text_document_services(s);
        install_document_services(&s);
        install_text_undo_services();
        fonts = std::make_unique<TextFonts>();
        TestResetEvents();
        prefs = default_prefs_record();
        prefs.units = kUnitPixels;
    }
    void TearDown() override {
        // The switch lives for the process: each test starts from it on.
        if (!ConstrainShown()) {
            DialogAnswerer answers;
            answers.Then(TypedAnswer({}, 2, {kConstrain}));
            canvas* doc = Doc(4, 4, 0xFFFFFFFF);
            canvas::main_buffer = doc;
            do_resize();
        }
        canvas::main_buffer = nullptr;
        prefs = default_prefs_record();
        UndoTest::TearDown();
        fonts.reset();
        CloseAllResFiles();
        TestResetEvents();
        WMResetForTests();
    }
    // Whether Constrain File Size is on as the dialog opens (asked of a throwaway document).
    bool ConstrainShown() {
        canvas* kept = canvas::main_buffer;
        canvas* doc = Doc(4, 4, 0xFFFFFFFF);
        canvas::main_buffer = doc;
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 2);
        do_resize();
        canvas::main_buffer = kept;
        return !answers.asked().empty() && Item(answers.asked()[0], kConstrain).find("[x]") != std::string::npos;
    }
    // The line of an item as a question showed it.
    static std::string Item(const Asked& q, short item) {
        const std::string prefix = std::to_string(item) + " ";
        for (const std::string& line : q.lines)
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        return "";
    }
    // The dialog run on doc with the answers; the questions it asked.
    std::vector<Asked> Run(canvas* doc, DialogAnswerer& answers) {
        canvas::main_buffer = doc;
        do_resize();
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
        return answers.asked();
    }
    static constexpr short kWidth = 3, kWidthUnit = 4, kHeight = 5, kResolution = 7, kResolutionUnit = 8,
                           kConstrain = 9, kWidthLabel = 10;
    std::unique_ptr<TextFonts> fonts;
};

TEST_F(ResizeDialog, TheMemoryTextIsInKilobytesUpToAMegabyteAndMegabytesAbove) {
    struct Case {
        double w, h;
        const char* shown;
    };
    for (const Case& c : {Case{1000, 1000, "4MB"}, Case{100, 100, "40K"}, Case{512, 512, "1024K"},
                          Case{513, 512, "2MB"}, Case{0.5, 0.5, "1K"}, Case{50, 50, "10K"}})
        EXPECT_EQ(resize_memory_text(c.w, c.h), c.shown) << c.w << " x " << c.h;
}

// The dialog as it opens: the fields and the document's own column in the preferences' unit,
// the resolution in the document's unit, the two memory titles, Constrain File Size on.
TEST_F(ResizeDialog, ItOpensWithTheDocumentsSizesUnitsAndMemory) {
    canvas* doc = Doc(50, 100, 0xFFFFFFFF);
    doc->resolution = 72.0f;
    doc->resolution_unit = 2;  // per centimetre
    prefs.units = kUnitInches;
    DialogAnswerer answers;
    answers.PressButton(AskKind::Dialog, 2);
    const std::vector<Asked> asked = Run(doc, answers);
    ASSERT_EQ(asked.size(), 1u);
    const Asked& q = asked[0];
    for (const char* line : {"3 edit text \"1.389\"", "5 edit text \"0.694\"", "7 edit text \"28.3\"",
                             "9 check box \"Constrain file size\" [x]", "13 user item (disabled)", "14 text \"Current size: 20K\" (disabled) (hidden)",
                             "16 text \"New size: 20K\" (disabled) (hidden)", "18 text \"1.389\" (disabled)",
                             "19 text \"inches\" (disabled)", "21 text \"0.694\" (disabled)",
                             "24 text \"28.3\" (disabled)", "25 text \"pixels/cm\" (disabled)"}) {
        const std::string want(line);
        EXPECT_EQ(Item(q, short(std::stoi(want))), want);
    }
    EXPECT_EQ(doc->width, 100);
}

// Each edit and its rule, table by table: what is typed or picked, then what the fields show
// and what OK makes of the document.
TEST_F(ResizeDialog, EditsFollowTheirRulesAndOKAppliesTheFactor) {
    struct Case {
        const char* name;
        short unit;  // the preferences' unit: the fields' first one
        std::vector<std::pair<short, std::string>> typed;
        std::vector<short> clicks;
        std::vector<std::string> picks;  // pop-up items, one per pop-up click
        std::vector<std::string> shown;  // lines the dialog shows after the edits
        short width, height;             // the document after OK
        float resolution;
    };
    const Case cases[] = {
        // 50 percent: the height follows, Constrain File Size goes off, a quarter of the memory.
        {"percent", kUnitPercent, {{kWidth, "50"}}, {kWidth}, {},
         {"5 edit text \"50.0\"", "9 check box \"Constrain file size\"",
          "16 text \"New size: 21K\" (disabled) (hidden)"},
         72, 72, 72.0f},
        // In pixels the width keeps the proportions: 288 high is 288 x 288.
        {"pixels", kUnitPixels, {{kHeight, "288"}}, {kHeight}, {}, {"3 edit text \"288\""}, 288, 288, 72.0f},
        // Constrain on, a physical width trades against the resolution: no pixels change.
        {"inches held", kUnitInches, {{kWidth, "4"}}, {kWidth}, {},
         {"5 edit text \"4.0\"", "7 edit text \"36.0\"", "9 check box \"Constrain file size\" [x]"}, 144, 144,
         36.0f},
        // Constrain off, both sides physical: a new resolution keeps the lengths, the pixels follow.
        {"inches free", kUnitInches, {{kResolution, "144"}}, {kConstrain, kResolution}, {},
         {"3 edit text \"2.0\"", "16 text \"New size: 324K\" (disabled) (hidden)"}, 288, 288, 144.0f},
        // Constrain on: a new resolution keeps the pixels, the lengths follow.
        {"resolution held", kUnitInches, {{kResolution, "144"}}, {kResolution}, {}, {"3 edit text \"1.0\""}, 144, 144,
         144.0f},
        // A unit picked: the same length in it.
        {"to centimetres", kUnitInches, {}, {kWidthUnit}, {"cm"}, {"3 edit text \"5.08\""}, 144, 144, 72.0f},
        // The resolution unit picked: the number divided by 2.54, the resolution the same.
        {"per centimetre", kUnitPixels, {}, {kResolutionUnit}, {"pixels per cm"}, {"7 edit text \"28.3\""}, 144, 144,
         72.0f},
        // Turning Constrain File Size back on puts the starting values back.
        {"constrain again", kUnitPixels, {{kWidth, "300"}}, {kWidth, kConstrain}, {},
         {"3 edit text \"144\"", "5 edit text \"144\"", "9 check box \"Constrain file size\" [x]"}, 144, 144, 72.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas* doc = Doc(144, 144, 0xFFFFFFFF);
        doc->resolution = 72.0f;
        prefs.units = c.unit;
        DialogAnswerer answers;
        // The label click keeps the dialog open, so that the next question shows the fields.
        answers.Then(TypedAnswer(c.typed, kWidthLabel, c.clicks));
        for (const std::string& pick : c.picks) answers.PickPopUpItem({pick});
        answers.PressButton(AskKind::Dialog, 1);
        const std::vector<Asked> asked = Run(doc, answers);
        const Asked* after = nullptr;
        for (const Asked& q : asked)
            if (q.kind == AskKind::Dialog) after = &q;
        ASSERT_NE(after, nullptr);
        for (const std::string& line : c.shown) EXPECT_EQ(Item(*after, short(std::stoi(line))), line);
        EXPECT_EQ(doc->width, c.width);
        EXPECT_EQ(doc->height, c.height);
        EXPECT_NEAR(doc->resolution, c.resolution, 1e-4);
        if (!ConstrainShown()) {  // back on for the next case
            DialogAnswerer again;
            again.Then(TypedAnswer({}, 2, {kConstrain}));
            Run(Doc(4, 4, 0xFFFFFFFF), again);
        }
    }
}

// OK refuses a side past 32,767 pixels with alert 20 and stays open; the units chosen are the
// document's next ones, percent excepted.
TEST_F(ResizeDialog, ASidePastTheLargestIsRefusedAndTheUnitsAreKept) {
    canvas* doc = Doc(144, 144, 0xFFFFFFFF);
    doc->resolution = 72.0f;
    prefs.units = kUnitInches;
    DialogAnswerer answers;
    answers.Then(TypedAnswer({{kWidth, "500"}}, 1, {kConstrain, kWidth}))
        .PressButton(AskKind::Alert, 1)
        .Then(TypedAnswer({{kWidth, "4"}}, 1, {kWidth, kResolutionUnit}))
        .PickPopUpItem({"pixels per cm"});
    const std::vector<Asked> asked = Run(doc, answers);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, AskKind::Alert);
    EXPECT_NE(asked[1].title.find("20"), std::string::npos) << asked[1].title;
    EXPECT_EQ(doc->width, 288);
    EXPECT_EQ(doc->height, 288);
    EXPECT_EQ(doc->width_unit, kUnitInches);
    EXPECT_EQ(doc->resolution_unit, 2);
    EXPECT_NEAR(doc->resolution, 72.0f, 1e-4);
}

// Through the real input path: the width field starts selected, typing 50 into it (in percent)
// makes the height follow, the up arrow steps it to 51 and Return is OK: 51 x 51.
TEST_F(ResizeDialog, TypedKeysAndTheArrowStepDriveTheFields) {
    canvas* doc = Doc(100, 100, 0xFFFFFFFF);
    doc->resolution = 72.0f;
    prefs.units = kUnitPercent;
    FeedKey(0x17, '5');
    FeedKey(0x1D, '0');
    FeedKey(0x7E, 0x1E);  // up arrow
    FeedKey(0x24, 0x0D);  // Return
    DialogAnswerer answers;
    answers.AnswerByInput();
    Run(doc, answers);
    EXPECT_EQ(doc->width, 51);
    EXPECT_EQ(doc->height, 51);
}

// A new resolution with the pixels kept: a text layer keeps its point size, so it grows in
// pixels as it would when the document is read again, and Undo brings its size back with the
// resolution.
TEST_F(ResizeDialog, ANewResolutionSizesTextForItAndUndoSizesItBack) {
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    canvas::main_buffer = doc;
    doc->resolution = 72.0f;
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    ASSERT_TRUE(t && t->text);
    doc->AppendChild(t);
    t->text->SetPointSize(24.0f);
    const float at72 = t->text->GetPixelSize();
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{7, "144"}}, 1));
        do_resize();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_FLOAT_EQ(doc->resolution, 144.0f);
    EXPECT_EQ(doc->width, 64);
    EXPECT_FLOAT_EQ(t->text->GetPointSize(), 24.0f);
    EXPECT_NEAR(t->text->GetPixelSize(), 2 * at72, 1e-3f);
    undo(false);
    EXPECT_FLOAT_EQ(doc->resolution, 72.0f);
    EXPECT_NEAR(t->text->GetPixelSize(), at72, 1e-3f);
}

}  // namespace
