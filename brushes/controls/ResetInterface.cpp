/*
 * Brings the brush controls into line with bdef after the current brush changes, and answers
 * questions about that brush. The refresh is a table, kRows, which reset_interface walks in order.
 * Value rows show one value and may enable its control by a condition, while step rows go to
 * run_step for work that needs several calls. START holds stop_update true until FINISH puts the
 * earlier value back, and it also works out layer_needs_gel and layer_needs_lerp for the new
 * brush.
 */
#include "brushes/controls/ResetInterface.h"

#include <cmath>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/BrushKinds.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MediaControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/ui/Menus.h"
#include "scripts/tokens/ScriptTokens.h"

bool layer_needs_gel = false;
bool layer_needs_lerp = false;

namespace {

enum RowKind { kFixed, kShort, kBool, kEnable, kStep };
enum Step { START, PREVIEW, DAB_TYPES_MENU, SOURCE_MENU, STROKE_TYPE_MENU, WATERCOLOR, COLOR_SQUARES,
            COLOR_VARIABILITY, CLONE_COLOR, FINISH, NO_STEP };

// value is null in ENABLE and STEP rows, so it may be called only for the three kinds that show a
// value. now matters only to ENABLE rows, which hand it on as the last argument of
// enable_brush_category; value rows pass false there.
struct Row {
    RowKind kind;
    short category;
    long (*value)();
    BrushCondition condition;
    bool now;
    Step step;
};

const Row kRows[] = {
#define FIXED(category, value, condition) {kFixed, category, [] { return long(value); }, condition, false, NO_STEP},
#define SHORT(category, value, condition) {kShort, category, [] { return long(value); }, condition, false, NO_STEP},
#define BOOL(category, value, condition) {kBool, category, [] { return long((value) != 0); }, condition, false, NO_STEP},
#define ENABLE(category, condition, now) {kEnable, category, nullptr, condition, now != 0, NO_STEP},
#define STEP(step) {kStep, 0, nullptr, UNCHANGED, false, step},
#include "resources/brushes/reset-interface.txt"
#undef FIXED
#undef SHORT
#undef BOOL
#undef ENABLE
#undef STEP
};

constexpr short kSourceMenu = kBrushSourceMenu, kStrokeMenu = kStrokeTypeMenu;
constexpr short kPreviewCategory = 23, kCurrentColor = 136, kBackgroundColor = 4, kCloneColorToggle = 391;
// Matched by index with the values array of the WATERCOLOR step, so both must keep the same order
// and length: 90 shows global_wetness, the first, and 27 shows global_diffuse_direc_amount, the
// last.
constexpr short kWaterCategories[] = {90, 76, 45, 46, 28, 20, 51, 27};

// A hook may be null, so each use below tests it before the call.
const BrushControlHooks& hooks() { return brush_control_hooks(); }

void menu_item(short menu, short item, bool on) {
    if (MenuRef m = GetMenuHandle(menu)) {
        if (on)
            EnableMenuItem(m, MenuItemIndex(item));
        else
            DisableMenuItem(m, MenuItemIndex(item));
    }
}

// Carries stop_update from START to FINISH. It has room for one value: a second START before
// FINISH would save the true set by the first, and stop_update would then stay true.
bool saved_stop_update = false;

void run_step(Step step) {
    const BrushDefinition& b = bdef;
    switch (step) {
        case START:
            saved_stop_update = stop_update;
            stop_update = true;
            update_brush_globals();
            setup_brush_buildup_cover_flags();
            // The caution over a layer that does not suit the brush follows the new brush.
            if (hooks().caution_icon) hooks().caution_icon();
            return;
        case PREVIEW:
            control_refresh::void_value(kPreviewCategory);
            if (hooks().invalidate_ghost) hooks().invalidate_ghost();
            return;
        case DAB_TYPES_MENU:
            update_dab_types_menu();
            return;
        case SOURCE_MENU: {
            // Only these three dab types paint from a source; others leave the menu alone.
            const short last = b.dab_type == 11 ? 2 : b.dab_type == 12 ? 5 : b.dab_type == 13 ? 6 : 0;
            // All six items are set, because the previous brush may have left some of them
            // disabled. Dab type 12, for instance, enables items 1 to 5 and disables 6.
            if (last)
                for (short item = 1; item <= 6; ++item) menu_item(kSourceMenu, item, item <= last);
            return;
        }
        case STROKE_TYPE_MENU:
            for (short item = 2; item <= 4; ++item) menu_item(kStrokeMenu, item, !b.is_computed_brush());
            return;
        case WATERCOLOR: {
            const bool wet = b.wet || b.is_water_color_brush();
            if (wet) {
                const Fixed values[] = {global_wetness, global_pickup, global_dry_rate, global_evaporation_threshold,
                                        global_diffusion_amount, global_capillary_factor, global_grain_soak_in,
                                        global_diffuse_direc_amount};
                for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
                    control_refresh::fixed(kWaterCategories[i], values[i], false);
                control_refresh::boolean(25, b.diffuse_accurate != 0, false);
                control_refresh::boolean(26, b.delayed_diffuse != 0, false);
                control_refresh::void_value(kWindDirectionCategory);
                wind_direction_update_proc(false);
            }
            // Stands outside the test so that a brush that is not wet switches the group off; its
            // values are then left as they were.
            enable_brush_category(wet, GROUP_WET, false);
            return;
        }
        case COLOR_SQUARES:
            // The squares follow the variant's colours, the active one as current.
            if (hooks().color_squares_update)
                hooks().color_squares_update(!hooks().primary_color_active || hooks().primary_color_active(), false);
            return;
        case COLOR_VARIABILITY: {
            // The type control follows the variant; that is not a change to record.
            const bool suspended = broadcasting_suspended;
            broadcasting_suspended = true;
            set_color_variability_type(b.color_variability_type);
            // The earlier value goes back rather than false, so that a caller who had already
            // suspended broadcasting keeps it suspended.
            broadcasting_suspended = suspended;
            return;
        }
        case CLONE_COLOR: {
            // A missing brushing_tool hook counts as no brushing tool, so both colour controls
            // stay enabled and the toggle shows off.
            const bool clone = b.clone_sample && hooks().brushing_tool && hooks().brushing_tool();
            control_refresh::enable(!clone, kCurrentColor, false);
            control_refresh::enable(!clone, kBackgroundColor, false);
            control_refresh::boolean(kCloneColorToggle, clone, false);
            return;
        }
        case FINISH:
            stop_update = saved_stop_update;
            return;
        case NO_STEP:
            return;
    }
}

bool hose() { return bdef.stroke_type == 3; }
// A computed brush paints by its method only as a rendered dab of pattern opacity.
bool computed_not_pattern() { return bdef.is_computed_brush() && !(bdef.dab_type == 13 && bdef.brush_source == 5); }
bool builds_up(SInt32 method) {
    return method == 3 || method == 6 || method == 9 || method == 10 || (method >= 19 && method <= 24) ||
           (method >= 35 && method <= 39);
}

}  // namespace

