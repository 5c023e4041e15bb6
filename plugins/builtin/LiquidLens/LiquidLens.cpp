// The Liquid Lens dynamic layer: the picture beneath it seen through a lens the painter shapes in
// the document window while the layer's dialog stays open. The displacement field lives in the
// layer's base picture (horizontal in the colour plane, vertical in the temporary plane); the
// dialog's tools lay dabs along pen strokes through the brush suite's stroke loop, which a delegate
// on the document's edit area starts from the window's presses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "brushes/engine/BrushSuite.h"
#include "app/resources/IndexStrings.h"
#include "core/CRandom.h"
#include "document/undo/UndoPerform.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "plugins/builtin/LiquidLens/LensField.h"
#include "plugins/builtin/Metaballs/LiquidHost.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace LiquidLens {

using namespace builtin_layer_frame;
using namespace liquid_lens;
namespace mb = liquid_metaballs;

const layer_kind& kind();

constexpr short kDialog = 15201, kNames = 15200, kLabels = 15201;
enum : short {
    kOK = 1, kReset = 2, kClear = 3, kRaindrops = 4, kScaleItem = 5, kSmoothnessItem = 6, kSizeItem = 7,
    kSpacingItem = 8, kFirstTool = 9, kLastTool = 15, kCancel = 16, kToolName = 17
};
enum : int8_t { kCreate = 1, kErase, kBrush, kTwirlCW, kTwirlCCW, kBulgeTool, kPinchTool };
constexpr uint8_t kTempPlane = 3;

mb::lens_settings defaults_of() {
    mb::lens_settings s;
    s.tool = kBrush;
    s.global_scale = 65536;
    s.global_smoothness = 65536;
    s.global_size = 10 * 65536;
    s.global_spacing = 52953;
    return s;
}

mb::lens_settings settings = defaults_of();
// The brush's working values, from the size and smoothness sliders (a slider at 0 leaves them).
float brush_radius = 10, brush_smoothness = 1;

// The layer being drawn and the lens's working rows.
struct lens_layer : liquid_host::open_layer {
    liquid_host::plane_ref h{}, v{};
    dab_buffer buffer;
    std::vector<uint32_t> row_h, row_v, scan;
};
lens_layer L;

lens_field field() { return {liquid_host::plane_of(L, &L.h), liquid_host::plane_of(L, &L.v)}; }

// The pictures and size of the layer; false when the host gives none.
bool open(void* layer) {
    if (!liquid_host::open(layer, L)) return false;
    L.h = liquid_host::plane_ref{L.base, 0};
    L.v = liquid_host::plane_ref{L.base, kTempPlane};
    return true;
}

// The result pixels of a layer rectangle recomputed from the field.
void render_rect(int top, int left, int bottom, int right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, L.rows);
    right = std::min(right, L.columns);
    if (bottom <= top || right <= left) return;
    const int n = right - left;
    L.scan.resize(size_t(n));
    const lens_field f = field();
    for (int r = top; r < bottom; ++r) {
        render_span(f, L.global.left, L.global.top, r, left, n, liquid_host::sample_beneath, L.layer, L.row_h, L.row_v, L.scan.data());
        suites->picture->PutPictureRow(L.result, 0, int16_t(r), int16_t(left), int16_t(n), L.scan.data());
    }
}

void draw_rect(int top, int left, int bottom, int right) {
    render_rect(top, left, bottom, right);
    const PFloaterRect r{int16_t(std::max(top, 0)), int16_t(std::max(left, 0)), int16_t(std::min(bottom, L.rows)),
                         int16_t(std::min(right, L.columns))};
    if (r.bottom > r.top && r.right > r.left) suites->floater->Redraw(L.layer, &r);
}

void lay(void*, const lens_dab& d) {
    if (!apply_dab(field(), d, float(settings.global_scale) / 65536.0f, L.buffer)) return;
    const auto& o = d.ball.outer_rect;
    draw_rect(o.top, o.left, o.bottom, o.right);
}

// The field emptied: no pixel displaced, the picture beneath shown unchanged.
void clear_field() {
    liquid_host::fill_plane(L, L.h, 0u);
    liquid_host::fill_plane(L, L.v, 0u);
    render_rect(0, 0, L.rows, L.columns);
}

