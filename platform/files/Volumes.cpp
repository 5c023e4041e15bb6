/*
 * Answers volume calls from a cached copy of the kernel's mount table. Each call takes its own
 * copy of the table from readMounts(), turns a name, index, reference number or path into a
 * position counted from 1, and then reads that entry. Parameter blocks go through lookUp(), paths
 * through indexOfDevice(). A reference number is minus that position, so it has meaning only for
 * the table it was taken from. The cache is the one shared state, and a lock inside readMounts()
 * guards it.
 */
#include "platform/files/Volumes.h"

#include <fcntl.h>
#include <mntent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"

namespace {

struct Mount {
    std::string dir;
    std::string type;
    bool readOnly;
    // The device its mount point shows, stated with the table: it changes only with a mount,
    // which renews the table.
    bool stated;
    // Zero when the mount point could not be stated; stated must be tested first, because zero
    // alone says nothing.
    dev_t device;
};

// The mounted file systems that hold storage, in mount-table order, read afresh.
std::vector<Mount> readMountTable() {
    std::vector<Mount> mounts;
    FILE* f = setmntent("/proc/self/mounts", "r");
    if (!f) f = setmntent("/etc/mtab", "r");
    if (!f) return mounts;
    struct mntent entry;
    char buf[4096];
    while (getmntent_r(f, &entry, buf, sizeof buf)) {
        struct statvfs vfs;
        // Entries skipped here take no position, so volume numbers count the kept mounts and not
        // the lines of the table.
        if (statvfs(entry.mnt_dir, &vfs) != 0 || vfs.f_blocks == 0) continue;
        struct stat mst;
        const bool stated = stat(entry.mnt_dir, &mst) == 0;
        mounts.push_back({entry.mnt_dir, entry.mnt_type,
                          (vfs.f_flag & ST_RDONLY) != 0 || hasmntopt(&entry, "ro") != nullptr,
                          stated, stated ? mst.st_dev : dev_t(0)});
    }
    endmntent(f);
    return mounts;
}

// The table as last read. Every file specification asks for its volume, so the table is not
// read and every mount stated each time: the kernel marks the open table with a priority
// event when anything is mounted, unmounted or remounted, and only then is it read again.
std::vector<Mount> readMounts() {
    // Guards the three statics below, and is held while the table is read again, so threads
    // arriving together wait for one reading.
    static std::mutex lock;
    static int watched = -1;
    static bool kept = false;
    static std::vector<Mount> mounts;
    std::lock_guard<std::mutex> hold(lock);
    if (watched < 0) {
        // The descriptor stays open for the life of the process, since the change event belongs to
        // this open file. If opening failed, the next call tries again.
        watched = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
        kept = false;
    }
    if (watched >= 0) {
        pollfd changed{watched, POLLPRI, 0};
        // A zero timeout makes this a test and not a wait. An error from poll is also nonzero and
        // leads to a fresh reading, the cautious choice.
        if (poll(&changed, 1, 0) != 0) kept = false;
    }
    // Without the table to watch, nothing tells a change: it is read every time.
    if (!kept || watched < 0) {
        mounts = readMountTable();
        kept = true;
    }
    // Returned by value: the caller's positions stay valid in its own copy even if another thread
    // renews the table.
    return mounts;
}

bool isNetworkType(const std::string& t) {
    static const char* const kTypes[] = {"nfs",        "nfs4",  "cifs",       "smb3", "smbfs",
                                         "ncpfs",      "afs",   "9p",         "ceph", "glusterfs",
                                         "fuse.sshfs", "davfs", "fuse.rclone"};
    for (const char* k : kTypes)
        if (t == k) return true;
    return false;
}

// The volume index (from 1) of the mount that holds path, on device: the last mount of it.
int indexOfDevice(const std::vector<Mount>& mounts, const char* path, dev_t device) {
    // Bind mounts can show one device at several places. With it at "/data" and "/data/x", the
    // path "/data/x/f" first matches length 5, then 7, so the second wins. "/data" does not lead
    // to "/database", because the character after the prefix must be a slash or the end.
    int found = 0;
    size_t bestLen = 0;
    for (size_t i = 0; i < mounts.size(); ++i) {
        if (!mounts[i].stated || mounts[i].device != device) continue;
        const std::string& d = mounts[i].dir;
        // Of the mounts of one device, the one whose mount point leads to the path.
        bool prefix = d == "/" || (std::strncmp(path, d.c_str(), d.size()) == 0 &&
                                   (path[d.size()] == '/' || path[d.size()] == 0));
        // The first mount of the device is taken even when its mount point does not lead to the
        // path, so a relative path still finds a volume. Among equal lengths the later entry wins,
        // as it was mounted on top.
        if (!found || (prefix && d.size() >= bestLen)) {
            found = int(i) + 1;
            bestLen = prefix ? d.size() : 0;
        }
    }
    return found;
}

int indexOfPath(const std::vector<Mount>& mounts, const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return indexOfDevice(mounts, path, st.st_dev);
}

// Finds the mount a parameter block names (see HVolumeParam).
OSErr lookUp(StringPtr name, FSVolumeRefNum ref, SInt16 index, std::vector<Mount>& mounts,
             int& which) {
    mounts = readMounts();
    which = 0;
    if (index > 0) {
        which = index;
    } else if (index < 0) {
        // Any negative index means a look-up by name, which cannot work without one.
        if (!name) return paramErr;
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        // Keeps the volume part of a longer name: "/mnt/usb:folder" becomes "/mnt/usb". Without a
        // colon, find gives npos and the whole name stays.
        n = n.substr(0, n.find(':'));
        for (size_t i = 0; i < mounts.size(); ++i)
            if (mounts[i].dir == n) which = int(i) + 1;
    } else if (ref == 0) {
        which = indexOfPath(mounts, ".");
    } else {
        // Undoes the negation: reference -3 is position 3. A positive reference turns negative and
        // is refused by the range test below.
        which = -ref;
    }
    if (which <= 0 || size_t(which) > mounts.size()) return nsvErr;
    return noErr;
}

// Writes a length byte and up to 255 characters, so out needs room for 256 bytes.
void copyName(const std::string& dir, StringPtr out) {
    if (!out) return;
    size_t n = dir.size() > 255 ? 255 : dir.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, dir.data(), n);
}

}  // namespace

