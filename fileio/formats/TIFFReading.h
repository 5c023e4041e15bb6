// Tag Image File Format pictures opened by the program's own reader: the first full-resolution
// image of the file (bilevel, grey, palette, RGB or separated, chunky or planar, with an extra
// sample becoming a channel) in strips of any compression the row decoder takes, with its
// resolution and embedded profile.
#pragma once

#include <istream>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// Alerts of the general messages the reader shows.
constexpr short kTIFFNoImageAlert = 36;
constexpr short kTIFFCompressionAlert = 37;
constexpr short kTIFFDepthAlert = 38;
constexpr short kTIFFPlanarAlert = 39;
constexpr short kTIFFHeaderAlert = 40;
constexpr short kTIFFTwoBitAlert = 41;
constexpr short kTIFFDecodeAlert = 42;
constexpr short kTIFFPhotometricAlert = 211;
constexpr short kTIFFExtraSamplesAlert = 584;

// A new document of the file's image (or the current one re-read when reverting), or null
// after its alert; null and no alert when the profile question was cancelled. placing and
// report_errors go to colour management unchanged.
canvas* open_TIFF(std::istream& in, const TKVStringUTF8& path, bool reverting, bool clear_mask_byte,
                  bool placing, bool report_errors);
