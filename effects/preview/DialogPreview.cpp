#include "effects/preview/DialogPreview.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"

bool preview_gets_dropper = false;

namespace {

constexpr UInt32 kWhite = 0x00FFFFFFu;
// A strip of the idle rendering runs at least this long before it is drawn (unless the
// rendering ends first), so that a fast effect is not drawn a row at a time.
constexpr auto kStripTime = std::chrono::milliseconds(15);

struct Preview {
    DialogRef dialog = nullptr;
    picture* p = nullptr;
    Rect rect{0, 0, 0, 0};
    Rect area{0, 0, 0, 0};
    short xoff = 0, yoff = 0;
    short rows = 0, columns = 0;
    std::vector<UInt32> shown, work;
    short jj = 0;
    bool modmask = false;
    bool color_mask = false;
    short component = 3;
    void (*picked)(void*, UInt32) = nullptr;
    void* picked_context = nullptr;
    // The effect rendered by itself, and how far its rendering has got.
    PreviewRowProc effect = nullptr;
    void* effect_context = nullptr;
    bool rendering = false;
    short rendered = 0;
    Rect visible{0, 0, 0, 0};
};
Preview g;
// A capture of the whole area for the document (preview_capture_begin).
struct Capture {
    bool on = false, written = false;
    Rect rect{0, 0, 0, 0};
    std::vector<UInt32> map;
};
Capture g_capture;
void (*g_before_read)() = nullptr;
void (*g_after_draw)() = nullptr;
bool g_in_hook = false;
bool g_rendered = false;  // a rendering was written since the last one drawn

void tell(void (*hook)()) {
    if (!hook || g_in_hook) return;
    g_in_hook = true;
    hook();
    g_in_hook = false;
}
// Outlives the preview: the picture the whole-picture effects read.
picture* g_whole_pic = nullptr;

short height_of(const Rect& r) { return short(r.bottom - r.top); }
void offset_rect_by(Rect& r, short h, short v) {
    r.left = short(r.left + h);
    r.right = short(r.right + h);
    r.top = short(r.top + v);
    r.bottom = short(r.bottom + v);
}
short width_of(const Rect& r) { return short(r.right - r.left); }

// The document the picture lies in: itself, or the current document for a layer.
canvas* document_of(picture* p) {
    if (auto* c = dynamic_cast<canvas*>(p)) return c;
    return canvas::main_buffer;
}

// The document's selected channel or layer mask, when the preview shows mask values.
mask_entry* shown_mask() {
    if (g.color_mask || !g.p) return nullptr;
    canvas* c = document_of(g.p);
    mask_entry* m = c ? c->selected_mask : nullptr;
    if (!m || !m->mask || !m->mask->pixels.valid()) return nullptr;
    return m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask
               ? m
               : nullptr;
}

// The mask values of row (picture coordinates) from column for count into byte `component`
// of out, read only where the mask's plane lies.
void read_mask_row(mask_entry* m, short row, short column, short count, UInt32* out,
                   short component) {
    canvas* c = document_of(g.p);
    // Where the plane's first value lies in picture coordinates, and how far it reaches.
    short top = 0, left = 0, bottom = c->height, right = c->width;
    if (m->kind == kMaskLayerChannel && m->layer) {
        bottom = static_cast<picture*>(m->layer) == g.p ? g.p->height : bottom;
        right = static_cast<picture*>(m->layer) == g.p ? g.p->width : right;
    } else {
        top = short(-g.p->origin_v);
        left = short(-g.p->origin_h);
        if (m->kind == kMaskLayerMask) {
            const Rect full = static_cast<layer_mask*>(m->mask)->GetFullRect();
            top = short(full.top - g.p->origin_v);
            left = short(full.left - g.p->origin_h);
            bottom = short(full.bottom - g.p->origin_v);
            right = short(full.right - g.p->origin_h);
        } else {
            bottom = short(c->height - g.p->origin_v);
            right = short(c->width - g.p->origin_h);
        }
    }
    if (row < top || row >= bottom) return;
    const int first = std::max<int>(column, left), last = std::min<int>(column + count, right);
    if (first >= last) return;
    RIP_pb_get_mask(m->mask->pixels, short(row - top), short(first - left), short(last - first),
                    out + (first - column), component, false);
}

// The part of one row of p's own pixels that lies in it, the rest left as it is.
void read_row_of(picture* p, short row, short column, short count, UInt32* out) {
    if (!p || !p->pd.valid() || row < 0 || row >= p->height) return;
    const int first = std::max<int>(column, 0), last = std::min<int>(column + count, p->width);
    if (first < last)
        RIP_pb_get(p->pd, row, short(first), short(last - first), out + (first - column));
}
void read_own_row(short row, short column, short count, UInt32* out) {
    read_row_of(g.p, row, column, count, out);
}

// Loads map (rows of g.columns) from r (picture coordinates), white beyond it. The plain
// loader reads the picture's own pixels, the composited one the document as it shows.
void load_map(UInt32* map, const Rect& r, bool composited) {
    std::fill(map, map + size_t(g.rows) * g.columns, kWhite);
    const short n = std::min<short>(width_of(r), g.columns);
    if (n <= 0) return;
    mask_entry* m = shown_mask();
    canvas* c = document_of(g.p);
    if (!c) return;
    if (composited && !m) composite_start();
    for (short y = 0; y < g.rows && r.top + y < r.bottom; ++y) {
        UInt32* row = map + size_t(y) * g.columns;
        const short v = short(r.top + y);
        if (!m) {
            if (composited)
                pb_get_composited_extended(c, short(v + g.p->origin_v), short(r.left + g.p->origin_h),
                                           n, row);
            else
                read_own_row(v, r.left, n, row);
            continue;
        }
        // The mask's values go into a byte of the document's own image.
        if (g.component == 0)
            read_row_of(c, short(v + g.p->origin_v), short(r.left + g.p->origin_h), n, row);
        read_mask_row(m, v, r.left, n, row, g.component);
        if (composited) {
            const int shift = g.component != 0 ? 24 : 0;
            for (short i = 0; i < n; ++i) row[i] = ((row[i] >> shift) & 0xFF) * 0x010101u;
        }
    }
}

// Builds rows first..last of the displayed map from the work map.
void compose_rows(short first, short last) {
    if (first >= last) return;
    UInt32* shown = g.shown.data() + size_t(first) * g.columns;
    const UInt32* work = g.work.data() + size_t(first) * g.columns;
    if (g.color_mask || shown_mask()) {
        std::copy(work, work + size_t(last - first) * g.columns, shown);
        return;
    }
    std::fill(shown, shown + size_t(last - first) * g.columns, kWhite);
    canvas* c = document_of(g.p);
    if (!c) return;
    Rect r = g.visible;
    offset_rect_by(r, g.p->origin_h, g.p->origin_v);
    r.top = short(r.top + first);
    r.bottom = std::min<short>(r.bottom, short(g.visible.top + g.p->origin_v + last));
    if (r.bottom <= r.top) return;
    composite_start();
    pb_get_composited_bitmap_preview(c, shown, height_of(r), g.columns, r, work, g.modmask, g.p);
}

// Draws rows first..last of the displayed map (all of it for the whole preview).
void draw_rows(short first, short last) {
    if (!g.dialog) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g.dialog);
    CGrafPtr port = GetDialogPort(g.dialog);
    if (!g.p) {
        RGBColor grey{0x8080, 0x8080, 0x8080};
        RGBForeColor(&grey);
        PaintRect(&g.rect);
        ForeColor(blackColor);
    } else {
        RGBColor fore, back;
        GetForeColor(&fore);
        GetBackColor(&back);
        ForeColor(blackColor);
        BackColor(whiteColor);
        PixMap map;
        map.baseAddr = reinterpret_cast<Ptr>(g.shown.data());
        map.rowBytes = SInt32(g.columns) * 4;
        map.bounds = {0, 0, g.rows, g.columns};
        const Rect from{first, 0, last, g.columns};
        const Rect to{short(g.rect.top + first), g.rect.left, short(g.rect.top + last), g.rect.right};
        CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &to, ditherCopy, nullptr);
        RGBForeColor(&fore);
        RGBBackColor(&back);
    }
    QDFlushPortBuffer(port, nullptr);
    SetPort(saved);
}

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The event's point in the dialog's coordinates.
Point local_point(const EventRecord* event) {
    if (!g.dialog) return event->where;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g.dialog);
    Point p = event->where;
    GlobalToLocal(&p);
    SetPort(saved);
    return p;
}

