/*
 * Selects the pixels whose colours resemble those sampled under the pointer, either joined to the
 * seed or anywhere in the target. A press collects colours as bits in sample_cube; build_map_cube
 * spreads them by the tolerance and fades them by the feather into map_cube, which the searches
 * then query. wand_select writes the selection through the fill code and may smooth its edge, and
 * wand_show_selection makes it visible and closes the undo. The settings, cubes, seed and
 * pb_picture/pb_buffer are globals, so a sample and seed must be in place before wand_select runs.
 * Script procedures record the settings and the seed as tokens and play them back through the same
 * path.
 */
#include "tools/wand/MagicWand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

// Despite their names, the three tables are indexed by the red, green and blue bytes of a pixel:
// cube_cell looks up red in hue, green in sat and blue in val.
UInt8 hue_trunc_table[256], sat_trunc_table[256], val_trunc_table[256];
SInt32 wand_tolerance = 32 << 16;
SInt32 wand_feather = 0;
bool wand_antialias = true, wand_contiguous = true;
SInt16 wand_sel_style = 0;
SInt32 hue_bleed = 4, sat_bleed = 4, val_bleed = 4;
SInt32 hue_decay = 255, sat_decay = 255, val_decay = 255;
SInt16 max_bleed = 64;
Color_cube* sample_cube = nullptr;
Color_cube* map_cube = nullptr;
// False whenever the samples or the spreads have changed since map_cube was built, or when its
// contents have been smoothed. Code that changes either must clear it, or the searches go on using
// the old set.
bool map_cube_valid = false;
Point seed_point{0, 0};
bool seed_fill_done = false;
Rect wand_rt_limit{0, 0, 0, 0};
bool wand_rt_limited = false;

namespace {

constexpr short kFeatherCategory = 331, kToleranceCategory = 333, kAntialiasCategory = 329,
                kContiguousCategory = 330, kWandModeCategory = 388;
constexpr short kToleranceLabel = 407, kFeatherLabel = 408, kSwitchesLabel = 409, kStyleLabel = 426;
constexpr int kWaitCursor = 4;
constexpr short kNoMemoryAlert = 11;
constexpr short kNoTargetMessage = 608;
constexpr SInt32 kHeader = 8;

WandServices g_services;

// Played values may be any 32-bit number: rounding must not overflow.
SInt32 whole(SInt32 fixed) { return SInt32((SInt64(fixed) + 0x8000) >> 16); }

// Derives the spread and fade from the 16.16 settings. A tolerance of 32 gives bleeds of 8. A
// feather of 0 gives a decay of 255, which the later tests against 254 take as no feather; a
// feather of 155 gives 100, the amount lost per cell.
void recompute_bleeds() {
    hue_bleed = sat_bleed = val_bleed = whole(wand_tolerance) / 4;
    hue_decay = sat_decay = val_decay = 255 - whole(wand_feather);
}

// The bleeds are kept in the cube because bleed_cells reads them from sample_cube, not from the
// globals.
void store_bleeds(Color_cube* c) {
    if (!c) return;
    c->hue_bleed = hue_bleed;
    c->sat_bleed = sat_bleed;
    c->val_bleed = val_bleed;
}

// Bits run from the high end of each byte: cell 0 is 0x80 of byte 0. set_bit and the word built in
// bleed_hue depend on the same order.
bool bit_at(const Color_cube* c, UInt32 i) { return (c->data[i >> 3] >> (7 - (i & 7))) & 1; }
void set_bit(Color_cube* c, UInt32 i) { c->data[i >> 3] = UInt8(c->data[i >> 3] | (0x80 >> (i & 7))); }

// Hue takes bits 0 to 5, value bits 6 to 10 and saturation bits 11 to 16. For h, s and v all 1 the
// cell is 1 + 64 + 2048 = 2113. The strides 1, 64 and 2048 used elsewhere follow from this layout.
UInt32 cell_of(int h, int s, int v) { return UInt32(h + (v << 6) + (s << 11)); }

// The target's pixel as the searches see it: a layer's colour over its transparency.
UInt32 target_pixel(picture* target, int h, int v) {
    // A point off the target is pulled to the nearest edge pixel, so a drag that leaves the
    // picture goes on sampling its border.
    h = std::clamp(h, 0, std::max(0, target->width - 1));
    v = std::clamp(v, 0, std::max(0, target->height - 1));
    UInt32 p = 0;
    RIP_pb_get(target->pd, SInt16(v), SInt16(h), 1, &p);
    // pb_buffer tells a layer from the canvas here, so callers set it before they sample.
    if (target != static_cast<picture*>(pb_buffer)) {
        short t, r, g, b;
        trans_mask_decode(p, t, r, g, b);
        p = (UInt32(t & 0xFF) << 24) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) | UInt32(b & 0xFF);
    }
    return p;
}

void add_to_set(UInt32 pixel) {
    if (!sample_cube || !sample_cube->data) return;
    set_bit(sample_cube, cube_cell(pixel));
    map_cube_valid = false;
}

bool inside_target(const picture* t, int h, int v) {
    return t && h >= 0 && v >= 0 && h < t->width && v < t->height;
}

// get_picture returns the canvas itself when there is no layer to work on, so comparing addresses
// is enough.
bool is_layer(const picture* target, const canvas* c) { return target != static_cast<const picture*>(c); }

