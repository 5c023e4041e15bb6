// The Liquid Metal dynamic layer: metaballs summed into a field kept in the layer's base picture,
// drawn as liquid metal that reflects an environment map, refracts the picture beneath, or a
// blend of both. The painter edits the balls in the document window while the layer's dialog
// stays open: the create tool drags out one ball, the brush lays a trail of them along a pen
// stroke, the select tool picks, duplicates and moves them. The stored field is always the sum of
// the listed balls: an edit takes a ball's share out, changes it, and adds it back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "app/resources/IndexStrings.h"
#include "core/CRandom.h"
#include "document/undo/UndoPerform.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "plugins/builtin/LiquidMetal/MetalRender.h"
#include "plugins/builtin/Metaballs/LiquidHost.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace LiquidMetal {

using namespace builtin_layer_frame;
namespace mb = liquid_metaballs;
namespace lm = liquid_metal;
namespace lh = liquid_host;

const layer_kind& kind();

constexpr short kDialog = 15321, kNames = 15320, kLabels = 15321, kMapMenu = 15320, kCloneList = 15322;
constexpr short kStopAlert = 6;
enum : short {
    kOK = 1, kReset = 2, kClear = 3, kRaindrops = 4, kScaleItem = 5, kSmoothnessItem, kSizeItem, kAmountItem,
    kSpacingItem, kRefractionItem, kFirstTool = 11, kLastTool = 13, kMapTitle = 14, kMapItem = 15, kHandlesItem = 16,
    kTensionItem = 17, kCancel = 18, kToolName = 19
};
enum : short { kNoMapMessage = 7, kMapFellBackMessage = 8, kToolNames = 9 };
enum : uint8_t { kCreate = 1, kSelect = 2, kBrush = 3 };
constexpr UInt16 kShift = 0x0200, kOption = 0x0800, kControl = 0x1000;
// Raindrops fall until the button goes down, while this much memory can still be had (looked at
// every hundred drops): the balls' pool grows with them.
constexpr int kRaindropsBetweenChecks = 100;
constexpr int32_t kRaindropsMemoryLeft = 10000;
constexpr int kMostBallsPerSegment = 101;
constexpr float kSmallestRadius = 0.7071067f;
const ResType kMapType = FOUR_CHAR_CODE("ENVM");

mb::metal_settings defaults_of() {
    mb::metal_settings s;
    s.tool = kBrush;
    s.global_scale = 65536;
    s.global_smoothness = 39322;
    s.global_size = 0;
    s.global_amount = 65536;
    s.global_spacing = 52953;
    s.global_refraction = 0;
    s.show_handles = 0;
    s.surface_tension = 1;
    s.metal_type = 1;
    return s;
}

mb::metal_settings settings = defaults_of();
// Working values carried from one dialog to the next (not unpacked with a layer).
float emap_zscale = 10, brush_radius = 10, brush_smoothness = 1, brush_amount = 0.83f;

// ---- the layer and its map ------------------------------------------------------------------

struct metal_layer : lh::open_layer {
    lh::plane_ref field_ref{}, result_ref{};
    lm::render_rows work;
    std::vector<uint32_t> map_pixels;
    lm::env_map map;
    int map_number = 0;  // 0: none loaded
    mb::irect interest{};
};
metal_layer L;
mb::ball_list balls;
mb::rec_tb* pool = nullptr;
int highest_map = 0;

mb::field_plane field() { return lh::plane_of(L, &L.field_ref); }

bool open(void* layer) {
    if (!lh::open(layer, L)) return false;
    L.field_ref = lh::plane_ref{L.base, 0};
    L.result_ref = lh::plane_ref{L.result, 0};
    return true;
}

// The maps are numbered from 1 up to the first one missing.
int count_maps() {
    SetResLoad(false);
    int n = 0;
    while (n < 999 && GetResource(kMapType, ResID(n + 1))) ++n;
    SetResLoad(true);
    return n;
}

bool load_map_resource(int number) {
    Handle h = number >= 1 && number <= highest_map ? GetResource(kMapType, ResID(number)) : nullptr;
    if (!h || !*h) return false;
    int rows = 0, columns = 0;
    std::vector<uint32_t> pixels;
    if (!lm::read_envm(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), rows, columns, pixels))
        return false;
    L.map_pixels = std::move(pixels);
    L.map = lm::env_map{rows, columns, L.map_pixels.data()};
    L.map_number = number;
    return true;
}