void free_maps() {
    std::vector<UInt32>().swap(g.shown);
    std::vector<UInt32>().swap(g.work);
}

// Starts a rendering of the effect at the visible part as it now is.
void start_rendering() {
    g.rendering = false;
    g.rendered = 0;
    if (!g.p || !g.effect) return;
    preview_write_start();
    g.rendering = true;
}

// Renders rows of the effect from where its rendering got to, most of them, or with timed as
// many as kStripTime allows (at least one), and draws them; the rows rendered.
short render_strip(short most, bool timed) {
    if (!g.rendering || !g.p || most <= 0) return 0;
    const auto start = std::chrono::steady_clock::now();
    const short height = std::min<short>(height_of(g.visible), g.rows);
    const short width = std::min<short>(width_of(g.visible), g.columns);
    const short first = g.rendered;
    short y = first;
    while (y < height && y - first < most) {
        UInt32* row = g.work.data() + size_t(y) * g.jj;
        g.effect(g.effect_context, g.visible, y, row, width);
        preview_write_next_scan(row, width);
        ++y;
        if (timed && std::chrono::steady_clock::now() - start >= kStripTime) break;
    }
    g.rendered = y;
    short last = y;
    if (y >= height) {
        // The rows below the visible part turn white with the last strip.
        std::fill(g.work.begin() + ptrdiff_t(y) * g.jj, g.work.end(), kWhite);
        last = g.rows;
        g.rendering = false;
    }
    compose_rows(first, last);
    draw_rows(first, last);
    return short(y - first);
}

}  // namespace

