/*
 * Renders the glass effect into a layer's picture. updateFloater first lays the composite from
 * beneath into the colour plane, then runs one of two passes, depending on whether the map is
 * softened. Both turn a map into rows of heights, measure their average slope unless a
 * normalisation is given, and shift each pixel by the differences to its right and upper
 * neighbours. They share the buffers in pass, which blocks frees on return. A row's heights must
 * be loaded before gl_line, because the same call fills linebuf1, which gl_line rewrites.
 */
#include "plugins/builtin/GlassDistortion/GlassRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/builtin/frame/LayerFrame.h"

namespace GlassDistortion {

using builtin_layer_frame::suites;

namespace {

constexpr ZVTPlaneType kColourPlane = 0, kWorkingPlane = 3, kCanvasPlane = 5;

// The weights add up to 100, so white stays 255; pure red gives 7650 / 100, cut to 76.
int luminance(uint32_t p) { return int((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF)) / 100); }

// The blocks of one render, all freed on every path.
struct blocks {
    void* held[12] = {};
    int n = 0;
    void* get(int64_t bytes) {
        void* b = nullptr;
        // The allocator takes a 32-bit size, so a larger request is refused here instead of being
        // cut short. A full table is refused too, since a block that is not listed would never be
        // freed.
        if (bytes <= 0 || bytes > INT32_MAX || n == 12) return nullptr;
        if (suites->block->AllocateBlock(int32_t(bytes), &b) != kNoErr || !b) return nullptr;
        held[n++] = b;
        return b;
    }
    ~blocks() {
        for (int i = 0; i < n; ++i) suites->block->DisposeBlock(held[i]);
    }
};

struct pass {
    void* layer = nullptr;
    void* picture = nullptr;
    int width = 0, height = 0;
    PFloaterRect global{};
    glass_params p;
    uint8_t* paper_data = nullptr;
    uint32_t* clone_data = nullptr;
    uint32_t* linebuf1 = nullptr;
    uint32_t* linebuf2 = nullptr;
    // Heights of the row at hand and of the one above, each one column wider than the layer. The
    // two pointers are swapped after each row, so no row is worked out twice in a pass.
    uint16_t* current = nullptr;
    uint16_t* previous = nullptr;
    int32_t* temp_fd = nullptr;
    // The layer's colour plane as the samples see it, when memory allows: one read of each row
    // instead of a picture call for each sample.
    uint32_t* plane = nullptr;
};

// A row of count pixels of a plane: when count exceeds the width, the last pixel repeated.
void read_row(const pass& s, ZVTPlaneType plane, int row, int count, uint32_t* out) {
    const int n = std::min(count, s.width);
    suites->picture->GetPictureRow(s.picture, plane, int16_t(row), 0, int16_t(n), out);
    for (int i = n; i < count; ++i) out[i] = out[n - 1];
}

// The heights of one row from the map; rows the map cannot give (no clone source, an unknown
// map) are flat.
void compute_delbuf(pass& s, int row, int count, uint16_t* out) {
    // Row -1 is taken as row 0, so the first row has no vertical slope.
    row = std::max(row, 0);
    read_row(s, kColourPlane, row, count, s.linebuf1);
    // Zeroed first, so each early return below leaves a flat row that displaces nothing.
    std::fill(out, out + count, uint16_t(0));
    const bool inv = s.p.invert != 0;
    switch (s.p.map) {
        case kMapPaper: {
            AM1Data d{int16_t(row), 0, int16_t(row + 1), int16_t(count), s.paper_data};
            std::memset(s.paper_data, 0, size_t(count));
            if (!suites->art || suites->art->GetPaper(&d) != kNoErr) return;
            // The paper counts the other way round from the rest of the maps: its values are
            // reversed when Invert is off.
            for (int i = 0; i < count; ++i) out[i] = uint16_t(inv ? s.paper_data[i] : 255 - s.paper_data[i]);
            return;
        }
        case kMapSelection:
            // Cleared because the row asked for is one column wider than the layer; a pixel that
            // is not filled in then has a top byte of 0.
            std::fill(s.linebuf2, s.linebuf2 + count, 0u);
            suites->picture->GetPictureRow(s.picture, kCanvasPlane, int16_t(row), 0, int16_t(count), s.linebuf2);
            for (int i = 0; i < count; ++i) {
                const int top = int(s.linebuf2[i] >> 24);
                out[i] = uint16_t(inv ? 255 - top : top);
            }
            return;
        case kMapLuminance:
            for (int i = 0; i < count; ++i) {
                const int l = luminance(s.linebuf1[i]);
                out[i] = uint16_t(inv ? 255 - l : l);
            }
            return;
        case kMapClone: {
            // The clone source is asked for in document coordinates, so the layer's own position
            // is added to the row and the columns.
            AM4Data d{int16_t(s.global.top + row), s.global.left, int16_t(s.global.top + row + 1),
                      int16_t(s.global.left + count), s.clone_data};
            if (!suites->art || suites->art->GetCloneLum(&d) != kNoErr) return;
            for (int i = 0; i < count; ++i) {
                const int l = luminance(s.clone_data[i]);
                out[i] = uint16_t(inv ? 255 - l : l);
            }
            return;
        }
        default: return;
    }
}

// A row of the softened field (the low 16 bits of each value), and linebuf1 reloaded.
void load_delbuf(pass& s, int row, int count, uint16_t* out) {
    row = std::max(row, 0);
    // The field has exactly width columns. The extra column that gl_line reads repeats the last
    // value, so the right edge has no slope across.
    const int32_t* field = s.temp_fd + int64_t(row) * s.width;
    const int n = std::min(count, s.width);
    for (int i = 0; i < n; ++i) out[i] = uint16_t(field[i]);
    for (int i = n; i < count; ++i) out[i] = out[n - 1];
    read_row(s, kColourPlane, row, count, s.linebuf1);
}

// A position of 16.16 kept on the layer before it is rounded to the nearest pixel, halves up.
int pixel_at(int64_t v, int size) {
    // In a layer 100 wide, column 5.5 is 360448, plus 32768 is 393216, which gives 6; a negative
    // position gives 0. Limiting before rounding keeps the result below size.
    v = std::clamp<int64_t>(v, 0, int64_t(size - 1) * 65536);
    return int((v + 32768) >> 16);
}

void gl_line(const pass& s, int row, const uint16_t* h, const uint16_t* p, int32_t factor, int samples) {
    for (int x = 0; x < s.width; ++x) {
        // 64-bit products: a height difference of the softened field times a large factor
        // overflows 32 bits.
        const int64_t gx = int64_t(int(h[x]) - int(h[x + 1])) * factor;
        // The difference to the row above moves the sample down or up, as the one to the right
        // moves it across. With a factor of 65536, heights of 100 here and 98 on the right move it
        // two pixels to the right.
        const int64_t gy = int64_t(int(p[x]) - int(h[x])) * factor;
        const int64_t x0 = int64_t(x) * 65536, y0 = int64_t(row) * 65536;
        uint32_t colour = 0;
        auto sample = [&](int64_t across, int64_t down) {
            const int column = pixel_at(across, s.width), line = pixel_at(down, s.height);
            // The copied plane and the picture call must give the same pixel; the copy just saves
            // a call for each sample.
            if (s.plane) return s.plane[int64_t(line) * s.width + column];
            uint32_t q = 0;
            suites->picture->GetPicturePixel(s.picture, kColourPlane, &q, int16_t(column), int16_t(line));
            return q;
        };
        if (samples <= 1) {
            colour = sample(x0 + gx, y0 + gy);
        } else {
            uint32_t r = 0, g = 0, b = 0;
            // The samples lie at one, two, three and more times the displacement, so a higher
            // count smears further as well as more finely.
            for (int k = 1; k <= samples; ++k) {
                const uint32_t q = sample(x0 + k * gx, y0 + k * gy);
                r += (q >> 16) & 0xFF;
                g += (q >> 8) & 0xFF;
                b += q & 0xFF;
            }
            // Half the count is added so that the average rounds to nearest: a sum of 10 over 4
            // samples is (10 + 2) / 4 = 3.
            const uint32_t n = uint32_t(samples), half = n / 2;
            colour = (((r + half) / n) << 16) | (((g + half) / n) << 8) | ((b + half) / n);
        }
        // The pixel keeps its own top byte; only colour is displaced, so the layer's outline does
        // not move.
        s.linebuf1[x] = (s.linebuf1[x] & 0xFF000000u) | (colour & 0x00FFFFFFu);
    }
}

// Memory shared by both passes; false when any of it cannot be had.
bool prepare(pass& s, blocks& b, void* layer, const glass_params& p) {
    s.layer = layer;
    s.p = p;
    PFloaterRect size{};
    if (suites->picture->GetFloaterResultPicture(layer, &s.picture) != kNoErr ||
        suites->floater->GetSize(layer, &size) != kNoErr)
        return false;
    s.width = size.right - size.left;
    s.height = size.bottom - size.top;
    // One more column than the layer is read: the width must leave room for it in 16 bits.
    if (s.width <= 0 || s.height <= 0 || s.width >= 32767) return false;
    suites->floater->GetGlobalRect(layer, &s.global);
    // gl_line compares each column with the next, so the last one needs a neighbour.
    const int64_t count = s.width + 1;
    if (p.map == kMapPaper && !(s.paper_data = static_cast<uint8_t*>(b.get(count)))) return false;
    if (p.map == kMapClone && !(s.clone_data = static_cast<uint32_t*>(b.get(count * 4)))) return false;
    s.linebuf1 = static_cast<uint32_t*>(b.get(count * 4));
    s.linebuf2 = static_cast<uint32_t*>(b.get(count * 4));
    s.current = static_cast<uint16_t*>(b.get(count * 2));
    s.previous = static_cast<uint16_t*>(b.get(count * 2));
    if (!(s.linebuf1 && s.linebuf2 && s.current && s.previous)) return false;
    // This block may be refused without failing the render: samples then go through picture calls.
    // It is filled before any row is written back.
    if ((s.plane = static_cast<uint32_t*>(b.get(int64_t(s.width) * s.height * 4))))
        for (int r = 0; r < s.height; ++r)
            suites->picture->GetPictureRow(s.picture, kColourPlane, int16_t(r), 0, int16_t(s.width),
                                           s.plane + int64_t(r) * s.width);
    return true;
}

// Distorts the colour plane in place, row by row from the top. Returns the normalisation it used,
// or 0 when the buffers could not be had.
float apply_glass_distortion(void* layer, const glass_params& p) {
    pass s;
    blocks b;
    if (!prepare(s, b, layer, p)) return 0;
    const int count = s.width + 1;
    double n = p.normalisation;
    // Zero asks for a measurement: the slopes of the whole layer are added up and divided by its
    // pixel count. This has to be finished before the first row is written, because the luminance
    // map reads the same colour plane.
    if (n == 0) {
        double sum = 0;
        compute_delbuf(s, 0, count, s.previous);
        for (int r = 1; r < s.height; ++r) {
            compute_delbuf(s, r, count, s.current);
            sum += gl_account_line(s.current, s.previous, s.width);
            std::swap(s.current, s.previous);
        }
        n = sum / (double(s.width) * double(s.height));
    }
    const int32_t k = gl_factor(p.scale, n);
    // Measuring left the last rows in the buffers, so the rendering starts again from the top.
    compute_delbuf(s, -1, count, s.previous);
    for (int r = 0; r < s.height; ++r) {
        compute_delbuf(s, r, count, s.current);
        gl_line(s, r, s.current, s.previous, k, p.samples);
        suites->picture->PutPictureRow(s.picture, kColourPlane, int16_t(r), 0, int16_t(s.width), s.linebuf1);
        // Rows above the current one are read distorted, as the plane now holds them.
        if (s.plane) std::memcpy(s.plane + int64_t(r) * s.width, s.linebuf1, size_t(s.width) * 4);
        // The heights of this row become the upper neighbours of the next. Reading them again
        // would be wrong for the luminance map, as the row in the picture is distorted by now.
        std::swap(s.current, s.previous);
    }
    return float(n);
}

float apply_glass_distortion_soften(void* layer, const glass_params& p) {
    pass s;
    blocks b;
    if (!prepare(s, b, layer, p)) return 0;
    const int64_t cells = int64_t(s.width) * s.height;
    s.temp_fd = static_cast<int32_t*>(b.get(cells * 4 + 1));
    auto* scratch = static_cast<int32_t*>(b.get((2 * int64_t(std::max(s.width, s.height)) + 2 * 51 + 4) * 4));
    if (!s.temp_fd || !scratch) return 0;
    if (suites->picture->AllocateTempLayer(s.picture, 0) != kNoErr) {
        suites->picture->DisposeTempLayer(s.picture);
        return 0;
    }
    for (int r = 0; r < s.height; ++r) {
        // The field takes exactly width columns; load_delbuf supplies the extra one later.
        compute_delbuf(s, r, s.width, s.current);
        int32_t* row = s.temp_fd + int64_t(r) * s.width;
        // Six extra bits keep fractions through the softening. The highest height, 255 * 64 =
        // 16320, still fits the 16 bits that load_delbuf takes.
        for (int x = 0; x < s.width; ++x) row[x] = int32_t(s.current[x]) * 64;
    }
    soften_field(s.temp_fd, s.height, s.width, p.soften, scratch);
    const int count = s.width + 1;
    double n = p.normalisation;
    if (n == 0) {
        double sum = 0;
        // Row 0 is its own upper neighbour here, so it adds just its slope across.
        load_delbuf(s, 0, count, s.previous);
        for (int r = 0; r < s.height; ++r) {
            load_delbuf(s, r, count, s.current);
            sum += gl_account_line(s.current, s.previous, s.width);
            std::swap(s.current, s.previous);
        }
        n = sum / (double(s.width) * double(s.height));
        // A flat field has no slope at all; the tiny value keeps a zero from reaching gl_factor.
        if (n == 0) n = 1.0e-10;
    }
    const int32_t k = gl_factor(p.scale, n);
    load_delbuf(s, -1, count, s.previous);
    for (int r = 0; r < s.height; ++r) {
        load_delbuf(s, r, count, s.current);
        gl_line(s, r, s.current, s.previous, k, p.samples);
        // Rows go to the working plane, so each sample still reads the undistorted colour plane,
        // unlike in the pass without softening.
        suites->picture->PutPictureRow(s.picture, kWorkingPlane, int16_t(r), 0, int16_t(s.width), s.linebuf1);
        std::swap(s.current, s.previous);
    }
    for (int r = 0; r < s.height; ++r) {
        // Copied back once all rows are done and before the temporary layer is given up.
        suites->picture->GetPictureRow(s.picture, kWorkingPlane, int16_t(r), 0, int16_t(s.width), s.linebuf1);
        suites->picture->PutPictureRow(s.picture, kColourPlane, int16_t(r), 0, int16_t(s.width), s.linebuf1);
    }
    suites->picture->DisposeTempLayer(s.picture);
    return float(n);
}

}  // namespace

