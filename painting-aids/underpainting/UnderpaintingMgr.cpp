/*
 * Previews a chain of colour, blur and edge effects directly in the pixels of the document or its
 * active layer, while a backup database holds the pixels as they were. A changed control stores
 * its value and calls DoUnderpainting, which puts the backup back, runs the whole chain again and
 * marks the document for redrawing. Commit turns the preview into a single undo step, and
 * ResetEffect withdraws it. The backup, target_ and doc_ describe one pending preview together,
 * and a running depth keeps calls that come back in during the work from starting it again.
 */
#include "painting-aids/underpainting/UnderpaintingMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "painting-aids/presets/PresetResources.h"
#include "painting-aids/underpainting/RasterRows.h"

namespace underpainting {

namespace {

// Callbacks into the palette and the other effects; each may be unset and is tested before it is
// called.
UnderpaintingServices gServices;

// Values are compared as whole hundredths, so an edge amount of 0.004 counts as 0.
int percent(double v) { return double2int(v * 100.0); }

// A rectangle wholly outside gives an empty or inverted result, which usable() and map_rows turn
// away.
Rect clip(const Rect& r, short h, short w) {
    return Rect{std::max<short>(r.top, 0), std::max<short>(r.left, 0), std::min(r.bottom, h), std::min(r.right, w)};
}

bool copy_rows(IPictureDatabase* from, IPictureDatabase* to, const Rect& a) {
    return map_rows(from, to, a, nullptr, [](UInt32 p) { return p; });
}

// What the current document's effects work on now: its active layer, or the document.
picture* current_target(canvas* doc) {
    // A floating picture of another kind is not a target of its own; the document is used then.
    if (!doc) return nullptr;
    if (doc->floating_picture && doc->floating_picture->kind == kCruiserPicture)
        return static_cast<picture*>(doc->floating_picture);
    return doc;
}

// A depth instead of a flag, because Commit can run inside DoUnderpainting: leaving the inner
// scope must not clear the outer one. The destructor covers each way out.
struct Running {
    int& depth;
    explicit Running(int& d) : depth(d) { ++depth; }
    ~Running() { --depth; }
};

// A mask of the outline's inside (255) over w x h, then blurred so that it falls off over
// about radius pixels on either side of the outline.
void box_pass(std::vector<UInt8>& m, int w, int h, int r, bool across) {
    if (r <= 0) return;
    const int n = across ? w : h, lines = across ? h : w;
    // sums[i] is the total of the first i values, so a window costs one subtraction whatever its
    // width. With r = 1 the row 0, 255, 255 has sums 0, 0, 255, 510 and becomes 85, 170, 170.
    std::vector<UInt32> sums(static_cast<size_t>(n) + 1);
    std::vector<UInt8> out(static_cast<size_t>(n));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> UInt8& { return across ? m[size_t(line) * w + i] : m[size_t(i) * w + line]; };
        sums[0] = 0;
        for (int i = 0; i < n; ++i) sums[size_t(i) + 1] = sums[size_t(i)] + at(i);
        for (int i = 0; i < n; ++i) {
            const int lo = std::max(0, i - r), hi = std::min(n, i + r + 1);
            // Beyond the picture the outline's outside continues: count those pixels as 0.
            out[size_t(i)] = UInt8((sums[size_t(hi)] - sums[size_t(lo)]) / UInt32(2 * r + 1));
        }
        for (int i = 0; i < n; ++i) at(i) = out[size_t(i)];
    }
}

// Three box blurs in a row come close to a Gaussian. Each takes a third of the radius, so a radius
// of 60 gives three passes of 20 that together reach 60 pixels.
void feather(std::vector<UInt8>& m, int w, int h, int radius) {
    const int r = std::max(1, radius / 3);
    if (radius <= 0) return;
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(m, w, h, r, true);
        box_pass(m, w, h, r, false);
    }
}