bool preview_init(DialogRef dialog, picture* p, const Rect* area, const Rect* previewRect,
                  bool modmask, bool colorMask, bool wholePicture) {
    // A preview still on is ended: its maps are never left behind.
    free_maps();
    g = Preview{};
    if (wholePicture) g_whole_pic = p;
    g.dialog = dialog;
    g.rect = previewRect ? *previewRect : Rect{0, 0, 0, 0};
    g.modmask = modmask;
    g.color_mask = colorMask;
    const Rect a = area ? *area : Rect{0, 0, 0, 0};
    g.rows = std::max<short>(height_of(g.rect), 0);
    g.columns = std::max<short>(width_of(g.rect), 0);
    g.xoff = width_of(a) < g.columns ? short(0) : short(width_of(a) / 2 - g.columns / 2);
    g.yoff = height_of(a) < g.rows ? short(0) : short(height_of(a) / 2 - g.rows / 2);
    if (!p) return true;
    try {
        if (AllocationRefused("dialog preview")) throw std::bad_alloc();
        g.shown.assign(size_t(g.rows) * g.columns, kWhite);
        g.work.assign(size_t(g.rows) * g.columns, kWhite);
    } catch (const std::bad_alloc&) {
        free_maps();
        return false;
    }
    g.p = p;
    g.area = a;
    g.jj = g.columns;
    preview_gets_dropper = false;
    g.component = 3;
    return true;
}

picture* preview_term() {
    picture* was = g.p;
    free_maps();
    const Rect rect = g.rect;
    DialogRef dialog = g.dialog;
    g = Preview{};
    // Drawing after the end paints the rectangle grey in the same dialog.
    g.dialog = dialog;
    g.rect = rect;
    preview_gets_dropper = false;
    return was;
}

