// The update table: every palette object that shows a value of the program registers under
// the update category of that value (a number from the command layer's name-to-category
// table), and the code that changes the value hands it to every object registered there
// through one of the dispatchers. The table also finds objects of a category, enables, shows
// and hides whole categories, and moves the selection of radio groups. Main thread only.
#pragma once

#include "palettes/classic/PaletteObject.h"
#include "platform/core/MacTypes.h"

constexpr short kUpdateCategoryCount = 496;

// Object types the table looks for.
enum : short {
    kTypeRadioIcon = 2,
    kTypeSlider = 8,
    kTypePopup = 9,
    kTypeQDrawRect = 20,
    kTypeCheckBox = 23,
    kTypeRadioButton = 24,
    kTypeSection = 28,
    kTypeRadioIconX = 30,
};

// Every category emptied (slots never used again are freed); once at start-up, before any
// palette is read.
void init_update_table();

// Registers (add) or unregisters the object under the category named by the Pascal string;
// nothing for a name the table does not know.
void update_table_manager(bool add, const unsigned char* name, palette_obj* object);
// The same by number: nothing for -1 and for a number outside the table.
void update_table_manager(bool add, short category, palette_obj* object);
// The object in the first free slot, the slots doubled when every one is taken; nothing when
// memory is short. An object registered twice is called twice.
void insert_into_update_array(short category, palette_obj* object);
// The first slot holding the object is emptied.
void remove_from_update_array(short category, palette_obj* object);
// The slots of the category (free ones included), and the object in one (null when free or
// outside).
short update_slot_count(short category);
palette_obj* update_slot(short category, short slot);

// The value dispatchers: each registered object in slot order is given the value (redraw: at
// once, else at the next update). Objects registered during a dispatch may be called in it.
// The command buttons of custom palettes are brought up to date first, except for the
// position readout (357) and the align-to-path toggle (396).
void update_void_dispatcher(short category, bool redraw);
void update_bool_dispatcher(short category, bool value, bool redraw);
void update_short_dispatcher(short category, short value, bool redraw);
// value: 16.16 fixed point.
void update_fixed_dispatcher(short category, long value, bool redraw);
void update_pixel_dispatcher(short category, unsigned long colour, bool redraw);
// text: a Pascal string.
void update_text_dispatcher(short category, const unsigned char* text, bool redraw);
// The last value a dispatcher sent to the category (0 before any; text and void send 0).
long last_update_value(short category);

// Brings the enabled state of the custom palettes' command buttons up to date: each push
// button of an open, shown custom section is enabled while its command is. An updater that is
// set takes the place of that walk.
void update_custom_palettes();
void set_custom_palettes_updater(void (*updater)());

// The first object of the category of that kind in slot order, or null: a slider without an
// edit field, a program-drawn square, a pop-up, a check box.
palette_obj* get_slider_object(short category);
palette_obj* get_qdraw_rect_object(short category);
palette_obj* get_popup_object(short category);
palette_obj* get_checkbox_object(short category);
// The registered object after `object` in slot order (the first for null); null after the last.
palette_obj* get_next_obj_in_upd_cat(palette_obj* object, short category);

void enable_disable_palette_object(bool enable, palette_obj* object, bool redraw);
// The object's command name, the one the legacy dispatcher knows it by, into `out` (a Pascal
// string of up to 63 characters); empty for none, for a kind of object without one and for a
// slider's edit field.
void get_object_function(const palette_obj* object, unsigned char* out);
void enable_disable_objects_in_updt_cat(bool enable, short category, bool redraw);
// Hidden objects are kept 10,000 pixels to the right of their place.
void show_hide_objects_in_updt_cat(bool show, short category, bool redraw);
// The feature groups of categories, enabled or disabled together.
void enable_disable_floater_controls(bool enable, bool redraw);
void enable_disable_bristle_controls(bool enable, bool redraw);
// The four-point tiling category is enabled only with four clone source points.
void enable_disable_clone_controls(bool enable, bool redraw);
void enable_disable_wet_controls(bool enable, bool redraw);
void enable_disable_rake_controls(bool enable, bool redraw);
// The information palette's rectangle readouts, while a selection or a layer tool is current.
void update_selection_rect_info(Rect r, bool redraw);
void update_floater_rect_info(Rect r, bool redraw);
// How the information palette takes the rectangle (nothing before it installs one).
void set_info_palette_rect_receiver(void (*receiver)(const Rect& r));

// Selects the member of the group with that value (see the radio icons and buttons); returns
// the group's value as it is after.
short update_rb_group(rb_group* group, short value, bool redraw);
// Enables or disables every member of the group.
void enable_disable_rb_group(bool enable, rb_group* group, bool redraw);

// Radio groups' flags as the table reads them: a stack of icons sharing one place.
enum : UInt16 { kGroupStack = 0x2000 };
// A radio icon's or radio button's part in a group: what update_rb_group and
// enable_disable_rb_group read and set on a member.
struct rb_member {
    virtual ~rb_member() = default;
    virtual rb_group* member_group() const = 0;
    virtual rb_group* member_stack() const { return nullptr; }
    virtual void set_member_selected(bool on) = 0;
    virtual bool member_disabled() const = 0;
    virtual void set_member_disabled(bool off) = 0;
};
rb_member* member_of(palette_obj* object);
