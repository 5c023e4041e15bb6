/*
 * Fills and converts the byte record that holds a layer's settings. Fields are reached by byte
 * offset through get and put, so the defaults, the partial copy of saved defaults and the byte
 * turning all depend on the offsets in EdgeRecord.h. Defaults are written in working order;
 * swap_bytes_floater_data has to run before the record is stored and again after it is read back.
 * The remaining functions map a kind to its host names and dialog number.
 */
#include "plugins/builtin/BurnAndTear/EdgeRecord.h"

#include <utility>

namespace edge_layers {

namespace {

// One kind's column of defaults, the fixed values as stored words.
struct kind_defaults {
    uint8_t use_paper_grain;
    int32_t margin, burn_margin, jaggedness;
    uint16_t color[3];
    int32_t strength, direction, cliff_height, cliff_portion, wall_slope, base_slope;
    uint16_t light[3];
    int32_t light_height, scatter, shine;
};
constexpr int32_t kOne = 65536, kHalf = 32768;
// Indexed by kind - 1. The 32-bit values are 16.16 fixed point: 13107 / 65536 is about 0.2, and
// 120 * kOne reads back as 120.0 through real().
const kind_defaults kDefaults[3] = {
    {0, 13107, 3276, kHalf, {0xC0C0, 0x9090, 0x4040}, kHalf, 0, 0, 0, 0, 0, {0, 0, 0}, 0, 0, 0},
    {1, 13107, 0, kHalf, {0xD2D2, 0xCDCD, 0xC2C2}, kHalf, 0, 0, 0, 0, 0, {0, 0, 0}, 0, 0, 0},
    {0, 16384, 0, 0, {0xE0E0, 0x1010, 0x1010}, kOne, 120 * kOne, kHalf, kHalf, 45 * kOne, 45 * kOne,
     {0xFFFF, 0xFFFF, 0xF0F0}, 60 * kOne, kHalf, kHalf},
};

void swap16_at(edge_record& r, size_t at) { std::swap(r.b[at], r.b[at + 1]); }
void swap32_at(edge_record& r, size_t at) {
    std::swap(r.b[at], r.b[at + 3]);
    std::swap(r.b[at + 1], r.b[at + 2]);
}

// The first byte is the length of the text after it, 19 or 20 characters here, and has to change
// with the text.
const unsigned char kBurnId[] = "\x13" "ZVT RV Burn Floater";
const unsigned char kTearId[] = "\x13" "ZVT RV Tear Floater";
const unsigned char kBevelId[] = "\x14" "ZVT RV Bevel Floater";

}  // namespace

bool set_builtin_defaults(edge_record& r) {
    const int32_t kind = r.kind();
    if (kind < kBurn || kind > kBevel) return false;
    const kind_defaults& d = kDefaults[kind - 1];
    // Everything from byte 8 on but effect_done, rows, cols and size is the kind's or 0.
    const uint8_t done = r.b[kEffectDone];
    const int16_t rows = r.s16(kRows), cols = r.s16(kCols), size = r.s16(kSize);
    // Clears bytes 8 to 111, which is why the four kept values are taken out first; the seed at
    // 112 lies past the end.
    std::memset(r.b + kEffectDone, 0, kRecordSize - kEffectDone);
    r.b[kEffectDone] = done;
    r.put<int16_t>(kRows, rows);
    r.put<int16_t>(kCols, cols);
    r.put<int16_t>(kSize, size);
    r.b[kPreview] = 1;
    r.put<int16_t>(kDialogLeft, -1);
    r.put<int16_t>(kDialogTop, -1);
    r.b[kInteriorEdges] = 1;
    r.b[kTearColor] = 1;
    r.b[kUsePaperGrain] = d.use_paper_grain;
    r.put<int32_t>(kMargin, d.margin);
    r.put<int32_t>(kBurnMargin, d.burn_margin);
    r.put<int32_t>(kJaggedness, d.jaggedness);
    for (int c = 0; c < 3; ++c) r.put<uint16_t>(kColor + 2 * size_t(c), d.color[c]);
    r.put<int32_t>(kStrength, d.strength);
    r.put<int32_t>(kDirection, d.direction);
    r.put<int32_t>(kCliffHeight, d.cliff_height);
    r.put<int32_t>(kCliffPortion, d.cliff_portion);
    r.put<int32_t>(kCliffWallSlope, d.wall_slope);
    r.put<int32_t>(kCliffBaseSlope, d.base_slope);
    for (int c = 0; c < 3; ++c) r.put<uint16_t>(kLightColor + 2 * size_t(c), d.light[c]);
    r.put<int32_t>(kLightHeight, d.light_height);
    r.put<int32_t>(kScatter, d.scatter);
    r.put<int32_t>(kShine, d.shine);
    return true;
}

bool apply_saved_defaults(edge_record& r, const uint8_t* block, size_t size) {
    if (!block || size < kRecordSize) return false;
    // The gap between the two copies keeps the layer's own rows, cols and size at 18 to 23. No
    // bytes are turned, so the block has to be in the record's current byte order.
    std::memcpy(r.b + kPreview, block + kPreview, 8);
    std::memcpy(r.b + kInteriorEdges, block + kInteriorEdges, kRecordSize - kInteriorEdges);
    return true;
}

// Single-byte fields and the padding at 46 and 94 are stepped over; a new multi-byte field needs
// its place in these loops.
void swap_bytes_floater_data(edge_record& r) {
    for (size_t at = 14; at <= 22; at += 2) swap16_at(r, at);
    for (size_t at = 28; at <= 36; at += 4) swap32_at(r, at);
    for (size_t at = 40; at <= 44; at += 2) swap16_at(r, at);
    for (size_t at = 48; at <= 84; at += 4) swap32_at(r, at);
    for (size_t at = 88; at <= 92; at += 2) swap16_at(r, at);
    for (size_t at = 96; at <= 108; at += 4) swap32_at(r, at);
    swap32_at(r, kSeed);
}

const unsigned char* kind_identifier(int kind) {
    return kind == kBurn ? kBurnId : kind == kTear ? kTearId : kind == kBevel ? kBevelId : nullptr;
}

const char* kind_name_key(int kind) {
    return kind == kBurn ? "Plugins|Burn" : kind == kTear ? "Plugins|Tear" : kind == kBevel ? "Plugins|Bevel_Edge" : nullptr;
}

short kind_dialog_id(int kind) { return kind == kBurn ? 15251 : kind == kTear ? 15252 : kind == kBevel ? 15255 : 0; }

}  // namespace edge_layers
