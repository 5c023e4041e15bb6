#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/data/DataSourceNames.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacBrushMRU.h"
#include "framework/mac/MacDrawer.h"
#include "platform/dnd/Drag.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// The two lists as the column sees them: entries are names; what the column asked, in order.
struct Lists {
    std::vector<std::string> recent, favorites;
    std::string log;
    DataSource<int>* counters[2] = {nullptr, nullptr};
};
Lists gLists;

std::vector<std::string>& of(int list) { return list == kRecentBrushes ? gLists.recent : gLists.favorites; }
void changed(int list) { gLists.counters[list]->setValue(gLists.counters[list]->getValue() + 1); }

class BrushColumn : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        gLists = Lists{};
        gLists.counters[0] = &recent_;
        gLists.counters[1] = &favorites_;
        DrawerBrushServices s;
        s.brush_record_size = 8;
        s.tracker_exists = [](int) { return true; };
        s.tracker_count = [](int list) { return (unsigned long)of(list).size(); };
        s.tracker_entry = [](int list, unsigned long i, DrawerDragData* data) {
            if (i < 1 || i > of(list).size()) return false;
            const std::string& name = of(list)[i - 1];
            data->displayName[0] = UInt8(name.size());
            std::copy(name.begin(), name.end(), data->displayName + 1);
            return true;
        };
        s.tracker_select = [](int list, unsigned long i) {
            gLists.log += "select " + of(list)[i - 1] + ";";
            return true;
        };
        s.track_current_brush = [] { gLists.log += "track;"; };
        s.choose_brush_tool = [] { gLists.log += "tool;"; };
        s.tracker_delete = [](int list, unsigned long i) {
            of(list).erase(of(list).begin() + long(i - 1));
            changed(list);
            return true;
        };
        s.insert_placeholder = [](int position) {
            gLists.log += "placeholder;";
            auto& f = gLists.favorites;
            f.insert(f.begin() + std::min<long>(position - 1, long(f.size())), "");
            changed(kFavoriteBrushes);
        };
        s.load_tracker_lists = [] { gLists.log += "load;"; };
        // Dropped brushes: records pass when their first byte is not 0xEE; "dup" is held.
        s.receive_record = [](void* record, size_t size) {
            return size == 8 && static_cast<UInt8*>(record)[0] != 0xEE;
        };
        s.favorites_hold = [](const void* record, bool* exists) {
            *exists = true;
            return static_cast<const UInt8*>(record)[0] == 'D';
        };
        s.insert_favorite = [](const DrawerDragData& data, int position) {
            const std::string name(data.displayName + 1, data.displayName + 1 + data.displayName[0]);
            auto& f = gLists.favorites;
            f.insert(f.begin() + std::min<long>(position - 1, long(f.size())), name);
            gLists.log += "insert " + name + " at " + std::to_string(position) + ";";
            changed(kFavoriteBrushes);
        };
        s.close_tracker_lists = [] { gLists.log += "close;"; };
        install_drawer_brush_services(&s);
    }
    void TearDown() override {
        ItemFactory::finalize();
        String::Table::finalize();
        install_drawer_brush_services(nullptr);
        EventsFixture::TearDown();
    }
    // A drawer whose column is 40 wide and 360 high: buttons of 30, room for 8.
    Mac::Brush_MRU* Load() {
        const std::string path = folder_ / "Drawer.xml";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lumivar-ui>"
                     "<drawer x=\"0\" y=\"100\" width=\"366\" height=\"420\" visible=\"true\" "
                     "state=\"open\"><brush-mru x=\"320\" y=\"14\" width=\"40\" height=\"360\"/>"
                     "</drawer></lumivar-ui>\n");
        std::fclose(f);
        EXPECT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path), true));
        ItemFactory::instance()->notify(Messages::kApplication_FinishedLoading);
        auto* drawer = dynamic_cast<Mac::Drawer*>(ItemFactory::instance()->roots().back());
        // Drawn, so that the drawer's window takes the pointer over its column.
        EventRecord e;
        while (GetNextEvent(everyEvent, &e)) {
        }
        for (IFrameworkObject* child : drawer ? drawer->getChildren() : IFrameworkObject::Children{})
            if (auto* column = dynamic_cast<Mac::Brush_MRU*>(child)) return column;
        return nullptr;
    }
    // Drags a brush named name (its record's first byte first) from a press at the desktop's
    // corner over the moves to the release, in the drawer's own drag or, with own false, in a
    // plain drag of the same bytes.
    void DragBrush(const std::string& name, UInt8 first, std::initializer_list<::Point> moves,
                   bool own = true) {
        DrawerDragData data;
        data.displayName[0] = UInt8(name.size());
        std::memcpy(data.displayName + 1, name.data(), name.size());
        data.brush.assign(8, first);
        Mouse(kEventMouseDown, 900, 700);
        script_.clear();
        for (::Point p : moves) script_.push_back({kEventMouseDragged, p});
        script_.push_back({kEventMouseUp, *(moves.end() - 1)});
        EventLoopTimerRef timer = nullptr;
        InstallEventLoopTimer(
            GetMainEventLoop(), 0.02, 0.02,
            [](EventLoopTimerRef, void* s) {
                auto* steps = static_cast<std::vector<std::pair<UInt32, ::Point>>*>(s);
                if (steps->empty()) return;
                Mouse(steps->front().first, steps->front().second.h, steps->front().second.v);
                steps->erase(steps->begin());
            },
            &script_, &timer);
        if (own) {
            Mac::DoDrawerDragDrop(data, nullptr, nullptr, nullptr, false);
        } else {
            DragRef drag = nullptr;
            NewDrag(&drag);
            const std::vector<UInt8> bytes = data.toFlavor();
            AddDragItemFlavor(drag, 1, DrawerDragData::kFlavor, bytes.data(), ::Size(bytes.size()), 0);
            EventRecord down{mouseDown, 0, TickCount(), ::Point{700, 900}, 0};
            TrackDrag(drag, &down, nullptr);
            DisposeDrag(drag);
        }
        RemoveEventLoopTimer(timer);
    }
    std::vector<std::pair<UInt32, ::Point>> script_;

    static const BrushTrackerIndex& At(Mac::Brush_MRU* column, size_t button) {
        return *static_cast<BrushTrackerIndex*>(column->getButtons()[button]->getUserData());
    }

    FrameworkTestServices services_;
    TestTempFolder folder_;
    DataSource<int> recent_{DataSourceNames::kBrushTrackerDataSource, 0, false};
    DataSource<int> favorites_{DataSourceNames::kBrushFavoritesDataSource, 0, false};
};

}  // namespace

