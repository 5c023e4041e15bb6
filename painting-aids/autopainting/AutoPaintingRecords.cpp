/*
 * Converts auto-painting settings and styles between three forms: plain structs, a fixed-size byte
 * image and XML text. The byte image is written by pack and read by unpack, which share one table
 * of offsets, so a change to one has to be mirrored in the other. Style XML is parsed with TinyXML
 * into the structs, with small text helpers turning missing or unreadable attributes into zero,
 * false or an empty string. The custom style goes the other way through a hand-built XML writer
 * whose element and attribute names match the style reader's. Fractions are held as 16.16 fixed
 * point, where 0x10000 is 1.0. Built-in default styles are also made here, and no state is kept
 * between calls.
 */
#include "painting-aids/autopainting/AutoPaintingRecords.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace autopainting {

namespace {

// Offsets of the settings record's byte image.
enum : size_t {
    // These positions are the stored layout, so moving one makes records packed earlier
    // unreadable. Gaps such as the two bytes between 518 and 520 keep the four-byte fields on
    // multiples of four and stay zero.
    kAtCategory = 0, kAtVariant = 256, kAtRestore = 512, kAtSmartOn = 513, kAtSmartSettings = 514,
    kAtSmartStyleItem = 516, kAtDetail = 520, kAtPassCount = 524, kAtSmoothing = 528, kAtAverage = 608,
    // The per-pass arrays run one after another, 80 bytes apart: 20 passes of four bytes. Raising
    // the number of passes would make neighbouring arrays overlap.
    kAtMinimum = 688, kAtMaximum = 768, kAtRandom = 848, kAtSampling = 928, kAtGradient = 1008,
    // The key arrays take 256 bytes a pass, so 1248 + 20 * 256 = 6368 is where the variants begin.
    kAtDetails = 1088, kAtLoops = 1168, kAtPassCategories = 1248, kAtPassVariants = 6368,
    // One byte a pass for the no-colour flags, which is why the colours follow only 20 bytes
    // later. The stroke name has 101 bytes before the shape at 11770: a length byte and room for
    // 100 characters.
    kAtPassSizes = 11488, kAtNoColor = 11568, kAtColors = 11588, kAtRandomOn = 11668, kAtStrokeName = 11669,
    kAtShape = 11770, kAtRandomness = 11772, kAtRandomPressure = 11776, kAtPressure = 11780,
    kAtRandomLength = 11784, kAtLength = 11788, kAtRandomRotation = 11792, kAtRotation = 11796,
    kAtBrushSize = 11800, kAtSpeed = 11804, kAtNumber = 11808
};

// Writes the low n bytes of v, lowest first, whatever the byte order of the machine: 0x6666 in
// four bytes becomes 66 66 00 00. The caller must leave room, as nothing is checked here.
void put(std::vector<UInt8>& b, size_t at, UInt32 v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = UInt8(v >> (8 * i));
}
// The reverse of put. Bytes are widened to UInt32 before shifting, so a top byte of 0x80 or more
// does not run into a sign bit.
UInt32 get(const UInt8* b, size_t at, int n) {
    UInt32 v = 0;
    for (int i = 0; i < n; ++i) v |= UInt32(b[at + size_t(i)]) << (8 * i);
    return v;
}
SInt32 get32(const UInt8* b, size_t at) { return SInt32(get(b, at, 4)); }
// Goes through UInt16 so that the sign comes back: the bytes FF FF give -1, not 65535.
short get16(const UInt8* b, size_t at) { return short(UInt16(get(b, at, 2))); }

// A C text stored within its field, always terminated there.
void put_text(std::vector<UInt8>& b, size_t at, const char* text, size_t field) {
    // At most field - 1 bytes are copied and no terminator is written. The NUL comes from the zero
    // fill pack starts with, so the buffer has to be zeroed beforehand.
    const size_t n = strnlen(text, field - 1);
    std::memcpy(&b[at], text, n);
}
// A field's text up to its first NUL; one without a NUL is cut at the field's end.
void get_text(const UInt8* b, size_t at, char* out, size_t field) {
    const char* p = reinterpret_cast<const char*>(b + at);
    const size_t n = strnlen(p, field - 1);
    std::memcpy(out, p, n);
    out[n] = '\0';
}

// The length of the well-formed UTF-8 sequence at p (at most left bytes), 0 when it is not one.
size_t utf8_length(const unsigned char* p, size_t left) {
    // The first byte is read before left is looked at, so left must be at least 1.
    const unsigned char c = p[0];
    // The lead byte's top bits give the length: E2 is 1110 0010, so three bytes are expected, and
    // E2 82 AC returns 3. A continuation byte such as 82 in lead position matches no pattern and
    // gives 0.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

// An attribute's text within a key field: malformed UTF-8 bytes are dropped (no key holds them),
// and a character is never cut in two at the field's end.
void copy_text(char* out, const char* text) {
    // Counts the bytes written so far; out must hold kKeySize bytes. Null text is handled as an
    // empty string.
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (size_t left = std::strlen(reinterpret_cast<const char*>(p)); left > 0;) {
        const size_t k = utf8_length(p, left);
        if (k == 0) {
            // Only one byte is skipped, so reading picks up again at the next valid lead byte, and
            // good text after a bad byte is kept.
            ++p, --left;
            continue;
        }
        // One byte is reserved for the NUL. With 254 bytes written and a 256-byte field, a
        // two-byte character would need 256 > 255, so the copy stops there and the key ends at 254
        // bytes. Shorter characters later in the text are not tried.
        if (n + k > kKeySize - 1) break;
        std::memcpy(out + n, p, k);
        n += k, p += k, left -= k;
    }
    out[n] = '\0';
}

// Reads a decimal number and keeps its low 16 bits, so "65535" gives -1. This is what lets
// negative shorts, which the custom style writer prints as unsigned, come back unchanged. Null or
// text without a leading number gives 0.
short to_short(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end == text ? short(0) : short(UInt16(UInt32(v)));
}

// Degrees as 16.16 radians, with the files' own factor.
SInt32 degrees_to_fixed(const char* text) {
    // The degrees are first made 16.16, then multiplied in 64 bits, since the product can pass 32
    // bits. For "90": 5898240 * 1143 / 65536 = 102870, about 1.57 radians.
    const SInt64 r = to_fixed(text);
    return SInt32(r * 1143 / 65536);
}

// Makes text fit inside a double-quoted attribute value. The ampersand is replaced like the other
// markup characters, so a key that already contains "&amp;" reads back as the same text.
std::string escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters as references: a reader would fold them into blanks.
                if (UInt8(*p) < 0x20) {
                    // A reference such as &#x0A; is six characters plus the NUL, so eight bytes
                    // are enough. The UInt8 cast in the test above matters where char is signed:
                    // without it the bytes of UTF-8 characters would be negative and be taken for
                    // control characters.
                    char ref[8];
                    std::snprintf(ref, sizeof ref, "&#x%02X;", unsigned(UInt8(*p)));
                    out += ref;
                } else {
                    out += *p;
                }
        }
    }
    return out;
}

