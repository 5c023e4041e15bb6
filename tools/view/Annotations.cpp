/*
 * Keeps annotations, lines running from a source pixel to a label with that pixel's colour name,
 * and draws, picks, prints, deletes and scripts them. The ends are stored relative to the owning
 * picture, so drawing and hit testing go through compute_annotation_src_dest, which adds the
 * owner's offset and converts to window points. A mouse drag and a played token both end in
 * make_annotation, which labels, stores, records and selects the new line. The selection is shared
 * by all of this and held as an owner and an index; its old label is invalidated before it
 * changes, so that the highlight goes away.
 */
#include "tools/view/Annotations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/resample/PixelLoading.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocEvent.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

// May stay null: labels are then built from an empty name with exact false. It is given the pixel
// without its top byte.
void (*annotation_color_name)(UInt32 pixel, std::string* name, bool* exact) = nullptr;
// Flipped by toggle_display_annotations. draw_annotations does not look at it, so a caller that
// honours it has to test it first.
bool annotations_shown = true;
AnnotationSelection annotation_selection;

namespace {

constexpr UInt8 kSpaceKeyCode = 49;
// Fixed numbers with 16 fraction bits: 16 times magnification at most, and 65536 / 100 = 655,
// about one hundredth, at least.
constexpr Fixed kMostAnnotateZoom = 16 << 16, kLeastAnnotateZoom = 65536 / 100;

constexpr short kLabelFont = 0, kLabelSize = 9, kSystemSize = 12;
// The header's 8 bytes and four 2-byte coordinates, 16 in all. A token of another length is not
// read as an annotation.
constexpr SInt32 kTokenLength = 8 + 4 * 2;

bool is_image(const cruiser* c) { return c && (c->is_document || c->kind == kCruiserPicture); }

// The owner's offset in the document: none for the document itself.
Point offset_of(const picture* owner) {
    if (!owner || owner->is_document) return Point{0, 0};
    return Point{owner->origin_v, owner->origin_h};
}

// The image layers directly below g (groups searched through), in list order.
template <typename F>
void each_image_layer(cruiser_group* g, F&& f) {
    // The list is circular with g->children as its head, so the walk ends on coming back to the
    // head. A null next means there is no list to walk.
    if (!g || !g->children.next) return;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserPicture)
            f(static_cast<picture*>(c));
        else if (c->kind == kCruiserGroup)
            each_image_layer(static_cast<cruiser_group*>(c), f);
    }
}

// Measures in the current port's font, so the port and the label font must be set before the call.
// The length is bounded because a label may fill its array without a terminating zero.
short label_width(const Annotation& a) {
    return TextWidth(a.label, 0, short(strnlen(a.label, kAnnotationLabelBytes)));
}

void set_label_font() {
    TextFont(kLabelFont);
    TextSize(kLabelSize);
}
void set_system_font() {
    TextFont(0);
    TextSize(kSystemSize);
}

// Expects the caller to have set the window's port and the label font, as pick_annotation does
// once for its whole loop.
Rect text_rect(const LmvrEditArea& area, const picture* owner, const Annotation& a) {
    Point s{0, 0}, d{0, 0};
    compute_annotation_src_dest(a, area, owner, &s, &d);
    return compute_annotation_text_rect(s, d, label_width(a));
}

// doc_src is in document pixels, since the colour is read from the composited document and not
// from the owner's own pixels. Without a document the pixel counts as 0.
void relabel(canvas* doc, Annotation& a, Point doc_src) {
    std::string name;
    bool exact = false;
    const UInt32 pixel = doc ? load_pixel_composited(doc, doc_src.h, doc_src.v) : 0;
    if (annotation_color_name) annotation_color_name(pixel & 0x00FFFFFF, &name, &exact);
    set_annotation_label(a, annotation_label(name, exact));
}

void invalidate(LmvrEditArea* area, const picture* owner, const Annotation& a) {
    if (area) area->InvalidateWindow(annotation_rect(*area, owner, a));
}

void invalidate_selection(LmvrEditArea* area) {
    if (Annotation* s = annotation_selection.get()) invalidate(area, annotation_selection.owner, *s);
}