// Even-odd filling, one scan line through the pixel centres at a time. The last point must repeat
// the first, since no closing edge is added here.
void fill_polygon(std::vector<UInt8>& m, int w, int h, const JagPoint* pts, int count) {
    std::vector<double> xs;
    for (int y = 0; y < h; ++y) {
        const double cy = y + 0.5;
        xs.clear();
        for (int i = 0; i + 1 < count; ++i) {
            const JagPoint a = pts[i], b = pts[i + 1];
            // An end exactly on the scan line counts as above it, so a vertex shared by two edges
            // is not crossed twice by a passing outline. Horizontal edges are skipped too, which
            // keeps the division below from meeting zero.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A pixel is filled when its centre lies in the span: crossings at 2.3 and 5.5 give x0
            // = 2 and x1 = 5, hence pixels 2, 3 and 4.
            const int x0 = std::max(0, int(std::ceil(xs[k] - 0.5))), x1 = std::min(w, int(std::ceil(xs[k + 1] - 0.5)));
            for (int x = x0; x < x1; ++x) m[size_t(y) * w + x] = 255;
        }
    }
}

// The edge effect's progress display, advanced a step as each stage ends; the run cannot be
// stopped half way, so a cancel there is not asked for.
class EdgeProgress {
public:
    EdgeProgress() {
        const DocumentServices& ds = document_services();
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kDocumentNames, kEdgeEffectTitle);
        if (ds.wk_start) ds.wk_start(title);
    }
    // Closing the display in the destructor also covers the early return when the mask cannot be
    // allocated.
    ~EdgeProgress() {
        if (document_services().wk_done) document_services().wk_done();
    }
    EdgeProgress(const EdgeProgress&) = delete;
    EdgeProgress& operator=(const EdgeProgress&) = delete;
    void step() {
        // DoEdgeEffect makes four steps of 0.25: mask built, mask blurred, half the rows faded,
        // all rows faded.
        done_ += 1.0f / kSteps;
        if (document_services().wk_fraction) document_services().wk_fraction(std::min(done_, 1.0f));
    }

private:
    static constexpr short kDocumentNames = 400, kEdgeEffectTitle = 235;
    static constexpr int kSteps = 4;
    float done_ = 0;
};

}  // namespace

void install_underpainting_services(const UnderpaintingServices& services) { gServices = services; }
const UnderpaintingServices& underpainting_services() { return gServices; }

bool styles_equal(const UnderpaintStyle& a, const UnderpaintStyle& b) {
    return percent(a.brightness) == percent(b.brightness) && percent(a.contrast) == percent(b.contrast) &&
           percent(a.hue_shift) == percent(b.hue_shift) && percent(a.saturation) == percent(b.saturation) &&
           percent(a.value) == percent(b.value) && percent(a.smart_blur) == percent(b.smart_blur);
}

UnderpaintStyle sanitized_style(const UnderpaintStyle& s) {
    // A value that is not finite becomes the neutral setting, while a finite one is brought to the
    // nearest limit: a brightness of 140 becomes 100, NaN becomes 50.
    auto held = [](double v, double lo, double hi, double otherwise) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
    };
    // The sliders' reach: brightness and contrast 0 to 100, the others -1 to 1, the blur 0 to 1.
    return UnderpaintStyle{held(s.brightness, 0, 100, 50), held(s.contrast, 0, 100, 50), held(s.hue_shift, -1, 1, 0),
                           held(s.saturation, -1, 1, 0),  held(s.value, -1, 1, 0),       held(s.smart_blur, 0, 1, 0)};
}

CUnderpaintingMgr& CUnderpaintingMgr::Instance() {
    static CUnderpaintingMgr manager;
    return manager;
}

// Keeps the backup, so it can be put back again for the next preview; without a backup or a target
// it does nothing.
void CUnderpaintingMgr::copy_backup_into_target(const Rect& area) {
    if (backup_.valid() && target_) copy_rows(backup_, target_->pd, clip(area, target_->height, target_->width));
}

// target_ and doc_ stay set, because InitEffect goes on with them after dropping a backup; callers
// that end the preview clear them themselves.
void CUnderpaintingMgr::dispose_backup() {
    if (backup_.valid()) RIP_dispose_database(backup_);
    backup_.release();
    active_ = false;
}

