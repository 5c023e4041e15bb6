// The mixer palette's pad area: the "Mixer Palette Update" object served by a helper that draws
// the pad and, while the pen is down, runs the selected mixer tool with the pen's points; the
// cursor over the pad with the tools that modifier keys and the space bar choose for the time
// they are held; the mixer brush-size slider and its script parameter; and the operations the
// mixer's commands and buttons run. Main thread only.
#pragma once

#include "brushes/wet/CColorMixTabletPoint.h"
#include "palettes/classic/PalettedBuddy.h"
#include "platform/events/Events.h"

// The parameter number of the mixer brush size in scripts.
constexpr short kMixerBrushSizeParameter = 165;
// The update category of the mixer brush size.
constexpr short kMixerBrushSizeCategory = 60;

// The tool a modifier key replaced for the time being, or -1.
extern SInt32 saveTool;
// The mixer brush-size slider's value (16.16).
extern SInt32 global_MixerBrushSize;

// The pen for the mixer: points in the palette window's coordinates.
class CColorMixTabletServices {
public:
    // The newest pen sample (false) or, without one, the mouse position with no pressure (true).
    static bool GetLatestPoint(WindowRef window, CColorMixTabletPoint& point);
    static bool GetPoint(WindowRef window, CColorMixTabletPoint& point);
};

class CColorMixerBuddy : public CPalettedBuddy {
public:
    explicit CColorMixerBuddy(quickdraw_rect_object* owner) : owner_(owner) {}
    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef, const Rect&) override {}
    bool OnToolTip(const Rect&, Point, unsigned char* text) override {
        if (text) text[0] = 0;
        return false;
    }
    void GetLimits(short& minWidth, short& maxWidth, short& minHeight, short& maxHeight) override;
    bool IsValidLayerType(short kind) override { return kind == 2; }
    bool IsDirectDraw() override { return true; }
    void OnDirectDraw(char** picture, const Rect& update, const Rect& object) override;
    bool HasTransparency() override { return false; }
    short GetCursor(const Rect& area, const EventRecord* event) override;
    void ResetData() override {}

private:
    [[maybe_unused]] quickdraw_rect_object* owner_;
};

// A click on the pad: space pans or zooms, otherwise the selected tool runs until the release.
SInt32 MixerLButtonDown(WindowRef window, const Rect& area, EventRecord* event);
// The cursor over the pad for the held keys (modifiers and the key map), selecting the tool
// they stand for while they are held.
short GetMixerPaletteCursor(UInt32 modifiers, bool spaceDown);

void SetMixerBrushSize(long value);

void install_color_mixer_panel();