// The clone source's image as the map, read whole as it is at this moment (the item one past the
// maps); false when there is no clone source, it is smaller than the map's 2 x 2 read or its pixels
// cannot be had.
bool load_clone_map() {
    const AIBrushSuite* brush = suites->brush;
    void* source = nullptr;
    SInt16 dh = 0, dv = 0;
    bool wraps = false;
    if (!brush || !brush->get_clone_info || brush->get_clone_info(&source, &dh, &dv, &wraps) != kNoErr || !source)
        return false;
    int16_t rows = 0, columns = 0;
    if (suites->picture->GetPictureSize(source, &rows, &columns) != kNoErr || rows < 2 || columns < 2) return false;
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(rows) * size_t(columns));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int16_t r = 0; r < rows; ++r)
        if (suites->picture->GetPictureRow(source, 0, r, 0, columns, pixels.data() + size_t(r) * size_t(columns)) != kNoErr)
            return false;
    L.map_pixels = std::move(pixels);
    L.map = lm::env_map{rows, columns, L.map_pixels.data()};
    L.map_number = highest_map + 1;
    return true;
}

// The map asked for, else map 1 (fell_back then set); false when there is none at all, and
// every colour is then black. The clone source is read again each time it is asked for, so the
// metal shows it as it is now.
bool setup_map(int number, bool* fell_back = nullptr) {
    if (fell_back) *fell_back = false;
    const bool clone = number == highest_map + 1;
    if (!clone && number == L.map_number && L.map.pixels) return true;
    L.map = lm::env_map{};
    L.map_number = 0;
    if (clone ? load_clone_map() : load_map_resource(number)) return true;
    if (fell_back) *fell_back = true;
    return load_map_resource(1);
}

// The map number a setting asks for, within the maps there are (one past them: the clone source).
int16_t clamp_type(int16_t t) { return int16_t(std::clamp<int>(t, 1, std::max(1, highest_map + 1))); }

// ---- the balls ------------------------------------------------------------------------------

void* pool_allocate(int32_t bytes) { return std::malloc(size_t(bytes)); }
void pool_release(void* p) { std::free(p); }

bool new_pool(uint16_t per_chunk) {
    pool = mb::init_rectab(uint16_t(sizeof(mb::metaball)), per_chunk, mb::pool_memory{nullptr, pool_allocate, pool_release});
    return pool != nullptr;
}
void end_pool() {
    mb::dispose_balls(balls, pool);
    mb::term_rectab(pool);
    pool = nullptr;
}

enum class unpacked { ok, none, no_memory };
unpacked unpack_layer(void* layer, uint32_t* mark = nullptr) {
    const uint8_t* d = nullptr;
    size_t n = 0;
    if (!lh::pack_bytes(layer, d, n)) return unpacked::none;
    mb::metal_settings s = defaults_of();
    const mb::unpack_result r = mb::unpack_metal(d, n, s, balls, pool);
    if (r == mb::unpack_result::too_short) return unpacked::none;
    if (s.tool < kCreate || s.tool > kBrush) s.tool = kBrush;
    s.metal_type = clamp_type(s.metal_type);
    settings = s;
    if (mark) *mark = lh::data_mark(d, n);
    return r == mb::unpack_result::ok ? unpacked::ok : unpacked::no_memory;
}

lm::metal_look look() {
    lm::metal_look k;
    k.map = L.map.pixels ? &L.map : nullptr;
    k.zscale = emap_zscale;
    k.refraction = settings.global_refraction;
    k.layer_left = L.global.left;
    k.layer_top = L.global.top;
    k.sample = lh::sample_beneath;
    k.context = L.layer;
    k.interest = &L.interest;
    return k;
}

bool draw_rect(const mb::irect& r) {
    const lm::result_plane result{&L.result_ref, lh::get_row, lh::put_row};
    return lm::render_rect(field(), result, balls, look(), lm::metal_options{settings.show_handles != 0, settings.surface_tension != 0},
                           r.top, r.left, r.bottom, r.right, L.work);
}

mb::irect unite(const mb::irect& a, const mb::irect& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return mb::irect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                     std::max(a.right, b.right)};
}

// Rendered and shown again; the handles reach a pixel beyond a ball's outer box.
void redraw_rect(mb::irect r) {
    r = mb::irect{int16_t(std::max(r.top - 1, 0)), int16_t(std::max(r.left - 1, 0)),
                  int16_t(std::min(r.bottom + 1, L.rows)), int16_t(std::min(r.right + 1, L.columns))};
    if (r.bottom <= r.top || r.right <= r.left) return;
    draw_rect(r);
    const PFloaterRect p{r.top, r.left, r.bottom, r.right};
    suites->floater->Redraw(L.layer, &p);
}

mb::irect whole() { return mb::irect{0, 0, int16_t(L.rows), int16_t(L.columns)}; }

void redraw_all() {
    busy_cursor();
    redraw_rect(whole());
    arrow_cursor();
}