// On success the target holds its original pixels over the working area and the backup holds the
// same, ready for DoEffect. False means that there is no area to work on or no backup could be
// made.
bool CUnderpaintingMgr::InitEffect(canvas* doc) {
    bool rectangular = true, floater = false;
    if (doc->GetEditArea()) {
        is_selection_effect(doc, &rectangular, &floater, nullptr, nullptr, false);
    } else {
        floater = doc->floating_picture != nullptr;
        // Without an edit area the selection rectangle is set to the whole document, as the bounds
        // below are read from it.
        doc->selection_rect = Rect{0, 0, doc->height, doc->width};
    }
    picture* target = floater ? current_target(doc) : doc;
    // Corrects the flag when the floating picture turned out not to be a layer and the document
    // itself is the target.
    floater = target != doc;
    // Another target than the one previewed: that preview is committed first.
    if (backup_.valid() && target != target_) Commit();
    doc_ = doc, target_ = target, on_floater = floater;
    const Rect whole{0, 0, target->height, target->width};
    const Rect bounds = floater ? whole : clip(doc->selection_rect, doc->height, doc->width);
    redraw_area = clip(doc->selection_rect, doc->height, doc->width);
    edge_follows_selection = is_selection(doc, nullptr);
    keep_mask = rectangular || (floater && edge_follows_selection);
    const bool edge_on = percent(edge_amount) > 0 && edge_type != 0;
    // The edge fades pixels outside the selection too, so the whole target has to be backed up.
    // The backup covers just the area it was taken for: when the kind of area changes, the old one
    // is put back and dropped before working_area is replaced.
    if (edge_follows_selection && edge_on) {
        // The edge follows the selection over the whole target.
        if (backup_.valid() && area_is_effect_bounds) {
            copy_backup_into_target(working_area);
            dispose_backup();
        }
        working_area = whole;
        area_is_effect_bounds = false;
    } else {
        if (!area_is_effect_bounds && backup_.valid()) {
            // The area in use until now was the whole target, so all of it is put back.
            copy_backup_into_target(whole);
            dispose_backup();
        }
        area_is_effect_bounds = true;
        working_area = bounds;
    }
    match_area = working_area;
    if (!usable(working_area)) return false;
    // Starting again from the original pixels keeps repeated previews from piling up on each
    // other.
    if (backup_.valid()) {
        copy_backup_into_target(working_area);
        return true;
    }
    // Allocated at the target's full size so that both share coordinates, though just the working
    // area is filled.
    picture_database::new_database(backup_, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    if (!backup_.valid() || !copy_rows(target->pd, backup_, working_area)) {
        dispose_backup();
        return false;
    }
    active_ = true;
    return true;
}

void CUnderpaintingMgr::DoColorMatch(picture* p, const Rect& area, SInt32 value, bool keep) {
    // Values 1 to 7 choose a stored scheme and values from 9 an open document, so 12 asks for
    // index 3; 0, 8 and negative values change nothing.
    if (value >= 1 && value <= kSchemeCount) {
        MatchColourToPreset(color_scheme(value), p, area, keep);
    } else if (value >= 9 && gServices.scheme_document) {
        canvas* other = gServices.scheme_document(value - 9);
        if (other && other != p) MatchColour(other, p, area, keep, 1, 1, 1, 1);
    }
}

void CUnderpaintingMgr::DoEffect(canvas* doc) {
    // Each stage works on the result of the one before, so the order is part of the look. A stage
    // at its neutral value is skipped.
    if (colour_scheme != 0) DoColorMatch(target_, match_area, colour_scheme, keep_mask);
    if ((style.hue_shift != 0 || style.saturation != 0 || style.value != 0) && gServices.hue_sat_val)
        gServices.hue_sat_val(style.hue_shift, style.saturation, style.value);
    if ((style.brightness != 50 || style.contrast != 50) && gServices.brightness_contrast)
        gServices.brightness_contrast(short(std::trunc(style.brightness)), short(std::trunc(style.contrast)));
    if (style.smart_blur != 0) SmartBlur(target_, working_area, keep_mask, nullptr, true, float(style.smart_blur));
    // Recorded here for DoEffectIfStyleChanged, which compares against the style last run and not
    // the last one set.
    last_style = style;
    if (percent(edge_amount) <= 0) return;
    if (edge_type != 0) {
        // The seed depends on the amount alone, so a rerun caused by another control starts the
        // generator from the same state.
        random.Seed(UInt64(UInt32(double2int(edge_amount * 65535.0))));
        DoEdgeEffect(doc);
        last_edge_slider = edge_slider;
    }
}

void CUnderpaintingMgr::make_jagged_points(const Rect& r, int c, JagPoint out[kJagPointCount]) {
    const double l = r.left, t = r.top, rr = r.right, b = r.bottom;
    // The corners sit at indexes 0, 11, 22, 33 and 44, with ten points between each pair; the last
    // repeats the first to close the outline for fill_polygon.
    out[0] = {l, t}, out[11] = {l, b}, out[22] = {rr, b}, out[33] = {rr, t}, out[44] = {l, t};
    const struct {
        int start;
        double dx, dy;
    } sides[4] = {{0, 1, 0}, {11, 0, -1}, {22, -1, 0}, {33, 0, 1}};
    for (const auto& s : sides) {
        const JagPoint P = out[s.start], Q = out[s.start + 11];
        for (int k = 1; k <= 10; ++k) {
            // Each point moves at right angles to its side by up to half of c either way: with c =
            // 40, at most 20 pixels in or out. The corners stay put.
            const double g = RandomFloat(-0.5, 0.5);
            out[s.start + k] = {P.x + (Q.x - P.x) * k / 11 + c * s.dx * g, P.y + (Q.y - P.y) * k / 11 + c * s.dy * g};
        }
    }
}

// Builds a mask of what is kept (255 inside), softens its outline and fades the target's pixels by
// it. With a selection the mask is the selection, and edge_type then matters just for being
// nonzero.
void CUnderpaintingMgr::DoEdgeEffect(canvas* doc) {
    picture* p = target_;
    const int W = p->width, H = p->height;
    if (W <= 0 || H <= 0) return;
    // At most a quarter of the document's shorter side: amount 0.25 on a side of 800 gives 50
    // pixels. A layer uses the document's size here as well, so inner can turn out empty on a
    // small one.
    const int c = double2int(edge_amount * 0.25 * std::min(doc->width, doc->height));
    const Rect inner{short(c), short(c), short(H - c), short(W - c)};
    EdgeProgress progress;
    std::vector<UInt8> m;
    try {
        m.assign(size_t(W) * size_t(H), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (edge_follows_selection) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Point pt{short(y), short(x)};
                if (in_a_selection(doc, pt, nullptr)) m[size_t(y) * W + x] = 255;
            }
    } else if (edge_type == 1) {
        for (int y = std::max<int>(0, inner.top); y < std::min<int>(H, inner.bottom); ++y)
            for (int x = std::max<int>(0, inner.left); x < std::min<int>(W, inner.right); ++x) m[size_t(y) * W + x] = 255;
    } else if (edge_type == 2) {
        // The ellipse that fits the inner rectangle, tested at pixel centres; the radii are
        // checked first because they divide below.
        const double cx = (inner.left + inner.right) / 2.0, cy = (inner.top + inner.bottom) / 2.0;
        const double rx = (inner.right - inner.left) / 2.0, ry = (inner.bottom - inner.top) / 2.0;
        if (rx > 0 && ry > 0)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                    if (u * u + v * v <= 1) m[size_t(y) * W + x] = 255;
                }
    } else {
        JagPoint pts[kJagPointCount];
        make_jagged_points(inner, c, pts);
        fill_polygon(m, W, H, pts, kJagPointCount);
    }
    progress.step();
    // The outline lies c pixels inside the border, so a blur of about that reach fades out near
    // the border itself. The cap of 181 limits the softness on large pictures.
    feather(m, W, H, std::min(181, c));
    progress.step();
    // Fade toward the paper colour; a layer fades toward transparency instead.
    const UInt32 paper = doc->paper_color & 0x00FFFFFFu;
    std::vector<UInt32> row(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
        RIP_pb_get(p->pd, short(y), 0, short(W), row.data());
        for (int x = 0; x < W; ++x) {
            const UInt32 k = m[size_t(y) * W + x];
            // Fully inside the mask: the pixel stays exactly as it is.
            if (k == 255) continue;
            UInt32 px = row[size_t(x)];
            if (on_floater) {
                // The top byte counts transparency, so its complement is what gets scaled. An
                // opaque 0 with k = 128 becomes 127, and k = 0 gives 255; the colour bits are
                // kept.
                const UInt32 top = px >> 24, faded = 255 - ((255 - top) * k + 127) / 255;
                px = (px & 0x00FFFFFFu) | faded << 24;
            } else {
                UInt32 out = px & 0xFF000000u;
                for (int s = 0; s < 24; s += 8) {
                    const int a = int((px >> s) & 0xFF), q = int((paper >> s) & 0xFF);
                    // Integer division cuts toward zero, so the rounding term takes the sign of
                    // the difference. With a = 100, q = 200 and k = 128 the result is 150; k = 0
                    // gives the paper colour exactly.
                    out |= UInt32(q + ((a - q) * int(k) + (a >= q ? 127 : -127)) / 255) << s;
                }
                px = out;
            }
            row[size_t(x)] = px;
        }
        RIP_pb_put(p->pd, short(y), 0, short(W), row.data());
        if (y == H / 2) progress.step();
    }
    progress.step();
}

