// The radio icons of the tool palettes: pictures on theme bevel buttons, each a member of a
// radio group of which one is selected. Icons that share one place form a stack group, of which
// only the current member is shown; holding the mouse on it opens the pop-up of the stack's
// members, and a double click runs the group's double-click procedure.
#pragma once

#include "palettes/classic/Buttons.h"

struct rect_rb_icon_object : palette_obj, authored_object, rb_member {
    rect_rb_icon_object(const char*& cursor, palette* p, queue* groups);
    // From a layer's rectangle and name: a white picture of its size when blank; joins the
    // group when given.
    rect_rb_icon_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                        const Rect* r, const unsigned char* name, bool blank, rb_group* group);
    // From a picture placed at where (its own rectangle gives the size).
    rect_rb_icon_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                        pic_handle picture, short pictureId, UInt8 stateByte, rb_group* group,
                        Point where, const unsigned char* name);
    explicit rect_rb_icon_object(const rect_rb_icon_object* other);
    ~rect_rb_icon_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 140; }
    void translatedeep(short dh, short dv) override;
    palette_obj* FindObject(const Point& p) override;
    bool HasShort() const override { return true; }
    short GetShort() const override { return value; }
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetShort(short v, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string& field, UInt8 value) override;

    rb_group* member_group() const override { return group; }
    rb_group* member_stack() const override { return stack; }
    void set_member_selected(bool on) override { selected = on; }
    bool member_disabled() const override { return state_byte != 0; }
    void set_member_disabled(bool off) override { state_byte = off ? 1 : 0; }

    // Whether the icon is shown: not hidden and, in a stack, its current member.
    bool shown() const;
    // The bevel and the picture over r, into the current port.
    void draw_face(const Rect& r, const Rect* area, bool down) const;

    pic_handle picture = nullptr;
    short picture_id = -1;
    UInt8 selected = 0;
    UInt8 state_byte = 0;  // bit 0 disabled, bit 7 hidden
    UInt8 pressed = 0;
    short value = 0;
    rb_group* group = nullptr;
    rb_group* stack = nullptr;
    short carried = 0;
    name_field carried_name{};
    name_field update_name{};
    Point home{0, 0};
    // Whether this icon registered (the first member of its group does).
    bool registered = false;
};

// Draws nothing itself and carries a second picture.
struct rect_rb_icon_X_object : rect_rb_icon_object {
    rect_rb_icon_X_object(const char*& cursor, palette* p, queue* groups);
    rect_rb_icon_X_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                          const Rect* r, const unsigned char* name, bool blank, rb_group* group);
    explicit rect_rb_icon_X_object(const rect_rb_icon_X_object* other);
    ~rect_rb_icon_X_object() override;
    bool draw(char**, Rect*, short) override { return false; }
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 142; }
    bool set_picture_id(short slot, short id) override;

    pic_handle second_picture = nullptr;
    short second_picture_id = -1;
};

// The last release on any radio icon (ticks; local point), for the double click.
extern UInt32 last_rb_mouse_up_time;
extern Point last_rb_mouse_up_loc;
constexpr UInt32 kIconDoubleClickTicks = 15;

// What a double click on an icon of the group runs, with the icon's value (null: nothing). The
// group's double-click name is resolved through the command layer's table (the toolbox's tool
// procedure) unless another resolver is put in (null puts that one back).
using icon_dblclick_proc = void (*)(short value);
using icon_dblclick_resolver = icon_dblclick_proc (*)(const rb_group* group);
void set_icon_double_click_resolver(icon_dblclick_resolver resolver);
icon_dblclick_proc icon_double_click_proc(const rb_group* group);

// The toolbox pop-up's access to an icon: its rectangle and window, value and id.
bool radio_icon_place(rect_rb_icon_object* icon, Rect* rect, WindowRef* window, short* value, short* id);
// The member of the stack with that index (from its first id) in the palette, or null.
rect_rb_icon_object* stack_member(palette* p, rb_group* stack, short index);
