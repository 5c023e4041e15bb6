// Where the classic palettes stand: at start-up as the interface state record left them, or,
// on a first run or after the record was refused, a default arrangement clear of the documents
// that open at the main screen's top left. Named palette layouts (interface state records kept
// in the settings file under a name, 'PLYT' 10000 to 10999, listed in the layout menu),
// applied and removed; the clean-up arrangement; hiding and showing all palettes at once;
// bringing a palette forward and snapping a rectangle to its screen's edges. Main thread only.
#pragma once

#include <vector>

#include "palettes/classic/PaletteModel.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

class compiled_interface_object;

// The fixed palettes (toolbox, brush selector bar, property bar) moved, shown or hidden and
// collapsed as their entries in the record say.
void restore_palette_places();
// The shown section palettes stacked in a column at the right of the main screen, beside the
// toolbox and the brush selector bar and above the property bar; those that do not fit are
// hidden.
void arrange_palettes_by_default();
// Every palette window moved (never resized) to lie wholly inside the desktop, the screen
// window's own area below the menu bar: after the desktop shrank (a window manager's title bar
// or frame taking part of the screen once the first-run places were chosen) nothing stands
// past its edges. A palette larger than the desktop keeps its top left inside.
void keep_palettes_inside();

// --- Named layouts ---------------------------------------------------------------------------
constexpr ResType kPaletteLayoutType = 'PLYT';
constexpr short kFirstLayoutId = 10000, kLastLayoutId = 10999, kPartnerOffset = 1000;
constexpr short kMaxPaletteLayouts = 16;
// The resources looked at when the layouts are listed.
constexpr short kLayoutsLooked = 33;
enum : short {
    kNameDialog = 519,
    kRemoveLayoutDialog = 518,
    kTooManyLayoutsAlert = 598,
    kReservedLayoutNameAlert = 595,
    // Asks whether a layout of the same name is replaced (2 keeps it).
    kReplaceLayoutAlert = 597,
};

// What the layouts ask of the program above the palettes, installed at start-up.
struct PaletteLayoutServices {
    // The settings file made current for one read or write (-1: none), and closed again with
    // the file current before put back.
    short (*open_settings_file)(bool write, short* previous) = nullptr;
    void (*close_settings_file)(short file, short previous) = nullptr;
    // The alert of the template id; the item that ended it.
    short (*stop_alert)(short id) = nullptr;
    short (*caution_alert)(short id) = nullptr;
    // A stop alert showing the text.
    void (*message)(const unsigned char* text) = nullptr;
    // The Window menu's layout submenu (null: none).
    MenuRef (*layout_menu)() = nullptr;
};
void install_palette_layout_services(const PaletteLayoutServices* services);

extern short num_palette_layouts;
extern short palette_layout_mode;

// layout ≥ 1: the layout at that place of the layout menu applied; ≤ 0: the default
// arrangement in area (null: the main screen).
void cleanup_palettes(short layout, Rect* area);
// The layout of the layout menu's item (index + first layout item − 1).
void restore_palette_layout(short index);
// The record of the type and id in the settings file applied; false when it is missing or
// refused (a refused one is removed).
bool restore_palette_layout(ResType type, short id);
// The layout of that name (Pascal) applied; false when there is none or it was refused.
bool restore_palette_layout_named(const unsigned char* name);
// The current arrangement saved under the name (null: asked for); false when nothing was saved.
bool save_palette_layout(unsigned char* name);
// The remove dialog; one layout removed by name.
void remove_palette_layout();
void remove_palette_layout(const unsigned char* name);
void rebuild_palette_layout_menu();
// The names of the listed layouts (ids below 11000), in file order.
std::vector<std::vector<unsigned char>> palette_layout_names();
// The name dialog (mode 0: at most 31 characters, 1: at most 63); true and the name (Pascal,
// room for 256) when one was accepted.
bool do_palette_name_dlog(unsigned char* name, short mode);
// Applies one interface state record; false (nothing changed) when it fails its check.
bool apply_palette_layout_record(const char* bytes, size_t length);

// --- Showing and hiding all -----------------------------------------------------------------
void toggle_all_palettes();
void hide_all_palettes();
void show_all_palettes();
void hide_palettes(bool remember);
void show_palettes(bool restore);
void end_palettes_hidden();
void update_show_hide();
// The palette's Window-menu action: shows a hidden one (ending the hidden mode first) or closes
// a shown one.
void toggle_palette(palette* p);
void palette_to_front(WindowRef window);
compiled_interface_object* FindPaletteWindowObj(const palette* p);
bool is_palette_visible(const palette* p);
palette* find_palette_using_index(short number);
palette_state* find_state_in_pal(palette* p, short number);
// The window's frame (global); empty without a window.
Rect window_frame(WindowRef w);
// The window moved so that its frame's top left is at (left, top) (global).
void move_window_frame_to(WindowRef w, short left, short top);
// r offset (not resized) against the edges of the screen holding most of it: bit 0 left,
// bit 2 right, bit 1 top, bit 3 bottom, in that order.
void edge_snap(short flags, Rect* r);

// The layout operations the commands run by name.
void install_palette_layouts();
