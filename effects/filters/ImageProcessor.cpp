/*
 * Softens, sharpens or high-passes a rectangle of a picture, of the selected channel or of a
 * layer's mask byte, through a square aperture worked by CPixelDatabase or a disc one handed to
 * apply_disc_filter. The settings are globals shared by the dialog, the script player and the
 * pixel work, so they must be set before a run begins. do_image_processor finds the target, shows
 * the dialog unless played back, opens the undo record and calls image_processor_rect, which the
 * previews use as well. The script handler carries the same settings between text, a token of
 * fixed length and a played run.
 */
#include "effects/filters/ImageProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/PictureOps.h"
#include "effects/filters/PixelKernels.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Holds the kind of filter for the length of one run: do_image_processor sets it and puts the
// earlier value back on each exit after that.
short operation = kSoftenOperation;
// 0 is the square aperture and 1 the disc; with another value image_processor_rect changes nothing
// and still answers true.
short aperture_type = 0;
// The radius in pixels, 0 to 100. Its fraction reaches the kernels, but the margin around the area
// uses the whole part alone.
float amount = 3.0f;
// Highlight and shadow are strengths from 0 to 1. The square kernels take them just for
// sharpening, while the disc filter is passed them for each kind.
float highlight = 1.0f;
float gshadow = 1.0f;
// Nonzero lets the square sharpening change that colour; the disc filter is not given these.
UInt8 sharpen_red = 1, sharpen_green = 1, sharpen_blue = 1;

namespace {

enum : short { kSoftenDialog = 534, kSharpenDialog = 535, kHighpassDialog = 536 };
enum : short { kAmountItem = 4, kSquareItem = 5, kDiscItem = 6, kHighlightItem = 7, kShadowItem = 8,
               kRedItem = 9, kGreenItem = 10, kBlueItem = 11 };
enum : short { kSliderLabels = 2, kAmountLabel = 159, kHighlightLabel = 163, kShadowLabel = 164 };
enum : short { kGeneralMessages = 1, kNoMemory = 11, kFilteringTitle = 609 };
enum : short { kOperationLabel = 460, kApertureLabel = 472, kAmountListLabel = 459, kHighlightListLabel = 466,
               kShadowListLabel = 467, kRedLabel = 473, kGreenLabel = 474, kBlueLabel = 475 };
// Header, two shorts, three floats, three shorts and the pad that keeps the record's size even
// in words.
constexpr SInt32 kTokenLength = 32;

// Copied from the run before the dialog opens, because the slider callbacks take no arguments and
// still have to tell the preview whether to blend through the selection.
bool im_use_mask = false;

void alert(short list, short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(list, index);
}

// Answers false when the service is not installed, so transparency then counts as not preserved.
bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }

// A layer whose transparency is its pixels' mask byte, softened with neither a channel nor its
// mask byte as the target, while transparency is not preserved.
bool masked_soften(picture* target, bool channel, bool mask_byte) {
    // The cast gives null for a picture that is not a layer, and the test of l below then answers
    // false before layer_flags is read.
    const layer* l = dynamic_cast<const layer*>(target);
    return operation == kSoftenOperation && l && !target->is_document && l->layer_flags[kLayerOwnMaskUsed] &&
           !channel && !mask_byte && !preserving();
}

// Widens r by the given number of pixels on each side and clips it to 0..height and 0..width. The
// sums are made in long, so they cannot wrap a short before the clipping. With a height of 100,
// rows 5..95 grown by 10 become 0..100. A growth of 0 only clips, which do_image_processor makes
// use of.
Rect grown(const Rect& r, long by, short height, short width) {
    return {short(std::max<long>(r.top - by, 0)), short(std::max<long>(r.left - by, 0)),
            short(std::min<long>(r.bottom + by, height)), short(std::min<long>(r.right + by, width))};
}

// A NaN or an infinity of either sign gives low, not the nearer end. std::clamp alone would let a
// NaN through, and turning that into a whole number is undefined.
float finite_in(float v, float low, float high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }

}  // namespace

