// The classic palettes as compiled interface data: one 'L3PA' resource a palette holding its
// record, its radio groups, its objects and its pages with their own groups and objects, all in
// their packed big-endian layouts. Start-up reads them into live palettes with their floating
// windows; the compiler builds palettes, pages, groups and objects from rectangles and names
// (the build's palette sources), and the writer packs them back into a resource file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "palettes/classic/PaletteObject.h"
#include "platform/core/MacTypes.h"

constexpr ResType kPaletteResourceType = 'L3PA';

// What the palettes ask of the program above them, installed at start-up. Unset entries do
// nothing (an unset error reporter prints to the standard error).
struct ClassicPaletteServices {
    // Stop alert n (11: an interface object cannot be built).
    void (*stop_alert)(short n) = nullptr;
    // An internal failure text.
    void (*error)(const char* text) = nullptr;
    void (*update_menu_category)(short category, int value) = nullptr;
    // The current tool after the palettes are read.
    void (*set_tool)(short id) = nullptr;
};
void install_classic_palette_services(const ClassicPaletteServices* services);
// An internal failure text through the services.
void classic_palette_error(const char* text);
// A numbered stop alert through the services (11: an interface object cannot be built).
void classic_palette_stop_alert(short n);

// Where a palette's window opens: the top left (global) of its entry in the interface state
// record, else a place of its own along the main screen's edges.
Point interface_palette_place(short number);

// A floating palette window with its content at the global rectangle; side: its title bar
// runs down its left side. Null when it cannot be made or windows are switched off.
WindowRef create_floating_palette(const Rect& bounds, bool show, bool flag,
                                  const unsigned char* title, bool side);
// The window redraws its palette when asked and takes its events through its window object.
void attach_palette_window_handlers(palette* p);
// The menus of a menu-update category brought up to date through the services.
void classic_palette_menu_category(short category);
// The build's compiler has no screen: palettes it makes get no window.
void set_palette_windows_enabled(bool enabled);

// The program's own resource file, the only one palettes are read from (-1 before it is set).
void set_application_resource_file(short file);
short application_resource_file();

extern short gToolboxDefaultHeight;
extern bool palettes_hidden;

// --- Reading -------------------------------------------------------------------------------
// Reads every 'L3PA' resource of the file; false when it has none. A palette that cannot be
// read is refused with stop alert 11 and the others are still read.
bool restore_new_interface_data(short resourceFile);
// The index-th (from 1) 'L3PA' resource of the file, or null.
palette* unpack_palette(short resourceFile, short index);
// One palette from the bytes of its resource, checked against their length; null (after
// stop alert 11 when an object cannot be built) when they do not hold a whole palette.
palette* unpack_palette_data(const char* data, size_t length, short resourceFile);
// One object at the cursor, not past end, with the radio groups of its palette or page; the
// cursor moves past it. Null for a type without a class or a short object.
palette_obj* unpack_object(const char*& cursor, const char* end, palette* p, queue* radioGroups);

// --- Writing -------------------------------------------------------------------------------
// The bytes pack_palette stores (mode 1 or 2 big-endian, 0 the machine's order); the counts are
// recomputed first. Empty after reporting "pack_palette mismatch".
std::vector<char> pack_palette_data(palette* p, short mode);
// Stores the palette as its 'L3PA' resource (id its number, name its name) in the file.
void pack_palette(palette* p, short resourceFile, short mode);
// Adds a resource to the current file, again without its name when that fails; false after
// reporting "AddResource error" when the second try fails too.
bool err_addresource(Handle h, ResType type, short id, const unsigned char* name);
// Writes every palette compiled or changed since it was read into "CompIntf.rsrc", made anew in
// the folder, and marks them unchanged; a design-time tool.
void write_compiled_palette_data(const std::string& folder);

// --- Compiling -----------------------------------------------------------------------------
// Each returns the record, or null after reporting the failure.
palette* add_palette(const unsigned char* name, const Rect& layer, short number, short stateNumber,
                     short collapsedHeight, bool flag);
palette_state* add_state(palette* p, const unsigned char* name, const Rect& layer, short number,
                         short collapsedHeight);
rb_group* add_rb_group(palette* p, palette_state* s, short updateCategory, bool flag);
// An object of the type with the rectangle and name standing for the layer it is made from.
palette_obj* add_object(palette* p, palette_state* s, rb_group* group, short type, short id,
                        const Rect& layer, const unsigned char* name, bool blank, bool option);
class picture;
// The same from a layer of an interface-design document: its bounds and name, and the pictures
// the object's kind takes from its pixels (stop alert 11 when one cannot be made).
palette_obj* add_layer_object(palette* p, palette_state* s, rb_group* group, short type, short id, const picture* layer,
                              bool blank, bool option);
palette* find_palette(const unsigned char* name);
palette_state* find_state(palette* p, const unsigned char* name);
// Whether objects of the type can be built.
bool palette_class_exists(short type);

// Unlinks the palette from the list and the registry and frees it with its window, pages,
// groups and objects.
void dispose_palette(palette* p);
void dispose_all_palettes();
