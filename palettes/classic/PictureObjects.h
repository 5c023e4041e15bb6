// Classic palette objects that show pictures or let the program draw: masked pictures with an
// indicator and an overlay, shadows cast on the palette's background, rectangles whose
// picture a procedure computes, flat colours, picture buttons, and rectangles drawn and
// clicked by procedures or by the helper their update category names. What they do mostly
// comes from the procedures the control dispatchers find by the names they carry. Pictures of
// the compiled data are fetched without their data and loaded when first drawn, with the
// palette's resource file current.
#pragma once

#include "palettes/classic/Buttons.h"

class CPalettedBuddy;

enum : short {
    kTypeMasked24 = 1,
    kTypeShapedShadow = 3,
    kTypeRectProgram = 7,
    kTypeFlatColor = 18,
    kTypeRectPicture = 19,
};
enum : UInt32 {
    kObjNoProgramPicture = 0x2000000,
    kObjBackgroundFill = 0x4000000,
    kObjShowsIndicator = 0x20000000,
};

// The last release on a program-drawn rectangle, shared by all of them: a click within 15
// ticks and less than 3 pixels of it is a double click.
extern UInt32 last_rect_prog_mouse_up_time;
extern Point last_rect_prog_mouse_up_loc;

// The part of dest inside area, and the same part of a picture whose top-left lies at dest's;
// to moved into the offscreen picture whose top-left is area's. False when they do not meet.
bool clip_to_offscreen(const Rect& dest, const Rect* area, Rect& from, Rect& to);
// Moves r by the anchoring flags: half of the change with both flags of a side, all of it
// with the following flag alone.
void move_by_anchors(UInt32 flags, short dh, short dv, short& h, short& v);

struct masked_24_bit_object : palette_obj, authored_object {
    explicit masked_24_bit_object(const char*& cursor);
    masked_24_bit_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                         const unsigned char* name);
    ~masked_24_bit_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 274; }
    void translatedeep(short dh, short dv) override { OffsetRect(&overlay_rect, dh, dv); }
    void OnParentResize(short dh, short dv) override;
    void AddRemoveUpdateTable(bool add) override;
    void Update(bool redraw) override;
    using palette_obj::Update;
    void Enable(bool enable, bool redraw) override;
    void SetFixed(long, bool redraw) override { Update(redraw); }
    short GetCursor(EventRecord*) override { return -1; }
    bool HandlesOptionKey(EventRecord*) const override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string& field, UInt8 value) override;

    pic_handle main_picture = nullptr, indicator_picture = nullptr, overlay_picture = nullptr;
    short main_id = -1, indicator_id = -1, overlay_id = -1;
    Rect overlay_rect{0, 0, 0, 0};
    short carried = -1;
    UInt8 has_draw_procedure = 0, disabled = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, procedure_name{}, update_name{}, indicator_name{};
};

struct shaped_shadow_object : palette_obj, authored_object {
    explicit shaped_shadow_object(const char*& cursor);
    shaped_shadow_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                         const unsigned char* name);
    ~shaped_shadow_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 2; }
    bool set_text_field(const std::string&, const std::string&) override { return false; }
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string&, UInt8) override { return false; }

    pic_handle picture = nullptr;  // 8-bit
    short picture_id = -1;
};

struct rect_program_object : palette_obj, authored_object {
    explicit rect_program_object(const char*& cursor);
    rect_program_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                        const unsigned char* name);
    ~rect_program_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 264; }
    void OnParentResize(short dh, short dv) override;
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    // The values are the program's: each only redraws.
    void SetBool(bool, bool redraw) override { Update(redraw); }
    void SetShort(short, bool redraw) override { Update(redraw); }
    void SetFixed(long, bool redraw) override { Update(redraw); }
    void SetPixel(UInt32, bool redraw) override { Update(redraw); }
    void SetString(const unsigned char*, bool redraw) override { Update(redraw); }
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    pic_handle picture = nullptr;
    short picture_id = -1;
    short procedure_switch = -1;
    UInt8 carried[3] = {0, 0, 0};
    UInt8 disabled = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{}, compute_name{};
};

struct rect_flat_color_object : palette_obj, authored_object {
    explicit rect_flat_color_object(const char*& cursor);
    rect_flat_color_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                           const unsigned char* name);

    bool draw(char** pic, Rect* area, short pass) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 138; }
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string&, UInt8) override { return false; }
    bool set_number_field(const std::string& field, const long* values, int count) override;

    UInt32 colour = 0, second_colour = 0;
    short split = -1;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, second_name{};
};

struct rect_picture_object : palette_obj, authored_object {
    explicit rect_picture_object(const char*& cursor);
    rect_picture_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                        const unsigned char* name);
    ~rect_picture_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 130; }
    void Enable(bool enable, bool redraw) override;
    void SetBool(bool on, bool redraw) override;
    void SetPicId(short id, bool redraw) override;
    short GetCursor(EventRecord* event) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short slot, short id) override;
    bool set_flag_field(const std::string& field, UInt8 value) override;

    pic_handle picture = nullptr;
    short picture_id = -1;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{};
    UInt8 disabled = 0, on = 0, pressed = 0;

private:
    void unregister();
};

struct quickdraw_rect_object : palette_obj, authored_object {
    explicit quickdraw_rect_object(const char*& cursor);
    quickdraw_rect_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                          const unsigned char* name);
    ~quickdraw_rect_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    bool keydown(EventRecord* event) override;
    bool wheel(long delta) override;
    long packsizedeep() override { return 258; }
    void OnParentResize(short dh, short dv) override;
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    short GetCursor(EventRecord* event) override;
    bool HandlesOptionKey(EventRecord*) const override;
    void GetLimits(short& a, short& b, short& c, short& d) override;
    void Constrain(short& a, short& b) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    // Whether the pass is one the object draws in.
    bool valid_pass(short pass) const;
    // A point in the strip along the bottom that resizes the palette of a resizable list.
    bool in_resize_zone(Point where) const;

    CPalettedBuddy* buddy = nullptr;
    short click_switch = -1;
    UInt8 disabled = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, procedure_name{}, update_name{}, draw_name{};
};
