#include "platform/ae/AEDataModel.h"

#include <cstring>

#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"

void AEInitializeDesc(AEDesc* desc) {
    if (!desc) return;
    desc->descriptorType = typeNull;
    desc->dataHandle = nullptr;
}

OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result) {
    if (!result || size < 0 || (size > 0 && !data)) return paramErr;
    AEInitializeDesc(result);
    if (type == typeNull) return noErr;
    Handle h = NewHandle(size);
    if (!h) return memFullErr;
    if (size > 0) std::memcpy(*h, data, size_t(size));
    result->descriptorType = type;
    result->dataHandle = h;
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* desc) {
    if (!desc) return paramErr;
    if (desc->dataHandle) DisposeHandle(desc->dataHandle);
    AEInitializeDesc(desc);
    return noErr;
}
