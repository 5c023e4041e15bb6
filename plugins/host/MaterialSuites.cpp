/*
 * Supplies three tables of functions to plug-ins: material samples written into a caller's buffer,
 * memory blocks, and the current view's geometry. The sampling calls check their arguments and
 * then go through each_row, which asks an installed service or the clone reader for one row at a
 * time. Weave reads depend on a shared flag: while a lock is held they use the renderer already
 * started, otherwise a read starts and ends its own. The view calls find the current canvas and
 * flip the vertical axis between picture and artwork. The tables are built at the first request
 * and kept.
 */
#include "plugins/host/MaterialSuites.h"

#include <algorithm>
#include <new>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneSampling.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginBlocks.h"
#include "window/document/EditArea.h"

namespace material_suites_state {
// True only after weave_lock has started the renderer and until weave_unlock ends it; get_weave
// reads it to decide who ends the renderer.
bool g_weave_locked = false;
}  // namespace material_suites_state
using namespace material_suites_state;

namespace {

// In 16.16, as are the coordinates subtracted from it: a picture y of 100 becomes an artwork v of
// 692, and the same subtraction turns 692 back into 100.
constexpr Fixed kPageHeight = 792 << 16;

// Rows of a rectangle, each filled by its source; an empty or inverted rectangle (or one
// wider than a row request can be) is refused before anything is written.
template <typename Value, typename Data, typename Row>
AIErr each_row(Data* data, Value* buffer, Row row) {
    if (!data || !buffer) return kBadParameterErr;
    // The row call takes a 16-bit count, so left -20000 and right 20000, a width of 40000, are
    // refused here and not cut short by the cast below.
    const int32_t width = int32_t(data->right) - data->left;
    if (width <= 0 || width > 0x7FFF || data->bottom <= data->top) return kBadParameterErr;
    // Rows are packed with no padding, so the buffer must hold width times height values. With top
    // 10, left 5 and right 105, row 12 starts at element 200.
    for (int32_t r = data->top; r < data->bottom; ++r)
        row(SInt16(r), data->left, SInt16(width), buffer + size_t(r - data->top) * size_t(width));
    return kNoErr;
}

picture* clone_source() { return glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr; }

AIErr get_paper(AM1Data* d) {
    // A null block passes a null buffer on, which each_row refuses. With no grain_get installed
    // the call still succeeds and the buffer keeps what it held.
    return each_row(d, d ? d->values : nullptr, [](SInt16 r, SInt16 c, SInt16 n, UInt8* out) {
        if (material_services().grain_get) material_services().grain_get(r, c, n, out);
    });
}

AIErr get_grad(AM4Data* d) {
    return each_row(d, d ? d->pixels : nullptr, [](SInt16 r, SInt16 c, SInt16 n, UInt32* out) {
        // ramp_scan takes the output first and the column before the row, unlike the other row
        // readers.
        if (material_services().ramp_scan) material_services().ramp_scan(out, c, r, n);
    });
}

AIErr get_clone_rows(AM4Data* d, void (*get)(SInt16, SInt16, SInt16, UInt32*)) {
    if (!d || !d->pixels) return kBadParameterErr;
    // Tested after the pointers but before the rectangle: with no clone source, even an empty
    // rectangle answers kNoDocumentErr.
    if (!clone_source()) return kNoDocumentErr;
    return each_row(d, d->pixels, [get](SInt16 r, SInt16 c, SInt16 n, UInt32* out) { get(r, c, n, out); });
}
AIErr get_clone(AM4Data* d) { return get_clone_rows(d, clone_get); }
AIErr get_clone_lum(AM4Data* d) { return get_clone_rows(d, clone_get_lum); }

picture* current_pattern() {
    return material_services().current_pattern ? material_services().current_pattern() : nullptr;
}

// The pattern read as the clone source, untransformed; the clone source and mode come back.
AIErr get_pattern(AM4Data* d) {
    if (!d || !d->pixels) return kBadParameterErr;
    picture* pattern = current_pattern();
    // Both slots must exist before the swap, since both are written through below.
    if (!pattern || !glbLumivar.clone_source || !glbLumivar.clone_max) return kNoDocumentErr;
    // clone_get reads whatever source is set globally, so the pattern is put there for the length
    // of the read and the user's source must be kept for putting back.
    picture* const saved_source = *glbLumivar.clone_source;
    const SInt16 saved_mode = *glbLumivar.clone_max;
    *glbLumivar.clone_source = pattern;
    *glbLumivar.clone_max = 0;
    // The result is held and not returned at once, so a refused rectangle also reaches the lines
    // that restore the source and mode.
    const AIErr e = each_row(d, d->pixels, [](SInt16 r, SInt16 c, SInt16 n, UInt32* out) { clone_get(r, c, n, out); });
    *glbLumivar.clone_source = saved_source;
    *glbLumivar.clone_max = saved_mode;
    return e;
}

AIErr get_pattern_size(int16_t* height, int16_t* width) {
    picture* pattern = current_pattern();
    if (!pattern) return kNoDocumentErr;
    // Either output may be null when the caller wants only the other dimension.
    if (height) *height = pattern->height;
    if (width) *width = pattern->width;
    return kNoErr;
}

bool start_weave(const Rect& r) {
    const art_material_services& s = material_services();
    // The three entries are tested before the renderer starts, so after a true answer weave_get
    // and weave_end can be called without testing them again.
    return s.weave_start && s.weave_get && s.weave_end && s.weave_start(r);
}

AIErr get_weave(AM4Data* d) {
    if (!d || !d->pixels) return kBadParameterErr;
    if (d->left == d->right || d->top == d->bottom) return kBadParameterErr;
    const bool locked = g_weave_locked;
    // Under a lock nothing is started here, and the renderer begun for the lock's rectangle serves
    // the read.
    if (!locked && !start_weave(Rect{d->top, d->left, d->bottom, d->right})) return kNoDocumentErr;
    const AIErr e = each_row(d, d->pixels, [](SInt16 r, SInt16 c, SInt16 n, UInt32* out) {
        material_services().weave_get(r, c, n, out);
    });
    // Ends only a renderer started by this call, whatever each_row answered; ending a locked one
    // would leave the flag true with nothing running behind it.
    if (!locked) material_services().weave_end();
    return e;
}

AIErr weave_lock(const PFloaterRect* r) {
    // Refused before the present lock is touched, so a bad rectangle leaves an earlier lock in
    // force.
    if (!r || r->left == r->right || r->top == r->bottom) return kBadParameterErr;
    // A lock taken again is for its own rectangle: the renderer ends and starts over for it, as
    // the reads that follow are of that rectangle's rows. One that cannot start holds nothing.
    if (g_weave_locked) material_services().weave_end();
    // If a second lock fails to start, the first is already gone: the flag is false and a
    // following unlock answers kBadParameterErr.
    g_weave_locked = start_weave(Rect{r->top, r->left, r->bottom, r->right});
    return g_weave_locked ? kNoErr : kNoDocumentErr;
}

AIErr weave_unlock() {
    // Keeps weave_end paired with a successful start.
    if (!g_weave_locked) return kBadParameterErr;
    material_services().weave_end();
    g_weave_locked = false;
    return kNoErr;
}

AIErr current_color(uint32_t* out) {
    if (!out) return kBadParameterErr;
    *out = pBSR ? pBSR->cur_color : 0;
    return kNoErr;
}

AIErr background_color(uint32_t* out) {
    if (!out) return kBadParameterErr;
    *out = pBSR ? pBSR->bkg_color : 0x00FFFFFF;
    return kNoErr;
}

// The seed point stands at the rectangle's centre only while the extents are computed.
AIErr grad_rect(const PFloaterRect* new_rect, PFloaterRect* old_rect) {
    // The old extents are copied out before totrect is replaced, so the two arguments must be
    // separate structures. A null new_rect makes the call a plain query.
    if (old_rect) *old_rect = PFloaterRect{totrect.top, totrect.left, totrect.bottom, totrect.right};
    if (new_rect) {
        totrect = Rect{new_rect->top, new_rect->left, new_rect->bottom, new_rect->right};
        const SInt16 x = gseedx, y = gseedy;
        // The sum is taken in 32 bits: 30000 and 32000 add to 62000, too large for 16 bits, and
        // halve to 31000. An odd sum rounds down, so 10 and 21 give 15.
        gseedx = SInt16((int32_t(totrect.left) + totrect.right) >> 1);
        gseedy = SInt16((int32_t(totrect.top) + totrect.bottom) >> 1);
        if (material_services().gradient_rect_changed) material_services().gradient_rect_changed();
        gseedx = x;
        gseedy = y;
    }
    return kNoErr;
}

// The memory queries measure nothing: the check succeeds for any argument and the totals are zero.
AIErr check_memory(void*) { return kNoErr; }
AIErr total_memory(int32_t* a, int32_t* b) {
    if (a) *a = 0;
    if (b) *b = 0;
    return kNoErr;
}

// Null when there is no current edit area or it has no canvas; the view functions turn that into
// kNoDocumentErr before they look at their arguments.
canvas* viewed() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area ? area->GetCanvas() : nullptr;
}
// Artwork runs up from the page's foot; the picture runs down from its top.
AIFixedPoint artwork_of(const CFixedPoint2& p) { return AIFixedPoint{p.x, kPageHeight - p.y}; }

