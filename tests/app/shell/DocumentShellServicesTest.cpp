// What the shell answers the document model: its memory alert reaches the user.
#include <gtest/gtest.h>

#include <algorithm>

#include "SourceTree.h"
#include "app/shell/DocumentShellServices.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/DocumentFixture.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"

namespace {

// Installs the shell's document services over the document fixture, with the program's own
// resources open so that the real alert template can be loaded.
class ShellDocumentServices : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        SetScreenSize(1280, 1024, 22);
        // Follows the change of screen size, so that the monitor list describes the 1280 × 1024
        // screen.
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
                 // The Memory Manager calls the grow zone when it can't meet a request. Lifting
                 // the limit here lets later requests through, while returning 0 says that nothing
                 // was freed, so the current request still fails.
                 TestSetMemoryLimit(-1);
                 return 0;
             });
             // With the limit at exactly what is allocated now, the next request for more memory
             // goes over it.
             TestSetMemoryLimit(TestAllocatedBytes());
             EXPECT_EQ(water_color_layer::Create(c, false), nullptr);
             SetGrowZone(nullptr);
             TestSetMemoryLimit(-1);
         }},
        // Undo's records give up with the same alert.
        {"the document's memory alert", [](canvas*) { out_of_memory_alert(); }},
    };
    for (const Case& c : cases) {
        // A new answerer for each case keeps the count of questions below to that case alone.
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        c.fail(doc);
        ASSERT_EQ(answerer.asked().size(), 1u) << c.what;
        const Asked& alert = answerer.asked()[0];
        EXPECT_EQ(alert.title, "stop alert 6") << c.what;
        // The text may stand in any line of the alert, since its place among them is not part of
        // what is checked.
        EXPECT_TRUE(std::any_of(alert.lines.begin(), alert.lines.end(), [](const std::string& l) {
            return l.find("There is not enough memory for the operation.") != std::string::npos;
        })) << DescribeAsked(alert);
    }
    dispose_picture(doc);
}