// Recent brushes from the top, favourites from the bottom in list order, the favourites taking
// at most all but one button; every change of a list lays the column out again.
TEST_F(BrushColumn, SharesItsButtonsBetweenRecentBrushesAndFavourites) {
    for (int i = 1; i <= 10; ++i) gLists.recent.push_back("r" + std::to_string(i));
    gLists.favorites = {"f1", "f2", "f3"};
    Mac::Brush_MRU* column = Load();
    ASSERT_TRUE(column && column->getControlRef());
    EXPECT_EQ(column->getButtonSize(), 30);
    ASSERT_EQ(column->getButtonCount(), 8);
    EXPECT_EQ(gLists.log, "load;");
    EXPECT_EQ(column->getFavoritesShown(), 3);
    EXPECT_EQ(column->getRecentShown(), 5);
    for (size_t b = 0; b < 5; ++b) {
        EXPECT_EQ(At(column, b).list, kRecentBrushes);
        EXPECT_EQ(At(column, b).index, long(b + 1));
        EXPECT_EQ(column->getButtons()[b]->getObjectRect().y, 14 + 10 + 35 * long(b));
        EXPECT_FALSE(column->getButtons()[b]->allowDragDrop());
    }
    // f3 sits just above the add/remove button, f1 two places higher.
    EXPECT_EQ(At(column, 7).index, 3);
    EXPECT_EQ(At(column, 5).index, 1);
    EXPECT_EQ(column->getButtons()[7]->getObjectRect().y, column->getAddRemoveRect().y - 35);
    EXPECT_TRUE(column->getButtons()[7]->allowDragDrop());
    // Ten favourites leave one button for the recent brushes.
    for (int i = 4; i <= 10; ++i) gLists.favorites.push_back("f" + std::to_string(i));
    changed(kFavoriteBrushes);
    EXPECT_EQ(column->getFavoritesShown(), 7);
    EXPECT_EQ(column->getRecentShown(), 1);
    EXPECT_EQ(column->favoritesHeight(), 10 + 30 - 1 + 5 + 7 * 35);
    // A click: the exact brush, the recent brushes, the brush tool.
    column->getButtons()[0]->onClick();
    EXPECT_EQ(gLists.log, "load;select r1;track;tool;");
}