// For the square aperture each path answers true, those that did nothing included; a false can
// come only from the disc filter. The kernels work on the target itself or on a fresh plane, over
// an area wider than rect, so the later steps must blend, put the margin back or, for a preview,
// restore everything.
bool image_processor_rect(picture* target, const Rect* rect, bool masked, bool preview) {
    if (!target || !rect) return true;
    if (aperture_type == 1) {
        const short kind = operation == kSoftenOperation ? kDiscSoften
                           : operation == kSharpenOperation ? kDiscSharpen
                                                            : kDiscHighpass;
        return apply_disc_filter(kind, target, rect, amount, highlight, gshadow, masked, preview);
    }
    if (aperture_type != 0) return true;
    canvas* doc = canvas::main_buffer;
    bool channel = false, mask_byte = false;
    effect_mask_targets(doc, &channel, &mask_byte);
    if (!doc || !target->pd.valid()) return true;
    // With a channel as target the kernels work on this mask plane and the picture's own colours
    // are only read.
    user_mask* plane = channel ? doc->selected_mask->mask : nullptr;
    if (channel && (!plane || !plane->pixels.valid())) return true;
    const bool softened_by_mask = masked_soften(target, channel, mask_byte);
    // work is the kernels' scratch plane. copy holds the unfiltered pixels, which the selection
    // blend, the margin and the end of a preview take back.
    picture_database work, copy;
    if (channel) {
        new_mask_plane(work, target->width, target->height, 0xFFFFFFFFu);
        new_mask_plane(copy, target->width, target->height, 0xFFFFFFFFu);
    } else {
        picture_database::new_database(work, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
        picture_database::new_database(copy, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    }
    const short width = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    // The row buffers are made before the size is tested, so the maximum with 1 matters: a width
    // of -3 cast to size_t would ask for an enormous block.
    std::unique_ptr<UInt32[]> fresh(new (std::nothrow) UInt32[size_t(std::max<short>(width, 1))]);
    std::unique_ptr<UInt32[]> old(new (std::nothrow) UInt32[size_t(std::max<short>(width, 1))]);
    // Giving up here, or just below when the preview has no buffer, comes before wk_start, so no
    // progress display is left open.
    if (!work.valid() || !copy.valid() || !fresh || !old || width <= 0 || height <= 0) return true;
    const DocumentServices& ds = document_services();
    FracProc progress = nullptr;
    UInt32* dst = nullptr;
    if (preview) {
        dst = preview_write_start();
        if (!dst) return true;
    } else {
        if (ds.set_cursor) ds.set_cursor(4);
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kFilteringTitle);
        if (ds.wk_start) ds.wk_start(title);
        progress = fracproc;
    }
    // Progress runs in three equal parts: the copy, the kernel and the writing back. wk_offset
    // moves on by a third between them, even when the copy is skipped.
    wk_stepfactor = 1.0f / 3.0f;
    wk_offset = 0.0f;
    const float radius = finite_in(amount, 0.0f, 100.0f);
    // The area the kernels work over. For rows and columns 10..50 and a radius of 2.7 the margin
    // is 2, giving 8..52 where the picture is large enough.
    const Rect E = grown(*rect, long(radius), target->height, target->width);
    picture_database& P = target->pd;
    picture_database M = plane ? plane->pixels : picture_database{};
    // Without a selection to blend through or a margin to put back, the kernel's pixels are the
    // result as they stand: the target as it was is kept by the undo record alone.
    const bool selected = is_selection(doc, nullptr);
    // E equals rect when the radius is below 1 or when clipping takes the margin away: a whole
    // target of 200 by 100 grown by 5 is clipped back to itself.
    const bool in_place = !preview && !selected && EqualRect(&E, rect);
    // A record opened for a whole run of a plain kernel waits for the target's tiles: the kernel
    // writes into fresh ones, which take the target's place, and the record keeps the target's
    // own. Any other run saves them first, by copying.
    const bool handing_over = in_place && !channel && !mask_byte && !softened_by_mask &&
                              colour_unsaved_for_undo(doc, target);
    picture_database result;
    if (handing_over && !AllocationRefused("effect result plane"))
        picture_database::new_database(result, target, target->width, target->height, P);
    // result is invalid both when the run is not handed over and when its plane could not be made.
    // Either way the kernel will write over the target's own tiles, so they have to be saved
    // first.
    if (!result.valid()) save_colour_for_undo(doc, target);
    // Must come before the kernel, which overwrites these pixels. It covers E and not just rect,
    // since the margin changes too.
    if (!in_place) copy_database(channel ? M : P, copy, &E, progress, channel);
    wk_offset += wk_stepfactor;
    CPixelDatabase kernels;
    // The same condition that filled copy above: only then are the original pixels still needed
    // after the kernel.
    kernels.KeepOriginal(!in_place);
    kernels.WriteTo(result);
    // Kept as a lambda because the run may need it twice, first into result and then, if that was
    // not taken, into the target. It reads P and M as they are when called.
    auto run_kernel = [&] {
        switch (operation) {
            case kSoftenOperation:
                // masked_soften is false for a channel or mask byte target, so the order of these
                // tests cannot send one of those to the wrong kernel.
                if (softened_by_mask)
                    kernels.MaskedSoften(target, P, work, &E, radius, progress);
                else if (mask_byte)
                    kernels.SoftenAlpha(target, P, work, &E, radius, progress);
                else if (channel)
                    kernels.SoftenUserMask(doc, M, work, &E, radius, progress);
                else
                    kernels.Soften(target, P, work, &E, radius, progress, false);
                break;
            case kSharpenOperation:
                if (mask_byte)
                    kernels.SharpenAlpha(target, P, work, copy, &E, radius, highlight, gshadow,
                                         progress);
                else if (channel)
                    kernels.SharpenUserMask(doc, M, work, copy, &E, radius, highlight, gshadow,
                                            progress);
                else
                    kernels.Sharpen(target, P, work, copy, &E, radius, highlight, gshadow,
                                    sharpen_red != 0, sharpen_green != 0, sharpen_blue != 0,
                                    progress, false);
                break;
            // Whatever is neither soften nor sharpen is a high-pass, matching the choice made for
            // the disc filter above.
            default:
                if (mask_byte)
                    kernels.HighpassAlpha(target, P, work, copy, &E, radius, progress);
                else if (channel)
                    kernels.HighpassUserMask(doc, M, work, copy, &E, radius, progress);
                else
                    kernels.Highpass(target, P, work, copy, &E, radius, progress, false);
                break;
        }
    };
    run_kernel();
    // The kernel could not write its result whole elsewhere, or the record would not take the
    // tiles: the target is as it was, saved now and changed where it lies. A stop ends the run
    // there, the target untouched.
    if (result.valid() && !aborted &&
        !(kernels.Wrote() && hand_over_colour_for_undo(doc, target, result))) {
        save_colour_for_undo(doc, target);
        // With no plane set the kernel writes into the target, and the second pass reports over
        // the middle third of the progress again.
        kernels.WriteTo({});
        wk_offset = wk_stepfactor;
        run_kernel();
    }
    result.release();
    wk_offset += wk_stepfactor;
    // With no selection and no margin nothing is left to blend or put back. in_place also rules
    // out a preview, so wk_start was reached and wk_done closes it.
    if (in_place) {
        if (ds.wk_done) ds.wk_done();
        return true;
    }
    // True when the run changes transparency itself, so that the blend through the selection
    // covers the mask byte as well as the colours.
    const bool alpha_blend = softened_by_mask || mask_byte;
    // A row of the filtered target (a channel's values in byte 0), and the unfiltered one.
    auto read_new = [&](short r, short left, short count, UInt32* out) {
        RIP_pb_get(P, r, left, count, out);
        if (channel) RIP_pb_get_mask(M, r, left, count, out, 0, false);
    };
    // For a channel, copy is a mask plane without colours, so these come from the picture and only
    // the channel's values from copy.
    auto read_old = [&](short r, short left, short count, UInt32* out) {
        if (channel) {
            RIP_pb_get(P, r, left, count, out);
            RIP_pb_get_mask(copy, r, left, count, out, 0, false);
        } else {
            RIP_pb_get(copy, r, left, count, out);
        }
    };
    // A preview filters the target itself, shows the rows of rect and then puts E back from copy.
    // That works because in_place is false for a preview, so copy was filled; leaving between the
    // kernel and that last copy would leave the target filtered.
    if (preview) {
        for (short r = rect->top; r < rect->bottom; ++r) {
            read_new(r, rect->left, width, fresh.get());
            if (masked) {
                read_old(r, rect->left, width, old.get());
                restore_frisket_mask(target, r, rect->left, width, fresh.get(), old.get(), alpha_blend);
            }
            for (short x = 0; x < width; ++x) {
                const UInt32 w = fresh[x];
                // A channel or mask byte is shown as grey by repeating its value in three bytes:
                // 0x80 becomes 0x808080. The channel value lies in byte 0, the mask byte in the
                // top one.
                dst[x] = channel ? (w & 0xFF) * 0x010101u : mask_byte ? (w >> 24) * 0x010101u : w;
            }
            dst += preview_write_next_scan(dst, width);
        }
        preview_write_end(dst, height);
        // The target as it was.
        copy_database(copy, channel ? M : P, &E, nullptr, channel);
        return true;
    }
    const short ew = short(E.right - E.left);
    // Rows of E are wider than those of rect, so fresh and old are too short for this pass.
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(std::max<short>(ew, 1))]);
    std::unique_ptr<UInt32[]> before(new (std::nothrow) UInt32[size_t(std::max<short>(ew, 1))]);
    if (!row || !before) {
        alert(kGeneralMessages, kNoMemory);
    } else {
        for (short r = E.top; r < E.bottom; ++r) {
            read_new(r, E.left, ew, row.get());
            read_old(r, E.left, ew, before.get());
            if (selected) restore_frisket_mask(target, r, E.left, ew, row.get(), before.get(), alpha_blend);
            // The kernels' margin around the area is put back: only the area is the run's, and
            // only the area is kept for Undo.
            for (short x = 0; x < ew; ++x) {
                // Right and bottom edges are exclusive. With E at columns 8..52 and rect at
                // 10..50, columns 8, 9, 50 and 51 take their old words.
                const short column = short(E.left + x);
                if (r < rect->top || r >= rect->bottom || column < rect->left || column >= rect->right)
                    row[x] = before[x];
            }
            if (channel) RIP_pb_put_mask(M, r, E.left, ew, row.get(), 0, false);
            else RIP_pb_put(P, r, E.left, ew, row.get());
            fracproc(float(r - E.top) / float(E.bottom - E.top));
        }
    }
    if (ds.wk_done) ds.wk_done();
    return true;
}

