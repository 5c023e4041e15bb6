/*
 * Holds a watercolour layer as four tiled planes (the visible result, dye settled on the paper,
 * dye still suspended, and water) and keeps the result in step with the dyes. Rows travel between
 * the planes and three shared scan buffers; draw_R adds the two dyes and turns the sum into
 * pixels, while settle_result goes from changed pixels back to paper dye. wake marks an area as
 * wet, after which stroke_update and batch_end step the simulation and redraw; on an idle layer
 * they do nothing. Tiles must be saved through touch_rect_tiles before a plane changes, or undo
 * cannot restore them.
 */
#include "brushes/wet/WaterColorLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/ColorConverter.h"
#include "brushes/wet/DyePixel.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WetLayerStack.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "platform/core/Ticks.h"

// Shared by all watercolour layers and by the commands, so their contents last no longer than the
// next method that uses them; draw_R, for one, overwrites both dye scans. use_scans may also free
// them, so keep no copy of these pointers across it.
short n_static_samples = 0;
UInt32* paper_dye_scan = nullptr;
UInt32* sus_dye_scan = nullptr;
float* sus_water_scan = nullptr;

namespace {

constexpr short kCreateUndoToken = 307;
constexpr short kMargin = 50;
constexpr short kWaterColorNameIndex = 631;
constexpr short kDyeCompositeMethod = 1;

// Null until use_dye_tables has run. atab gives a dye density for an 8-bit colour level, dtab a
// colour level for a sum of two densities.
const SInt16* atab = nullptr;
const UInt8* dtab = nullptr;

float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

// Rectangles that do not meet give a reversed result: rows 0 to 10 and 20 to 30 give top 20 and
// bottom 10. Callers therefore test bottom <= top before using it.
Rect intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

void put_extended(picture_database& db, short row, short column, short count, const UInt32* b) {
    if (!db.valid() || row < 0 || row >= db->GetYTiles() * 240) return;
    const int width = db->GetXTiles() * 240;
    int c = column, n = count;
    // Clips to the plane at both sides: 10 pixels at column -3 skip the first 3 of b and write 7
    // at column 0; 20 pixels at column 230 of a plane 240 wide write 10.
    if (c < 0) {
        b -= c;
        n += c;
        c = 0;
    }
    n = std::min(n, width - c);
    if (n <= 0) return;
    RIP_pb_put(db, row, short(c), short(n), b);
}

void get_extended(picture_database& db, short row, short column, short count, UInt32* b) {
    if (db.valid() && count > 0) RIP_pb_get_extended(db, row, column, count, b);
}

// The list element (group or picture) whose children hold target; c itself at the top.
cruiser_group* parent_of(cruiser_group* group, cruiser* target) {
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* item = cruiser::FromLink(q);
        if (item == target) return group;
        if (auto* g = dynamic_cast<cruiser_group*>(item))
            if (cruiser_group* found = parent_of(g, target)) return found;
    }
    return nullptr;
}

}  // namespace

WaterColorSettings WaterColorSettings::From(const BrushDefinition& b) {
    WaterColorSettings s;
    // The values passed through unit are held to 0..1; the threshold, capillary, grain and wind
    // values are taken as the brush has them.
    s.wetness = unit(b.wetness);
    s.pickup = unit(b.pickup);
    s.dry_rate = unit(b.dry_rate);
    s.evaporation_threshold = b.evaporation_threshold;
    s.diffusion_amount = unit(b.diffusion_amount);
    s.capillary_factor = b.capillary_factor;
    s.grain_soak_in = b.grain_soak_in;
    s.wind_direction = b.diffuse_direction;
    s.wind_amount = b.diffuse_direction_amount;
    s.diffuse_accurate = b.diffuse_accurate != 0;
    s.delayed_diffuse = b.delayed_diffuse != 0;
    return s;
}

WaterColorSettings current_water_color_settings() {
    return glbLumivar.bdef ? WaterColorSettings::From(*glbLumivar.bdef) : WaterColorSettings{};
}