// The OR of every cell into its neighbours up to n cells away along one dimension of a bit cube.
void bleed_hue(Color_cube* c, int n) {
    // Each row of 64 cells is loaded as one 64-bit word, hue 0 at the top bit. The paired shifts
    // carry bits round the ends: with n = 1, cell 63 also marks 62 and 0. The loop stops at k = 63
    // because shifting by 64 is undefined; a wider spread fills any row that holds a bit.
    for (int row = 0; row < c->sat_cells * c->val_cells; ++row) {
        UInt8* bytes = c->data + row * c->hue_row_bytes;
        UInt64 w = 0;
        for (int i = 0; i < 8; ++i) w = (w << 8) | bytes[i];
        UInt64 out = w;
        for (int k = 1; k <= n && k < 64; ++k) out |= (w << k) | (w >> (64 - k)) | (w >> k) | (w << (64 - k));
        if (n >= 64 && w) out = ~UInt64(0);
        for (int i = 7; i >= 0; --i, out >>= 8) bytes[i] = UInt8(out);
    }
}

// Along value (rows of hue_row_bytes) or saturation (slabs of sat_stride bytes): cells stop at
// the ends.
void bleed_rows(Color_cube* c, int n, int cells, int stride, int blocks, int block_stride) {
    // The spread reads from a copy. Reading the cube in place would pick up bits just written and
    // carry them on past n cells.
    std::vector<UInt8> before(size_t(c->data_length));
    std::memcpy(before.data(), c->data, before.size());
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < cells; ++i) {
            UInt8* dst = c->data + b * block_stride + i * stride;
            for (int j = std::max(0, i - n); j <= std::min(cells - 1, i + n); ++j)
                OR_bytes(before.data() + b * block_stride + j * stride, dst, stride);
        }
}

// Decay passes along one dimension of the byte cube: each cell at least its neighbour's value
// less d per cell, forward and back.
void decay(UInt8* cube, int cells, int stride, int d, int row_count, const std::vector<int>& row_starts) {
    // With d = 100, a row of 255, 0, 0, 0 becomes 255, 155, 55, 0 on the forward pass, and the
    // second pass does the same from the other end. A cell is raised but never lowered. Unlike
    // bleed_hue, this stops at both ends of the row, for hue too.
    for (int r = 0; r < row_count; ++r) {
        UInt8* base = cube + row_starts[size_t(r)];
        for (int dir = 0; dir < 2; ++dir) {
            int c = base[dir == 0 ? 0 : (cells - 1) * stride];
            for (int k = 0; k < cells; ++k) {
                UInt8& cell = base[(dir == 0 ? k : cells - 1 - k) * stride];
                if (cell < c)
                    cell = UInt8(c);
                else
                    c = cell;
                c = std::max(0, c - d);
            }
        }
    }
}

// The starts of every row along one dimension: the other two dimensions' cells.
std::vector<int> rows_along(int dimension) {
    // A start is a cell whose coordinate along the wanted dimension is 0. That makes 2048 rows
    // along hue, 2048 along saturation and 4096 along value.
    std::vector<int> out;
    for (int s = 0; s < 64; ++s)
        for (int v = 0; v < 32; ++v)
            for (int h = 0; h < 64; ++h) {
                if ((dimension == 0 && h == 0) || (dimension == 1 && s == 0) || (dimension == 2 && v == 0))
                    out.push_back(int(cell_of(h, s, v)));
            }
    return out;
}

int cube_value(const UInt8* cube, int h, int s, int v) { return cube[cell_of(h, s, v)]; }

// The fraction f is out of 256, so 128 is half way and 0 gives a exactly.
int lerp(int a, int b, int f) { return a + (((b - a) * f) >> 8); }

// The interpolated cube value of a colour (0 to 255).
int interpolated(const UInt8* cube, UInt32 pixel) {
    const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int(pixel & 0xFF);
    const int h = hue_trunc_table[red], s = sat_trunc_table[green], v = val_trunc_table[blue];
    // Without feather the cells hold only 0 or 255 after the build, and the pixel's own cell is
    // taken as it is, which keeps the set's border hard.
    if (hue_decay > 254 && sat_decay > 254 && val_decay > 254) return cube_value(cube, h, s, v);
    // The bits dropped by the tables become the position inside the cell, scaled to 256ths. Red
    // 130 lies in cell 32 with low bits 2, so fh is 128, half way to cell 33.
    const int fh = (red & 3) << 6, fs = (green & 3) << 6, fv = (blue & 7) << 5;
    // The hue neighbour wraps from 63 to 0, while the other two stay on the last cell.
    const int h1 = (h + 1) & 63, s1 = std::min(s + 1, 63), v1 = std::min(v + 1, 31);
    auto along_hue = [&](int ss, int vv) {
        return lerp(cube_value(cube, h, ss, vv) << 8, cube_value(cube, h1, ss, vv) << 8, fh);
    };
    const int s0v = lerp(along_hue(s, v), along_hue(s, v1), fv);
    const int s1v = lerp(along_hue(s1, v), along_hue(s1, v1), fv);
    // The corner values were multiplied by 256 before blending, so adding 128 rounds to the
    // nearest whole value.
    return (lerp(s0v, s1v, fs) + 128) >> 8;
}

UInt8 mask_byte_of(const UInt8* cube, UInt32 pixel) {
    const int v = std::clamp(interpolated(cube, pixel), 0, 255);
    // In the mask 255 means unselected, so a colour fully in the set gives 0. Style 2 turns this
    // round and gives 255 for the same colour.
    return UInt8(wand_sel_style == 2 ? v : 255 - v);
}

