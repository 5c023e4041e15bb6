// A pyramid of successively halved copies of a picture used as a repeating source (a pattern,
// or the grid of cells of a nozzle), so that a sample at a reduced scale reads one pre-averaged
// level. Every cell has its own pyramid; all reduced levels of all cells share one scrap
// picture, the level store.
#pragma once

#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "platform/core/MacTypes.h"

class picture;

struct FixPoint {
    SInt32 x = 0, y = 0;
    FixPoint() = default;
    FixPoint(long px, long py) : x(SInt32(px)), y(SInt32(py)) {}
};

class IMip {
public:
    virtual ~IMip() = default;
    virtual UInt32 MipSample(long x, long y, long level, int cell) = 0;
};

class Mip : public IMip {
public:
    static constexpr int kMaxLevels = 13;

    Mip() = default;
    Mip(const Mip&) = delete;
    Mip& operator=(const Mip&) = delete;
    ~Mip() override { Destroy(); }

    long Destroy();
    // Builds the level geometry and an empty level store (white, fully transparent). When the
    // store cannot be made the pyramid keeps level 0 alone and samples read the source.
    void Create(picture* source, bool weighted, int columns, int rows);
    // Recomputes every reduced level of the cell when it meets area (null: the whole cell).
    void Update(Rect* area, int cell);
    void UpdateAll(Rect* area);
    // The pixel of a cell at a 16.16 position in level-0 pixels from the cell's corner, read
    // from the level nearest the 16.16 level of detail; 0 without a source or for a cell outside
    // the grid.
    UInt32 MipSample(long x, long y, long level, int cell) override;
    static int BinaryRoundUp(int a, int b) { return (a + b) & ~b; }

    int LevelCount() const { return fLevelCount; }
    long LevelTop(int level) const { return fLevelTop[level]; }
    long SlotWidth(int level) const { return fSlotWidth[level]; }
    long SlotHeight(int level) const { return fSlotHeight[level]; }
    FixPoint CellSize(int level) const { return fCellSize[level]; }
    picture* LevelStore() const { return fLevelStore; }
    // Top row and left column of a cell in the source.
    void CellOrigin(int cell, long& top, long& left) const;

private:
    struct CellEntry {
        UInt16 top, left;
    };

    // The origin worked out from the grid, as the cell table holds it.
    void GridOrigin(int cell, long& top, long& left) const;
    bool HasCell(int cell) const { return cell >= 0 && cell < long(fColumns) * fRows; }
    void Reduce(int s, int cell);

    picture* fSource = nullptr;
    picture* fLevelStore = nullptr;
    SInt32 fLevelTop[kMaxLevels] = {};
    SInt32 fSlotWidth[kMaxLevels] = {};
    SInt32 fSlotHeight[kMaxLevels] = {};
    FixPoint fCellSize[kMaxLevels];
    CellEntry* fCells = nullptr;
    SInt32 fColumns = 0;
    SInt32 fRows = 0;
    SInt32 fLevelCount = 0;
    bool fWeighted = false;
};
