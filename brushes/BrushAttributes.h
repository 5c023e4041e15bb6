// The attributes of the brush variant file: one row per attribute, in the order the writer writes
// them within each group, then the attributes that are only read. The rows name the record's
// fields, so the defaults, the comparison, the reader and the writer share one list.
#pragma once

#include <cstddef>
#include <string>

#include "brushes/BrushDefinition.h"

enum class BrushAttrKind : UInt8 {
    Float,    // number in the row's printf format
    Degrees,  // radians in the record, degrees in the file
    Short,    // integer
    Count,    // integer limited to lo..hi
    Bool,
    Text63,  // Pascal string fields
    Text31,
    ResType,  // four-character code
    HexData,  // 44 bytes
    Color,
    DabType,
    DabFlags,
    BrushSource,
    StrokeType,
    PenType,
    LiquidInkType,
    BehaviorFlags,
    PenControlFlags,
    Profile,
    ZDrawingType,
    ZDrawingMask,
    ColorVariability,
    CloneType,
    CloneFlags,
    Animator,
    BrushControlFlags,
    BrushControlFlags2,
    Ignored,       // read, its text unused
    EndOfElement,  // ends the element's attributes
};

enum : short {
    kBrushAttributeCount = 160,
    kBrushGroupCount = 12,
    kAttrEndOfElement = -1,
    kAttrBrushHash = 133,
    kAttrVersionNumber = 0,
    kAttrVariantName = 1,
    kAttrRadius = 10,
};

struct BrushAttribute {
    const char* name;
    short number;
    short group;
    BrushAttrKind kind;
    const char* format;  // Float and Degrees
    size_t offset;       // into BrushDefinition; unused for Ignored and EndOfElement
    bool written;
    double default_value;  // numbers, Booleans, enumerations and flags
    short lo, hi;          // Count
};

extern const BrushAttribute kBrushAttributes[];
extern const size_t kBrushAttributeRows;
extern const char* const kBrushGroupNames[kBrushGroupCount];

// The row of an attribute number 0..159, or null.
const BrushAttribute* brush_attribute(short number);
// The number of the attribute written "name" or "element:name" (as a variant file's element
// holds it); false when no element has it, or the name alone is more than one element's.
bool brush_attribute_number(const std::string& spec, short& number);
// Numbers 0..39, 41..82 and 96..112 must be in every file.
inline bool brush_attribute_required(short n) {
    return (n >= 0 && n <= 39) || (n >= 41 && n <= 82) || (n >= 96 && n <= 112);
}
// Bytes of the field of that kind; 0 for Ignored and EndOfElement.
size_t brush_attribute_size(BrushAttrKind kind);
// Kinds held as a whole number or a float (not texts, codes or data).
inline bool brush_attribute_is_number(BrushAttrKind kind) {
    return kind != BrushAttrKind::Text63 && kind != BrushAttrKind::Text31 &&
           kind != BrushAttrKind::ResType && kind != BrushAttrKind::HexData &&
           kind != BrushAttrKind::Ignored && kind != BrushAttrKind::EndOfElement;
}
// Stores the row's default into the record (nothing for Ignored and EndOfElement).
void store_brush_attribute_default(BrushDefinition& def, const BrushAttribute& row);
