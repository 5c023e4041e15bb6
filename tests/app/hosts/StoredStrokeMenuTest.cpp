// The Strokes menu: a recorded stroke saved under an answered name lists by its display name
// with the check mark, replaces one of its name only when the alert is confirmed, is chosen back
// into the recorded stroke and is deleted after asking; the stroke-data switch and its menu state.
#include "app/hosts/StoredStrokeMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/resources/ResourceFlippers.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/SettingsFile.h"
#include "commands/update/MenuCategories.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/app/startup/ProgramInterface.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeTokens.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

std::string item_text(short item) {
    Str255 t = {0};
    GetMenuItemText(stroke_resource_menu, MenuItemIndex(item), t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

bool checked(short item) {
    CharParameter mark = 0;
    GetItemMark(stroke_resource_menu, MenuItemIndex(item), &mark);
    return mark != 0;
}

void record(short n, SInt32 first) {
    nstroke = n;
    for (short i = 0; i < n; ++i) stroke_array[i] = {first + i, i, i, 0x8000, 0, 0, 0, 0};
}

// The stored strokes' ids by name, read from the presets file.
ResID stored_id(const std::string& name) {
    short previous = 0;
    const short file = open_presets_file(&previous);
    if (file == -1) return 0;
    UseResFile(file);
    Str255 key = {0};
    key[0] = UInt8(name.size());
    std::memcpy(key + 1, name.data(), name.size());
    ResID id = 0;
    if (Handle h = Get1NamedResource(kStrokeResourceType, key)) {
        ResType type = 0;
        Str255 n = {0};
        GetResInfo(h, &id, &type, n);
        ReleaseResource(h);
    }
    release_presets_file(file, previous);
    return id;
}

class StoredStrokeMenu : public ::testing::Test {
protected:
    void SetUp() override {
        nstroke = 0;  // no stroke kept from an earlier test's painting
        ASSERT_TRUE(start_program_interface_on_screen());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        ContentsManager::GetInstance().SetUserFolder(folder_.path());
        install_stored_stroke_menu();
        init_stroke_menu();
        ASSERT_NE(stroke_resource_menu, nullptr);
    }
    void TearDown() override {
        nstroke = 0;
        use_stroke_data = 0;
        CStringSubstitution::getInstance()->clearOverrides();
        ContentsManager::GetInstance().SetUserFolder("");
        CloseAllResFiles();
        end_program_interface_on_screen();
        stroke_resource_menu = nullptr;
    }
    void save(const std::string& name, short replace_answer = 0) {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{4, name}}, 1));
        if (replace_answer) answers.PressButton(AskKind::Alert, replace_answer);
        save_stroke_resource();
        EXPECT_TRUE(answers.failures().empty()) << answers.failures()[0];
        EXPECT_EQ(answers.pending(), 0u);
    }
    TestTempFolder folder_;
};

TEST_F(StoredStrokeMenu, ASavedStrokeIsListedCheckedChosenBackAndReplacedOnlyWhenConfirmed) {
    EXPECT_EQ(CountMenuItems(stroke_resource_menu), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stroke_name + 1), stroke_name[0]), "Untitled");
    {
        DialogAnswerer nothing;  // no stroke recorded: nothing is asked
        save_stroke_resource();
        EXPECT_TRUE(nothing.asked().empty());
    }
    short previous = 0;
    const short presets = open_presets_file(&previous);
    ASSERT_NE(presets, -1);
    release_presets_file(presets, previous);
    record(5, 100);
    save("Wave");
    record(3, 900);
    save("Loop");
    ASSERT_EQ(CountMenuItems(stroke_resource_menu), 2);
    // One open presets file served every operation.
    EXPECT_EQ(open_presets_file(&previous), presets);
    EXPECT_EQ(CurResFile(), previous);
    const short loop = item_text(1) == "Loop" ? 1 : 2, wave = short(3 - loop);
    EXPECT_EQ(item_text(wave), "Wave");
    EXPECT_EQ(last_checked_stroke_item, loop);  // the one saved last
    EXPECT_TRUE(checked(loop));
    EXPECT_FALSE(checked(wave));

    // Chosen without the mark: loaded, the marks as they were; with it, the mark moves.
    open_stroke_resource(wave, false);
    EXPECT_EQ(nstroke, 5);
    EXPECT_EQ(stroke_array[4].h, 104);
    EXPECT_TRUE(checked(loop));
    open_stroke_resource(loop, true);
    open_stroke_resource(wave, true);
    EXPECT_EQ(last_checked_stroke_item, wave);
    EXPECT_TRUE(checked(wave));
    EXPECT_FALSE(checked(loop));

    // The same name again: Cancel keeps the old one, Replace stores the new under a new number.
    const ResID before = stored_id("Wave");
    record(2, 500);
    save("Wave", 2);
    open_stroke_resource(wave, false);
    EXPECT_EQ(nstroke, 5);
    record(2, 500);
    save("Wave", 1);
    EXPECT_EQ(CountMenuItems(stroke_resource_menu), 2);
    EXPECT_NE(stored_id("Wave"), before);
    record(1, 0);
    open_stroke_resource(item_text(1) == "Wave" ? 1 : 2, false);
    EXPECT_EQ(nstroke, 2);
    EXPECT_EQ(stroke_array[1].h, 501);

    // Kept across a rebuild, as after a restart.
    redo_stroke_menu();
    EXPECT_EQ(CountMenuItems(stroke_resource_menu), 2);
}

