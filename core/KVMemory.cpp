/*
 * Allocates small requests from pools of equal-sized items and gives larger ones a system block of
 * their own. Both kinds carry a KVMemMgrData header just before the address handed out, and its
 * marker tells KVfree, KVrealloc and KVMemGetMaxSize how to treat the block. Pool blocks, large
 * blocks and the manager itself get their memory through KVCheckAlloc, which consults an optional
 * checker and can fall back on temporary memory. Failures are recorded in gLastError. The state is
 * global and taken without locks.
 */
#include "core/KVMemory.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "core/KVMemCopy.h"
#include "core/KVRandom.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PoolPoisoning.h"
#include "platform/core/Ticks.h"

namespace {

constexpr UInt32 kItemHeader = sizeof(KVMemMgrData);

KVMemMgr* gMemMgr = nullptr;
// Holds the latest failure; a successful call does not reset it, so it means something only after
// a call has failed.
KVErr gLastError = kKVNoErr;

KVMemCheckerProc gChecker = nullptr;
void* gCheckerPrivate = nullptr;
bool gCheckerDisabled = false;
// Set while the checker runs, so that an allocation made by the checker goes straight to the
// system instead of calling the checker again.
bool gInsideChecker = false;
bool gUseTempMemory = true;

bool gMemFailureOn = false;
// These starting bounds are the ones KVToggleMemFailure(1000) computes; 999 values lie strictly
// between them.
UInt32 gMemFailureLow = 0x7FFFFE0B;
UInt32 gMemFailureHigh = 0x800001F3;
TKVRandom gMemFailureRandom;
bool gMemFailureSeeded = false;

KVPurgeProc gPurgeProc = nullptr;
Handle gEmergencyReserve = nullptr;
bool gInGrowZone = false;

inline void setError(KVErr e) { gLastError = e; }

inline KVMemMgrData* headerOf(void* p) {
    return reinterpret_cast<KVMemMgrData*>(static_cast<UInt8*>(p) - kItemHeader);
}

inline void* addressOf(KVMemMgrData* h) { return reinterpret_cast<UInt8*>(h) + kItemHeader; }

// Blocks from the temporary-memory fallback are master pointers of handles.
Handle handleOf(Ptr p) { return RecoverHandle(p); }

// The usable size of a system block, header excluded.
UInt32 systemUsableSize(KVMemMgrData* h) {
    const Size total = SysDepGetSize(reinterpret_cast<Ptr>(h));
    // The comparison is made on signed sizes, so a block no larger than the header gives 0 and not
    // a huge unsigned number.
    return total > Size(kItemHeader) ? UInt32(total - kItemHeader) : 0;
}

// The pool block of an item in use, or null when its header does not describe one of ours.
KVMemMgrBlock* poolBlockOf(KVMemMgrData* h) {
    KVMemMgr* mgr = gMemMgr;
    if (!mgr || h->poolIndex >= mgr->GetPoolCount()) return nullptr;
    const SInt32 size = mgr->GetPoolSize(h->poolIndex);
    // In an item in use this is its own distance from the block's start. Past the block header it
    // must be a whole number of strides, a stride being the pool's size plus the item header. The
    // arithmetic is tested first because the block address is derived from it and then read.
    const SInt32 offset = h->offset;
    if (size < 0 || offset < SInt32(kKVMemBlockHeaderSize) ||
        offset >= SInt32(kKVMemBlockSize - kItemHeader) ||
        (offset - SInt32(kKVMemBlockHeaderSize)) % (size + SInt32(kItemHeader)) != 0)
        return nullptr;
    auto* block = reinterpret_cast<KVMemMgrBlock*>(reinterpret_cast<UInt8*>(h) - offset);
    if (block->GetBlockSize() != kKVMemBlockSize || block->GetPoolID() != h->poolIndex)
        return nullptr;
    return block;
}

// The usable size of a block in use, or false for a header that is neither kind in use.
bool usableSize(KVMemMgrData* h, UInt32& size) {
    if (h->marker == kKVMemSystemUsed) {
        size = systemUsableSize(h);
        return true;
    }
    if (h->marker == kKVMemPoolItemUsed && poolBlockOf(h)) {
        // This is the size of the pool's items, which can exceed the request: 100 bytes come from
        // the 112-byte pool.
        size = UInt32(gMemMgr->GetPoolSize(h->poolIndex));
        return true;
    }
    return false;
}

// The position is the pool index that KVMemPoolIndexFor computes, so the two must change together.
// It never yields 9 to 11: 32 bytes map to 8 and 33 bytes to 12.
constexpr SInt16 kBuiltInSizes[kKVMemFirstRegisteredPool] = {
    0,    4,    8,    12,   16,   20,   24,  28,  32,  0,   0,   0,   40,  48,  56,   64,   80,
    96,   112,  128,  160,  192,  224,  256, 320, 384, 448, 512, 640, 768, 896, 1024, 1280, 1536,
    1792, 2048, 2560, 3072, 3584, 4096, 0,   0,   0,   0,   0,   0,   0,   0,   0,    0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pool blocks

KVMemMgrData* KVMemMgrBlock::FirstItem() {
    return reinterpret_cast<KVMemMgrData*>(reinterpret_cast<UInt8*>(this) + kKVMemBlockHeaderSize);
}

// An item's header must start below this address. Build stops at the same bound, so the walks in
// CheckMemory and the report visit exactly the items it laid out. An item that would end exactly
// at the block's end is left out.
const UInt8* KVMemMgrBlock::Limit() const {
    return reinterpret_cast<const UInt8*>(this) +
           (SInt32(kKVMemBlockSize - kItemHeader) - mItemSize);
}

KVMemMgrData* KVMemMgrBlock::NextData(KVMemMgrData* item) const {
    return reinterpret_cast<KVMemMgrData*>(reinterpret_cast<UInt8*>(item) + mItemSize +
                                           kItemHeader);
}

KVMemMgrData* KVMemMgrBlock::ItemAt(UInt32 offset) {
    return reinterpret_cast<KVMemMgrData*>(reinterpret_cast<UInt8*>(this) + offset);
}

KVMemMgrBlock* KVMemMgrBlock::Build(void* memory, UInt16 poolIndex, UInt16 itemSize) {
    auto* b = static_cast<KVMemMgrBlock*>(memory);
    b->mNext = b->mPrev = nullptr;
    // 0 can mark the end of the free list because offset 0 is the block's own header and never an
    // item.
    b->mFreeHead = 0;
    b->mReserved = 0;
    b->mBlockSize = kKVMemBlockSize;
    b->mNbrAlloc = 0;
    b->mPoolID = poolIndex;
    b->mItemSize = itemSize;
    const SInt32 limit = SInt32(kKVMemBlockSize - kItemHeader) - itemSize;
    const SInt32 stride = itemSize + SInt32(kItemHeader);
    KVMemMgrData* previous = nullptr;
    for (SInt32 off = kKVMemBlockHeaderSize; off < limit; off += stride) {
        KVMemMgrData* item = b->ItemAt(UInt32(off));
        item->marker = kKVMemPoolItemFree;
        item->poolIndex = UInt8(poolIndex);
        item->offset = 0;
        // A free item's offset field links to the next free item, here in address order; the last
        // one keeps the 0 that ends the list.
        if (previous)
            previous->offset = SInt16(off);
        else
            b->mFreeHead = UInt16(off);
        previous = item;
    }
    // Free items and the tail of the block are poisoned. Headers stay readable (poisoning works
    // on 8-byte granules and never takes an addressable granule's start), as the pools read them.
    for (SInt32 off = kKVMemBlockHeaderSize; off < limit; off += stride)
        poisonPoolBytes(b->ItemAt(UInt32(off) + kItemHeader), size_t(itemSize));
    // The tail begins after the last whole stride. With a stride of 20 and 50 bytes between the
    // block header and the limit, items start at 0, 20 and 40, the division rounds up to 3, and
    // the tail lies 60 bytes past the header.
    const UInt32 tail = UInt32(kKVMemBlockHeaderSize) +
                        UInt32((std::max<SInt32>(limit - SInt32(kKVMemBlockHeaderSize), 0) +
                                stride - 1) / stride * stride);
    if (tail < kKVMemBlockSize) poisonPoolBytes(b->ItemAt(tail), kKVMemBlockSize - tail);
    return b;
}

KVMemMgrData* KVMemMgrBlock::FindMemToAlloc() {
    if (mFreeHead == 0) return nullptr;
    const UInt32 off = mFreeHead;
    KVMemMgrData* item = off < kKVMemBlockSize - kItemHeader ? ItemAt(off) : nullptr;
    if (!item || item->marker != kKVMemPoolItemFree) {
        // A damaged free list: the block is taken out of service.
        mFreeHead = 0;
        setError(kKVErrMemory);
        return nullptr;
    }
    // The link to the next free item must be read before the field is reused: from here on it
    // holds the item's own offset, which poolBlockOf needs to get back to the block.
    mFreeHead = UInt16(item->offset);
    item->offset = SInt16(off);
    item->marker = kKVMemPoolItemUsed;
    ++mNbrAlloc;
    return item;
}

// ---------------------------------------------------------------------------------------------
// The manager

KVMemMgr::KVMemMgr() : mPoolCount(kKVMemFirstRegisteredPool) {
    for (SInt16 i = 0; i < kKVMemPoolIndices; ++i) {
        mFirst[i] = mCurrent[i] = nullptr;
        mRequests[i] = 0;
        mSizes[i] = i < kKVMemFirstRegisteredPool ? kBuiltInSizes[i] : 0;
    }
}

KVMemMgr* KVMemMgr::Instance() {
    if (!gMemMgr) {
        // The memory cannot come from KVmalloc, which calls Instance itself and would recurse. If
        // this fails, the pointer stays null and the next call tries again.
        Ptr p = KVCheckAlloc(sizeof(KVMemMgr));
        if (p) gMemMgr = new (p) KVMemMgr();
    }
    return gMemMgr;
}

KVMemMgr* KVMemMgr::Existing() { return gMemMgr; }

SInt16 KVMemMgr::GetPoolSize(SInt16 index) const {
    return index >= 0 && index < kKVMemPoolIndices ? mSizes[index] : 0;
}

KVMemMgrBlock* KVMemMgr::GetFirstBlock(SInt16 index) const {
    return index >= 0 && index < kKVMemPoolIndices ? mFirst[index] : nullptr;
}

KVMemMgrBlock* KVMemMgr::GetCurrentBlock(SInt16 index) const {
    return index >= 0 && index < kKVMemPoolIndices ? mCurrent[index] : nullptr;
}

SInt32 KVMemMgr::GetAllocRequests(SInt16 index) const {
    return index >= 0 && index < kKVMemPoolIndices ? mRequests[index] : 0;
}

// The last argument must be the real end of the chain, or null for an empty one: the new block is
// hung on it, and any blocks after it would be cut off.
KVMemMgrBlock* KVMemMgr::AddNewBlock(SInt16 index, KVMemMgrBlock* last) {
    // A size that cannot hold one item would only pile up empty blocks.
    if (mSizes[index] < 0 ||
        SInt32(kKVMemBlockHeaderSize) >= SInt32(kKVMemBlockSize - kItemHeader) - mSizes[index])
        return nullptr;
    Ptr memory = KVCheckAlloc(kKVMemBlockSize);
    if (!memory) return nullptr;
    KVMemMgrBlock* b = KVMemMgrBlock::Build(memory, UInt16(index), UInt16(mSizes[index]));
    b->mPrev = last;
    if (last)
        last->mNext = b;
    else
        mFirst[index] = b;
    return b;
}

// Tries the block that served last, then the chain from its start, then a new block. The index is
// not checked here, so callers must pass one below the pool count.
KVMemMgrData* KVMemMgr::AllocMem(SInt16 index) {
    ++mRequests[index];
    KVMemMgrData* item = mCurrent[index] ? mCurrent[index]->FindMemToAlloc() : nullptr;
    if (!item) {
        KVMemMgrBlock* last = nullptr;
        for (KVMemMgrBlock* b = mFirst[index]; b && !item; b = b->mNext) {
            // When the walk finds nothing it has reached the end of the chain, so last is the
            // block AddNewBlock must append to.
            last = b;
            if ((item = b->FindMemToAlloc()) != nullptr) mCurrent[index] = b;
        }
        if (!item) {
            if (KVMemMgrBlock* b = AddNewBlock(index, last)) {
                if ((item = b->FindMemToAlloc()) != nullptr) mCurrent[index] = b;
            }
        }
        if (!item) {
            setError(kKVErrMemory);
            return nullptr;
        }
    }
    item->poolIndex = UInt8(index);
    // The whole item is opened, not just the bytes asked for, because KVMemGetMaxSize reports that
    // size and KVrealloc may copy all of it.
    unpoisonPoolBytes(addressOf(item), size_t(mSizes[index]));
    return item;
}

void KVMemMgr::ReleaseBlock(KVMemMgrBlock* b) {
    const SInt16 index = SInt16(b->mPoolID);
    if (b == mFirst[index]) return;  // the first block of a chain stays for good
    // The current block may be the one going away; with null here, the next AllocMem searches from
    // the first block.
    mCurrent[index] = nullptr;
    if (b->mPrev) b->mPrev->mNext = b->mNext;
    if (b->mNext) b->mNext->mPrev = b->mPrev;
    // The memory leaves the pools, so no part of it may stay poisoned for its next owner.
    unpoisonPoolBytes(b, kKVMemBlockSize);
    SysDepFree(reinterpret_cast<Ptr>(b));
}

SInt16 KVMemMgr::RegisterPool(SInt32 size) {
    if (mPoolCount >= kKVMemPoolIndices) {
        setError(kKVErrGeneric);
        return -1;
    }
    const SInt16 index = mPoolCount++;
    mSizes[index] = size <= 0 ? 0 : SInt16(size);
    return index;
}

// Tests the markers of pool items only and stops at the first bad one. A header directly follows
// the previous item's bytes, so a write past the end of that item lands on it. Large system blocks
// are in no chain and are not visited.
bool KVMemMgr::CheckMemory() {
    for (SInt16 i = 0; i < mPoolCount; ++i) {
        for (KVMemMgrBlock* b = mFirst[i]; b; b = b->mNext) {
            for (KVMemMgrData* item = b->FirstItem();
                 reinterpret_cast<const UInt8*>(item) < b->Limit(); item = b->NextData(item)) {
                if (item->marker != kKVMemPoolItemFree && item->marker != kKVMemPoolItemUsed) {
                    setError(kKVErrMemory);
                    return false;
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Allocation

SInt16 GetLog2(SInt16 n) {
    // The result is log2 rounded up, but at least 1: 32 gives 5 and 33 gives 6.
    if (n <= 2) return 1;
    SInt16 log = 2;
    while (log < 15 && SInt32(n) > (SInt32(1) << log)) ++log;
    return log;
}

// Up to 32 bytes the pools are 4 apart; above that each power of two is split into four steps. For
// n = 100 the log is 7, 99 >> 4 is 6, and 6 + 28 - 16 = 18, the 112-byte pool. n must be at least
// 1 and fit in 16 signed bits, which KVmalloc sees to.
SInt16 KVMemPoolIndexFor(UInt32 n) {
    const SInt16 log = GetLog2(SInt16(n));
    if (log <= 5) return SInt16(((n - 1) >> 2) + 1);
    return SInt16(((n - 1) >> (log - 3)) + 4 * log - 16);
}

void* KVmalloc(UInt32 n) {
    if (!KVMemMgr::Instance()) {
        setError(kKVErrMemory);
        return nullptr;
    }
    if (MemFailure()) {
        setError(kKVErrMemory);
        return nullptr;
    }
    // A request for 0 bytes gives null without setting an error.
    if (n == 0) return nullptr;
    if (n > kKVMemLargestPooled) {
        // The header must not wrap the 32-bit size into a small block.
        if (n > 0xFFFFFFFFu - kItemHeader) {
            setError(kKVErrMemory);
            return nullptr;
        }
        Ptr p = KVCheckAlloc(n + kItemHeader);
        if (!p) {
            setError(kKVErrMemory);
            return nullptr;
        }
        auto* h = reinterpret_cast<KVMemMgrData*>(p);
        *h = {kKVMemSystemUsed, 0, 0};
        return addressOf(h);
    }
    KVMemMgrData* item = gMemMgr->AllocMem(KVMemPoolIndexFor(n));
    if (!item) {
        setError(kKVErrMemory);
        return nullptr;
    }
    return addressOf(item);
}

void* KVmallocPool(UInt32 size) { return KVmalloc(size); }
void* KVmallocPhysical(UInt32 size) { return KVmalloc(size); }
void* KVnewMalloc(UInt32 size) { return KVmalloc(size); }
void* KVnewArrayMalloc(UInt32 size) { return KVmalloc(size); }

void KVfree(void* p) {
    if (!p) return;
    KVMemMgrData* h = headerOf(p);
    switch (h->marker) {
        case kKVMemPoolItemUsed: {
            KVMemMgrBlock* b = poolBlockOf(h);
            if (!b) {
                setError(kKVErrMemory);
                return;
            }
            // Kept aside because the same field is about to become the link to the old list head.
            const SInt16 offset = h->offset;
            // Only the item's bytes are poisoned; its header must stay readable for the free list
            // and for noticing a second free.
            poisonPoolBytes(p, size_t(b->mItemSize));
            h->marker = kKVMemPoolItemFree;
            h->offset = SInt16(b->mFreeHead);
            b->mFreeHead = UInt16(offset);
            // This comes last, since ReleaseBlock may return the block, and with it this header,
            // to the system.
            if (--b->mNbrAlloc <= 0) gMemMgr->ReleaseBlock(b);
            return;
        }
        case kKVMemSystemUsed:
            // Marked before the release, as the header no longer belongs to this code afterwards.
            h->marker = kKVMemSystemReleased;
            SysDepFree(reinterpret_cast<Ptr>(h));
            return;
        case kKVMemPoolItemFree:
        case kKVMemSystemReleased:
            setError(kKVErrAlreadyReleased);
            return;
        default:
            setError(kKVErrMemory);
            return;
    }
}

void KVfreePool(void* p) { KVfree(p); }
void KVfreePhysical(void* p, UInt32) { KVfree(p); }
void KVdeleteFree(void* p) { KVfree(p); }
void KVdeleteArrayFree(void* p) { KVfree(p); }

// Moves the contents to a new block even when the old one would be large enough. On failure the
// old block stays allocated and the caller still owns it; a null p makes this a plain KVmalloc.
void* KVrealloc(void* p, UInt32 n) {
    if (n == 0) {
        KVfree(p);
        return nullptr;
    }
    if (MemFailure()) {
        setError(kKVErrMemory);
        return nullptr;
    }
    // The old block is checked before a new one exists, so a bad one leaks nothing.
    UInt32 oldSize = 0;
    if (p && !usableSize(headerOf(p), oldSize)) {
        setError(kKVErrMemory);
        return nullptr;
    }
    void* q = KVmalloc(n);
    if (!q) {
        setError(kKVErrMemory);
        return nullptr;
    }
    if (!p) return q;
    // The old size is the usable one: growing a 100-byte request to 200 copies 112 bytes.
    const UInt32 keep = n < oldSize ? n : oldSize;
    if (keep) KVmemcpy(q, p, keep);
    KVfree(p);
    return q;
}

void* KVreallocPool(void* p, UInt32 size) { return KVrealloc(p, size); }

void* KVcalloc(UInt32 count, UInt32 size) {
    // The product is taken in 64 bits because 65536 × 65536 would wrap to 0 in 32.
    const UInt64 total = UInt64(count) * size;
    if (total > 0xFFFFFFFFu) {
        setError(kKVErrMemory);
        return nullptr;
    }
    void* p = KVmalloc(UInt32(total));
    if (p) KVmemfill(0, p, UInt32(total));
    return p;
}

void* KVmallocAligned(UInt32 size, SInt16 shift) {
    // The distance to the block's start is kept in one byte: at most 128.
    if (shift < 0 || shift > 6) {
        setError(kKVErrParam);
        return nullptr;
    }
    const UInt32 a = 2u << shift;
    if (size > 0xFFFFFFFFu - a - 1) {
        setError(kKVErrMemory);
        return nullptr;
    }
    auto* start = static_cast<UInt8*>(KVmalloc(size + a + 1));
    if (!start) return nullptr;
    // Adding the full alignment before rounding down moves the result by 1 to a bytes, so there is
    // room for the distance byte before it. With a = 16, a start at 0x1004 gives 0x1010 and a
    // distance of 12; a start at 0x1010 gives 0x1020 and 16.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(start) + a) & ~uintptr_t(a - 1);
    UInt8* result = start + (aligned - reinterpret_cast<uintptr_t>(start));
    result[-1] = UInt8(result - start);
    return result;
}

// Takes only addresses from KVmallocAligned, since the byte before p is read as the distance to
// the block's start.
void KVfreeAligned(void* p) {
    if (!p) return;
    auto* q = static_cast<UInt8*>(p);
    KVfree(q - q[-1]);
}

UInt32 KVMemGetMaxSize(void* p) {
    UInt32 size = 0;
    if (!p || !usableSize(headerOf(p), size)) {
        setError(kKVErrMemory);
        return 0;
    }
    return size;
}

UInt32 KVMemGetMaxSizePool(void* p) { return KVMemGetMaxSize(p); }

// The block is a handle's and has no KVMemMgrData header, so it must go back through KVHighfree
// and not KVfree.
void* KVHighmalloc(UInt32 n) {
    if (MemFailure()) {
        setError(kKVErrMemory);
        return nullptr;
    }
    Handle h = NewHandle(Size(n));
    if (!h || !*h) {
        if (h) DisposeHandle(h);
        setError(kKVErrMemory);
        return nullptr;
    }
    MoveHHi(h);
    return *h;
}

void KVHighfree(void* p) { DisposeHandle(RecoverHandle(static_cast<Ptr>(p))); }

// Nothing is examined; the answer is true even for null.
bool KVIsPointerValid(void*) { return true; }

KVErr KVMemGetLastError() { return gLastError; }

SInt16 KVRegisterMemoryPool(SInt32 size) {
    KVMemMgr* mgr = KVMemMgr::Instance();
    if (!mgr) {
        setError(kKVErrMemory);
        return -1;
    }
    return mgr->RegisterPool(size);
}

// The second argument is ignored: the size registered for the pool decides how much can be used.
void* KVmallocUsingPool(SInt16 index, SInt32) {
    KVMemMgr* mgr = KVMemMgr::Instance();
    if (!mgr || index < 0 || index >= mgr->GetPoolCount()) {
        setError(kKVErrMemory);
        return nullptr;
    }
    KVMemMgrData* item = mgr->AllocMem(index);
    return item ? addressOf(item) : nullptr;
}

Ptr KVCheckAlloc(UInt32 n) {
    Ptr p = nullptr;
    if (!gChecker || gCheckerDisabled || gInsideChecker) {
        p = SysDepAlloc(Size(n));
    } else {
        bool accepted = false;
        // The checker sees the result of each attempt, even a null one. Memory it does not accept
        // is freed at once, and only kMemRetry leads to another attempt, up to four in all.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            p = SysDepAlloc(Size(n));
            gInsideChecker = true;
            const MemStatus status = gChecker(p, n, gCheckerPrivate);
            gInsideChecker = false;
            if (status == kMemAccept) {
                accepted = true;
                break;
            }
            SysDepFree(p);
            p = nullptr;
            if (status != kMemRetry) break;
        }
        // Temporary memory is tried only after a refusal, and the checker is not asked about it.
        if (!accepted) p = gUseTempMemory ? SysDepMFAlloc(Size(n)) : nullptr;
    }
    if (!p && n != 0) setError(kKVErrSystemMemory);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

void KVSetTemporaryFallback(bool on) { gUseTempMemory = on; }

void SetMemChecker(KVMemCheckerProc proc, void* priv) {
    gChecker = proc;
    gCheckerPrivate = priv;
}

void GetMemChecker(KVMemCheckerProc& proc, void*& priv) {
    proc = gChecker;
    priv = gCheckerPrivate;
}

// The previous state is saved rather than assumed to be off, so the end of an inner object leaves
// an outer one's setting in force.
CWhileInMemCheckerDisable::CWhileInMemCheckerDisable() : mSaved(gCheckerDisabled) {
    gCheckerDisabled = true;
}
CWhileInMemCheckerDisable::~CWhileInMemCheckerDisable() { Clean(); }
void CWhileInMemCheckerDisable::Clean() { gCheckerDisabled = mSaved; }

// One call both centres the window and flips the switch, so a second call turns the failures off
// again.
void KVToggleMemFailure(UInt32 window) {
    gMemFailureLow = 0x7FFFFFFFu - window / 2;
    gMemFailureHigh = gMemFailureLow + window;
    gMemFailureOn = !gMemFailureOn;
}

bool MemFailure() {
    if (!gMemFailureSeeded) {
        gMemFailureRandom.SetSeed(TickCount());
        gMemFailureSeeded = true;
    }
    if (!gMemFailureOn) return false;
    const UInt32 r = gMemFailureRandom.Rand();
    return r > gMemFailureLow && r < gMemFailureHigh;
}

void InitKVMemory(KVPurgeProc purge) {
    gPurgeProc = purge;
    SetGrowZone(NewGrowZoneUPP(MyGrowZone));
    if (!gEmergencyReserve) gEmergencyReserve = NewEmptyHandle();
}

namespace {
bool handleCanBeEmptied(Handle h) {
    // An empty handle has a null master pointer and nothing to give back; the other two are
    // handles the Memory Manager is working on.
    return h && *h && h != LMGetGZRootHnd() && h != LMGetGZMoveHnd();
}
}  // namespace

long MyGrowZone(Size needed) {
    // Purging can itself run out of memory and call this function again; the inner call reports
    // that it freed nothing.
    if (gInGrowZone) return 0;
    gInGrowZone = true;
    const long savedA5 = SetCurrentA5();
    long result = 0;
    SInt32 clientResult = 0;
    if (gPurgeProc) gPurgeProc(needed, &clientResult);
    if (clientResult == 0) {
        // The handles being grown or moved must survive the purge.
        Handle root = LMGetGZRootHnd(), moving = LMGetGZMoveHnd();
        SInt8 rootState = 0, movingState = 0;
        if (root) {
            rootState = HGetState(root);
            HNoPurge(root);
        }
        if (moving) {
            movingState = HGetState(moving);
            HNoPurge(moving);
        }
        PurgeMem(needed);
        // Restored in reverse order. If both are the same handle, movingState was read after
        // HNoPurge(root), so rootState, written last, brings back the original state.
        if (moving) HSetState(moving, movingState);
        if (root) HSetState(root, rootState);
        if (MaxMem(nullptr) >= needed) {
            result = 1;
        } else if (handleCanBeEmptied(gEmergencyReserve)) {
            EmptyHandle(gEmergencyReserve);
            result = 1;
        }
    }
    SetA5(savedA5);
    gInGrowZone = false;
    return result;
}

// Each size is compared with the free memory by itself, not their sum. If either is too large,
// both are set to the free amount.
bool PreparePhysicalMemory(long& size1, long& size2) {
    const long free = SysDepFreeMem();
    if (free >= size1 && free >= size2) return true;
    size1 = size2 = free;
    return false;
}

void InitKVMemorySMP() {}
void TerminateKVMemorySMP() {}
void ChangeDibsMem(long) {}

// ---------------------------------------------------------------------------------------------
// System layer

Ptr SysDepAlloc(Size size) { return NewPtr(size); }

void SysDepFree(Ptr p) {
    if (!p) return;
    // This relies on RecoverHandle returning null for a block made by NewPtr. The test is needed
    // because blocks from SysDepMFAlloc belong to handles and must be disposed of as such.
    if (Handle h = handleOf(p))
        DisposeHandle(h);
    else
        DisposePtr(p);
}

Size SysDepGetSize(Ptr p) {
    if (Handle h = handleOf(p)) return GetHandleSize(h);
    return GetPtrSize(p);
}

long SysDepFreeMem() { return FreeMem(); }

Ptr SysDepMFAlloc(Size size) {
    // The free amount is tested whatever the size asked for, so even a small request is turned
    // down below 1,000,000 bytes.
    if (TempFreeMem() <= 999999) return nullptr;
    OSErr err = noErr;
    Handle h = TempNewHandle(size, &err);
    if (!h || err != noErr) {
        if (h) DisposeHandle(h);
        return nullptr;
    }
    MoveHHi(h);
    // Only the master pointer is passed on; SysDepFree and SysDepGetSize recover the handle from
    // it.
    return *h;
}
