/*
 * Turns a document's selection into a clipped rectangle, and scales a rectangle of the document to
 * a picture of a chosen size. For the scaling, resizepic pulls source rows through read_row and
 * hands finished rows to write_row; each callback advances its own cursor, so rows must be asked
 * for and delivered from top to bottom.
 */
#include "brushes/library/BrushDocumentArea.h"

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionState.h"

namespace {

struct Rows {
    canvas* doc;
    Rect area;
    short next;
};

short read_row(void* context, UInt32* row) {
    auto* r = static_cast<Rows*>(context);
    // Past the last row the last one repeats.
    const short y = r->next < r->area.bottom ? r->next++ : short(r->area.bottom - 1);
    RIP_pb_get(r->doc->pd, y, r->area.left, short(r->area.right - r->area.left), row);
    return 0;
}

struct Sink {
    UInt32* out;
    short columns;
};

short write_row(void* context, UInt32* row) {
    auto* s = static_cast<Sink*>(context);
    // The top byte is cleared, so 0xFF123456 is stored as 0x00123456. The buffer has room for
    // exactly rows x columns pixels.
    for (short i = 0; i < s->columns; ++i) *s->out++ = row[i] & 0x00FFFFFFu;
    return 0;
}

}  // namespace

bool brush_selection_area(canvas* doc, Rect& area) {
    if (!doc || !doc->pd.valid()) return false;
    bool rectangular = false, floater = false, whole = false;
    is_selection_effect(doc, &rectangular, &floater, nullptr, &whole, true);
    if (!doc->edit_area || whole) return false;
    area = doc->selection_rect;
    if (area.top < 0) area.top = 0;
    if (area.left < 0) area.left = 0;
    if (area.bottom > doc->height) area.bottom = doc->height;
    if (area.right > doc->width) area.right = doc->width;
    return area.bottom > area.top && area.right > area.left;
}

std::vector<UInt32> brush_area_picture(canvas* doc, const Rect& area, short rows, short columns) {
    std::vector<UInt32> out;
    if (!doc || !doc->pd.valid() || rows <= 0 || columns <= 0) return out;
    Rect a = area;
    if (a.top < 0) a.top = 0;
    if (a.left < 0) a.left = 0;
    if (a.bottom > doc->height) a.bottom = doc->height;
    if (a.right > doc->width) a.right = doc->width;
    // Clipping an area that lies outside the document inverts it: at width 100, columns 120 to 150
    // become 120 to 100, and the picture stays empty.
    if (a.bottom <= a.top || a.right <= a.left) return out;
    out.assign(size_t(rows) * size_t(columns), 0);
    Rows source{doc, a, a.top};
    Sink sink{out.data(), columns};
    if (resizepic(false, a.bottom - a.top, a.right - a.left, rows, columns, read_row, &source,
                  write_row, &sink, false, kResizeColour, 0.0, 0.0) != kResizeDone)
        out.clear();
    return out;
}