void CUnderpaintingMgr::PostEffect(canvas* doc) {
    if (!doc) return;
    // For a layer the whole document is redrawn, not just the selection's rectangle.
    Rect r = on_floater ? Rect{0, 0, doc->height, doc->width} : redraw_area;
    inval_picture_rect(doc, &r);
    // The edge fade changes a layer's top bytes, so its mask bounds are worked out again.
    if (on_floater && target_ && target_ != doc) recompute_mask_bounds(static_cast<layer*>(target_), true);
    doc->changed = true;
}

// The neutral values match those set by ResetUI. An edge amount of 0.25 still counts as nothing
// while no edge type is chosen.
bool CUnderpaintingMgr::ChangesNothing() const {
    return colour_scheme == 0 && style.hue_shift == 0 && style.saturation == 0 && style.value == 0 &&
           style.brightness == 50 && style.contrast == 50 && style.smart_blur == 0 &&
           (edge_type == 0 || percent(edge_amount) <= 0);
}

void CUnderpaintingMgr::DoUnderpainting() {
    canvas* doc = canvas::main_buffer;
    if (!doc || running()) return;
    // Nothing to preview and nothing previewed: no backup is taken, so that nothing is left
    // pending to be committed as an empty undo step.
    if (!backup_.valid() && ChangesNothing()) {
        UpdateControls();
        return;
    }
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    {
        // The guard ends with this block, before UpdateControls, which returns at once while a run
        // is in progress.
        Running guard(running_);
        if (InitEffect(doc)) {
            DoEffect(doc);
            PostEffect(doc);
        }
    }
    UpdateControls();
    if (ds.set_cursor) ds.set_cursor(-1);
}

