#include "LumivarRIPLib/Source/RandomData.h"

#include "core/CRandom.h"
#include "platform/core/MacMemory.h"

namespace RIP {

namespace {

constexpr SInt32 kModulus = 2147483647;
constexpr SInt32 kDefaultSeed = 19088743;
// A neutral rounding offset for a table that could not be built.
constexpr SInt32 kMiddleToken = 16384;

}  // namespace

RRandomData* RRandomData::make() {
    gInstance = new RRandomData();
    return gInstance;
}

void RRandomData::finalize() {
    delete gInstance;
    gInstance = nullptr;
}

RRandomData::RRandomData() { buildAirrand(); }

RRandomData::~RRandomData() { freeTable(); }

void RRandomData::freeTable() {
    DisposePtr(reinterpret_cast<Ptr>(table));
    table = next = end = nullptr;
}

bool RRandomData::buildAirrand() {
    table = reinterpret_cast<SInt32*>(NewPtr(kTokenCount * sizeof(SInt32)));
    if (!table) {
        next = end = nullptr;
        return false;
    }
    next = table;
    end = table + kTokenCount;
    // Keeping only draws of at most 21,845 spreads the tokens evenly over 5,461 ... 27,306.
    for (SInt32* t = table; t < end;) {
        const SInt32 v = FixRand() & 0x7FFF;
        if (v <= 21845) *t++ = v + 5461;
    }
    return true;
}

SInt32 RRandomData::get_airrand_token() {
    if (!table) return kMiddleToken;
    const SInt32 token = *next++;
    if (next == end) next = table;
    return token;
}

void RRandomData::Reset(int seed) {
    // 0 and the modulus (either sign) are fixed points of the generator: from 0 every token
    // would be the same, from the modulus no draw would pass the filter and the table would
    // never fill.
    set_rnd_seed(seed % kModulus == 0 ? kDefaultSeed : seed);
    freeTable();
    buildAirrand();
}

}  // namespace RIP