// --- The dialog

namespace {

// The 16.16 values the sliders work on. They stay valid for the sliders' whole life, and the
// callbacks copy them into the float settings.
SInt32 local_amount = 0, local_highlight = 0, local_shadow = 0;
void* sl_amount = nullptr;
void* sl_highlight = nullptr;
void* sl_shadow = nullptr;
// The settings as they stood before the dialog changed them, for its restore callback.
float kept_amount = 0, kept_highlight = 0, kept_shadow = 0;
short kept_aperture = 0;
UInt8 kept_switches[3] = {1, 1, 1};

// Rounds to the nearest 16.16 value for v of 0 or more: 3.0 gives 196608, and 0.1 gives 6553.6,
// which becomes 6554. The largest setting, 100, gives 6553600 and fits easily.
SInt32 fixed_of(float v) { return SInt32(double(v) * 65536.0 + 0.5); }

// While a slider is dragged the preview follows at once.
void im_preview_update() {
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    // p stays null when there is nothing to show; the filter is then skipped and the preview just
    // drawn again.
    if (p) image_processor_rect(p, &visible, im_use_mask, true);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// The slider has already stored its new value in local_amount; the setting must follow before the
// preview, which reads amount.
void amount_change() {
    amount = float(local_amount) / 65536.0f;
    im_preview_update();
}
void highlight_change() {
    highlight = float(local_highlight) / 65536.0f;
    im_preview_update();
}
void shadow_change() {
    gshadow = float(local_shadow) / 65536.0f;
    im_preview_update();
}

// Draws the slider that belongs to the item. Before fill has made it, or after dispose_sliders,
// the pointer is null and nothing is drawn.
void im_useritemproc(DialogRef, DialogItemIndex item) {
    void* s = item == kAmountItem ? sl_amount : item == kHighlightItem ? sl_highlight : item == kShadowItem ? sl_shadow : nullptr;
    if (s && effect_services().slider_draw) effect_services().slider_draw(s);
}

void set_control(DialogRef d, short item, bool on, bool enabled = true) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    if (!h) return;
    auto* control = reinterpret_cast<ControlRef>(h);
    SetControlValue(control, on ? 1 : 0);
    if (enabled) ActivateControl(control);
    else DeactivateControl(control);
}

// Brings the buttons into line with the settings. With the disc, the three colour boxes are shown
// ticked and disabled but sharpen_red and the others keep their values, so going back to the
// square shows the earlier choice.
void show_aperture(DialogRef d) {
    set_control(d, kSquareItem, aperture_type == 0);
    set_control(d, kDiscItem, aperture_type == 1);
    if (operation != kSharpenOperation) return;
    // The disc filter sharpens lightness: the channel switches do not apply to it.
    const bool square = aperture_type == 0;
    set_control(d, kRedItem, !square || sharpen_red, square);
    set_control(d, kGreenItem, !square || sharpen_green, square);
    set_control(d, kBlueItem, !square || sharpen_blue, square);
}

// Turns the dialog item into a user item drawn by im_useritemproc, keeping its box, then makes a
// slider over value. high and step are 16.16. Answers null when the slider service is missing.
void* make_item_slider(DialogRef d, short item, short label, long high, SInt32* value, long step, bool percent,
                       void (*change)()) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(im_useritemproc)), &box);
    if (!effect_services().slider_make) return nullptr;
    static const short kLabels[] = {kAmountLabel, kHighlightLabel, kShadowLabel};
    return effect_services().slider_make(d, item, kSliderLabels, label, kLabels, 3, 0, high, value, step, percent,
                                         change);
}

