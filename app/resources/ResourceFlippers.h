// The byte order of the program's own resource types: every record is big-endian in its file
// and native in memory. The conversions are registered with the Resource Manager at start-up
// and offered by type index to the readers that work outside it.
#pragma once

#include "platform/core/MacTypes.h"

// The registered types in order (position = type index), ended by 0.
extern const OSType gl_AppResType[];
int app_res_type_count();
int app_res_type_index(OSType type);  // -1 when not ours

void InstallFlippers();
OSStatus MyCoreEndianFlipProc(OSType domain, OSType type, SInt16 id, void* data, UInt32 size,
                              Boolean currentlyNative, void* refcon);
// toNative: the data is big-endian now. Converts as the type at `index`; always true.
bool ByteSwapper(bool toNative, short index, UInt32 size, void* data);
// The same by type.
void flip_resource(bool toNative, OSType type, UInt32 size, void* data);
