#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/PrefsDialogs.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/PrefsDialogData.h"
#include "framework/data/DataSourceRegistry.h"
#include "window/document/EditWindow.h"
#include "app/resources/ResourceFiles.h"
#include "app/resources/ResourceFlippers.h"
#include "core/KVStringUTF8.h"
#include "editing/shapes/ShapeDefaults.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"

namespace {

class PreferenceRecords : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFlippers();
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
    }
    void TearDown() override {
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        clean_up_shape_defaults();
        prefs = default_prefs_record();
        prefs_libraries = prefs_libs{};
    }
    std::string Settings() { return ContentsManager::GetInstance().GetLumivarSettingsPath(); }
    // Stores raw bytes (as they would lie in memory) for a type, through the flippers.
    void Store(OSType type, short id, const void* data, size_t size) {
        write_generic_prefs_record(kPrefsType, &prefs);  // makes the file
        const short f = open_resource_file(TKVStringUTF8(Settings()), fsRdWrPerm, true, false);
        ASSERT_NE(f, -1);
        if (Handle old = Get1Resource(type, id)) {
            RemoveResource(old);
            DisposeHandle(old);
        }
        Handle h = NewHandle(Size(size));
        if (size) std::memcpy(*h, data, size);
        AddResource(h, type, id, reinterpret_cast<const unsigned char*>("\0"));
        CloseResFile(f);
    }
    // The bytes the file holds, without conversion.
    std::vector<UInt8> Raw(OSType type, short id) {
        CoreEndianRemoveAllFlippers();
        const short f = open_resource_file(TKVStringUTF8(Settings()), fsRdPerm, true, false);
        std::vector<UInt8> out;
        if (Handle h = Get1Resource(type, id)) out.assign(*h, *h + GetHandleSize(h));
        CloseResFile(f);
        InstallFlippers();
        return out;
    }
    TestTempFolder user_;
};

}  // namespace

TEST_F(PreferenceRecords, AMissingRecordIsMadeFromTheDefaultsAndWrittenBigEndian) {
    load_prefs();
    EXPECT_EQ(+prefs.version, 9);
    EXPECT_EQ(+prefs.general, 0x0D);
    EXPECT_EQ(+prefs.memory_share, 80);
    EXPECT_EQ(+prefs.current_color, 0x2A2A2Au);
    EXPECT_FLOAT_EQ(+prefs.tracing_opacity, 0.5f);
    EXPECT_STREQ(prefs.brush_library, "Lumivar Brushes");
    const std::vector<UInt8> raw = Raw(kPrefsType, 2);
    ASSERT_EQ(raw.size(), 714u);
    EXPECT_EQ(raw[648], 0);  // units 1, big-endian
    EXPECT_EQ(raw[649], 1);
    EXPECT_EQ(raw[686 + 3], 80);
    // The colour wheel mode stays in memory order.
    EXPECT_EQ(raw[710], 1);
    EXPECT_EQ(raw[711], 0);
}

// Edit > Preferences > General shows these names beside their labels.
TEST_F(PreferenceRecords, TheDefaultLibrariesAreNamedForTheirKinds) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    load_prefs();
    EXPECT_STREQ(prefs.library_7, "Lumivar Papers");
    EXPECT_STREQ(prefs.library_3, "Lumivar Selections");
    EXPECT_STREQ(prefs.library_9, "Lumivar Portfolio");
    EXPECT_STREQ(prefs.color_set, "Lumivar Colors");
    // What an earlier version stored as those two defaults reads as the right ones; a name
    // the user chose stays.
    struct Case {
        const char *selection, *portfolio, *selection_read, *portfolio_read;
    };
    for (const Case& c :
         {Case{"Lumivar Nozzles", "Lumivar Gradients", "Lumivar Selections", "Lumivar Portfolio"},
          Case{"My Paths", "My Images", "My Paths", "My Images"}}) {
        prefs_record r = default_prefs_record();
        std::strcpy(r.library_3, c.selection);
        std::strcpy(r.library_9, c.portfolio);
        Store(kPrefsType, 2, &r, sizeof r);
        load_prefs();
        EXPECT_STREQ(prefs.library_3, c.selection_read);
        EXPECT_STREQ(prefs.library_9, c.portfolio_read);
    }
}

TEST_F(PreferenceRecords, AStoredRecordIsReadAndWrittenBackUnchanged) {
    prefs_record r = default_prefs_record();
    r.units = 3;
    r.memory_share = 55;
    r.current_color = 0x123456;
    r.carried_664 = 0x01020304;
    std::strcpy(r.color_set, "My Colors");
    Store(kPrefsType, 2, &r, sizeof r);
    const std::vector<UInt8> before = Raw(kPrefsType, 2);
    prefs = default_prefs_record();
    load_prefs();
    EXPECT_EQ(+prefs.units, 3);
    EXPECT_EQ(+prefs.memory_share, 55);
    EXPECT_EQ(+prefs.current_color, 0x123456u);
    EXPECT_STREQ(prefs.color_set, "My Colors");
    write_prefs_records();
    EXPECT_EQ(Raw(kPrefsType, 2), before);
}

