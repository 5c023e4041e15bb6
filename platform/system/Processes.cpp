/*
 * Knows no process but the program itself: GetCurrentProcess hands out the fixed pair {0,
 * kCurrentProcess}, and SameProcess compares both halves. The two lookups answer procNotFound for
 * valid pointers, even for the program's own number, and leave the caller's records unwritten.
 */
#include "platform/system/Processes.h"

#include "platform/ae/AEDataModel.h"
#include "platform/core/MacErrors.h"

OSErr GetNextProcess(ProcessSerialNumber* psn) {
    return psn ? OSErr(procNotFound) : OSErr(paramErr);
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
    return psn && info ? OSErr(procNotFound) : OSErr(paramErr);
}

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
    if (!psn) return paramErr;
    *psn = ProcessSerialNumber{0, kCurrentProcess};
    return noErr;
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2,
                  Boolean* result) {
    if (!psn1 || !psn2 || !result) return paramErr;
    *result =
        psn1->highLongOfPSN == psn2->highLongOfPSN && psn1->lowLongOfPSN == psn2->lowLongOfPSN;
    return noErr;
}
