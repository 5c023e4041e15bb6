// The classic palettes as far as the tools reach them: the toolbox (palette 1) whose button
// follows the current tool and the tool-options palette (palette 3) whose page follows it, and
// the update dispatchers that hand a value to the palette objects of an update category.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/MacTypes.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/ui/MacWindows.h"

// Palettes 1 (the toolbox) and 3 (the tool-options palette) as the tool selection sees them:
// the toolbox's button follows the current tool through update category 147, as the first
// radio group of the page it shows.
void install_tool_palette_listeners();
// Every palette freed, with the update listeners and the last values sent.
void dispose_classic_palettes();
// The radio group the tool selection works on: the first of the page the palette shows, or of
// the palette itself when it shows none; null when it has none.
rb_group* first_shown_group(palette* p);

// Shows the page of that number (0: none), the window taking the page's size.
void change_palette_state(palette* p, short page, bool toFront);
// A borderless window shown on the rectangle (global), or null.
WindowRef create_popup_window(Rect* globalBounds);
// Member n becomes the selected one of the group (nothing when it is, when n is not a member's
// number, or for a null group).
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
// Enables or disables the category's palette objects (drawn at once with now).
void enable_disable_objects_in_updt_cat(bool enable, short category, bool now);
// The last value sent to a category (0 before any).
long last_update_value(short category);

// Fill what the tool selection and the view zoom ask of the palettes.
struct ToolSelectionServices;
struct ZoomServices;
void fill_palette_tool_selection_services(ToolSelectionServices& s);
void fill_palette_zoom_services(ZoomServices& s);
