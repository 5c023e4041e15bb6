/*
 * Joins the liquid layers' field code to the host's pictures, window and dialogs through the
 * shared suites table. A layer is first opened into an open_layer, which the row, stroke and
 * outline functions then take as their source of pictures, size, document position and canvas. A
 * press in the document window reaches a tool through document_press, and the tool follows it with
 * follow_press or follow_stroke, turning points back to layer coordinates with to_layer.
 * run_tool_dialog holds the delegate and the frame's global hooks for as long as its loop runs.
 * The remaining functions make or withdraw a layer and manage a dialog's sliders and tool buttons.
 */
#include "plugins/builtin/Metaballs/LiquidHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/resources/IndexStrings.h"
#include "document/undo/UndoPerform.h"
#include "palettes/classic/DialogHandler.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace liquid_host {

using builtin_layer_frame::suites;

// The context is the plane_ref that plane_of stored in the field_plane. Row, column and count are
// narrowed to 16 bits for the suite, so each has to stay within 32767.
void get_row(void* c, int row, int column, int count, uint32_t* out) {
    auto* p = static_cast<plane_ref*>(c);
    suites->picture->GetPictureRow(p->picture, p->plane, int16_t(row), int16_t(column), int16_t(count), out);
}
void put_row(void* c, int row, int column, int count, const uint32_t* in) {
    auto* p = static_cast<plane_ref*>(c);
    suites->picture->PutPictureRow(p->picture, p->plane, int16_t(row), int16_t(column), int16_t(count), in);
}

bool open(void* layer, open_layer& L) {
    L.layer = layer;
    PFloaterRect size{};
    if (suites->picture->GetFloaterResultPicture(layer, &L.result) != kNoErr || !L.result ||
        suites->picture->GetFloaterBasePicture(layer, &L.base) != kNoErr || !L.base ||
        suites->floater->GetSize(layer, &size) != kNoErr)
        return false;
    suites->floater->GetGlobalRect(layer, &L.global);
    suites->picture->GetCurrentCanvas(&L.canvas);
    L.rows = size.bottom - size.top;
    L.columns = size.right - size.left;
    return L.rows > 0 && L.columns > 0;
}

// The result keeps the plane pointer as its context, so the plane_ref must outlive the
// field_plane.
liquid_metaballs::field_plane plane_of(const open_layer& l, plane_ref* plane) {
    return liquid_metaballs::field_plane{plane, l.rows, l.columns, get_row, put_row};
}

// Opaque black is set before the call, so it is what remains when the suite writes no pixel.
uint32_t sample_beneath(void* layer, int32_t h, int32_t v) {
    uint32_t out = 0xFF000000u;
    suites->picture->GetCompositePixelInterp(layer, &out, h, v);
    return out;
}

// The pointer handed out leads into the handle's own block, so it is good only while that block is
// neither moved, resized nor disposed of. On false, data and size keep their former values.
bool pack_bytes(void* layer, const uint8_t*& data, size_t& size) {
    void* pack = nullptr;
    suites->floater->GetPackData(layer, &pack);
    const Handle h = static_cast<Handle>(pack);
    if (!h || !*h) return false;
    data = reinterpret_cast<const uint8_t*>(*h);
    size = size_t(GetHandleSize(h));
    return true;
}

// An FNV-1a hash: each byte is xored in before the multiplication, so the order of the bytes
// counts as well as their values. With no bytes the answer is the starting value.
uint32_t data_mark(const uint8_t* d, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ d[i]) * 16777619u;
    return h;
}

// Private data shorter than the four bytes of a mark counts as unmarked. The mark is compared in
// the machine's own byte order, just as mark_field stores it.
bool field_marked(void* layer, uint32_t mark) {
    void* h = nullptr;
    if (suites->floater->GetPrivateData(layer, &h) != kNoErr || !h) return false;
    const Handle hh = static_cast<Handle>(h);
    if (!*hh || GetHandleSize(hh) < 4) return false;
    uint32_t kept = 0;
    std::memcpy(&kept, *hh, 4);
    return kept == mark;
}

