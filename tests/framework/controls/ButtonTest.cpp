#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/items/ItemFactory.h"
#include "framework/controls/Badge.h"
#include "framework/mac/MacButton.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;
using FRect = Vexlo::Lumivar::Framework::Rect;

namespace {

// The platform half of the tests: it counts what the portable half asks of it.
struct TestButton : Button {
    using Button::Button;
    // No real timer is started: the flag just records the last request. A test that wants the hold
    // to elapse must call onHoldTimer itself, so nothing here depends on elapsed time.
    void startHoldTimer() override { holding = true; }
    void stopHoldTimer() override { holding = false; }
    void updatePicture() override { ++pictureUpdates; }
    void createCropImage() override {}
    void createThumbnailOutlines() override {}
    void directDispatch(ButtonDirectEvent) override {}
    void postDestroyButton() override {}
    bool holding = false;
    int pictureUpdates = 0;
};

// A responder that layout attributes can reach by name: a button with onClick set to
// "event-responder:" and this name reports its clicks here. It keeps the last sender so that a
// test can tell which button spoke, and it has to exist before the button that names it is made.
struct Counter : EventResponder {
    explicit Counter(const std::string& name) : EventResponder(name) {}
    void onClick(const IEventSender* sender, const IEventArguments*) override {
        ++clicks;
        last = sender;
    }
    void onDoubleClick(const IEventSender*, const IEventArguments*) override { ++doubleClicks; }
    int clicks = 0, doubleClicks = 0;
    const IEventSender* last = nullptr;
};

// Takes a button through its start-up in the order used throughout: attributes first, then
// preCreate and create, then the picture source. Steps that read a setting, such as the size or
// the image paths, rely on the attributes being in place.
std::unique_ptr<TestButton> made(IFrameworkObject::Attributes a, IFrameworkObject* parent = nullptr) {
    auto b = std::make_unique<TestButton>(parent);
    b->initializeAttributes(a);
    b->preCreate();
    b->create();
    b->setupPictureSource();
    return b;
}

class Buttons : public ::testing::Test {
protected:
    // The services member is already built when this runs, and its layout folder callback reads
    // the static string at each call, so changing the string is enough and nothing is installed
    // again. Just the Images folder is made, with no pictures in it, so the tests can check image
    // paths but not image contents.
    void SetUp() override {
        FrameworkTestServices::layoutFolder = folder_.path();
        mkdir((folder_ / "Images").c_str(), 0700);
    }
    // The registry and the folder name are shared by the whole process, so both are put back here;
    // otherwise the next test would start with this one's sources or with a folder that has been
    // removed.
    void TearDown() override {
        DataSourceRegistry::instance()->finalize();
        FrameworkTestServices::layoutFolder = "/layouts";
    }
    TestTempFolder folder_;
    FrameworkTestServices services_;
};

}  // namespace

TEST_F(Buttons, AttributesReadTheirForms) {
    auto b = made({{"image-file", "enabled:a.png;disabled:b.png"},
                   {"behaviour", "toggle sticky drag-drop"},
                   {"image-button-type", "iconic no-background"},
                   {"command-id", "7"},
                   {"bg-color", "A0B0C0"},
                   {"hold-time", "500"},
                   {"interval-time", "100"},
                   {"disabled-opacity", "3"},
                   {"width", "40"},
                   {"image-align", "size-to-fit"}});
    // One attribute carries both paths: the list is split at the semicolon and each part goes to
    // the state named before its colon. The second button below shows that with the enabled part
    // alone this text stays empty.
    EXPECT_EQ(b->getImagePathText(), L"a.png");
    EXPECT_EQ(b->getDisabledImagePath(), L"b.png");
    EXPECT_TRUE(b->isToggle() && b->isSticky() && b->allowDragDrop());
    EXPECT_EQ(b->getStyle(), Button::kIconic);
    EXPECT_FALSE(b->showsBackgroundImages());
    EXPECT_EQ(b->getCommandID(), 7);
    EXPECT_EQ(b->getProxyType(), 2);
    EXPECT_EQ(b->getBackgroundColor(), 0xA0B0C0ul);
    EXPECT_EQ(b->getHoldTime(), 500);
    EXPECT_EQ(b->getIntervalTime(), 100);
    // The attribute asks for 3, and the opacity comes back as 1, the top of its range.
    EXPECT_FLOAT_EQ(b->getDisabledOpacity(), 1.0f);
    EXPECT_EQ(b->getPictureResolution(), 40);  // the width, without a resolution
    EXPECT_EQ(b->getImageAlign(), Button::kAlignSizeToFit);
    EXPECT_EQ(b->getTextAlignment().flags, 20u);

    auto half = made({{"image-file", "enabled:a.png"}, {"command", "Go"}, {"command-id", "3"}});
    EXPECT_TRUE(half->getImagePathText().empty());
    EXPECT_EQ(half->getCommandID(), -1);  // a command name wins
    EXPECT_EQ(half->getProxyType(), 4);
    EXPECT_EQ(half->getStyle(), Button::kBevelWithPicture);
    // The state backgrounds default to the tool box's pictures in the layout folder.
    EXPECT_EQ(half->getBackgroundImagePath(Button::kStateOver),
              utf8_to_w(folder_ / "Images/toolbox/tb-hover-othertool.png"));
}

