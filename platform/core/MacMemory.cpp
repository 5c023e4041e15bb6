/*
 * Keeps pointers and handles on the C heap, each block behind a header, and counts their bytes
 * against one limit. New blocks go through newBlock, rawAlloc and withRoom, which reserves the
 * bytes before allocating and turns to the grow-zone procedure when either step fails. A Handle is
 * the address of the first field of a HandleRec, so a block can move while its Handle stays the
 * same. The records form a ring guarded by gHandlesLock. Results are left for MemError per thread,
 * and a later call overwrites them.
 */
#include "platform/core/MacMemory.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/core/MacErrors.h"

namespace {

// The magic number tells a pointer's block from a handle's, so that DisposePtr refuses a handle's
// block and RecoverHandle refuses a pointer's.
constexpr UInt32 kPtrMagic = 0x50545221;     // "PTR!"
constexpr UInt32 kHandleMagic = 0x48444C21;  // "HDL!"
constexpr UInt32 kDeadMagic = 0xDEADB10C;

// Every block carries its exact requested size, so GetPtrSize answers what was asked for.
struct alignas(16) BlockHeader {
    UInt32 magic;
    UInt32 reserved;
    Size size;
    // The bytes counted in gAllocated for this block. Shrinking lowers size but not this, so a
    // block can grow back in place.
    Size capacity;
    // The record whose master points here, which RecoverHandle follows; null for a pointer's
    // block.
    struct HandleRec* owner;
};
// The caller's bytes start right after the header, so its length must be a multiple of 16 to keep
// their alignment.
static_assert(sizeof(BlockHeader) % 16 == 0);

// Lives from NewEmptyHandle to DisposeHandle, while blocks may come and go under it. A null master
// means an empty or purged handle, which is still valid.
struct HandleRec {
    Ptr master;  // first, so that a Handle is the address of its master pointer
    UInt32 magic;
    UInt8 state;
    HandleRec* prev;
    HandleRec* next;
};

constexpr UInt8 kLocked = 0x80;
constexpr UInt8 kPurgeable = 0x40;
constexpr UInt8 kResource = 0x20;

// Per thread, so that one thread's failure is not read as the result of another's call.
thread_local OSErr gMemErr = noErr;
// Set while this thread runs the grow-zone procedure, so an allocation that fails inside it does
// not call it again.
thread_local bool gInGrowZone = false;
std::atomic<Size> gAllocated{0};
// Negative means no limit.
std::atomic<Size> gLimit{-1};
std::atomic<GrowZoneUPP> gGrowZone{nullptr};

std::mutex gHandlesLock;
// The sentinel of the ring, linked to itself when there are no handles, so linking and unlinking
// need no null checks.
HandleRec gHandles = {nullptr, 0, 0, &gHandles, &gHandles};

OSErr setErr(OSErr e) {
    gMemErr = e;
    return e;
}

BlockHeader* headerOf(const void* p) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                          sizeof(BlockHeader));
}

// Adds n to the count if the limit allows it. The test subtracts from the limit instead of adding
// to the count, so it cannot overflow: with a limit of 100 and 80 held, 20 fits and 21 does not.
bool reserve(Size n) {
    const Size limit = gLimit.load();
    Size cur = gAllocated.load();
    for (;;) {
        if (limit >= 0 && (n > limit || cur > limit - n)) return false;
        // On failure cur is reloaded with the count another thread left, so the limit is tested
        // again before the next try.
        if (gAllocated.compare_exchange_weak(cur, cur + n)) return true;
    }
}

void unreserve(Size n) { gAllocated.fetch_sub(n); }

// A grow-zone procedure may report progress without changing the heap; bound the retries so a
// real allocation failure cannot loop for ever.
constexpr int kGrowZoneAttempts = 8;

// Asks the grow-zone procedure for room before the given attempt; false when it cannot help.
bool growZoneFreed(Size needed, int attempt) {
    GrowZoneUPP gz = gGrowZone.load();
    // Attempts count from 0, so one request calls the procedure at most eight times.
    if (!gz || gInGrowZone || attempt >= kGrowZoneAttempts) return false;
    gInGrowZone = true;
    long freed = gz(needed);
    gInGrowZone = false;
    return freed > 0;
}

