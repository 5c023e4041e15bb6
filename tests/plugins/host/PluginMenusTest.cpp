/*
 * Checks what plug-in registrations leave behind: entries in the host's lists, items in the menus,
 * rows in the command table and numbers for brushes. A test builds its menus with MakeMenus, which
 * also prepares the host, and then calls Start, whose callback registers entries while the
 * scripted plug-in handles startup. Registrations go either through a suite acquired from the
 * message or straight to add_AIplugin. Menus, named menu slots, lists and tables are global, so
 * the fixture undoes them after a test.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "commands/menus/MenuBars.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/commands/MenuTexts.h"
#include "tests/plugins/host/ScriptedPlugin.h"

namespace {

// Filled by the services that SetUp installs: plain report texts here, and alerts with their code
// in g_notes.
std::vector<std::string> g_reports;
std::vector<std::pair<int32_t, std::string>> g_notes;

// The identifiers are Pascal strings whose length byte is written by hand in the literal, so it
// must match the text. Where the text starts with a hex digit, as in "bevel", the literal is split
// after the escape; otherwise \x05be would be read as one longer escape.
const unsigned char* id(const char* pascal) { return reinterpret_cast<const unsigned char*>(pascal); }

// Menu items count from 1. A null menu gives an empty list.
std::vector<std::string> texts(MenuRef menu) {
    std::vector<std::string> out;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) out.push_back(Text(menu, i));
    return out;
}

// Narrows the wide text character by character, which is right for the ASCII names used here but
// would damage others.
std::vector<std::string> list_texts(queue* list) {
    std::vector<std::string> out;
    for (queue* q = list->next; q != list; q = q->next) {
        auto* instance = reinterpret_cast<AI_plugin_instance*>(q);
        out.push_back(std::string(instance->menu_text, instance->menu_text + std::wcslen(instance->menu_text)));
    }
    return out;
}

// Counts from 0, unlike the host's own lookups, which count from 1. Past the end the walk stops at
// the head and the answer is null.
AI_plugin_instance* nth(queue* list, int n) {
    queue* q = list->next;
    for (int i = 0; i < n && q != list; ++i) q = q->next;
    return q == list ? nullptr : reinterpret_cast<AI_plugin_instance*>(q);
}

// Registers a format the way a plug-in does, through the suite taken from the startup message. It
// returns void because ASSERT_EQ leaves the function with a bare return. The type in data is
// expected again in the entry's file_type.
void add_format(AIPluginMessage* head, const wchar_t* name, int32_t options) {
    const void* suite = nullptr;
    ASSERT_EQ(head->basic->AcquireSuite("AI File Format Suite", 4, &suite), kNoErr);
    const AIPlatformAddFileFormatData data{0x54504943};
    EXPECT_EQ(static_cast<const AIFileFormatSuite*>(suite)->AddFileFormat(head->plugin_ref, name, &data, options,
                                                                          nullptr),
              kNoErr);
}

class PluginMenus : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with no
        // menus in made.
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        init_menu_table();
        clear_menu_update_table();
        reset_plugin_host_for_tests();
        g_reports.clear();
        g_notes.clear();
        plugin_services() = {};
        plugin_services().report_error = [](const std::string& text) { g_reports.push_back(text); };
        plugin_services().note_alert = [](int32_t code, const std::string& text) { g_notes.push_back({code, text}); };
        // Supplies the one format string the brush alert needs, so that its text can be compared;
        // other indexes give empty text.
        plugin_services().index_string = [](short list, short index) {
            return list == 27 && index == 7 ? std::string("No menu for %s.") : std::string();
        };
        ScriptedPlugin::current() = &plugin;
    }
    void TearDown() override {
        ScriptedPlugin::current() = nullptr;
        // The named slots are emptied first, so that none still refers to a menu disposed below.
        // Slots that the test did not fill are cleared as well.
        for (const char* name : kNames) SetMenuInfo(name, MENU_INFO());
        // Start-up put the dynamic-layers menu among the submenus, which hold it too.
        for (MenuRef m : made) DeleteMenu(GetMenuID(m));
        // A separate loop, because the deletion above needs the menu's ID, which must be read
        // while the menu still exists.
        for (MenuRef m : made) DisposeMenu(m);
        init_menu_table();
        clear_menu_update_table();
        plugin_services() = {};
        reset_plugin_host_for_tests();
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // The menus start-up builds from the command bars, as the program's are: Acquire with its
    // built-in item, Export, the dynamic-layers menu and Effects with two items.
    void MakeMenus(bool with_acquire = true) {
        if (with_acquire) acquire = Named("MenuFile|Acquire", Menu(1201, {"TWAIN Acquire..."}));
        exported = Named("MenuFile|Export", Menu(1202, {}));
        floaters = Named("MenuLayers|Dynamic_Plugins", Menu(1203, {}));
        effects = Named("MenuEffects|Effects", Menu(1204, {"Fill", "Focus"}));
        // Comes after the menus are named, as it reads them: with the one TWAIN item, nacquires
        // becomes 1 and acquire_start 2.
        before_install_plugins();
    }
    // Also enters the menu in made, which is how TearDown knows what to delete and dispose of.
    MenuRef Named(const char* name, MenuRef menu) {
        made.push_back(menu);
        SetMenuInfo(name, MENU_INFO(menu, GetMenuID(menu)));
        return menu;
    }
    // Runs the registrations inside Add, so their results can be checked as soon as this returns.
    // The registration object ends here, but the module records and entries it led to stay in the
    // host's lists.
    void Start(std::function<void(AIPluginMessage*)> registrations) {
        plugin.at_startup = std::move(registrations);
        AI_Integrated_Plugin registration(ScriptedPlugin::entry);
        registration.Add();
    }
    static constexpr const char* kNames[] = {"MenuFile|Acquire", "MenuFile|Export", "MenuLayers|Dynamic_Plugins",
                                             "MenuEffects|Effects"};
    ResFileRefNum file = kResFileNotOpened;
    ScriptedPlugin plugin;
    std::vector<MenuRef> made;
    MenuRef acquire = nullptr, exported = nullptr, floaters = nullptr, effects = nullptr;
};

// A format with both flags becomes two entries under one owner, one in each list. The no-menu
// format is listed too but gets no item, so nacquires goes from 1 to 2 while the list holds two
// entries besides the TWAIN item.
TEST_F(PluginMenus, AFormatThatReadsAndWritesGetsAnAcquireAndAnExportItem) {
    MakeMenus();
    EXPECT_EQ(nacquires, 1);
    EXPECT_EQ(acquire_start, 2);
    Start([](AIPluginMessage* head) {
        add_format(head, L"Vector|File", kFileFormatRead | kFileFormatWrite);
        add_format(head, L"Quiet", kFileFormatRead | kFileFormatNoMenu);
    });
    EXPECT_EQ(texts(acquire), (std::vector<std::string>{"TWAIN Acquire...", "Vector|File"}));
    EXPECT_EQ(texts(exported), (std::vector<std::string>{"Vector|File"}));
    EXPECT_EQ(nacquires, 2);
    EXPECT_EQ(nexports, 1);
    ASSERT_EQ(countqueue(&plugin_acquires), 2);
    AI_plugin_instance* read = nth(&plugin_acquires, 0);
    AI_plugin_instance* quiet = nth(&plugin_acquires, 1);
    AI_plugin_instance* write = nth(&plugin_exports, 0);
    EXPECT_EQ(read->kind, kEntryAcquire);
    EXPECT_EQ(read->role, 1);
    EXPECT_EQ(read->in_menu, 1);
    EXPECT_EQ(read->file_type, 0x54504943u);
    EXPECT_EQ(write->kind, kEntryExport);
    EXPECT_EQ(write->role, 2);
    EXPECT_EQ(quiet->kind, kEntryReadNoMenu);
    EXPECT_EQ(quiet->in_menu, 0);
    EXPECT_EQ(read->owner, write->owner);
    // This lookup counts just the entries that have an item, from 1. The quiet format is passed
    // over, so 2 finds nothing although the list has a second entry.
    EXPECT_EQ(find_in_menu_entry(&plugin_acquires, 1), read);
    EXPECT_EQ(find_in_menu_entry(&plugin_acquires, 2), nullptr);
    // The items reach the dispatcher under the plug-in commands, not by their texts.
    menu_table_item* a = get_menu_table_item(1201);
    menu_table_item* e = get_menu_table_item(1202);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(e, nullptr);
    // The index is the item's position in its menu: 2 behind the TWAIN item, 1 in the Export menu
    // that began empty.
    EXPECT_EQ(a->item_names.at(2), "Invoke Acquire Plugin");
    EXPECT_EQ(e->item_names.at(1), "Invoke Export Plugin");
}

// The suite still answers kNoErr, which add_format checks. With no entry made, the plug-in counts
// as having registered nothing and its record goes.
TEST_F(PluginMenus, AFormatWithNoFlagsRegistersNothingAndItsPluginIsDropped) {
    MakeMenus();
    Start([](AIPluginMessage* head) { add_format(head, L"Nothing", 0); });
    EXPECT_TRUE(emptyqueue(&plugin_acquires));
    EXPECT_TRUE(emptyqueue(&plugin_exports));
    EXPECT_TRUE(emptyqueue(&code_modules));
}

TEST_F(PluginMenus, AnOutputPreviewIsListedWithItsNameAndTheInstallFolderIsAnswered) {
    MakeMenus();
    Start([](AIPluginMessage* head) {
        const void* suite = nullptr;
        ASSERT_EQ(head->basic->AcquireSuite("ZVT Output Preview", 1, &suite), kNoErr);
        const auto* preview = static_cast<const ZVTOutputPreviewSuite*>(suite);
        const AddOutputPreviewData data{L"Web Slices"};
        EXPECT_EQ(preview->AddOutputPreview(head->plugin_ref, &data), kNoErr);
        EXPECT_EQ(preview->AddOutputPreview(head->plugin_ref, nullptr), kBadParameterErr);
        // Both start at 5, so the zeros below must have been written by the calls. The null data
        // before this is refused and adds no entry.
        int32_t volume = 5, directory = 5;
        EXPECT_EQ(preview->GetBaseVRefNum(&volume), kNoErr);
        EXPECT_EQ(preview->GetBaseDirID(&directory), kNoErr);
        EXPECT_EQ(volume, 0);  // no install folder installed here
        EXPECT_EQ(directory, 0);
    });
    EXPECT_EQ(list_texts(&plugin_output_previews), std::vector<std::string>{"Web Slices"});
    AI_plugin_instance* entry = nth(&plugin_output_previews, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, kEntryOutputPreview);
    EXPECT_EQ(entry->role, 8);
    EXPECT_EQ(entry->file_type, 0u);
    EXPECT_TRUE(emptyqueue(&plugin_acquires) && emptyqueue(&plugin_exports));
}

// The read flag asks for an item, but with no menu under the Acquire name the entry is still
// listed, marked as not in a menu.
TEST_F(PluginMenus, WithoutAnAcquireMenuEntriesAreListedWithoutItems) {
    MakeMenus(false);
    Start([](AIPluginMessage* head) { add_format(head, L"Vector", kFileFormatRead); });
    ASSERT_EQ(countqueue(&plugin_acquires), 1);
    EXPECT_EQ(nth(&plugin_acquires, 0)->in_menu, 0);
}

TEST_F(PluginMenus, DynamicLayerKindsStandSortedInTheirMenuAndList) {
    MakeMenus();
    // Only the addresses matter: they serve as plug-in references that tell the kinds apart once
    // sorting has moved them.
    static int refs[3];
    Start([](AIPluginMessage*) {
        add_AIplugin(0, 0, kEntryFloater, L"", L"Glow", id("\x04glow"), 6, 7, &refs[0], 1);
        add_AIplugin(0, 0, kEntryFloater, L"", L"Bevel", id("\x05" "bevel"), 6, 0, &refs[1], 0);
        add_AIplugin(0, 0, kEntryFloater, L"", L"Equalize", id("\x08" "equalize"), 6, 0, &refs[2], 0);
    });
    const std::vector<std::string> sorted{"Bevel", "Equalize", "Glow"};
    EXPECT_EQ(texts(floaters), sorted);
    EXPECT_EQ(list_texts(&plugin_floater_pcps), sorted);
    EXPECT_EQ(npfloater_pcps, 3);
    // Numbers follow the sorted order, not the order of registration: 1 is Bevel, added second
    // with refs[1], and 3 is Glow, added first with file type 7.
    EXPECT_EQ(find_PCP_for_floater(1)->plugin_ref, &refs[1]);
    EXPECT_EQ(find_PCP_for_floater(3)->file_type, 7u);
    EXPECT_EQ(find_PCP_for_floater(4), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(find_PCP_for_floater(3)->identifier + 1), 4), "glow");

    after_install_plugins();
    menu_table_item* entry = get_menu_table_item(1203);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->item_count, 3);
    // No filter submenus beyond the first: Effects gains nothing.
    EXPECT_EQ(CountMenuItems(effects), 2);
    EXPECT_TRUE(IsMenuItemEnabled(effects, 1));

    // No kind is current until one is remembered by name.
    EXPECT_EQ(get_current_pfloater(), -1);
    // The current kind is found by name and counted from 0, so Glow gives 2 here although
    // find_PCP_for_floater knows it as 3. The name is a global and is cleared again below.
    cur_pfloater_name = L"Glow";
    EXPECT_EQ(get_current_pfloater(), 2);
    cur_pfloater_name.clear();

    // A pick of the second item reaches the plug-in with the kind it names.
    plugin.seen.clear();
    EXPECT_EQ(invoke_AIplugin_floater(2), kNoErr);
    EXPECT_EQ(joined(plugin.seen), "AI Reload Plug-in, Plugin Floater Menu Hit, AI Unload Plug-in");
    // Item 2 is Equalize, which was added third, hence refs[2]. Unlike after start-up, gPcp stays
    // set once the pick is over.
    EXPECT_EQ(gPcp->plugin_ref, &refs[2]);
}

// A null identifier and one of length 0 are refused alike, each with its own report. As neither
// leaves an entry, the plug-in's record is dropped too.
TEST_F(PluginMenus, KindsWithoutAnIdentifierAreRefused) {
    MakeMenus();
    Start([](AIPluginMessage*) {
        add_AIplugin(0, 0, kEntryFloater, L"", L"Glow", nullptr, 6, 0, nullptr, 0);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Liquid", id("\x00"), 7, 0, nullptr, 1);
    });
    EXPECT_EQ(g_reports, (std::vector<std::string>(2, "floater/brush plugin missing identifier")));
    EXPECT_TRUE(emptyqueue(&plugin_floater_pcps));
    EXPECT_TRUE(emptyqueue(&plugin_brushes));
    EXPECT_TRUE(emptyqueue(&code_modules));
    EXPECT_EQ(CountMenuItems(floaters), 0);
}

// The last argument holds flag bits. A brush with bit 1 stays out of this popup even when bit 2 is
// also set, as Both shows, while the extra bit 4 on Strand changes nothing here. The four built-in
// items stay in front.
TEST_F(PluginMenus, TheStrokeTypePopupListsTheStrokeBrushesInTheirNumbersOrder) {
    MakeMenus();
    Start([](AIPluginMessage*) {
        add_AIplugin(0, 0, kEntryBrush, L"", L"Relief", id("\x06relief"), 7, 0, nullptr, 1);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Strand", id("\x06strand"), 7, 0, nullptr, 2 | 4);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Both", id("\x04" "both"), 7, 0, nullptr, 1 | 2);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Rope", id("\x04rope"), 7, 0, nullptr, 2);
    });
    MenuRef strokes = Menu(3203, {"Single", "Multi", "Rake", "Image Hose"});
    // Not a named menu, so it is entered in made by hand for TearDown to dispose of.
    made.push_back(strokes);
    append_stroke_brush_items(strokes);
    EXPECT_EQ(texts(strokes), (std::vector<std::string>{"Single", "Multi", "Rake", "Image Hose", "Strand", "Rope"}));
    EXPECT_EQ(nth(&plugin_brushes, 1)->brush_menu_number, 10);
    EXPECT_EQ(nth(&plugin_brushes, 3)->brush_menu_number, 11);
    // A null menu must simply be accepted.
    append_stroke_brush_items(nullptr);
}

// Flag 1 numbers brushes from 100 and flag 2 from 10, with separate counters: Relief gets 100,
// Transpose 10 and Liquid 101. Lost has neither flag, so it keeps number 0, takes none from the
// others and causes the alert. Brushes stay in order of registration, unlike the sorted
// dynamic-layer kinds.
TEST_F(PluginMenus, BrushesAreNumberedByTheirMenuAndOutputPreviewsCounted) {
    MakeMenus();
    Start([](AIPluginMessage*) {
        add_AIplugin(0, 0, kEntryBrush, L"", L"Relief", id("\x06relief"), 7, 0, nullptr, 1);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Transpose", id("\x05trans"), 7, 0, nullptr, 2);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Lost", id("\x04lost"), 7, 0, nullptr, 0);
        add_AIplugin(0, 0, kEntryBrush, L"", L"Liquid", id("\x06liquid"), 7, 0, nullptr, 1);
        add_AIplugin(0, 0, kEntryOutputPreview, L"", L"Web", nullptr, 8, 0, nullptr, 0);
    });
    ASSERT_EQ(countqueue(&plugin_brushes), 4);
    EXPECT_EQ(nth(&plugin_brushes, 0)->brush_menu_number, 100);
    EXPECT_EQ(nth(&plugin_brushes, 1)->brush_menu_number, 10);
    EXPECT_EQ(nth(&plugin_brushes, 2)->brush_menu_number, 0);
    EXPECT_EQ(nth(&plugin_brushes, 3)->brush_menu_number, 101);
    // Lost is marked as in a menu as well, so in_menu does not tell whether a brush got a number.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nth(&plugin_brushes, i)->in_menu, 1);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].first, kBrushInitErr);
    EXPECT_EQ(g_notes[0].second, "No menu for Lost.");
    EXPECT_EQ(npoutput_previews, 1);
    EXPECT_EQ(countqueue(&plugin_output_previews), 1);
}

TEST_F(PluginMenus, LongNamesAndIdentifiersAreCutToTheirRecords) {
    MakeMenus();
    static const std::wstring long_name(300, L'x');
    static unsigned char long_id[256];
    // 255 is the largest length one byte can state, and the array really holds that many letters
    // after it, so the identifier is long but well formed.
    long_id[0] = 255;
    for (int i = 1; i < 256; ++i) long_id[i] = 'i';
    Start([](AIPluginMessage*) {
        add_AIplugin(0, 0, kEntryFloater, L"", long_name.c_str(), long_id, 6, 0, nullptr, 0);
    });
    AI_plugin_instance* kind = find_PCP_for_floater(1);
    ASSERT_NE(kind, nullptr);
    // Of the 300 characters 127 remain, with a terminator where wcslen can find it. The
    // identifier's length byte is lowered to 31 along with its text, so it does not claim more
    // than the record keeps.
    EXPECT_EQ(std::wcslen(kind->menu_text), 127u);
    EXPECT_EQ(kind->identifier[0], 31);
}

}  // namespace
