// Result codes of the core library: 0 is success, failures are 0x8001xxxx.
#pragma once

#include "platform/core/MacTypes.h"

typedef SInt32 KVErr;

constexpr KVErr kKVNoErr = 0;

constexpr KVErr kKVErrGeneric = KVErr(0x80010001u);  // also: pool table full
constexpr KVErr kKVErrMemory = KVErr(0x80010002u);   // out of memory, or a bad block marker
constexpr KVErr kKVErrAlreadyReleased = KVErr(0x80010009u);
constexpr KVErr kKVErrParam = KVErr(0x80010022u);       // cancelled, bad parameter, disk full
constexpr KVErr kKVErrBadFileRef = KVErr(0x80010024u);  // bad file reference or position
constexpr KVErr kKVErrIO = KVErr(0x80010026u);          // not open, I/O error, no volume
constexpr KVErr kKVErrEOF = KVErr(0x80010027u);
constexpr KVErr kKVErrTooManyFiles = KVErr(0x8001002Au);
constexpr KVErr kKVErrNotFound = KVErr(0x8001002Bu);
constexpr KVErr kKVErrFileLocked = KVErr(0x8001002Du);
constexpr KVErr kKVErrVolumeLocked = KVErr(0x8001002Eu);
constexpr KVErr kKVErrFileBusy = KVErr(0x8001002Fu);
constexpr KVErr kKVErrAlreadyOpenForWriting = KVErr(0x80010031u);
constexpr KVErr kKVErrMismatchedItems = KVErr(0x80010032u);
constexpr KVErr kKVErrVolumeOffline = KVErr(0x80010035u);
constexpr KVErr kKVErrNoPermission = KVErr(0x80010036u);
constexpr KVErr kKVErrDriveOffline = KVErr(0x80010041u);
constexpr KVErr kKVErrFontOutline = KVErr(0x80010042u);
constexpr KVErr kKVErrNoClipboardData = KVErr(0x80010066u);
constexpr KVErr kKVErrSystemMemory = KVErr(0x8001006Cu);  // the system allocator gave nothing
constexpr KVErr kKVErrResNotFound = KVErr(0x800100C0u);
constexpr KVErr kKVErrResInMap = KVErr(0x800100C2u);
constexpr KVErr kKVErrResProtected = KVErr(0x800100C4u);
constexpr KVErr kKVErrResAttributes = KVErr(0x800100C6u);
constexpr KVErr kKVErrNoInterface = KVErr(0x80014002u);

constexpr bool KVFailed(KVErr e) { return e != kKVNoErr; }
