/*
 * Builds and reads the reduced levels of a picture cut into a grid of cells. Create lays out the
 * slots and makes the store, Update and UpdateAll fill it through Reduce, and MipSample picks a
 * level and fetches one pixel. Until a cell has been updated its reduced levels hold just the
 * store's fill colour, so an update must come between Create and sampling. The picture access and
 * the resampling procedures are looked up at each use and must be installed beforehand.
 */
#include "LumivarRIPLib/Source/Mip/Mip.h"

#include <new>

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/qd/QDRects.h"

namespace {

UInt32 Byte(UInt32 word, int shift) { return (word >> shift) & 0xFF; }

// Each byte is summed apart, so no carry reaches its neighbour: four taps of 255 give 1020, and
// 1020 >> 2 is 255 again. Fractions are dropped.
UInt32 Average(const UInt32 taps[4]) {
    UInt32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        UInt32 sum = 0;
        for (int t = 0; t < 4; ++t) sum += Byte(taps[t], shift);
        out |= (sum >> 2) << shift;
    }
    return out;
}

// Colours weighted by each tap's opacity.
UInt32 WeightedAverage(const UInt32 taps[4], bool coverage) {
    // Fully transparent taps get weight 0, so their colour does not bleed into the edge. With one
    // opaque tap of four, total is 255: the colour stays that tap's own, and the mask becomes 63
    // as coverage or 192 as transparency.
    UInt32 weight[4], total = 0;
    for (int t = 0; t < 4; ++t) {
        const UInt32 m = Byte(taps[t], 24);
        weight[t] = coverage ? m : 255 - m;
        total += weight[t];
    }
    const UInt32 mask = coverage ? total >> 2 : 255 - (total >> 2);
    UInt32 out = mask << 24;
    // With no opacity at all there is no colour to average, and going on would divide by zero.
    if (total == 0) return out;
    for (int shift = 0; shift < 24; shift += 8) {
        UInt32 sum = 0;
        for (int t = 0; t < 4; ++t) sum += Byte(taps[t], shift) * weight[t];
        out |= (sum / total) << shift;
    }
    return out;
}

}  // namespace

long Mip::Destroy() {
    // The source is left alone; the store and the cell table are what this object owns. Clearing
    // the pointers lets Create and the destructor both call this.
    if (fLevelStore) {
        if (IPictureAccess* access = RIP_GetPictureAccess()) access->DisposeScrap(fLevelStore);
    }
    delete[] fCells;
    fLevelStore = nullptr;
    fCells = nullptr;
    fLevelCount = 0;
    return 0;
}

