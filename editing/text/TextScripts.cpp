/*
 * Turns text-layer commands into script tokens and back, and plays them on the document. Each
 * command has a handler that is called with a mode: register, text to token, token to text, play,
 * or list the elements. For most commands the typed script text and the recorder share one write
 * function, while printing and playing share one read function that refuses a damaged token before
 * anything is changed. The code that writes, reads and lists a token must agree on the order and
 * size of its elements. Playing works on the active text layer or on canvas::main_buffer.
 */
#include "editing/text/TextScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextRecorders.h"
#include "editing/text/TextSnapshots.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "editing/text/FontMenu.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Lengths include the 8 header bytes. A range token is 8 + 2 + 2 = 12, a character token 8 + 2 + 2
// + 4 = 16, and a parameter token 8 plus 164 bytes of elements. Adding or resizing an element
// means changing its constant too, because sized accepts nothing but the exact length.
constexpr SInt32 kRangeLength = 12, kCharLength = 16, kCreateLength = 16, kParameterLength = 172;
// A curve token has 8 + 4 + 4 + 4 = 20 bytes up to the end of its size field, and that size counts
// whatever follows. A paste token has 8 + 2 + 2 + 2 = 14 bytes before its text.
constexpr SInt32 kBackspaceLength = 10, kCurveHeader = 20, kPasteHeader = 14;
// The highest selection index a token may carry, itself allowed. It bounds the token only;
// select_range compares the index with the real text.
constexpr short kIndexLimit = 1024;
constexpr long kTextByteLimit = 1023;
constexpr long kLargestCode = 0x10FFFF;
// A path of more segments than this is taken for damage rather than allocated.
constexpr SInt32 kMostSegments = 4096;
constexpr long kMostShapeBytes = 100000000;
// Counts for the channel calls are held in a short, which ends at 32767, so longer blocks go
// through in pieces: 70000 bytes as 32000, 32000 and 6000.
constexpr short kPiece = 32000;
constexpr short kNoMemoryAlert = 11;
// Includes the terminating zero, so a font name has at most 63 bytes.
constexpr short kFontNameField = 64;

// Reads a token's elements in order; once one is missing every later one reads as 0.
struct reader {
    session_channel* c;
    // Once false it stays false, and the && in each read then leaves the channel alone. A caller
    // can read a whole token and test ok at the end, but has to test it earlier when a value
    // serves as a count or a size.
    bool ok = true;
    SInt16 s16() {
        SInt16 v = 0;
        ok = ok && session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) == 0;
        return ok ? v : 0;
    }
    SInt32 s32() {
        SInt32 v = 0;
        ok = ok && session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementLongs) == 0;
        return ok ? v : 0;
    }
    float f32() {
        // The float travels as the 32 bits of a long, and memcpy moves the bits without converting
        // the number. After a failed read the bits are 0, which is 0.0.
        const SInt32 bits = s32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A null target is handed on as null for every piece instead of being offset. With n = 0 the
    // loop does not run and the answer is ok as it stood.
    bool bytes(char* into, long n) {
        for (long done = 0; ok && done < n; done += kPiece) {
            const short k = short(n - done < kPiece ? n - done : kPiece);
            ok = session_get_bytes(c, into ? into + done : nullptr, k, kElementBytes) == 0;
        }
        return ok;
    }
};

// Writes the bits of the float as a long, the form reader::f32 takes back. A numeric cast would
// lose the fraction.
void put_float(const token_writer& w, float v) {
    SInt32 bits;
    std::memcpy(&bits, &v, 4);
    w.s32(bits);
}

// Uses the same pieces as reader::bytes. With n = 0 nothing is written, which is the case for a
// type_text_character token without data.
void put_bytes(const token_writer& w, const char* data, long n) {
    for (long done = 0; done < n; done += kPiece) {
        const short k = short(n - done < kPiece ? n - done : kPiece);
        w.put(data + done, k, kElementBytes);
    }
}

// Sets the error and gives false, so a parser can refuse a value in one return statement.
bool bad_value() {
    set_script_text_error(kTextBadValue);
    return false;
}

// A token of exactly this length: a shorter one is reported as such by the channel reader.
bool sized(const token_header* h, SInt32 length) {
    // The null test has to come first, as the rest reads the header. Taking off the 8 header
    // bytes, a range token needs 12 - 8 = 4 bytes of data. The last test also refuses a token that
    // is too long.
    return h && token_has_data(h, length - 8) && h->length == length;
}

bool in_index_range(SInt32 v) { return v >= 0 && v <= kIndexLimit; }

// 32768 and -32768 themselves pass; NaN and the infinities do not.
bool finite_setting(float v) { return std::isfinite(v) && std::fabs(v) <= 32768.0f; }

// A code point a text can hold: not 0, not a surrogate half, within Unicode.
bool text_code(long code) {
    return code > 0 && code <= kLargestCode && !(code >= 0xD800 && code <= 0xDFFF);
}

// A text the quoted form reads back whole: no quote, no control character, within 255 bytes.
bool quotable(const std::string& s) {
    // The quoted form is read into a string with a single length byte, which counts no further
    // than 255.
    if (s.size() > 255) return false;
    // Bytes are compared as unsigned, so the high bytes of UTF-8 count as 128 and up. As negative
    // chars they would fall below 32 and send every text with an accent to the hex form.
    for (char ch : s)
        if (ch == '"' || static_cast<unsigned char>(ch) < 32) return false;
    return true;
}

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print(const char* format, ...) {
    // Holds 511 characters and the zero; vsnprintf cuts off the rest. A longer command has to be
    // split over several calls, as print_parameters does.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    script_output(line);
}

// What follows an edit of the current text layer's characters.
void characters_edited(canvas* doc, text_cruiser* layer) {
    // To be called after the edit, so that the name is renewed from the new characters. doc is
    // written to without a test, so callers must pass a real canvas.
    update_text_layer_name(layer);
    doc->changed = true;
    text_layers_changed();
}

// The current text layer's text with its selection start..end, when both lie within its
// characters.
CText* select_range(text_cruiser* layer, SInt32 start, SInt32 end) {
    CText* t = layer ? layer->text : nullptr;
    if (!t || !t->placement) return nullptr;
    const SInt32 n = SInt32(t->placement->characters.size());
    // With 5 characters, 5 is accepted as the place after the last one and 6 is refused. Indexes
    // count entries of characters, not UTF-8 bytes. Negative values are not tested here: the read
    // functions have refused them, and the casts to unsigned below rely on that. A start above end
    // is passed on as it is.
    if (start > n || end > n) return nullptr;
    t->placement->SetSelection(unsigned(start), unsigned(end));
    return t;
}

// ---- Range tokens: text_delete, text_cut, text_clear ----

struct range_token {
    SInt16 start = 0, end = 0;
};

bool read_range(session_channel* c, const token_header* h, range_token& t) {
    if (!sized(h, kRangeLength)) return false;
    reader r{c};
    t.start = r.s16();
    t.end = r.s16();
    // A failed read leaves zeros, which would pass as a valid range, so r.ok has to be part of the
    // answer.
    return r.ok && in_index_range(t.start) && in_index_range(t.end);
}