// Clearing each pointer makes a second call harmless and keeps later drawing or clicks away from a
// slider already disposed of.
void dispose_sliders() {
    for (void** s : {&sl_amount, &sl_highlight, &sl_shadow}) {
        if (*s && effect_services().slider_dispose) effect_services().slider_dispose(*s);
        *s = nullptr;
    }
}

// Answered by the dialog's ready callback: the amount slider must exist, and for sharpening the
// other two as well.
bool sliders_made = false;

// The local values are set before the sliders are made, because each slider is given a pointer to
// its own.
void fill(DialogRef d) {
    local_amount = fixed_of(amount);
    local_highlight = fixed_of(highlight);
    local_shadow = fixed_of(gshadow);
    // The range is 0 to 100.0, and the step of 0x10000 / 10, or 6553, is just under 0.1.
    sl_amount = make_item_slider(d, kAmountItem, kAmountLabel, 100L << 16, &local_amount, 0x10000 / 10, false, amount_change);
    sliders_made = sl_amount != nullptr;
    if (operation == kSharpenOperation) {
        sl_highlight = make_item_slider(d, kHighlightItem, kHighlightLabel, 1L << 16, &local_highlight, 0x10000 / 100,
                                        true, highlight_change);
        sl_shadow = make_item_slider(d, kShadowItem, kShadowLabel, 1L << 16, &local_shadow, 0x10000 / 100, true,
                                     shadow_change);
        sliders_made = sliders_made && sl_highlight && sl_shadow;
    }
    show_aperture(d);
    for (void* s : {sl_amount, sl_highlight, sl_shadow})
        if (s && effect_services().slider_draw) effect_services().slider_draw(s);
}