// The name buffer is both input and output: lookUp() reads it before copyName() overwrites it. A
// caller can walk all volumes by raising ioVolIndex from 1 until nsvErr; on an error the block is
// left as it was.
OSErr PBXGetVolInfoSync(XVolumeParam* pb) {
    if (!pb) return paramErr;
    std::vector<Mount> mounts;
    int which;
    OSErr err = lookUp(pb->ioNamePtr, pb->ioVRefNum, pb->ioVolIndex, mounts, which);
    if (err) return err;
    const Mount& m = mounts[size_t(which) - 1];
    struct statvfs vfs;
    if (statvfs(m.dir.c_str(), &vfs) != 0) return ioErr;
    pb->ioVRefNum = FSVolumeRefNum(-which);
    pb->ioVAtrb = m.readOnly ? kHFSVolumeSoftwareLockMask : 0;
    pb->ioVAlBlkSiz = UInt32(vfs.f_frsize);
    pb->ioVTotalBytes = UInt64(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail counts what an ordinary user may still fill, leaving out blocks reserved for the
    // superuser.
    pb->ioVFreeBytes = UInt64(vfs.f_bavail) * vfs.f_frsize;
    copyName(m.dir, pb->ioNamePtr);
    return noErr;
}

// Shares the caller's name pointer with the inner call, which therefore fills in the volume name
// directly.
OSErr PBHGetVInfoSync(HVolumeParam* pb) {
    if (!pb) return paramErr;
    XVolumeParam x{};
    x.ioNamePtr = pb->ioNamePtr;
    x.ioVRefNum = pb->ioVRefNum;
    x.ioVolIndex = pb->ioVolIndex;
    OSErr err = PBXGetVolInfoSync(&x);
    if (err) return err;
    // Doubles the block until the count fits 16 bits. 100 GiB in 4,096-byte blocks is 26,214,400
    // blocks; after nine doublings it is 51,200 blocks of 2,097,152 bytes. The 512 avoids a
    // division by zero.
    UInt64 block = x.ioVAlBlkSiz ? x.ioVAlBlkSiz : 512;
    while (x.ioVTotalBytes / block > 0xFFFF) block *= 2;
    pb->ioVRefNum = x.ioVRefNum;
    pb->ioVAtrb = x.ioVAtrb;
    pb->ioVAlBlkSiz = UInt32(block);
    pb->ioVNmAlBlks = UInt16(x.ioVTotalBytes / block);
    UInt64 freeBlocks = x.ioVFreeBytes / block;
    pb->ioVFrBlk = UInt16(freeBlocks > 0xFFFF ? 0xFFFF : freeBlocks);
    return noErr;
}

OSErr PBHGetVolParmsSync(HIOParam* pb) {
    if (!pb || !pb->ioBuffer) return paramErr;
    std::vector<Mount> mounts;
    int which;
    // Having a name pointer at all selects the look-up by name, and ioVRefNum is then ignored.
    OSErr err = lookUp(pb->ioNamePtr, pb->ioVRefNum, pb->ioNamePtr ? -1 : 0, mounts, which);
    if (err) return err;
    pb->ioBuffer->vMVersion = 1;
    pb->ioBuffer->vMAttrib = isNetworkType(mounts[size_t(which) - 1].type) ? 1L << bHasExtFSVol : 0;
    return noErr;
}

OSErr FlushVol(ConstStr63Param volName, FSVolumeRefNum vRefNum) {
    std::vector<Mount> mounts;
    int which;
    Str255 name;
    StringPtr namePtr = nullptr;
    if (volName && volName[0]) {
        // lookUp() takes a writable string, so the constant name is copied with its length byte.
        std::memcpy(name, volName, size_t(volName[0]) + 1);
        namePtr = name;
    }
    OSErr err = lookUp(namePtr, vRefNum, namePtr ? -1 : 0, mounts, which);
    if (err) return err;
    int fd = open(mounts[size_t(which) - 1].dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ioErr;
    // syncfs flushes the whole file system its descriptor lies on, so opening the mount point is
    // enough to choose it.
    int rc = syncfs(fd);
    close(fd);
    return rc == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr FSVolumeOfPath(const char* path, FSVolumeRefNum* vRefNum) {
    if (!path || !vRefNum) return paramErr;
    int which = indexOfPath(readMounts(), path);
    if (which <= 0) return nsvErr;
    *vRefNum = FSVolumeRefNum(-which);
    return noErr;
}

OSErr FSVolumeOfStatedPath(const char* path, dev_t device, FSVolumeRefNum* vRefNum) {
    if (!path || !vRefNum) return paramErr;
    int which = indexOfDevice(readMounts(), path, device);
    if (which <= 0) return nsvErr;
    *vRefNum = FSVolumeRefNum(-which);
    return noErr;
}

std::string FSVolumeMountPoint(FSVolumeRefNum vRefNum) {
    std::vector<Mount> mounts = readMounts();
    // Zero and positive numbers are refused before the negation, so the position used below is at
    // least 1.
    if (vRefNum >= 0 || size_t(-vRefNum) > mounts.size()) return {};
    return mounts[size_t(-vRefNum) - 1].dir;
}