// Replaces each cell by the mean of seven, itself and three on each side, with the end cells
// repeated beyond the ends. A lone 255 in the middle of a row leaves 36 in seven cells. The row is
// copied first so that the means use unsmoothed values.
void box_smooth(UInt8* cube, int cells, int stride, const std::vector<int>& starts) {
    std::vector<int> line(static_cast<size_t>(cells));
    for (int start : starts) {
        UInt8* base = cube + start;
        for (int k = 0; k < cells; ++k) line[size_t(k)] = base[k * stride];
        for (int k = 0; k < cells; ++k) {
            int sum = 0;
            for (int j = k - 3; j <= k + 3; ++j) sum += line[size_t(std::clamp(j, 0, cells - 1))];
            base[k * stride] = UInt8(sum / 7);
        }
    }
}

void cursor(int id) { CCursor::set_cursor(id); }

// How many cells the sample's cells spread along hue, saturation and value.
void bleed_cells(int* nh, int* ns, int* nv) {
    // For a tolerance of 32 the bleeds are 8: hue spreads 8 * 64 / 64 = 8 cells of 4 levels and
    // value 8 * 32 / 64 = 4 cells of 8 levels. Either way that is about 32 levels of the colour
    // byte.
    const Color_cube& c = *sample_cube;
    *nh = c.hue_bleed * c.hue_cells / max_bleed;
    *ns = c.sat_bleed * c.sat_cells / max_bleed;
    *nv = c.val_bleed * c.val_cells / max_bleed;
}

// The map cube's set as boxes of colours, one a sampled cell spread by the bleeds (hue round
// its circle, the others stopping at their ends), when it has no feather and few enough cells.
// Boxes that make one box together are made one: the fewer, the fewer tests a pixel takes.
void colour_boxes(WandCellTable* t) {
    // With feather the cells hold graded values, which boxes cannot express. The table is then
    // left without boxes, as it is when there are too many sampled cells or remaining boxes.
    if (hue_decay <= 254 || sat_decay <= 254 || val_decay <= 254) return;
    int nh = 0, ns = 0, nv = 0;
    bleed_cells(&nh, &ns, &nv);
    // Cell ranges, ends included; hue's unwrapped (low may be below 0, high above 63).
    struct Box {
        int lo[3], hi[3];  // hue, saturation, value
    };
    constexpr int kMostCells = 64;
    std::vector<Box> boxes;
    for (UInt32 byte = 0; byte < UInt32(sample_cube->data_length); ++byte) {
        if (!sample_cube->data[byte]) continue;
        for (UInt32 i = byte * 8; i < byte * 8 + 8; ++i) {
            if (!bit_at(sample_cube, i)) continue;
            if (boxes.size() == kMostCells) return;
            // Undoes cell_of: cell 2113 gives h = 1, v = 1, s = 1.
            const int h = int(i & 63), v = int((i >> 6) & 31), s = int(i >> 11);
            boxes.push_back(Box{{h - nh, std::max(0, s - ns), std::max(0, v - nv)},
                                {h + nh, std::min(63, s + ns), std::min(31, v + nv)}});
        }
    }
    // Two boxes are one when they share two ranges and the third ones meet or touch.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < boxes.size() && !merged; ++a)
            for (size_t b = a + 1; b < boxes.size() && !merged; ++b) {
                // Counts the dimensions in which the two boxes differ. None means duplicates,
                // which merge; one allows a merge if the ranges leave no gap, as 2 to 4 and 5 to 9
                // do; with two or more, the joined box would take in colours of neither.
                int differ = -1, count = 0;
                for (int d = 0; d < 3; ++d)
                    if (boxes[a].lo[d] != boxes[b].lo[d] || boxes[a].hi[d] != boxes[b].hi[d])
                        differ = d, ++count;
                if (count > 1) continue;
                if (count == 1 && (boxes[a].lo[differ] > boxes[b].hi[differ] + 1 ||
                                   boxes[b].lo[differ] > boxes[a].hi[differ] + 1))
                    continue;
                for (int d = 0; d < 3; ++d) {
                    boxes[a].lo[d] = std::min(boxes[a].lo[d], boxes[b].lo[d]);
                    boxes[a].hi[d] = std::max(boxes[a].hi[d], boxes[b].hi[d]);
                }
                // Erasing shifts the later indices, so the scan stops here and starts again from
                // the first box.
                boxes.erase(boxes.begin() + std::ptrdiff_t(b));
                merged = true;
            }
    }
    if (boxes.empty() || boxes.size() > size_t(WandCellTable::kMaxBoxes)) return;
    for (size_t n = 0; n < boxes.size(); ++n) {
        const Box& x = boxes[n];
        // A hue range of the whole circle or more takes every red.
        const int hues = x.hi[0] - x.lo[0] + 1;
        // Low ends wrap modulo 256. A hue range of -2 to 2 gives low 248 and width 19, which is
        // red 248 to 255 and then 0 to 11. A byte belongs when its distance above the low, modulo
        // 256, is at most the width.
        const UInt32 red_low = UInt32(4 * x.lo[0]) & 0xFF;
        const UInt32 red_width = hues >= 64 ? 255u : UInt32(4 * hues - 1);
        t->lows[n] = (red_low << 16) | (UInt32(4 * x.lo[1]) << 8) | UInt32(8 * x.lo[2]);
        // The top byte has width 255, so the pixel's alpha does not affect the match.
        t->widths[n] = 0xFF000000u | (red_width << 16) |
                       (UInt32(4 * (x.hi[1] - x.lo[1] + 1) - 1) << 8) |
                       UInt32(8 * (x.hi[2] - x.lo[2] + 1) - 1);
    }
    t->boxes = int(boxes.size());
    // Every cell of the set holds 255, which the mask turns into one byte.
    t->value = wand_sel_style == 2 ? 255 : 0;
}
}  // namespace

