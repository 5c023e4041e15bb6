/*
 * Blurs each pixel through a round window whose size follows a depth value taken from a chosen
 * source. The 256 possible depths each get an aperture between the two radii; depth_of_field_rect
 * computes them, copies the picture with a margin, and hands focus_rows one function that reads a
 * row and its depths and another that blurs it. The dialog, the played command and the script form
 * share the dof_ settings, which are turned into the 16.16 local radii that the pixel work reads.
 * So set_locals or the dialog's sliders must have run before depth_of_field_rect.
 */
#include "effects/focus/DepthOfField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/VariationSources.h"
#include "effects/focus/Aperture.h"
#include "effects/focus/FocusRows.h"
#include "effects/frame/EffectFrame.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Radii in pixels and the depth source, as the dialog last left them or a script set them. Nothing
// keeps the maximum above the minimum.
double dof_max_radius = 20.0;
double dof_min_radius = 1.0;
short dof_using = kDofLuminance;

namespace {

enum : short { kDialog = 400, kPreviewItem = 3, kMaxItem = 4, kMinItem = 5, kUsingLabel = 6, kUsingItem = 7 };
enum : short { kSourcesMenu = 94, kScriptSourcesMenu = 122, kBuiltinSources = 4, kTitle = 3 };
enum : short { kMaxLabel = 280, kMinLabel = 281, kScriptLabels = 24, kScriptMax = 385, kScriptMin = 386 };
constexpr long kOne = 0x10000, kMostRadius = 100 * kOne;
// The last channel-list entry a played "using" may name.
constexpr short kMostUsing = 5 + 255;

// 16.16 copies of the two radii: the sliders write them directly, and depth_of_field_rect reads
// these, not the doubles.
SInt32 local_max_radius = 20 * kOne, local_min_radius = kOne;
bool dof_use_mask = false;

bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }
bool clone_exists() { return variation_services().clone_source_exists && variation_services().clone_source_exists(); }

// Plain division would round a negative value towards 0; this one gives floor_div(-1, 256) = -1.
// It matters when the maximum is below the minimum, and b must be positive.
SInt64 floor_div(SInt64 a, SInt64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Modes {
    bool channel = false, transparency = false, coverage = false, alpha_sense = false;
    const mask_entry* mask = nullptr;
};

// Picks how windows are integrated, in order of precedence: a selected channel, then the layer's
// mask byte alone, then coverage-weighted colour for a layer that uses its own mask. With none of
// these flags set the work is plain colour, which is also what a masked layer gets while
// transparency is preserved. The document itself is no layer here, so it never gets the mask byte
// or coverage modes.
Modes modes_for(picture* p) {
    Modes m;
    canvas* doc = canvas::main_buffer;
    bool channel = false, mask_byte = false;
    effect_mask_targets(doc, &channel, &mask_byte);
    layer* l = p != doc ? dynamic_cast<layer*>(p) : nullptr;
    m.channel = channel;
    m.mask = channel ? doc->selected_mask : nullptr;
    m.transparency = !channel && mask_byte && l;
    m.coverage = !channel && !mask_byte && l && l->layer_flags[kLayerOwnMaskUsed] && !preserving();
    m.alpha_sense = l && l->layer_flags[kLayerOwnMaskInverted];
    return m;
}

}  // namespace

// Entry i of the 256 steps from min_radius towards max_radius in 256ths, rounded. From 1.0 to
// 20.0, entry 0 is exactly 1.0 and entry 255 is 65536 + 255 * 1245184 / 256 = 1305856, about
// 19.93, so the last step stops a little short of the maximum.
long dof_aperture_radius(long min_radius, long max_radius, int i) {
    return long(min_radius + floor_div(SInt64(i) * (SInt64(max_radius) - min_radius) + 128, 256));
}

// Estimates the bytes for a run from radius 1.0 up to max_radius: 4 for every weight of the 256
// windows, 4 for each pixel of the largest window and 9 for each column of the area. The apertures
// built here serve only for their extents and allocate nothing. A null area counts as width 0.
long memory_needed_for_radius(const Rect* area, long max_radius) {
    SInt64 largest = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        const CAperture a(dof_aperture_radius(kOne, max_radius, i));
        const SInt64 s = SInt64(a.right - a.left) * (a.right - a.left);
        largest = std::max(largest, s);
        sum += s;
    }
    const SInt64 width = area ? std::max<SInt64>(area->right - area->left, 0) : 0;
    return long(9 * width + 4 * largest + 4 * sum);
}

