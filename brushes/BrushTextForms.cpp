/*
 * Converts brush fields to the texts used in brush files and back again. The writers look a value
 * up in a name table and fill the caller's buffer, which they also return. The enumeration readers
 * run the matching writer over a range of values and compare the texts, and the flag readers
 * search the same tables as the flag writers, so one table serves both directions. Readers report
 * a failure through the brush's error method with a numbered code and return false; what the field
 * then holds differs from reader to reader.
 */
#include "brushes/BrushTextForms.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "brushes/BrushDefinition.h"
#include "brushes/BrushTextRoutines.h"

namespace {

// Maps a run of consecutive values to names by position. A null entry is a gap inside the run and
// still counts, so count has to equal the array's length; a larger one would make enum_name read
// past the end.
struct EnumForm {
    const char* const* names;
    int first;  // value of names[0]
    int count;
};

const char* const kDabTypeNames[] = {"Circular",
                                     "SinglePixel",
                                     "StaticBristle",
                                     "Captured",
                                     "Eraser",
                                     "CamelHair",
                                     "Flat",
                                     "PaletteKnife",
                                     "BristleSpray",
                                     "Airbrush",
                                     "PixelAirbrush",
                                     "LineAirbrush",
                                     "Projection",
                                     "Rendered",
                                     "LiquidInkCamelHair",
                                     "LiquidInkFlat",
                                     "LiquidInkPaletteKnife",
                                     "LiquidInkBristleSpray",
                                     "LiquidInkAirbrush",
                                     "WaterColorCamelHair",
                                     "WaterColorFlat",
                                     "WaterColorPaletteKnife",
                                     "WaterColorBristleSpray",
                                     "WaterColorAirbrush",
                                     "BlendCamelHair",
                                     "BlendFlat",
                                     "DigitalOilTool"};
const char* const kBrushSourceNames[] = {"Color",   "Gradient",        "GradientRepeat",
                                         "Pattern", "PatternWithMask", "PatternOpacity"};
const char* const kStrokeTypeNames[] = {"Single", "Multi", "Rake", "ImageHose"};
// Method 5 has no name; it is written in the plug-in form.
const char* const kPenTypeNames[] = {"FlatOverwrite",
                                     "Opacity",
                                     "Subtractive",
                                     "GrainFlatOpacity",
                                     nullptr,
                                     "GrainPenSubtractive",
                                     "GrainThresholdOverwrite",
                                     "GrainBandpassOpacity",
                                     "GrainBandpassSubtractive",
                                     "BandpassSubtractive",
                                     "CloneOpacity",
                                     "GrainCloneOpacity",
                                     "CloneFlatOverwrite",
                                     "GrainCloneBandpassOpacity",
                                     "Eraser",
                                     "MaskColorize",
                                     "Drop",
                                     "CloneDrop",
                                     "RemoveDensity",
                                     "IncreaseDensity",
                                     "GrainThresholdSubtractive",
                                     "GrainWetSubtractive",
                                     "WetRemoveDensity",
                                     "WetDiffuseSubtractive",
                                     "GrainDrop",
                                     "HardDrop",
                                     "HardGrainDrop",
                                     "Frisket",
                                     "FlatFrisket",
                                     "GrainBandpassOpacityMask",
                                     "GrainThresholdOverwriteMask",
                                     "GrainPenOpacityMask",
                                     "Linoleum",
                                     "GrainColorize",
                                     "GrainDigitalWetSubtractive",
                                     "DigitalWetRemoveDensity",
                                     "DigitalWetDiffuseSubtractive",
                                     "GrainMarkerSubtractive",
                                     "GrainMarkerOpacity"};
const char* const kLiquidInkNames[] = {
    "InkPlusColor",    "InkOnly", "ColorOnly", "SoftenInkPlusColor",     "SoftenInkOnly",
    "SoftenColorOnly", "Resist",  "Erase",     "PresoftenedInkPlusColor"};
const char* const kProfileNames[] = {
    "Cusp",      "Cubic",       "Linear",   "Rounded", "WaterColor", "Trapezoid", "Pencil",
    "SoftRound", "PointedRake", "FlatRake", "Flat",    "Chisel",     "Wedge"};
const char* const kZDrawingTypeNames[] = {"Default",        "Pen",       "PenLimit", "PenGrain",
                                          "PenOriginalLum", "PenWeaving"};
const char* const kColorVariabilityNames[] = {"HSV", "RGB", "Gradient", "ColorSet"};
const char* const kAnimatorNames[] = {"None",  "Velocity", "Angle",     "Pressure",
                                      "Wheel", "Tilt",     "Bearing",   "Rotation",
                                      "Clone", "Random",   "Sequential"};
const char* const kCloneTypeNames[] = {
    "NoOffsetClone0",   "NormalClone1",       "RotateScaleClone2",      "ScaleClone2",
    "RotateClone2",     "RotateMirrorClone2", "RotateScaleShearClone3", "BilinearClone4",
    "PerspectiveClone4"};

const EnumForm kDabTypes{kDabTypeNames, 0, 27};
const EnumForm kBrushSources{kBrushSourceNames, 0, 6};
const EnumForm kStrokeTypes{kStrokeTypeNames, 0, 4};
const EnumForm kPenTypes{kPenTypeNames, 1, 39};
const EnumForm kLiquidInkTypes{kLiquidInkNames, 1, 9};
const EnumForm kProfiles{kProfileNames, 1, 13};
const EnumForm kZDrawingTypes{kZDrawingTypeNames, 0, 6};
const EnumForm kColorVariabilities{kColorVariabilityNames, 0, 4};
const EnumForm kAnimators{kAnimatorNames, 1, 11};
const EnumForm kCloneTypes{kCloneTypeNames, 0, 9};

// Returns null both for a value outside the run and for a gap in it, so callers need just one test
// for "has no name".
const char* enum_name(const EnumForm& form, long value) {
    if (value < form.first || value >= form.first + form.count) return nullptr;
    return form.names[value - form.first];
}

// other is the text for a value without a name. Most writers pass an empty string, while liquid
// ink types and animators pass a real name, so for those two an unnamed value reads back as a
// valid one.
char* format_enum(const EnumForm& form, long value, const char* other, char* buffer) {
    const char* name = enum_name(form, value);
    std::strcpy(buffer, name ? name : other);
    return buffer;
}

// Array order decides the order of names in the written text, and bit is independent of it:
// "MultiColorBrush" has bit 21 but comes before bit 6. The reader compares names exactly, so
// renaming one makes it unknown in files that already hold it.
struct FlagName {
    const char* name;
    int bit;
};

const FlagName kDabFlagNames[] = {{"SinglePixel", 0},
                                  {"NewFormat", 1},
                                  {"PenPicture", 2},
                                  {"PenSpeckle", 3},
                                  {"PenStructuredClone", 4},
                                  {"SaveRestoreDamping", 5},
                                  {"SaveRestoreMouseParams", 6}};
const FlagName kBehaviorFlagNames[] = {{"Grain", 0},
                                       {"BristleModel", 1},
                                       {"RandomGrainLookup", 2},
                                       {"SizeInvert", 3},
                                       {"RandomCloneLookup", 4},
                                       {"FullEdge", 5},
                                       {"MultiColorBrush", 21},
                                       {"TwoDimensionalWell", 6},
                                       {"JitterInvert", 7},
                                       {"OpacityInvert", 8},
                                       {"GrainInvert", 9},
                                       {"ColorInvert", 10},
                                       {"AngleInvert", 11},
                                       {"ResaturationInvert", 12},
                                       {"BleedInvert", 13},
                                       {"FeatureSizeInvert", 14},
                                       {"FlowInvert", 15},
                                       {"DepthInvert", 16},
                                       {"Rank1Invert", 17},
                                       {"Rank2Invert", 18},
                                       {"Rank3Invert", 19},
                                       {"DeformableBrush", 22}};
const FlagName kPenControlFlagNames[] = {
    {"PluginFloater", 9}, {"PluginBrush", 8}, {"SaveColors", 1}, {"CurrentVariant", 0}};
const FlagName kZDrawingMaskNames[] = {
    {"Subtract", 3}, {"Invert", 2}, {"DrawDepth", 1}, {"DrawColor", 0}};
const FlagName kCloneFlagNames[] = {
    {"CloneObeySourceSelection", 0}, {"CloneCopySourceSelection", 1}, {"Clone4PtTiling", 2}};
const FlagName kBrushControlFlagNames[] = {{"SpacingSize", 31},
                                           {"MinSpacing", 30},
                                           {"BristlesNo", 29},
                                           {"DabLocPlacement", 28},
                                           {"CloneLocVar", 27},
                                           {"CloneLocTime", 26},
                                           {"RandBrushGrain", 25},
                                           {"RandCloneSrc", 24},
                                           {"BristleThickness", 23},
                                           {"BristleClumpiness", 22},
                                           {"BristleHairScale", 21},
                                           {"BristleScaleSize", 20},
                                           {"RakeContactAngle", 19},
                                           {"RakeBrushScale", 18},
                                           {"RakeTurnAmount", 17},
                                           {"RakeSpreadBristle", 16},
                                           {"RakeSoftenBrEdge", 15},
                                           {"Resaturation", 14},
                                           {"Bleed", 13},
                                           {"Dryout", 12},
                                           {"Diffusion", 11},
                                           {"WetFringe", 10},
                                           {"HCVar", 9},
                                           {"SCVar", 8},
                                           {"VCVar", 7},
                                           {"UseCloneColor", 6},
                                           {"NozzleScale", 5},
                                           {"UseBrushGrid", 4},
                                           {"AddToMask", 3},
                                           {"CloneType", 2},
                                           {"UseCloneSel", 1},
                                           {"CopyCloneSel", 0}};
const FlagName kBrushControlFlag2Names[] = {{"Size", 31},
                                            {"PlusMinusSize", 30},
                                            {"SizeStep", 29},
                                            {"Squeeze", 28},
                                            {"Angle", 27},
                                            {"AngRng", 26},
                                            {"AngStep", 25},
                                            {"4PointCloning", 24},
                                            {"BrushLoading", 23},
                                            {"Damping", 22},
                                            {"ContinuousTimeDeposition", 21},
                                            {"Source", 20},
                                            {"MinSize", 19},
                                            {"Feature", 18},
                                            {"ImpastoDrawTo", 17},
                                            {"ImpastoDrawMethod", 16},
                                            {"ImpastoInvert", 15},
                                            {"ImpastoNegativeDepth", 14},
                                            {"ImpastoDepth", 13},
                                            {"ImpastoSmoothing", 12},
                                            {"ImpastoPlow", 11},
                                            {"AirbrushSpread", 10},
                                            {"AitbrushFlow", 9},
                                            {"AirbrushMinFlow", 8}};

// Joins a name table to the width of its field and to the two error codes the reader reports. The
// width follows the field type: 8 for the UInt8 clone flags, 16 for the UInt16 drawing mask,
// otherwise 32.
struct FlagForm {
    const FlagName* names;
    size_t count;
    int bits;  // the reader tries bits 0..bits-1
    short unknownError, trailingError;
};

const FlagForm kDabFlags{kDabFlagNames, std::size(kDabFlagNames), 32, 18, 19};
const FlagForm kBehaviorFlags{kBehaviorFlagNames, std::size(kBehaviorFlagNames), 32, 28, 29};
const FlagForm kPenControlFlags{kPenControlFlagNames, std::size(kPenControlFlagNames), 32, 30, 31};
const FlagForm kZDrawingMask{kZDrawingMaskNames, std::size(kZDrawingMaskNames), 16, 34, 35};
const FlagForm kCloneFlags{kCloneFlagNames, std::size(kCloneFlagNames), 8, 39, 40};
const FlagForm kBrushControlFlags{kBrushControlFlagNames, std::size(kBrushControlFlagNames), 32, 45,
                                  46};
const FlagForm kBrushControlFlags2{kBrushControlFlag2Names, std::size(kBrushControlFlag2Names), 32,
                                   47, 48};

char* format_flags(const FlagForm& form, UInt32 value, char* buffer) {
    // The buffer must start empty because test_append_mask looks at its first character to decide
    // on a separator. Dab flags of 5 have bits 0 and 2 set and give "SinglePixel|PenPicture"; bits
    // without a name leave no trace, and 0 gives an empty text.
    buffer[0] = 0;
    for (size_t i = 0; i < form.count; ++i)
        test_append_mask(buffer, value, UInt32(1) << form.names[i].bit, form.names[i].name);
    return buffer;
}

char* format_plugin(long value, char* buffer) {
    // The size given here is a constant, not the real size of buffer, so callers must pass one of
    // at least kBrushTextBufferSize characters.
    std::snprintf(buffer, kBrushTextBufferSize, "Plugin-%ld", value);
    return buffer;
}

// After "Plugin-": digits only; 0 when there are none. -1 for a non-digit, -2 above 100.
int read_plugin_number(const char* digits) {
    int n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        // Checking after each digit keeps n small enough never to overflow, however long the text
        // is. Leading zeros are accepted, so "007" is 7.
        if (n > 100) return -2;
    }
    return n;
}

