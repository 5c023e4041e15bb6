/*
 * Reads character outlines from a platform font, keeps them as nested contours and turns them into
 * reusable coverage bitmaps for drawing. LoadOutline passes one context through the outline
 * callbacks, which reduce lines and quadratics to cubics and hand finished contours to
 * QueueInsert. GetCharacterBitmap loads the outline on demand, rounds the pen to a phase and calls
 * BuildCachedBitmap when that phase's slot is empty. A bitmap is reached two ways, from its
 * character's size cache and from the font's list in build order, so both links have to change
 * together. CFontList owns the fonts it makes and finds them again by platform font or by name.
 */
#include "editing/shapes/raster/CFont.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "core/FixedMath.h"
#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/ShapeRenderers.h"

CFontList* the_font_list = nullptr;

namespace {

// Equals the range of a code's low byte, which Element uses as the index into a block.
constexpr UInt32 kElementsPerBlock = 256;
// The largest glyph box a bitmap's signed 16-bit capacity holds, rounded to 16.
constexpr long kLargestBitmap = 32752;

// The record the outline callbacks share while a character loads.
struct OutlineContext {
    // The contour being built. The context owns it until OutlineEnd passes it to the list or
    // deletes it.
    CShape* contour = nullptr;
    // The current point in the font's own units, unscaled; lines and quadratics need it as their
    // start.
    TOutlinePoint last{0, 0};
    CQueue* list = nullptr;
    float scale = 1;
};

OutlineContext* C(void* d) { return static_cast<OutlineContext*>(d); }

// Points come y-down from the platform font and are taken as they come.
CFixedPoint2 Map(const OutlineContext& c, const TOutlinePoint& p) {
    // With the scale at 1/size, a coordinate of 600 in a font of size 1200 becomes 0.5 em, 32768
    // in 16.16.
    return CFixedPoint2(long(DoubleToFixed(double(p.x) * c.scale)),
                        long(DoubleToFixed(double(p.y) * c.scale)));
}

}  // namespace

// Works whichever of two nested contours comes first. If a hole arrives before its outer contour,
// the hole sits at this level with o; the outer contour is then appended, finds the hole inside
// itself, moves it to its own children with 1 - o and takes o.
void QueueInsert(CQueue* list, CShape* n, short o) {
    for (CQueue* q = list->Begin(); q != list->End(); q = q->next) {
        CShape* e = ShapeOf(q);
        if (n->Inside(e)) {
            QueueInsert(&e->children, n, short(1 - o));
            e->Orient(o);
            return;
        }
    }
    list->PushBack(n);
    for (CQueue* q = list->Begin(); q != list->End();) {
        // Read before e can move, because Remove and the nested insert relink e into another list.
        CQueue* next = q->next;
        CShape* e = ShapeOf(q);
        if (e != n && e->Inside(n)) {
            CQueue::Remove(e);
            QueueInsert(&n->children, e, short(1 - o));
        }
        q = next;
    }
    n->Orient(o);
}

