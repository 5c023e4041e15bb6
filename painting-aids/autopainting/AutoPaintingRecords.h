// The auto-painting records: a style as its XML file gives it, a smart-stroke style of up to
// twenty passes, and the settings record every document keeps (its byte image is the stored
// document record). Readers of the two kinds of style file, the writer of the user's custom
// style, and the packing of the settings record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

namespace autopainting {

// Painting modes of a style.
enum : short { kModeRestore = 1, kModeSmart = 2, kModeRandom = 3 };

constexpr int kMaxPasses = 20;
constexpr int kMaxStyles = 30;
constexpr int kMaxSmartStyles = 20;
constexpr size_t kKeySize = 256;
constexpr size_t kStrokeNameMax = 100;
constexpr size_t kSettingsRecordSize = 11812;

struct AutoPaintingStyle {
    SInt32 smart_blur = 0;
    short edge_effect = 0, color_scheme = 0, paper = 0;
    char brush_category[kKeySize] = {};
    char brush_variant[kKeySize] = {};
    short custom_stroke_mode = 0;
    short smart_stroke_style = 0;
    SInt32 smart_stroke_detail = 0;
    short shape = 0;
    SInt32 randomness = 0;
    bool random_pressure = false;
    SInt32 pressure = 0;
    bool random_length = false;
    SInt32 length = 0;
    bool random_rotation = false;
    SInt32 rotation = 0;  // 16.16 radians
    SInt32 brush_size = 0;
    SInt32 number_of_strokes = 0;
};

struct SmartStrokesStyle {
    short pass_count = 0;
    SInt32 smoothing[kMaxPasses] = {}, average_length[kMaxPasses] = {}, minimum_length[kMaxPasses] = {},
           maximum_length[kMaxPasses] = {}, random_length[kMaxPasses] = {}, sampling[kMaxPasses] = {},
           gradient_threshold[kMaxPasses] = {}, details_threshold[kMaxPasses] = {}, loops[kMaxPasses] = {};
    char brush_category[kMaxPasses][kKeySize] = {};
    char brush_variant[kMaxPasses][kKeySize] = {};
    SInt32 brush_size[kMaxPasses] = {};
    bool no_color[kMaxPasses] = {};
    UInt32 color[kMaxPasses] = {};
};

struct AutoPaintingSettings {
    char brush_category[kKeySize] = {};
    char brush_variant[kKeySize] = {};
    bool restore_mode = false, smart_strokes_on = false, smart_settings_on = false;
    short smart_stroke_style = 0;
    SInt32 smart_stroke_detail = 0;
    SmartStrokesStyle smart_style;
    bool random_strokes_on = false;
    unsigned char stroke_name[kStrokeNameMax + 1] = {};  // length byte first
    short shape = 0;
    SInt32 randomness = 0;
    bool random_pressure = false;
    SInt32 pressure = 0;
    bool random_length = false;
    SInt32 length = 0;
    bool random_rotation = false;
    SInt32 rotation = 0;
    SInt32 brush_size = 0;
    SInt32 speed = 0;
    SInt32 number_of_strokes = 0;

    // The record's byte image, multi-byte fields in the host's (little-endian) order.
    std::vector<UInt8> pack() const;
    // Taken only at its exact size; texts are read within their fields. False leaves the record.
    bool unpack(const UInt8* bytes, size_t size);

    // Applying a style mode sets exactly one of the three modes.
    void set_mode(short mode);
};

// What `custom_style` is reset to, and where the style-file reader starts.
AutoPaintingStyle reset_style();
// The style used whenever the style list is empty.
AutoPaintingStyle fallback_style();
// The eight passes used when no smart-stroke style can be read.
SmartStrokesStyle default_smart_style();

// Exactly "True" is true.
bool string_to_bool(const char* text);
// A real number as 16.16, rounded; 0 for a missing or non-numeric text.
SInt32 to_fixed(const char* text);

// Reads one auto-painting style file's text over the working record (fields the file does not
// set keep their values); name receives the display name. False when it is not XML.
bool read_style_text(const std::string& text, AutoPaintingStyle& working, std::string* name);
// One smart-stroke style file; up to twenty passes are kept. False when it is not XML.
bool read_smart_style_text(const std::string& text, SmartStrokesStyle& out, std::string* name);
// The custom style file's text.
std::string custom_style_text(const AutoPaintingStyle& style);
// A 16.16 value as the style files write it: "%5.3f" without blanks or trailing zeros.
std::string fixed_text(SInt32 value);

}  // namespace autopainting