const char kPluginPrefix[] = "Plugin-";

// A name, or "Plugin-" and the value counted from base.
char* format_plugin_enum(const EnumForm& form, long value, long base, char* buffer) {
    const char* name = enum_name(form, value);
    // Pen method 107 has no name and becomes "Plugin-7" with base 100. The gap at method 5 also
    // ends up here and becomes "Plugin--95", a text that string_to_pen_type can still read back.
    if (!name) return format_plugin(value - base, buffer);
    std::strcpy(buffer, name);
    return buffer;
}

}  // namespace

// Appends to what is already there, so buffer must hold a terminated string with room left for a
// separator and the name.
void test_append_mask(char* buffer, UInt32 value, UInt32 mask, const char* name) {
    if (!(value & mask)) return;
    if (buffer[0]) std::strcat(buffer, "|");
    std::strcat(buffer, name);
}

char* format_dab_type(SInt32 v, char* b) { return format_enum(kDabTypes, v, "", b); }
char* format_brush_source(SInt16 v, char* b) { return format_enum(kBrushSources, v, "", b); }
// The base of 10 here and of 100 for pen types must equal the base the matching reader passes to
// read_plugin_enum, or plug-in values would change when written and read again.
char* format_stroke_type(SInt16 v, char* b) { return format_plugin_enum(kStrokeTypes, v, 10, b); }
char* format_pen_type(SInt16 v, char* b) { return format_plugin_enum(kPenTypes, v, 100, b); }
char* format_liquid_ink_type(SInt16 v, char* b) {
    return format_enum(kLiquidInkTypes, v, "InkPlusColor", b);
}
char* format_profile(SInt32 v, char* b) { return format_enum(kProfiles, v, "", b); }
char* format_z_drawing_type(SInt16 v, char* b) { return format_enum(kZDrawingTypes, v, "", b); }
char* format_color_variability_type(SInt16 v, char* b) {
    return format_enum(kColorVariabilities, v, "", b);
}
char* format_clone_type(UInt8 v, char* b) { return format_enum(kCloneTypes, v, "", b); }
char* format_animator(SInt8 v, char* b) { return format_enum(kAnimators, v, "None", b); }

