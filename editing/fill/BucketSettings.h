// The paint bucket's settings as the palette controls, the legacy commands, the options and
// scripts change them: each setter keeps the setting and the control that shows it in step.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

// The palette update categories of the bucket's controls.
constexpr short kBucketAntialiasCategory = 91, kBucketFeatherCategory = 92,
                kBucketToleranceCategory = 93, kWhatToFillCategory = 180,
                kFillWithSourceCategory = 181, kFillPreviewCategory = 138,
                kFillSelectorCategory = 365;

extern Fixed slider_fill_tolerance;  // the tolerance control's value, 16.16
extern Fixed slider_fill_feather;    // the colour-feather control's value, 16.16
extern SInt32 mask_threshold;        // the cel fill's threshold, 16.16 in 0..1

// What the setters tell the interface; unset entries do nothing.
struct BucketControlServices {
    void (*push_fixed)(short category, long value) = nullptr;
    void (*push_short)(short category, short value) = nullptr;
    // A value drawn at once rather than at the next update (push_short when unset).
    void (*push_short_now)(short category, short value) = nullptr;
    void (*push_bool)(short category, bool value) = nullptr;
    void (*notify)(short category) = nullptr;
    // The fill source shown: the current colour, the current gradient.
    void (*show_fill_source)(bool colour, bool gradient) = nullptr;
};
void install_bucket_control_services(const BucketControlServices* services);
// A value to a control of category (drawn at once with now), or the control told to redraw.
void bucket_control_push(short category, short value, bool now = false);
void bucket_control_notify(short category);

// v is 16.16; the setting is v rounded to a whole number.
void set_bucket_tolerance(long v);
void set_bucket_color_feather(long v);
void toggle_bucket_antialias(bool on);
// The "What To Fill" option: 0 the colour region, 1 the cel fill.
void external_set_what_to_fill(short v);
// 0 the current colour, 1 the gradient, 2 the clone source, 3 the weave.
void external_set_fill_with(short v);
// The threshold of the cel fill (16.16, 0..1): match_luminance_min follows it.
void set_mask_threshold(SInt32 v);
// The palette's sliders apply their values.
void bucket_tolerance_changeproc();
void bucket_color_feather_changeproc();
// Every setting to its control, when the paint bucket becomes the current tool.
void init_bucket_palette();
// "Reset Paint Bucket": the colour as the source, the colour region, tolerance 32, no colour
// feather, anti-aliasing on, each pushed to its control.
void reset_paint_bucket();
// The settings a program starts with.
void reset_bucket_settings();

// The paint bucket's context menu: its items 1, 2 and 3 make the current colour, the gradient
// or the clone source the fill source.
class CBucketContextMenu {
public:
    static constexpr short kMenu = 1505;
    // A pick as the pop-up menu gives it (the item in the low word); false for none.
    static bool Respond(long pick);
    // The current source's item checked.
    static void Adjust(MenuRef menu);
};
