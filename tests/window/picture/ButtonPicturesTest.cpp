/*
 * Checks that a button gets its picture from a file or from a data source, and derives its size
 * and state pictures from it. The fixture points the layout folder at a temporary one and adds the
 * picture services, after which each test writes its PNG files and builds buttons through made.
 * The layout folder and the data source registry are shared by the whole process, so both are put
 * back after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"
#include "window/picture/NativePicture.h"
#include "window/picture/PictureServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// A button whose platform half counts the picture updates it is asked for.
struct TestButton : Button {
    using Button::Button;
    void startHoldTimer() override {}
    void stopHoldTimer() override {}
    void updatePicture() override { ++pictureUpdates; }
    void createCropImage() override {}
    void createThumbnailOutlines() override {}
    void directDispatch(ButtonDirectEvent) override {}
    void postDestroyButton() override {}
    int pictureUpdates = 0;
};

std::unique_ptr<TestButton> made(IFrameworkObject::Attributes a) {
    auto b = std::make_unique<TestButton>(nullptr);
    // The attributes go in before the creation steps, and the picture source is set up last, when
    // the button exists and knows which file or source it was given.
    b->initializeAttributes(a);
    b->preCreate();
    b->create();
    b->setupPictureSource();
    return b;
}

// A solid PNG of that size, written through the picture.
void png(const std::string& path, int w, int h) {
    // Four bytes a pixel, all 200. The fifth argument of Load is the row length in pixels, and
    // with alpha off the picture is opaque whatever the fourth byte holds.
    std::vector<unsigned char> bytes(size_t(w * h) * 4, 200);
    std::unique_ptr<NativePicture> p(
        NativePicture::Load(bytes.data(), int(bytes.size()), w, h, w, false, false));
    ASSERT_TRUE(p->SaveToPNG(TKVStringUTF8(path.c_str())));
}

// The framework's test services with the window's pictures added.
class ButtonPictures : public ::testing::Test {
protected:
    void SetUp() override {
        FrameworkTestServices::layoutFolder = folder_.path();
        mkdir((folder_ / "Images").c_str(), 0700);
        // Starts from the services already installed and adds to them, so the rest of the test
        // services keep working.
        FrameworkServices s = framework_services();
        add_picture_services(s);
        install_framework_services(&s);
    }
    void TearDown() override {
        DataSourceRegistry::instance()->finalize();
        FrameworkTestServices::layoutFolder = FrameworkTestServices::kLayoutFolder;
    }
    TestTempFolder folder_;
    FrameworkTestServices services_;
};

}  // namespace

TEST_F(ButtonPictures, ComeFromFilesSourcesAndTheirVariants) {
    png(folder_ / "Images/icon.png", 24, 16);
    auto b = made({{"image-file", "icon.png"}, {"image-resolution", "24"}, {"style", "size-to-fit"},
                   {"image-button-type", "no-background"}});
    ASSERT_TRUE(b->getPicture());
    EXPECT_EQ(b->getPicture()->getWidth(), 24);
    b->updateBounds();
    // With size-to-fit, updateBounds takes the picture's own 24 by 16.
    EXPECT_EQ(b->getObjectRect().width, 24);
    EXPECT_EQ(b->getObjectRect().height, 16);
    ASSERT_TRUE(b->getDisabledPicture());
    EXPECT_TRUE(b->getDisabledPicture()->Valid());
    // Missing state pictures fall back to the glows; none for up.
    EXPECT_FALSE(b->getBackground(Button::kStateUp));
    ASSERT_TRUE(b->getBackground(Button::kStateOver));
    EXPECT_TRUE(b->getBackground(Button::kStateOver)->Valid());

    // A picture source: the button keeps a copy of each picture it is given.
    auto shown = std::make_unique<NativePicture>(b->getPicture());
    // The name matches what follows "data-source:" in the attribute. The source starts out null,
    // so the button has no picture until the assignment below reaches it. Declared before the
    // button, it also outlives it.
    DataSource<NativePicture*> pictures("button-test-picture", nullptr, false);
    auto bound = made({{"image-file", "data-source:button-test-picture"}});
    EXPECT_FALSE(bound->getPicture());
    pictures = shown.get();
    ASSERT_TRUE(bound->getPicture());
    EXPECT_NE(bound->getPicture(), shown.get());
    EXPECT_EQ(bound->getPicture()->getWidth(), 24);
    // Destroying the original shows that the button's picture does not depend on it.
    shown.reset();
    EXPECT_EQ(bound->getPicture()->getWidth(), 24);
    EXPECT_GT(bound->pictureUpdates, 0);
}
