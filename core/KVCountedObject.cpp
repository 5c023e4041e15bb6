/*
 * Forwards counting calls made through untyped pointers and stores the tracking pointers it is
 * handed.
 */
#include "core/KVCountedObject.h"

namespace {
void* gFirstObject = nullptr;
void* gLastObject = nullptr;
void* gFirstSMPObject = nullptr;
void* gLastSMPObject = nullptr;
SInt32* gTotalObjects = nullptr;
SInt32* gCurrentObjects = nullptr;
}  // namespace

// The pointer must have been an IKVUnknown* when it became void*, since this cast adjusts no
// address.
SInt32 CallAddRef(void* unknown) { return static_cast<IKVUnknown*>(unknown)->AddRef(); }
SInt32 CallRelease(void* unknown) { return static_cast<IKVUnknown*>(unknown)->Release(); }

void InitKVCountedObject(void* first, void* last, void* firstSMP, void* lastSMP, SInt32* total,
                         SInt32* current) {
    gFirstObject = first;
    gLastObject = last;
    gFirstSMPObject = firstSMP;
    gLastSMPObject = lastSMP;
    gTotalObjects = total;
    gCurrentObjects = current;
}