void install_wand_services(const WandServices* services) {
    // A null argument puts back a default set of services.
    g_services = services ? *services : WandServices{};
}

Color_cube* new_color_cube(int bits_per_cell) {
    // calloc only zeroes the memory; the default value assigned next supplies the cell counts from
    // which the sizes below are worked out.
    auto* c = static_cast<Color_cube*>(std::calloc(1, sizeof(Color_cube)));
    if (!c) return nullptr;
    *c = Color_cube{};
    c->bits_per_cell = bits_per_cell;
    // A one-bit cube packs the 64 hues of a row into 8 bytes, while a byte cube uses 64. Rows are
    // grouped by value and then by saturation, the order of cell_of.
    c->hue_row_bytes = bits_per_cell == 1 ? c->hue_cells / 8 : c->hue_cells;
    c->sat_stride = c->val_cells * c->hue_row_bytes;
    c->data_length = bits_per_cell == 1 ? c->cell_count / 8 : c->cell_count;
    c->data = static_cast<UInt8*>(std::calloc(size_t(c->data_length), 1));
    if (!c->data) {
        std::free(c);
        return nullptr;
    }
    // Creating a cube also sets this global, the divisor in bleed_cells, to the largest dimension.
    max_bleed = SInt16(std::max({c->hue_cells, c->sat_cells, c->val_cells}));
    return c;
}

void dispose_color_cube(Color_cube* c) {
    if (!c) return;
    std::free(c->data);
    std::free(c);
}

UInt32 cube_cell(UInt32 colour) {
    return cell_of(hue_trunc_table[(colour >> 16) & 0xFF], sat_trunc_table[(colour >> 8) & 0xFF],
                   val_trunc_table[colour & 0xFF]);
}

// Must run before any colour is sampled: with the tables still zero every pixel would fall into
// cell 0. A byte of 200 gives 50 in the six-bit tables and 25 in the five-bit one. wand_cells
// offers its shortcut only while the tables hold these shifts.
void wand_init() {
    for (int i = 0; i < 256; ++i) {
        hue_trunc_table[i] = UInt8(i >> 2);
        sat_trunc_table[i] = UInt8(i >> 2);
        val_trunc_table[i] = UInt8(i >> 3);
    }
}

// Creates the cubes on the first call and clears them afterwards. If memory runs out a pointer
// stays null, which the sampling and building code tests. Clearing seed_fill_done makes
// wand_select refuse until a press or a played script sets a seed.
void reset_wand_internals() {
    // A new cube comes cleared (start-up makes them: their pages wait for the first wand).
    for (auto [cube, bits] : {std::pair{&map_cube, 8}, std::pair{&sample_cube, 1}}) {
        if (*cube)
            std::memset((*cube)->data, 0, size_t((*cube)->data_length));
        else
            *cube = new_color_cube(bits);
    }
    map_cube_valid = false;
    wand_rt_limited = false;
    seed_point = Point{0, 0};
    seed_fill_done = false;
}

void update_wand_info() {
    if (g_services.update_fixed) {
        g_services.update_fixed(kFeatherCategory, wand_feather, false);
        g_services.update_fixed(kToleranceCategory, wand_tolerance, false);
    }
    if (g_services.update_bool) {
        g_services.update_bool(kAntialiasCategory, wand_antialias, false);
        g_services.update_bool(kContiguousCategory, wand_contiguous, false);
    }
    if (g_services.update_short) g_services.update_short(kWandModeCategory, GetWandSelectionMode(), false);
}

namespace {
// The spreads are recomputed before they are copied into the sample cube. The samples themselves
// are kept, so the next build applies the new setting to the colours already picked.
void settings_changed(short category, long value) {
    if (g_services.update_fixed) g_services.update_fixed(category, value, false);
    recompute_bleeds();
    if (sample_cube) {
        store_bleeds(sample_cube);
        map_cube_valid = false;
    }
}
}  // namespace

void set_wand_tolerance(long v) {
    // Held to 0 to 255 in 16.16: a value of 300 becomes 255.
    wand_tolerance = SInt32(std::clamp<long>(v, 0, 255L << 16));
    settings_changed(kToleranceCategory, wand_tolerance);
}

void set_wand_color_feather(long v) {
    wand_feather = SInt32(std::clamp<long>(v, 0, 255L << 16));
    settings_changed(kFeatherCategory, wand_feather);
}

void set_wand_antialias(bool on) {
    wand_antialias = on;
    if (g_services.update_bool) g_services.update_bool(kAntialiasCategory, on, false);
}

void set_wand_contiguous(bool on) {
    wand_contiguous = on;
    if (g_services.update_bool) g_services.update_bool(kContiguousCategory, on, false);
}

void wand_tolerance_changeproc() {
    // Passes the global through its own setter, which clamps a value already written there and
    // brings the bleeds and the map into line.
    set_wand_tolerance(wand_tolerance);
    if (g_services.update_fixed) g_services.update_fixed(kToleranceCategory, wand_tolerance, true);
}

void wand_feather_changeproc() {
    set_wand_color_feather(wand_feather);
    if (g_services.update_fixed) g_services.update_fixed(kFeatherCategory, wand_feather, true);
}

// Returns the canvas, its watercolour or liquid ink layer, or null for another kind of layer; a
// null argument stands for main_buffer. It is not a plain getter: a floating picture is first
// dropped by drop_floater_on_layer, so the current layer is read again afterwards.
picture* get_picture(canvas* c) {
    if (!c) c = canvas::main_buffer;
    if (!c) return nullptr;
    cruiser* layer = c->floating_picture;
    if (!layer) return c;
    if (layer->kind == kCruiserPicture) {
        auto* g = dynamic_cast<cruiser_group*>(layer);
        cruiser* f = g && g->HasChildren() ? cruiser::FromLink(g->children.previous) : layer;
        drop_floater_on_layer(c, f, false);
        layer = c->floating_picture;
        if (!layer) return c;
    }
    if (layer->kind == kCruiserWatercolor || layer->kind == kCruiserLiquidInk) return dynamic_cast<picture*>(layer);
    return nullptr;
}

