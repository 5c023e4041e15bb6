// The mixer's swatch strip: the "Mixer Swatches" object served by a row of 15-pixel swatches
// of the mixer's 42 swatch colours, as many as the strip's width holds (the first seven, then
// the next ones that fit, and the last ones of the set). A click makes a swatch current and
// takes its colour; a Command-click stores the current colour in it. Main thread only.
#pragma once

#include <vector>

#include "palettes/classic/PalettedBuddy.h"

struct SwatchPlace {
    int index;  // the swatch colour's index, 0 to 41
    float x;    // the swatch's left edge in the strip
};
// The swatches a strip of the width shows, left to right.
std::vector<SwatchPlace> swatch_layout(int width);
// The swatch whose place holds the horizontal position (both ends inclusive); -1 for none.
int swatch_index_at(int width, int position);

class CColorSwatchBuddy : public CPalettedBuddy {
public:
    explicit CColorSwatchBuddy(quickdraw_rect_object* owner) : owner_(owner) {}
    ~CColorSwatchBuddy() override { ResetSwatches(); }

    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef, const Rect&) override {}
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    void OnParentResize(short, short) override { ResetSwatches(); }
    bool IsValidLayerType(short kind) override { return kind == 2; }
    bool IsDirectDraw() override { return true; }
    void OnDirectDraw(char** picture, const Rect& update, const Rect& object) override;
    void ResetData() override { ResetSwatches(); }

    void ResetSwatches();

private:
    void redraw();
    quickdraw_rect_object* owner_;
    short width_ = 0, height_ = 0;
    std::vector<UInt32> bitmap_;
    struct CGContext* context_ = nullptr;
};

void install_color_swatch_panel();