AIErr view_center(AIFixedPoint* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!out) return kBadParameterErr;
    *out = artwork_of(c->picture_anchor);
    return kNoErr;
}

// The artwork the window's view shows: the box about its corners, which a rotated view turns.
AIErr view_bounds(AIFixedRect* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!out) return kBadParameterErr;
    const Rect& v = c->view_rect;
    // All four corners are needed, because in a turned view any of them may hold an extreme.
    const CFixedPoint2 corners[4] = {{Fixed(v.left) << 16, Fixed(v.top) << 16},
                                     {Fixed(v.right) << 16, Fixed(v.top) << 16},
                                     {Fixed(v.left) << 16, Fixed(v.bottom) << 16},
                                     {Fixed(v.right) << 16, Fixed(v.bottom) << 16}};
    for (int i = 0; i < 4; ++i) {
        CFixedPoint2 p;
        c->_window_fixed_to_picture_fixed(&corners[i], &p);
        const AIFixedPoint a = artwork_of(p);
        // The first corner seeds the box; starting from zeros would wrongly take in the origin.
        if (i == 0) *out = AIFixedRect{a.h, a.v, a.h, a.v};
        out->left = std::min(out->left, a.h);
        out->right = std::max(out->right, a.h);
        // Artwork v grows upward, so bottom takes the least and top the greatest: picture y values
        // 0 and 100 give top 792 and bottom 692.
        out->bottom = std::min(out->bottom, a.v);
        out->top = std::max(out->top, a.v);
    }
    return kNoErr;
}