// Counts n more bytes and takes them with take(), asking the grow-zone procedure for room while
// it keeps freeing some; null when there is none.
template <class Take>
void* withRoom(Size n, Take take) {
    for (int attempt = 0;; ++attempt) {
        // Reserving first keeps threads from passing the limit together. If take() then fails, the
        // bytes are given back, so the count covers only memory really held.
        if (reserve(n)) {
            if (void* p = take()) return p;
            unreserve(n);
        }
        if (!growZoneFreed(n, attempt)) return nullptr;
    }
}

// Raw block allocation.
void* rawAlloc(Size n, bool clear) {
    if (n < 0 || n > Size(0x7FFFFFFFFFFF)) return nullptr;
    // A zero-byte block still owns a byte, so its pointer lies inside the allocation and leak
    // checkers see a block that is held as held.
    const size_t bytes = sizeof(BlockHeader) + size_t(n > 0 ? n : 1);
    // Only n is counted, not the header or the spare byte, so a zero-byte block adds nothing to
    // the count.
    return withRoom(n, [&] { return clear ? std::calloc(1, bytes) : std::malloc(bytes); });
}

// Allocates a block, fills in its header and returns the address just past it. Sets MemError both
// ways, so callers can pass the result straight on.
char* newBlock(Size n, bool clear, UInt32 magic, HandleRec* owner) {
    void* raw = rawAlloc(n, clear);
    if (!raw) {
        setErr(memFullErr);
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(raw);
    h->magic = magic;
    h->reserved = 0;
    h->size = n;
    h->capacity = n;
    h->owner = owner;
    setErr(noErr);
    return reinterpret_cast<char*>(h + 1);
}

void freeBlock(char* p) {
    BlockHeader* h = headerOf(p);
    // Gives back the capacity, not the size, because a shrunk block is still counted in full.
    unreserve(h->capacity);
    h->magic = kDeadMagic;
    std::free(h);
}

// Reads the header in front of p, so p must be null or have that much readable memory before it.
bool validPtr(Ptr p) { return p && headerOf(p)->magic == kPtrMagic; }

// The error for a handle that is not a live one of ours: null, or anything else.
OSErr badHandleErr(Handle h) { return h ? memWZErr : nilHandleErr; }

// The cast works because master is the first field. h is read to check its magic number, so it
// must be null or point to readable memory.
HandleRec* recOf(Handle h) {
    auto* r = reinterpret_cast<HandleRec*>(h);
    return (r && r->magic == kHandleMagic) ? r : nullptr;
}

// Resizes a block in place when it fits its capacity, or moves it when allowed.
char* resizeBlock(char* p, Size n, bool mayMove) {
    BlockHeader* h = headerOf(p);
    if (n <= h->capacity) {
        h->size = n;
        return p;
    }
    if (!mayMove) return nullptr;
    const Size extra = n - h->capacity;
    // A failed realloc leaves the old block as it was, so after a null result the caller's pointer
    // and size still hold.
    void* raw = withRoom(extra, [&] { return std::realloc(h, sizeof(BlockHeader) + size_t(n)); });
    if (!raw) return nullptr;
    h = static_cast<BlockHeader*>(raw);
    h->size = n;
    h->capacity = n;
    return reinterpret_cast<char*>(h + 1);
}

long physicalFree() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // When the system gives no figure, a large fixed one is reported instead of none free.
    if (pages <= 0 || pageSize <= 0) return 0x7FFFFFFF;
    return pages * pageSize;
}

}  // namespace

OSErr MemError() { return gMemErr; }

Ptr NewPtr(Size n) { return newBlock(n, false, kPtrMagic, nullptr); }

bool CountMemory(Size n) {
    static char taken;
    // Nothing is allocated: the address of a static byte only stands for success, so withRoom does
    // the counting and the grow-zone calls. A negative n is refused first, as it would lower the
    // count.
    const bool room = n >= 0 && withRoom(n, [] { return &taken; });
    setErr(room ? noErr : memFullErr);
    return room;
}

