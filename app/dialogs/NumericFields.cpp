/*
 * Reads numbers from dialog text items, writes them back and lets the arrow keys step them.
 * Floating-point text goes through GetDoubleFromString and whole numbers through GetLongIText; the
 * float and short readers narrow what these return. EditControlHelper keeps a linked list of
 * fields, and a key reaches it through arrow_step_filter, which asks the one helper named in
 * g_arrow_steps. A step reads the field, works in pixels when the field has a unit, and writes the
 * result back in that unit.
 */
#include "app/dialogs/NumericFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/ToolboxUtilities.h"
#include "platform/core/PascalStrings.h"

namespace {

constexpr short kNotANumberAlert = 12, kOutOfRangeAlert = 13, kBadNumberAlert = 87;
// The whole of a percent field stepped by the arrow keys, in pixels.
constexpr double kArrowPercentReference = 100.0;

// At 72 pixels per inch a centimetre is 72 / 2.54, about 28.35 pixels; with a reference of 200 one
// percent is 2 pixels. pixels2units divides by this result, so the resolution or reference a unit
// uses must not be zero.
double pixels_per_unit(short unit, double resolution, double reference) {
    switch (unit) {
        case kUnitInches: return resolution;
        case kUnitCentimetres: return resolution / 2.54;
        case kUnitPoints: return resolution / 72.27;
        case kUnitPicas: return resolution / 6.0225;
        case kUnitTwoInches: return 2.0 * resolution;
        case kUnitPercent: return reference / 100.0;
        default: return 1.0;
    }
}

std::string item_text(DialogRef dialog, short item) { return GetDialogItemString(dialog, item); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The number at the start of `s` ("." as its point, whatever the C library's locale), the
// count of characters it took.
size_t read_double(const char* s, double* out) {
    const char* p = s;
    // from_chars takes a leading minus but no plus, so one plus is skipped here.
    if (*p == '+') ++p;
    double v = 0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), v);
    // A number beyond the range of a double, such as 1e999, is an error too and counts as no
    // number.
    if (ec != std::errc() || end == p) return 0;
    *out = v;
    // Counted from s with the plus included: "+12.5%" gives 12.5 and a count of 5.
    return size_t(end - s);
}

}  // namespace

double units2pixels(double value, short unit, double resolution, double reference) {
    return value * pixels_per_unit(unit, resolution, reference);
}

double pixels2units(double value, short unit, double resolution, double reference) {
    return value / pixels_per_unit(unit, resolution, reference);
}

bool GetDoubleFromString(unsigned char* text, double* value, double low, double high, bool alert) {
    if (!text || !value) return false;
    char* s = ToCstr(text);
    while (is_blank(*s)) ++s;
    // An inverted range such as 1 to 0 switches off the range test and the alerts. Text with other
    // characters still makes the read fail, but silently.
    const bool checked = high >= low;
    const char separator = get_decimal_point();
    double v = 0;
    if (*s) {
        // The separator is replaced before the test: with a comma as separator "2,5" becomes "2.5"
        // and passes. The whole text is tested, yet only the number at its start counts, so "50%"
        // gives 50 and "5-3" gives 5.
        for (char* c = s; *c; ++c) {
            if (*c == separator) *c = '.';
            if (!std::strchr("0123456789%+-.Ee", *c)) {
                if (alert && checked) stop_alert(kBadNumberAlert);
                return false;
            }
        }
        // What the characters allow but no number starts with ("e", "+-") is refused alike.
        if (!read_double(s, &v)) {
            if (alert && checked) stop_alert(kBadNumberAlert);
            return false;
        }
    }
    // NaN compares false with both limits, so it needs a test of its own.
    if (checked && (v < low || v > high || std::isnan(v))) {
        if (alert) stop_alert(kOutOfRangeAlert);
        return false;
    }
    *value = v;
    return true;
}

bool GetDoubleIText(DialogRef dialog, short item, double* value, double low, double high,
                    bool alert) {
    Str255 text;
    // A Str255 holds 255 characters after its length byte, so longer text is cut first.
    c2pstrcpy(text, item_text(dialog, item).substr(0, 255).c_str());
    return GetDoubleFromString(text, value, low, high, alert);
}

bool GetFloatIText(DialogRef dialog, short item, float* value, float low, float high, bool alert) {
    if (!value) return false;
    // Seeded with the old value, so that writing v back after a refusal leaves the caller's number
    // as it was.
    double v = *value;
    const bool valid = GetDoubleIText(dialog, item, &v, low, high, alert);
    *value = float(v);
    return valid;
}