bool read_values(session_channel* c, const token_header* h, SInt16 v[4]) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    // A failed read stops here with v only partly filled, so callers must not use v after a false
    // answer.
    for (int i = 0; i < 4; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 2, kElementShorts)) return false;
    return true;
}

void write_values(session_channel* c, const SInt16 v[4]) {
    const token_writer w{c};
    w.header(kAnnotationToken, kTokenLength);
    for (int i = 0; i < 4; ++i) w.s16(v[i]);
}

}  // namespace

// Looks the annotation up afresh on each call, which keeps the selection usable when the list
// grows and its storage moves. The pointer returned is good only until the list changes; an index
// past the end gives null.
Annotation* AnnotationSelection::get() const {
    return owner && index < owner->annotations.size() ? &owner->annotations[index] : nullptr;
}

void compute_annotation_src_dest(const Annotation& a, const LmvrEditArea& area, const picture* owner,
                                 Point* src, Point* dst) {
    // The owner's origin is added before the conversion to window points: a source stored at h 20
    // in a layer whose origin_h is 100 is document pixel 120.
    const Point o = offset_of(owner);
    const Point s{SInt16(a.src_v + o.v), SInt16(a.src_h + o.h)}, d{SInt16(a.dst_v + o.v), SInt16(a.dst_h + o.h)};
    area.picture_point_to_window_point(&s, src);
    area.picture_point_to_window_point(&d, dst);
}

// The window rectangle covering both the line and its label. It sets the port and font itself
// because the label's width depends on them, and gives the earlier port back, so it can be called
// from anywhere.
Rect annotation_rect(const LmvrEditArea& area, const picture* owner, const Annotation& a) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (canvas* doc = area.GetCanvas(); doc && doc->window) SetPortWindowPort(doc->window);
    set_label_font();
    Point s{0, 0}, d{0, 0};
    compute_annotation_src_dest(a, area, owner, &s, &d);
    const Rect label = compute_annotation_text_rect(s, d, label_width(a));
    set_system_font();
    if (saved) SetPort(saved);
    // The ends may lie in either order, so the smaller coordinate of each pair becomes the top or
    // left edge.
    Rect r{std::min(s.v, d.v), std::min(s.h, d.h), std::max(s.v, d.v), std::max(s.h, d.h)};
    r.top = std::min(r.top, label.top), r.left = std::min(r.left, label.left);
    r.bottom = std::max(r.bottom, label.bottom), r.right = std::max(r.right, label.right);
    // One pixel more on each side covers the thickness of the line, which the pen draws below and
    // to the right of its end points.
    InsetRect(&r, -1, -1);
    return r;
}

// src and dst are document pixels. They are stored relative to the owner but recorded as given, so
// that a script does not depend on the owner's position. An owner that is neither the document nor
// an image layer is refused.
void make_annotation(LmvrEditArea* area, picture* owner, Point src, Point dst) {
    if (!area || !is_image(owner)) return;
    canvas* doc = area->GetCanvas();
    Annotation a;
    const Point o = owner == doc ? Point{0, 0} : offset_of(owner);
    // The inverse of the sum in compute_annotation_src_dest: document pixel 120 in a layer with
    // origin_h 100 is kept as 20.
    a.src_v = SInt16(src.v - o.v), a.src_h = SInt16(src.h - o.h);
    a.dst_v = SInt16(dst.v - o.v), a.dst_h = SInt16(dst.h - o.h);
    relabel(doc, a, src);
    owner->annotations.push_back(a);
    invalidate(area, owner, owner->annotations.back());
    rec_annotation(src, dst);
    // Must come before the selection is replaced, because it finds the old label through
    // annotation_selection.
    invalidate_selection(area);
    annotation_selection = {owner, owner->annotations.size() - 1};
}

void back_annotate(LmvrEditArea* area, picture* owner, Annotation& a, UInt32 pixel) {
    // Invalidated before and after the change of label: the new name may be shorter or longer, and
    // the old rectangle can only be worked out while the old label is in place.
    invalidate(area, owner, a);
    std::string name;
    bool exact = false;
    if (annotation_color_name) annotation_color_name(pixel & 0x00FFFFFF, &name, &exact);
    set_annotation_label(a, annotation_label(name, exact));
    invalidate(area, owner, a);
}

