// The airbrush random data: a ring of tokens spread evenly over one sixth to five sixths of
// 32,768, which the brush engine adds as random rounding offsets when it blends opacity.
#pragma once

#include "platform/core/MacTypes.h"

class IRandomData {
public:
    virtual SInt32 get_airrand_token() = 0;
    virtual ~IRandomData() = default;
};

namespace RIP {

class RRandomData : public IRandomData {
public:
    static constexpr int kTokenCount = 191;

    // Inline, as the brush engine asks for the table at every dab.
    static RRandomData* instance() { return gInstance ? gInstance : make(); }
    static void finalize();

    SInt32 get_airrand_token() override;
    ~RRandomData() override;
    // Reseeds the process-wide generator and rebuilds the tokens, so a seed gives the same
    // sequence every time. Seeds the generator would never leave become the default seed.
    virtual void Reset(int seed);

    // False (and no table) when the table cannot be allocated.
    bool buildAirrand();

    SInt32* table = nullptr;
    SInt32* next = nullptr;
    SInt32* end = nullptr;

private:
    static RRandomData* make();
    static inline RRandomData* gInstance = nullptr;

    RRandomData();
    void freeTable();
};

}  // namespace RIP
