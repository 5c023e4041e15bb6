/*
 * Tests the registration table that joins menu items and palette controls to update categories by
 * command name. menu_update_table_manager inserts, removes or queries one registration, and the
 * handle_ routines do the same for sets of categories that commands have in common. The tests then
 * look directly into the slots to see which records were made, shared or emptied. The table is
 * global, so the fixture clears it before and after each test.
 */
#include "commands/update/MenuUpdateTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/update/LegacyMenuTable.h"
#include "palettes/classic/PaletteObject.h"

namespace {

// Builds a Pascal string, with the length in the first byte; that byte limits the text to 255
// characters.
std::basic_string<unsigned char> P(const std::string& s) {
    std::basic_string<unsigned char> p(1, static_cast<unsigned char>(s.size()));
    p.append(s.begin(), s.end());
    return p;
}

// In disable, 1 greys the item while the category is true and 2 while it is false. The defaulted
// comparison lets whole vectors of rules be checked at once.
struct Rules {
    short check, disable;
    bool operator==(const Rules&) const = default;
};

// The rules of the registrations of (entry, item, object) in one category, slot by slot.
std::vector<Rules> In(short category, menu_table_item* e, short item, palette_obj* p = nullptr) {
    // Duplicates are kept, so the size of the result tells how many times the same target is
    // registered.
    std::vector<Rules> found;
    for (auto* r : menu_update_table[category].slots)
        if (r && r->menu_entry == e && r->item == item && r->palette_object == p)
            found.push_back({r->check_rule, r->disable_rule});
    return found;
}

class MenuUpdateTable : public ::testing::Test {
protected:
    void SetUp() override { clear_menu_update_table(); }
    void TearDown() override { clear_menu_update_table(); }
    short Manage(unsigned char mode, const std::string& name, short item = 5, palette_obj* p = nullptr) {
        // Starting at 99 shows whether the manager wrote a result, since neither -1 nor a category
        // expected here equals it.
        short out = 99;
        const auto n = P(name);
        // A record belongs either to an item of an entry or to a control. When p is given the
        // entry is null and the item 0, the same key that In needs to find it.
        menu_update_table_manager(mode, p ? nullptr : &entry, p ? 0 : item, p, n.c_str(), &out);
        return out;
    }
    menu_table_item entry;
};

TEST_F(MenuUpdateTable, ANameJoinsTheCategoriesOfItsCommand) {
    Manage(menu_updt_insert, "Zoom Blur");
    EXPECT_EQ(In(3, &entry, 5), (std::vector<Rules>{{0, 2}}));
    for (short c : {17, 33, 178}) EXPECT_EQ(In(c, &entry, 5), (std::vector<Rules>{{0, 1}})) << c;
    // One record per kind of rule: the three "disabled while true" joins share one.
    EXPECT_EQ(menu_update_table[17].slots[0], menu_update_table[33].slots[0]);
    EXPECT_NE(menu_update_table[3].slots[0], menu_update_table[17].slots[0]);
    EXPECT_EQ(Manage(menu_updt_query, "Zoom Blur"), 17);
    Manage(menu_updt_insert, "Toggle Layers", 1);
    EXPECT_EQ(In(150, &entry, 1), (std::vector<Rules>{{0, 0}}));
    Manage(menu_updt_insert, "Info Hex", 2);
    EXPECT_EQ(In(123, &entry, 2), (std::vector<Rules>{{1, 0}}));
    // One name may join categories under different rules: this one has a check rule in 85 and is
    // greyed while 84 is false.
    Manage(menu_updt_insert, "Playback Stroke", 3);
    EXPECT_EQ(In(85, &entry, 3), (std::vector<Rules>{{1, 0}}));
    EXPECT_EQ(In(84, &entry, 3), (std::vector<Rules>{{0, 2}}));
}

TEST_F(MenuUpdateTable, UnknownNamesAndModesChangeNothing) {
    for (const char* name : {"No Such Item", "", "Toggle Shape Fill", "Clear Path"}) {
        Manage(menu_updt_insert, name);
        // The query gives -1 even after an insert, so these names have no category to join.
        EXPECT_EQ(Manage(menu_updt_query, name), -1) << name;
    }
    short out = 99;
    menu_update_table_manager(menu_updt_insert, &entry, 1, nullptr, nullptr, &out);
    EXPECT_EQ(out, -1);
    // A mode outside insert, remove and query must not register a name that is otherwise known.
    Manage(7, "Zoom Blur");
    for (const auto& list : menu_update_table) EXPECT_EQ(list.slot_count, 0);
}

TEST_F(MenuUpdateTable, SlotsAreReusedAndListsDouble) {
    palette_obj control;
    Manage(menu_updt_insert, "Select All");  // category 2
    Manage(menu_updt_insert, "Select All");
    Manage(menu_updt_insert, "Select All", 0, &control);
    EXPECT_EQ(menu_update_table[2].slot_count, 4);  // 1, 2, then 4 with one free
    EXPECT_EQ(In(2, &entry, 5).size(), 2u);
    // One call removes one record, the first that matches. Slot 0 becomes a hole and the later
    // records keep their places, so code walking the slots must expect nulls.
    Manage(menu_updt_remove, "Select All");
    EXPECT_EQ(In(2, &entry, 5).size(), 1u);
    EXPECT_EQ(In(2, nullptr, 0, &control).size(), 1u);
    EXPECT_EQ(menu_update_table[2].slots[0], nullptr);
    Manage(menu_updt_insert, "Select All", 6);
    EXPECT_NE(menu_update_table[2].slots[0], nullptr);  // the emptied slot came back into use
    EXPECT_EQ(menu_update_table[2].slot_count, 4);
    Manage(menu_updt_remove, "Select All", 9);  // not registered: nothing
    EXPECT_EQ(In(2, &entry, 5).size(), 1u);
    Manage(menu_updt_remove, "Select All", 0, &control);
    EXPECT_TRUE(In(2, nullptr, 0, &control).empty());
    EXPECT_EQ(In(2, &entry, 5).size(), 1u);
}

TEST_F(MenuUpdateTable, RegistrationRoutinesServeTheCommonSets) {
    short out = 0;
    handle_no_movie_functions(menu_updt_insert, &entry, 4, nullptr, &out);
    EXPECT_EQ(out, -1);
    // Categories 2 and 7 hold the same record, so a removal has to take it out of both lists.
    EXPECT_EQ(menu_update_table[2].slots[0], menu_update_table[7].slots[0]);
    EXPECT_EQ(In(13, &entry, 4), (std::vector<Rules>{{0, 1}}));
    // Item 4 was not registered through this routine, yet the query gives 17: the answer describes
    // the routine's own set, not what the table holds.
    EXPECT_EQ(handle_effects_type_1(menu_updt_query, &entry, 4, nullptr, &out), 17);
    EXPECT_EQ(out, 17);
    EXPECT_EQ(handle_non_fpu_effects(menu_updt_query, &entry, 4, nullptr, &out), 0);
    handle_no_movie_functions(menu_updt_remove, &entry, 4, nullptr, &out);
    EXPECT_TRUE(In(2, &entry, 4).empty() && In(7, &entry, 4).empty() && In(13, &entry, 4).empty());
    // A mode that is not insert, remove or query comes back unchanged as the result.
    EXPECT_EQ(handle_ColorSetLocked(9, &entry, 4, nullptr, &out), 9);
}

}  // namespace