char* format_dab_flags(UInt32 v, char* b) { return format_flags(kDabFlags, v, b); }
char* format_behavior_flags(UInt32 v, char* b) { return format_flags(kBehaviorFlags, v, b); }
char* format_pen_control_flags(UInt32 v, char* b) { return format_flags(kPenControlFlags, v, b); }
char* format_z_drawing_mask(UInt16 v, char* b) { return format_flags(kZDrawingMask, v, b); }
char* format_clone_flags(UInt8 v, char* b) { return format_flags(kCloneFlags, v, b); }
char* format_brush_control_flags(UInt32 v, char* b) {
    return format_flags(kBrushControlFlags, v, b);
}
char* format_brush_control_flags2(UInt32 v, char* b) {
    return format_flags(kBrushControlFlags2, v, b);
}

char* format_color(UInt32 v, char* b) {
    // Takes the three low bytes from high to low and ignores the top one: 0x0A141E becomes
    // "(10,20,30)".
    std::snprintf(b, kBrushTextBufferSize, "(%ld,%ld,%ld)", long((v >> 16) & 0xFF),
                  long((v >> 8) & 0xFF), long(v & 0xFF));
    return b;
}

// Written as it stands, so that it reads back; attribute escaping is the file writer's.
char* format_res_type(OSType v, char* b) {
    // The highest byte comes first, so 0x41424344 gives "ABCD". A byte outside the printable range
    // turns into a space, which keeps the text at exactly four characters, the length
    // string_to_res_type expects.
    for (int i = 0; i < 4; ++i) {
        const UInt8 c = UInt8(v >> (24 - 8 * i));
        b[i] = (c >= 32 && c <= 126) ? char(c) : ' ';
    }
    b[4] = 0;
    return b;
}

