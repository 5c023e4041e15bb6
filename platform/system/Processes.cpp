#include "platform/system/Processes.h"

#include "platform/ae/AEDataModel.h"
#include "platform/core/MacErrors.h"

OSErr GetNextProcess(ProcessSerialNumber* psn) {
    return psn ? OSErr(procNotFound) : OSErr(paramErr);
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
    return psn && info ? OSErr(procNotFound) : OSErr(paramErr);
}