// The returned element belongs to doc, so doc must outlive its use. Null means a parse error or no
// root element. The padded copy can go when the function ends, because TinyXML keeps its own
// copies of names and values.
const TiXmlElement* parse_root(TiXmlDocument& doc, const std::string& text) {
    // The parser steps over a multi-byte character by its lead byte alone: a truncated one at
    // the end would take it past the terminator, so the text ends in a few more.
    std::string padded = text;
    padded.append(4, '\0');
    doc.Parse(padded.c_str());
    if (doc.Error()) return nullptr;
    return doc.RootElement();
}

// Looks for the name on a child of the root, not on the root itself. The text is copied because
// the attribute's pointer dies with the document; a missing element or attribute gives an empty
// string.
std::string style_name(const TiXmlElement* root, const char* element) {
    const TiXmlElement* e = root->FirstChildElement(element);
    const char* n = e ? e->Attribute("style-name") : nullptr;
    return n ? std::string(n) : std::string();
}

}  // namespace

// The match is exact and case-sensitive: "true", "1" and null are false. The custom style writer
// has to print "True" for the same reason.
bool string_to_bool(const char* text) { return text && std::strcmp(text, "True") == 0; }

// Converts decimal text to 16.16 by scaling, adding a half and truncating: "0.4" gives 26214.9,
// stored as 26214 (0x6666).
SInt32 to_fixed(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    const float x = std::strtof(text, &end);
    // strtof also accepts "inf" and "nan", which have no fixed-point value, so they count as 0
    // like text without a number.
    if (end == text || !std::isfinite(x)) return 0;
    const double v = std::trunc(double(x) * 65536.0 + 0.5);
    // The limit is applied while the value is still a double, because converting an out-of-range
    // double to an integer is undefined. "40000" therefore gives 2147483647.
    return SInt32(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Prints three decimals, then drops trailing zeros but keeps one digit after the point: 0x6666 is
// "0.400", then "0.4", and 0x10000 ends as "1.0". A thousandth is about 65 fixed-point units, so
// finer differences are lost in the text.
std::string fixed_text(SInt32 value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%5.3f", double(value) / 65536.0);
    std::string s(buffer);
    s.erase(0, s.find_first_not_of(' '));
    const size_t point = s.find('.');
    if (point != std::string::npos) {
        while (s.size() > point + 2 && s.back() == '0') s.pop_back();
    }
    return s;
}

// Keeps restore, smart and random strokes mutually exclusive by setting the flags together. Smart
// settings are switched along with smart strokes. An unknown mode leaves the flags as they were.
void AutoPaintingSettings::set_mode(short mode) {
    switch (mode) {
        case kModeRestore:
            restore_mode = true;
            smart_strokes_on = smart_settings_on = random_strokes_on = false;
            break;
        case kModeSmart:
            smart_strokes_on = smart_settings_on = true;
            restore_mode = random_strokes_on = false;
            break;
        case kModeRandom:
            random_strokes_on = true;
            restore_mode = smart_strokes_on = smart_settings_on = false;
            break;
        default:
            break;
    }
}

std::vector<UInt8> AutoPaintingSettings::pack() const {
    // The zero fill does real work: it ends the texts and gives the gaps and unused text bytes a
    // fixed value, so leftover memory never enters the image.
    std::vector<UInt8> b(kSettingsRecordSize, 0);
    put_text(b, kAtCategory, brush_category, kKeySize);
    put_text(b, kAtVariant, brush_variant, kKeySize);
    b[kAtRestore] = restore_mode;
    b[kAtSmartOn] = smart_strokes_on;
    b[kAtSmartSettings] = smart_settings_on;
    put(b, kAtSmartStyleItem, UInt16(smart_stroke_style), 2);
    put(b, kAtDetail, UInt32(smart_stroke_detail), 4);
    const SmartStrokesStyle& s = smart_style;
    put(b, kAtPassCount, UInt16(s.pass_count), 2);
    // Goes through the full capacity, not just pass_count, so values held past the count survive a
    // round trip.
    for (size_t i = 0; i < size_t(kMaxPasses); ++i) {
        put(b, kAtSmoothing + 4 * i, UInt32(s.smoothing[i]), 4);
        put(b, kAtAverage + 4 * i, UInt32(s.average_length[i]), 4);
        put(b, kAtMinimum + 4 * i, UInt32(s.minimum_length[i]), 4);
        put(b, kAtMaximum + 4 * i, UInt32(s.maximum_length[i]), 4);
        put(b, kAtRandom + 4 * i, UInt32(s.random_length[i]), 4);
        put(b, kAtSampling + 4 * i, UInt32(s.sampling[i]), 4);
        put(b, kAtGradient + 4 * i, UInt32(s.gradient_threshold[i]), 4);
        put(b, kAtDetails + 4 * i, UInt32(s.details_threshold[i]), 4);
        put(b, kAtLoops + 4 * i, UInt32(s.loops[i]), 4);
        put_text(b, kAtPassCategories + kKeySize * i, s.brush_category[i], kKeySize);
        put_text(b, kAtPassVariants + kKeySize * i, s.brush_variant[i], kKeySize);
        put(b, kAtPassSizes + 4 * i, UInt32(s.brush_size[i]), 4);
        b[kAtNoColor + i] = s.no_color[i];
        put(b, kAtColors + 4 * i, s.color[i], 4);
    }
    b[kAtRandomOn] = random_strokes_on;
    // The stroke name is a counted string: byte 0 is its length and the characters follow without
    // a NUL. The length is limited so that the copy cannot reach the shape field behind it.
    const size_t n = std::min<size_t>(stroke_name[0], kStrokeNameMax);
    b[kAtStrokeName] = UInt8(n);
    std::memcpy(&b[kAtStrokeName + 1], stroke_name + 1, n);
    put(b, kAtShape, UInt16(shape), 2);
    put(b, kAtRandomness, UInt32(randomness), 4);
    b[kAtRandomPressure] = random_pressure;
    put(b, kAtPressure, UInt32(pressure), 4);
    b[kAtRandomLength] = random_length;
    put(b, kAtLength, UInt32(length), 4);
    b[kAtRandomRotation] = random_rotation;
    put(b, kAtRotation, UInt32(rotation), 4);
    put(b, kAtBrushSize, UInt32(brush_size), 4);
    put(b, kAtSpeed, UInt32(speed), 4);
    put(b, kAtNumber, UInt32(number_of_strokes), 4);
    return b;
}

// Accepts only an image of exactly the record size and returns false for null or another size,
// leaving the object untouched.
bool AutoPaintingSettings::unpack(const UInt8* b, size_t size) {
    if (!b || size != kSettingsRecordSize) return false;
    // Values are gathered in a fresh record and assigned in one go at the end, so a member the
    // image does not carry ends up with its default, not its previous value.
    AutoPaintingSettings r;
    get_text(b, kAtCategory, r.brush_category, kKeySize);
    get_text(b, kAtVariant, r.brush_variant, kKeySize);
    r.restore_mode = b[kAtRestore] != 0;
    r.smart_strokes_on = b[kAtSmartOn] != 0;
    r.smart_settings_on = b[kAtSmartSettings] != 0;
    r.smart_stroke_style = get16(b, kAtSmartStyleItem);
    r.smart_stroke_detail = get32(b, kAtDetail);
    SmartStrokesStyle& s = r.smart_style;
    // The count comes from stored bytes while the arrays hold kMaxPasses entries, so it is brought
    // into range: a stored 500 becomes the maximum and -1 becomes 0.
    s.pass_count = std::clamp<short>(get16(b, kAtPassCount), 0, kMaxPasses);
    for (size_t i = 0; i < size_t(kMaxPasses); ++i) {
        s.smoothing[i] = get32(b, kAtSmoothing + 4 * i);
        s.average_length[i] = get32(b, kAtAverage + 4 * i);
        s.minimum_length[i] = get32(b, kAtMinimum + 4 * i);
        s.maximum_length[i] = get32(b, kAtMaximum + 4 * i);
        s.random_length[i] = get32(b, kAtRandom + 4 * i);
        s.sampling[i] = get32(b, kAtSampling + 4 * i);
        s.gradient_threshold[i] = get32(b, kAtGradient + 4 * i);
        s.details_threshold[i] = get32(b, kAtDetails + 4 * i);
        s.loops[i] = get32(b, kAtLoops + 4 * i);
        get_text(b, kAtPassCategories + kKeySize * i, s.brush_category[i], kKeySize);
        get_text(b, kAtPassVariants + kKeySize * i, s.brush_variant[i], kKeySize);
        s.brush_size[i] = get32(b, kAtPassSizes + 4 * i);
        s.no_color[i] = b[kAtNoColor + i] != 0;
        s.color[i] = get(b, kAtColors + 4 * i, 4);
    }
    r.random_strokes_on = b[kAtRandomOn] != 0;
    // A length past the field is cut to it.
    const size_t n = std::min<size_t>(b[kAtStrokeName], kStrokeNameMax);
    r.stroke_name[0] = UInt8(n);
    std::memcpy(r.stroke_name + 1, b + kAtStrokeName + 1, n);
    r.shape = get16(b, kAtShape);
    r.randomness = get32(b, kAtRandomness);
    r.random_pressure = b[kAtRandomPressure] != 0;
    r.pressure = get32(b, kAtPressure);
    r.random_length = b[kAtRandomLength] != 0;
    r.length = get32(b, kAtLength);
    r.random_rotation = b[kAtRandomRotation] != 0;
    r.rotation = get32(b, kAtRotation);
    r.brush_size = get32(b, kAtBrushSize);
    r.speed = get32(b, kAtSpeed);
    r.number_of_strokes = get32(b, kAtNumber);
    *this = r;
    return true;
}

AutoPaintingStyle reset_style() {
    AutoPaintingStyle s;
    s.custom_stroke_mode = kModeSmart;
    s.smart_stroke_detail = 0x6666;
    s.shape = 12;
    s.randomness = 0x6666;
    s.pressure = 0x6666;
    s.length = 0x6666;
    s.rotation = 0x28354;
    s.brush_size = 0x6666;
    s.number_of_strokes = 0x6666;
    return s;
}

// A second set of defaults, with the three random switches on. In decimals the randomness is 0.8,
// the pressure 0.85, and the length and brush size 0.75; the rotation 0x32440 is 205888, which is
// π in 16.16 and prints as 180.0 degrees.
AutoPaintingStyle fallback_style() {
    AutoPaintingStyle s;
    s.custom_stroke_mode = kModeSmart;
    s.smart_stroke_detail = 0x10000;
    s.randomness = 0xCCCD;
    s.random_pressure = s.random_length = s.random_rotation = true;
    s.pressure = 0xD99A;
    s.length = 0xC000;
    s.rotation = 0x32440;
    s.brush_size = 0xC000;
    s.number_of_strokes = 0x10000;
    return s;
}

// Fills eight passes; later entries, the brushes and the colours keep the struct's defaults.
SmartStrokesStyle default_smart_style() {
    SmartStrokesStyle s;
    s.pass_count = 8;
    static const SInt32 average[8] = {2, 3, 4, 5, 5, 5, 5, 5};
    // Already in 16.16, unlike the two tables of whole numbers around it, which are shifted in the
    // loop. The values are 1.0, 1.0, 0.75, 0.65, 0.6, 0.55, 0.525 and 1.0.
    static const SInt32 details[8] = {0x10000, 0x10000, 0xC000, 0xA666, 0x999A, 0x8CCD, 0x8666, 0x10000};
    static const SInt32 loops[8] = {1, 1, 1, 2, 4, 7, 11, 16};
    for (int i = 0; i < 8; ++i) {
        s.smoothing[i] = 4 << 16;
        s.average_length[i] = average[i] << 16;
        s.minimum_length[i] = 2 << 16;
        s.maximum_length[i] = 8 << 16;
        s.random_length[i] = 0x4000;
        s.sampling[i] = 0x4000;
        s.gradient_threshold[i] = 15 << 16;
        s.details_threshold[i] = details[i];
        s.loops[i] = loops[i] << 16;
    }
    return s;
}

// Returns false only when the text yields no root element, and then neither w nor name is changed.
// A definition without a parameters element still succeeds, with the name set and w as passed in.
bool read_style_text(const std::string& text, AutoPaintingStyle& w, std::string* name) {
    TiXmlDocument doc;
    const TiXmlElement* root = parse_root(doc, text);
    if (!root) return false;
    if (name) *name = style_name(root, "auto-painting-style-name");
    const TiXmlElement* p = root->FirstChildElement("auto-painting-style-parameters");
    if (!p) return true;
    w.smart_blur = to_fixed(p->Attribute("smart-blur"));
    w.edge_effect = to_short(p->Attribute("edge-effect"));
    w.color_scheme = to_short(p->Attribute("color-scheme"));
    w.paper = to_short(p->Attribute("paper"));
    copy_text(w.brush_category, p->Attribute("brush-category"));
    copy_text(w.brush_variant, p->Attribute("brush-variant"));
    w.custom_stroke_mode = to_short(p->Attribute("custom-stroke-mode"));
    // A missing settings element leaves its fields in w alone, so the caller's starting values
    // show through. Within an element that is present, a missing attribute overwrites its field
    // with zero, false or an empty string.
    if (const TiXmlElement* s = p->FirstChildElement("smart-strokes-settings")) {
        w.smart_stroke_style = to_short(s->Attribute("smart-stroke-style"));
        w.smart_stroke_detail = to_fixed(s->Attribute("smart-stroke-detail"));
    }
    if (const TiXmlElement* r = p->FirstChildElement("random-strokes-settings")) {
        w.shape = to_short(r->Attribute("shape"));
        w.randomness = to_fixed(r->Attribute("randomness"));
        w.random_pressure = string_to_bool(r->Attribute("random-pressure"));
        w.pressure = to_fixed(r->Attribute("pressure"));
        w.random_length = string_to_bool(r->Attribute("random-length"));
        w.length = to_fixed(r->Attribute("length"));
        w.random_rotation = string_to_bool(r->Attribute("random-rotation"));
        // The file holds degrees while the struct holds radians, so this field alone takes the
        // degree conversion.
        w.rotation = degrees_to_fixed(r->Attribute("rotation"));
        w.brush_size = to_fixed(r->Attribute("brush-size"));
        w.number_of_strokes = to_fixed(r->Attribute("number-of-strokes"));
    }
    return true;
}

// Reads one pass from each parameters element in document order; elements beyond kMaxPasses are
// ignored. On a parse failure out is untouched.
bool read_smart_style_text(const std::string& text, SmartStrokesStyle& out, std::string* name) {
    TiXmlDocument doc;
    const TiXmlElement* root = parse_root(doc, text);
    if (!root) return false;
    if (name) *name = style_name(root, "smart-stroke-style-name");
    // Reset only after a successful parse. The arrays are not cleared, so entries at or past the
    // new count keep what out held before and must not be read as passes.
    out.pass_count = 0;
    for (const TiXmlElement* e = root->FirstChildElement("smart-stroke-style-parameters");
         e && out.pass_count < kMaxPasses; e = e->NextSiblingElement("smart-stroke-style-parameters")) {
        const size_t i = size_t(out.pass_count++);
        out.smoothing[i] = to_fixed(e->Attribute("clone-source-smoothing"));
        out.average_length[i] = to_fixed(e->Attribute("avg-stroke-length"));
        out.minimum_length[i] = to_fixed(e->Attribute("min-stroke-length"));
        out.maximum_length[i] = to_fixed(e->Attribute("max-stroke-length"));
        out.random_length[i] = to_fixed(e->Attribute("rand-stroke-length"));
        out.sampling[i] = to_fixed(e->Attribute("stroke-sampling"));
        out.gradient_threshold[i] = to_fixed(e->Attribute("gradient-threshold"));
        out.details_threshold[i] = to_fixed(e->Attribute("details-threshold"));
        out.loops[i] = to_fixed(e->Attribute("loops"));
        copy_text(out.brush_category[i], e->Attribute("brush-category"));
        copy_text(out.brush_variant[i], e->Attribute("brush-variant"));
        out.brush_size[i] = to_fixed(e->Attribute("brush-size"));
        const char* colour = e->Attribute("color");
        // A missing or empty colour is recorded in its own flag, since 0 is also a valid colour
        // value. Otherwise the text is read as hexadecimal: "FF8000" gives 0xFF8000.
        out.no_color[i] = !colour || !*colour;
        out.color[i] = out.no_color[i] ? 0 : UInt32(std::strtoul(colour, nullptr, 16));
    }
    return true;
}

// Builds the text by hand in the shape read_style_text expects: both settings elements sit inside
// the parameters element, because the reader looks for them among its children.
std::string custom_style_text(const AutoPaintingStyle& s) {
    std::string t = "<?xml version=\"1.0\"?>\n<!-- Custom Auto-Painting Style -->\n<auto-painting-style-definition>\n";
    t += "\t<auto-painting-style-name\n\t\tstyle-name=\"Custom Style\">\n\t</auto-painting-style-name>\n";
    t += "\t<auto-painting-style-parameters\n";
    // Adds one attribute to a start tag left open by the text before it. The call with last set
    // also closes the tag, so an attribute added later has to go before that call.
    auto line = [&t](const char* name, const std::string& value, bool last) {
        t += "\t\t\t";
        t += name;
        t += "=\"" + value + "\"";
        t += last ? ">\n" : "\n";
    };
    // Prints shorts as unsigned, so -1 is written as 65535, which to_short turns back into -1.
    auto u16 = [](short v) { return std::to_string(unsigned(UInt16(v))); };
    auto flag = [](bool v) { return std::string(v ? "True" : "False"); };
    line("smart-blur", fixed_text(s.smart_blur), false);
    line("edge-effect", u16(s.edge_effect), false);
    line("color-scheme", u16(s.color_scheme), false);
    line("paper", u16(s.paper), false);
    // The two brush keys are the only free text written, so only they need escaping; the other
    // values are numbers or True and False.
    line("brush-category", escaped(s.brush_category), false);
    line("brush-variant", escaped(s.brush_variant), false);
    line("custom-stroke-mode", u16(s.custom_stroke_mode), true);
    t += "\t\t<smart-strokes-settings\n";
    line("smart-stroke-style", u16(s.smart_stroke_style), false);
    line("smart-stroke-detail", fixed_text(s.smart_stroke_detail), true);
    t += "\t\t</smart-strokes-settings>\n\t\t<random-strokes-settings\n";
    line("shape", u16(s.shape), false);
    line("randomness", fixed_text(s.randomness), false);
    line("random-pressure", flag(s.random_pressure), false);
    line("pressure", fixed_text(s.pressure), false);
    line("random-length", flag(s.random_length), false);
    line("length", fixed_text(s.length), false);
    line("random-rotation", flag(s.random_rotation), false);
    // Degrees, through π in 16.16.
    const SInt64 a = SInt64(s.rotation) * 180;
    // The angle times 180, divided by π in 16.16 (205888), gives degrees, which are scaled to
    // 16.16 again so that fixed_text can print them. The default 0x28354 is 164692: 29644560 /
    // 205888 is about 143.984, written as "143.984".
    const SInt32 degrees = SInt32(double(a) / 205888.0 * 65536.0);
    line("rotation", fixed_text(degrees), false);
    line("brush-size", fixed_text(s.brush_size), false);
    line("number-of-strokes", fixed_text(s.number_of_strokes), true);
    t += "\t\t</random-strokes-settings>\n\t</auto-painting-style-parameters>\n</auto-painting-style-definition>\n";
    return t;
}

}  // namespace autopainting