// Writes two digits for each byte, high half first, so b needs 2 * count + 1 characters. The
// digits are upper case because string_to_hex_data accepts no lower-case letters.
char* format_hex_data(const UInt8* bytes, int count, char* b) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        b[2 * i] = kDigits[bytes[i] >> 4];
        b[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    b[2 * count] = 0;
    return b;
}

// Reads one run of letters, digits and hyphens and moves text past it. identifier needs room for
// 64 characters. When no such character comes first, text stays where it was, identifier is empty
// and the result is false.
bool getid(const char*& text, char* identifier) {
    size_t n = 0;
    const char* p = text;
    auto isIdChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    };
    while (isIdChar(*p)) {
        // Characters after the 63rd are dropped but still consumed, so the caller continues behind
        // the whole name and not in the middle of it.
        if (n < 63) identifier[n++] = *p;
        ++p;
    }
    identifier[n] = 0;
    text = p;
    return n > 0;
}

// --- Readers --------------------------------------------------------------------------------

namespace {

// Finds value in lo..hi whose writer text equals text. On failure the field keeps its value
// when that is in range, else takes lo, so it never holds a value past the list.
template <class T, class Format>
bool find_enum(T& field, const char* text, long lo, long hi, Format format) {
    char buffer[kBrushTextBufferSize];
    // Comparing against the writer's own output means that what the writer produces for a value in
    // this range can be read back. The counter is a long so that it can pass hi even when T is a
    // narrow type. The first match wins.
    for (long v = lo; v <= hi; ++v) {
        if (std::strcmp(format(T(v), buffer), text) == 0) {
            field = T(v);
            return true;
        }
    }
    if (long(field) < lo || long(field) > hi) field = T(lo);
    return false;
}

template <class T>
bool read_flags(BrushDefinition& def, const FlagForm& form, T& field, const char* text) {
    UInt32 value = 0;
    char id[64];
    const char* p = text;
    // An empty text skips the loop and is valid: it sets the field to 0, just as the writer makes
    // an empty text from 0.
    if (getid(p, id)) {
        for (;;) {
            bool found = false;
            for (size_t i = 0; i < form.count; ++i) {
                if (form.names[i].bit < form.bits && std::strcmp(form.names[i].name, id) == 0) {
                    value |= UInt32(1) << form.names[i].bit;
                    found = true;
                    break;
                }
            }
            // An unknown name is reported but doesn't stop the loop. The names after it are still
            // collected, and the result is true if the text then ends properly.
            if (!found) def.error(form.unknownError);
            if (*p != '|') break;
            ++p;
            // A separator at the very end is accepted, since p then stands on the terminator. In
            // "Grain||SizeInvert" p stands on the second separator instead, which is reported
            // below as trailing text.
            if (!getid(p, id)) break;
        }
    }
    // Stored before the check for trailing text, so flags read up to that point are kept even on
    // failure: "Grain SizeInvert" stops at the space, leaves 1 in the field and returns false.
    field = T(value);
    if (*p == 0) return true;
    def.error(form.trailingError);
    return false;
}

}  // namespace

