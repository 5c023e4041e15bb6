// The live preview of a free transform and the pixel work of committing or abandoning it. At the
// start the target's pixels inside the bounds are lifted into private copies and cleared from
// the target; while the outline moves they are distorted into a private preview picture that
// the document shows above the target; a commit distorts them into the target at full
// resolution and smooths the result; every other way out puts them back.
#pragma once

#include <vector>

#include "editing/transform/Distortion.h"
#include "platform/core/MacTypes.h"

class canvas;
class layer;
class picture;
class IPictureDatabase;
class CHandles;

class CPreview {
public:
    explicit CPreview(CHandles& handles) : handles_(&handles) {}
    ~CPreview();
    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;

    // Starts a preview of the document's current layer (or of the document itself) over the
    // bounds at the view's zoom (16.16, 65536 is 100 %). False when the copies cannot be made;
    // nothing of the document has changed then.
    bool Init(canvas* c, Fixed zoom, const Rect& bounds);
    void InitBackground();
    void Draw();
    void Erase(bool redraw);
    void EraseBackground();
    void Remove(bool redraw);
    void Restore(bool redraw);
    void AntialiaseResult();
    void InitDestination();
    void DisposeDestination();
    void Dispose();
    void DisposeBackground();
    void Finalize();
    void SetDuplicateMode(bool on) { duplicate_ = on; }
    void RedrawEditArea(const Rect* extra = nullptr);
    // A drag other than a move: the commit smooths its result.
    void NoteTransformed() { moveOnly_ = false; }

    // The two ways out of a pending transform. Commit distorts the lifted pixels into the
    // target; Cancel puts them back. Either frees them; the destructor cancels. put_back: the
    // caller has erased the preview and put the lifted pixels back already (for its undo
    // record), so the commit does not do it again.
    void Commit(bool put_back = false);
    void Cancel();
    bool IsPending() const { return sourceCopy_ != nullptr; }

    // One row segment, clipped to the database; a read outside it gives zeros.
    static void getPixels(IPictureDatabase* db, int y, int x, int count, UInt32* buffer);
    static void putPixels(IPictureDatabase* db, int y, int x, int count, const UInt32* buffer);

    layer* PreviewPicture() const { return preview_; }
    // Zoomed out by a power of two, after the first drawing the view shows the preview from one
    // pixel per cell (the cell at (x, y) of the document at (x / S, y / S)); null otherwise.
    IPictureDatabase* ViewScaleBlocks() const { return blocks_; }
    long CellSize() const { return cellSize_; }
    const Rect& DrawnRect() const { return drawn_; }

private:
    bool HasDepth() const;
    bool Selection() const;
    // Document row y of the source, columns from left, through its offset.
    void SourceRow(IPictureDatabase* db, int y, int left, int count, UInt32* buffer, bool put);
    // The cells' side as a power of two the view can show blocks of, else 0.
    int BlockShift() const;
    // The positions of the preview picture (zoomed out, of the blocks) the last drawing can
    // have reached.
    Rect EraseArea() const;
    bool MakeBlocks();
    void DisposeBlocks();

    CHandles* handles_;
    canvas* canvas_ = nullptr;
    Fixed zoom_ = 0;
    picture* source_ = nullptr;
    int height_ = 0;
    int width_ = 0;
    layer* preview_ = nullptr;
    layer* sourceCopy_ = nullptr;
    layer* maskCopy_ = nullptr;
    layer* destination_ = nullptr;
    IPictureDatabase* blocks_ = nullptr;
    Rect destinationRect_{0, 0, 0, 0};
    // The cells' source pixels a drag's frames share, forgotten with the copies they come from.
    DistortCells cells_;
    std::vector<UInt32> clearRow_;
    std::vector<UInt32> clearDepthRow_;
    Rect bounds_{0, 0, 0, 0};
    Rect drawn_{0, 0, 0, 0};
    long cellSize_ = 0;
    bool duplicate_ = false;
    bool moveOnly_ = false;
};
