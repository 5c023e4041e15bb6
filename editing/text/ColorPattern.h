// The colour a text's body or shadow is painted in, as the packed text record keeps it: a flat
// colour or a grid of pixels (read and kept, painted with the flat colour), and the mapping of
// layer composite methods onto the scanline compositors' methods.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

class CColorPattern {
public:
    CColorPattern() = default;
    ~CColorPattern() { FreePattern(); }
    CColorPattern(const CColorPattern&) = delete;
    CColorPattern& operator=(const CColorPattern&) = delete;

    // Frees the grid; the kind stays.
    void FreePattern();
    // Stores the rectangle and allocates its width × height pixels; false when that fails,
    // an empty grid included (the rectangle is stored and there are no pixels).
    bool AllocPattern(const Rect& r);
    SInt32 Width() const { return SInt32(grid.right) - grid.left; }
    SInt32 Height() const { return SInt32(grid.bottom) - grid.top; }

    // 5 for a flat colour, else 9 + 4 · width · height.
    long GetPackedSize() const;
    // Big-endian at the cursor, which moves past what was written.
    void PackData(char*& cursor) const;
    // Reads from the cursor, of which remaining bytes are there, and moves it past what was
    // read. False for a record longer than what remains or a grid that cannot be allocated;
    // the cursor then stands just past the kind byte (at the start when not even that remains).
    bool UnpackData(const char*& cursor, long remaining);

    SInt16 kind = 0;  // 0 flat colour, anything else a pixel grid
    CPixel colour{0};
    Rect grid{0, 0, 0, 0};
    CPixel* pixels = nullptr;  // row by row from the top; owned
};

// Layer composite method to the scanline compositors' method (0 to 17).
short convert_composite_method(short method);