// Renames the annotations whose source pixel was filled. The filled test gets points in pict's own
// coordinates, without its offset in the document, and the new colour is read from pict's own
// pixels.
void back_annotate_fill(LmvrEditArea* area, picture* pict, bool (*filled)(Point p)) {
    if (!is_image(pict) || !filled || !pict->pd) return;
    for (Annotation& a : pict->annotations) {
        const Point src{a.src_v, a.src_h};
        if (!filled(src)) continue;
        UInt32 pixel = 0;
        RIP_pb_get(pict->pd, src.v, src.h, 1, &pixel);
        back_annotate(area, pict, a, pixel);
    }
}

namespace {

// The lines and labels of pict and its image layers, drawn into the port set; each one's
// rectangle is added to `drawn`.
void draw_annotations_into(LmvrEditArea& area, picture* pict, RgnHandle drawn) {
    // The selected annotation is recognised by its address below, so the lists must not change
    // while they are drawn.
    const Annotation* selected = annotation_selection.get();
    RgnHandle one = NewRgn();
    for (const Annotation& a : pict->annotations) {
        Point s{0, 0}, d{0, 0};
        compute_annotation_src_dest(a, area, pict, &s, &d);
        MoveTo(s.h, s.v);
        LineTo(d.h, d.v);
        Rect label = compute_annotation_text_rect(s, d, label_width(a));
        MoveTo(short(label.left + 2), short(label.top + 9));
        DrawText(a.label, 0, short(strnlen(a.label, kAnnotationLabelBytes)));
        // Inverted after the text is drawn, so the highlight covers box and letters together.
        if (&a == selected) InvertRect(&label);
        Rect r{std::min(s.v, d.v), std::min(s.h, d.h), std::max(s.v, d.v), std::max(s.h, d.h)};
        UnionRect(&r, &label, &r);
        InsetRect(&r, -1, -1);
        RectRgn(one, &r);
        UnionRgn(drawn, one, drawn);
    }
    DisposeRgn(one);
    // Each layer passes itself as the owner, so its own offset is applied to its lines. They all
    // gather in the same region for the single flush in draw_annotations.
    each_image_layer(pict, [&](picture* layer) {
        if (!layer->annotations.empty()) draw_annotations_into(area, layer, drawn);
    });
}

}  // namespace

void draw_annotations(LmvrEditArea& area, picture* pict) {
    canvas* doc = area.GetCanvas();
    if (!doc || !doc->window || !pict) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(doc->window);
    ClipRect(&doc->view_rect);
    ForeColor(blackColor);
    PenNormal();
    set_label_font();
    RgnHandle drawn = NewRgn();
    draw_annotations_into(area, pict, drawn);
    set_system_font();
    // The clip is opened to the whole coordinate plane again, so later drawing in this window is
    // not held to view_rect.
    const Rect plane{-32767, -32767, 32767, 32767};
    ClipRect(&plane);
    // The redraw has flushed its bands already; the lines and labels are shown now, not at the
    // next flush (which a modal dialog's loop never makes). Only they are flushed: a stroke's
    // redraw of a few pixels would otherwise send the whole window to the screen each time.
    RgnHandle view = NewRgn();
    RectRgn(view, &doc->view_rect);
    SectRgn(drawn, view, drawn);
    DisposeRgn(view);
    GrafPtr port = GetWindowPort(doc->window);
    // Flushes only when called for the document itself, and only where something was drawn inside
    // the view.
    if (pict == doc && !EmptyRgn(drawn) && QDIsPortBuffered(port)) QDFlushPortBuffer(port, drawn);
    DisposeRgn(drawn);
    if (saved) SetPort(saved);
}

