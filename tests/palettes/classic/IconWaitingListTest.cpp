/*
 * Checks the list of icons waiting to be stored: an icon added to it goes to the front and is
 * handed, with a number and its name, to whatever store callback is installed. The callback here
 * is record_store, which copies what it is given into g_stored for the tests to read. The fixture
 * empties both the list and that record before a test, so numbering starts again at 1.
 */
#include "palettes/classic/IconWaitingList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceTree.h"
#include "palettes/classic/CompiledInterface.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

struct Stored {
    short id;
    std::string name;
    long size;
};
std::vector<Stored> g_stored;

// The name is a Pascal string, length byte first, so the text starts one byte in.
bool record_store(Handle icon, short id, const unsigned char* name) {
    g_stored.push_back({id, std::string(reinterpret_cast<const char*>(name + 1), name[0]), GetHandleSize(icon)});
    return true;
}

class IconWaitingList : public ::testing::Test {
protected:
    void SetUp() override {
        g_stored.clear();
        init_waiting_list();
        install_waiting_icon_store(record_store);
    }
    void TearDown() override {
        install_waiting_icon_store(nullptr);
        // The list is reset before the handles go, so no record is left pointing at a disposed
        // icon.
        init_waiting_list();
        for (Handle h : made) DisposeHandle(h);
        CloseAllResFiles();
        set_application_resource_file(-1);
    }
    Handle Icon(long size) {
        Handle h = NewHandleClear(size);
        made.push_back(h);
        return h;
    }
    static std::string Name(const waiting_icon* w) { return std::string(reinterpret_cast<const char*>(w->name + 1), w->name[0]); }
    std::vector<Handle> made;
};

TEST_F(IconWaitingList, EachIconGoesFirstAndIsStoredUnderTheListsNextNumber) {
    // The length byte is a hex escape, which swallows hex digits after it: a name beginning with A
    // to F would need its literal split.
    const unsigned char lens[] = "\x04Lens";
    const unsigned char tear[] = "\x04Tear";
    // The sizes differ, 24 and 44 bytes, so a stored size tells which icon was passed.
    Handle a = Icon(8 + 4 * 4), b = Icon(8 + 9 * 4);
    const waiting_icon* first = add_icon_to_waiting_list(a, true, lens);
    const waiting_icon* second = add_icon_to_waiting_list(b, false, tear);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->icon, a);
    EXPECT_EQ(first->flag, 1);
    EXPECT_EQ(second->flag, 0);
    EXPECT_EQ(Name(first), "Lens");
    // Linked at the front: the list runs from the last added.
    EXPECT_EQ(reinterpret_cast<waiting_icon*>(waiting_list()->next), second);
    EXPECT_EQ(countqueue(waiting_list()), 2);
    ASSERT_EQ(g_stored.size(), 2u);
    EXPECT_EQ(g_stored[0].id, 1);
    EXPECT_EQ(g_stored[0].name, "Lens");
    EXPECT_EQ(g_stored[1].id, 2);
    EXPECT_EQ(g_stored[1].size, 8 + 9 * 4);
    init_waiting_list();
    EXPECT_TRUE(emptyqueue(waiting_list()));
}

TEST_F(IconWaitingList, AKindWithoutAnIconGetsTheProgramsDefaultOne) {
    // The default icon comes from the program's resources, so the file must be open and set as the
    // application's before a null icon is added.
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    set_application_resource_file(CurResFile());
    const unsigned char name[] = "\x05Plain";
    const waiting_icon* w = add_icon_to_waiting_list(nullptr, false, name);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->icon, nullptr);
    // A 14 by 14 picture: its rectangle, then its pixels.
    EXPECT_EQ(GetHandleSize(w->icon), 8 + 14 * 14 * 4);
    ASSERT_EQ(g_stored.size(), 1u);
    EXPECT_EQ(g_stored[0].name, "Plain");
}

TEST_F(IconWaitingList, ALongNameIsCutToTheRecordsSixtyThreeCharacters) {
    unsigned char name[256];
    name[0] = 200;
    for (int i = 1; i <= 200; ++i) name[i] = 'a';
    const waiting_icon* w = add_icon_to_waiting_list(Icon(8), false, name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name[0], 63);
}

}  // namespace
