/*
 * Connects the paper palette's sliders, toggles and preview square to the global paper settings,
 * through operations that install_paper_controls registers by name. A stuffer points a slider at
 * its global, the change procedures refresh the preview and dispatchers while dragging, and the
 * respond functions finish the change and record it for scripts. The preview square has its own
 * origin, moved by paper_square_hit and read by compute_paper_square.
 */
#include "materials/PaperControls.h"

#include <algorithm>
#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperSelector.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacMemory.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "scripts/tokens/ScriptTokens.h"

// Offset of the preview only; the grain's real origin is not moved by dragging in the square.
SInt16 local_paper_x_org = 0, local_paper_y_org = 0;

// Clamps while the value is still a long, so one too large for Fixed lands on the end of the range
// instead of wrapping.
Fixed clamp_paper_slider(long value) { return Fixed(std::clamp<long>(value, kPaperSliderLow, kPaperSliderHigh)); }

void pp_on_change(bool dragging) {
    // The pattern is loaded again before the preview is told, so that it draws with the new
    // settings.
    load_fill_pattern(cur_grain_name);
    update_void_dispatcher(kPaperPreviewCategory, dragging);
}

void pp_scale_stuffer(slider* s) {
    // The slider works on the global itself, which is why the change and respond functions take no
    // value and read the global.
    if (s) s->value_ptr = &paper_scale;
}
void pp_contrast_stuffer(slider* s) {
    if (s) s->value_ptr = &paper_contrast;
}
void pp_brightness_stuffer(slider* s) {
    if (s) s->value_ptr = &paper_brightness;
}

void pp_scale_changeproc() {
    pp_on_change(true);
    // Sent after the reload in pp_on_change, so the rows and columns are those of the grain at the
    // new scale.
    update_short_dispatcher(kPaperRowsCategory, grain_nrows, true);
    update_short_dispatcher(kPaperColumnsCategory, grain_ncols, true);
    update_fixed_dispatcher(kPaperScaleCategory, paper_scale, true);
}
void pp_contrast_changeproc() {
    pp_on_change(true);
    update_fixed_dispatcher(kPaperContrastCategory, paper_contrast, true);
}
void pp_brightness_changeproc() {
    pp_on_change(true);
    update_fixed_dispatcher(kPaperBrightnessCategory, paper_brightness, true);
}

namespace {
// Only this final step records, so a whole drag leaves one script entry with the last value.
void respond(short parameter, Fixed value) {
    pp_on_change(false);
    rec_long_parameter_change(parameter, value);
}
}  // namespace

void pp_scale_respond() { respond(kPaperScaleParameter, paper_scale); }
void pp_contrast_respond() { respond(kPaperContrastParameter, paper_contrast); }
void pp_brightness_respond() { respond(kPaperBrightnessParameter, paper_brightness); }

void toggle_directional_paper_grain() {
    directional_grain = !directional_grain;
    update_bool_dispatcher(kPaperDirectionalCategory, directional_grain, false);
    rec_short_parameter_change(kDirectionalGrainParameter, directional_grain ? 1 : 0);
}

void toggle_invert_grain() {
    // The dispatcher and the recording below read grain_inverted again, so they report what the
    // setter left there.
    set_grain_inverted(grain_inverted ? 0 : 1);
    update_void_dispatcher(kPaperPreviewCategory, false);
    update_bool_dispatcher(kPaperInvertCategory, grain_inverted, false);
    rec_short_parameter_change(kGrainInvertedParameter, grain_inverted ? 1 : 0);
}

void compute_paper_square(Handle picture, short status) {
    // The picture starts with 8 bytes of bounds, four shorts as top, left, bottom and right,
    // followed by the pixels.
    if (status != 2 || !picture || !*picture || GetHandleSize(picture) < 8) return;
    SInt16 r[4];
    std::memcpy(r, *picture, sizeof r);
    const int h = r[2] - r[0], w = r[3] - r[1];
    // A square of 64 by 64 needs 8 + 64 * 64 * 4 = 16392 bytes; a smaller handle is left
    // untouched, so the rows below stay inside it.
    if (h <= 0 || w <= 0 || GetHandleSize(picture) < 8 + Size(h) * Size(w) * 4) return;
    // The grain is drawn from the global origin, so the preview's origin is put there for the loop
    // and the real one restored afterwards.
    const SInt16 rows = grain_row_org, cols = grain_col_org;
    grain_row_org = local_paper_y_org;
    grain_col_org = local_paper_x_org;
    auto* pixels = reinterpret_cast<UInt32*>(*picture + 8);
    for (int y = 0; y < h; ++y) grain_get_expanded(SInt16(y), 0, SInt16(w), pixels + size_t(y) * size_t(w));
    grain_row_org = rows;
    grain_col_org = cols;
}

void paper_square_hit(rect_program_object* object, EventRecord* event) {
    if (!event) return;
    GrafPtr port = nullptr;
    if (object && object->owner && object->owner->window) port = GetWindowPort(object->owner->window);
    Point last = event->where, p = last;
    for (;;) {
        MouseTrackingResult result = 0;
        if (TrackMouseLocation(port, &p, &result) != noErr || result == kMouseTrackingUserCancelled) break;
        // Adds only the step since the last point: from h 10, v 10 to h 13, v 8 the origin gains 3
        // across and loses 2 down. This runs before the mouse-up test, so the final move counts.
        if (p.h != last.h || p.v != last.v) {
            local_paper_y_org = SInt16(local_paper_y_org + (p.v - last.v));
            local_paper_x_org = SInt16(local_paper_x_org + (p.h - last.h));
            last = p;
            update_void_dispatcher(kPaperPreviewCategory, true);
        }
        if (result == kMouseTrackingMouseUp) break;
    }
    // Reached on release, cancel or error alike; a cancelled drag keeps the offset it had reached.
    update_void_dispatcher(kPaperPreviewCategory, false);
}

void install_paper_controls() {
    install_operation("pp_scale_stuffer", pp_scale_stuffer);
    install_operation("pp_contrast_stuffer", pp_contrast_stuffer);
    install_operation("pp_brightness_stuffer", pp_brightness_stuffer);
    install_operation("pp_scale_changeproc", pp_scale_changeproc);
    install_operation("pp_contrast_changeproc", pp_contrast_changeproc);
    install_operation("pp_brightness_changeproc", pp_brightness_changeproc);
    install_operation("pp_scale_respond", pp_scale_respond);
    install_operation("pp_contrast_respond", pp_contrast_respond);
    install_operation("pp_brightness_respond", pp_brightness_respond);
    // The plus turns the lambda into a plain function pointer. Values arriving by name are clamped
    // here, before the setter sees them.
    install_operation("set_paper_scale", +[](long v) { set_paper_scale(clamp_paper_slider(v)); });
    install_operation("set_paper_contrast", +[](long v) { set_paper_contrast(clamp_paper_slider(v)); });
    install_operation("set_paper_brightness", +[](long v) { set_paper_brightness(clamp_paper_slider(v)); });
    install_operation("set_paper_by_index", +[](short i) { set_paper_by_index(i); });
    install_operation("toggle_directional_paper_grain", toggle_directional_paper_grain);
    install_operation("toggle_invert_grain", toggle_invert_grain);
    install_operation("paper_square_hit", paper_square_hit);
    install_operation("compute_paper_square", +[](char** pic, Rect*, short status, bool*) {
        compute_paper_square(pic, status);
    });
    install_operation("do_capture_texture", +[] { do_capture_texture(); });
    install_operation("init_paper_textures", init_paper_textures);
}