TEST_F(PreferenceRecords, OldShortOrOddRecordsAreMended) {
    prefs_record old = default_prefs_record();
    old.version = 8;
    old.units = 5;
    Store(kPrefsType, 2, &old, sizeof old);
    load_prefs();
    EXPECT_EQ(+prefs.units, 1);  // replaced by the defaults
    EXPECT_EQ(Raw(kPrefsType, 2)[649], 1);  // and written back at once

    prefs_record zero = default_prefs_record();
    zero.session_days = 0;
    zero.auto_build_brushes = 0;
    Store(kPrefsType, 2, &zero, sizeof zero);
    load_prefs();
    EXPECT_EQ(+prefs.session_days, 1);
    EXPECT_EQ(+prefs.auto_build_brushes, 0);  // the user's switch, not a fault to mend

    const std::vector<UInt8> short_record(700, 0x11);
    Store(kPrefsType, 2, short_record.data(), short_record.size());
    load_prefs();
    EXPECT_EQ(+prefs.version, 9);
    EXPECT_EQ(Raw(kPrefsType, 2).size(), 714u);
    EXPECT_FALSE(get_prefs_preserve_transparency());
}

TEST_F(PreferenceRecords, LibraryPathsOfTheWrongSizeAreEmpty) {
    prefs_libs libs{};
    std::strcpy(libs.paths[2], "/looks/My Looks");
    Store(kPrefsLibsType, 2, &libs, sizeof libs);
    load_prefs_libs();
    EXPECT_STREQ(prefs_libraries.paths[2], "/looks/My Looks");
    std::vector<UInt8> short_libs(3597, 'a');
    Store(kPrefsLibsType, 2, short_libs.data(), short_libs.size());
    load_prefs_libs();
    for (const auto& p : prefs_libraries.paths) EXPECT_EQ(p[0], 0);
    // Paths that fill their entry are ended inside it.
    std::memset(&libs, 'b', sizeof libs);
    Store(kPrefsLibsType, 2, &libs, sizeof libs);
    load_prefs_libs();
    EXPECT_EQ(std::strlen(prefs_libraries.paths[6]), 513u);
}

TEST_F(PreferenceRecords, ShapePreferencesSetTheDefaultShape) {
    load_shape_prefs();  // none yet: the defaults are stored
    EXPECT_EQ(+shapes_preferences.hit_distance, 0x140000);
    EXPECT_EQ(Raw(kShapePrefsType, 1).size(), 62u);
    shapes_prefs s = default_shapes_prefs();
    s.default_flags = 0x1A00000;
    s.fill_color = 0xABCDEF;
    s.value_a = 0x12345678;
    s.packed_low = 3;
    s.packed_high = 5;
    Store(kShapePrefsType, 1, &s, sizeof s);
    load_shape_prefs();
    ASSERT_NE(shape_defaults, nullptr);
    EXPECT_EQ(shape_defaults->flags, 0x2u);  // the bits lost, then filled
    EXPECT_EQ(shape_defaults->fill_color, 0xABCDEFu);
    EXPECT_EQ(shape_defaults->fill_opacity, 0x5678);
    EXPECT_EQ(shape_defaults->join_cap, 0x53);
    EXPECT_EQ(shape_defaults->stroke_width, 0x30000);
    EXPECT_EQ(shape_defaults->miter_limit, 0x70000);
}

// A composite method no compositor has (26 or more) is cleared from its own field; the other
// flags stay as stored.
TEST_F(PreferenceRecords, ShapePreferencesClearOnlyAnUnknownCompositeMethod) {
    struct Case {
        UInt32 stored, loaded;
    };
    const Case cases[] = {
        {0x01E00006u, 0x00000006u},  // fill method 30
        {0x68000006u, 0x00000006u},  // stroke method 26
        {0xFC000004u, 0x00000004u},  // stroke method 63
        {0x64000006u, 0x64000006u},  // stroke method 25 is kept
        {0x69E00001u, 0x00000003u},  // both cleared; neither filled nor stroked gains filled
        {0x65900006u, 0x65900006u},  // fill 25, stroke 25 kept
    };
    for (const Case& c : cases) {
        shapes_prefs s = default_shapes_prefs();
        s.default_flags = c.stored;
        Store(kShapePrefsType, 1, &s, sizeof s);
        load_shape_prefs();
        ASSERT_NE(shape_defaults, nullptr);
        EXPECT_EQ(shape_defaults->flags, c.loaded) << std::hex << c.stored;
    }
}

