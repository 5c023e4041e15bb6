/*
 * Shows a piece of the canvas or of its current picture layer being distorted, and in the end
 * writes it back or undoes it. Init copies the piece and its selection mask, takes the pixels out
 * of the source and links a preview layer into the document; Draw then redraws that layer from the
 * copies for the corners in handles_. Commit distorts the copies into the source itself, while
 * Cancel puts the lifted pixels back, and both finish with Dispose and then Finalize. In a layer's
 * colour plane the top byte is transparency, in the canvas's it is the selection mask, and 0 means
 * opaque or fully selected.
 */
#include "editing/transform/TransformPreview.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <omp.h>
#include <vector>

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/compositing/ViewScalePixels.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Distortion.h"
#include "editing/transform/TransformHandles.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

constexpr UInt32 kClear = 0xFF000000u;
// Depth words as a picture's depth plane stores them: the flat height is the one a fresh plane
// holds (a smaller one is a pit, lit along its edges on the screen and in the saved files).
constexpr UInt32 kClearDepth = Zoziruva::kNoDepth;
constexpr UInt32 kFlatDepth = Zoziruva::kFlatHeight;

UInt32 WithTop(UInt32 p, UInt32 top) { return (p & 0x00FFFFFFu) | (top << 24); }

// Gives null for an empty size or a side that a short cannot hold. The layer starts private and
// hidden, and Init shows only the preview.
layer* PrivateScrap(int height, int width, UInt32 fill) {
    if (height <= 0 || width <= 0 || height > 0x7FFF || width > 0x7FFF) return nullptr;
    layer* l = make_picture_scrap(short(height), short(width), fill);
    if (!l) return nullptr;
    l->setPrivate(true);
    l->flags |= kCruiserHidden;
    l->bounds = Rect{0, 0, short(height), short(width)};
    return l;
}

// Sets the caller's pointer to null, so a second call does nothing.
void DisposeLayer(layer*& l) {
    if (!l) return;
    // Only the preview picture is ever linked into the document.
    if (l->link.next) {
        // Unlinked before it is disposed of, or the document's layer queue would still point at
        // it.
        remqueue(&l->link);
        l->link = queue{nullptr, nullptr};
    }
    dispose_picture(l);
    l = nullptr;
}

// The extents are whole tiles, so they can go past the picture's own size. For a plane that does
// not start at the document's origin, callers pass the origin negated, which turns document
// positions into plane positions.
DistortPlane PlaneOf(IPictureDatabase* db, int row, int column) {
    if (!db) return {};
    return {db, row, column, db->GetYTiles() * kTileSize, db->GetXTiles() * kTileSize};
}

// Rows of three kinds that Init, Remove and Restore need, allocated together.
struct Rows {
    // A failed allocation is caught here and leaves ok false, so callers must test ok before they
    // touch a row.
    explicit Rows(int width) {
        try {
            a.resize(size_t(width));
            b.resize(size_t(width));
            c.resize(size_t(width));
            d.resize(size_t(width));
            e.resize(size_t(width));
            ok = true;
        } catch (const std::bad_alloc&) {
        }
    }
    std::vector<UInt32> a, b, c, d, e;
    bool ok = false;
};

UInt32 SampleDepth(void* context, long x, long y) {
    return pb_get_tmap_dd(static_cast<picture*>(context), x, y);
}

}  // namespace

// A preview still pending when the object goes is cancelled, so the lifted pixels return to their
// source.
CPreview::~CPreview() { Cancel(); }

// The whole buffer is zeroed first, so positions off the plane read as 0. The part that lies on
// the plane is then fetched.
void CPreview::getPixels(IPictureDatabase* db, int y, int x, int count, UInt32* buffer) {
    std::fill_n(buffer, std::max(count, 0), 0u);
    if (!db || y < 0 || y >= db->GetYTiles() * kTileSize) return;
    int at = 0;
    if (x < 0) {
        // For x = -3 and a count of 10, the first 3 entries stay 0 and 7 pixels are read from
        // column 0 into buffer + 3.
        count += x;
        at = -x;
        x = 0;
    }
    count = std::min(count, db->GetXTiles() * kTileSize - x);
    if (count > 0) db->pb_get(short(y), short(x), short(count), buffer + at);
}

