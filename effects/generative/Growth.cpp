/*
 * Grows branching trees by recursion and blends them into a layer or the document while a dialog
 * is up. A drag passes through doMouseDown, growth_total_size and render_tree, which runs
 * grow_tree twice from one random seed: first to measure, then to draw into a temporary mask that
 * is composited in the current colour. The settings are globals, mostly in 16.16 fixed point, and
 * compute_dependents must run again after the size, level count, ring ratio or thickness changes.
 * The trees of one dialog session share one undo record, which end_growth keeps or takes back.
 */
#include "effects/generative/Growth.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/controls/ResetInterface.h"
#include "core/CRandom.h"
#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/core/FixMath.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

// The level count the recursion uses. take_sliders overwrites it from local_maxlevel, so a value
// set only here is lost when the dialog opens.
short maxlevel = 8;
// Children per node at each level. take_sliders changes entry 0 alone, and the fractal form reads
// no other; the ring form uses the rest as they stand.
short nbranch[14] = {3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
SInt32 local_maxlevel = 8 << 16;
SInt32 local_nbranch = 3 << 16;
SInt32 total_size = 200 << 16;
// A level's length and half-width are the previous level's times these two ratios; 0xC000 is 0.75.
SInt32 ringdist_ratio = 0xC000;
SInt32 halfwidth_ratio = 0xC000;
// The first branch's half-width as a part of the tree's radius: 4096 is 1/16, so a radius of 200
// starts at 12.5.
SInt32 halfwidth_fraction = 4096;
SInt32 angle_allotment_deviation_amount = 0x8000;
SInt32 fork_angle = 0x10000;
SInt32 angle_ratio = 0x10000;
bool fractal_branches = true;
bool hard_edges = true;
// Both starting values are derived by compute_dependents and are out of date until it has run
// after a change.
SInt32 initial_ringdist = 0;
SInt32 initial_halfwidth = 0;
// Set once the first tree has opened an undo record. While it is set, render_tree adds to that
// record instead of opening another.
bool any_growth_yet = false;

namespace {

enum : short { kStopLists = 1, kNoMemory = 11, kUndoMissing = 249, kNoDrawingBuffer = 606 };
enum : short { kProgressTitle = 415, kGeneralMessages = 1 };
constexpr int kLevels = 14;

// The product is taken in 64 bits because two 16.16 values soon overflow 32. 0x18000 times 0x8000,
// or 1.5 times 0.5, gives 0xC000, which is 0.75.
SInt32 times(SInt32 a, SInt32 b) { return SInt32((SInt64(a) * b) / 65536); }

void alert(short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, index);
}

struct TreeRun {
    bool estimate = false;
    bool progress = false;
    bool any = false;
    Rect out{0, 0, 0, 0};
};

void unite(TreeRun& t, const Rect& r) {
    // The first rectangle replaces the initial zeros; uniting with them would stretch the area to
    // the origin.
    if (!t.any) {
        t.out = r;
        t.any = true;
        return;
    }
    t.out.top = std::min(t.out.top, r.top);
    t.out.left = std::min(t.out.left, r.left);
    t.out.bottom = std::max(t.out.bottom, r.bottom);
    t.out.right = std::max(t.out.right, r.right);
}

// The angle is in 16.16 radians. FracCos and FracSin return fractions in which 1 is 2 to the power
// 30, hence the divisor.
FixedPoint polar(FixedPoint from, SInt32 angle, SInt32 distance) {
    return {SInt32(from.x + SInt64(FracCos(angle)) * distance / (SInt64(1) << 30)),
            SInt32(from.y + SInt64(FracSin(angle)) * distance / (SInt64(1) << 30))};
}

// One branch: a single tapered segment, or its rectangle for an estimate.
void segment(TreeRun& t, FixedPoint a, FixedPoint b, SInt32 hw1, SInt32 hw2) {
    Rect r{};
    // An estimate works out rectangles and draws nothing, so it can run before the undo is open
    // and the mask is cleared.
    if (t.estimate) {
        if (render_line_rect(a, b, hw1, hw2, &r, hard_edges)) unite(t, r);
        return;
    }
    if (render_line(a, b, hw1, hw2, &r, hard_edges)) unite(t, r);
    if (render_line_end(&r, hard_edges)) unite(t, r);
}

void report(const TreeRun& t, SInt32 a1) {
    if (!t.progress) return;
    const DocumentServices& ds = document_services();
    // Progress is the finished share of the full turn, held just below 1: half a turn gives 0.5.
    const SInt32 f = std::min<SInt32>(SInt32(SInt64(a1) * 65536 / kFullTurn), 0xFFFF);
    if (ds.wk_fraction) ds.wk_fraction(float(f) / 65536.0f);  // a stop is not looked at
}

// The ring form: nodes of one level lie on one circle around centre, and a node owns the sector
// from a0 to a1. Dividing that sector among its children gives each subtree a slice of its own.
void branch(TreeRun& t, FixedPoint centre, FixedPoint from, short level, SInt32 a0, SInt32 a1,
            SInt32 radius, SInt32 hw, SInt32 rd) {
    // kLevels guards the nbranch table, which has 14 entries, should maxlevel ever be larger.
    if (level >= maxlevel || level >= kLevels) return;
    const SInt32 rd2 = times(rd, ringdist_ratio), hw2 = times(hw, halfwidth_ratio);
    // At least one child, so that a zero entry cannot cause a division by zero.
    const short n = std::max<short>(nbranch[level], 1);
    const SInt32 step = (a1 - a0) / n, r2 = radius + rd;
    SInt32 s = a0;
    for (short i = 0; i < n; ++i, s += step) {
        // The deviation picks a place within the child's slice. With three branches at level 0 a
        // slice is 120 degrees, and a deviation between 0.25 and 0.75 puts the branch 30 to 90
        // degrees into it.
        const SInt32 theta = s + times(growth_deviation(), step);
        const FixedPoint child = polar(centre, theta, r2);
        segment(t, from, child, hw, hw2);
        // The child inherits the whole slice, not the angle it was drawn at, so the random shift
        // does not narrow the room for later levels.
        branch(t, centre, child, short(level + 1), s, s + step, r2, hw2, rd2);
    }
    report(t, a1);
}

// The fractal form: distances run from the parent's tip instead of the centre, and past level 0 a
// node forks in two. With 3 branches and 8 levels that is 3 times 255, or 765 segments, and each
// further level roughly doubles the number.
void branch2(TreeRun& t, FixedPoint from, short level, SInt32 angle, SInt32 spread, SInt32 hw,
             SInt32 rd) {
    if (level >= maxlevel || level >= kLevels) return;
    const SInt32 rd2 = times(rd, ringdist_ratio), hw2 = times(hw, halfwidth_ratio);
    // The root ignores the angle and spread it is given and shares out the full turn; its children
    // start with fork_angle as their spread.
    if (level == 0) {
        const short n = std::max<short>(nbranch[0], 1);
        const SInt32 step = kFullTurn / n;
        SInt32 s = 0;
        for (short i = 0; i < n; ++i, s += step) {
            const SInt32 theta = s + times(growth_deviation(), step);
            const FixedPoint child = polar(from, theta, rd);
            segment(t, from, child, hw, hw2);
            branch2(t, child, 1, theta, fork_angle, hw2, rd2);
        }
        report(t, kFullTurn);
        return;
    }
    const SInt32 spread2 = times(angle_ratio, spread);
    // The two forks turn to opposite sides of the parent's direction. A spread of 1 radian and a
    // deviation of 0.5 turn a fork by half a radian.
    const SInt32 theta1 = angle - times(growth_deviation(), spread);
    const FixedPoint first = polar(from, theta1, rd);
    segment(t, from, first, hw, hw2);
    branch2(t, first, short(level + 1), theta1, spread2, hw2, rd2);
    // This random value is taken after the first fork's whole subtree has used the generator.
    // Moving it up would change the tree that a given seed produces.
    const SInt32 theta2 = angle + times(spread, growth_deviation());
    const FixedPoint second = polar(from, theta2, rd);
    segment(t, from, second, hw, hw2);
    branch2(t, second, short(level + 1), theta2, spread2, hw2, rd2);
}

}  // namespace

