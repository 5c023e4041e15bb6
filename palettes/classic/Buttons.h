// The buttons of the classic palettes: push buttons labelled with their name, small picture
// buttons, two-state picture buttons, check boxes and the radio buttons of a radio group. A
// click is followed through the toolbox's mouse tracking until the release, and a release
// inside runs the button's command by name through the legacy command dispatcher. Values come
// back through the update table. Each class stores the common header and a tail of its own
// (big-endian when stored) in the compiled interface data.
#pragma once

#include <string>

#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/UpdateTable.h"

enum : short {
    kTypeTwoStateButton = 6,
    kTypePushButton = 12,
    kTypeMiniButton = 17,
};

// A 64-byte Pascal name field (at most 63 characters).
using name_field = unsigned char[64];

// What a palette source sets on a button or an icon beyond its rectangle and name: its text
// fields ("tip", "command", "update", "carried") and its pictures by slot. False for a field
// or slot the class does not have.
struct authored_object {
    virtual ~authored_object() = default;
    virtual bool set_text_field(const std::string& field, const std::string& value) = 0;
    virtual bool set_picture_id(short slot, short id) = 0;
    virtual bool set_flag_field(const std::string& field, UInt8 value) = 0;
    // A field of numbers ("range" minimum, maximum and step in 16.16, "readout" kind, "count",
    // "box" top, left, bottom and right, "menu", "switch", "colour", ...); false for one the class
    // does not have or numbers it cannot take.
    virtual bool set_number_field(const std::string&, const long*, int) { return false; }
    // The text its tooltip shows (Pascal; empty: its name, "(none)": no tooltip); null for a
    // class without one.
    virtual const unsigned char* tool_tip_text() const { return nullptr; }
};

// --- What the buttons and icons share ----------------------------------------------------
// What runs a button's command: the legacy command dispatcher unless a test puts another in
// (null puts the dispatcher back).
using button_command_runner = void (*)(const unsigned char* name, palette_obj* object,
                                       long menu_and_item, short modifiers);
void set_button_command_runner(button_command_runner runner);
// Follows a press until the release: pressed follows whether the mouse is inside the object's
// rectangle, the object redrawn at each change; true when released inside (also when the
// first report is already the release).
bool track_button_press(palette_obj* object, UInt8& pressed);
// A Shift-press of a custom palette's button (event local to its window) dragged as an outline
// and, when dropped away from the button, handed to the custom palettes (the button may be gone
// after); false for an object that is no such button or a press that never left the slop.
bool track_custom_button_move(palette_obj* object, const EventRecord* event);
// Where a custom palette's button dragged counts as inside its palette (global).
extern Rect gContainmentRect;
// The cursor of such a drag: the open hand inside gContainmentRect, the poof outside.
void CustomPaletteDragProc();
// The modifiers of the event being handled.
short event_modifiers(const EventRecord* event);
// Runs the named command for the object (a Pascal name) with the event's modifiers.
void run_button_command(const unsigned char* command, palette_obj* object, const EventRecord* event);
// The same with a menu pick (menu id high, item low).
void run_button_command_pick(const unsigned char* command, palette_obj* object, long pick, short modifiers);
// The picture blended into the current port over rect (window coordinates), clipped to area,
// through its transparency; half strength when ghosted.
void AlphaBlit(pic_handle picture, const Rect& rect, const Rect* area, bool ghosted);
// The picture resource of the id ('L3PC', or 'L3P8' for an 8-bit shadow), its data left to be
// loaded when drawn; null for -1 or when it is missing (reported).
pic_handle take_pic_resource(short id, ResType type = FOUR_CHAR_CODE("L3PC"));
// The picture loaded with the palette's resource file current and its block checked for the
// channels it holds (4, or 1 for a shadow); false when it cannot be.
bool load_palette_pic(const palette* p, pic_handle pic, int channels = 4);
// The id a picture is stored under. While the writer stores a palette (store_pictures_from with
// the first free id), the picture is written as an 'L3PC' resource of the current file, under its
// own id or, without one, the next free id; -1 for no picture or one that could not be written.
// Otherwise its own id (-1 for none), for the text compiler, which names its pictures' ids.
short pack_pic(pic_handle picture, short id, const unsigned char* name);
// -1 ends the storing.
void store_pictures_from(short firstId);
// The theme bevel or check box with the label beside or on it.
void draw_label(const unsigned char* label, const Rect& box, SInt16 just, bool disabled);
short label_width(const unsigned char* label);
void set_name_field(name_field out, const std::string& value);
// A name field copied out of / into a tail.
void read_name_field(name_field out, const char* from);
void write_name_field(char* to, const name_field in);

