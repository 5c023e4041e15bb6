// What the shell answers the document model: its memory alert reaches the user.
#include <gtest/gtest.h>

#include <algorithm>

#include "SourceTree.h"
#include "app/hosts/DocumentShellServices.h"
#include "app/resources/ToolboxUtilities.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentFixture.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"

namespace {

class ShellDocumentServices : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        SetScreenSize(1280, 1024, 22);
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        DocumentServices s{};
        install_shell_document_services(s);
        install_document_services(&s);
    }
    void TearDown() override {
        CloseAllResFiles();
        DocumentTest::TearDown();
    }
};

}  // namespace

TEST_F(ShellDocumentServices, AMemoryFailureShowsTheMemoryAlert) {
    canvas* doc = Current(100, 100, 0x00FFFFFF);
    struct Case {
        const char* what;
        void (*fail)(canvas*);
    } cases[] = {
        {"a watercolour layer without memory for its planes",
         [](canvas* c) {
             // The first allocation fails; the alert that follows has memory again.
             SetGrowZone([](Size) -> long {
                 TestSetMemoryLimit(-1);
                 return 0;
             });
             TestSetMemoryLimit(TestAllocatedBytes());
             EXPECT_EQ(water_color_layer::Create(c, false), nullptr);
             SetGrowZone(nullptr);
             TestSetMemoryLimit(-1);
         }},
        // Undo's records give up with the same alert.
        {"the document's memory alert", [](canvas*) { out_of_memory_alert(); }},
    };
    for (const Case& c : cases) {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        c.fail(doc);
        ASSERT_EQ(answerer.asked().size(), 1u) << c.what;
        const Asked& alert = answerer.asked()[0];
        EXPECT_EQ(alert.title, "stop alert 6") << c.what;
        EXPECT_TRUE(std::any_of(alert.lines.begin(), alert.lines.end(), [](const std::string& l) {
            return l.find("There is not enough memory for the operation.") != std::string::npos;
        })) << DescribeAsked(alert);
    }
    dispose_picture(doc);
}

// Failures the user only hears about through an alert of its own: each shows its template and
// says what went wrong, instead of a bare beep for a template that is missing.
TEST_F(ShellDocumentServices, FailuresShowTheirOwnAlertWithItsText) {
    canvas* doc = Current(100, 100, 0x00FFFFFF);
    DispatcherServices d{};
    d.prefs_flags = [] { return UInt8(kPrefsNoWriteAhead); };  // housekeeping writes no tile
    install_dispatcher_services(&d);
    struct Case {
        const char* what;
        void (*fail)();
        const char* title;
        const char* text;
    } cases[] = {
        {"a new document of a side out of range",
         [] { EXPECT_FALSE(new_file(0, 100, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr)); },
         "stop alert 73", "The picture could not be made."},
        {"going back to the file at a size a picture cannot have",
         [] { EXPECT_EQ(revert_picture(16383, 100, false), nullptr); }, "stop alert 73",
         "The picture could not be made."},
        {"a disk error of the tile file on an idle pass",
         [] {
             RIP_SetDiskError(true);
             MainDispatcher::instance().Dispatch(EventRecord{nullEvent, 0, TickCount(), {0, 0}, 0},
                                                 nullptr, false);
             EXPECT_FALSE(RIP_GetDiskError());
         },
         "stop alert 75", "could not be read or written"},
        {"the tile file overflowing, found by housekeeping",
         [] {
             RIP_SetTempFileOverflow(true);
             IdleStateParams idle;
             idle.lastEventTime = TickCount() - 1000;
             MainDispatcher::instance().Dispatch(EventRecord{nullEvent, 0, TickCount(), {0, 0}, 0},
                                                 &idle, false);
             EXPECT_FALSE(RIP_GetTempFileOverflow());
         },
         "stop alert 74", "The temporary file is full"},
    };
    for (const Case& c : cases) {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        c.fail();
        EXPECT_TRUE(answerer.failures().empty()) << c.what;
        ASSERT_EQ(answerer.asked().size(), 1u) << c.what;
        const Asked& alert = answerer.asked()[0];
        EXPECT_EQ(alert.title, c.title) << c.what;
        EXPECT_TRUE(std::any_of(alert.lines.begin(), alert.lines.end(), [&](const std::string& l) {
            return l.find(c.text) != std::string::npos;
        })) << DescribeAsked(alert);
    }
    EXPECT_EQ(doc->height, 100);  // the failed revert left the document as it was
    install_dispatcher_services(nullptr);
    dispose_picture(doc);
}

// A loop that reports progress but may not be stopped leaves the cancel keys alone: Escape stays
// waiting and nothing is marked as stopped, until a loop that may stop looks.
TEST_F(ShellDocumentServices, ProgressThatMayNotStopLeavesTheCancelKeyWaiting) {
    TestResetEvents();
    aborted = false;
    FeedKey(0x35, 0x1B);  // Escape
    EXPECT_FALSE(wk_fraction(10, false));
    EXPECT_FALSE(aborted) << "a loop that may not stop took the cancel key";
    EXPECT_TRUE(wk_fraction(20, true)) << "the cancel key waits for the loop that may stop";
    EXPECT_TRUE(aborted);
    aborted = false;
    TestResetEvents();
}
