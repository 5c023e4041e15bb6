/*
 * Draws a rectangle of a tile, or of several tiles at one position, into 32-bit view pixels. Each
 * procedure made by the macro hands Walk a one-pixel rule; Walk alone handles the rectangle, the
 * steps and the pointers, so a new view needs only a new expression. The rules that go through the
 * transfer tables share global state, and RIP_setup_transfer_tables must have run before the first
 * of them.
 */
#include "LumivarRIPLib/Source/TileToView.h"

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"

unsigned char transfer_table_red[1024] = {};
// Null until RIP_setup_transfer_tables runs; Transfer and the alpha mask rule index through these
// pointers without a check.
unsigned char* transfer_table_green = nullptr;
unsigned char* transfer_table_blue = nullptr;
unsigned char* transfer_table_alpha = nullptr;

// Only points the three names into the block and fills no table, so calling it again leaves the
// entries as they are.
Boolean RIP_setup_transfer_tables() {
    transfer_table_green = transfer_table_red + 256;
    transfer_table_blue = transfer_table_red + 512;
    transfer_table_alpha = transfer_table_red + 768;
    return true;
}

namespace {

constexpr UInt32 kRed = 0x00FF0000;

// The pixels of up to five tiles at one position.
struct Px {
    const UInt32* p[5];
    int i;
    UInt32 operator[](int n) const { return p[n][i]; }
};

// Halves all four bytes at once: clearing each low bit first keeps it from sliding into the byte
// below, so 0x00FF0301 gives 0x007F0100. Two halves add up to at most 254 a byte and never carry.
inline UInt32 Half(UInt32 p) { return (p & 0xFEFEFEFE) >> 1; }
inline UInt32 Top(UInt32 p) { return p >> 24; }
// The result's top byte is 0, so overlay rules read the amount from the untransferred pixel.
inline UInt32 Transfer(UInt32 p) {
    return (UInt32(transfer_table_red[(p >> 16) & 0xFF]) << 16) |
           (UInt32(transfer_table_green[(p >> 8) & 0xFF]) << 8) | transfer_table_blue[p & 0xFF];
}
inline UInt32 Grey(UInt32 v) { return v * 0x010101u; }

// Red overlays from the colour and tile 1's top byte.
inline UInt32 OpaqueLow(UInt32 c, UInt32 a) {
    // The factor 257 stretches 0 to 255 over 0 to 65535, the full 16-bit weight; both ends are
    // answered without mixing.
    return a == 255 ? c : (a == 0 ? kRed : mix_colors(c, kRed, (unsigned short)(257 * (255 - a))));
}
inline UInt32 HalfLow(UInt32 c, UInt32 a) {
    // The weight stops at half: a of 1 gives 129 * 254 = 32766, and a of 0 is set to 32768 because
    // 129 * 255 would overshoot to 32895.
    return a == 255 ? c : mix_colors(c, kRed, (unsigned short)(a == 0 ? 32768 : 129 * (255 - a)));
}
inline UInt32 OpaqueHigh(UInt32 c, UInt32 a) {
    return a == 0 ? c : (a == 255 ? kRed : mix_colors(c, kRed, (unsigned short)(257 * a)));
}
inline UInt32 HalfHigh(UInt32 c, UInt32 a) {
    return a == 0 ? c : mix_colors(c, kRed, (unsigned short)(a == 255 ? 32768 : 129 * a));
}

// The common walk: the rectangle's pixels, every pixel step across, rows by the row steps.
template <int Tiles, typename Rule>
void Walk(ITile* const* tiles, UInt32* dst, short srcRowStep, short dstRowStep, short step,
          const Rect* r, Rule rule) {
    // Division drops a remainder: 240 pixels at step 7 give 34 columns, and the last 2 pixels are
    // not sampled.
    const int width = (r->right - r->left) / step;
    const int height = (r->bottom - r->top) / step;
    Px px{};
    for (int t = 0; t < Tiles; ++t) px.p[t] = tiles[t]->RGetData() + r->left + r->top * kTileSize;
    // dst stands for the tile's own corner, not the rectangle's: left 40, top 20 and step 2 start
    // at dst + 20 + 10 * dstRowStep.
    UInt32* out = dst + r->left / step + (r->top / step) * dstRowStep;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            px.i = x * step;
            out[x] = rule(px);
        }
        // Added once per output row and counted in pixels, so srcRowStep must already contain the
        // pixel step: 480 for every second row of a 240-wide tile.
        for (int t = 0; t < Tiles; ++t) px.p[t] += srcRowStep;
        out += dstRowStep;
    }
}

}  // namespace