// Answers true when the hit changed a setting, false when there was nothing to do.
bool item(DialogRef d, short hit) {
    switch (hit) {
        case kAmountItem:
        case kHighlightItem:
        case kShadowItem: {
            void* s = hit == kAmountItem ? sl_amount : hit == kHighlightItem ? sl_highlight : sl_shadow;
            if (!s || !effect_services().slider_click) return false;
            SetPortDialogPort(d);
            if (!effect_services().slider_click(s, effect_press_point(d))) return false;
            // All three are read back whichever slider moved. The others still hold what fill
            // stored, so their settings come back the same to within 1/65536.
            amount = float(local_amount) / 65536.0f;
            highlight = float(local_highlight) / 65536.0f;
            gshadow = float(local_shadow) / 65536.0f;
            return true;
        }
        case kSquareItem:
        case kDiscItem:
            aperture_type = hit == kSquareItem ? 0 : 1;
            show_aperture(d);
            return true;
        case kRedItem:
        case kGreenItem:
        case kBlueItem: {
            // The colour switches count only for square sharpening, the one case in which
            // show_aperture enables them.
            if (operation != kSharpenOperation || aperture_type != 0) return false;
            UInt8& v = hit == kRedItem ? sharpen_red : hit == kGreenItem ? sharpen_green : sharpen_blue;
            v = v ? 0 : 1;
            show_aperture(d);
            return true;
        }
        default: return false;
    }
}

