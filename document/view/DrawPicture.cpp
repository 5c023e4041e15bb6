#include "document/view/DrawPicture.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/view/Rasterize.h"
#include "platform/qd/QDRects.h"
#include "scripts/registry/ScriptRegistry.h"

SInt32 span_buffer_size = 0;
UInt32* span_buffer = nullptr;
PixMapHandle span_pixmap = nullptr;
RgnHandle pVisRgn = nullptr;

namespace {

struct GhostInfo {
    SInt32 first = 0;
    SInt32 second = 0;
    SInt32 enabled = 1;
};

const CompositeServices& svc() { return composite_services(); }

bool allocate_span_buffer() {
    if (span_buffer && span_pixmap) return true;
    if (!RIP_memory_prep(0x100000)) return false;
    // On a cache line, so that rows as wide as a multiple of 16 pixels start on one: the
    // combine procedures take the pixels before a line's start one at a time.
    if (!span_buffer)
        span_buffer = new (std::align_val_t(64), std::nothrow) UInt32[kSpanBufferPixels];
    if (!span_buffer) return false;
    if (!span_pixmap) span_pixmap = NewPixMap();
    span_buffer_size = kSpanBufferPixels;
    return true;
}

picture* tracing_source(canvas* c) {
    // A frame stack's tracing paper is the frame before the one painted.
    if (c->frame_stack && document_services().frame_stack_tracing)
        if (picture* sheet = document_services().frame_stack_tracing(c)) return sheet;
    const bool tracing = svc().tracing_paper_shown ? svc().tracing_paper_shown(c)
                                                   : svc().clone_tracing && svc().clone_tracing();
    if (tracing && c->clone_source_invalid && !(c->flags & kCruiserCloneSource)) c->UpdateEmbeddedCloneSource();
    picture* src = svc().clone_source ? svc().clone_source() : nullptr;
    if (c->embedded_clone_source) src = c->embedded_clone_source;
    short type = svc().brush_clone_type ? svc().brush_clone_type() : 0;
    short dh = 0, dv = 0;
    if (svc().master_clone_delta) svc().master_clone_delta(&dh, &dv);
    const bool type_allows = type == 0 || (type == 1 && dh == 0 && dv == 0);
    if (!type_allows || !tracing || !src || src == c) return nullptr;
    if (!c->brush_lab_canvas && (src->width != c->width || src->height != c->height))
        return nullptr;
    if (svc().current_pattern && svc().current_pattern() == src) return nullptr;
    return src;
}

void blend_tracing(UInt32* a, const UInt32* b, SInt64 n, float o) {
    if (o == 0.5f) {
        for (SInt64 i = 0; i < n; ++i)
            a[i] = ((a[i] >> 1) & 0x7F7F7F7F) + ((b[i] >> 1) & 0x7F7F7F7F);
        return;
    }
    for (SInt64 i = 0; i < n; ++i) {
        UInt32 out = 0;
        for (int s = 0; s < 32; s += 8) {
            const float v =
                (1.0f - o) * float((a[i] >> s) & 0xFF) + o * float((b[i] >> s) & 0xFF) + 0.5f;
            out |= UInt32(std::clamp(int(v), 0, 255)) << s;
        }
        a[i] = out;
    }
}

// The depth of chunk (document rows and columns, one past the top and left of what is lit), as
// the flattened document has it for every save and print: the screen lights the relief the
// files do, hidden where a layer without depth covers it. Past the document's top and left the
// row and column beside are repeated, as the flattening lights its edges.
void composited_depth(canvas* c, const Rect& chunk, UInt32* work) {
    const int w = chunk.right - chunk.left;
    std::fill(work, work + SInt64(w) * (chunk.bottom - chunk.top), kNoDepthPixel);
    const short left = std::max<short>(chunk.left, 0), right = std::min<short>(chunk.right, c->width);
    const short top = std::max<short>(chunk.top, 0), bottom = std::min<short>(chunk.bottom, c->height);
    if (right <= left || bottom <= top) return;
    for (short r = top; r < bottom; ++r) {
        UInt32* row = work + SInt64(r - chunk.top) * w;
        pb_get_depth_composited(c, nullptr, r, left, short(right - left), row + (left - chunk.left));
        if (chunk.left < 0) row[0] = row[1];
    }
    if (chunk.top < 0) std::copy(work + w, work + 2 * w, work);
}

void impasto_band(canvas* c, const Rect& band, UInt32* work, SInt32 work_pixels) {
    Rect pb;
    c->transforms.window_rect_to_picture_rect(&band, &pb);
    const Rect whole{0, 0, c->height, c->width};
    if (!SectRect(&pb, &whole, &pb)) return;
    pb.top = short(pb.top - 1);
    pb.left = short(pb.left - 1);
    const int w1 = pb.right - pb.left;
    const int chunk_rows = work_pixels / w1;
    if (chunk_rows < 2) return;
    for (int top = pb.top;;) {
        const Rect chunk{short(top), pb.left, short(std::min<int>(top + chunk_rows, pb.bottom)),
                         pb.right};
        composited_depth(c, chunk, work);
        const Rect inner{short(chunk.top + 1), short(chunk.left + 1), chunk.bottom, chunk.right};
        Rect win, d;
        if (!EmptyRect(&inner)) {
            c->transforms.picture_rect_to_window_rect(&inner, &win);
            if (SectRect(&win, &band, &d)) {
                const Point p{d.top, d.left};
                CFixedPoint2 f;
                c->transforms.window_point_to_picture_fixed(&p, &f);
                const SInt32 origin[2] = {f.x, f.y};
                const Rect local{0, 0, short(inner.bottom - inner.top),
                                 short(inner.right - inner.left)};
                RasterizeTile(13, c->transforms.window_to_picture, d, origin, work + w1 + 1, inner,
                              short(w1), local, span_buffer, band, nullptr, c->impasto_map, nullptr,
                              0x10000);
            }
        }
        if (chunk.bottom >= pb.bottom) break;
        top = chunk.bottom - 1;
    }
}

// The tools that show a selected text's caret, selection, box and path handles: the text tool,
// direct selection and the add and remove point tools.
bool shows_text_selections(short tool) { return tool == 15 || tool == 16 || tool == 18 || tool == 19; }

// Over everything else the band shows, the selection of each selected text layer it meets.
void draw_text_selections(canvas* c, const Rect& band) {
    if (!svc().screen_render_text_selection || !document_services().current_tool ||
        !shows_text_selections(document_services().current_tool()))
        return;
    Rect P;
    c->transforms.window_rect_to_picture_rect(&band, &P);
    const short rows = short(band.bottom - band.top), columns = short(band.right - band.left);
    CruiserIterator it(&c->children, false, true);
    while (cruiser* l = it.next_item()) {
        if (l->IsHidden() || l->kind != kCruiserText || !l->selected) continue;
        CText* text = static_cast<text_cruiser*>(l)->text;
        Rect meet;
        if (!text || !SectRect(&l->bounds, &P, &meet)) continue;
        COffsetAffine2D to_band = c->transforms.picture_to_window;
        to_band.Translate(
            CFixedVector2{-(SInt32(band.left) << 16), -(SInt32(band.top) << 16)});
        svc().screen_render_text_selection(text, to_band, span_buffer, rows, columns,
                                           Rect{0, 0, rows, columns});
    }
}

// The active layer's own mask, shown and selected in the channel list, is drawn over the
// canvas wherever its values lie, past the layer's bounds. Only this document's own active
// layer is asked: another document's may be gone.
bool mask_shown_past_layer(canvas* c) {
    cruiser* l = cruiser::active_cruiser;
    if (l != c && (!l || l != c->floating_picture)) return false;
    if (!l->mask || !svc().layer_mask_selected || !svc().layer_mask_full_rect ||
        !svc().layer_mask_selected(l, c))
        return false;
    const Rect r = svc().layer_mask_full_rect(l);
    return !EqualRect(&r, &l->bounds);
}

}  // namespace

