/*
 * Turns what the two palettes' controls send into changes of the front document's grids, and sends
 * the grids' state back to the controls. A slider's setter keeps the raw 16.16 position in
 * gSliders, then converts it inside change(), where a Dirty guard compares the grid before and
 * after. The refresh functions run the other way: they recompute gSliders from the grid and send
 * out enabling, values and switches. Choosing a preset or resetting writes a whole grid and then
 * refreshes. Until gServices is installed, edits land in process-wide grids and the send wrappers
 * do nothing.
 */
#include "painting-aids/grids/CompositionGridControls.h"

#include <cmath>

#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/presets/PresetResources.h"

namespace composition_grids {

namespace {

GridControlServices gServices;
GridSliders gSliders;
constexpr double kPi = kGridTwoPi / 2;

void enable(short c, bool on) {
    if (gServices.enable) gServices.enable(c, on);
}
void send_bool(short c, bool on) {
    if (gServices.send_bool) gServices.send_bool(c, on);
}
void send_short(short c, short v) {
    if (gServices.send_short) gServices.send_short(c, v);
}
void send_fixed(short c, long v) {
    if (gServices.send_fixed) gServices.send_fixed(c, v);
}
void redraw() {
    if (gServices.redraw) gServices.redraw();
}
// The layout palette's refresh uses this test too, so front_golden decides for both palettes
// whether a document is open.
bool document_open() { return gServices.front_golden && gServices.front_golden(); }

// Nearest whole number of a 16.16 value, halves going up: 2.5 is 163840, and (163840 + 32768) >>
// 16 gives 3. The clamp turns negatives into 0 and keeps the cast to short from wrapping.
short rounded_count(long v) { return short(std::clamp<long>((v + 32768) >> 16, 0, 0x7FFF)); }
// Here 65536 stands for 100 percent: 32768 gives 3309568 >> 16, which is 50. Values above 100 pass
// through; the upper clamp is only the range of a short.
short rounded_percent(long v) { return short(std::clamp<long>((v * 100 + 32768) >> 16, 0, 0x7FFF)); }
// Keeps the fraction, unlike rounded_percent: 98304 becomes 150.0.
double percent_of(long v) { return double(v) * 100.0 / 65536.0; }
// Slider units to radians: 102944, half of kAngleUnit, becomes π/2.
double angle_of(long v) { return double(v) * kPi / kAngleUnit; }

// A change by hand: the document marked changed when the grid changed, and then the preset
// pop-up shows no preset; visibility and presets keep the pop-up.
template <typename G>
struct Dirty {
    // Bound at construction and read again in the destructor, so the grid has to outlive the
    // guard.
    G& grid;
    G before;
    short presets;
    Dirty(G& g, short presetCategory) : grid(g), before(g), presets(presetCategory) {}
    // Runs at scope exit, after every write made in the scope, so a value that ends up where it
    // began counts as no change. A category of 0 skips only the pop-up; the document is still
    // marked.
    ~Dirty() {
        if (grid == before) return;
        if (gServices.mark_changed) gServices.mark_changed();
        if (presets) send_short(presets, -1);
    }
};

// The inner block ends the guard before redraw(), so the document is already marked and the pop-up
// cleared when the redraw is asked for. sanitize() runs inside the block, so the comparison sees
// the corrected grid. apply is a plain function pointer: the setters' lambdas can't capture, and
// the new value has to travel through v. The redraw is requested even when nothing changed.
template <typename G>
void change(G& g, short presets, void (*apply)(G&, long), long v) {
    {
        Dirty<G> guard(g, presets);
        apply(g, v);
        g.sanitize();
    }
    redraw();
}

}  // namespace

void install_grid_control_services(const GridControlServices& s) { gServices = s; }

// Looked up afresh on each call, so the result follows the front document and shouldn't be kept
// across a change of document. With no hook or no document the static takes the edits, which gives
// callers a valid grid without a null test.
GoldenGridParam& active_golden_grid() {
    static GoldenGridParam process_wide;
    GoldenGridParam* g = gServices.front_golden ? gServices.front_golden() : nullptr;
    return g ? *g : process_wide;
}

LayoutGridParam& active_layout_grid() {
    static LayoutGridParam process_wide;
    LayoutGridParam* g = gServices.front_layout ? gServices.front_layout() : nullptr;
    return g ? *g : process_wide;
}

GridSliders& grid_sliders() { return gSliders; }

// --- Golden-ratio grid --------------------------------------------------------------------

void set_enable_golden_grid(bool on) {
    {
        // The block closes the guard before the refresh, which does the redraw itself; that is why
        // this setter bypasses change(). Category 0 leaves the chosen preset showing.
        Dirty<GoldenGridParam> guard(active_golden_grid(), 0);
        active_golden_grid().shown = on;
    }
    refresh_golden_grid_controls(false);
}

void toggle_enable_golden_grid() { set_enable_golden_grid(!active_golden_grid().shown); }

void set_golden_grid_orientation(short value) {
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets,
                            [](GoldenGridParam& g, long v) { g.orientation = SInt8(std::clamp<long>(v, 0, 7)); }, value);
}