// A new ball: linked last, added into the field and shown; false when no record can be had.
bool new_ball(float x, float y, float radius, float smoothness, float amount, bool negative, bool selected) {
    void* slot = pool ? mb::allocrec(pool) : nullptr;
    if (!slot) return false;
    auto* b = new (slot) mb::metaball;
    b->x = x;
    b->y = y;
    b->radius = radius;
    b->smoothness = smoothness;
    b->amount = amount;
    b->negative = negative ? 1 : 0;
    b->selected = selected ? 1 : 0;
    if (!mb::calc_dependents(*b)) {
        b->~metaball();
        mb::freerec(pool, b);
        return true;
    }
    mb::append_ball(balls, b);
    mb::add_in_metaball(field(), *b);
    redraw_rect(b->outer_rect);
    return true;
}

void redraw_handle(const mb::metaball& b) {
    if (settings.show_handles) redraw_rect(b.handle_rect);
}

void deselect_all() {
    for (mb::metaball* b = balls.head.next; b != &balls.head; b = b->next)
        if (b->selected) {
            b->selected = 0;
            redraw_handle(*b);
        }
}

void delete_selected() {
    busy_cursor();
    mb::irect area{};
    for (mb::metaball* b = balls.head.next; b != &balls.head;) {
        mb::metaball* next = b->next;
        if (b->selected) {
            mb::unlink_ball(b);
            mb::rem_out_metaball(field(), *b);
            area = unite(area, b->outer_rect);
            b->~metaball();
            mb::freerec(pool, b);
        }
        b = next;
    }
    redraw_rect(area);
    arrow_cursor();
}

// The ball under a layer point: where the field is positive, the one with the largest weighted
// amount there, the first in the list on a tie.
mb::metaball* pick(float x, float y) {
    if (!(x >= 0 && y >= 0 && x < float(L.columns) && y < float(L.rows))) return nullptr;
    uint32_t word = 0;
    if (suites->picture->GetPicturePixel(L.base, 0, &word, int16_t(x), int16_t(y)) != kNoErr) return nullptr;
    float value;
    std::memcpy(&value, &word, 4);
    if (!(value > 0)) return nullptr;
    mb::metaball* best = nullptr;
    float most = 0;
    for (mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) {
        if (x < b->left || x > b->right || y < b->top || y > b->bottom) continue;
        const double dx = double(x) - b->x, dy = double(y) - b->y, d2 = dx * dx + dy * dy;
        if (d2 > b->outer_radius_sq) continue;
        const float w = b->amount * mb::falloff(*b, d2);
        if (!best || w > most) best = b, most = w;
    }
    return best;
}

// ---- the sliders and the selection -----------------------------------------------------------

SInt32 local_scale = 0, local_smoothness = 0, local_size = 0, local_amount = 0, local_spacing = 0,
       local_refraction = 0;
slider* sliders[6] = {};
float last_size = 0, last_smoothness = 0, last_amount = 0;
bool size_any = false, smoothness_any = false, amount_any = false;

slider* slider_of(short item) { return sliders[item - kScaleItem]; }

void set_value(short item, SInt32* value, float v) {
    *value = SInt32(v * 65536.0f + 0.5f);
    if (slider* s = slider_of(item)) set_slider(s, *value, true);
}

// The size, smoothness and amount sliders show the largest of the selection, else the brush's.
void reset_sliders() {
    float size = 0, smooth = 0, amount = 0;
    bool any = false;
    for (const mb::metaball* b = balls.head.next; b != &balls.head; b = b->next)
        if (b->selected) {
            size = any ? std::max(size, b->radius) : b->radius;
            smooth = any ? std::max(smooth, b->smoothness) : b->smoothness;
            amount = any ? std::max(amount, b->amount) : b->amount;
            any = true;
        }
    if (!any) size = brush_radius, smooth = brush_smoothness, amount = brush_amount;
    last_size = size, last_smoothness = smooth, last_amount = amount;
    size_any = smoothness_any = amount_any = any;
    set_value(kSizeItem, &local_size, size);
    set_value(kSmoothnessItem, &local_smoothness, smooth);
    set_value(kAmountItem, &local_amount, amount);
}

// A slider's new value rescales the selection by its ratio to what the slider showed, or becomes
// the brush's value when nothing is selected.
void rescale(SInt32 value, bool any, float& last, float& brush, float mb::metaball::*member) {
    const float a = float(value) / 65536.0f;
    if (a == 0) return;
    if (!any) {
        brush = a;
        return;
    }
    if (a == last || last == 0) return;
    busy_cursor();
    const float ratio = a / last;
    mb::irect area{};
    bool changed = false;
    for (mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) {
        if (!b->selected) continue;
        const mb::metaball was = *b;
        mb::rem_out_metaball(field(), *b);
        b->*member *= ratio;
        if (!mb::calc_dependents(*b)) *b = was;
        mb::add_in_metaball(field(), *b);
        area = unite(unite(area, was.outer_rect), b->outer_rect);
        changed = true;
    }
    last = a;
    if (!changed) brush = a;
    else redraw_rect(area);
    arrow_cursor();
}

