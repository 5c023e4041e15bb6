#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/Thumbnails.h"

namespace {

class Thumbnails : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        DocumentServices s{};
        install_thumbnail_document_services(s);
        install_document_services(&s);
    }
    void TearDown() override {
        install_document_services(nullptr);
        CChangesBool::notify = nullptr;
        TileStoreTest::TearDown();
    }
};

TEST_F(Thumbnails, ChangingADocumentMarksItsThumbnailDirty) {
    canvas* c = make_picture(10, 10, "", 0, false);
    ASSERT_NE(c->thumbnails, nullptr);
    EXPECT_FALSE(c->thumbnails->IsDirty(c));
    c->changed = true;
    EXPECT_TRUE(c->thumbnails->IsDirty(c));
    c->thumbnails->Empty();
    EXPECT_FALSE(c->thumbnails->IsDirty(c));
    dispose_picture(c);  // the container goes with the document (leak-checked)
}

}  // namespace