// Clips as getPixels does; pixels that fall off the plane are dropped.
void CPreview::putPixels(IPictureDatabase* db, int y, int x, int count, const UInt32* buffer) {
    if (!db || y < 0 || y >= db->GetYTiles() * kTileSize) return;
    int at = 0;
    if (x < 0) {
        count += x;
        at = -x;
        x = 0;
    }
    count = std::min(count, db->GetXTiles() * kTileSize - x);
    if (count > 0) db->pb_put(short(y), short(x), short(count), buffer + at);
}

bool CPreview::HasDepth() const { return source_ && source_->dd.valid(); }

bool CPreview::Selection() const { return canvas_ && is_selection(canvas_, nullptr); }

// y and left are document positions, and the source's origin is taken off here. With put the
// buffer is written to the source, otherwise it is filled from it.
void CPreview::SourceRow(IPictureDatabase* db, int y, int left, int count, UInt32* buffer,
                         bool put) {
    const int row = y - source_->origin_v, column = left - source_->origin_h;
    if (put)
        putPixels(db, row, column, count, buffer);
    else
        getPixels(db, row, column, count, buffer);
}

// Everything is allocated before any member is set or the source is touched, so a failure gives
// back the scraps and leaves both this object and the document as they were. A second call while a
// preview is pending is refused.
bool CPreview::Init(canvas* c, Fixed zoom, const Rect& bounds) {
    if (IsPending() || !c || !c->pd.valid()) return false;
    const int h = bounds.bottom - bounds.top, w = bounds.right - bounds.left;
    if (h <= 0 || w <= 0) return false;
    layer* current = dynamic_cast<layer*>(c->floating_picture);
    picture* source = c;
    // Any other kind of current item, or none, makes the canvas itself the source.
    if (current && current->kind == kCruiserPicture) source = current;
    if (!source->pd.valid()) return false;

    layer* preview = PrivateScrap(c->height + 100, c->width + 100, kClear);
    layer* sourceCopy = PrivateScrap(h, w, kClear);
    layer* maskCopy = PrivateScrap(h, w, 0);
    Rows rows(w);
    const bool depth = source->dd.valid();
    const auto& services = document_services();
    bool ok = preview && sourceCopy && maskCopy && rows.ok;
    // Only the preview and the copy get a depth plane, and only when the source has one. The mask
    // needs none.
    if (ok && depth)
        ok = services.create_impasto_db && services.create_impasto_db(preview) &&
             services.create_impasto_db(sourceCopy);
    if (!ok) {
        DisposeLayer(preview);
        DisposeLayer(sourceCopy);
        DisposeLayer(maskCopy);
        return false;
    }
    canvas_ = c;
    zoom_ = zoom;
    source_ = source;
    height_ = h;
    width_ = w;
    bounds_ = bounds;
    preview_ = preview;
    sourceCopy_ = sourceCopy;
    maskCopy_ = maskCopy;
    cells_.Forget();
    // The preview shows directly above what it replaces, with the source's compositing.
    preview_->flags &= ~kCruiserHidden;
    // Outside the distorted pixels the preview is clear: it is combined through its own
    // transparency, or it would hide what lies under it.
    preview_->layer_flags[kLayerOwnMaskUsed] = 1;
    if (current && source == current) {
        preview_->composite_method = current->composite_method;
        preview_->composite_depth = current->composite_depth;
        preview_->opacity = current->opacity;
        insqueue(&current->link, &preview_->link);
    } else {
        preview_->composite_method = 0;
        preview_->composite_depth = 1;
        preview_->opacity = 0xFFFF;
        insqueue(&c->children, &preview_->link);
    }

    const bool selection = Selection();
    UInt32* src = rows.a.data();
    UInt32* can = rows.b.data();
    UInt32* dep = rows.c.data();
    for (int r = 0; r < h; ++r) {
        const int y = bounds.top + r;
        SourceRow(source_->pd, y, bounds.left, w, src, false);
        // The copy is stored before the loop below changes src, because Restore has to put back
        // the pixels exactly as they were read.
        putPixels(sourceCopy_->pd, r, 0, w, src);
        getPixels(c->pd, y, bounds.left, w, can);
        if (depth) {
            SourceRow(source_->dd, y, bounds.left, w, dep, false);
            putPixels(sourceCopy_->dd, r, 0, w, dep);
        }
        for (int i = 0; i < w; ++i) {
            if (selection) {
                const UInt32 m = can[i] >> 24;
                if (m > 0) {
                    const UInt32 t = src[i] >> 24;
                    // Transparency and mask combine as the product of their opposites: an opaque
                    // pixel with a mask of 128 gives 255 - 255 * 127 / 255 = 128, and with a mask
                    // of 255 it becomes fully clear.
                    src[i] = WithTop(src[i], 255 - (255 - t) * (255 - m) / 255);
                    if (depth) dep[i] = kFlatDepth;
                }
            } else {
                // With no selection the whole rectangle is lifted, so the stored mask is set to 0,
                // fully selected. When the canvas is the source its top byte is a mask and not
                // transparency, so it is cleared to make the pixels opaque in the preview.
                can[i] &= 0x00FFFFFFu;
                if (depth) dep[i] &= 0x00FFFFFFu;
                if (source_ == c) src[i] &= 0x00FFFFFFu;
            }
        }
        putPixels(preview_->pd, y, bounds.left, w, src);
        putPixels(maskCopy_->pd, r, 0, w, can);
        if (depth) putPixels(preview_->dd, y, bounds.left, w, dep);
    }
    // Only now that the copies are complete may the pixels leave the source.
    Remove(true);
    InitBackground();
    // The preview starts out holding the unmoved pixels, so the first erase has to cover the
    // starting rectangle.
    drawn_ = bounds;
    const float z = float(zoom) / 65536.0f;
    // One screen pixel covers this many document pixels, rounded up: 25 percent gives 4, 30
    // percent gives 3.33 and so 4 as well, and 100 percent or more gives 1.
    cellSize_ = z > 0 && z < 1 ? long(std::ceil(1.0f / z)) : 1;
    c->changed = true;
    // Commit leaves out the smoothing as long as this stays true.
    moveOnly_ = true;
    RedrawEditArea(&bounds_);
    return true;
}