// Finds the annotation whose label holds the window point; a click on the line alone does not
// count. The picture's own list is searched before its layers, and the first match wins. owner and
// index may be null and are written only on a hit.
Annotation* pick_annotation(const LmvrEditArea& area, picture* pict, Point window_point, picture** owner,
                            size_t* index) {
    if (!pict) return nullptr;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (canvas* doc = area.GetCanvas(); doc && doc->window) SetPortWindowPort(doc->window);
    set_label_font();
    Annotation* hit = nullptr;
    for (size_t i = 0; i < pict->annotations.size() && !hit; ++i) {
        const Rect r = text_rect(area, pict, pict->annotations[i]);
        if (PtInRect(window_point, &r)) {
            hit = &pict->annotations[i];
            if (owner) *owner = pict;
            if (index) *index = i;
        }
    }
    set_system_font();
    if (saved) SetPort(saved);
    // The port and font are given back before the layers are searched, as each nested call sets
    // and restores them itself.
    if (!hit)
        each_image_layer(pict, [&](picture* layer) {
            // The walk cannot be broken off, so the test of hit keeps later layers from replacing
            // the match.
            if (!hit) hit = pick_annotation(area, layer, window_point, owner, index);
        });
    return hit;
}

Rect total_annotation_rect(const LmvrEditArea& area, picture* pict) {
    Rect total{0, 0, 0, 0};
    if (!is_image(pict)) return total;
    // Empty rectangles are skipped and the first real one replaces the zero start; otherwise the
    // point 0, 0 could be drawn into the total.
    auto unite = [&](Rect r) {
        if (r.top >= r.bottom || r.left >= r.right) return;
        if (total.top >= total.bottom || total.left >= total.right)
            total = r;
        else
            UnionRect(&total, &r, &total);
    };
    const TKVRect& b = area.GetBounds();
    // The bounds are wider than a Rect's 16 bits. Limiting them first turns 40000 into 32767,
    // where a plain cast would wrap to -25536.
    auto clamp = [](long x) { return SInt16(std::clamp<long>(x, -32767, 32767)); };
    const Rect bounds{clamp(b.top), clamp(b.left), clamp(b.bottom), clamp(b.right)};
    for (const Annotation& a : pict->annotations) {
        Rect r = annotation_rect(area, pict, a);
        SectRect(&r, &bounds, &r);
        unite(r);
    }
    each_image_layer(pict, [&](picture* layer) { unite(total_annotation_rect(area, layer)); });
    return total;
}

bool annotations_in_group(picture* pict) {
    if (!pict) return false;
    if (is_image(pict) && !pict->annotations.empty()) return true;
    bool any = false;
    each_image_layer(pict, [&](picture* layer) { any = any || !layer->annotations.empty(); });
    return any;
}

std::string postscript_label(const char* label) {
    std::string out;
    for (const char* c = label; *c && c < label + kAnnotationLabelBytes; ++c) {
        // Parentheses delimit a PostScript string and the backslash is its escape character, so
        // each gets a backslash in front; an unpaired parenthesis would otherwise upset the end of
        // the string.
        if (*c == '\\' || *c == '(' || *c == ')') out += '\\';
        out += *c;
    }
    return out;
}

void print_annotations(void* writer, const LmvrEditArea& area, picture* pict, AnnotationEmit emit, double scale,
                       double second_scale) {
    if (!pict || !emit) return;
    canvas* doc = area.GetCanvas();
    // The pen and font setup is sent once, by the call for the document. The nested calls for
    // layers rely on it, so the document has to come first.
    if (pict == doc) {
        emit(writer, "0 setgray\r");
        emit(writer, "0.5 setlinewidth\r");
        emit(writer, "currentfont 0.75 fact div scalefont setfont\r");
    }
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (doc && doc->window) SetPortWindowPort(doc->window);
    const Point o = offset_of(pict);
    for (const Annotation& a : pict->annotations) {
        const Point src{SInt16(a.src_v + o.v), SInt16(a.src_h + o.h)}, dst{SInt16(a.dst_v + o.v), SInt16(a.dst_h + o.h)};
        char line[200];
        std::snprintf(line, sizeof line, "newpath %d %d moveto\r", src.h, src.v);
        emit(writer, line);
        std::snprintf(line, sizeof line, "%d %d lineto stroke\r", dst.h, dst.v);
        emit(writer, line);
        // The screen width is rescaled for the printed font: a label 40 wide at scale 1 gives 40 *
        // 3 * 0.67 = 80.4, cut to 80. A scale of 0 gives width 0 and avoids the division.
        const double widened = scale != 0 ? double(label_width(a)) * (3.0 / scale) * 0.67 : 0.0;
        const short w = short(std::clamp(std::trunc(widened), -32768.0, 32767.0));
        const Rect label = compute_annotation_text_rect(src, dst, w);
        std::snprintf(line, sizeof line, "%d %d moveto\r", label.left + 2, label.top + 9);
        emit(writer, line);
        // The vertical flip keeps the letters upright on a page whose coordinates run downwards,
        // and gsave with grestore confines it to this label. A string is used because escaping can
        // make the label longer.
        const std::string text = "gsave " + std::to_string(label.left + 2) + " " + std::to_string(label.top + 9) +
                                 " translate 1 -1 scale (" + postscript_label(a.label) + ") show grestore\r";
        emit(writer, text.c_str());
    }
    if (saved) SetPort(saved);
    each_image_layer(pict, [&](picture* layer) { print_annotations(writer, area, layer, emit, scale, second_scale); });
}