void size_changed() { rescale(local_size, size_any, last_size, brush_radius, &mb::metaball::radius); }
void smoothness_changed() {
    rescale(local_smoothness, smoothness_any, last_smoothness, brush_smoothness, &mb::metaball::smoothness);
}
void amount_changed() { rescale(local_amount, amount_any, last_amount, brush_amount, &mb::metaball::amount); }

// The sliders' change procedures: the brush, or the selection, follows the slider as it moves.
void size_changeproc() {
    settings.global_size = local_size;
    size_changed();
}
void smoothness_changeproc() {
    settings.global_smoothness = local_smoothness;
    smoothness_changed();
}
void amount_changeproc() {
    settings.global_amount = local_amount;
    amount_changed();
}

// ---- the tools ------------------------------------------------------------------------------

UInt16 press_modifiers = 0;
float first_x = 0, first_y = 0, last_x = 0, last_y = 0;
float brush_spacing = 0, left_to_go = 0, last_pressure = 1;

void stroke_ball(float x, float y, float radius) {
    new_ball(x, y, radius, brush_smoothness, brush_amount, (press_modifiers & kOption) != 0, true);
}

void brush_first(BrushSavePnt* p, UInt16 modifiers) {
    lh::to_layer(L, *p, last_x, last_y);
    press_modifiers = modifiers;
    brush_spacing = float(settings.global_spacing) / 65536.0f;
    deselect_all();
    const float pressure = float(p->pressure) / 65536.0f;
    stroke_ball(last_x, last_y, std::max(kSmallestRadius, brush_radius * pressure));
    left_to_go = brush_radius * pressure * brush_spacing;
    last_pressure = pressure;
}

void brush_next(BrushSavePnt* p) {
    float x, y;
    lh::to_layer(L, *p, x, y);
    if (x == last_x && y == last_y) return;
    const float pressure = float(p->pressure) / 65536.0f;
    const float dx = x - last_x, dy = y - last_y;
    float length = std::sqrt(dx * dx + dy * dy);
    const float slope = (pressure - last_pressure) / length;
    float q = last_pressure, at = 0;
    for (int n = 0; length > left_to_go && n < kMostBallsPerSegment; ++n) {
        q += slope * left_to_go;
        const float r = std::max(kSmallestRadius, brush_radius * q);
        at += left_to_go;
        length -= left_to_go;
        const float t = at / (at + length);
        left_to_go = brush_spacing * r;
        stroke_ball(last_x + dx * t, last_y + dy * t, r);
    }
    left_to_go -= length;
    last_pressure = pressure;
    last_x = x, last_y = y;
}

void brush_last() { reset_sliders(); }

void create_first(BrushSavePnt* p, UInt16 modifiers) {
    lh::to_layer(L, *p, first_x, first_y);
    last_x = first_x, last_y = first_y;
    press_modifiers = modifiers;
}
lh::rubber_outline circle, band;
void create_next(BrushSavePnt* p) {
    lh::to_layer(L, *p, last_x, last_y);
    circle.move(L, first_x, first_y, std::hypot(last_x - first_x, last_y - first_y));
}
void create_last() {
    circle.erase();
    const float radius = std::hypot(last_x - first_x, last_y - first_y);
    if (!(radius > 0)) return;
    deselect_all();
    new_ball(first_x, first_y, radius, 1.0f, 1.0f, (press_modifiers & kOption) != 0, true);
    reset_sliders();
}

// The select tool: a ball hit is picked (shift toggles it), option duplicates the selection, and
// the drag moves what is selected; a press on no ball draws a band whose enclosed centres it
// selects.
bool dragging = false, banding = false;
void select_first(BrushSavePnt* p, UInt16 modifiers) {
    press_modifiers = modifiers;
    lh::to_layer(L, *p, first_x, first_y);
    last_x = first_x, last_y = first_y;
    dragging = banding = false;
    mb::metaball* hit = nullptr;
    if (settings.show_handles) {
        for (mb::metaball* b = balls.head.next; b != &balls.head && !hit; b = b->next) {
            const mb::irect& h = b->handle_rect;
            if (first_x >= h.left && first_x < h.right && first_y >= h.top && first_y < h.bottom) hit = b;
        }
    } else {
        hit = pick(first_x, first_y);
    }
    if (!hit) {
        if (!(modifiers & kShift)) deselect_all();
        banding = true;
        if (CursHandle cross = GetCursor(crossCursor)) SetCursor(*cross);
        return;
    }
    if (modifiers & kShift) {
        hit->selected = hit->selected ? 0 : 1;
        redraw_handle(*hit);
        if (!hit->selected) return;
    } else if (!hit->selected) {
        deselect_all();
        hit->selected = 1;
        redraw_handle(*hit);
    }
    if (modifiers & kOption)
        for (mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) {
            if (!b->selected) continue;
            void* slot = mb::allocrec(pool);
            if (!slot) continue;
            auto* copy = new (slot) mb::metaball(*b);
            mb::insert_before(b, copy);
            b->selected = 0;
            mb::add_in_metaball(field(), *b);  // the copy's share
        }
    dragging = true;
}