TEST_F(StoredStrokeMenu, DeletingAsksAndADisplayNameFindsItsStoredName) {
    record(4, 10);
    save("Plain");
    // A stroke stored under a substitution key shows its display form.
    const std::string key = CStringSubstitution::makeKey(4000, 9);
    CStringSubstitution::getInstance()->setDisplayString(key, "Shown Name");
    record(3, 70);
    save(key);
    ASSERT_EQ(CountMenuItems(stroke_resource_menu), 2);
    const short shown = item_text(1) == "Shown Name" ? 1 : 2;
    ASSERT_EQ(item_text(shown), "Shown Name");
    record(1, 0);
    open_stroke_resource(shown, true);
    EXPECT_EQ(nstroke, 3);
    EXPECT_EQ(stroke_array[0].h, 70);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 2);
        EXPECT_EQ(delete_stroke_resource(stroke_resource_menu, shown), 2);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_NE(DescribeAsked(answers.asked()[0]).find("Delete the stroke \"Shown Name\"?"), std::string::npos)
            << DescribeAsked(answers.asked()[0]);
    }
    EXPECT_EQ(CountMenuItems(stroke_resource_menu), 2);
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 1);
        EXPECT_EQ(delete_stroke_resource(stroke_resource_menu, shown), 0);
    }
    ASSERT_EQ(CountMenuItems(stroke_resource_menu), 1);
    EXPECT_EQ(item_text(1), "Plain");
    EXPECT_EQ(stored_id(key), 0);
}

// A stored stroke whose count, in the file's order, does not fit its size is refused aloud:
// here 256 in the file and 1 as this machine would read it, with one point's bytes.
TEST_F(StoredStrokeMenu, ADamagedStoredStrokeIsRefusedWithItsMessage) {
    // Converted on its way to and from the file, as in the program.
    struct Flippers {
        Flippers() { InstallFlippers(); }
        ~Flippers() { CoreEndianRemoveAllFlippers(); }
    } flippers;
    {
        short previous = 0;
        const short file = open_presets_file(&previous);
        ASSERT_NE(file, -1);
        UseResFile(file);
        Handle h = NewHandleClear(2 + 32);
        const SInt16 count = 256;  // memory order: the file holds 0x0100
        std::memcpy(*h, &count, 2);
        const unsigned char name[] = {6, 'B', 'r', 'o', 'k', 'e', 'n'};
        AddResource(h, kStrokeResourceType, 1000, name);
        ASSERT_EQ(ResError(), noErr);
        WriteResource(h);
        ReleaseResource(h);
        UpdateResFile(file);
        release_presets_file(file, previous);
    }
    redo_stroke_menu();
    ASSERT_EQ(CountMenuItems(stroke_resource_menu), 1);
    ASSERT_EQ(item_text(1), "Broken");
    record(2, 500);
    DialogAnswerer answers;
    answers.PressButton(AskKind::Alert, 1);
    open_stroke_resource(1, false);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_NE(DescribeAsked(answers.asked()[0]).find("damaged"), std::string::npos)
        << DescribeAsked(answers.asked()[0]);
    EXPECT_EQ(nstroke, 2);
    EXPECT_EQ(stroke_array[1].h, 501);
}

TEST_F(StoredStrokeMenu, TheStrokeDataSwitchFlipsItsMenuState) {
    toggle_use_stroke_data();
    EXPECT_EQ(use_stroke_data, 1);
    EXPECT_EQ(get_update_cat_value(106), 1);
    toggle_use_stroke_data();
    EXPECT_EQ(use_stroke_data, 0);
    EXPECT_EQ(get_update_cat_value(106), 0);
}

}  // namespace