bool water_color_layer::give_planes() {
    picture_database::new_database(pd, this, width, height, 0xFFFFFFFF, 0, true, 0, 0);
    if (!pd.valid()) return false;
    // Dye and water planes that are already valid are kept. A failure part of the way leaves the
    // planes made so far for the caller to dispose of.
    for (picture_database* db : {&dd, &fd})
        if (!db->valid())
            picture_database::new_database(*db, this, width, height, 0, 5, true, 0, 0);
    if (!wd.valid()) picture_database::new_database(wd, this, width, height, 0, 3, true, 0, 0);
    if (!dd.valid() || !fd.valid() || !wd.valid()) return false;
    // Whole tiles: the planes' extent.
    height = short(pd->GetYTiles() * 240);
    width = short(pd->GetXTiles() * 240);
    return true;
}

water_color_layer* water_color_layer::Create(canvas* c, const Rect* r) {
    Rect area{0, 0, 0, 0};
    if (r)
        area = *r;
    else if (c)
        area = c->bounds;
    else
        return nullptr;
    const int rows = area.bottom - area.top, cols = area.right - area.left;
    // A document's largest side with a margin on both sides.
    constexpr int kLargest = kMaxPictureSide + 2 * kFloatingMargin;
    if (rows < 1 || cols < 1 || rows > kLargest || cols > kLargest) return nullptr;
    auto* l = new (std::nothrow) water_color_layer;
    if (!l) {
        out_of_memory_alert();
        return nullptr;
    }
    l->opacity = 0xFFFF;
    l->height = short(rows);
    l->width = short(cols);
    l->width_unit = l->height_unit = 2;
    l->resolution_unit_2 = 1;
    l->resolution = 72.0f;
    // This may change width, so init_layers, which sizes the scans by it, has to come later.
    if (!l->give_planes()) {
        out_of_memory_alert();
        dispose_picture_scrap(l);
        return nullptr;
    }
    l->bounds = area;
    l->origin_h = area.left;
    l->origin_v = area.top;
    // Empty result pixels are white with a clear top byte, and the dye lies on what is beneath
    // as transparent paint does: the layers and paper below show through.
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    l->composite_method = kDyeCompositeMethod;
    l->idle = 1;
    if (!l->init_layers()) {
        dispose_picture_scrap(l);
        return nullptr;
    }
    return l;
}

water_color_layer* water_color_layer::Create(canvas* c, bool aboveCurrent) {
    if (!c) return nullptr;
    if (c->brush_lab_canvas)
        if (auto* existing = dynamic_cast<water_color_layer*>(find_layer_of_kind(c, kCruiserWatercolor)))
            return existing;
    // Everything that can fail comes before the layer joins the stack and its record.
    const Rect grown{short(-kMargin), short(-kMargin), short(c->height + kMargin),
                     short(c->width + kMargin)};
    // A canvas of 400 rows by 300 columns asks for 500 by 400, and plane pixel (50, 50) is the
    // canvas's first, so paint has room to flow past the edges.
    water_color_layer* l = Create(c, &grown);
    if (!l) return nullptr;
    l->is_floating = 1;
    l->data_left = kMargin;
    l->data_top = kMargin;
    l->layer_flags[kLayerFresh] = 1;
    l->name = next_wet_layer_name(c, kWaterColorNameIndex);
    l->delayed = current_water_color_settings().delayed_diffuse;
    l->delay_start = TickCount();

    cruiser* current = c->floating_picture;
    if (!aboveCurrent) {
        // A dynamic layer that is current goes on acting on everything beneath it, the new
        // paint too: the layer goes under it (a lens in a group leaves it at the top).
        if (current && current->kind == kCruiserPlugin && parent_of(c, current) == c)
            insqueue(current->link.previous, &l->link);
        else
            c->AppendChild(l);
    } else if (current) {
        // insqueue links an element after the one given. When the current picture sits inside a
        // picture group, the new layer goes after the whole group instead of into it.
        cruiser* after = current;
        cruiser_group* group = parent_of(c, current);
        if (group && group != c && group->kind == kCruiserPicture &&
            current->kind == kCruiserPicture)
            after = group;
        insqueue(&after->link, &l->link);
        current->selected = 0;
        c->floating_picture = nullptr;
    } else {
        // With nothing current the layer goes first in the list, beneath all the others.
        insqueue(&c->children, &l->link);
    }
    if (init_operations_undo(kCreateUndoToken, c)) add_undo_insert(l, c, c);
    return l;
}