// Takes n on trust, so it must match what CountMemory accepted. MemError is left alone.
void UncountMemory(Size n) { unreserve(n); }
Ptr NewPtrClear(Size n) { return newBlock(n, true, kPtrMagic, nullptr); }
Ptr NewPtrSys(Size n) { return NewPtr(n); }
Ptr NewPtrSysClear(Size n) { return NewPtrClear(n); }

void DisposePtr(Ptr p) {
    if (!p) {
        setErr(noErr);
        return;
    }
    if (!validPtr(p)) {
        setErr(memWZErr);
        return;
    }
    freeBlock(p);
    setErr(noErr);
}

Size GetPtrSize(Ptr p) {
    if (!validPtr(p)) {
        setErr(memWZErr);
        return 0;
    }
    setErr(noErr);
    return headerOf(p)->size;
}

void SetPtrSize(Ptr p, Size n) {
    if (!validPtr(p) || n < 0) {
        setErr(validPtr(p) ? paramErr : memWZErr);
        return;
    }
    // Passing false forbids a move, since callers hold the address itself. Shrinking and growing
    // back within the capacity succeed.
    setErr(resizeBlock(p, n, false) ? noErr : memFullErr);
}

// Makes a live handle with no block: its size reads as 0, and SetHandleSize or ReallocateHandle
// gives it one.
Handle NewEmptyHandle() {
    auto* r = new (std::nothrow) HandleRec{nullptr, kHandleMagic, 0, nullptr, nullptr};
    if (!r) {
        setErr(memFullErr);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(gHandlesLock);
        r->next = gHandles.next;
        r->prev = &gHandles;
        gHandles.next->prev = r;
        gHandles.next = r;
    }
    setErr(noErr);
    return &r->master;
}

static Handle newHandle(Size n, bool clear) {
    if (n < 0) {
        setErr(paramErr);
        return nullptr;
    }
    Handle h = NewEmptyHandle();
    if (!h) return nullptr;
    HandleRec* r = recOf(h);
    r->master = newBlock(n, clear, kHandleMagic, r);
    if (!r->master) {
        DisposeHandle(h);
        // DisposeHandle has just set noErr, so the failure must be recorded after it.
        setErr(memFullErr);
        return nullptr;
    }
    return h;
}

Handle NewHandle(Size n) { return newHandle(n, false); }
Handle NewHandleClear(Size n) { return newHandle(n, true); }
Handle NewHandleSys(Size n) { return newHandle(n, false); }

Handle TempNewHandle(Size n, OSErr* resultCode) {
    Handle h = NewHandle(n);
    if (resultCode) *resultCode = MemError();
    return h;
}

namespace {
ResourceHandleFreeing gResourceHandleFreeing = nullptr;
}  // namespace

void SetResourceHandleFreeing(ResourceHandleFreeing forget) { gResourceHandleFreeing = forget; }

void DisposeHandle(Handle h) {
    HandleRec* r = recOf(h);
    if (!r) {
        setErr(badHandleErr(h));
        return;
    }
    // Runs before the record is unlinked or freed and without gHandlesLock held, so the hook still
    // gets a live handle.
    if ((r->state & kResource) && gResourceHandleFreeing) gResourceHandleFreeing(h);
    {
        std::lock_guard<std::mutex> lock(gHandlesLock);
        r->prev->next = r->next;
        r->next->prev = r->prev;
    }
    if (r->master) freeBlock(r->master);
    r->magic = kDeadMagic;
    delete r;
    setErr(noErr);
}

Size GetHandleSize(Handle h) {
    HandleRec* r = recOf(h);
    if (!r) {
        setErr(badHandleErr(h));
        return 0;
    }
    setErr(noErr);
    return r->master ? headerOf(r->master)->size : 0;
}

void SetHandleSize(Handle h, Size n) {
    HandleRec* r = recOf(h);
    if (!r || n < 0) {
        setErr(!r ? badHandleErr(h) : paramErr);
        return;
    }
    // An empty handle gets a new block whatever its lock state, as there is nothing to move.
    // newBlock has already set the result for MemError.
    if (!r->master) {
        r->master = newBlock(n, false, kHandleMagic, r);
        if (!r->master) return;
        return;
    }
    // A locked handle can still shrink, or grow within its capacity.
    char* moved = resizeBlock(r->master, n, (r->state & kLocked) == 0);
    if (!moved) {
        setErr(memFullErr);
        return;
    }
    r->master = moved;
    setErr(noErr);
}

