// Memory Manager calls over the C heap: pointers, relocatable handles, temporary memory,
// free-memory queries and the grow-zone hook.
#pragma once

#include "platform/core/MacTypes.h"

// A grow-zone procedure is asked to free at least cbNeeded bytes; it returns how many it freed
// (0 when it could free nothing, which ends the allocation attempt).
typedef long (*GrowZoneProcPtr)(Size cbNeeded);
typedef GrowZoneProcPtr GrowZoneUPP;

OSErr MemError();

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
Ptr NewPtrSys(Size byteCount);
Ptr NewPtrSysClear(Size byteCount);
void DisposePtr(Ptr p);
// Memory a caller maps for itself (a pool's own pages), counted and limited with the blocks made
// here: false (memFullErr) when n more bytes do not fit, once the grow-zone procedure, asked as
// for a block, frees no more. UncountMemory gives them back.
bool CountMemory(Size n);
void UncountMemory(Size n);
Size GetPtrSize(Ptr p);
// Pointers never move: growing succeeds only within the block as allocated.
void SetPtrSize(Ptr p, Size newSize);

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle NewHandleSys(Size byteCount);
Handle NewEmptyHandle();
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// A locked handle cannot move, so growing it past its block fails with memFullErr.
void SetHandleSize(Handle h, Size newSize);
void EmptyHandle(Handle h);
void ReallocateHandle(Handle h, Size byteCount);
Handle RecoverHandle(Ptr p);

void HLock(Handle h);
void HLockHi(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
// State bits: 0x80 locked, 0x40 purgeable, 0x20 resource.
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
void MoveHHi(Handle h);

OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size);
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size);
OSErr HandAndHand(Handle hand1, Handle hand2);
OSErr PtrAndHand(const void* ptr1, Handle hand2, long size);

void BlockMove(const void* srcPtr, void* destPtr, Size byteCount);
void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount);
void BlockZero(void* destPtr, Size byteCount);

long FreeMem();
long FreeMemSys();
Size MaxMem(Size* grow);
long MaxBlock();
Size CompactMem(Size cbNeeded);
void PurgeMem(Size cbNeeded);
// Master pointers are made as handles need them; this only keeps the call.
void MoreMasters();
long TempFreeMem();
Size TempMaxMem(Size* grow);

GrowZoneUPP NewGrowZoneUPP(GrowZoneProcPtr userRoutine);
void DisposeGrowZoneUPP(GrowZoneUPP userUPP);
void SetGrowZone(GrowZoneUPP growZone);
GrowZoneUPP GetGrowZone();
// The handle being allocated or moved while the grow-zone procedure runs (none here: our
// handles never move on their own).
Handle GZSaveHnd();
Handle LMGetGZMoveHnd();
Handle LMGetGZRootHnd();

// A handle freed while it is still a resource (its resource bit set: a removal its file refused,
// then freed as a removed one is) is first handed to this, which the Resource Manager installs
// to forget it, so that its file never reads or hands out freed memory.
using ResourceHandleFreeing = void (*)(Handle h);
void SetResourceHandleFreeing(ResourceHandleFreeing forget);

// Limits the bytes that NewPtr/NewHandle may hold at once (a machine with that little memory);
// a negative limit removes it.
void SetHeapLimit(Size bytes);
// Bytes currently held by pointers and handles made through the layer.
Size HeapBytesHeld();
// Working memory taken outside the layer (arrays, tables, mapped blocks) asks this before each
// allocation, naming what it is for: true when the hook installed says that allocation fails as
// though memory ran out. With no hook (the program never installs one) nothing fails.
using AllocationFailureHook = bool (*)(const char* what);
void SetAllocationFailureHook(AllocationFailureHook hook);
bool AllocationRefused(const char* what);

// The A5 world of 68k code: kept so callers can save and restore it, with no effect.
long SetCurrentA5();
long SetA5(long newA5);