// Starts at 100 and cuts the radius by a tenth until RIP_memory_prep accepts the estimate. Once a
// cut lands at 20 or below, it is returned without being tested: sixteen refusals end at about
// 18.53, so the bound can be under the default maximum of 20.
long dof_radius_bound(const Rect* area) {
    long r = kMostRadius;
    while (r >= 20 * kOne + 1) {
        if (RIP_memory_prep(UInt64(memory_needed_for_radius(area, r)))) break;
        r = long(SInt64(r) * 9 / 10);
    }
    return r;
}

// An empty rect is a success with nothing done. A failure while setting up a final run calls
// undo(true) itself, so the caller must not finish or undo again; a preview just answers false.
// rect and inner may be the same object, as both are copied first.
bool depth_of_field_rect(picture* p, Rect* rect, Rect* inner, bool masked, bool preview) {
    if (!p || !rect) return false;
    const Rect r = *rect;
    const short width = short(r.right - r.left);
    if (width <= 0 || r.bottom <= r.top) return true;
    const Rect in = inner && !EmptyRect(inner) ? *inner : r;
    const Modes m = modes_for(p);
    auto failed = [preview] {
        if (!preview) undo(true);
        return false;
    };
    VariationSource source;
    if (!resolve_variation_source(canvas::main_buffer, dof_using, &source)) return failed();

    // The apertures, their weights asked for up front.
    std::vector<std::unique_ptr<CAperture>> apertures(256);
    long weights = 0;
    // The union of the windows' extents, begun at the centre pixel alone; it sets the margin of
    // the copy below.
    short top = 0, left = 0, bottom = 1, right = 1;
    for (int i = 0; i < 256; ++i) {
        apertures[size_t(i)].reset(new (std::nothrow) CAperture(dof_aperture_radius(local_min_radius, local_max_radius, i)));
        const CAperture* a = apertures[size_t(i)].get();
        if (!a) return failed();
        weights += a->GetMemoryRequired();
        top = std::min(top, a->top), left = std::min(left, a->left);
        bottom = std::max(bottom, a->bottom), right = std::max(right, a->right);
    }
    RIP_memory_prep(UInt64(weights));
    // An aperture without its weights cannot be integrated: the run fails as a whole.
    for (auto& a : apertures)
        if (!a->Compute()) return failed();

    // The picture as it was under every window, edges extended by the apertures' rules.
    const long pad_w = long(width) + (right - 1) - left;
    // The area plus the widest reach on each side: 100 rows under windows from -20 to 20 need 140.
    // Windows read this copy, so rows already blurred never feed the ones after them.
    const long pad_h = long(r.bottom - r.top) + (bottom - 1) - top;
    std::vector<UInt32> pad;
    try {
        pad.assign(size_t(pad_w) * size_t(pad_h), 0);
    } catch (const std::bad_alloc&) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        return failed();
    }
    for (long y = 0; y < pad_h; ++y)
        CAperture::PBGetExtended(p, m.mask, short(r.top + top + y), short(r.left + left), short(pad_w),
                                 pad.data() + y * pad_w);

    // Plain colour is summed across runs of equal depth from planes of the pad's colour bytes,
    // widened to 16 bits (where the memory is there; without it, window by window).
    const bool plain = !m.coverage && !m.channel && !m.transparency;
    std::vector<UInt16> planes, gathered;
    std::vector<UInt32> sums, run_out;
    std::vector<UInt8> summed;  // per column of a row: done through the planes
    // The three colours lie one after another in planes, each the size of the pad. Planes stays
    // empty in the other modes and after a failed allocation, and that emptiness is what sends
    // compute to the window-by-window path.
    if (plain) {
        try {
            planes.resize(3 * pad.size());
            sums.resize(3 * size_t(width));
            run_out.resize(size_t(width));
            gathered.resize(size_t(width));
            summed.resize(size_t(width));
        } catch (const std::bad_alloc&) {
            planes.clear();
        }
        for (size_t i = 0; i < pad.size() && !planes.empty(); ++i) {
            const UInt32 px = pad[i];
            planes[i] = UInt16(px >> 16 & 0xFF), planes[pad.size() + i] = UInt16(px >> 8 & 0xFF),
            planes[2 * pad.size() + i] = UInt16(px & 0xFF);
        }
    }
    // Holds the depths of a single row, written by read and used by compute, so read must run for
    // a row before compute does.
    std::vector<UInt8> depth(size_t(width), 255);
    const bool edged = m.coverage || m.transparency;
    FocusRows f;
    f.target = p;
    f.rect = r;
    f.masked = masked;
    f.preview = preview;
    f.alpha_blend = edged;
    f.plane = m.channel && m.mask ? m.mask->mask : nullptr;
    f.show = m.channel ? FocusShow::LowByte : m.transparency ? FocusShow::MaskByte : FocusShow::Colour;
    f.title = kTitle;
    f.read = [&](short y, UInt32* row) {
        if (!edged) {
            RIP_pb_get(p->pd, y, r.left, width, row);
        } else {
            focus_read_edged_row(p, in, r, y, row);
        }
        // The depth source is given the picture's own pixels, so this comes before a channel's
        // values replace them in row.
        variation_row(source, p, y, r.left, width, row, depth.data());
        if (f.plane) get_mask_span(f.plane, y, r.left, width, row, 0);
    };
    f.compute = [&](short y, UInt32* row) {
        const UInt32* base = pad.data() + long(y - r.top) * pad_w;
        // Runs of one aperture long enough to fill vector lanes go through the planes.
        constexpr short kShortestRun = 16;
        std::fill(summed.begin(), summed.end(), UInt8(0));
        for (short x = 0; x < width && !planes.empty();) {
            short end = short(x + 1);
            while (end < width && depth[size_t(end)] == depth[size_t(x)]) ++end;
            // Depth 255 picks entry 0, the minimum radius, and depth 0 picks entry 255, next to
            // the maximum.
            const CAperture& a = *apertures[size_t(255 - depth[size_t(x)])];
            // Index of the window's top left value in the pad, whose first value is the union's
            // corner for the rect's first pixel. With left = -20 and a.left = -1, x = 0 gives pad
            // column 19, which is the picture column just left of the rect.
            const long at = (long(y - r.top) + (a.top - top)) * pad_w + (x + a.left - left);
            const UInt16* from[3] = {planes.data() + at, planes.data() + pad.size() + at,
                                     planes.data() + 2 * pad.size() + at};
            // Short runs, and apertures the fast sum refuses, stay unmarked in summed and are done
            // pixel by pixel below. A minimum radius of 1.0 is such a case: the single weight of
            // 65536 does not fit 16 bits.
            if (end - x >= kShortestRun &&
                a.IntegrateColourRun(from, pad_w, end - x, gathered.data(), sums.data(),
                                     run_out.data())) {
                for (short i = x; i < end; ++i)
                    row[i] = (row[i] & 0xFF000000u) | run_out[size_t(i - x)];
                std::fill(summed.begin() + x, summed.begin() + end, UInt8(1));
            }
            x = end;
        }
        for (short x = 0; x < width; ++x) {
            if (!summed.empty() && summed[size_t(x)]) continue;
            const CAperture& a = *apertures[size_t(255 - depth[size_t(x)])];
            const UInt32* origin = base + long(a.top - top) * pad_w + (x + a.left - left);
            const UInt32 got = a.IntegrateAt(origin, pad_w, m.coverage, m.alpha_sense, m.channel, m.transparency);
            // Coverage replaces the whole pixel, mask byte included. The mask byte mode keeps the
            // colour of row, and the remaining modes keep its mask byte.
            if (m.coverage) row[x] = got;
            else if (m.transparency) row[x] = (got & 0xFF000000u) | (row[x] & 0x00FFFFFFu);
            else row[x] = (row[x] & 0xFF000000u) | (got & 0x00FFFFFFu);
        }
    };
    return focus_rows(f);
}