void EmptyHandle(Handle h) {
    HandleRec* r = recOf(h);
    if (!r) {
        setErr(badHandleErr(h));
        return;
    }
    if (r->state & kLocked) {
        setErr(memLockedErr);
        return;
    }
    if (r->master) freeBlock(r->master);
    r->master = nullptr;
    setErr(noErr);
}

void ReallocateHandle(Handle h, Size n) {
    HandleRec* r = recOf(h);
    if (!r || n < 0) {
        setErr(!r ? badHandleErr(h) : paramErr);
        return;
    }
    if (r->state & kLocked) {
        setErr(memLockedErr);
        return;
    }
    // The old contents are dropped, not copied. Freeing them first makes their room available to
    // the new block, but if that fails the handle is left empty with memFullErr.
    if (r->master) freeBlock(r->master);
    r->master = newBlock(n, false, kHandleMagic, r);
}

Handle RecoverHandle(Ptr p) {
    if (!p || headerOf(p)->magic != kHandleMagic || !headerOf(p)->owner) {
        setErr(memWZErr);
        return nullptr;
    }
    setErr(noErr);
    return &headerOf(p)->owner->master;
}

// Clears before it sets, so a bit in both masks ends up set. HSetState relies on this to replace
// all three bits: state 0x80 with flags 0x40 becomes 0x40.
static void setBits(Handle h, UInt8 set, UInt8 clear) {
    HandleRec* r = recOf(h);
    if (!r) {
        setErr(badHandleErr(h));
        return;
    }
    r->state = UInt8((r->state & ~clear) | set);
    setErr(noErr);
}

void HLock(Handle h) { setBits(h, kLocked, 0); }
// Locks exactly as HLock does; the block is not moved.
void HLockHi(Handle h) { setBits(h, kLocked, 0); }
void HUnlock(Handle h) { setBits(h, 0, kLocked); }
void HPurge(Handle h) { setBits(h, kPurgeable, 0); }
void HNoPurge(Handle h) { setBits(h, 0, kPurgeable); }
void HSetRBit(Handle h) { setBits(h, kResource, 0); }
void HClrRBit(Handle h) { setBits(h, 0, kResource); }

SInt8 HGetState(Handle h) {
    HandleRec* r = recOf(h);
    if (!r) {
        setErr(badHandleErr(h));
        return 0;
    }
    setErr(noErr);
    // A locked state comes out negative (0x80 is -128), and HSetState casts it back to the same
    // bits.
    return SInt8(r->state);
}

void HSetState(Handle h, SInt8 flags) {
    setBits(h, UInt8(flags) & (kLocked | kPurgeable | kResource), kLocked | kPurgeable | kResource);
}

// Moves nothing and only checks the handle.
void MoveHHi(Handle h) { setErr(recOf(h) ? noErr : badHandleErr(h)); }

// Puts a copy in place of the caller's handle without disposing of the original, so the caller
// needs another reference to that one. The state bits are not copied: the new handle starts
// unlocked.
OSErr HandToHand(Handle* theHndl) {
    if (!theHndl || !recOf(*theHndl)) return setErr(nilHandleErr);
    Handle src = *theHndl;
    Size n = GetHandleSize(src);
    Handle dst = NewHandle(n);
    if (!dst) return setErr(memFullErr);
    if (n) std::memcpy(*dst, *src, size_t(n));
    *theHndl = dst;
    return setErr(noErr);
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size) {
    if (!dstHndl || size < 0 || (size && !srcPtr)) return setErr(paramErr);
    *dstHndl = nullptr;
    Handle dst = NewHandle(size);
    if (!dst) return setErr(memFullErr);
    if (size) std::memcpy(*dst, srcPtr, size_t(size));
    *dstHndl = dst;
    return setErr(noErr);
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size) {
    if (size < 0 || (size && !srcPtr)) return setErr(paramErr);
    SetHandleSize(dstHndl, size);
    // A bad or locked handle shows up only through MemError, since SetHandleSize returns nothing.
    if (MemError() != noErr) return MemError();
    if (size) std::memmove(*dstHndl, srcPtr, size_t(size));
    return setErr(noErr);
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, long size) {
    if (size < 0 || (size && !ptr1)) return setErr(paramErr);
    Size old = GetHandleSize(hand2);
    if (MemError() != noErr) return MemError();
    // Checked by subtraction so that old + size cannot overflow.
    if (size > 0x7FFFFFFFFFFF - old) return setErr(memFullErr);
    SetHandleSize(hand2, old + size);
    if (MemError() != noErr) return MemError();
    // The master pointer is read after the resize, which may have moved the block. With 10 bytes
    // held and 5 added, the new ones land at offsets 10 to 14.
    if (size) std::memmove(*hand2 + old, ptr1, size_t(size));
    return setErr(noErr);
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
    Size n = GetHandleSize(hand1);
    if (MemError() != noErr) return MemError();
    if (hand1 == hand2) {
        // Appending a handle to itself: the source may move while the destination grows.
        Size old = n;
        SetHandleSize(hand2, old * 2);
        if (MemError() != noErr) return MemError();
        std::memmove(*hand2 + old, *hand2, size_t(old));
        return setErr(noErr);
    }
    return PtrAndHand(*hand1, hand2, n);
}