namespace {

// The one place where segments are added; the line and quadratic callbacks end up here too. The
// current point advances even without a contour, so a failed allocation drops segments but does
// not upset the tracking.
long OutlineBezier(const TOutlinePoint& c1, const TOutlinePoint& c2, const TOutlinePoint& p,
                   void* d) {
    OutlineContext& c = *C(d);
    c.last = p;
    if (c.contour) c.contour->AddCurveTo(Map(c, c1), Map(c, c2), Map(c, p));
    return 0;
}

long OutlineBegin(const TOutlinePoint& p, bool, void* d) {
    OutlineContext& c = *C(d);
    delete c.contour;  // left open by a missing end
    // On failure contour stays null, and the callbacks that follow skip this contour.
    c.contour = new (std::nothrow) CShape;
    if (c.contour) {
        c.contour->AddStart();
        c.contour->AddMoveTo(Map(c, p));
    }
    c.last = p;
    return 0;
}

long OutlineLineTo(const TOutlinePoint& p, void* d) {
    // This has to be a copy. OutlineBezier takes its points by reference and overwrites last
    // before mapping them, so passing last itself would turn the first control point into p.
    const TOutlinePoint from = C(d)->last;
    return OutlineBezier(from, p, p, d);
}

long OutlineCurveTo(const TOutlinePoint& q, const TOutlinePoint& p, void* d) {
    const TOutlinePoint l = C(d)->last;
    // Raises the quadratic to the identical cubic: c1 lies two thirds of the way from the start to
    // q, and c2 works out as two thirds q plus one third p. With l = 0, q = 3 and p = 6 on one
    // axis, c1 is 2 and c2 is 4.
    TOutlinePoint c1{l.x + 2.0f * (q.x - l.x) / 3.0f, l.y + 2.0f * (q.y - l.y) / 3.0f};
    TOutlinePoint c2{c1.x + (p.x - l.x) / 3.0f, c1.y + (p.y - l.y) / 3.0f};
    return OutlineBezier(c1, c2, p, d);
}

// Does nothing when no contour is open, which lets LoadOutline call it once more after the outline
// is built.
long OutlineEnd(void* d) {
    OutlineContext& c = *C(d);
    if (!c.contour) return 0;
    CShape* s = c.contour;
    c.contour = nullptr;
    s->AddEnd();
    // A contour that ran out of memory is dropped whole rather than kept with segments lacking.
    if (s->flags & kCShapeNoMemory) {
        delete s;
        return 0;
    }
    s->glyphMark = 1;
    QueueInsert(c.list, s, 0);
    return 0;
}

// The header was constructed in a raw block larger than itself, so the destructor call and the raw
// release are separate steps, mirroring the allocation in BuildCachedBitmap.
void FreeBitmap(CCachedBitmap* b) {
    b->~CCachedBitmap();
    ::operator delete(b);
}

// Deletes the nodes through the base class, relying on the virtual destructor of CQueue.
void DeleteList(CQueue& head) {
    while (!head.Empty()) {
        CQueue* q = head.Begin();
        CQueue::Remove(q);
        delete q;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Elements

void CCharCacheElement::Init() {
    font = nullptr;
    loaded = 0;
    reserved1 = 0;
    reserved2 = 0;
    contours.Init();
    reserved3 = reserved4 = 0;
    advanceX = advanceY = 0;
    bounds.Nullify();
    repBounds.Nullify();
    repArea = 0;
    sizeCaches.Init();
}

// Runs once per character. A failure is remembered like a success: the element is marked loaded
// with zero advances, so the platform font is not asked again until Term clears the mark.
bool CCharCacheElement::LoadOutline(UInt32 code, CFont* owner) {
    if (loaded) return true;
    font = owner;
    contours.Init();
    TKVFont* pf = owner->PlatformFont();
    const float size = pf->GetSize();
    OutlineContext ctx;
    ctx.list = &contours;
    ctx.scale = size > 0 ? 1.0f / size : 0.0f;
    TKVCharacterMetrics m{0, 0, 0};
    // The platform call takes 16 bits; a larger code would be cut down to a different character.
    if (size > 0 && code <= 0xFFFF) {
        pf->SetCallBacks(OutlineBegin, OutlineLineTo, OutlineCurveTo, OutlineBezier, OutlineEnd);
        // Only the metrics are reset here. Contours finished before the failure stay in the list.
        if (pf->BuildOutline((unsigned short)code, m, &ctx) != kKVNoErr) m = {0, 0, 0};
        // Cleared so that the platform font keeps no callbacks beyond this call; ctx is a local
        // that dies with it.
        pf->SetCallBacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    OutlineEnd(&ctx);  // a contour the font left open
    reserved3 = reserved4 = 0;
    // NaN and infinity become 0 before they can reach the fixed-point conversion.
    auto finite = [](float v) { return std::isfinite(v) ? double(v) : 0.0; };
    advanceX = DoubleToFixed(finite(m.advanceX) * ctx.scale);
    advanceY = DoubleToFixed(finite(m.advanceY) * ctx.scale);
    bounds.Nullify();
    double area = 0;
    // The top-level contours are enough for the bounds, since nested ones lie inside them.
    for (CQueue* q = contours.Begin(); q != contours.End(); q = q->next) {
        bounds.Add(ShapeOf(q)->bounds);
        area += ShapeOf(q)->Area();
    }
    repBounds.Nullify();
    repArea = 0;
    // Also guards the division by w * h below; a blank character keeps null repBounds and zero
    // repArea.
    if (area != 0 && !bounds.Null() && bounds.Width() > 0 && bounds.Height() > 0) {
        const double w = bounds.Width() / 65536.0, h = bounds.Height() / 65536.0;
        repBounds = bounds;
        // Scaling both sides by the root of the area ratio gives a box of the ink's area. Bounds
        // of 1 by 0.5 em with 0.125 of ink give sqrt(0.125 / 0.5) = 0.5, so the box becomes 0.5 by
        // 0.25.
        repBounds.ScaleAboutCenter(long(DoubleToFixed(std::sqrt(area / (w * h)))));
        repArea = float(area);
    }
    loaded = 1;
    return true;
}

void CCharCacheElement::Release(Fixed size) {
    for (CQueue* q = sizeCaches.Begin(); q != sizeCaches.End(); q = q->next) {
        auto* cache = static_cast<CScaledBitmapCache*>(q);
        if (cache->size != size) continue;
        for (CCachedBitmap*& b : cache->bitmaps)
            if (b) {
                // The bitmap is also linked in the font's own list; RemoveBitmap unlinks it there,
                // lowers the count and frees it.
                font->RemoveBitmap(b);
                b = nullptr;
            }
        CQueue::Remove(cache);
        // The cache goes after its bitmaps because they point back to it through owner. A single
        // match is enough: GetCharacterBitmap adds a cache only when it finds none of that size.
        delete cache;
        return;
    }
}

// Returns the element to the unloaded state. It needs font, which LoadOutline sets, so an element
// that was never loaded is left alone.
void CCharCacheElement::Term() {
    if (!loaded) return;
    while (!sizeCaches.Empty()) {
        auto* cache = static_cast<CScaledBitmapCache*>(sizeCaches.Begin());
        for (CCachedBitmap*& b : cache->bitmaps)
            if (b) {
                font->RemoveBitmap(b);
                b = nullptr;
            }
        CQueue::Remove(cache);
        delete cache;
    }
    DeleteList(contours);
    loaded = 0;
}

// Adds to the totals without clearing them; CFont::Status zeroes them first. The bytes cover
// bitmaps with their headers, not outlines.
void CCharCacheElement::Status(long& loadedCount, long& caches, long& bitmaps, long& bytes) const {
    if (!loaded) return;
    ++loadedCount;
    for (CQueue* q = sizeCaches.Begin(); q != sizeCaches.End(); q = q->next) {
        ++caches;
        for (CCachedBitmap* b : static_cast<CScaledBitmapCache*>(q)->bitmaps)
            if (b) {
                ++bitmaps;
                bytes += long(sizeof(CCachedBitmap)) + b->capacity;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// The font

CFont::CFont(TKVFont* platformFont, CScanConverterBase* converter, CFontList* list)
    : mPlatformFont(platformFont), mList(list), mConverter(converter) {
    if (mPlatformFont) mPlatformFont->AddRef();
}

// Visits the slots of allocated blocks whether or not their character was asked for, so f must
// cope with an element whose loaded is 0.
template <class F>
void CFont::ForEachElement(F f) const {
    if (mBlock)
        for (UInt32 i = 0; i < kElementsPerBlock; ++i) f(mBlock[i]);
    if (mPages)
        for (UInt32 p = 0; p < 256; ++p)
            if (mPages[p])
                for (UInt32 i = 0; i < kElementsPerBlock; ++i) f(mPages[p][i]);
}

CFont::~CFont() {
    // Comes first because Term calls back into RemoveBitmap, which needs the bitmap list and
    // count, and because the elements die with their blocks.
    ForEachElement([](CCharCacheElement& e) { e.Term(); });
    delete[] mBlock;
    if (mPages)
        for (UInt32 p = 0; p < 256; ++p) delete[] mPages[p];
    delete[] mPages;
    // Bitmaps of elements already gone cannot remain, but the list is emptied all the same.
    while (!mBitmaps.Empty()) RemoveBitmap(static_cast<CCachedBitmap*>(mBitmaps.Begin()));
    DeleteList(mSizeUses);
    if (mPlatformFont) mPlatformFont->Release();
}

// Codes below 256 use mBlock, so page 0 of mPages stays null. Code 0x20AC is slot 0xAC of page
// 0x20. With make false nothing is allocated, and a pointer that comes back may still be to an
// unloaded element.
CCharCacheElement* CFont::Element(UInt32 code, bool make) {
    auto makeBlock = []() -> CCharCacheElement* {
        auto* b = new (std::nothrow) CCharCacheElement[kElementsPerBlock];
        if (b)
            for (UInt32 i = 0; i < kElementsPerBlock; ++i) b[i].Init();
        return b;
    };
    if (code < kElementsPerBlock) {
        if (!mBlock && make) mBlock = makeBlock();
        return mBlock ? &mBlock[code] : nullptr;
    }
    if (code > 0xFFFF) return nullptr;
    if (!mPages) {
        if (!make) return nullptr;
        mPages = new (std::nothrow) CCharCacheElement*[256];
        if (!mPages) return nullptr;
        // Array new leaves the pointers unset, while a null entry is what marks a page as not yet
        // made.
        std::fill(mPages, mPages + 256, nullptr);
    }
    CCharCacheElement*& page = mPages[(code >> 8) & 0xFF];
    if (!page && make) page = makeBlock();
    return page ? &page[code & 0xFF] : nullptr;
}

bool CFont::ReferenceCharacter(UInt32 code) {
    CCharCacheElement* e = Element(code, true);
    return e && e->LoadOutline(code, this);
}

// Null for codes above 0xFFFF or when memory runs out. The pointer stays valid as long as the
// font, since blocks are freed only in its destructor.
CCharCacheElement* CFont::CharCacheElementPointer(UInt32 code) {
    return ReferenceCharacter(code) ? Element(code, false) : nullptr;
}

void CFont::GetMetrics(UInt32 code, TCharacterMetrics& metrics) {
    metrics = TCharacterMetrics();
    if (CCharCacheElement* e = CharCacheElementPointer(code)) {
        metrics.advanceX = e->advanceX;
        metrics.advanceY = e->advanceY;
    }
}

void CFont::GetBounds(UInt32 code, CBounds& bounds) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    if (e)
        bounds = e->bounds;
    else
        bounds.Nullify();
}

void CFont::GetRepBounds(UInt32 code, CBounds& bounds) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    if (e)
        bounds = e->repBounds;
    else
        bounds.Nullify();
}

float CFont::GetRepArea(UInt32 code) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    return e ? e->repArea : 0.0f;
}

// Also true for a code that has no element at all.
bool CFont::EmptyCharacter(UInt32 code) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    return !e || e->contours.Empty();
}

// Hands out the cache's own list, not a copy. A blank character gives an empty list; null means
// there is no element.
CQueue* CFont::BeginUsingShapes(UInt32 code) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    return e ? &e->contours : nullptr;
}

Fixed CFont::GetKerningOffset(UInt32 first, UInt32 second) {
    if (!mPlatformFont || first > 0xFFFF || second > 0xFFFF) return 0;
    const float size = mPlatformFont->GetSize();
    // Written this way round so that a NaN size is refused as well.
    if (!(size > 0)) return 0;
    const float k = mPlatformFont->FindKerning((unsigned short)first, (unsigned short)second);
    // The platform value is at the font's size: -24 at size 1200 becomes -0.02 em.
    return std::isfinite(k) ? DoubleToFixed(double(k) / size) : 0;
}

// Does not touch the owner's slot, so a caller whose owner lives on has to null it.
void CFont::RemoveBitmap(CCachedBitmap* b) {
    CQueue::Remove(b);
    --mBitmapCount;
    FreeBitmap(b);
}

// The bitmap stays the font's property. A later build may reuse or free it, so use it before
// asking for another one.
CCachedBitmap* CFont::GetCharacterBitmap(UInt32 code, Fixed size, const CFixedPoint2& pen,
                                         long& xOffset) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    if (!e) return nullptr;
    // Smaller text gets finer horizontal placement: 8 phases up to 10 pixels per em, 4 up to 16, 2
    // up to 22, and a single one above that.
    short shift;
    if (size <= (10 << 16))
        shift = 3;
    else if (size <= (16 << 16))
        shift = 2;
    else if (size <= (22 << 16))
        shift = 1;
    else
        shift = 0;
    // At most 7, so a phase fits the kPhases slots of a cache.
    const SInt32 mask = (1 << shift) - 1;
    CScaledBitmapCache* cache = nullptr;
    for (CQueue* q = e->sizeCaches.Begin(); q != e->sizeCaches.End(); q = q->next)
        if (static_cast<CScaledBitmapCache*>(q)->size == size) {
            cache = static_cast<CScaledBitmapCache*>(q);
            break;
        }
    if (!cache) {
        cache = new (std::nothrow) CScaledBitmapCache;
        if (!cache) return nullptr;
        cache->size = size;
        e->sizeCaches.PushFront(cache);
    }
    // Rounds the pen to the nearest phase, in 64 bits so that the shift cannot overflow. With
    // shift 2, 5.3 gives h = 21, pixel 5 and phase 1 (5.25), while 5.9 gives h = 24 and carries to
    // pixel 6, phase 0. To the left of zero, -0.25 gives h = -1, pixel -1 and phase 3.
    const SInt64 h = ((SInt64(pen.x) << shift) + 0x8000) >> 16;
    xOffset = long(h >> shift);
    const short phase = short(h & mask);
    // A hit leaves the font's list as it is; that order follows building, not use.
    if (cache->bitmaps[phase]) return cache->bitmaps[phase];
    CCachedBitmap* b = BuildCachedBitmap(code, size, phase, shift);
    if (b) {
        b->owner = cache;
        cache->bitmaps[phase] = b;
    }
    return b;
}

// The result is in the font's list but in no slot yet; GetCharacterBitmap sets the owner and the
// slot afterwards.
CCachedBitmap* CFont::BuildCachedBitmap(UInt32 code, Fixed size, short phase, short shift) {
    CCharCacheElement* e = CharCacheElementPointer(code);
    if (!e || !mConverter) return nullptr;
    CAffine2D t;
    // Scales ems to pixels and moves right by the phase's fraction: phase 3 with shift 2 is 49152,
    // or 0.75 pixel.
    t.Init(size, 0, 0, size, Fixed((SInt32(phase) * 65536) >> shift), 0);
    CBounds b = e->bounds;
    CRect box(0, 0, 0, 0);
    // A character without contours keeps the empty box and still gets a bitmap of zero bytes, so
    // it is not built again at each request.
    if (!b.Null()) {
        t.TransformBounds(&b);
        b.ConvertToRect(box);
    }
    const SInt64 width = SInt64(box.right) - box.left, height = SInt64(box.bottom) - box.top;
    if (width < 0 || height < 0) return nullptr;
    const SInt64 n = width * height;
    // A box of 180 by 180 pixels, 32400 bytes, still fits; one of 181 by 181, 32761 bytes, yields
    // null.
    if (n > kLargestBitmap) return nullptr;

    CCachedBitmap* block = nullptr;
    if (mBitmapCount >= kBitmapBudget) {
        // Searching from the front finds the earliest built block that is large enough.
        for (CQueue* q = mBitmaps.Begin(); q != mBitmaps.End(); q = q->next)
            if (static_cast<CCachedBitmap*>(q)->capacity >= n) {
                block = static_cast<CCachedBitmap*>(q);
                break;
            }
        if (block) {
            CQueue::Remove(block);
            // A reused block counts as newly built and goes to the end of the queue.
            mBitmaps.PushBack(block);
            // The former character must lose its slot, or it would be drawn with the new glyph's
            // pixels. The comparison ensures that only a slot still holding this block is cleared.
            if (block->owner && block->owner->bitmaps[block->phase] == block)
                block->owner->bitmaps[block->phase] = nullptr;
        } else if (!mBitmaps.Empty()) {
            auto* oldest = static_cast<CCachedBitmap*>(mBitmaps.Begin());
            if (oldest->owner && oldest->owner->bitmaps[oldest->phase] == oldest)
                oldest->owner->bitmaps[oldest->phase] = nullptr;
            // No block was large enough, so the oldest makes room and the count returns to the
            // budget once the new one is added.
            RemoveBitmap(oldest);
        }
    }
    if (!block) {
        // Rounds up to a multiple of 16, 33 to 48 for instance. The limit is itself a multiple of
        // 16, so the result cannot exceed SInt16.
        const SInt16 capacity = SInt16((n + 15) & ~SInt64(15));
        // One allocation holds the header and the coverage right behind it, where Coverage()
        // looks.
        void* memory = ::operator new(sizeof(CCachedBitmap) + size_t(capacity), std::nothrow);
        if (!memory) return nullptr;
        block = new (memory) CCachedBitmap;
        block->capacity = capacity;
        mBitmaps.PushBack(block);
        ++mBitmapCount;
    }
    block->owner = nullptr;
    block->phase = phase;
    block->box = box;
    // A reused block still holds the previous glyph. The whole capacity is cleared, not just the n
    // bytes in use.
    std::fill(block->Coverage(), block->Coverage() + block->capacity, UInt8(0));
    if (n > 0) {
        // Moves the box's top left corner to the origin, where the mask begins.
        t.Translate(CFixedVector2(long(-box.left) << 16, long(-box.top) << 16));
        CMask8 mask;
        // The narrowing to short is harmless: with n above 0, both sides are at least 1 and their
        // product is within the limit.
        mask.Init(short(height), short(width), block->Coverage());
        const CRect clip(0, 0, SInt32(height), SInt32(width));
        for (CQueue* q = e->contours.Begin(); q != e->contours.End(); q = q->next)
            RenderShapeIntoMask8(mConverter, ShapeOf(q), &t, &mask, &clip);
    }
    return block;
}

void CFont::CachedDrawCharacter(CPicture* picture, UInt32 code, Fixed size, CFixedPoint2& pen,
                                CPixel colour, Fixed opacity, short method, const CRect* clip) {
    // A space needs its advance only, so no size cache or bitmap is made for it.
    if (code == 0x20) {
        ReferenceCharacter(code);
    } else {
        long xOffset = 0;
        CCachedBitmap* b = GetCharacterBitmap(code, size, pen, xOffset);
        if (!b) return;
        if (picture && picture->HasPixels() && b->Width() > 0 && b->Height() > 0) {
            CRect dest(0, 0, SInt32(picture->Height()), SInt32(picture->Width()));
            if (clip) dest.Intersect(*clip);
            // Nearest whole pixel, so 7.5 becomes 8; the phases are horizontal only.
            const SInt32 dy = SInt32((SInt64(pen.y) + 0x8000) >> 16);
            // The box already contains the phase's fraction, leaving whole pixels to add. The
            // order is top, left, bottom, right.
            CRect glyph(b->box.top + dy, b->box.left + SInt32(xOffset), b->box.bottom + dy,
                        b->box.right + SInt32(xOffset));
            CRect r = glyph;
            r.Intersect(dest);
            if (!dest.Null() && r.right > r.left && r.bottom > r.top) {
                CMask8 whole;
                whole.Init(short(b->Height()), short(b->Width()), b->Coverage());
                // The visible part in the glyph's own coordinates, while r has it in the
                // picture's. A glyph starting at column -2 of the picture begins here at its
                // column 2.
                CRect inGlyph(r.top - glyph.top, r.left - glyph.left, r.bottom - glyph.top,
                              r.right - glyph.left);
                CRect glyphFrame(0, 0, SInt32(b->Height()), SInt32(b->Width()));
                CMask8 part;
                whole.SubSlice(&glyphFrame, &inGlyph, &part);
                CRect pictureFrame(0, 0, SInt32(picture->Height()), SInt32(picture->Width()));
                CPicture target;
                picture->SubSlice(&pictureFrame, &r, &target);
                if (part.HasPixels() && target.HasPixels())
                    part.Composite(&target, colour, method, opacity);
            }
        }
    }
    if (CCharCacheElement* e = Element(code, false); e && e->loaded) {
        // Advances by the unrounded amount, so the rounding to phases does not build up along a
        // line. An advance of 0.5 em at size 12 moves the pen 6 pixels.
        pen.x += ZFixMul(e->advanceX, size);
        pen.y += ZFixMul(e->advanceY, size);
    }
}

CFont::SizeUse* CFont::FindSizeUse(Fixed size) const {
    for (CQueue* q = mSizeUses.Begin(); q != mSizeUses.End(); q = q->next)
        if (static_cast<SizeUse*>(q)->size == size) return static_cast<SizeUse*>(q);
    return nullptr;
}

// After true the object is gone, and the caller must not touch a member again.
bool CFont::SelfDelete() {
    if (mReferences > 0 || !mSizeUses.Empty() || mList) return false;
    delete this;
    return true;
}

SInt32 CFont::AddRef() { return ++mReferences; }

SInt32 CFont::Release() {
    if (mReferences > 0) --mReferences;
    // Copied first, because the members may no longer exist after SelfDelete.
    const SInt32 left = mReferences;
    if (SelfDelete()) return 0;
    return left;
}

// Counts the users of one size apart from the plain references. Gives the new number of users, or
// 0 when memory runs out.
SInt32 CFont::AddRef(Fixed size) {
    SizeUse* use = FindSizeUse(size);
    if (!use) {
        use = new (std::nothrow) SizeUse;
        if (!use) return 0;
        use->size = size;
        mSizeUses.PushBack(use);
    }
    return ++use->users;
}

// When the last user of a size leaves, that size's bitmaps go for all characters, while the
// outlines stay loaded. A size with no recorded use is ignored.
SInt32 CFont::Release(Fixed size) {
    SizeUse* use = FindSizeUse(size);
    if (!use) return 0;
    if (--use->users > 0) return mReferences;
    // Unlinked before SelfDelete runs, since that refuses while a size use remains.
    CQueue::Remove(use);
    delete use;
    ForEachElement([size](CCharCacheElement& e) {
        if (e.loaded) e.Release(size);
    });
    SelfDelete();
    return 0;
}

void CFont::Status(long& references, long& sizes, long& loadedCount, long& caches, long& bitmaps,
                   long& bytes) const {
    references = mReferences;
    sizes = mSizeUses.Count();
    loadedCount = caches = bitmaps = bytes = 0;
    ForEachElement(
        [&](const CCharCacheElement& e) { e.Status(loadedCount, caches, bitmaps, bytes); });
}

// ---------------------------------------------------------------------------------------------
// The list

CFontList::CFontList(TFontList* platformList, CScanConverterBase* converter)
    : mPlatformList(platformList), mConverter(converter) {}

// References are not consulted, so font pointers obtained from the list are dead after this even
// if AddRef was called on them.
CFontList::~CFontList() {
    while (!mFonts.Empty()) {
        auto* f = static_cast<CFont*>(mFonts.Begin());
        CQueue::Remove(f);
        f->Detach();
        delete f;
    }
}

namespace {
// The display name serves for sorting; lookups by name use the other one.
std::string NameOf(TKVFont* f, bool display) {
    TKVDynamicString s;
    if (display)
        f->GetDisplayName(s);
    else
        f->GetName(s);
    return std::string(s);
}
}  // namespace

std::string CFont::Name() const {
    return mPlatformFont ? NameOf(mPlatformFont, false) : std::string();
}

CFont* CFontList::Append(TKVFont* platformFont) {
    auto* f = new (std::nothrow) CFont(platformFont, mConverter, this);
    if (f) mFonts.PushBack(f);
    return f;
}

// An empty list is filled in order of display name. A list that already has fonts keeps its order,
// and new ones are appended through GetFont, which also avoids duplicates.
long CFontList::AddAllOutlineFonts() {
    if (!mPlatformList) return 0;
    // Taken before the loop, since the first insertion makes the list non-empty.
    const bool wasEmpty = mFonts.Empty();
    for (UInt32 i = 0; i < mPlatformList->CountFonts(); ++i) {
        TKVFont* pf = mPlatformList->At(long(i));
        if (!pf || (pf->GetFontType() != kKVFontQuadratic && pf->GetFontType() != kKVFontCubic))
            continue;
        if (!wasEmpty) {
            GetFont(pf);
            continue;
        }
        auto* f = new (std::nothrow) CFont(pf, mConverter, this);
        if (!f) continue;
        const std::string name = NameOf(pf, true);
        // The list head stands for the end: with no greater name found, the font goes last.
        // Between B and D, a font named C stops at D and is put before it.
        CQueue* before = &mFonts;
        for (CQueue* q = mFonts.Begin(); q != mFonts.End(); q = q->next)
            if (NameOf(static_cast<CFont*>(q)->PlatformFont(), true) > name) {
                before = q;
                break;
            }
        CQueue::Insert(before->prev, f);
    }
    return 0;
}

// Matches by pointer, so two platform fonts with the same name get separate caches.
CFont* CFontList::GetFont(TKVFont* platformFont) {
    if (!platformFont) return nullptr;
    for (CQueue* q = mFonts.Begin(); q != mFonts.End(); q = q->next)
        if (static_cast<CFont*>(q)->PlatformFont() == platformFont) return static_cast<CFont*>(q);
    return Append(platformFont);
}

CFont* CFontList::LoadFont(const char* name) {
    if (!name) name = "";
    for (CQueue* q = mFonts.Begin(); q != mFonts.End(); q = q->next) {
        TKVFont* pf = static_cast<CFont*>(q)->PlatformFont();
        if (pf && strcasecmp(NameOf(pf, false).c_str(), name) == 0) return static_cast<CFont*>(q);
    }
    if (!mPlatformList) return nullptr;
    TKVDynamicString wanted;
    wanted.FromCPtr(name);
    TKVFont* pf = nullptr;
    mPlatformList->FindFont(wanted, pf);
    if (!pf) return nullptr;
    // The platform list may answer with a font of another name. That font can already have a cache
    // the name search passed over, so it is looked up by pointer before a second one is made.
    if (strcasecmp(NameOf(pf, false).c_str(), name) != 0)
        for (CQueue* q = mFonts.Begin(); q != mFonts.End(); q = q->next)
            if (static_cast<CFont*>(q)->PlatformFont() == pf) return static_cast<CFont*>(q);
    return Append(pf);
}

// Searches the platform list, so it can find a font that has no cache yet; an existing cache is
// reused.
CFont* CFontList::LoadFontStartingWith(const char* prefix) {
    if (!prefix || !mPlatformList) return nullptr;
    const size_t n = strlen(prefix);
    for (UInt32 i = 0; i < mPlatformList->CountFonts(); ++i) {
        TKVFont* pf = mPlatformList->At(long(i));
        if (!pf || strncasecmp(NameOf(pf, false).c_str(), prefix, n) != 0) continue;
        for (CQueue* q = mFonts.Begin(); q != mFonts.End(); q = q->next)
            if (static_cast<CFont*>(q)->PlatformFont() == pf) return static_cast<CFont*>(q);
        return Append(pf);
    }
    return nullptr;
}