// The drawer's messages recolour the favourites; a drop point puts a placeholder in the list
// and moving or removing it takes it out again, and a point outside the favourites is none.
TEST_F(BrushColumn, FollowsTheDrawerAndKeepsOnePlaceholder) {
    gLists.recent = {"r1"};
    gLists.favorites = {"f1", "f2"};
    Mac::Brush_MRU* column = Load();
    ASSERT_TRUE(column);
    IFrameworkObject::Attributes open{{Messages::kDrawer_Toggle, "open"}}, shut{{Messages::kDrawer_Toggle, "close"}};
    column->notify(Messages::kDrawer_Toggle, open);
    EXPECT_TRUE(column->isDrawerOpen());
    EXPECT_EQ(column->getButtons()[7]->getBackgroundColor(), 0xFFFEFEFEul);
    column->notify(Messages::kDrawer_Toggle, shut);
    EXPECT_EQ(column->getButtons()[7]->getBackgroundColor(), 0xFFF6F6F6ul);
    IFrameworkObject::Attributes start{{Messages::kDrawer_Drag, "start"}}, end{{Messages::kDrawer_Drag, "end"}};
    column->notify(Messages::kDrawer_Drag, start);
    EXPECT_TRUE(column->isDragging());
    column->notify(Messages::kDrawer_Drag, end);
    EXPECT_FALSE(column->isDragging());

    column->setDropPoint(1);
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"f1", "", "f2"}));
    column->setDropPoint(1);  // the same point: the list is not touched
    EXPECT_EQ(gLists.favorites.size(), 3u);
    column->setDropPoint(0);
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"", "f1", "f2"}));
    column->setDropPoint(7);  // beyond the favourites: none
    EXPECT_EQ(column->getDropPoint(), -1);
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"f1", "f2"}));
    // Points in window coordinates: the favourites end above the band of the add/remove button
    // only while a favourite is dragged out (the remove icon).
    const long bottom = 14 + 360 - 2;
    EXPECT_TRUE(column->pointInFavorites(330, bottom, false));
    column->setAddRemoveIconState(false);
    EXPECT_FALSE(column->pointInFavorites(330, bottom, false));
    column->setAddRemoveIconState(true);
    EXPECT_FALSE(column->pointInFavorites(330, 20, false));
    EXPECT_EQ(column->indexInFavorites(330, bottom, false), 1);  // clamped to the last
}

// Brushes dropped on the favourites: a new one shows a placeholder while it hovers and lands at
// the drop index; one already there, one whose record fails the check and the bytes of a drag
// the drawer did not start are refused without a placeholder.
TEST_F(BrushColumn, TakesNewBrushesDroppedOnTheFavourites) {
    gLists.favorites = {"f1", "f2"};
    Mac::Brush_MRU* column = Load();
    ASSERT_TRUE(column);
    const ::Rect content = ContentOf(column->getWindowRef());
    // The lower favourite's button, just above the add/remove button.
    const ::Point lower{short(content.top + column->getAddRemoveRect().y - 20),
                        short(content.left + 340)};
    const ::Point upper{short(lower.v - 35), lower.h};
    const ::Point outside{600, 900};
    gLists.log.clear();
    DragBrush("dup", 'D', {lower, ::Point{short(lower.v - 2), lower.h}, lower});
    DragBrush("bad", 0xEE, {lower, ::Point{short(lower.v - 2), lower.h}, lower});
    DragBrush("alien", 'A', {lower, ::Point{short(lower.v - 2), lower.h}, lower}, false);
    EXPECT_EQ(gLists.log, "");
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"f1", "f2"}));
    // Hovering and leaving restores the list; a drop lands where it is let go.
    DragBrush("new", 'N', {lower, ::Point{short(lower.v - 2), lower.h}, outside});
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"f1", "f2"}));
    EXPECT_NE(gLists.log.find("placeholder;"), std::string::npos);
    // Over the upper favourite the placeholder opens under the pointer, between the two.
    gLists.log.clear();
    DragBrush("new", 'N', {upper, ::Point{short(upper.v - 2), upper.h}, upper});
    EXPECT_EQ(gLists.favorites, (std::vector<std::string>{"f1", "new", "f2"}));
    EXPECT_NE(gLists.log.find("insert new at 2;"), std::string::npos);
    EXPECT_EQ(column->getDropPoint(), -1);
    EXPECT_FALSE(column->isDragging());
}
