/*
 * Writes a brush record as an XML text and reads one back, both driven by the rows of one
 * attribute table. Saving walks the groups in order and turns each written row into a quoted
 * attribute. Reading feeds the stream to an expat parser in blocks; its start handler finds the
 * group, looks up each attribute and stores the value through set_attribute, and validate_XML then
 * fills in or refuses what was not met. A parser state, reached through the parser's user data,
 * carries the depth, the attributes met and the name for alerts. Reading a radius also changes the
 * global pdw_max_radius_log.
 */
#include "brushes/BrushDefinitionXML.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "brushes/BrushAttributes.h"
#include "brushes/BrushFileServices.h"
#include "brushes/BrushTextForms.h"
#include "brushes/BrushTextRoutines.h"
#include "brushes/BrushXMLDepth.h"
#include "core/FixedMath.h"
#include "platform/core/UTF8.h"

namespace {

// The writer and the start handler share this name, so changing it makes files saved earlier
// unreadable.
const char kRootElement[] = "lumivar-brush-definition";
const int kReadBlockSize = 1024;

// Cuts a UTF-8 text to at most capacity bytes without splitting a character.
size_t utf8_cut(const char* text, size_t capacity) {
    // The capacity counts bytes, not characters, and leaves out any terminator. A two-byte
    // character that would straddle the limit is dropped whole, so the result can be one or more
    // bytes below capacity.
    const size_t n = std::strlen(text);
    if (n <= capacity) return n;
    return UTF8BoundaryAtOrBelow(reinterpret_cast<const UInt8*>(text), n, capacity);
}

// The field must have capacity + 1 bytes: the length byte, then the text. Bytes behind a shorter
// text keep their earlier content, and capacity may not exceed 255, the most a length byte can
// count.
void store_pascal(unsigned char* field, size_t capacity, const char* text) {
    const size_t n = utf8_cut(text, capacity);
    field[0] = UInt8(n);
    std::memcpy(field + 1, text, n);
}

// Attribute values in double quotes. Tabs and line ends are kept as character references
// (the parser would turn them into spaces); other control bytes cannot appear in XML.
void write_escaped(std::ostream& out, const char* text) {
    // Single quotes and '>' may stand as they are inside a double-quoted value.
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&':
                out << "&amp;";
                break;
            case '<':
                out << "&lt;";
                break;
            case '"':
                out << "&quot;";
                break;
            case '\t':
                out << "&#9;";
                break;
            case '\n':
                out << "&#10;";
                break;
            case '\r':
                out << "&#13;";
                break;
            default:
                // The cast keeps the bytes of multi-byte UTF-8 characters, which are negative
                // where char is signed, from being taken for control bytes and replaced.
                out << (UInt8(*p) < 0x20 ? '?' : *p);
                break;
        }
    }
}

// Reaches a field by its byte offset in the record. Nothing checks T against the field, so a row's
// kind must name the field's real type: a wrong kind would read or overwrite neighbouring fields.
template <class T>
T& field_at(BrushDefinition& def, const BrushAttribute& row) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&def) + row.offset);
}