void toggle_display_annotations() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area) return;
    annotations_shown = !annotations_shown;
    area->Invalidate();
}

bool delete_selected_annotation(LmvrEditArea* area) {
    Annotation* a = annotation_selection.get();
    if (!a) return false;
    // The rectangle must be invalidated while the annotation still exists.
    invalidate(area, annotation_selection.owner, *a);
    AnnotationList& list = annotation_selection.owner->annotations;
    list.erase(list.begin() + long(annotation_selection.index));
    // Cleared because the index would now name the next annotation: after deleting 1 of 0, 1, 2,
    // index 1 is the former 2.
    annotation_selection = {};
    return true;
}

void rec_annotation(Point src, Point dst) {
    // Tokens hold x before y, while a Point holds v before h, so the fields are named one by one.
    // Playback swaps them back.
    const SInt16 v[4] = {src.h, src.v, dst.h, dst.v};
    write_values(nullptr, v);
}

// Handles one keyword in every script mode. For example, "annotation source x 10 y 20 dest x 30 y
// 40" becomes the values 10, 20, 30, 40, and the same order is used for writing text and for
// playing.
bool proc_annotation(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[4] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("annotation", proc_annotation);
            register_token(kAnnotationToken, proc_annotation, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            // Signed 16-bit values, no range beyond that.
            if (!text || !kw_next(text, "source") || !kw_short(text, "x", &v[0], 1, 0) ||
                !kw_short(text, "y", &v[1], 1, 0) || !kw_next(text, "dest") || !kw_short(text, "x", &v[2], 1, 0) ||
                !kw_short(text, "y", &v[3], 1, 0) || !assure_eol(text))
                return false;
            // Written only once the whole line has parsed, so a faulty line leaves no partial
            // token.
            write_values(c, v);
            return true;
        case kScriptTokenToText: {
            if (!read_values(c, h, v)) return false;
            char line[120];
            std::snprintf(line, sizeof line, "annotation source x %d y %d dest x %d y %d\n", v[0], v[1], v[2], v[3]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_values(c, h, v)) return false;
            Point src{v[1], v[0]}, dst{v[3], v[2]};
            // The recorded points are document pixels; when the playback has a mapping, both are
            // passed through it before the annotation is made.
            if (const playback_state* m = mapping_of(text)) {
                xform_pnt(m, &src);
                xform_pnt(m, &dst);
            }
            canvas* doc = canvas::main_buffer;
            if (doc && doc->edit_area) {
                cruiser* current = cruiser::active_cruiser;
                // A played annotation goes to the active image layer if there is one, otherwise to
                // the document. This differs from a mouse drag, which takes the layer painted
                // under the source point.
                picture* owner = current && current != doc && current->kind == kCruiserPicture
                                     ? static_cast<picture*>(current)
                                     : static_cast<picture*>(doc);
                make_annotation(doc->edit_area, owner, src, dst);
            }
            return true;
        }
        case kScriptListElements:
            if (!h || h->length != kTokenLength) return false;
            for (short i = 0; i < 4; ++i) {
                // The offset is taken before the value is read past, so that it marks where the
                // value starts.
                add_sl_parameter(short(4 + i), get_session_offset(c), false, false, false);
                if (session_get_bytes(c, nullptr, 2, kElementBytes)) return false;
            }
            return true;
        default: return true;
    }
}

