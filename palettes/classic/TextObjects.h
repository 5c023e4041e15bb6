// The palette objects that show and take text: a one-line label whose text the update
// dispatchers can replace (numbers through a checked integer format), and a one-line field on
// TextEdit that holds a number or a string and runs its command when editing ends. A slider
// record marked as an edit field is read as a field in its slider form: the field then keeps a
// legacy slider for the same value, with a small arrow button beside it.
#pragma once

#include <memory>
#include <string>

#include "palettes/classic/DropDownSlider.h"
#include "palettes/classic/Sliders.h"

enum : short {
    kTypeText = 11,
    kTypeEditText = 27,
};

struct text_object : palette_obj, authored_object {
    explicit text_object(const char*& cursor);
    text_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                const unsigned char* name, bool builderFlag);
    // A label made at run time, registered under its category.
    text_object(palette* p, palette_state* s, const Rect& r, const unsigned char* name,
                const unsigned char* format, const unsigned char* category);
    ~text_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 140; }
    void IdealResize() override;
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetBool(bool, bool redraw) override { Update(redraw); }
    void SetShort(short v, bool redraw) override;
    void SetFixed(long v, bool redraw) override;
    void SetPixel(UInt32 v, bool redraw) override;
    void SetString(const unsigned char* text, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;

    UInt8 disabled = 0;
    UInt8 carried_byte = 0;
    short carried[3] = {1, 9, -1};
    long carried_long = 0;
    name_field update_name{}, format{};

private:
    // The value through the format; false (nothing shown) without a usable one.
    bool set_number(long v, bool fixed, bool redraw);
};

struct edit_text_object : palette_obj, authored_object {
    explicit edit_text_object(const char*& cursor, palette* p);
    // The slider form, from a slider record's tail (type 8 with the edit-field flag).
    edit_text_object(const char*& cursor, palette* p, bool sliderForm);
    edit_text_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                     const unsigned char* name);
    // A field bound to the slider's value on another page: its range, readout, command and
    // update category are the slider's, and it shows the slider's value now.
    edit_text_object(const slider_object* source, palette* p, palette_state* s);
    ~edit_text_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    bool keydown(EventRecord* event) override;
    long packsizedeep() override { return from_slider ? 222 : 200; }
    void translatedeep(short dh, short dv) override;
    void stored_header(short& type, Rect& rect, Rect& bounds, Rect& box) const override;
    bool HasRORect() const override { return (flags & kObjSliderEditField) != 0; }
    void IdealResize() override;
    void OnParentResize(short dw, short dh) override;
    bool HasFixed() const override { return true; }
    bool HasShort() const override { return minimum != 0 || maximum != 0; }
    bool HasString() const override { return !HasShort(); }
    long GetFixed() const override;
    short GetShort() const override { return short((GetFixed() + 0x8000) >> 16); }
    void GetString(unsigned char* out) const override;
    void AddRemoveUpdateTable(bool add) override;
    void Enable(bool enable, bool redraw) override;
    void SetBool(bool b, bool redraw) override { SetShort(b, redraw); }
    void SetShort(short v, bool redraw) override;
    void SetFixed(long v, bool redraw) override;
    void SetString(const unsigned char* text, bool redraw) override;
    void MoveToPalette(palette* p) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    // Runs the command with the field's value; when editing ends. A field made for a tool that
    // lends its own brush runs it with the modifier flag, which sends the value to that brush.
    void Commit();
    bool acts_on_substitute = false;
    bool editing() const { return IsTEditActive(field); }

    slider* legacy = nullptr;  // the slider form's; owned
    // The slider form's value when no setting lends it one: it follows the field.
    SInt32 own_slider_value = 0;
    std::unique_ptr<CDropDownSliderControl> popup;  // the arrow's pop-up, with the slider form
    short readout_kind = -1;
    short font_id = -1, font_size = 9;
    long minimum = 0, maximum = 0, step = 0;
    TEHandle field = nullptr;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
    short command_modifiers = 0;
    UInt8 disabled = 0;
    // A field read from a slider record packs back as that record: what the field does not use
    // of it, and its rectangles as read.
    struct slider_record {
        SInt32 value = 0;
        short carried_short = -1, carried_tail = 0;
        UInt8 carried_bytes[2] = {0, 0};
        UInt8 disabled = 0;
        Rect rect{0, 0, 0, 0}, bounds{0, 0, 0, 0}, box{0, 0, 0, 0};
    };
    bool from_slider = false;
    slider_record read_slider{};

private:
    void make_field(bool wide);
    void make_slider_form();
};

// The text size of edit fields: item 15 of string list 16031 when it holds a number, else 10.
short getEditTextSize();