// One clear row as wide as the preview serves every row that is erased. An empty clearRow_ also
// tells EraseBackground and Draw that there is nothing to clear with.
void CPreview::InitBackground() {
    if (!preview_) return;
    clearRow_.assign(size_t(preview_->width), kClear);
    clearDepthRow_.assign(size_t(preview_->width), kClearDepth);
}

// Gives the power of two for cells of 2, 4, 8 or 16 pixels, so a cell of 4 gives 2. For any other
// cell, 3 for example, it gives 0 and the preview is drawn at full size.
int CPreview::BlockShift() const {
    // The depth plane is shown at full resolution only.
    if (HasDepth()) return 0;
    for (int k = 1; k <= 4; ++k)
        if (cellSize_ == (1L << k)) return k;
    return 0;
}

// True when the blocks exist on return, whether new or old. False leaves the preview's own picture
// in use, so running out of memory costs speed and not the drawing.
bool CPreview::MakeBlocks() {
    if (blocks_) return true;
    const int k = BlockShift();
    if (!preview_ || k == 0) return false;
    auto* db = new (std::nothrow) IPictureDatabase();
    if (!db) return false;
    const int side = 1 << k;
    // Sizes are rounded up so that a partial block at the edge is kept: 1001 pixels in blocks of 4
    // give 251.
    if (!db->new_database(short((preview_->width + side - 1) >> k),
                          short((preview_->height + side - 1) >> k), kClear, 0, 0, 0)) {
        delete db;
        return false;
    }
    // The lifted pixels the picture has shown since the start go; from now on it is clear and
    // the view shows the blocks.
    EraseBackground();
    // Set only after the erase, because EraseBackground clears the blocks in place of the picture
    // as soon as blocks_ is set.
    blocks_ = db;
    set_view_scale_pixels(preview_, blocks_, k);
    return true;
}

void CPreview::DisposeBlocks() {
    if (!blocks_) return;
    // The preview layer lets go of the blocks before they are disposed of, so the view has nothing
    // stale to read.
    set_view_scale_pixels(preview_, nullptr, 0);
    blocks_->dispose_database();
    blocks_ = nullptr;
}