bool BrushDefinition::string_to_dab_type(SInt32& field, const char* text) {
    if (find_enum(field, text, 0, 26, format_dab_type)) return true;
    // An empty text is not an error here but selects type 24, "BlendCamelHair". The test can
    // follow find_enum because each value from 0 to 26 has a name, so an empty text can't have
    // matched there.
    if (text[0] == 0) {
        field = 24;
        return true;
    }
    error(17);
    return false;
}

// lo and hi have to match the first and last value of the writer's table. With a hi beyond it, the
// writer would return its fallback text, and for most of these types an empty text would then be
// accepted as that unnamed value.
#define SIMPLE_ENUM_READER(fn, T, lo, hi, format, code)          \
    bool BrushDefinition::fn(T& field, const char* text) {       \
        if (find_enum(field, text, lo, hi, format)) return true; \
        error(code);                                             \
        return false;                                            \
    }

SIMPLE_ENUM_READER(string_to_brush_source, SInt16, 0, 5, format_brush_source, 20)
SIMPLE_ENUM_READER(string_to_liquid_ink_type, SInt16, 1, 9, format_liquid_ink_type, 27)
SIMPLE_ENUM_READER(string_to_profile, SInt32, 1, 13, format_profile, 32)
SIMPLE_ENUM_READER(string_to_z_drawing_type, SInt16, 0, 5, format_z_drawing_type, 33)
SIMPLE_ENUM_READER(string_to_color_variability_type, SInt16, 0, 3, format_color_variability_type,
                   36)
