/*
 * Fills a volume object with its name, flags and space from File Manager calls. A file's folder or
 * a volume name is first turned into a volume reference number, and from there both ways, like the
 * iterator's, meet in getVolInfo. That method prefers the call with 64-bit byte counts and falls
 * back on the older one that counts blocks.
 */
#include "core/files/KVVolume.h"

#include <cstring>
#include <string>

#include "core/KVPlatformUtilities.h"
#include "core/files/KVFile.h"
#include "core/files/MacKVFile.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Volumes.h"
#include "platform/system/Gestalt.h"

// getVolInfo starts with this, so a failed query leaves zeros and not the figures of the disk
// asked before. The name is not cleared.
void TKVVolume::Initialize() {
    fReadOnly = fHardwareLocked = fNetwork = fEjected = false;
    fFreeSpace = fUsedSpace = fTotalSpace = 0;
}

TKVVolume* TKVVolume::Create() { return new TMAC_KVVolume; }

KVErr TMAC_KVVolume::SetVolumeFromFile(const TKVFile* file) {
    if (!file) return kKVErrParam;
    TKVStringUTF8 folder;
    // Only the folder is looked up, so the file itself need not exist yet.
    file->GetPathName(folder);
    FSSpec spec;
    KVErr err = FSSpecFromFullPathname(folder, spec);
    if (err) return err;
    return getVolInfo(spec.vRefNum);
}

KVErr TMAC_KVVolume::SetVolumeByName(const TKVString& name) {
    std::string n = std::string(name);
    if (n.size() > 1023) n.resize(1023);
    if (n.empty() || n.back() != ':') n += TKVFile::GetHFSSeparator();
    // A Pascal string keeps its length in one byte. The colon counts too: a 255-byte name without
    // one becomes 256 and is refused.
    if (n.size() > 255) return OSErrToKVErr(bdNamErr);
    Str255 pname;
    pname[0] = UInt8(n.size());
    std::memcpy(pname + 1, n.data(), n.size());
    HVolumeParam pb{};
    pb.ioNamePtr = pname;
    // A negative index makes the call search by the name in ioNamePtr.
    pb.ioVolIndex = -1;
    OSErr err = PBHGetVInfoSync(&pb);
    if (err) return OSErrToKVErr(err);
    return getVolInfo(pb.ioVRefNum);
}

KVErr TMAC_KVVolume::getVolInfo(short volumeReference) {
    Initialize();
    Str255 name = {0};
    GetVolParmsInfoBuffer parms{};
    HIOParam io{};
    io.ioVRefNum = volumeReference;
    io.ioBuffer = &parms;
    OSErr err = PBHGetVolParmsSync(&io);
    if (err) return OSErrToKVErr(err);
    fNetwork = (parms.vMAttrib & (1L << bHasExtFSVol)) != 0;
    long fsAttr = 0;
    bool done = false;
    if (Gestalt(gestaltFSAttr, &fsAttr) == noErr &&
        (fsAttr & (1L << gestaltFSSupportsHFSPlusVols))) {
        XVolumeParam x{};
        x.ioNamePtr = name;
        x.ioVRefNum = volumeReference;
        if (PBXGetVolInfoSync(&x) == noErr) {
            fTotalSpace = x.ioVTotalBytes;
            fFreeSpace = x.ioVFreeBytes;
            fHardwareLocked = (x.ioVAtrb & kHFSVolumeHardwareLockMask) != 0;
            fReadOnly =
                (x.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask)) != 0;
            done = true;
        }
    }
    // Reached when the 64-bit call is not offered or has failed.
    if (!done) {
        HVolumeParam h{};
        h.ioNamePtr = name;
        h.ioVRefNum = volumeReference;
        err = PBHGetVInfoSync(&h);
        if (err) return OSErrToKVErr(err);
        // Widened before the product: 60000 blocks of 131072 bytes make 7864320000, beyond 32
        // bits.
        fTotalSpace = UInt64(h.ioVNmAlBlks) * h.ioVAlBlkSiz;
        fFreeSpace = UInt64(h.ioVFrBlk) * h.ioVAlBlkSiz;
        fHardwareLocked = (h.ioVAtrb & kHFSVolumeHardwareLockMask) != 0;
        fReadOnly = (h.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask)) != 0;
    }
    fName.FromText(reinterpret_cast<const char*>(name + 1), name[0]);
    fUsedSpace = fTotalSpace - fFreeSpace;
    return kKVNoErr;
}

KVErr TKVVolumeIterator::First(TKVVolume& volume) {
    fFirst = true;
    return Next(volume);
}

TKVVolumeIterator* TKVVolumeIterator::Create() { return new TMAC_KVVolumeIterator; }

KVErr TMAC_KVVolumeIterator::Next(TKVVolume& volume) {
    // Cleared first, so that any error, including the one past the last volume, ends the walk.
    // Callers test More() after each step.
    fMore = false;
    fIndex = fFirst ? 1 : SInt16(fIndex + 1);
    fFirst = false;
    HVolumeParam pb{};
    pb.ioVolIndex = fIndex;
    OSErr err = PBHGetVInfoSync(&pb);
    if (err) return OSErrToKVErr(err);
    TMAC_KVVolume* mac = dynamic_cast<TMAC_KVVolume*>(&volume);
    if (!mac) return kKVErrParam;
    KVErr result = mac->getVolInfo(pb.ioVRefNum);
    fMore = result == kKVNoErr;
    return result;
}