// The result is in blocks when there are blocks and in pixels otherwise, with bottom and right
// excluded. For cells of 4 the slack is 5, so drawn rows 100 to 200 give blocks 95 >> 2 = 23 up to
// (204 >> 2) + 1 = 52.
Rect CPreview::EraseArea() const {
    // Only what the last drawing can have reached: the drawn rectangle with the cells' slack,
    // and zoomed out the blocks of a cell's side that start inside it.
    const int slack = 2 + int(std::max(0L, cellSize_ - 1));
    const int k = blocks_ ? BlockShift() : 0;
    // In blocks, those holding any position of the area.
    const int height = (preview_->height + (1 << k) - 1) >> k, width = (preview_->width + (1 << k) - 1) >> k;
    const int top = std::max(0, (drawn_.top - slack) >> k), bottom = std::min(height, ((drawn_.bottom + slack - 1) >> k) + 1);
    const int left = std::max(0, (drawn_.left - slack) >> k), right = std::min(width, ((drawn_.right + slack - 1) >> k) + 1);
    return Rect{short(top), short(left), short(bottom), short(right)};
}

void CPreview::EraseBackground() {
    if (!preview_ || clearRow_.empty()) return;
    IPictureDatabase* plane = blocks_ ? blocks_ : static_cast<IPictureDatabase*>(preview_->pd);
    const Rect area = EraseArea();
    const int top = area.top, bottom = area.bottom, left = area.left, right = area.right;
    if (left >= right || top >= bottom) return;
    const bool depth = !blocks_ && HasDepth() && preview_->dd.valid();
    // Every frame clears this much, zoomed out most of the layer: the rows go to workers in
    // bands of whole tile rows (the preview lies at the document's origin), one writer a tile.
    const int firstBand = top / kTileSize, bands = (bottom - 1) / kTileSize - firstBand + 1;
    // More workers than bands would have nothing to do, and the team is at least one.
    const int team = std::max(1, std::min(bands, WorkerTeam()));
    const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (int band = 0; band < bands; ++band) {
        // The first and last bands may be cut short, since the area need not start or end on a
        // tile row.
        const int from = std::max(top, (firstBand + band) * kTileSize);
        const int to = std::min(bottom, (firstBand + band + 1) * kTileSize);
        for (int y = from; y < to; ++y) {
            putPixels(plane, y, left, right - left, clearRow_.data());
            if (depth) putPixels(preview_->dd, y, left, right - left, clearDepthRow_.data());
        }
    }
}

void CPreview::Erase(bool redraw) {
    EraseBackground();
    if (redraw) RedrawEditArea(&drawn_);
}

// Takes the selected pixels out of the source, leaving paper on the canvas and clear pixels on a
// layer. A duplicate leaves the source whole and only redraws. Partly selected pixels lose only
// their selected share, so running this twice without a Restore between would take that share
// twice.
void CPreview::Remove(bool redraw) {
    if (!duplicate_ && source_ && canvas_) {
        Rows rows(width_);
        if (!rows.ok) return;
        const bool selection = Selection(), depth = HasDepth();
        const bool onCanvas = source_ == canvas_;
        UInt32* src = rows.a.data();
        UInt32* can = rows.b.data();
        UInt32* dep = rows.c.data();
        for (int r = 0; r < height_; ++r) {
            const int y = bounds_.top + r;
            SourceRow(source_->pd, y, bounds_.left, width_, src, false);
            getPixels(canvas_->pd, y, bounds_.left, width_, can);
            if (depth) SourceRow(source_->dd, y, bounds_.left, width_, dep, false);
            for (int i = 0; i < width_; ++i) {
                if (selection) {
                    const UInt32 m = can[i] >> 24;
                    // Unselected pixels keep their depth as well as their colour, since this also
                    // passes over the depth line below.
                    if (m >= 255) continue;
                    if (!onCanvas) {
                        // An opaque pixel with a mask of 128 goes to 255 - 255 * 128 / 255 = 127,
                        // about half clear; with a mask of 0 it becomes 255, fully clear.
                        src[i] = WithTop(src[i], 255 - (255 - (src[i] >> 24)) * m / 255);
                    } else {
                        // The pixel and the paper get opposite weights: a mask of 0 makes the
                        // pixel clear and the paper opaque, so only paper is left.
                        src[i] = WithTop(src[i], 255 - m);
                        AlphaBlend(&src[i], WithTop(canvas_->paper_color, m));
                    }
                } else {
                    src[i] = onCanvas ? canvas_->paper_color : kClear;
                }
                if (depth) dep[i] = kFlatDepth;
            }
            SourceRow(source_->pd, y, bounds_.left, width_, src, true);
            if (depth) SourceRow(source_->dd, y, bounds_.left, width_, dep, true);
        }
    }
    if (redraw && canvas_) {
        canvas_->changed = true;
        RedrawEditArea(&bounds_);
    }
}