void install_annotation_scripts() {
    static const script_handler handlers[] = {proc_annotation};
    add_script_handlers(handlers, 1);
}

namespace {

// Whether a shown image layer is painted at the document point src: where it keeps its own
// transparency or has a mask, its pixel there is not transparent (top byte 255, or 0 with the
// transparency inverted); where it is weighted by the document's mask, the document's pixel
// there is not masked out (top byte 0, or 255 with that mask inverted).
bool painted_at(canvas* doc, layer* l, Point src) {
    const bool own = l->layer_flags[kLayerOwnMaskUsed] != 0 || l->mask != nullptr;
    if (own) {
        UInt32 pixel = 0;
        // The layer's pixels start at its origin, so the document point is shifted by it. The
        // caller has already checked that src lies within the layer's bounds.
        RIP_pb_get(l->pd, short(src.v - l->origin_v), short(src.h - l->origin_h), 1, &pixel);
        const UInt32 clear = l->layer_flags[kLayerOwnMaskInverted] ? 0 : 255;
        // Only full transparency rejects the point; a partly transparent pixel still counts as
        // painted.
        if ((pixel >> 24) == clear) return false;
    }
    if (l->selection_flags[kSelDrawModeOn]) {
        UInt32 pixel = 0;
        // The document's pixel is read at src without any shift, unlike the layer's above.
        RIP_pb_get(doc->pd, src.v, src.h, 1, &pixel);
        const UInt32 out = l->selection_flags[kSelDrawModeInside] ? 255 : 0;
        if ((pixel >> 24) == out) return false;
    }
    return true;
}

}  // namespace

// Gives the topmost visible image layer painted at src, or the document when none is. The result
// is null only without a document.
picture* annotation_owner_at(canvas* doc, Point src) {
    if (!doc) return nullptr;
    picture* found = nullptr;
    // Top down: the children list runs bottom up.
    std::function<void(cruiser_group*)> search = [&](cruiser_group* g) {
        if (!g->children.next) return;
        // The test of found ends this loop and, as the searches return, those of the enclosing
        // groups, so nothing lower replaces the topmost match.
        for (queue* q = g->children.previous; q && q != &g->children && !found; q = q->previous) {
            cruiser* c = cruiser::FromLink(q);
            // Skipping a hidden group here also skips everything inside it.
            if (c->IsHidden()) continue;
            if (c->kind == kCruiserGroup) {
                search(static_cast<cruiser_group*>(c));
                continue;
            }
            if (c->kind != kCruiserPicture || !PtInRect(src, &c->bounds)) continue;
            auto* l = dynamic_cast<layer*>(c);
            if (l && painted_at(doc, l, src)) found = l;
        }
    };
    search(doc);
    return found ? found : doc;
}

// changed may be null; otherwise it must outlive the delegate's use, as doMouseDown sets it to
// true when an annotation is made. Nothing here sets it back to false.
void AnnotateEventDelegate::Init(LmvrEditArea* area, DialogRef dialog, bool* changed) {
    changed_ = changed;
    IEventDelegate::Init(area, dialog);
}

bool annotate_space_down() {
    KeyMap keys;
    GetKeys(keys);
    const auto* bytes = reinterpret_cast<const UInt8*>(keys);
    // The key map has one bit per key code: 49 is byte 6 (49 >> 3), bit 1 (49 & 7).
    return (bytes[kSpaceKeyCode >> 3] >> (kSpaceKeyCode & 7)) & 1;
}

// Uses the same tests as annotate_view_click, so the cursor shows what a click would do; the two
// must be changed together.
int annotate_cursor(UInt32 modifiers) {
    if (!annotate_space_down()) return Vexlo::Lumivar::CCursor::kArrow;
    if (!(modifiers & cmdKey)) return kAnnotateHandCursor;
    return modifiers & optionKey ? kAnnotateZoomOutCursor : kAnnotateZoomInCursor;
}

