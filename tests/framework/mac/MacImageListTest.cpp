/*
 * Checks how the image list control lays out thumbnails, puts badges on them, scrolls, takes drops
 * and packs its drag data. The fixture writes one XML layout to a temporary folder and loads it
 * through ItemFactory, and the five lists in it bind by name to data sources and a click responder
 * that the fixture owns. Assigning to a source therefore drives the lists, and a drop or a move
 * comes back as a new entry order in the source. Tests pick a list by its position in the layout,
 * so reordering the XML changes what they check. A few controls are built straight from attributes
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/controls/Badge.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacImageList.h"
#include "framework/mac/MacPalette.h"
#include "platform/cf/CFBase.h"
#include "platform/dnd/Drag.h"
#include "platform/ui/Controls.h"
#include "platform/events/EventTestSupport.h"
#include "platform/ui/HelpTags.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/framework/mac/TestPictures.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;
using Promises = std::vector<NativePicturePromise>;
using FButton = Framework::Button;
using FRect = Framework::Rect;
using Attributes = IFrameworkObject::Attributes;

namespace {

// Pictures of one colour per key, counting what it made.
struct Keeper : NativePicturePromiseKeeper {
    // The prefix lets a tooltip be told from the raw key: key "2" reads as "Layer 2".
    std::wstring getReadableString(const std::wstring& key) override { return L"Layer " + key; }
    NativePicture* createPicture(const std::wstring&) override {
        ++made;
        CGImageRef image = TestPictures::solid(20, 20, 0x3060C0);
        NativePicture* p = TestPictures::wrap(image);
        // The reference from solid is dropped only after the wrapper has been made from the image;
        // keeping it would leak one image per picture.
        CGImageRelease(image);
        return p;
    }
    // Counts calls rather than distinct keys, so making one picture twice would show in the total.
    int made = 0;
};

// A click selects the thumbnail's key, as a panel's responder does.
struct Select : EventResponder {
    // The name has to match what follows "event-responder:" in the layout's onClick attributes.
    Select() : EventResponder("imagelist-test-select") {}
    void onClick(const IEventSender* sender, const IEventArguments*) override {
        const auto* b = dynamic_cast<const FButton*>(sender);
        // The button's user data is read as its wide-string key and converted, since the selection
        // source holds UTF-8. Clicks are ignored until SetUp has set the source.
        if (b && b->getUserData() && source)
            *source = TKVStringUTF8(*static_cast<const std::wstring*>(b->getUserData()));
    }
    DataSource<TKVStringUTF8>* source = nullptr;
};

// A grid of three columns and a scrolling list of five in view, first entry at the top.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <palette x="100" y="50" width="420" height="420" caption="Images" visible="true">
    <imagelist x="10" y="10" width="200" height="200" numCols="3" spacing="5" buttonSize="60"
               content-source="imagelist-test-grid" data-source="imagelist-test-selected"
               onClick="event-responder:imagelist-test-select"/>
    <imagelist x="220" y="10" width="80" height="380" numCols="1" spacing="4" buttonSize="50"
               scrolling="top" numInView="5" drag-drop="1229735012"
               content-source="imagelist-test-scroll" data-source="imagelist-test-selected"
               onClick="event-responder:imagelist-test-select"/>
    <imagelist x="310" y="10" width="100" height="60" numCols="2" spacing="4" buttonSize="40"
               content-source="imagelist-test-badged" data-source="imagelist-test-selected"
               onClick="event-responder:imagelist-test-select" badge="true"/>
    <imagelist x="310" y="80" width="100" height="60" numCols="2" spacing="4" buttonSize="40"
               content-source="imagelist-test-badged" data-source="imagelist-test-selected"
               onClick="event-responder:imagelist-test-select" badge-align="top-left"
               badge-click="event-responder:imagelist-test-select"/>
    <imagelist x="310" y="150" width="100" height="60" numCols="2" spacing="4" buttonSize="40"
               content-source="imagelist-test-badged" data-source="imagelist-test-selected"
               onClick="event-responder:imagelist-test-select" badge="false" badge-align="top-left"/>
  </palette>
</lumivar-ui>
)";

// Builds n promises whose keys are the prefix followed by the index: entries(k, 3, L"s") gives s0,
// s1 and s2. They point at the keeper without owning it, so the keeper has to outlive them.
Promises entries(Keeper* keeper, int n, const wchar_t* prefix = L"") {
    Promises out;
    for (int i = 0; i < n; ++i) out.emplace_back(prefix + std::to_wstring(i), keeper);
    return out;
}

// Builds the palette afresh for each test. The sources and the responder are members, so they
// exist under their names before SetUp loads the layout that refers to them.
class ImageLists : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkServices s = framework_services();
        TestPictures::add(s);
        // The fields run top, left, bottom, right, so this is a screen 1024 wide and 768 high at
        // the origin. It is installed before the layout is loaded, as the palette is placed during
        // the load.
        s.main_screen = [](bool) { return ::Rect{0, 0, 768, 1024}; };
        install_framework_services(&s);
        select_.source = &selected_;
        FrameworkTestServices::layoutFolder = folder_.path();
        const std::string path = folder_ / "Images.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(kLayout, f);
        // Closing flushes the text to disk; loading before this could read an incomplete file.
        std::fclose(f);
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        auto* palette = dynamic_cast<Mac::Palette*>(ItemFactory::instance()->roots().front());
        ASSERT_TRUE(palette);
        for (IFrameworkObject* child : palette->getChildren())
            if (auto* l = dynamic_cast<Mac::ImageListControl*>(child)) lists.push_back(l);
        // A fatal failure here keeps the test body from running, so the tests index lists 0 to 4
        // without checking.
        ASSERT_EQ(lists.size(), 5u);
    }
    void TearDown() override {
        // The factory is finalized before the keepers clean up, and the base fixture is torn down
        // last.
        ItemFactory::finalize();
        // While the services that free its pictures are there.
        keeper_.cleanUp();
        badgeKeeper_.cleanUp();
        EventsFixture::TearDown();
    }
    static std::vector<std::wstring> keys(const Promises& p) {
        std::vector<std::wstring> out;
        for (const NativePicturePromise& e : p) out.push_back(e.getKey());
        return out;
    }

    // Declared ahead of the sources whose promises point at it, so it is destroyed after them.
    Keeper keeper_;
    Keeper badgeKeeper_;  // the badged lists' pictures, apart from the counted ones
    // One selection shared by the five lists, empty at first so that no entry is named by it.
    DataSource<TKVStringUTF8> selected_{"imagelist-test-selected", TKVStringUTF8(""), false};
    DataSource<Promises> grid_{"imagelist-test-grid", entries(&keeper_, 7), false};
    // Twelve entries against five in view leave seven scroll steps, first index 0 to 7.
    DataSource<Promises> scroll_{"imagelist-test-scroll", entries(&keeper_, 12, L"s"), false};
    DataSource<Promises> badged_{"imagelist-test-badged", entries(&badgeKeeper_, 2, L"b"), false};
    Select select_;
    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::vector<Mac::ImageListControl*> lists;
};

}  // namespace

TEST_F(ImageLists, LayOutFixedColumnsAndMakeOnlyThePicturesShown) {
    ImageListControl& grid = *lists[0];
    // Seven entries in three columns: three rows laid out, a box two complete rows high.
    EXPECT_EQ(grid.getThumbnails().size(), 7u);
    EXPECT_EQ(grid.getRowCount(), 3);
    EXPECT_EQ(grid.getRowsInView(), 2);
    // A row step is the button's 60 plus the spacing of 5, and one more gap closes the box: 2 * 65
    // + 5 = 135, not the 200 the layout gives.
    EXPECT_EQ(grid.getBoxHeight(), 2 * 65 + 5);
    // Entry 4 falls in row 4 / 3 = 1 and column 4 % 3 = 1, so both offsets are one gap plus one
    // step, 70.
    const FRect third = grid.getThumbnails()[4]->getObjectRect();
    EXPECT_EQ(third, FRect(5 + 65, 5 + 65, 60, 60));
    EXPECT_EQ(grid.getThumbnails()[2]->getTooltip(), L"Layer 2");
    // The text given after the button was made is its help tag too.
    auto* thumbnail = dynamic_cast<Mac::Button*>(grid.getThumbnails()[2]);
    ASSERT_TRUE(thumbnail);
    HMHelpContentRec help;
    ASSERT_EQ(HMGetControlHelpContent(thumbnail->getControlRef(), &help), noErr);
    // The content is a union, so its type has to be confirmed before the string member is read.
    ASSERT_EQ(help.content[kHMMinimumContentIndex].contentType, kHMCFStringContent);
    EXPECT_EQ(CFStringGetWideString(help.content[kHMMinimumContentIndex].tagCFString), L"Layer 2");
    // The scrolling list made only the five in view: the keeper made 7 + 5 pictures.
    EXPECT_EQ(keeper_.made, 12);
    // s5 is the first entry below the five in view, so nobody should hold its picture yet.
    EXPECT_EQ(keeper_.holders(L"s5"), 0);
    // Width 200 and four columns without sizes: spacing 4, buttons 45.
    Attributes a{{"numCols", "4"}};
    ImageListControl plain(nullptr);
    plain.initializeAttributes(a);
    // The qualified call runs the base class's version and so sets the rectangle without going
    // through an override in the list.
    plain.Object::moveAndSize(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(plain.getSpacing(), 4);
    // Four columns have five gaps around them: (200 - 5 * 4) / 4 = 45.
    EXPECT_FLOAT_EQ(plain.getButtonSize(), 45);
}

// "badge" or a badge click responder puts a layer's visibility badge on every thumbnail, in
// the top-right corner unless "badge-align" says top-left; without either there is none.
TEST_F(ImageLists, TheBadgeAttributesPutAVisibilityBadgeOnEachThumbnail) {
    // List 3 has no "badge" attribute and gets its badge from the click responder alone, while
    // list 4 shows that an alignment by itself adds none.
    const struct {
        size_t list;
        bool badge;
        FButton::ImageAlignOptions align;
    } cases[] = {
        {0, false, FButton::kAlignTopRight},
        {2, true, FButton::kAlignTopRight},
        {3, true, FButton::kAlignTopLeft},
        {4, false, FButton::kAlignTopLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<FButton*>& thumbnails = lists[c.list]->getThumbnails();
        ASSERT_FALSE(thumbnails.empty());
        for (FButton* b : thumbnails) {
            Badge* badge = b->getBadge();
            ASSERT_EQ(badge != nullptr, c.badge);
            // Without a badge there is nothing to compare, so the align value in those cases goes
            // unread.
            if (!badge) continue;
            EXPECT_EQ(badge->getImageAlign(), c.align);
            EXPECT_FLOAT_EQ(badge->getPercentWidth(), 20.0f);
            EXPECT_EQ(badge->getPadding(), 3);
            EXPECT_EQ(badge->getImagePathText(), L"LayersPalette/Visible.png");
            EXPECT_EQ(badge->getAlternateImagePath(), L"LayersPalette/Hidden.png");
            // Each badge is bound by its own thumbnail's key, so the entry b0 listens to
            // "layer-visibility:b0".
            EXPECT_EQ(badge->getDataSourceName(),
                      "layer-visibility:" + w_to_utf8(*static_cast<const std::wstring*>(b->getUserData())));
        }
    }
}

TEST_F(ImageLists, ScrollButtonsPageAndDisableAtTheEnds) {
    ImageListControl& list = *lists[1];
    FButton* back = list.getBackButton();
    FButton* forward = list.getForwardButton();
    ASSERT_TRUE(back && forward);
    EXPECT_EQ(list.getDrawnCount(), 5);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    // Each click moves the view by one entry. Seven clicks bring it to 12 - 5 = 7, the last
    // position that still fills five places.
    for (int i = 0; i < 7; ++i) dynamic_cast<Mac::Button*>(forward)->directDispatch(FButton::kDirectClick);
    EXPECT_EQ(list.getFirstInView(), 7);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    // A click selects; selecting a key out of view scrolls to it.
    selected_ = TKVStringUTF8("s2");
    // s2 lies before the view of 7 to 11, so it becomes the first entry shown.
    EXPECT_EQ(list.getFirstInView(), 2);
    selected_ = TKVStringUTF8("s9");
    // s9 lies past the view of 2 to 6, so the view moves just far enough to show it last: 9 - 5 +
    // 1 = 5.
    EXPECT_EQ(list.getFirstInView(), 5);
        // Removing entries keeps the view within those left.
    scroll_ = entries(&keeper_, 6, L"s");
    // Six entries allow a first index of at most 6 - 5 = 1, so the view is pulled back from 5.
    EXPECT_EQ(list.getFirstInView(), 1);
    EXPECT_EQ(list.getDrawnCount(), 5);
    EXPECT_FALSE(forward->isEnabled());
    scroll_ = entries(&keeper_, 2, L"s");
    // With fewer entries than places the first index stops at 0 instead of going negative, and
    // only two are drawn.
    EXPECT_EQ(list.getFirstInView(), 0);
    EXPECT_EQ(list.getDrawnCount(), 2);
}

TEST_F(ImageLists, ADropMovesTheEntryAndWritesTheOrderBack) {
    ImageListControl& list = *lists[1];
    scroll_ = entries(&keeper_, 4, L"");
    // Entries are 54 pixels apart below the back button.
    const long rowHeight = 54;
    // Gives the middle of a row, so small changes in the offset of the first row don't move the
    // point into a neighbour.
    auto at_row = [&](long row) {
        return Framework::Point{20, long(layout_base_unit()) + 2 + row * rowHeight + rowHeight / 2};
    };
    EXPECT_EQ(list.findIndexAtPoint(at_row(2)), 2);
    // The identifier equals the list's drag-drop attribute in the layout; isValid goes by that
    // match.
    ImageListControl::ImageListDragDropData data(1229735012, L"0");
    ASSERT_TRUE(list.isValid(&data));
    list.onDrop(at_row(2), &data);
    EXPECT_TRUE(data.isDragComplete());
    // The target index counts in the finished order: "0" is taken out and ends up at index 2,
    // behind "1" and "2".
    EXPECT_EQ(keys(scroll_.getValue()), (std::vector<std::wstring>{L"1", L"2", L"0", L"3"}));
    list.moveEntry(L"1", 10);
    // An index past the end is brought back to the end, so 10 puts "1" last of the four.
    EXPECT_EQ(keys(scroll_.getValue()), (std::vector<std::wstring>{L"2", L"0", L"3", L"1"}));
    // Another list's drags, and points off the rows, are refused.
    ImageListControl::ImageListDragDropData other(1, L"0");
    EXPECT_FALSE(list.isValid(&other));
    EXPECT_EQ(list.findIndexAtPoint(Framework::Point{kNotSet, 5}), -1);
    EXPECT_EQ(list.findIndexAtPoint(Framework::Point{20, -50}), -1);
}

// A list that takes drops lets a drag over its thumbnails and scroll buttons reach them, and so
// the list behind; a list without drops leaves its thumbnails out of drags.
TEST_F(ImageLists, ThumbnailsOfAListTakingDropsFollowDrags) {
    const struct {
        size_t list;
        bool follows;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // A copy, because the back button is appended below and must not end up among the list's
        // own thumbnails.
        std::vector<FButton*> buttons = lists[c.list]->getThumbnails();
        if (FButton* back = lists[c.list]->getBackButton()) buttons.push_back(back);
        ASSERT_FALSE(buttons.empty());
        for (FButton* b : buttons) {
            auto* mac = dynamic_cast<Mac::Button*>(b);
            ASSERT_TRUE(mac && mac->getControlRef());
            // Starts as the opposite of the expected answer, so a call that succeeds without
            // writing its result still fails the check.
            Boolean tracks = !c.follows;
            ASSERT_EQ(IsControlDragTrackingEnabled(mac->getControlRef(), &tracks), noErr);
            EXPECT_EQ(bool(tracks), c.follows);
        }
    }
    Boolean window = false;
    auto* thumbnail = dynamic_cast<Mac::Button*>(lists[1]->getThumbnails().front());
    // Tracking on the controls depends on the window's automatic tracking, so that has to be on as
    // well.
    ASSERT_EQ(IsAutomaticControlDragTrackingEnabledForWindow(thumbnail->getWindowRef(), &window),
              noErr);
    EXPECT_TRUE(window);
}

// With zero columns there is nothing to divide the width of 200 by, so the layout has to stop
// early and a hit test has to answer -1.
TEST_F(ImageLists, NoColumnsBuildNothingAndHitNothing) {
    Attributes a{{"numCols", "0"}};
    ImageListControl none(nullptr);
    none.initializeAttributes(a);
    none.Object::moveAndSize(0, 0, 200, 100);
    EXPECT_EQ(none.findIndexAtPoint(Framework::Point{10, 10}), -1);
    EXPECT_TRUE(none.getThumbnails().empty());
}

TEST_F(ImageLists, ReceivedDragDataHasItsKeyCutAndTerminated) {
    // The packed form has the identifier at byte 4 and the key from byte 8, as 512 characters of
    // four bytes each.
    std::vector<UInt8> bytes(ImageListControl::ImageListDragDropData::kSize, 0);
    const UInt32 id = 1229735012;
    std::memcpy(bytes.data() + 4, &id, 4);
    // A key that runs to the end of its field without a terminator.
    for (size_t i = 0; i < 512; ++i) {
        const char32_t c = U'k';
        std::memcpy(bytes.data() + 8 + i * 4, &c, 4);
    }
    ImageListControl::ImageListDragDropData data(0);
    data.copyFrom(bytes.data());
    EXPECT_EQ(data.getIdentifier(), id);
    // The last of the 512 places is kept for the terminator, which leaves 511 characters.
    EXPECT_EQ(data.getKey().size(), 511u);
    // A key given too long is cut as it is written.
    ImageListControl::ImageListDragDropData longer(id, std::wstring(600, L'x'));
    // The filler is not zero, so a terminator or flag that copyTo failed to write would show up
    // when the bytes are read back.
    std::vector<UInt8> out(ImageListControl::ImageListDragDropData::kSize, 0xAA);
    longer.copyTo(out.data());
    ImageListControl::ImageListDragDropData back(0);
    back.copyFrom(out.data());
    EXPECT_EQ(back.getKey(), std::wstring(511, L'x'));
    EXPECT_FALSE(back.isDragComplete());
}