bool preview_shown() { return g.p != nullptr; }

void preview_clip_rect(picture** p, Rect* rect, bool whole) {
    if (g_capture.on && !whole) {
        if (p) *p = g.p;
        if (rect) *rect = g_capture.rect;
        return;
    }
    if (!whole) tell(g_before_read);
    if (!g.p || (whole && !g_whole_pic)) {
        if (p) *p = nullptr;
        return;
    }
    const Rect& a = g.area;
    const short bottom = g.rows < height_of(a) ? short(a.top + g.rows) : a.bottom;
    const short right = g.columns < width_of(a) ? short(a.left + g.columns) : a.right;
    if (right + g.xoff > a.right) g.xoff = short(a.right - right);
    if (bottom + g.yoff > a.bottom) g.yoff = short(a.bottom - bottom);
    if (g.xoff < 0) g.xoff = 0;
    if (g.yoff < 0) g.yoff = 0;
    if (rect)
        *rect = {short(a.top + g.yoff), short(a.left + g.xoff), short(bottom + g.yoff),
                 short(right + g.xoff)};
    if (p) *p = whole ? g_whole_pic : g.p;
}

UInt32* preview_write_start() {
    if (!g.p) return nullptr;
    if (g_capture.on) {
        const Rect& r = g_capture.rect;
        const short w = width_of(r);
        for (short y = r.top; y < r.bottom; ++y)
            read_own_row(y, r.left, w, g_capture.map.data() + size_t(y - r.top) * size_t(w));
        g_capture.written = true;
        return g_capture.map.data();
    }
    g.jj = g.columns;
    preview_clip_rect(nullptr, &g.visible, false);
    load_map(g.work.data(), g.visible, g.color_mask);
    return g.work.data();
}

short preview_write_next_scan(UInt32* row, short written) {
    if (g_capture.on) return width_of(g_capture.rect);
    if (row && written >= 0 && written < g.jj) std::fill(row + written, row + g.jj, kWhite);
    return g.jj;
}

void preview_write_end(UInt32* next, short rows) {
    if (!g.p || g_capture.on) return;
    UInt32* end = g.work.data() + g.work.size();
    if (next && rows >= 0 && rows < g.rows && next >= g.work.data() && next <= end)
        std::fill(next, std::min(end, next + size_t(g.rows - rows) * g.jj), kWhite);
    compose_rows(0, g.rows);
    g_rendered = true;
}

short preview_row_length() { return g_capture.on ? width_of(g_capture.rect) : g.jj; }

bool preview_capture_begin(Rect* rect) {
    if (!g.p || !g.p->pd.valid() || g.color_mask || shown_mask() || g_capture.on) return false;
    // A layer's transparency as the target shows its values, not colours.
    canvas* c = document_of(g.p);
    if (c && c->selected_mask && c->selected_mask->kind == kMaskFloaterTransparency) return false;
    const Rect& a = g.area;
    const Rect own{0, 0, g.p->height, g.p->width};
    Rect r{0, 0, 0, 0};
    if (!SectRect(&a, &own, &r)) return false;
    try {
        g_capture.map.assign(size_t(width_of(r)) * size_t(height_of(r)), kWhite);
    } catch (const std::bad_alloc&) {
        return false;
    }
    g_capture.rect = r;
    g_capture.on = true;
    g_capture.written = false;
    if (rect) *rect = r;
    return true;
}

bool preview_capturing() { return g_capture.on; }

bool preview_capture_end(std::vector<UInt32>& out) {
    if (!g_capture.on) return false;
    g_capture.on = false;
    if (!g_capture.written) return false;
    out.swap(g_capture.map);
    g_capture.map.clear();
    return true;
}

