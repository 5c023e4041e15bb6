/*
 * Builds the grain body from a paper record and serves runs of it to the painting code. A load
 * takes the record through an optional resize, a validity check and a 256-entry contrast table
 * into a new body, which then replaces the old one and is inverted and measured. Settings, body,
 * sizes and origins are globals shared by loader, samplers and palettes, so a scale, contrast or
 * brightness set later shows at the next load, while inversion can also change the body in place.
 * Rows are stored with a repeated tail, and whatever writes to the body has to keep that tail
 * equal to the row's start.
 */
#include "materials/PaperTexture.h"

#include <algorithm>
#include <cstring>

#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/ObeyFrisket.h"
#include "editing/resample/ResampleKernels.h"
#include "fileio/formats/FrameGrain.h"
#include "materials/PaperLibrary.h"
#include "palettes/classic/ClassicPalettes.h"
#include "platform/core/MacMemory.h"

// Owned here: a load disposes of the old body when it installs a new one. Its size is grain_nrows
// times grain_x_ncols, so these globals must change together.
Handle grain_body = nullptr;
SInt16 grain_nrows = 0, grain_ncols = 0, grain_x_ncols = 0;
SInt16 grain_row_org = 0, grain_col_org = 0;
SInt16 gGrainMin = 0, gGrainMax = 255, gGrainMedian = 128;
Fixed paper_scale = 0x10000, paper_contrast = 0x10000, paper_brightness = 0x8000;
bool grain_inverted = false, directional_grain = false;
bool grain_old_style = false, grain_modified = false;
Str63 cur_grain_name = {0}, grain_file_name = {0};

