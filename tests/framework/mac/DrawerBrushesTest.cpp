/*
 * Runs the drawer's category tabs, brush list and brush drags against a fake library held in one
 * global. SetUp resets that global and installs service lambdas that read it or append to its log;
 * Load then writes a drawer description to a temporary folder, has the item factory build it, and
 * returns the drawer with its controls bound by name to the fixture's data sources. Three tests
 * work on a loaded drawer through clicks, pointer moves or source changes, then check the log or
 * the controls' state. The last needs no drawer: it fills drag data straight from the services and
 * takes it through its byte form and back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/DrawerDrag.h"
#include "framework/mac/MacBrushList.h"
#include "framework/mac/MacDrawer.h"
#include "framework/mac/MacTabs.h"
#include "framework/strings/StringTable.h"
#include "platform/core/PascalStrings.h"
#include "platform/dnd/Drag.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/HelpTags.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// Serves both as the size announced to the services and as the length read_variant writes, so the
// two cannot drift apart.
constexpr size_t kRecord = 24;

// The library the drawer is shown: three categories, a number of variants of the selected one
// whose records are their index repeated; what the drawer asked, in order.
struct Library {
    short variants = 5;
    // Stays 1 throughout: switch_category only logs, so a later change of selected tab does not
    // come from here.
    short selected = 1;
    bool readable = true;
    std::string log;
};
// Global because the service lambdas capture nothing and have no other way to reach the state.
Library gLibrary;

// A child of the drawer that notes the drag messages sent through the factory.
struct DragListener : Object {
    using Object::Object;
    // Logs the drag message's own argument, then passes everything on so the base class still
    // handles it.
    void notify(const std::string& message, Attributes& arguments) override {
        if (message == Messages::kDrawer_Drag) gLibrary.log += "drag " + arguments[Messages::kDrawer_Drag] + ";";
        Object::notify(message, arguments);
    }
};
// The name given here is the element name in Load's XML, which is how a listener becomes a child
// of the drawer.
ObjectCreator<DragListener> gDragListener("drawer-brushes-test-listener");

class DrawerBrushes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        gLibrary = Library{};
        // Starts from the services already in place and replaces one entry, so the rest keep
        // working.
        FrameworkServices s = framework_services();
        // Rect fields run top, left, bottom, right: a screen 1024 wide whose area starts 20 pixels
        // down.
        s.main_screen = [](bool) { return ::Rect{20, 0, 768, 1024}; };
        install_framework_services(&s);
        DrawerBrushServices b;
        b.brush_record_size = kRecord;
        b.category_count = [] { return short(3); };
        b.category_selected = [] { return gLibrary.selected; };
        b.category_name = [](short i) { return std::wstring(L"Category ") + std::to_wstring(i); };
        b.switch_category = [](short i) { gLibrary.log += "category " + std::to_string(i) + ";"; };
        b.variant_count = [] { return gLibrary.variants; };
        b.variant_entry = [](short i, StringPtr key, StringPtr name) {
            // Refusing an index outside the library is what makes FillFromBrushList(5) fail when
            // there are five variants.
            if (i < 0 || i >= gLibrary.variants) return false;
            const std::string k = "Variant " + std::to_string(i);
            // A Pascal string keeps its length in byte 0, so 256 bytes hold up to 255 characters.
            CopyCStringToPascal(k.c_str(), key, 256);
            CopyCStringToPascal(("Shown " + k).c_str(), name, 256);
            return true;
        };
        b.choose_variant = [](short i) { gLibrary.log += "choose " + std::to_string(i) + ";"; };
        b.selected_category_key = [](StringPtr key) { CopyCStringToPascal("Pens", key, 256); };
        b.read_variant = [](ConstStr255Param, ConstStr255Param key, void* record) {
            if (!gLibrary.readable) return false;
            // Fills the record with the key's last character: "Variant 2" has length 9, and key[9]
            // is '2', the character and not the number 2.
            std::memset(record, key[key[0]], kRecord);
            return true;
        };
        install_drawer_brush_services(&b);
    }
    void TearDown() override {
        // The factory and string table are finalized while the brush services are still installed.
        // The data sources are fixture members, so they outlive this function too.
        ItemFactory::finalize();
        String::Table::finalize();
        install_drawer_brush_services(nullptr);
        EventsFixture::TearDown();
    }
    Mac::Drawer* Load() {
        const std::string path = folder_ / "Drawer.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui>"
                     "<drawer x=\"0\" y=\"100\" width=\"366\" height=\"300\" visible=\"true\" "
                     "state=\"open\"><tabs x=\"10\" y=\"10\" width=\"300\" height=\"280\" "
                     "data-source=\"drawer-brushes-test-category\"/>"
                     "<brushlist x=\"20\" y=\"60\" width=\"280\" height=\"200\" cell-height=\"40\" "
                     "data-source=\"drawer-brushes-test-rows\"/>"
                     "<drawer-brushes-test-listener/></drawer></lumivar-ui>\n");
        std::fclose(f);
        EXPECT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
        auto* drawer = dynamic_cast<Mac::Drawer*>(ItemFactory::instance()->roots().back());
        Pump();
        return drawer;
    }
    // Returns the first direct child of the wanted type, or null, which callers must check.
    template <typename T>
    static T* Child(Mac::Drawer* drawer) {
        for (IFrameworkObject* child : drawer->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }
    static void Pump() {
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
    }
    static UInt32 Rows(Mac::BrushList* list) {
        // Starts at zero, so a count that is never written reads as an empty list.
        UInt32 n = 0;
        GetDataBrowserItemCount(list->getControl(), kDataBrowserNoItem, false,
                                kDataBrowserItemNoState, &n);
        return n;
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    // Starts at 1 to agree with the library's selected category.
    DataSource<short> category_{"drawer-brushes-test-category", 1, false};
    DataSource<short> rows_{"drawer-brushes-test-rows", 0, false};
};

}  // namespace

TEST_F(DrawerBrushes, TabsSwitchTheCategoryOnAClickInTheirStrip) {
    Mac::Drawer* drawer = Load();
    ASSERT_TRUE(drawer);
    auto* tabs = Child<Mac::Tabs>(drawer);
    ASSERT_TRUE(tabs && tabs->getControlRef());
    EXPECT_EQ(tabs->getTabCount(), 3);
    EXPECT_EQ(tabs->getSelectedTab(), 1);
    // Points local to the window; the first tab starts 10 pixels in.
    const short top = 10 + 5;
    // Offsets are 10 for the control, 10 for the margin, then 36 a tab: 61 - 20 = 41, which falls
    // in tab 1.
    tabs->onClick(::Point{top, short(10 + 10 + 36 + 5)});  // the selected tab: nothing
    // 133 - 20 = 113 lies beyond the 108 pixels that three tabs take.
    tabs->onClick(::Point{top, short(10 + 10 + 36 * 3 + 5)});  // past the last: nothing
    EXPECT_EQ(gLibrary.log, "");
    tabs->onClick(::Point{top, short(10 + 5)});  // the margin counts as the first tab
    EXPECT_EQ(gLibrary.log, "category 0;");
    EXPECT_EQ(tabs->getSelectedTab(), 0);
    // Below the strip the pane takes no click; in it, the click is the tab's, once: the hit test
    // alone, asked again while a click is tracked, switches nothing.
    EXPECT_EQ(TestControl(tabs->getControlRef(), ::Point{short(10 + 60), short(10 + 60)}), kControlNoPart);
    const ::Point third{top, short(10 + 10 + 36 * 2 + 5)};
    EXPECT_EQ(TestControl(tabs->getControlRef(), third), 129);
    EXPECT_EQ(gLibrary.log, "category 0;");
    EXPECT_EQ(TrackControl(tabs->getControlRef(), third, nullptr), 129);
    EXPECT_EQ(gLibrary.log, "category 0;category 2;");
    // The pointer over a tab names its category in a tag, which goes below the strip.
    const ::Rect content = ContentOf(drawer->getWindowRef());
    // Mouse takes global coordinates, horizontal first, while Point is vertical first and local
    // here; hence the content offsets.
    Mouse(kEventMouseMoved, short(content.left + 10 + 10 + 36 * 2 + 5), short(content.top + top));
    Pump();
    std::string tag;
    EXPECT_TRUE(HMShownTag(&tag, nullptr));
    EXPECT_EQ(tag, "Category 2");
    EXPECT_TRUE(tabs->isTagShown());
    Mouse(kEventMouseMoved, short(content.left + 10 + 60), short(content.top + 10 + 100));
    Pump();
    EXPECT_FALSE(tabs->isTagShown());
    EXPECT_FALSE(HMShownTag(nullptr, nullptr));
    // The bound source moves the selection without a click.
    category_.setValue(0);
    EXPECT_EQ(tabs->getSelectedTab(), 0);
}

TEST_F(DrawerBrushes, TheListRebuildsItsRowsFromTheLibrary) {
    Mac::Drawer* drawer = Load();
    ASSERT_TRUE(drawer);
    auto* list = Child<Mac::BrushList>(drawer);
    ASSERT_TRUE(list && list->getControl());
    // Five rows of 40 fill the 200 pixels exactly: the bar shows.
    EXPECT_EQ(Rows(list), 5u);
    // Both start opposite to what is expected, so a call that wrote nothing would fail the checks.
    Boolean h = true, v = false;
    GetDataBrowserHasScrollBars(list->getControl(), &h, &v);
    EXPECT_FALSE(h);
    EXPECT_TRUE(v);
    gLibrary.variants = 4;
    // The value is a signal and not a row count: 1 gives four rows and 2 gives none, as the
    // library says. Four rows take 160 of the 200 pixels, so the bar goes.
    rows_.setValue(1);
    EXPECT_EQ(Rows(list), 4u);
    GetDataBrowserHasScrollBars(list->getControl(), &h, &v);
    EXPECT_FALSE(v);
    gLibrary.variants = 0;
    rows_.setValue(2);
    EXPECT_EQ(Rows(list), 0u);
}

TEST_F(DrawerBrushes, ARowIsChosenOnReleaseAndDraggedPastFourteenPixels) {
    Mac::Drawer* drawer = Load();
    ASSERT_TRUE(drawer);
    auto* list = Child<Mac::BrushList>(drawer);
    ASSERT_TRUE(list && list->getControl());
    const ::Rect content = ContentOf(drawer->getWindowRef());
    const short h = short(content.left + 20 + 60);
    const short v = short(content.top + 60 + 40 + 20);  // the second row
    // Moves 14 on both axes, almost 20 pixels diagonally, and still counts as a click: the limit
    // applies to each axis, and 14 itself is within it.
    Click(::Point{v, h}, {::Point{short(v + 14), short(h + 14)}});
    Pump();
    EXPECT_EQ(gLibrary.log, "choose 1;");
    gLibrary.log.clear();
    // One pixel more on a single axis makes it a drag, and the row is then not chosen on release.
    Click(::Point{v, h}, {::Point{v, short(h + 15)}});
    Pump();
    EXPECT_EQ(gLibrary.log, "drag start;drag end;");
    // A variant whose file does not read is not dragged: it is chosen.
    gLibrary.log.clear();
    gLibrary.readable = false;
    Click(::Point{v, h}, {::Point{short(v + 30), h}});
    Pump();
    // The start and end messages are sent even though no brush could be carried, so listeners see
    // a matched pair before the choice.
    EXPECT_EQ(gLibrary.log, "drag start;drag end;choose 1;");
}

TEST_F(DrawerBrushes, TheDragFlavourIsTheNamesAndTheRecord) {
    Mac::Mac_DrawerDragData data;
    ASSERT_TRUE(data.FillFromBrushList(2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.key + 1), data.key[0]), "Variant 2");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.category + 1), data.category[0]), "Pens");
    const std::vector<UInt8> bytes = data.toFlavor();
    ASSERT_EQ(bytes.size(), DrawerDragData::kNamesSize + kRecord);
    // The key's length byte sits at offset 256 and the category's at 512, so 'P' of "Pens" is at
    // 513.
    EXPECT_EQ(bytes[256], data.key[0]);
    EXPECT_EQ(bytes[512 + 1], 'P');
    EXPECT_EQ(bytes.back(), '2');
    DrawerDragData back;
    // One byte short is refused, and the refusal leaves the receiving object's key empty.
    EXPECT_FALSE(back.fromFlavor(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(back.fromFlavor(bytes.data(), 1508));
    EXPECT_EQ(back.key[0], 0);
    ASSERT_TRUE(back.fromFlavor(bytes.data(), bytes.size()));
    EXPECT_EQ(back.brush, data.brush);
    EXPECT_FALSE(data.FillFromBrushList(5));
    // Without favourites a brush is never unique.
    EXPECT_FALSE(data.CheckUnique());
}
