/*
 * Checks how dividers and groups place themselves, their native controls and their children.
 * Dividers and Mac groups come from an XML layout loaded by the fixture, and their control bounds
 * are compared with the palette's child offset plus the layout's numbers. The sizing rules of a
 * group without a given size are tested apart from any window, on a bare group filled with
 * children of known sizes. Those children count the messages they hear, which shows when a group
 * tells them that it has loaded or that a parent's size changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/controls/Group.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacSlider.h"
#include "framework/mac/MacContainer.h"
#include "framework/mac/MacGroup.h"
#include "framework/mac/MacPalette.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;

namespace {

// A palette of dividers, a bordered group of a check box inside a container, and a group
// nested in another.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="300" height="200" caption="Groups" visible="true">
    <divider x="4" y="4" length="60"/>
    <divider x="20" y="4" orientation="horizontal" length="80"/>
    <divider x="20" y="30" orientation="Horizontal"/>
    <container x="0" y="0" width="300" height="200">
      <group x="10" y="40" width="150" height="60" border="true">
        <slider x="8" y="8" width="100" height="20" min="0" max="1"/>
      </group>
    </container>
    <group x="5" y="5" width="100" height="100">
      <group x="10" y="20" width="40" height="40"/>
    </group>
  </palette>
</lumivar-ui>
)";

// A child of a given size that counts the "group-loaded" messages it hears.
class Sized : public Object {
public:
    // Passing the parent to the base makes the new object a child of that group. The size is
    // written straight into the fields, so it is known before the group measures its children.
    Sized(IFrameworkObject* parent, long w, long h, bool flowable) : Object(parent) {
        mWidth = w;
        mHeight = h;
        mFlowable = flowable;
    }
    // Counts the message and then hands it to the base, so the object still behaves like an
    // ordinary child.
    void notify(const std::string& message, Attributes& arguments) override {
        if (message == Messages::kGroup_FinishedLoading) ++loaded;
        Object::notify(message, arguments);
    }
    void onParentSizeChanged() override {
        ++resized;
        Object::onParentSizeChanged();
    }
    int loaded = 0;
    int resized = 0;
};

// A group with no native control, whose size a test can set directly. setSize only fills in the
// fields; unlike moveAndSize it starts no layout.
class PortableGroup : public Framework::Group {
public:
    using Framework::Group::Group;
    void setSize(long w, long h) {
        mWidth = w;
        mHeight = h;
    }
};

class Groups : public EventsFixture {
protected:
    // Writes and loads the layout, then finds the controls by type. If an ASSERT fails here, gtest
    // does not run the test body, so the tests can use the pointers without checking them again.
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Groups.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        // Closing the file flushes it; the factory must find the whole text when it loads.
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        for (IFrameworkObject* child : palette->getChildren()) {
            // Kept in layout order: the one without an orientation, the horizontal one and the one
            // with the capital H.
            if (auto* d = dynamic_cast<Mac::Divider*>(child)) dividers.push_back(d);
            if (auto* c = dynamic_cast<Mac::Container*>(child))
                bordered = dynamic_cast<Mac::Group*>(c->getChildren().front());
            // Only direct children of the palette are visited, so this finds the borderless group.
            // The bordered one sits inside the container and is reached through it in the line
            // above.
            if (auto* g = dynamic_cast<Mac::Group*>(child)) outer = g;
        }
        ASSERT_EQ(dividers.size(), 3u);
        ASSERT_TRUE(bordered && outer);
        inner = dynamic_cast<Mac::Group*>(outer->getChildren().front());
        ASSERT_TRUE(inner);
    }
    void TearDown() override {
        // The loaded controls are released before the base fixture is taken down.
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    static ::Rect Bounds(ControlRef c) {
        ::Rect r{0, 0, 0, 0};
        GetControlBounds(c, &r);
        return r;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    Mac::Palette* palette = nullptr;
    std::vector<Mac::Divider*> dividers;
    Mac::Group* bordered = nullptr;
    Mac::Group* outer = nullptr;
    Mac::Group* inner = nullptr;
};

// The tests read both the object's rectangle, which every divider has, and its control, which only
// the horizontal one gets.
TEST_F(Groups, ADividerIsVerticalUnlessHorizontalAndOnlyAHorizontalOneIsASeparator) {
    // Without "orientation" it is vertical and its length is its height; its width the default.
    EXPECT_TRUE(dividers[0]->isVertical());
    // The rectangle is x, y, width, height: the length of 60 became the height, and 4 is the
    // default width.
    EXPECT_EQ(dividers[0]->getObjectRect(), Framework::Rect(4, 4, 4, 60));
    EXPECT_FALSE(dividers[0]->getControlRef());
    EXPECT_FALSE(dividers[1]->isVertical());
    // Here the length of 80 is the width, and 11 is the default height.
    EXPECT_EQ(dividers[1]->getObjectRect(), Framework::Rect(20, 4, 80, 11));
    ASSERT_TRUE(dividers[1]->getControlRef());
    // Control bounds are in window coordinates and include the palette's own offset for its
    // children, so expected places are written relative to it.
    const Framework::Point base = palette->getChildOffset();
    EXPECT_EQ(Bounds(dividers[1]->getControlRef()).left, base.x + 20);
    EXPECT_EQ(Bounds(dividers[1]->getControlRef()).right, base.x + 100);
    // The value is matched exactly: a capital H makes a vertical one of the default size.
    EXPECT_TRUE(dividers[2]->isVertical());
    EXPECT_EQ(dividers[2]->getObjectRect().height, 42);
    EXPECT_FALSE(dividers[2]->getControlRef());
    // Moving it moves its line.
    dividers[1]->move(30, 50);
    EXPECT_EQ(Bounds(dividers[1]->getControlRef()).top, base.y + 50);
    EXPECT_EQ(Bounds(dividers[1]->getControlRef()).left, base.x + 30);
}

// The container between the palette and the bordered group is at (0, 0), so it adds nothing to the
// places expected here.
TEST_F(Groups, ABorderedGroupIsABoxItsControlsAreEmbeddedInAndTheirOffset) {
    ControlRef box = bordered->getControlRef();
    ASSERT_TRUE(box);
    EXPECT_TRUE(bordered->hasBorder());
    EXPECT_FALSE(outer->getControlRef());
    const Framework::Point base = palette->getChildOffset();
    EXPECT_EQ(Bounds(box).left, base.x + 10);
    EXPECT_EQ(Bounds(box).top, base.y + 40);
    // 10 from the layout plus the width of 150.
    EXPECT_EQ(Bounds(box).right, base.x + 160);
    auto* slider = dynamic_cast<Mac::Slider*>(bordered->getChildren().front());
    ASSERT_TRUE(slider && slider->getControlRef());
    ControlRef super = nullptr;
    GetSuperControl(slider->getControlRef(), &super);
    // Embedding makes the box the slider's parent in the control hierarchy, so hiding, disabling
    // or moving the box acts on the slider too.
    EXPECT_EQ(super, box);
    // The group's 10 plus the slider's 8: a child's place counts from its group, not from the
    // palette.
    EXPECT_EQ(Bounds(slider->getControlRef()).left, base.x + 18);
    // Nested groups add their places to their parent's offset.
    const Framework::Point at = inner->getChildOffset();
    // Outer 5 plus inner 10 across, outer 5 plus inner 20 down. The offset adds up through the
    // parents even though neither group has a control.
    EXPECT_EQ(at.x, base.x + 15);
    EXPECT_EQ(at.y, base.y + 25);
}

TEST_F(Groups, ABorderedGroupResizedThroughItsParentMovesItsBoxAndItsChildren) {
    ControlRef box = bordered->getControlRef();
    const Framework::Point base = palette->getChildOffset();
    bordered->moveAndSize(30, 60, 200, 90);
    EXPECT_EQ(Bounds(box).left, base.x + 30);
    EXPECT_EQ(Bounds(box).right, base.x + 230);
    // 60 + 90: the group's new top plus its new height.
    EXPECT_EQ(Bounds(box).bottom, base.y + 150);
    // Without a size the box moves and keeps its size.
    bordered->moveAndSize(40, 60, -1, -1);
    EXPECT_EQ(Bounds(box).left, base.x + 40);
    // 40 + 200: -1 for a size means keep the present one, here the width from the call before.
    EXPECT_EQ(Bounds(box).right, base.x + 240);
    // Told that its parent's size changed, it takes its box to its place and tells each child.
    auto* child = new Sized(bordered, 10, 10, true);
    bordered->moveAndSize(50, 70, 200, 90);
    // Moves the control without the group knowing, so the box is out of step with the group's
    // rectangle. The next call can only pass if it really puts the box back from that rectangle.
    MoveControl(box, 0, 0);
    bordered->onParentSizeChanged();
    EXPECT_EQ(Bounds(box).left, base.x + 50);
    EXPECT_EQ(Bounds(box).bottom, base.y + 160);
    // The moveAndSize above came after the child had joined, yet the count is one: only the
    // parent's notice is passed on to the children.
    EXPECT_EQ(child->resized, 1);
    EXPECT_EQ(child->loaded, 1);
}

// A group without a size takes its children's along its flow and tells them it has loaded.
TEST_F(Groups, AGroupWithoutASizeTakesItsFlowableChildrensSize) {
    struct Case {
        IFrameworkObject::FlowDirection flow;
        long spacing;
        bool fourth;
        long width, height;
    };
    // Along the flow the sizes add up, with the spacing between children: 20 + 30 + 40 = 90, and
    // with 5 between them 100. Across it the largest counts, 16 or 40. The fourth child is not
    // flowable: its 50 by 50 is left out but a gap is still counted for it, giving 90 + 3 * 5 =
    // 105 and 38 + 3 * 2 = 44. With no flow the size stays 0.
    const Case cases[] = {
        {IFrameworkObject::kFlowLeftToRight, 0, false, 90, 16},  {IFrameworkObject::kFlowLeftToRight, 5, false, 100, 16},
        {IFrameworkObject::kFlowRightToLeft, 5, true, 105, 16},  {IFrameworkObject::kFlowTopToBottom, 0, false, 40, 38},
        {IFrameworkObject::kFlowTopToBottom, 2, true, 40, 44},   {IFrameworkObject::kFlowNone, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flow));
        PortableGroup group(nullptr);
        group.setFlowDirection(c.flow);
        // Both spacings are set, so the expected sizes also show that the one across the flow is
        // ignored.
        group.setControlSpacingX(c.spacing);
        group.setControlSpacingY(c.spacing);
        // Each joins the group as it is made.
        Sized* a = new Sized(&group, 20, 10, true);
        new Sized(&group, 30, 16, true);
        new Sized(&group, 40, 12, true);
        if (c.fourth) new Sized(&group, 50, 50, false);
        // This call measures the children and sends the message, so it must come after they have
        // all joined.
        group.postCreate();
        EXPECT_EQ(group.getObjectRect().width, c.width);
        EXPECT_EQ(group.getObjectRect().height, c.height);
        EXPECT_EQ(a->loaded, 1);
    }
    // A given size stays, and the message still goes out, again on a parent's new size.
    PortableGroup group(nullptr);
    // A size set before postCreate counts as given: the single child of 20 by 10 must not shrink
    // the group to fit.
    group.setSize(70, 30);
    group.setFlowDirection(IFrameworkObject::kFlowLeftToRight);
    Sized* a = new Sized(&group, 20, 10, true);
    group.postCreate();
    EXPECT_EQ(group.getObjectRect().width, 70);
    EXPECT_EQ(group.getObjectRect().height, 30);
    group.onParentSizeChanged();
    EXPECT_EQ(a->loaded, 2);
}

}  // namespace