// Finds the first length for which the lengths of all levels add up to total_size. With a ratio of
// 0.75 and 8 levels the sum is about 3.6, so a size of 200 gives a first length near 55.6.
void compute_dependents() {
    SInt64 sum = 0, a = 65536;
    for (short i = 0; i < maxlevel; ++i) {
        sum += a;
        a = a * ringdist_ratio / 65536;
    }
    initial_ringdist = sum > 0 ? SInt32(SInt64(total_size) * 65536 / sum) : 0;
    initial_halfwidth = SInt32(SInt64(total_size) * halfwidth_fraction / 65536);
}

// A random fraction centred on one half, its range as wide as the deviation amount. With 0x8000, a
// FixRand of 0 gives 0x4000 (0.25) and one of 0xFFFF gives 0xBFFF (just under 0.75). With 0 the
// result is exactly one half.
SInt32 growth_deviation() {
    const SInt32 A = angle_allotment_deviation_amount;
    return SInt32(SInt64(FixRand()) * A / 65536) - A / 2 + 0x8000;
}

// A call uses up random values, so a caller that wants the same tree twice must restore the seed
// in between. If nothing was drawn the result is false and out is left as it was.
bool grow_tree(FixedPoint centre, bool estimate, bool progress, Rect* out) {
    TreeRun t;
    t.estimate = estimate;
    t.progress = progress && !estimate;
    if (fractal_branches)
        branch2(t, centre, 0, 0, kFullTurn, initial_halfwidth, initial_ringdist);
    else
        branch(t, centre, centre, 0, 0, kFullTurn, 0, initial_halfwidth, initial_ringdist);
    if (out && t.any) *out = t.out;
    return t.any;
}