TEST_F(Buttons, StatesFollowTheMouseTogglesAndStickiness) {
    struct Case {
        const char* behaviour;
        std::vector<Button::ButtonStates> afterEachRelease;
    };
    // Each row gives the state after successive press and release pairs with the mouse over the
    // button. A plain button falls back to over. A toggle alternates: latched and down, then over,
    // then down again. A sticky toggle goes down on the first release and rests in pushed from the
    // second one on.
    const Case cases[] = {
        {"", {Button::kStateOver, Button::kStateOver}},
        {"toggle", {Button::kStateDown, Button::kStateOver, Button::kStateDown}},
        {"toggle sticky", {Button::kStateDown, Button::kStatePushed, Button::kStatePushed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // A hold time of 0 still counts as a hold time, so every press starts the timer. Leaving
        // the attribute out is different: then no timer is started, as the hold test checks.
        auto b = made({{"behaviour", c.behaviour}, {"hold-time", "0"}});
        b->onMouseOver();
        EXPECT_EQ(b->getState(), Button::kStateOver);
        for (Button::ButtonStates expected : c.afterEachRelease) {
            b->onButtonDown();
            EXPECT_EQ(b->getState(), Button::kStatePushed);
            EXPECT_TRUE(b->holding);
            b->onButtonUp();
            EXPECT_FALSE(b->holding);
            EXPECT_EQ(b->getState(), expected);
        }
    }
    // Disabled: presses and clicks are ignored, but the hold timer still stops.
    Counter counter("button-test-clicks");
    auto b = made({{"onClick", "event-responder:button-test-clicks"}, {"hold-time", "10"}});
    b->onButtonDown();
    // Disabling falls between press and release on purpose. The release must still stop the timer,
    // or a disabled button could go on firing holds, while the state stays at pushed because the
    // release changes nothing else.
    b->disable();
    b->onButtonUp();
    EXPECT_FALSE(b->holding);
    EXPECT_EQ(b->getState(), Button::kStatePushed);
    b->onClick();
    EXPECT_EQ(counter.clicks, 0);
    b->enable();
    b->onClick();
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_EQ(counter.last, static_cast<const IEventSender*>(b.get()));
    // A latched toggle starts down with "default-pushed".
    EXPECT_EQ(made({{"behaviour", "toggle"}, {"default-pushed", "true"}})->getState(),
              Button::kStateDown);
}

TEST_F(Buttons, HoldFiresOnceOrRepeatsByTheInterval) {
    struct Holds : EventResponder {
        using EventResponder::EventResponder;
        void onClickAndHold(const IEventSender*, const IEventArguments*) override { ++holds; }
        int holds = 0;
    } holds("button-test-holds");
    // An interval of 0 means a single hold, so the timer is stopped once it has fired. With 100 it
    // is running again after the first hold, ready for the next one. Either way one timer call
    // gives exactly one event.
    for (const char* interval : {"0", "100"}) {
        SCOPED_TRACE(interval);
        auto b = made({{"hold-time", "500"}, {"interval-time", interval}});
        b->clickAndHoldEvent()->registerForEvent(&holds);
        holds.holds = 0;
        b->onButtonDown();
        b->onHoldTimer();
        EXPECT_EQ(b->holding, std::string(interval) != "0");
        EXPECT_EQ(holds.holds, 1);
        b->clickAndHoldEvent()->unregisterForEvent(&holds);
    }
    auto none = made({});
    none->onButtonDown();
    EXPECT_FALSE(none->holding);  // no hold time
}

TEST_F(Buttons, ButtonsOnOneSourceActAsARadioGroup) {
    // The source starts at 1, so the button with command 1 is latched as soon as it is made,
    // before any click. A click writes the button's own command into the source, and the others
    // take their latch from the new value: writing 3 releases the first button without an event of
    // its own.
    DataSource<short> tool("button-test-tool", 1, false);
    std::vector<std::unique_ptr<TestButton>> group;
    for (const char* id : {"1", "2", "3"})
        group.push_back(made({{"behaviour", "toggle"},
                              {"command-id", id},
                              {"data-source", "button-test-tool"}}));
    EXPECT_TRUE(group[0]->isLatched());
    group[2]->onClick();
    EXPECT_EQ(tool.getValue(), 3);
    EXPECT_FALSE(group[0]->isLatched());
    EXPECT_TRUE(group[2]->isLatched());
    EXPECT_EQ(group[2]->getState(), Button::kStateDown);

    DataSource<TKVStringUTF8> name("button-test-name", TKVStringUTF8("b"), false);
    auto a = made({{"behaviour", "toggle"}, {"command", "a"}, {"data-source", "button-test-name"}});
    EXPECT_FALSE(a->isLatched());
    a->onClick();
    EXPECT_EQ(std::string(name.getValue()), "a");
    EXPECT_TRUE(a->isLatched());

    // Command 0 on a flag: a click writes false, and the button is latched while it holds false.
    DataSource<bool> flag("button-test-flag", true, false);
    auto off = made({{"behaviour", "toggle"}, {"command-id", "0"}, {"data-source", "button-test-flag"}});
    EXPECT_FALSE(off->isLatched());
    off->onClick();
    EXPECT_FALSE(flag.getValue());
    EXPECT_TRUE(off->isLatched());
    // Without a command the flag takes the latch.
    auto plain = made({{"behaviour", "toggle"}, {"data-source", "button-test-flag"}});
    // The release comes before the click because it is the release that flips the latch. The flag
    // is false at this point, so the latch goes to true and the click then writes that true into
    // the flag.
    plain->onButtonUp();
    plain->onClick();
    EXPECT_TRUE(flag.getValue());
}

TEST_F(Buttons, ImagePositionsByAlignment) {
    auto b = made({{"width", "100"}, {"height", "50"}});
    struct Case {
        Button::ImageAlignOptions align;
        float x, y, w, h;
    };
    // The button is 100 x 50, the image 40 x 20 and the margin 5. Centred gives x = (100 - 40) / 2
    // = 30 and y = (50 - 20) / 2 = 15. Right gives 100 - 40 - 5 = 55, while plain left ignores the
    // margin. Top gives y = 50 - 20 - 5 = 25, so y grows upwards. Size-to-fit scales by 2.5 to 100
    // x 50.
    const Case cases[] = {
        {Button::kAlignCentered, 30, 15, 40, 20}, {Button::kAlignLeft, 0, 15, 40, 20},
        {Button::kAlignSizeToFit, 0, 0, 100, 50}, {Button::kAlignRight, 55, 15, 40, 20},
        {Button::kAlignTopRight, 55, 25, 40, 20}, {Button::kAlignTopLeft, 5, 25, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        // Width and height go in as the image's own size and come back as the drawn size, so they
        // are set anew for each case; the other four are results and need no starting value.
        float x, y, w = 40, h = 20, cx, cy;
        b->calculateImagePosition(c.align, 5, x, y, w, h, cx, cy);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(w, c.w);
        EXPECT_FLOAT_EQ(h, c.h);
        EXPECT_FLOAT_EQ(cx, 0);
    }
    // The scale is the smaller of 100 / 10 and 50 / 40, that is 1.25, which keeps the proportions:
    // the width becomes 12.5 and x = (100 - 12.5) / 2 = 43.75.
    float x, y, w = 10, h = 40, cx, cy;  // tall: the height fits
    b->calculateImagePosition(Button::kAlignSizeToFit, 0, x, y, w, h, cx, cy);
    EXPECT_FLOAT_EQ(h, 50);
    EXPECT_FLOAT_EQ(w, 12.5f);
    EXPECT_FLOAT_EQ(x, 43.75f);
}

TEST_F(Buttons, LayoutFilesMakeButtonsAndBadges) {
    ItemFactory* factory = ItemFactory::instance();
    IFrameworkObject* made = factory->createObject("button", nullptr);
    auto* button = dynamic_cast<Mac::Button*>(made);
    ASSERT_TRUE(button);
    IFrameworkObject::Attributes a = {{"width", "40"}, {"height", "40"}};
    button->initializeAttributes(a);
    button->preCreate();
    button->create();
    DataSource<bool> state("button-test-badge", true, false);
    // The size of 50 makes the badge half of the button's 40, so 20. Centring puts it at (40 - 20)
    // / 2 = 10, and the 2 moves it back to 8 in both directions. The rectangle is set by
    // updateBounds, so it is read after that call.
    Badge* badge = button->addBadge(L"", L"", Button::kAlignCentered, 50, 2, "eye",
                                    "button-test-badge", nullptr);
    ASSERT_TRUE(badge);
    EXPECT_EQ(button->getBadge(), badge);
    button->updateBounds();
    EXPECT_EQ(badge->getObjectRect(), FRect(0 - 2 + 10, 0 - 2 + 10, 20, 20));
    EXPECT_EQ(badge->getDataSource(), &state);
    button->directDispatch(Button::kDirectDown);
    // The layout gives no hold time, so the check ties the timer to whatever the button reports:
    // it runs exactly when that value is not negative.
    EXPECT_TRUE(button->isHoldTimerRunning() == (button->getHoldTime() >= 0));
    ItemFactory::finalize();  // the button is one of its roots
}
