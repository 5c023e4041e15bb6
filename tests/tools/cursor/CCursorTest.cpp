#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/pictures/PictureMaker.h"
#include "tools/cursor/CCursor.h"

namespace {

using Vexlo::Lumivar::CCursor;

class Cursor : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        DocumentServices s{};
        install_tool_document_services(s);
        install_document_services(&s);
        CCursor::set_cursor(CCursor::kArrow);
    }
    void TearDown() override {
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
};

TEST_F(Cursor, BusyWhileADocumentIsMadeAndForItsCallerToReset) {
    canvas* c = make_picture(10, 10, "", 0, true);
    EXPECT_EQ(CCursor::current(), CCursor::kBusy);
    CCursor::set_cursor(CCursor::kArrow);
    EXPECT_EQ(make_picture(0, 10, "", 0, true), nullptr);  // refused before anything is shown
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);
    layer* s = make_picture_scrap(10, 10, 0);
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);  // a scrap resets it itself
    dispose_picture_scrap(s);
    dispose_picture(c);
}

}  // namespace