AIErr view_zoom(int32_t* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!out) return kBadParameterErr;
    *out = c->view_scale;
    return kNoErr;
}

AIErr view_rotation(int32_t* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!out) return kBadParameterErr;
    *out = c->view_angle;
    return kNoErr;
}

AIErr artwork_to_view(const AIFixedPoint* art, ZVTPoint* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!art || !out) return kBadParameterErr;
    const CFixedPoint2 p{art->h, kPageHeight - art->v};
    Point w;
    c->_picture_fixed_to_window_point(&p, &w);
    *out = ZVTPoint{w.v, w.h};
    return kNoErr;
}

AIErr view_to_artwork(const ZVTPoint* view, AIFixedPoint* out) {
    canvas* c = viewed();
    if (!c) return kNoDocumentErr;
    if (!view || !out) return kBadParameterErr;
    const Point w{view->v, view->h};
    CFixedPoint2 p;
    c->_window_point_to_picture_fixed(&w, &p);
    *out = artwork_of(p);
    return kNoErr;
}

// Instantiated once per name, so that the answer for a table entry carries that entry's own name.
template <const char* Name>
AIErr view_not_implemented(...) {
    return plugin_not_implemented(Name);
}
// Named arrays with static storage, since a string literal cannot be a template argument.
constexpr char kSetCenter[] = "zvtSetDocumentViewCenter", kSetZoom[] = "zvtSetDocumentViewZoom",
               kPort[] = "zvtGetDocumentViewPort", kBitmap[] = "zvtGetDocumentViewBitmap";

ZVTArtMaterialSuite* g_material = nullptr;
AIBlockSuite* g_block = nullptr;
AIDocumentViewSuite* g_view = nullptr;

}  // namespace

art_material_services& material_services() {
    // Made at the first call, so services can be installed whatever the order in which other
    // files' static objects are set up.
    static art_material_services s;
    return s;
}

const ZVTArtMaterialSuite* zvtArtMaterialInit() {
    // If the allocation fails the pointer stays null, the caller gets null and the next request
    // tries again.
    if (!g_material)
        g_material = new (std::nothrow) ZVTArtMaterialSuite{
            // The entries are matched by position alone. Several share one signature, so swapping
            // get_grad and get_weave would still compile and hand plug-ins the wrong material.
            get_paper, get_grad,       get_pattern,      get_pattern_size, get_weave,    get_clone,
            get_clone_lum, current_color, background_color, weave_lock,     weave_unlock, grad_rect};
    return g_material;
}

const AIBlockSuite* zvtBlockInit() {
    if (!g_block)
        g_block = new (std::nothrow) AIBlockSuite{zvtAllocateBlock, zvtDisposeBlock, zvtReallocateBlock,
                                                  zvtSizeOfMemoryBlock, check_memory, total_memory,
                                                  zvtNewHandle, zvtDisposHandle, zvtMemoryPrep};
    return g_block;
}

const AIDocumentViewSuite* zvtDocumentViewInit() {
    if (!g_view)
        g_view = new (std::nothrow) AIDocumentViewSuite{
            view_bounds, view_center, view_not_implemented<kSetCenter>, view_zoom,
            view_not_implemented<kSetZoom>, view_not_implemented<kPort>, view_not_implemented<kBitmap>,
            artwork_to_view, view_to_artwork, view_rotation};
    return g_view;
}

bool am_weave_is_locked() { return g_weave_locked; }
