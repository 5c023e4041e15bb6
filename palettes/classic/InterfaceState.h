// The interface state record: where each classic palette stood, whether it was shown or
// collapsed, which page it showed and how the sections were grouped into section palettes,
// kept between runs in the settings file as one record ('PLOC' 2). The record is held here in
// memory order (the Resource Manager's conversion turns it to and from the stored big-endian
// form); the workspace code reads it from and writes it to the file. Also the built-in default
// grouping of the sections, the standard button parts, the drawer bottom picture and the
// fitting of the property bar. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

constexpr ResType kInterfaceStateType = 'PLOC';
constexpr short kInterfaceStateId = 2;
constexpr short kInterfaceStateVersion = 7;
// Room for section records in one palette's entry (the last one ends the list).
constexpr int kEntrySectionRecords = 47;

#pragma pack(push, 2)
// One section of a section palette: 0 as its index ends a list.
struct save_score_card_state {
    SInt32 index;
    UInt8 open;
    UInt8 shown;
    SInt16 menu_id;  // -1: none
    SInt16 height;   // content height
};
struct save_palette_state_info {
    SInt16 number;
    SInt16 kind;  // 1: a section palette
    SInt16 collapsed;
    UInt8 shown;
    UInt8 prev_shown;
    SInt16 current_state;
    Rect rect;  // the window's content, global
    save_score_card_state sections[kEntrySectionRecords];
    SInt16 scroll_offset;
    SInt16 snap_borders;  // 1 left, 2 top, 4 right, 8 bottom edge on its screen's edge
};
struct save_interface_data_header {
    SInt16 version;
    SInt16 count;
    SInt16 reserved4[4];
    Rect color_set_rect;
    SInt16 color_set_shown;
    Rect frame_stack_rect;
    UInt8 palettes_hidden;
    UInt8 color_palette_kind;  // the preferences' compact-colour bits (0x60)
    SInt16 reserved32;
};
#pragma pack(pop)
static_assert(sizeof(save_score_card_state) == 10 && sizeof(save_palette_state_info) == 492 &&
              sizeof(save_interface_data_header) == 34);
static_assert(offsetof(save_palette_state_info, sections) == 18 &&
              offsetof(save_palette_state_info, scroll_offset) == 488);

// What the record keeps that lives above the palettes, installed at start-up (unset: none).
struct InterfaceStateServices {
    // The preferences' compact-colour bits (0x60 of their second byte) and setting them.
    UInt8 (*color_palette_kind)() = nullptr;
    void (*set_color_palette_kind)(UInt8 bits) = nullptr;
    // The remembered frame-stack window position (top left, global).
    Point (*frame_stack_position)() = nullptr;
    // The colour-set window's content (global) and whether it is shown; false without one.
    bool (*color_set_window)(Rect* r, bool* shown) = nullptr;
    // The Window menu's custom-palettes menu, whose items check the custom sections.
    MenuRef (*custom_palettes_menu)() = nullptr;
};
void install_interface_state_services(const InterfaceStateServices* services);
const InterfaceStateServices& interface_state_services();

// --- The record ----------------------------------------------------------------------------
// The loaded record (empty: none, which every reader copes with).
std::vector<char>& interface_data();
// True when the record's defaults were taken at loading: the palettes are then arranged by
// default.
extern bool bCallCleanupPalettes;

// Whether a record's bytes can be used: of version 7, its length holding the header and every
// entry its count gives (none is a usable record).
bool verify_PLOC(const char* bytes, size_t length);
// Takes the record read from the settings file (null: none there) or, when it cannot be used,
// the defaults (bCallCleanupPalettes then true); false when the bytes were refused, which the
// caller answers by removing them from the file.
bool load_interface_data(const char* bytes, size_t length);
// The default record: entries for palettes 1, 2 and 3 and one a group of the default grouping.
std::vector<char> create_new_interface_data();
// Fills one default entry, each made a run placed 18 below and 6 left of the one before.
save_palette_state_info* create_palette_data(save_palette_state_info* entry, short number);
// The running default place of the next entry create_palette_data makes.
extern Point g_default_place;
// The record of the current palettes, ready to be stored; empty without any palette.
std::vector<char> pack_interface_data();

bool get_interface_palette_data(short number, save_palette_state_info* out);
// The window rectangle of the last entry with the number; false (out unchanged) without one.
bool get_interface_palette_rect(short number, Rect* out);
bool get_interface_data_header(save_interface_data_header& out);
void get_frame_stack_rect(Rect* out);
void get_color_set_rect(Rect* out, bool* shown);
// The snap-border bits of r against the screen that holds most of it.
short find_snap_borders(Rect r);

// --- The default grouping --------------------------------------------------------------------
// The default section records, each group ended by a record of index 0; the groups go to
// palettes 6, 7, 8 ... in order.
const std::vector<save_score_card_state>& arDefaultScoreCards();
// The default grouping restored, then the palettes of the sections it marks shown shown.
void RestoreDefaultPalettes();
void RestoreDefaultPaletteGroupings();

// --- Button parts, the drawer bottom, the property bar ----------------------------------------
extern pic_handle std_button_left, std_button_right, std_button_middle;
extern pic_handle std_button_shadow_left, std_button_shadow_right, std_button_shadow_middle;
extern short std_button_height, std_button_width_left, std_button_width_right;
extern short std_button_shadow_width_left, std_button_shadow_width_right;
// Loads the seven standard button pictures from the resource file, stopping at the first missing.
void restore_button_parts(short resourceFile);
extern pic_handle drawer_bottom;
extern bool drawer_bottom_8_bit;
extern UInt32 drawer_bottom_color_1, drawer_bottom_color_2;
// Loads the drawer bottom picture ('L3BP' 8, or 7 without the current system look) from the
// resource bytes; a resource that does not hold all its pixels leaves the old picture.
bool restore_drawer_bottom(const char* bytes, size_t length);
short drawer_bottom_resource_id(bool systemX);
// Fits the property bar (palette 3): each page 900 by 36, its objects in a row from the left;
// a page made taller holds a row for every 28 pixels more.
void resize_property_bar();
