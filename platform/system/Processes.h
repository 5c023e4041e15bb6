// Running processes (Process Manager). Other programs are not reached from here, so a walk
// of the processes ends at once.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};

constexpr UInt32 kNoProcess = 0;
// The low half of the serial number that names the program itself.
constexpr UInt32 kCurrentProcess = 2;

struct ProcessInfoRec {
    UInt32 processInfoLength;
    StringPtr processName;
    ProcessSerialNumber processNumber;
    OSType processType;
    OSType processSignature;
    FSSpec* processAppSpec;
};

// procNotFound at the end of the list (from kNoProcess: at once).
OSErr GetNextProcess(ProcessSerialNumber* psn);
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);

// The program's own serial number.
OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// Brings the process's windows in front of every other program's and makes it the active one;
// procNotFound for any process but the program itself.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2,
                  Boolean* result);
