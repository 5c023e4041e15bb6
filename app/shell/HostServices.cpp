/*
 * Pascal string copying and appending, volume flushing and an error alert, each a free function
 * that keeps no state.
 */
#include "app/shell/HostServices.h"

#include <algorithm>
#include <cstring>

#include "app/shell/Alerts.h"
#include "platform/files/Volumes.h"
#include "platform/ui/Dialogs.h"

void pstrcpy(unsigned char* dst, const unsigned char* src) {
    if (!dst) return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    // The length byte travels with the text: a string of length 5 moves 6 bytes. memmove lets the
    // two buffers overlap.
    std::memmove(dst, src, size_t(src[0]) + 1);
}

void pstrcat(unsigned char* dst, const unsigned char* src) {
    if (!dst || !src) return;
    // Bounded: a sum past 255 characters is cut rather than written past the buffer.
    const size_t n = std::min<size_t>(src[0], 255 - size_t(dst[0]));
    // With 250 characters in dst and 10 in src, n is 5 and the new length is 255.
    std::memmove(dst + 1 + dst[0], src + 1, n);
    dst[0] = UInt8(dst[0] + n);
}

OSErr flush_volume(short vRefNum) {
    if (vRefNum == 0) return noErr;
    return FlushVol(nullptr, vRefNum);
}

void ReportError4thParam(short code, unsigned char* text) {
    if (text) ParamText(nullptr, nullptr, nullptr, text);
    stop_alrt(code);
}
