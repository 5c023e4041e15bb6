// Saving a document as encapsulated PostScript: a main file that names its four plates and may
// carry a composite (colour as CMYK, or grey), and four plate files of one ink each. The main
// file begins with the binary header that names its PostScript and its preview, an RGB TIFF
// of about 128000 pixels after the PostScript (files have no resource fork to hold a picture).
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

class canvas;

// The main file's binary header: its PostScript begins after it.
constexpr long kEPSHeaderBytes = 30;
constexpr short kEPSCancelled = 3;

// 0 when the set was written; 1 when the separation set-up or the main file failed; -1 when
// writing failed after the files were made (all five are then deleted); kEPSCancelled when the
// options dialog, shown when ask and the EPS settings allow it, was cancelled. The plates are
// named after plate_base (empty: path), so that a main file written under a temporary name has
// plates named for the name it will have.
short create_EPS(canvas* doc, const std::string& path,
                 const std::string& plate_base = std::string(), bool ask = false);

// The plate file of path for plate 1 to 4.
std::string eps_plate_name(const std::string& path, int plate);

// The preview's size for a picture of wPt x hPt points: reduced to about 128000 pixels, worked
// out in 64 bits, with band rows of at most 128000 bytes and never 0. False for a size no
// preview can have (a side of 0 or less, or more than 32767 points).
struct EPSPreview {
    long numer = 1, denom = 1;
    long width = 0, height = 0, band_rows = 0;
};
bool eps_preview_size(long wPt, long hPt, EPSPreview* out);