double QGetDoubleIText(DialogRef dialog, short item) {
    std::string text = item_text(dialog, item);
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    // Stricter at the start than GetDoubleFromString: "+5" and ".5" give 0 here.
    if (i == text.size() || !(text[i] == '-' || (text[i] >= '0' && text[i] <= '9'))) return 0;
    const char separator = get_decimal_point();
    std::replace(text.begin(), text.end(), separator, '.');
    double v = 0;
    return read_double(text.c_str() + i, &v) ? v : 0;
}

bool GetLongIText(DialogRef dialog, short item, long* value, long low, long high) {
    if (!value) return false;
    const bool checked = high >= low;
    const std::string text = item_text(dialog, item);
    bool negative = false, digits = false, valid = true, overflow = false;
    long v = 0;
    for (char c : text) {
        // Blanks are dropped wherever they stand, so "1 000" reads as 1000.
        if (is_blank(c)) continue;
        if (c == '-' && !digits && !negative) {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            const long d = c - '0';
            // Tested before multiplying: v * 10 + d fits a long only while v is at most (max - d)
            // / 10. After an overflow v stays frozen, but the scan goes on, so a stray character
            // further on is still reported as not a number.
            if (v > (std::numeric_limits<long>::max() - d) / 10) overflow = true;
            if (!overflow) v = v * 10 + d;
        } else {
            valid = false;
        }
    }
    if (!valid || !digits) {
        if (checked) stop_alert(kNotANumberAlert);
        return false;
    }
    // v is between 0 and the largest long here, so negating it cannot overflow.
    if (negative) v = -v;
    // A number too long for the field is outside any range it can have.
    if (overflow || (checked && (v < low || v > high))) {
        if (checked) stop_alert(kOutOfRangeAlert);
        return false;
    }
    *value = v;
    return true;
}

bool GetShortIText(DialogRef dialog, short item, short* value, short low, short high) {
    if (!value) return false;
    long v = 0;
    const bool checked = high >= low;
    // An unchecked range goes on as 1 to 0, which is inverted for the long reader too, so that one
    // raises no alert either.
    if (!GetLongIText(dialog, item, &v, checked ? low : 1, checked ? high : 0)) return false;
    // Needed for the unchecked read: 70000 passes the long reader, and the cast below would turn
    // it into 4464.
    if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max()) {
        if (checked) stop_alert(kOutOfRangeAlert);
        return false;
    }
    *value = short(v);
    return true;
}

void PutDoubleUText(DialogRef dialog, short item, double value, short unit) {
    char text[64];
    if (unit == kUnitPixels) {
        // Halves away from zero, as a float; no wrap beyond 16 bits.
        const double f = double(float(value));
        // NaN is taken out first, because clamp cannot bring it into range and converting it to an
        // integer is undefined. The limits are those of a 32-bit long.
        const double r = std::isnan(f) ? 0.0
                                       : std::clamp(std::round(f), -2147483648.0, 2147483647.0);
        std::snprintf(text, sizeof text, "%ld", long(r));
    } else {
        // The clamp bounds the length of the text: sign, 16 digits, point and three decimals make
        // 21 characters, well within the buffer.
        const double v = std::isfinite(value) ? std::clamp(value, -1e15, 1e15) : 0.0;
        const auto [end, ec] =
            std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 3);
        *(ec == std::errc() ? end : text) = 0;
        // Trims "2.500" to "2.5" and "3.000" to "3.0", always leaving one digit after the point.
        // It looks for ".", so it comes before fix_decimal.
        size_t n = std::strlen(text);
        while (n > 2 && text[n - 1] == '0' && text[n - 2] != '.') text[--n] = 0;
        fix_decimal(text);
    }
    remove_blanks(text);
    PutItemText(dialog, item, text);
}

// ---- arrow-key fields ----

struct EditControlHelper::S_EditControl {
    short item = 0;
    short kind = 0;  // 1 floating point, 2 integer
    // Borrowed from the caller: both pointers must stay valid as long as a key can reach the
    // field.
    short* unit = nullptr;
    double* resolution = nullptr;
    // These three serve kind 1; the long ones below serve kind 2.
    double minimum = 0, maximum = 0, step = 0;
    long lminimum = 0, lmaximum = 0, lstep = 0;
    DialogItemType itemKind = 0;
    Handle itemHandle = nullptr;
    Rect itemBox{0, 0, 0, 0};
    S_EditControl* next = nullptr;
};

EditControlHelper::~EditControlHelper() {
    while (fields_) {
        S_EditControl* next = fields_->next;
        delete fields_;
        fields_ = next;
    }
}

