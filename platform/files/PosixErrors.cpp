/*
 * Maps a POSIX error number to the closest File Manager result with a single switch that keeps no
 * state. Several numbers share one result, so a result cannot be turned back into its error
 * number.
 */
#include "platform/files/PosixErrors.h"

#include <cerrno>

#include "platform/core/MacErrors.h"
#include "platform/files/Files.h"

// Works on the number passed in and never reads errno, so a caller hands over errno before another
// call can change it. ENOSPC and EDQUOT both come back as dskFulErr.
OSErr OSErrFromErrno(int e) {
    switch (e) {
        case 0:
            return noErr;
        case ENOENT:
            return fnfErr;
        case ENOTDIR:
            return dirNFErr;
        case EEXIST:
            return dupFNErr;
        case ENOTEMPTY:
            return fBsyErr;
        case EBUSY:
            return fBsyErr;
        case EACCES:
        case EPERM:
            return permErr;
        case EROFS:
            return wPrErr;
        case ENOSPC:
        case EDQUOT:
            return dskFulErr;
        case ENAMETOOLONG:
            return errFSNameTooLong;
        case EMFILE:
        case ENFILE:
            return tmfoErr;
        case ENOMEM:
            return memFullErr;
        case EISDIR:
            return errFSNotAFolder;
        case EINVAL:
            return paramErr;
        case EBADF:
            return rfNumErr;
        default:
            return ioErr;
    }
}
