// The edge layers' options dialog: one table per kind says which item edits which field of the
// working record, how, with which range and label, and which preview it updates. With the
// preview on every change renders the layer again; Bevel Edge adds the bevel's profile and the
// lighting sphere, whose dragged highlight sets the light.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "core/KVCharacters.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/color/ColorPicker.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "plugins/builtin/BurnAndTear/EdgeLayers.h"
#include "plugins/builtin/BurnAndTear/LightingPreview.h"

namespace edge_layers {

using namespace builtin_layer_frame;

namespace {

// Lets the user edit a copy of an edge layer's record and see the result. edge_dialog picks the
// item table for the kind, makes the sliders and hands on_press and on_item to run_dialog. These
// change dlog_floater; after_hit then redraws the affected preview and calls
// possibly_redo_edge_effect, which copies the working record to the caller's and renders it when
// needed. Sliders write to slider_values, so pull_sliders must run before the record is used, and
// push_sliders after the record is replaced. The state is file-level, so only one such dialog can
// run at a time.
enum item_kind : uint8_t {
    kEndItem = 0, kDialogEntry = 1, kGroupTitle = 2, kOKItem = 3, kResetItem = 4, kSaveItem = 5, kColorBox = 7,
    kColorTitle = 8, kCheckBox = 9, kSliderItem = 10, kSlider2Item = 11, kPreviewBox = 12, kCancelItem = 13
};
enum report_kind : uint8_t { kNoReport, kDegrees, kPercent, kTwoDecimals };
// Names the preview an item affects. The same values serve in the action field, used after a hit,
// and in the change field, used during a drag.
enum action_kind : uint8_t { kNoAction, kProfileAction, kLightingAction };
// What a preview box is asked to do: prepare, take a click, draw, or let go of its buffers.
enum : int { kActionSetUp = 0, kActionClick = 1, kActionUpdate = 2, kActionDispose = 3 };
constexpr int kNoField = -1;
constexpr short kLabels = 15251, kFormats = 15253;
constexpr int32_t kOne = 65536;

// One row of a dialog's table. The row's index is the dialog item's number, so rows must stay in
// the order of the dialog's items; row 0 describes the dialog itself and a kEndItem row closes the
// table.
struct item_desc {
    uint8_t kind;
    const char* name;
    int field;
    uint8_t action;
    short label_list, label_index;  // the first entry: the dialog's id in label_list
    uint8_t change;
    uint8_t report;
    // In 16.16. edge_dialog may widen these in place, which is why the tables are not const.
    int32_t minimum, maximum;
    // Exists only while the dialog is open; null before and after.
    slider* s;
};

#define ITEM(k, n, f, a, l, i, c, r, lo, hi) {k, n, f, a, l, i, c, r, lo, hi, nullptr}
#define BUTTON(k, n) ITEM(k, n, kNoField, kNoAction, 0, 0, kNoAction, kNoReport, 0, 0)
#define CHECK(n, f) ITEM(kCheckBox, n, f, kNoAction, 0, 0, kNoAction, kNoReport, 0, 0)
#define SLIDER(n, f, label, lo, hi, r) ITEM(kSliderItem, n, f, kNoAction, kLabels, label, kNoAction, r, lo, hi)
// A fraction as 16.16: 0.5 gives 32768, and 0.01 gives 655 because the fraction is cut off.
#define PCT(v) int32_t((v) * 65536.0)

// The kinds share record fields, so a field's meaning depends on the kind: kMargin is the flame
// breadth here, the margin for Tear and the width for Bevel, and kDirection is the wind here but
// the light for Bevel.
item_desc burn_dlog_items[] = {
    ITEM(kDialogEntry, "burn", kNoField, kNoAction, 15251, 0, kNoAction, kNoReport, 0, 0),
    BUTTON(kOKItem, "ok"), BUTTON(kResetItem, "reset"), BUTTON(kSaveItem, "save as default"),
    CHECK("preview", kPreview), CHECK("review original", kReviewOriginal), CHECK("burn interior edges", kInteriorEdges),
    ITEM(kColorTitle, "burn color title", kColor, kNoAction, 0, 0, kNoAction, kNoReport, 0, 0),
    ITEM(kColorBox, "burn color box", kColor, kNoAction, kFormats, 3, kNoAction, kNoReport, 0, 0),
    CHECK("use paper grain", kUsePaperGrain),
    SLIDER("burn margin", kBurnMargin, 1, 0, PCT(0.5), kPercent),
    SLIDER("flame breadth", kMargin, 2, PCT(0.01), PCT(0.5), kPercent),
    SLIDER("flame strength", kStrength, 3, 0, kOne, kPercent),
    SLIDER("wind direction", kDirection, 4, -180 * kOne, 180 * kOne, kDegrees),
    SLIDER("wind strength", kWindStrength, 5, 0, kOne, kPercent),
    SLIDER("jaggedness", kJaggedness, 6, 0, kOne, kPercent),
    BUTTON(kCancelItem, "cancel"), BUTTON(kEndItem, nullptr),
};

item_desc tear_dlog_items[] = {
    ITEM(kDialogEntry, "tear", kNoField, kNoAction, 15252, 0, kNoAction, kNoReport, 0, 0),
    BUTTON(kOKItem, "ok"), BUTTON(kResetItem, "reset"), BUTTON(kSaveItem, "save as default"),
    CHECK("preview", kPreview), CHECK("review original", kReviewOriginal), CHECK("tear interior edges", kInteriorEdges),
    CHECK("tear color check box", kTearColor),
    ITEM(kColorBox, "tear color box", kColor, kNoAction, kFormats, 4, kNoAction, kNoReport, 0, 0),
    SLIDER("tear margin", kMargin, 7, PCT(0.01), PCT(0.5), kPercent),
    SLIDER("tear strength", kStrength, 8, PCT(0.01), kOne, kPercent),
    SLIDER("jaggedness", kJaggedness, 6, 0, kOne, kPercent),
    BUTTON(kCancelItem, "cancel"), BUTTON(kEndItem, nullptr),
};

// The preview is named twice so that the profile is drawn during the drag and once more after it.
#define PROFILE(n, f, label, lo, hi, r) ITEM(kSliderItem, n, f, kProfileAction, kLabels, label, kProfileAction, r, lo, hi)
#define LIGHT(n, f, label, lo, hi, r) ITEM(kSliderItem, n, f, kLightingAction, kLabels, label, kLightingAction, r, lo, hi)

// The lighting box must come directly before the profile box: lighting_item takes the first
// preview row and profile_draw the one after it. Bevel width and shine have no change action, so
// their previews follow only when the slider is let go.
item_desc bevel_dlog_items[] = {
    ITEM(kDialogEntry, "bevel", kNoField, kNoAction, 15255, 0, kNoAction, kNoReport, 0, 0),
    BUTTON(kOKItem, "ok"), BUTTON(kResetItem, "reset"), BUTTON(kSaveItem, "save as default"),
    CHECK("preview", kPreview), CHECK("review original", kReviewOriginal), CHECK("bevel interior edges", kInteriorEdges),
    ITEM(kColorTitle, "bevel color title", kColor, kProfileAction, 0, 0, kNoAction, kNoReport, 0, 0),
    ITEM(kColorBox, "bevel color box", kColor, kProfileAction, kFormats, 5, kNoAction, kNoReport, 0, 0),
    ITEM(kSliderItem, "bevel width", kMargin, kProfileAction, kLabels, 9, kNoAction, kPercent, PCT(0.01), PCT(0.5)),
    PROFILE("outside portion", kOutsidePortion, 10, 0, kOne, kPercent),
    PROFILE("rim slope", kRimSlope, 11, -89 * kOne, 89 * kOne, kDegrees),
    PROFILE("cliff portion", kCliffPortion, 12, 0, kOne, kPercent),
    PROFILE("cliff height", kCliffHeight, 13, -kOne, kOne, kPercent),
    PROFILE("cliff wall slope", kCliffWallSlope, 14, -89 * kOne, 89 * kOne, kDegrees),
    PROFILE("cliff base slope", kCliffBaseSlope, 15, -89 * kOne, 89 * kOne, kDegrees),
    PROFILE("smoothing", kSmoothing, 16, 0, kOne, kPercent),
    ITEM(kColorTitle, "light color title", kLightColor, kLightingAction, 0, 0, kNoAction, kNoReport, 0, 0),
    ITEM(kColorBox, "light color box", kLightColor, kLightingAction, kFormats, 6, kNoAction, kNoReport, 0, 0),
    LIGHT("light direction", kDirection, 17, -180 * kOne, 180 * kOne, kDegrees),
    LIGHT("light height", kLightHeight, 18, 0, 90 * kOne, kDegrees),
    LIGHT("brightness", kStrength, 19, PCT(0.1), 2 * kOne, kTwoDecimals),
    LIGHT("scatter", kScatter, 20, PCT(0.01), kOne, kPercent),
    ITEM(kSliderItem, "shine", kShine, kLightingAction, kLabels, 21, kNoAction, kPercent, 0, kOne),
    ITEM(kPreviewBox, "lighting preview box", kNoField, kLightingAction, 0, 0, kNoAction, kNoReport, 0, 0),
    ITEM(kPreviewBox, "profile preview box", kNoField, kProfileAction, 0, 0, kNoAction, kNoReport, 0, 0),
    SLIDER("reflection", kReflection, 22, 0, kOne, kPercent),
    BUTTON(kGroupTitle, "Bevel Controls"), BUTTON(kGroupTitle, "Light Controls"),
    BUTTON(kCancelItem, "cancel"), BUTTON(kEndItem, nullptr),
};

// ---- the dialog's state ---------------------------------------------------------------------

edge_record dlog_floater;  // the working record
// Writing through this changes the record edge_dialog was given. It lags behind dlog_floater while
// the preview is off.
edge_record* shown = nullptr;  // the caller's record: what the layer shows
edge_record opening;
item_desc* dlog_items = nullptr;
// dlog_in_progress makes the preview switch count; redo_effect forces the next render even if
// nothing differs.
bool dlog_in_progress = false, redo_effect = false;
// Presses of the preview box in a row; a hit on another item or on a slider starts the count
// again.
int preview_hits = 0;
// Indexed by item number, so a slider's item must stay below 32; the last one in the bevel table
// is item 26. The sliders hold pointers into this array.
SInt32 slider_values[32];
DialogRef dlog = nullptr;

// The highest item number, found by looking one row ahead, so that the closing row is not counted:
// 29 for the bevel table.
int item_max() {
    int n = 0;
    while (dlog_items[n + 1].kind != kEndItem) ++n;
    return n;
}

// Returns 0 when nothing matches, which is free for this because row 0 is the dialog's own entry.
// The first match wins.
int find_item_kind(uint8_t kind, int field) {
    for (int i = 1; dlog_items[i].kind != kEndItem; ++i)
        if (dlog_items[i].kind == kind && dlog_items[i].field == field) return i;
    return 0;
}

bool is_slider(const item_desc& it) { return it.kind == kSliderItem || it.kind == kSlider2Item; }

// The sliders' values into the working record.
void pull_sliders() {
    for (int i = 1; i <= item_max(); ++i)
        if (is_slider(dlog_items[i])) dlog_floater.put<int32_t>(size_t(dlog_items[i].field), slider_values[i]);
}
// And the record's values onto the sliders.
void push_sliders(bool draw) {
    for (int i = 1; i <= item_max(); ++i) {
        item_desc& it = dlog_items[i];
        if (!is_slider(it)) continue;
        // Filled even when draw is false, since the next pull_sliders copies the whole array back
        // into the record.
        slider_values[i] = dlog_floater.fixed(size_t(it.field));
        if (it.s && draw) set_slider(it.s, slider_values[i], false);
    }
}

void set_check(short item, bool on) {
    ControlRef c = nullptr;
    // An item that has no control is passed over in silence.
    if (GetDialogItemAsControl(dlog, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}
void push_checks() {
    for (int i = 1; i <= item_max(); ++i)
        if (dlog_items[i].kind == kCheckBox) set_check(short(i), dlog_floater.b[dlog_items[i].field] != 0);
}

// Packs three 16-bit components, red first at the field's offset, into 0xRRGGBB by keeping the
// high bytes: 0x8000 becomes 0x80.
uint32_t colour_of(const edge_record& r, int field) {
    return (uint32_t(r.u16(size_t(field)) >> 8) << 16) | (uint32_t(r.u16(size_t(field) + 2) >> 8) << 8) |
           uint32_t(r.u16(size_t(field) + 4) >> 8);
}

// The bevel's derived values without growing the layer.
edge_params bevel_params() {
    // At least 1 by 1, so the derived values are never worked out for an empty layer.
    const int rows = std::max<int>(1, dlog_floater.s16(kRows)), cols = std::max<int>(1, dlog_floater.s16(kCols));
    return prepare_params(dlog_floater, rows, cols, 2, 2);
}

// ---- the re-render rule ---------------------------------------------------------------------

void possibly_redo_edge_effect(edge_record& s, const edge_record& w) {
    // A change in either of these two views is shown at once, even with the preview off.
    bool redo = redo_effect || s.b[kPresentEdger] != w.b[kPresentEdger] || s.b[kReviewOriginal] != w.b[kReviewOriginal];
    if (!redo) {
        // With the preview off s is left behind on purpose, so the differences add up until the
        // preview is turned on or the dialog ends.
        if (dlog_in_progress && !w.b[kPreview]) {
            redo_effect = false;
            return;
        }
        // Only the bytes from kInteriorEdges to the end of the record count as a change to the
        // effect.
        redo = std::memcmp(s.b + kInteriorEdges, w.b + kInteriorEdges, kRecordSize - kInteriorEdges) != 0;
    }
    if (!redo) return;
    redo_effect = false;
    s = w;
    if (s.b[kReviewOriginal]) show_base(s);
    else render_record(s);
}

// ---- the bevel profile preview --------------------------------------------------------------

void copy_picture(const std::vector<uint32_t>& px, int w, int h, const Rect& box) {
    CGrafPtr port = GetDialogPort(dlog);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    // CopyBits tints its source with the port's colours; black on white leaves the pixels as they
    // are. The old colours are put back afterwards.
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(const_cast<uint32_t*>(px.data()));
    map.rowBytes = SInt32(w) * 4;
    map.bounds = {0, 0, short(h), short(w)};
    const Rect from{0, 0, short(h), short(w)};
    const Rect to{box.top, box.left, short(box.top + h), short(box.left + w)};
    CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &to, ditherCopy, nullptr);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    // Makes the picture visible at once, also in the middle of a drag.
    QDFlushPortBuffer(port, nullptr);
}

// Draws the bevel in cross-section: each pixel column is filled from the curve's height down to
// the bottom of the box.
void profile_draw() {
    const int item = find_item_kind(kPreviewBox, kNoField) + 1;  // the profile box follows the sphere's
    const Rect box = item_box(dlog, short(item));
    const int w = box.right - box.left, h = box.bottom - box.top;
    // Below 22 pixels the scale w - 21 would be 0 or less, and the code divides by it.
    if (w < 22 || h < 22) return;
    const edge_params p = bevel_params();
    // The last index is held at 149 for the arrays of 150. A box 120 wide gives scale 99 and
    // covers 0 to 1; one 200 wide has scale 179 and stops at 149 / 179, about 0.83.
    const int scale = w - 21, last = std::min(w - 21, 149);
    float R[150], Z[150];
    for (int n = 0; n <= last; ++n) {
        R[n] = float(n) / float(scale);
        Z[n] = float(scale) * bevel_height_of_r(p, R[n]);
    }
    std::vector<float> scratch;
    // The smoothing width grows with the box: a smoothing of 0.5 at scale 99 gives int(24.75), or
    // 24 samples.
    smooth_array(Z, last + 1, int(dlog_floater.real(kSmoothing) * 0.5 * scale), scratch);
    float lo = Z[0], hi = Z[0];
    for (int n = 0; n <= std::min(scale - 1, last); ++n) lo = std::min(lo, Z[n]), hi = std::max(hi, Z[n]);
    // Centres the curve between its margins, with y running down. For h = 80 and heights from 0 to
    // 40, (1 + 0 + 40 + 10 + 69) / 2 is 60, so the curve spans rows 20 to 60.
    const int baseline = std::min(h - 11, std::max(10, int((1 + lo + hi + 10 + (h - 11)) / 2)));
    const uint32_t bevel = colour_of(dlog_floater, kColor), grey = 0x909090;
    const float outside = float(dlog_floater.real(kOutsidePortion));
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFFFFFF);
    for (int x = 0; x < w; ++x) {
        float height;
        uint32_t colour;
        // The ten columns at either side carry on the end heights in grey. Between them, the
        // outside portion takes the bevel's colour and the rest is black.
        if (x < 10) height = Z[0], colour = grey;
        else if (x > w - 11 || x - 10 > last) height = Z[last], colour = grey;
        else height = Z[x - 10], colour = R[x - 10] < outside ? bevel : 0;
        const int top = baseline - int(height + 0.5f);
        // A curve taller than the box is cut at row 0, so no write lands before the buffer.
        for (int y = std::max(0, top); y < h; ++y) px[size_t(y) * size_t(w) + size_t(x)] = colour;
    }
    copy_picture(px, w, h, box);
}

// ---- the lighting preview -------------------------------------------------------------------

preview_light light;
// The computed lighting, kept apart from the pixels made from it, so that redrawing the box does
// not work out the sphere again.
std::vector<emap_entry> emap;
std::vector<uint32_t> emap_pixmap;
// Must be set whenever emap changes; preview_draw shades the sphere again only then or when the
// box size differs.
bool invalid_preview = true;
Rect marker_rect{0, 0, 0, 0};
uint32_t marker_colour = 0xFFFFFF;

short lighting_item() { return short(find_item_kind(kPreviewBox, kNoField)); }

// Places the marker at the light's highlight, in dialog coordinates, and gives it the light's
// colour. The marker is 11 pixels across, from 5 before the centre to 5 after it.
void recompute_illum(const Rect& box) {
    int h = 0, v = 0;
    marker_position(light, box.right - box.left, box.bottom - box.top, &h, &v);
    h += box.left;
    v += box.top;
    marker_rect = Rect{short(v - 5), short(h - 5), short(v + 6), short(h + 6)};
    // Holds each component to 0 to 255: 0.5 becomes 128, and 1.2 becomes 255 instead of spilling
    // into the next byte.
    const auto c = [](double x) { return uint32_t(std::min(255.0, std::max(0.0, std::round(x * 255)))); };
    marker_colour = (c(light.red) << 16) | (c(light.green) << 8) | c(light.blue);
}

void preview_draw() {
    const Rect box = item_box(dlog, lighting_item());
    const int w = box.right - box.left, h = box.bottom - box.top;
    // The marker may sit on the box's edge and reach past it, so a band of 7 pixels around the box
    // is erased before each drawing.
    const Rect strips[4] = {{short(box.top - 7), short(box.left - 7), box.top, short(box.right + 7)},
                            {box.bottom, short(box.left - 7), short(box.bottom + 7), short(box.right + 7)},
                            {box.top, short(box.left - 7), box.bottom, box.left},
                            {box.top, box.right, box.bottom, short(box.right + 7)}};
    for (const Rect& r : strips) EraseRect(&r);
    if (invalid_preview || emap_pixmap.size() != size_t(w) * size_t(h)) {
        emap_pixmap = shade_sphere(emap, w, h);
        invalid_preview = false;
    }
    copy_picture(emap_pixmap, w, h, box);
    // Multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    const RGBColor c{UInt16(((marker_colour >> 16) & 0xFF) * 257), UInt16(((marker_colour >> 8) & 0xFF) * 257),
                     UInt16((marker_colour & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintOval(&marker_rect);
    ForeColor(blackColor);
    PenSize(2, 2);
    FrameOval(&marker_rect);
    PenSize(1, 1);
    QDFlushPortBuffer(GetDialogPort(dlog), nullptr);
}

// Rebuilds the light from the working record and draws it. The sliders must have been pulled
// first, or the old light is shown.
void emap_update() {
    const edge_params p = bevel_params();
    light.x = p.lightX, light.y = p.lightY, light.z = p.lightZ;
    light.intensity = p.intensity;
    light.red = dlog_floater.u16(kLightColor) / 65535.0;
    light.green = dlog_floater.u16(kLightColor + 2) / 65535.0;
    light.blue = dlog_floater.u16(kLightColor + 4) / 65535.0;
    // Less scatter gives a higher count: 0.01 gives 7, 0.5 gives 4 and 1 gives 0.
    light.count = int((1 - dlog_floater.real(kScatter)) * 7 + 0.5);
    light.count = std::min(7, std::max(0, light.count));
    emap = compute_map(light);
    invalid_preview = true;
    recompute_illum(item_box(dlog, lighting_item()));
    preview_draw();
}

// A drag in the box: the highlight follows the mouse, then the light's sliders take the light.
void emap_preview_mouse_down(Point p) {
    const Rect box = item_box(dlog, lighting_item());
    const int w = box.right - box.left, h = box.bottom - box.top;
    MouseTrackingResult r = 0;
    for (;;) {
        // Outside the box the highlight stays at the nearest edge pixel, so a drag may leave the
        // box and come back.
        const short ph = short(std::min<int>(box.right - 1, std::max<int>(box.left, p.h)));
        const short pv = short(std::min<int>(box.bottom - 1, std::max<int>(box.top, p.v)));
        // Maps the box to -1 to 1 with y upwards: in a box 101 wide, pixel 0 is -1 and pixel 100
        // is 1. The lower limit of 1 prevents a division by zero in a box one pixel wide.
        const double x = 2.0 * (ph - box.left) / std::max(1, w - 1) - 1, y = 1 - 2.0 * (pv - box.top) / std::max(1, h - 1);
        double l[3];
        light_for_highlight(x, y, l);
        light.x = l[0], light.y = l[1], light.z = l[2];
        emap = compute_map(light);
        recompute_illum(box);
        // Replaces the position just computed from the light, so the marker stays exactly under
        // the mouse; the call above is still needed for the colour.
        marker_rect = Rect{short(pv - 5), short(ph - 5), short(pv + 6), short(ph + 6)};
        invalid_preview = true;
        preview_draw();
        // Tested after the drawing, so the point of release is shown too.
        if (r == kMouseTrackingMouseUp) break;
        if (TrackMouseLocation(nullptr, &p, &r) != noErr || r == kMouseTrackingUserCancelled) break;
    }
    int direction = 0, height = 0;
    light_angles(light.x, light.y, light.z, &direction, &height);
    for (int field : {int(kDirection), int(kLightHeight)}) {
        const int i = find_item_kind(kSliderItem, field);
        // The angles come in whole degrees and the sliders hold 16.16: 45 becomes 2949120.
        if (i && dlog_items[i].s) set_slider(dlog_items[i].s, long(field == kDirection ? direction : height) * kOne, false);
    }
    pull_sliders();
}

void lighting_box_action(int action, Point* click) {
    if (action == kActionSetUp) {
        // Pixels left from an earlier dialog must not be shown in this one.
        emap_pixmap.clear();
        invalid_preview = true;
    } else if (action == kActionClick && click) {
        emap_preview_mouse_down(*click);
    } else if (action == kActionUpdate) {
        emap_update();
    } else if (action == kActionDispose) {
        emap.clear();
        emap_pixmap.clear();
    }
}

// The profile is computed anew at each drawing and keeps no buffer, so only the update matters.
void profile_box_action(int action) {
    if (action == kActionUpdate) profile_draw();
}

// A lighting slider may ask for an update of the sphere, but set-up, clicks and disposal get
// through only from the preview box itself.
void run_action(int item, int action, Point* click = nullptr) {
    const uint8_t a = dlog_items[item].action;
    if (a == kLightingAction) {
        if (dlog_items[item].kind == kPreviewBox || action == kActionUpdate) lighting_box_action(action, click);
    } else if (a == kProfileAction) {
        if (action == kActionUpdate) profile_box_action(action);
    }
}

void profile_change_proc() {
    // During a drag only slider_values has changed, and the preview reads the record, so the pull
    // comes first.
    pull_sliders();
    profile_draw();
}
// Updates the sphere only; the layer itself is rendered after the slider is let go, through
// after_hit.
void lighting_change_proc() {
    pull_sliders();
    emap_update();
}

// ---- drawing and texts ----------------------------------------------------------------------

void frame_preview(const Rect& box) {
    RGBColor saved;
    GetForeColor(&saved);
    const RGBColor dark{0x5555, 0x5555, 0x5555}, light_grey{0xE0E0, 0xE0E0, 0xE0E0};
    RGBForeColor(&dark);
    const Rect top{short(box.top - 2), short(box.left - 2), short(box.top - 1), short(box.right + 2)};
    const Rect left{short(box.top - 2), short(box.left - 2), short(box.bottom + 2), short(box.left - 1)};
    PaintRect(&top);
    PaintRect(&left);
    RGBForeColor(&light_grey);
    const Rect bottom{short(box.bottom + 1), short(box.left - 2), short(box.bottom + 2), short(box.right + 2)};
    const Rect right{short(box.top - 2), short(box.right + 1), short(box.bottom + 2), short(box.right + 2)};
    PaintRect(&bottom);
    PaintRect(&right);
    RGBForeColor(&saved);
}

void ee_useritemproc(DialogRef d, DialogItemIndex index) {
    const int item = index;
    if (item < 1 || item > item_max()) return;
    item_desc& it = dlog_items[item];
    const Rect box = item_box(d, short(item));
    if (is_slider(it)) {
        draw_slider(it.s);
    } else if (it.kind == kColorBox) {
        Rect inner = box;
        // Leaves one pixel on each side for the black frame.
        InsetRect(&inner, 1, 1);
        draw_colour_swatch(inner, colour_of(dlog_floater, it.field));
        ForeColor(blackColor);
        FrameRect(&box);
    } else if (it.kind == kPreviewBox) {
        frame_preview(box);
        run_action(item, kActionUpdate);
    }
}

void degrees4_report_proc(long value, unsigned char* text, bool with_unit) {
    // Rounds to the nearest degree by adding a half before the shift: 45.6 gives 46.
    const int degrees = int((value + 32768) >> 16);
    char out[64];
    if (with_unit) {
        char format[256];
        list_string(kFormats, KVIsJapanSystem() ? 7 : 1, format, sizeof format);
        // The format comes from a resource; one without %d is replaced by a plain number format.
        if (!std::strstr(format, "%d")) std::snprintf(format, sizeof format, "%%4d");
        std::snprintf(out, sizeof out, format, degrees);
    } else {
        std::snprintf(out, sizeof out, "%4d", degrees);
    }
    const size_t n = std::min<size_t>(std::strlen(out), 255);
    // The text is returned with its length in the first byte.
    text[0] = uint8_t(n);
    std::memcpy(text + 1, out, n);
}

slider_report_proc report_of(uint8_t r) {
    return r == kDegrees ? degrees4_report_proc : r == kPercent ? percent_report_proc : r == kTwoDecimals ? f42_report_proc : nullptr;
}
slider_action_proc change_of(uint8_t c) {
    return c == kProfileAction ? profile_change_proc : c == kLightingAction ? lighting_change_proc : nullptr;
}

// ---- the loop's handlers --------------------------------------------------------------------

void after_hit(int item) {
    if (dlog_items[item].kind > kSaveItem && dlog_items[item].action != kNoAction) run_action(item, kActionUpdate);
    possibly_redo_edge_effect(*shown, dlog_floater);
}

// Takes presses on sliders and on the sphere and returns true for those; false means the press was
// not used here.
bool on_press(DialogRef, Point p) {
    for (int i = 1; i <= item_max(); ++i) {
        item_desc& it = dlog_items[i];
        if (is_slider(it) && it.s && pt_in_slider(p, it.s)) {
            preview_hits = 0;
            track_slider(it.s, &p);
            // Needed also for sliders without a change procedure, whose value has so far reached
            // only slider_values.
            pull_sliders();
            after_hit(i);
            return true;
        }
        if (it.kind == kPreviewBox && it.action == kLightingAction) {
            const Rect box = item_box(dlog, short(i));
            if (PtInRect(p, &box)) {
                preview_hits = 0;
                run_action(i, kActionClick, &p);
                // The light's sliders moved: the sphere follows their values (a height beyond 90
                // is held at 90).
                for (int field : {int(kDirection), int(kLightHeight)}) after_hit(find_item_kind(kSliderItem, field));
                after_hit(i);
                return true;
            }
        }
    }
    return false;
}

// Returns 1 for OK and 2 for Cancel, which end the dialog; all else is handled here and returns 0.
int on_item(DialogRef d, short item) {
    if (item < 1 || item > item_max()) return 0;
    item_desc& it = dlog_items[item];
    if (it.field == kPreview) ++preview_hits;
    else preview_hits = 0;
    switch (it.kind) {
        case kOKItem: return 1;
        case kCancelItem: return 2;
        case kResetItem:
            // Goes back to the saved or built-in defaults, not to the values the dialog opened
            // with.
            set_defaults(dlog_floater);
            push_checks();
            // Also refreshes slider_values; otherwise the next pull_sliders would write the old
            // values over the defaults.
            push_sliders(true);
            break;
        case kSaveItem: {
            // The debug view must not become part of the saved defaults.
            dlog_floater.b[kPresentEdger] = 0;
            short left = 0, top = 0;
            GetDialogPosition(d, &left, &top);
            dlog_floater.put<int16_t>(kDialogLeft, left);
            dlog_floater.put<int16_t>(kDialogTop, top);
            save_defaults(dlog_floater);
            break;
        }
        case kColorBox:
        case kColorTitle: {
            // A colour's title works like its box: both lead to the same field, and the prompt is
            // taken from the box's row.
            const int box = find_item_kind(kColorBox, it.field);
            unsigned char prompt[256] = {0};
            GetIndexString(prompt, kFormats, box ? dlog_items[box].label_index : 3);
            const RGBColor in{dlog_floater.u16(size_t(it.field)), dlog_floater.u16(size_t(it.field) + 2),
                              dlog_floater.u16(size_t(it.field) + 4)};
            RGBColor out = in;
            // Leaving the picker without a choice keeps the record's colour.
            if (GetColor(Point{-1, -1}, prompt, &in, &out)) {
                dlog_floater.put<uint16_t>(size_t(it.field), out.red);
                dlog_floater.put<uint16_t>(size_t(it.field) + 2, out.green);
                dlog_floater.put<uint16_t>(size_t(it.field) + 4, out.blue);
                if (box) ee_useritemproc(d, DialogItemIndex(box));
            }
            break;
        }
        case kCheckBox: {
            uint8_t& v = dlog_floater.b[it.field];
            v = v ? 0 : 1;
            // The control is set from the record, which holds the true state of the box.
            set_check(item, v);
            if (it.field == kPreview) {
                // The hidden debug view: a fourth press in a row that turns the preview on.
                if (v) {
                    // Starting with the preview on, the presses go off, on, off, on: the second is
                    // a count of 2 and forces a render, the fourth is 4 and opens the view.
                    // Starting with it off, the view opens at the fifth press, since the fourth
                    // turns the preview off.
                    if (preview_hits >= 4 || dlog_floater.b[kPresentEdger]) {
                        dlog_floater.b[kPresentEdger] = 1;
                        preview_hits = 0;
                    } else if (preview_hits >= 2) {
                        redo_effect = true;
                    }
                } else if (dlog_floater.b[kPresentEdger]) {
                    // The changed flag makes possibly_redo_edge_effect render even though the
                    // preview has just been turned off.
                    dlog_floater.b[kPresentEdger] = 0;
                    preview_hits = 0;
                }
            }
            break;
        }
        default: break;
    }
    after_hit(item);
    return 0;
}

void paper_changed(int32_t changed) {
    // Renders the record the layer now shows, not the working one, so unshown edits stay unshown.
    // The other kinds ignore the change.
    if ((changed & 0x4) && shown && shown->kind() == kTear) render_record(*shown);
}

}  // namespace

// Expects the record in working order and g_layer already set. Returns kNoErr only for OK;
// otherwise the caller gets an error and should not store the record.
AIErr edge_dialog(edge_record& caller) {
    const int kind = caller.kind();
    dlog_items = kind == kBurn ? burn_dlog_items : kind == kTear ? tear_dlog_items : kind == kBevel ? bevel_dlog_items : nullptr;
    if (!dlog_items) return kBadParameterErr;
    dlog_floater = caller;
    opening = caller;
    shown = &caller;
    dlog_in_progress = true;
    redo_effect = false;
    preview_hits = 0;
    const short id = dlog_items[0].label_list;
    const short left = caller.s16(kDialogLeft), top = caller.s16(kDialogTop);
    // A negative position means none was kept, and the dialog is centred.
    if (left < 0 || top < 0) {
        dlog = GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1));
    } else {
        dlog = GetCarbonDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
        if (dlog) SetDialogPosition(dlog, left, top);
    }
    if (!dlog) {
        dlog_in_progress = false;
        return kCantErr;
    }
    SetPortDialogPort(dlog);
    short label_space = 0;
    // The widest label decides the space for all, so the sliders line up.
    for (int i = 1; i <= item_max(); ++i)
        if (is_slider(dlog_items[i])) {
            unsigned char text[256] = {0};
            GetIndexString(text, dlog_items[i].label_list, dlog_items[i].label_index);
            label_space = std::max(label_space, slider_space_string(text, 3, 9));
        }
    // A sample text gives the width of the value column. The literal is split because a hex escape
    // takes in all the hex digits after it, and would swallow the 99.
    const short value_space = slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 4, 9);
    for (int i = 1; i <= item_max(); ++i) {
        item_desc& it = dlog_items[i];
        if (it.kind == kCheckBox) set_check(short(i), dlog_floater.b[it.field] != 0);
        if (it.kind == kPreviewBox) {
            set_user_item(dlog, short(i), ee_useritemproc);
            run_action(i, kActionSetUp);
        }
        if (it.kind == kColorBox) set_user_item(dlog, short(i), ee_useritemproc);
        if (!is_slider(it)) continue;
        Rect r = item_box(dlog, short(i));
        set_user_item(dlog, short(i), ee_useritemproc);
        r.top = short(r.top + 1);
        r.bottom = short(r.bottom - 1);
        apply_slider_space(&r, GetDialogWindow(dlog), label_space, value_space);
        char label[256];
        list_string(it.label_list, it.label_index, label, sizeof label);
        // Must be filled before make_slider, which is given its address.
        slider_values[i] = dlog_floater.fixed(size_t(it.field));
        // A value from elsewhere beyond the range widens it, for this dialog and the later ones.
        it.minimum = std::min(it.minimum, slider_values[i]);
        it.maximum = std::max(it.maximum, slider_values[i]);
        // One degree, about one percent (655 / 65536), or a hundredth of the range: the brightness
        // slider, from 6553 to 131072, gets 1245.
        const long step = it.report == kDegrees ? kOne : it.report == kPercent ? 655 : (long(it.maximum) - it.minimum) / 100;
        it.s = make_slider(&r, it.minimum, it.maximum, &slider_values[i], dlog, change_of(it.change), label,
                           report_of(it.report), step);
    }
    suites->user->EnterModalMenuState(0);
    // Connected only while the dialog runs, when shown points to a live record.
    on_host_change = paper_changed;
    const int end = run_dialog(dlog, on_press, on_item);
    on_host_change = nullptr;
    // Cancel puts back the record the dialog opened with, so the layer's pixels again show what
    // its stored record says.
    if (end == 2) dlog_floater = opening;
    // Cleared before the last render check, so that edits made with the preview off now reach the
    // layer and the caller's record.
    dlog_in_progress = false;
    dlog_floater.b[kPresentEdger] = 0;
    possibly_redo_edge_effect(caller, dlog_floater);
    short now_left = left, now_top = top;
    // Read after the render check, which may copy the whole working record over the caller's and
    // would undo these two fields.
    GetDialogPosition(dlog, &now_left, &now_top);
    caller.put<int16_t>(kDialogLeft, now_left);
    caller.put<int16_t>(kDialogTop, now_top);
    for (int i = 1; i <= item_max(); ++i) {
        item_desc& it = dlog_items[i];
        // The tables outlive the dialog, so the pointers are cleared for the next time it opens.
        if (is_slider(it)) dispose_slider(it.s), it.s = nullptr;
        if (it.kind == kPreviewBox) run_action(i, kActionDispose);
    }
    suites->user->ExitModalMenuState();
    close_dialog(dlog);
    dlog = nullptr;
    shown = nullptr;
    return end == 1 ? kNoErr : kUserStopErr;
}

}  // namespace edge_layers
