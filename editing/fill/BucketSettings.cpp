/*
 * Keeps the bucket's fill settings, the 16.16 slider values and the palette controls in step. A
 * setter stores the slider value, derives the whole-number setting from it and pushes the value
 * through an installed table of callbacks, where an empty entry drops the call. The slider procs
 * run the same setters on values already in the slider variables, then ask for a redraw.
 */
#include "editing/fill/BucketSettings.h"

#include "editing/fill/FillState.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "platform/ui/Menus.h"

Fixed slider_fill_tolerance = 32 << 16;
Fixed slider_fill_feather = 0;
SInt32 mask_threshold = 0;

namespace {

BucketControlServices g_controls;

void push_fixed(short category, long v) {
    if (g_controls.push_fixed) g_controls.push_fixed(category, v);
}
void push_short(short category, short v) {
    if (g_controls.push_short) g_controls.push_short(category, v);
}
void push_bool(short category, bool v) {
    if (g_controls.push_bool) g_controls.push_bool(category, v);
}
void notify(short category) {
    if (g_controls.notify) g_controls.notify(category);
}

// Adding half before the shift rounds halves up: 32.5 (0x208000) gives 33, and 32.25 gives 32.
SInt16 whole(long v) { return SInt16((v + 0x8000) >> 16); }

}  // namespace

void install_bucket_control_services(const BucketControlServices* services) {
    // The table is copied, so the caller's need not outlive the call; null empties every entry.
    g_controls = services ? *services : BucketControlServices{};
}

void bucket_control_push(short category, short value, bool now) {
    if (now && g_controls.push_short_now) g_controls.push_short_now(category, value);
    else push_short(category, value);
}
void bucket_control_notify(short category) { notify(category); }

void set_bucket_tolerance(long v) {
    slider_fill_tolerance = Fixed(v);
    fill_tolerance = whole(v);
    // The total is a stored sum, so both this setter and the feather's must refresh it.
    fill_total_tolerance = SInt16(fill_tolerance + fill_feather);
    push_fixed(kBucketToleranceCategory, v);
}

void set_bucket_color_feather(long v) {
    slider_fill_feather = Fixed(v);
    fill_feather = whole(v);
    fill_total_tolerance = SInt16(fill_tolerance + fill_feather);
    push_fixed(kBucketFeatherCategory, v);
}

void toggle_bucket_antialias(bool on) {
    fill_antialias = on ? 1 : 0;
    push_bool(kBucketAntialiasCategory, on);
}

void external_set_what_to_fill(short v) {
    layer_to_fill = v;
    push_short(kWhatToFillCategory, v);
}

void external_set_fill_with(short v) {
    fill_with = v;
    // Sources 2 and 3 pass false for both, so neither colour nor gradient is shown.
    if (g_controls.show_fill_source) g_controls.show_fill_source(v == 0, v == 1);
    push_short(kFillWithSourceCategory, v);
    notify(kFillPreviewCategory);
    notify(kFillSelectorCategory);
}

void set_mask_threshold(SInt32 v) {
    mask_threshold = v;
    // Full scale maps to 255: 65536 / 257 truncates to 255, and 32768 gives 127.
    match_luminance_min = SInt16(v / 257);
}

void bucket_tolerance_changeproc() {
    set_bucket_tolerance(slider_fill_tolerance);
    notify(kBucketToleranceCategory);
}

void bucket_color_feather_changeproc() {
    set_bucket_color_feather(slider_fill_feather);
    notify(kBucketFeatherCategory);
}

void init_bucket_palette() {
    // Sliders are rebuilt from the whole settings, so a fraction is dropped: a tolerance set to
    // 32.25 comes back as 32.0.
    slider_fill_feather = Fixed(fill_feather) << 16;
    push_fixed(kBucketFeatherCategory, slider_fill_feather);
    slider_fill_tolerance = Fixed(fill_tolerance) << 16;
    push_fixed(kBucketToleranceCategory, slider_fill_tolerance);
    push_bool(kBucketAntialiasCategory, fill_antialias != 0);
}

void reset_paint_bucket() {
    external_set_fill_with(0);
    external_set_what_to_fill(0);
    // With a feather of 10 the total is 42 after this call, and 32 once the next clears the
    // feather.
    set_bucket_tolerance(32L << 16);
    set_bucket_color_feather(0);
    toggle_bucket_antialias(true);
}

void reset_bucket_settings() {
    // Written directly, with nothing pushed to the controls.
    what_to_fill = kFillColourRegion;
    layer_to_fill = 0;
    fill_with = 0;
    fill_tolerance = fill_total_tolerance = 32;
    fill_feather = 0;
    fill_antialias = 1;
    slider_fill_tolerance = 32 << 16;
    slider_fill_feather = 0;
    set_mask_threshold(0);
    do_lockout = false;
    lockout_pix = 0;
}

bool CBucketContextMenu::Respond(long pick) {
    const short item = short(pick & 0xFFFF);
    if (item < 1 || item > 3) return false;
    // Items count from 1 and sources from 0, so item 2 selects source 1.
    external_set_fill_with(short(item - 1));
    return true;
}

void CBucketContextMenu::Adjust(MenuRef menu) {
    if (!menu) return;
    // Source 3 has no item here; 0 matches none, so all three are unchecked.
    const short current = fill_with >= 0 && fill_with <= 2 ? short(fill_with + 1) : 0;
    for (short item = 1; item <= 3; ++item) CheckMenuItem(menu, item, item == current);
}
