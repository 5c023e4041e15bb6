// The palette objects that carry a value along a track: the value slider built on the older
// dialogs' slider, with its title on the left and a readout box on the right that takes typed
// values; the vertical notched slider that lights up the objects of the position under its
// thumb; and the scroll bar whose range and clicks come from procedures found by name. Values
// usually live in the program's own variables, to which a slider's stuffing procedure points
// it. Each class stores the common header and a tail of its own (big-endian when stored).
#pragma once

#include <string>

#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextEdit.h"

enum : short {
    kTypeScrollBar = 21,
    kTypeNarrowSlider = 22,
};

// The 222-byte tail of a slider record, as a slider or a field read from one packs it.
struct slider_tail_fields {
    SInt32 value;
    short carried_short;
    const UInt8* carried_bytes;  // two
    UInt8 disabled;
    long minimum, maximum, increment;
    short font_id, font_size, readout_kind, carried_tail;
    const unsigned char *tip, *command_name, *update_name;
};
void pack_slider_tail(char*& cursor, short mode, const slider_tail_fields& fields);

// A slider's readout box or a field's arrow box from a palette source: top, left, bottom and
// right, joined to the object's bounds.
bool set_readout_box(palette_obj& object, const long* values, int count);

struct slider_object : palette_obj, authored_object {
    slider_object(const char*& cursor, palette* p);
    slider_object(short id, short type, UInt32 flags, palette* p, palette_state* s, const Rect* r,
                  const unsigned char* name);
    // A copy for another palette, 85 pixels wide, with a value store of its own.
    slider_object(const slider_object* source, palette* p);
    ~slider_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    bool keydown(EventRecord* event) override;
    long packsizedeep() override { return 222; }
    void translatedeep(short dh, short dv) override;
    bool HasRORect() const override { return true; }
    void stored_header(short& type, Rect& rect, Rect& bounds, Rect& box) const override;
    void OnParentResize(short dw, short dh) override;
    bool HasFixed() const override { return true; }
    // The value, after the text being typed is applied.
    long GetFixed() const override;
    void AddRemoveUpdateTable(bool add) override;
    using palette_obj::Update;
    void Update(bool redraw) override;
    void Enable(bool enable, bool redraw) override;
    void SetShort(short, bool redraw) override;
    void SetFixed(long, bool redraw) override;
    void MoveToPalette(palette* p) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    bool DrawWithEditText();
    void UpdateTextWithCurrentValue(bool select);
    void UpdateReadout(bool redraw);
    void set_title(const unsigned char* title);
    // The readout text of the value (blanks removed).
    std::string readout(bool flag) const;
    // Whether the readout box is being typed into.
    bool editing() const;
    // The value the slider designates now.
    long current() const;

    slider* legacy = nullptr;
    SInt32 value = 0;
    short carried_short = -1;
    UInt8 carried_bytes[2] = {0, 0};
    UInt8 disabled = 0;
    UInt8 tracking = 0;
    long minimum = 0, maximum = 0x10000, increment = 0x28F;
    short font_id = -1, font_size = 9;
    short readout_kind = -1;
    short carried_tail = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
    TEHandle field = nullptr;
    // How far reading grew the readout box (each side) and the bounds above and below it.
    short box_grown = 0, bounds_grown_above = 0, bounds_grown_below = 0;

    // Points the slider at its feature's variable, when the feature has installed its stuffing
    // procedure; true when it did.
    bool bind_variable();

private:
    void build(palette* p, bool ownReadout);
    void make_field();
};

// Every slider of the update category takes the title (redrawn at the next update), or the tooltip
// text (cut to the field's 63 characters; nothing is redrawn). A null text changes nothing.
void set_slider_title_in_updt_cat(short category, const unsigned char* title);
void set_slider_tt_in_updt_cat(short category, const unsigned char* tip);

// Binds every slider made so far to its feature's variable: the palettes may be read before
// every feature has installed its stuffing procedures, and a slider left on its own value shows
// 0 whatever its feature holds. Called once the features are installed.
void bind_slider_variables();

struct narrow_slider_object : palette_obj, authored_object {
    explicit narrow_slider_object(const char*& cursor);
    narrow_slider_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                         const Rect* r, const unsigned char* name);
    ~narrow_slider_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 208; }
    bool HasShort() const override { return true; }
    short GetShort() const override { return value; }
    void AddRemoveUpdateTable(bool add) override;
    void SetShort(short v, bool redraw) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string& field, UInt8 value) override;
    bool set_number_field(const std::string& field, const long* values, int count) override;

    // The spacing of the positions and the thumb's rectangle now (following a drag).
    short step() const;
    Rect thumb_rect();

    short carried_short = -1;
    short value = 0;
    short count = 2;
    short drag_offset = 0;
    short tracked_position = 0;
    short slider_highlight = -1, first_position_highlight = -1;
    UInt8 tracking = 0, carried_byte = 0;
    const unsigned char* tool_tip_text() const override { return tip; }
    name_field tip{}, command_name{}, update_name{};
};

// The thumb of every narrow slider: its size and its picture (the program's).
extern short std_narrow_slider_width, std_narrow_slider_height;
extern pic_handle std_narrow_slider;

struct scroll_bar_object : palette_obj, authored_object {
    scroll_bar_object(const char*& cursor, palette* p);
    scroll_bar_object(short id, short type, UInt32 flags, palette* p, palette_state* s,
                      const Rect* r, const unsigned char* name);
    ~scroll_bar_object() override;

    bool draw(char** pic, Rect* area, short pass) override;
    bool hit(EventRecord* event) override;
    void packdeep(char*& cursor, short mode) override;
    long packsizedeep() override { return 132; }
    void translatedeep(short dh, short dv) override;
    void ShowHide(bool show) override;
    void OnParentResize(short dw, short dh) override;
    using palette_obj::Update;
    void Update(bool redraw) override;
    void AddRemoveUpdateTable(bool add) override;
    void MoveToPalette(palette* p) override;
    bool set_text_field(const std::string& field, const std::string& value) override;
    bool set_picture_id(short, short) override { return false; }
    bool set_flag_field(const std::string&, UInt8) override { return false; }

    short procedure_switch = -1;
    ControlRef control = nullptr;
    name_field procedure_name{}, update_name{};
    short carried_short = 0;
};

// Applies typed text to the slider by its readout kind (nothing for kind -1 or text that is
// not a number).
void convert_readout_value_to_dval(const unsigned char* text, slider_object* s);
// The background procedure palette sliders give their legacy slider: their titles.
short draw_palette_slider_bg(void* datum, const Rect* area, bool draw, short h, short v,
                             const unsigned char* text, UInt32 colour);
bool IsTEditActive(TEHandle te);
// The text of a field as a C++ string.
std::string te_text(TEHandle te);
void te_set_text(TEHandle te, const std::string& text);