void select_next(BrushSavePnt* p) {
    float x, y;
    lh::to_layer(L, *p, x, y);
    if (dragging && (x != last_x || y != last_y)) {
        const float dh = x - last_x, dv = y - last_y;
        mb::irect area{};
        for (mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) {
            if (!b->selected) continue;
            const mb::metaball was = *b;
            mb::rem_out_metaball(field(), *b);
            b->x += dh;
            b->y += dv;
            if (!mb::calc_dependents(*b)) *b = was;
            mb::add_in_metaball(field(), *b);
            area = unite(unite(area, was.outer_rect), b->outer_rect);
        }
        redraw_rect(area);
    }
    if (banding) band.band(L, first_x, first_y, x, y);
    last_x = x, last_y = y;
}

void select_last() {
    band.erase();
    if (banding && (last_x != first_x || last_y != first_y)) {
        const float l = std::min(first_x, last_x), r = std::max(first_x, last_x), t = std::min(first_y, last_y),
                    b = std::max(first_y, last_y);
        for (mb::metaball* m = balls.head.next; m != &balls.head; m = m->next) {
            if (m->x < l || m->x > r || m->y < t || m->y > b) continue;
            if (press_modifiers & kShift) m->selected = m->selected ? 0 : 1;
            else if (!m->selected) m->selected = 1;
            else continue;
            redraw_handle(*m);
        }
    }
    dragging = banding = false;
    reset_sliders();
}

void tool_down(const EventRecord& e) {
    uint8_t tool = settings.tool;
    if (e.modifiers & kControl) tool = kSelect;
    const lh::press_follower follow = tool == kCreate   ? lh::press_follower{create_first, create_next, create_last}
                                      : tool == kSelect ? lh::press_follower{select_first, select_next, select_last}
                                                        : lh::press_follower{brush_first, brush_next, brush_last};
    // The brush tool follows the pen's stroke; create and select drag with the mouse.
    if (tool == kCreate || tool == kSelect)
        lh::follow_press(L, e, follow);
    else
        lh::follow_stroke(L, e, follow);
}

float random_unit() { return urand(); }

// Whether a block of that size can still be allocated (it is freed at once).
bool memory_left(int32_t bytes) {
    void* h = nullptr;
    if (suites->block->NewHandle(bytes, &h) != kNoErr || !h) return false;
    suites->block->DisposHandle(h);
    return true;
}

void raindrops(UInt16 modifiers) {
    deselect_all();
    busy_cursor();
    for (int i = 0; !Button(); ++i) {
        if (i > 0 && i % kRaindropsBetweenChecks == 0 && !memory_left(kRaindropsMemoryLeft)) break;
        const float x = random_unit() * float(L.columns), y = random_unit() * float(L.rows);
        const float r = brush_radius + 0.6f * brush_radius * random_unit();
        if (!new_ball(x, y, r, brush_smoothness, brush_amount, (modifiers & kOption) != 0, false)) break;
    }
    arrow_cursor();
}

// ---- the dialog -----------------------------------------------------------------------------

DialogRef dialog = nullptr;
mb::metal_settings opening;
popup_record map_popup;
MenuRef map_menu = nullptr;
short local_type = 1;
lh::LiquidDelegate* delegate = nullptr;

bool document_press(const EventRecord& e) { return lh::document_press(delegate, e, tool_down); }

void stop_alert(short message) {
    unsigned char text[256] = {0};
    GetIndexString(text, kLabels, message);
    ParamText(text, nullptr, nullptr, nullptr);
    StopAlert(kStopAlert, nullptr);
}

// The tools' pictures: create, select, brush.
constexpr short kToolPictures[] = {15321, 15323, 15324};

void draw_tool(DialogRef d, short item) {
    lh::draw_tool_button(d, item, kToolPictures[item - kFirstTool],
                         settings.tool == item - kFirstTool + 1);
}

void show_tool() {
    char name[256];
    list_string(kLabels, short(kToolNames + settings.tool - 1), name, sizeof name);
    if (!dialog) return;
    SetDialogItemString(dialog, kToolName, name);
    for (short item = kFirstTool; item <= kLastTool; ++item) draw_tool(dialog, item);
}

void set_check(short item, bool on) {
    if (dialog) builtin_layer_frame::set_check(dialog, item, on);
}

void give_sliders() {
    local_scale = settings.global_scale;
    local_spacing = settings.global_spacing;
    local_refraction = settings.global_refraction;
    for (slider* s : sliders)
        if (s) set_slider(s, *s->value_ptr, true);
}

