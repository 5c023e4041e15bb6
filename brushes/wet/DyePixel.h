// A packed watercolour dye pixel: cyan in bits 20-29, magenta in 10-19, yellow in 0-9, each a
// density 0..1023 in units of 3/1024 of an optical density.
#pragma once

#include "platform/core/MacTypes.h"

struct dyePixel {
    UInt32 value = 0;

    UInt32 Get() const { return value; }
    void Put(UInt32 v) { value = v; }
    UInt32 GetCyan() const { return (value >> 20) & 0x3FF; }
    UInt32 GetMagenta() const { return (value >> 10) & 0x3FF; }
    UInt32 GetYellow() const { return value & 0x3FF; }
    // Packs amounts known to lie in 0..1023.
    void Store(UInt32 c, UInt32 m, UInt32 y) { value = (c << 20) | (m << 10) | y; }
    void StoreLimitLo(UInt32 c, UInt32 m, UInt32 y) { Store(c, m, y); }
    // Amounts above 1023, which includes negative ones taken as unsigned, become 1023.
    void StoreLimit(UInt32 c, UInt32 m, UInt32 y) { Store(Limit(c), Limit(m), Limit(y)); }
    void StoreLimitHi(UInt32 c, UInt32 m, UInt32 y) { StoreLimit(c, m, y); }

private:
    static UInt32 Limit(UInt32 v) { return v > 1023 ? 1023 : v; }
};
