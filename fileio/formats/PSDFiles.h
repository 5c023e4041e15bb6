// Layered '8BPS' documents: the writer saves the document as an 8-bit RGB file with its layers,
// groups, layer masks, channels, guides, resolution, embedded profile and selection paths; the
// reader makes a document of such a file (RGB, grey, multichannel or CMYK, 8 bits or fewer).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// The file's own alerts and strings.
constexpr short kPSDStrings = 13100;  // 1 reading title, 2 writing title, 3 background name
constexpr short kPSDUnrenderedPathsAlert = 13100;  // caution: Save or Cancel
constexpr short kPSDTooManyPathsAlert = 13101;
constexpr short kPSDDamagedAlert = 13102;
constexpr short kPSDCompressionAlert = 13103;
constexpr short kPSDModeAlert = 13104;
constexpr short kPSDDepthAlert = 13105;
constexpr short kPSDLayerDataAlert = 13106;
constexpr short kPSDUnshownContentAlert = 13107;  // caution: Open or Cancel
constexpr short kPSDTooLargeAlert = 13108;
constexpr short kPSDGroupsAlert = 13109;
constexpr short kPSDPathFailedAlert = 13110;
// A layer, or a layer's mask, of the file could not be made.
constexpr short kPSDLayerNotMadeAlert = 249;
constexpr short kPSDMaskNotMadeAlert = 777;

// 0 written, 1 failed (after its alert), 3 cancelled by the user. save_alpha adds the
// document's channels; with_resources and interactive change nothing in the file.
short create_PhotoShop(canvas* doc, short save_alpha, bool with_resources, bool interactive);
// The same into out, which must seek; raw writes every channel uncompressed.
short write_PhotoShop(std::ostream& out, canvas* doc, bool save_alpha, bool raw);

// How many records the layer section holds (the background included), and its length and the
// layer-info length as an uncompressed save writes them.
struct PSDSectionSizes {
    long records = 0;
    UInt32 section = 0, layer_info = 0;
};
PSDSectionSizes psd_section_sizes(canvas* doc);
// The formulas' parts, for one record: the extra data of an image layer (with or without a
// mask), of a group's lower record and of the background, by the name's byte length and its
// UTF-16 unit count.
long calc_ed_size(long name_bytes, long units, bool mask);
long calc_group_ed_size(long name_bytes, long units, bool upper);
long calc_layer_size(long channels, long extra, long width, long height, long mask_width,
                     long mask_height);
long calc_bg_size(long width, long height, long extra);

// Reads the file into a new document (or the current one when reverting); null after an alert
// (or silently when the user cancelled a question).
canvas* open_PhotoShop(std::istream& in, const TKVStringUTF8& path, bool reverting,
                       bool reuse_paths_answer, bool clear_mask_byte, bool placing,
                       bool report_errors);
// The header's size; 0 and 0 when it is not a file of this kind, or when opening refuses the
// size (*too_large, when asked for, says whether it is more than a document can have).
void read_plopper_size(std::istream& in, short* rows, short* columns, bool* too_large = nullptr);