void choose_map(short number) {
    bool fell_back = false;
    if (!setup_map(number, &fell_back) || fell_back) {
        stop_alert(kMapFellBackMessage);
        number = short(L.map_number ? L.map_number : 1);
    }
    settings.metal_type = number;
    local_type = number;
    recheck_popup(&map_popup, true);
}

void draw_item(DialogRef d, DialogItemIndex item) {
    if (item >= kScaleItem && item <= kRefractionItem && slider_of(short(item))) draw_slider(slider_of(short(item)));
    if (item >= kFirstTool && item <= kLastTool) draw_tool(d, short(item));
}

bool on_press(DialogRef, Point p) {
    for (short item = kScaleItem; item <= kRefractionItem; ++item) {
        slider* s = slider_of(item);
        if (!s || !pt_in_slider(p, s)) continue;
        track_slider(s, &p);
        switch (item) {
            case kScaleItem:
                settings.global_scale = local_scale;
                emap_zscale = float(settings.global_scale) / 65536.0f * 10;
                redraw_all();
                break;
            case kRefractionItem:
                settings.global_refraction = local_refraction;
                redraw_all();
                break;
            case kSpacingItem: settings.global_spacing = local_spacing; break;
            default: break;
        }
        return true;
    }
    return false;
}

void clear_balls() {
    busy_cursor();
    mb::dispose_balls(balls, pool);
    const float empty = -0.5f;
    uint32_t word;
    std::memcpy(&word, &empty, 4);
    lh::fill_plane(L, L.field_ref, word);
    L.interest = whole();
    redraw_rect(whole());
    arrow_cursor();
}

int on_item(DialogRef, short item) {
    switch (item) {
        case kOK: return 1;
        case kCancel: return 2;
        case kReset: {
            const int16_t x = settings.dialog_x, y = settings.dialog_y;
            settings = opening;
            settings.dialog_x = x, settings.dialog_y = y;
            emap_zscale = float(settings.global_scale) / 65536.0f * 10;
            give_sliders();
            set_value(kSizeItem, &local_size, float(opening.global_size) / 65536.0f);
            set_value(kSmoothnessItem, &local_smoothness, float(opening.global_smoothness) / 65536.0f);
            set_value(kAmountItem, &local_amount, float(opening.global_amount) / 65536.0f);
            size_changed(), smoothness_changed(), amount_changed();
            set_check(kHandlesItem, settings.show_handles);
            set_check(kTensionItem, settings.surface_tension);
            choose_map(settings.metal_type);
            show_tool();
            redraw_all();
            return 0;
        }
        case kClear: clear_balls(); return 0;
        case kRaindrops: raindrops(UInt16(GetCurrentKeyModifiers())); return 0;
        case kMapItem:
            if (popup_respond(&map_popup)) {
                choose_map(local_type);
                redraw_all();
            }
            return 0;
        case kHandlesItem:
            settings.show_handles = settings.show_handles ? 0 : 1;
            set_check(kHandlesItem, settings.show_handles);
            redraw_all();
            return 0;
        case kTensionItem:
            settings.surface_tension = settings.surface_tension ? 0 : 1;
            set_check(kTensionItem, settings.surface_tension);
            redraw_all();
            return 0;
        default:
            if (item >= kFirstTool && item <= kLastTool) {
                settings.tool = uint8_t(item - kFirstTool + 1);
                show_tool();
            }
            return 0;
    }
}

// The tool's cursor over the document window: the select tool (and the others with the control
// key down) the arrow.
void on_idle(const EventRecord& e) {
    const bool select = settings.tool == kSelect || (e.modifiers & kControl);
    lh::tool_cursor(e, select ? 0 : settings.tool == kCreate ? 15323 : 15324);
}

// "a" draws the whole layer again; Delete and Backspace delete the selected balls.
bool on_key(DialogRef, char c) {
    if (c == 'a') {
        redraw_all();
        return true;
    }
    if (c == 0x7F || c == 8) {
        delete_selected();
        reset_sliders();
        return true;
    }
    return false;
}

// The map menu: one item a map, named as its resource, then the clone source.
MenuRef build_map_menu() {
    const auto* kPlaceholder = reinterpret_cast<const unsigned char*>("\x03Map");
    MenuRef menu = NewMenu(kMapMenu, reinterpret_cast<const unsigned char*>("\x03Map"));
    if (!menu) return nullptr;
    for (int n = 1; n <= highest_map; ++n) {
        Str255 name = {0};
        if (Handle h = GetResource(kMapType, ResID(n))) {
            ResID id = 0;
            ResType type = 0;
            GetResInfo(h, &id, &type, name);
        }
        // A placeholder then the name: the name is taken as it stands, never as menu metacharacters
        // (a "-" alone would make a divider, which cannot be chosen).
        AppendMenu(menu, kPlaceholder);
        SetMenuItemText(menu, MenuItemIndex(n), name[0] ? name : kPlaceholder);
    }
    unsigned char clone[256] = {0};
    GetIndexString(clone, kCloneList, 1);
    AppendMenu(menu, kPlaceholder);
    SetMenuItemText(menu, MenuItemIndex(highest_map + 1), clone);
    InsertMenu(menu, -1);
    return menu;
}