void growth_preview(UInt32* pixels, short w, short h, UInt32 colour) {
    // The generator's state is put back at the end, so previews do not alter the next tree in the
    // document. The fixed seed keeps the sample's random choices alike while the sliders move.
    const SInt32 kept_seed = start_rnd();
    set_rnd_seed(kGrowthPreviewSeed);
    const SInt32 kept_size = total_size;
    // The sample's radius is half the preview's width. total_size is only borrowed, so it and the
    // values derived from it are restored below.
    total_size = SInt32(w / 2) << 16;
    compute_dependents();
    start_preview_line_rendering(pixels, h, w, colour);
    grow_tree(FixedPoint{SInt32(w / 2) << 16, SInt32(h / 2) << 16}, false, false, nullptr);
    end_line_rendering();
    total_size = kept_size;
    compute_dependents();
    set_rnd_seed(kept_seed);
}

void composite_temp_mask_to_image(canvas* doc, picture* target, IPictureDatabase* mask,
                                  const Rect& rect, UInt32 colour, bool rectangular,
                                  const Rect& effect_rect) {
    if (!doc || !target || !mask) return;
    Rect r = rect;
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min<short>(r.bottom, target->height);
    r.right = std::min<short>(r.right, target->width);
    // A rectangular selection is handled by clipping alone. For another shape the selection is
    // read row by row, which is why sel is allocated only then.
    if (rectangular) {
        r.top = std::max(r.top, effect_rect.top);
        r.left = std::max(r.left, effect_rect.left);
        r.bottom = std::min(r.bottom, effect_rect.bottom);
        r.right = std::min(r.right, effect_rect.right);
    }
    if (r.bottom <= r.top || r.right <= r.left) return;
    const short width = short(r.right - r.left);
    std::unique_ptr<UInt32[]> px(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt32[]> cover(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt32[]> sel(rectangular ? nullptr : new (std::nothrow) UInt32[size_t(width)]);
    if (!px || !cover || (!rectangular && !sel)) return;
    const bool on_doc = target == static_cast<picture*>(doc);
    // Added to target coordinates to reach the document's, where the selection is stored.
    const short dh = on_doc ? 0 : target->origin_h, dv = on_doc ? 0 : target->origin_v;
    colour &= 0x00FFFFFFu;
    for (short row = r.top; row < r.bottom; ++row) {
        RIP_pb_get(target->pd, row, r.left, width, px.get());
        RIP_pb_get(mask, row, r.left, width, cover.get());
        if (sel) {
            std::fill(sel.get(), sel.get() + width,
                      0xFF000000u);  // outside the document: not selected
            const int drow = row + dv;
            if (drow >= 0 && drow < doc->height) {
                // Only the columns inside the document are read. With r.left 0 and dh -10,
                // document column 0 is the first and lands in sel[10].
                const int first = std::max<int>(r.left + dh, 0),
                          last = std::min<int>(r.right + dh, doc->width);
                if (last > first)
                    RIP_pb_get(doc->pd, short(drow), short(first), short(last - first),
                               sel.get() + (first - r.left - dh));
            }
        }
        for (short i = 0; i < width; ++i) {
            const SInt64 m = cover[i] >> 24;
            if (m == 0) continue;
            // 64-bit products: 65,535 × 65,535 does not fit 31 bits.
            SInt64 weight = m * 257;
            // The selection byte runs the other way from coverage: 0 is fully selected and 255 not
            // at all. Full coverage under a byte of 128 gives 65535 times 32639, shifted by 16,
            // which is 32638 or about half.
            if (sel) weight = (weight * (65535 - 257 * SInt64(sel[i] >> 24))) >> 16;
            if (weight <= 0) continue;
            const UInt32 p = px[i];
            // The document's top byte holds its selection, so painting has to leave it unchanged.
            px[i] = on_doc
                        ? (mix_colors(p, colour, UInt16(weight)) & 0x00FFFFFFu) | (p & 0xFF000000u)
                        : TransMix(colour, p, SInt32(weight));
        }
        RIP_pb_put(target->pd, row, r.left, width, px.get());
    }
    // Within a selection larger than a layer the tree reaches past its bounds.
    if (!on_doc) cover_layer_content(target, r);
}

namespace {

// Saves the target's tiles under r (target coordinates) into the open undo record.
void touch_tile_rect(canvas* doc, picture* target, const Rect& r) {
    // A rectangle wholly outside is dropped first. With a bottom of 0, (0 - 1) / 240 rounds to 0
    // and the first tile row would be saved for nothing.
    if (!target->pd.valid() || r.bottom <= 0 || r.right <= 0 || r.top >= target->height ||
        r.left >= target->width)
        return;
    // Tiles are 240 pixels a side and a partial one counts: a width of 500 has 3 columns. The
    // bottom and right edges are exclusive, so a bottom of 480 ends in tile row 1, not 2.
    const int rows = (target->height + 239) / 240, cols = (target->width + 239) / 240;
    const int r0 = std::max(0, r.top / 240), r1 = std::min(rows - 1, (r.bottom - 1) / 240);
    const int c0 = std::max(0, r.left / 240), c1 = std::min(cols - 1, (r.right - 1) / 240);
    for (int tr = r0; tr <= r1; ++tr)
        for (int tc = c0; tc <= c1; ++tc)
            touch_tile(target->pd, short(tc), short(tr), !doc->undo_off);
}

// Clears the top byte, which the compositing step reads as coverage, so this has to run before the
// tree is drawn into the mask.
void zero_temp_mask_rect(IPictureDatabase* mask, const Rect& r, short rows, short cols) {
    const short top = std::max<short>(r.top, 0), left = std::max<short>(r.left, 0);
    const short bottom = std::min(r.bottom, rows), right = std::min(r.right, cols);
    // An empty or reversed range must stop here, since a negative width would become a huge vector
    // size.
    if (bottom <= top || right <= left) return;
    std::vector<UInt32> line(size_t(right - left));
    for (short row = top; row < bottom; ++row) {
        RIP_pb_get(mask, row, left, short(right - left), line.data());
        for (UInt32& v : line) v &= 0x00FFFFFFu;
        RIP_pb_put(mask, row, left, short(right - left), line.data());
    }
}

UInt32 current_colour() {
    const VariationServices& v = variation_services();
    return v.main_colour ? v.main_colour() & 0x00FFFFFFu : 0;
}

}  // namespace

// centre is in the target's own coordinates and size is the radius in 16.16. Nothing is blended
// into the target until the undo is open and the tiles the tree will reach have been saved.
bool render_tree(canvas* doc, picture* target, Point centre, SInt32 size) {
    if (!doc || !target || target->width < 1 || target->height < 1) return false;
    // The layer must take drawing (a locked one does not).
    const EffectServices& es = effect_services();
    if (!es.set_drawing_buffer || !es.set_drawing_buffer()) {
        alert(kNoDrawingBuffer);
        return false;
    }
    // The mask has the target's dimensions, so the two share coordinates and compositing needs no
    // offset between them.
    picture_database mask;
    picture_database::new_database(mask, target, target->width, target->height, 0xFF000000u, 0,
                                   false, 0, 0);
    if (!mask.valid() ||
        !start_picture_line_rendering(mask, target->height, target->width, get_brush_profile())) {
        // The cleanup object does not exist yet, so this path has to dispose of the mask itself.
        if (mask.valid()) RIP_dispose_database(mask);
        alert(kNoMemory);
        return false;
    }
    const DocumentServices& ds = document_services();
    if (ds.wk_start) {
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kProgressTitle);
        ds.wk_start(title);
    }
    // Serves every return from here on. Line rendering ends before the mask is disposed of,
    // because it was started on that mask.
    struct Cleanup {
        picture_database& mask;
        const DocumentServices& ds;
        ~Cleanup() {
            if (ds.wk_done) ds.wk_done();
            end_line_rendering();
            RIP_dispose_database(mask);
        }
    } cleanup{mask, ds};
    const FixedPoint c{SInt32(centre.h) << 16, SInt32(centre.v) << 16};
    total_size = size;
    compute_dependents();
    const SInt32 kept_seed = start_rnd();
    Rect area{0, 0, 0, 0};
    // The measuring pass gives the area to save for undo and to clear in the mask, both of which
    // must happen before drawing.
    const bool any = grow_tree(c, true, false, &area);
    // Opened by the first tree only, so later ones join the same record. If opening fails the flag
    // stays false and the next press tries again.
    if (!any_growth_yet) {
        layer* l = dynamic_cast<layer*>(target);
        const bool opened = target == static_cast<picture*>(doc)
                                ? init_undo(doc, false, kGrowthUndoToken, nullptr)
                                : l && init_floating_undo(doc, l, false, kGrowthUndoToken, nullptr);
        if (!opened) {
            alert(kUndoMissing);
            return false;
        }
        any_growth_yet = true;
    }
    if (any) {
        // Repeated for each tree, since a later one may reach tiles that an earlier one did not.
        touch_tile_rect(doc, target, area);
        zero_temp_mask_rect(mask, area, target->height, target->width);
    }
    // The same generator state draws exactly the estimated tree; it is left where the tree
    // left it, so the next tree differs.
    set_rnd_seed(kept_seed);
    Rect drawn{0, 0, 0, 0};
    if (!grow_tree(c, false, true, &drawn)) return false;
    bool rectangular = true, on_layer = false;
    // Without an edit area the selection is not consulted: rectangular stays true and the limit is
    // the whole target.
    if (doc->edit_area) is_selection_effect(doc, &rectangular, &on_layer, nullptr, nullptr, true);
    const bool on_doc = target == static_cast<picture*>(doc);
    const Rect effect = on_doc ? doc->selection_rect : doc->selection_layer_rect;
    const Rect whole{0, 0, target->height, target->width};
    composite_temp_mask_to_image(doc, target, mask, drawn, current_colour(), rectangular,
                                 doc->edit_area ? effect : whole);
    doc->changed = true;
    // Compositing needed target coordinates, but the redraw takes the document's, so a layer's
    // origin is added only now.
    if (!on_doc) OffsetRect(&drawn, target->origin_h, target->origin_v);
    inval_picture_rect(doc, &drawn);
    return true;
}

void end_growth(bool keep) {
    if (!any_growth_yet) return;
    any_growth_yet = false;
    if (keep) {
        done_with_undo();
        return;
    }
    // The session's trees share one record, so a single undo removes them all.
    undo(true);
    if (canvas::main_buffer) canvas::main_buffer->Invalidate();
}

// --- The dialog

namespace {

enum : short { kDialog = 41, kPreviewItem = 3, kHardItem = 12, kForkItem = 13 };
enum : short {
    // The labels run on from 105 to 112 in this order, so a name inserted in the middle would
    // shift those after it.
    kLengthLabel = 105,
    kThinningLabel,
    kRandomLabel,
    kThicknessLabel,
    kBranchesLabel,
    kLevelsLabel,
    kForkLabel,
    kForkRatioLabel
};
constexpr SInt32 kMostRadius = 750;

picture* gTarget = nullptr;
GrowthEventDelegate* gDelegate = nullptr;
bool gSlidersMade = false;

// Rounds the two sliders to whole numbers: 0x28000, or 2.5, becomes 3. The bounds match the slider
// limits, and 11 levels stay within the nbranch table.
void take_sliders() {
    maxlevel = short(std::clamp<SInt32>((local_maxlevel + 0x8000) >> 16, 1, 11));
    nbranch[0] = short(std::clamp<SInt32>((local_nbranch + 0x8000) >> 16, 1, 20));
    compute_dependents();
}

void draw_sample(picture*, const Rect& visible, bool) {
    const short w = short(visible.right - visible.left), h = short(visible.bottom - visible.top);
    UInt32* dst = preview_write_start();
    if (!dst || w <= 0 || h <= 0) return;
    // The tree is built in a buffer with adjoining rows and then copied, because the preview's own
    // row step comes from preview_write_next_scan.
    std::vector<UInt32> tree(size_t(w) * size_t(h));
    growth_preview(tree.data(), w, h, current_colour());
    for (short r = 0; r < h; ++r) {
        for (short c = 0; c < w; ++c)
            dst[c] = tree[size_t(r) * size_t(w) + size_t(c)] & 0x00FFFFFFu;
        dst += preview_write_next_scan(dst, w);
    }
    preview_write_end(dst, h);
}

void preview_update() {
    // Without this step a move of the branches or levels slider would not show, as the recursion
    // reads the whole-number settings.
    take_sliders();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) draw_sample(p, visible, false);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// The rows point straight at the settings, with limits and steps in 16.16: 0x18000 is 1.5 and 655
// about a hundredth. Branches and levels point at their local_ copies instead, which take_sliders
// then rounds.
EffectSliderRow gRows[8] = {
    {4, kLengthLabel, 0, 0x18000, 655, &ringdist_ratio, true, preview_update},
    {5, kThinningLabel, 0, 0x18000, 655, &halfwidth_ratio, true, preview_update},
    {6, kRandomLabel, 0, 0x10000, 655, &angle_allotment_deviation_amount, true, preview_update},
    {7, kThicknessLabel, 65, 21845, 65, &halfwidth_fraction, true, preview_update},
    {8, kBranchesLabel, 0x10000, 0x140000, 0x10000, &local_nbranch, false, preview_update, nullptr,
     false, 0},
    {9, kLevelsLabel, 0x10000, 0xB0000, 0x10000, &local_maxlevel, false, preview_update, nullptr,
     false, 0},
    {10, kForkLabel, 0, 205888, 0x10000, &fork_angle, false, preview_update, nullptr, false, 1},
    // The fork ratio's arrows move it by a whole 100%, as the fork angle's by a whole radian.
    {11, kForkRatioLabel, 0, 0x18000, 0x10000, &angle_ratio, true, preview_update},
};

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void redraw_waiting_document(DialogRef d, const EventRecord& ev) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->window) return;
    RgnHandle pending = NewRgn();
    GetWindowRegion(doc->window, kWindowUpdateRgn, pending);
    const bool waiting = !EmptyRgn(pending);
    DisposeRgn(pending);
    if (!waiting) return;
    // The document's update event is made from the current one, with the window pointer as its
    // message, and passed on as if it had arrived by itself.
    EventRecord update = ev;
    update.what = updateEvt;
    update.message = UInt64(reinterpret_cast<uintptr_t>(doc->window));
    process_modal_event(&update, d, false, [](LmvrEditArea& area) { update_canvas(area); });
}

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.on_document = false;  // presses in the document grow its trees while the dialog is up
    e.fill = [](DialogRef d) {
        // The result is kept for the ready callback, which reports whether the sliders exist.
        gSlidersMade = effect_make_sliders(d, gRows, 8);
        set_check(d, kHardItem, hard_edges);
        set_check(d, kForkItem, fractal_branches);
        any_growth_yet = false;
        // do_growth sets gDelegate and gTarget before it runs the dialog, so they are in place
        // when this is called.
        if (gDelegate) gDelegate->Init(LmvrEditArea::GetCurrent(), d, gTarget);
    };
    e.item = [](DialogRef d, short item) {
        if (item == kHardItem || item == kForkItem) {
            bool& setting = item == kHardItem ? hard_edges : fractal_branches;
            setting = !setting;
            set_check(d, item, setting);
            return true;
        }
        if (!effect_slider_item(d, gRows, 8, item)) return false;
        take_sliders();
        return true;
    };
    e.preview = draw_sample;
    e.closing = [](DialogRef) { effect_dispose_sliders(gRows, 8); };
    e.ready = [] { return gSlidersMade; };
    // Over the document the cursor is the arrow: a press there grows a tree. The document is
    // drawn again where a tree just made waits for it, as the dialog's own loop leaves it.
    e.idle = [](DialogRef d, const EventRecord& ev) {
        redraw_waiting_document(d, ev);
        WindowRef w = nullptr;
        canvas* doc = canvas::main_buffer;
        if (!doc || FindWindow(ev.where, &w) != inContent || w != doc->window) return false;
        const DocumentServices& ds = document_services();
        if (ds.set_cursor) ds.set_cursor(-1);  // the arrow
        return true;
    };
    return e;
}();

