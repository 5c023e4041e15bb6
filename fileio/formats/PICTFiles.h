// QuickDraw picture files (version 2) by the program's own code: the writer saves the
// composited document as one 32-bit direct-colour image in bands of rows, its alpha plane
// carrying the first channel; the reader draws a picture's direct and indexed pixel images
// into an offscreen (other drawing is skipped by its length) and makes a document of it, a
// non-empty alpha becoming a channel; the size probe reads the header.
#pragma once

#include <istream>
#include <ostream>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// Stop alerts of the general messages.
constexpr short kPICTTooWideAlert = 219;
constexpr short kPICTUnreadableAlert = 13002;

// True when the save failed (after its alert). with_resources changes nothing in the file.
bool save_PICT(canvas* document, bool with_resources);

// The writer's state over one save: the bands' header record and the row buffers.
struct PICTWriter {
    short width = 0, height = 0;
    short nlines = 0, line = 0, limit = 0;
    UInt8 record[122] = {};
    UInt8* buffer = nullptr;  // width × 4 + 64 bytes: one row as planes
    UInt8* packed = nullptr;  // the same: its packed form
};
// The 122-byte picture record of a width × height document at dpi, its first band n rows.
void fill_PICT_record(PICTWriter& w, double dpi, short n);
// One row of document pixels and, at a band's end, the next band's header.
void putPICTscan(std::ostream& out, PICTWriter& w, const UInt32* row);

// A new document of the picture (or the current one refilled when reverting), null after its
// alert. clear_mask_byte is not used: the fourth byte of every pixel read is cleared.
canvas* open_PICT(std::istream& in, const TKVStringUTF8& path, bool reverting,
                  bool clear_mask_byte);

// The picture's size in pixels (an extended version 2 header's source rectangle, else its
// frame); both untouched when the header cannot be read or claims a size no document can have
// (*too_large, when given, tells that).
void read_PICT_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
