// Coverage kept by what produced it: a render's spans, as a scan converter delivered them, kept
// under a key that holds everything the render was made from (its caller builds the key: the
// fill rule, the area and the figure's points, bit for bit), so that a later render of the same
// key replays the same spans without converting again. A text redraws its glyphs so at the same
// view, without flattening and scanning their contours; the window redraws its shapes so.
//
// Inside, each span is kept as runs: stretches of one value (a shape's inside, the hole of a
// ring) by that value alone, the rest value by value.
//
// Keys hold their whole input, so nothing kept is ever stale; when the kept renders pass the
// budget they are all let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "editing/shapes/raster/CScanConverter.h"

// A piece of a span: count pixels from (x, row), their coverage given one by one, or, with
// coverage null, every one of them covered by value.
typedef void (*CoverageRunProc)(void* context, long row, long x, long count,
                                const Fixed* coverage, Fixed value);

class CCoverageCache {
public:
    using Key = std::vector<uint32_t>;
    explicit CCoverageCache(size_t budgetBytes = size_t(64) << 20) : mBudget(budgetBytes) {}

    // Replays the render kept under key into span, span by span as the converter delivered
    // them, each span's coverage a fresh copy (the callback may overwrite it); false, calling
    // nothing, when none is kept.
    bool Replay(const Key& key, void* context, ScanSpanProc span);
    // The same, the spans given run by run, in order.
    bool ReplayRuns(const Key& key, void* context, CoverageRunProc run);
    // The converter's render, started and given its edges, delivered into span and kept
    // under key; answers what the converter's Render does.
    bool Render(CScanConverterBase& converter, Key key, void* context, ScanSpanProc span);

    // Lets every kept render go.
    void Clear();
    size_t KeptRenders() const { return mEntries.size(); }
    size_t KeptBytes() const { return mBytes; }

private:
    struct Span {
        int32_t row, x, count;
        uint32_t firstRun, runs;
    };
    // count pixels of value, or, with literal set, of the values from coverage[first].
    struct Run {
        int32_t count;
        Fixed value;
        uint32_t first;
        bool literal;
    };
    struct Entry {
        Key key;
        std::vector<Span> spans;
        std::vector<Run> runs;
        std::vector<Fixed> coverage;
    };
    struct Recording {
        Entry* entry;
        void* context;
        ScanSpanProc span;
    };
    static void RecordSpan(void* context, long row, long x, long count, Fixed* coverage);
    static uint64_t Hash(const Key& key);
    const Entry* Find(const Key& key) const;

    size_t mBudget;
    std::unordered_multimap<uint64_t, Entry> mEntries;
    std::vector<Fixed> mScratch;
    size_t mBytes = 0;
};
