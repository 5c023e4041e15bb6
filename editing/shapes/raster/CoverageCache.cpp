/*
 * Records the spans a scan converter delivers and plays them back for an equal key. Render puts
 * RecordSpan between the converter and the caller's callback, so a first render is drawn and kept
 * in one pass; Replay and ReplayRuns look an entry up through Find and rebuild its spans from the
 * runs. A literal run refers to its entry's coverage array by index, not by pointer, so the array
 * can grow while recording.
 */
#include "editing/shapes/raster/CoverageCache.h"

#include <algorithm>
#include <utility>

namespace {

// Shorter stretches of one value are kept value by value: a run costs more than a few values.
constexpr long kShortestRun = 8;

}  // namespace

// Only narrows the search: different keys may share a hash, which is why Find compares whole keys.
uint64_t CCoverageCache::Hash(const Key& key) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t w : key) h = (h ^ w) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

const CCoverageCache::Entry* CCoverageCache::Find(const Key& key) const {
    auto [first, last] = mEntries.equal_range(Hash(key));
    for (auto it = first; it != last; ++it)
        if (it->second.key == key) return &it->second;
    return nullptr;
}

bool CCoverageCache::Replay(const Key& key, void* context, ScanSpanProc span) {
    const Entry* e = Find(key);
    if (!e) return false;
    for (const Span& s : e->spans) {
        // The callback may write into this buffer, so the entry itself is never handed out. All
        // replays share the buffer, so the callback must not start another one on the same cache.
        mScratch.resize(size_t(s.count));
        Fixed* out = mScratch.data();
        for (uint32_t i = 0; i < s.runs; ++i) {
            const Run& r = e->runs[s.firstRun + i];
            if (r.literal) std::copy_n(e->coverage.begin() + r.first, r.count, out);
            else std::fill_n(out, r.count, r.value);
            out += r.count;
        }
        span(context, s.row, s.x, s.count, mScratch.data());
    }
    return true;
}

bool CCoverageCache::ReplayRuns(const Key& key, void* context, CoverageRunProc run) {
    const Entry* e = Find(key);
    if (!e) return false;
    for (const Span& s : e->spans) {
        long x = s.x;
        for (uint32_t i = 0; i < s.runs; ++i) {
            const Run& r = e->runs[s.firstRun + i];
            run(context, s.row, x, r.count, r.literal ? e->coverage.data() + r.first : nullptr,
                r.value);
            x += r.count;
        }
    }
    return true;
}

void CCoverageCache::RecordSpan(void* context, long row, long x, long count, Fixed* coverage) {
    auto* r = static_cast<Recording*>(context);
    Entry& e = *r->entry;
    const uint32_t firstRun = uint32_t(e.runs.size());
    auto literal = [&](long from, long to) {
        if (to <= from) return;
        e.runs.push_back({int32_t(to - from), 0, uint32_t(e.coverage.size()), true});
        e.coverage.insert(e.coverage.end(), coverage + from, coverage + to);
    };
    // Three differing values, ten equal ones and two more differing ones give a literal run of 3,
    // a value run of 10 and a literal run of 2. Shorter repeats stay in the pending stretch.
    long pending = 0;  // start of the values not yet kept
    for (long i = 0; i < count;) {
        long j = i + 1;
        while (j < count && coverage[j] == coverage[i]) ++j;
        if (j - i >= kShortestRun) {
            literal(pending, i);
            e.runs.push_back({int32_t(j - i), coverage[i], 0, false});
            pending = j;
        }
        i = j;
    }
    literal(pending, count);
    e.spans.push_back({int32_t(row), int32_t(x), int32_t(count), firstRun,
                       uint32_t(e.runs.size()) - firstRun});
    // Passed on only after recording, since the callback may overwrite coverage.
    r->span(r->context, row, x, count, coverage);
}

bool CCoverageCache::Render(CScanConverterBase& converter, Key key, void* context,
                            ScanSpanProc span) {
    Entry e;
    Recording r{&e, context, span};
    const bool rendered = converter.Render(&r, RecordSpan);
    // A render that delivered nothing is kept too: replaying it calls nothing, as it did.
    const size_t bytes = key.size() * sizeof(uint32_t) + e.spans.size() * sizeof(Span) +
                         e.runs.size() * sizeof(Run) + e.coverage.size() * sizeof(Fixed) +
                         sizeof(Entry);
    // A render larger than the whole budget is not kept, and the entries already there stay.
    if (bytes > mBudget) return rendered;
    if (mBytes + bytes > mBudget) Clear();
    e.key = std::move(key);
    e.spans.shrink_to_fit();
    e.runs.shrink_to_fit();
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
