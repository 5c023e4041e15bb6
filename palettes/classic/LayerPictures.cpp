/*
 * Copies pixels out of a layer's plane, or values out of the installed grain, into newly made
 * pictures. The layer functions share layer_picture, which checks the size, makes the picture and
 * then hands each row read from the plane to a fill function. The texture functions read g_grain
 * instead, so install_interface_grain has to run before they can return a picture. Every failure
 * on the way, from an empty size to a picture that can't be made, ends as a null handle.
 */
#include "palettes/classic/LayerPictures.h"

#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/WindowMenu.h"
#include "document/layers/Cruiser.h"

namespace {

// Held as a copy of the three function pointers, so the caller's struct need not outlive the
// install call.
InterfaceGrain g_grain;

bool layer_size(const picture* l, short& height, short& width) {
    if (!l || !l->pd.valid()) return false;
    height = short(l->bounds.bottom - l->bounds.top);
    width = short(l->bounds.right - l->bounds.left);
    return height > 0 && width > 0;
}

// Each row of the layer's own area, in its coordinates, to put(row, pixels).
template <typename Put>
void layer_rows(const picture* l, short height, short width, Put put) {
    IPictureDatabase* plane = l->pd.get();
    // Bounds are taken relative to the layer's origin: bounds.top 40 with origin_v 30 starts
    // reading at plane row 10.
    const short top = short(l->bounds.top - l->origin_v), left = short(l->bounds.left - l->origin_h);
    std::vector<UInt32> row(static_cast<size_t>(width));
    for (short i = 0; i < height; ++i) {
        RIP_pb_get(plane, short(top + i), left, width, row.data());
        put(i, row.data());
    }
}

bool have_grain(short& rows, short& columns) {
    // All three functions must be set before any is called; a partly filled grain counts as none.
    if (!g_grain.rows || !g_grain.columns || !g_grain.row) return false;
    rows = g_grain.rows();
    columns = g_grain.columns();
    return rows > 0 && columns > 0;
}

// A picture of the layer's size made by make, each of its rows filled by fill(row, out row).
template <typename Make, typename Fill>
pic_handle layer_picture(const picture* l, Make make, Fill fill) {
    short height = 0, width = 0;
    if (!layer_size(l, height, width)) return nullptr;
    pic_handle pic = make(height, width);
    if (!pic) return nullptr;
    // The offset passed to fill counts pixels, not bytes: row 2 of a picture 50 wide starts at
    // 100.
    layer_rows(l, height, width, [&](short i, const UInt32* row) { fill(pic, size_t(i) * size_t(width), row, width); });
    return pic;
}

}  // namespace

pic_handle buffer_to_pic(const picture* l) {
    return layer_picture(l, make_new_pic, [](pic_handle pic, size_t at, const UInt32* row, short width) {
        std::copy(row, row + width, pic_pixels(pic) + at);
    });
}

pic_handle mask_to_pic8(const picture* l) {
    return layer_picture(l, make_new_pic8, [](pic_handle pic, size_t at, const UInt32* row, short width) {
        // The transparency is the top byte of the 32-bit pixel, so 0x80FF0000 gives 0x80.
        for (short j = 0; j < width; ++j) pic8_pixels(pic)[at + size_t(j)] = UInt8(row[j] >> 24);
    });
}

pic_handle current_pattern_to_pic() { return clone_source ? buffer_to_pic(clone_source) : nullptr; }

void install_interface_grain(const InterfaceGrain* grain) { g_grain = grain ? *grain : InterfaceGrain{}; }

pic_handle current_texture_to_pic(UInt32 colour0, UInt32 colour1) {
    short rows = 0, columns = 0;
    if (!have_grain(rows, columns)) return nullptr;
    pic_handle pic = make_new_pic(rows, columns);
    if (!pic) return nullptr;
    std::vector<UInt8> values(static_cast<size_t>(columns));
    for (short i = 0; i < rows; ++i) {
        g_grain.row(i, columns, values.data());
        UInt32* out = pic_pixels(pic) + size_t(i) * size_t(columns);
        // Multiplying by 257 spreads a byte over the full 16-bit range: 0 stays 0, 128 becomes
        // 32896 and 255 becomes 65535.
        for (short j = 0; j < columns; ++j)
            out[j] = mix_colors(colour0, colour1, static_cast<unsigned short>(values[size_t(j)] * 257)) & 0x00FFFFFFu;
    }
    return pic;
}

pic_handle current_texture_to_pic8() {
    short rows = 0, columns = 0;
    if (!have_grain(rows, columns)) return nullptr;
    pic_handle pic = make_new_pic8(rows, columns);
    if (!pic) return nullptr;
    // Rows go straight into the picture's own pixels, so the grain function must write no more
    // than columns bytes.
    for (short i = 0; i < rows; ++i) g_grain.row(i, columns, pic8_pixels(pic) + size_t(i) * size_t(columns));
    return pic;
}