void set_golden_grid_size(long v) {
    // The slider variable takes the position as sent, while the grid takes the percentage after
    // sanitize(); the two are brought together again at the next refresh.
    gSliders.golden_size = SInt32(v);
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets, [](GoldenGridParam& g, long x) { g.size = percent_of(x); }, v);
}

void set_golden_grid_angle(long v) {
    gSliders.golden_angle = SInt32(v);
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets,
                            [](GoldenGridParam& g, long x) { g.set_grid_angle(angle_of(x)); }, v);
}

void set_golden_grid_opacity(long v) {
    gSliders.golden_opacity = SInt32(v);
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets,
                            [](GoldenGridParam& g, long x) { g.opacity = rounded_percent(x); }, v);
    // Sends the exact position, not the rounded percentage: 33000 stores 50 percent but stays
    // 33000 here, until a refresh recomputes it as 32768.
    send_fixed(kCatGoldenOpacity, v);
}

void set_golden_grid_levels(long v) {
    gSliders.golden_levels = SInt32(v);
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets,
                            [](GoldenGridParam& g, long x) { g.levels = rounded_count(x); }, v);
}

namespace {
// The field is a template argument, not a parameter, because the lambda passed to change() can't
// capture. The colour control is enabled only after the grid has been updated, and the box is sent
// the same state.
template <UInt8 GoldenGridParam::*Field, short Colour, short Box>
void golden_switch(bool on) {
    change<GoldenGridParam>(active_golden_grid(), kCatGoldenPresets, [](GoldenGridParam& g, long x) { g.*Field = x != 0; },
                            on);
    enable(Colour, on);
    send_bool(Box, on);
}
}  // namespace

void set_enable_golden_grid_color(bool on) {
    golden_switch<&GoldenGridParam::grid_on, kCatGoldenGridColor, kCatGoldenGridOn>(on);
}
void set_enable_golden_spiral_color(bool on) {
    golden_switch<&GoldenGridParam::spiral_on, kCatGoldenSpiralColor, kCatGoldenSpiralOn>(on);
}
void set_enable_golden_axis_color(bool on) {
    golden_switch<&GoldenGridParam::axis_on, kCatGoldenAxisColor, kCatGoldenAxisOn>(on);
}