bool Lumivar_draw_picture(canvas* c, Rect* picture_rect, RgnHandle update_region) {
    return draw_picture(c, picture_rect, update_region);
}

bool draw_picture(canvas* c, Rect* picture_rect, RgnHandle update_region) {
    if (!c || !c->edit_area) return false;
    return draw_picture(*c->edit_area, picture_rect, update_region);
}

bool draw_picture(const LmvrEditArea& area, Rect* picture_rect, RgnHandle update_region) {
    canvas* c = svc().edit_area_canvas ? svc().edit_area_canvas(area) : nullptr;
    if (!c) return false;
    // The clone marker is drawn by exclusive-or: it comes off before the pixels under it are
    // drawn, and goes back over them after.
    const bool marker = svc().clone_marker_onscreen && svc().redraw_clone_marker &&
                        svc().clone_source && svc().clone_marker_onscreen() &&
                        svc().clone_source() == c;
    if (marker) svc().redraw_clone_marker();
    if (picture_rect && mask_shown_past_layer(c)) picture_rect = nullptr;
    // Lens layers render what changed beneath them first; what they rendered is drawn too.
    Rect lens_area = picture_rect ? *picture_rect : Rect{0, 0, c->height, c->width};
    if (document_services().update_lens) {
        document_services().update_lens(c, &lens_area, false);
        if (picture_rect) *picture_rect = lens_area;
    }
    bool interrupted = false;
    picture* tracing = tracing_source(c);
    const bool impasto = c->dd.valid() && c->impasto_map && c->impasto_on && !tracing;
    CGrafPtr port = svc().window_port ? svc().window_port(c) : nullptr;

    Rect window = c->image_rect;
    bool draw = true;
    if (svc().grid_fills_view && svc().grid_fills_view()) {
        window = c->view_rect;
        draw = !EmptyRect(&window);
    } else if (picture_rect) {
        Fixed r4[8];
        c->_picture_rect_to_window_rect4(picture_rect, r4);
        Rect bounds;
        Rect4Bounds(r4, &bounds);
        draw = SectRect(&bounds, &c->image_rect, &window);
    } else {
        draw = !EmptyRect(&window);
    }
    if (draw && !allocate_span_buffer()) return false;

    RgnHandle region = nullptr;
    if (draw) {
        const int W = window.right - window.left, H = window.bottom - window.top;
        int rows = span_buffer_size >= SInt64(W) * H ? H : span_buffer_size / W;
        if (tracing || impasto) {
            if (!(rows == H && span_buffer_size / W > 2 * H)) rows >>= 1;
        }
        rows = std::max(rows, 1);
        UInt32* second = span_buffer + SInt64(W) * rows;
        const SInt32 second_pixels = span_buffer_size - W * rows;
        SetPixMapBounds(span_pixmap, reinterpret_cast<Ptr>(span_buffer), short(rows), short(W),
                        W * 4);

        region = NewRgn();
        RectRgn(region, &window);
        // Without a window no port is clipped, and none is reset at the end.
        if (port) SetPort(port);
        if (port && svc().clip_image_area) svc().clip_image_area(area);
        if (!pVisRgn) pVisRgn = NewRgn();
        if (port)
            GetPortVisibleRegion(port, pVisRgn);
        else
            SetEmptyRgn(pVisRgn);

        const float opacity = svc().tracing_paper_opacity ? svc().tracing_paper_opacity() : 0.5f;
        for (int top = window.top; top < window.bottom; top += rows) {
            const Rect band{short(top), window.left,
                            short(std::min(top + rows, int(window.bottom))), window.right};
            const int band_rows = band.bottom - band.top;
            interrupted = c->Image(span_buffer, band, c->transforms, interrupted, update_region, c);
            if (impasto)
                impasto_band(c, band, second, second_pixels);
            if (tracing) {
                c->Image(second, band, c->transforms, interrupted, nullptr, tracing);
                blend_tracing(span_buffer, second, SInt64(rows) * W, opacity);
            }
            if (svc().render_grid) svc().render_grid(area, span_buffer, band);
            draw_text_selections(c, band);
            // An interrupted band is not shown, so what it drew before the interruption is
            // missed as well.
            if (interrupted && update_region) add_missed_rect(update_region, band);
            if (interrupted) continue;
            if (svc().apply_color_transform)
                svc().apply_color_transform(c, span_buffer,
                                            (*span_pixmap)->rowBytes & kPixMapRowBytesMask,
                                            short(band_rows));
            if (port) {
                const Rect from{0, 0, short(band_rows), short(W)};
                CopyBits(*span_pixmap, GetPortBitMapForCopyBits(port), &from, &band, ditherCopy,
                         nullptr);
            }
        }
    }

    if (region) {
        if (!full_playback && QDIsPortBuffered(port)) QDFlushPortBuffer(port, region);
        DisposeRgn(region);
    }
    draw_ghosts(c);
    if (port) {
        Rect plane{-32767, -32767, 32767, 32767};
        ClipRect(&plane);
    }
    if (c->guide_info && c->guide_info->shown && svc().draw_guides) svc().draw_guides(c);
    if (port && svc().draw_annotations) svc().draw_annotations(c);
    if (marker) svc().redraw_clone_marker();
    return interrupted;
}

void add_missed_rect(RgnHandle update, const Rect& r) {
    RgnHandle part = NewRgn();
    RectRgn(part, &r);
    if (pVisRgn) SectRgn(part, pVisRgn, part);
    UnionRgn(update, part, update);
    DisposeRgn(part);
}

void draw_ghosts(canvas* c) {
    if (!c) return;
    if (c->ghost_info && static_cast<GhostInfo*>(c->ghost_info)->enabled == 0) return;
    if (c->edit_area && svc().draw_tool_overlay) svc().draw_tool_overlay(*c->edit_area);
}

void create_ghost_info(canvas* c) {
    if (!c) return;
    destroy_ghost_info(c);
    c->ghost_info = new GhostInfo;
}

void destroy_ghost_info(canvas* c) {
    if (!c) return;
    delete static_cast<GhostInfo*>(c->ghost_info);
    c->ghost_info = nullptr;
}