namespace {

// The pointer is kept, not the struct, so the caller's struct has to outlive its use here. Without
// it alerts are silent.
const PaperServices* gServices = nullptr;

void alert(short n) {
    if (gServices && gServices->stop_alert) gServices->stop_alert(n);
}

SInt16 read16(const UInt8* p, Size at) {
    SInt16 v;
    // Copied instead of dereferenced, because fields such as the 32-bit data offset at byte 18 are
    // not aligned to their size.
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
SInt32 read32(const UInt8* p, Size at) {
    SInt32 v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

int wrap(int v, int n) {
    // The remainder of a negative number is negative in C++, hence the correction below: -3 in a
    // texture of 100 rows gives row 97. n must be positive.
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// The stored value of every source value under the current contrast and brightness, worked as
// 32-bit integers with shifts that round toward minus infinity.
void contrast_map(UInt8 map[256]) {
    for (int g = 0; g < 256; ++g) {
        // With contrast 2.0 (0x20000) and brightness 0.5 (0x8000), source value 100 gives -28 x
        // 0x20000 = -3670016, shifted to -14336, plus 32768 is 18432, and stored 72. Source value
        // 200 comes to 272 and is clamped to 255. Value 128 is the fixed point around which
        // contrast spreads.
        const SInt32 scaled = SInt32(UInt32(SInt64(g - 128) * paper_contrast));
        const SInt32 shifted = SInt32(UInt32(SInt32(scaled >> 8)) + UInt32(paper_brightness));
        const SInt16 v = SInt16(shifted >> 8);
        map[g] = UInt8(std::clamp<SInt16>(v, 0, 255));
    }
}

// Starting column of a run, wrapped into the texture; copies count bytes from there.
template <typename Put>
void copy_run(int row, int column, SInt16 count, Put put) {
    // Points straight into the handle's block, so put must not replace or resize grain_body.
    const UInt8* line = reinterpret_cast<const UInt8*>(*grain_body) + size_t(row) * size_t(grain_x_ncols);
    int c = column, done = 0;
    while (done < count) {
        // Past the width the row repeats itself, so a chunk may run to the stride's end.
        const int n = std::min(int(count) - done, int(grain_x_ncols) - c);
        // For width 100, stride 340, column 90 and count 600, the chunks are 250 bytes from column
        // 90, 300 from column 40 and 50 from column 40.
        put(line + c, done, n);
        done += n;
        // Taken modulo the width, not the stride: the texel past the chunk is the same one as at
        // that column in the row's first copy.
        c = (c + n) % grain_ncols;
    }
}

bool have_texture() {
    // Samplers and statistics rely on this test: it rules out a zero divisor in wrap and an
    // endless scan of empty counts.
    return grain_body && *grain_body && grain_nrows > 0 && grain_ncols > 0 &&
           grain_x_ncols >= grain_ncols + kGrainTail;
}

}  // namespace

void install_paper_services(const PaperServices* services) { gServices = services; }

bool paper_record_valid(Handle record, bool old_style) {
    if (!record || !*record) return false;
    const Size size = GetHandleSize(record);
    if (size < Size(kPaperHeaderSize)) return false;
    const auto* p = reinterpret_cast<const UInt8*>(*record);
    const SInt32 w = read16(p, kPaperWidthOffset), h = read16(p, kPaperHeightOffset);
    const SInt32 at = read32(p, kPaperDataOffsetOffset);
    // Sides are read as signed, so a stored value above 32767 arrives negative and is refused here
    // too.
    if (w <= 0 || h <= 0 || w > kMaxPaperSide || h > kMaxPaperSide) return false;
    // Keeps size - at from going negative in the comparison below, where it is cast to unsigned.
    if (at < SInt32(kPaperHeaderSize) || at > size) return false;
    // Worked in 64 bits: two sides of 32527 at four bytes a texel come to more than a signed
    // 32-bit number holds.
    const UInt64 texels = UInt64(w) * UInt64(h) * (old_style ? 4u : 1u);
    return texels <= UInt64(size - at);
}

namespace {

// The valid record (old-style or not) laid out the other way: its header, its texels from the
// header's end, each made by convert(source texel, out texel). Null when memory is short.
template <class Convert>
Handle relaid_record(Handle record, bool old_style, Convert convert) {
    if (!paper_record_valid(record, old_style)) return nullptr;
    const auto* p = reinterpret_cast<const UInt8*>(*record);
    const SInt16 w = read16(p, kPaperWidthOffset), h = read16(p, kPaperHeightOffset);
    const Size in_bytes = old_style ? 4 : 1, out_bytes = old_style ? 1 : 4;
    // Cleared memory matters to paper_record_to_old_style, whose converter leaves the first byte
    // of each texel unwritten, so it stays 0.
    Handle out = NewHandleClear(kPaperHeaderSize + out_bytes * Size(w) * Size(h));
    if (!out) return nullptr;
    // The allocation may have moved the record's block, so the pointer is taken again.
    p = reinterpret_cast<const UInt8*>(*record);
    std::memcpy(*out, p, kPaperHeaderSize);
    const SInt32 at = kPaperHeaderSize;
    // The copied header may point further in than its own end; here the texels start right at byte
    // 22, so the offset is written anew.
    std::memcpy(*out + kPaperDataOffsetOffset, &at, 4);
    const UInt8* src = p + read32(p, kPaperDataOffsetOffset);
    auto* texels = reinterpret_cast<UInt8*>(*out) + kPaperHeaderSize;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i, src += in_bytes, texels += out_bytes)
        convert(src, texels);
    return out;
}

}  // namespace

Handle paper_record_to_8bit(Handle record) {
    // Adding 1 rounds the mean to the nearest: 10, 11, 11 gives 33 / 3 = 11 and 10, 10, 11 gives
    // 32 / 3 = 10. The loader uses the same sum, so a converted record yields the same grain, and
    // a grey written out four bytes wide comes back unchanged.
    return relaid_record(record, true, [](const UInt8* src, UInt8* out) {
        *out = UInt8((src[1] + src[2] + src[3] + 1) / 3);
    });
}

Handle paper_record_to_old_style(Handle record) {
    return relaid_record(record, false,
                         [](const UInt8* src, UInt8* out) { out[1] = out[2] = out[3] = *src; });
}

bool load_paper_from_handle(Handle record) {
    if (!record) return false;
    Handle scaled = nullptr;
    // Old-style records are loaded at their own size whatever the scale. When the resize gives
    // nothing, the unscaled record is used instead.
    if (!grain_old_style && paper_scale != 0x10000) scaled = resize_paper_texture(record, paper_scale);
    const Handle source = scaled ? scaled : record;
    const bool old_style = grain_old_style;
    // Each exit from here on goes through done, which frees the resized copy; the caller's record
    // is left alone.
    auto done = [&](bool loaded) {
        if (scaled) DisposeHandle(scaled);
        return loaded;
    };
    if (!paper_record_valid(source, old_style)) {
        alert(kAlertBadPaper);
        return done(false);
    }
    const auto* p = reinterpret_cast<const UInt8*>(*source);
    const SInt16 w = read16(p, kPaperWidthOffset), h = read16(p, kPaperHeightOffset);
    // Width 100 gives a stride of 340; width 20 would give 260 and is raised to 300. The side
    // limit keeps the sum within 16 bits.
    const SInt16 stride = std::max<SInt16>(SInt16(w + kGrainTail), kGrainMinStride);
    // The new body is had before the old one goes, so that a failure leaves the paper as it was.
    Handle body = NewHandle(Size(h) * stride);
    if (!body) {
        alert(kAlertPaperNoMemory);
        return done(false);
    }
    UInt8 map[256];
    contrast_map(map);
    // Contrast 1.0 and brightness 0.5 keep every texel: the rows are copied as they stand.
    bool identity = true;
    // Judged from the table rather than the settings, so a slightly different contrast that maps
    // each value to itself takes the quick copy as well.
    for (int i = 0; i < 256 && identity; ++i) identity = map[i] == i;
    const UInt8* texels = p + read32(p, kPaperDataOffsetOffset);
    auto* out = reinterpret_cast<UInt8*>(*body);
    for (int r = 0; r < h; ++r) {
        UInt8* row = out + size_t(r) * size_t(stride);
        if (old_style) {
            // Pixels as stored, big-endian: the top byte first, then red, green and blue.
            const UInt8* src = texels + size_t(r) * size_t(w) * 4;
            for (int j = 0; j < w; ++j, src += 4) row[j] = map[(src[1] + src[2] + src[3] + 1) / 3];
        } else {
            const UInt8* src = texels + size_t(r) * size_t(w);
            if (identity)
                std::memcpy(row, src, size_t(w));
            else
                for (int j = 0; j < w; ++j) row[j] = map[src[j]];
        }
        // The repeated tail in whole pieces: each copies from a part already written.
        for (int j = w; j < stride; j += w) std::memcpy(row + j, row + j - w, size_t(std::min(w, SInt16(stride - j))));
    }
    if (grain_body) DisposeHandle(grain_body);
    grain_body = body;
    grain_ncols = w;
    grain_nrows = h;
    update_short_dispatcher(kPaperRowsCategory, h, false);
    update_short_dispatcher(kPaperColumnsCategory, w, false);
    // The samplers subtract these origins, so they decide which canvas pixel shows the texture's
    // first texel.
    grain_row_org = grain_frame_row_org;
    grain_col_org = grain_frame_col_org;
    grain_x_ncols = stride;
    if (paper_scale != 0x10000 || SInt32(w) * h > 100000) resume_mem_with_mainbuf();
    // Runs after the sizes are set, because both calls read them. invert_grain ends by measuring
    // the body itself, so the statistics are refreshed on either branch.
    if (grain_inverted)
        invert_grain();
    else
        update_grain_stats();
    changed_mask |= kPaperChanged;
    return done(true);
}

void load_fill_pattern(ConstStr255Param name) {
    Handle record = get_paper_handle_by_name(name);
    if (!record) return;
    // Changes the texture but neither the current paper's name nor the document's paper, unlike
    // set_paper.
    load_paper_from_handle(record);
    DisposeHandle(record);
}

bool set_paper(ConstStr255Param name) {
    if (!name || !name[0]) return false;
    Handle record = get_paper_handle_by_name(name);
    if (!record) return false;
    const bool loaded = load_paper_from_handle(record);
    // The current document keeps the paper chosen for it, and saves it.
    if (loaded && canvas::main_buffer)
        canvas::main_buffer->setPaperTexture(record);
    else
        DisposeHandle(record);
    if (!loaded) return false;
    cur_grain_name[0] = std::min<UInt8>(name[0], 63);
    std::memcpy(cur_grain_name + 1, name + 1, cur_grain_name[0]);
    return true;
}

void set_paper_scale(Fixed value) {
    // The body keeps the old scale until the next load, which is why select_paper calls the
    // setters first.
    paper_scale = value;
    update_fixed_dispatcher(kPaperScaleCategory, value, false);
}
void set_paper_contrast(Fixed value) {
    paper_contrast = value;
    update_fixed_dispatcher(kPaperContrastCategory, value, false);
}
void set_paper_brightness(Fixed value) {
    paper_brightness = value;
    update_fixed_dispatcher(kPaperBrightnessCategory, value, false);
}
void set_directional_grain(bool on) {
    directional_grain = on;
    update_short_dispatcher(kPaperDirectionalCategory, short(on), false);
}

void set_grain_inverted(long value) {
    // 0x10000 counts as false, since its low 16 bits are zero.
    const bool on = (value & 0xFFFF) != 0;
    // Inversion works in place and undoes itself, so repeating it for an unchanged flag would
    // bring back the uninverted grain.
    if (on == grain_inverted) return;
    grain_inverted = on;
    update_short_dispatcher(kPaperInvertCategory, short(on), false);
    invert_grain();
    changed_mask |= kPaperChanged;
}

void invert_grain() {
    if (!have_texture()) return;
    auto* body = reinterpret_cast<UInt8*>(*grain_body);
    UInt8 low = 255, high = 0;
    for (int r = 0; r < grain_nrows; ++r) {
        const UInt8* row = body + size_t(r) * size_t(grain_x_ncols);
        const auto [mn, mx] = std::minmax_element(row, row + grain_ncols);
        low = std::min(low, *mn);
        high = std::max(high, *mx);
    }
    // Mirrors values within the range in use: with lowest 40 and highest 200 the sum is 240, so 40
    // and 200 change places and 100 becomes 140. The range stays the same, so a second call
    // restores the body. A sum above 255 wraps, and the subtraction wraps back.
    const UInt8 sum = UInt8(low + high);
    // Covers the tail as well, or runs reaching past the width would read uninverted texels.
    const size_t n = size_t(grain_nrows) * size_t(grain_x_ncols);
    for (size_t i = 0; i < n; ++i) body[i] = UInt8(sum - body[i]);
    update_grain_stats();
}

void get_grain_stats(UInt8& min, UInt8& max, UInt8& median) {
    min = 0;
    max = 255;
    median = 128;
    if (!have_texture()) return;
    // Four tables counted in turn, so that runs of one value do not wait on one counter.
    UInt32 counts[256] = {}, more[3][256] = {};
    const auto* body = reinterpret_cast<const UInt8*>(*grain_body);
    for (int r = 0; r < grain_nrows; ++r) {
        const UInt8* row = body + size_t(r) * size_t(grain_x_ncols);
        int j = 0;
        for (; j + 4 <= grain_ncols; j += 4) {
            ++counts[row[j]];
            ++more[0][row[j + 1]];
            ++more[1][row[j + 2]];
            ++more[2][row[j + 3]];
        }
        for (; j < grain_ncols; ++j) ++counts[row[j]];
    }
    for (int v = 0; v < 256; ++v) counts[v] += more[0][v] + more[1][v] + more[2][v];
    int lo = 0, hi = 255;
    while (!counts[lo]) ++lo;
    while (!counts[hi]) --hi;
    // The median is the first value whose running count exceeds half the texels. For 10, 20, 30
    // and 40 half is 2, the count passes it at 30, and 30 is the answer: the upper of the two
    // middle values.
    const UInt64 half = UInt64(grain_nrows) * UInt64(grain_ncols) / 2;
    UInt64 seen = 0;
    int v = 0;
    for (; v < 255; ++v)
        if ((seen += counts[v]) > half) break;
    min = UInt8(lo);
    max = UInt8(hi);
    median = UInt8(v);
}

void update_grain_stats() {
    UInt8 mn, mx, md;
    get_grain_stats(mn, mx, md);
    gGrainMin = mn;
    gGrainMax = mx;
    gGrainMedian = md;
    // Loading a paper changes no library: only a stored paper marks its library modified, or
    // every library would be offered to the Paper Mover and marked in its file.
}

Fixed GetPaperScale() { return paper_scale; }
Fixed GetPaperContrast() { return paper_contrast; }
Fixed GetPaperBrightness() { return paper_brightness; }
bool GetDirectionalGrain() { return directional_grain; }
bool GetGrainInverted() { return grain_inverted; }
const unsigned char* GetCurrentGrainName() { return cur_grain_name; }

void grain_get(SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
    if (!have_texture() || count <= 0 || !out) return;
    // Without a picture being drawn the offsets are zero and the coordinates are taken as they
    // are.
    const picture* p = main_drawing_picture;
    const int h = p ? p->origin_h : 0, v = p ? p->origin_v : 0;
    const int r = wrap(row + v - grain_row_org, grain_nrows);
    const int c = wrap(column + h - grain_col_org, grain_ncols);
    copy_run(r, c, count, [&](const UInt8* from, int at, int n) { std::memcpy(out + at, from, size_t(n)); });
}

void grain_get_expanded(SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
    if (!have_texture() || count <= 0 || !out) return;
    const int r = wrap(row - grain_row_org, grain_nrows);
    const int c = wrap(column - grain_col_org, grain_ncols);
    copy_run(r, c, count, [&](const UInt8* from, int at, int n) {
        // The multiplication repeats the byte in all four places: 0x7F becomes 0x7F7F7F7F.
        for (int i = 0; i < n; ++i) out[at + i] = UInt32(from[i]) * 0x01010101u;
    });
}

void image_grain(PixMapHandle pixmap, const Rect* rect, CGrafPtr port) {
    if (!pixmap || !*pixmap || !rect || !port) return;
    const PixMap& tile = **pixmap;
    const SInt32 th = SInt32(tile.bounds.bottom) - tile.bounds.top;
    const SInt32 tw = SInt32(tile.bounds.right) - tile.bounds.left;
    // A tile without height or width would leave the loops below standing still.
    if (th <= 0 || tw <= 0 || rect->bottom <= rect->top) return;
    const BitMap* dst = GetPortBitMapForCopyBits(port);
    for (SInt32 top = rect->top; top < rect->bottom; top += th)
        for (SInt32 left = rect->left; left < rect->right; left += tw) {
            // A rectangle 100 high with a tile of 64 gets a full strip and then one of 36. Source
            // and destination are cut alike, so CopyBits does not stretch.
            const SInt32 h = std::min(th, SInt32(rect->bottom) - top);
            const SInt32 w = std::min(tw, SInt32(rect->right) - left);
            const Rect from{tile.bounds.top, tile.bounds.left, SInt16(tile.bounds.top + h),
                            SInt16(tile.bounds.left + w)};
            const Rect to{SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
            CopyBits(*pixmap, dst, &from, &to, ditherCopy, nullptr);
        }
}

void reset_paper_texture() {
    // The installed services stay, and no palette is told.
    if (grain_body) DisposeHandle(grain_body);
    grain_body = nullptr;
    grain_nrows = grain_ncols = grain_x_ncols = grain_row_org = grain_col_org = 0;
    gGrainMin = 0;
    gGrainMax = 255;
    gGrainMedian = 128;
    paper_scale = paper_contrast = 0x10000;
    paper_brightness = 0x8000;
    grain_inverted = directional_grain = grain_old_style = grain_modified = false;
    cur_grain_name[0] = grain_file_name[0] = 0;
}
