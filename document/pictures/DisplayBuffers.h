// Process-wide buffers of the display code and small routines that the display and layer code
// share: borrowed tile buffers, rectangles of rotated views, snapping a redraw to the zoom-out
// filter's blocks, letting a long redraw give way, and the grey spare area of a picture.
#pragma once

#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "document/view/CanvasTransforms.h"

class ITile;

class CBufferGuard {
public:
    // Borrows a tile for each buffer not yet present; a buffer that cannot be had stays null.
    void CreateBuffers();
    // Gives every borrowed tile back.
    void DestroyBuffers();

    static CBufferGuard aguard;

    UInt8* buffer_1 = nullptr;
    UInt8* buffer_2 = nullptr;
    ITile* tile_1 = nullptr;
    ITile* tile_2 = nullptr;
};

extern PixMapHandle tr_pixmap;      // 240 x 240, moves tile-sized blocks to the screen
extern PixMapHandle redraw_pixmap;  // filled in per redraw
extern ITile* wet_tile;
extern ITile* marker_tile;
// The colour of the spare area beyond a picture's last pixels.
extern UInt32 window_background_color;

// At start-up; false when a pixmap cannot be made.
bool picture_init();
// At quit.
void deinitializeDisplayCode();

// Fills the spare part of the colour plane's last tiles with the window background, covered.
void gray_border(picture* p);

// Bounding box of four (x, y) points.
void longrect4Bounds(const SInt32 corners[8], long_rect* r);
// The four points sorted by y, then x (stable).
void OrientRect4(const SInt32 src[8], SInt32 dst[8]);

// The block size of the area-average zoom-out filter at a 16.16 view scale (0: none).
int areaav_block_size(long scale);
// Widens r to whole blocks of the area-average filter while that filter is on.
void adjust_rect_for_areaav(Rect& r, long scale);

// True when a pending click or key press other than the space bar should stop a redraw.
bool test_view_abort();

// The text tool, which takes the space bar as text.
constexpr short kTextTool = 15;