// With a null channel the token goes to the recording channels. That is how the recorders share
// this function with the text-to-token mode, which passes the channel it was given.
void write_range(session_channel* c, short token, UInt32 start, UInt32 end) {
    const token_writer w{c};
    w.header(token, kRangeLength);
    w.s16(SInt16(start));
    w.s16(SInt16(end));
}

// The whole handler of the three commands that carry nothing but a selection. self is the public
// handler; it is registered for both the keyword and the token, so later calls come back here with
// the matching token, keyword and play function.
bool range_command(short mode, session_channel* c, token_header* h, char** text, short token,
                   const char* keyword, script_handler self, bool (*play)(text_cruiser*, const range_token&)) {
    range_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The limits are those of read_range, so a token written from text passes its range
            // test. assure_eol comes last and refuses leftover words before anything is written.
            short s = 0, e = 0;
            if (!text || !kw_short(text, "start", &s, 0, kIndexLimit) ||
                !kw_short(text, "end", &e, 0, kIndexLimit) || !assure_eol(text))
                return false;
            write_range(c, token, UInt32(s), UInt32(e));
            return true;
        }
        case kScriptTokenToText:
            if (!read_range(c, h, t)) return false;
            print("%s start %d end %d\n", keyword, t.start, t.end);
            return true;
        case kScriptPlay: {
            if (!read_range(c, h, t)) return false;
            canvas* doc;
            text_cruiser* layer;
            // doc and layer have no value until text_layer_active returns true. Having no active
            // text layer counts as success with nothing done; false is kept for a damaged token or
            // a selection outside the text.
            if (!text_layer_active(doc, layer)) return true;
            return play(layer, t);
        }
        case kScriptListElements:
            if (!sized(h, kRangeLength)) return false;
            // Each entry takes the offset of its element before the read that passes over it, so
            // entries and reads must alternate in token order.
            add_sl_short(83, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(85, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

bool play_delete(text_cruiser* layer, const range_token& r) {
    CText* t = select_range(layer, r.start, r.end);
    if (!t) return false;
    t->DeleteCharacter(true);
    // The canvas of the text itself comes first; main_buffer stands in when it has none.
    characters_edited(t->GetCanvas() ? t->GetCanvas() : canvas::main_buffer, layer);
    return true;
}

bool play_cut(text_cruiser* layer, const range_token& r) {
    CText* t = select_range(layer, r.start, r.end);
    if (!t) return false;
    // Cut works on the placement directly, so the floater bounds of the CText are updated in a
    // separate step after it. play_clear keeps the same order.
    t->placement->Cut();
    t->UpdateFloaterBounds();
    characters_edited(canvas::main_buffer, layer);
    return true;
}

bool play_clear(text_cruiser* layer, const range_token& r) {
    CText* t = select_range(layer, r.start, r.end);
    if (!t) return false;
    t->placement->Clear();
    t->UpdateFloaterBounds();
    characters_edited(canvas::main_buffer, layer);
    return true;
}

// ---- text_char ----

struct char_token {
    SInt16 start = 0, end = 0;
    SInt32 code = 0;
};

bool read_char(session_channel* c, const token_header* h, char_token& t) {
    if (!sized(h, kCharLength)) return false;
    reader r{c};
    t.start = r.s16();
    t.end = r.s16();
    t.code = r.s32();
    // Applies the same test as the text form, so a token holding 0 or a surrogate such as 0xD800
    // is refused before it can be inserted.
    return r.ok && in_index_range(t.start) && in_index_range(t.end) && text_code(t.code);
}

void write_char(session_channel* c, const char_token& t) {
    const token_writer w{c};
    w.header(kTextCharToken, kCharLength);
    w.s16(t.start);
    w.s16(t.end);
    w.s32(t.code);
}

// ---- text_create ----

constexpr double kCreateLimit = 16382;

// Makes no range test: a point outside the limits is still printed as it was recorded, and
// create_point brings it into range only when the token is played.
bool read_create(session_channel* c, const token_header* h, SInt32& x, SInt32& y) {
    if (!sized(h, kCreateLength)) return false;
    reader r{c};
    x = r.s32();
    y = r.s32();
    return r.ok;
}

void write_create(session_channel* c, SInt32 x, SInt32 y) {
    const token_writer w{c};
    w.header(kTextCreateToken, kCreateLength);
    w.s32(x);
    w.s32(y);
}

// A recorded point as the text form would give it: within 0 to 16,382 pixels.
Fixed create_point(SInt32 v) {
    // 16382 * 65536 is 1,073,610,752, which fits a signed 32-bit value. A recorded -1.0 (-65536)
    // becomes 0, and 20000.0 (1,310,720,000) becomes 16382.0.
    const SInt32 most = SInt32(kCreateLimit * 65536);
    return v < 0 ? 0 : v > most ? most : v;
}

// ---- text_paste ----

// The text's bytes with its terminating zero, and one more when the length is even.
SInt32 paste_padding(SInt32 length) { return (length & 1) ? length + 1 : length + 2; }

// Checks the size in two steps, because the full length is known only from the token itself: first
// that the three shorts are there, then that the token has exactly the size they call for.
bool read_paste(session_channel* c, const token_header* h, range_token& range, std::string& s) {
    if (!h || !token_has_data(h, kPasteHeader - 8)) return false;
    reader r{c};
    range.start = r.s16();
    range.end = r.s16();
    const SInt16 length = r.s16();
    // The length is bounded before it is used, which keeps the padded size at 1024 or less and so
    // within the 1025 bytes of the buffer.
    if (!r.ok || !in_index_range(range.start) || !in_index_range(range.end) || length < 1 ||
        length > kTextByteLimit)
        return false;
    // A 4-byte and a 5-byte text both take 6 bytes, so the token length stays even: 14 + 6 = 20 in
    // both cases.
    const SInt32 padded = paste_padding(length);
    if (h->length != kPasteHeader + padded || !token_has_data(h, kPasteHeader - 8 + padded))
        return false;
    char bytes[kTextByteLimit + 2];
    if (!r.bytes(bytes, padded)) return false;
    // The length is the text's own: no zero before it, one right after it.
    if (std::memchr(bytes, 0, size_t(length)) || bytes[length] != 0) return false;
    s.assign(bytes, size_t(length));
    return true;
}

void write_paste(session_channel* c, UInt32 start, UInt32 end, const std::string& s) {
    const SInt32 length = SInt32(s.size());
    const SInt32 padded = paste_padding(length);
    // Zero-filled, so the terminating zero and the padding byte need no step of their own. Callers
    // must keep s within 1023 bytes: the hex form limits its size, a quoted text has at most 255,
    // and rec_text_paste turns longer ones away.
    char bytes[kTextByteLimit + 2] = {};
    std::memcpy(bytes, s.data(), s.size());
    const token_writer w{c};
    w.header(kTextPasteToken, kPasteHeader + padded);
    w.s16(SInt16(start));
    w.s16(SInt16(end));
    w.s16(SInt16(length));
    put_bytes(w, bytes, padded);
}

// ---- text_parameter_change ----

struct parameter_token {
    // The token carries the font as a name only, so p.font is set just before the parameters are
    // applied to a layer.
    text_parameters p;
    char font[kFontNameField] = {};
};

// The reads must stay in this order: write_parameters writes the same sequence and
// parameter_elements lists it. Nothing is applied to a layer here, so a token that fails half way
// leaves only the caller's t partly filled.
bool read_parameters(session_channel* c, const token_header* h, parameter_token& t) {
    if (!sized(h, kParameterLength)) return false;
    reader r{c};
    text_parameters& p = t.p;
    p.centre.x = r.f32();
    p.centre.y = r.f32();
    // A field without a zero among its 64 bytes is refused, since the name is later used as a C
    // string.
    if (!r.bytes(t.font, kFontNameField) || !std::memchr(t.font, 0, kFontNameField)) return false;
    p.justification = r.s32();
    p.point_size = r.f32();
    p.ratio = r.f32();
    p.angle = r.f32();
    p.slant = r.f32();
    p.tracking = r.f32();
    p.leading = r.f32();
    p.shadow_method = r.s32();
    p.curve_mode = r.s32();
    p.text_offset = r.f32();
    // A long with its top byte in use, a negative one for example, becomes a UInt32 above 0xFFFFFF
    // and is refused by the test at the end.
    p.colour = UInt32(r.s32());
    p.opacity = r.f32();
    p.composite_method = r.s16();
    p.blur = r.f32();
    p.blur_method = r.s32();
    p.motion_direction = r.f32();
    p.shadow_colour = UInt32(r.s32());
    p.shadow_opacity = r.f32();
    p.shadow_composite_method = r.s16();
    p.shadow_blur = r.f32();
    p.shadow_blur_method = r.s32();
    p.shadow_motion_direction = r.f32();
    p.shadow_offset.x = r.f32();
    p.shadow_offset.y = r.f32();
    return r.ok && text_parameters_valid(p) && p.colour <= 0xFFFFFF && p.shadow_colour <= 0xFFFFFF;
}

void write_parameters(session_channel* c, const parameter_token& t) {
    const text_parameters& p = t.p;
    const token_writer w{c};
    // The elements after the header must add up to 164 bytes: 8 for the centre, 64 for the font
    // name and 92 for the rest.
    w.header(kTextParameterChangeToken, kParameterLength);
    put_float(w, p.centre.x);
    put_float(w, p.centre.y);
    put_bytes(w, t.font, kFontNameField);
    w.s32(p.justification);
    // The order in the braces is the order in the token, so these six cannot be rearranged without
    // changing read_parameters as well.
    for (float v : {p.point_size, p.ratio, p.angle, p.slant, p.tracking, p.leading}) put_float(w, v);
    w.s32(p.shadow_method);
    w.s32(p.curve_mode);
    put_float(w, p.text_offset);
    w.s32(SInt32(p.colour));
    put_float(w, p.opacity);
    w.s16(p.composite_method);
    put_float(w, p.blur);
    w.s32(p.blur_method);
    put_float(w, p.motion_direction);
    w.s32(SInt32(p.shadow_colour));
    put_float(w, p.shadow_opacity);
    w.s16(p.shadow_composite_method);
    put_float(w, p.shadow_blur);
    w.s32(p.shadow_blur_method);
    put_float(w, p.shadow_motion_direction);
    put_float(w, p.shadow_offset.x);
    put_float(w, p.shadow_offset.y);
}

// Splits the command over lines, each later one starting with the keyword that
// parameters_from_text expects of a continuation line. Words and order must change in both
// together, or a printed script no longer reads back.
void print_parameters(const parameter_token& t) {
    const text_parameters& p = t.p;
    // Colours are packed with red highest: 0xFF8000 prints as red 255 green 128 blue 0.
    auto red = [](UInt32 c) { return int((c >> 16) & 0xFF); };
    auto green = [](UInt32 c) { return int((c >> 8) & 0xFF); };
    auto blue = [](UInt32 c) { return int(c & 0xFF); };
    auto f = [](float v) { return float_text(v); };
    // A name holding a quote or a backslash reads back only escaped.
    print("text_parameter_change origin x %s y %s font %s justification %ld point_size %s\n",
          f(p.centre.x).c_str(), f(p.centre.y).c_str(), escaped_qstring(t.font).c_str(),
          long(p.justification), f(p.point_size).c_str());
    print("  ratio %s angle %s slant %s tracking %s leading %s shadow_method %ld\n",
          f(p.ratio).c_str(), f(p.angle).c_str(), f(p.slant).c_str(), f(p.tracking).c_str(),
          f(p.leading).c_str(), long(p.shadow_method));
    print("  curve_mode %ld centering %s color red %d green %d blue %d opacity %s composite_method %d\n",
          long(p.curve_mode), f(p.text_offset).c_str(), red(p.colour), green(p.colour),
          blue(p.colour), f(p.opacity).c_str(), p.composite_method);
    print("  blur %s blur_method %ld motion_dir %s shadow_color red %d green %d blue %d shadow_opacity %s\n",
          f(p.blur).c_str(), long(p.blur_method), f(p.motion_direction).c_str(),
          red(p.shadow_colour), green(p.shadow_colour), blue(p.shadow_colour),
          f(p.shadow_opacity).c_str());
    print("  shadow_composite_method %d shadow_blur %s shadow_blur_method %ld shadow_motion_dir %s\n",
          p.shadow_composite_method, f(p.shadow_blur).c_str(), long(p.shadow_blur_method),
          f(p.shadow_motion_direction).c_str());
    print("  shadow_offset x %s y %s\n", f(p.shadow_offset.x).c_str(), f(p.shadow_offset.y).c_str());
    script_output("end_text_parameter_change\n");
}

constexpr float kAny = 1, kNone = 0;  // bounds of a value that has none (low above high)

bool colour_in(char** text, const char* keyword, UInt32& colour) {
    short rgb[3];
    if (!kw_next(text, keyword)) return false;
    static const char* const kParts[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
        if (!kw_short(text, kParts[i], &rgb[i], 0, 255)) return false;
    // 255, 128 and 0 give 0xFF8000. Each part was limited to 0 to 255, so none spills into the
    // next and the result passes the 0xFFFFFF test of read_parameters. A failure before this line
    // leaves colour untouched.
    colour = UInt32(rgb[0]) << 16 | UInt32(rgb[1]) << 8 | UInt32(rgb[2]);
    return true;
}

bool long_in(char** text, const char* keyword, SInt32& v) {
    long l = 0;
    if (!kw_long(text, keyword, &l, 1, 0)) return false;
    // Where long has 64 bits, a script can give 3000000000, which the cast below would turn into a
    // different number. The lower limit is written as a subtraction because its positive
    // counterpart does not fit a 32-bit long.
    if (l < -0x7FFFFFFFL - 1 || l > 0x7FFFFFFFL) return bad_value();
    v = SInt32(l);
    return true;
}

bool short_in(char** text, const char* keyword, SInt16& v) {
    short s = 0;
    if (!kw_short(text, keyword, &s, 1, 0)) return false;
    v = s;
    return true;
}

// Reads back what print_parameters writes. Each || chain stops at the first word or value that
// does not fit, so the keywords are accepted in this order only. On false t may be partly filled
// and has to be dropped.
bool parameters_from_text(char** text, parameter_token& t) {
    text_parameters& p = t.p;
    char line[258];
    unsigned char font[256];
    if (!kw_next(text, "origin") || !kw_float(text, "x", &p.centre.x, kAny, kNone) ||
        !kw_float(text, "y", &p.centre.y, kAny, kNone) || !kw_next(text, "font") ||
        !input_escaped_qstring(text, font) || !long_in(text, "justification", p.justification) ||
        !kw_float(text, "point_size", &p.point_size, kAny, kNone) || !assure_eol(text))
        return false;
    // font[0] is the length byte and the name starts at font + 1. A name of 63 bytes still fits
    // with its zero; one of 64 does not. A zero inside the name is refused because it would end
    // the name early in the token.
    if (font[0] >= kFontNameField || std::memchr(font + 1, 0, font[0])) return bad_value();
    std::memcpy(t.font, font + 1, font[0]);
    t.font[font[0]] = 0;
    // continuation_line has already taken the keyword, hence the null keyword for the ratio
    // itself. The lines for curve_mode, blur and shadow_composite_method work the same way.
    if (!continuation_line(text, line, "ratio") || !kw_float(text, nullptr, &p.ratio, kAny, kNone) ||
        !kw_float(text, "angle", &p.angle, kAny, kNone) ||
        !kw_float(text, "slant", &p.slant, kAny, kNone) ||
        !kw_float(text, "tracking", &p.tracking, kAny, kNone) ||
        !kw_float(text, "leading", &p.leading, kAny, kNone) ||
        !long_in(text, "shadow_method", p.shadow_method) || !assure_eol(text))
        return false;
    if (!continuation_line(text, line, "curve_mode") || !long_in(text, nullptr, p.curve_mode) ||
        !kw_float(text, "centering", &p.text_offset, kAny, kNone) ||
        !colour_in(text, "color", p.colour) || !kw_float(text, "opacity", &p.opacity, 0, 1) ||
        !short_in(text, "composite_method", p.composite_method) || !assure_eol(text))
        return false;
    if (!continuation_line(text, line, "blur") || !kw_float(text, nullptr, &p.blur, kAny, kNone) ||
        !long_in(text, "blur_method", p.blur_method) ||
        !kw_float(text, "motion_dir", &p.motion_direction, kAny, kNone) ||
        !colour_in(text, "shadow_color", p.shadow_colour) ||
        !kw_float(text, "shadow_opacity", &p.shadow_opacity, 0, 1) || !assure_eol(text))
        return false;
    if (!continuation_line(text, line, "shadow_composite_method") ||
        !short_in(text, nullptr, p.shadow_composite_method) ||
        !kw_float(text, "shadow_blur", &p.shadow_blur, kAny, kNone) ||
        !long_in(text, "shadow_blur_method", p.shadow_blur_method) ||
        !kw_float(text, "shadow_motion_dir", &p.shadow_motion_direction, kAny, kNone) ||
        !assure_eol(text))
        return false;
    if (!continuation_line(text, line, "shadow_offset") ||
        !kw_float(text, "x", &p.shadow_offset.x, kAny, kNone) ||
        !kw_float(text, "y", &p.shadow_offset.y, kAny, kNone) || !assure_eol(text))
        return false;
    // The closing keyword is required even though it carries no value, so a command that breaks
    // off after its last setting is refused.
    if (!continuation_line(text, line, "end_text_parameter_change") || !assure_eol(text)) return false;
    // What playing would refuse is refused here, with the line that holds it.
    return text_parameters_valid(p) ? true : bad_value();
}

// Enters every element at its channel offset without using its value. The caller has checked the
// token length, which this relies on.
void parameter_elements(session_channel* c) {
    auto at = [c] { return get_session_offset(c); };
    auto skip = [c](short n) { session_get_bytes(c, nullptr, n, kElementBytes); };
    struct element {
        char kind;  // f float, l int32, s int16, c colour, n font name
        short label;
        // Handed on for the float rows only. The two rows with 0 to 1 are the opacities, which
        // have the same limits in the text form.
        float low, high;
    };
    // The rows must match read_parameters in order and size; together they pass over 164 bytes. A
    // row that is missing or has the wrong kind would shift the offset of every element after it.
    static const element kElements[] = {
        {'f', 322, 0, 0}, {'f', 323, 0, 0}, {'n', 350, 0, 0}, {'l', 299, 0, 0}, {'f', 51, 0, 0},
        {'f', 83, 0, 0},  {'f', 55, 0, 0},  {'f', 371, 0, 0}, {'f', 174, 0, 0}, {'f', 175, 0, 0},
        {'l', 185, 0, 0}, {'l', 299, 0, 0}, {'f', 134, 0, 0}, {'c', 65, 0, 0},  {'f', 62, 0, 1},
        {'s', 227, 0, 0}, {'f', 416, 0, 0}, {'l', 299, 0, 0}, {'f', 320, 0, 0}, {'c', 65, 0, 0},
        {'f', 62, 0, 1},  {'s', 227, 0, 0}, {'f', 416, 0, 0}, {'l', 299, 0, 0}, {'f', 320, 0, 0},
        {'f', 259, 0, 0}, {'f', 260, 0, 0}};
    for (const element& e : kElements) {
        switch (e.kind) {
            case 'f':
                add_sl_float(e.label, at(), e.low, e.high);
                skip(4);
                break;
            case 'l':
                add_sl_long(e.label, at(), 0, 0);
                skip(4);
                break;
            case 's':
                add_sl_short(e.label, at(), -32768, 32767);
                skip(2);
                break;
            case 'c':
                add_sl_Pixel(e.label, at());
                skip(4);
                break;
            default:
                add_sl_string_block(e.label, at(), kFontNameField);
                skip(kFontNameField);
                break;
        }
    }
}

// ---- text_curve_change ----

struct curve_token {
    Vector2D centre;
    float angle = 0, centering = 0;
    struct segment {
        // x and y of the first control point, then of the second, then of the end point.
        float v[6];
        SInt32 kind;
    };
    std::vector<segment> segments;
};

// 12 bytes for the count, the angle and the centering, then 28 for each segment: six floats and a
// long. Two segments give 12 + 56 = 68.
SInt32 packed_curve_size(size_t n) { return SInt32(12 + 28 * n); }

// Serves both the text form and the token, so a script line is refused for the same values that
// playing would refuse. A path without segments passes.
bool curve_valid(const curve_token& t) {
    for (float v : {t.centre.x, t.centre.y, t.angle, t.centering})
        if (!finite_setting(v)) return false;
    for (const auto& s : t.segments) {
        for (float v : s.v)
            if (!finite_setting(v)) return false;
        if (s.kind < kBezierCreated || s.kind > kBezierCorner) return false;
    }
    return true;
}

bool read_curve(session_channel* c, const token_header* h, curve_token& t) {
    // These 16 bytes are the centre, the size and the count, just what the four reads below need.
    if (!h || !token_has_data(h, kCurveHeader - 4)) return false;
    reader r{c};
    t.centre.x = r.f32();
    t.centre.y = r.f32();
    const SInt32 size = r.s32();
    const SInt32 n = r.s32();
    // The count is bounded before it sizes the vector, and both lengths have to agree with it: 2
    // segments call for a size of 68 and a token of 20 + 68 = 88 bytes.
    if (!r.ok || n < 0 || n > kMostSegments || size != packed_curve_size(size_t(n)) ||
        h->length != kCurveHeader + size || !token_has_data(h, kCurveHeader - 8 + size))
        return false;
    t.angle = r.f32();
    t.centering = r.f32();
    t.segments.resize(size_t(n));
    for (auto& s : t.segments) {
        for (float& v : s.v) v = r.f32();
        s.kind = r.s32();
    }
    // The loop does not stop at a missing element. The values after it read as 0, which may look
    // valid, and r.ok is what refuses the path.
    return r.ok && curve_valid(t);
}

void write_curve(session_channel* c, const curve_token& t) {
    const SInt32 size = packed_curve_size(t.segments.size());
    const token_writer w{c};
    w.header(kTextCurveChangeToken, kCurveHeader + size);
    put_float(w, t.centre.x);
    put_float(w, t.centre.y);
    // The size covers everything after itself, starting with the count, so the same number serves
    // for the token and for the packed snapshot.
    w.s32(size);
    w.s32(SInt32(t.segments.size()));
    put_float(w, t.angle);
    put_float(w, t.centering);
    for (const auto& s : t.segments) {
        for (float v : s.v) put_float(w, v);
        w.s32(s.kind);
    }
}

// A packed snapshot has its highest byte first whatever the machine, so the value is put together
// by hand. The cast to UInt8 keeps a byte of 0x80 or more from spreading its sign into the higher
// bytes.
UInt32 be32(const char* p) {
    return UInt32(UInt8(p[0])) << 24 | UInt32(UInt8(p[1])) << 16 | UInt32(UInt8(p[2])) << 8 |
           UInt32(UInt8(p[3]));
}

// Moves p on by 4, so successive calls fill a buffer in sequence. 0x12345678 goes out as 12, 34,
// 56, 78.
void put_be32(char*& p, UInt32 v) {
    for (int i = 0; i < 4; ++i) *p++ = char((v >> (24 - 8 * i)) & 0xFF);
}

float be_float(const char* p) {
    const UInt32 bits = be32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void put_be_float(char*& p, float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    put_be32(p, bits);
}

// The token's values from a path snapshot, and a snapshot from the token's values.
bool curve_from_snapshot(const text_curve_parameters& s, curve_token& t) {
    // An empty path already takes 12 bytes; fewer could not hold the count, angle and centering
    // read below.
    if (!s.packed || s.size < 12) return false;
    const char* p = s.packed.get();
    const SInt32 n = SInt32(be32(p));
    // The count comes from the packed bytes and has to agree with s.size before it bounds the
    // loop. One segment means exactly 12 + 28 = 40 bytes.
    if (n < 0 || packed_curve_size(size_t(n)) != s.size) return false;
    t.centre = s.centre;
    t.angle = be_float(p + 4);
    t.centering = be_float(p + 8);
    t.segments.resize(size_t(n));
    for (SInt32 i = 0; i < n; ++i) {
        // The segment with i = 1 starts at 12 + 28 = 40; its six floats take bytes 40 to 63 and
        // its kind starts at 64.
        const char* q = p + 12 + 28 * i;
        for (int k = 0; k < 6; ++k) t.segments[size_t(i)].v[k] = be_float(q + 4 * k);
        t.segments[size_t(i)].kind = SInt32(be32(q + 24));
    }
    return true;
}

bool snapshot_from_curve(const curve_token& t, text_curve_parameters& s) {
    s.size = packed_curve_size(t.segments.size());
    // Lack of memory gives null here instead of an exception. s owns the buffer. After a false
    // result it has a size but no bytes, so it must not be used.
    s.packed.reset(new (std::nothrow) char[size_t(s.size)]);
    if (!s.packed) return false;
    char* p = s.packed.get();
    // The puts from here on have to fill exactly s.size bytes: three values of 4 bytes, then seven
    // for each segment, in the order curve_from_snapshot reads them.
    put_be32(p, UInt32(t.segments.size()));
    put_be_float(p, t.angle);
    put_be_float(p, t.centering);
    for (const auto& seg : t.segments) {
        for (float v : seg.v) put_be_float(p, v);
        put_be32(p, UInt32(seg.kind));
    }
    s.centre = t.centre;
    return true;
}

bool curve_from_text(char** text, curve_token& t) {
    long n = 0;
    if (!kw_next(text, "origin") || !kw_float(text, "x", &t.centre.x, kAny, kNone) ||
        !kw_float(text, "y", &t.centre.y, kAny, kNone) || !kw_long(text, "n_beziers", &n, 1, 0) ||
        !kw_float(text, "angle", &t.angle, kAny, kNone) ||
        !kw_float(text, "centering", &t.centering, kAny, kNone) || !assure_eol(text))
        return false;
    // Tested before the resize, so a huge count is refused without asking for memory. A negative
    // count is taken as a path without segments, not as an error.
    if (n > kMostSegments) return bad_value();
    if (n < 0) n = 0;
    t.segments.resize(size_t(n));
    char line[258];
    static const char* const kPoints[3] = {"control_point_1", "control_point_2", "end_point"};
    for (auto& s : t.segments) {
        // The first keyword is taken together with the new line, so the loop below asks for a
        // keyword only from the second point on. k = 2 fills v[4] and v[5], the end point.
        if (!continuation_line(text, line, kPoints[0])) return false;
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && !kw_next(text, kPoints[k])) return false;
            if (!kw_float(text, "x", &s.v[2 * k], kAny, kNone) ||
                !kw_float(text, "y", &s.v[2 * k + 1], kAny, kNone))
                return false;
        }
        if (!long_in(text, "bezier_type", s.kind) || !assure_eol(text)) return false;
    }
    return curve_valid(t) ? true : bad_value();
}

// Prints one line for the path and one for each segment. There is no closing keyword: n_beziers
// tells curve_from_text how many lines to take, so it must equal the number printed.
void print_curve(const curve_token& t) {
    auto f = [](float v) { return float_text(v); };
    print("text_curve_change origin x %s y %s n_beziers %ld angle %s centering %s\n",
          f(t.centre.x).c_str(), f(t.centre.y).c_str(), long(t.segments.size()),
          f(t.angle).c_str(), f(t.centering).c_str());
    for (const auto& s : t.segments)
        print(" control_point_1 x %s y %s control_point_2 x %s y %s end_point x %s y %s "
              "bezier_type %ld\n",
              f(s.v[0]).c_str(), f(s.v[1]).c_str(), f(s.v[2]).c_str(), f(s.v[3]).c_str(),
              f(s.v[4]).c_str(), f(s.v[5]).c_str(), long(s.kind));
}

// ---- type_text_character: shape layers of the older typed text ----

bool read_shape_bytes(session_channel* c, const token_header* h, Handle& out) {
    // out stays null on every failure. On success the caller owns the handle and has to dispose of
    // it, even when it holds no bytes.
    out = nullptr;
    if (!h || !token_has_data(h, 4)) return false;
    reader r{c};
    const SInt32 n = r.s32();
    // The token is 8 bytes of header, 4 of count and n of data, so n = 100 needs a length of 112.
    // Odd counts are refused, and the size is capped before memory is asked for.
    if (!r.ok || n < 0 || n > kMostShapeBytes || (n & 1) || h->length != 12 + n ||
        !token_has_data(h, 4 + n))
        return false;
    out = NewHandle(Size(n));
    if (!out) {
        // The alert is a service that may not be set. The read fails in the same way with or
        // without it.
        if (document_services().stop_alert) document_services().stop_alert(kNoMemoryAlert);
        return false;
    }
    if (!r.bytes(*out, n)) {
        DisposeHandle(out);
        out = nullptr;
        return false;
    }
    return true;
}

// Only borrows the handle; the caller still has to dispose of it. Playing passes a null channel to
// record the shapes again, text-to-token the channel it was given.
void handle_rec_type_character(Handle shapes, session_channel* c) {
    const long n = long(GetHandleSize(shapes));
    const token_writer w{c};
    w.header(kTypeCharacterToken, SInt32(12 + n));
    w.s32(SInt32(n));
    put_bytes(w, *shapes, n);
}

// Can be null, so the handlers that use it test the result.
canvas* the_document() { return canvas::main_buffer; }

}  // namespace

// ---- Recorders ----

void rec_text_create(Fixed x, Fixed y) { write_create(nullptr, x, y); }

void rec_text_char(UInt32 start, UInt32 end, long code) {
    write_char(nullptr, char_token{SInt16(start), SInt16(end), SInt32(code)});
}

void rec_text_delete(UInt32 start, UInt32 end) { write_range(nullptr, kTextDeleteToken, start, end); }
void rec_text_clear(UInt32 start, UInt32 end) { write_range(nullptr, kTextClearToken, start, end); }
void rec_text_cut(UInt32 start, UInt32 end) { write_range(nullptr, kTextCutToken, start, end); }

void rec_text_paste(UInt32 start, UInt32 end, const char* text) {
    if (!text) return;
    const size_t n = std::strlen(text);
    // An empty text or one above 1023 bytes is not recorded, because read_paste would refuse such
    // a token. The limit counts UTF-8 bytes, not characters.
    if (n < 1 || long(n) > kTextByteLimit) return;
    write_paste(nullptr, start, end, std::string(text, n));
}

void rec_text_to_layers() {
    const token_writer w{nullptr};
    // The header is the whole token: the command has no elements, so its length is 8.
    w.header(kTextToLayersToken, 8);
}

void rec_text_to_shapes() {
    const token_writer w{nullptr};
    w.header(kTextToShapesToken, 8);
}

void rec_text_parameter_change(text_cruiser* layer) {
    if (!layer || !layer->text) return;
    parameter_token t;
    save_text_parameters(layer, t.p);
    const std::string name = stored_font_name(layer->text->GetFontName());
    // A longer name is cut to 63 bytes. t.font starts out filled with zeros, so the byte after the
    // copy is its terminator.
    std::memcpy(t.font, name.data(), std::min(name.size(), size_t(kFontNameField - 1)));
    write_parameters(nullptr, t);
}

void rec_text_curve_change(text_cruiser* layer) {
    text_curve_parameters s;
    save_text_curve_parameters(layer, s);
    curve_token t;
    // Without a usable snapshot nothing is recorded. A path with no segments still is, as its
    // snapshot has the 12 bytes needed.
    if (!curve_from_snapshot(s, t)) return;
    write_curve(nullptr, t);
}

void rec_text_backspace(short count) {
    const token_writer w{nullptr};
    w.header(kTextBackspaceToken, kBackspaceLength);
    w.s16(count);
}

// ---- Handlers ----

bool proc_text_create(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 x = 0, y = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("text_create", proc_text_create);
            register_token(kTextCreateToken, proc_text_create, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double dx = 0, dy = 0;
            if (!text || !kw_double(text, "x", &dx, 0, kCreateLimit) ||
                !kw_double(text, "y", &dy, 0, kCreateLimit) || !assure_eol(text))
                return false;
            // Adding a half before the cast drops the fraction picks the nearest 16.16 value: 0.1
            // gives 6553.6 and is written as 6554. Both numbers are at least 0 here, so no sign
            // test is needed.
            write_create(c, SInt32(dx * 65536 + 0.5), SInt32(dy * 65536 + 0.5));
            return true;
        }
        case kScriptTokenToText:
            if (!read_create(c, h, x, y)) return false;
            print("text_create x %s y %s\n", fixed_text(x).c_str(), fixed_text(y).c_str());
            return true;
        case kScriptPlay: {
            if (!read_create(c, h, x, y)) return false;
            canvas* doc = the_document();
            // This command needs no active text layer, only a document with an edit_area. Lacking
            // either is a failure, not a command to pass over.
            if (!doc || !doc->edit_area) return false;
            return create_text_layer(doc, create_point(x), create_point(y)) != nullptr;
        }
        case kScriptListElements:
            if (!sized(h, kCreateLength)) return false;
            add_sl_Fixed(152, get_session_offset(c), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            add_sl_Fixed(153, get_session_offset(c), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            return true;
        default:
            return true;
    }
}

bool proc_text_char(short mode, session_channel* c, token_header* h, char** text, bool) {
    char_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("text_char", proc_text_char);
            register_token(kTextCharToken, proc_text_char, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short s = 0, e = 0;
            long code = 0;
            // A character is a Unicode code point.
            if (!text || !kw_short(text, "start", &s, 0, kIndexLimit) ||
                !kw_short(text, "end", &e, 0, kIndexLimit) ||
                !kw_long(text, "ch", &code, 0, kLargestCode) || !assure_eol(text))
                return false;
            // The range given to kw_long still lets through 0 and the surrogates, such as 55296
            // (0xD800). They are caught here, with an error set.
            if (!text_code(code)) return bad_value();
            write_char(c, char_token{s, e, SInt32(code)});
            return true;
        }
        case kScriptTokenToText:
            if (!read_char(c, h, t)) return false;
            print("text_char start %d end %d ch %ld\n", t.start, t.end, long(t.code));
            return true;
        case kScriptPlay: {
            if (!read_char(c, h, t)) return false;
            canvas* doc;
            text_cruiser* layer;
            if (!text_layer_active(doc, layer)) return true;
            CText* x = select_range(layer, t.start, t.end);
            if (!x) return false;
            // In the token a line break is a code like the others; the two kinds of insertion part
            // only here. Other codes, 10 among them, go to InsertCharacter.
            if (t.code == 13)
                x->InsertCarriageReturn(true);
            else
                x->InsertCharacter(UInt32(t.code), true);
            characters_edited(doc, layer);
            return true;
        }
        case kScriptListElements:
            if (!sized(h, kCharLength)) return false;
            add_sl_short(83, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(85, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_long(350, get_session_offset(c), 0, kLargestCode);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            return true;
        default:
            return true;
    }
}

// This handler and the next two pass themselves on, so range_command can register the right one.
// They differ only in token, keyword and play function.
bool proc_text_delete(short mode, session_channel* c, token_header* h, char** text, bool) {
    return range_command(mode, c, h, text, kTextDeleteToken, "text_delete", proc_text_delete,
                         play_delete);
}

bool proc_text_clear(short mode, session_channel* c, token_header* h, char** text, bool) {
    return range_command(mode, c, h, text, kTextClearToken, "text_clear", proc_text_clear,
                         play_clear);
}

bool proc_text_cut(short mode, session_channel* c, token_header* h, char** text, bool) {
    return range_command(mode, c, h, text, kTextCutToken, "text_cut", proc_text_cut, play_cut);
}

bool proc_text_paste(short mode, session_channel* c, token_header* h, char** text, bool) {
    range_token r;
    std::string s;
    switch (mode) {
        case kScriptRegister:
            register_keyword("text_paste", proc_text_paste);
            register_token(kTextPasteToken, proc_text_paste, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "start", &r.start, 0, kIndexLimit) ||
                !kw_short(text, "end", &r.end, 0, kIndexLimit))
                return false;
            // The text comes in one of two spellings: size followed by hex lines, or text followed
            // by a quoted string. Printing uses the quoted one whenever quotable allows it.
            if (kw_optional(text, "size")) {
                // Any text the token holds: its bytes on the hex lines that follow.
                long size = 0;
                if (!kw_long(text, nullptr, &size, 1, kTextByteLimit) || !assure_eol(text) ||
                    !read_hex_data(s, size))
                    return false;
                // read_paste refuses a zero before the end of the text, so such bytes are turned
                // away before a token is written.
                if (std::memchr(s.data(), 0, s.size())) return bad_value();
            } else {
                unsigned char quoted[256];
                if (!kw_next(text, "text") || !input_qstring(text, quoted) || !assure_eol(text))
                    return false;
                // quoted[0] is the length byte and the text starts right after it, without relying
                // on a terminating zero.
                s.assign(reinterpret_cast<const char*>(quoted + 1), quoted[0]);
            }
            // An empty quoted string gets this far, but a paste token needs at least one byte.
            if (s.empty()) return bad_value();
            write_paste(c, UInt32(r.start), UInt32(r.end), s);
            return true;
        }
        case kScriptTokenToText:
            if (!read_paste(c, h, r, s)) return false;
            if (quotable(s)) {
                print("text_paste start %d end %d text \"%s\"\n", r.start, r.end, s.c_str());
                return true;
            }
            // A quote, a line break or more than a quoted string holds: written escaped as hex.
            print("text_paste start %d end %d size %ld\n", r.start, r.end, long(s.size()));
            write_hex_data(s.data(), s.size());
            return true;
        case kScriptPlay: {
            if (!read_paste(c, h, r, s)) return false;
            canvas* doc;
            text_cruiser* layer;
            if (!text_layer_active(doc, layer)) return true;
            CText* t = select_range(layer, r.start, r.end);
            if (!t) return false;
            // c_str gives the whole text, because read_paste has refused any zero inside it. The
            // floater bounds are updated after the paste, as in play_cut.
            t->placement->PasteInner(s.c_str());
            t->UpdateFloaterBounds();
            characters_edited(doc, layer);
            return true;
        }
        case kScriptListElements: {
            if (!h || !token_has_data(h, kPasteHeader - 8)) return false;
            add_sl_short(83, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(85, get_session_offset(c), 0, kIndexLimit);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(349, get_session_offset(c), 1, kIndexLimit);
            SInt16 length = 0;
            // The length is read for its value, unlike the two indexes before it, because it gives
            // the size of the text block entered below. It is bounded first, so the padded size
            // fits the short it is cast to.
            if (session_get_bytes(c, reinterpret_cast<char*>(&length), 2, kElementShorts) ||
                length < 1 || length > kTextByteLimit)
                return false;
            add_sl_string_block(350, get_session_offset(c), short(paste_padding(length)));
            return true;
        }
        default:
            return true;
    }
}

bool proc_text_parameter_change(short mode, session_channel* c, token_header* h, char** text,
                                bool) {
    parameter_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("text_parameter_change", proc_text_parameter_change);
            register_token(kTextParameterChangeToken, proc_text_parameter_change,
                           kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !parameters_from_text(text, t)) return false;
            write_parameters(c, t);
            return true;
        case kScriptTokenToText:
            if (!read_parameters(c, h, t)) return false;
            print_parameters(t);
            return true;
        case kScriptPlay: {
            if (!read_parameters(c, h, t)) return false;
            canvas* doc;
            text_cruiser* layer;
            if (!text_layer_active(doc, layer)) return true;
            // Has to come before the swap, which gets the whole of t.p: read_parameters fills
            // t.font but leaves p.font alone.
            t.p.font = translate_font_name(t.font);
            swap_text_parameters(layer, t.p);
            doc->changed = true;
            return true;
        }
        case kScriptListElements:
            if (!sized(h, kParameterLength)) return false;
            parameter_elements(c);
            return true;
        default:
            return true;
    }
}

bool proc_text_curve_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    curve_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("text_curve_change", proc_text_curve_change);
            register_token(kTextCurveChangeToken, proc_text_curve_change, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !curve_from_text(text, t)) return false;
            write_curve(c, t);
            return true;
        case kScriptTokenToText:
            if (!read_curve(c, h, t)) return false;
            print_curve(t);
            return true;
        case kScriptPlay: {
            if (!read_curve(c, h, t)) return false;
            canvas* doc;
            text_cruiser* layer;
            if (!text_layer_active(doc, layer)) return true;
            text_curve_parameters s;
            // The path is packed first, as the swap takes a snapshot and not a token. If either
            // step fails, the document is not marked as changed.
            if (!snapshot_from_curve(t, s) || !swap_text_curve_parameters(layer, s)) return false;
            doc->changed = true;
            return true;
        }
        case kScriptListElements: {
            if (!h || !token_has_data(h, kCurveHeader - 4)) return false;
            auto at = [c] { return get_session_offset(c); };
            add_sl_float(322, at(), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            add_sl_float(323, at(), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            add_sl_long(51, at(), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            add_sl_long(289, at(), 0, 0);
            SInt32 n = 0;
            // The count bounds the loop below, and the token must hold all the segments it names:
            // 3 of them need 12 + 96 = 108 bytes of data.
            if (session_get_bytes(c, reinterpret_cast<char*>(&n), 4, kElementLongs) || n < 0 ||
                n > kMostSegments || !token_has_data(h, kCurveHeader - 8 + packed_curve_size(size_t(n))))
                return false;
            add_sl_float(251, at(), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            add_sl_float(380, at(), 0, 0);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            // In the order of segment::v, two labels for each point; the segment's kind follows as
            // a long.
            static const short kLabels[6] = {345, 346, 347, 348, 331, 332};
            for (SInt32 i = 0; i < n; ++i) {
                for (short label : kLabels) {
                    add_sl_float(label, at(), 0, 0);
                    session_get_bytes(c, nullptr, 4, kElementLongs);
                }
                add_sl_long(299, at(), 0, 0);
                session_get_bytes(c, nullptr, 4, kElementLongs);
            }
            return true;
        }
        default:
            return true;
    }
}

bool proc_text_to_layers(short mode, session_channel* c, token_header*, char** text, bool) {
    // keyword_script_command gets the token and keyword as well as the step that does the work, so
    // no mode is handled here.
    return keyword_script_command(
        mode, c, text, "text_to_layers", kTextToLayersToken,
        [] {
            canvas* doc;
            text_cruiser* layer;
            // The step has no result to report, so without an active text layer it simply does
            // nothing.
            if (text_layer_active(doc, layer)) convert_text_to_layers(layer, true);
        },
        proc_text_to_layers);
}

bool proc_text_to_shapes(short mode, session_channel* c, token_header*, char** text, bool) {
    return keyword_script_command(
        mode, c, text, "text_to_shapes", kTextToShapesToken, [] { convert_text_to_shapes(); },
        proc_text_to_shapes);
}

bool proc_text_backspace(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 n = 0;
    // Fills n through the reference and tells whether it may be used. Printing and playing call it
    // first, so past that point n is 0 or 1.
    auto read = [&] {
        if (!sized(h, kBackspaceLength)) return false;
        reader r{c};
        n = r.s16();
        return r.ok && n >= 0 && n <= 1;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("delete_text_character", proc_text_backspace);
            register_token(kTextBackspaceToken, proc_text_backspace, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short count = 0;
            if (!text || !kw_short(text, "n_shapes", &count, 0, 1) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kTextBackspaceToken, kBackspaceLength);
            w.s16(count);
            return true;
        }
        case kScriptTokenToText:
            if (!read()) return false;
            print("delete_text_character n_shapes %d\n", n);
            return true;
        case kScriptPlay: {
            if (!read()) return false;
            canvas* doc = the_document();
            if (!doc) return false;
            // Comes before the deletions, so that add_undo_delete has this command's undo to add
            // to.
            init_operations_undo(kTextBackspaceToken, doc);
            // The children form a ring with doc->children as its head, so previous is the last
            // layer. The queue test keeps the head from being taken for a layer when n is 1 and
            // the document has none.
            for (SInt16 i = 0; i < n && !emptyqueue(&doc->children); ++i) {
                cruiser* last = cruiser::FromLink(doc->children.previous);
                // Done while the layer is still in its place. The current picture is cleared
                // before the deletion, so that floating_picture does not go on pointing at a layer
                // that has been taken out.
                inval_floating_selection(doc, last);
                if (doc->floating_picture == last) set_floating_picture(doc, nullptr);
                add_undo_delete(last, nullptr);
            }
            // Records n as the token gave it, even if there was no layer to delete.
            rec_text_backspace(n);
            // One selected image layer left becomes the current one; otherwise there is none.
            cruiser* only = nullptr;
            int selected = 0;
            // The walk ends on coming back to the head, which is not part of a layer and must not
            // go through FromLink.
            for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
                cruiser* l = cruiser::FromLink(q);
                if (l->selected) {
                    ++selected;
                    only = l;
                }
            }
            // only holds the last selected layer seen, or null. The count is tested first, so its
            // kind is read only when exactly one layer is selected.
            set_floating_picture(doc, selected == 1 && only->kind == kCruiserPicture ? only : nullptr);
            text_layers_changed();
            return true;
        }
        case kScriptListElements:
            if (!sized(h, kBackspaceLength)) return false;
            add_sl_short(106, get_session_offset(c), 0, 1);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

bool proc_type_character(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("type_text_character", proc_type_character);
            register_token(kTypeCharacterToken, proc_type_character, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            if (!text || !kw_long(text, "size", &size, 0, kMostShapeBytes) || !assure_eol(text))
                return false;
            // read_shape_bytes refuses odd counts, so a token with one is not written at all.
            if (size & 1) return bad_value();
            Handle data = NewHandle(Size(size));
            if (!data) {
                if (document_services().stop_alert) document_services().stop_alert(kNoMemoryAlert);
                return false;
            }
            long done = 0;
            char line[258];
            // Takes as many hex_data lines as the size calls for, with any number of bytes on
            // each. If the lines run out first, done stays below size and no token is written. A
            // size of 0 needs no lines.
            while (done < size) {
                char* p = nullptr;
                if (!continuation_line(&p, line, "hex_data")) break;
                unsigned char byte;
                while (done < size && gethexbyte(&p, &byte)) (*data)[done++] = char(byte);
                if (!assure_eol(&p)) {
                    set_script_text_error(kTextBadHexData);
                    break;
                }
            }
            const bool whole = done == size;
            if (whole) handle_rec_type_character(data, c);
            // Reached whether or not the token was written, as the write function leaves the
            // handle to its caller.
            DisposeHandle(data);
            return whole;
        }
        case kScriptTokenToText: {
            Handle data = nullptr;
            if (!read_shape_bytes(c, h, data)) return false;
            const long n = long(GetHandleSize(data));
            print("type_text_character size %ld\n", n);
            write_hex_data(*data, size_t(n));
            DisposeHandle(data);
            return true;
        }
        case kScriptPlay: {
            canvas* doc = the_document();
            Handle data = nullptr;
            if (!doc || !read_shape_bytes(c, h, data)) return false;
            // Recorded from the bytes of the token, so this has to come before the handle is
            // disposed of.
            handle_rec_type_character(data, nullptr);
            // The callback captures nothing, and a static can be used in it without a capture. It
            // is assigned in a separate statement because an initializer would run only once and
            // keep the document of the first play.
            static canvas* target;
            target = doc;
            const bool read = unpack_shapes(data, &doc->children, [](shape* s) {
                s->nest_level = 1;
                inval_floating_selection(target, s);
            });
            // Comes before the result is tested, so the handle is released on both outcomes.
            DisposeHandle(data);
            if (!read) return false;
            // The last layer becomes the current one. In an empty queue previous would lead back
            // to the head, which is not a layer.
            if (!emptyqueue(&doc->children))
                set_floating_picture(doc, cruiser::FromLink(doc->children.previous));
            // The selection is no longer a bare rectangle nor paths waiting for the path list.
            doc->selection_state = 0;
            doc->path_flag = 0;
            text_layers_changed();
            return true;
        }
        default:
            // It has no elements in the script list.
            return true;
    }
}

void install_text_scripts() {
    static const script_handler handlers[] = {
        proc_text_backspace, proc_type_character,        proc_text_create,
        proc_text_char,      proc_text_delete,           proc_text_to_layers,
        proc_text_to_shapes, proc_text_parameter_change, proc_text_curve_change,
        proc_text_cut,       proc_text_paste,            proc_text_clear};
    // The count follows from the array, so a new handler needs only its entry above. A handler
    // left out of the array is not passed on from here.
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}