// Fills in the callbacks the dialog runs by. The lambdas capture nothing and work on the globals,
// so only one such dialog can be open at a time.
EffectDialog dialog_for(short op) {
    EffectDialog e;
    e.id = op == kSoftenOperation ? kSoftenDialog : op == kSharpenOperation ? kSharpenDialog : kHighpassDialog;
    e.fill = fill;
    e.keep = [] {
        kept_amount = amount;
        kept_aperture = aperture_type;
        kept_highlight = highlight;
        kept_shadow = gshadow;
        kept_switches[0] = sharpen_red;
        kept_switches[1] = sharpen_green;
        kept_switches[2] = sharpen_blue;
    };
    e.restore = [] {
        amount = kept_amount;
        aperture_type = kept_aperture;
        // The other operations have no highlight or shadow slider and ignore the colour switches,
        // so cancelling them puts back amount and aperture alone.
        if (operation == kSharpenOperation) {
            highlight = kept_highlight;
            gshadow = kept_shadow;
            sharpen_red = kept_switches[0];
            sharpen_green = kept_switches[1];
            sharpen_blue = kept_switches[2];
        }
    };
    e.item = item;
    e.preview = [](picture* p, const Rect& visible, bool masked) { image_processor_rect(p, &visible, masked, true); };
    e.closing = [](DialogRef) { dispose_sliders(); };
    e.modmask = op == kSoftenOperation && !preserving();
    e.ready = [] { return sliders_made; };
    return e;
}

}  // namespace

