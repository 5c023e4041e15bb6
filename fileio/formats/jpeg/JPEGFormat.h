// JPEG documents: JPEG/JFIF files read into documents and documents written to JPEG files or
// output streams, with the resolution in the JFIF density and the colour profile in APP2
// markers; the size a JPEG file claims, for the Open dialog. All codec work goes through
// JpegStream.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// The save options, kept until the program quits. The codec's quality and smoothing are the
// integer part of 100 times these.
extern float quality_float;  // 0.65 at start
extern float smooth_float;   // 0 at start
extern bool progressive;
// The quality presets of the options dialog's four buttons.
extern const float quality_levels[4];
// Set by every open_JPEG: colour pixels are read with the mask byte cleared instead of set.
extern bool jpeg_zero_frisket;

// create_JPEG's results: saved; failed after an alert; the options dialog was cancelled. An
// image map's writer passes its own nonzero code on.
enum : short { kJPEGSaved = 0, kJPEGFailed = 1, kJPEGCancelled = 3 };

// What the format asks of the program above it.
struct JPEGFormatServices {
    // A message of the "Error Messages" table and its detail text (a code, a file name).
    void (*message)(const std::wstring& text, const std::wstring& detail) = nullptr;
};
void install_jpeg_format_services(const JPEGFormatServices* services);  // null clears

// The profile of a picture just read (its embedded bytes, null when none) settled on its new
// document as the opening decision says; a picture being placed only keeps its embedded
// profile, for the place to weigh; false when the opening was cancelled (the caller gives the
// document up).
bool settle_read_profile(canvas* doc, const unsigned char* profile, size_t length,
                         const TKVStringUTF8& path, bool placing, bool report_errors);

// A JPEG file into a new document without a window (reverting: into the current document), or
// none after its alert when report_errors is set.
canvas* open_JPEG(const TKVStringUTF8& path, bool reverting, bool clear_mask_byte, bool placing,
                  bool report_errors);
// The size the file claims, read from its header alone; the outputs are untouched when the file
// is no JPEG picture the program can open (larger than a document can be, among them). The
// resolution, when asked for, is the JFIF density in pixels per inch, 0 when it records none.
void read_JPEG_size(const TKVStringUTF8& path, short* height, short* width,
                    double* resolution = nullptr);

// The document composited into its own file (its full path), after the options dialog when
// interactive, then the image maps asked for, named after name; kJPEGSaved, kJPEGFailed,
// kJPEGCancelled or a map writer's code.
short create_JPEG(canvas* doc, bool interactive, const TKVStringUTF8& name);
// The document into the stream at the quality and smoothing given: 0, or kJPEGFailed.
short create_JPEG(std::ostream& out, canvas* doc, float quality, float smoothing);

// The image maps the options ask for after a file save, named after name: 0 or the first
// failing writer's code.
short SaveMap(canvas* doc, int, bool interactive, const TKVStringUTF8& name);

// The largest side read into a document.
constexpr short kJPEGLargestSide = 16382;