// --- The command

namespace {

EffectSliderRow gRows[2];
bool gSlidersMade = false;
struct Kept {
    double max_radius, min_radius;
    short using_source;
} kept{20.0, 1.0, kDofLuminance};

void take_sliders() {
    dof_max_radius = local_max_radius / 65536.0;
    dof_min_radius = local_min_radius / 65536.0;
}

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    // The radius bound depends on the selection's width and the memory at hand, so it is worked
    // out at each opening and may lower a kept radius. Source 5, or one that no longer exists,
    // falls back to luminance, and the clone source is offered only when there is one.
    e.fill = [](DialogRef d) {
        const Rect* area = &canvas::main_buffer->selection_rect;
        const long bound = dof_radius_bound(area);
        local_max_radius = std::clamp<SInt32>(effect_fixed(dof_max_radius), kOne, SInt32(bound));
        local_min_radius = std::clamp<SInt32>(effect_fixed(dof_min_radius), kOne, SInt32(bound));
        gRows[0] = EffectSliderRow{kMaxItem, kMaxLabel, kOne, bound, kOne / 10, &local_max_radius, false, take_sliders};
        gRows[0].decimals = 1;
        gRows[1] = EffectSliderRow{kMinItem, kMinLabel, kOne, bound, kOne / 10, &local_min_radius, false, take_sliders};
        gRows[1].decimals = 1;
        gSlidersMade = effect_make_sliders(d, gRows, 2);
        if (!effect_source_exists(dof_using, kBuiltinSources) || dof_using == 5) dof_using = kDofLuminance;
        const bool offered[kBuiltinSources] = {true, true, true, clone_exists()};
        effect_source_popup(d, kUsingItem, kUsingLabel, kSourcesMenu, kBuiltinSources, &dof_using, offered);
    };
    e.keep = [] { kept = {dof_max_radius, dof_min_radius, dof_using}; };
    // Only the dof_ settings are put back; the local radii need no restoring because
    // do_depth_of_field derives them again on its next run.
    e.restore = [] {
        dof_max_radius = kept.max_radius;
        dof_min_radius = kept.min_radius;
        dof_using = kept.using_source;
    };
    e.item = [](DialogRef d, short item) {
        if (item == kUsingItem) return effect_source_respond();
        if (!effect_slider_item(d, gRows, 2, item)) return false;
        take_sliders();
        focus_redraw_item(d, item);
        return true;
    };
    e.accept = [](DialogRef) {
        take_sliders();
        return true;
    };
    // The visible part serves as both rect and inner, without the growth that the final run gives
    // a layer. The answer is dropped, as a failed preview has nothing to undo.
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        Rect v = visible;
        depth_of_field_rect(p, &v, &v, masked, true);
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 2);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