// Runs the filter once on the current target. Played back, it uses the settings the script handler
// has just stored and leaves undo_kind at 0.
void do_image_processor(short op, short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    im_use_mask = run.masked;
    const short previous = operation;
    // Set before the dialog, whose callbacks read it to choose their items and filter. The clamp
    // also keeps the index into kUndoKinds within its three entries.
    operation = std::clamp<short>(op, 0, 2);
    static const short kUndoKinds[3] = {21, 20, 22};
    short undo_kind = 0;
    if (!played_back) {
        const EffectDialog spec = dialog_for(operation);
        if (!run_effect_dialog(spec, run)) {
            operation = previous;
            return;
        }
        undo_kind = kUndoKinds[operation];
    }
    bool channel = false, mask_byte = false;
    effect_mask_targets(run.doc, &channel, &mask_byte);
    // The mask byte is a target only when the run goes to a layer.
    if (!run.to_layer) mask_byte = false;
    // A soften of transparency spreads past what was there: the area grows by the soften's reach.
    const bool spreads = operation == kSoftenOperation &&
                         (mask_byte || masked_soften(run.target, channel, mask_byte)) &&
                         !is_selection(run.doc, nullptr);
    // This must happen before effect_open_undo, which is handed the run with its areas. The grown
    // area is also given in document coordinates: a layer at top 20, left 30 with an area of rows
    // 0..50 and columns 0..60 gives rows 20..70 and columns 30..90, clipped to the document. A
    // selection confines the result, so nothing grows then.
    if (spreads) {
        const SInt16 m = CPixelDatabase::SoftenSidebearing(finite_in(amount, 0.0f, 100.0f));
        run.rect = grown(run.rect, m, run.target->height, run.target->width);
        const Rect b = run.target->bounds;
        run.doc_rect = grown(Rect{short(b.top + run.rect.top), short(b.left + run.rect.left),
                                  short(b.top + run.rect.bottom), short(b.left + run.rect.right)},
                             0, run.doc->height, run.doc->width);
    }
    // A stop left over from earlier work would otherwise be taken for a stop of this run.
    aborted = false;
    {
        // The square kernels over a whole target hand their result over to the record instead.
        std::optional<UndoColourHandOver> hand_over;
        // The object lives until the closing brace, so it is in force only while the record is
        // being opened.
        if (aperture_type == 0) hand_over.emplace();
        effect_open_undo(run, undo_kind, true);
    }
    const bool ok = image_processor_rect(run.target, &run.rect, im_use_mask, false);
    // A square run that was stopped before handing over, or that gave up early, comes back with
    // nothing saved and its target unchanged. Saving now completes the record before undo or
    // effect_finish relies on it.
    save_colour_for_undo(run.doc, run.target);
    if (!ok) {
        operation = previous;
        return;
    }
    // After a stop, whatever was written is taken back through the record just opened. The flag is
    // cleared first so that it does not carry into undo or a later run.
    if (aborted) {
        aborted = false;
        undo(true);
        operation = previous;
        return;
    }
    // rec_image_processor reads the globals through current(), so operation may be put back only
    // after this call.
    effect_finish(run, rec_image_processor);
    operation = previous;
}

// --- Script form

namespace {

// The token's values in the order they are stored. They are read and written one by one, so the
// padding of this struct does not matter.
struct Payload {
    short operation, aperture;
    float amount, highlight, shadow;
    short red, green, blue;
};

// Reads the fields in the order and sizes of write_payload, and last the pad, so the token is used
// up whole. The chain stops at the first failed read and leaves p partly filled, so p is usable
// only when the answer is true.
bool read_payload(session_channel* c, token_header* h, Payload& p) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    short pad = 0;
    return session_get_bytes(c, reinterpret_cast<char*>(&p.operation), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.aperture), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.amount), 4, kElementFraction) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.highlight), 4, kElementFraction) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.shadow), 4, kElementFraction) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.red), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.green), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&p.blue), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&pad), 2, kElementShorts) == 0;
}

// The fields take 4 + 12 + 6 bytes and the closing zero 2, which is 24; the header accounts for
// the other 8 of kTokenLength. A field added here needs the length, read_payload and the element
// list changed with it.
void write_payload(session_channel* c, const Payload& p) {
    const token_writer w{c};
    w.header(kImageProcessorToken, kTokenLength);
    w.s16(p.operation);
    w.s16(p.aperture);
    w.put(&p.amount, 4, kElementFraction);
    w.put(&p.highlight, 4, kElementFraction);
    w.put(&p.shadow, 4, kElementFraction);
    w.s16(p.red);
    w.s16(p.green);
    w.s16(p.blue);
    w.s16(0);
}

// The values are matched by position, so their order must follow the fields of Payload.
Payload current() {
    return {operation, aperture_type, amount, highlight, gshadow, sharpen_red, sharpen_green, sharpen_blue};
}

}  // namespace

void rec_image_processor() { write_payload(nullptr, current()); }