void reset_interface() {
    for (const Row& r : kRows) {
        const bool on = brush_kind_holds(bdef, r.condition);
        switch (r.kind) {
            // The continue belongs to the for loop, so step and ENABLE rows skip the enabling
            // below the switch.
            case kStep: run_step(r.step); continue;
            case kFixed: control_refresh::fixed(r.category, r.value(), false); break;
            case kShort: control_refresh::short_value(r.category, short(r.value()), false); break;
            case kBool: control_refresh::boolean(r.category, r.value() != 0, false); break;
            case kEnable: enable_brush_category(on, r.category, r.now); continue;
        }
        // An UNCHANGED row still shows its value, but its control stays enabled or disabled as it
        // was.
        if (r.condition != UNCHANGED) enable_brush_category(on, r.category, false);
    }
}

bool brush_is_subtractive() {
    if (hose() || computed_not_pattern()) return false;
    return builds_up(bdef.pen_type);
}

// The flags are never both set here, but both can be cleared. When the method decides, 3 sets gel,
// 4 sets lerp, and 1, which is in neither list, clears both. The result is a snapshot: a later
// change of bdef.pen_type needs another call.
void setup_brush_buildup_cover_flags() {
    const BrushDefinition& b = bdef;
    const SInt32 m = b.pen_type;
    if (hose() || (b.is_computed_brush() && !(b.dab_type == 13 && b.brush_source != 5))) {
        layer_needs_gel = false;
        layer_needs_lerp = true;
    } else if (m == 2 || m == 4 || m == 5 || m == 7 || m == 8 || m == 11 || m == 12 || m == 14) {
        layer_needs_gel = false;
        layer_needs_lerp = true;
    } else {
        layer_needs_gel = builds_up(m);
        layer_needs_lerp = false;
    }
}

SInt16 get_brush_profile() { return SInt16(bdef.profile & 0xFFFF); }

// The profile reduces the radius before it is squared, so profile 1 leaves a sixteenth of the area
// and not a quarter: radius 8 becomes 2, and the result is about 12.57 times thinness. A profile
// without a case keeps the whole radius.
float get_brush_area() {
    double r = bdef.radius;
    switch (bdef.profile) {
        case 1: r *= 0.25; break;
        case 2:
        case 3: r *= 0.5; break;
        case 4: r *= 0.75; break;
        default: break;
    }
    return float(M_PI * r * r * double(bdef.thinness));
}

void set_brush_control_flags(UInt32 flags) { bdef.brush_control_flags = flags; }
UInt32 get_brush_control_flags() { return bdef.brush_control_flags; }
// The size flags live in brush_control_flags2, apart from the control flags. Both setters replace
// the whole word, so changing one bit means reading the flags first.
void set_brush_size_flags(UInt32 flags) { bdef.brush_control_flags2 = flags; }
UInt32 get_brush_size_flags() { return bdef.brush_control_flags2; }