SIMPLE_ENUM_READER(string_to_animator, SInt8, 1, 11, format_animator, 37)
SIMPLE_ENUM_READER(string_to_clone_type, UInt8, 0, 8, format_clone_type, 38)

#undef SIMPLE_ENUM_READER

// Stroke types and methods: a name, or "Plugin-" and 0..100 counted from base.
static bool read_plugin_enum(BrushDefinition& def, SInt16& field, const char* text, long lo,
                             long hi, char* (*format)(SInt16, char*), SInt16 base, short badDigit,
                             short tooLarge, short unknown) {
    // Has to come before the prefix test: "Plugin--95", the text of pen method 5, matches here,
    // whereas the number reader would reject its second hyphen. If nothing matches, find_enum has
    // already moved a field outside lo..hi to lo, so a plug-in value held before, such as 107, is
    // lost even when the text turns out to be invalid.
    if (find_enum(field, text, lo, hi, format)) return true;
    // The size of the array includes its terminator, so 1 is subtracted to compare only the seven
    // visible characters.
    if (std::strncmp(text, kPluginPrefix, sizeof kPluginPrefix - 1) != 0) {
        def.error(unknown);
        return false;
    }
    const int n = read_plugin_number(text + sizeof kPluginPrefix - 1);
    if (n < 0) {
        def.error(n == -1 ? badDigit : tooLarge);
        return false;
    }
    // "Plugin-2" as a stroke type gives 10 + 2 = 12. "Plugin-" with no digits gives the base
    // itself.
    field = SInt16(base + n);
    return true;
}

bool BrushDefinition::string_to_stroke_type(SInt16& field, const char* text) {
    // The last three numbers are the codes for a bad digit, a number above 100 and an unknown
    // name, in that order.
    return read_plugin_enum(*this, field, text, 0, 3, format_stroke_type, 10, 21, 22, 23);
}