// Copies the lifted pixels back to where they came from. Which pixels those are is read from the
// mask kept by Init, not from the canvas, and pixels that were fully unselected keep what the
// source holds now.
void CPreview::Restore(bool redraw) {
    if (duplicate_ || !canvas_ || !source_ || !sourceCopy_) return;
    Rows rows(width_);
    if (!rows.ok) return;
    const bool selection = Selection(), depth = HasDepth();
    const bool onCanvas = source_ == canvas_;
    UInt32* mask = rows.a.data();
    UInt32* src = rows.b.data();
    UInt32* lifted = rows.c.data();
    UInt32* dep = rows.d.data();
    UInt32* liftedDepth = rows.e.data();
    for (int r = 0; r < height_; ++r) {
        const int y = bounds_.top + r;
        getPixels(maskCopy_->pd, r, 0, width_, mask);
        SourceRow(source_->pd, y, bounds_.left, width_, src, false);
        getPixels(sourceCopy_->pd, r, 0, width_, lifted);
        if (depth) {
            SourceRow(source_->dd, y, bounds_.left, width_, dep, false);
            getPixels(sourceCopy_->dd, r, 0, width_, liftedDepth);
        }
        for (int i = 0; i < width_; ++i) {
            if (selection) {
                if ((mask[i] >> 24) >= 255) continue;
                src[i] = lifted[i];
            } else {
                // On the canvas the top byte is the mask, so 0xFF puts the pixel back as not
                // selected.
                src[i] = onCanvas ? lifted[i] | 0xFF000000u : lifted[i];
            }
            if (depth) dep[i] = liftedDepth[i];
        }
        SourceRow(source_->pd, y, bounds_.left, width_, src, true);
        if (depth) SourceRow(source_->dd, y, bounds_.left, width_, dep, true);
    }
    canvas_->changed = true;
    if (redraw) RedrawEditArea(&bounds_);
}

// Draws one frame: the last frame's area is cleared, the lifted copy is mapped onto the present
// corners, and the view is asked to redraw where the outline was and where it is now.
void CPreview::Draw() {
    if (!preview_ || !sourceCopy_) return;
    // Zoomed out the frames are drawn at the view's scale, one pixel a cell, into blocks made
    // clear by the first.
    const bool fresh = !blocks_ && MakeBlocks();
    DistortJob job;
    // Blocks are cleared by the distortion's workers, each the rows it then draws.
    if (!fresh && blocks_ && !clearRow_.empty()) {
        // EraseArea still works from the previous frame's drawn_ here, which is why drawn_ is
        // changed only after ApplyDistort.
        job.preview_clear = EraseArea();
        job.preview_clear_value = clearRow_.front();
    } else if (!fresh) {
        EraseBackground();
    }
    for (int i = 0; i < 4; ++i) job.corners[i] = {handles_->corners[i].x, handles_->corners[i].y};
    job.convoluted = handles_->isConvoluted();
    job.bounds = bounds_;
    // The copies start at their own row and column 0; bounds says where in the document that
    // corner lies.
    job.source = {sourceCopy_->pd, 0, 0, height_, width_};
    job.mask = {maskCopy_->pd, 0, 0, height_, width_};
    job.cells = &cells_;
    // A source with depth never gets blocks, so the depth plane given here always goes with a
    // full-size colour plane.
    if (HasDepth() && sourceCopy_->dd.valid()) {
        job.sample_depth = SampleDepth;
        job.depth_context = sourceCopy_;
        job.preview_depth = PlaneOf(preview_->dd, 0, 0);
    }
    job.cell_size = cellSize_;
    job.has_selection = Selection();
    job.target_is_canvas = source_ == canvas_;
    job.preview = PlaneOf(blocks_ ? blocks_ : static_cast<IPictureDatabase*>(preview_->pd), 0, 0);
    job.preview_at_view_scale = blocks_ != nullptr;
    ApplyDistort(job);
    const Rect old = drawn_;
    SInt32 b, t, l, r;
    const CHandles::CNode* h = handles_->corners;
    l = r = SInt32(h[0].x);
    t = b = SInt32(h[0].y);
    for (int i = 1; i < 4; ++i) {
        l = std::min(l, SInt32(h[i].x));
        r = std::max(r, SInt32(h[i].x));
        t = std::min(t, SInt32(h[i].y));
        b = std::max(b, SInt32(h[i].y));
    }
    auto s16 = [](SInt32 v) { return short(std::clamp<SInt32>(v, -32768, 32767)); };
    drawn_ = Rect{s16(t), s16(l), s16(b), s16(r)};
    // The union of both frames, so that the place the outline has left is redrawn too.
    Rect both{std::min(old.top, drawn_.top), std::min(old.left, drawn_.left),
              std::max(old.bottom, drawn_.bottom), std::max(old.right, drawn_.right)};
    RedrawEditArea(&both);
}