// Widens r by u on each side but not past within. The sums are taken in long, since a short edge
// plus u could wrap.
Rect grown(const Rect& r, short u, const Rect& within) {
    Rect out{short(std::max<long>(long(r.top) - u, within.top)), short(std::max<long>(long(r.left) - u, within.left)),
             short(std::min<long>(long(r.bottom) + u, within.bottom)), short(std::min<long>(long(r.right) + u, within.right))};
    return out;
}

// Holds the radii to 1 ... 100 without the memory bound of the dialog, so a played script can ask
// for more than the sliders would offer.
void set_locals() {
    local_max_radius = std::clamp<SInt32>(effect_fixed(dof_max_radius), kOne, kMostRadius);
    local_min_radius = std::clamp<SInt32>(effect_fixed(dof_min_radius), kOne, kMostRadius);
}

}  // namespace

void do_depth_of_field(short played_back) {
    if (!canvas::main_buffer) return;
    if (dof_using == kDofClone && !clone_exists()) dof_using = kDofLuminance;
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    dof_use_mask = run.masked;
    set_locals();
    if (played_back == 0 && !run_effect_dialog(kDialogSpec, run)) return;
    // Taken again because the dialog may have changed the settings since the first call.
    set_locals();
    aborted = false;
    const Rect inner = run.rect;
    const Modes m = modes_for(run.target);
    if ((m.coverage || m.transparency) && run.to_layer) {
        // The blur spreads past the layer's content by the largest radius.
        const short u = short(std::ceil(std::max(dof_max_radius, dof_min_radius)));
        // With a selection the work stays inside it, so only an unselected layer grows.
        if (!is_selection(run.doc, nullptr)) {
            const Rect own{0, 0, run.target->height, run.target->width};
            // dv and dh carry layer coordinates to document ones. run.rect grows within the
            // layer's own bounds, while run.doc_rect grows within the part of the layer that lies
            // on the document.
            const short dv = short(run.doc_rect.top - run.rect.top), dh = short(run.doc_rect.left - run.rect.left);
            run.rect = grown(run.rect, u, own);
            const Rect extent{dv, dh, short(dv + run.target->height), short(dh + run.target->width)};
            const Rect docs{0, 0, run.doc->height, run.doc->width};
            Rect within{0, 0, 0, 0};
            SectRect(&extent, &docs, &within);
            run.doc_rect = grown(run.doc_rect, u, within);
        }
    }
    // Opened after the growth, since run carries the rects to it. The area before the growth goes
    // along as inner, which the edged reads need to tell the original part from the added margin.
    effect_open_undo(run, kDepthOfFieldToken, true);
    Rect inner_copy = inner;
    if (depth_of_field_rect(run.target, &run.rect, &inner_copy, dof_use_mask, false))
        effect_finish(run, rec_depth_of_field);
    aborted = false;
}