bool water_color_layer::init_layers() {
    if (!use_scans(width) || !use_dye_tables()) return false;
    std::fill(sus_water_scan, sus_water_scan + n_static_samples, 0.0f);
    std::fill(paper_dye_scan, paper_dye_scan + n_static_samples, 0u);
    std::fill(sus_dye_scan, sus_dye_scan + n_static_samples, 0xFFFFFFFFu);
    return true;
}

bool water_color_layer::use_scans(short n) {
    // The buffers grow but do not shrink: after a request for 720, one for 480 is met at once.
    // Growing discards the contents, so call this before filling a scan. The pointer test covers n
    // of 0 or less while nothing is allocated.
    if (n <= n_static_samples && paper_dye_scan) return true;
    delete[] paper_dye_scan;
    delete[] sus_dye_scan;
    delete[] sus_water_scan;
    paper_dye_scan = sus_dye_scan = nullptr;
    sus_water_scan = nullptr;
    n_static_samples = 0;
    if (n < 1) n = 1;
    paper_dye_scan = new (std::nothrow) UInt32[size_t(n)];
    sus_dye_scan = new (std::nothrow) UInt32[size_t(n)];
    sus_water_scan = new (std::nothrow) float[size_t(n)];
    if (!paper_dye_scan || !sus_dye_scan || !sus_water_scan) {
        // All or none: if one allocation fails the others are freed and the count stays 0, so the
        // next call tries afresh.
        delete[] paper_dye_scan;
        delete[] sus_dye_scan;
        delete[] sus_water_scan;
        paper_dye_scan = sus_dye_scan = nullptr;
        sus_water_scan = nullptr;
        out_of_memory_alert();
        return false;
    }
    n_static_samples = n;
    return true;
}

bool water_color_layer::use_dye_tables() {
    atab = ColorConverter::GetRGB2CMYTable();
    dtab = ColorConverter::GetCMY2RGBTable();
    return atab && dtab;
}

void water_color_layer::PoseAsFloatingPictureType(bool pose) {
    // Tests of kind then see a plain picture, and the water and dye planes are marked not valid.
    // The pointer is tested here, not the validity, so that a later call with false can still
    // reach the planes and mark them valid again.
    kind = pose ? kCruiserPicture : kCruiserWatercolor;
    for (picture_database* db : {&wd, &dd, &fd})
        if (db->get()) (*db)->SetValid(!pose);
}

void water_color_layer::paper_dye_get(short row, short column, short count, UInt32* buffer) {
    get_extended(dd, row, column, count, buffer);
}
void water_color_layer::sus_dye_get(short row, short column, short count, UInt32* buffer) {
    get_extended(fd, row, column, count, buffer);
}
void water_color_layer::sus_water_get(short row, short column, short count, float* buffer) {
    // Water is kept as the bit pattern of its floats in a 32-bit pixel plane, with no conversion
    // either way.
    get_extended(wd, row, column, count, reinterpret_cast<UInt32*>(buffer));
}
void water_color_layer::paper_dye_put(short row, short column, short count, const UInt32* b) {
    put_extended(dd, row, column, count, b);
}
void water_color_layer::sus_dye_put(short row, short column, short count, const UInt32* b) {
    put_extended(fd, row, column, count, b);
}
void water_color_layer::sus_water_put(short row, short column, short count, const float* b) {
    put_extended(wd, row, column, count, reinterpret_cast<const UInt32*>(b));
}
void water_color_layer::result_put(short row, short column, short count, const UInt32* b) {
    put_extended(pd, row, column, count, b);
}