void CUnderpaintingMgr::ApplyEffect() {
    // The undo record's closing and the selection calls come back here while the chain runs.
    if (running()) return;
    // InitEffect calls Commit directly, since this entry returns at once during a run.
    Commit();
}

// Ends the pending preview by keeping its pixels, then resets the controls so that the next
// preview starts neutral from the committed picture.
void CUnderpaintingMgr::Commit() {
    if (!canvas::main_buffer) {
        ResetEffect();
        return;
    }
    if (!backup_.valid() || !target_ || !doc_) return;
    // Every value back at its start: the pixels are the backup's, and no undo step is made.
    if (ChangesNothing()) {
        copy_backup_into_target(working_area);
        dispose_backup();
        target_ = nullptr, doc_ = nullptr;
        ResetUI();
        return;
    }
    Running guard(running_);
    active_ = false;
    // The undo record has to see the original pixels. The result is therefore set aside, the
    // backup copied in, the undo step saved and the result copied back, all before done_with_undo.
    picture_database result;
    picture_database::new_database(result, target_, target_->width, target_->height, 0xFF000000u, 0, false, 0, 0);
    Rect area = clip(working_area, target_->height, target_->width);
    if (result.valid() && copy_rows(target_->pd, result, area)) {
        copy_rows(backup_, target_->pd, area);
        if (on_floater) save_floating_for_undo(doc_, static_cast<cruiser*>(target_), &area, kUnderpaintingUndo);
        else save_for_undo(doc_, &area, kUnderpaintingUndo);
        copy_rows(result, target_->pd, area);
        done_with_undo();
    }
    if (result.valid()) RIP_dispose_database(result);
    PostEffect(doc_);
    dispose_backup();
    target_ = nullptr, doc_ = nullptr;
    ResetUI();
}

// Withdraws the preview. With a document open but no backup there is nothing to withdraw and the
// controls keep their values; with no document open the backup is dropped without touching pixels.
void CUnderpaintingMgr::ResetEffect() {
    if (running()) return;
    canvas* doc = canvas::main_buffer;
    if (doc && !backup_.valid()) return;
    if (doc && doc_) {
        copy_backup_into_target(working_area);
        PostEffect(doc_);
    }
    dispose_backup();
    target_ = nullptr, doc_ = nullptr;
    ResetUI();
}