// A short record, or one with a value out of range, is not used in part: the defaults replace
// it, in memory and in the file.
TEST_F(PreferenceRecords, ShapePreferencesOutOfRangeGiveTheDefaults) {
    const shapes_prefs defaults = default_shapes_prefs();
    struct Case {
        const char* what;
        void (*spoil)(shapes_prefs&);
    };
    const Case cases[] = {
        {"no pick distance", [](shapes_prefs& p) { p.hit_distance = 0; }},
        {"a pick distance of 1000", [](shapes_prefs& p) { p.hit_distance = 1000 << 16; }},
        {"a negative stroke width", [](shapes_prefs& p) { p.width_b = -1; }},
        {"a negative miter limit", [](shapes_prefs& p) { p.width_a = -0x10000; }},
        {"a negative flatness", [](shapes_prefs& p) { p.value_c = -2; }},
        {"an unknown cap", [](shapes_prefs& p) { p.packed_low = 16; }},
        {"an unknown join", [](shapes_prefs& p) { p.packed_high = -1; }},
    };
    for (const Case& c : cases) {
        shapes_prefs s = defaults;
        s.fill_color = 0x123456;
        c.spoil(s);
        Store(kShapePrefsType, 1, &s, sizeof s);
        shapes_preferences = s;
        load_shape_prefs();
        EXPECT_EQ(shapes_preferences.hit_distance, defaults.hit_distance) << c.what;
        EXPECT_EQ(shapes_preferences.fill_color, defaults.fill_color) << c.what;
        const std::vector<UInt8> kept = Raw(kShapePrefsType, 1);
        ASSERT_EQ(kept.size(), sizeof(shapes_prefs)) << c.what;
    }
    shapes_prefs s = defaults;
    s.hit_distance = 7 << 16;
    Store(kShapePrefsType, 1, &s, sizeof s - 2);
    load_shape_prefs();
    EXPECT_EQ(shapes_preferences.hit_distance, defaults.hit_distance);
    // Within range it is taken.
    Store(kShapePrefsType, 1, &s, sizeof s);
    load_shape_prefs();
    EXPECT_EQ(shapes_preferences.hit_distance, 7 << 16);
}

TEST_F(PreferenceRecords, TheGridSettingsGoWithTheRecordsAndComeBackWithTheMainOne) {
    global_grid_definition = grid_def{};
    global_grid_definition.spacing_x = 20.5f;
    global_grid_definition.kind = 4;
    global_grid_definition.show_vertical = 0;
    global_grid_definition.horizontal_color = 0x00102030;
    write_prefs_records();
    const std::vector<UInt8> raw = Raw(kGridSettingsType, kGridSettingsId);
    ASSERT_EQ(raw.size(), 68u);
    // Big-endian in the file, single bytes as they are.
    EXPECT_EQ((std::vector<UInt8>(raw.begin() + 28, raw.begin() + 30)), (std::vector<UInt8>{0, 4}));
    EXPECT_EQ(raw[47], 0);
    EXPECT_EQ((std::vector<UInt8>(raw.begin() + 52, raw.begin() + 56)),
              (std::vector<UInt8>{0x00, 0x10, 0x20, 0x30}));
    global_grid_definition = grid_def{};
    load_prefs();
    EXPECT_FLOAT_EQ(global_grid_definition.spacing_x, 20.5f);
    EXPECT_EQ(global_grid_definition.kind, 4);
    EXPECT_EQ(global_grid_definition.show_vertical, 0);
    EXPECT_EQ(global_grid_definition.horizontal_color, 0x00102030u);
    // A record of another size is not believed: the grid stays as it is.
    const UInt8 shorter[40] = {};
    Store(kGridSettingsType, kGridSettingsId, shorter, sizeof shorter);
    global_grid_definition = grid_def{};
    EXPECT_FALSE(restore_grid_settings());
    EXPECT_EQ(global_grid_definition.kind, 1);
    EXPECT_EQ(global_grid_definition.spacing, 100);
    global_grid_definition = grid_def{};
}

