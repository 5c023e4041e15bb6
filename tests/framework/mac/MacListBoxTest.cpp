/*
 * Checks the list box's items, selection and double clicks against real window events. The fixture
 * loads three lists from an XML layout, with items from an attribute, a data source and a string
 * table. Mouse presses are posted at screen positions worked out from that layout and take effect
 * once Pump has emptied the event queue. The first list shares its selection with a data source,
 * so tests can change it from either side and look at the other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacListBox.h"
#include "framework/mac/MacPalette.h"
#include "framework/strings/StringTable.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/DataBrowser.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;
using Texts = std::vector<std::wstring>;

namespace {

// Counts double clicks and remembers the last sender, so a test can tell which list sent them. It
// is found by name through the layout's onDoubleClick attribute.
struct Opened : EventResponder {
    Opened() : EventResponder("list-test-open") {}
    void onDoubleClick(const IEventSender* sender, const IEventArguments*) override {
        ++times;
        from = sender;
    }
    int times = 0;
    const IEventSender* from = nullptr;
};

struct Heard : IDataListener {
    int times = 0;
    void onSourceChanged(const IDataSource*) override { ++times; }
};

// Rows of 16 pixels: a list of the attribute's colours with a bound selection, one from a data
// source and one from a string-table group.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="400" height="200" caption="Lists" visible="true">
    <list x="10" y="10" width="120" height="100" items="Red;;Green, Blue"
          selected="data-source:list-test-selected" onDoubleClick="event-responder:list-test-open"/>
    <list x="140" y="10" width="120" height="100" items="data-source:list-test-names"/>
    <list x="270" y="10" width="120" height="100" items="string-table:ListTestGroup"
          selected="2"/>
  </palette>
</lumivar-ui>
)";

// Holds the sources and the responder as members so that they are registered before SetUp loads
// the layout that names them.
class ListBoxes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        String::Table& table = String::Table::instance();
        // The last argument gives the text's place in the group: Soft, Medium, Hard.
        table.setString(L"ListTestGroup", L"a", L"Soft", 0);
        table.setString(L"ListTestGroup", L"b", L"Medium", 1);
        table.setString(L"ListTestGroup", L"c", L"Hard", 2);
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Lists.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        auto* palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        for (IFrameworkObject* child : palette->getChildren())
            if (auto* l = dynamic_cast<Mac::ListBox*>(child)) lists.push_back(l);
        ASSERT_EQ(lists.size(), 3u);
        Pump();
    }
    void TearDown() override {
        ItemFactory::finalize();
        // The table is one shared instance, so its strings would otherwise still be there for the
        // next test.
        String::Table::instance().clear();
        EventsFixture::TearDown();
    }
    static void Pump() {
        EventRecord e;
        // Takes events until none is left. The body is empty because handling happens while they
        // are fetched.
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    // A press on a row of the first list (content at (100, 50), rows of 16 pixels).
    static void ClickRow(int row) {
        // A Point takes the vertical part first. It adds the window's top, the list's offset, the
        // rows above and half a row: row 2 gives 50 + 10 + 32 + 8 = 100, and the horizontal part
        // is 130.
        const ::Point at{short(50 + 10 + row * 16 + 8), short(100 + 10 + 20)};
        Click(at);
        Pump();
    }
    static UInt32 Count(ControlRef browser) {
        UInt32 n = 0;
        // Counts from the root through nested containers and in whatever state, so selected rows
        // are included. The count stays 0 if the call fails.
        GetDataBrowserItemCount(browser, kDataBrowserNoItem, true, kDataBrowserItemAnyState, &n);
        return n;
    }

    // Declared before the palette is built: the lists bind to them by name.
    DataSource<long> selected_{"list-test-selected", 1, false};
    DataSource<Texts> names_{"list-test-names", Texts{L"Chalk", L"Ink"}, false};
    Opened opened_;
    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::vector<Mac::ListBox*> lists;
};

}  // namespace

TEST_F(ListBoxes, ShowTheirItemsFromTheAttributeASourceOrAStringTable) {
    // Both the semicolon and the comma separate items. The empty item between the two semicolons
    // is dropped, but the space before Blue is kept.
    EXPECT_EQ(lists[0]->getItems(), (Texts{L"Red", L"Green", L" Blue"}));
    EXPECT_EQ(Count(lists[0]->getControlRef()), 3u);
    EXPECT_EQ(lists[1]->getItems(), (Texts{L"Chalk", L"Ink"}));
    EXPECT_EQ(lists[2]->getItems(), (Texts{L"Soft", L"Medium", L"Hard"}));
    EXPECT_EQ(lists[2]->getSelectedItem(), 2);
    // The bound source's value is the first selection.
    EXPECT_EQ(lists[0]->getSelectedItem(), 1);

    // A list of another length rebuilds the rows; of the same length only their texts change.
    ControlRef browser = lists[1]->getControlRef();
    names_ = Texts{L"Chalk", L"Ink", L"Pastel"};
    EXPECT_EQ(Count(browser), 3u);
    lists[1]->setSelectedItem(2);
    // The length stays at three, so the selection made on Pastel survives and now stands on
    // Acrylic.
    names_ = Texts{L"Oil", L"Water", L"Acrylic"};
    EXPECT_EQ(Count(browser), 3u);
    EXPECT_EQ(lists[1]->getSelectedItem(), 2);
    EXPECT_EQ(lists[1]->getItems()[2], L"Acrylic");
}

TEST_F(ListBoxes, ASelectionGoesToItsSourceAndTheSourceMovesIt) {
    ClickRow(2);
    EXPECT_EQ(selected_.getValue(), 2);
    EXPECT_EQ(lists[0]->getSelectedItem(), 2);
    // The other direction: writing the source moves the list's selection without a click.
    selected_ = 0;
    EXPECT_EQ(lists[0]->getSelectedItem(), 0);
    // The same value again tells nobody.
    Heard heard;
    selected_.registerForChangeNotifications(&heard, false);
    selected_ = 0;
    // Zero also shows that registering with false does not call the listener by itself.
    EXPECT_EQ(heard.times, 0);
    // The listener is a local and the source is a fixture member that outlives it, so it has to be
    // detached before the test returns.
    selected_.unregisterForChangeNotifications(&heard);
    heard.setDataSource(nullptr);
    EXPECT_EQ(opened_.times, 0);
}

TEST_F(ListBoxes, ASecondQuickPressOnARowIsADoubleClick) {
    ClickRow(0);
    EXPECT_EQ(opened_.times, 0);
    // The test clock has not been moved since the first press, so this one falls within the
    // double-click time.
    ClickRow(0);
    EXPECT_EQ(opened_.times, 1);
    // The cast gives the list's sender base, whose address may differ from that of the list
    // itself.
    EXPECT_EQ(opened_.from, static_cast<IEventSender*>(lists[0]));
    EXPECT_EQ(selected_.getValue(), 0);
    // A slow second press is a press again.
    TestSetTickCount(TickCount() + GetDblTime() + 1);
    ClickRow(0);
    // One tick past the limit starts a new sequence, so the count stays at 1.
    EXPECT_EQ(opened_.times, 1);
}
