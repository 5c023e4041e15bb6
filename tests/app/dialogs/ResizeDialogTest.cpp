#include "app/dialogs/ResizeDialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "SourceTree.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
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
    }
    void TearDown() override {
        UndoTest::TearDown();
        fonts.reset();
        CloseAllResFiles();
        WMResetForTests();
    }
    std::unique_ptr<TextFonts> fonts;
};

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