// The rubber circle of the drag, drawn and erased by inverting.
void invert_circle(GrafPtr port, Point centre, int r) {
    // A radius of 0 draws nothing, so the first erase of a drag, when there is no circle yet, has
    // no effect.
    if (!port || r <= 0) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    Pattern grey;
    PenMode(patXor);
    PenPat(GetQDGlobalsGray(&grey));
    // The far edges are exclusive, so the added 1 centres the circle: centre 50 and radius 10 give
    // 40 to 61, which is 21 pixels.
    const Rect oval{short(centre.v - r), short(centre.h - r), short(centre.v + r + 1),
                    short(centre.h + r + 1)};
    FrameOval(&oval);
    PenNormal();
    SetPort(saved);
}

}  // namespace

// Turns a drag length in window pixels into a 16.16 radius, with one_pixel as the scale. A drag of
// 100 at 0x8000 gives a radius of 50. The limit of 750 also keeps the result well within 32 bits.
SInt32 growth_total_size(double d, SInt32 one_pixel) {
    // A click without a drag grows nothing.
    if (!(d > 0)) return 0;
    const double radius = std::min<double>(d * one_pixel / 65536.0, kMostRadius);
    return SInt32(std::trunc(radius * 65536 + 0.5));
}

void GrowthEventDelegate::Init(LmvrEditArea* area, DialogRef dialog, picture* t) {
    IEventDelegate::Init(area, dialog);
    target = t;
}

