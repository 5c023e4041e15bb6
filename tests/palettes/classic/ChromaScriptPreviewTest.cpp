// The ChromaScript preview in a dialog: what it draws is the program's result from its own
// cache, and the document stays as it was.
#include "palettes/classic/ChromaScriptPreview.h"

#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SourceTree.h"
#include "document/DocumentFixture.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

class ChromaPreview : public DocumentTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so GetNewDialog is not reached
    // without the resource file that holds its template.
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        // The resource files are closed before the base fixture takes down its own part, the
        // reverse of SetUp.
        CloseAllResFiles();
        DocumentTest::TearDown();
    }
};

TEST_F(ChromaPreview, DrawsTheProgramsResultAndLeavesTheDocument) {
    canvas* doc = Current(40, 60, 0x00204080);
    DialogRef d = GetNewDialog(3101, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    ShowWindow(GetDialogWindow(d));
    CChromaScriptPreviewCtrl c;
    c.SetParentCtrl(d, 10);
    c.SetImageInfo(doc->width, doc->height);
    // blue = 1 - blue
    const std::vector<element> line{make_element(18), make_element(7), make_element(6, 4096), make_element(9),
                                    make_element(18)};
    const channel_operation* code = nullptr;
    short count = 0;
    ASSERT_TRUE(parse2(line, &code, &count));
    const pic_slice s = whole_slice(doc);
    ASSERT_TRUE(c.SetParams(&s, nullptr, code, count));
    c.UpdatePreview();
    Rect source, destination;
    c.PreviewRects(source, destination);
    PixMapHandle port = GetPortPixMap(GetDialogPort(d));
    // Blue 0x80 is 128, and 255 - 128 = 127 = 0x7F; red 0x20 and green 0x40 pass through. The mask
    // drops the top byte, and the point lies three pixels inside the destination, clear of its
    // edge.
    EXPECT_EQ(GetPixel32(*port, short(destination.left + 3), short(destination.top + 3)) & 0xFFFFFF, 0x20407Fu);
    EXPECT_EQ(Get(doc->pd, 3, 3), 0x00204080u);
    // The control lives until the end of the scope, so its cache is released before the dialog and
    // the picture go.
    c.CleanUp();
    EXPECT_EQ(c.cache.pixels(), nullptr);
    DisposeDialog(d);
    dispose_picture(doc);
}

}  // namespace
