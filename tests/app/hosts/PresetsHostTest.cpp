/*
 * Saves, lists, restores and deletes golden-ratio grid presets, with scripted answers in place of
 * a user at the dialogs. A preset goes from the global grid settings through the packer into a
 * resource of the presets file and comes back through the unpacker, so the tests change the
 * settings in between to see which record returns. The fixture keeps the program's services but
 * swaps the pop-up calls for its own, which work on a menu reached through a global pointer.
 * Answers must be queued before the call that asks for them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/PresetsHost.h"
#include "app/resources/ResourceFlippers.h"
#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// One palette pop-up of the golden-ratio grid's category, as the palette would hold it.
struct FakePopup {
    MenuRef menu = nullptr;
    // Counted from 0, while the menu counts its items from 1; -1 means that nothing is chosen.
    short value = -1;
};
// The service functions below capture nothing, so they reach the current test's pop-up through
// this pointer. It is set between SetUp and TearDown only.
FakePopup* gPopup = nullptr;

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The presets through the program's own name dialog, replace question and presets file, and a
// pop-up of the test's.
class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        InstallFlippers();
        std::filesystem::create_directories(user_ / "Lumivar");
        // The user's folder is moved to a temporary one before the presets are installed, which
        // keeps the tests out of the real one.
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_presets_host();
        // Works on a copy of the installed services, so those not replaced below, such as
        // presets_file, stay the program's own.
        PresetServices s = preset_services();
        popup_.menu = NewMenu(441, reinterpret_cast<const unsigned char*>("\007Presets"));
        gPopup = &popup_;
        // Another category gets null, as if its palette had no pop-up.
        s.popup_menu = [](short category) { return category == kGoldenPresetsCategory ? gPopup->menu : nullptr; };
        s.popup_value = [](short category, short* value) {
            if (category != kGoldenPresetsCategory) return false;
            *value = gPopup->value;
            return true;
        };
        s.popup_text = [](short category, unsigned char* out) {
            if (category != kGoldenPresetsCategory || gPopup->value < 0 ||
                gPopup->value >= short(CountMenuItems(gPopup->menu))) {
                // A choice of -1 or one past the end gives an empty text, yet the call still
                // succeeds for the grid's category, because the pop-up itself exists.
                out[0] = 0;
                return category == kGoldenPresetsCategory;
            }
            // Value 0 is menu item 1, hence the added one.
            GetMenuItemText(gPopup->menu, MenuItemIndex(gPopup->value + 1), out);
            return true;
        };
        s.set_popup_value = [](short category, short value) {
            if (category == kGoldenPresetsCategory) gPopup->value = value;
        };
        install_preset_services(s);
    }
    void TearDown() override {
        DisposeMenu(popup_.menu);
        gPopup = nullptr;
        // The files are closed before the temporary folder goes, which happens when the fixture's
        // members are destroyed after TearDown.
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        WMResetForTests();
    }
    // Reads the names from the menu and not from the file, so it shows what the user would see.
    static std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (UInt16 i = 1; i <= CountMenuItems(gPopup->menu); ++i) {
            Str255 t;
            GetMenuItemText(gPopup->menu, i, t);
            names.push_back(text(t));
        }
        return names;
    }
    // The name typed and OK; then, when asked, the replace question answered with that item.
    static bool Add(DialogAnswerer& answers, const std::string& typed, short replace = 0) {
        // The name goes into item 3 of the dialog and item 1 is pressed.
        answers.Then(TypedAnswer({{3, typed}}, 1));
        // Zero queues no second answer, for names that should raise no question.
        if (replace) answers.PressButton(AskKind::Alert, replace);
        Str255 name = {0};
        const bool added = add_preset(kGoldenPresetsCategory, kGoldenPresetType, kGoldenPresetLength,
                                      golden_grid_packer, preset_unique_id, name);
        return added;
    }
    FakePopup popup_;
    TestTempFolder user_;
};

}  // namespace

TEST_F(Presets, AGridPresetIsSavedListedRestoredAndDeletedThroughTheNameDialog) {
    DialogAnswerer answers;
    // The packer reads these settings while add_preset runs, so they are set before each Add.
    g_golden_grid_settings.levels = 7;
    ASSERT_TRUE(Add(answers, "Seven levels"));
    g_golden_grid_settings.levels = 3;
    ASSERT_TRUE(Add(answers, "Three levels"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Seven levels", "Three levels"}));
    EXPECT_EQ(gPopup->value, 1) << "the preset added is the one chosen";
    // The dialog showed the default name first.
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked()[0].title, "Save Preset");

    // The length byte is octal: 014 is 12, the length of "Seven levels". The settings hold 3 at
    // this point, so the 7 below must come from the file.
    restore_resource(kGoldenPresetType, reinterpret_cast<const unsigned char*>("\014Seven levels"),
                     preset_services().presets_file(), kGoldenPresetLength, golden_grid_unpacker, true);
    EXPECT_EQ(g_golden_grid_settings.levels, 7);

    // Deleting acts on the chosen item. With "Seven levels" gone, value 0 stands for "Three
    // levels".
    gPopup->value = 0;
    delete_preset(kGoldenPresetsCategory, kGoldenPresetType);
    EXPECT_EQ(Listed(), std::vector<std::string>{"Three levels"});
    EXPECT_EQ(gPopup->value, 0);
    // A restart reads what the file kept.
    build_preset_popup_menu(kGoldenPresetsCategory, kGoldenPresetType, nullptr);
    EXPECT_EQ(Listed(), std::vector<std::string>{"Three levels"});
    EXPECT_TRUE(answers.failures().empty());
}

TEST_F(Presets, ATakenNameAsksBeforeReplacingAndDecliningKeepsTheOldPreset) {
    DialogAnswerer answers;
    g_golden_grid_settings.levels = 4;
    ASSERT_TRUE(Add(answers, "Mine"));
    g_golden_grid_settings.levels = 9;
    // Button 2 of the question declines and button 1, used further down, replaces.
    EXPECT_FALSE(Add(answers, "Mine", 2));
    restore_resource(kGoldenPresetType, reinterpret_cast<const unsigned char*>("\004Mine"),
                     preset_services().presets_file(), kGoldenPresetLength, golden_grid_unpacker, true);
    // The live settings were 9, so the 4 was read from the old record, which the declined question
    // left alone.
    EXPECT_EQ(g_golden_grid_settings.levels, 4);
    g_golden_grid_settings.levels = 9;
    EXPECT_TRUE(Add(answers, "Mine", 1));
    EXPECT_EQ(Listed(), std::vector<std::string>{"Mine"});
    // Set to a value no record holds, so that the 9 below can come from the replaced record alone.
    g_golden_grid_settings.levels = 0;
    restore_resource(kGoldenPresetType, reinterpret_cast<const unsigned char*>("\004Mine"),
                     preset_services().presets_file(), kGoldenPresetLength, golden_grid_unpacker, true);
    EXPECT_EQ(g_golden_grid_settings.levels, 9);
    EXPECT_TRUE(answers.failures().empty());
    // The question named the preset.
    bool asked = false;
    for (const Asked& a : answers.asked())
        if (a.kind == AskKind::Alert)
            for (const std::string& line : a.lines) asked = asked || line.find("Replace it?") != std::string::npos;
    EXPECT_TRUE(asked);
}

TEST_F(Presets, ANameLongerThanThirtyOneCharactersIsCut) {
    DialogAnswerer answers;
    ASSERT_TRUE(Add(answers, std::string(40, 'x')));
    EXPECT_EQ(Listed(), std::vector<std::string>{std::string(31, 'x')});
}

TEST_F(Presets, ACancelledNameOrAMissingPopupChangesNothing) {
    DialogAnswerer answers;
    // The cancel is queued first, and add_preset then returns false with the menu still empty.
    answers.Cancel(AskKind::Dialog);
    Str255 name = {0};
    EXPECT_FALSE(add_preset(kGoldenPresetsCategory, kGoldenPresetType, kGoldenPresetLength, golden_grid_packer,
                            preset_unique_id, name));
    EXPECT_TRUE(Listed().empty());
    // The underpainting pop-up is none of the test's: building and deleting do nothing.
    build_preset_popup_menu(kUnderpaintStyleCategory, kUnderpaintPresetType, nullptr);
    delete_preset(kUnderpaintStyleCategory, kUnderpaintPresetType);
    EXPECT_EQ(get_cur_menu_selection(kUnderpaintStyleCategory), -1);
}

TEST_F(Presets, TheDefaultStylePopupStartsWithItsFixedItemWhichDeletesNothing) {
    // The style belongs to the category and not to the fixture, so the test sets it back at its
    // end. It is set before the first preset is added, so the fixed item takes value 0 and "Kept"
    // value 1.
    set_popup_style(kGoldenPresetsCategory, kPresetStyleDefault);
    DialogAnswerer answers;
    ASSERT_TRUE(Add(answers, "Kept"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Default style", "Kept"}));
    EXPECT_EQ(gPopup->value, 1);
    gPopup->value = 0;
    delete_preset(kGoldenPresetsCategory, kGoldenPresetType);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Default style", "Kept"}));
    set_popup_style(kGoldenPresetsCategory, kPresetStyleNone);
}

TEST_F(Presets, ARecordOfAnotherLengthIsNotRestored) {
    const short file = preset_services().presets_file();
    ASSERT_NE(file, -1);
    // AddResource writes to the current resource file, so the presets file is made current for it
    // and the former one is put back afterwards.
    const short previous = CurResFile();
    UseResFile(file);
    // Ten bytes of 0x7F would visibly change the settings if they were unpacked. AddResource makes
    // the handle the resource file's own, so the test does not dispose of it.
    Handle h = NewHandle(10);
    std::memset(*h, 0x7F, 10);
    AddResource(h, kGoldenPresetType, 900, reinterpret_cast<const unsigned char*>("\005Short"));
    UpdateResFile(file);
    UseResFile(previous);
    const GoldenGridPreset before = g_golden_grid_settings;
    restore_resource(kGoldenPresetType, reinterpret_cast<const unsigned char*>("\005Short"), file,
                     kGoldenPresetLength, golden_grid_unpacker, true);
    // Compares the whole structure byte by byte, so a partly unpacked record would fail as well.
    EXPECT_EQ(std::memcmp(&before, &g_golden_grid_settings, sizeof before), 0);
}
