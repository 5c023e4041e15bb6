// Truevision Targa, ZSoft PCX and Windows BMP pictures: each writer saves the composited
// document as one true-colour image (Targa also with the first channel as its alpha), each
// reader makes a new document of a file, each size reader gives the picture's size for the
// dialogs and browsers. All three store blue, green, red within a pixel and every field
// little-endian.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// The formats' own stop alerts (messages of the general list).
constexpr short kBMPSizeAlert = 144;
constexpr short kPCXHeaderAlert = 145;
constexpr short kTargaHeaderAlert = 146;
constexpr short kBMPKindAlert = 147;

// Writers: true when the save failed (after their alert), false when written. with_resources
// changes nothing in the file. The Targa writer's file_name goes into the file's ID field.
bool create_Targa(canvas* document, bool save_alpha, bool with_resources,
                  const std::string& file_name);
bool save_PCX(canvas* document, bool with_resources);
bool create_Bitmap(canvas* document, bool with_resources);

// One row of width document pixels in each format's order; they may use the row as scratch.
void putTARGAscan(std::ostream& out, UInt32* pixels, short width, bool save_alpha);
void putPCXscan(std::ostream& out, const UInt32* pixels, short width);
void putBMPscan(std::ostream& out, const UInt32* pixels, short width);
// The PCX run-length code of n bytes into out (at most 2n bytes); the bytes written.
size_t encode_pcx_runs(const UInt8* in, size_t n, UInt8* out);

// Readers: a new document (or the current one refilled when reverting), null after an alert.
// clear_mask_byte stores 0 instead of 255 in the pixels' fourth byte.
canvas* open_Targa(std::istream& in, const TKVStringUTF8& name, bool reverting,
                   bool clear_mask_byte);
canvas* open_PCX(std::istream& in, const TKVStringUTF8& name, bool reverting, bool clear_mask_byte);
canvas* open_BMP(std::istream& in, const TKVStringUTF8& name, bool reverting, bool clear_mask_byte);

// Size readers: what the header's bytes give, no signature checked (0 and 0 when the header
// cannot be read, or claims a size no document can have: *too_large, when given, tells that).
void read_Targa_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
void read_PCX_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
void read_BMP_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
