// The core library's allocator. Requests of up to 4,096 bytes come from size-class pools carved
// out of 16,384-byte blocks; larger ones go to the system. Every address handed out has a 4-byte
// header just before it (KVMemMgrData), so addresses are 4-byte aligned: data that needs more
// alignment takes KVmallocAligned. Single-threaded, like the rest of the library.
#pragma once

#include "core/KVErrors.h"
#include "platform/core/MacTypes.h"

// Header markers (byte 0).
constexpr UInt8 kKVMemPoolItemUsed = 0xA3;
constexpr UInt8 kKVMemPoolItemFree = 0xF3;
constexpr UInt8 kKVMemSystemUsed = 0xA1;
constexpr UInt8 kKVMemSystemReleased = 0xF1;

constexpr UInt32 kKVMemBlockSize = 16384;
constexpr UInt32 kKVMemBlockHeaderSize = 32;
constexpr UInt32 kKVMemLargestPooled = 4096;
constexpr SInt16 kKVMemPoolIndices = 100;
constexpr SInt16 kKVMemFirstRegisteredPool = 50;

// The 4 bytes before every address the allocator returns.
struct KVMemMgrData {
    UInt8 marker;
    UInt8 poolIndex;  // 0 for a system block
    // In use: offset from the start of its pool block. Free: offset of the next free item of the
    // block, 0 ending the list. System block: 0.
    SInt16 offset;
};
static_assert(sizeof(KVMemMgrData) == 4);

// One 16,384-byte block of equal items of one size class; items start at offset 32 at a stride
// of item size + 4. The first item and the limit follow from the block's address, so they are
// computed rather than stored, which keeps the header at 32 bytes with 64-bit pointers.
class TKViostream;

class KVMemMgrBlock {
public:
    UInt32 GetBlockSize() const { return mBlockSize; }
    UInt16 GetPoolID() const { return mPoolID; }
    UInt16 GetFixedSize() const { return mItemSize; }
    SInt32 GetNbrAlloc() const { return mNbrAlloc; }
    UInt16 GetFreeHead() const { return mFreeHead; }
    KVMemMgrBlock* GetPrevBlock() const { return mPrev; }
    KVMemMgrBlock* GetNextBlock() const { return mNext; }
    KVMemMgrData* FirstItem();
    // Items are carved only while their start lies below the limit.
    const UInt8* Limit() const;
    KVMemMgrData* NextData(KVMemMgrData* item) const;

private:
    friend class KVMemMgr;
    friend void KVfree(void*);

    static KVMemMgrBlock* Build(void* memory, UInt16 poolIndex, UInt16 itemSize);
    KVMemMgrData* FindMemToAlloc();
    KVMemMgrData* ItemAt(UInt32 offset);

    KVMemMgrBlock* mNext;
    KVMemMgrBlock* mPrev;
    UInt16 mFreeHead;
    UInt16 mReserved;
    UInt32 mBlockSize;
    SInt32 mNbrAlloc;
    UInt16 mPoolID;
    UInt16 mItemSize;
};
static_assert(sizeof(KVMemMgrBlock) == kKVMemBlockHeaderSize);

// The process's memory manager, created on first use and never destroyed.
class KVMemMgr {
public:
    // Null when the manager itself cannot be allocated.
    static KVMemMgr* Instance();
    // The manager when an allocation has made it, else null.
    static KVMemMgr* Existing();
    // The heap report: every pool's blocks item by item, per-pool and global usage.
    void ReportMemoryAllocation(TKViostream& out) const;

    SInt16 GetPoolSize(SInt16 index) const;
    SInt16 GetPoolCount() const { return mPoolCount; }
    KVMemMgrBlock* GetFirstBlock(SInt16 index) const;
    KVMemMgrBlock* GetCurrentBlock(SInt16 index) const;
    SInt32 GetAllocRequests(SInt16 index) const;

    // Every item of every block carries a pool marker; else sets 0x80010002.
    bool CheckMemory();

