// Apple-event descriptors: typed data in a handle.
#pragma once

#include "platform/core/MacTypes.h"

typedef FourCharCode DescType;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;

constexpr DescType typeNull = FOUR_CHAR_CODE("null");
constexpr DescType typeApplSignature = FOUR_CHAR_CODE("sign");
constexpr DescType typeUnicodeText = FOUR_CHAR_CODE("utxt");

enum : OSErr {
    procNotFound = -600,  // no process answers to the target
    errAEEventNotHandled = -1708,
};

struct AEDesc {
    DescType descriptorType;
    Handle dataHandle;
};
typedef AEDesc AEAddressDesc;

// A descriptor holding a copy of the data; a null type descriptor for typeNull.
OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* desc);
void AEInitializeDesc(AEDesc* desc);