struct push_btn_object : palette_obj, authored_object {
    explicit push_btn_object(const char*& cursor);
    push_btn_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                    const unsigned char* name);
    explicit push_btn_object(const push_btn_object* other);
    ~push_btn_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 206; }
    void IdealResize() override;
    void Enable(bool enable, bool redraw) override;
    short GetCursor(EventRecord* event) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;

    UInt8 disabled = 0, pressed = 0;
    short carried[3] = {-1, -1, 9};
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
};

struct mini_btn_object : palette_obj, authored_object {
    explicit mini_btn_object(const char*& cursor);
    mini_btn_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                    const unsigned char* name);
    ~mini_btn_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 198; }
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string& field, UInt8 value) override;

    pic_handle picture = nullptr;
    short picture_id = -1;
    UInt8 disabled = 0, pressed = 0;
    short registration = -1;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
};

struct button_2_state_object : palette_obj, authored_object {
    explicit button_2_state_object(const char*& cursor);
    button_2_state_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                          const Rect* r, const unsigned char* name);
    ~button_2_state_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 214; }
    bool HasBool() const override { return true; }
    bool GetBool() const override { return on; }
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetBool(bool value, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string& field, UInt8 value) override;

    pic_handle pictures[6] = {};
    short picture_ids[6] = {-1, -1, -1, -1, -1, -1};
    UInt8 on = 0, off_look = 1, on_look = 0;
    UInt8 disabled = 0, pressed = 0, carried_byte = 0;
    short carried[2] = {1, 0};
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
};

struct check_box_object : palette_obj, authored_object {
    explicit check_box_object(const char*& cursor);
    check_box_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                     const unsigned char* name);
    check_box_object(const check_box_object* other, palette* p);
    check_box_object(const check_box_object* other, palette* p, palette_state* s);
    ~check_box_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 202; }
    void IdealResize() override;
    bool HasBool() const override { return true; }
    bool GetBool() const override { return checked; }
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetBool(bool value, bool redraw) override;
    void SetShort(short value, bool redraw) override { SetBool(value != 0, redraw); }
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;

    UInt8 checked = 0, disabled = 0, pressed = 0, carried_byte = 0;
    short carried[3] = {-1, -1, 9};
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};

private:
    void copy_init(const check_box_object* other, palette* p);
};

struct radio_btn_object : palette_obj, authored_object, rb_member {
    radio_btn_object(const char*& cursor, queue* groups);
    radio_btn_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                     const unsigned char* name, rb_group* group);
    ~radio_btn_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 138; }
    void IdealResize() override;
    bool HasShort() const override { return true; }
    short GetShort() const override { return value; }
    void Enable(bool enable, bool redraw) override;
    void SetShort(short v, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;

    rb_group* member_group() const override { return group; }
    void set_member_selected(bool on) override { selected = on; }
    bool member_disabled() const override { return disabled != 0; }
    void set_member_disabled(bool off) override { disabled = off; }

    UInt8 carried_byte = 0, selected = 0, disabled = 0, pressed = 0;
    short value = 0;
    rb_group* group = nullptr;
    short carried[2] = {-1, 9};
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, update_name{};
};
