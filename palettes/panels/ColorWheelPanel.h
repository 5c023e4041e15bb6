// The colour palette's wheel: the "Current Color" object served by a hue ring around a
// saturation-lightness triangle, rendered off-screen once per size (the triangle once per hue)
// and blended into the palette's picture with its two markers. Clicks and drags in the ring set
// the active colour's hue, in the triangle its saturation and lightness; the arrow keys move the
// triangle's marker. What the palette shows beside it (wheel and colour information, wheel
// only, information only) is the wheel mode, kept in the preferences. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "palettes/classic/PalettedBuddy.h"

class CColorWheelBuddy : public CPalettedBuddy {
public:
    explicit CColorWheelBuddy(quickdraw_rect_object* owner);
    ~CColorWheelBuddy() override;

    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef, const Rect&) override {}
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    void OnParentResize(short dh, short dv) override;
    void GetLimits(short& minWidth, short& minHeight, short& maxWidth, short& maxHeight) override;
    // Keeps the panel square.
    void Constrain(short& first, short& second) override { second = first; }
    bool OnKeyDown(unsigned char code, unsigned long modifiers) override;
    bool IsValidLayerType(short kind) override { return kind == 2; }
    bool IsDirectDraw() override { return true; }
    void OnDirectDraw(char** picture, const Rect& update, const Rect& object) override;
    void ResetData() override { CleanUp(); }

    // Frees the bitmaps and forgets the marker; the next draw makes them again.
    void CleanUp();

    // What a test looks at: the side last drawn, the triangle marker's place (panel pixels,
    // y down) and how often each bitmap was rendered.
    int size() const;
    bool marker(float& x, float& y) const;
    int ring_renders() const;
    int triangle_renders() const;
    // The colour (packed HLS, lowest byte 0) under a panel point in the ring or the triangle,
    // with the active colour's other channels; false elsewhere.
    bool color_at(int x, int y, UInt32& hls) const;

    struct State;

private:
    quickdraw_rect_object* owner_;
    State* state_;
};

// The wheel modes: 1 wheel and information, 7 wheel only, 8 information only.
enum ColorWheelMode : short { kWheelAndInfo = 1, kWheelOnly = 7, kInfoOnly = 8 };
ColorWheelMode color_wheel_mode();
// Swaps the colour palette's sections to show the mode and keeps it in the preferences.
void SetColorWheelOptions(ColorWheelMode mode);
// The mode the preferences hold, applied at start-up once the sections are built.
void restore_color_wheel_mode();
// Whether the wheel's tooltip names the colour under the pointer.
bool color_tooltip_shown();
void set_color_tooltip_shown(bool on);

// Where the preferences keep the mode and the tooltip switch; unset, they live for the run only.
struct ColorWheelServices {
    short (*stored_mode)() = nullptr;
    void (*store_mode)(short mode) = nullptr;
    bool (*stored_tooltip)() = nullptr;
    void (*store_tooltip)(bool on) = nullptr;
    // The current brush variant shows its colours grey.
    bool (*grey_display)() = nullptr;
};
void install_color_wheel_services(const ColorWheelServices* services);

// The helper's factory, installed under its name, and the three commands' handlers.
void install_color_wheel_panel();
