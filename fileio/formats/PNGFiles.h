// Portable Network Graphics pictures through the system's libpng: the writer saves the
// composited document as 8-bit RGB, with alpha only when transparency is kept, with its
// resolution and embedded profile; the reader takes every colour type and depth, putting a
// picture that shows transparency into a layer over a hidden background (one whose alpha is
// opaque everywhere opens flat); the size probe reads the header alone.
#pragma once

#include <istream>

#include "platform/core/MacTypes.h"

class canvas;
class layer;
class TKVStringUTF8;

// The reader's own stop alerts (messages of the general list).
constexpr short kPNGDamagedAlert = 13000;
constexpr short kPNGTooLargeAlert = 13001;

// True when the save failed (after alert 20 or the output's own report). Alpha is written
// only with save_alpha on a document whose background is hidden; otherwise the file is RGB.
// with_resources changes nothing in the file.
bool create_PNG(canvas* document, bool save_alpha, bool with_resources);

// A new document of the file's picture (or the current one refilled when reverting), null when
// the file is no PNG picture (no alert), is damaged or cut short anywhere (alert 13000 when
// reporting), or the profile question was cancelled. placing and report_errors go to colour
// management.
canvas* open_PNG(std::istream& in, const TKVStringUTF8& path, bool reverting,
                 bool clear_mask_byte, bool placing, bool report_errors);

// The header's size; both untouched when the file is no PNG picture.
void read_PNG_size(std::istream& in, short* height, short* width);

// The index-th sample of depth bits in row, most significant bits first; 0 for a depth of 0
// or above 8. With scale, brought to the range 0 to 255.
UInt8 getColor(const UInt8* row, unsigned long index, UInt8 depth, bool scale);

// Hides the document's background and makes a layer over the whole of it, clear: the target
// of a picture with transparency. Null when it cannot be made.
layer* create_layer_hide_canvas(canvas* document);
