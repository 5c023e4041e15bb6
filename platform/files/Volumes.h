// Volume calls over the mount table. A volume is a mounted file system with storage (pseudo
// file systems that hold no blocks are left out); its reference number is minus its position
// in the mount table, counting from 1, and its name is its mount point.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/Files.h"

// Volume attribute bits (ioVAtrb).
enum : UInt16 {
    kHFSVolumeHardwareLockMask = 0x0080,
    kHFSVolumeSoftwareLockMask = 0x8000,
};

// Bit of vMAttrib set for a volume reached over the network.
constexpr int bHasExtFSVol = 16;

struct GetVolParmsInfoBuffer {
    SInt16 vMVersion;
    SInt32 vMAttrib;
};

// ioNamePtr, when not null, receives the volume's name. ioVolIndex > 0 picks the volume by
// position; 0 picks it by ioVRefNum (0: the volume holding the current folder); -1 by the name
// in ioNamePtr (the text before its first ":").
struct HVolumeParam {
    StringPtr ioNamePtr;
    FSVolumeRefNum ioVRefNum;
    SInt16 ioVolIndex;
    UInt16 ioVAtrb;
    UInt16 ioVNmAlBlks;
    UInt32 ioVAlBlkSiz;
    UInt16 ioVFrBlk;
};

struct XVolumeParam {
    StringPtr ioNamePtr;
    FSVolumeRefNum ioVRefNum;
    SInt16 ioVolIndex;
    UInt16 ioVAtrb;
    UInt32 ioVAlBlkSiz;
    UInt64 ioVTotalBytes;
    UInt64 ioVFreeBytes;
};

struct HIOParam {
    StringPtr ioNamePtr;
    FSVolumeRefNum ioVRefNum;
    GetVolParmsInfoBuffer* ioBuffer;
    SInt32 ioReqCount;
};

// The classic call reports 16-bit block counts: large volumes are described with blocks
// big enough to fit, and the free count is cut to 65,535.
OSErr PBHGetVInfoSync(HVolumeParam* pb);
OSErr PBXGetVolInfoSync(XVolumeParam* pb);
OSErr PBHGetVolParmsSync(HIOParam* pb);
// Flushes the named volume (empty name and reference 0: the volume holding the current folder).
OSErr FlushVol(ConstStr63Param volName, FSVolumeRefNum vRefNum);

// The volume holding an existing item (nsvErr when the item's file system is not in the table).
OSErr FSVolumeOfPath(const char* path, FSVolumeRefNum* vRefNum);
// The same for an item the caller has just stated (following links): its device, no call again.
OSErr FSVolumeOfStatedPath(const char* path, dev_t device, FSVolumeRefNum* vRefNum);
// The mount point of a volume, or an empty text.
std::string FSVolumeMountPoint(FSVolumeRefNum vRefNum);