// Appends at the end, so when an item is added twice HandleEvent finds the first entry. Failures
// are thrown as string literals, which a handler must catch as const char*.
EditControlHelper::S_EditControl* EditControlHelper::AddNewItem(short item) {
    if (!dialog_) throw "AddNewItem: you forgot to specify a DialogRef";
    auto* field = new (std::nothrow) S_EditControl;
    if (!field) throw "AddNewItem: could not create new_item";
    field->item = item;
    GetDialogItem(dialog_, item, &field->itemKind, &field->itemHandle, &field->itemBox);
    S_EditControl** last = &fields_;
    while (*last) last = &(*last)->next;
    *last = field;
    return field;
}

void EditControlHelper::TrapUpDownArrow(short item, double minimum, double maximum, double step,
                                        short* unit, double* resolution) {
    S_EditControl* f = AddNewItem(item);
    f->kind = 1;
    f->minimum = minimum;
    f->maximum = maximum;
    f->step = step;
    f->unit = unit;
    f->resolution = resolution;
}

void EditControlHelper::TrapUpDownArrow(short item, long minimum, long maximum, long step) {
    S_EditControl* f = AddNewItem(item);
    f->kind = 2;
    f->lminimum = minimum;
    f->lmaximum = maximum;
    f->lstep = step;
}

namespace {
// Not owned: name null before the helper is destroyed, or the next key would follow a dangling
// pointer.
EditControlHelper* g_arrow_steps = nullptr;
}  // namespace

void set_arrow_step_fields(EditControlHelper* helper) { g_arrow_steps = helper; }

// True ends the current ModalDialog call with the focused item as its hit; false leaves the event
// to the dialog's normal handling.
Boolean arrow_step_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
    if (!g_arrow_steps || !event || (event->what != keyDown && event->what != autoKey)) return false;
    const DialogItemIndex focus = GetDialogKeyboardFocusItem(dialog);
    if (!g_arrow_steps->HandleEvent(focus, event)) return false;
    *item = focus;
    return true;
}

bool EditControlHelper::HandleEvent(short item, EventRecord* event) {
    if (!event) return false;
    for (S_EditControl* f = fields_; f; f = f->next)
        if (f->item == item) return HandleUpDownArrows(*f, *event);
    return false;
}

bool EditControlHelper::HandleUpDownArrows(S_EditControl& f, const EventRecord& event) {
    if (event.what != keyDown && event.what != autoKey) return false;
    double minimum, maximum, step;
    if (f.kind == 1) {
        minimum = f.minimum, maximum = f.maximum, step = f.step;
    } else if (f.kind == 2) {
        minimum = double(f.lminimum), maximum = double(f.lmaximum), step = double(f.lstep);
    } else {
        throw "HandleUpDownArrows: undefined UnitType";
    }
    const bool inUnits = f.unit && f.resolution;
    double low = minimum, high = maximum;
    if (inUnits) {
        // The text is in the user's unit but the limits are in pixels: at 72 pixels per inch a
        // maximum of 144 pixels is read as 2 inches.
        low = pixels2units(minimum, *f.unit, *f.resolution, kArrowPercentReference);
        high = pixels2units(maximum, *f.unit, *f.resolution, kArrowPercentReference);
    }
    double v = 0;
    // Read without alerts: when the text is invalid or out of range, the key is not consumed and
    // the field stays as it is.
    if (!GetDoubleIText(dialog_, f.item, &v, low, high, false)) return false;
    if (inUnits) v = units2pixels(v, *f.unit, *f.resolution, kArrowPercentReference);
    const UInt8 key = UInt8((event.message & keyCodeMask) >> 8);
    if (key == 0x7E) {
        // A step beyond the limit lands on it: 9.95 plus 0.1 with a maximum of 10 gives 10.
        v = std::min(maximum, v + step);
    } else if (key == 0x7D) {
        v = std::max(minimum, v - step);
    } else {
        return false;
    }
    if (inUnits) v = pixels2units(v, *f.unit, *f.resolution, kArrowPercentReference);
    if (f.kind == 1) {
        if (f.unit)
            PutDoubleUText(dialog_, f.item, v, *f.unit);
        else
            PutDoubleIText(dialog_, f.item, v);
    } else {
        // The text was read as a double, so "2.7" stepped up by 1 is 3.7 and is written as 3.
        PutLongIText(dialog_, f.item, long(v));
    }
    SelectDialogItemText(dialog_, f.item, 0, 32767);
    return true;
}
