/*
 * Compares a brush with a reference brush and reports the fields that differ as numbered
 * parameters through three callbacks. encode_modified_fields turns an included table into code: a
 * row's form picks the Encoder method that compares the two values and sends the current one.
 * Encoder counts what it sends, and the build rows depend on that count, so the order of the table
 * matters. The plug-in query is shared state that must be installed before a plug-in method can be
 * sent by identifier.
 */
#include <cmath>
#include <cstring>

#include "brushes/BrushDefinition.h"

namespace {

CurrentPluginBrushProc gPluginQuery = nullptr;

constexpr short kMethodParameter = 3, kPlainMethod = 2, kPluginMethodToken = 287;
constexpr short kFirstPluginMethod = 100;

// x × 65536 + 0.5 truncated toward zero, as the controls make their 16.16 values; beyond the
// range the limits, and 0 for a value that is no number.
long fixed_of(double x) {
    // 1.5 gives 98304.5 and so 98304, while -1.0 gives -65535.5 and so -65535, because truncation
    // moves toward zero.
    const double v = x * 65536.0 + 0.5;
    if (std::isnan(v)) return 0;
    // The limits are tested while the value is still a double, since converting one that long
    // can't hold is undefined.
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return -0x7FFFFFFF - 1;
    return long(std::trunc(v));
}

// A value that is no number differs from everything, itself included.
bool differ(float a, float b) { return !(a == b); }
template <class T>
bool differ(T a, T b) {
    return a != b;
}

// The stored expression source, an out-of-range one counting as the first source.
SInt8 stored_source(SInt8 value, SInt8 last) { return value >= 1 && value <= last ? value : 1; }

struct Encoder {
    void* context;
    ModifiedShortProc short_proc;
    ModifiedLongProc long_proc;
    ModifiedStringProc string_proc;
    // Counts a change even when its callback is null, so BUILD rows don't depend on which
    // callbacks were given.
    int sent = 0;

    void send_short(short parameter, short value) {
        ++sent;
        if (short_proc) short_proc(context, parameter, value);
    }
    void send_long(short parameter, long value) {
        ++sent;
        if (long_proc) long_proc(context, parameter, value);
    }
    void send_string(short token, unsigned char* string) {
        ++sent;
        if (string_proc) string_proc(context, token, string);
    }

    void F(float now, float stored, short parameter, UInt32) {
        if (differ(now, stored)) send_long(parameter, fixed_of(now));
    }
    void I(SInt16 now, SInt16 stored, short parameter, UInt32) {
        // Makes a whole number 16.16: 3 is sent as 196608.
        if (now != stored) send_long(parameter, long(SInt32(now) * 65536));
    }
    template <class V>
    void S(V now, V stored, short parameter, UInt32) {
        if (now != stored) send_short(parameter, short(UInt16(now)));
    }
    void T(Boolean now, Boolean stored, short parameter, UInt32) {
        if (now != stored) send_short(parameter, now ? 1 : 0);
    }
    template <class Bits>
    void B(Bits now, Bits stored, short parameter, UInt32 bit) {
        // The exclusive or leaves the changed bits, so a row reacts to its own bit and ignores the
        // rest of the field.
        if ((now ^ stored) & bit) send_short(parameter, (now & bit) ? 1 : 0);
    }
    void A10(SInt8 now, SInt8 stored, short parameter, UInt32) {
        // Only the stored side is normalised: a stored 0 counts as 1, so a current 1 sends
        // nothing.
        if (now != stored_source(stored, 10)) send_short(parameter, now);
    }
    void A11(SInt8 now, SInt8 stored, short parameter, UInt32) {
        if (now != stored_source(stored, 11)) send_short(parameter, now);
    }
};

}  // namespace

// With tapering off the result is 10.0 in 16.16. Otherwise it is the natural logarithm of the
// distance, so 1 gives 0; a distance that is zero, negative or not finite gives 0 as well.
Fixed resat_taper_value(const BrushDefinition& b) {
    if (!b.tapering_resat) return 0xA0000;
    const float d = b.resat_taper_dist;
    return d > 0 && std::isfinite(d) ? Fixed(fixed_of(double(std::log(d)))) : 0;
}

void install_current_plugin_brush_query(CurrentPluginBrushProc query) { gPluginQuery = query; }

bool query_current_plugin_brush(const BrushDefinition& brush, unsigned char* identifier) {
    return gPluginQuery && gPluginQuery(brush, identifier);
}

void BrushDefinition::encode_modified_fields(void* context, const BrushDefinition& ref,
                                             ModifiedShortProc short_proc,
                                             ModifiedLongProc long_proc,
                                             ModifiedStringProc string_proc) const {
    Encoder e{context, short_proc, long_proc, string_proc};
    // The resaturation taper travels as its control's value, compared as the distance.
    auto D = [&](float now, float stored, short parameter, UInt32) {
        if (differ(now, stored)) e.send_long(parameter, resat_taper_value(*this));
    };
    // Methods from 100 up belong to plug-ins and travel as an identifier string. When the query
    // yields none, plain method 2 is sent in its place.
    auto method = [&](SInt16 now, SInt16 stored, short parameter) {
        if (now == stored) return;
        if (now < kFirstPluginMethod) {
            e.send_short(parameter, now);
            return;
        }
        unsigned char identifier[256] = {};
        if (query_current_plugin_brush(*this, identifier))
            e.send_string(kPluginMethodToken, identifier);
        else
            e.send_short(kMethodParameter, kPlainMethod);
    };
#define FORM_F e.F
#define FORM_I e.I
#define FORM_S e.S
#define FORM_T e.T
#define FORM_B e.B
#define FORM_D D
#define FORM_A10 e.A10
#define FORM_A11 e.A11
// Both values go out when either has changed, so the two arrive together.
#define PAIR(field, parameter, field2, parameter2)                        \
    if (differ(field, ref.field) || differ(field2, ref.field2)) {         \
        e.send_long(parameter, fixed_of(field));                          \
        e.send_long(parameter2, fixed_of(field2));                        \
    }
#define ROW(field, parameter, form, bit) FORM_##form(field, ref.field, parameter, bit);
// Sends only if something earlier in the table was sent, so a BUILD row has to follow the rows it
// serves.
#define BUILD(parameter) \
    if (e.sent > 0) e.send_short(parameter, 0);
#define METHOD(field, parameter) method(field, ref.field, parameter);
#include "resources/brushes/modified-fields.txt"
#undef FORM_F
#undef FORM_I
#undef FORM_S
#undef FORM_T
#undef FORM_B
#undef FORM_D
#undef FORM_A10
#undef FORM_A11
}