    KVMemMgrData* AllocMem(SInt16 index);
    SInt16 RegisterPool(SInt32 size);
    void ReleaseBlock(KVMemMgrBlock* block);

private:
    KVMemMgr();
    KVMemMgrBlock* AddNewBlock(SInt16 index, KVMemMgrBlock* last);

    KVMemMgrBlock* mFirst[kKVMemPoolIndices];
    KVMemMgrBlock* mCurrent[kKVMemPoolIndices];
    SInt32 mRequests[kKVMemPoolIndices];
    SInt16 mSizes[kKVMemPoolIndices];
    SInt16 mPoolCount;
};

// The pool index of a request of 1 to 4,096 bytes: the smallest built-in class that holds it.
SInt16 GetLog2(SInt16 n);
SInt16 KVMemPoolIndexFor(UInt32 n);

void* KVmalloc(UInt32 size);
void* KVmallocPool(UInt32 size);
void* KVmallocPhysical(UInt32 size);
void* KVnewMalloc(UInt32 size);
void* KVnewArrayMalloc(UInt32 size);
void KVfree(void* p);
void KVfreePool(void* p);
void KVfreePhysical(void* p, UInt32 size);
void KVdeleteFree(void* p);
void KVdeleteArrayFree(void* p);
// Always moves the data; null leaves p untouched.
void* KVrealloc(void* p, UInt32 size);
void* KVreallocPool(void* p, UInt32 size);
// Zero-filled; an overflowing count × size gives null with 0x80010002.
void* KVcalloc(UInt32 count, UInt32 size);
// Aligned to 2 << shift bytes, shift 0 to 6.
void* KVmallocAligned(UInt32 size, SInt16 shift);
void KVfreeAligned(void* p);
// The usable size: exactly what was asked for a system block, the class size for a pool item.
UInt32 KVMemGetMaxSize(void* p);
UInt32 KVMemGetMaxSizePool(void* p);
// The master pointer of a relocatable block moved high, left unlocked.
void* KVHighmalloc(UInt32 size);
void KVHighfree(void* p);
bool KVIsPointerValid(void* p);
// Written by every failure, never cleared by a success.
KVErr KVMemGetLastError();
// A new pool index (50 to 99) for an item size; -1 with 0x80010001 when the table is full.
SInt16 KVRegisterMemoryPool(SInt32 size);
void* KVmallocUsingPool(SInt16 index, SInt32 unused);
// The gate to the system allocator, through the memory checker when one is installed.
Ptr KVCheckAlloc(UInt32 size);

// Diagnostics.
typedef SInt32 MemStatus;  // 0 accept, 1 reject and try again, other values reject
enum : MemStatus { kMemAccept = 0, kMemRetry = 1, kMemReject = 2 };
typedef MemStatus (*KVMemCheckerProc)(void* block, UInt32 size, void* priv);
void SetMemChecker(KVMemCheckerProc proc, void* priv);
// Whether a block the checker refuses falls back to temporary memory (on at start); off, a
// refusal is a failed allocation.
void KVSetTemporaryFallback(bool on);
void GetMemChecker(KVMemCheckerProc& proc, void*& priv);

class CWhileInMemCheckerDisable {
public:
    CWhileInMemCheckerDisable();
    ~CWhileInMemCheckerDisable();
    void Clean();

private:
    bool mSaved;
};

// Flips fault injection on or off; window sets how many generator values count as failures.
void KVToggleMemFailure(UInt32 window);
bool MemFailure();

// The client purge procedure is asked for needed bytes; a non-zero out-value ends the grow-zone
// procedure without further work.
typedef void (*KVPurgeProc)(Size needed, SInt32* out);
void InitKVMemory(KVPurgeProc purge);
long MyGrowZone(Size needed);
bool PreparePhysicalMemory(long& size1, long& size2);
void InitKVMemorySMP();
void TerminateKVMemorySMP();
void ChangeDibsMem(long);

// The system layer.
Ptr SysDepAlloc(Size size);
void SysDepFree(Ptr p);
Size SysDepGetSize(Ptr p);
long SysDepFreeMem();
// Temporary memory, when more than 999,999 bytes of it are free.
Ptr SysDepMFAlloc(Size size);