// Copies the tiles under area into the undo record, so it must run before they are changed. With
// undo off, no record, or a record without a copy of that plane it does nothing, and the caller is
// not told.
void water_color_layer::touch_rect_tiles(const Rect& area, short plane) {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->undo_off) return;
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    // Tiles saved into another picture's record would be put back into that picture.
    if (!e || e->target_layer != this) return;
    picture_database* db = &pd;
    picture_database* copy = &e->ud;
    switch (plane) {
        case kResultPlane:
            break;
        case kWaterPlane:
            if (!e->has_uwd) return;
            db = &wd;
            copy = &e->uwd;
            break;
        case kSusDyePlane:
            if (!e->has_ufd) return;
            db = &fd;
            copy = &e->ufd;
            break;
        case kPaperDyePlane:
            if (!e->has_udd) return;
            db = &dd;
            copy = &e->udd;
            break;
        default:
            return;
    }
    if (!db->valid() || !copy->valid()) return;
    const Rect r = intersect(area, plane_rect());
    if (r.bottom <= r.top || r.right <= r.left) return;
    // Bottom and right are exclusive: rows 230 to 250 touch tiles 0 and 1, rows 0 to 240 tile 0
    // alone. The clipping above keeps the tile numbers from going negative.
    for (short row = short(r.top / 240); row <= (r.bottom - 1) / 240; ++row)
        for (short col = short(r.left / 240); col <= (r.right - 1) / 240; ++col)
            touch_tile(*db, col, row, true, *copy);
}

void water_color_layer::draw_R(const Rect* r, bool touch) {
    if (!use_scans(width) || !use_dye_tables()) return;
    // It is active_rect that is saved, not r, so callers must see that it covers whatever is
    // drawn.
    if (touch) touch_rect_tiles(active_rect, kResultPlane);
    Rect d = r ? *r
               : Rect{short(bounds.top - origin_v), short(bounds.left - origin_h),
                      short(bounds.bottom - origin_v), short(bounds.right - origin_h)};
    d = intersect(d, plane_rect());
    if (d.bottom <= d.top || d.right <= d.left) return;
    const short n = short(d.right - d.left);
    for (short y = d.top; y < d.bottom; ++y) {
        paper_dye_get(y, d.left, n, paper_dye_scan);
        sus_dye_get(y, d.left, n, sus_dye_scan);
        for (short i = 0; i < n; ++i) {
            const UInt32 p = paper_dye_scan[i], s = sus_dye_scan[i];
            // Each sum of two 10-bit densities stays inside the table.
            const UInt32 rgb = UInt32(dtab[((p >> 20) & 0x3FF) + ((s >> 20) & 0x3FF)]) << 16 |
                               UInt32(dtab[((p >> 10) & 0x3FF) + ((s >> 10) & 0x3FF)]) << 8 |
                               UInt32(dtab[(p & 0x3FF) + (s & 0x3FF)]);
            // Where no colour shows, the top byte is set and the pixel is clear; any other pixel
            // has 0 there. The scan is reused for the result, the paper plane itself staying as it
            // was.
            paper_dye_scan[i] = rgb == 0x00FFFFFFu ? 0xFFFFFFFFu : rgb;
        }
        result_put(y, d.left, n, paper_dye_scan);
    }
}