// If no handle can be had, the layer keeps whatever private data it had. An older, different mark
// then still makes field_marked answer false.
void mark_field(void* layer, uint32_t mark) {
    void* h = nullptr;
    if (suites->block->NewHandle(4, &h) != kNoErr || !h) return;
    std::memcpy(*static_cast<Handle>(h), &mark, 4);
    suites->floater->SetPrivateData(layer, h);
}

void fill_plane(const open_layer& l, const plane_ref& plane, uint32_t word) {
    std::vector<uint32_t> row(size_t(l.columns), word);
    for (int r = 0; r < l.rows; ++r)
        suites->picture->PutPictureRow(plane.picture, plane.plane, int16_t(r), 0, int16_t(l.columns), row.data());
}

// Each plane is stored as rows times columns words, with row r starting at r * columns. A layer of
// 100 rows by 200 columns keeps 20000 words, or 80000 bytes, for each plane.
planes_kept keep_planes(const open_layer& l, const std::vector<plane_ref>& planes) {
    planes_kept k;
    k.planes = planes;
    const size_t n = size_t(l.rows) * size_t(l.columns);
    for (plane_ref p : planes) {
        std::vector<uint32_t> words(n);
        for (int r = 0; r < l.rows; ++r) get_row(&p, r, 0, l.columns, words.data() + size_t(r) * size_t(l.columns));
        k.words.push_back(std::move(words));
    }
    return k;
}

void put_back(const open_layer& l, const planes_kept& k) {
    for (size_t i = 0; i < k.planes.size(); ++i) {
        plane_ref p = k.planes[i];
        // A plane is skipped when its kept word count no longer fits the layer's size, as the row
        // offsets below would not match it.
        if (k.words[i].size() != size_t(l.rows) * size_t(l.columns)) continue;
        for (int r = 0; r < l.rows; ++r) put_row(&p, r, 0, l.columns, k.words[i].data() + size_t(r) * size_t(l.columns));
    }
}

// ZVTPoint takes v before h. The whole document pixel is shifted into the upper 16 bits, so h = 10
// becomes 655360, and a point made here has no fraction.
BrushSavePnt stroke_point(const open_layer& l, Point local) {
    const ZVTPoint in{local.v, local.h};
    ZVTPoint out{0, 0};
    suites->picture->WindowPointToPicturePoint(l.canvas, &in, &out);
    BrushSavePnt p{};
    p.h = SInt32(out.h) << 16;
    p.v = SInt32(out.v) << 16;
    p.pressure = 0x10000;
    return p;
}

// The fixed-point value is divided as a double, which holds all 32 bits exactly, before the result
// is narrowed. A p.h of 0x648000 is 100.5, and with global.left at 40 it gives x = 60.5.
void to_layer(const open_layer& l, const BrushSavePnt& p, float& x, float& y) {
    x = float(double(p.h) / 65536.0 - l.global.left);
    y = float(double(p.v) / 65536.0 - l.global.top);
}

// Once the window is found, first and last are each called once, even if tracking is cancelled. A
// cancel skips next for that point, while the release point still goes to next before last is
// called.
bool follow_press(const open_layer& l, const EventRecord& e, const press_follower& f) {
    void* window = nullptr;
    if (!l.canvas || suites->picture->GetCurrentWindow(&window) != kNoErr || !window) return false;
    // GlobalToLocal and the tracking call with a null port both work in the current port, so the
    // document window has to be current first.
    SetPortWindowPort(static_cast<WindowRef>(window));
    Point local = e.where;
    GlobalToLocal(&local);
    BrushSavePnt p = stroke_point(l, local);
    f.first(&p, UInt16(e.modifiers));
    for (;;) {
        Point at{0, 0};
        MouseTrackingResult r = 0;
        TrackMouseLocation(nullptr, &at, &r);
        if (r == kMouseTrackingUserCancelled) break;
        p = stroke_point(l, at);
        f.next(&p);
        // The callback may have drawn elsewhere and changed the port, and the next tracked point
        // must again be local to this window.
        SetPortWindowPort(static_cast<WindowRef>(window));
        if (r == kMouseTrackingMouseUp) break;
    }
    f.last();
    return true;
}