// Reads the grid and never writes it, so it can follow any change of grid or document. Without a
// document it still sends the values of the process-wide grid, with the controls disabled.
void refresh_golden_grid_controls(bool reset) {
    const GoldenGridParam& g = active_golden_grid();
    // Two levels of enabling: the visibility switch needs only a document, the other controls also
    // need the grid shown. The colours below further need their own part switched on.
    const bool d = document_open(), on = d && g.shown;
    enable(kCatGoldenShown, d);
    for (short c : {kCatGoldenPresets, kCatGoldenAdd, kCatGoldenDelete, kCatGoldenOrientation, kCatGoldenSize,
                    kCatGoldenAngle, kCatGoldenGridOn, kCatGoldenSpiralOn, kCatGoldenAxisOn, kCatGoldenOpacity,
                    kCatGoldenLevels})
        enable(c, on);
    enable(kCatGoldenGridColor, on && g.grid_on);
    enable(kCatGoldenSpiralColor, on && g.spiral_on);
    enable(kCatGoldenAxisColor, on && g.axis_on);
    send_short(kCatGoldenOrientation, g.orientation);
    gSliders.golden_size = SInt32(std::trunc(65536.0 * g.size / 100.0));
    // Truncates, yet survives the round trip: 33 percent becomes 21626, which rounded_percent
    // turns back into 33.
    gSliders.golden_opacity = SInt32((long(g.opacity) << 16) / 100);
    gSliders.golden_levels = SInt32(long(g.levels) << 16);
    // The inverse of angle_of, with the fraction dropped: π/2 gives about 102944.
    gSliders.golden_angle = SInt32(std::trunc(kAngleUnit * g.angle / kPi));
    send_fixed(kCatGoldenSize, gSliders.golden_size);
    send_fixed(kCatGoldenOpacity, gSliders.golden_opacity);
    send_fixed(kCatGoldenLevels, gSliders.golden_levels);
    send_fixed(kCatGoldenAngle, gSliders.golden_angle);
    send_bool(kCatGoldenShown, g.shown);
    send_bool(kCatGoldenGridOn, g.grid_on);
    send_bool(kCatGoldenSpiralOn, g.spiral_on);
    send_bool(kCatGoldenAxisOn, g.axis_on);
    // Only a reset clears the pop-up here; the visibility and preset paths pass false to keep the
    // choice.
    if (reset) send_short(kCatGoldenPresets, -1);
    redraw();
}

// --- Layout grid --------------------------------------------------------------------------

void set_enable_layout_grid(bool on) {
    {
        Dirty<LayoutGridParam> guard(active_layout_grid(), 0);
        active_layout_grid().shown = on;
    }
    refresh_layout_grid_controls(false);
}

void toggle_enable_layout_grid() { set_enable_layout_grid(!active_layout_grid().shown); }

// With the divisions linked, one movement sets both counts inside a single change(), so the
// document is marked once. At 235930, about 3.6, both counts become 4.
void set_layout_grid_vertdiv(long v) {
    gSliders.layout_vertical = SInt32(v);
    const bool sync = active_layout_grid().divisions_linked;
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.vertical_divisions = rounded_count(x);
        if (g.divisions_linked) g.horizontal_divisions = g.vertical_divisions;
    }, v);
    // The assignment inside the call keeps the other slider's variable and its control at the same
    // raw position.
    if (sync) send_fixed(kCatLayoutHorizontal, gSliders.layout_horizontal = SInt32(v));
}

void set_layout_grid_horzdiv(long v) {
    gSliders.layout_horizontal = SInt32(v);
    const bool sync = active_layout_grid().divisions_linked;
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.horizontal_divisions = rounded_count(x);
        if (g.divisions_linked) g.vertical_divisions = g.horizontal_divisions;
    }, v);
    if (sync) send_fixed(kCatLayoutVertical, gSliders.layout_vertical = SInt32(v));
}

// Works as the division setters do, but sizes_linked is a separate link, so counts and sizes can
// be tied independently.
void set_layout_grid_vert_size(long v) {
    gSliders.layout_vertical_size = SInt32(v);
    const bool sync = active_layout_grid().sizes_linked;
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.vertical_size = percent_of(x);
        if (g.sizes_linked) g.horizontal_size = g.vertical_size;
    }, v);
    if (sync) send_fixed(kCatLayoutHorizontalSize, gSliders.layout_horizontal_size = SInt32(v));
}

void set_layout_grid_horz_size(long v) {
    gSliders.layout_horizontal_size = SInt32(v);
    const bool sync = active_layout_grid().sizes_linked;
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.horizontal_size = percent_of(x);
        if (g.sizes_linked) g.vertical_size = g.horizontal_size;
    }, v);
    if (sync) send_fixed(kCatLayoutVerticalSize, gSliders.layout_vertical_size = SInt32(v));
}

// The grid keeps whole percents, while the slider and its control keep the unrounded position.
void set_layout_grid_opacity(long v) {
    gSliders.layout_opacity = SInt32(v);
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets,
                            [](LayoutGridParam& g, long x) { g.opacity = rounded_percent(x); }, v);
    send_fixed(kCatLayoutOpacity, v);
}

void set_layout_grid_angle(long v) {
    gSliders.layout_angle = SInt32(v);
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets,
                            [](LayoutGridParam& g, long x) { g.set_grid_angle(angle_of(x)); }, v);
}

