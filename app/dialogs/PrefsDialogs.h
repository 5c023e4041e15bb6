// The preferences dialog: a chain of seven modal pages shown one at a time at one place. Each
// page edits a working copy; its page pop-up moves to another page keeping the edits; OK on any
// page applies every page's settings, Cancel on any page none.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

// Page numbers, and what a page answers besides them.
enum : short {
    kGeneralPage = 1,
    kBrushTrackingPage = 2,
    kShortcutKeysPage = 3,
    kUndoPage = 4,
    kShapesPage = 5,
    kPalettesPage = 6,
    kMemoryPage = 7,
    kPrefsApply = 8,
    kPrefsCancel = 9,
};

constexpr short kGeneralPrefsDialog = 21, kUndoPrefsDialog = 56, kPalettesPrefsDialog = 16,
                kMemoryPrefsDialog = 12;
constexpr short kPrefsPageMenu = 189, kCursorTypeMenu = 200, kUnitsMenu = 181, kVolumesMenu = 175;

// The General page's working copy: the names are Pascal strings.
struct general_settings {
    unsigned char brush_library[256];
    unsigned char paper_library[256];
    unsigned char selection_library[256];
    unsigned char portfolio_library[256];
    SInt16 script_days;
    float brush_size_step;
    SInt16 percentage;
    bool clone_marker;
    bool zoomed_display;
    bool ask_before_commit;
    bool ghost_shown;
    bool ghost_variant;
    SInt16 unit;
    SInt16 cursor_number;
    bool quick_clone[4];
    SInt16 brush_cursor_type;
    UInt32 cursor_color;
    bool backup;
};

struct memory_settings {
    SInt32 percentage;
    unsigned char volume[32];  // Pascal string
};

// Also the stored form, 'PSTS' of the settings file (16 bytes, big-endian there).
#pragma pack(push, 1)
struct palettes_settings {
    SInt16 option_a;
    SInt16 option_b;
    SInt16 option_c;
    SInt16 option_d;
    SInt16 choice;
    SInt16 reserved;
    UInt32 background_color;
};
#pragma pack(pop)
static_assert(sizeof(palettes_settings) == 16);

// The painting cursors, by orientation: entries 0 and 2-8; entry 1 is the single-pixel cursor.
void set_paint_brush_cursor(short type);
// The type the preference record holds.
void init_cursors();

// Between a working copy and where the settings live; a null record does nothing.
void read_general_settings(general_settings* s);
void write_general_settings(const general_settings* s);
void read_memory_settings(memory_settings* s);
void write_memory_settings(const memory_settings* s);
void read_palettes_settings(palettes_settings* s);
void write_palettes_settings(const palettes_settings* s);
void read_undo_settings(short* levels);
void write_undo_settings(const short* levels);
palettes_settings default_palettes_settings();

// The pages: each answers the next page number (1-7), 8 to apply or 9 to cancel.
short prefs_dialog(general_settings* s);
short do_undo_prefs(short* levels);
short do_palettes_prefs(palettes_settings* s);
short do_memory_prefs(memory_settings* s);
// The Brush Tracking page on the record of the pressure and speed settings.
struct BTST_resource;
short set_scaling(BTST_resource* record);
// The page's speed scale, speed power, pressure scale and pressure power sliders while it is up.
struct slider;
const slider* brush_tracking_slider(int index);

// The remembered corner of the last page: with a dialog, its window's; without, the corner the
// dialog of that id has centred. reposition_dialog moves a dialog there.
void set_topleft_position(DialogRef dialog, short id);
void reposition_dialog(DialogRef dialog);
extern short g_tX, g_tY;
// The separator lines of the pages.
void draw_separator_line_proc(DialogRef dialog, DialogItemIndex item);

// The scratch-disk volumes: writable, local, at least 20 MiB free; their names.
constexpr UInt64 kLeastScratchFree = 20971520;
bool scratch_volume_usable(bool locked, bool network, UInt64 freeBytes);

// The chain from a page.
void activate_prefs_dialog(short page);