// Values read from the file are held to what they can be: a memory share of 0 would leave the
// tile pool too small to hold a stroke, a grid spacing of 0 or NaN would draw without end.
TEST_F(PreferenceRecords, ValuesFromTheFileAreHeldToTheirRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        SInt32 share, share_read;
        float step, step_read, spacing, spacing_read;
    };
    for (Case c : {Case{0, 10, 0.0f, 1.0f, 0.0f, 12.0f}, Case{-5, 10, nan, 1.0f, nan, 12.0f},
                   Case{1000, 100, -2.0f, 1.0f, -3.0f, 12.0f}, Case{55, 55, 2.5f, 2.5f, 7.5f, 7.5f}}) {
        prefs_record r = default_prefs_record();
        r.memory_share = c.share;
        r.brush_size_step = c.step;
        r.tracing_opacity = nan;
        std::memset(r.color_set, 'x', sizeof r.color_set);
        grid_def g;
        g.spacing_x = c.spacing;
        g.spacing_y = c.spacing;
        Store(kGridSettingsType, kGridSettingsId, &g, sizeof g);
        Store(kPrefsType, 2, &r, sizeof r);
        load_prefs();
        EXPECT_EQ(+prefs.memory_share, c.share_read) << c.share;
        EXPECT_FLOAT_EQ(+prefs.brush_size_step, c.step_read);
        EXPECT_FLOAT_EQ(+prefs.tracing_opacity, 0.5f);
        EXPECT_EQ(std::strlen(prefs.color_set), sizeof prefs.color_set - 1);
        EXPECT_FLOAT_EQ(global_grid_definition.spacing_x, c.spacing_read);
        EXPECT_FLOAT_EQ(global_grid_definition.spacing_y, c.spacing_read);
    }
    global_grid_definition = grid_def{};
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A settings file that is empty, cut short or not one at all is kept beside as a backup and a
// fresh one is written, which the next start reads; the user is told once.
TEST_F(PreferenceRecords, ADamagedSettingsFileIsKeptAsideAndWrittenAfresh) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    prefs_record r = default_prefs_record();
    r.memory_share = 55;
    Store(kPrefsType, 2, &r, sizeof r);
    const std::string good = FileBytes(Settings());
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    for (const std::string& damaged : {good.substr(0, good.size() / 2), std::string(),
                                       std::string(3000, '\x5A'), good.substr(0, 100)}) {
        std::ofstream(Settings(), std::ios::binary | std::ios::trunc) << damaged;
        load_prefs();
        EXPECT_EQ(+prefs.memory_share, 80);
        EXPECT_EQ(FileBytes(Settings() + kDamagedSuffix), damaged);
        prefs.memory_share = 33;
        write_prefs_records();
        load_prefs();
        EXPECT_EQ(+prefs.memory_share, 33) << damaged.size();
    }
    EXPECT_TRUE(answerer.failures().empty()) << answerer.failures().front();
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].kind, AskKind::Alert);
    EXPECT_EQ(answerer.pending(), 0u);
}

// The undo levels written at quit are those the next start-up takes; a missing, empty or
// impossible byte gives every level.
TEST_F(PreferenceRecords, TheUndoLevelsComeBackFromTheSettingsFile) {
    EXPECT_EQ(read_undo_max_level(), 32);
    ASSERT_TRUE(write_undo_max_level(9));
    EXPECT_EQ(read_undo_max_level(), 9);
    EXPECT_EQ(Raw(kUndoMaxLevelType, 0), std::vector<UInt8>{9});
    for (const std::vector<UInt8>& stored :
         {std::vector<UInt8>{}, std::vector<UInt8>{0}, std::vector<UInt8>{200}}) {
        Store(kUndoMaxLevelType, 0, stored.data(), stored.size());
        EXPECT_EQ(read_undo_max_level(), 32) << stored.size();
    }
}

// The stored brush cursor choice becomes the painting cursor and the ghost settings.
TEST_F(PreferenceRecords, TheBrushCursorChoiceSetsTheCursorAndTheGhost) {
    struct Case {
        short choice;
        SInt16 type;
        UInt8 ghost;
        short cursor;  // the first painting cursor
    };
    const Case cases[] = {{0, 1, 1, 128}, {1, 2, 0, 253}, {2, 7, 0, 213}, {5, 4, 1, 228}};
    PrefsDialogData data;
    auto* choice = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<short>*>(
        Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find("Dialog-Prefs-Cursor"));
    ASSERT_NE(choice, nullptr);
    const short kept = choice->getValue();
    for (const Case& c : cases) {
        // A choice the preference does not know keeps what was there.
        prefs.brush_cursor_type = 4;
        prefs.brush_ghost = prefs.enhanced_ghost = 1;
        choice->setValue(c.choice);
        data.enforceBrushCursor();
        EXPECT_EQ(prefs.brush_cursor_type, c.type) << c.choice;
        EXPECT_EQ(prefs.brush_ghost, c.ghost) << c.choice;
        EXPECT_EQ(prefs.enhanced_ghost, c.ghost) << c.choice;
        EXPECT_EQ(paint_cursors[0], c.cursor) << c.choice;
    }
    choice->setValue(kept);
    init_cursors();
}
