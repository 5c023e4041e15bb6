// The tagged records a native file keeps beside a block's scanlines: the document's own
// (paper, notes, wrap-around, rulers and guides, grids, impasto lighting, auto-painting
// settings, colour profile and flags, previews) and the layer records the document writer and
// reader put into layer blocks (channel settings, layer properties, liquid-ink parameters).
//
// Every record is packed and unpacked field by field at its offsets. Records of the program's
// own resource types are in memory order here and reach the file through the start-up's
// byte-order flippers (ro_AddResource, ri_GetResource); the others are put into their file form
// explicitly: the fields a file keeps big-endian by the swap routines below, the fields it keeps
// in "host order" always little-endian, so that a file is the same whichever machine wrote it.
//
// A record that is too short for its fixed part, or whose counts or rectangle ask for more
// than it holds, is reported (last_damaged_records) and skipped; the rest still reads.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/frameworks/KestrioHeaders.h"

class canvas;
class TKVStringUTF8;
struct RIFF_IO_Block;

constexpr long kWrapRecordSize = 12;
constexpr long kNoteRecordSize = 256;
constexpr long kRulerRecordSize = 14;
constexpr long kGuideEntrySize = 12;
constexpr long kAnnotationEntrySize = 40;
constexpr long kPaperTextureFixedSize = 22;
constexpr long kImpastoRecordSize = 702;
constexpr long kImpastoLightSize = 32;
constexpr long kGoldenGridRecordSize = 68;
constexpr long kAutoPaintingRecordSize = 11812;
constexpr long kLayoutGridRecordSize = 74;
constexpr long kFlagsRecordSize = 4;
constexpr long kChannelRecordSize = 104;
constexpr long kLayerPropertiesRecordSize = 544;
constexpr long kLiquidInkRecordSize = 54;
constexpr long kOldLiquidInkRecordSize = 53;

// The record names.
extern const unsigned char kPreviewName[];       // "Preview"
extern const unsigned char kCompositeName[];     // "Composite"
extern const unsigned char kPaperColorName[];    // "Paper Color"
extern const unsigned char kPaperTextureName[];  // "Paper Texture"
extern const unsigned char kAnnotationsName[];   // "Annotations"
extern const unsigned char kNoteTextName[];      // "Note Text"
extern const unsigned char kFrisketsName[];      // "Friskets"

// Pascal strings of at most capacity − 1 bytes: text is stored as UTF-8 cut at a character
// boundary; stored bytes read as UTF-8 when they are valid UTF-8, else as Mac Roman (files of
// the older platform). The bytes after the string up to capacity are zeroed.
void store_pascal_text(const TKVStringUTF8& text, UInt8* out, size_t capacity);
TKVStringUTF8 read_pascal_text(const UInt8* in, size_t capacity);

// Conversions between the memory form of a record and its file form. Each reverses its fields
// in place and is its own inverse; a buffer is as long as its record.
void swap_golden_grid_param(UInt8* record);            // 68 bytes
void swap_layout_grid_param(UInt8* record);            // 74 bytes
void swap_autopainting_settings_param(UInt8* record);  // 11,812 bytes
void swap_illuminant(UInt8* light);                    // one light, 32 bytes
void swap_packed_emap_impasto(UInt8* record);          // 702 bytes
// A liquid-ink record of the previous version (53 bytes, little-endian) to the current order.
void convert_v9_LIPR_to_v10(UInt8* record);
float float_swap(float value);

// The document records of a block (nothing without a block). 0, or 1 when memory for the
// document's paths runs out.
short write_resources(canvas* doc, RIFF_IO_Block* block, bool with_previews);
// With ask_convert_paths, stored paths are asked about (or given the last answer again with
// reuse_paths_answer): they become outline shapes or go. False only when the user cancelled
// in that question. Without a block the paper colour becomes −1.
bool read_resources(canvas* doc, RIFF_IO_Block* block, bool skip_paths_and_guides,
                    bool ask_convert_paths, bool reuse_paths_answer);
// The 'CFLG' and 'PRFL' records, which the document reader takes at its own step.
void read_document_flags(canvas* doc, RIFF_IO_Block* block);
void read_embedded_profile(canvas* doc, RIFF_IO_Block* block);
// Once a file is read, its document takes the profile the file carried, the default one, one
// asked for or none; false when a question was cancelled (the file is not to be opened).
bool take_embedded_profile(canvas* doc, const std::wstring& file);

// Whether a block header's wet-paint rectangle is none (all zero) or lies inside a document of
// height × width with its top-left above and left of its bottom-right.
bool wet_rect_inside(const RIFF_Header& header, short height, short width);

// The types of the records the last read_resources (or read_document_flags,
// read_embedded_profile) skipped as damaged.
const std::vector<OSType>& last_damaged_records();

// A new 4-byte handle of the paper colour, or null.
Handle save_background_color(canvas* doc);
// A new handle of the document's profile when it is to be embedded, or null.
Handle save_embedded_profile(canvas* doc);

// The channel settings of one user channel ('MASK').
struct RIFF_Channel_Settings {
    UInt8 polarity = 1;  // 0: the channel's rows are stored inverted
    UInt8 visible = 0;
    UInt16 opacity = 0x8000;
    UInt32 colour = 0xFFFF0000u;
    std::string name;  // UTF-8
};
void pack_channel_settings(const RIFF_Channel_Settings& in, UInt8* record);
void unpack_channel_settings(const UInt8* record, RIFF_Channel_Settings& out);

// The properties of a layer or group ('IPAR'). The reference fields are filled only for a
// reference layer.
struct RIFF_Layer_Properties {
    SInt32 feather = 0;
    UInt8 selected = 0;
    UInt8 reference = 0;
    SInt16 composite_method = 0;
    UInt8 reference_byte = 0;
    SInt16 reference_count = 0;
    SInt16 nest_level = 1;
    UInt16 opacity = 0;  // 0xFFFF opaque
    std::string name;                  // UTF-8
    SInt32 source_offset[2] = {0, 0};  // 16.16, from the source picture's left and top
    SInt32 transform[8] = {};
    SInt32 further[2] = {0, 0};
    SInt32 flags = 0;
    SInt16 composite_depth = 0;
};
void pack_layer_properties(const RIFF_Layer_Properties& in, UInt8* record);
void unpack_layer_properties(const UInt8* record, RIFF_Layer_Properties& out);

// A liquid-ink layer's parameters ('LIPR'): the fields in record order.
struct liquid_ink_parameters {
    float reals[8] = {};
    SInt16 shorts[3] = {0, 0, 0};
    UInt8 bytes_38[2] = {0, 0};
    SInt32 word = 0;
    SInt16 shorts_2[3] = {0, 0, 0};
    UInt8 bytes_50[2] = {0, 0};
    bool flag = false;
};
void pack_liquid_ink(const liquid_ink_parameters& in, UInt8* record);
// From a record as ri_GetResource gave it, of 54 or 53 bytes (the previous version); false for
// any other length.
bool unpack_liquid_ink(const UInt8* record, long length, liquid_ink_parameters& out);
