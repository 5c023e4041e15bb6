/*
 * Checks that a picture made from a document takes its centre at the size asked for, or the whole
 * document when that is smaller.
 */
#include <gtest/gtest.h>

#include <memory>

#include "document/DocumentFixture.h"
#include "window/picture/NativePicture.h"

namespace {

class CanvasPicture : public DocumentTest {};

}  // namespace

TEST_F(CanvasPicture, TheDocumentsCentreOrAllOfIt) {
    // The document is 200 rows by 300 columns. A 100 by 100 centre starts at row (200 - 100) / 2 =
    // 50 and column (300 - 100) / 2 = 100, so its last pixel is row 149, column 199.
    canvas* doc = make_picture(200, 300, "/tmp/canvas-picture.lmv", 0x00102030, false);
    Put(doc->pd, 50, 100, 0x00FF0000);   // the centre's first pixel
    Put(doc->pd, 149, 199, 0x0000FF00);  // and its last
    std::unique_ptr<NativePicture> centre(NativePicture::CreateFromCanvas(doc, 100, 100));
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->getWidth(), 100);
    EXPECT_EQ(centre->getHeight(), 100);
    EXPECT_EQ(CGImageGetPixelARGB(centre->GetPicture(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(CGImageGetPixelARGB(centre->GetPicture(), 99, 99), 0xFF00FF00u);
    EXPECT_EQ(CGImageGetPixelARGB(centre->GetPicture(), 1, 1), 0xFF102030u);
    std::unique_ptr<NativePicture> whole(NativePicture::CreateFromCanvas(doc, 400, 400));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getWidth(), 300);
    EXPECT_EQ(whole->getHeight(), 200);
    EXPECT_EQ(CGImageGetPixelARGB(whole->GetPicture(), 100, 50), 0xFFFF0000u);
    EXPECT_FALSE(NativePicture::CreateFromCanvas(nullptr, 10, 10));
    dispose_picture(doc);
}