bool follow_stroke(const open_layer& l, const EventRecord& e, const press_follower& f) {
    const AIBrushSuite* brush = suites->brush;
    if (!l.canvas || !brush || !brush->track) return false;
    return brush->track(&e, l.canvas, f.first, f.next, f.last) == kNoErr;
}

namespace {

// Goes the opposite way to stroke_point: the layer's corner is added, the sum rounded to a whole
// document pixel, and the canvas maps that to the window.
ZVTPoint window_point(const open_layer& l, float px, float py) {
    const ZVTPoint in{int16_t(std::lround(py + l.global.top)), int16_t(std::lround(px + l.global.left))};
    ZVTPoint out{0, 0};
    suites->picture->PicturePointToWindowPoint(l.canvas, &in, &out);
    return out;
}

bool drawable(const open_layer& l, float x, float y) {
    return l.canvas && std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 32767 && std::fabs(y) < 32767;
}

}  // namespace

// The radius is measured in window pixels by mapping the centre and a point one radius to its
// right. At half size a layer radius of 40 thus draws a circle of 20. The test written as !(radius
// >= 1) also turns away NaN, which a plain radius < 1 would let through.
void rubber_outline::move(const open_layer& l, float x, float y, float radius) {
    erase();
    if (!drawable(l, x, y) || !(radius >= 1) || radius > 32767) return;
    const ZVTPoint c = window_point(l, x, y), edge = window_point(l, x + radius, y);
    const int r = std::abs(edge.h - c.h);
    if (r < 1) return;
    at_ = Rect{short(c.v - r), short(c.h - r), short(c.v + r), short(c.h + r)};
    oval_ = true;
    frame();
    shown_ = true;
}

// The old outline must go before at_ and oval_ change, because erase redraws from those same
// fields. Taking the minimum and maximum of the corners lets the band be dragged in either
// direction.
void rubber_outline::band(const open_layer& l, float x0, float y0, float x1, float y1) {
    erase();
    if (!drawable(l, x0, y0) || !drawable(l, x1, y1)) return;
    const ZVTPoint a = window_point(l, x0, y0), b = window_point(l, x1, y1);
    if (a.h == b.h && a.v == b.v) return;
    // One pixel past the far corner, so that the outline passes through both points.
    at_ = Rect{std::min(a.v, b.v), std::min(a.h, b.h), short(std::max(a.v, b.v) + 1), short(std::max(a.h, b.h) + 1)};
    oval_ = false;
    frame();
    shown_ = true;
}

// Inverting the same pixels twice restores them, so frame is called only if an outline is up. A
// second erase in a row does nothing.
void rubber_outline::erase() {
    if (shown_) frame();
    shown_ = false;
}

// Works from at_ and oval_ alone and leaves shown_ to the callers. The pen is set back to normal
// so that later drawing in the window does not invert.
void rubber_outline::frame() {
    void* window = nullptr;
    if (suites->picture->GetCurrentWindow(&window) != kNoErr || !window) return;
    SetPortWindowPort(static_cast<WindowRef>(window));
    PenMode(patXor);
    if (oval_)
        FrameOval(&at_);
    else
        FrameRect(&at_);
    PenNormal();
    // Shown now: the outline lives only while the mouse is tracked.
    QDFlushPortBuffer(GetWindowPort(static_cast<WindowRef>(window)), nullptr);
}