// The message is shown only when there is a document but no usable target; a null canvas returns
// quietly.
picture* get_picture_or_tell(canvas* c) {
    if (!c) return nullptr;
    picture* target = get_picture(c);
    if (!target && g_services.stop_message) g_services.stop_message(kNoTargetMessage);
    return target;
}

void add_point_to_sample(picture* target, int h, int v) {
    if (!target) return;
    // The point goes in without a bounds test because target_pixel clamps it; the four neighbours
    // are skipped when they lie off the target. One point thus adds at most five colours.
    add_to_set(target_pixel(target, h, v));
    static const int kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& n : kNeighbours)
        if (inside_target(target, h + n[0], v + n[1])) add_to_set(target_pixel(target, h + n[0], v + n[1]));
}

namespace {

// A new sample at p (target coordinates) with the current bleeds.
void start_sample(picture* target, Point p) {
    // The seed is kept twice: wand_select starts from seed_point, while rec_magic_wand_down writes
    // the copy in the cube when there is one.
    seed_point = p;
    if (sample_cube) {
        std::memset(sample_cube->data, 0, size_t(sample_cube->data_length));
        sample_cube->seed_h = p.h;
        sample_cube->seed_v = p.v;
        store_bleeds(sample_cube);
    }
    map_cube_valid = false;
    add_point_to_sample(target, p.h, p.v);
}

// Converts canvas coordinates to the layer's own: with origin_h 100, canvas position 130 becomes
// 30. wand_select adds the origin back to its result.
Point target_point(canvas* c, picture* target, Point p) {
    if (is_layer(target, c)) {
        p.h = SInt16(p.h - target->origin_h);
        p.v = SInt16(p.v - target->origin_v);
    }
    return p;
}

// Before a wand action changes the selection: undo, and the selection is no longer a tool's
// plain rectangle.
void prepare_selection(canvas* c) {
    // The undo is saved first, while the selection still has its old state.
    save_selection_undo(c, nullptr, kWandUndoToken);
    if (is_selection(c, nullptr)) c->selection_state = 0;
}

}  // namespace

void magic_wand_mouse_down(const DocEvent& event, short sel_style, bool new_sample) {
    canvas* c = event.canvas_;
    if (!c) return;
    picture* target = get_picture(c);
    if (!target) return;
    pb_picture = target;
    pb_buffer = c;
    const Point p = target_point(c, target, Point(event.docPoint));
    // Outside the target nothing changes, not even the undo.
    if (!inside_target(target, p.h, p.v)) return;
    prepare_selection(c);
    wand_sel_style = sel_style;
    if (new_sample) {
        start_sample(target, p);
        GrafPtr port = event.window ? GetWindowPort(event.window) : nullptr;
        // Holds control until the release, adding the colours under the pointer along the way, so
        // one drag can gather several shades.
        for (;;) {
            Point where{0, 0};
            MouseTrackingResult result = kMouseTrackingMouseUp;
            if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp ||
                result == kMouseTrackingUserCancelled)
                break;
            if (!event.area) continue;
            Point w = where, q = where;
            event.area->window_point_to_picture_point(&w, &q);
            q = target_point(c, target, q);
            add_point_to_sample(target, q.h, q.v);
        }
    } else {
        // Without a new sample the colours of the last one are kept and just the starting point
        // moves, which selects the same colours from another place.
        seed_point = p;
    }
    // The options are written before the press, so that a played script has the settings in place
    // when the press makes its selection.
    rec_magic_wand_options(nullptr);
    rec_magic_wand_down(nullptr);
    seed_fill_done = true;
    const UInt32 both = 0x0100 | 0x0200;
    // Both modifier bits must be held to force a contiguous search; one alone leaves the setting
    // in charge.
    wand_fill(event.area, (event.modifiers & both) == both);
}

void wand_fill(LmvrEditArea* area, bool force_contiguous) {
    Rect r{0, 0, 0, 0};
    if (wand_select(force_contiguous, &r)) wand_show_selection(area, r);
}