void BlockMove(const void* src, void* dst, Size n) {
    if (n > 0) std::memmove(dst, src, size_t(n));
}
void BlockMoveData(const void* src, void* dst, Size n) { BlockMove(src, dst, n); }
void BlockZero(void* dst, Size n) {
    if (n > 0) std::memset(dst, 0, size_t(n));
}

// Under a limit this is what remains of it: 70 with a limit of 100 and 30 held. Otherwise it is
// the system's free physical memory.
long FreeMem() {
    const Size limit = gLimit.load();
    if (limit >= 0) return long(limit - gAllocated.load());
    return physicalFree();
}
long FreeMemSys() { return FreeMem(); }
Size MaxMem(Size* grow) {
    if (grow) *grow = 0;
    return FreeMem();
}
long MaxBlock() { return FreeMem(); }
// Nothing is compacted; the figure is that of FreeMem.
Size CompactMem(Size) { return FreeMem(); }
long TempFreeMem() { return FreeMem(); }
Size TempMaxMem(Size* grow) { return MaxMem(grow); }

void MoreMasters() {}

// Ignores the size asked for and empties each purgeable, unlocked handle. The records stay linked,
// so those handles remain valid with a null master until they are given a block again.
void PurgeMem(Size) {
    std::lock_guard<std::mutex> lock(gHandlesLock);
    for (HandleRec* r = gHandles.next; r != &gHandles; r = r->next) {
        if ((r->state & kPurgeable) && !(r->state & kLocked) && r->master) {
            freeBlock(r->master);
            r->master = nullptr;
        }
    }
    setErr(noErr);
}

// The procedure pointer serves as its own UPP, so nothing is allocated here and there is nothing
// to dispose of.
GrowZoneUPP NewGrowZoneUPP(GrowZoneProcPtr userRoutine) { return userRoutine; }
void DisposeGrowZoneUPP(GrowZoneUPP) {}
void SetGrowZone(GrowZoneUPP growZone) { gGrowZone.store(growZone); }
GrowZoneUPP GetGrowZone() { return gGrowZone.load(); }
Handle GZSaveHnd() { return nullptr; }
Handle LMGetGZMoveHnd() { return nullptr; }
Handle LMGetGZRootHnd() { return nullptr; }

long SetCurrentA5() { return 0; }
long SetA5(long) { return 0; }

// Affects later reservations only; blocks already held stay, even above a new limit.
void SetHeapLimit(Size bytes) { gLimit.store(bytes < 0 ? -1 : bytes); }
// Counts capacities and what CountMemory added, without headers.
Size HeapBytesHeld() { return gAllocated.load(); }

namespace {
std::atomic<AllocationFailureHook> gAllocationFailure{nullptr};
}  // namespace

void SetAllocationFailureHook(AllocationFailureHook hook) { gAllocationFailure.store(hook); }

bool AllocationRefused(const char* what) {
    // Loaded once, so the hook tested is the hook called even if another thread replaces it
    // meanwhile.
    const AllocationFailureHook hook = gAllocationFailure.load();
    return hook && hook(what);
}