bool make_sliders(DialogRef d) {
    const lh::slider_row rows[] = {
        {kScaleItem, 1, -5 * 65536, 5 * 65536, 65536 / 10, &local_scale, f41_report_proc},
        {kSmoothnessItem, 2, 0, 2 * 65536, 65536 / 100, &local_smoothness, percent_report_proc, smoothness_changeproc},
        {kSizeItem, 3, 0, 100 * 65536, 65536 / 2, &local_size, f41_report_proc, size_changeproc},
        {kAmountItem, 4, 0, 5 * 65536, 65536 / 100, &local_amount, percent_report_proc, amount_changeproc},
        {kSpacingItem, 5, 66, 2 * 65536, 66, &local_spacing, f43_report_proc},
        {kRefractionItem, 6, 0, 65536, 65536 / 100, &local_refraction, percent_report_proc},
    };
    return lh::make_sliders(d, kLabels, rows, std::size(rows), sliders, draw_item);
}

// The dialog on the open layer: 1 OK, 2 Cancel, 0 when it could not be shown.
int metal_dialog(bool is_new) {
    dialog = open_dialog(kind(), is_new, settings.dialog_x, settings.dialog_y);
    if (!dialog) return 0;
    opening = settings;
    give_sliders();
    if (!make_sliders(dialog)) {
        lh::dispose_sliders(sliders, std::size(sliders));
        close_dialog(dialog);
        dialog = nullptr;
        return 0;
    }
    reset_sliders();
    map_menu = build_map_menu();
    local_type = settings.metal_type;
    map_popup = popup_record{};
    popup_install(&map_popup, CurResFile(), dialog, 0, kMapItem, kMapTitle, kMapMenu, map_menu, &local_type, nullptr,
                  true, false);
    set_check(kHandlesItem, settings.show_handles);
    set_check(kTensionItem, settings.surface_tension);
    lh::install_tool_buttons(dialog, kFirstTool, kLastTool - kFirstTool + 1, draw_item);
    show_tool();
    arrow_cursor();
    suites->user->EnterModalMenuState(1);
    const int end =
        lh::run_tool_dialog(dialog, &delegate, document_press, on_key, LiquidMetal::on_idle, on_press, on_item);
    dialog_position(dialog, &settings.dialog_x, &settings.dialog_y);
    popup_remove(&map_popup);  // takes the map menu out of the list and disposes of it
    map_menu = nullptr;
    lh::dispose_sliders(sliders, std::size(sliders));
    close_dialog(dialog);
    dialog = nullptr;
    suites->user->ExitModalMenuState();
    return end;
}

// The settings, balls and stored field packed into a new handle, or null; mark gets the packed
// bytes' mark. The field travels too, so that opening, undo or copying give it back bit for bit.
void* pack_layer(uint32_t* mark) {
    const size_t record = mb::metal_packed_size(mb::lcountqueue(balls));
    const std::vector<uint8_t> kept = lm::pack_field(field());
    const size_t n = record + kept.size();
    void* h = nullptr;
    if (n > size_t(INT32_MAX) || suites->block->NewHandle(int32_t(n), &h) != kNoErr || !h) return nullptr;
    auto* d = reinterpret_cast<uint8_t*>(*static_cast<Handle>(h));
    mb::pack_metal(settings, balls, d);
    std::memcpy(d + record, kept.data(), kept.size());
    if (mark) *mark = lh::data_mark(d, n);
    return h;
}

// The stored field the one the layer's packed data carries, or its balls summed when the data
// holds none (older layers) or one that does not fit.
void restore_field() {
    const uint8_t* d = nullptr;
    size_t n = 0;
    if (lh::pack_bytes(L.layer, d, n)) lm::restore_field(field(), d, n, balls);
    else lm::rebuild_field(field(), balls);
}

void put_interest() {
    const PFloaterRect r{L.interest.top, L.interest.left, L.interest.bottom, L.interest.right};
    suites->floater->SetInterestRect(L.layer, &r);
}

