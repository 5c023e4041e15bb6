// Stand-in suites for the built-in brush modules: a small picture with its selection plane, the
// brush suite's pen walk as the engine does it over a plain square pen, blocks from the heap
// (one allocation can be made to fail), and the procedures a lock installs kept for the caller.
// Shared by the modules' tests and their fuzz target.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "brushes/engine/BrushSuite.h"
#include "brushes/engine/pen/PenRecords.h"
#include "plugins/host/PluginInterface.h"

namespace fake_brush_host {

// A picture of rows × columns pixels and its selection plane.
struct test_picture {
    SInt16 rows = 0, columns = 0;
    std::vector<UInt32> colour, selection;
    UInt32& at(int y, int x) { return colour[size_t(y * columns + x)]; }
    void fill(SInt16 r, SInt16 c, UInt32 value) {
        rows = r;
        columns = c;
        colour.assign(size_t(r * c), value);
        selection.assign(size_t(r * c), 0xFF000000u);
    }
};
inline test_picture pic;

inline SInt32 direction = 0x640000;
inline SInt32 radius = 0x10000;
constexpr SInt16 kCompositeColumns = 1024;
inline std::vector<UInt32> brush_buffer(64 * 64), composite(2 * kCompositeColumns);
inline int allocations = 0, fail_allocation_at = 0;
inline int touches = 0;  // rectangles touched for the stroke's undo
inline BrushStoreProc installed_store = nullptr;
inline BrushVectorProc installed_vector = nullptr;

inline bool inside(SInt16 row, SInt16 column, SInt16 count) {
    return row >= 0 && row < pic.rows && column >= 0 && count > 0 && column + count <= pic.columns;
}
inline std::vector<UInt32>& plane(ZVTPlaneType p) { return p == 5 ? pic.selection : pic.colour; }

inline ZVTPictureSuite picture_suite() {
    ZVTPictureSuite s{};
    s.TouchCanvas = []() -> AIErr { return kNoErr; };
    s.TouchRect = [](const PFloaterRect*, void*, int16_t) -> AIErr {
        ++touches;
        return kNoErr;
    };
    s.GetPictureSize = [](void*, int16_t* h, int16_t* w) -> AIErr {
        *h = pic.rows;
        *w = pic.columns;
        return kNoErr;
    };
    s.GetPictureRow = [](void*, ZVTPlaneType p, int16_t row, int16_t col, int16_t n, uint32_t* out) -> AIErr {
        if (!inside(row, col, n)) return kBadParameterErr;
        std::memcpy(out, &plane(p)[size_t(row * pic.columns + col)], size_t(n) * 4);
        return kNoErr;
    };
    // The pixel whose square holds the 16.16 point, the picture's edge pixels beyond it.
    s.GetPicturePixelInterp = [](void*, ZVTPlaneType p, uint32_t* out, int32_t h, int32_t v) -> AIErr {
        if (pic.rows <= 0 || pic.columns <= 0) return kBadParameterErr;
        const int y = std::clamp(v >> 16, 0, pic.rows - 1), x = std::clamp(h >> 16, 0, pic.columns - 1);
        *out = plane(p)[size_t(y * pic.columns + x)];
        return kNoErr;
    };
    s.PutPictureRow = [](void*, ZVTPlaneType p, int16_t row, int16_t col, int16_t n, const uint32_t* in) -> AIErr {
        if (!inside(row, col, n)) return kBadParameterErr;
        std::memcpy(&plane(p)[size_t(row * pic.columns + col)], in, size_t(n) * 4);
        return kNoErr;
    };
    return s;
}

inline AIBrushSuite brush_suite() {
    AIBrushSuite b{};
    b.add_brush = [](void*, const AddBrushData*) -> SInt32 { return kNoErr; };
    b.get_brush_radius = []() { return radius; };
    b.get_stroke_direction = []() { return direction; };
    b.update_clone_offsets = [](Point, bool) -> SInt32 { return 0; };
    b.update_grain_offsets = []() {};
    b.get_pen_rect = [](const pen_header* pen, Point pt, Rect* r) -> SInt32 {
        *r = Rect{SInt16(pt.v - pen->org_v), SInt16(pt.h - pen->org_h), SInt16(pt.v - pen->org_v + pen->nrows),
                  SInt16(pt.h - pen->org_h + pen->ncols)};
        return 0;
    };
    b.get_brush_buffers = [](UInt32** buf, SInt16* h, SInt16* w, UInt32** comp, SInt16* cw) -> SInt32 {
        *buf = brush_buffer.data();
        *h = *w = 64;
        *cw = kCompositeColumns;
        *comp = composite.data();
        return 0;
    };
    // The engine's walk over a pen whose coverage is ncols bytes a row after its header.
    b.for_all_pen_spans = [](pen_header* pen, Point pt, const Rect* clip, void* data, PenRectProc rp, PenRowProc rowp,
                             PenSpanProc sp) -> SInt32 {
        const SInt16 top = SInt16(pt.v - pen->org_v), left = SInt16(pt.h - pen->org_h);
        Rect r{std::max(top, clip->top), std::max(left, clip->left), std::min(SInt16(top + pen->nrows), clip->bottom),
               std::min(SInt16(left + pen->ncols), clip->right)};
        if (r.bottom <= r.top || r.right <= r.left) return 0;
        Rect pr{SInt16(r.top - top), SInt16(r.left - left), SInt16(r.bottom - top), SInt16(r.right - left)};
        if (rp) rp(&r, &pr, Point{top, left}, pen->org_h, pen->org_v, data);
        for (SInt16 row = pr.top; row < pr.bottom; ++row) {
            if (rowp) rowp(row, data);
            if (sp) sp(pen_coverage(pen) + row * pen->ncols + pr.left, SInt16(pr.right - pr.left), pr.left, row, data);
        }
        return 0;
    };
    b.set_store_proc = [](BrushStoreProc p) -> SInt32 {
        installed_store = p;
        return kNoErr;
    };
    b.set_vector_proc = [](BrushVectorProc p, BrushOtherProcTypes) -> SInt32 {
        if (!p) return kBadParameterErr;
        installed_vector = p;
        return kNoErr;
    };
    return b;
}

inline AIBlockSuite block_suite() {
    AIBlockSuite s{};
    s.AllocateBlock = [](int32_t size, void** out) -> AIErr {
        if (allocations + 1 == fail_allocation_at) return kOutOfMemoryErr;
        ++allocations;
        *out = ::operator new(size_t(size));
        return kNoErr;
    };
    s.DisposeBlock = [](void* block) -> AIErr {
        ::operator delete(block);
        --allocations;
        return kNoErr;
    };
    return s;
}

// The paper under the picture, one grain byte a pixel of the picture's size; while it is empty
// the paper read writes nothing, as the host's does without a texture.
inline std::vector<UInt8> paper;
inline int paper_reads = 0;

inline ZVTArtMaterialSuite material_suite() {
    ZVTArtMaterialSuite m{};
    m.GetPaper = [](AM1Data* d) -> AIErr {
        ++paper_reads;
        if (!d || !d->values || d->right <= d->left || d->bottom <= d->top) return kBadParameterErr;
        if (paper.empty()) return kNoErr;
        const int w = d->right - d->left;
        for (int y = d->top; y < d->bottom; ++y)
            for (int x = d->left; x < d->right; ++x)
                d->values[(y - d->top) * w + (x - d->left)] = paper[size_t(y * pic.columns + x)];
        return kNoErr;
    };
    return m;
}

inline const ZVTPictureSuite kPictures = picture_suite();
inline const ZVTArtMaterialSuite kMaterials = material_suite();
inline const AIBrushSuite kBrushes = brush_suite();
inline const AIBlockSuite kBlocks = block_suite();

inline AIErr acquire(const char* name, int32_t, const void** out) {
    *out = std::strcmp(name, "AI Block Suite") == 0        ? static_cast<const void*>(&kBlocks)
           : std::strcmp(name, "ZVT Go Plugin Brush") == 0 ? static_cast<const void*>(&kBrushes)
           : std::strcmp(name, "ZVT Art Material Suite") == 0
               ? static_cast<const void*>(&kMaterials)
               : static_cast<const void*>(&kPictures);
    return kNoErr;
}
inline const AIBasicSuite kBasic{acquire, nullptr};

// A pen of rows × columns (square of side n by default), its hot spot in the middle, every
// coverage byte the same.
struct square_pen {
    std::vector<UInt8> bytes;
    explicit square_pen(int n, UInt8 coverage = 255) : square_pen(n, n, coverage) {}
    square_pen(int rows, int columns, UInt8 coverage) : bytes(8 + size_t(rows * columns), coverage) {
        const pen_header h{SInt16(rows), SInt16(columns), SInt16(rows / 2), SInt16(columns / 2)};
        std::memcpy(bytes.data(), &h, 8);
    }
    pen_header* get() { return reinterpret_cast<pen_header*>(bytes.data()); }
};

// One dab of a store on the picture.
inline void dab(BrushStoreProc store, int side, int v, int h, BrushStateRec s = {}) {
    square_pen pen(side);
    store(pen.get(), Point{SInt16(v), SInt16(h)}, nullptr, reinterpret_cast<picture*>(&pic), &s);
}

}  // namespace fake_brush_host
