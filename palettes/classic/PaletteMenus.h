// Menus inside classic palettes: a labelled pop-up whose chosen item is its value, a picture
// button that pops up a menu of commands, and a strip of menu titles. Their menus are the
// program's loaded menus (stored ids pass through the menu-id map) or are filled by the
// stuffing procedure their update-category name selects; a choice runs the object's command
// by name through the legacy command dispatcher, or goes to the menu picks as a pick.
#pragma once

#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacyPopup.h"

enum : short {
    kTypeMenuBar = 26,
    kTypePictureMenu = 29,
};

// The id a stored menu id stands for now; the floaters menu for 149.
short GetMenuIDFromMap(short id);
// The program's menu of the id: in the menu list, or loaded from its resource into the list,
// which keeps it; null for none.
MenuRef palette_menu(short id);
// The menus palette_menu loaded taken out of the menu list (and freed), with the palettes.
void release_palette_menus();
// Shortens the Pascal string in place to fit width pixels of interface text, an ellipsis taking
// the place of the characters dropped (at least one character kept, never past 255 bytes);
// false when it already fitted.
bool interface_limit_length(unsigned char* text, short width);
// What a pop-up pick goes to when its command is not known by name; the menu picks unless a
// test puts another in (null puts them back).
using menu_pick_runner = long (*)(long pick, short modifiers, palette_obj* object);
void set_menu_pick_runner(menu_pick_runner runner);
// Which pop-ups run their command on a pick of the item already chosen too (a list of presets,
// whose chosen preset gives its settings back after they were changed by hand); none when null.
void set_popup_repicks(bool (*repicks)(const palette_obj* popup));

struct popup_object : palette_obj, authored_object {
    explicit popup_object(const char*& cursor);
    // From a layer: no menu yet; titled puts the label left of the box.
    popup_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                 const unsigned char* name, bool titled = false);
    ~popup_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 220; }
    void translatedeep(short dh, short dv) override;
    void IdealResize() override;
    void OnParentResize(short dh, short dv) override;
    bool HasShort() const override { return true; }
    bool HasString() const override { return true; }
    short GetShort() const override { return short(current - 1); }
    void GetString(unsigned char* out) const override;
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetShort(short value, bool redraw) override;
    void MoveToPalette(palette* p) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    // The label's place: left of the box, from the object's left.
    void title_from_box();

    popup_record record;
    // The id as read, written back as read; the record holds the id in use.
    short stored_menu = 0;
    short current = 1;  // the chosen item, 1-based
    short menu_source = -1;  // -1: filled by the stuffing procedure
    UInt8 has_title = 0, disabled = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
};

struct rect_picture_menu_object : palette_obj, authored_object {
    explicit rect_picture_menu_object(const char*& cursor);
    rect_picture_menu_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                             const Rect* r, const unsigned char* name);
    ~rect_picture_menu_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 132; }
    void translatedeep(short dh, short dv) override;
    void OnParentResize(short dh, short dv) override;
    bool HasShort() const override { return true; }
    bool HasString() const override { return true; }
    short GetShort() const override { return short(current - 1); }
    void GetString(unsigned char* out) const override;
    void AddRemoveUpdateTable(bool add) override;
    void SetShort(short value, bool redraw) override;
    void MoveToPalette(palette* p) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string&, UInt8) override { return false; }
    bool set_number_field(const std::string& field, const long* values, int count) override;

    pic_handle picture = nullptr;
    short picture_id = -1;
    popup_record record;
    short stored_menu = 0;  // as read, written back as read
    short current = 0;  // no item checked
    name_field command_name{}, update_name{};
};

struct menu_bar_object : palette_obj, authored_object {
    explicit menu_bar_object(const char*& cursor);
    menu_bar_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                    const unsigned char* name);

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 28; }
    bool set_text_field(const std::string&, const std::string&) override { return false; }
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string&, UInt8) override { return false; }
    bool set_number_field(const std::string& field, const long* values, int count) override;

    // The x of the title at index and its adjustment; false when the title's 'MENU' resource
    // is missing.
    bool title_adjustment(short index, short& adjustment) const;

    short first_offset = 0, spacing = 0, menu_count = 0;
    short menu_ids[5] = {0, 0, 0, 0, 0};
    UInt32 background = 0, text_colour = 0;
    short carried[2] = {0, 0};
};
