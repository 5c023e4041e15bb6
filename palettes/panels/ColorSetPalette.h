// The colour-set palette's swatch list: the "Color Set List" quickdraw rectangle served by a grid
// of the current set's swatches (or one named row per swatch while names show), with its scroll
// bar. A click picks the swatch's colour and variability, a Command-click stores the current
// colour into it (not while the set is locked), a double click renames it. Main thread only.
#pragma once

#include "palettes/classic/PalettedBuddy.h"
#include "palettes/panels/RowClicks.h"

// The entry under (x, y), relative to the list area's inside; count (the set's size) when the
// point lies right of the last whole column or outside the set.
long color_set_swatch_index(short x, short y, short per_row, short width, short height, long count);
// 1 when names show or a width is below 1, else how many swatches a row holds.
short color_set_per_row(short area_width, short swatch_width, bool names_shown);

class CColorSetBuddy : public CPalettedBuddy {
public:
    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef, const Rect&) override {}
    // Drawn into the palette's picture, as the other palette views are.
    bool IsValidLayerType(short kind) override { return kind == 2; }
    bool IsDirectDraw() override { return true; }
    void OnDirectDraw(char** picture, const Rect& update, const Rect& object) override;
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    // A palette of a new size shows the swatches that fit it.
    void OnParentResize(short, short) override;
    void ResetData() override {}

private:
    RowClicks clicks_;
};

// Installs the helper's factory ("CColorSetBuddy"), its scroll bar's and parent-resize
// procedures.
void install_color_set_palette();
