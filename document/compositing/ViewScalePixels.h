// A picture shown from pixels held at the view's scale: one pixel for each 2^shift x 2^shift
// block of the picture's own positions, the blocks from multiples of that side. While it is set
// the view and the composite readers take the blocks in place of the picture's own colour plane
// (which its own readers still see); the caller keeps the blocks alive until it clears it.
#pragma once

class picture;
class IPictureDatabase;

struct ViewScalePixels {
    IPictureDatabase* blocks = nullptr;
    int shift = 0;
};

// shift 1 to 4 (blocks of 2 to 16 pixels); null blocks or another shift clears it.
void set_view_scale_pixels(const picture* p, IPictureDatabase* blocks, int shift);
// Null when the picture shows its own pixels.
const ViewScalePixels* view_scale_pixels(const picture* p);
