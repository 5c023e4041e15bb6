// The resource byte-order service: a conversion registered for a resource type runs on every
// resource of that type that the Resource Manager loads (big-endian to native) and writes
// (native to big-endian).
#pragma once

#include "platform/core/MacTypes.h"

constexpr OSType kCoreEndianResourceManagerDomain = FOUR_CHAR_CODE("rsrc");

// currentlyNative is true when the data is in memory order now (being written).
typedef OSStatus (*CoreEndianFlipProc)(OSType dataDomain, OSType dataType, SInt16 id, void* data,
                                       UInt32 dataSize, Boolean currentlyNative,
                                       void* refcon);

// A second registration for a type replaces the first; a null proc removes it.
OSStatus CoreEndianInstallFlipper(OSType dataDomain, OSType dataType, CoreEndianFlipProc proc,
                                  void* refcon);
OSStatus CoreEndianFlipData(OSType dataDomain, OSType dataType, SInt16 id, void* data,
                            UInt32 dataSize, Boolean currentlyNative);
// Forgets every registration (tests).
void CoreEndianRemoveAllFlippers();