// Copies what the source holds under the outline, colour and depth, for the distortion to combine
// with. It relies on drawn_ being up to date and on Remove having run, or the lifted pixels would
// be in the copy. An outline that is empty, or wholly above or left of the document, leaves
// destination_ null.
void CPreview::InitDestination() {
    if (!source_) return;
    const int top = std::max<int>(drawn_.top, 0), left = std::max<int>(drawn_.left, 0);
    const int h = drawn_.bottom - top, w = drawn_.right - left;
    destination_ = PrivateScrap(h, w, kClear);
    if (!destination_) return;
    // Top and left are the clipped values, because row 0 of the copy stands for them.
    destinationRect_ = Rect{short(top), short(left), drawn_.bottom, drawn_.right};
    if (HasDepth()) {
        const auto& services = document_services();
        if (services.create_impasto_db) services.create_impasto_db(destination_);
    }
    std::vector<UInt32> row;
    try {
        row.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int r = 0; r < h; ++r) {
        SourceRow(source_->pd, top + r, left, w, row.data(), false);
        putPixels(destination_->pd, r, 0, w, row.data());
        if (HasDepth() && destination_->dd.valid()) {
            SourceRow(source_->dd, top + r, left, w, row.data(), false);
            putPixels(destination_->dd, r, 0, w, row.data());
        }
    }
}

void CPreview::DisposeDestination() { DisposeLayer(destination_); }

namespace {

// The smoothing's samples of one picture at whole pixels, as pb_get_cubic_tmap_alpha takes
// them. Where a pixel's whole 4 x 4 neighbourhood lies inside the picture the neighbourhood is
// read from the picture's rows, each read once; elsewhere (the edges, which the sampler
// clamps, or a repeating picture) the sampler itself is asked.
class WholePixelSamples {
public:
    // When a test fails the inside limits stay at -1, so At sends each sample to the sampler and
    // the row buffers are never used.
    WholePixelSamples(layer* p, int width, int height) : p_(p), width_(width) {
        IPictureAccess* access = RIP_GetPictureAccess();
        if (!access || !cubic_4x4_table || access->Plane(p, 0) != static_cast<IPictureDatabase*>(p->pd) || access->Pattern(p).wrap)
            return;
        // A sample reads columns c - 2 to c + 1, so the last column that can use the rows is the
        // width less 2: in a picture 10 wide, columns 2 to 8 read 0 to 9.
        inside_right_ = std::min<int>(access->Width(p) - 2, width - 2);
        inside_bottom_ = std::min<int>(access->Height(p) - 2, height - 2);
        for (std::vector<UInt32>& r : rows_) r.resize(size_t(width));
    }
    // The row's samples from column 1 on need rows r - 2 to r + 1.
    UInt32 At(int c, int r) {
        if (c < 2 || r < 2 || c > inside_right_ || r > inside_bottom_)
            return pb_get_cubic_tmap_alpha(p_, long(c) << 16, long(r) << 16);
        const UInt32* n[4];
        for (int i = 0; i < 4; ++i) n[i] = Row(r - 2 + i) + (c - 2);
        // The sampler's neighbourhood starts 1.5 pixels up and left: half a pixel in.
        return interpolate_4x4_neighborhood(n[0], n[1], n[2], n[3], 0x8000, 0x8000);
    }

private:
    // Any four rows in succession fall into four different slots, so the pointers At gathers stay
    // valid together. Going down one row replaces only the oldest slot.
    const UInt32* Row(int r) {
        const int slot = r & 3;
        if (held_[slot] != r) {
            CPreview::getPixels(p_->pd, r, 0, width_, rows_[slot].data());
            held_[slot] = r;
        }
        return rows_[slot].data();
    }

    layer* p_;
    int width_;
    int inside_right_ = -1, inside_bottom_ = -1;
    std::vector<UInt32> rows_[4];
    int held_[4] = {-1, -1, -1, -1};
};

}  // namespace