void Mip::Create(picture* source, bool weighted, int columns, int rows) {
    Destroy();
    IPictureAccess* access = RIP_GetPictureAccess();
    // Cleared before the checks below, so that after a refused Create MipSample finds no source
    // and returns 0.
    fSource = nullptr;
    fWeighted = weighted;
    fColumns = columns;
    fRows = rows;
    // A grid of more cells than a store row can hold pixels has nothing to sample.
    if (!source || !access || columns < 1 || rows < 1 || long(columns) * rows > 0x7FFF) return;
    fSource = source;

    // Pixels left over by the division belong to no cell: 100 pixels in 3 columns give cells of
    // 33, and the last pixel column is not used.
    long w = access->Width(source) / columns, h = access->Height(source) / rows;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    fSlotWidth[0] = SInt32(w);
    fSlotHeight[0] = SInt32(h);
    fLevelTop[0] = 0;
    fCellSize[0] = FixPoint(w << 16, h << 16);
    // A cell without pixels has nothing to reduce.
    fLevelCount = 1;
    while (w > 0 && h > 0 && !(w == 1 && h == 1) && fLevelCount < kMaxLevels) {
        const int i = fLevelCount;
        // Halves round up, so a cell 5 pixels wide goes 5, 3, 2, 1.
        w = BinaryRoundUp(int(w), 1) >> 1;
        h = BinaryRoundUp(int(h), 1) >> 1;
        // The extra column and row give bilinear samples at the far edge a neighbour inside the
        // same slot.
        fSlotWidth[i] = SInt32(w + 1);
        fSlotHeight[i] = SInt32(h + 1);
        // Level 0 stays in the source, so level 1 starts at the store's top and the rest stack
        // below. A 5 x 5 cell has reduced slots 4, 3 and 2 high, at tops 0, 4 and 7, in a store 9
        // high.
        fLevelTop[i] = i == 1 ? 0 : fLevelTop[i - 1] + fSlotHeight[i - 1];
        // The exact size is halved without rounding (5, 2.5, 1.25), unlike the slot size.
        fCellSize[i] = FixPoint(fCellSize[i - 1].x >> 1, fCellSize[i - 1].y >> 1);
        ++fLevelCount;
    }
    if (fLevelCount == 1) return;

    const long cells = long(columns) * rows;
    long storeHeight = 0;
    for (int i = 1; i < fLevelCount; ++i) storeHeight += fSlotHeight[i];
    // Cells lie side by side, and level 1 has the widest slots, so its row sets the width.
    const long storeWidth = fSlotWidth[1] * cells;
    fCells = new (std::nothrow) CellEntry[size_t(cells)];
    if (fCells) {
        for (long c = 0; c < cells; ++c) {
            long top, left;
            GridOrigin(int(c), top, left);
            fCells[c] = CellEntry{UInt16(top), UInt16(left)};
        }
    }
    // MakeScrap takes shorts, so larger sizes must be refused before the casts. A missing cell
    // table also ends in the fallback below.
    if (fCells && storeWidth <= 0x7FFF && storeHeight <= 0x7FFF)
        fLevelStore = access->MakeScrap(short(storeHeight), short(storeWidth), 0xFFFFFFFF);
    if (fLevelStore && !access->MainRaster(fLevelStore)) {
        access->DisposeScrap(fLevelStore);
        fLevelStore = nullptr;
    }
    if (!fLevelStore) {
        // No room for the levels: level 0 alone, read straight from the source.
        delete[] fCells;
        fCells = nullptr;
        fLevelCount = 1;
        return;
    }
    access->SetPattern(fLevelStore, access->Pattern(source));
}

void Mip::CellOrigin(int cell, long& top, long& left) const {
    if (fCells && HasCell(cell)) {
        top = fCells[cell].top;
        left = fCells[cell].left;
        return;
    }
    GridOrigin(cell, top, left);
}

void Mip::GridOrigin(int cell, long& top, long& left) const {
    const long columns = fColumns > 0 ? fColumns : 1;
    // In a grid of 4 columns with 32 x 32 cells, cell 5 lies in row 1, column 1, so its origin is
    // (32, 32).
    top = (cell / columns) * long(fSlotHeight[0]);
    left = (cell % columns) * long(fSlotWidth[0]);
}

void Mip::Update(Rect* area, int cell) {
    if (!fLevelStore || !HasCell(cell) || fLevelCount < 2) return;
    long top, left;
    CellOrigin(cell, top, left);
    const Rect cellRect{short(top), short(left), short(top + fSlotHeight[0]),
                        short(left + fSlotWidth[0])};
    Rect meets;
    // area is in source pixels. A null area is replaced by the cell itself, so the test then
    // passes.
    if (!SectRect(&cellRect, area ? area : &cellRect, &meets)) return;
    // The order matters: each level is read from the one just rebuilt. Levels are redone whole,
    // however small the area.
    for (int i = 1; i < fLevelCount; ++i) Reduce(i - 1, cell);
}

void Mip::UpdateAll(Rect* area) {
    for (int c = 0; HasCell(c); ++c) Update(area, c);
}

