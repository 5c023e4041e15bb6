// The classic palettes as far as the tools need them yet: numbered palettes with pages
// (states) whose radio groups hold the selected button, the toolbox (palette 1) whose buttons
// follow the current tool and the tool-options palette (palette 3) whose page follows it, and
// the update dispatchers that hand a value to the palette objects of an update category.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/MacTypes.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/ui/MacWindows.h"

struct palette;

// A radio group of palette buttons: the objects first_index .. first_index + count - 1, one
// of them (by its object number) selected.
struct rb_group {
    palette* owner = nullptr;
    short first_index = 0;
    short count = 0;
    short selected = 0;  // an object number of the group
    // The picture the page shows for the group (its selected member's).
    short picture = 0;
    // One button's rectangle (all are the same size).
    Rect button_rect{0, 0, 0, 0};
};

// One page of a palette.
struct palette_state {
    std::vector<rb_group> groups;
};

struct palette {
    unsigned number = 0;
    short state = 0;  // the page shown; 0 the base page
    bool in_front = false;
    std::map<short, palette_state> states;
    palette_state& current() { return states[state]; }
};

class CPaletteMgr {
public:
    static palette* GetAt(unsigned n);
    static unsigned GetCount();
    // A new empty palette of number n (replacing one of that number).
    static palette* Make(unsigned n);
    static void DisposeAll();
};

// The toolbox with one group of a button per tool index, and the tool-options palette with a
// page per tool whose first group holds the page's buttons.
void init_tool_palettes();

void change_palette_state(palette* p, short page, bool toFront);
// A borderless window shown on the rectangle (global), or null.
WindowRef create_popup_window(Rect* globalBounds);
// Button n becomes the selected one of the group (nothing when it is, or for a null group).
void update_rb_group(rb_group* group, short n, bool flag);

// The palette objects of each update category: the dispatchers set the value on each, in the
// order they were added. Adding one already there, or removing one that is not, does nothing.
void update_table_manager(bool add, short category, palette_obj* object);
const std::vector<palette_obj*>& update_table_objects(short category);

// Palette objects listen to update categories; a listener is called with the value sent.
using UpdateListener = std::function<void(long value, bool flag)>;
void register_update_listener(short category, UpdateListener listener);
void update_short_dispatcher(short category, short value, bool flag);
void update_bool_dispatcher(short category, bool value, bool flag);
void update_fixed_dispatcher(short category, long value, bool flag);
// A Pascal string to the category's palette objects.
void update_string_dispatcher(short category, const unsigned char* value, bool flag);
void update_void_dispatcher(short category, bool flag);
// The last value sent to a category (0 before any).
long last_update_value(short category);

// Fill what the tool selection and the view zoom ask of the palettes.
struct ToolSelectionServices;
struct ZoomServices;
void fill_palette_tool_selection_services(ToolSelectionServices& s);
void fill_palette_zoom_services(ZoomServices& s);
