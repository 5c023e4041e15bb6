/*
 * Checks that radio buttons act as a group through a shared data source and fit their captions to
 * their width. The fixture loads five options from an XML layout, of which the first three bind to
 * one source holding the chosen identifier. A pick writes the option's command-id to that source,
 * and each bound option checks itself by comparing. The other two cover an option without a group
 * and one without a size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacRadioButton.h"
#include "platform/cf/CFBase.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Controls.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Three options of one group, a fourth whose caption is too long for it, and one without a
// caption or a size.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="300" height="160" caption="Radios" visible="true">
    <radio x="10" y="10" width="120" height="20" caption="Round" command-id="a"
           data-source="radio-test-tip"/>
    <radio x="10" y="40" width="120" height="20" caption="Flat" command-id="b"
           data-source="radio-test-tip"/>
    <radio x="10" y="70" width="120" height="20" caption="Fan" command-id="c"
           data-source="radio-test-tip"/>
    <radio x="150" y="10" width="60" height="20" command-id="d"
           caption="A caption far too long for its width"/>
    <radio x="150" y="40"/>
  </palette>
</lumivar-ui>
)";

// Counts notifications, to show when a pick leaves the source silent.
struct Heard : IDataListener {
    int times = 0;
    void onSourceChanged(const IDataSource*) override { ++times; }
};

// Owns the group's source and the loaded options. The vector follows the layout's order, so 0 to 2
// are the group, 3 has the long caption and 4 is the bare one.
class RadioButtons : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Radios.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        auto* palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        for (IFrameworkObject* child : palette->getChildren())
            if (auto* r = dynamic_cast<Mac::RadioButton*>(child)) radios.push_back(r);
        // Stops before the test body if an option is missing, so the tests can index 0 to 4
        // freely.
        ASSERT_EQ(radios.size(), 5u);
        Pump();
    }
    void TearDown() override {
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // Takes a position inside the palette and adds the window's origin of (100, 50). Press and
    // release happen at the same point, and both are queued before Pump lets them be handled.
    static void ClickAt(short h, short v) {
        Mouse(kEventMouseDown, short(100 + h), short(50 + v));
        Mouse(kEventMouseUp, short(100 + h), short(50 + v));
        Pump();
    }
    // Reads only the three options of the group, in layout order.
    std::vector<bool> Checks() {
        std::vector<bool> out;
        for (int i = 0; i < 3; ++i) out.push_back(radios[i]->isChecked());
        return out;
    }
    static std::wstring Title(ControlRef control) {
        Str255 title;
        GetControlTitle(control, title);
        // The title arrives as a Pascal string in a byte encoding, with the length in front, and
        // is converted so that it compares with wide captions.
        return mb_to_w(std::string(reinterpret_cast<char*>(title + 1), title[0]));
    }

    // Declared before the palette is built: the options bind to it by name.
    DataSource<std::wstring> group_{"radio-test-tip", L"a", false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::vector<Mac::RadioButton*> radios;
};

}  // namespace

TEST_F(RadioButtons, APickWritesItsIdentifierAndTheGroupFollowsTheSource) {
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));
    // The second option spans 10 to 130 across and 40 to 60 down, so (20, 50) hits it.
    ClickAt(20, 50);
    EXPECT_EQ(group_.getValue(), L"b");
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    group_ = L"c";
    // Writing the source moves the check mark without a click, and the option that had it lets go.
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));

    // Picking the chosen option again tells nobody.
    ClickAt(20, 80);
    Heard heard;
    group_.registerForChangeNotifications(&heard, false);
    ClickAt(20, 80);
    // The option was already chosen before the listener was attached, so this click leaves the
    // value at c and nothing is sent.
    EXPECT_EQ(heard.times, 0);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    // The listener is a local, so it is detached before it goes out of scope; the source lives on
    // in the fixture.
    group_.unregisterForChangeNotifications(&heard);
    heard.setDataSource(nullptr);

    // An option of no group toggles on without writing anywhere.
    ClickAt(160, 20);
    EXPECT_TRUE(radios[3]->isChecked());
    // The fourth option has no source, so its pick leaves the group's value as it was.
    EXPECT_EQ(group_.getValue(), L"c");
}

TEST_F(RadioButtons, ALongCaptionIsCutAtItsEndAndShowsMoreWhenWider) {
    ControlRef control = radios[3]->getControlRef();
    // Read from the control itself, since the cut applies to the title it shows.
    const std::wstring narrow = Title(control);
    const std::wstring caption = L"A caption far too long for its width";
    ASSERT_FALSE(narrow.empty());
    EXPECT_LT(narrow.size(), caption.size());
    // Compares just the first three characters, which shows that the start is kept without fixing
    // how the cut end looks.
    EXPECT_EQ(caption.compare(0, 3, narrow, 0, 3), 0);
    // The new width of 400 has room for the full text, so the title is fitted again from the full
    // caption and not from the cut one.
    radios[3]->moveAndSize(150, 10, 400, 20);
    const std::wstring wide = Title(control);
    EXPECT_GT(wide.size(), narrow.size());
    EXPECT_EQ(wide, caption);

    // Without a width or height in the layout, the option falls back to 20 by 20.
    EXPECT_EQ(radios[4]->getObjectRect().width, 20);
    EXPECT_EQ(radios[4]->getObjectRect().height, 20);
}
