// The program's two brush tracker lists as the drawer's column makes and takes them away: a
// column built again after a screen change reads back every entry the old one held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BrushLab/tracker/BrushTracker.h"
#include "app/hosts/BrushTrackerHost.h"
#include "framework/FrameworkServices.h"
#include "platform/core/PascalStrings.h"

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

BLTrackerItem* Item(const char* key, float radius) {
    BrushDefinition brush;
    brush.radius = radius;
    Str255 style, k;
    CopyCStringToPascal("Pens", style, sizeof style);
    CopyCStringToPascal(key, k, sizeof k);
    return new BLTrackerItem(style, k, k, brush);
}

std::string KeyOf(const char* list, unsigned long index) {
    BLTrackerItem* item = (*get_tracker_buddy(list))->GetItem(index);
    return item ? std::string(reinterpret_cast<const char*>(item->getKey() + 1), item->getKey()[0])
                : std::string();
}

// The user folder `name` in the test's home, made afresh and installed, and both lists made with
// an entry each.
void MakeListsIn(const char* name) {
    Folder() = (std::filesystem::path(std::getenv("HOME")) / name).string();
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    static Vexlo::Lumivar::Framework::FrameworkServices services{};
    services.user_folder = [] { return Folder(); };
    Vexlo::Lumivar::Framework::install_framework_services(&services);
    ASSERT_TRUE(make_brush_trackers());
    (*get_tracker_buddy("main"))->appendItem(Item("Recent One", 4));
    (*get_tracker_buddy("favorites"))->appendItem(Item("Kept One", 6));
}

}  // namespace

TEST(BrushTrackerHost, ListsTakenAwayAreWrittenFirstAndReadBackWhenMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(MakeListsIn("tracker-host-user"));
    close_brush_trackers();
    EXPECT_EQ(*get_tracker_buddy("main"), nullptr);
    EXPECT_EQ(*get_tracker_buddy("favorites"), nullptr);
    // As a new column makes them and its first layout reads them.
    ASSERT_TRUE(make_brush_trackers());
    for (const char* list : {"main", "favorites"}) (*get_tracker_buddy(list))->LoadList(false);
    EXPECT_EQ(KeyOf("main", 1), "Recent One");
    EXPECT_EQ(KeyOf("favorites", 1), "Kept One");
    EXPECT_TRUE((*get_tracker_buddy("favorites"))->DuplicatesAllowed());
    close_brush_trackers();
    Vexlo::Lumivar::Framework::install_framework_services(nullptr);
}

// A list that cannot be written is answered as not kept, the other list written all the same.
TEST(BrushTrackerHost, AListNotWrittenIsAnsweredAsNotKept) {
    ASSERT_NO_FATAL_FAILURE(MakeListsIn("tracker-host-blocked"));
    // A folder in the place of the favourites' file: nothing can replace it, root or not.
    const std::filesystem::path blocked = std::filesystem::path(Folder()) / "Favorites.xml";
    std::filesystem::create_directories(blocked);
    EXPECT_FALSE(save_brush_trackers());
    std::filesystem::remove_all(blocked);
    EXPECT_TRUE(save_brush_trackers());
    close_brush_trackers();
    Vexlo::Lumivar::Framework::install_framework_services(nullptr);
    std::filesystem::remove_all(Folder());
}