// Smooths the pixels just written to the source. The area around the outline is first copied to a
// temporary picture, so that each sample reads unsmoothed neighbours even after the rows beside it
// have been written. With a selection only fully selected pixels change.
void CPreview::AntialiaseResult() {
    if (!source_ || !canvas_) return;
    const short left = short(drawn_.left - 2), top = short(drawn_.top - 2);
    const int w = drawn_.right + 2 - left, h = drawn_.bottom + 2 - top;
    const int l0 = std::max<int>(left, 0), t0 = std::max<int>(top, 0);
    layer* temp = PrivateScrap(h, w, kClear);
    if (!temp) return;
    Rows rows(w);
    if (!rows.ok) {
        DisposeLayer(temp);
        return;
    }
    UInt32* row = rows.a.data();
    // Transparent black reads as transparent white, so edges do not darken.
    for (int r = 0; r < h; ++r) {
        SourceRow(source_->pd, t0 + r, l0, w, row, false);
        for (int c = 0; c < w; ++c)
            if (row[c] == kClear) row[c] = 0xFFFFFFFFu;
        putPixels(temp->pd, r, 0, w, row);
    }
    // Each output row reads the temporary picture alone and writes one row of the source: the
    // rows go to workers in bands of whole tile rows of the source, so that no tile has two
    // writers.
    const bool selection = Selection();
    const int first = t0 - source_->origin_v;
    // Divides rounding down, because the first row is negative when the outline reaches above the
    // layer. Plain division would put rows -1 and 1 in the same tile row; this gives -1 for row
    // -1.
    auto tileRow = [](int y) { return y >= 0 ? y / kTileSize : -((kTileSize - 1 - y) / kTileSize); };
    const int firstBand = tileRow(first);
    const int bands = std::max(0, tileRow(first + h - 1) - firstBand + 1);
    const int team = std::max(1, std::min(bands, WorkerTeam()));
    const WorkerTeamHold team_hold(team);
#pragma omp parallel num_threads(team)
    {
        // Each worker has its own rows and its own sample cache, since both are overwritten with
        // every row.
        Rows mine(w);
        WholePixelSamples samples(temp, w, h);
#pragma omp for schedule(dynamic, 1)
        for (int band = 0; band < bands; ++band) {
            if (!mine.ok) continue;
            UInt32* out = mine.a.data();
            UInt32* can = mine.b.data();
            // Band limits are tile rows of the source; taking off first turns them into rows of
            // the temporary picture.
            const int from = std::max(selection ? 0 : 1, (firstBand + band) * kTileSize - first);
            const int to = std::min(h, (firstBand + band + 1) * kTileSize - first);
            for (int r = from; r < to; ++r) {
                getPixels(temp->pd, r, 0, w, out);
                if (selection) {
                    // The canvas's top byte is the mask that the distortion has just written, so
                    // this picks out the pixels where they landed.
                    getPixels(canvas_->pd, t0 + r, l0, w, can);
                    for (int c = 0; c < w; ++c)
                        if ((can[c] >> 24) == 0) out[c] = samples.At(c, r);
                } else {
                    for (int c = 1; c < w; ++c) out[c - 1] = samples.At(c, r);
                }
                SourceRow(source_->pd, t0 + r, l0, w, out, true);
            }
        }
    }
    DisposeLayer(temp);
}

void CPreview::Dispose() {
    cells_.Forget();
    // The blocks go before the preview layer, since letting go of them needs that layer.
    DisposeBlocks();
    DisposeLayer(maskCopy_);
    DisposeLayer(sourceCopy_);
    DisposeLayer(preview_);
    DisposeBackground();
}

void CPreview::DisposeBackground() {
    clearRow_.clear();
    clearRow_.shrink_to_fit();
    clearDepthRow_.clear();
    clearDepthRow_.shrink_to_fit();
}

// Runs after Dispose and forgets the canvas and the source, neither of which is disposed of here.
// duplicate_ is cleared too, so it does not carry over to the next preview.
void CPreview::Finalize() {
    canvas_ = nullptr;
    source_ = nullptr;
    height_ = width_ = 0;
    cellSize_ = 0;
    duplicate_ = false;
    moveOnly_ = false;
}