// One entry point for each thing the script system asks, chosen by mode; modes not handled here
// answer true.
bool proc_image_processor(short mode, session_channel* c, token_header* h, char** text, bool) {
    Payload p{};
    switch (mode) {
        case kScriptRegister:
            register_keyword("image_processor", proc_image_processor);
            register_token(kImageProcessorToken, proc_image_processor, kTokenNeedsDocument);
            register_token_flags(kImageProcessorToken, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // Values are parsed into locals, and the token is written only once the whole line has
            // been accepted, so a faulty line leaves no partial token and no changed setting.
            double a = 0, hi = 0, sh = 0;
            if (!text || !kw_short(text, "operation", &p.operation, 0, 2) ||
                !kw_short(text, "aperture_type", &p.aperture, 0, 1) || !kw_double(text, "amount", &a, 0, 100) ||
                !kw_double(text, "highlight", &hi, 0, 1) || !kw_double(text, "shadow", &sh, 0, 1) ||
                !kw_short(text, "sharpen_red", &p.red, 0, 1) || !kw_short(text, "sharpen_green", &p.green, 0, 1) ||
                !kw_short(text, "sharpen_blue", &p.blue, 0, 1) || !assure_eol(text))
                return false;
            p.amount = float(a);
            p.highlight = float(hi);
            p.shadow = float(sh);
            write_payload(c, p);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_payload(c, h, p)) return false;
            char line[256];
            // Keywords stand in the order the parser above asks for them, so the text can be read
            // back. An amount of 3 is written as 3.00000, padded to eight characters.
            std::snprintf(line, sizeof line,
                          "image_processor operation %d aperture_type %d amount %8.5f highlight %8.5f shadow %8.5f "
                          "sharpen_red %d sharpen_green %d sharpen_blue %d\n",
                          int(p.operation), int(p.aperture), double(p.amount), double(p.highlight), double(p.shadow),
                          int(p.red), int(p.green), int(p.blue));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_payload(c, h, p)) return false;
            // A token's values are held to the ranges its text form allows: a radius out of
            // them (or no number) would reach past every plane.
            aperture_type = std::clamp<short>(p.aperture, 0, 1);
            amount = finite_in(p.amount, 0.0f, 100.0f);
            highlight = finite_in(p.highlight, 0.0f, 1.0f);
            gshadow = finite_in(p.shadow, 0.0f, 1.0f);
            sharpen_red = p.red != 0;
            sharpen_green = p.green != 0;
            sharpen_blue = p.blue != 0;
            // The settings stored above stay in force after the run and are what the next dialog
            // starts from; operation is passed as an argument and put back.
            do_image_processor(std::clamp<short>(p.operation, 0, 2), 1);
            return true;
        }
        // Walks the token without using its values. Each step notes the offset first and then
        // reads past the field, so the order must be that of write_payload and each offset points
        // at the field its control edits.
        case kScriptListElements: {
            if (!h) return false;
            short s = 0;
            float f = 0;
            auto field_short = [&](void (*add)(short, long, short, short, short), short label, short high) {
                add(label, get_session_offset(c), 0, high, 1);
                return session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) == 0;
            };
            auto field_float = [&](short label, float high, float step, short form) {
                // The offset has to be taken before the read below, which moves the session on to
                // the next field.
                add_sl_slider_float(label, get_session_offset(c), 0, high, step, form);
                return session_get_bytes(c, reinterpret_cast<char*>(&f), 4, kElementFraction) == 0;
            };
            auto check_box = [&](short label) {
                add_sl_check_box(label, get_session_offset(c));
                return session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) == 0;
            };
            return field_short(add_sl_slider_short, kOperationLabel, 2) &&
                   field_short(add_sl_slider_short, kApertureLabel, 1) &&
                   field_float(kAmountListLabel, 100, 0.1f, 3) && field_float(kHighlightListLabel, 1, 0.01f, 0) &&
                   field_float(kShadowListLabel, 1, 0.01f, 0) && check_box(kRedLabel) && check_box(kGreenLabel) &&
                   check_box(kBlueLabel) && session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) == 0;
        }
        default: return true;
    }
}

// The count must match the array. Keyword and token are registered later, when the handler is
// called with kScriptRegister.
void install_image_processor() {
    static const script_handler handlers[] = {proc_image_processor};
    add_script_handlers(handlers, 1);
}
