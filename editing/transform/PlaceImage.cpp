/*
 * Places an image in the current document as a reference layer, at a spot and scale picked in a
 * dialog. While the dialog runs, its event filter trails an outline behind the pointer; a click in
 * the document or OK ends the loop, the chosen window point and scales become a transform, and
 * do_place builds, inserts and records the layer. Filter, delegate and loop share one PlaceDialog
 * on the stack, reached through gDialog. The outline is drawn in XOR, so its shown flag must match
 * the screen until a click. place_image_reference and do_place take over the image and dispose of
 * it on failure as well as success.
 */
#include "editing/transform/PlaceImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/qd/QDDrawing.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "scripts/tokens/TokenWriter.h"

// False also when the item is not a control, so a missing box reads as unchecked.
bool dialog_check_box(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlValue(c) != 0;
}

void set_dialog_check_box(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// The dialog's last position, kept between runs. It is used only once place_first_use has been
// cleared, which happens when OK is hit; Cancel and a click in the document leave it as it was.
UInt8 place_first_use = 1;
short place_dialog_top = 0;
short place_dialog_left = 0;

namespace {

// Hooks supplied by the program. Optional ones are tested before each call; without
// centered_dialog the dialog path refuses to start.
PlaceServices gServices;

constexpr short kLayerAdjuster = 2;
// The top byte is transparency: 0xFF is fully clear and 0 is opaque, so masking a pixel with
// kColour makes it opaque, as in 0x80123456 giving 0x00123456.
constexpr UInt32 kClear = 0xFF000000;
constexpr UInt32 kColour = 0x00FFFFFF;
constexpr short kMaskChannel = 3;
constexpr size_t kLayerNameLength = 32;
// Header, the two flags and the twelve transform values.
constexpr SInt32 kPlaceFixedLength = 60;


void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

bool check_box(DialogRef d, short item) { return dialog_check_box(d, item); }
void set_check_box(DialogRef d, short item, bool on) { set_dialog_check_box(d, item, on); }

// Pixel-exact scale of a side: t(side · 65536 · factor · 2^-16), rounded to whole pixels.
long scaled_side(short side, Fixed factor) {
    // The product is a 16.16 value, and adding half before the shift rounds it: side 301 at 0x8000
    // (one half) is 150.5 and gives 151.
    const long v = long(double(side) * 65536.0 * double(factor) / 65536.0);
    return (v + 0x8000) >> 16;
}

// A side in window pixels at the document's zoom; an outline wider than a window can be is
// drawn as wide as one can.
short window_side(const canvas& doc, long side) {
    constexpr long kWidest = 32767;
    if (side < 0) side = 0;
    // Both the zoomed and the unzoomed side are checked before the cast, since either could be too
    // large for a short.
    if (double(side) * double(doc.view_scale) / 65536.0 >= double(kWidest) || side > kWidest)
        return short(kWidest);
    short a = short(side), b = 0;
    doc._picture_to_window_pair(&a, &b);
    return a;
}

// The row buffer of the image's width: its colour plane made opaque, or its mask's values as
// its transparency, with every layer and the depth plane composited in and then dropped.
bool flatten(canvas* image, user_mask* mask) {
    // The buffer is allocated before anything is changed, so a false return leaves the image as it
    // was.
    std::vector<UInt32> row;
    try {
        row.resize(size_t(image->width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool composite = image->HasChildren() || image->dd.valid();
    for (short y = 0; y < image->height; ++y) {
        if (composite)
            pb_get_composited(image, y, 0, image->width, row.data(), false, false, false);
        else
            RIP_pb_get(image->pd, y, 0, image->width, row.data());
        // Replaces only the transparency byte of the row just read. Without a usable mask the row
        // is made opaque instead, whatever transparency compositing left in it.
        if (mask && mask->pixels.valid())
            RIP_pb_get_mask(mask->pixels, y, 0, image->width, row.data(), kMaskChannel, false);
        else
            for (UInt32& p : row) p &= kColour;
        RIP_pb_put(image->pd, y, 0, image->width, row.data());
    }
    if (composite) {
        // Layers and depth can go only after the last row, because compositing reads them for each
        // one. Each layer is unlinked before it is disposed of, which also moves the loop on to
        // the next.
        while (image->HasChildren()) {
            cruiser* c = cruiser::FromLink(image->children.next);
            remqueue(&c->link);
            dispose_cruiser(c);
        }
        // Cleared because the current layer may be one of those just disposed of.
        image->floating_picture = nullptr;
        image->dd.dispose();
    }
    image->pd->SetConstValue(kClear);
    image->is_document = 1;
    return true;
}

// XOR drawing: a second call with the same rectangle restores the pixels, so the same routine
// shows and removes the outline. Drawing is clipped to the document view, and the port and clip
// are put back for the dialog's own drawing.
void frame_outline(canvas* doc, const Rect& r) {
    if (!doc || !doc->window) return;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(doc->window);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    ClipRect(&doc->view_rect);
    PenMode(patXor);
    FrameRect(&r);
    PenMode(patCopy);
    SetClip(clip);
    DisposeRgn(clip);
    QDFlushPortBuffer(GetWindowPort(doc->window), nullptr);
    SetPort(saved);
}

// What the dialog's event filter works on while the dialog runs.
struct PlaceDialog {
    // outline_template is centred on the origin and follows the scales; outline is the rectangle
    // last drawn. They are kept apart so that a scale change cannot alter the rectangle needed to
    // erase what is on screen.
    canvas* doc = nullptr;
    Rect outline_template{0, 0, 0, 0};
    Rect outline{0, 0, 0, 0};
    bool shown = false;
    Point where{0, 0};
    bool done = false;
    // A position no pointer is expected to have, so that the next idle event counts as a move.
    Point last{-32768, -32768};
    PlaceImageReferenceEventDelegate delegate;
};
// Set only while the dialog loop runs; the filter has no context argument and finds its state
// here.
PlaceDialog* gDialog = nullptr;

// The point in the document window's content, local to it; false elsewhere.
bool in_document(const PlaceDialog& p, Point global, Point* local) {
    // local is written only on true. The port is switched because GlobalToLocal converts by the
    // current port.
    WindowRef w = nullptr;
    if (FindWindow(global, &w) != inContent || w != p.doc->window) return false;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(w);
    *local = global;
    GlobalToLocal(local);
    SetPort(saved);
    return true;
}

// Returning false leaves the event to ModalDialog; returning true ends that ModalDialog call with
// the item given.
Boolean place_filter(DialogRef, EventRecord* e, DialogItemIndex* item) {
    PlaceDialog* p = gDialog;
    if (!p || !e) return false;
    Point local{0, 0};
    switch (e->what) {
        case nullEvent:
            if (in_document(*p, e->where, &local)) {
                // A pointer at rest is not redrawn, which avoids flicker; a new scale therefore
                // shows at the next move.
                if (local.h == p->last.h && local.v == p->last.v && p->shown) return false;
                // The old outline is erased with its stored rectangle before that rectangle is
                // overwritten.
                if (p->shown) frame_outline(p->doc, p->outline);
                p->outline = p->outline_template;
                OffsetRect(&p->outline, local.h, local.v);
                frame_outline(p->doc, p->outline);
                p->shown = true;
                p->last = p->where = local;
            } else if (p->shown) {
                // Leaving the document hides the outline, and OK pressed then places at the centre
                // of the view instead.
                frame_outline(p->doc, p->outline);
                p->shown = false;
                p->last = Point{-32768, -32768};
            }
            set_cursor(-1);
            return false;
        case updateEvt:
            if (reinterpret_cast<WindowRef>(e->message) != p->doc->window) return false;
            // Takes the outline off and marks it hidden, so the next idle event draws it afresh.
            p->delegate.doUpdate();
            p->last = Point{-32768, -32768};
            return false;
        case mouseDown:
            if (!in_document(*p, e->where, &local)) return false;
            // The delegate sets done through its pointer, and the empty item makes the dialog loop
            // do nothing more before it tests done.
            p->delegate.doMouseDown(local);
            *item = kNoItem;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The services are copied, so the caller's structure need not outlive the call; null puts back the
// default set.
void install_place_services(const PlaceServices* services) {
    gServices = services ? *services : PlaceServices{};
}
const PlaceServices& place_services() { return gServices; }

// The largest scale, never above 1, at which the image fits nine tenths of the visible part of the
// document in both directions. With 1000 document pixels visible across, a 3000 wide image gets
// about 0.3 from its width, while a 500 wide one would get 1.8 and stays at 1. A side of zero is
// skipped, as it would be the divisor.
Fixed initial_place_scale(const canvas& doc, short image_width, short image_height) {
    const Point corners[2] = {{doc.view_rect.top, doc.view_rect.left},
                              {doc.view_rect.bottom, doc.view_rect.right}};
    Point a, b;
    doc._window_point_to_picture_point(&corners[0], &a);
    doc._window_point_to_picture_point(&corners[1], &b);
    const long width = b.h > a.h ? b.h - a.h : a.h - b.h;
    const long height = b.v > a.v ? b.v - a.v : a.v - b.v;
    Fixed s = 0x10000;
    if (image_width > 0) s = std::min<Fixed>(s, FixRatio(short(9 * width / 10), image_width));
    if (image_height > 0) s = std::min<Fixed>(s, FixRatio(short(9 * height / 10), image_height));
    return s;
}

// The outline in window pixels, centred on (0, 0) so that offsetting it by the pointer centres it
// there. An odd side keeps its full length: height 101 runs from -50 to 51.
Rect place_template(const canvas& doc, short image_width, short image_height, Fixed h_scale,
                    Fixed v_scale) {
    const short width = window_side(doc, scaled_side(image_width, h_scale));
    const short height = window_side(doc, scaled_side(image_height, v_scale));
    return Rect{short(-(height / 2)), short(-(width / 2)), short(height - height / 2),
                short(width - width / 2)};
}

// The destination is the outline's top-left corner, not the pointer, converted from window to
// document position in fixed point. The backward scales are reciprocals in 16.16: 0x8000 (one
// half) gives 131072, which is 2. Scales must be positive and above 2/65536, or the reciprocal
// does not fit in 32 bits.
void build_place_transform(const canvas& doc, ref_trans& t, Point where, Fixed h_scale,
                           Fixed v_scale, const Rect& outline) {
    const Point corner{short(where.v + outline.top), short(where.h + outline.left)};
    CFixedPoint2 dest;
    doc._window_point_to_picture_fixed(&corner, &dest);
    t = ref_trans{};
    t.v[kRefDestX] = dest.x;
    t.v[kRefDestY] = dest.y;
    t.v[kRefForwardsXX] = h_scale;
    t.v[kRefForwardsYY] = v_scale;
    t.v[kRefBackwardsXX] = SInt32(65536.0 / h_scale * 65536.0);
    t.v[kRefBackwardsYY] = SInt32(65536.0 / v_scale * 65536.0);
}

void rec_place(const unsigned char* path, const ref_trans& t, bool retain_mask, bool pyramid) {
    unsigned char p[256] = {0};
    if (path) std::memcpy(p, path, size_t(path[0]) + 1);
    const token_writer w{nullptr};
    // The path takes its length byte plus its characters, rounded up to an even count: 4
    // characters need 5 bytes and count as 6, and 5 characters also count as 6. A null path is
    // recorded as an empty string and counts as 2.
    w.header(kPlaceToken, kPlaceFixedLength + ((p[0] + 2) & ~1));
    w.s16(retain_mask ? 1 : 0);
    w.s16(pyramid ? 1 : 0);
    for (SInt32 v : t.v) w.s32(v);
    w.pstring(p);
}

// Also usable without the dialog, given a finished transform.
bool do_place(const ref_trans& t, canvas* image, pyramid* pyr, bool retain_mask,
              bool build_pyramid, const unsigned char* path) {
    canvas* doc = canvas::main_buffer;
    if (!image || !doc) {
        dispose_picture(image);
        return false;
    }
    user_mask* mask = nullptr;
    if (retain_mask && !emptyqueue(&image->masks))
        mask = reinterpret_cast<user_mask*>(image->masks.next);
    // Only the first mask is used, and the flag drops to false when there is none, so the layer
    // and the script record say what was really kept.
    retain_mask = mask != nullptr;
    if (!flatten(image, mask)) {
        out_of_memory_alert();
        dispose_picture(image);
        return false;
    }
    // Done before the new layer is added and made current.
    if (gServices.deselect_floater) gServices.deselect_floater(doc);
    layer* source = create_layer_from_canvas(image);
    layer* l = source ? create_reference(source, pyr, t, retain_mask, build_pyramid) : nullptr;
    if (!l) {
        dispose_picture_scrap(source);
        out_of_memory_alert();
        dispose_picture(image);
        return false;
    }
    // The name has to be taken while the image still exists; it is disposed of just below.
    l->name = image->getFileName();
    if (l->name.Length() > kLayerNameLength) l->name.SetLength(kLayerNameLength);
    dispose_picture(image);

    doc->AppendChild(l);
    // The layer is already in the document when its insertion is noted for undo.
    if (init_operations_undo(kPlaceToken, doc)) add_undo_insert(l, doc, doc);
    l->composite_method = 0;
    l->composite_depth = 0;
    l->opacity = 0xFFFF;
    make_reference_current(doc, l);
    // Records the transform the layer holds, with the mask flag as settled above.
    rec_place(path, l->ref_transform, retain_mask, build_pyramid);
    if (gServices.set_tool) gServices.set_tool(kLayerAdjuster);
    if (gServices.layers_changed) gServices.layers_changed();
    return true;
}

// Draw procedure of the framed user item; it is called for an item number and ignores others.
void place_update(DialogRef d, DialogItemIndex item) {
    if (item != kPlaceBox || !gServices.frame_titled_box) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, kPlaceBox, &type, &h, &box);
    gServices.frame_titled_box(d, box, kPlaceBox);
}

// Keeps pointers to the dialog's state rather than copies, so that state must outlive the
// delegate's use.
void PlaceImageReferenceEventDelegate::Init(canvas* doc, DialogRef dialog, bool* shown,
                                            Rect* outline, Point* where, bool* done) {
    doc_ = doc;
    dialog_ = dialog;
    shown_ = shown;
    outline_ = outline;
    where_ = where;
    done_ = done;
}

void PlaceImageReferenceEventDelegate::doMouseDown(Point where) {
    if (!done_) return;
    // The outline is taken off once; the shown flag stays so that the click is the place.
    if (shown_ && *shown_ && outline_) frame_outline(doc_, *outline_);
    // Set even if no outline was drawn, since this flag is what makes the caller use the clicked
    // point instead of the view's centre.
    if (shown_) *shown_ = true;
    if (where_) *where_ = where;
    clicked_ = true;
    *done_ = true;
}

void PlaceImageReferenceEventDelegate::doUpdate() {
    // After a click the outline is already gone though shown stays true; drawing again would bring
    // it back.
    if (!shown_ || !*shown_ || clicked_) return;
    if (outline_) frame_outline(doc_, *outline_);
    *shown_ = false;
}

bool place_image_reference(canvas* image, const FSSpec*, const unsigned char* path) {
    canvas* doc = canvas::main_buffer;
    if (!image) return false;
    if (!doc || !doc->window || !gServices.centered_dialog) {
        dispose_picture(image);
        return false;
    }
    const short width = image->width, height = image->height;
    // Both directions start from the one fitting scale, matching the Constrain box being checked
    // at first.
    Fixed h_scale = initial_place_scale(*doc, width, height), v_scale = h_scale;

    set_cursor(-1);
    std::string name(image->getFileName().StrGet());
    if (gServices.short_file_name) name = gServices.short_file_name(name);
    Str255 p0;
    // A Pascal string holds at most 255 characters, so a longer name is cut.
    p0[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(p0 + 1, name.data(), p0[0]);
    ParamText(p0, nullptr, nullptr, nullptr);
    DialogRef d = gServices.centered_dialog(kPlaceDialog);
    if (!d) {
        dispose_picture(image);
        return false;
    }
    if (!place_first_use && gServices.set_dialog_position)
        gServices.set_dialog_position(d, place_dialog_left, place_dialog_top);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, kPlaceBox, &type, &h, &box);
    // A user item's handle slot carries its draw procedure, so this must be set before the window
    // is shown.
    SetDialogItem(d, kPlaceBox, userItem, reinterpret_cast<Handle>(&place_update), &box);
    HideDialogItem(d, kPlaceBoxTitle);
    set_check_box(d, kPlaceConstrain, true);
    set_check_box(d, kPlaceRetainMask, false);
    set_check_box(d, kPlacePyramid, false);
    auto show_scale = [d](short item, Fixed s) {
        if (gServices.put_number) gServices.put_number(d, item, double(s) * 100.0 / 65536.0);
    };
    show_scale(kPlaceHScale, h_scale);
    show_scale(kPlaceVScale, v_scale);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kPlaceOK);
    if (gServices.modal_menus) gServices.modal_menus(true);
    SelectDialogItemText(d, kPlaceHScale, 0, 32767);

    PlaceDialog state;
    state.doc = doc;
    state.outline_template = place_template(*doc, width, height, h_scale, v_scale);
    state.delegate.Init(doc, d, &state.shown, &state.outline, &state.where, &state.done);
    // The previous state is saved and put back on closing, so a nested run leaves the outer
    // dialog's filter working.
    PlaceDialog* const outer = gDialog;
    gDialog = &state;
    auto close = [&] {
        gDialog = outer;
        DisposeDialog(d);
        if (gServices.modal_menus) gServices.modal_menus(false);
    };

    bool cancelled = false;
    // ModalDialog returns once for each item hit or filtered click. A click sets state.done
    // through the delegate, OK sets it here.
    while (!state.done && !cancelled) {
        DialogItemIndex hit = kNoItem;
        ModalDialog(&place_filter, &hit);
        switch (hit) {
            case kPlaceHScale:
            case kPlaceVScale: {
                // A number that cannot be read or is out of range leaves the scales and the
                // outline as they were.
                double percent = 0;
                if (!gServices.read_number ||
                    !gServices.read_number(d, hit, &percent, kPlaceLeastPercent, kPlaceMostPercent))
                    break;
                // Percent to 16.16, rounded: 50 gives 32768, and 33.3 gives 21823.
                const Fixed s = Fixed(percent * 0.01 * 65536.0 + 0.5);
                const bool constrain = check_box(d, kPlaceConstrain);
                // With Constrain on, the edited field sets both scales and is copied into the
                // other field. Checking the box alone changes no scale until a field is next
                // edited.
                if (hit == kPlaceHScale || constrain) h_scale = s;
                if (hit == kPlaceVScale || constrain) v_scale = s;
                if (constrain) {
                    const short other = hit == kPlaceHScale ? kPlaceVScale : kPlaceHScale;
                    if (gServices.put_number) gServices.put_number(d, other, percent);
                }
                state.outline_template = place_template(*doc, width, height, h_scale, v_scale);
                break;
            }
            case kPlaceHScaleLabel:
            case kPlaceHScaleUnit:
                SelectDialogItemText(d, kPlaceHScale, 0, 32767);
                break;
            case kPlaceVScaleLabel:
            case kPlaceVScaleUnit:
                SelectDialogItemText(d, kPlaceVScale, 0, 32767);
                break;
            case kPlaceConstrain:
            case kPlaceRetainMask:
            case kPlacePyramid:
                // The dialog reports the hit without changing the box, so it is toggled here.
                set_check_box(d, hit, !check_box(d, hit));
                break;
            case kPlaceOK: {
                short left = 0, top = 0;
                if (gServices.get_dialog_position) gServices.get_dialog_position(d, &left, &top);
                place_dialog_top = top;
                place_dialog_left = left;
                place_first_use = 0;
                state.done = true;
                break;
            }
            case kPlaceCancel:
                cancelled = true;
                break;
            default:
                break;
        }
    }
    // The boxes have to be read before close() disposes of the dialog.
    const bool retain_mask = check_box(d, kPlaceRetainMask);
    const bool pyramid = check_box(d, kPlacePyramid);
    if (cancelled) {
        // The document must be left without the XOR outline on it.
        if (state.shown) frame_outline(doc, state.outline);
        close();
        dispose_picture(image);
        return false;
    }
    // Three endings meet here: a click, OK with the outline showing, which uses its last position,
    // and OK with the outline hidden, which uses the middle of the view.
    Point where = state.where;
    if (state.shown) {
        // A click took the outline off already; Return with the pointer over the document
        // leaves it drawn.
        if (!state.delegate.clicked()) frame_outline(doc, state.outline);
    } else {
        where = Point{short((doc->view_rect.top + doc->view_rect.bottom) / 2),
                      short((doc->view_rect.left + doc->view_rect.right) / 2)};
    }
    close();
    ref_trans t;
    // Uses the template rather than the drawn outline, because it is relative to the pointer and
    // already reflects the latest scales.
    build_place_transform(*doc, t, where, h_scale, v_scale, state.outline_template);
    return do_place(t, image, nullptr, retain_mask, pyramid, path);
}