bool BrushDefinition::string_to_pen_type(SInt16& field, const char* text) {
    return read_plugin_enum(*this, field, text, 1, 39, format_pen_type, 100, 24, 25, 26);
}

bool BrushDefinition::string_to_dab_flags(UInt32& f, const char* t) {
    return read_flags(*this, kDabFlags, f, t);
}
bool BrushDefinition::string_to_behavior_flags(UInt32& f, const char* t) {
    return read_flags(*this, kBehaviorFlags, f, t);
}
bool BrushDefinition::string_to_pen_control_flags(UInt32& f, const char* t) {
    return read_flags(*this, kPenControlFlags, f, t);
}
// The mask is collected in 32 bits and then narrowed to this field. Nothing is lost, because its
// table has no bit above 3.
bool BrushDefinition::string_to_z_drawing_mask(UInt16& f, const char* t) {
    return read_flags(*this, kZDrawingMask, f, t);
}
bool BrushDefinition::string_to_clone_flags(UInt8& f, const char* t) {
    return read_flags(*this, kCloneFlags, f, t);
}
bool BrushDefinition::string_to_brush_control_flags(UInt32& f, const char* t) {
    return read_flags(*this, kBrushControlFlags, f, t);
}
bool BrushDefinition::string_to_brush_control_flags2(UInt32& f, const char* t) {
    return read_flags(*this, kBrushControlFlags2, f, t);
}

bool BrushDefinition::string_to_color(UInt32& field, const char* text) {
    // Cleared before parsing, so the field is 0 after a failure and not its earlier value.
    field = 0;
    const char* p = text;
    long component[3];
    for (int i = 0; i < 3; ++i) {
        // The first component must follow an opening bracket and the others a comma. Spaces are
        // not skipped, so "(10, 20, 30)" is refused.
        if (*p != (i == 0 ? '(' : ',')) goto bad;
        ++p;
        // Requires at least one digit, since the loop below would accept an empty component as 0.
        if (*p < '0' || *p > '9') goto bad;
        component[i] = 0;
        while (*p >= '0' && *p <= '9') {
            component[i] = component[i] * 10 + (*p++ - '0');
            // Tested inside the loop so that a long run of digits is refused before the number can
            // overflow.
            if (component[i] > 255) goto bad;
        }
    }
    if (p[0] != ')' || p[1] != 0) goto bad;
    // "(10,20,30)" gives 655360 + 5120 + 30 = 660510, which is 0x0A141E again.
    field = UInt32(component[0] * 65536 + component[1] * 256 + component[2]);
    return true;
bad:
    error(49);
    return false;
}

bool BrushDefinition::string_to_res_type(OSType& field, const char* text) {
    // Older files put a backslash before a backslash, an apostrophe or a double quote.
    char unescaped[5];
    size_t length = std::strlen(text);
    // A text of four characters or fewer is never unescaped. A backslash in a four-character code
    // is therefore taken literally, as format_res_type writes it.
    if (length > 4) {
        size_t n = 0;
        const char* p = text;
        // Stopping at five characters keeps within the buffer and still shows that the result is
        // too long, because n is then 5 and not 4.
        for (; *p && n < 5; ++p) {
            // Skips the backslash and copies the character after it, so the five characters ab\'c
            // become the four ab'c. A backslash before anything else is kept.
            if (p[0] == '\\' && (p[1] == '\\' || p[1] == '\'' || p[1] == '"')) ++p;
            unescaped[n++] = *p;
        }
        // Only a result of exactly four characters replaces the text. Otherwise the original goes
        // on to the checks below, where its length or an unprintable character makes it fail.
        if (*p == 0 && n == 4) {
            unescaped[4] = 0;
            text = unescaped;
        }
    }
    field = 0;
    // A code of zero is written as four spaces (its bytes are not printable).
    if (std::strcmp(text, "    ") == 0) return true;
    for (int i = 0; i < 4; ++i) {
        const UInt8 c = UInt8(text[i]);
        // The terminator of a short text is below 32 as well, so the loop ends there with code 43
        // and never reads beyond it.
        if (c < 32 || c > 126) {
            error(43);
            return false;
        }
        // The first character lands in the top byte. The field is built up in place, so after a
        // failure it holds the characters accepted so far.
        field |= OSType(c) << (24 - 8 * i);
    }
    if (text[4] != 0) {
        error(44);
        return false;
    }
    return true;
}