// Writes the selection for the present sample and seed, returning true and the changed canvas
// rectangle on success. When it returns false, *changed is left untouched and wand_fill shows
// nothing. A forced contiguous search changes the global for the length of the call, so each later
// exit must restore it.
bool wand_select(bool force_contiguous, Rect* changed) {
    const bool saved_contiguous = wand_contiguous;
    aborted = false;
    canvas* c = canvas::main_buffer;
    picture* target = c ? get_picture(c) : nullptr;
    if (!seed_fill_done || !c || !target) return false;
    pb_buffer = c;
    pb_picture = target;
    if (force_contiguous) wand_contiguous = true;
    wand_setup();
    build_map_cube();
    // A new selection: the last one's bytes are made unselected as the new one is written.
    const Rect unselect = wand_sel_style == 0 ? clear_selection_marks(c) : Rect{0, 0, 0, 0};
    c->Invalidate();
    const int h = seed_point.h, v = seed_point.v;
    // The old marks may already be due for clearing at this point, so the failure paths clear them
    // through clear_friskets and close the undo before they return.
    if (!inside_target(target, h, v)) {
        clear_friskets(c, &unselect, false);
        wand_contiguous = saved_contiguous;
        done_with_undo();
        return false;
    }
    cursor(kWaitCursor);
    if (!zerobitset()) {
        clear_friskets(c, &unselect, false);
        cursor(-1);
        if (g_services.stop_alert) g_services.stop_alert(kNoMemoryAlert);
        wand_contiguous = saved_contiguous;
        done_with_undo();
        return false;
    }
    // A limit rectangle applies to both kinds of search. Without one, the whole-target search
    // needs its full bounds set here.
    if (wand_rt_limited)
        fill_totrect = clamped_limit(wand_rt_limit);
    else if (!wand_contiguous)
        fill_totrect = Rect{0, 0, target->height, target->width};
    // Both branches also unselect the old rectangle as they write. It is empty for styles other
    // than 0, which keep the existing marks.
    if (wand_contiguous) {
        seed_fill_search(h, v);
        fillmaskbitset_unselecting(unselect);
    } else {
        find_colors_unselecting(unselect);
    }
    Rect r = clamped_limit(fill_totrect);
    // The search works in layer coordinates. The result is moved by the layer's origin and cut to
    // the canvas, since the edge smoothing and the redraw use canvas coordinates.
    if (is_layer(target, c)) {
        r.left = SInt16(r.left + target->origin_h);
        r.right = SInt16(r.right + target->origin_h);
        r.top = SInt16(r.top + target->origin_v);
        r.bottom = SInt16(r.bottom + target->origin_v);
        r = Rect{std::max<SInt16>(r.top, 0), std::max<SInt16>(r.left, 0), std::min(r.bottom, c->height),
                 std::min(r.right, c->width)};
    }
    if (wand_antialias) antialias_mask_edge(r);
    disposebitset();
    cursor(-1);
    wand_contiguous = saved_contiguous;
    *changed = r;
    return true;
}

// Expects r in canvas coordinates, as wand_select returns it. The undo opened by prepare_selection
// is closed here, after the selection has been marked active.
void wand_show_selection(LmvrEditArea* area, Rect r) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    c->Invalidate(r);
    dirty_selection(&r);
    mask_list_reset();
    if (c->edit_area || area) set_marquee_state(c, true);
    external_set_pencil(2);
    delete_all_friskets(c);
    c->selection_flags[kSelSelectionActive] = 1;
    done_with_undo();
    c->changed = true;
    if (g_services.menu_update) g_services.menu_update();
}

bool c_in_set(UInt32 pixel) {
    if (!map_cube_valid) build_map_cube();
    // Any value above 0 counts, so colours reached only by the feather belong to the set too.
    return map_cube && map_cube->data[cube_cell(pixel)] != 0;
}

// Describes the test done by c_in_set as data, so that a search can look cells up without a call
// per pixel. For any other test function the table comes back in its default state.
WandCellTable wand_cells(bool (*in_set)(UInt32 pixel)) {
    WandCellTable t;
    if (in_set != c_in_set) return t;
    if (!map_cube_valid) build_map_cube();
    if (!map_cube) return t;
    // The cells are the cube's while the byte tables are plain shifts, as wand_init sets them.
    for (int i = 0; i < 256; ++i)
        if (hue_trunc_table[i] != i >> 2 || sat_trunc_table[i] != i >> 2 ||
            val_trunc_table[i] != i >> 3)
            return t;
    // This points into map_cube and is not a copy, so a later build or smoothing of the cube
    // changes what the table reads.
    t.cells = map_cube->data;
    t.count = UInt32(map_cube->cell_count);
    // cell_of(hue, sat, val): hue from the high byte, val from the low, sat from the middle.
    t.shift[0] = 3, t.place[0] = 6;
    // Index 0 is the blue byte, 1 the green and 2 the red; each is shifted right by shift and left
    // by place, and the parts are added. Blue 8, green 4 and red 4 give 64 + 2048 + 1 = 2113.
    t.shift[1] = 2, t.place[1] = 11;
    t.shift[2] = 2, t.place[2] = 0;
    colour_boxes(&t);
    return t;
}

void map_cube_to_mask(UInt32* pixel) {
    if (!pixel) return;
    if (!map_cube_valid) build_map_cube();
    // With no cube the pixel gets the unselected byte, the same one that mask_byte_of gives for a
    // cube value of 0.
    const UInt8 m = map_cube ? mask_byte_of(map_cube->data, *pixel) : UInt8(wand_sel_style == 2 ? 0 : 255);
    *pixel = (*pixel & 0x00FFFFFFu) | (UInt32(m) << 24);
}

// Spreads the samples in a one-bit scratch copy, expands the bits to bytes of 0 or 255, then fades
// them outwards if there is feather. The sample cube is left as it was, so a change of tolerance
// can start again from the picked colours.
void build_map_cube() {
    if (!map_cube || !sample_cube) return;
    std::memset(map_cube->data, 0, size_t(map_cube->data_length));
    Color_cube* scratch = new_color_cube(1);
    if (!scratch) return;
    std::memcpy(scratch->data, sample_cube->data, size_t(sample_cube->data_length));
    store_bleeds(scratch);
    int nh = 0, ns = 0, nv = 0;
    bleed_cells(&nh, &ns, &nv);
    // Each spread works on the result of the one before, so a single sampled cell grows into a
    // full box and not a cross.
    if (nh > 0) bleed_hue(scratch, nh);
    if (ns > 0) bleed_rows(scratch, ns, scratch->sat_cells, scratch->sat_stride, 1, 0);
    if (nv > 0) bleed_rows(scratch, nv, scratch->val_cells, scratch->hue_row_bytes, scratch->sat_cells,
                           scratch->sat_stride);
    for (UInt32 i = 0; i < UInt32(map_cube->cell_count); ++i) map_cube->data[i] = bit_at(scratch, i) ? 255 : 0;
    dispose_color_cube(scratch);
    static const std::vector<int> kHueRows = rows_along(0), kSatRows = rows_along(1), kValRows = rows_along(2);
    // The fades add up in the same way: with decays of 100, a cell one step away in hue and one in
    // saturation gets 255 - 100 - 100 = 55.
    if (hue_decay <= 254) decay(map_cube->data, 64, 1, hue_decay, int(kHueRows.size()), kHueRows);
    if (sat_decay <= 254) decay(map_cube->data, 64, 2048, sat_decay, int(kSatRows.size()), kSatRows);
    if (val_decay <= 254) decay(map_cube->data, 32, 64, val_decay, int(kValRows.size()), kValRows);
    map_cube_valid = true;
}