void water_color_layer::settle_result(const Rect& r) {
    if (!pd.valid() || !use_scans(width) || !use_dye_tables()) return;
    const Rect d = intersect(r, plane_rect());
    if (d.bottom <= d.top || d.right <= d.left) return;
    touch_rect_tiles(d, kPaperDyePlane);
    const short n = short(d.right - d.left);
    std::vector<UInt32> result(size_t(n), 0xFFFFFFFFu);
    for (short y = d.top; y < d.bottom; ++y) {
        get_extended(pd, y, d.left, n, result.data());
        paper_dye_get(y, d.left, n, paper_dye_scan);
        sus_dye_get(y, d.left, n, sus_dye_scan);
        bool changed = false;
        for (short i = 0; i < n; ++i) {
            const dyePixel p{paper_dye_scan[i]}, s{sus_dye_scan[i]};
            const UInt32 drawn = UInt32(dtab[p.GetCyan() + s.GetCyan()]) << 16 |
                                 UInt32(dtab[p.GetMagenta() + s.GetMagenta()]) << 8 |
                                 UInt32(dtab[p.GetYellow() + s.GetYellow()]);
            const UInt32 c = result[size_t(i)];
            // Pixels still as drawn keep their exact 10-bit densities; taking them back through
            // 8-bit colour would round them.
            if (c == (drawn == 0x00FFFFFFu ? 0xFFFFFFFFu : drawn)) continue;
            // The pixel as it shows over white paper (its top byte is its clearness), less the
            // dye still suspended over it.
            const UInt32 clear = c >> 24;
            auto settled = [&](int shift, UInt32 suspended) {
                const UInt32 v = (c >> shift) & 0xFF;
                // Level 100 with clearness 128 gains (155 * 128 + 127) / 255 = 78 and shows as
                // 178; with clearness 255 it shows as 255. Where the suspended dye alone is denser
                // than the shown colour, the paper gets 0.
                const UInt32 shown = v + ((255 - v) * clear + 127) / 255;
                return UInt32(std::max<SInt32>(0, SInt32(atab[shown]) - SInt32(suspended)));
            };
            paper_dye_scan[i] = water_color_dye(SInt32(settled(16, s.GetCyan())),
                                                SInt32(settled(8, s.GetMagenta())),
                                                SInt32(settled(0, s.GetYellow())));
            changed = true;
        }
        if (changed) paper_dye_put(y, d.left, n, paper_dye_scan);
    }
}

void water_color_layer::draw_icon() {
    // The icon runs through 144 to 157 with the ticks while the layer is not idle and is 132 at
    // rest; shown_icon keeps the same one from being sent twice in a row.
    const short icon = idle ? 132 : short(144 + TickCount() % 14);
    if (!flow_indicator || icon == shown_icon) return;
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    short position = 0;
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* item = it.next_item()) {
        if (item == this) break;
        ++position;
    }
    flow_indicator(this, icon, position);
    shown_icon = icon;
}

bool water_color_layer::Commit() { return commit_wet_layer(this); }

void water_color_layer::wake(const Rect& r) {
    // An idle layer's active_rect is left over from earlier, so it is replaced; otherwise the two
    // areas are merged. idle therefore has to be tested before it is cleared.
    if (idle) {
        active_rect = r;
    } else {
        active_rect =
            Rect{std::min(active_rect.top, r.top), std::min(active_rect.left, r.left),
                 std::max(active_rect.bottom, r.bottom), std::max(active_rect.right, r.right)};
    }
    idle = 0;
}

namespace {
// Unlike wake, this leaves empty rectangles out: {0, 0, 0, 0} joined with {60, 70, 80, 90} gives
// the second, where a plain union would reach back to the corner.
void join(Rect* extent, const Rect& r) {
    if (r.bottom <= r.top || r.right <= r.left) return;
    if (extent->bottom <= extent->top || extent->right <= extent->left) {
        *extent = r;
        return;
    }
    *extent = Rect{std::min(extent->top, r.top), std::min(extent->left, r.left),
                   std::max(extent->bottom, r.bottom), std::max(extent->right, r.right)};
}
}  // namespace

void water_color_layer::stroke_update(Rect* extent) {
    if (idle) return;
    // With delayed diffusion each update starts the delay again, so the idle step waits for a
    // pause in painting; without it one step runs here and its area is added to what is redrawn.
    delayed = current_water_color_settings().delayed_diffuse;
    if (delayed) {
        delay_start = TickCount();
    } else {
        Rect changed{0, 0, 0, 0};
        if (suspension_loop(&changed)) join(extent, changed);
    }
    draw_R(extent, true);
}

void water_color_layer::batch_end(Rect* extent) {
    if (idle) return;
    // Goes by the delayed flag as it stands, without reading the brush again or restarting the
    // delay.
    if (!delayed) {
        Rect changed{0, 0, 0, 0};
        if (suspension_loop(&changed)) join(extent, changed);
    }
    draw_R(extent, true);
}