// What the dialog found, put back on Cancel: pixel writes keep no undo of their own.
liquid_host::planes_kept take_snapshot() {
    return liquid_host::keep_planes(L, {L.h, L.v, liquid_host::plane_ref{L.result, 0}});
}

// ---- the tools ----------------------------------------------------------------------------

std::unique_ptr<lens_stroke> stroke;
uint8_t stroke_kind = kBrushDab;
bool creating = false;
liquid_host::rubber_outline circle;
float create_x = 0, create_y = 0, create_end_x = 0, create_end_y = 0;
bool create_invert = false;

void draw_first_point(BrushSavePnt* p, UInt16 modifiers) {
    float x, y;
    liquid_host::to_layer(L, *p, x, y);
    const bool invert = (modifiers & 0x0800) != 0;
    if (creating) {
        create_x = create_end_x = x;
        create_y = create_end_y = y;
        create_invert = invert;
        return;
    }
    stroke = std::make_unique<lens_stroke>(brush_radius, brush_smoothness, float(settings.global_spacing) / 65536.0f,
                                           float(settings.global_scale) / 65536.0f, stroke_kind, invert, lay, nullptr);
    stroke->first_point(x, y);
}

void draw_next_point(BrushSavePnt* p) {
    float x, y;
    liquid_host::to_layer(L, *p, x, y);
    if (creating) {
        create_end_x = x;
        create_end_y = y;
        circle.move(L, create_x, create_y, std::hypot(x - create_x, y - create_y));
        return;
    }
    if (stroke) stroke->next_point(x, y, float(p->pressure) / 65536.0f);
}

void draw_end() {
    if (creating) {
        circle.erase();
        lens_dab d;
        if (create_dab(d, create_x, create_y, create_end_x, create_end_y, brush_smoothness, create_invert)) lay(nullptr, d);
    }
    stroke.reset();
}

uint8_t kind_of_tool(int8_t tool) {
    switch (tool) {
        case kErase: return kEraseDab;
        case kTwirlCW: return kTwirlClockwise;
        case kTwirlCCW: return kTwirlAnticlockwise;
        case kBulgeTool: return kBulge;
        case kPinchTool: return kPinch;
        default: return kBrushDab;
    }
}

// The press followed to its release; the tool's stroke callbacks see the points.
void tool_down(const EventRecord& e) {
    creating = settings.tool == kCreate;
    stroke_kind = kind_of_tool(settings.tool);
    const liquid_host::press_follower follow{draw_first_point, draw_next_point, draw_end};
    // The create tool drags out a circle with the mouse; the others follow the pen's stroke.
    if (creating)
        liquid_host::follow_press(L, e, follow);
    else
        liquid_host::follow_stroke(L, e, follow);
    creating = false;
}

float random_unit() { return urand(); }

void raindrops() {
    const float s = float(settings.global_scale) / 65536.0f;
    busy_cursor();
    // Until the button goes down: a dab takes no memory of its own, the dab buffer is reused.
    while (!Button()) {
        lens_dab d;
        if (raindrop(d, L.columns, L.rows, brush_radius, brush_smoothness, s, random_unit)) lay(nullptr, d);
    }
    arrow_cursor();
}

// ---- the dialog -----------------------------------------------------------------------------

SInt32 local_scale = 0, local_smoothness = 0, local_size = 0, local_spacing = 0;
slider* sliders[4] = {};
DialogRef dialog = nullptr;
mb::lens_settings opening;

liquid_host::LiquidDelegate* delegate = nullptr;

bool document_press(const EventRecord& e) { return liquid_host::document_press(delegate, e, tool_down); }

// The create tool's cursor over the document window, the brushes' for the others.
void on_idle(const EventRecord& e) { liquid_host::tool_cursor(e, settings.tool == kCreate ? 15203 : 15204); }

// "a" draws the whole lens again from its field.
bool on_key(DialogRef, char c) {
    if (c != 'a') return false;
    draw_rect(0, 0, L.rows, L.columns);
    return true;
}

// The tools' pictures, create to pinch.
constexpr short kToolPictures[] = {15201, 15202, 15204, 15203, 15205, 15206, 15207};

void draw_tool(DialogRef d, short item) {
    liquid_host::draw_tool_button(d, item, kToolPictures[item - kFirstTool],
                                  settings.tool == item - kFirstTool + 1);
}