// Stores the press without acting on it. The pending flag tells document_press to use this stored
// event in place of the one the dialog loop hands it.
void LiquidDelegate::doMouseDown(const DocEvent& event) {
    event.Export(press, false);
    press.what = mouseDown;
    press.modifiers = EventModifiers(event.modifiers);
    pending = true;
}

// The delegate lives on this function's stack, so *installed is cleared before returning and must
// not be copied for later use. The hooks go back to null rather than to earlier values, so one run
// must not be nested in another.
int run_tool_dialog(DialogRef d, LiquidDelegate** installed, bool (*outside_press)(const EventRecord&),
                    bool (*key)(DialogRef, char), void (*idle)(const EventRecord&), bool (*on_press)(DialogRef, Point),
                    int (*on_item)(DialogRef, short)) {
    namespace frame = builtin_layer_frame;
    LiquidDelegate own;
    own.Init(LmvrEditArea::GetCurrent(), d);
    *installed = &own;
    frame::on_outside_press = outside_press;
    frame::on_dialog_key = key;
    frame::on_idle = idle;
    const int end = frame::run_dialog(d, on_press, on_item);
    frame::on_idle = nullptr;
    frame::on_dialog_key = nullptr;
    frame::on_outside_press = nullptr;
    *installed = nullptr;
    return end;
}

// True means that the press belongs to the document, even when there is no delegate and so no tool
// was run.
bool document_press(LiquidDelegate* delegate, const EventRecord& e, void (*tool)(const EventRecord&)) {
    WindowRef w = nullptr;
    void* window = nullptr;
    if (FindWindow(e.where, &w) != inContent || suites->picture->GetCurrentWindow(&window) != kNoErr ||
        w != static_cast<WindowRef>(window))
        return false;
    if (delegate) {
        if (!delegate->pending) delegate->doMouseDown(DocEvent(e, false, true));
        // The press is copied and the flag cleared before the tool runs, so a press that arrives
        // during the tool is kept as a new one.
        const EventRecord press = delegate->press;
        delegate->pending = false;
        tool(press);
        // The tools switch the port to the document window, and the dialog's own drawing needs its
        // port back.
        if (delegate->GetDialog()) SetPortDialogPort(delegate->GetDialog());
    }
    return true;
}

namespace {

void no_defaults(UInt8*) {}
void no_swap(UInt8*) {}
void no_copy(UInt8*, const UInt8*) {}
bool no_table(const UInt8*, UInt8*) { return false; }
bool no_dialog(void*, Handle*, bool, AIErr* e) {
    *e = kCantErr;
    return false;
}

// The area to update is the layer's full size, whatever part was changed. A message without a
// place for the answer is refused.
AIErr whole_layer_update(PFloaterUpdateMessage* m) {
    if (!m->update) return kBadParameterErr;
    PFloaterRect size{};
    suites->floater->GetSize(m->layer, &size);
    *m->update = size;
    return kNoErr;
}

}  // namespace

builtin_layer_frame::layer_kind liquid_kind(const char* name_key, const unsigned char* identifier, short dialog,
                                            int32_t record_size, AIErr (*menu_hit)(PFloaterMessage*),
                                            AIErr (*options)(PFloaterMessage*), AIErr (*render)(PFloaterMessage*)) {
    // The values are matched to layer_kind's fields by position, so a field added or moved there
    // has to be followed here.
    builtin_layer_frame::layer_kind k{name_key, identifier, dialog, 2, false, true, true, record_size,
                                      no_defaults, no_swap, no_copy, no_table, no_dialog, menu_hit, options,
                                      render, whole_layer_update, false};
    k.brush_strokes = true;  // the stroke tools follow the pen through the brush suite
    return k;
}