void set_enable_layout_vert_color(bool on) {
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) { g.vertical_on = x != 0; }, on);
    enable(kCatLayoutVerticalColor, on);
    send_bool(kCatLayoutVerticalOn, on);
}

void set_enable_layout_horz_color(bool on) {
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) { g.horizontal_on = x != 0; }, on);
    enable(kCatLayoutHorizontalColor, on);
    send_bool(kCatLayoutHorizontalOn, on);
}

// Turning the link on copies the vertical count over the horizontal one, whose old value is lost.
// Turning it off leaves both counts as they are, so it doesn't bring the old one back.
void set_enable_layout_div_sync(bool on) {
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.divisions_linked = x != 0;
        if (x) g.horizontal_divisions = g.vertical_divisions;
    }, on);
    // Copies the slider position rather than the rounded count, so both sliders stand at the same
    // point even between whole numbers.
    if (on) send_fixed(kCatLayoutHorizontal, gSliders.layout_horizontal = gSliders.layout_vertical);
    send_bool(kCatLayoutDivSync, on);
}

// The vertical size wins here too when the link is turned on.
void set_enable_layout_size_sync(bool on) {
    change<LayoutGridParam>(active_layout_grid(), kCatLayoutPresets, [](LayoutGridParam& g, long x) {
        g.sizes_linked = x != 0;
        if (x) g.horizontal_size = g.vertical_size;
    }, on);
    if (on) send_fixed(kCatLayoutHorizontalSize, gSliders.layout_horizontal_size = gSliders.layout_vertical_size);
    send_bool(kCatLayoutSizeSync, on);
}

// Fills all the layout slider variables before sending any, so a linked pair goes out with
// matching positions.
void refresh_layout_grid_controls(bool reset) {
    const LayoutGridParam& g = active_layout_grid();
    const bool d = document_open(), on = d && g.shown;
    enable(kCatLayoutShown, d);
    for (short c : {kCatLayoutPresets, kCatLayoutAdd, kCatLayoutDelete, kCatLayoutOpacity, kCatLayoutVertical,
                    kCatLayoutHorizontal, kCatLayoutVerticalOn, kCatLayoutHorizontalOn, kCatLayoutDivSync,
                    kCatLayoutSizeSync, kCatLayoutVerticalSize, kCatLayoutHorizontalSize, kCatLayoutAngle})
        enable(c, on);
    enable(kCatLayoutVerticalColor, on && g.vertical_on);
    enable(kCatLayoutHorizontalColor, on && g.horizontal_on);
    GridSliders& s = gSliders;
    s.layout_vertical = SInt32(long(g.vertical_divisions) << 16);
    // While linked, the horizontal slider shows the vertical count even if the grid holds two
    // different ones.
    s.layout_horizontal = g.divisions_linked ? s.layout_vertical : SInt32(long(g.horizontal_divisions) << 16);
    s.layout_opacity = SInt32((long(g.opacity) << 16) / 100);
    // Adds a half before truncating, so a size goes to the nearest step: 45.7 percent is 29949.95
    // and becomes 29950.
    s.layout_vertical_size = SInt32(std::trunc(g.vertical_size / 100.0 * 65536.0 + 0.5));
    s.layout_horizontal_size =
        g.sizes_linked ? s.layout_vertical_size : SInt32(std::trunc(0.5 + g.horizontal_size / 100.0 * 65536.0));
    s.layout_angle = SInt32(std::trunc(kAngleUnit * g.angle / kPi));
    send_fixed(kCatLayoutOpacity, s.layout_opacity);
    send_fixed(kCatLayoutVertical, s.layout_vertical);
    send_fixed(kCatLayoutHorizontal, s.layout_horizontal);
    send_fixed(kCatLayoutAngle, s.layout_angle);
    send_fixed(kCatLayoutVerticalSize, s.layout_vertical_size);
    send_fixed(kCatLayoutHorizontalSize, s.layout_horizontal_size);
    send_bool(kCatLayoutShown, g.shown);
    send_bool(kCatLayoutVerticalOn, g.vertical_on);
    send_bool(kCatLayoutHorizontalOn, g.horizontal_on);
    send_bool(kCatLayoutDivSync, g.divisions_linked);
    send_bool(kCatLayoutSizeSync, g.sizes_linked);
    if (reset) send_short(kCatLayoutPresets, -1);
    redraw();
}

