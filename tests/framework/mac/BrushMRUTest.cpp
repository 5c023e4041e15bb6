#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/data/DataSourceNames.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacBrushMRU.h"
#include "framework/mac/MacDrawer.h"
#include "framework/strings/StringTable.h"
#include "platform/testing/TempFolder.h"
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
            auto& f = gLists.favorites;
            f.insert(f.begin() + std::min<long>(position - 1, long(f.size())), "");
            changed(kFavoriteBrushes);
        };
        s.load_tracker_lists = [] { gLists.log += "load;"; };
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
        for (IFrameworkObject* child : drawer ? drawer->getChildren() : IFrameworkObject::Children{})
            if (auto* column = dynamic_cast<Mac::Brush_MRU*>(child)) return column;
        return nullptr;
    }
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
