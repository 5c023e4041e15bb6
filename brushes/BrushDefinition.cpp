/*
 * Resets, compares and checks brush records, with defaults and comparison driven by the rows of
 * kBrushAttributes, so a new numeric row takes part in both by itself. The record is handled as
 * raw bytes, which makes the parser pointer a special case: set_defaults carries it across the
 * clearing, and receive_brush_record drops it.
 */
#include "brushes/BrushDefinition.h"

#include <cmath>
#include <cstring>

#include "brushes/BrushAttributes.h"

SInt32 pdw_max_radius_log = 0;

BrushDefinition::BrushDefinition() {
    // Must come first, as set_defaults reads the pointer in order to keep it.
    parser = nullptr;
    set_defaults();
}

void BrushDefinition::set_defaults() {
    XML_ParserStruct* keep = parser;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (size_t i = 0; i < kBrushAttributeRows; ++i)
        store_brush_attribute_default(*this, kBrushAttributes[i]);
    parser = keep;
}

bool BrushDefinition::not_equal_floats(float a, float b) {
    const double difference = std::fabs(double(a - b));
    return difference > double(1e-5f);  // false for a difference that is not a number
}

bool BrushDefinition::operator!=(const BrushDefinition& other) const {
    // Compares the length byte and the text only, so bytes left over after a shorter name do not
    // count.
    if (std::memcmp(variant_name, other.variant_name, size_t(variant_name[0]) + 1) != 0)
        return true;
    const char* a = reinterpret_cast<const char*>(this);
    const char* b = reinterpret_cast<const char*>(&other);
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        const BrushAttribute& row = kBrushAttributes[i];
        // The version and the plug-in blocks are not part of what the brush paints.
        if (row.number == kAttrVersionNumber || row.number == kAttrVariantName) continue;
        if (row.number >= 100 && row.number <= 105) continue;
        const size_t size = brush_attribute_size(row.kind);
        if (!brush_attribute_is_number(row.kind)) continue;
        if (row.kind == BrushAttrKind::Float || row.kind == BrushAttrKind::Degrees) {
            float fa, fb;
            std::memcpy(&fa, a + row.offset, sizeof fa);
            std::memcpy(&fb, b + row.offset, sizeof fb);
            if (not_equal_floats(fa, fb)) return true;
        } else if (std::memcmp(a + row.offset, b + row.offset, size) != 0) {
            return true;
        }
    }
    return false;
}

// The block survives only when the brush is not computed and the floater flag is set; the flag
// alone does not keep it.
void BrushDefinition::zero_pcf_plugin_floater() {
    if (!is_computed_brush() && (pen_control_flags & kPenControlPluginFloater)) return;
    pf_identifier[0] = 0;
    pf_res_type = 0;
    std::memset(pf_private_data, 0, sizeof pf_private_data);
}

void BrushDefinition::zero_pcf_plugin_brush() {
    if (!is_computed_brush() && (pen_control_flags & kPenControlPluginBrush)) return;
    identifier[0] = 0;
    res_type = 0;
    std::memset(private_data, 0, sizeof private_data);
}

bool BrushDefinition::uses_grain() const {
    // Dab types 24 to 26 are settled before the computed-brush test, so their answer holds
    // whatever that test says. Type 13 with source 5 is its one exception and goes on to the pen
    // type.
    if (dab_type == 24 || dab_type == 25) return false;
    if (dab_type == 26) return true;
    if (is_computed_brush() && !(dab_type == 13 && brush_source == 5)) return false;
    switch (pen_type) {
        case 1: case 2: case 3: case 11: case 13: case 15: case 16: case 19: case 20: case 23:
        case 28: case 29: case 36:
            return false;
        default:
            return true;
    }
}

bool BrushDefinition::fields_in_range() const {
    const bool method = (pen_type >= 1 && pen_type <= 39) || (pen_type >= 100 && pen_type <= 200);
    const bool stroke = (stroke_type >= 0 && stroke_type <= 3) || (stroke_type >= 10 && stroke_type <= 110);
    return dab_type >= 0 && dab_type <= 26 && method && stroke && substitution_table >= -1 &&
           substitution_index >= -1 && std::isfinite(radius) && radius >= 0.0f &&
           radius <= kMaxBrushRadius;
}

bool receive_brush_record(void* record, size_t size) {
    if (!record || size != sizeof(BrushDefinition)) return false;
    // The checks run on a local copy that is written back only if it passes, so a refused record
    // keeps its bytes. Copying also allows a record address that is not aligned for the type.
    BrushDefinition brush;
    std::memcpy(static_cast<void*>(&brush), record, sizeof brush);
    // An address that arrives inside a record's bytes means nothing here, so it is cleared before
    // the record is written back.
    brush.parser = nullptr;
    if (!brush.fields_in_range()) return false;
    std::memcpy(record, static_cast<const void*>(&brush), sizeof brush);
    return true;
}
