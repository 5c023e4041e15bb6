#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacPalette.h"
#include "framework/objects/PaletteProxy.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// The classic update table's current command of one category, as the palettes' proxies share it.
DataSource<short>* gCurrentCommand = nullptr;
// Counts the proxies made, which tells how many palettes joined the command table. It is global
// because the factory lambda captures nothing, and SetUp resets it for each test.
int gProxies = 0;

// Connects a palette to the shared command source and leaves out the rest: function and type are
// ignored, and there is no responder. The category stays -1 until a palette registers.
struct CommandProxy : IPaletteProxy {
    void setFunction(const std::string&) override {}
    void setType(ProxyType) override {}
    short getCategory() const override { return category; }
    void registerFrameworkObject(short c) override { category = c; }
    IDataSource* listenToDataSource(IDataListener* listener) override {
        // Registers the listener and also returns the source, so the palette knows where its
        // notifications come from.
        gCurrentCommand->registerForChangeNotifications(listener, true);
        return gCurrentCommand;
    }
    IEventResponder* getResponder() override { return nullptr; }
    short category = -1;
};

class MacPalettes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        // Made new for each test with a value of 0, which none of the layouts uses as a command.
        // The global has to point at it before a layout is loaded, since proxies read the global
        // as palettes connect.
        command_ = std::make_unique<DataSource<short>>(short(0));
        gCurrentCommand = command_.get();
        gProxies = 0;
        FrameworkServices s = framework_services();
        // The top is 22 rather than 0, so a position measured from the screen's corner can be told
        // from one given in global coordinates.
        s.main_screen = [](bool) { return ::Rect{22, 0, 768, 1024}; };
        s.make_palette_proxy = [](const std::string&, int) -> IPaletteProxy* {
            ++gProxies;
            return new CommandProxy;
        };
        install_framework_services(&s);
    }
    void TearDown() override {
        // Palettes go first, while the sources they listen to still exist; the registry follows,
        // and the base fixture is last.
        ItemFactory::finalize();
        DataSourceRegistry::instance()->finalize();
        EventsFixture::TearDown();
    }
    // The palettes of a layout, in order.
    std::vector<Mac::Palette*> Load(const std::string& body) {
        const std::string path = folder_ / "Palettes.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        // The body is passed as an argument and not as the format, so a percent sign in it is
        // harmless.
        std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui>%s</lumivar-ui>\n",
                     body.c_str());
        std::fclose(f);
        // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is only
        // recorded here and the callers check the number of palettes.
        EXPECT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        std::vector<Mac::Palette*> palettes;
        for (IFrameworkObject* root : ItemFactory::instance()->roots())
            if (auto* p = dynamic_cast<Mac::Palette*>(root)) palettes.push_back(p);
        return palettes;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::unique_ptr<DataSource<short>> command_;
};

::Rect Content(WindowRef w) {
    ::Rect r;
    // The content region leaves out the title bar and frame, so the result compares directly with
    // the layout's numbers.
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

}  // namespace

TEST_F(MacPalettes, FreePalettesFloatWithACloseBoxWhereTheirLayoutSays) {
    auto palettes = Load(R"(<palette x="100" y="50" width="200" height="120" caption="Free"/>
                            <palette x="0" y="0" width="60" height="300" child="true"/>)");
    ASSERT_EQ(palettes.size(), 2u);
    WindowRef free = palettes[0]->getWindowRef();
    ASSERT_TRUE(free);
    WindowClass cls = 0;
    WindowAttributes attributes = 0;
    GetWindowClass(free, &cls);
    GetWindowAttributes(free, &attributes);
    EXPECT_EQ(cls, kFloatingWindowClass);
    EXPECT_TRUE(attributes & kWindowCloseBoxAttribute);
    EXPECT_FALSE(attributes & kWindowNoTitleBarAttribute);
    const ::Rect r = Content(free);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // Left 100 plus width 200 gives 300, and top 50 plus height 120 gives 170. The layout's
    // position applies to the content, not to the frame around it.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 170);
    Str255 title;
    GetWTitle(free, title);
    // The title is a Pascal string: the first byte holds the length and the text starts after it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Free");
    // A child palette is placed from the main screen's top-left, without frame or shadow.
    WindowRef child = palettes[1]->getWindowRef();
    GetWindowAttributes(child, &attributes);
    EXPECT_TRUE(attributes & kWindowNoTitleBarAttribute);
    EXPECT_TRUE(attributes & kWindowNoShadowAttribute);
    EXPECT_FALSE(attributes & kWindowCloseBoxAttribute);
    EXPECT_EQ(Content(child).left, 0);
    // The layout's y of 0 is added to the screen's top of 22, while the free palette above kept
    // its 50 unchanged.
    EXPECT_EQ(Content(child).top, 22);
    // Neither shows before it is asked to; showing and hiding leave the object's flag alone.
    EXPECT_FALSE(IsWindowVisible(free));
    const bool flag = palettes[0]->getVisibility();
    palettes[0]->show();
    EXPECT_TRUE(IsWindowVisible(free));
    palettes[0]->hide();
    EXPECT_FALSE(IsWindowVisible(free));
    // The flag is compared with its earlier value and not with a fixed one, as only the window's
    // state should change.
    EXPECT_EQ(palettes[0]->getVisibility(), flag);
}