void GrowthEventDelegate::doMouseDown(const DocEvent& event) {
    LmvrEditArea* area = event.area ? event.area : GetEditArea();
    canvas* doc = event.canvas_ ? event.canvas_ : canvas::main_buffer;
    if (!area || !doc || !target) return;
    EventRecord record{};
    event.Export(record, true);
    const Point press = record.where;
    Point picture_point{0, 0};
    // The press, not the release, fixes the tree's centre; the drag decides only its size.
    area->window_point_to_picture_point(&press, &picture_point);
    GrafPtr port = event.window ? GetWindowPort(event.window) : nullptr;
    double d = 0;
    int drawn = 0;
    Point last = press;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = kMouseTrackingMouseUp;
        const bool ok = TrackMouseLocation(port, &where, &result) == noErr;
        // The distance is measured from the press point, so moving back towards it makes the tree
        // smaller again.
        if (ok && (where.h != last.h || where.v != last.v)) {
            last = where;
            const double dh = where.h - press.h, dv = where.v - press.v;
            d = std::sqrt(dh * dh + dv * dv);
            // A move that arrives with the release still updates the distance, but draws no new
            // circle.
            if (result != kMouseTrackingMouseUp) {
                invert_circle(port, press, drawn);
                drawn = int(std::trunc(d + 0.5));
                invert_circle(port, press, drawn);
            }
        }
        if (!ok || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
    }
    // Takes the last circle off the screen before the tree is drawn.
    invert_circle(port, press, drawn);
    const SInt32 size = growth_total_size(d, area->one_pixel());
    if (size == 0) return;
    Point centre = picture_point;
    // A layer has its own coordinates: with its origin at 100, a press at document column 130
    // becomes column 30.
    if (target != static_cast<picture*>(doc)) {
        centre.h = short(centre.h - target->origin_h);
        centre.v = short(centre.v - target->origin_v);
    }
    render_tree(doc, target, centre, size);
    // Makes the dialog's port current again, if the dialog is still there.
    if (DialogRef dlg = effect_dialog()) SetPortDialogPort(dlg);
}

void do_growth(short mode) {
    EffectRun run;
    if (!effect_target(run, mode != 0)) return;
    // Trees come from presses made while the dialog is up, so any other mode grows nothing.
    if (mode != 0) return;
    take_sliders();
    GrowthEventDelegate delegate;
    // The delegate lives on this stack frame, so the global pointer is cleared below, before the
    // function returns.
    gDelegate = &delegate;
    gTarget = run.target;
    any_growth_yet = false;
    const bool kept = run_effect_dialog(kDialogSpec, run);
    gDelegate = nullptr;
    gTarget = nullptr;
    // OK keeps the session's trees as one undo step and Cancel takes them back; if none was grown,
    // the call does nothing.
    end_growth(kept);
}