void CPreview::RedrawEditArea(const Rect* extra) {
    // Only the canvas in the main buffer is redrawn; for any other the pixels still change but no
    // view is invalidated.
    if (!canvas_ || canvas_ != canvas::main_buffer) return;
    const auto& services = document_services();
    if (!services.invalidate_view) return;
    const Rect r = handles_->GetInvalidationRect(zoom_, extra);
    // TKVRect takes left before top, unlike Rect.
    const TKVRect area(r.left, r.top, r.right, r.bottom);
    services.invalidate_view(canvas_, &area);
}

// Erase and Restore need the copies, the source and the canvas, so they come before Dispose and
// Finalize.
void CPreview::Cancel() {
    if (!IsPending()) return;
    Erase(false);
    Restore(true);
    Dispose();
    Finalize();
}

// Makes the distortion final at full resolution, drawing from the lifted copies and not from the
// preview, so nothing of the view's scale gets into the result.
void CPreview::Commit(bool put_back) {
    if (!IsPending()) return;
    // The selection as it was before any clearing decides how pixels are carried.
    const bool selection = Selection();
    // The pixels go back before they are removed again below, because Init has already removed
    // them once. Without this, an opaque layer pixel with a mask of 128 would go from 127 to 191
    // instead of staying at 127. put_back skips the step.
    if (!put_back) {
        Erase(false);
        Restore(false);
    }
    Remove(false);
    // The selection goes with the pixels it lifted: the distortion writes it afresh where they
    // land, so that nothing stays selected where they were.
    if (selection) clear_selection(canvas_);
    // The outline as it stands, whether or not it was drawn since its last change.
    const CHandles::CNode* h = handles_->corners;
    double l = h[0].x, r = l, t = h[0].y, b = t;
    for (int i = 1; i < 4; ++i) {
        l = std::min(l, h[i].x);
        r = std::max(r, h[i].x);
        t = std::min(t, h[i].y);
        b = std::max(b, h[i].y);
    }
    auto s16 = [](double v) { return short(std::clamp(std::trunc(v), -32768.0, 32767.0)); };
    drawn_ = Rect{s16(t), s16(l), s16(b), s16(r)};
    // Comes after Remove and after drawn_ is set, as it copies the emptied source under the final
    // outline.
    InitDestination();
    DistortJob job;
    for (int i = 0; i < 4; ++i) job.corners[i] = {h[i].x, h[i].y};
    job.convoluted = handles_->isConvoluted();
    job.bounds = bounds_;
    job.source = {sourceCopy_->pd, 0, 0, height_, width_};
    job.mask = {maskCopy_->pd, 0, 0, height_, width_};
    // One document pixel a cell, whatever the zoom.
    job.cell_size = 1;
    job.has_selection = selection;
    job.target_is_canvas = source_ == canvas_;
    // The source's origin is negated, so document positions find their place in a layer that does
    // not start at the canvas's corner.
    job.target = PlaneOf(source_->pd, -source_->origin_v, -source_->origin_h);
    job.canvas_colour = PlaneOf(canvas_->pd, 0, 0);
    job.canvas_height = canvas_->height;
    job.canvas_width = canvas_->width;
    // Without the copy the job runs with its destination left unset.
    if (destination_)
        job.destination = PlaneOf(destination_->pd, -destinationRect_.top, -destinationRect_.left);
    if (HasDepth() && sourceCopy_->dd.valid()) {
        job.sample_depth = SampleDepth;
        job.depth_context = sourceCopy_;
        job.depth_method = Zoziruva::kDepthAdd;
        job.target_depth = PlaneOf(source_->dd, -source_->origin_v, -source_->origin_h);
        if (destination_ && destination_->dd.valid())
            job.destination_depth =
                PlaneOf(destination_->dd, -destinationRect_.top, -destinationRect_.left);
    }
    ApplyDistort(job);
    // The written mask is the selection now (a pixel selection), before the smoothing reads it.
    if (selection && canvas_ == canvas::main_buffer) dirty_selection(nullptr);
    if (!moveOnly_) AntialiaseResult();
    DisposeDestination();
    canvas_->changed = true;
    // Redraws both the place the pixels were taken from and the place they landed.
    Rect both{std::min(bounds_.top, drawn_.top), std::min(bounds_.left, drawn_.left),
              std::max(bounds_.bottom, drawn_.bottom), std::max(bounds_.right, drawn_.right)};
    RedrawEditArea(&both);
    Dispose();
    Finalize();
}