// The record is used up either way: the new floater receives it on success, and it is disposed of
// here on failure. Callers must not dispose of it again. A call that reports no error but gives no
// layer is answered as kCantErr.
AIErr new_layer(PFloaterMessage* m, short names, void* record, void* checkpoint) {
    char name[256];
    builtin_layer_frame::list_string(names, 2, name, sizeof name);
    const AIErr made = suites->floater->NewFloater(m->d.plugin_ref, &m->layer, name,
                                                   kFloaterKeepsOriginal | kFloaterLens, 0, 0, record);
    if (made == kNoErr && m->layer) return kNoErr;
    suites->block->DisposHandle(record);
    revert_to_undo_checkpoint(checkpoint);
    return made != kNoErr ? made : kCantErr;
}

// A Cancel arrives as kUserStopErr. It reverts the document like a failure but is answered as
// kNoErr, so it is not reported as an error.
AIErr end_new_layer(AIErr edited, void* checkpoint) {
    if (edited != kNoErr) revert_to_undo_checkpoint(checkpoint);
    return edited == kUserStopErr ? kNoErr : edited;
}

void tool_cursor(const EventRecord& e, short cursor) {
    WindowRef w = nullptr;
    void* window = nullptr;
    // The window the event lies in is compared last, after both calls have filled in their
    // pointers.
    const bool over = FindWindow(e.where, &w) == inContent && suites->picture->GetCurrentWindow(&window) == kNoErr &&
                      w == static_cast<WindowRef>(window);
    CursHandle c = over && cursor ? GetCursor(cursor) : nullptr;
    if (c && *c) SetCursor(*c);
    else builtin_layer_frame::arrow_cursor();
}

void install_tool_buttons(DialogRef d, short first, short count,
                          void (*draw)(DialogRef, DialogItemIndex)) {
    for (short item = first; item < first + count; ++item)
        builtin_layer_frame::set_user_item(d, item, draw);
}

void draw_tool_button(DialogRef d, short item, short picture, bool current) {
    DrawPictureSquare(d, builtin_layer_frame::item_box(d, item), picture, current, true);
}

// Two passes are needed, since the widest label must be known before a slider can be placed; all
// tracks then start at the same inset. When one slider fails, the entries after it are not
// written, so the array should hold nulls beforehand if it is to be walked later.
bool make_sliders(DialogRef d, short labels, const slider_row* rows, size_t count, slider** out,
                  void (*draw)(DialogRef, DialogItemIndex)) {
    short label_space = 0;
    for (size_t i = 0; i < count; ++i) {
        unsigned char text[256] = {0};
        GetIndexString(text, labels, rows[i].label);
        label_space = std::max(label_space, slider_space_string(text, 3, 9));
    }
    // A Pascal string with its length byte, 5, in front. The literal is split because a hex escape
    // would otherwise take in the digits that follow. Its width reserves the room for values.
    const short value_space = slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 4, 9);
    for (size_t i = 0; i < count; ++i) {
        const slider_row& r = rows[i];
        builtin_layer_frame::set_user_item(d, r.item, draw);
        Rect box = builtin_layer_frame::item_box(d, r.item);
        apply_slider_space(&box, GetDialogWindow(d), label_space, value_space);
        char title[256];
        builtin_layer_frame::list_string(labels, r.label, title, sizeof title);
        out[i] = make_slider(&box, r.low, r.high, r.value, d, r.change, title, r.report, r.step);
        if (!out[i]) return false;
    }
    return true;
}

// Each entry is nulled once disposed of, so track_sliders passes over it from then on.
void dispose_sliders(slider** sliders, size_t count) {
    for (size_t i = 0; i < count; ++i) dispose_slider(sliders[i]), sliders[i] = nullptr;
}

// The first slider that contains the point takes the press, and the ones after it are not tried.
bool track_sliders(slider** sliders, size_t count, Point p) {
    for (size_t i = 0; i < count; ++i)
        if (sliders[i] && pt_in_slider(p, sliders[i])) {
            track_slider(sliders[i], &p);
            return true;
        }
    return false;
}

}  // namespace liquid_host
