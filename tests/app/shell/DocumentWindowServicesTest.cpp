// The document windows as the program installs them: New, Close and the save caution.
#include <gtest/gtest.h>

#include "SourceTree.h"
#include "app/shell/DocumentWindowServices.h"
#include "app/shell/FileCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "platform/resources/Resources.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

namespace {

// Runs the document windows with the services the program installs. These are global tables, so
// the file command services are saved before the installation and put back afterwards, and the
// others are set to null.
class DocumentWindowServicesTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        SetScreenSize(1280, 1024, 22);
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        saved_ = file_command_services();
        install_document_window_services();
    }
    void TearDown() override {
        // Documents left open by a failed test are closed first, while the services and resources
        // that closing may need are still in place.
        close_all_documents(false);
        install_file_command_services(&saved_);
        install_doc_window_services(nullptr);
        install_document_creation_services(nullptr);
        LmvrEditArea::SetCurrent(nullptr);
        CloseAllResFiles();
        WMResetForTests();
        DocumentTest::TearDown();
    }
    // Makes the document through the installed service table, so a test also depends on the
    // installation having filled in new_file. It may return null, which callers check before using
    // the window.
    static canvas* New() {
        const new_picture_request r{320, 200, 72.0, 1, 1, 1, 0xFFFFFF, 0};
        return file_command_services().new_file(r, nullptr);
    }
    FileCommandServices saved_;
};

TEST_F(DocumentWindowServicesTest, CloseAsksBeforeChangesAreLost) {
    canvas* c = New();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(IsValidWindowPtr(c->window));
    // An unchanged document closes without a question.
    {
        DialogAnswerer answerer;
        EXPECT_TRUE(query_operation("close_file", false, true));
        EXPECT_TRUE(answerer.asked().empty());
    }
    EXPECT_TRUE(buffers.empty());
    // The first canvas went away with its window, so the pointer must be replaced before it is
    // used again.
    c = New();
    ASSERT_NE(c, nullptr);
    // This flag alone separates the two halves of the test: with it set, closing asks first.
    c->changed = true;
    {
        DialogAnswerer answerer;
        // Cancelling makes the operation return false and leaves the document in buffers, so the
        // same document serves the next two answers as well.
        answerer.PressButton(AskKind::Alert, 2);  // Cancel
        EXPECT_FALSE(query_operation("close_file", false, true));
        ASSERT_EQ(answerer.asked().size(), 1u);
    }
    EXPECT_EQ(buffers.size(), 1u);
    {
        // Save, with nothing that can write the document yet: the document stays.
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(query_operation("close_file", false, true));
    }
    EXPECT_EQ(buffers.size(), 1u);
    {
        DialogAnswerer answerer;
        // The third button gives the changes up: the operation returns true and buffers is empty,
        // although the document was still marked as changed.
        answerer.PressButton(AskKind::Alert, 3);  // Don't Save
        EXPECT_TRUE(query_operation("close_file", false, true));
    }
    EXPECT_TRUE(buffers.empty());
}

}  // namespace