namespace {
short presets_file() {
    const PresetServices& ps = preset_services();
    // Without a hook the file number is -1, which is passed on to restore_resource.
    return ps.presets_file ? ps.presets_file() : short(-1);
}
}  // namespace

// Restores through the shared settings record: current grid into the record, resource over the
// record, record into the grid. The guard gets category 0 because the chosen item must stay in the
// pop-up; it is sent last, after the refresh.
void golden_grid_preset_select(short item, const unsigned char* name) {
    {
        Dirty<GoldenGridParam> guard(active_golden_grid(), 0);
        // Loaded from the grid first, so if the restore writes nothing, applying the record brings
        // back the current values and not those of an earlier preset.
        g_golden_grid_settings = golden_grid_preset(active_golden_grid());
        restore_resource(kGoldenPresetType, name, presets_file(), kGoldenPresetLength, golden_grid_unpacker, true);
        apply_golden_grid_preset(g_golden_grid_settings, active_golden_grid());
    }
    refresh_golden_grid_controls(false);
    send_short(kCatGoldenPresets, item);
}

// The packer is handed no grid, so the shared record has to hold the current one before add_preset
// is called.
void golden_grid_preset_add() {
    g_golden_grid_settings = golden_grid_preset(active_golden_grid());
    add_preset(kCatGoldenPresets, kGoldenPresetType, kGoldenPresetLength, golden_grid_packer, preset_unique_id, nullptr);
}

void golden_grid_preset_del() {
    delete_preset(kCatGoldenPresets, kGoldenPresetType);
    // The deleted preset can't stay selected, so the pop-up goes to no preset; the grid itself is
    // left alone.
    send_short(kCatGoldenPresets, -1);
}

// The same sequence as for the golden grid, with its own settings record, resource type and
// length.
void layout_grid_preset_select(short item, const unsigned char* name) {
    {
        Dirty<LayoutGridParam> guard(active_layout_grid(), 0);
        g_layout_grid_settings = layout_grid_preset(active_layout_grid());
        restore_resource(kLayoutPresetType, name, presets_file(), kLayoutPresetLength, layout_grid_unpacker, true);
        apply_layout_grid_preset(g_layout_grid_settings, active_layout_grid());
    }
    refresh_layout_grid_controls(false);
    send_short(kCatLayoutPresets, item);
}

void layout_grid_preset_add() {
    g_layout_grid_settings = layout_grid_preset(active_layout_grid());
    add_preset(kCatLayoutPresets, kLayoutPresetType, kLayoutPresetLength, layout_grid_packer, preset_unique_id, nullptr);
}

void layout_grid_preset_del() {
    delete_preset(kCatLayoutPresets, kLayoutPresetType);
    send_short(kCatLayoutPresets, -1);
}

// Overwrites only a front document's grid; without one, the process-wide grid keeps its values.
// The refresh gets true, which clears the pop-up and also redraws.
void reset_golden_grid() {
    if (GoldenGridParam* g = gServices.front_golden ? gServices.front_golden() : nullptr) *g = GoldenGridParam{};
    refresh_golden_grid_controls(true);
}

void reset_layout_grid() {
    if (LayoutGridParam* g = gServices.front_layout ? gServices.front_layout() : nullptr) *g = LayoutGridParam{};
    refresh_layout_grid_controls(true);
}

// Offsets are fractions of the document, so a grid keeps its relative place at any size: a drag of
// 50 pixels on a width of 200 adds 0.25. The size test also prevents a division by zero. Since
// change() isn't used, the pop-up keeps its preset.
void drag_golden_grid(double dx, double dy, short width, short height) {
    GoldenGridParam& g = active_golden_grid();
    if (!g.shown || width <= 0 || height <= 0) return;
    g.offset_x += dx / width;
    g.offset_y += dy / height;
    if (gServices.mark_changed) gServices.mark_changed();
    redraw();
}

// Works as drag_golden_grid does, on the layout grid's own offsets.
void drag_layout_grid(double dx, double dy, short width, short height) {
    LayoutGridParam& g = active_layout_grid();
    if (!g.shown || width <= 0 || height <= 0) return;
    g.offset_x += dx / width;
    g.offset_y += dy / height;
    if (gServices.mark_changed) gServices.mark_changed();
    redraw();
}

}  // namespace composition_grids