void show_tool() {
    char name[256];
    list_string(kLabels, short(6 + settings.tool), name, sizeof name);
    if (!dialog) return;
    SetDialogItemString(dialog, kToolName, name);
    for (short item = kFirstTool; item <= kLastTool; ++item) draw_tool(dialog, item);
}

void take_sliders() {
    settings.global_scale = local_scale;
    settings.global_smoothness = local_smoothness;
    settings.global_size = local_size;
    settings.global_spacing = local_spacing;
    if (local_size > 0) brush_radius = float(local_size) / 65536.0f;
    if (local_smoothness > 0) brush_smoothness = float(local_smoothness) / 65536.0f;
}

void give_sliders() {
    local_scale = settings.global_scale;
    local_smoothness = settings.global_smoothness;
    local_size = settings.global_size;
    local_spacing = settings.global_spacing;
    for (slider* s : sliders)
        if (s) set_slider(s, *s->value_ptr, false);
}

void draw_item(DialogRef d, DialogItemIndex item) {
    if (item >= kScaleItem && item <= kSpacingItem && sliders[item - kScaleItem]) draw_slider(sliders[item - kScaleItem]);
    if (item >= kFirstTool && item <= kLastTool) draw_tool(d, short(item));
}

bool on_press(DialogRef, Point p) {
    if (!liquid_host::track_sliders(sliders, std::size(sliders), p)) return false;
    take_sliders();
    return true;
}

int on_item(DialogRef, short item) {
    if (item == kOK) return 1;
    if (item == kCancel) return 2;
    if (item == kReset) {
        const int16_t x = settings.dialog_x, y = settings.dialog_y;
        settings = opening;
        settings.dialog_x = x;
        settings.dialog_y = y;
        give_sliders();
        take_sliders();
        show_tool();
    } else if (item == kClear) {
        busy_cursor();
        clear_field();
        redraw(L.layer);
        arrow_cursor();
    } else if (item == kRaindrops) {
        raindrops();
    } else if (item >= kFirstTool && item <= kLastTool) {
        settings.tool = int8_t(item - kFirstTool + 1);
        show_tool();
    }
    return 0;
}

bool make_sliders(DialogRef d) {
    const liquid_host::slider_row rows[] = {
        {kScaleItem, 1, -5 * 65536, 5 * 65536, 65536 / 10, &local_scale, f41_report_proc},
        {kSmoothnessItem, 2, 0, 2 * 65536, 65536 / 100, &local_smoothness, percent_report_proc},
        {kSizeItem, 3, 0, 100 * 65536, 65536 / 2, &local_size, f41_report_proc},
        {kSpacingItem, 5, 66, 2 * 65536, 66, &local_spacing, f43_report_proc},
    };
    return liquid_host::make_sliders(d, kLabels, rows, std::size(rows), sliders, draw_item);
}

void dispose_sliders() { liquid_host::dispose_sliders(sliders, std::size(sliders)); }

// The dialog on the open layer: 1 OK, 2 Cancel, 0 when it could not be shown.
int lens_dialog(bool is_new) {
    dialog = open_dialog(kind(), is_new, settings.dialog_x, settings.dialog_y);
    if (!dialog) return 0;
    opening = settings;
    give_sliders();
    if (!make_sliders(dialog)) {
        dispose_sliders();
        close_dialog(dialog);
        dialog = nullptr;
        return 0;
    }
    liquid_host::install_tool_buttons(dialog, kFirstTool, kLastTool - kFirstTool + 1, draw_item);
    show_tool();
    arrow_cursor();
    suites->user->EnterModalMenuState(1);
    const int end =
        liquid_host::run_tool_dialog(dialog, &delegate, document_press, on_key, LiquidLens::on_idle, on_press, on_item);
    dialog_position(dialog, &settings.dialog_x, &settings.dialog_y);
    dispose_sliders();
    close_dialog(dialog);
    dialog = nullptr;
    suites->user->ExitModalMenuState();
    return end;
}

// The settings, then (for an open layer) its field, so that the lens survives saving and opening.
void* pack_settings(bool with_field, uint32_t* mark = nullptr) {
    const std::vector<uint8_t> kept = with_field ? pack_field(field()) : std::vector<uint8_t>{};
    const size_t n = mb::kLensPackedSize + kept.size();
    void* h = nullptr;
    if (n > size_t(INT32_MAX) || suites->block->NewHandle(int32_t(n), &h) != kNoErr || !h) return nullptr;
    auto* d = reinterpret_cast<uint8_t*>(*static_cast<Handle>(h));
    mb::pack_lens(settings, d);
    if (!kept.empty()) std::memcpy(d + mb::kLensPackedSize, kept.data(), kept.size());
    if (mark) *mark = liquid_host::data_mark(d, n);
    return h;
}

