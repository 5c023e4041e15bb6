#include "editing/shapes/raster/CoverageCache.h"

#include <utility>

uint64_t CCoverageCache::Hash(const Key& key) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t w : key) h = (h ^ w) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

bool CCoverageCache::Replay(const Key& key, void* context, ScanSpanProc span) {
    auto [first, last] = mEntries.equal_range(Hash(key));
    for (auto it = first; it != last; ++it) {
        const Entry& e = it->second;
        if (e.key != key) continue;
        for (const Span& s : e.spans) {
            mScratch.assign(e.coverage.begin() + s.first, e.coverage.begin() + s.first + s.count);
            span(context, s.row, s.x, s.count, mScratch.data());
        }
        return true;
    }
    return false;
}

void CCoverageCache::RecordSpan(void* context, long row, long x, long count, Fixed* coverage) {
    auto* r = static_cast<Recording*>(context);
    Entry& e = *r->entry;
    e.spans.push_back({int32_t(row), int32_t(x), int32_t(count), uint32_t(e.coverage.size())});
    e.coverage.insert(e.coverage.end(), coverage, coverage + count);
    r->span(r->context, row, x, count, coverage);
}

bool CCoverageCache::Render(CScanConverterBase& converter, Key key, void* context,
                            ScanSpanProc span) {
    Entry e;
    Recording r{&e, context, span};
    const bool rendered = converter.Render(&r, RecordSpan);
    // A render that delivered nothing is kept too: replaying it calls nothing, as it did.
    const size_t bytes = key.size() * sizeof(uint32_t) + e.spans.size() * sizeof(Span) +
                         e.coverage.size() * sizeof(Fixed) + sizeof(Entry);
    if (bytes > mBudget) return rendered;
    if (mBytes + bytes > mBudget) Clear();
    e.key = std::move(key);
    e.spans.shrink_to_fit();
    e.coverage.shrink_to_fit();
    const uint64_t h = Hash(e.key);
    mEntries.emplace(h, std::move(e));
    mBytes += bytes;
    return rendered;
}

void CCoverageCache::Clear() {
    mEntries.clear();
    mBytes = 0;
}
