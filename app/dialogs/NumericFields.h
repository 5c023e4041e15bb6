// Numbers in the text items of the classic dialogs: range-checked reading that takes the
// system's decimal separator and answers wrong input with stop alerts 12, 13 and 87 of the
// general messages, lengths written with the precision of their unit, conversions between
// pixels and the user's units, and fields stepped by the up and down arrow keys.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

// Length units of the dialogs. Any other code converts one to one, as pixels do.
enum : short {
    kUnitPixels = 1,
    kUnitInches = 2,
    kUnitCentimetres = 3,
    kUnitPoints = 4,  // 72.27 to the inch
    kUnitPicas = 5,   // 6.0225 to the inch
    kUnitTwoInches = 6,
    kUnitPercent = 7,  // of the reference length
};
// `resolution` in pixels per inch; `reference` the length that is 100 percent.
double units2pixels(double value, short unit, double resolution, double reference);
double pixels2units(double value, short unit, double resolution, double reference);

// Blanks first, then digits, "%", "+", "-", ".", "E", "e" and the decimal separator (rewritten
// as "." in the text, which becomes a C string in place). With high >= low a text of other
// characters is refused with alert 87 and a value outside [low, high] with alert 13 (each only
// with `alert`); with high < low nothing is checked. An empty text is 0. True with `value` set.
bool GetDoubleFromString(unsigned char* text, double* value, double low, double high, bool alert);
bool GetDoubleIText(DialogRef dialog, short item, double* value, double low, double high,
                    bool alert);
// As GetDoubleIText; `value` keeps its old value when the text is refused.
bool GetFloatIText(DialogRef dialog, short item, float* value, float low, float high, bool alert);
// The number the text starts with after its blanks ("-" or a digit first); 0 for any other.
double QGetDoubleIText(DialogRef dialog, short item);
// Blanks anywhere, digits, one "-" before them. With high >= low: no digit or another character
// is alert 12, a value outside [low, high] alert 13; with high < low only the parse counts.
bool GetLongIText(DialogRef dialog, short item, long* value, long low, long high);
bool GetShortIText(DialogRef dialog, short item, short* value, short low, short high);
// Pixels as a whole number; other units with up to three decimals, at least one kept.
void PutDoubleUText(DialogRef dialog, short item, double value, short unit);

// Fields whose number the up and down arrow keys step within their limits.
class EditControlHelper {
public:
    struct S_EditControl;

    EditControlHelper() = default;
    explicit EditControlHelper(DialogRef dialog) { Init(dialog); }
    virtual ~EditControlHelper();
    EditControlHelper(const EditControlHelper&) = delete;
    EditControlHelper& operator=(const EditControlHelper&) = delete;

    void Init(DialogRef dialog) { dialog_ = dialog; }
    // A floating-point field; with a unit (read at each key, as are the resolution) the limits
    // and the step are pixels. A field in percent takes 100 pixels as its whole.
    void TrapUpDownArrow(short item, double minimum, double maximum, double step, short* unit,
                         double* resolution);
    void TrapUpDownArrow(short item, long minimum, long maximum, long step);
    // True when the event was an up or down arrow key on the first field of that item holding a
    // valid number: the field was rewritten and its text selected.
    bool HandleEvent(short item, EventRecord* event);

private:
    S_EditControl* AddNewItem(short item);
    bool HandleUpDownArrows(S_EditControl& field, const EventRecord& event);

    DialogRef dialog_ = nullptr;
    S_EditControl* fields_ = nullptr;
};

// A modal dialog's filter that lets the arrow keys step the focused field of the helper named
// with set_arrow_step_fields (null: none); a step counts as a hit of that field.
void set_arrow_step_fields(EditControlHelper* helper);
Boolean arrow_step_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item);