// Softens the selection's edge inside r by blending each edge pixel's mask byte with its
// neighbours' and with how well its colour fits the set.
void antialias_mask_edge(Rect r) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->pd.valid() || !map_cube) return;
    cursor(kWaitCursor);
    build_map_cube();
    r = Rect{std::max<SInt16>(r.top, 0), std::max<SInt16>(r.left, 0), std::min(r.bottom, c->height),
             std::min(r.right, c->width)};
    if (r.bottom <= r.top || r.right <= r.left) {
        cursor(-1);
        return;
    }
    // Smoothing the cube gives colours near the border of the set values between 0 and 255, so the
    // blend below varies with the colour and not just the shape.
    box_smooth(map_cube->data, 64, 1, rows_along(0));
    box_smooth(map_cube->data, 64, 2048, rows_along(1));
    box_smooth(map_cube->data, 32, 64, rows_along(2));
    const int w = r.right - r.left;
    // Rows padded with one unselected pixel at each end; outside r counts as unselected.
    std::vector<UInt32> prev(size_t(w + 2), 0xFF000000u), cur(size_t(w + 2), 0xFF000000u),
        next(size_t(w + 2), 0xFF000000u), out(static_cast<size_t>(w));
    auto load = [&](std::vector<UInt32>& row, int y) {
        std::fill(row.begin(), row.end(), 0xFF000000u);
        if (y >= r.top && y < r.bottom) RIP_pb_get(c->pd, SInt16(y), r.left, SInt16(w), row.data() + 1);
    };
    load(cur, r.top);
    load(next, r.top + 1);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = 0; x < w; ++x) {
            // The mask is in the top byte of the canvas pixel, with the colour used by
            // mask_byte_of below it.
            const int m = int(cur[size_t(x + 1)] >> 24);
            int sum = 0;
            bool edge = false;
            for (const std::vector<UInt32>* row : {&prev, &cur, &next})
                for (int dx = 0; dx <= 2; ++dx) {
                    if (row == &cur && dx == 1) continue;
                    const int n = int((*row)[size_t(x + dx)] >> 24);
                    sum += n;
                    edge = edge || n == 255;
                }
            int value = m;
            // Only pixels that are at least partly selected and touch a fully unselected one
            // change, so the edge softens inwards. With a colour byte of 0, three neighbours at
            // 255 and five at 0, the result is 765 / 9 = 85.
            if (m != 255 && edge) value = (mask_byte_of(map_cube->data, cur[size_t(x + 1)]) + sum) / 9;
            out[size_t(x)] = UInt32(value) << 24;
        }
        RIP_pb_put_alpha(c->pd, SInt16(y), r.left, SInt16(w), out.data());
        // The rows rotate in memory, so prev still holds the unsoftened bytes of the row just
        // written. Reading them back from the canvas would let the softening feed on itself from
        // row to row.
        prev.swap(cur);
        cur.swap(next);
        load(next, y + 2);
    }
    c->Invalidate(r);
    // The cube now holds smoothed values and no longer the true set, so the next query must build
    // it again.
    map_cube_valid = false;
    cursor(-1);
}

void destroy_wand_info(canvas* c) {
    if (!c || !c->wand_info) return;
    std::free(c->wand_info);
    // Cleared so that a second call does nothing.
    c->wand_info = nullptr;
}

// Scripts.

namespace {

// Bit 0 is antialias and bit 1 contiguous, so 3 means both. apply_settings unpacks the same bits.
SInt16 switches() { return SInt16((wand_antialias ? 1 : 0) + (wand_contiguous ? 2 : 0)); }

void apply_settings(SInt32 tolerance, SInt32 feather, SInt16 sw) {
    set_wand_tolerance(tolerance);
    set_wand_color_feather(feather);
    set_wand_antialias(sw & 1);
    set_wand_contiguous(sw & 2);
}

void write_options(session_channel* c, SInt32 tolerance, SInt32 feather, SInt16 sw, SInt16 style) {
    const token_writer w{c};
    // The 12 bytes are two longs and two shorts. read_options checks this exact length and reads
    // the fields in this order, so a change to one must be made in both, and in the element list
    // below.
    w.header(kWandOptionsToken, kHeader + 12);
    w.s32(tolerance);
    w.s32(feather);
    w.s16(sw);
    w.s16(style);
}

void write_down(session_channel* c, SInt32 h, SInt32 v) {
    const token_writer w{c};
    w.header(kWandDownToken, kHeader + 8);
    w.s32(h);
    w.s32(v);
}

struct options_data {
    SInt32 tolerance = 0, feather = 0;
    SInt16 sw = 0, style = 0;
};

bool read_options(session_channel* c, const token_header* h, options_data* d) {
    if (!h || h->length != kHeader + 12) return token_has_data(nullptr, 0);
    // session_get_bytes returns non-zero on failure, and the chain stops at the first field that
    // cannot be read.
    return !session_get_bytes(c, reinterpret_cast<char*>(&d->tolerance), 4, kElementLongs) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&d->feather), 4, kElementLongs) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&d->sw), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&d->style), 2, kElementShorts);
}