// The stored field made the one the packed data carries, unless it already is: a lens opened
// from a file, copied or stepped back by undo has its displacements back. Packed data without a
// sound field leaves no displacement.
void ensure_field() {
    const uint8_t* d = nullptr;
    size_t n = 0;
    if (!liquid_host::pack_bytes(L.layer, d, n)) return;
    const uint32_t mark = liquid_host::data_mark(d, n);
    if (liquid_host::field_marked(L.layer, mark)) return;
    suites->picture->AllocateTempLayer(L.base, 1);
    if (n < mb::kLensPackedSize || !unpack_field(d + mb::kLensPackedSize, n - mb::kLensPackedSize, field())) {
        liquid_host::fill_plane(L, L.h, 0u);
        liquid_host::fill_plane(L, L.v, 0u);
    }
    liquid_host::mark_field(L.layer, mark);
}

void unpack_settings(void* layer) {
    void* pack = nullptr;
    suites->floater->GetPackData(layer, &pack);
    const Handle h = static_cast<Handle>(pack);
    mb::lens_settings s = defaults_of();
    if (h && *h && mb::unpack_lens(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), s)) {
        if (s.tool < kCreate || s.tool > kPinchTool) s.tool = kBrush;
        settings = s;
    }
}

// The dialog's whole road on an open layer, OK packing the settings.
AIErr edit(bool is_new) {
    in_dialog = true;
    const liquid_host::planes_kept kept = is_new ? liquid_host::planes_kept{} : take_snapshot();
    const int end = lens_dialog(is_new);
    in_dialog = false;
    L.buffer = dab_buffer{};
    if (end == 0) return kCantErr;
    if (end == 2) {
        if (!is_new) {
            liquid_host::put_back(L, kept);
            redraw(L.layer);
        }
        return kUserStopErr;
    }
    uint32_t mark = 0;
    void* h = pack_settings(true, &mark);
    if (!h) return kOutOfMemoryErr;
    char undo[256];
    list_string(kNames, 1, undo, sizeof undo);
    suites->floater->Pack(L.layer, h, is_new ? nullptr : undo);
    liquid_host::mark_field(L.layer, mark);
    return kNoErr;
}

AIErr goMenuItemHit(PFloaterMessage* m) {
    void* checkpoint = get_undo_checkpoint();
    settings.tool = settings.tool ? settings.tool : int8_t(kBrush);
    void* record = pack_settings(false);
    if (!record) return kOutOfMemoryErr;
    if (const AIErr made = liquid_host::new_layer(m, kNames, record, checkpoint)) return made;
    busy_cursor();
    const bool ready = open(m->layer) && suites->picture->AllocateTempLayer(L.base, 1) == kNoErr;
    if (ready) clear_field();
    arrow_cursor();
    if (!ready) {
        revert_to_undo_checkpoint(checkpoint);
        return kOutOfMemoryErr;
    }
    return liquid_host::end_new_layer(edit(true), checkpoint);
}

AIErr goOptions(PFloaterMessage* m) {
    if (!open(m->layer)) return kCantErr;
    unpack_settings(m->layer);
    ensure_field();
    const AIErr e = edit(false);
    return e == kUserStopErr ? kNoErr : e;
}

AIErr goRender(PFloaterMessage* m) {
    if (in_dialog) return kNoErr;
    if (!open(m->layer)) return kNoErr;
    ensure_field();
    render_rect(0, 0, L.rows, L.columns);
    return kNoErr;
}

const unsigned char kIdentifier[] = "\x13" "ZVT OKD Liquid Lens";

const layer_kind& kind() {
    static const layer_kind k = [] {
        layer_kind made = liquid_host::liquid_kind("Plugins|Liquid_Lens", kIdentifier, kDialog,
                                                   int32_t(mb::kLensPackedSize), goMenuItemHit,
                                                   goOptions, goRender);
        made.icon_id = kNames;  // the icon goes with the names list
        return made;
    }();
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace LiquidLens
