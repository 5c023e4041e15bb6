// The 112-byte parameter record of the Burn, Tear and Bevel Edge layers, with the seed of the
// rough edge stored after it: its fields, the defaults of each kind, the one routine that turns it
// between the working (native) order and the stored order the layer keeps, and the restoring of
// saved defaults. Compiled into the plug-in's module and into the tests that drive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace edge_layers {

constexpr int kBurn = 1, kTear = 2, kBevel = 3;
constexpr size_t kRecordSize = 112;
// The layer keeps the record and then its edge's seed (big-endian), so that every render of the
// same settings draws the same rough edge; a record stored without it reads a seed of 0.
constexpr size_t kSeed = kRecordSize, kStoredSize = kRecordSize + 4;

// Byte offsets of the record's fields.
enum : size_t {
    kFloater = 0, kKind = 4, kEffectDone = 8, kPreview = 10, kPresentEdger = 11, kReviewOriginal = 12,
    kDialogLeft = 14, kDialogTop = 16, kRows = 18, kCols = 20, kSize = 22, kInteriorEdges = 24,
    kTearColor = 25, kUsePaperGrain = 26, kMargin = 28, kBurnMargin = 32, kJaggedness = 36, kColor = 40,
    kStrength = 48, kDirection = 52, kWindStrength = 56, kOutsidePortion = 60, kCliffHeight = 64,
    kRimSlope = 68, kCliffPortion = 72, kCliffWallSlope = 76, kCliffBaseSlope = 80, kSmoothing = 84,
    kLightColor = 88, kLightHeight = 96, kScatter = 100, kShine = 104, kReflection = 108
};

struct edge_record {
    uint8_t b[kStoredSize] = {};

    template <class T> T get(size_t at) const {
        T v;
        std::memcpy(&v, b + at, sizeof v);
        return v;
    }
    template <class T> void put(size_t at, T v) { std::memcpy(b + at, &v, sizeof v); }
    int32_t fixed(size_t at) const { return get<int32_t>(at); }
    double real(size_t at) const { return get<int32_t>(at) / 65536.0; }
    int16_t s16(size_t at) const { return get<int16_t>(at); }
    uint16_t u16(size_t at) const { return get<uint16_t>(at); }
    int32_t kind() const { return get<int32_t>(kKind); }
    int32_t seed() const { return get<int32_t>(kSeed); }
};

// The built-in defaults of the record's kind; floater, effect_done, rows, cols, size and the seed
// stay.
// False for a kind other than 1 to 3 (the record is then unchanged).
bool set_builtin_defaults(edge_record& r);
// Saved defaults over the record: bytes 10 to 17 and 24 to 111 of a block of at least the
// record's size; a shorter or missing block leaves the record as it is. False when not used.
bool apply_saved_defaults(edge_record& r, const uint8_t* block, size_t size);
// Working order to stored order and back (the same routine both ways): every multi-byte field
// big-endian except floater and kind.
void swap_bytes_floater_data(edge_record& r);

// Host names of a kind (1 to 3), else null.
const unsigned char* kind_identifier(int kind);  // Pascal string, the saved-defaults key
const char* kind_name_key(int kind);
short kind_dialog_id(int kind);

}  // namespace edge_layers