// Expects exactly count pairs of digits: too few give code 41 and anything left over gives 42.
// Bytes are stored as they are read, so a failure leaves the earlier ones changed.
bool BrushDefinition::string_to_hex_data(UInt8* bytes, int count, const char* text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        const int high = digit(p[0]);
        // The second character is looked at only if the first was a digit; otherwise a text ending
        // at p[0] would be read past its terminator.
        const int low = high < 0 ? -1 : digit(p[1]);
        if (high < 0 || low < 0) {
            error(41);
            return false;
        }
        // "3F" gives 3 * 16 + 15 = 63.
        bytes[i] = UInt8(high * 16 + low);
        p += 2;
    }
    if (*p != 0) {
        error(42);
        return false;
    }
    return true;
}

bool BrushDefinition::string_to_short(SInt16& field, const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    // Catches both an empty text and a lone minus sign, which would otherwise pass as 0.
    if (*p == 0) {
        error(53);
        return false;
    }
    long value = 0;
    bool tooLarge = false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            error(53);
            return false;
        }
        // Once the number is too large it stops growing, which prevents overflow, but the scan
        // goes on. A wrong character later still takes precedence, so "99999x" gives code 53 and
        // not 52.
        if (!tooLarge) {
            value = value * 10 + (*p - '0');
            // The limit is 32768 and not 32767 because the sign is applied later: "-32768" is
            // valid, while "32768" is caught by the test after the loop.
            if (value > 32768) tooLarge = true;
        }
    }
    if (negative) value = -value;
    if (tooLarge || value > 32767) {
        error(52);
        return false;
    }
    field = SInt16(value);
    return true;
}

bool BrushDefinition::string_to_count(SInt16& field, const char* text, SInt16 lo, SInt16 hi) {
    // Parsing goes into a copy, so the field never receives a number that is readable but outside
    // lo..hi.
    SInt16 value = field;
    if (!string_to_short(value, text)) {
        // Text that can't be read as a short leaves a field already in range alone and sets any
        // other to lo, so the field ends up within lo..hi on each path.
        if (field < lo || field > hi) field = lo;
        return false;
    }
    if (value < lo || value > hi) {
        // A readable number outside the range is moved to the nearer limit but still counts as an
        // error: with limits 1 and 10, "12" stores 10 and returns false. "40000" doesn't get this
        // far, since string_to_short has already refused it.
        field = value < lo ? lo : hi;
        error(52);
        return false;
    }
    field = value;
    return true;
}

bool BrushDefinition::string_to_bool(Boolean& field, const char* text) {
    if (std::strcmp(text, "True") == 0) {
        field = true;
        return true;
    }
    if (std::strcmp(text, "False") == 0) {
        field = false;
        return true;
    }
    // On failure the old value is kept but reduced to 0 or 1, so a byte such as 7 doesn't stay in
    // the field. Only the exact spellings "True" and "False" are accepted.
    field = field != 0;
    error(5);
    return false;
}

bool BrushDefinition::string_to_float(float& field, const char* text, bool degrees) {
    float value = 0;
    // The parser's result is itself the error code, with 0 for success, and is passed on
    // unchanged. The field is written only on success.
    const short code = parse_brush_number(text, value);
    if (code != 0) {
        error(code);
        return false;
    }
    // The factor is pi / 180, so with degrees set a text of 180 is stored as about 3.14159
    // radians.
    field = degrees ? value * 0.01745329238474369f : value;
    return true;
}