// The dialog's whole road on an open layer: its balls and map, the dialog, then OK packing the
// balls and settings or Cancel putting back the planes found.
AIErr edit(bool is_new) {
    highest_map = count_maps();
    settings.metal_type = clamp_type(settings.metal_type);
    if (!setup_map(settings.metal_type) || !new_pool(1000)) {
        stop_alert(kNoMapMessage);
        end_pool();
        return kOutOfMemoryErr;
    }
    uint32_t mark = 0;
    if (!is_new) {
        settings = defaults_of();
        if (unpack_layer(L.layer, &mark) == unpacked::none) settings = defaults_of();
        settings.metal_type = clamp_type(settings.metal_type);
        setup_map(settings.metal_type);
        PFloaterRect r{};
        suites->floater->GetInterestRect(L.layer, &r);
        L.interest = mb::irect{r.top, r.left, r.bottom, r.right};
        if (!lh::field_marked(L.layer, mark)) restore_field();
    }
    const lh::planes_kept kept =
        is_new ? lh::planes_kept{} : lh::keep_planes(L, {L.field_ref, L.result_ref});
    // A metal over the clone source shows the clone source as it is now.
    if (!is_new && settings.metal_type == highest_map + 1) redraw_all();
    in_dialog = true;
    const int end = metal_dialog(is_new);
    in_dialog = false;
    AIErr result = kNoErr;
    if (end == 0) {
        result = kOutOfMemoryErr;
    } else if (end == 2) {
        if (!is_new) {
            lh::put_back(L, kept);
            redraw(L.layer);
        }
        result = kUserStopErr;
    } else if (void* h = pack_layer(&mark)) {
        char undo[256];
        list_string(kNames, 1, undo, sizeof undo);
        suites->floater->Pack(L.layer, h, is_new ? nullptr : undo);
        lh::mark_field(L.layer, mark);
        put_interest();
    } else {
        result = kOutOfMemoryErr;
    }
    end_pool();
    return result;
}

AIErr goMenuItemHit(PFloaterMessage* m) {
    void* checkpoint = get_undo_checkpoint();
    settings.metal_type = settings.metal_type ? settings.metal_type : int16_t(1);
    mb::ball_list none;
    void* record = nullptr;
    const size_t n = mb::metal_packed_size(0);
    if (suites->block->NewHandle(int32_t(n), &record) != kNoErr || !record) return kOutOfMemoryErr;
    mb::pack_metal(settings, none, reinterpret_cast<uint8_t*>(*static_cast<Handle>(record)));
    if (const AIErr made = lh::new_layer(m, kNames, record, checkpoint)) return made;
    if (!open(m->layer)) {
        revert_to_undo_checkpoint(checkpoint);
        return kOutOfMemoryErr;
    }
    busy_cursor();
    const float empty = -0.5f;
    uint32_t word;
    std::memcpy(&word, &empty, 4);
    lh::fill_plane(L, L.field_ref, word);
    lh::fill_plane(L, L.result_ref, 0xFF000000u);
    L.interest = whole();
    arrow_cursor();
    return lh::end_new_layer(edit(true), checkpoint);
}

AIErr goOptions(PFloaterMessage* m) {
    if (!open(m->layer)) return kCantErr;
    const AIErr e = edit(false);
    return e == kUserStopErr ? kNoErr : e;
}

// The layer drawn from its packed balls over the rectangle asked for; without any map nothing is
// drawn and the answer is no memory.
AIErr goRender(PFloaterMessage* m) {
    if (in_dialog) return kNoErr;
    if (!open(m->layer)) return kNoErr;
    const mb::metal_settings kept_settings = settings;
    if (!new_pool(200)) return kOutOfMemoryErr;
    uint32_t mark = 0;
    const unpacked u = unpack_layer(m->layer, &mark);
    AIErr result = kNoErr;
    if (u == unpacked::none) {
        result = kBadParameterErr;
    } else if (u == unpacked::no_memory) {
        result = kOutOfMemoryErr;
    } else {
        highest_map = count_maps();
        L.map_number = 0;
        L.map = lm::env_map{};
        if (!setup_map(settings.metal_type)) {
            result = kOutOfMemoryErr;
        } else {
            if (!lh::field_marked(L.layer, mark)) {
                restore_field();
                lh::mark_field(L.layer, mark);
            }
            PFloaterRect r{};
            suites->floater->GetInterestRect(L.layer, &r);
            L.interest = mb::irect{r.top, r.left, r.bottom, r.right};
            const auto* rm = reinterpret_cast<PFloaterRenderMessage*>(m);
            const mb::irect area = rm->rect ? mb::irect{rm->rect->top, rm->rect->left, rm->rect->bottom, rm->rect->right}
                                            : whole();
            if (!draw_rect(area)) result = kOutOfMemoryErr;
            put_interest();
        }
    }
    end_pool();
    settings = kept_settings;  // the next new layer starts from the last dialog's settings
    return result;
}

const unsigned char kIdentifier[] = "\x14" "ZVT OKD Liquid Metal";

const layer_kind& kind() {
    static const layer_kind k = [] {
        layer_kind made =
            lh::liquid_kind("Plugins|Liquid_Metal", kIdentifier, kDialog,
                            int32_t(mb::metal_packed_size(0)), goMenuItemHit, goOptions, goRender);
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

}  // namespace LiquidMetal