// Limits the settings once for everything below, then rebuilds and distorts the layer. Returns
// false when the picture, its size or the row memory cannot be had, in which case nothing has been
// written.
bool updateFloater(void* layer, const glass_params& given) {
    const glass_params p = in_range(given);
    void* picture = nullptr;
    PFloaterRect size{};
    if (suites->picture->GetFloaterResultPicture(layer, &picture) != kNoErr ||
        suites->floater->GetSize(layer, &size) != kNoErr)
        return false;
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (width <= 0 || height <= 0) return false;
    blocks b;
    auto* row = static_cast<uint32_t*>(b.get(int64_t(width + 1) * 4));
    if (!row) return false;
    void* base = nullptr;
    uint32_t* base_row = nullptr;
    // With the flag set and a base picture present, the layer takes its top bytes from that
    // picture; otherwise they are all 0.
    if (p.base_transparency) {
        suites->picture->GetFloaterBasePicture(layer, &base);
        if (base) base_row = static_cast<uint32_t*>(b.get(int64_t(width + 1) * 4));
        if (base && !base_row) return false;
    }
    for (int y = 0; y < height; ++y) {
        // Each render starts from the composite, so changing a setting again and again does not
        // distort an already distorted picture.
        suites->picture->GetCompositeRow(layer, int16_t(y), 0, int16_t(width), row);
        if (base_row) {
            // Preset so that a pixel the call leaves out has a top byte of 255.
            std::fill(base_row, base_row + width, 0xFF000000u);
            suites->picture->GetPictureRow(base, kColourPlane, int16_t(y), 0, int16_t(width), base_row);
            for (int x = 0; x < width; ++x) row[x] = (base_row[x] & 0xFF000000u) | (row[x] & 0x00FFFFFFu);
        } else {
            for (int x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
        }
        suites->picture->PutPictureRow(picture, kColourPlane, int16_t(y), 0, int16_t(width), row);
    }
    if (p.soften > 0)
        apply_glass_distortion_soften(layer, p);
    else
        apply_glass_distortion(layer, p);
    return true;
}

}  // namespace GlassDistortion
