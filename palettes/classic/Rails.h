// The engraved lines that separate groups of controls in the classic palettes: a vertical and
// a horizontal rail, a vertical and a horizontal divider. They hold no value, take no click and
// store nothing beyond the common header. Each draws into the current port (the palette
// window's while its palette is drawn) in the pass straight into the window.
#pragma once

#include "palettes/classic/PaletteObject.h"

// Object type codes of the four.
enum : short {
    kTypeVerticalDivider = 4,
    kTypeHorizontalDivider = 5,
    kTypeVerticalRail = 13,
    kTypeHorizontalRail = 25,
};

template <short Code>
struct line_object : palette_obj {
    explicit line_object(const char*& cursor) : palette_obj(cursor) {}
    line_object(short objectId, UInt32 objectFlags, palette* p, palette_state* s, const Rect* r,
                const unsigned char* objectName)
        : palette_obj(objectId, Code, objectFlags, p, s, r, objectName) {}
};

// Four full-height lines at the left edge.
struct vertical_rail_object : line_object<kTypeVerticalRail> {
    using line_object::line_object;
    bool draw(char** pic, Rect* area, short pass) override;
};
// Four lines at the top edge, each a pixel longer at both ends than the one above.
struct horizontal_rail_object : line_object<kTypeHorizontalRail> {
    using line_object::line_object;
    bool draw(char** pic, Rect* area, short pass) override;
};
// A dark and a white line at the left edge.
struct vertical_divider_object : line_object<kTypeVerticalDivider> {
    using line_object::line_object;
    bool draw(char** pic, Rect* area, short pass) override;
    // Two pixels wide, 28 tall.
    void IdealResize() override;
};
// A dark and a white line at the top edge.
struct horiz_divider_object : line_object<kTypeHorizontalDivider> {
    using line_object::line_object;
    bool draw(char** pic, Rect* area, short pass) override;
};