bool read_down(session_channel* c, const token_header* h, SInt32* hv) {
    if (!h || h->length != kHeader + 8) return token_has_data(nullptr, 0);
    return !session_get_bytes(c, reinterpret_cast<char*>(&hv[0]), 4, kElementLongs) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&hv[1]), 4, kElementLongs);
}

// A scripted seed: a sample at (h, v) of the current document's target and the fill.
bool play_down(SInt32 h, SInt32 v) {
    // Sending the current values back through the setters brings the bleeds and decays into line
    // with them before start_sample copies them into the cube.
    apply_settings(wand_tolerance, wand_feather, switches());
    write_down(nullptr, h, v);
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* c = canvas::main_buffer;
    picture* target = c && area ? get_picture(c) : nullptr;
    if (!target) return true;
    // A negative seed fails the step; one beyond this picture (a script made on a larger one)
    // does nothing and the script goes on. Neither touches the selection.
    if (h < 0 || v < 0) return false;
    if (!inside_target(target, h, v)) return true;
    pb_picture = target;
    pb_buffer = c;
    prepare_selection(c);
    // Point takes the vertical coordinate first. The seed is already in the target's own
    // coordinates, so no layer origin is subtracted here.
    start_sample(target, Point{SInt16(v), SInt16(h)});
    seed_fill_done = true;
    wand_fill(area, false);
    return true;
}

}  // namespace

void rec_magic_wand_options(session_channel* c) {
    write_options(c, wand_tolerance, wand_feather, switches(), wand_sel_style);
}

void rec_magic_wand_down(session_channel* c) {
    const SInt32 h = sample_cube ? sample_cube->seed_h : seed_point.h;
    const SInt32 v = sample_cube ? sample_cube->seed_v : seed_point.v;
    write_down(c, h, v);
}

bool proc_magic_wand_down(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 hv[2] = {0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("magic_wand_down", proc_magic_wand_down);
            register_token(kWandDownToken, proc_magic_wand_down, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long x = 0, y = 0;
            if (!text || !kw_long(text, "h", &x, 0, 100000000) || !kw_long(text, "v", &y, 0, 100000000) ||
                !assure_eol(text))
                return false;
            write_down(c, SInt32(x), SInt32(y));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_down(c, h, hv)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "magic_wand_down h %ld v %ld\n", long(hv[0]), long(hv[1]));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_down(c, h, hv)) return false;
            // A seed past the 16-bit range lies on no picture; it is left to fail as recorded.
            const playback_state* m = mapping_of(text);
            if (m && hv[0] >= 0 && hv[0] <= 32767 && hv[1] >= 0 && hv[1] <= 32767) {
                // The point is built vertical first, while hv holds the horizontal value first;
                // the two lines after the mapping put them back in that order.
                Point seed{SInt16(hv[1]), SInt16(hv[0])};
                xform_pnt(m, &seed);
                hv[0] = seed.h;
                hv[1] = seed.v;
            }
            return play_down(hv[0], hv[1]);
        }
        default:
            return true;
    }
}

bool proc_magic_wand_options(short mode, session_channel* c, token_header* h, char** text, bool) {
    options_data d;
    switch (mode) {
        case kScriptRegister:
            register_keyword("magic_wand_options", proc_magic_wand_options);
            register_token(kWandOptionsToken, proc_magic_wand_options, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long t = 0, f = 0, a = 0, s = 0;
            if (!text || !kw_long(text, "tolerance", &t, 0, 255) || !kw_long(text, "feather", &f, 0, 255) ||
                !kw_long(text, "antialias", &a, 0, 3) || !kw_long(text, "sel_style", &s, 0, 2) || !assure_eol(text))
                return false;
            // Text holds whole numbers and the token 16.16, so a tolerance of 32 is stored as
            // 2097152. Going back to text rounds, and 1.5 is written as 2.
            write_options(c, SInt32(t << 16), SInt32(f << 16), SInt16(a), SInt16(s));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_options(c, h, &d)) return false;
            char line[128];
            std::snprintf(line, sizeof line, "magic_wand_options tolerance %d feather %d antialias %d sel_style %d\n",
                          int(whole(d.tolerance)), int(whole(d.feather)), int(d.sw), int(d.style));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_options(c, h, &d)) return false;
            // Out-of-range values from a stored script are held to the settings' ranges.
            wand_sel_style = SInt16(std::clamp<int>(d.style, 0, 2));
            apply_settings(d.tolerance, d.feather, SInt16(d.sw & 3));
            return true;
        case kScriptListElements:
            // Each element is given the offset of its field in the token; the read into null then
            // steps over that field. The steps of 4, 4, 2 and 2 bytes must match the order in
            // write_options.
            add_sl_Fixed(kToleranceLabel, get_session_offset(c), 0, 255L << 16);
            session_get_bytes(c, nullptr, 4, kElementBytes);
            add_sl_Fixed(kFeatherLabel, get_session_offset(c), 0, 255L << 16);
            session_get_bytes(c, nullptr, 4, kElementBytes);
            add_sl_short(kSwitchesLabel, get_session_offset(c), 0, 3);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            add_sl_short(kStyleLabel, get_session_offset(c), 0, 2);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            return true;
        default:
            return true;
    }
}

}  // namespace Vexlo::Lumivar::Tools