// Level s of the cell reduced into level s + 1: every destination pixel averages the 2×2
// block at twice its position, fetched so that the slot's extra column and row repeat or wrap
// the cell's edge.
void Mip::Reduce(int s, int cell) {
    IPictureAccess* access = RIP_GetPictureAccess();
    const MipResampling& fetch = RIP_GetMipResampling();
    if (!access || !fetch.pb_get_tmap_neighborhood) return;
    IPictureDatabase* store = access->MainRaster(fLevelStore);
    const long w = fSlotWidth[s + 1], h = fSlotHeight[s + 1];
    if (!store || w <= 0 || h <= 0) return;
    UInt32* row = new (std::nothrow) UInt32[size_t(w)];
    if (!row) return;

    long cellTop, cellLeft;
    CellOrigin(cell, cellTop, cellLeft);
    // The first reduction reads the source at the cell's corner; later ones read the slot that the
    // previous pass wrote in the store.
    picture* from = s == 0 ? fSource : fLevelStore;
    const long originTop = s == 0 ? cellTop : fLevelTop[s];
    const long originLeft = s == 0 ? cellLeft : long(fSlotWidth[s]) * cell;
    FixRect rect;
    rect.left = Fixed(originLeft << 16);
    rect.top = Fixed(originTop << 16);
    rect.right = rect.left + fCellSize[s].x;
    rect.bottom = rect.top + fCellSize[s].y;
    // The brick offset shrinks with the level: 8 pixels become 2.0 at level 2.
    const long offset = (long(access->Pattern(fSource).brickOffset) << 16) >> s;
    const bool coverage = access->MaskIsCoverage(fSource);

    const long slotTop = fLevelTop[s + 1], slotLeft = long(fSlotWidth[s + 1]) * cell;
    for (long r = 0; r < h; ++r) {
        for (long q = 0; q < w; ++q) {
            UInt32 taps[4];
            unsigned short fx, fy;
            // Adding 32768 aims at the pixel's centre. For a cell 5 wide, q = 2 asks for columns 4
            // and 5 and q = 3 for 6 and 7; rect tells the fetch where the cell ends.
            fetch.pb_get_tmap_neighborhood(
                from, kMainRasterLayer, ((originLeft + 2 * q) << 16) + 32768,
                ((originTop + 2 * r) << 16) + 32768, taps, taps + 2, &fx, &fy, &rect, offset);
            row[q] = fWeighted ? WeightedAverage(taps, coverage) : Average(taps);
        }
        RIP_pb_put(store, short(slotTop + r), short(slotLeft), short(w), row);
    }
    delete[] row;
}

UInt32 Mip::MipSample(long x, long y, long level, int cell) {
    const MipResampling& fetch = RIP_GetMipResampling();
    if (!fSource || fLevelCount < 1 || !HasCell(cell) || !fetch.clip_pixel_coords ||
        !fetch.pb_get_tmap_alpha)
        return 0;
    // Rounds to the nearest level: 1.5 becomes 2 and 1.4 becomes 1. The result is then held within
    // the levels that exist.
    long l = (level + 32768) >> 16;
    if (l <= 0) l = 0;
    if (l >= fLevelCount) l = fLevelCount - 1;
    // Changes x and y in place, so it must run before they are scaled or moved to the cell.
    fetch.clip_pixel_coords(fSource, x, y, nullptr, 0);
    if (l == 0 || !fLevelStore) {
        long top, left;
        CellOrigin(cell, top, left);
        return fetch.pb_get_tmap_alpha(fSource, x + (left << 16) + 32768, y + (top << 16) + 32768);
    }
    // The position is halved once per level, so x = 10.0 is read at 2.5 on level 2, counted from
    // the cell's slot.
    return fetch.pb_get_tmap_alpha(fLevelStore,
                                   ((long(fSlotWidth[l]) * cell) << 16) + (x >> l) + 32768,
                                   (long(fLevelTop[l]) << 16) + (y >> l) + 32768);
}
