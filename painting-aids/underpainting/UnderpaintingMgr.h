// The underpainting: a chain of adjustments (colour scheme, hue, saturation and value,
// brightness and contrast, smart blur, an edge faded to the paper colour) previewed on the
// document itself. The manager keeps a backup of the target's pixels and reruns the whole
// chain from it after every change, so that slider moves never accumulate; Apply commits the
// result with one undo record, Reset gives the backup back.
#pragma once

#include <cstdint>

#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/underpainting/ColourMatch.h"
#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"

class canvas;

namespace underpainting {

// What the chain needs of the effects and the palettes above this library, installed at
// start-up; an entry left null does nothing.
struct UnderpaintingServices {
    // Adjust Colors' shifts and Brightness/Contrast (0 to 100, 50 unchanged) on the current
    // layer within the selection, silently: no undo, no progress.
    void (*hue_sat_val)(double hue, double saturation, double value) = nullptr;
    void (*brightness_contrast)(short brightness, short contrast) = nullptr;
    // A 16.16 value or a short sent to the palette objects of a category.
    void (*send_fixed)(short category, long value) = nullptr;
    void (*send_short)(short category, short value) = nullptr;
    void (*enable)(short category, bool on) = nullptr;
    // No modal dialog runs and no menu state blocks the palette.
    bool (*palette_usable)() = nullptr;
    // The focused palette object gives up the focus.
    void (*drop_focus)() = nullptr;
    // The n-th document the colour-scheme menu lists after its separator, or null.
    canvas* (*scheme_document)(int n) = nullptr;
};
void install_underpainting_services(const UnderpaintingServices& services);
const UnderpaintingServices& underpainting_services();

// The random generator of the jagged edge: two 16-bit multiply-with-carry states.
class gCRandom {
public:
    void Seed(UInt64 seed) {
        s1 = UInt32(seed), s2 = UInt32(seed >> 32);
    }
    UInt16 Rand() {
        s1 = (s1 & 0xFFFF) * 36969u + (s1 >> 16) + 214013u;
        s2 = (s2 & 0xFFFF) * 18000u + (s2 >> 16) + 0x9E3779B9u;
        return UInt16((s1 ^ s2) & 0xFFFF);
    }

private:
    UInt32 s1 = 0, s2 = 0;
};

struct JagPoint {
    double x, y;
};
constexpr int kJagPointCount = 45;

// Palette categories.
enum : short {
    kCatSmartBlur = 398, kCatPalette = 399, kCatLimbo = 400, kCatColorScheme = 401, kCatEdgeSlider = 421,
    kCatStyle = 422, kCatAddStyle = 423, kCatDeleteStyle = 424, kCatHue = 425, kCatSaturation = 426,
    kCatValue = 427, kCatContrast = 428, kCatBrightness = 429, kCatEdgeType = 431
};
constexpr short kUnderpaintingUndo = 341;

// Two styles are equal when each value is the same in hundredths.
bool styles_equal(const UnderpaintStyle& a, const UnderpaintStyle& b);
// A style read from a preset with every value a finite number in its slider's reach.
UnderpaintStyle sanitized_style(const UnderpaintStyle& s);

class CUnderpaintingMgr {
public:
    static CUnderpaintingMgr& Instance();

    // The chain rerun from the backup (the backup made on the first run).
    void DoUnderpainting();
    void ApplyEffect();
    void ResetEffect();
    // Applies when a preview is pending and forced, or when the target is no longer the current
    // document's (or its layer).
    void ApplyIfNeeded(bool force);
    void ResetUI();
    void UpdateControls();
    // A document destroyed: a preview on it is dropped.
    void Forget(canvas* doc);

    // Palette respond procedures, 16.16 slider values.
    void SliderChanged(SInt32* slider, SInt32 value, short category);
    void EdgeAmountChanged(SInt32 value);
    void SetEdgeEffectType(short value);
    void SelectColorScheme(short value);
    void SetUnderpaintingStyle(short item, const unsigned char* name, bool apply);
    void AddUnderpaintingStyle();
    void RemoveUnderpaintingStyle();
    // The style from the sliders (true) or the sliders from the style.
    void update_style_controls(bool from_sliders);
    void DoEffectIfStyleChanged(bool set_no_style);

    // The outline of the jagged edge over rectangle r with inset c, from the seeded generator.
    void make_jagged_points(const Rect& r, int c, JagPoint out[kJagPointCount]);
    double RandomFloat(double a, double b) { return a + (b - a) * double(random.Rand()) / 65535.0; }

    bool active() const { return active_; }
    // Every value of the chain at its start: a run would change no pixel.
    bool ChangesNothing() const;
    bool running() const { return running_ > 0; }
    picture* target() const { return target_; }

    bool busy = false;
    bool on_floater = false;
    bool keep_mask = false;
    bool edge_follows_selection = false;
    bool area_is_effect_bounds = true;
    SInt32 smart_blur_slider = 0, last_edge_slider = 0, edge_slider = 0x4000, hue_slider = 0, saturation_slider = 0,
           value_slider = 0, brightness_slider = 0, contrast_slider = 0;
    short last_edge_type = 0, pending_edge_type = 0, pending_colour_scheme = 0, last_colour_scheme = 0;
    Rect working_area{0, 0, 0, 0}, redraw_area{0, 0, 0, 0}, match_area{0, 0, 0, 0};
    UnderpaintStyle style{50, 50, 0, 0, 0, 0};
    SInt32 edge_type = 0;
    double edge_amount = 0.25;
    SInt32 colour_scheme = 0;
    UnderpaintStyle last_style{50, 50, 0, 0, 0, 0};
    short style_item = 0;
    gCRandom random;

private:
    bool InitEffect(canvas* doc);
    void DoEffect(canvas* doc);
    void PostEffect(canvas* doc);
    void DoEdgeEffect(canvas* doc);
    void Commit();
    // A pop-up's value: stored as pending, and run when it differs from the last one run.
    void Choose(short value, short& pending, short& last, SInt32& field);
    void DoColorMatch(picture* p, const Rect& area, SInt32 value, bool keep);
    void copy_backup_into_target(const Rect& area);
    void dispose_backup();

    bool active_ = false;
    int running_ = 0;
    picture* target_ = nullptr;
    canvas* doc_ = nullptr;
    picture_database backup_;
};

}  // namespace underpainting

// The operations the program reaches by name.
void ApplyUnderpainting();
void ResetUnderpainting();
void DoUnderpainting();