void preview_set_effect(PreviewRowProc proc, void* context) {
    if (g_capture.on) return;  // the row effects render the dialog's part alone
    g.effect = proc;
    g.effect_context = context;
    start_rendering();
}

void preview_refresh() {
    if (!g_capture.on) start_rendering();
}

bool preview_rendering() { return g.rendering; }

short preview_render_rows(short most) { return render_strip(most, false); }

void preview_idle() { render_strip(SHRT_MAX, true); }

void draw_preview() {
    draw_rows(0, g.rows);
    if (!g_rendered) return;
    g_rendered = false;
    tell(g_after_draw);
}

void preview_set_document_hooks(void (*before_read)(), void (*after_draw)()) {
    g_before_read = before_read;
    g_after_draw = after_draw;
    g_rendered = false;
}

void preview_inval() {
    if (!g.p || !g.dialog) return;
    InvalWindowRect(GetDialogWindow(g.dialog), &g.rect);
}

void preview_null_event(EventRecord* event) {
    if (!g.p || !event) return;
    const Point p = local_point(event);
    if (PtInRect(p, &g.rect))
        set_cursor(preview_gets_dropper && (event->modifiers & cmdKey) ? kPreviewDropperCursor
                                                                        : kPreviewHandCursor);
    else
        set_cursor(kPreviewArrowCursor);
    preview_idle();
}

bool preview_click(EventRecord* event) {
    if (!g.p || !event) return false;
    const Point start = local_point(event);
    if (!PtInRect(start, &g.rect)) return false;
    if (preview_gets_dropper && (event->modifiers & cmdKey)) {
        UInt32 pixel = 0;
        if (preview_get_pixel(start, &pixel) && g.picked)
            g.picked(g.picked_context, pixel & 0x00FFFFFFu);
        return true;
    }
    if (!g.dialog) return false;
    set_cursor(kPreviewHandCursor);
    // A rendering under way stops: what it computed is for the old position.
    g.rendering = false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g.dialog);
    Point last = start;
    for (;;) {
        Point now{0, 0};
        MouseTrackingResult r = 0;
        if (TrackMouseLocation(nullptr, &now, &r) != noErr || r == kMouseTrackingUserCancelled) break;
        if (now.h != last.h || now.v != last.v) {
            preview_pan(short(now.h - last.h), short(now.v - last.v));
            SetPortDialogPort(g.dialog);
            last = now;
        }
        if (r == kMouseTrackingMouseUp) break;
    }
    SetPort(saved);
    set_cursor(kPreviewArrowCursor);
    preview_inval();
    // The effect is rendered afresh for the new position.
    start_rendering();
    return true;
}

void preview_mouse_down(EventRecord* event) { preview_click(event); }

void preview_pan(short dh, short dv) {
    if (!g.p) return;
    // The area moves with the mouse, so the offsets move against it.
    g.xoff = short(g.xoff - dh);
    g.yoff = short(g.yoff - dv);
    g.rendering = false;
    preview_clip_rect(nullptr, &g.visible, false);
    load_map(g.shown.data(), g.visible, true);
    draw_rows(0, g.rows);
}

bool preview_get_pixel(Point where, UInt32* pixel) {
    if (!g.p || !PtInRect(where, &g.rect) || !pixel) return false;
    *pixel = g.shown[size_t(where.v - g.rect.top) * g.columns + size_t(where.h - g.rect.left)];
    return true;
}

void preview_mask_component(short component) { g.component = component; }

void preview_set_dropper(void (*picked)(void*, UInt32), void* context) {
    g.picked = picked;
    g.picked_context = context;
    preview_gets_dropper = picked != nullptr;
}

PreviewState preview_state() {
    PreviewState s;
    s.rect = g.rect;
    s.area = g.area;
    s.xoff = g.xoff;
    s.yoff = g.yoff;
    s.rows = g.rows;
    s.columns = g.columns;
    s.shown = g.p ? g.shown.data() : nullptr;
    s.work = g.p ? g.work.data() : nullptr;
    return s;
}
