/*
 * Keeps seven brush values in step between the current brush, their 16.16 globals, the other
 * controls and the script recorder. One table row describes each value, and templates on the row
 * index turn it into plain functions for sliders, scripts and operations. A slider is pointed at
 * the global; a drag copies the global into the brush, and the release also records it and runs
 * the costlier updates. Setters and script playback start from a given value instead and write
 * both brush and global. Each of these paths ends its write with the check that keeps the two
 * transition points in order.
 */
#include "tools/ghost/HardMediaSliders.h"

#include <cmath>
#include <utility>

#include "brushes/BrushDefinition.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MemberScripts.h"
#include "brushes/library/CurrentBrush.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/tokens/ScriptTokens.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

// 16.16 values: 0x10000 is 1.0, 0x20000 is 2.0 and 102957 is about 1.571.
Fixed global_vmin_squeeze = 0x10000, global_vmax_squeeze = 0x10000, global_hmin_squeeze = 0x10000,
      global_hmax_squeeze = 0x10000, global_hmsqueeze_step = 0x20000, global_transition_start = 0,
      global_transition_finish = 102957;

namespace {

constexpr short kPreviewCategory = 23, kAngleSqueezeCategory = 12;
constexpr short kListLabel = 494;
constexpr long kListMaximum = 1000L * 65536, kListStep = 6553;  // 1000.0 in steps of 0.1
constexpr short kWholeNumber = 4;

// Squeeze rows do all the follow-up work, Build rows rebuild the dab but leave preview and ghost
// alone, and Ghost rows refresh preview and ghost without a rebuild.
enum class Extra { Squeeze, Build, Ghost };
enum class Couple { None, Start, Finish };

struct Row {
    const char* keyword;
    short parameter;
    float BrushDefinition::*field;
    short category;
    Fixed* global;
    Extra extra;
    Couple couple;
};

constexpr short kStartCategory = 486, kFinishCategory = 487;

// The order matters: the template index is the position here, and the set_ functions below name it
// as a number. The min keywords write the max_ fields and the max keywords the min_ ones, so take
// the pairing from the row, not from the names.
const Row kRows[] = {
    {"vmin_squeeze", 187, &BrushDefinition::max_y_squeeze, 481, &global_vmin_squeeze, Extra::Squeeze, Couple::None},
    {"vmax_squeeze", 188, &BrushDefinition::min_y_squeeze, 482, &global_vmax_squeeze, Extra::Squeeze, Couple::None},
    {"hmin_squeeze", 189, &BrushDefinition::max_x_squeeze, 483, &global_hmin_squeeze, Extra::Squeeze, Couple::None},
    {"hmax_squeeze", 190, &BrushDefinition::min_x_squeeze, 484, &global_hmax_squeeze, Extra::Squeeze, Couple::None},
    {"hmsqueeze_step", 191, &BrushDefinition::squeeze_log, 485, &global_hmsqueeze_step, Extra::Build, Couple::None},
    {"transition_start", 192, &BrushDefinition::transition_start, kStartCategory, &global_transition_start,
     Extra::Ghost, Couple::Start},
    {"transition_finish", 193, &BrushDefinition::transition_finish, kFinishCategory, &global_transition_finish,
     Extra::Ghost, Couple::Finish},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

const BrushControlHooks& hooks() { return brush_control_hooks(); }
void tell(short category, long value, bool now) {
    if (hooks().update_fixed) hooks().update_fixed(category, value, now);
}

// The start never passes the finish: the point that did not move follows the one that did.
void couple(const Row& r) {
    // Compares the brush's fields, so the moved one must be written before this is called. With
    // the finish at 1.0, a start moved to 1.5 sets the finish global to 98304 and its field to
    // 1.5. Equal points are left as they are.
    if (r.couple == Couple::None || !(bdef.transition_start > bdef.transition_finish)) return;
    if (r.couple == Couple::Start) {
        global_transition_finish = global_transition_start;
        bdef.transition_finish = float(global_transition_finish) / 65536.0f;
        tell(kFinishCategory, global_transition_finish, true);
    } else {
        global_transition_start = global_transition_finish;
        bdef.transition_start = float(global_transition_start) / 65536.0f;
        tell(kStartCategory, global_transition_start, true);
    }
}

// Writes brush and global from v, so 0x8000 stores 0.5. It neither records nor rebuilds; a caller
// that needs either must do it itself.
void set_row(const Row& r, long v) {
    bdef.*r.field = float(Fixed(v)) / 65536.0f;
    *r.global = Fixed(v);
    tell(r.category, v, false);
    couple(r);
}

// Runs while the slider moves, with the global as the source. Nothing is recorded and no dab is
// rebuilt until release_row.
void drag_row(const Row& r) {
    bdef.*r.field = float(*r.global) / 65536.0f;
    tell(r.category, *r.global, true);
    couple(r);
    if (r.extra != Extra::Build && hooks().update_void) hooks().update_void(kPreviewCategory, true);
}

void release_row(const Row& r) {
    bdef.*r.field = float(*r.global) / 65536.0f;
    // Only the moved value is recorded. If it pushed the other transition point, playback gets the
    // same result because set_row calls couple again.
    rec_long_parameter_change(r.parameter, *r.global);
    tell(r.category, *r.global, false);
    couple(r);
    // Asked after the field is written, so the answer reflects the new squeeze.
    if (r.extra == Extra::Squeeze && hooks().enable_disable)
        hooks().enable_disable(bdef.uses_angle_variance() && !bdef.uses_squeeze(), kAngleSqueezeCategory, false);
    if (r.extra != Extra::Ghost) standard_build_test(true);
    if (r.extra != Extra::Build) LmvrEditArea::invalidateBrushGhost();
}

void list_elements(long offset) { add_sl_slider_fixed(kListLabel, offset, 0, kListMaximum, kListStep, 1); }

template <int I>
bool handler(short mode, session_channel* c, token_header*, char** text, bool) {
    const Row& r = kRows[I];
    // Playback records the change but neither rebuilds the dab nor refreshes the ghost.
    return long_member(mode, c, text, r.keyword, r.parameter, &handler<I>, kWholeNumber,
                       [](long v) {
                           set_row(kRows[I], v);
                           rec_long_parameter_change(kRows[I].parameter, v);
                       },
                       list_elements);
}
template <int I>
void setter(long v) { set_row(kRows[I], v); }
template <int I>
void stuffer(slider* s) {
    if (s && hooks().point_slider) hooks().point_slider(s, kRows[I].global);
}
template <int I>
void changeproc() { drag_row(kRows[I]); }
template <int I>
void respond() { release_row(kRows[I]); }

// The cast drops the signature, so the type index of the real pointer type is kept beside it. A
// caller must cast back to that type before calling.
template <typename F>
HardMediaOperation operation(std::string name, F* f) {
    return {std::move(name), std::type_index(typeid(F*)), reinterpret_cast<void (*)()>(f)};
}

template <int... I>
std::vector<HardMediaOperation> make_operations(std::integer_sequence<int, I...>) {
    std::vector<HardMediaOperation> ops;
    (
        [&] {
            // The comma fold runs this once for each row in table order, four entries a time, 28
            // in all.
            const std::string k = kRows[I].keyword;
            ops.push_back(operation("set_" + k, &setter<I>));
            ops.push_back(operation(k + "_stuffer", &stuffer<I>));
            ops.push_back(operation(k + "_changeproc", &changeproc<I>));
            ops.push_back(operation(k + "_respond_proc", &respond<I>));
        }(),
        ...);
    return ops;
}

template <int... I>
void register_handlers(std::integer_sequence<int, I...>) {
    // Static, so the array stays valid after this call returns.
    static const script_handler handlers[] = {&handler<I>...};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}

}  // namespace

void update_hard_media_globals() {
    // Adding a half before truncating rounds a non-negative value to the nearest step: 0.1 is
    // 6553.6 and becomes 6554. No control is told of the new values here.
    for (const Row& r : kRows) *r.global = Fixed(std::trunc(double(bdef.*r.field) * 65536.0 + 0.5));
}

// The numbers from here to set_transition_finish are positions in kRows and must change with it.
void set_vmin_squeeze(long v) { setter<0>(v); }
void set_vmax_squeeze(long v) { setter<1>(v); }
void set_hmin_squeeze(long v) { setter<2>(v); }
void set_hmax_squeeze(long v) { setter<3>(v); }
void set_hmsqueeze_step(long v) { setter<4>(v); }
void set_transition_start(long v) { setter<5>(v); }
void set_transition_finish(long v) { setter<6>(v); }

const std::vector<HardMediaOperation>& hard_media_operations() {
    static const std::vector<HardMediaOperation> ops = make_operations(std::make_integer_sequence<int, kRowCount>());
    return ops;
}

void install_hard_media_scripts() { register_handlers(std::make_integer_sequence<int, kRowCount>()); }

}  // namespace Vexlo::Lumivar::Tools
