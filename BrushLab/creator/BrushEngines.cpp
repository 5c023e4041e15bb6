/*
 * Derives new variants by walking the enumerator's counted attributes by index, comparing and
 * combining values without knowing their types. Each engine first copies a source variant into the
 * output and then writes single attributes over that copy, so whatever it skips keeps the source's
 * value. Mutability is asked of the output as it stands, which makes the result depend on the
 * writes already done.
 */
#include "BrushLab/creator/BrushEngines.h"

#include <vector>

#include "BrushLab/creator/BrushAttributeEnumerator.h"

namespace {

// A copy that keeps the target's reader pointer: that belongs to the record, not the value.
void copy_variant(BrushDefinition& to, const BrushDefinition& from) {
    XML_ParserStruct* parser = to.parser;
    to = from;
    to.parser = parser;
}

}  // namespace

void TransposerEngine::DoTranspose(float t, BrushDefinition& out) {
    copy_variant(out, mFirst);
    Enumerator a(mFirst), b(mSecond), c(out);
    const int n = c.GetAttributeCount();
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (!c.IsAttributeMutable(i)) continue;
            EnumeratorPtrValue va, vb, vc, lo, hi;
            a.GetAttribute(i, va.Out());
            b.GetAttribute(i, vb.Out());
            c.GetAttribute(i, vc.Out());
            c.GetAttributeMinMax(i, lo.Out(), hi.Out());
            if (!va.Get() || !vb.Get() || !vc.Get() || !lo.Get() || !hi.Get()) continue;
            // Categories switch (at exactly 0.5 the second variant wins); the rest blend.
            EnumeratorPtrValue v(t >= 0.5f ? vb : va);
            if (!c.IsAttributeEnumeration(i)) v.Get()->Blend(*va.Get(), *vb.Get(), t, *lo.Get(), *hi.Get());
            // Two less-than tests stand in for inequality. Writing only on a difference lets the
            // pass loop end early: once the output holds the blend, the next pass changes nothing.
            if (vc < v || v < vc) {
                c.SetAttribute(i, v.Get());
                changed = true;
            }
        }
        if (!changed) break;
    }
}

CRandom& RandomizerEngine::sRand() {
    static CRandom generator;
    return generator;
}

RandomizerEngine::RandomizerEngine(const BrushDefinition& base, int count, float amount)
    : mBase(base), mCount(count), mAmount(amount) {
    if (mCount == 0) mCount = int(sRand().URandom() * 12.0f + 5.0f);
    // URandom may give 1: the largest draw still means 16 changes.
    if (mCount > 16 && count == 0) mCount = 16;
    if (mAmount == 0.0f) mAmount = sRand().URandom() * 0.4f + 0.1f;
}

void RandomizerEngine::DoRandomize(BrushDefinition& out) {
    copy_variant(out, mBase);
    Enumerator e(out);
    int n = e.GetAttributeCount();
    std::vector<int> pool(size_t(n), 0);
    for (int i = 0; i < n; ++i) pool[size_t(i)] = i;
    int changes = 0;
    // Draws without replacement: the picked slot takes the last live index, so no attribute comes
    // up twice. When the pool runs dry first, fewer than mCount changes are made.
    while (changes < mCount && n > 0) {
        const float r = sRand().URandom();
        --n;
        int p = int(r * float(n));
        // The generator's range includes 1.
        if (p > n) p = n;
        if (p < 0) p = 0;
        const int i = pool[size_t(p)];
        pool[size_t(p)] = pool[size_t(n)];
        if (!e.IsAttributeMutable(i)) continue;
        EnumeratorPtrValue cur, min, max;
        e.GetAttribute(i, cur.Out());
        e.GetAttributeMinMax(i, min.Out(), max.Out());
        if (!cur.Get() || !min.Get() || !max.Get()) continue;
        const EnumeratorPtrValue span = (max - min) * mAmount;
        EnumeratorPtrValue lo = cur - span;
        // The second test catches wrapping. With an 8-bit value of 10 and a span of 20, cur - span
        // is 246, which is not below min, but 10 < 20 still selects min. The upper end is tested
        // likewise.
        if (lo < min || cur < span) lo = min;
        EnumeratorPtrValue hi = cur + span;
        if (max < hi || hi < cur) hi = max;
        // A narrow integer range can round the span to nothing: a range of 1 at amount 0.1 gives
        // int(0.6) = 0. The window would then hold only the current value, so the whole range is
        // used.
        if (!(lo < hi) && !(hi < lo)) {
            lo = min;
            hi = max;
        }
        const float r2 = sRand().URandom();
        const EnumeratorPtrValue g = (hi - lo) * r2 + lo;
        if (g < cur || cur < g) {
            e.SetAttribute(i, g.Get());
            ++changes;
        }
    }
}
