// The older preferences: three fixed-size records in the settings resource file, big-endian
// there (their byte-order conversion runs in the Resource Manager) and in memory order here.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

#pragma pack(push, 1)
struct prefs_record {
    UInt8 version;             // 0: accepted from 9 on
    UInt8 general;             // 1: switches, by bit
    SInt16 painting_cursor;    // 2
    char library_7[64];        // 4
    SInt16 shown_68;           // 68
    UInt8 pick_up_underlying;  // 70
    UInt8 reserved_71[61];
    char paging_volume[256];   // 132
    char brush_library[64];    // 388
    char library_3[64];        // 452
    char library_9[64];        // 516
    char color_set[64];        // 580
    Fixed size_factor;         // 644
    SInt16 units;              // 648
    SInt16 session_days;       // 650
    UInt8 commit_without_asking;  // 652
    UInt8 tool_tips;              // 653
    UInt8 auto_build_brushes;     // 654
    UInt8 reserved_655;
    float brush_size_step;        // 656
    UInt8 brush_ghost;            // 660
    UInt8 enhanced_ghost;         // 661
    UInt8 auto_select_layer;      // 662
    UInt8 preserve_transparency;  // 663
    SInt32 carried_664;
    SInt32 carried_668;
    SInt32 carried_672;
    UInt8 quick_clone;            // 676
    UInt8 reserved_677;
    UInt32 current_color;         // 678
    UInt32 background_color;      // 682
    SInt32 memory_share;          // 686
    SInt16 brush_cursor_type;     // 690
    UInt32 cursor_color;          // 692
    UInt8 show_welcome;           // 696
    UInt8 first_welcome;          // 697
    SInt16 featured_artist;       // 698
    float tracing_opacity;        // 700
    UInt8 carried_704;
    UInt8 background_window;      // 705
    SInt16 tutorial_page;         // 706
    UInt8 keep_backup;            // 708
    UInt8 reserved_709;
    SInt16 wheel_mode;            // 710, kept in memory order in the file too
    UInt8 color_tooltip;          // 712: the colour wheel names the colour under the pointer
    UInt8 scripts_carry_items;    // 713: recordings carry the library items they use
};

struct prefs_libs {
    char paths[7][514];  // portfolio, selections, looks, gradients, weaves, nozzles, patterns
};

struct shapes_prefs {
    UInt32 switches;          // 0
    UInt32 default_flags;     // 4
    UInt32 edit_color;        // 8
    UInt32 filled_hot_color;  // 12
    UInt32 oval_hot_color;    // 16
    UInt32 edited_20;         // 20
    UInt32 fill_color;        // 24
    UInt32 stroke_color;      // 28
    SInt32 value_a;           // 32
    SInt32 value_b;           // 36
    Fixed width_a;            // 40
    Fixed width_b;            // 44
    SInt16 value_c;           // 48
    SInt16 packed_low;        // 50
    SInt16 packed_high;       // 52
    SInt16 carried_54;
    Fixed hit_distance;       // 56
    UInt8 hit_switch;         // 60
    UInt8 reserved_61;
};
#pragma pack(pop)

static_assert(sizeof(prefs_record) == 714);
static_assert(offsetof(prefs_record, paging_volume) == 132);
static_assert(offsetof(prefs_record, size_factor) == 644);
static_assert(offsetof(prefs_record, current_color) == 678);
static_assert(offsetof(prefs_record, wheel_mode) == 710);
static_assert(sizeof(prefs_libs) == 3598);
static_assert(sizeof(shapes_prefs) == 62);
static_assert(offsetof(shapes_prefs, hit_distance) == 56);

constexpr OSType kPrefsType = FOUR_CHAR_CODE("LMVP");
// A settings file that cannot be read is kept under its name with this added.
constexpr const char* kDamagedSuffix = ".damaged";
constexpr OSType kPrefsLibsType = FOUR_CHAR_CODE("PLIB");
constexpr OSType kShapePrefsType = FOUR_CHAR_CODE("SHPF");

extern prefs_record prefs;
extern prefs_libs prefs_libraries;
extern shapes_prefs shapes_preferences;

// The records as a new settings file has them.
prefs_record default_prefs_record();
shapes_prefs default_shapes_prefs();

// A name that stays inside the folder it is looked up in: not empty, no separator, not "." or
// "..".
bool is_single_name(const char* name);
// The record of the settings file, or the defaults; the library names it holds are used only when
// they are single names.
void load_prefs();
void load_prefs_libs();
// The shape record read at start-up; one that is short or holds a value out of range (a pick
// distance outside 1 to 999 pixels, a negative width or flatness, an unknown cap or join) is
// replaced by the defaults.
void load_shape_prefs();
// The process record into the settings file (a record of another size there is replaced);
// false when it could not be written.
bool save_shape_prefs();
// The default shape's attributes into the process record, then saved.
void store_shape_defaults_in_prefs();
// The pick distance's range, 16.16 window pixels.
constexpr Fixed kMinPickDistance = 1 << 16, kMaxPickDistance = 999 << 16;
bool shape_prefs_in_range(const shapes_prefs& p);
// The main and libraries records, then the grid settings.
bool write_prefs_records();
// The grid definition as 'GRST' 1 "CurrentGrid" of the settings file; restoring leaves it as it
// is when the file holds none of the right size.
constexpr OSType kGridSettingsType = FOUR_CHAR_CODE("GRST");
constexpr short kGridSettingsId = 1;
bool save_grid_settings();
bool restore_grid_settings();
// The first resource of the type in the settings file when it has exactly size bytes; false
// (out untouched) otherwise.
bool read_first_settings_record(OSType type, void* out, size_t size);
// The first resource of the type replaced by a new one of a fresh id named by its type; false
// when it could not be written (the file then keeps what it held).
bool replace_first_settings_record(OSType type, const void* record, size_t size);
// Writes one record as id 2 of its type; false when nothing could be written.
bool write_generic_prefs_record(OSType type, const void* record);
bool get_prefs_preserve_transparency();
// The undo levels as one byte, 'UNPR' 0 "Undo Max Level"; false when it could not be written.
constexpr OSType kUndoMaxLevelType = FOUR_CHAR_CODE("UNPR");
bool write_undo_max_level(UInt8 levels);
// The undo levels the settings file keeps, 1 to 32; 32 when it keeps none or none that can be.
short read_undo_max_level();
// The brush tracking settings from 'BTST' 0 of the settings file; the defaults when the file
// holds none that can be used.
void get_BTST_resource();
// The brush tracking settings in the settings file; false when they cannot be written.
bool put_BTST_resource();