// Commits when forced, or when the user has moved to another document or layer than the one
// previewed.
void CUnderpaintingMgr::ApplyIfNeeded(bool force) {
    if (!backup_.valid() || running()) return;
    if (force || target_ != current_target(canvas::main_buffer) || doc_ != canvas::main_buffer) ApplyEffect();
}

void CUnderpaintingMgr::ResetUI() {
    if (gServices.drop_focus) gServices.drop_focus();
    // The last-used values are reset together with the current ones, so that the reset itself does
    // not count as a change and start a run.
    style = last_style = UnderpaintStyle{50, 50, 0, 0, 0, 0};
    // 0x4000 is 16384 / 65536, the same 0.25 as edge_amount below.
    edge_slider = last_edge_slider = 0x4000;
    edge_amount = 0.25;
    edge_type = 0, last_edge_type = pending_edge_type = 0;
    colour_scheme = 0, last_colour_scheme = pending_colour_scheme = 0;
    style_item = 0;
    if (gServices.enable) gServices.enable(kCatDeleteStyle, false);
    if (gServices.send_fixed) gServices.send_fixed(kCatEdgeSlider, edge_slider);
    update_style_controls(false);
    if (gServices.send_short) {
        gServices.send_short(kCatEdgeType, 0);
        gServices.send_short(kCatColorScheme, 0);
        gServices.send_short(kCatStyle, 0);
    }
}

// Works in either direction: the sliders into style, or style into the sliders and out to the
// palette. Sliders are fixed-point with 65536 as 1, so a brightness slider of 32768 gives 75.
void CUnderpaintingMgr::update_style_controls(bool from_sliders) {
    if (from_sliders) {
        style.brightness = 50 + 50 * (brightness_slider / 65536.0);
        style.contrast = 50 + 50 * (contrast_slider / 65536.0);
        style.hue_shift = hue_slider / 65536.0;
        style.saturation = saturation_slider / 65536.0;
        style.value = value_slider / 65536.0;
        style.smart_blur = smart_blur_slider / 65536.0;
        return;
    }
    // Only the slider positions are held to their limits here; style itself is left alone.
    const UnderpaintStyle s = sanitized_style(style);
    auto fixed = [](double v) { return SInt32(std::trunc(v * 65536 + 0.5)); };
    hue_slider = fixed(s.hue_shift), saturation_slider = fixed(s.saturation), value_slider = fixed(s.value);
    smart_blur_slider = fixed(s.smart_blur);
    brightness_slider = fixed((s.brightness - 50) / 50), contrast_slider = fixed((s.contrast - 50) / 50);
    if (!gServices.send_fixed) return;
    gServices.send_fixed(kCatHue, hue_slider);
    gServices.send_fixed(kCatSaturation, saturation_slider);
    gServices.send_fixed(kCatValue, value_slider);
    gServices.send_fixed(kCatBrightness, brightness_slider);
    gServices.send_fixed(kCatContrast, contrast_slider);
    gServices.send_fixed(kCatSmartBlur, smart_blur_slider);
}

// With set_no_style the style menu goes to -1, for settings that no longer match a chosen style.
void CUnderpaintingMgr::DoEffectIfStyleChanged(bool set_no_style) {
    if (styles_equal(style, last_style)) return;
    if (set_no_style) {
        style_item = -1;
        if (gServices.send_short) gServices.send_short(kCatStyle, -1);
    }
    DoUnderpainting();
}

void CUnderpaintingMgr::SliderChanged(SInt32* slider, SInt32 value, short category) {
    *slider = value;
    // All six values are recomputed from their sliders, so the sliders must already agree with
    // style before one of them moves.
    update_style_controls(true);
    if (gServices.send_fixed) gServices.send_fixed(category, value);
    DoEffectIfStyleChanged(true);
}

void CUnderpaintingMgr::EdgeAmountChanged(SInt32 value) {
    edge_slider = value;
    if (gServices.send_fixed) gServices.send_fixed(kCatEdgeSlider, value);
    // A move within the same whole percent is ignored: from 16384, 16600 still rounds to 25, while
    // 16800 gives 26. The last value is left alone then, so small moves add up until a percent is
    // crossed.
    if (double2int(value / 65536.0 * 100) == double2int(last_edge_slider / 65536.0 * 100)) return;
    edge_amount = double(float(value / 65536.0));
    // Without an edge type the amount is just stored for later.
    if (edge_type != 0) DoUnderpainting();
    last_edge_slider = value;
}