// The counterpart of set_attribute: a new attribute kind needs a case in both, with the same field
// type. The buffer must hold kBrushTextBufferSize bytes, and the text returned is good only until
// the buffer is used again.
const char* format_attribute(BrushDefinition& def, const BrushAttribute& row, char* buffer) {
    switch (row.kind) {
        case BrushAttrKind::Float:
            return format_float(field_at<float>(def, row), row.format, buffer);
        case BrushAttrKind::Degrees:
            // Angles are kept in radians and written in degrees: 1.5707964 becomes about 90. The
            // reader asks string_to_float for the reverse by passing true for degrees.
            return format_float(field_at<float>(def, row) * 180.0f / 3.1415927f, row.format,
                                buffer);
        case BrushAttrKind::Short:
        case BrushAttrKind::Count: {
            // The version written is that of the format being produced, not the one the record was
            // read with. Otherwise a record read from a version 7 file would be saved as version 7
            // and get the old flat brush correction again on the next read.
            const SInt16 v = row.number == kAttrVersionNumber
                                 ? SInt16(kBrushDefinitionFormatVersion)
                                 : field_at<SInt16>(def, row);
            std::snprintf(buffer, kBrushTextBufferSize, "%d", int(v));
            return buffer;
        }
        case BrushAttrKind::Bool:
            return format_bool(field_at<Boolean>(def, row) != 0, buffer);
        case BrushAttrKind::Text63:
        case BrushAttrKind::Text31:
            return format_pascal_string(&field_at<UInt8>(def, row), buffer);
        case BrushAttrKind::ResType:
            return format_res_type(field_at<OSType>(def, row), buffer);
        case BrushAttrKind::HexData:
            return format_hex_data(&field_at<UInt8>(def, row), kBrushPrivateDataSize, buffer);
        case BrushAttrKind::Color:
            return format_color(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::DabType:
            return format_dab_type(field_at<SInt32>(def, row), buffer);
        case BrushAttrKind::DabFlags:
            return format_dab_flags(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::BrushSource:
            return format_brush_source(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::StrokeType:
            return format_stroke_type(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::PenType:
            return format_pen_type(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::LiquidInkType:
            return format_liquid_ink_type(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::BehaviorFlags:
            return format_behavior_flags(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::PenControlFlags:
            return format_pen_control_flags(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::Profile:
            return format_profile(field_at<SInt32>(def, row), buffer);
        case BrushAttrKind::ZDrawingType:
            return format_z_drawing_type(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::ZDrawingMask:
            return format_z_drawing_mask(field_at<UInt16>(def, row), buffer);
        case BrushAttrKind::ColorVariability:
            return format_color_variability_type(field_at<SInt16>(def, row), buffer);
        case BrushAttrKind::CloneType:
            return format_clone_type(field_at<UInt8>(def, row), buffer);
        case BrushAttrKind::CloneFlags:
            return format_clone_flags(field_at<UInt8>(def, row), buffer);
        case BrushAttrKind::Animator:
            return format_animator(field_at<SInt8>(def, row), buffer);
        case BrushAttrKind::BrushControlFlags:
            return format_brush_control_flags(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::BrushControlFlags2:
            return format_brush_control_flags2(field_at<UInt32>(def, row), buffer);
        case BrushAttrKind::Ignored:
        case BrushAttrKind::EndOfElement:
            break;
    }
    // Reached by the kinds that have no text form; they give an empty value.
    buffer[0] = 0;
    return buffer;
}

// Null before a parser is attached and after a read has let go of it, which makes error() silent
// then.
TBrushDefinitionParserState* parser_state(XML_Parser parser) {
    return parser ? static_cast<TBrushDefinitionParserState*>(XML_GetUserData(parser)) : nullptr;
}

}  // namespace

// Not const, because the plug-in block calls below work on the record itself: the brush being
// saved may come out changed. Stream failures are not reported here; the caller has to look at the
// returned stream.
std::ostream& BrushDefinition::save_to_XML(std::ostream& out, bool omit_declaration) {
    if (!omit_declaration) out << "<?xml version=\"1.0\"?>" << std::endl;
    out << "<!-- Lumivar 10 Brush Definition -->" << std::endl;
    out << "<" << kRootElement << ">" << std::endl;
    char buffer[kBrushTextBufferSize];
    // The start tag is left open here and takes one attribute per line.
    for (short group = 0; group <= 10; ++group) {
        out << "\t<" << kBrushGroupNames[group] << std::endl;
        // The last written row of the group carries the '>' that ends the start tag. It has to be
        // found beforehand, since rows that are not written may follow it, and each group needs at
        // least one written row for its tag to be closed.
        const BrushAttribute* last = nullptr;
        for (size_t i = 0; i < kBrushAttributeRows; ++i)
            if (kBrushAttributes[i].group == group && kBrushAttributes[i].written)
                last = &kBrushAttributes[i];
        for (size_t i = 0; i < kBrushAttributeRows; ++i) {
            const BrushAttribute& row = kBrushAttributes[i];
            if (row.group != group || !row.written) continue;
            // Both calls must come before their row is formatted, so that the text shows the
            // record as they leave it.
            if (row.number == 100) zero_pcf_plugin_floater();
            if (row.number == 103) zero_pcf_plugin_brush();
            out << "\t\t" << row.name << "=\"";
            write_escaped(out, format_attribute(*this, row, buffer));
            out << "\"" << (&row == last ? ">" : "") << std::endl;
        }
        out << "\t</" << kBrushGroupNames[group] << ">" << std::endl;
    }
    out << "</" << kRootElement << ">" << std::endl;
    return out;
}

// Runs a whole read: prepare, parse block by block, validate, release the parser. A single bad
// attribute value is reported but does not make the result false; malformed XML, a missing group
// or a missing required attribute does.
bool BrushDefinition::open_from_XML(std::istream& in, const char* name) {
    TBrushDefinitionParserState state;
    if (!initialize_XML(state, name, nullptr)) {
        // The field may still hold a pointer from before, as set_defaults leaves it alone; it must
        // not outlive a failed start.
        parser = nullptr;
        return false;
    }
    bool parsed = true;
    for (;;) {
        void* block = XML_GetBuffer(parser, kReadBlockSize);
        if (!block) {
            // The defaults go in first, but the parser pointer survives them, so error() can still
            // find the state and the place.
            set_defaults();
            error(0);
            parsed = false;
            break;
        }
        in.read(static_cast<char*>(block), kReadBlockSize);
        const int count = int(in.gcount());
        // A read that comes up short sets the stream's fail bit, which marks the last block. A
        // 2500-byte file gives 1024, 1024 and 452 bytes, the third one final; a file of exactly
        // 2048 bytes ends with a final block of 0 bytes.
        const bool final = !in;
        // The element handlers run inside this call and fill the record through the state. An
        // empty stream fails here too, because a document without a root element is an error to
        // expat.
        if (XML_ParseBuffer(parser, count, final) == XML_STATUS_ERROR) {
            // Nothing half-read is handed on.
            set_defaults();
            error(0);
            parsed = false;
            break;
        }
        if (final) break;
    }
    // Validation comes before the parser is freed, since its alerts ask the parser for the line
    // and column.
    const bool ok = parsed && validate_XML(state);
    XML_ParserFree(parser);
    // The state is local to this call and the parser is gone, so neither may be reachable from the
    // record any more.
    parser = nullptr;
    return ok;
}

// The state and the record must both stay in place until parsing is over, as the parser and the
// state point to them. When no parser can be had it returns false with the record's parser field
// untouched.
bool BrushDefinition::initialize_XML(TBrushDefinitionParserState& state, const char* name,
                                     XML_ParserStruct** holder) {
    set_defaults();
    state.definition = this;
    const char* text = name ? name : "";
    // One byte of the name array is kept for the terminator, so at most 256 bytes of the name are
    // shown.
    const size_t n = utf8_cut(text, sizeof state.name - 1);
    std::memcpy(state.name, text, n);
    state.name[n] = 0;
    // One bit per attribute number: 20 bytes cover 0 to 159, and kBrushAttributeCount must not go
    // beyond 160 without a larger array.
    std::memset(state.seen, 0, sizeof state.seen);
    state.level = 0;
    state.group = -1;
    state.attribute = -1;
    state.valid = false;
    state.in_root = false;
    // The document's own declaration decides its encoding; without one it is UTF-8.
    XML_Parser p = holder ? *holder : XML_ParserCreate(nullptr);
    if (!p) return false;
    if (!holder) XML_SetElementHandler(p, brush_definition_start, brush_definition_end);
    parser = p;
    // This happens for an enclosing reader's parser as well: its user data is now this state, so
    // that reader's own handlers can't expect to find their data there until they set it again.
    XML_SetUserData(p, &state);
    return true;
}

// Acts only on group elements directly inside the brush definition root; other elements just
// change the depth. The level must be updated before any return, so that it stays in step with the
// end handler.
void brush_definition_start(void* user_data, const char* element, const char** attributes) {
    auto* state = static_cast<TBrushDefinitionParserState*>(user_data);
    if (!state) return;
    const SInt16 depth = enter_brush_element(state->level, state->in_root, element, kRootElement);
    short group;
    if (depth != 1 || !state->in_root ||
        !BrushDefinition::string_to_sub_element_number(element, group))
        return;
    // One recognised group is enough here; whether the attributes are complete is settled in
    // validate_XML.
    state->valid = true;
    state->group = group;
    BrushDefinition& def = *state->definition;
    // Expat passes names and values in turn, ended by a null name, hence the step of two.
    for (int i = 0; attributes[i]; i += 2) {
        short number;
        // An unknown name has already been reported by the lookup; the remaining attributes are
        // still read.
        if (!def.string_to_attribute_number(attributes[i], group, number)) continue;
        if (number == kAttrEndOfElement) break;
        state->attribute = number;
        // The result is ignored on purpose of the flow below: an attribute with an unusable value
        // still counts as met, so validate_XML neither calls it missing nor stores its default.
        def.set_attribute(number, attributes[i + 1]);
        // Attribute 19 sets bit 3 of byte 2. The range test keeps other numbers from writing
        // outside the array.
        if (number >= 0 && number < kBrushAttributeCount)
            state->seen[number / 8] |= UInt8(1 << (number % 8));
    }
}

void brush_definition_end(void* user_data, const char*) {
    auto* state = static_cast<TBrushDefinitionParserState*>(user_data);
    if (state) leave_brush_element(state->level, state->in_root);
}

// The comparison is exact, including case. The group is set only on success.
bool BrushDefinition::string_to_sub_element_number(const char* element, short& group) {
    for (short g = 0; g < kBrushGroupCount; ++g) {
        if (std::strcmp(element, kBrushGroupNames[g]) == 0) {
            group = g;
            return true;
        }
    }
    return false;
}

// Names are looked up within their group, so the same name in another group does not match. The
// number is set only on success.
bool BrushDefinition::string_to_attribute_number(const char* attribute, short group,
                                                 short& number) {
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        if (kBrushAttributes[i].group == group &&
            std::strcmp(kBrushAttributes[i].name, attribute) == 0) {
            number = kBrushAttributes[i].number;
            return true;
        }
    }
    // Each group has its own message for an unknown attribute: group 0 gives code 6, group 9 gives
    // 15, and group 10 or above gives 16.
    error(group >= 10 ? 16 : short(6 + group));
    return false;
}

// Converts the text by the kind of the attribute's row and stores it in the field. False means
// that the attribute stores nothing or that its text was refused; the string_to readers have then
// reported the error themselves.
bool BrushDefinition::set_attribute(short number, const char* text) {
    // The hash is accepted in a file but never stored in the record.
    if (number == kAttrBrushHash) return false;
    const BrushAttribute* found = brush_attribute(number);
    if (!found) return false;
    const BrushAttribute& row = *found;
    switch (row.kind) {
        case BrushAttrKind::Float:
            if (!string_to_float(field_at<float>(*this, row), text, false)) return false;
            // The radius goes to its 16.16 natural logarithm and back, so the stored value is the
            // one the size control's logarithm stands for. A radius of 10 gives 150902, and the
            // exponential brings back about 10. Zero or less has no logarithm and takes the lowest
            // value instead.
            if (number == kAttrRadius) {
                pdw_max_radius_log =
                    radius > 0 ? SInt32(std::log(double(radius)) * 65536.0 + 0.5) : INT32_MIN;
                radius = float(FixExp(pdw_max_radius_log)) / 65536.0f;
                // Larger radii would overflow the rows and columns of the brush's dabs.
                if (radius > kMaxBrushRadius) {
                    // The logarithm is worked out again so that it agrees with the clamped radius:
                    // 16000 gives 634411.
                    radius = kMaxBrushRadius;
                    pdw_max_radius_log = SInt32(std::log(double(radius)) * 65536.0 + 0.5);
                }
            }
            return true;
        case BrushAttrKind::Degrees:
            return string_to_float(field_at<float>(*this, row), text, true);
        case BrushAttrKind::Short:
            return string_to_short(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::Count:
            return string_to_count(field_at<SInt16>(*this, row), text, row.lo, row.hi);
        case BrushAttrKind::Bool:
            return string_to_bool(field_at<Boolean>(*this, row), text);
        // A text that is too long is shortened without an error. The capacity is one less than the
        // field's size, for the length byte.
        case BrushAttrKind::Text63:
            store_pascal(&field_at<UInt8>(*this, row), 63, text);
            return true;
        case BrushAttrKind::Text31:
            store_pascal(&field_at<UInt8>(*this, row), 31, text);
            return true;
        case BrushAttrKind::ResType:
            return string_to_res_type(field_at<OSType>(*this, row), text);
        case BrushAttrKind::HexData:
            return string_to_hex_data(&field_at<UInt8>(*this, row), kBrushPrivateDataSize, text);
        case BrushAttrKind::Color:
            return string_to_color(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::DabType:
            return string_to_dab_type(field_at<SInt32>(*this, row), text);
        case BrushAttrKind::DabFlags:
            return string_to_dab_flags(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::BrushSource:
            return string_to_brush_source(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::StrokeType:
            return string_to_stroke_type(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::PenType:
            return string_to_pen_type(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::LiquidInkType:
            return string_to_liquid_ink_type(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::BehaviorFlags:
            return string_to_behavior_flags(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::PenControlFlags:
            return string_to_pen_control_flags(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::Profile:
            return string_to_profile(field_at<SInt32>(*this, row), text);
        case BrushAttrKind::ZDrawingType:
            return string_to_z_drawing_type(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::ZDrawingMask:
            return string_to_z_drawing_mask(field_at<UInt16>(*this, row), text);
        case BrushAttrKind::ColorVariability:
            return string_to_color_variability_type(field_at<SInt16>(*this, row), text);
        case BrushAttrKind::CloneType:
            return string_to_clone_type(field_at<UInt8>(*this, row), text);
        case BrushAttrKind::CloneFlags:
            return string_to_clone_flags(field_at<UInt8>(*this, row), text);
        case BrushAttrKind::Animator:
            return string_to_animator(field_at<SInt8>(*this, row), text);
        case BrushAttrKind::BrushControlFlags:
            return string_to_brush_control_flags(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::BrushControlFlags2:
            return string_to_brush_control_flags2(field_at<UInt32>(*this, row), text);
        case BrushAttrKind::Ignored:
        case BrushAttrKind::EndOfElement:
            break;
    }
    return false;
}

// Needs the parser still attached for its alerts. Missing optional attributes are filled in before
// the version test at the end, which relies on version number, dab type and angle animator all
// being settled.
bool BrushDefinition::validate_XML(TBrushDefinitionParserState& state) {
    if (!state.valid) {
        set_defaults();
        error(4);
        return false;
    }
    for (short n = 0; n < kBrushAttributeCount; ++n) {
        // An attribute that was met keeps what the reader left in its field.
        if (state.seen[n / 8] & (1 << (n % 8))) continue;
        if (brush_attribute_required(n)) {
            // A refused read hands on defaults, never a half-filled brush.
            set_defaults();
            error(54);
            return false;
        }
        // Numbers without a table row are passed over.
        if (const BrushAttribute* row = brush_attribute(n))
            store_brush_attribute_default(*this, *row);
    }
    // Before version 8 a flat brush stored its bearing expression as "None".
    if (version_number < 8 && is_flat_brush() && angle_animator == 1) angle_animator = 7;
    return true;
}

// Does nothing when no parser is attached, so the string_to readers can also be called outside a
// read. The parser's user data must be a TBrushDefinitionParserState. While a start handler runs,
// expat's place is the beginning of the element's tag, so a bad attribute is reported at its
// group's line rather than its own.
void BrushDefinition::error(short code) {
    TBrushDefinitionParserState* state = parser_state(parser);
    if (!state) return;
    show_brush_file_error(kBrushDefinitionErrorList, code, state->name,
                          XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser),
                          int(XML_GetErrorCode(parser)));
}