// --- Script form

namespace {

constexpr SInt32 kLength = 18;

// The order and sizes here (4, 4 and 2 bytes) are the token's layout: read_fields and the list
// elements walk the same sequence, so a change must be made in all three.
void write_fields(session_channel* c, SInt32 max_radius, SInt32 min_radius, short using_source) {
    const token_writer w{c};
    w.header(kDepthOfFieldToken, kLength);
    w.put(&max_radius, 4, kElementFixed);
    w.put(&min_radius, 4, kElementFixed);
    w.s16(using_source);
}

bool read_fields(session_channel* c, token_header* h, SInt32* max_radius, SInt32* min_radius, short* using_source) {
    if (!h || !token_has_data(h, 10)) return false;
    return session_get_bytes(c, reinterpret_cast<char*>(max_radius), 4, kElementFixed) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(min_radius), 4, kElementFixed) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(using_source), 2, kElementShorts) == 0;
}

// Held to the dialog's ranges, so that a hostile token cannot ask for giant windows.
bool in_range(SInt32 max_radius, SInt32 min_radius, short using_source) {
    // Source 5 is refused although it lies inside 1 ... 260, as the dialog refuses it too. The
    // radii are checked one by one, not against each other, so a minimum above the maximum passes.
    return max_radius >= kOne && max_radius <= kMostRadius && min_radius >= kOne && min_radius <= kMostRadius &&
           using_source >= 1 && using_source <= kMostUsing && using_source != 5;
}

}  // namespace

void rec_depth_of_field() {
    write_fields(nullptr, effect_fixed(dof_max_radius), effect_fixed(dof_min_radius), dof_using);
}

bool proc_depth_of_field(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 max_radius = 0, min_radius = 0;
    short using_source = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("variable_blur_concentration", proc_depth_of_field);
            register_token(kDepthOfFieldToken, proc_depth_of_field, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long mx = 0, mn = 0;
            if (!text || !kw_fixed(text, "maximum", &mx, 1.0, 100.0) || !kw_fixed(text, "minimum", &mn, 1.0, 100.0) ||
                !kw_short(text, "using", &using_source, 1, kMostUsing) || !assure_eol(text))
                return false;
            // Needed after the keyword ranges, which still let source 5 through.
            if (!in_range(SInt32(mx), SInt32(mn), using_source)) return false;
            write_fields(c, SInt32(mx), SInt32(mn), using_source);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fields(c, h, &max_radius, &min_radius, &using_source)) return false;
            char line[160];
            // Three decimals are coarser than 16.16, so a radius can shift by up to 0.0005 when a
            // script goes to text and back.
            std::snprintf(line, sizeof line, "variable_blur_concentration maximum %8.3f minimum %8.3f using %d\n",
                          max_radius / 65536.0, min_radius / 65536.0, int(using_source));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_fields(c, h, &max_radius, &min_radius, &using_source)) return false;
            if (!in_range(max_radius, min_radius, using_source)) return false;
            // Play overwrites the kept settings, so the next dialog opens with the values of the
            // script.
            dof_max_radius = max_radius / 65536.0;
            dof_min_radius = min_radius / 65536.0;
            dof_using = using_source;
            do_depth_of_field(1);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // Each offset is taken before its field is read with no buffer, so the element points
            // at the start of that field.
            add_sl_slider_fixed(kScriptMax, get_session_offset(c), kOne, kMostRadius, 0, 2);
            if (session_get_bytes(c, nullptr, 4, kElementFixed) != 0) return false;
            add_sl_slider_fixed(kScriptMin, get_session_offset(c), kOne, kMostRadius, 0, 2);
            if (session_get_bytes(c, nullptr, 4, kElementFixed) != 0) return false;
            add_sl_popup(kScriptSourcesMenu, get_session_offset(c), 0);
            return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
        default: return true;
    }
}

void install_depth_of_field() { install_effect_script(proc_depth_of_field); }