TEST_F(MacPalettes, PalettesOfACategoryTakeTurnsByItsCurrentCommand) {
    auto palettes = Load(R"(
        <palette x="10" y="10" width="50" height="50" update-category="Colors" command-id="12"/>
        <palette x="10" y="10" width="50" height="50" update-category="Colors" command-id="13"/>
        <palette x="10" y="10" width="50" height="50" command-id="12"/>
        <palette x="10" y="10" width="50" height="50" update-category="Colors"/>)");
    ASSERT_EQ(palettes.size(), 4u);
    // Only the palettes with both a command and a category join the table.
    EXPECT_EQ(gProxies, 2);
    EXPECT_EQ(palettes[2]->getCommandID(), 12);
    // -1 stands for a palette without a command.
    EXPECT_EQ(palettes[3]->getCommandID(), -1);
    command_->setValue(12);
    EXPECT_TRUE(IsWindowVisible(palettes[0]->getWindowRef()));
    EXPECT_FALSE(IsWindowVisible(palettes[1]->getWindowRef()));
    // It has command 12 as well, but without a category it does not listen and stays hidden.
    EXPECT_FALSE(IsWindowVisible(palettes[2]->getWindowRef()));
    command_->setValue(13);
    EXPECT_FALSE(IsWindowVisible(palettes[0]->getWindowRef()));
    EXPECT_TRUE(IsWindowVisible(palettes[1]->getWindowRef()));
    EXPECT_FALSE(IsWindowVisible(palettes[2]->getWindowRef()));
}

TEST_F(MacPalettes, APositionBindingMovesTheWindow) {
    // Created before Load, because the layout's pad-left binds to it by name.
    DataSource<long> left("palette-test-left", 40, false);
    auto palettes = Load(R"(<palette width="50" height="50" anchor="left top"
                                     pad-left="data-source:palette-test-left" pad-top="30"/>)");
    ASSERT_EQ(palettes.size(), 1u);
    WindowRef w = palettes[0]->getWindowRef();
    EXPECT_EQ(Content(w).left, 40);
    left.setValue(70);
    // The window follows the source at once, with no events to pump, and its top stays at pad-top.
    EXPECT_EQ(Content(w).left, 70);
    EXPECT_EQ(Content(w).top, 30);
}

TEST_F(MacPalettes, TheCloseBoxHidesAndPressesReachTheApplication) {
    auto palettes = Load(R"(<palette x="100" y="100" width="200" height="120" visible="true"/>)");
    ASSERT_EQ(palettes.size(), 1u);
    WindowRef w = palettes[0]->getWindowRef();
    EXPECT_TRUE(IsWindowVisible(w));
    int heard = 0;
    const EventTypeSpec down{kEventClassMouse, kEventMouseDown};
    EventHandlerRef handler = nullptr;
    // The counter's address travels as the handler's user data, since a lambda used as a callback
    // can't capture it.
    InstallApplicationEventHandler(
        [](EventHandlerCallRef, EventRef, void* data) -> OSStatus {
            ++*static_cast<int*>(data);
            return noErr;
        },
        1, &down, &heard, &handler);
    // Both coordinates are 150, inside the content that spans 100 to 300 across and 100 to 220
    // down.
    Click(::Point{150, 150});
    EventRecord e;
    while (GetNextEvent(everyEvent, &e)) {
    }
    EXPECT_GE(heard, 1);
    // Removed before the test ends, because the handler would go on writing to a local counter
    // that no longer exists.
    RemoveEventHandler(handler);
    EventRef close = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, GetCurrentEventTime(), 0, &close);
    // Sent straight to the window's target, which stands for a click on the close box without
    // having to hit it.
    SendEventToEventTarget(close, GetWindowEventTarget(w));
    // CreateEvent hands over a reference, and sending the event does not give it up.
    ReleaseEvent(close);
    // Still there to show again.
    EXPECT_TRUE(IsValidWindowPtr(w));
    EXPECT_FALSE(IsWindowVisible(w));
}
