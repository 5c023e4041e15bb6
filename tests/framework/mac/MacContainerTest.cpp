/*
 * Loads a small palette layout through the item factory and checks where nested containers put
 * their children and how a group box drives its native control. The fixture tests share one tree:
 * a palette whose first child is the group box and whose second is the outer container, which
 * holds the inner one. The services go in before the load, because the default offsets are
 * measured against the main screen they report. The last test needs neither window nor factory and
 * works on a bare group box.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacContainer.h"
#include "framework/mac/MacPalette.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;

namespace {

// A palette holding a group box, and a container with a default indent and spacing that
// holds another container.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="300" height="200" caption="Groups" visible="true">
    <groupbox x="10" y="10" width="140" height="80" caption="Paper"/>
    <container x="5" y="5" width="200" height="100" indent="true" spacing="default">
      <container x="10" y="20" width="50" height="50" spacing="7"/>
    </container>
  </palette>
</lumivar-ui>
)";

class Containers : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        // Rect lists top, left, bottom, right, so this screen is 1280 wide and 800 high.
        s.main_screen = [](bool) { return ::Rect{0, 0, 800, 1280}; };
        install_framework_services(&s);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Groups.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        // Relies on the order in the layout, group box first; in another order both casts give
        // null and the assertion stops the setup.
        auto it = palette->getChildren().begin();
        box = dynamic_cast<Mac::GroupBox*>(*it++);
        outer = dynamic_cast<Mac::Container*>(*it);
        ASSERT_TRUE(box && outer);
        inner = dynamic_cast<Mac::Container*>(outer->getChildren().front());
        ASSERT_TRUE(inner);
    }
    void TearDown() override {
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    Mac::Palette* palette = nullptr;
    Mac::GroupBox* box = nullptr;
    Mac::Container* outer = nullptr;
    Mac::Container* inner = nullptr;
};

TEST_F(Containers, GiveTheirChildrenOffsetsIndentsAndSpacing) {
    // A hundredth and a two-hundredth of the 1280-pixel main screen, truncated.
    EXPECT_EQ(outer->getInitialOffsetX(), 12);
    // The vertical offset comes from the width too: 1280 / 100 is 12.8, cut to 12, where the
    // height of 800 would give 8.
    EXPECT_EQ(outer->getInitialOffsetY(), 12);
    EXPECT_EQ(outer->getControlSpacingX(), 6);
    EXPECT_EQ(outer->getControlSpacingY(), 6);
    // No indent given: no initial offset, though none was computed.
    EXPECT_EQ(inner->getIndent(), kNotSet);
    EXPECT_EQ(inner->getInitialOffsetX(), 0);
    EXPECT_EQ(inner->getControlSpacingY(), 7);
    const Framework::Point base = palette->getChildOffset();
    const Framework::Point at = inner->getChildOffset();
    EXPECT_EQ(at.x, base.x + 15);
    // The positions of both containers add up, 5 + 10 across and 5 + 20 down; the outer one's
    // initial offset of 12 has no part in it.
    EXPECT_EQ(at.y, base.y + 25);
    // Controls inside go into the palette's window.
    EXPECT_EQ(inner->getWindowRef(), palette->getWindowRef());
}

TEST_F(Containers, AGroupBoxFramesItsChildrenWithItsTitle) {
    ControlRef control = box->getControlRef();
    ASSERT_TRUE(control);
    EXPECT_EQ(GetControlOwner(control), palette->getWindowRef());
    EXPECT_TRUE(IsControlVisible(control));
    Str255 title;
    GetControlTitle(control, title);
    // Byte 0 of a Str255 is its length and the text starts at byte 1 with no closing zero, so the
    // length is passed along.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Paper");
    const Framework::Point base = palette->getChildOffset();
    ::Rect r;
    GetControlBounds(control, &r);
    EXPECT_EQ(r.left, base.x + 10);
    EXPECT_EQ(r.right - r.left, 140);
    box->moveAndSize(20, 30, 100, 60);
    GetControlBounds(control, &r);
    EXPECT_EQ(r.left, base.x + 20);
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_EQ(box->getChildOffset().x, base.x + 20);
}

// A side that is not positive keeps its size, and a null caption the caption.
TEST(GroupBox, CreatesOverTheSidesItIsGiven) {
    Framework::GroupBox box(nullptr);
    box.setCaption(L"Paper");
    box.moveAndSize(0, 0, 140, 80);
    // The width of 0 leaves the 140 set before, while the height of 60 replaces 80 and the
    // position moves to 20, 30.
    box.create(Framework::Rect(20, 30, 0, 60), nullptr, true);
    EXPECT_EQ(box.getObjectRect(), Framework::Rect(20, 30, 140, 60));
    EXPECT_EQ(box.getCaption(), L"Paper");
    EXPECT_TRUE(box.getFlag());
}

}  // namespace