// pending takes each choice, even a repeated one; field and the preview change only when the value
// differs from the last one run.
void CUnderpaintingMgr::Choose(short value, short& pending, short& last, SInt32& field) {
    pending = value;
    if (value == last) return;
    field = value;
    DoUnderpainting();
    last = value;
}

void CUnderpaintingMgr::SetEdgeEffectType(short value) { Choose(value, pending_edge_type, last_edge_type, edge_type); }

void CUnderpaintingMgr::SelectColorScheme(short value) {
    Choose(value, pending_colour_scheme, last_colour_scheme, colour_scheme);
}

void CUnderpaintingMgr::SetUnderpaintingStyle(short item, const unsigned char* name, bool apply) {
    if (item == 0) {
        style = UnderpaintStyle{50, 50, 0, 0, 0, 0};
    } else if (name) {
        const PresetServices& ps = preset_services();
        const short file = ps.presets_file ? ps.presets_file() : short(-1);
        // The preset's values come back through the global style. It is loaded with the current
        // style first and given its own value back afterwards, so its previous content survives.
        const UnderpaintStyle before = g_underpaint_style;
        g_underpaint_style = style;
        restore_resource(kUnderpaintPresetType, name, file, kUnderpaintPresetLength, underpaint_style_unpacker, true);
        style = sanitized_style(g_underpaint_style);
        g_underpaint_style = before;
    }
    // Without apply, just style is loaded; the controls and the pixels stay as they are.
    if (!apply) return;
    style_item = item;
    if (gServices.enable) gServices.enable(kCatDeleteStyle, item != 0);
    update_style_controls(false);
    // false keeps the chosen item showing in the menu.
    DoEffectIfStyleChanged(false);
}

void CUnderpaintingMgr::AddUnderpaintingStyle() {
    // While busy is set UpdateControls returns at once, so a refresh during add_preset neither
    // commits the preview nor changes the controls. The packer takes the style from the global set
    // here.
    busy = true;
    g_underpaint_style = style;
    add_preset(kCatStyle, kUnderpaintPresetType, kUnderpaintPresetLength, underpaint_style_packer, preset_unique_id,
               nullptr);
    if (gServices.enable) gServices.enable(kCatDeleteStyle, true);
    busy = false;
}

void CUnderpaintingMgr::RemoveUnderpaintingStyle() {
    delete_preset(kCatStyle, kUnderpaintPresetType);
    if (gServices.enable) gServices.enable(kCatDeleteStyle, false);
}

void CUnderpaintingMgr::UpdateControls() {
    if (busy || running()) return;
    const bool usable_now = canvas::main_buffer && (!gServices.palette_usable || gServices.palette_usable());
    // Comes before the enabling below, because a commit resets style_item, edge_type and active_,
    // which decide some of those states.
    ApplyIfNeeded(!usable_now);
    if (!gServices.enable) return;
    for (short c : {kCatSmartBlur, kCatHue, kCatSaturation, kCatValue, kCatContrast, kCatBrightness, kCatStyle,
                    kCatAddStyle, kCatEdgeType, kCatColorScheme})
        gServices.enable(c, usable_now);
    gServices.enable(kCatDeleteStyle, usable_now && style_item != 0);
    gServices.enable(kCatEdgeSlider, usable_now && edge_type != 0);
    gServices.enable(kCatPalette, canvas::main_buffer != nullptr);
    gServices.enable(kCatLimbo, active_);
}

void CUnderpaintingMgr::Forget(canvas* doc) {
    // The document is going: nothing of it can be put back or committed.
    if (!doc || doc != doc_) return;
    // The backup is dropped without being copied back, and the palette's settings stay as they
    // are.
    dispose_backup();
    target_ = nullptr, doc_ = nullptr;
}

}  // namespace underpainting

void ApplyUnderpainting() { underpainting::CUnderpaintingMgr::Instance().ApplyEffect(); }
void ResetUnderpainting() { underpainting::CUnderpaintingMgr::Instance().ResetEffect(); }
void DoUnderpainting() { underpainting::CUnderpaintingMgr::Instance().DoUnderpainting(); }