// Answers true whenever the space bar is held over a document, even if the zoom was at its limit
// or the hand tool could not be entered, so the click never goes on to make an annotation.
bool annotate_view_click(LmvrEditArea* area, const DocEvent& event, DialogRef dialog) {
    canvas* doc = area ? area->GetCanvas() : nullptr;
    if (!doc || !annotate_space_down()) return false;
    if (event.modifiers & cmdKey) {
        const bool in = !(event.modifiers & optionKey);
        const Fixed now = doc->view_scale, next = annotate_zoom_step(now, in);
        if (next != now) {
            const DocPoint centre = event.docPoint;
            zoom_window(next, area, true, &centre);
            area->Invalidate();
        }
    } else {
        auto& tools = Vexlo::Lumivar::Tools::CToolSelector::Instance();
        // The hand tool is entered just for this one drag; LeaveTool must follow every successful
        // EnterTool.
        if (tools.EnterTool(kEditHandTool)) {
            if (Vexlo::Lumivar::Tools::CTool* hand = tools.GetCurrentTool()) hand->UseTool(event);
            tools.LeaveTool();
        }
    }
    if (dialog) SetPortDialogPort(dialog);
    return true;
}

// One step is a factor of 10/9 in or 9/10 out, held to the limits; a scale already at or beyond
// the limit comes back unchanged. Whole-number division drops the fraction, so in and out need not
// cancel exactly: 65536 goes to 72817 and back to 65535.
Fixed annotate_zoom_step(Fixed scale, bool zoom_in) {
    if (zoom_in) return scale >= kMostAnnotateZoom ? scale : std::min(Fixed(SInt64(scale) * 10 / 9), kMostAnnotateZoom);
    return scale <= kLeastAnnotateZoom ? scale : std::max(Fixed(SInt64(scale) * 9 / 10), kLeastAnnotateZoom);
}

void AnnotateEventDelegate::doMouseDown(const DocEvent& event) {
    // Counts every press, including those that select, move the view or find no document.
    ++presses_;
    LmvrEditArea* area = GetEditArea() ? GetEditArea() : event.area;
    canvas* doc = area ? area->GetCanvas() : nullptr;
    if (!doc || !doc->window) return;
    // With the space bar held the view moves instead: Command zooms in about the click, with
    // Option out, and alone the hand scrolls it.
    if (annotate_view_click(area, event, GetDialog())) return;
    const Point start = Point(event.winPoint);
    picture* owner = nullptr;
    size_t index = 0;
    if (pick_annotation(*area, doc, start, &owner, &index)) {
        // Called on both sides of the change, for the old label to lose its highlight and the new
        // one to gain it.
        invalidate_selection(area);
        annotation_selection = {owner, index};
        invalidate_selection(area);
        return;
    }
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPtr port = GetWindowPort(doc->window);
    SetPort(port);
    PenNormal();
    // In exclusive-or mode, drawing the same line twice restores what was beneath it, so the loop
    // erases the previous line without a redraw.
    PenMode(patXor);
    Point last = start;
    bool drawn = false;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
        // Without a movement the line stays as it is; redrawing it each time round would make it
        // flicker.
        if (where.h == last.h && where.v == last.v) continue;
        if (drawn) {
            MoveTo(start.h, start.v);
            LineTo(last.h, last.v);
        }
        MoveTo(start.h, start.v);
        LineTo(where.h, where.v);
        drawn = true;
        last = where;
    }
    // Removes the last line of the drag; the lasting one is drawn later from the stored
    // annotation.
    if (drawn) {
        MoveTo(start.h, start.v);
        LineTo(last.h, last.v);
    }
    // The pen mode belongs to the port, so it must be reset before the saved port is brought back.
    PenMode(patCopy);
    if (saved) SetPort(saved);
    if (last.h == start.h && last.v == start.v) return;
    Point from = start, to = last, src{0, 0}, dst{0, 0};
    area->window_point_to_picture_point(&from, &src);
    area->window_point_to_picture_point(&to, &dst);
    // When zoomed in, two different window points can fall on the same document pixel; such a drag
    // makes no annotation.
    if (src.h == dst.h && src.v == dst.v) return;
    make_annotation(area, annotation_owner_at(doc, src), src, dst);
    if (changed_) *changed_ = true;
}
