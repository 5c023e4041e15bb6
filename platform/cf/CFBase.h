// The small CoreFoundation subset: counted objects, ranges and the comparison result.
#pragma once

#include "platform/core/MacTypes.h"

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef UInt16 UniChar;
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;

// Every object comes from the C++ heap; the allocator argument is kept for callers.
constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1,
};

constexpr CFIndex kCFNotFound = -1;

// Objects start with one reference; the last CFRelease destroys them.
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);