#define LUMIVAR_VIEW(name, tiles, expr)                                           \
    void name(ITile* t1, ITile* t2, ITile* t3, ITile* t4, ITile* t5, UInt32* dst, \
              short srcRowStep, short dstRowStep, short pixelStep, Rect* rect) {  \
        ITile* const all[5] = {t1, t2, t3, t4, t5};                               \
        Walk<tiles>(all, dst, srcRowStep, dstRowStep, pixelStep, rect,            \
                    [](const Px& p) -> UInt32 { return expr; });                  \
    }

// Only the two-tile form halves the second tile here. The longer sums add whole 32-bit words, so a
// byte passing 255 would carry into its neighbour.
LUMIVAR_VIEW(tile_to_view_tracing, 2, Half(p[0]) + Half(p[1]))
LUMIVAR_VIEW(tile_to_view_tracing3, 3, Half(p[0]) + p[1] + p[2])
LUMIVAR_VIEW(tile_to_view_tracing4, 4, Half(p[0]) + p[1] + p[2] + p[3])
LUMIVAR_VIEW(tile_to_view_tracing5, 5, Half(p[0]) + p[1] + p[2] + p[3] + p[4])

LUMIVAR_VIEW(tile_to_view_mask, 1, Grey(Top(p[0])))
LUMIVAR_VIEW(tile_to_view_mask_transfer, 1, Grey(transfer_table_alpha[Top(p[0])]))
LUMIVAR_VIEW(tile_to_view_transfer, 1, Transfer(p[0]))

LUMIVAR_VIEW(tile_to_view_frisket, 1, OpaqueLow(p[0], Top(p[0])))
LUMIVAR_VIEW(tile_to_view_tfrisket, 1, HalfLow(p[0], Top(p[0])))
LUMIVAR_VIEW(tile_to_view_frisket_inverted, 1, OpaqueHigh(p[0], Top(p[0])))
LUMIVAR_VIEW(tile_to_view_tfrisket_inverted, 1, HalfHigh(p[0], Top(p[0])))

LUMIVAR_VIEW(tile_to_view_tracing_frisket, 2, OpaqueLow(Half(p[0]) + Half(p[1]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_tracing_tfrisket, 2, HalfLow(Half(p[0]) + Half(p[1]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_tracing_frisket_inverted, 2,
             OpaqueHigh(Half(p[0]) + Half(p[1]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_tracing_tfrisket_inverted, 2,
             HalfHigh(Half(p[0]) + Half(p[1]), Top(p[0])))

LUMIVAR_VIEW(tile_to_view_transfer_frisket, 1, OpaqueLow(Transfer(p[0]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_transfer_tfrisket, 1, HalfLow(Transfer(p[0]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_transfer_frisket_inverted, 1, OpaqueHigh(Transfer(p[0]), Top(p[0])))
LUMIVAR_VIEW(tile_to_view_transfer_tfrisket_inverted, 1, HalfHigh(Transfer(p[0]), Top(p[0])))

LUMIVAR_VIEW(tile_to_view_btransfer_frisket_inverted, 1,
             Top(p[0]) == 0 ? Transfer(p[0])
             : Top(p[0]) == 255
                 ? p[0]
                 : mix_colors(Transfer(p[0]), p[0], (unsigned short)(257 * Top(p[0]))))
